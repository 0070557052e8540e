// The main window as it was designed, and the rules that place its controls. Both front
// ends build the window from this and nothing else, so they look the same.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "results/result_table.h"

namespace korvane::gui {

// A rectangle in client coordinates, in pixels. Width and height may come out negative
// from the layout rule; a toolkit shows such a control with no size.
struct Rect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// True when the two rectangles share a pixel (one with no area shares none).
bool Overlap(const Rect& a, const Rect& b);

// The grid's columns: the table's six, then what the window adds about the game: the
// title name with an icon, the version the update brings, and whether it fits the game
// chosen (shown only while one is).
enum WindowColumn : int {
    kColGame = kColumnCount,
    kColVersion = kColumnCount + 1,
    kColFits = kColumnCount + 2,
};
inline constexpr int kWindowColumnCount = kColumnCount + 3;

struct WindowDesign {
    const char* Caption;
    // The client area's size when the window is restored; it opens maximised.
    int ClientWidth;
    int ClientHeight;
    bool OpensMaximised;
    // A negative height is the characters' height in pixels.
    const char* FontName;
    int FontHeight;
    // The height of a line of text in that font, as the design was made for.
    int TextHeight;

    Rect ScanButton;  // Button1
    const char* ScanCaption;
    char ScanAccessKey;  // a letter of the caption, pressed with Alt
    Rect Grid;
    Rect SaveButton;  // Button2
    const char* SaveCaption;
    char SaveAccessKey;
    // Added to the design: "Open folder..." (also Ctrl+O) and "Games..." in the band
    // between the two buttons (Layout), and "Stop", the caption "Scan" takes while a
    // scan runs.
    const char* OpenCaption;
    char OpenAccessKey;
    const char* GamesCaption;
    char GamesAccessKey;
    const char* StopCaption;
    char StopAccessKey;

    std::array<const char*, kWindowColumnCount> ColumnTitles;
    std::array<int, kWindowColumnCount> ColumnWidths;
    int RowHeight;

    // The caption of the error box that tells a list file's error (and of every error
    // box the window showed before it had others).
    const char* ErrorCaption;
    // The caption of the window's other boxes: questions, help, other errors.
    const char* BoxCaption;
};

inline constexpr WindowDesign kForm2Design{
    .Caption = "Korvane 0.4 Test",
    .ClientWidth = 881,
    .ClientHeight = 522,
    .OpensMaximised = true,
    .FontName = "Tahoma",
    .FontHeight = -11,
    .TextHeight = 13,
    .ScanButton = {33, 472, 75, 25},
    .ScanCaption = "Scan",
    .ScanAccessKey = 'S',
    .Grid = {5, 8, 870, 445},
    .SaveButton = {761, 472, 75, 25},
    .SaveCaption = "Save list",
    .SaveAccessKey = 'l',
    .OpenCaption = "Open folder...",
    .OpenAccessKey = 'O',
    .GamesCaption = "Games...",
    .GamesAccessKey = 'G',
    .StopCaption = "Stop",
    .StopAccessKey = 't',
    .ColumnTitles = {kColumnTitles[kColNumber], kColumnTitles[kColFileName], kColumnTitles[kColPatchName],
                     kColumnTitles[kColMediaId], kColumnTitles[kColXexMediaIds], kColumnTitles[kColRegions], "Game",
                     "Version", "Fits"},
    .ColumnWidths = {20, 243, 344, 64, 174, 512, 260, 90, 150},
    .RowHeight = 20,
    .ErrorCaption = "KRV04",
    .BoxCaption = "Korvane",
};

// A caption with its access key marked as both toolkits mark it: "&" before the key's
// first letter in the caption ("&Scan", "Save &list"); the shown caption is unchanged.
std::string CaptionWithAccessKey(const char* caption, char key);

// A colour as red, green and blue.
struct Colour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// How the row of a damaged package looks on both front ends: the whole row tinted (its
// text keeps the normal colour), the system's warning sign before the text of the sign's
// column, and the reason in every cell's tooltip (CellToolTip).
struct DamagedRowLook {
    Colour Tint;
    int SignColumn;
};
inline constexpr DamagedRowLook kDamagedRow{.Tint = {0xFF, 0xE4, 0xC4}, .SignColumn = kColNumber};

// The numbers of the number column stand at its right edge; every other column's text
// at its left.
inline constexpr bool RightAligned(int column) { return column == kColNumber; }

// The rows' height for a font whose lines are `textHeight` pixels high: the design's
// row height at the design's font, the same room around the text (scaled to `dpi`) at
// any other.
int RowHeightFor(int textHeight, int dpi = 96);

// The narrowest a column may be: its title, the sort arrow beside it and the room the
// title row's toolkit puts around them, so a title never shortens when its column is
// sorted.
int MinimumColumnWidth(int titleWidth, int sortArrowWidth, int padding);

// Where the controls go for a client area of the given size.
struct Layout {
    Rect Grid;
    Rect ScanButton;
    Rect SaveButton;
    // The band between the two buttons, as high as they are: the status text's place
    // where no other control stands in it.
    Rect Status;
    // "Open folder..." and "Games..." at the band's left end, and the status text in
    // the rest of the band after them.
    Rect OpenButton;
    Rect GamesButton;
    Rect StatusText;
};

// The pixels per inch the design's sizes are for.
inline constexpr int kDesignDpi = 96;
// A design size in pixels on a screen of `dpi` pixels per inch, rounded to the nearest
// pixel (halves away from zero), so the window looks the same on every screen.
int Scaled(int pixels, int dpi);

// The layout rule: the grid follows the client area's right and bottom edges (width
// W - 15, height H - 100), both buttons its bottom edge (top H - 50), "Save list" also
// its right edge (left W - 120). Every design size in it is Scaled to `dpi` first.
// Values are kept as computed, also below the minimum.
Layout LayoutFor(int clientWidth, int clientHeight, int dpi = kDesignDpi);

// The gap between the status text and either button.
inline constexpr int kStatusGap = 8;
// The widths of "Open folder..." and "Games..." (at 96 DPI; the captions fit in them
// in the design's font and the usual system fonts).
inline constexpr int kOpenButtonWidth = 96;
inline constexpr int kGamesButtonWidth = 80;
// The smallest client area at which no control overlaps another and each is whole: the
// status text keeps kMinStatusWidth after the two buttons in its band, the grid shows
// its title row and a few rows.
inline constexpr int kMinStatusWidth = 160;
inline constexpr int kMinGridHeight = 100;
inline constexpr int kMinClientWidth = 33 + 75 + kStatusGap + kOpenButtonWidth + kStatusGap + kGamesButtonWidth +
                                       kStatusGap + kMinStatusWidth + kStatusGap + 120;
inline constexpr int kMinClientHeight = kMinGridHeight + 100;
// That smallest client area on a screen of `dpi` pixels per inch: made of the scaled
// sizes it is the sum of, so no rounding makes it a pixel too small.
struct Size {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
Size MinClientSize(int dpi);

// The restored window's outer position: centred on the desktop, a negative coordinate
// becoming 0.
struct Point {
    int X = 0;
    int Y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
Point CentredOn(const Rect& desktop, int width, int height);

// The number column's width for rows numbered 1 to `lastNumber`: the design width, or
// wider when the widest number needs it. `digitWidth` is the widest digit's width in the
// grid's font, `padding` what the toolkit adds around a cell's text.
int NumberColumnWidth(std::int32_t lastNumber, int digitWidth, int padding);

// Column widths that fit the grid: when the widths of the columns shown are wider
// together than `available` pixels, the columns with long texts (file name, patch name,
// the executables' media IDs, regions, game, fits) give up room in proportion to what
// they have above their least (`least`, the column's title and sort arrow, at least
// kLeastTextColumn; kLeastFitsColumn for Fits, so "fits" and a game's name stay
// readable), never below it; the others keep theirs, and so does a column not shown. Widths that fit are returned unchanged. So at 1280 x 800 and 800 x 600 every
// column is in sight without scrolling; the user can still drag any border.
inline constexpr int kLeastTextColumn = 60;
inline constexpr int kLeastFitsColumn = 120;
std::array<int, kWindowColumnCount> FittedColumnWidths(const std::array<int, kWindowColumnCount>& widths,
                                                       const std::array<int, kWindowColumnCount>& least,
                                                       const std::array<bool, kWindowColumnCount>& shown,
                                                       int available);

// The media ID column's width: the design width, or wider when its eight hexadecimal
// digits need it. `eightDigitsWidth` is the widest of "00000000" to "FFFFFFFF" (each
// digit eight times) in the grid's font.
int MediaIdColumnWidth(int eightDigitsWidth, int padding);

// What those two widths are made from, in the grid's font: the widest of the digits "0"
// to "9", and the widest of "00000000" to "FFFFFFFF" (each digit eight times), measured
// by `width`, the toolkit's width of a text in that font.
struct DigitWidths {
    int Digit = 0;
    int EightDigits = 0;
};
DigitWidths MeasureDigits(const std::function<int(std::u16string_view)>& width);

}  // namespace korvane::gui
