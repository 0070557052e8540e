// How texts are shown: byte texts as UTF-8 or Windows-1252, display names from their
// 16-bit characters.
#include "results/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(DisplayText, ValidUtf8IsShownAsUtf8AndAnythingElseByteByByteAsWindows1252) {
    struct Case {
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {"", u""},
        {"Harbor Lights", u"Harbor Lights"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},                        // UTF-8 e-acute
        {"\xF0\x9F\x8E\xAE", u"\U0001F3AE"},                  // four bytes: a surrogate pair
        {"Caf\xE9", u"Caf\u00E9"},                            // the Windows-1252 byte
        {"\x80\x99\x9F", u"\u20AC\u2122\u0178"},              // the code page's own 0x80-0x9F
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // its unassigned bytes
        {"\xC0\xAF", u"\u00C0\u00AF"},                        // overlong: not UTF-8
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},              // a surrogate: not UTF-8
        {"ok \xC3", u"ok \u00C3"},                            // cut sequence: not UTF-8
        {"\xC3\xA9\xE9", u"\u00C3\u00A9\u00E9"},              // one bad byte decides for all
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // a zero byte stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayText(c.bytes), c.shown) << "bytes: " << c.bytes;
    }
}

TEST(DisplayText, Utf8FormFollowsTheSameChoice) {
    EXPECT_EQ(DisplayTextUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
    EXPECT_EQ(DisplayTextUtf8("Caf\xE9 \x80\x81"), "Caf\xC3\xA9 \xE2\x82\xAC\xC2\x81");
}

TEST(DisplayName, SixteenBitCharactersUpToTheFirstZeroOne) {
    struct Case {
        const char* what;
        std::u16string stored;  // the characters written from the start of the name
        std::u16string shown;
    };
    const Case cases[] = {
        {"Latin", u"Update 3", u"Update 3"},
        {"Japanese", u"\u30B2\u30FC\u30E0", u"\u30B2\u30FC\u30E0"},
        {"ends at the first zero character", std::u16string(u"ab\0cd", 5), u"ab"},
        {"a zero high byte does not end it", u"\u0041\u0100", u"A\u0100"},
        {"surrogate pair kept", u"\U0001F3AE!", u"\U0001F3AE!"},
        {"lone high surrogate", std::u16string{u'a', char16_t{0xD83C}, u'b'}, u"a\uFFFDb"},
        {"lone low surrogate", std::u16string{char16_t{0xDF2E}}, u"\uFFFD"},
    };
    for (const Case& c : cases) {
        Package package;
        for (std::size_t i = 0; i < c.stored.size() && 2 * i + 1 < package.DisplayName.size(); ++i) {
            package.DisplayName[2 * i] = static_cast<std::uint8_t>(c.stored[i] >> 8);
            package.DisplayName[2 * i + 1] = static_cast<std::uint8_t>(c.stored[i]);
        }
        EXPECT_EQ(DisplayName(package), c.shown) << c.what;
        EXPECT_EQ(DisplayNameUtf8(package), Utf16ToUtf8(c.shown)) << c.what;
    }

    Package full;
    full.DisplayName.fill(0x41);
    EXPECT_EQ(DisplayName(full).size(), 128u) << "a name without a zero character fills the area";
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u30B2\U0001F3AE"), "\xC3\xA9\xE3\x82\xB2\xF0\x9F\x8E\xAE");
}

}  // namespace
}  // namespace korvane
