// txconv: converts image files into DDS textures (or bitmaps) with libtx.
#include <tx.h>
#include <tx_runtime.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "codec/work_split.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_support.h"
#include "tools/txconv/batch.h"
#include "tools/txconv/build_rules.h"
#include "tools/txconv/conversion.h"
#include "tools/txconv/output_names.h"
#include "tools/txconv/progress.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace fs = std::filesystem;
using namespace txtools;

namespace {

// This is the help text's description of the tool.
const char* const kDescription =
    "Converts image files (BMP, DIB, TGA, PPM, DDS, JPEG, PNG) into DDS textures, with "
    "their mipmap chains, cube faces or volume slices, or into bitmaps (BMP, DIB), "
    "through libtx's own texture creation, filtering and saving. Many files are converted "
    "in parallel, each in a process of its own; one bad file never stops the others, no "
    "half-written file is left, and an existing output is replaced only with --force.";

// The help footer follows the generated Formats section, which main builds from the format tables.
const char* const kFooter = R"(Filters:
  A filter is a kind, point, linear, triangle, box or none, followed by any of
  +dither, +mirror (all three axes), +mirror-u, +mirror-v, +mirror-w, such as
  triangle+dither or box+mirror. By default images are resampled with
  triangle+dither and the mipmap levels made with box (cube textures mirror
  at the face edges).

Output:
  The output type is DDS unless --type or the extension of -o says BMP or DIB
  (the two must agree when both are given). Without -o each output lies
  beside its input (or in --outdir, with the folders below a directory given
  with -r) with the extension of its type. Where two inputs would make one
  output (a.png and a.jpg both a.dds), each of them keeps its extension in
  the output's name: a.png.dds and a.jpg.dds. A bitmap holds the top level
  alone (of a cube the +X face, of a volume the front slice). Each output's
  line says what was changed without being asked for (a size the device or a
  cube's square faces impose, a format a bitmap cannot hold); with a progress
  bar or --quiet that goes to standard error.

Build systems:
  With --update only the outputs that are missing or older than one of their
  inputs are converted, as make decides, and those are replaced without
  --force. With --depfile FILE a Makefile rule per output names every file
  read for it, as compilers write with -MD, for make's include and Ninja's
  depfile. The same inputs with the same options give the same bytes.

Metrics:
  --metrics reads the written file back and compares its top level (every face
  or slice) with the source brought to the same size by the same filter: the
  RMSE of each channel on 8-bit values and the PSNR in dB, with RGB the three
  colour channels together.

Exit status:
  0  every file was converted
  1  some files failed (each named on standard error with the cause)
  2  the command line is wrong

Examples:
  txconv -f DXT1 photo.png
      photo.dds, DXT1 with the full mipmap chain
  txconv -f DXT5 --mips 4 --outdir out -r textures/
      every image below textures/ into out/, four levels each
  txconv --cube -o sky.dds px.png nx.png py.png ny.png pz.png nz.png
      a cube texture from its six faces
  txconv --volume -f A8R8G8B8 -o noise.dds slice*.png
      a volume texture, one slice per file
  txconv -t bmp --resize 256x256 --filter box picture.jpg
      a 256 x 256 bitmap
)";

// Extensions of the files that -r takes from folders.
const std::set<std::string> kImageExtensions = {".bmp", ".dib", ".tga", ".ppm",  ".pgm", ".pbm",
                                                ".pnm", ".dds", ".jpg", ".jpeg", ".png"};

std::string Lower(std::string text) {
    // Each char is converted through unsigned char, so bytes above 127 do not pass a negative
    // value to tolower.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text is split on '+'. The first part must be a kind and each later part a flag, ORed in. For
// example, "Box+Mirror-U" gives TX_FILTER_BOX | TX_FILTER_MIRROR_U. An empty part, as in "box+",
// matches nothing and is refused, while a repeated flag is harmless.
bool ParseFilter(const std::string& text, DWORD* filter) {
    static const std::map<std::string, DWORD> kinds = {{"none", TX_FILTER_NONE},
                                                       {"point", TX_FILTER_POINT},
                                                       {"linear", TX_FILTER_LINEAR},
                                                       {"triangle", TX_FILTER_TRIANGLE},
                                                       {"box", TX_FILTER_BOX}};
    static const std::map<std::string, DWORD> flags = {{"dither", TX_FILTER_DITHER},
                                                       {"mirror", TX_FILTER_MIRROR},
                                                       {"mirror-u", TX_FILTER_MIRROR_U},
                                                       {"mirror-v", TX_FILTER_MIRROR_V},
                                                       {"mirror-w", TX_FILTER_MIRROR_W}};
    std::vector<std::string> parts;
    size_t start = 0;
    const std::string lower = Lower(text);
    // After each '+', `start` moves past it. The part after the last '+' is added below.
    for (size_t plus; (plus = lower.find('+', start)) != std::string::npos; start = plus + 1)
        parts.push_back(lower.substr(start, plus - start));
    parts.push_back(lower.substr(start));
    const auto kind = kinds.find(parts[0]);
    if (kind == kinds.end()) return false;
    DWORD word = kind->second;
    for (size_t i = 1; i < parts.size(); ++i) {
        const auto flag = flags.find(parts[i]);
        if (flag == flags.end()) return false;
        word |= flag->second;
    }
    *filter = word;
    return true;
}

// "all" gives 0 (the full chain) and "none" gives 1. Otherwise a count from 1 to 32 is taken, and
// case does not matter for the words.
bool ParseMips(const std::string& text, UINT* levels) {
    const std::string lower = Lower(text);
    if (lower == "all") {
        *levels = 0;
        return true;
    }
    if (lower == "none") {
        *levels = 1;
        return true;
    }
    char* end = nullptr;
    const unsigned long n = std::strtoul(text.c_str(), &end, 10);
    // "-1" is refused: strtoul wraps it to a huge value that fails the 32 limit. An empty string
    // yields 0, which is refused as well.
    if (text.empty() || *end != '\0' || n < 1 || n > 32) return false;
    *levels = static_cast<UINT>(n);
    return true;
}

bool ParseCount(const std::string& text, unsigned low, unsigned high, unsigned* count) {
    char* end = nullptr;
    // errno is reset so that an out-of-range number is caught as ERANGE rather than by a stale
    // error.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // Bounds are inclusive, and comparing with a signed long long catches negatives. For example,
    // "-5" fails `n < low`, and "0" fails for --jobs.
    if (text.empty() || *end != '\0' || errno != 0 || n < low || n > high) return false;
    *count = static_cast<unsigned>(n);
    return true;
}

// --quality: the DXT compression level.
bool ParseQuality(const std::string& text, TxCompressionLevel* level) {
    static const std::pair<const char*, TxCompressionLevel> kLevels[] = {
        {"legacy", TX_COMPRESSION_LEGACY},
        {"fast", TX_COMPRESSION_FAST},
        {"high", TX_COMPRESSION_HIGH},
        {"max", TX_COMPRESSION_MAX}};
    for (const auto& named : kLevels) {
        // Matching ignores case, so "High" and "HIGH" both select TX_COMPRESSION_HIGH.
        if (Lower(text) == named.first) {
            *level = named.second;
            return true;
        }
    }
    return false;
}

bool ParseSize(const std::string& text, UINT* width, UINT* height) {
    unsigned long w = 0, h = 0;
    char x = 0, rest = 0;
    // Exactly three conversions must match, so a fourth character means trailing text. For
    // example, "512x256" passes, "512x256px" is refused, and "512*256" is refused because the
    // separator is not x or X.
    if (std::sscanf(text.c_str(), "%lu%c%lu%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X'))
        return false;
    // Each side must be from 1 to 65536.
    if (w < 1 || h < 1 || w > 65536 || h > 65536) return false;
    *width = static_cast<UINT>(w);
    *height = static_cast<UINT>(h);
    return true;
}

bool ParseColorKey(const std::string& text, D3DCOLOR* key) {
    std::string digits = Lower(text);
    // The "0x" prefix is optional. For example, "ff00ff" gives 0x00FF00FF, a key with alpha 0.
    if (digits.rfind("0x", 0) == 0) digits.erase(0, 2);
    // More than eight hex digits could not fit in a D3DCOLOR, so they are refused before strtoul
    // is called.
    if (digits.empty() || digits.size() > 8) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    if (*end != '\0') return false;
    *key = static_cast<D3DCOLOR>(value);
    return true;
}

bool ParseFileType(const std::string& text, TxImageFileFormat* type) {
    // Matching ignores case. An extension passed here from -o has its leading dot already removed.
    const std::string lower = Lower(text);
    if (lower == "dds")
        *type = TX_IFF_DDS;
    else if (lower == "bmp")
        *type = TX_IFF_BMP;
    else if (lower == "dib")
        *type = TX_IFF_DIB;
    else
        return false;
    return true;
}

int UsageError(const std::string& message) {
    // This wraps the shared usage reporter with the tool's name. Its return value is the status
    // main exits with.
    return txtools::UsageError("txconv", message);
}

// One input as the user named it, with the folder given with -r it was found
// in (empty for a file named directly).
struct Input {
    // The path as the user named it, or as found while walking a folder.
    std::string path;
    // The folder given with -r, kept so that OutputFor can rebuild the folders below it inside
    // --outdir.
    std::string root;
};

// A name that is not a folder is kept as given, even if it does not exist, so its conversion
// reports it. A folder without -r is refused. With -r, every regular file below it with an image
// extension in any case is taken.
std::vector<Input> ExpandInputs(const std::vector<std::string>& names, bool recursive,
                                std::vector<std::string>* refused) {
    std::vector<Input> inputs;
    for (const std::string& name : names) {
        std::error_code ec;
        // An error, such as a missing path, gives false here, so the name passes on as a file.
        if (!fs::is_directory(name, ec)) {
            inputs.push_back({name, ""});
            continue;
        }
        if (!recursive) {
            refused->push_back(name + ": is a folder (-r converts the images in it)");
            continue;
        }
        std::vector<std::string> found;
        // Folders that cannot be opened for lack of permission are skipped without stopping the
        // walk.
        for (fs::recursive_directory_iterator
                 it(name, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            if (kImageExtensions.count(Lower(it->path().extension().string())))
                found.push_back(it->path().string());
        }
        // Any other error ends the walk. The files found until then are still converted, and the
        // folder is also reported as refused.
        if (ec) refused->push_back(name + ": cannot read the folder: " + ec.message());
        // The files of each folder are sorted, so the order and the numbering of the progress do
        // not depend on the order of the directory listing.
        std::sort(found.begin(), found.end());
        for (const std::string& path : found)
            inputs.push_back({path, name});
    }
    return inputs;
}

// For example, input "textures/a/b.png" with root "textures" and outdir "out" gives "out/a/b.dds".
// Without --outdir it gives "textures/a/b.dds". A directly named "x/y.png" with outdir "o" gives
// "o/y.dds".
std::string OutputFor(const Input& input, const std::string& outdir, TxImageFileFormat type) {
    fs::path path(input.path);
    if (!outdir.empty()) {
        const fs::path relative =
            input.root.empty() ? path.filename() : path.lexically_relative(input.root);
        path = fs::path(outdir) / relative;
    }
    // Only the last extension is replaced, so "a.tar.png" becomes "a.tar.dds".
    path.replace_extension(ExtensionOf(type));
    // Normalising means two spellings of one path, such as "out/./a.dds" and "out/a.dds", meet as
    // one key in the clash check in main.
    return path.lexically_normal().string();
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{kDescription, "txconv"};
    // The shared man-page formatter lays out the help, with a 30-column option column.
    app.formatter(std::make_shared<ManPageFormatter>());
    app.set_version_flag("--version", std::string("txconv (libtx) ") + TxGetVersionString(),
                         "Print the version and exit");
    app.get_formatter()->column_width(30);

    std::vector<std::string> files;
    std::string output, outdir, type, formatName, mips = "all", filterText, mipFilterText;
    std::string resize, colorKeyText, quality;
    bool pow2 = false, cube = false, volume = false, recursive = false, force = false;
    bool metrics = false, quiet = false, update = false;
    std::string jobsText, threadsText, depfile;

    std::string formats, aliases;
    // The Formats section lists every name from DdsFormats, and then each alias with the name it
    // stands for.
    for (const NamedFormat& named : DdsFormats())
        formats += (formats.empty() ? "" : " ") + named.name;
    for (const FormatAlias& alias : FormatAliases())
        aliases += std::string(aliases.empty() ? "" : ", ") + alias.alias + " for " + alias.name;
    app.footer("Formats:\n  " +
               Wrap("Every format that txconv writes into DDS files: " + formats + " (and " +
                        aliases +
                        "). BC4 stores red, BC5 red and green (normal maps), compressed at "
                        "--quality like DXT. BC6H, BC7 and RXGB files are read, not written. "
                        "Without -f the output keeps the format texture creation picks for "
                        "the file's pixels, uncompressed (24-bit colour becomes X8R8G8B8, four "
                        "bytes a pixel): -f DXT1 (eight times smaller) or -f DXT5 (with alpha, "
                        "four times smaller) compresses.",
                    77, 2) +
               "\n\n" + kFooter);

    app.add_option("files", files, "Image files, or folders with -r")->type_name("FILE...");
    app.add_option("-f,--format", formatName, "Pixel format of the output (see Formats)")
        ->type_name("FORMAT");
    auto* outputOption =
        app.add_option("-o,--output", output, "Output file (one output only)")->type_name("FILE");
    // --outdir cannot be given together with -o.
    app.add_option("--outdir", outdir, "Folder for the outputs (made when missing)")
        ->type_name("DIR")
        ->excludes(outputOption);
    app.add_option("-t,--type", type, "Output type: dds (default), bmp or dib")->type_name("TYPE");
    app.add_option("--mips", mips, "Mipmap levels: all (default), none, or a count")
        ->type_name("all|none|N");
    app.add_option("--filter", filterText, "Filter of the images (see Filters)")
        ->type_name("FILTER");
    app.add_option("--mip-filter", mipFilterText, "Filter of the mipmap levels")
        ->type_name("FILTER");
    app.add_option("--resize", resize, "Size of the top level, such as 512x256")->type_name("WxH");
    app.add_flag("--pow2", pow2, "Round sizes up to powers of two, as a device that needs them");
    app.add_option("--quality", quality,
                   "DXT compression: legacy (default, the original encoder), fast, high or max")
        ->type_name("LEVEL");
    app.add_option("--color-key", colorKeyText,
                   "Colour that becomes transparent black, such as 0xFFFF00FF")
        ->type_name("0xAARRGGBB");
    auto* cubeFlag =
        app.add_flag("--cube", cube, "Make one cube texture of six files: +X -X +Y -Y +Z -Z");
    app.add_flag("--volume", volume, "Make one volume texture of the files, front slice first")
        ->excludes(cubeFlag);
    app.add_flag("-r,--recursive", recursive, "Convert the images in the folders given, and below");
    app.add_option("-j,--jobs", jobsText, "Files converted at once (default: the number of cores)")
        ->type_name("N");
    app.add_option("--threads", threadsText,
                   "Threads for one large image: DXT compression and resampling (default 1)")
        ->type_name("N");
    app.add_flag("--force", force, "Replace outputs that exist");
    app.add_flag("--update", update,
                 "Convert only outputs that are missing or older than their inputs");
    app.add_option("--depfile", depfile, "Write the files each output was made from, as make rules")
        ->type_name("FILE");
    app.add_flag("--metrics", metrics,
                 "Print RMSE and PSNR of each output against its source, and their mean");
    app.add_flag("-q,--quiet", quiet,
                 "No progress and no line per file; failures and changes are still told");

    // A non-negative status, such as after --help, --version or a parse error, ends the program
    // with that status. A negative one lets main go on.
    if (const int status = ParseCommandLine(app, argc, argv); status >= 0) return status;

    ConvertOptions options;
    // --update replaces the outputs it finds older than their inputs.
    options.force = force || update;
    options.metrics = metrics;
    if (files.empty()) return UsageError("no input files");
    // sysconf returns -1 when it fails, so taking the maximum with 1 guarantees at least one job.
    unsigned jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    if (!jobsText.empty() && !ParseCount(jobsText, 1, 1024, &jobs))
        return UsageError("--jobs takes a count from 1 to 1024, not '" + jobsText + "'");
    unsigned threads = 1;
    if (!threadsText.empty() && !ParseCount(threadsText, 1, 64, &threads))
        return UsageError("--threads takes a count from 1 to 64, not '" + threadsText + "'");
    // The library's own worker count, which TxSetWorkerCount sets.
    txlib::SetWorkerCount(threads);
    // ParseDdsFormat fills options.format directly. When it fails, a name that ReadOnlyFormatWords
    // has words for gets those words instead of the general refusal.
    if (!formatName.empty() && !ParseDdsFormat(formatName, &options.format)) {
        const std::string readOnly = ReadOnlyFormatWords(formatName);
        if (!readOnly.empty()) return UsageError(readOnly + " (see --help)");
        return UsageError("'" + formatName + "' is no format a DDS file holds (see --help)");
    }
    // --mips defaults to "all", so this always runs and the full chain is the default.
    if (!ParseMips(mips, &options.mipLevels))
        return UsageError("--mips takes all, none or a count from 1 to 32, not '" + mips + "'");
    if (!filterText.empty() && !ParseFilter(filterText, &options.filter))
        return UsageError("'" + filterText + "' is no filter (see Filters in --help)");
    if (!mipFilterText.empty() && !ParseFilter(mipFilterText, &options.mipFilter))
        return UsageError("'" + mipFilterText + "' is no filter (see Filters in --help)");
    if (!resize.empty() && !ParseSize(resize, &options.width, &options.height))
        return UsageError("--resize takes WIDTHxHEIGHT, such as 512x256, not '" + resize + "'");
    if (!colorKeyText.empty() && !ParseColorKey(colorKeyText, &options.colorKey))
        return UsageError("--color-key takes 0xAARRGGBB, not '" + colorKeyText + "'");
    if (!quality.empty() && !ParseQuality(quality, &options.quality))
        return UsageError("--quality takes legacy, fast, high or max, not '" + quality + "'");
    // The type -o's extension names, when it names one.
    const std::string extension = Lower(fs::path(output).extension().string());
    TxImageFileFormat named = TX_IFF_DDS;
    // For example, "-o Sky.BMP" gives ".bmp", then "bmp", then TX_IFF_BMP. A name with no
    // extension passes "" and ParseFileType refuses it.
    const bool outputNamesType =
        !output.empty() && ParseFileType(extension.empty() ? "" : extension.substr(1), &named);
    if (!type.empty()) {
        if (!ParseFileType(type, &options.fileType))
            return UsageError("--type takes dds, bmp or dib, not '" + type + "'");
        // When --type and the extension of -o name different types, the command is refused rather
        // than one of them winning.
        if (outputNamesType && named != options.fileType)
            return UsageError("-o " + output + " names a " + ImageFileFormatName(named) +
                              " file, but --type says " + Lower(type) +
                              ": make them agree or leave one out");
    } else if (!output.empty()) {
        // -o without --type must end in .dds, .bmp or .dib. For example, "-o out.png" is refused.
        if (!outputNamesType)
            return UsageError("cannot tell the output type from '" + output +
                              "': use .dds, .bmp or .dib, or --type");
        options.fileType = named;
    }
    // The count is taken from the names as given. Together with the refusal of -r below, this
    // means six files, in face order.
    if (cube && files.size() != 6)
        return UsageError("--cube takes six files (+X -X +Y -Y +Z -Z), not " +
                          std::to_string(files.size()));
    // When --resize is given for a cube, its width and height must be equal. For example, 512x256
    // is refused.
    if (cube && options.width != TX_DEFAULT && options.width != options.height)
        return UsageError("cube faces are square: --resize " + resize + " is not");
    if ((cube || volume) && recursive) return UsageError("--cube and --volume take files, not -r");
    // --pow2 works through a runtime adapter profile rather than by rounding here. A runtime
    // without that profile refuses the command.
    if (pow2 && !txplatform::SelectAdapterProfile("pow2-only"))
        return UsageError("this runtime has no power-of-two adapter profile");

    std::vector<std::string> refused;
    const std::vector<Input> inputs = ExpandInputs(files, recursive, &refused);
    std::vector<ConvertJob> jobs_;
    // A cube or volume job is a single job that takes every input in the order given. Its output
    // is named from the first input unless -o names it.
    if (cube || volume) {
        ConvertJob job;
        job.kind = cube ? JobKind::Cube : JobKind::Volume;
        for (const Input& input : inputs)
            job.inputs.push_back(input.path);
        // A folder named for a cube or volume refuses the whole command, since the faces and
        // slices must be files.
        if (!refused.empty()) return UsageError(refused.front());
        job.output = output.empty() ? OutputFor(inputs.front(), outdir, options.fileType) : output;
        jobs_.push_back(job);
    } else {
        // Refused folders count here too. For example, "-o a.dds dir/" is refused even though the
        // folder yields nothing.
        if (!output.empty() && inputs.size() + refused.size() != 1)
            return UsageError("-o names one output; use --outdir for several files");
        for (const Input& input : inputs) {
            ConvertJob job;
            job.inputs.push_back(input.path);
            job.output = output.empty() ? OutputFor(input, outdir, options.fileType) : output;
            jobs_.push_back(job);
        }
        // Per the help text, outputs that meet, such as a.png and a.jpg, both becoming a.dds, are
        // renamed to a.png.dds and a.jpg.dds.
        KeepSourceExtensionsWhereOutputsMeet(&jobs_);
    }

    // The progress total counts the refused names as well as the jobs.
    Progress progress(Progress::ModeFor(quiet), jobs_.size() + refused.size());
    for (const std::string& reason : refused) {
        ConvertJob none;
        // A refused name is reported as a failed job whose only input is the reason.
        none.inputs.push_back(reason);
        ConvertResult failed;
        failed.message = reason;
        progress.Finished(none, failed);
    }
    // Two inputs must not write one output (a/x.png and b/x.png both make
    // out/x.dds, even with their extensions kept), and outputs in --outdir
    // need their folders.
    std::vector<ConvertJob> runnable, upToDate;
    std::map<std::string, std::string> outputs;
    for (ConvertJob& job : jobs_) {
        // The first input to claim an output keeps it. Any later one fails, naming the input that
        // claimed it first.
        const auto [at, fresh] = outputs.emplace(job.output, job.inputs.front());
        std::error_code ec;
        const fs::path folder = fs::path(job.output).parent_path();
        // Only the first job for an output creates its folder, including any folders below
        // --outdir.
        if (fresh && !folder.empty()) fs::create_directories(folder, ec);
        if (!fresh || ec) {
            ConvertResult failed;
            failed.message = !fresh ? job.inputs.front() + ": its output " + job.output +
                                          " is the output of " + at->second + " already"
                                    : job.output + ": cannot make the folder: " + ec.message();
            progress.Finished(job, failed);
            continue;
        }
        // With --update, a job found up to date is not run, but it still goes into the depfile.
        if (update && IsUpToDate(job)) {
            progress.UpToDate(job);
            upToDate.push_back(std::move(job));
            continue;
        }
        runnable.push_back(std::move(job));
    }
    // The runnable jobs are converted, up to `jobs` at a time.
    RunJobs(runnable, options, jobs, &progress);
    progress.Summary();
    if (!depfile.empty()) {
        // The depfile lists every job that was run, whether it succeeded or failed, and every job
        // found up to date. Clashing outputs, jobs whose folder could not be made, and refused
        // names are left out.
        std::vector<ConvertJob> made = runnable;
        made.insert(made.end(), upToDate.begin(), upToDate.end());
        std::string error;
        // The depfile is written whole through a temporary file and a rename. Failing to write it
        // makes the run count as having failures, even when every conversion succeeded.
        if (!WriteWholeFile(depfile, DependencyRules(made), &error)) {
            std::fprintf(stderr, "txconv: %s\n", error.c_str());
            return kExitSomeFailed;
        }
    }
    // The exit status follows the failures that Progress counted, which include the refused names
    // and the clashes it was told of.
    return progress.failed() ? kExitSomeFailed : kExitOk;
}
