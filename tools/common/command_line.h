// The command line of the tools: --help in the manner of a man page (the
// usage line, the description as a wrapped paragraph, the options with their
// descriptions wrapped beside them, then the footer's sections, which
// help2man turns into sections of the man page), parsing and usage errors.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <sstream>
#include <string>

#include "tools/common/tool_support.h"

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

// A usage error of `tool`: the message and where the options are told; the
// exit status of usage errors.
inline int UsageError(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n", tool, message.c_str(), tool);
    return kExitUsage;
}

// Parses the command line. -1 to go on; otherwise the exit status: 0 after
// --help or --version, 2 after a usage error.
inline int ParseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(app.get_name().c_str(), e.what());
    }
    return -1;
}

} // namespace txtools
