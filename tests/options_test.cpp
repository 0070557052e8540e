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

TEST(TerminalText, EscapesControlCharactersAndNothingElse) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain \"name\" C:\\dir\\", "plain \"name\" C:\\dir\\"},
        {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        {"\033[31mred", "\\033[31mred"},
        {std::string("nul\0del\x7F", 8), "nul\\000del\\177"},
        {"caf\xC3\xA9 \xE3\x82\xBF", "caf\xC3\xA9 \xE3\x82\xBF"},  // UTF-8 stays
        {"\xC2\x9B" "2J \xC2\xA0", "\\302\\2332J \xC2\xA0"},     // C1 CSI escaped, no-break space kept
        {"lone \x9B and \xC2", "lone \x9B and \xC2"},             // bytes that are no UTF-8 stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalText(c.text), c.shown);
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
