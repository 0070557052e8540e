#include "cli/options.h"

#include <utility>

#include <algorithm>
#include <cstddef>

#include "text/text.h"

namespace korvane::cli {

namespace {

const std::string kTryHelp = std::string("Try '") + kProgramName + " --help' for more information.\n";

// The options a long name typed on the command line means: the one it names in full,
// else every option it is the beginning of.
std::vector<const OptionSpec*> LongMatches(const std::string& name, std::span<const OptionSpec> table) {
    std::vector<const OptionSpec*> matches;
    for (const OptionSpec& spec : table) {
        if (spec.longName == nullptr) {
            continue;
        }
        const std::string longName = spec.longName;
        if (longName == name) {
            return {&spec};
        }
        if (longName.compare(0, name.size(), name) == 0) {
            matches.push_back(&spec);
        }
    }
    return matches;
}

const OptionSpec* ShortMatch(char name, std::span<const OptionSpec> table) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [name](const OptionSpec& spec) { return spec.shortName == name; });
    return found == table.end() ? nullptr : &*found;
}

// The column the help texts start in: past the widest "-x, --name=VALUE".
std::string OptionColumn(const OptionSpec& spec) {
    std::string text = spec.shortName != '\0' ? std::string("  -") + spec.shortName + ", " : std::string(6, ' ');
    if (spec.longName != nullptr) {
        text += std::string("--") + spec.longName;
        if (spec.valueName != nullptr) {
            text += std::string("=") + spec.valueName;
        }
    } else if (spec.valueName != nullptr) {
        text += std::string(" ") + spec.valueName;
    }
    return text;
}

// A byte as a backslash and three octal digits ("\033").
std::string Octal(unsigned char byte) {
    return std::string{'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                       static_cast<char>('0' + (byte & 7))};
}

// The escape of a control character that has a letter of its own; nullptr for others.
const char* NamedEscape(char32_t character) {
    switch (character) {
        case '\a': return "\\a";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\v': return "\\v";
        case '\f': return "\\f";
        case '\r': return "\\r";
        default: return nullptr;
    }
}

// Characters a terminal obeys or hides instead of showing: the controls (C0, DEL, C1)
// and the invisible format characters that reorder or hide the text around them -
// zero-width spaces and joiners, the direction marks (U+061C, U+200E, U+200F), the
// embeddings and overrides (U+202A to U+202E), the isolates (U+2066 to U+2069) - and
// the Unicode line and paragraph separators.
bool IsHidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string SetJobs(Options& options, const std::string& value) {
    unsigned jobs = 0;
    for (const char c : value) {
        if (c < '0' || c > '9' || jobs > kMostJobs) {
            jobs = 0;
            break;
        }
        jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (jobs < 1 || jobs > kMostJobs) {
        return "invalid number of jobs '" + value + "' (from 1 to " + std::to_string(kMostJobs) + ")";
    }
    options.jobs = jobs;
    return {};
}

std::string AddGame(Options& options, const std::string& value) {
    options.games.push_back(value);
    return {};
}

std::string SetXlsx(Options& options, const std::string& value) {
    if (value.empty()) {
        return "cannot write '': the file name is empty";
    }
    options.xlsx = value;
    return {};
}

std::string SetCopyTo(Options& options, const std::string& value) {
    if (value.empty()) {
        return "cannot access '': the folder name is empty";
    }
    options.copyTo = value;
    return {};
}

ParseResult ParseOptions(const std::vector<std::string>& args, std::span<const OptionSpec> table) {
    ParseResult result;
    const auto fail = [&result](const std::string& message) {
        result.exitCode = 2;
        result.error = std::string(kProgramName) + ": " + TerminalText(message) + "\n" + kTryHelp;
        return result;
    };
    // Runs an option's action; false when it refused the value (the result says why).
    const auto apply = [&result, &fail](const OptionSpec& spec, const std::string& value) {
        const std::string refusal = spec.apply(result.options, value);
        if (!refusal.empty()) {
            fail(refusal);
            return false;
        }
        return true;
    };
    const auto done = [&result] { return result.options.help || result.options.version; };

    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const std::vector<const OptionSpec*> matches = LongMatches(name, table);
            if (matches.empty()) {
                return fail("unrecognized option '" + arg + "'");
            }
            if (matches.size() > 1) {
                std::string message = "option '--" + name + "' is ambiguous; possibilities:";
                for (const OptionSpec* spec : matches) {
                    message += std::string(" '--") + spec->longName + "'";
                }
                return fail(message);
            }
            const OptionSpec& spec = *matches.front();
            const std::string shown = std::string("--") + spec.longName;
            std::string value;
            if (spec.valueName == nullptr) {
                if (equals != std::string::npos) {
                    return fail("option '" + shown + "' doesn't allow an argument");
                }
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return fail("option '" + shown + "' requires an argument");
            }
            if (!apply(spec, value)) {
                return result;
            }
        } else {
            // A group of short options; one that takes a value takes the rest of the
            // group, or the next argument when it ends the group.
            for (std::size_t k = 1; k < arg.size() && !done(); ++k) {
                const OptionSpec* spec = ShortMatch(arg[k], table);
                if (spec == nullptr) {
                    return fail(std::string("invalid option -- '") + arg[k] + "'");
                }
                if (spec->valueName == nullptr) {
                    if (!apply(*spec, std::string())) {
                        return result;
                    }
                    continue;
                }
                std::string value = arg.substr(k + 1);
                if (value.empty()) {
                    if (i + 1 >= args.size()) {
                        return fail(std::string("option requires an argument -- '") + arg[k] + "'");
                    }
                    value = args[++i];
                }
                if (!apply(*spec, value)) {
                    return result;
                }
                break;
            }
        }
        if (done()) {
            return result;
        }
    }
    if (operands.size() > 1) {
        return fail("extra operand '" + operands[1] + "'");
    }
    // The outputs exclude each other; the first two asked for are named.
    // --by-game prints its lines or, with --json, its objects.
    std::vector<const char*> outputs;
    const Options& o = result.options;
    for (const auto& [set, name] : {std::pair{o.tsv, "--tsv"}, std::pair{o.json && !o.byGame, "--json"},
                                    std::pair{o.csv, "--csv"}, std::pair{o.xlsx.has_value(), "--xlsx"},
                                    std::pair{o.byGame, "--by-game"},
                                    std::pair{o.copyTo.has_value(), "--copy-to"}}) {
        if (set) {
            outputs.push_back(name);
        }
    }
    if (outputs.size() > 1) {
        return fail(std::string(outputs[0]) + " and " + outputs[1] + " cannot be used together");
    }
    if (o.byGame && o.games.empty()) {
        return fail("--by-game needs a game: add --game PATH");
    }
    if (o.dryRun && !o.copyTo) {
        return fail("--dry-run needs --copy-to DIR");
    }
    if (!operands.empty() && operands.front().empty()) {
        // As other tools treat "": no name, not the current folder (a script's unset
        // variable must not scan or save where it happens to run).
        return fail("cannot access '': the folder name is empty");
    }
    if (result.options.fitting && result.options.games.empty()) {
        return fail("--fitting needs a game: add --game PATH");
    }
    if (!operands.empty()) {
        result.options.folder = operands.front();
    }
    return result;
}

ParseResult ParseOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return ParseOptions(args);
}

std::string UsageText(std::span<const OptionSpec> table) {
    std::string text = std::string("Usage: ") + kProgramName +
                       " [OPTION]... [FOLDER]\n"
                       "List the title update packages in FOLDER (default: the current folder), one\n"
                       "summary line each, as the list file holds them.\n"
                       "\n";
    std::size_t width = 0;
    for (const OptionSpec& spec : table) {
        width = std::max(width, OptionColumn(spec).size());
    }
    for (const OptionSpec& spec : table) {
        const std::string column = OptionColumn(spec);
        text += column + std::string(width - column.size() + 3, ' ') + spec.help + "\n";
    }
    text +=
        "\n"
        "Exit status: 0 on success; 1 when the folder cannot be listed, a --game PATH\n"
        "is no game, the list file or the --xlsx FILE cannot be written, the output\n"
        "fails or a --copy-to copy fails or meets another file; 2 for wrong arguments.\n";
    return text;
}

std::string TerminalText(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size();) {
        const auto byte = static_cast<unsigned char>(message[i]);
        char32_t character = 0;
        const std::size_t length = DecodeUtf8(message, i, character);
        if (length == 0) {
            // No UTF-8: an 8-bit terminal obeys 0x80 to 0x9F as C1 controls (0x9B is
            // its CSI); the other bytes it shows.
            out += byte <= 0x9F ? Octal(byte) : std::string(1, static_cast<char>(byte));
            ++i;
            continue;
        }
        if (const char* escape = NamedEscape(character)) {
            out += escape;
        } else if (IsHidden(character)) {
            for (std::size_t k = i; k < i + length; ++k) {
                out += Octal(static_cast<unsigned char>(message[k]));
            }
        } else {
            out.append(message.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string VersionText() { return std::string(kProgramName) + " " + KORVANE_VERSION + "\n"; }

}  // namespace korvane::cli
