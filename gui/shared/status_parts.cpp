#include "gui/shared/status_parts.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "results/display_text.h"
#include "text/text.h"

namespace korvane::gui {

namespace {

constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopDirectionalIsolate = u'\u2069';

std::u16string Words(const std::string& text) { return DisplayText(text); }

std::u16string Count(std::size_t count, const char* one, const char* many) {
    return Words(std::to_string(count) + " " + (count == 1 ? one : many));
}

bool Listed(const StatusFacts& facts) {
    return facts.Scanning || facts.Scanned || facts.Cancelled || facts.FolderError != 0 || facts.Packages > 0;
}

// The folder part around the folder as shown (`folder`, already isolated).
std::u16string FolderPart(const StatusFacts& facts, const std::u16string& folder) {
    if (facts.Folder.empty() && !Listed(facts)) {
        return Words(kNoFolderHint);
    }
    if (facts.Scanning) {
        return u"Scanning " + folder;
    }
    if (facts.Scanned || facts.Cancelled) {
        return u"Scanned " + folder;
    }
    if (facts.FolderError != 0) {
        return folder;  // why it could not be listed is a message
    }
    return u"Press \"Scan\" to list the title update packages in " + folder;
}

// Where a character boundary lies at or before `at`: never between the two halves of a
// surrogate pair.
std::size_t Boundary(const std::u16string& text, std::size_t at) {
    if (at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF && text[at - 1] >= 0xD800 &&
        text[at - 1] <= 0xDBFF) {
        return at - 1;
    }
    return at;
}

// The same for a tail that starts at `at`: its start moved past a low surrogate, so the
// pair goes whole.
std::size_t TailBoundary(const std::u16string& text, std::size_t at) {
    return Boundary(text, at) == at ? at : at + 1;
}

// The most characters of a text `count` long that `shortened` keeps (the rest replaced
// by "...") while it still fits in `available` pixels, `width` measuring a text; found by
// halving over the number kept, as fewer are never wider. Below `count`, which never
// fits; 0 ("..." alone) when none does.
std::size_t MostKept(std::size_t count, const std::function<std::u16string(std::size_t)>& shortened,
                     const std::function<int(std::u16string_view)>& width, int available) {
    std::size_t fits = 0;         // fits, or is 0
    std::size_t tooWide = count;  // never fits
    while (fits + 1 < tooWide) {
        const std::size_t kept = fits + (tooWide - fits) / 2;
        if (width(shortened(kept)) <= available) {
            fits = kept;
        } else {
            tooWide = kept;
        }
    }
    return fits;
}

}  // namespace

std::u16string IsolatedName(std::u16string_view text) {
    std::u16string isolated(1, kFirstStrongIsolate);
    isolated += WithVisibleControls(text);
    isolated += kPopDirectionalIsolate;
    return isolated;
}

StatusParts MakeStatusParts(const StatusFacts& facts) {
    StatusParts parts;
    parts.Folder = FolderPart(facts, IsolatedName(FolderAsShown(facts.Folder)));

    if (Listed(facts)) {
        parts.Counts = Count(facts.Packages, "package", "packages");
        if (facts.Damaged > 0) {
            parts.Counts += u", " + Count(facts.Damaged, "damaged", "damaged");
        }
        if (facts.Skipped > 0) {
            parts.Counts += u", " + Count(facts.Skipped, "skipped", "skipped");
        }
        if (facts.Game && facts.Game->Counted && facts.Game->Games > 0) {
            parts.Counts += u", " + Count(facts.Game->Fitting, "fitting", "fitting");
        }
        if (facts.Scanning) {
            parts.Counts += u" so far";
        }
    }

    if (facts.Game) {
        const GameFacts& game = *facts.Game;
        if (game.Only) {
            const Game& value = *game.Only;
            parts.Games = u"Game: ";
            if (!game.OnlyTitle.empty()) {
                parts.Games += IsolatedName(game.OnlyTitle) + u", ";
            }
            parts.Games += Words("title ID " + HexBytes(value.TitleId) + ", media ID " + HexBytes(value.MediaId));
            if (value.DiscCount > 0) {
                parts.Games += Words(", disc " + std::to_string(value.DiscNumber) + " of " + std::to_string(value.DiscCount));
            }
        } else {
            parts.Games = Count(game.Games, "game", "games");
        }
        if (game.NotGames > 0) {
            parts.Games += u", " + Count(game.NotGames, "path", "paths") + u" not a game (see Games...)";
        }
        if (game.Unsearched > 0) {
            parts.Games += u", " + Count(game.Unsearched, "folder", "folders") + u" not searched (see Games...)";
        }
    }

    std::vector<std::u16string> messages;
    if (facts.Cancelled) {
        messages.push_back(u"Scan cancelled before its end");
    }
    if (facts.FolderError != 0) {
        messages.push_back(u"Cannot list the folder: " + WithVisibleControls(Words(platform::SystemErrorText(facts.FolderError))));
    }
    if (!facts.SavedTo.empty()) {
        messages.push_back(u"Saved to " + IsolatedName(DisplayText(facts.SavedTo)));
    }
    if (!facts.Notice.empty()) {
        // A notice names paths among its words: its controls are shown as escapes.
        messages.push_back(WithVisibleControls(Words(facts.Notice)));
    }
    for (const std::u16string& message : messages) {
        if (!parts.Message.empty()) {
            parts.Message += u". ";
        }
        parts.Message += message;
    }
    return parts;
}

std::u16string FittedFolderPart(const StatusFacts& facts, const std::function<int(std::u16string_view)>& width,
                                int available) {
    const std::u16string folder = FolderAsShown(facts.Folder);
    std::u16string text = FolderPart(facts, IsolatedName(folder));
    if (width(text) <= available || (facts.Folder.empty() && !Listed(facts))) {
        return text;
    }
    // First whole parts of the path, from the one before the last towards the first.
    std::u16string shortened = folder;
    for (std::size_t dropped = 1;; ++dropped) {
        std::u16string fewer = FolderWithoutParts(folder, dropped);
        if (fewer.empty()) {
            break;
        }
        shortened = std::move(fewer);
        text = FolderPart(facts, IsolatedName(shortened));
        if (width(text) <= available) {
            return text;
        }
    }
    // Then characters from the middle of what is left, keeping its start and its end.
    const std::u16string visible = WithVisibleControls(shortened);
    if (visible.empty()) {
        return text;
    }
    const auto cut = [&](std::size_t kept) {
        std::u16string middle(1, kFirstStrongIsolate);
        middle += visible.substr(0, Boundary(visible, (kept + 1) / 2));
        middle += u"...";
        middle += visible.substr(Boundary(visible, visible.size() - kept / 2));
        middle += kPopDirectionalIsolate;
        return FolderPart(facts, middle);
    };
    return cut(MostKept(visible.size(), cut, width, available));  // at the least "..."
}

std::u16string ShortenedText(const std::u16string& text, const std::function<int(std::u16string_view)>& width,
                             int available, Cut where) {
    if (width(text) <= available) {
        return text;
    }
    // `kept` characters of the text, the rest replaced by "...".
    const auto shortened = [&](std::size_t kept) {
        if (where == Cut::End) {
            return text.substr(0, Boundary(text, kept)) + u"...";
        }
        return text.substr(0, Boundary(text, (kept + 1) / 2)) + u"..." +
               text.substr(TailBoundary(text, text.size() - kept / 2));
    };
    return shortened(MostKept(text.size(), shortened, width, available));
}

}  // namespace korvane::gui
