// Small rules for reading bytes as text that the scan, the results and the platform
// layer all apply: 16-bit text stored high byte first, hexadecimal digits and ASCII
// letter case. Nothing here depends on any other part of Korvane.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// The 16-bit characters of `bytes`, each stored high byte first, up to the first zero
// one (all of them when there is none); an odd last byte makes no character.
std::u16string Utf16BeUpToZero(const std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
std::u16string Utf16BeUpToZero(const std::array<std::uint8_t, N>& bytes) {
    return Utf16BeUpToZero(bytes.data(), N);
}

// Decodes the UTF-8 character at `bytes[i]` into `codePoint`; returns its length in
// bytes, or 0 when no well-formed character starts there (a byte that only continues
// one, an overlong form, a surrogate, a sequence cut short).
std::size_t DecodeUtf8(std::string_view bytes, std::size_t i, char32_t& codePoint);

// Each byte as two upper-case hexadecimal digits, in storage order.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
template <std::size_t N>
std::string HexBytes(const std::array<std::uint8_t, N>& bytes) {
    return HexBytes(bytes.data(), N);
}
// A 32-bit value as eight upper-case hexadecimal digits, most significant first.
std::string HexWord(std::uint32_t value);

// `byte` with a-z made A-Z; every other byte unchanged, so nothing else can pass for a
// letter.
constexpr unsigned char AsciiUpper(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}
// True when `a` and `b` are equal with ASCII letters compared as upper case.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace korvane
