// The Game column's icons: PNG bytes decoded by the Windows Imaging Component into small
// pictures (premultiplied BGRA at the small icon size of the window's DPI), one per row,
// made when the row is first painted and kept until the rows or the size change.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct IWICImagingFactory;

namespace korvane::win32 {

// A picture of Size x Size pixels, 32-bit premultiplied BGRA, top row first: the image
// scaled to fit, keeping its shape, and centred. No pixels: no picture.
struct SmallPicture {
    int Size = 0;
    std::vector<std::uint32_t> Pixels;
    bool Empty() const { return Pixels.empty(); }
};

// Decodes with the Windows Imaging Component; COM must be initialised on the thread.
class IconDecoder {
public:
    IconDecoder() = default;
    ~IconDecoder();
    IconDecoder(const IconDecoder&) = delete;
    IconDecoder& operator=(const IconDecoder&) = delete;

    // The image of `bytes` at `size` x `size` pixels; empty when the component cannot
    // be had, refuses the bytes or the image is larger than gui::kLargestIconSide.
    SmallPicture Decode(std::span<const std::uint8_t> bytes, int size);

private:
    IWICImagingFactory* factory_ = nullptr;
    bool triedFactory_ = false;
};

// A 32-bit bitmap of `size` x `size` pixels, top row first, for a SmallPicture's pixels,
// which it gives at `bits`; null when the system cannot make one.
HBITMAP NewPictureBitmap(int size, std::uint32_t*& bits);

// The pictures of the rows (by row index in listing order), each decoded once.
class RowIcons {
public:
    RowIcons() = default;
    ~RowIcons();
    RowIcons(const RowIcons&) = delete;
    RowIcons& operator=(const RowIcons&) = delete;

    // Forgets every picture (new rows, or another size).
    void Clear();
    // The picture of row `row` at `size` pixels, decoded from `bytes` when first asked
    // for; null when the row has none.
    const SmallPicture* Picture(std::size_t row, std::span<const std::uint8_t> bytes, int size);
    // Whether row `row` shows a picture, as far as it is known (decoding it if needed).
    bool Has(std::size_t row, std::span<const std::uint8_t> bytes, int size) {
        return Picture(row, bytes, size) != nullptr;
    }
    // Draws a picture with its transparency at (x, y) of `dc`.
    void Draw(HDC dc, int x, int y, const SmallPicture& picture);

private:
    enum class State : std::uint8_t { NotYet, None, Ready };
    struct Slot {
        State state = State::NotYet;
        SmallPicture picture;
    };
    void ReleaseCanvas();

    IconDecoder decoder_;
    std::vector<Slot> slots_;
    int size_ = 0;
    // One bitmap the pictures are copied into for drawing.
    HDC canvasDc_ = nullptr;
    HBITMAP canvas_ = nullptr;
    HGDIOBJ canvasOld_ = nullptr;
    std::uint32_t* canvasBits_ = nullptr;
    int canvasSize_ = 0;
};

}  // namespace korvane::win32
