/*
 * Checks how logical fonts are created, mapped to installed faces, measured and freed. A typical
 * test makes a small Surface, gives it a font with Use, and reads the result back through the
 * surface's device context as metrics, text extents or a face name. Some results are pinned to
 * exact numbers, while others are compared between two surfaces that differ in one property, so
 * these hold whatever the exact glyph widths are. The last test counts GDI objects and therefore
 * needs the stock objects to exist before it starts.
 */
#include "platform/win/Font.h"

#include "tests/platform/win/TextTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace TextTest;

namespace {

// Returns the face name the device context reports. The buffer is zeroed, so a call that writes
// nothing gives an empty string, and it is longer than LF_FACESIZE so that a full-length name
// still fits.
String FaceOf(HDC dc) {
    Char face[LF_FACESIZE + 8] = {};
    GetTextFace(dc, LF_FACESIZE + 8, face);
    return String(face);
}

TEST(FontTest, LogicalFontReadsBackAsCreated) {
    // The height, width, escapement and orientation all differ, so two of them exchanged on the
    // way in or out would fail a check below.
    HFONT font = CreateFont(-13, 7, 450, 300, FW_BOLD, TRUE, TRUE, TRUE, RUSSIAN_CHARSET, OUT_TT_ONLY_PRECIS,
                            CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, u"Courier New");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    // With no buffer the call returns the size that is needed.
    EXPECT_EQ(GetFontObject(font, 0, nullptr), static_cast<int>(sizeof(LOGFONT)));
    LOGFONT lf;
    ASSERT_EQ(GetFontObject(font, sizeof lf, &lf), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWidth, 7);
    EXPECT_EQ(lf.lfEscapement, 450);
    EXPECT_EQ(lf.lfOrientation, 300);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfCharSet, RUSSIAN_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(lf.lfQuality, NONANTIALIASED_QUALITY);
    EXPECT_EQ(lf.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
    EXPECT_EQ(String(lf.lfFaceName), u"Courier New");
    // A short buffer takes the head of the record.
    LONG height = 0;
    // lfHeight is the first field of LOGFONT, so a buffer the size of one LONG receives just the
    // height.
    EXPECT_EQ(GetFontObject(font, sizeof height, &height), static_cast<int>(sizeof height));
    EXPECT_EQ(height, -13);
    EXPECT_TRUE(DeleteObject(font));
    // Once deleted, the handle reads as nothing, in the same way as a handle of another type.
    EXPECT_EQ(GetFontObject(font, sizeof lf, &lf), 0);
}

TEST(FontTest, CreationRefusesOrRepairsBadInput) {
    EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
    // A face name with no terminator in its 32 characters is cut to 31.
    LOGFONT lf;
    // Every character of the array is filled, leaving no room for a terminator.
    for (auto& c : lf.lfFaceName) c = u'x';
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back;
    GetFontObject(font, sizeof back, &back);
    EXPECT_EQ(String(back.lfFaceName), String(31, u'x'));
    DeleteObject(font);
    // A null face name is the default face.
    font = CreateFont(-11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(font, nullptr);
    DeleteObject(font);
    // Something that is not a font reads as nothing.
    HBRUSH brush = CreateSolidBrush(Red);
    EXPECT_EQ(GetFontObject(brush, sizeof back, &back), 0);
    DeleteObject(brush);
}

// The mapped faces give stable metrics; these are the values the stand-in fonts produce, pinned
// so that a change of font, size rounding or mapping shows up.
TEST(FontTest, MappedFacesHavePinnedMetrics) {
    // One requested font and the metrics expected for it. In each row tmHeight is ascent plus
    // descent. For a negative height, tmHeight less the internal leading gives back the size asked
    // for: Arial at -11 has 12 - 1 = 11.
    struct Case {
        const Char* face;
        int height, weight;
        LONG tmHeight, ascent, descent, internalLeading, externalLeading, aveWidth;
        LONG helloWorld;  // extent of "Hello, World"
        bool fixedPitch;
    };
    // A positive height fixes the cell instead: Arial at 16 has tmHeight 16, of which 2 is
    // internal leading. Courier New shows the fixed pitch, 12 characters of 8 making the extent of
    // 96.
    const Case cases[] = {
        {u"Arial", -11, FW_NORMAL, 12, 10, 2, 1, 0, 5, 58, false},
        {u"Tahoma", -11, FW_NORMAL, 12, 10, 2, 1, 0, 5, 58, false},
        {u"MS Sans Serif", -11, FW_NORMAL, 12, 10, 2, 1, 0, 5, 58, false},
        {u"Arial", -11, FW_BOLD, 12, 10, 2, 1, 0, 5, 64, false},
        {u"Segoe UI", -12, FW_NORMAL, 14, 11, 3, 2, 0, 5, 67, false},
        {u"Arial", 16, FW_NORMAL, 16, 13, 3, 2, 0, 6, 77, false},
        {u"Arial", -40, FW_NORMAL, 44, 36, 8, 4, 1, 18, 217, false},
        {u"Courier New", -13, FW_NORMAL, 15, 11, 4, 2, 0, 8, 96, true},
        {u"Times New Roman", -16, FW_NORMAL, 17, 14, 3, 1, 1, 6, 83, false},
    };
    for (const auto& c : cases) {
        // The trace names the failing row. Copying the UTF-16 name character by character into a
        // narrow string works because these names are ASCII.
        SCOPED_TRACE(std::string(c.face, c.face + std::char_traits<Char>::length(c.face)) + " " +
                     std::to_string(c.height));
        Surface s(4, 4);
        s.Use(MakeFont(c.face, c.height, c.weight));
        TEXTMETRIC tm = Metrics(s.dc());
        EXPECT_EQ(tm.tmHeight, c.tmHeight);
        EXPECT_EQ(tm.tmAscent, c.ascent);
        EXPECT_EQ(tm.tmDescent, c.descent);
        EXPECT_EQ(tm.tmInternalLeading, c.internalLeading);
        EXPECT_EQ(tm.tmExternalLeading, c.externalLeading);
        EXPECT_EQ(tm.tmAveCharWidth, c.aveWidth);
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmOverhang, 0);
        EXPECT_EQ(Extent(s.dc(), u"Hello, World").cx, c.helloWorld);
        EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
        // The bit is set for variable-pitch fonts.
        EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixedPitch);
        // A mapped face reports the name that was requested, not the name of the font that draws
        // it.
        EXPECT_EQ(FaceOf(s.dc()), String(c.face));
    }
}

TEST(FontTest, PositiveHeightIsTheCellHeight) {
    // Ascent and descent have to add up to the requested height exactly, so rounding the two
    // separately must not gain or lose a pixel.
    for (int height : {8, 13, 16, 20, 33, 100}) {
        Surface s(4, 4);
        s.Use(MakeFont(u"Arial", height));
        TEXTMETRIC tm = Metrics(s.dc());
        EXPECT_EQ(tm.tmHeight, height) << height;
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, height) << height;
    }
}

TEST(FontTest, MissingFacesFallBack) {
    Surface arial(4, 4), missing(4, 4), fixed(4, 4), courier(4, 4);
    arial.Use(MakeFont(u"Arial", -11));
    missing.Use(MakeFont(u"No Such Face At All", -11));
    // An unknown face that asks for a fixed pitch gets the monospaced stand-in.
    fixed.Use(CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                         u"Unknown Terminal Face"));
    courier.Use(MakeFont(u"Courier New", -13));
    // A face that is not known reports the name of the font it fell back to, unlike a mapped face
    // such as Arial, which keeps its own.
    EXPECT_EQ(FaceOf(missing.dc()), u"Liberation Sans");
    TEXTMETRIC a = Metrics(arial.dc()), m = Metrics(missing.dc());
    EXPECT_EQ(m.tmHeight, a.tmHeight);
    EXPECT_EQ(m.tmAveCharWidth, a.tmAveCharWidth);
    EXPECT_EQ(Extent(missing.dc(), u"fallback").cx, Extent(arial.dc(), u"fallback").cx);
    EXPECT_EQ(FaceOf(fixed.dc()), u"Liberation Mono");
    // Narrow and wide letters together: the widths agree with Courier New when both names lead to
    // the same monospaced font.
    EXPECT_EQ(Extent(fixed.dc(), u"iiiWWW").cx, Extent(courier.dc(), u"iiiWWW").cx);
    // An installed family is used as it is.
    Surface dejavu(4, 4);
    dejavu.Use(MakeFont(u"DejaVu Sans", -11));
    EXPECT_EQ(FaceOf(dejavu.dc()), u"DejaVu Sans");
    // A width different from Arial's shows that the family was not replaced by the sans-serif
    // fallback.
    EXPECT_NE(Extent(dejavu.dc(), u"Hello, World").cx, Extent(arial.dc(), u"Hello, World").cx);
}

TEST(FontTest, TextFaceCopiesWithinTheBuffer) {
    Surface s(4, 4);
    s.Use(MakeFont(u"Times New Roman", -12));
    // "Times New Roman" has 15 characters, and the terminator makes 16.
    EXPECT_EQ(GetTextFace(s.dc(), 0, nullptr), 16);  // length with the terminator
    Char small[6];
    std::fill(std::begin(small), std::end(small), u'#');
    // A count of 5 leaves room for 4 characters and the terminator, and the returned 5 includes
    // the terminator. The sixth element keeps its '#', which shows that the count was respected.
    EXPECT_EQ(GetTextFace(s.dc(), 5, small), 5);
    EXPECT_EQ(String(small), u"Time");
    EXPECT_EQ(small[5], u'#');
    // A count of 0 asks for the length only when the buffer is null; with a buffer it copies
    // nothing and returns 0.
    EXPECT_EQ(GetTextFace(s.dc(), 0, small), 0);
    EXPECT_EQ(GetTextFace(nullptr, 6, small), 0);
}

TEST(FontTest, WeightWidthAndStyleChangeTheGlyphs) {
    Surface regular(4, 4), bold(4, 4), wide(4, 4), italic(4, 4);
    regular.Use(MakeFont(u"Arial", -20));
    bold.Use(MakeFont(u"Arial", -20, FW_BOLD));
    italic.Use(MakeFont(u"Arial", -20, FW_NORMAL, 0, DEFAULT_QUALITY, TRUE));
    // The table above gives Arial an average width of 18 at -40, so about 9 at -20. Asking for 20
    // therefore more than doubles the extent, while the height stays that of the regular font.
    wide.Use(CreateFont(-20, 20, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial"));
    const String text = u"The quick brown fox";
    EXPECT_GT(Extent(bold.dc(), text).cx, Extent(regular.dc(), text).cx);
    // Slanting need not change advance widths, so the italic extent is only required not to be
    // zero.
    EXPECT_NE(Extent(italic.dc(), text).cx, 0);
    // lfWidth asks for the average character width.
    EXPECT_NEAR(Metrics(wide.dc()).tmAveCharWidth, 20, 1);
    EXPECT_EQ(Metrics(wide.dc()).tmHeight, Metrics(regular.dc()).tmHeight);
    EXPECT_GT(Extent(wide.dc(), text).cx, 2 * Extent(regular.dc(), text).cx);
    EXPECT_EQ(Metrics(italic.dc()).tmItalic != 0, true);
}

TEST(FontTest, StockFontsAndTheDefaultFont) {
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
        HFONT font = GetStockFont(index);
        ASSERT_NE(font, nullptr) << index;
        EXPECT_EQ(GetObjectType(font), OBJ_FONT);
        EXPECT_TRUE(DeleteObject(font));
        EXPECT_EQ(GetObjectType(font), OBJ_FONT) << "stock fonts survive DeleteObject";
    }
    // These indices name no stock font. 15 falls in a gap, between DEVICE_DEFAULT_FONT and
    // SYSTEM_FIXED_FONT, so a plain range check would not be enough to refuse it.
    EXPECT_EQ(GetStockFont(15), nullptr);
    EXPECT_EQ(GetStockFont(9), nullptr);
    EXPECT_EQ(GetStockFont(18), nullptr);
    // A DC without a font measures with the system font.
    Surface plain(4, 4), system(4, 4);
    SelectObject(system.dc(), GetStockFont(SYSTEM_FONT));
    TEXTMETRIC a = Metrics(plain.dc()), b = Metrics(system.dc());
    // The height is pinned once; the comparison after it then ties the explicitly selected system
    // font to the same value.
    EXPECT_EQ(a.tmHeight, 16);
    EXPECT_EQ(a.tmHeight, b.tmHeight);
    EXPECT_EQ(a.tmWeight, FW_BOLD);
    EXPECT_EQ(Extent(plain.dc(), u"System").cx, Extent(system.dc(), u"System").cx);
    Surface gui(4, 4);
    SelectObject(gui.dc(), GetStockFont(DEFAULT_GUI_FONT));
    EXPECT_EQ(Metrics(gui.dc()).tmHeight, 12);
}

TEST(FontTest, OutlineMetricsCarryNamesAfterTheRecord) {
    Surface s(4, 4);
    s.Use(MakeFont(u"Arial", -11));
    // The size covers the record and the strings stored behind it, which is why it must exceed the
    // size of the structure alone.
    UINT size = GetOutlineTextMetrics(s.dc(), 0, nullptr);
    ASSERT_GT(size, sizeof(OUTLINETEXTMETRIC));
    // One byte too few is refused with 0 instead of being filled in part.
    std::vector<Byte> small(size - 1);
    EXPECT_EQ(GetOutlineTextMetrics(s.dc(), size - 1, reinterpret_cast<OUTLINETEXTMETRIC*>(small.data())), 0u);
    // Elements of max_align_t give the record suitable alignment, which a byte vector does not
    // promise. The division rounds down, so one element is added: with 16-byte elements, a size of
    // 300 needs 18 + 1 = 19, or 304 bytes.
    std::vector<std::max_align_t> buffer(size / sizeof(std::max_align_t) + 1);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRIC*>(buffer.data());
    ASSERT_EQ(GetOutlineTextMetrics(s.dc(), size, otm), size);
    EXPECT_EQ(otm->otmSize, size);
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    TEXTMETRIC tm = Metrics(s.dc());
    EXPECT_EQ(otm->otmTextMetrics.tmHeight, tm.tmHeight);
    EXPECT_EQ(otm->otmTextMetrics.tmAscent, tm.tmAscent);
    EXPECT_GT(otm->otmAscent, 0);
    // Distances below the baseline are negative here, for the descent and for the underscore
    // position alike.
    EXPECT_LT(otm->otmDescent, 0);
    EXPECT_GT(otm->otmsXHeight, 0u);
    EXPECT_LT(otm->otmsUnderscorePosition, 0);
    EXPECT_GE(otm->otmsUnderscoreSize, 1);
    // The name fields hold byte offsets from the start of the record, not pointers, so each is
    // added to the record's address after a check that it lies inside the buffer.
    auto name = [&](NativeUInt offset) {
        EXPECT_LT(offset, size);
        return String(reinterpret_cast<const Char*>(reinterpret_cast<const Byte*>(otm) + offset));
    };
    // The family and full names are those of the font that draws the text, while the face name
    // stays the one requested.
    EXPECT_EQ(name(otm->otmpFamilyName), u"Liberation Sans");
    EXPECT_EQ(name(otm->otmpFaceName), u"Arial");
    EXPECT_EQ(name(otm->otmpStyleName), u"Regular");
    EXPECT_EQ(name(otm->otmpFullName), u"Liberation Sans Regular");
}

TEST(FontTest, ExtremeSizesDoNotBreakAnything) {
    struct Case { int height, width, escapement; };
    // INT_MIN is included because its absolute value does not fit an int, so plain negation would
    // overflow. Escapement is in tenths of a degree, which makes -900 a quarter turn.
    const Case cases[] = {{INT_MIN, 0, 0}, {INT_MAX, 0, 0}, {-1, 0, 0}, {1, 0, 0},
                          {-11, INT_MIN, 0}, {-11, INT_MAX, 0}, {-11, -5, 0}, {-20, 0, INT_MIN},
                          {-20, 0, INT_MAX}, {-20, 0, -900}, {-100000, 100000, 1234}};
    for (const auto& c : cases) {
        Surface s(64, 64);
        s.Use(CreateFont(c.height, c.width, c.escapement, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                         u"Arial"));
        TEXTMETRIC tm = Metrics(s.dc());
        // Whatever was requested, the resulting height has to stay from 1 to 4096.
        EXPECT_GE(tm.tmHeight, 1);
        EXPECT_LE(tm.tmHeight, 4096);
        EXPECT_TRUE(TextOut(s.dc(), 10, 10, u"Wg", 2));
        // The position is as extreme as the font: adding glyph offsets to it must not overflow,
        // and drawing far outside the surface still counts as success.
        EXPECT_TRUE(TextOut(s.dc(), INT_MAX, INT_MIN, u"Wg", 2));
        TRect r = Rect(0, 0, 64, 64);
        // The result is not checked; the point is that word breaking comes to an end even when a
        // glyph is far wider than the rectangle.
        DrawText(s.dc(), u"Hello there", -1, &r, DT_WORDBREAK);
    }
}

TEST(FontTest, ScaledMappingScalesTheFont) {
    Surface plain(200, 60), scaled(200, 60);
    plain.Use(MakeFont(u"Arial", -20));
    scaled.Use(MakeFont(u"Arial", -20));
    // Window and viewport extents have no effect in the default MM_TEXT mode. With extents 1 and
    // 2, one logical unit covers two pixels on both axes.
    SetMapMode(scaled.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(scaled.dc(), 1, 1, nullptr);
    SetViewportExtEx(scaled.dc(), 2, 2, nullptr);
    // Logical metrics stay those of the logical size...
    EXPECT_NEAR(Metrics(scaled.dc()).tmHeight, Metrics(plain.dc()).tmHeight, 1);
    EXPECT_NEAR(Extent(scaled.dc(), u"Scale").cx, Extent(plain.dc(), u"Scale").cx, 1);
    // ...while the pixels are twice as tall.
    TextOut(plain.dc(), 0, 0, u"H", 1);
    TextOut(scaled.dc(), 0, 0, u"H", 1);
    // The tolerance of 2 leaves room for rounding of glyph edges at the two sizes.
    EXPECT_NEAR(scaled.InkBox().Height(), 2 * plain.InkBox().Height(), 2);
}

TEST(FontTest, FontsAreFreedWithTheirHandles) {
    {
        Surface warmUp(1, 1);  // the stock objects exist from here on
        GetStockFont(SYSTEM_FONT);
    }
    // Counted after the block above, so that stock objects created on first use are not taken for
    // a leak.
    std::size_t before = GdiObjectCount();
    {
        Surface s(16, 16);
        // Ten fonts of different sizes, -10 to -19, each replacing the last on the same surface.
        // The count can match afterwards only if the replaced fonts are freed as well as the final
        // one.
        for (int i = 0; i < 10; ++i) s.Use(MakeFont(u"Arial", -10 - i));
        TextOut(s.dc(), 0, 0, u"x", 1);
    }
    EXPECT_EQ(GdiObjectCount(), before);
}

}  // namespace
