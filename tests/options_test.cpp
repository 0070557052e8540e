// The command-line parser with a table of its own: options that take a value and long
// names sharing a beginning, whatever korvane-scan's options are. The program's own
// options are tested through the program in cli_test.cpp.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::cli {
namespace {

// A value option: the folder option's value lands in Options::folder, "bad" is refused.
std::string SetValue(Options& options, const std::string& value) {
    if (value == "bad") {
        return "invalid value 'bad'";
    }
    options.folder = "value=" + value;
    return {};
}

constexpr OptionSpec kTable[] = {
    {'s', "save", nullptr, "save", SetFlag<&Options::save>},
    {'j', "jobs", "N", "jobs", SetValue},
    {'\0', "json", nullptr, "json", SetFlag<&Options::json>},
};

TEST(ParseOptions, ValuesGroupsPrefixesAndTheirErrors) {
    const std::string tryHelp = "Try 'korvane-scan --help' for more information.\n";
    struct Case {
        std::vector<std::string> args;
        std::string outcome;  // "save json folder" as set, or the error's first line
    };
    const std::vector<Case> cases = {
        {{"--jobs=4"}, "- - value=4"},
        {{"--jobs", "4"}, "- - value=4"},
        {{"--jobs="}, "- - value="},
        {{"-j4"}, "- - value=4"},
        {{"-j", "4"}, "- - value=4"},
        {{"-sj4"}, "save - value=4"},
        {{"-sj", "-s"}, "save - value=-s"},
        {{"--jo", "1"}, "- - value=1"},
        {{"--js"}, "- json -"},
        {{"--s"}, "save - -"},
        {{"--j"}, "korvane-scan: option '--j' is ambiguous; possibilities: '--jobs' '--json'"},
        {{"--jobs"}, "korvane-scan: option '--jobs' requires an argument"},
        {{"-sj"}, "korvane-scan: option requires an argument -- 'j'"},
        {{"-j", "bad"}, "korvane-scan: invalid value 'bad'"},
        {{"--jobs=bad", "--save"}, "korvane-scan: invalid value 'bad'"},
        {{"-sx"}, "korvane-scan: invalid option -- 'x'"},
        {{"--json=1"}, "korvane-scan: option '--json' doesn't allow an argument"},
    };
    for (const Case& c : cases) {
        const ParseResult result = ParseOptions(c.args, kTable);
        std::string outcome;
        if (result.exitCode != 0) {
            EXPECT_EQ(result.exitCode, 2);
            const std::size_t end = result.error.find('\n');
            outcome = result.error.substr(0, end);
            EXPECT_EQ(result.error.substr(end + 1), tryHelp);
        } else {
            outcome = std::string(result.options.save ? "save" : "-") + " " + (result.options.json ? "json" : "-") +
                      " " + result.options.folder.value_or("-");
        }
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += " " + arg;
        }
        EXPECT_EQ(outcome, c.outcome) << shown;
    }
}

// Everything a terminal would obey or hide instead of showing is escaped byte by byte;
// every other character, and every other byte outside UTF-8, stays as it is.
TEST(TerminalText, EscapesWhatATerminalObeysOrHidesAndNothingElse) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain \"name\" C:\\dir\\", "plain \"name\" C:\\dir\\"},
        {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        {"\033[31mred", "\\033[31mred"},
        {std::string("nul\0del\x7F", 8), "nul\\000del\\177"},
        // UTF-8 stays, also where its bytes are 0x80 to 0x9F inside a character.
        {"caf\xC3\xA9 \xE3\x82\xBF \xE2\x80\xA6", "caf\xC3\xA9 \xE3\x82\xBF \xE2\x80\xA6"},
        // C1 controls in UTF-8 (CSI, NEL); the no-break space after them is shown.
        {"\xC2\x9B" "2J \xC2\x85 \xC2\xA0", "\\302\\233" "2J \\302\\205 \xC2\xA0"},
        // Bytes outside UTF-8: 0x80 to 0x9F are C1 controls to an 8-bit terminal.
        {"lone \x9B\x80 and \xC2 \xA0\xFF", "lone \\233\\200 and \xC2 \xA0\xFF"},
        {"cut \xE2\x80", "cut \xE2\\200"},
        {"overlong \xC0\x9B", "overlong \xC0\\233"},
        // Right-to-left override, then zero-width space, right-to-left mark, left-to-right
        // embedding, left-to-right isolate, pop directional isolate, Arabic letter mark
        // and line separator.
        {"a\xE2\x80\xAE" "cba", "a\\342\\200\\256" "cba"},
        {"\xE2\x80\x8B\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9",
         "\\342\\200\\213\\342\\200\\217\\342\\200\\252\\342\\201\\246\\342\\201\\251"},
        {"\xD8\x9C \xE2\x80\xA8", "\\330\\234 \\342\\200\\250"},
        // Their visible neighbours stay: hyphen, narrow no-break space, U+2065, U+2070.
        {"\xE2\x80\x90 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xB0", "\xE2\x80\x90 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xB0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
    }
}

TEST(UsageText, ListsEveryOptionWithItsValueInOneColumn) {
    const std::string usage = UsageText(kTable);
    EXPECT_NE(usage.find("\n  -s, --save     save\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n  -j, --jobs=N   jobs\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n      --json     json\n"), std::string::npos) << usage;
}

}  // namespace
}  // namespace korvane::cli
