#include "results/display_text.h"

#include <cstdint>

#include "text/text.h"

namespace korvane {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five bytes the code page leaves unassigned map to
// the control character of the same value, as the system's own conversion does.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    char32_t codePoint = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = DecodeUtf8(bytes, i, codePoint);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::u16string DisplayText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    if (IsValidUtf8(bytes)) {
        char32_t codePoint = 0;
        for (std::size_t i = 0; i < bytes.size();) {
            i += DecodeUtf8(bytes, i, codePoint);
            if (codePoint >= 0x10000) {
                codePoint -= 0x10000;
                text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(codePoint));
            }
        }
        return text;
    }
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        text.push_back(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : static_cast<char16_t>(byte));
    }
    return text;
}

std::string DisplayTextUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return Utf16ToUtf8(DisplayText(bytes));
}

std::u16string DisplayName(const Package& package) {
    return DisplayUtf16(Utf16BeUpToZero(package.DisplayName));
}

std::u16string DisplayUtf16(std::u16string_view units) {
    // Keep surrogate pairs, replace the lone ones.
    std::u16string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            text.push_back(unit);
            text.push_back(units[++i]);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text.push_back(0xFFFD);
        } else {
            text.push_back(unit);
        }
    }
    return text;
}

std::string DisplayNameUtf8(const Package& package) { return Utf16ToUtf8(DisplayName(package)); }

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            put(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(unit);
        }
    }
    return out;
}

std::string VersionText(std::uint32_t version) {
    return std::to_string(version >> 28) + '.' + std::to_string((version >> 24) & 0xF) + '.' +
           std::to_string((version >> 8) & 0xFFFF) + '.' + std::to_string(version & 0xFF);
}

}  // namespace korvane
