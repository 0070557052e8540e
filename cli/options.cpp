#include "cli/options.h"

#include <utility>

#include <algorithm>
#include <cstddef>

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
    std::vector<const char*> outputs;
    for (const auto& [set, name] : {std::pair{result.options.tsv, "--tsv"}, std::pair{result.options.json, "--json"},
                                    std::pair{result.options.csv, "--csv"}}) {
        if (set) {
            outputs.push_back(name);
        }
    }
    if (outputs.size() > 1) {
        return fail(std::string(outputs[0]) + " and " + outputs[1] + " cannot be used together");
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
        "is no game, the list file cannot be written or the output fails; 2 for wrong\n"
        "arguments.\n";
    return text;
}

std::string TerminalText(std::string_view message) {
    const auto octal = [](unsigned char byte) {
        return std::string{'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7))};
    };
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        switch (byte) {
            case '\a': out += "\\a"; continue;
            case '\b': out += "\\b"; continue;
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\v': out += "\\v"; continue;
            case '\f': out += "\\f"; continue;
            case '\r': out += "\\r"; continue;
            default: break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            out += octal(byte);
        } else if (byte == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            out += octal(byte) + octal(static_cast<unsigned char>(message[++i]));
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string VersionText() { return std::string(kProgramName) + " " + KORVANE_VERSION + "\n"; }

}  // namespace korvane::cli
