/*
 * Turns encoded image bytes into small square pictures, keeps one result per row, and blends a
 * picture onto a device context. Asking for a row's picture decodes it on first use and remembers
 * failure as well as success, so later requests for that row cost no decoding until the size
 * changes or the rows are cleared. Drawing goes through one off-screen bitmap, kept from call to
 * call while the picture size stays the same.
 */
#include "gui/win32/row_icons.h"

#include <wincodec.h>

#include <algorithm>

#include "gui/shared/window_texts.h"

namespace korvane::win32 {

namespace {

// Releases a COM interface when it goes.
template <typename Interface>
struct Com {
    Interface* pointer = nullptr;
    Com() = default;
    // A copy would release the same interface twice.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    Interface* operator->() const { return pointer; }
    // Hands out the raw slot without releasing what it holds, so call it only while the pointer is
    // still null.
    Interface** Out() { return &pointer; }
};

}  // namespace

IconDecoder::~IconDecoder() {
    if (factory_ != nullptr) {
        factory_->Release();
    }
}

// Any failure returns the picture as it was constructed; its size and pixels are set only after
// the last step that can fail.
SmallPicture IconDecoder::Decode(std::span<const std::uint8_t> bytes, int size) {
    SmallPicture picture;
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF || size <= 0) {
        return picture;
    }
    // The factory is tried once: after a failure, later calls return at once instead of asking COM
    // for every row.
    if (!triedFactory_) {
        triedFactory_ = true;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&factory_)))) {
            factory_ = nullptr;
        }
    }
    if (factory_ == nullptr) {
        return picture;
    }
    // The stream reads the bytes where they are; the decoder goes before them.
    Com<IWICStream> stream;
    if (FAILED(factory_->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())))) {
        return picture;
    }
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory_->CreateDecoderFromStream(stream.pointer, nullptr, WICDecodeMetadataCacheOnDemand,
                                                 decoder.Out()))) {
        return picture;
    }
    Com<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    // Only the first frame is used. The side limit is checked before pixels are converted or a
    // buffer is allocated.
    if (FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(frame->GetSize(&width, &height)) || width == 0 ||
        height == 0 || width > static_cast<UINT>(gui::kLargestIconSide) ||
        height > static_cast<UINT>(gui::kLargestIconSide)) {
        return picture;
    }
    Com<IWICFormatConverter> converter;
    // Premultiplied alpha is the form AlphaBlend needs in Draw.
    if (FAILED(factory_->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.pointer, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom))) {
        return picture;
    }
    // Scaled to fit the square, keeping its shape.
    UINT scaledWidth = static_cast<UINT>(size);
    // A 40 by 20 image at size 16 becomes 16 by 8. At 40 by 1 the height, 0.4, rounds to 0, so it
    // is raised to 1.
    UINT scaledHeight = static_cast<UINT>(size);
    if (width > height) {
        scaledHeight = std::max(1u, static_cast<UINT>(MulDiv(size, static_cast<int>(height), static_cast<int>(width))));
    } else if (height > width) {
        scaledWidth = std::max(1u, static_cast<UINT>(MulDiv(size, static_cast<int>(width), static_cast<int>(height))));
    }
    Com<IWICBitmapScaler> scaler;
    if (FAILED(factory_->CreateBitmapScaler(scaler.Out())) ||
        FAILED(scaler->Initialize(converter.pointer, scaledWidth, scaledHeight, WICBitmapInterpolationModeFant))) {
        return picture;
    }
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(scaledWidth) * scaledHeight);
    if (FAILED(scaler->CopyPixels(nullptr, scaledWidth * 4, static_cast<UINT>(scaled.size() * 4),
                                  reinterpret_cast<BYTE*>(scaled.data())))) {
        return picture;
    }
    picture.Size = size;
    picture.Pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    // Centres the image, leaving the margins zero and so transparent: 16 by 8 in a square of 16
    // starts at row 4.
    const std::size_t left = (static_cast<std::size_t>(size) - scaledWidth) / 2;
    const std::size_t top = (static_cast<std::size_t>(size) - scaledHeight) / 2;
    for (std::size_t y = 0; y < scaledHeight; ++y) {
        std::copy_n(scaled.begin() + static_cast<std::ptrdiff_t>(y * scaledWidth), scaledWidth,
                    picture.Pixels.begin() + static_cast<std::ptrdiff_t>((top + y) * static_cast<std::size_t>(size) + left));
    }
    return picture;
}

RowIcons::~RowIcons() { ReleaseCanvas(); }

void RowIcons::Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
}

// The bytes count only on a row's first request at this size; a changed image needs Clear first.
// The pointer leads into the slots, so use it before the next call, which may resize or empty
// them.
const SmallPicture* RowIcons::Picture(std::size_t row, std::span<const std::uint8_t> bytes, int size) {
    if (size != size_) {
        Clear();
        size_ = size;
    }
    if (row >= slots_.size()) {
        slots_.resize(row + 1);
    }
    Slot& slot = slots_[row];
    if (slot.state == State::NotYet) {
        slot.picture = decoder_.Decode(bytes, size);
        slot.state = slot.picture.Empty() ? State::None : State::Ready;
    }
    return slot.state == State::Ready ? &slot.picture : nullptr;
}

void RowIcons::ReleaseCanvas() {
    if (canvasDc_ != nullptr) {
        // A bitmap cannot be deleted while selected into a device context, so the old one goes
        // back first.
        SelectObject(canvasDc_, canvasOld_);
        DeleteDC(canvasDc_);
        canvasDc_ = nullptr;
    }
    if (canvas_ != nullptr) {
        DeleteObject(canvas_);
        canvas_ = nullptr;
    }
    canvasBits_ = nullptr;
    canvasSize_ = 0;
}

// The caller owns the bitmap; the pixels belong to it and go when it is deleted. Returns null on
// failure.
HBITMAP NewPictureBitmap(int size, std::uint32_t*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits = static_cast<std::uint32_t*>(pixels);
    return bitmap;
}

void RowIcons::Draw(HDC dc, int x, int y, const SmallPicture& picture) {
    if (picture.Empty()) {
        return;
    }
    if (canvasSize_ != picture.Size) {
        ReleaseCanvas();
        std::uint32_t* bits = nullptr;
        canvas_ = NewPictureBitmap(picture.Size, bits);
        canvasDc_ = canvas_ != nullptr ? CreateCompatibleDC(nullptr) : nullptr;
        if (canvasDc_ == nullptr) {
            // Frees the bitmap if only the device context failed.
            ReleaseCanvas();
            return;
        }
        canvasOld_ = SelectObject(canvasDc_, canvas_);
        canvasBits_ = bits;
        canvasSize_ = picture.Size;
    }
    // GDI may still have an earlier blend from this canvas queued; it must finish before the
    // pixels are overwritten directly.
    GdiFlush();
    std::copy(picture.Pixels.begin(), picture.Pixels.end(), canvasBits_);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, picture.Size, picture.Size, canvasDc_, 0, 0, picture.Size, picture.Size, blend);
}

}  // namespace korvane::win32
