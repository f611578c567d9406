/*
 * Pins down the character set layer: looking up a set by name, mapping its id to a code page and
 * back, byte widths, and the encoders chosen for an id. Ids are the common thread, since a name
 * resolves to an id and the id then selects a page, a width or an encoder. The process ANSI code
 * page is shared state behind the 8-bit results, so tests that expect fixed 8-bit bytes set it
 * first, while the fallback checks compare with whatever it currently is.
 */
#include "dataaccess/oranet/NetCharset.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

TEST(NetCharsetNames, LookupIgnoresCaseAndBlanks) {
    const std::pair<const char*, Integer> cases[] = {
        {"we8mswin1252", 178}, {"WE8MSWIN1252", 178}, {"  We8MsWin1252 ", 178}, {"UNICODE_2", 871},
        {"utf8", 871},         {"AL32UTF8", 873},     {"DEFAULT", -1},          {"ascii", 1},
        {"US7ASCII", 1},       {"ZHS32GB18030", 854}, {"ZHS16MSWIN936", 854},   {"AL16UTF16LE", 2002},
        // The names of the public id table beside the older aliases.
        {"AR8MSWIN1256", 560}, {"ar8msawin", 560},     {"WE8PC858", 28},         {"CL8KOI8U", 51},
        {"ZHT16HKSCS", 868},
    };
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        // No case expects 0, so a lookup that reports success without storing an id still fails.
        Integer found = 0;
        EXPECT_TRUE(FindCharset(name, found));
        EXPECT_EQ(found, id);
        EXPECT_EQ(CharsetIdOfName(name), id);
    }
    // One name is a character short of WE8MSWIN1252 and one a character too long, so a prefix
    // match in either direction is caught.
    for (const char* unknown : {"", "   ", "WE8MSWIN125", "WE8MSWIN12522", "KLINGON"}) {
        SCOPED_TRACE(unknown);
        // The odd starting value shows that a failed lookup leaves the caller's variable
        // untouched.
        Integer found = 12345;
        EXPECT_FALSE(FindCharset(unknown, found));
        EXPECT_EQ(found, 12345);
        try {
            CharsetIdOfName(unknown);
            ADD_FAILURE() << "found";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Unknown charset");
        }
    }
}

TEST(NetCharsetNames, TableIsCompleteSortedAndFindsEveryEntry) {
    auto names = CharsetNames();
    // Adding or removing a table entry means changing this count.
    EXPECT_EQ(names.size(), 228u);
    for (const auto& n : names) {
        Integer id = 0;
        EXPECT_TRUE(FindCharset(n.Name, id)) << n.Name;
        EXPECT_EQ(id, n.Id) << n.Name;
    }
}

TEST(NetCharsetCodePages, BothDirections) {
    const std::pair<Integer, Cardinal> toPage[] = {
        {1, 20127},  {31, 28591}, {38, 38598}, {178, 1252}, {170, 1250}, {829, 51932}, {830, 51932},
        {831, 51932}, {871, 65001}, {873, 65001}, {854, 54936}, {1000, 1200}, {2000, 1201}, {868, 950},
    };
    for (const auto& [id, page] : toPage) EXPECT_EQ(CharsetToCodePage(id), page) << id;
    // Several ids share a page, so the way back must settle on one: 829, 830 and 831 all give
    // 51932, which returns 829.
    const std::pair<Cardinal, Integer> toId[] = {
        {1252, 178}, {65001, 871}, {1200, 1000}, {1201, 2000}, {932, 832}, {51932, 829}, {20127, 1}, {38598, 38},
    };
    // The default of -5 is no expected id, so a listed page that falls through to the default
    // shows up.
    for (const auto& [page, id] : toId) EXPECT_EQ(CodePageToCharset(page, -5), id) << page;
    // Unlisted ids follow the process ANSI code page; unlisted pages give the default.
    EXPECT_EQ(CharsetToCodePage(2), GetACP());
    EXPECT_EQ(CharsetToCodePage(-1), GetACP());
    EXPECT_EQ(CodePageToCharset(28598, 42), 42);
    EXPECT_EQ(CodePageToCharset(0xFFFFFFFF, 42), 42);
}

TEST(NetCharsetCodePages, ByteWidths) {
    // Width does not follow from the code page: 829 and 830 both map to 51932, yet take 2 and 3
    // bytes. Nor does a width above 1 imply factor 2, as 871 shows.
    const std::tuple<Integer, Integer, Integer> cases[] = {
        // id, max char size, multi-byte factor
        {871, 3, 1}, {873, 3, 1}, {830, 3, 1}, {831, 3, 1}, {832, 2, 2}, {829, 2, 2}, {1000, 2, 2},
        {1853, 2, 2}, {178, 1, 1}, {2000, 2, 2}, {2002, 2, 2}, {854, 4, 1}, {0, 1, 1},  {-1, 1, 1},
    };
    for (const auto& [id, size, factor] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CharsetMaxCharSize(id), size);
        EXPECT_EQ(CharsetIsMultiByte(id), factor);
    }
}

TEST(NetCharsetEncoders, ChoicePerCharset) {
    const String text = u"Año €";
    const Integer client = 178;
    auto utf8 = GetCharsetEncoding(873, client);
    EXPECT_EQ(utf8->GetBytes(text), (TBytes{'A', 0xC3, 0xB1, 'o', ' ', 0xE2, 0x82, 0xAC}));
    EXPECT_EQ(GetCharsetEncoding(871, client), utf8);
    EXPECT_EQ(GetCharsetEncoding(2000, client)->GetBytes(u"AB"), (TBytes{0x00, 0x41, 0x00, 0x42}));
    EXPECT_EQ(GetCharsetEncoding(1000, client)->GetBytes(u"AB"), (TBytes{0x41, 0x00, 0x42, 0x00}));
    // The client's own set and a listed code page both give 8-bit bytes.
    SetACP(1252);
    EXPECT_EQ(GetCharsetEncoding(client, client)->GetBytes(text), (TBytes{'A', 0xF1, 'o', ' ', 0x80}));
    auto latin2 = GetCharsetEncoding(170, client);
    EXPECT_EQ(latin2->GetWideString(TBytes{0x8A, 0x80}), u"Š€");
    // 8-bit text is read in the process code page first.
    EXPECT_EQ(utf8->GetBytes(std::string_view("\xF1")), (TBytes{0xC3, 0xB1}));
    // The reverse path: C3 B1 decodes to ñ, which code page 1252 stores as F1.
    EXPECT_EQ(utf8->GetString(TBytes{0xC3, 0xB1}), "\xF1");
    // The bytes are decoded by the first encoding and encoded by the second: C5 A0 is Š, which is
    // 8A in the second.
    EXPECT_EQ(TNetEncoding::Convert(*utf8, *latin2, TBytes{0xC5, 0xA0}), TBytes{0x8A});
}

TEST(NetCharsetEncoders, UTF16BigEndian) {
    TNetUTF16Encoding e;
    EXPECT_EQ(e.GetBytes(u"A\u20AC"), (TBytes{0x00, 0x41, 0x20, 0xAC}));
    EXPECT_EQ(e.GetWideString(TBytes{0x00, 0x41, 0x20, 0xAC}), u"A\u20AC");
    // Decoding ends at the first character 0.
    EXPECT_EQ(e.GetWideString(TBytes{0x00, 0x41, 0x00, 0x00, 0x00, 0x42}), u"A");
    // Two bytes make A and the third is half a character, which is an error rather than being
    // dropped.
    EXPECT_THROW(e.GetWideString(TBytes{0x00, 0x41, 0x00}), EConvertError);
    EXPECT_THROW(TNetUnicodeEncoding().GetWideString(TBytes{0x41}), EConvertError);
    EXPECT_EQ(TNetUnicodeEncoding().GetWideString(TBytes{0x41, 0x00, 0xAC, 0x20}), u"A\u20AC");
}

TEST(NetCharsetEncoders, TaggedForm) {
    TNetCodePageEncoding e;
    // A tag precedes each character: 01 with one byte for A, 02 with two bytes, high byte first,
    // for U+20AC.
    const TBytes bytes{0x01, 0x41, 0x02, 0x20, 0xAC};
    EXPECT_EQ(e.GetBytes(u"A\u20AC"), bytes);
    EXPECT_EQ(e.GetWideString(bytes), u"A\u20AC");
    // Character 0 is ordinary content here and does not end decoding, so the expected string needs
    // its explicit length.
    EXPECT_EQ(e.GetWideString(TBytes{0x00, 0x01, 0xFF}), String(u"\0\u00FF", 2));
    // The two sides of the boundary: FF is the last character in the one-byte form, 0100 the first
    // in the two-byte form.
    EXPECT_EQ(e.GetBytes(u"\u00FF\u0100"), (TBytes{0x01, 0xFF, 0x02, 0x01, 0x00}));
    try {
        // An unknown tag raises the base class with an empty message, unlike truncated input. The
        // narrower handler must come first, or the general one would take both.
        e.GetWideString(TBytes{0x03, 0x41});
        ADD_FAILURE() << "accepted tag 3";
    } catch (const EConvertError&) {
        ADD_FAILURE() << "wrong class";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), u"");
    }
    // The cuts fall after a bare tag, halfway through a two-byte character, and after a tag that
    // follows a complete character.
    for (const TBytes& cut : {TBytes{0x01}, TBytes{0x02, 0x20}, TBytes{0x01, 0x41, 0x02}}) {
        SCOPED_TRACE(testing::PrintToString(cut));
        EXPECT_THROW(e.GetWideString(cut), EConvertError);
    }
}

TEST(NetCharsetEncoders, BufferFormChecksRoom) {
    TNetUTF16Encoding e;
    TBytes buffer(6, 0xEE);
    // The result counts bytes, not characters; 4 bytes from offset 2 fill the 6-byte buffer
    // exactly.
    EXPECT_EQ(e.GetBytes(u"AB", buffer, 2), 4u);
    EXPECT_EQ(buffer, (TBytes{0xEE, 0xEE, 0x00, 0x41, 0x00, 0x42}));
    // From offset 3 only 3 of the 4 bytes fit.
    EXPECT_THROW(e.GetBytes(u"AB", buffer, 3), ERangeError);
    EXPECT_THROW(e.GetBytes(u"AB", buffer, 7), ERangeError);
    // A refused call writes nothing, not even the part that would fit.
    EXPECT_EQ(buffer, (TBytes{0xEE, 0xEE, 0x00, 0x41, 0x00, 0x42}));
}

TEST(NetCharsetEncoders, SecondCharsetIsResolvedOnce) {
    SetACP(1252);
    Integer second = 0;
    // Zero means not yet resolved: page 1252 gives 178, which is also stored in the variable.
    EXPECT_EQ(ResolveSecondCharset(second, 871), 178);
    EXPECT_EQ(second, 178);
    second = 2000;
    // A value already set is returned as it stands, whatever the process code page.
    EXPECT_EQ(ResolveSecondCharset(second, 871), 2000);
}

}  // namespace
