/*
 * Exercises the bitmap classes from creation and update counting through pixel operations to the
 * compressed form stream. A typical pixel test loads known quads, applies one operation and
 * compares the result read back as text. Quads run bottom-up, so index 0 is the bottom-left pixel,
 * unless a read asks for top-down order. The stream tests write a bitmap through a subclass, take
 * the bytes apart with a decoder of their own and feed damaged copies back to the reader.
 */
#include "controls/core/cxGraphics.h"

#include "platform/rtl/Streams.h"

#include "tests/controls/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string Show(const TRGBQuad& q) {
    return "(" + std::to_string(q.rgbRed) + "," + std::to_string(q.rgbGreen) + "," + std::to_string(q.rgbBlue) + "," +
           std::to_string(q.rgbReserved) + ")";
}

// A bitmap whose pixels, bottom-up, are the given quads.
void Fill(TcxBitmap32& ABitmap, const TRGBColors& AColors) { ABitmap.SetBitmapColors(AColors); }

TRGBColors Colors(TcxBitmap32& ABitmap) {
    TRGBColors colors;
    ABitmap.GetBitmapColors(colors);
    return colors;
}

// ---- Creation, sizing and update counting

TEST(cxBitmap, CreationGivesTheClassDepth) {
    struct Case {
        const char* name;
        std::unique_ptr<TcxBitmap> bitmap;
        Integer width, height;
        TPixelFormat format;
    } cases[] = {
        {"TcxBitmap(10, 10)", std::make_unique<TcxBitmap>(10, 10), 10, 10, pf24bit},
        {"TcxBitmap()", std::make_unique<TcxBitmap>(), 0, 0, pf24bit},
        {"TcxBitmap(rect, 32)", std::make_unique<TcxBitmap>(TRect{2, 3, 7, 5}, pf32bit), 5, 2, pf32bit},
        {"TcxBitmap32()", std::make_unique<TcxBitmap32>(), 0, 0, pf32bit},
        {"TcxBitmap32(rect)", std::make_unique<TcxBitmap32>(TRect{0, 0, 4, 6}), 4, 6, pf32bit},
        {"TcxAlphaBitmap(3, 4)", std::make_unique<TcxAlphaBitmap>(3, 4), 3, 4, pf32bit},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.bitmap->Width(), c.width) << c.name;
        EXPECT_EQ(c.bitmap->Height(), c.height) << c.name;
        EXPECT_EQ(c.bitmap->PixelFormat(), c.format) << c.name;
        EXPECT_EQ(c.bitmap->ClientRect(), (TRect{0, 0, c.width, c.height})) << c.name;
    }
}

TEST(cxBitmap, StreamedClassesAreRegistered) {
    EXPECT_EQ(GetClass(u"TcxBitmap"), TcxBitmap::StaticClass());
    EXPECT_EQ(GetClass(u"TcxBitmap32"), TcxBitmap32::StaticClass());
    std::unique_ptr<TcxBitmap32> made(TcxBitmap32::StaticClass()->Create<TcxBitmap32>());
    EXPECT_EQ(made->PixelFormat(), pf32bit);
}

// Counts change notifications. The handler captures this, so the counter must stay at its address,
// neither copied nor moved, while the bitmap can still notify.
struct NotifyCounter {
    Integer count = 0;
    explicit NotifyCounter(TcxBitmap& ABitmap) {
        ABitmap.SetOnChange([this](TObject*) { ++count; });
    }
};

TEST(cxBitmap, SizingAndUpdateCounting) {
    TcxBitmap bitmap(4, 4);
    NotifyCounter changes(bitmap);

    bitmap.SetSize(-3, 5);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(changes.count, 1);

    bitmap.SetSize(0, 5);
    EXPECT_EQ(changes.count, 1) << "an unchanged size sends nothing";

    // Locks nest: the size changes inside two of them, the inner EndUpdate only lowers the count,
    // and the outer one sends the single pending notification.
    bitmap.BeginUpdate();
    bitmap.BeginUpdate();
    bitmap.SetSize(6, 6);
    bitmap.EndUpdate(false);
    EXPECT_EQ(changes.count, 1) << "still locked";
    bitmap.EndUpdate(false);
    EXPECT_EQ(changes.count, 2) << "one notification at the outermost end";

    bitmap.BeginUpdate();
    bitmap.EndUpdate(false);
    EXPECT_EQ(changes.count, 2) << "nothing changed, nothing forced";
    bitmap.BeginUpdate();
    bitmap.EndUpdate(true);
    EXPECT_EQ(changes.count, 3) << "forced";

    bitmap.BeginUpdate();
    bitmap.SetSize(7, 7);
    bitmap.CancelUpdate();
    EXPECT_EQ(changes.count, 3) << "a cancelled update sends nothing";
}

TEST(cxBitmap, Bitmap32RefusesAnotherDepth) {
    TcxBitmap32 bitmap(2, 2);
    try {
        // Outside an update the depth is checked within the setter. Under a lock the setter
        // returns quietly and the exception comes from the EndUpdate that releases it.
        bitmap.SetPixelFormat(pf24bit);
        FAIL() << "no exception";
    } catch (const EdxException& e) {
        EXPECT_EQ(e.Message(), u"Wrong PixelFormat");
    }
    TcxBitmap32 locked(2, 2);
    locked.BeginUpdate();
    locked.SetPixelFormat(pf24bit);
    EXPECT_THROW(locked.EndUpdate(false), EdxException) << "checked when the update ends";
}

TEST(cxBitmap, CanvasLivesWithTheBitmap) {
    TcxBitmap32 bitmap(3, 3, true);
    TcxCanvas* canvas = bitmap.cxCanvas();
    EXPECT_EQ(canvas, bitmap.cxCanvas());
    canvas->FillRect(TRect{0, 0, 3, 3}, TColor(RGB(10, 20, 30)));
    // Index 4 is the centre of the 3 x 3 bitmap. The canvas fill sets the colour and alpha comes
    // out 0, so drawing this way does not make a pixel opaque.
    EXPECT_EQ(Colors(bitmap)[4], Quad(10, 20, 30, 0));
}

// ---- Channel operations

TEST(cxBitmap32, ChannelOperations) {
    struct Case {
        const char* name;
        void (*apply)(TcxBitmap32&);
        TRGBQuad before, after;
    } cases[] = {
        {"Darken(50)", [](TcxBitmap32& b) { b.Darken(50); }, Quad(200, 100, 51, 7), Quad(100, 50, 25, 7)},
        {"Darken(100)", [](TcxBitmap32& b) { b.Darken(100); }, Quad(200, 100, 51, 7), Quad(200, 100, 51, 7)},
        {"Lighten(50)", [](TcxBitmap32& b) { b.Lighten(50); }, Quad(200, 100, 51, 7), Quad(227, 177, 153, 7)},
        {"Lighten(100)", [](TcxBitmap32& b) { b.Lighten(100); }, Quad(200, 100, 51, 7), Quad(200, 100, 51, 7)},
        {"MakeOpaque", [](TcxBitmap32& b) { b.MakeOpaque(); }, Quad(1, 2, 3, 0), Quad(1, 2, 3, 255)},
        {"SetAlphaChannel(9)", [](TcxBitmap32& b) { b.SetAlphaChannel(9); }, Quad(1, 2, 3, 200), Quad(1, 2, 3, 9)},
        {"Invert", [](TcxBitmap32& b) { b.Invert(); }, Quad(1, 2, 3, 0), Quad(254, 253, 252, 255)},
        {"RecoverTransparency key", [](TcxBitmap32& b) { b.RecoverTransparency(TColor(RGB(1, 2, 3))); },
         Quad(1, 2, 3, 90), Quad(0, 0, 0, 0)},
        {"RecoverTransparency other", [](TcxBitmap32& b) { b.RecoverTransparency(TColor(RGB(1, 2, 3))); },
         Quad(4, 2, 3, 0), Quad(4, 2, 3, 255)},
        {"Clear", [](TcxBitmap32& b) { b.Clear(); }, Quad(4, 5, 6, 7), Quad(0, 0, 0, 0)},
    };
    // The argument of Darken is the percentage of each colour channel that is kept, and that of
    // Lighten the percentage kept of its distance to white, which is why 100 changes nothing.
    // Darken(50) takes 51 to 25, and Lighten(50) takes 200 to 200 + 55 / 2 = 227, both truncated.
    // RecoverTransparency matches its key by colour alone: alpha 90 does not stop the match.
    for (const auto& c : cases) {
        TcxBitmap32 bitmap(2, 1);
        Fill(bitmap, {c.before, c.before});
        c.apply(bitmap);
        const TRGBColors after = Colors(bitmap);
        EXPECT_EQ(Show(after[0]), Show(c.after)) << c.name;
        EXPECT_EQ(Show(after[1]), Show(c.after)) << c.name;
    }
}

TEST(cxBitmap32, FilterClearsWhereTheMaskIsWhite) {
    TcxBitmap32 bitmap(2, 1);
    Fill(bitmap, {Quad(9, 8, 7, 255), Quad(9, 8, 7, 255)});
    TcxBitmap32 mask(2, 1);
    Fill(mask, {Quad(255, 255, 255, 255), Quad(0, 0, 0, 0)});
    bitmap.Filter(&mask);
    const TRGBColors after = Colors(bitmap);
    EXPECT_EQ(Show(after[0]), Show(Quad(0, 0, 0, 0)));
    EXPECT_EQ(Show(after[1]), Show(Quad(9, 8, 7, 255)));
}

TEST(cxBitmap32, CopyBetween32BitBitmapsKeepsAlpha) {
    TcxBitmap32 source(2, 2), target(3, 3, true);
    Fill(source, {Quad(1, 2, 3, 40), Quad(4, 5, 6, 50), Quad(7, 8, 9, 60), Quad(10, 11, 12, 70)});
    // The target rectangle counts from the top, the quads from the bottom. The source lands in the
    // lower right of the 3 x 3 target, so its bottom-left quad goes to index 0 * 3 + 1 = 1 and its
    // top-right one to 1 * 3 + 2 = 5. Index 6, in the top row, lies outside the copied area and
    // stays zero.
    target.CopyBitmap(&source, TRect{1, 1, 3, 3}, TPoint{0, 0});
    const TRGBColors after = Colors(target);  // bottom-up: the bottom row is row 0
    EXPECT_EQ(Show(after[1]), Show(Quad(1, 2, 3, 40)));
    EXPECT_EQ(Show(after[5]), Show(Quad(10, 11, 12, 70)));
    EXPECT_EQ(Show(after[6]), Show(Quad(0, 0, 0, 0)));
}

TEST(cxBitmap32, LoadingA24BitFileKeeps32Bits) {
    TBitmap file(3, 2);
    file.SetPixelFormat(pf24bit);
    file.Canvas()->Brush()->SetColor(TColor(RGB(1, 2, 3)));
    file.Canvas()->FillRect(TRect{0, 0, 3, 2});
    TMemoryStream stream;
    file.SaveToStream(&stream);
    stream.SetPosition(0);
    TcxBitmap32 bitmap;
    // The file's depth must not stick: pixels are converted to 32 bits, and as 24-bit data has no
    // alpha they come out with alpha 0.
    bitmap.LoadFromStream(&stream);
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(Show(Colors(bitmap)[0]), Show(Quad(1, 2, 3, 0)));

    TMemoryStream garbage;
    garbage.WriteBuffer("not a bitmap", 12);
    garbage.SetPosition(0);
    EXPECT_ANY_THROW(bitmap.LoadFromStream(&garbage));
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit) << "still 32 bits after a failed load";
}

// ---- Transformations

class cxAlphaBitmapTransform : public ::testing::Test {
protected:
    // Bottom row: an opaque colour, a half-transparent one, the transparent colour (white),
    // and an opaque pixel with alpha 0.
    TcxAlphaBitmap bitmap{4, 1};
    // Also called by the tests themselves to put the pixels back between transformations, since
    // these work in place. It adds white to the transparent colours again each time.
    void SetUp() override {
        bitmap.TransparentPixels()->Add(clWhite);
        Fill(bitmap, {Quad(200, 100, 51, 255), Quad(100, 50, 20, 128), Quad(255, 255, 255, 255), Quad(10, 20, 30, 0)});
    }
};

TEST_F(cxAlphaBitmapTransform, EveryModeOnAFixture) {
    const TRGBQuad white = Quad(255, 255, 255, 255);
    struct Case {
        TcxBitmapTransformationMode mode;
        TRGBQuad opaque, half, transparent, noAlpha;
    } cases[] = {
        {btmDingy, Quad(217, 147, 112, 255), Quad(78, 39, 16, 100), white, Quad(8, 16, 24, 0)},
        {btmDirty, Quad(156, 156, 156, 255), Quad(138, 138, 138, 217), white, Quad(125, 125, 125, 179)},
        {btmGrayScale, Quad(117, 117, 117, 255), Quad(56, 56, 56, 128), white, Quad(20, 20, 20, 0)},
        {btmSetOpaque, Quad(200, 100, 51, 255), Quad(100, 50, 20, 255), white, Quad(10, 20, 30, 255)},
        {btmMakeMask, Quad(0, 0, 0, 0), Quad(0, 0, 0, 0), white, Quad(0, 0, 0, 0)},
        {btmFade, Quad(124, 124, 124, 255), Quad(62, 62, 62, 128), white, Quad(18, 18, 18, 0)},
        {btmDisable, Quad(97, 97, 97, 255), Quad(47, 47, 47, 128), white, Quad(21, 21, 21, 0)},
        {btmCorrectBlend, Quad(200, 100, 51, 255), Quad(100, 50, 20, 128), white, Quad(10, 20, 30, 255)},
        {btmResetAlpha, Quad(200, 100, 51, 0), Quad(100, 50, 20, 0), Quad(255, 255, 255, 0), Quad(10, 20, 30, 0)},
    };
    // Gray scale averages with truncation: (200 + 100 + 51) / 3 = 117 and (100 + 50 + 20) / 3 =
    // 56. btmCorrectBlend makes the coloured pixel with alpha 0 opaque but keeps 128 as it is.
    // White passes through unchanged because it is listed as transparent; btmResetAlpha is the
    // exception and zeroes its alpha too.
    for (const auto& c : cases) {
        SetUp();
        bitmap.TransformBitmap(c.mode);
        const TRGBColors after = Colors(bitmap);
        EXPECT_EQ(Show(after[0]), Show(c.opaque)) << "mode " << int(c.mode);
        EXPECT_EQ(Show(after[1]), Show(c.half)) << "mode " << int(c.mode);
        EXPECT_EQ(Show(after[2]), Show(c.transparent)) << "mode " << int(c.mode);
        EXPECT_EQ(Show(after[3]), Show(c.noAlpha)) << "mode " << int(c.mode);
    }
}

TEST_F(cxAlphaBitmapTransform, ClearUsesABackgroundWithAlpha) {
    // The value is read as alpha, red, green, blue from the top byte down, so 0x80102030 fills
    // with (0x10, 0x20, 0x30) at alpha 0x80. With alpha 0 the colour is dropped as well and the
    // pixels become zero.
    bitmap.SetTransparentBkColor(0x80102030);
    bitmap.Clear();
    for (const TRGBQuad& q : Colors(bitmap)) EXPECT_EQ(Show(q), Show(Quad(0x10, 0x20, 0x30, 0x80)));
    bitmap.SetTransparentBkColor(0x00102030);
    bitmap.Clear();
    for (const TRGBQuad& q : Colors(bitmap)) EXPECT_EQ(Show(q), Show(Quad(0, 0, 0, 0)));
}

TEST_F(cxAlphaBitmapTransform, TransparentBackgroundMatchesTheWholeValue) {
    // The list is emptied so that the background value alone decides what counts as transparent.
    // Alpha takes part in the match: 0x000A141E equals the pixel (10, 20, 30, 0), which turns
    // white in the mask, while 0xFF0A141E does not.
    bitmap.TransparentPixels()->Clear();
    bitmap.SetTransparentBkColor(0xFF0A141E);  // (10, 20, 30) opaque: not the pixel with alpha 0
    bitmap.TransformBitmap(btmMakeMask);
    EXPECT_EQ(Show(Colors(bitmap)[3]), Show(Quad(0, 0, 0, 0)));
    SetUp();
    bitmap.TransparentPixels()->Clear();
    bitmap.SetTransparentBkColor(0x000A141E);
    bitmap.TransformBitmap(btmMakeMask);
    EXPECT_EQ(Show(Colors(bitmap)[3]), Show(Quad(255, 255, 255, 255)));
}

TEST(cxAlphaBitmap, RecoverAlphaChannelMakesTheKeyTransparent) {
    TcxAlphaBitmap bitmap(2, 1);
    Fill(bitmap, {Quad(255, 0, 255, 0), Quad(1, 2, 3, 0)});
    // The key pixel keeps its colour and has alpha 0, the other becomes opaque, and the key ends
    // up as the one entry in the transparent list.
    bitmap.RecoverAlphaChannel(TColor(RGB(255, 0, 255)));
    const TRGBColors after = Colors(bitmap);
    EXPECT_EQ(Show(after[0]), Show(Quad(255, 0, 255, 0)));
    EXPECT_EQ(Show(after[1]), Show(Quad(1, 2, 3, 255)));
    EXPECT_EQ(bitmap.TransparentPixels()->Count(), 1);
}

TEST(cxAlphaBitmap, HatchAlternatesBySteps) {
    TcxAlphaBitmap bitmap(4, 4);
    bitmap.Clear();
    bitmap.DrawHatch(clRed, clBlue, 2, 255, 255);
    const TRGBColors after = Colors(bitmap);
    // Pixel (x, y) bottom-up: squares of 2 x 2 alternate, (0, 0) takes the first colour.
    for (Integer y = 0; y < 4; ++y)
        for (Integer x = 0; x < 4; ++x) {
            // With a step of 2, (2, 0) gives 1 + 0 and takes the second colour, while (2, 2) gives
            // 1 + 1 and is back to the first.
            const bool second = (x / 2 + y / 2) % 2 != 0;
            EXPECT_EQ(Show(after[std::size_t(y * 4 + x)]), Show(second ? Quad(0, 0, 255, 255) : Quad(255, 0, 0, 255)))
                << x << "," << y;
        }
    bitmap.DrawHatch(clRed, clBlue, 0, 255, 255);  // a step of 0 hatches single pixels
    EXPECT_EQ(Show(Colors(bitmap)[1]), Show(Quad(0, 0, 255, 255)));
}

TEST(cxAlphaBitmap, HatchBlendsAtTheConstantAlpha) {
    TcxAlphaBitmap bitmap(1, 1);
    Fill(bitmap, {Quad(0, 0, 0, 0)});
    bitmap.DrawHatch(TColor(RGB(200, 100, 0)), clBlue, 8, 128, 255);
    // c = 128/255, d = c * 255 = 128, e = 1 - 128/255: 200 * c = 100.39 -> 100, 100 * c = 50.2 -> 50.
    EXPECT_EQ(Show(Colors(bitmap)[0]), Show(Quad(100, 50, 0, 128)));
}

TEST(cxAlphaBitmap, ShadowFallsBelowAndRight) {
    TcxAlphaBitmap image(4, 4);
    TRGBColors red(16, Quad(255, 0, 0, 255));
    Fill(image, red);
    TcxAlphaBitmap mask(4, 4);
    mask.Clear();  // black: opaque everywhere
    // The shadow is the mask moved by 2 in both directions, and the image grows from 4 to 6 to
    // hold it. The shadow covers 2..5 on each axis and the picture 0..3. So (4, 2) is shadow,
    // while (5, 0) and (0, 5) belong to neither and stay empty.
    image.DrawShadow(&mask, 2, clBlue, true);
    ASSERT_EQ(image.Width(), 6);
    ASSERT_EQ(image.Height(), 6);
    TRGBColors top(36);
    // Read top-down, unlike Colors, so y here grows towards the side the shadow falls on.
    ASSERT_TRUE(ReadBitmapColors(&image, top, true));
    auto at = [&](Integer x, Integer y) { return Show(top[std::size_t(y * 6 + x)]); };
    EXPECT_EQ(at(1, 1), Show(Quad(255, 0, 0, 255)));
    EXPECT_EQ(at(5, 5), Show(Quad(0, 0, 255, 255)));
    EXPECT_EQ(at(4, 2), Show(Quad(0, 0, 255, 255)));
    EXPECT_EQ(at(5, 0), Show(Quad(0, 0, 0, 0)));
    EXPECT_EQ(at(0, 5), Show(Quad(0, 0, 0, 0)));
}

// ---- Compressed stream

std::vector<Byte> Bytes(TMemoryStream& AStream) {
    const auto* p = static_cast<const Byte*>(AStream.Memory());
    return std::vector<Byte>(p, p + AStream.Size());
}

// Bitmaps expose their form data only to the filer; a small subclass reaches it.
class TStreamedBitmap : public TcxBitmap {
public:
    using TcxBitmap::TcxBitmap;
    void Write(TStream* S) { WriteData(S); }
    void Read(TStream* S) { ReadData(S); }
};

std::vector<Byte> WriteForm(TStreamedBitmap& ABitmap) {
    TMemoryStream stream;
    ABitmap.Write(&stream);
    return Bytes(stream);
}

void ReadForm(TStreamedBitmap& ABitmap, const std::vector<Byte>& AData) {
    TMemoryStream stream;
    stream.WriteBuffer(AData.data(), Integer(AData.size()));
    // Writing leaves the position at the end; without the rewind the reader would find nothing.
    stream.SetPosition(0);
    ABitmap.Read(&stream);
}

// One run of the compressed data: raw means count elements stored one after another, otherwise a
// single stored element stands for count equal ones.
struct TRun {
    bool raw;
    Integer count;
};

// The runs of a version 2 stream, and the expanded host data.
std::vector<TRun> DecodeRuns(const std::vector<Byte>& AData, std::vector<Byte>& AExpanded) {
    // Ten header bytes come first: payload length (4), signature (4) and version (2). Then follow
    // the element size E, the remainder R and R loose bytes that belong at the front of the host
    // data, which leaves the rest a multiple of E. Offsets are used without bounds checks, so the
    // input must be a complete version 2 stream.
    const std::size_t e = AData[10], r = AData[11];
    AExpanded.assign(AData.begin() + 12, AData.begin() + 12 + std::ptrdiff_t(r));
    std::vector<TRun> runs;
    for (std::size_t pos = 12 + r; pos < AData.size();) {
        const Byte control = AData[pos++];
        const Integer count = control & 0x7F;
        runs.push_back({(control & 0x80) != 0, count});
        // The top bit marks a raw run and the low seven bits hold the count. With E = 3, 0x82 is
        // followed by 6 bytes taken as they are, and 0x02 by 3 bytes that are written twice.
        if (control & 0x80) {
            AExpanded.insert(AExpanded.end(), AData.begin() + std::ptrdiff_t(pos),
                             AData.begin() + std::ptrdiff_t(pos + count * e));
            pos += count * e;
        } else {
            for (Integer i = 0; i < count; ++i)
                AExpanded.insert(AExpanded.end(), AData.begin() + std::ptrdiff_t(pos),
                                 AData.begin() + std::ptrdiff_t(pos + e));
            pos += e;
        }
    }
    return runs;
}

TcxBitmap* Painted(TcxBitmap& ABitmap, TColor AColor) {
    ABitmap.Canvas()->Brush()->SetColor(AColor);
    ABitmap.Canvas()->FillRect(ABitmap.ClientRect());
    return &ABitmap;
}

TEST(cxBitmapStream, HundredEqualPixelsCompressToRuns) {
    TStreamedBitmap bitmap(100, 1);
    Painted(bitmap, TColor(RGB(1, 2, 3)));
    TMemoryStream plain;
    bitmap.Write(&plain);
    bitmap.SetCompressData(true);
    const std::vector<Byte> data = WriteForm(bitmap);

    Integer payload = 0;
    std::memcpy(&payload, data.data(), 4);
    EXPECT_EQ(std::size_t(payload), data.size() - 10);
    EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 8), "RIZI");
    EXPECT_EQ(data[8] | data[9] << 8, 2);
    EXPECT_EQ(data[10], 3) << "E for 24 bits";
    EXPECT_EQ(data[11], plain.Size() % 3) << "R";

    std::vector<Byte> expanded;
    const std::vector<TRun> runs = DecodeRuns(data, expanded);
    EXPECT_EQ(expanded, Bytes(plain)) << "the runs expand to the host data";
    // A row of 100 pixels is 300 bytes, which needs no padding. The remainder is taken from the
    // front, so elements line up with the end of the data and each pixel falls on one element.
    bool sawPixels = false;
    for (const TRun& run : runs) {
        EXPECT_GE(run.count, 1);
        EXPECT_LE(run.count, 125);
        sawPixels |= !run.raw && run.count >= 100;
    }
    EXPECT_TRUE(sawPixels) << "the hundred pixels are one repeat run";
    EXPECT_LT(data.size(), std::size_t(plain.Size()));
}

TEST(cxBitmapStream, RunTableOfWriting) {
    // Pixel rows: 200 equal pixels split at 125; a raw run ends before an element that
    // repeats; a last single element is a raw run of 1. Rows of 32-bit pixels have no padding.
    TStreamedBitmap bitmap(203, 1, pf32bit);
    bitmap.SetCompressData(true);
    TRGBColors colors(203, Quad(5, 5, 5, 0));
    colors[200] = Quad(1, 0, 0, 0);
    colors[201] = Quad(2, 0, 0, 0);
    colors[202] = Quad(2, 0, 0, 0);
    ASSERT_TRUE(WriteBitmapColors(&bitmap, colors, true));
    const std::vector<Byte> data = WriteForm(bitmap);
    EXPECT_EQ(data[10], 4);
    std::vector<Byte> expanded;
    const std::vector<TRun> runs = DecodeRuns(data, expanded);
    // The pixels are the last elements: 125 + 75 equal ones, one raw, two equal.
    ASSERT_GE(runs.size(), 4u);
    // Runs are counted from the end, as the number that the bitmap's header needs is not fixed
    // here. The 200 equal pixels give 125 + 75, and the raw run stops at one element because the
    // last two pixels repeat.
    const std::size_t n = runs.size();
    EXPECT_TRUE(!runs[n - 1].raw && runs[n - 1].count == 2);
    EXPECT_TRUE(runs[n - 2].raw && runs[n - 2].count == 1);
    EXPECT_TRUE(!runs[n - 3].raw && runs[n - 3].count == 75);
    EXPECT_TRUE(!runs[n - 4].raw && runs[n - 4].count == 125);

    TStreamedBitmap copy;
    ReadForm(copy, data);
    TRGBColors back;
    ASSERT_TRUE(ReadBitmapColors(&copy, back, true));
    EXPECT_EQ(back, colors);
}

TEST(cxBitmapStream, RoundTripAndPlainData) {
    TStreamedBitmap bitmap(7, 5);
    Painted(bitmap, TColor(RGB(40, 50, 60)));
    bitmap.Canvas()->SetPixels(3, 2, TColor(RGB(200, 0, 0)));
    const std::vector<Byte> plain = WriteForm(bitmap);
    bitmap.SetCompressData(true);
    const std::vector<Byte> compressed = WriteForm(bitmap);
    // Compression is not switched on in the copy: the reader has to tell the two forms apart from
    // the bytes.
    for (const auto* data : {&plain, &compressed}) {
        TStreamedBitmap copy;
        ReadForm(copy, *data);
        EXPECT_EQ(copy.Width(), 7);
        EXPECT_EQ(copy.Height(), 5);
        EXPECT_EQ(copy.Canvas()->Pixels(3, 2), TColor(RGB(200, 0, 0)));
        EXPECT_EQ(copy.Canvas()->Pixels(0, 0), TColor(RGB(40, 50, 60)));
    }
}

TEST(cxBitmapStream, VersionOneHasByteElements) {
    TStreamedBitmap bitmap(3, 2);
    Painted(bitmap, TColor(RGB(9, 9, 9)));
    const std::vector<Byte> host = WriteForm(bitmap);
    std::vector<Byte> payload;
    // 0x81 is the raw flag plus a count of 1, so the payload is twice as long as the host data.
    // Version 1 has no E and R bytes; runs begin right after the version.
    for (Byte b : host) payload.insert(payload.end(), {Byte(0x81), b});  // raw runs of one byte
    std::vector<Byte> data(4);
    const Integer length = Integer(payload.size());
    std::memcpy(data.data(), &length, 4);
    data.insert(data.end(), {'R', 'I', 'Z', 'I', 1, 0});
    data.insert(data.end(), payload.begin(), payload.end());
    TStreamedBitmap copy;
    ReadForm(copy, data);
    EXPECT_EQ(copy.Canvas()->Pixels(2, 1), TColor(RGB(9, 9, 9)));
}

TEST(cxBitmapStream, DamagedStreamsRaiseTheReadError) {
    TStreamedBitmap bitmap(9, 3);
    Painted(bitmap, TColor(RGB(7, 8, 9)));
    bitmap.SetCompressData(true);
    const std::vector<Byte> good = WriteForm(bitmap);
    // Overwrites the payload length in the first four bytes, so a case can damage the runs and
    // still declare a length that fits, or the other way round.
    auto setLength = [](std::vector<Byte>& d, Integer v) { std::memcpy(d.data(), &v, 4); };
    struct Case {
        const char* name;
        std::vector<Byte> data;
    };
    std::vector<Case> cases;
    cases.push_back({"header only", std::vector<Byte>(good.begin(), good.begin() + 8)});
    // The length field still gives the full size, but that alone is accepted, as the end of this
    // test shows; the error has to come from the run that is cut.
    cases.push_back({"cut inside the runs", std::vector<Byte>(good.begin(), good.end() - 3)});
    {
        auto d = good;
        d[10] = 0;
        cases.push_back({"E = 0", d});
    }
    {
        auto d = good;
        d[11] = 250;
        cases.push_back({"remainder past the payload", d});
    }
    {
        auto d = good;
        d.push_back(0xFF);  // a raw run of 127 elements that is not there
        // The length is raised to include the added byte; otherwise the reader would stop before
        // it.
        setLength(d, Integer(d.size() - 10));
        cases.push_back({"run past the payload", d});
    }
    {
        auto d = good;
        setLength(d, Integer(good.size() - 10) - 2);
        cases.push_back({"length short of the runs", d});
    }
    {
        auto d = good;
        setLength(d, -5);
        cases.push_back({"negative length", d});
    }
    {
        auto d = good;
        d[8] = 3;
        cases.push_back({"unknown version", d});
    }
    {
        // The host length inside the expanded data claims more than there is.
        std::vector<Byte> d(4);
        // E = 1, R = 0, then 0x84 stores four raw bytes, FF FF 00 00: a host length of 65535 with
        // nothing behind it.
        std::vector<Byte> payload = {1, 0, 0x84, 0xFF, 0xFF, 0x00, 0x00};
        setLength(d, Integer(payload.size()));
        d.insert(d.end(), {'R', 'I', 'Z', 'I', 2, 0});
        d.insert(d.end(), payload.begin(), payload.end());
        cases.push_back({"lying host length", d});
    }
    {
        // Repeat runs that grow far past the host length they begin with.
        std::vector<Byte> d(4);
        // E = 4, and one raw element gives a host length of 8. The 2000 repeat runs that follow
        // expand to 125 * 4 = 500 bytes each, 1,000,000 in all against the 8 declared.
        std::vector<Byte> payload = {4, 0, 0x81, 8, 0, 0, 0};
        for (int i = 0; i < 2000; ++i) payload.insert(payload.end(), {125, 1, 2, 3, 4});
        setLength(d, Integer(payload.size()));
        d.insert(d.end(), {'R', 'I', 'Z', 'I', 2, 0});
        d.insert(d.end(), payload.begin(), payload.end());
        cases.push_back({"runs past the host length", d});
    }
    for (const auto& c : cases) {
        TStreamedBitmap copy(2, 2);
        EXPECT_THROW(ReadForm(copy, c.data), EReadError) << c.name;
    }

    // A length that runs past the stream stops at the stream's end: whole runs still read.
    auto longer = good;
    // Only the length is wrong here, about four times too large. No run is damaged, so the bitmap
    // reads back whole.
    setLength(longer, Integer(good.size()) * 4);
    TStreamedBitmap copy;
    ReadForm(copy, longer);
    EXPECT_EQ(copy.Canvas()->Pixels(8, 2), TColor(RGB(7, 8, 9)));
}

}  // namespace
