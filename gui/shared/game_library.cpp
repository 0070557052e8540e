/*
 * Keeps one record per added path and derives from those records the flat lists, the game values
 * and the fit index that lookups use. Adding and clearing change only the records and then rebuild
 * everything derived, so positions in the flat game list hold only until the next change. The
 * remaining functions turn records, games and fits into window text.
 */
#include "gui/shared/game_library.h"

#include <algorithm>
#include <utility>

#include "gui/shared/window_texts.h"
#include "results/display_text.h"

namespace korvane::gui {

std::size_t GameLibrary::Add(const std::string& path) { return Add(path, FindGames(path)); }

std::size_t GameLibrary::Add(const std::string& path, GameSearch search) {
    Source added{path, std::move(search.Games), {}, {}};
    if (added.Games.empty()) {
        added.Problem = NotAGameNotice(path, search.Problem);
    }
    for (const UnreadFolder& folder : search.Unread) {
        added.Unsearched.push_back(UnsearchedFolderNotice(folder.Name, folder.Error));
    }
    // Counted before the record is moved into the list, which would leave its games unspecified.
    const std::size_t count = added.Games.size();
    // Paths match as exact strings, so "games" and "games/" make two records and list the same
    // games twice.
    const auto same = std::find_if(added_.begin(), added_.end(), [&](const Source& a) { return a.Path == path; });
    if (same != added_.end()) {
        *same = std::move(added);
    } else {
        added_.push_back(std::move(added));
    }
    Flatten();
    return count;
}

void GameLibrary::Clear() {
    added_.clear();
    Flatten();
}

// Must follow every change to added_. Games are appended record by record, so a path read again
// keeps its place, but the games after it shift when its count changes.
void GameLibrary::Flatten() {
    paths_.clear();
    games_.clear();
    problems_.clear();
    unsearched_.clear();
    values_.clear();
    for (const Source& added : added_) {
        paths_.push_back(added.Path);
        games_.insert(games_.end(), added.Games.begin(), added.Games.end());
        if (!added.Problem.empty()) {
            problems_.push_back(added.Problem);
        }
        unsearched_.insert(unsearched_.end(), added.Unsearched.begin(), added.Unsearched.end());
    }
    // The values must be complete before the index is built, because the index points into them
    // and a later push_back could move them.
    for (const FoundGame& game : games_) {
        values_.push_back(game.Value);
    }
    index_ = FitIndex(values_);
}

std::u16string LibraryText(const GameLibrary& library) {
    std::string text;
    for (const GameLibrary::Source& source : library.Sources()) {
        if (source.Games.empty()) {
            text += source.Problem;
        } else {
            const std::size_t games = source.Games.size();
            text += DisplayTextUtf8(source.Path) + ": " + std::to_string(games) + (games == 1 ? " game" : " games");
        }
        text += '\n';
        for (const std::string& line : source.Unsearched) {
            text += line + '\n';
        }
    }
    return DisplayText(text);
}

std::u16string GameTitle(const FoundGame& game, const Package* package) {
    std::u16string name = DisplayUtf16(game.Value.TitleName);
    if (name.empty() && package != nullptr) {
        name = DisplayUtf16(package->TitleName);
    }
    if (name.empty()) {
        // The last part of the path: "games/Lantern Coast" is "Lantern Coast", and so is
        // "games/Lantern Coast/default.xex".
        std::string_view path = game.Name;
        std::string_view last;
        // Two rounds at most: "games/Lantern Coast/default.xex" first gives "default.xex", then
        // "Lantern Coast". A bare "default.xex" has no folder to fall back on and keeps its own
        // name.
        for (int parts = 0; parts < 2; ++parts) {
            // Without this, "games/Lantern Coast/" would end in an empty part.
            while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
                path.remove_suffix(1);
            }
            const std::size_t slash = path.find_last_of("/\\");
            last = slash == std::string_view::npos ? path : path.substr(slash + 1);
            if (!IsDefaultXexName(std::string(last)) || slash == std::string_view::npos) {
                break;
            }
            path = path.substr(0, slash);
        }
        name = DisplayText(last);
    }
    return name;
}

std::u16string GameName(const FoundGame& game, const Package* package) {
    std::u16string name = GameTitle(game, package);
    if (game.Value.DiscCount > 1) {
        name += DisplayText(", disc " + std::to_string(game.Value.DiscNumber));
    }
    return name;
}

std::u16string FitsText(const Package& package, const GameLibrary& library) {
    switch (library.FitOf(package)) {
        case Fit::None:
            return {};
        case Fit::OtherDiscOrEdition:
            return u"other disc or edition";
        case Fit::Fits:
            break;
    }
    std::u16string text;
    for (const std::size_t i : library.GamesFitted(package)) {
        text += text.empty() ? u"fits " : u"; ";
        // The package is passed along so that a game without a title of its own can borrow the
        // package's.
        text += GameName(library.Games()[i], &package);
    }
    return text;
}

}  // namespace korvane::gui
