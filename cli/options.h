// korvane-scan's command line: the options it takes, their parsing and the help text.
// Parsing follows the usual conventions of command-line tools: long options may be
// shortened to any unambiguous prefix and take a value as "--name=VALUE" or
// "--name VALUE"; short options may be grouped ("-ab") and take a value as "-nVALUE" or
// "-n VALUE"; options and the folder may come in any order; "--" ends the options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

inline constexpr const char* kProgramName = "korvane-scan";

struct Options {
    bool tsv = false;
    bool json = false;
    bool csv = false;
    std::optional<std::string> xlsx;     // --xlsx FILE
    bool save = false;
    bool help = false;
    bool version = false;
    bool recursive = false;
    unsigned jobs = 0;  // 0: the scan's default
    std::vector<std::string> games;  // --game PATH, in the order given
    bool fitting = false;
    bool newest = false;                 // --newest
    bool byGame = false;                 // --by-game
    std::optional<std::string> copyTo;   // --copy-to DIR
    bool dryRun = false;                 // --dry-run
    std::optional<std::string> folder;
};

// What an option does to the options. `value` is the option's argument (empty for an
// option that takes none). Returns "" or, for a value it refuses, the message to print
// after "korvane-scan: ".
using OptionAction = std::string (*)(Options& options, const std::string& value);

struct OptionSpec {
    char shortName;         // '\0': no short form
    const char* longName;   // without the leading "--"
    const char* valueName;  // nullptr: takes no value; otherwise its name in the help ("N")
    const char* help;
    OptionAction apply;
};

// The most files --jobs reads at once.
inline constexpr unsigned kMostJobs = 128;
// --jobs: a number from 1 to kMostJobs in decimal digits.
std::string SetJobs(Options& options, const std::string& value);

// --game: one more game (or folder of games) to match the packages against.
std::string AddGame(Options& options, const std::string& value);

// --xlsx: the spreadsheet file the rows are written to.
std::string SetXlsx(Options& options, const std::string& value);

// --copy-to: the folder the newest updates are copied into.
std::string SetCopyTo(Options& options, const std::string& value);

template <bool Options::*Flag>
std::string SetFlag(Options& options, const std::string& /*value*/) {
    options.*Flag = true;
    return {};
}

// Every option korvane-scan takes, in the order the help lists them: one line each.
inline constexpr OptionSpec kOptions[] = {
    {'\0', "tsv", nullptr, "print the result table as tab-separated rows instead of the list",
     SetFlag<&Options::tsv>},
    {'\0', "json", nullptr, "print one JSON object per package instead of the list (JSON Lines)",
     SetFlag<&Options::json>},
    {'\0', "csv", nullptr, "print the rows as CSV instead of the list (UTF-8, with a title row)",
     SetFlag<&Options::csv>},
    {'\0', "xlsx", "FILE",
     "write the rows to FILE as a spreadsheet (.xlsx, every cell text) instead of printing them",
     SetXlsx},
    {'\0', "save", nullptr, "also write the list to \"Title_Update_List.txt\" in FOLDER", SetFlag<&Options::save>},
    {'r', "recursive", nullptr, "scan the subfolders too, depth first (never through links)",
     SetFlag<&Options::recursive>},
    {'\0', "game", "PATH",
     "match the packages against the game or games at PATH (may be repeated)",
     AddGame},
    {'\0', "fitting", nullptr, "print only the packages that fit a game given with --game",
     SetFlag<&Options::fitting>},
    {'\0', "newest", nullptr,
     "print only the newest packages: of each game given, else of each title and media ID",
     SetFlag<&Options::newest>},
    {'\0', "by-game", nullptr, "print one line (with --json one object) per game given with --game instead",
     SetFlag<&Options::byGame>},
    {'\0', "copy-to", "DIR",
     "copy the newest packages (as --newest picks them) where the console looks in DIR",
     SetCopyTo},
    {'\0', "dry-run", nullptr, "with --copy-to, print what would be copied and copy nothing",
     SetFlag<&Options::dryRun>},
    {'j', "jobs", "N", "read N files at once (1 to 128, default 128); the output stays the same", SetJobs},
    {'h', "help", nullptr, "show this help and exit", SetFlag<&Options::help>},
    {'\0', "version", nullptr, "show the version and exit", SetFlag<&Options::version>},
};

struct ParseResult {
    Options options;
    // 0: go on with `options`. Otherwise the arguments are wrong: print `error` on
    // stderr and exit with this status.
    int exitCode = 0;
    std::string error;
};

// Parses the arguments after the program name. "--help" and "--version" end the
// parsing where they stand, so whatever follows them is not looked at. Options that
// exclude each other (--tsv, --json, --csv and --xlsx; --by-game and --copy-to with the
// other outputs) and options that need another (--fitting and --by-game need --game,
// --dry-run needs --copy-to) are refused after the parsing.
ParseResult ParseOptions(const std::vector<std::string>& args, std::span<const OptionSpec> table = kOptions);
ParseResult ParseOptions(int argc, const char* const* argv);

std::string UsageText(std::span<const OptionSpec> table = kOptions);

// A message as it may reach a terminal: every control character written as an escape
// ("\n", "\t", "\033" ...), so that a name can neither split the message into lines
// nor send the terminal commands, nor hide or reorder what follows it. Escaped byte by
// byte in octal: C0 and DEL, the C1 controls U+0080 to U+009F in UTF-8 and as single
// bytes 0x80 to 0x9F outside UTF-8 (which 8-bit terminals obey), and the invisible
// format characters that reorder or hide text (direction marks, embeddings, overrides,
// isolates, zero-width spaces and joiners, line and paragraph separators). Backslashes
// stay as they are (they separate Windows folders); so does every other character and
// every other byte, UTF-8 or not.
std::string TerminalText(std::string_view message);
// "korvane-scan 0.4" and a line feed.
std::string VersionText();

}  // namespace korvane::cli
