// The window's status: a status bar (the common controls' own) between the buttons, in
// parts as gui/shared/status_parts.h makes them - the folder, shortened in the middle;
// the game library; the messages, which stay until the user starts something new; and
// at the right the counts, never cut. Names from files come with their controls as
// visible escapes, each in its own part, so none can reorder or hide the counts. The
// whole status is the bar's tooltip.
#include "gui/win32/form2.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/shared/status_parts.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"

namespace korvane::win32 {

namespace {

// A part's text as GDI draws it: without the isolates (FSI, PDI) that set names apart
// from the program's words, which GDI draws as boxes where the font has no glyph for
// them (Wine's fonts). A name needs them less here: each sits in a part of its own, and
// every control in it that could reorder or hide text is already a visible escape
// ("[U+202E]"), so no name can turn the counts or the program's words around.
std::u16string Drawn(std::u16string_view text) {
    std::u16string drawn;
    drawn.reserve(text.size());
    for (const char16_t c : text) {
        if (c != u'\u2068' && c != u'\u2069') {
            drawn += c;
        }
    }
    return drawn;
}

// The room a part puts around its text (its edges and the gap the bar draws its text
// after), at 96 DPI.
constexpr int kPartPadding = 10;

// One part of the bar: its whole text, its share of the room when the room is short
// (the folder and the messages 3, the games 2, as the Qt window's bar stretches them;
// the counts take their whole width before the others), and the width it gets.
struct Part {
    std::u16string Whole;
    int Share = 0;
    int Width = 0;  // in pixels, padding included
};

// Each text part's width in `room` pixels: what it needs when everything fits, else the
// room shared in proportion to the parts' shares, a part that needs less than its share
// taking what it needs and leaving the rest to the others.
void ShareRoom(const std::vector<Part*>& parts, const std::vector<int>& needs, int room) {
    std::vector<bool> settled(parts.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        int shares = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            shares += settled[i] ? 0 : parts[i]->Share;
        }
        for (std::size_t i = 0; i < parts.size() && shares > 0; ++i) {
            if (!settled[i] && needs[i] * shares <= room * parts[i]->Share) {
                parts[i]->Width = needs[i];
                room -= needs[i];
                settled[i] = true;
                changed = true;
                break;  // the shares of the others are now larger
            }
        }
        if (!changed) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (!settled[i]) {
                    parts[i]->Width = shares > 0 ? std::max(0, room * parts[i]->Share / shares) : 0;
                }
            }
        }
    }
}

}  // namespace

void TForm2::ShowStatus() {
    if (Status == nullptr) {
        return;
    }
    const gui::StatusFacts facts = controller_.Status();
    const gui::StatusParts texts = gui::MakeStatusParts(facts);
    RECT box{};
    GetClientRect(Status, &box);
    HDC dc = GetDC(Status);
    const HGDIOBJ old = SelectObject(dc, font_);
    const std::function<int(std::u16string_view)> width = [dc](std::u16string_view text) {
        const std::wstring wide = FromUtf16(Drawn(text));
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    };
    const int padding = Scaled(kPartPadding);

    // The parts with something to say, in the bar's order; the counts take their whole
    // width first, the others share what is left.
    Part folder{texts.Folder, 3};
    Part games{texts.Games, 2};
    Part message{texts.Message, 3};
    Part counts{texts.Counts, 0};
    std::vector<Part*> shown;
    std::vector<int> needs;
    for (Part* part : {&folder, &games, &message}) {
        if (!part->Whole.empty()) {
            shown.push_back(part);
            needs.push_back(width(part->Whole) + padding);
        }
    }
    const int room = static_cast<int>(box.right - box.left);
    if (!counts.Whole.empty()) {
        counts.Width = std::min(room, width(counts.Whole) + padding);
    }
    ShareRoom(shown, needs, room - counts.Width);
    if (!shown.empty()) {
        // What is left goes to the last of them, so the counts stand at the right end.
        int used = counts.Width;
        for (const Part* part : shown) {
            used += part->Width;
        }
        shown.back()->Width += std::max(0, room - used);
    }
    if (!counts.Whole.empty()) {
        shown.push_back(&counts);
    }

    std::vector<int> edges;
    std::vector<std::u16string> fitted;
    int edge = 0;
    for (const Part* part : shown) {
        edge += part->Width;
        edges.push_back(part == shown.back() ? -1 : edge);
        const int inside = part->Width - padding;
        if (part == &counts) {
            fitted.push_back(part->Whole);
        } else if (part == &folder) {
            // What the folder's own rule cannot make short enough is cut at its end.
            fitted.push_back(gui::ShortenedText(gui::FittedFolderPart(facts, width, inside), width, inside, gui::Cut::End));
        } else {
            fitted.push_back(gui::ShortenedText(part->Whole, width, inside,
                                                part == &games ? gui::Cut::End : gui::Cut::Middle));
        }
    }
    SelectObject(dc, old);
    ReleaseDC(Status, dc);
    if (edges.empty()) {
        edges.push_back(-1);
        fitted.emplace_back();
    }
    SendMessageW(Status, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        const std::wstring text = FromUtf16(Drawn(fitted[i]));
        SendMessageW(Status, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SetStatusToolTip(FromUtf16(gui::StatusText(facts)));
}

}  // namespace korvane::win32
