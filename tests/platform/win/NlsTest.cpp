/*
 * Checks text conversion between code pages and UTF-16, and the classification of characters,
 * against the Win32 conventions for lengths, return values and last-error codes. Successful
 * conversions are compared by count and content; refused ones run from a table.
 */
#include "platform/win/Locale.h"
#include "platform/win/Nls.h"

#include <gtest/gtest.h>

#include <functional>

TEST(Nls, MultiByteConversionsFollowThePlatformConventions) {
    Char wide[8] = {};
    // -1 converts the terminating zero too, and counts it.
    EXPECT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, "\xE9\x80", -1, nullptr, 0), 3);
    // In code page 1252, 0xE9 is é and 0x80 is €, so two bytes and the terminator make three
    // characters.
    EXPECT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, "\xE9\x80", -1, wide, 8), 3);
    EXPECT_EQ(String(wide), u"é€");
    // With an explicit length no terminator is counted: two UTF-8 bytes become one character.
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xC3\xA9", 2, wide, 8), 1);
    EXPECT_EQ(wide[0], u'é');

    struct TFailure {
        const char* name;
        std::function<int()> call;
        LONG error;
    } failures[] = {
        {"flags with UTF-8", [&] { return MultiByteToWideChar(65001, MB_PRECOMPOSED, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
        {"invalid UTF-8 refused on request",
         [&] { return MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, "\xC3", 1, wide, 8); }, ERROR_NO_UNICODE_TRANSLATION},
        {"target too small", [&] { return MultiByteToWideChar(1252, 0, "abcd", 4, wide, 2); }, ERROR_INSUFFICIENT_BUFFER},
        {"zero length", [&] { return MultiByteToWideChar(1252, 0, "abcd", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"unknown page", [&] { return MultiByteToWideChar(4242, 0, "abcd", 4, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"default char with UTF-8", [&] { return WideCharToMultiByte(65001, 0, u"a", 1, nullptr, 0, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"flags with UTF-8 output", [&] { return WideCharToMultiByte(65001, WC_COMPOSITECHECK, u"a", 1, nullptr, 0, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
    for (const TFailure& f : failures) {
        // Clearing the error first keeps a code left by the previous case from satisfying the
        // check.
        SetLastError(0);
        EXPECT_EQ(f.call(), 0) << f.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(f.error)) << f.name;
    }

    char bytes[8] = {};
    BOOL usedDefault = FALSE;
    // U+4E2D doesn't exist in code page 1252, so the default character replaces it and the flag is
    // set.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u4E2D", 2, bytes, 8, nullptr, &usedDefault), 2);
    EXPECT_EQ(std::string(bytes, 2), "a?");
    EXPECT_TRUE(usedDefault);
    // A null target of size 0 only asks for the size: three bytes for € plus the terminator.
    EXPECT_EQ(WideCharToMultiByte(65001, 0, u"€", -1, nullptr, 0, nullptr, nullptr), 4);
}

TEST(Nls, CharacterTypes) {
    WORD types[6] = {};
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u"aZ5 ,", 5, types));
    // Hex digits carry C1_XDIGIT besides their letter or digit class, so a has it and Z doesn't.
    EXPECT_EQ(types[0], C1_ALPHA | C1_LOWER | C1_XDIGIT | C1_DEFINED);
    EXPECT_EQ(types[1], C1_ALPHA | C1_UPPER | C1_DEFINED);
    EXPECT_EQ(types[2], C1_DIGIT | C1_XDIGIT | C1_DEFINED);
    EXPECT_EQ(types[3], C1_SPACE | C1_BLANK | C1_DEFINED);
    EXPECT_EQ(types[4], C1_PUNCT | C1_DEFINED);
    EXPECT_FALSE(GetStringTypeW(2, u"a", 1, types));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}
