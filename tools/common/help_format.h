// The --help of the tools in the manner of a man page: the usage line, the
// description as a wrapped paragraph, the options with their descriptions
// wrapped beside them, then the footer's sections (which help2man turns into
// sections of the man page).
#pragma once

#include <CLI/CLI.hpp>

#include <sstream>
#include <string>

namespace txtools {

// `text` wrapped at `width` columns, every line after the first indented by
// `indent` spaces.
inline std::string Wrap(const std::string& text, size_t width, size_t indent) {
    std::istringstream words(text);
    std::string word, out, line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

class ManPageFormatter : public CLI::Formatter {
public:
    static constexpr size_t kWidth = 79;

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode) const override {
        std::string out = make_usage(app, name);
        out += "\n" + Wrap(app->get_description(), kWidth, 0) + "\n";
        out += make_positionals(app);
        out += make_groups(app, CLI::AppFormatMode::Normal);
        out += "\n" + make_footer(app);
        return out;
    }

    std::string make_option(const CLI::Option* opt, bool positional) const override {
        const std::string left = positional
                                     ? "  " + opt->get_type_name()
                                     : "  " + make_option_name(opt, false) + make_option_opts(opt);
        const std::string description =
            Wrap(make_option_desc(opt), kWidth - column_width_, column_width_);
        if (left.size() + 1 >= column_width_)
            return left + "\n" + std::string(column_width_, ' ') + description + "\n";
        return left + std::string(column_width_ - left.size(), ' ') + description + "\n";
    }

    // "-o, --output" as man pages write it.
    std::string make_option_name(const CLI::Option* opt, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(opt, positional);
        for (size_t comma = name.find(','); comma != std::string::npos;
             comma = name.find(',', comma + 2))
            name.insert(comma + 1, " ");
        return name;
    }

    std::string make_option_usage(const CLI::Option* opt) const override {
        return "[" + opt->get_type_name() + "]";
    }

    // The option's value as the option names it (type_name), nothing more.
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (opt->get_type_size() == 0) return "";
        return " " + opt->get_type_name();
    }
};

} // namespace txtools
