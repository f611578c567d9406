/*
 * Exercises the GDI+ flat API by drawing on small surfaces and in-memory bitmaps and comparing
 * pixels, and by sending images through the codecs over memory streams. Tests on the fixture run
 * between a start and a shutdown of GDI+, while the module tests deal with that state themselves.
 * Bitmaps are built and read back as 32-bit premultiplied values with alpha in the top byte, then
 * red, green and blue. A stream that was just written must go back to position 0 before a decoder
 * reads it. The final test drives the stream adapter alone, without GDI+.
 */
#include "platform/win/GdiPlus.h"

#include "GdiTestSupport.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/win/Png.h"
#include "platform/win/Region.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace TestColors;

// Starts GDI+ for a test and shuts it down after it.
class GdiPlusFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        // With the background thread suppressed, GDI+ hands its notification hooks back through
        // the output structure, so the startup call below cannot pass null for it.
        input.SuppressBackgroundThread = TRUE;
        ASSERT_EQ(GdiplusStartup(&token_, &input, &output_), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }

    // A stream the image codecs read and write, over bytes of the test's own.
    static TInterfacePtr<IStream> StreamOver(TMemoryStream* memory) { return TInterfacePtr<IStream>(new TStreamAdapter(memory)); }

    // Rows run from the top down with a stride of width * 4 bytes, so pixels must hold width *
    // height entries. Colours are premultiplied: half-transparent full red is 0x80800000, not
    // 0x80FF0000. The check is an EXPECT because an ASSERT returns without a value and cannot
    // compile in a function that returns one. The caller disposes of the bitmap.
    static GpBitmap* MakeBitmap(Integer width, Integer height, const std::vector<Cardinal>& pixels) {
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                            reinterpret_cast<Byte*>(const_cast<Cardinal*>(pixels.data())), &bitmap),
                  Ok);
        return bitmap;
    }
    // The pixels of an image, read through a DIB section over a transparent background.
    static std::vector<Cardinal> PixelsOf(GpBitmap* bitmap) {
        HBITMAP handle = nullptr;
        // Background 0 is fully transparent, so blending over it leaves the premultiplied values
        // as they were and the alpha survives. The handle belongs to this function from here on.
        EXPECT_EQ(GdipCreateHBITMAPFromBitmap(bitmap, &handle, 0), Ok);
        BITMAP info;
        GetObject(handle, sizeof info, &info);
        std::vector<Cardinal> result(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
        // Rows of 32-bit pixels need no padding, so the whole picture is one block of width *
        // height * 4 bytes. The copy has to come before DeleteObject, which frees the section's
        // memory along with the handle.
        std::memcpy(result.data(), info.bmBits, result.size() * 4);
        DeleteObject(handle);
        return result;
    }

    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the token needs a defined
    // value before startup has filled it.
    ULONG_PTR token_ = 0;
    GdiplusStartupOutput output_;
};

TEST(GdiPlusModule, ExportsEveryPublishedName) {
    EXPECT_STREQ(GdiPlusFunctionNames[0], "GdipAlloc");
    EXPECT_STREQ(GdiPlusFunctionNames[3], "GdiplusShutdown");
    EXPECT_STREQ(GdiPlusFunctionNames[GdiPlusFunctionCount - 1], "GdipEmfToWmfBits");
    // The set folds equal names together, so a name entered twice in the table makes the size fall
    // short of the expected count.
    std::set<std::string> unique(std::begin(GdiPlusFunctionNames), std::end(GdiPlusFunctionNames));
    EXPECT_EQ(unique.size(), 601u);
    HMODULE module = LoadLibrary(u"gdiplus.dll");
    ASSERT_NE(module, nullptr);
    // Looks each name up in the loaded module, so a name in the table without an export fails here
    // and is printed. Nothing is called, hence no GDI+ startup is needed.
    for (const char* name : GdiPlusFunctionNames) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    FreeLibrary(module);
}

// One export is called before startup, while running and after shutdown. It answers
// GdiplusNotInitialized, then NotImplemented, then GdiplusNotInitialized again, so the check of
// the running state comes ahead of the answer for an unimplemented function. This is a plain TEST
// since the fixture would have started GDI+ already.
TEST(GdiPlusModule, CallsBeforeStartUpAreRefusedAndUnimplementedNamesSaySo) {
    HMODULE module = LoadLibrary(u"gdiplus");
    using TNoArguments = GpStatus (*)();
    auto flush = reinterpret_cast<TNoArguments>(GetProcAddress(module, "GdipFlush"));
    GpSolidFill* brush = nullptr;
    EXPECT_EQ(GdipCreateSolidFill(0xFF000000, &brush), GdiplusNotInitialized);
    EXPECT_EQ(flush(), GdiplusNotInitialized);

    GdiplusStartupInput input;
    input.GdiplusVersion = 2;
    ULONG_PTR token = 0;
    // The refused version leaves GDI+ stopped, so there is no shutdown to pair with this call and
    // the same token variable serves the next one.
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    input.GdiplusVersion = 1;
    input.SuppressBackgroundThread = TRUE;
    GdiplusStartupOutput output;
    ASSERT_EQ(GdiplusStartup(&token, &input, &output), Ok);
    ASSERT_NE(output.NotificationHook, nullptr);
    ASSERT_NE(output.NotificationUnhook, nullptr);
    ULONG_PTR hookToken = 0;
    EXPECT_EQ(output.NotificationHook(&hookToken), Ok);
    EXPECT_EQ(flush(), NotImplemented);
    // The hook is taken off while GDI+ is still running; the shutdown comes after it.
    output.NotificationUnhook(hookToken);
    GdiplusShutdown(token);
    EXPECT_EQ(flush(), GdiplusNotInitialized);
    FreeLibrary(module);
}

TEST_F(GdiPlusFixture, FillsFollowTheDeviceContextsOriginAndClip) {
    TTestSurface surface(8, 6);
    // The origin shifts logical coordinates by one pixel each way, while the clip region is given
    // in device coordinates and does not move with it. The fill at (2, 1) sized 5 x 2 therefore
    // covers device columns 3 to 7 and rows 2 to 3, and the clip's right edge at 6 leaves columns
    // 3 to 5.
    SetViewportOrgEx(surface.dc(), 1, 1, nullptr);
    HRGN clip = CreateRectRgn(0, 0, 6, 6);
    SelectClipRgn(surface.dc(), clip);
    // SelectClipRgn works on a copy of the region, so the handle can go at once.
    DeleteObject(clip);
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(surface.dc(), &g), Ok);
    GpSolidFill* red = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFFFF0000, &red), Ok);
    EXPECT_EQ(GdipFillRectangleI(g, red, 2, 1, 5, 2), Ok);
    EXPECT_EQ(surface.Picture(),
              "........\n"
              "........\n"
              "...rrr..\n"
              "...rrr..\n"
              "........\n"
              "........\n");
    BOOL visible = TRUE;
    // Visibility is judged after the shift: logical column 6 is device column 7, beyond the clip's
    // edge at 6. The second rectangle starts at device column 5, the last one inside, and a
    // partial overlap is enough to count as visible.
    EXPECT_EQ(GdipIsVisibleRectI(g, 6, 0, 2, 2, &visible), Ok);
    EXPECT_FALSE(visible);
    EXPECT_EQ(GdipIsVisibleRectI(g, 4, 0, 2, 2, &visible), Ok);
    EXPECT_TRUE(visible);
    EXPECT_EQ(GdipDeleteBrush(red), Ok);
    EXPECT_EQ(GdipDeleteBrush(red), InvalidParameter);  // stale handles are refused
    EXPECT_EQ(GdipDeleteGraphics(g), Ok);
}

// A positive biHeight stores the bottom row first. A fill that took the first stored row for the
// top would put the red pixel at (1, 1) instead of (1, 0), which is why both places are checked.
// At 24 bits the three pixels take 9 bytes and the row is padded to 12, so a wrong stride shows as
// well.
TEST_F(GdiPlusFixture, BottomUpAnd24BitSurfacesAreDrawnTheRightWayUp) {
    for (WORD bits : {WORD(32), WORD(24)}) {
        SCOPED_TRACE(bits);
        BITMAPINFO info;
        info.bmiHeader.biWidth = 3;
        info.bmiHeader.biHeight = 2;  // rows from the bottom
        info.bmiHeader.biBitCount = bits;
        void* pixels = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        GpGraphics* g = nullptr;
        ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
        GpSolidFill* red = nullptr;
        GdipCreateSolidFill(0xFFFF0000, &red);
        GdipFillRectangleI(g, red, 1, 0, 1, 1);
        EXPECT_EQ(GetPixel(dc, 1, 0), Red);
        EXPECT_EQ(GetPixel(dc, 1, 1), Black);
        EXPECT_EQ(GetPixel(dc, 0, 0), Black);
        GdipDeleteBrush(red);
        GdipDeleteGraphics(g);
        // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap
        // that is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

TEST_F(GdiPlusFixture, TranslucentFillsBlendOverTheSurface) {
    TTestSurface surface(4, 1, RGB(0, 0, 255));
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(surface.dc(), &g), Ok);
    GpSolidFill* red = nullptr;
    // Brush colours are not premultiplied, unlike the bitmap values: alpha 0x80 is 128 of 255, so
    // red becomes 255 * 128 / 255 = 128 and the blue below keeps 255 * 127 / 255 = 127. The
    // tolerance of 1 allows for either rounding.
    GdipCreateSolidFill(0x80FF0000, &red);
    GdipFillRectangleI(g, red, 0, 0, 2, 1);
    COLORREF blended = surface.At(0, 0);
    EXPECT_NEAR(GetRValue(blended), 128, 1);
    EXPECT_NEAR(GetBValue(blended), 127, 1);
    EXPECT_EQ(surface.At(2, 0), RGB(0, 0, 255));
    GdipDeleteBrush(red);
    GdipDeleteGraphics(g);
}

TEST_F(GdiPlusFixture, LinesRectanglesAndDashesLandOnWholePixels) {
    TTestSurface surface(10, 5);
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(surface.dc(), &g), Ok);
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFF000000, 1, UnitPixel, &pen), Ok);
    // An outline includes its far edges, so a rectangle of width and height 3 touches columns and
    // rows 0 to 3 and comes out 4 x 4 pixels.
    EXPECT_EQ(GdipDrawRectangleI(g, pen, 0, 0, 3, 3), Ok);
    // Dots and gaps are one pen width long, here one pixel, so the line from column 5 sets 5, 7
    // and 9. Its end at column 10 is already off the surface.
    EXPECT_EQ(GdipSetPenDashStyle(pen, DashStyleDot), Ok);
    EXPECT_EQ(GdipDrawLineI(g, pen, 5, 1, 10, 1), Ok);
    EXPECT_EQ(surface.Picture(),
              "####......\n"
              "#..#.#.#.#\n"
              "#..#......\n"
              "####......\n"
              "..........\n");
    GdipDeletePen(pen);
    GdipDeleteGraphics(g);
}

TEST_F(GdiPlusFixture, AntiAliasingIsOnlyOnRequest) {
    TTestSurface surface(12, 12);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(surface.dc(), &g);
    GpSolidFill* black = nullptr;
    GdipCreateSolidFill(0xFF000000, &black);
    SmoothingMode mode = SmoothingModeInvalid;
    GdipGetSmoothingMode(g, &mode);
    EXPECT_EQ(mode, SmoothingModeNone);
    GdipFillEllipseI(g, black, 0, 0, 11, 11);
    // 144 is the whole 12 x 12 surface. If black and white pixels add up to it, no blended edge
    // pixel exists.
    EXPECT_EQ(surface.Count(Black) + surface.Count(White), 144);  // no shades
    surface.Fill(White);
    EXPECT_EQ(GdipSetSmoothingMode(g, SmoothingModeAntiAlias), Ok);
    GdipFillEllipseI(g, black, 0, 0, 11, 11);
    // The same sum turned round: what is neither black nor white is a shade, and a smoothed
    // outline must leave more than 8 of them. The centre and the corner checked below must still
    // be pure colours.
    EXPECT_GT(144 - surface.Count(Black) - surface.Count(White), 8);
    EXPECT_EQ(surface.At(5, 5), Black);
    EXPECT_EQ(surface.At(0, 0), White);
    GdipDeleteBrush(black);
    GdipDeleteGraphics(g);
}

TEST_F(GdiPlusFixture, PiesTurnClockwiseFromTheXAxis) {
    TTestSurface surface(21, 21);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(surface.dc(), &g);
    GpSolidFill* red = nullptr;
    GdipCreateSolidFill(0xFFFF0000, &red);
    // 0 to 90 degrees clockwise is the lower right quarter on screen.
    EXPECT_EQ(GdipFillPieI(g, red, 0, 0, 20, 20, 0, 90), Ok);
    EXPECT_EQ(surface.At(15, 15), Red);
    EXPECT_EQ(surface.At(15, 5), White);
    EXPECT_EQ(surface.At(5, 15), White);
    GdipDeleteBrush(red);
    GdipDeleteGraphics(g);
}

TEST_F(GdiPlusFixture, HorizontalGradientTilesAcrossItsRectangle) {
    TTestSurface surface(20, 1);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(surface.dc(), &g);
    // The brush rectangle is half as wide as the fill, so columns 10 to 19 repeat columns 0 to 9.
    // The limits of 30 and 220 leave room for where in a pixel the gradient is sampled.
    GpRect rect{0, 0, 10, 1};
    GpLineGradient* gradient = nullptr;
    ASSERT_EQ(GdipCreateLineBrushFromRectI(&rect, 0xFF000000, 0xFFFFFFFF, LinearGradientModeHorizontal, WrapModeTile, &gradient), Ok);
    GdipFillRectangleI(g, gradient, 0, 0, 20, 1);
    EXPECT_LT(GetRValue(surface.At(0, 0)), 30);
    EXPECT_GT(GetRValue(surface.At(9, 0)), 220);
    EXPECT_LT(GetRValue(surface.At(10, 0)), 30);  // the pattern starts again
    EXPECT_LT(GetRValue(surface.At(4, 0)), GetRValue(surface.At(6, 0)));
    GdipDeleteBrush(gradient);
    GdipDeleteGraphics(g);
}

TEST_F(GdiPlusFixture, PathsOfLinesAndArcsFillLikeTheirShapes) {
    TTestSurface surface(10, 10);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(surface.dc(), &g);
    GpPath* path = nullptr;
    ASSERT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok);
    // The two lines share no end point. Adding the second one joins (8, 0) to (8, 8), and closing
    // the figure joins (0, 8) back to (0, 0), which makes a full square around (4, 4).
    GdipAddPathLine(path, 0, 0, 8, 0);
    GdipAddPathLine(path, 8, 8, 0, 8);  // joined to the line before
    GdipClosePathFigure(path);
    GpSolidFill* black = nullptr;
    GdipCreateSolidFill(0xFF000000, &black);
    EXPECT_EQ(GdipFillPath(g, black, path), Ok);
    EXPECT_EQ(surface.At(4, 4), Black);
    EXPECT_EQ(surface.At(9, 9), White);
    GdipDeletePath(path);
    GdipDeleteBrush(black);
    GdipDeleteGraphics(g);
}

TEST_F(GdiPlusFixture, ImagesDrawStretchedWithInterpolationAndAlpha) {
    // Two columns: red and blue.
    GpBitmap* image = MakeBitmap(2, 1, {0xFFFF0000, 0xFF0000FF});
    TTestSurface surface(8, 2);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(surface.dc(), &g);
    // Nearest neighbour gives each source column four whole destination columns. A blending mode
    // would mix red and blue around the middle and break the exact row below.
    EXPECT_EQ(GdipSetInterpolationMode(g, InterpolationModeNearestNeighbor), Ok);
    EXPECT_EQ(GdipDrawImageRectRectI(g, image, 0, 0, 8, 1, 0, 0, 2, 1, UnitPixel, nullptr, nullptr, nullptr), Ok);
    EXPECT_EQ(surface.Row(0), "rrrrbbbb");
    // Half the alpha through a colour matrix.
    GpImageAttributes* attributes = nullptr;
    GdipCreateImageAttributes(&attributes);
    ColorMatrix matrix;
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1;
    // Element [3][3] scales alpha. Red at half alpha over the white surface keeps its red at 255,
    // while green rises from 0 to about 128 as the white shows through.
    matrix.m[3][3] = 0.5f;
    EXPECT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, nullptr, ColorMatrixFlagsDefault), Ok);
    GdipDrawImageRectRectI(g, image, 0, 1, 2, 1, 0, 0, 2, 1, UnitPixel, attributes, nullptr, nullptr);
    EXPECT_NEAR(GetGValue(surface.At(0, 1)), 128, 1);
    EXPECT_NEAR(GetRValue(surface.At(0, 1)), 255, 1);
    // Other elements work per pixel: swap red and blue.
    matrix = ColorMatrix{};
    // The row is the input channel and the column the output, in the order red, green, blue,
    // alpha, constant. So [0][2] sends red to blue and [2][0] sends blue to red, and the red and
    // blue columns come out as "br".
    matrix.m[0][2] = matrix.m[2][0] = matrix.m[1][1] = matrix.m[3][3] = matrix.m[4][4] = 1;
    GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, nullptr, ColorMatrixFlagsDefault);
    GdipDrawImageRectRectI(g, image, 4, 1, 2, 1, 0, 0, 2, 1, UnitPixel, attributes, nullptr, nullptr);
    EXPECT_EQ(surface.Row(1).substr(4, 2), "br");
    GdipDisposeImageAttributes(attributes);
    GdipDisposeImage(image);
    GdipDeleteGraphics(g);
}

TEST_F(GdiPlusFixture, TexturesTileFromTheOriginAndImagesTakeGraphics) {
    GpBitmap* tile = MakeBitmap(2, 1, {0xFFFF0000, 0xFF0000FF});
    GpTexture* texture = nullptr;
    ASSERT_EQ(GdipCreateTexture2I(tile, WrapModeTile, 0, 0, 2, 1, &texture), Ok);
    GdipDisposeImage(tile);  // the brush keeps its own copy
    GpBitmap* canvas = MakeBitmap(5, 1, std::vector<Cardinal>(5, 0));
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(canvas, &g), Ok);
    // The canvas is 5 wide and the tile 2, so the last column is the start of a third repeat and
    // comes out red.
    GdipFillRectangleI(g, texture, 0, 0, 5, 1);
    EXPECT_EQ(PixelsOf(canvas), (std::vector<Cardinal>{0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000}));
    // A DC lent by an image graphics draws on the image's pixels.
    HDC dc = nullptr;
    ASSERT_EQ(GdipGetDC(g, &dc), Ok);
    // While the DC is lent out the graphics object refuses to draw. It answers ObjectBusy until
    // GdipReleaseDC is called with the same DC.
    EXPECT_EQ(GdipGraphicsClear(g, 0), ObjectBusy);
    SetPixel(dc, 0, 0, RGB(0, 255, 0));
    EXPECT_EQ(GdipReleaseDC(g, dc), Ok);
    // The mask leaves alpha out of the comparison, as SetPixel takes a colour that has none.
    EXPECT_EQ(PixelsOf(canvas)[0] & 0x00FFFFFF, 0x0000FF00u);
    // Clearing replaces pixels and does not blend. Column 4 held opaque red, so blending
    // half-transparent black over it would have kept alpha at 0xFF and some of the red.
    GdipGraphicsClear(g, 0x80000000);
    EXPECT_EQ(PixelsOf(canvas)[4], 0x80000000u);
    GdipDeleteBrush(texture);
    GdipDeleteGraphics(g);
    GdipDisposeImage(canvas);
}

TEST_F(GdiPlusFixture, EncodersListFiveFormats) {
    Cardinal count = 0, size = 0;
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    ASSERT_EQ(count, 5u);
    // The size is in bytes and need not equal count * sizeof(ImageCodecInfo), so the buffer is
    // allocated as bytes and then viewed as an array of records.
    std::vector<Byte> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(GdipGetImageEncoders(count, size, codecs), Ok);
    std::set<String> mimeTypes;
    for (Cardinal i = 0; i < count; ++i) mimeTypes.insert(codecs[i].MimeType);
    EXPECT_EQ(mimeTypes, (std::set<String>{u"image/bmp", u"image/jpeg", u"image/gif", u"image/tiff", u"image/png"}));
    EXPECT_EQ(codecs[4].Clsid, EncoderPNG);
    // The size has to match what GdipGetImageEncodersSize reported; one byte less is refused.
    EXPECT_EQ(GdipGetImageEncoders(count, size - 1, codecs), GenericError);
}

TEST_F(GdiPlusFixture, ImagesRoundTripThroughStreams) {
    const std::vector<Cardinal> pixels = {0xFFFF0000, 0x80400000, 0x00000000, 0xFF00FF00};
    // A palette keeps no partial alpha: a pixel more opaque than not comes back opaque.
    const std::vector<Cardinal> paletted = {0xFFFF0000, 0xFF800000, 0x00000000, 0xFF00FF00};
    struct TCase {
        CLSID encoder;
        GUID format;
        const std::vector<Cardinal>* back;  // null: a lossy format
    };
    for (const TCase& c : {TCase{EncoderPNG, ImageFormatPNG, &pixels}, TCase{EncoderBMP, ImageFormatBMP, &pixels},
                           TCase{EncoderJPEG, ImageFormatJPEG, nullptr}, TCase{EncoderGIF, ImageFormatGIF, &paletted},
                           TCase{EncoderTIFF, ImageFormatTIFF, &pixels}}) {
        SCOPED_TRACE(c.format.D1);
        GpBitmap* image = MakeBitmap(2, 2, pixels);
        TMemoryStream memory;
        // The temporary adapter lives until the end of the full expression, so the raw interface
        // pointer stays valid for the whole call. A call that kept the pointer for later would
        // need a named adapter.
        EXPECT_EQ(GdipSaveImageToStream(image, StreamOver(&memory).Get(), &c.encoder, nullptr), Ok);
        memory.SetPosition(0);
        GpImage* loaded = nullptr;
        ASSERT_EQ(GdipLoadImageFromStream(StreamOver(&memory).Get(), &loaded), Ok);
        GUID format;
        GdipGetImageRawFormat(loaded, &format);
        EXPECT_EQ(format, c.format);
        REAL width = 0, height = 0;
        GdipGetImageDimension(loaded, &width, &height);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
        // JPEG changes pixel values, so for it the format and the dimensions are what is compared.
        if (c.back) {
            EXPECT_EQ(PixelsOf(static_cast<GpBitmap*>(loaded)), *c.back);
        }
        GdipDisposeImage(loaded);
        GdipDisposeImage(image);
    }
}

// Files as other programs write them: an interlaced GIF frame smaller than its screen with a
// transparent colour, and an uncompressed 8-bit grey TIFF.
TEST_F(GdiPlusFixture, GifAndTiffFilesOfOtherLayoutsRead) {
    const std::vector<Byte> gif = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x03, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
        0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00, 0x2C,
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x40, 0x02, 0x04, 0x8C, 0x28, 0x71, 0x29, 0x00, 0x3B};
    const std::vector<Byte> tiff = {
        0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01,
        0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11, 0x01,
        0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7A, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x16, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x17, 0x01,
        0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF};
    // Each case points at its encoded bytes and gives the picture expected from them. The GIF's
    // columns 0 and 3 lie outside the frame and must come back clear. An interlaced frame of three
    // rows is stored in the order 0, 2, 1, so a reader that ignored interlacing would swap the two
    // lower rows.
    const struct {
        const std::vector<Byte>* bytes;
        GUID format;
        Integer width, height;
        std::vector<Cardinal> pixels;
    } cases[] = {
        {&gif, ImageFormatGIF, 4, 3,
         {0, 0xFFFF0000, 0xFF00FF00, 0,  //
          0, 0, 0xFFFF0000, 0,           // the transparent index, then the frame's last row read
          0, 0xFF00FF00, 0xFF00FF00, 0}},
        {&tiff, ImageFormatTIFF, 3, 1, {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.D1);
        TMemoryStream memory;
        memory.WriteBuffer(c.bytes->data(), static_cast<Integer>(c.bytes->size()));
        memory.SetPosition(0);
        GpImage* loaded = nullptr;
        ASSERT_EQ(GdipLoadImageFromStream(StreamOver(&memory).Get(), &loaded), Ok);
        GUID format;
        GdipGetImageRawFormat(loaded, &format);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(loaded->Width, c.width);
        EXPECT_EQ(loaded->Height, c.height);
        EXPECT_EQ(PixelsOf(static_cast<GpBitmap*>(loaded)), c.pixels);
        GdipDisposeImage(loaded);
    }
}

// More colours than a palette holds: the GIF is written through a fixed colour cube, each
// pixel the nearest cube colour, and the image's size and clear pixels kept.
TEST_F(GdiPlusFixture, AGifOfManyColoursKeepsItsSizeAndNearColours) {
    std::vector<Cardinal> pixels(300);
    // The factor is odd, so the products differ in their low 24 bits and the 300 pixels have
    // distinct colours, more than the 256 entries of a GIF palette. From i = 254 the product runs
    // past 24 bits, but the carry falls into alpha bits that the OR has already set.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | Cardinal(i * 0x010305);
    pixels[7] = 0;
    GpBitmap* image = MakeBitmap(30, 10, pixels);
    TMemoryStream memory;
    ASSERT_EQ(GdipSaveImageToStream(image, StreamOver(&memory).Get(), &EncoderGIF, nullptr), Ok);
    memory.SetPosition(0);
    GpImage* loaded = nullptr;
    ASSERT_EQ(GdipLoadImageFromStream(StreamOver(&memory).Get(), &loaded), Ok);
    ASSERT_EQ(loaded->Width, 30);
    ASSERT_EQ(loaded->Height, 10);
    const std::vector<Cardinal> back = PixelsOf(static_cast<GpBitmap*>(loaded));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i == 7) {
            EXPECT_EQ(back[i], 0u);
            continue;
        }
        // Channels are compared one at a time, with 26 as the furthest a channel may move to its
        // nearest cube colour. Alpha gets no such tolerance.
        for (int shift : {0, 8, 16}) {
            const int want = int(pixels[i] >> shift & 0xFF), got = int(back[i] >> shift & 0xFF);
            EXPECT_LE(std::abs(want - got), 26) << "pixel " << i << " channel " << shift;
        }
        EXPECT_EQ(back[i] >> 24, 0xFFu);
    }
    GdipDisposeImage(loaded);
    GdipDisposeImage(image);
}

// Encoded bytes cut short or with sizes they cannot hold are refused without reading past
// the data (the sanitizer watches) and without allocating for the claimed size.
TEST_F(GdiPlusFixture, CorruptAndTruncatedStreamsAreRefused) {
    GpBitmap* image = MakeBitmap(3, 3, std::vector<Cardinal>(9, 0xFF123456));
    for (const CLSID& encoder : {EncoderPNG, EncoderBMP, EncoderJPEG, EncoderGIF, EncoderTIFF}) {
        TMemoryStream memory;
        GdipSaveImageToStream(image, StreamOver(&memory).Get(), &encoder, nullptr);
        std::vector<Byte> bytes(static_cast<const Byte*>(memory.Memory()), static_cast<const Byte*>(memory.Memory()) + memory.Size());
        // Each encoder's own output is cut in half, to 20 bytes and to 3 bytes, so decoding breaks
        // off at different depths. The image pointer must still be null after a refusal, otherwise
        // a caller could dispose of a half-built image.
        for (std::size_t cut : {bytes.size() / 2, std::size_t(20), std::size_t(3)}) {
            TMemoryStream part;
            part.WriteBuffer(bytes.data(), static_cast<Integer>(cut));
            part.SetPosition(0);
            GpImage* loaded = nullptr;
            EXPECT_NE(GdipLoadImageFromStream(StreamOver(&part).Get(), &loaded), Ok) << cut;
            EXPECT_EQ(loaded, nullptr);
        }
    }
    GdipDisposeImage(image);

    // Headers claiming 60000 x 60000 pixels in a few bytes.
    std::vector<Byte> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    std::vector<Byte> bmp(54, 0);
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
    // Offsets 18 and 22 are the width and height fields of the BMP header.
    bmp[18] = 0x60, bmp[19] = 0xEA, bmp[22] = 0x60, bmp[23] = 0xEA;
    std::vector<Byte> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xEA, 0x60, 0xEA, 0x60, 1, 1, 0x11, 0};
    std::vector<Byte> gif = {'G', 'I', 'F', '8', '9', 'a', 0x60, 0xEA, 0x60, 0xEA, 0, 0, 0, 0x2C, 0, 0, 0, 0,
                             0x60, 0xEA, 0x60, 0xEA, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
    // A grey TIFF page of 60000 x 60000 whose one strip is three bytes.
    std::vector<Byte> tiff = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 4, 0,
                              0x00, 0x01, 4, 0, 1, 0, 0, 0, 0x60, 0xEA, 0, 0,
                              0x01, 0x01, 4, 0, 1, 0, 0, 0, 0x60, 0xEA, 0, 0,
                              0x11, 0x01, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                              0x17, 0x01, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0,
                              0, 0, 0, 0};
    for (const auto& bytes : {png, bmp, jpeg, gif, tiff}) {
        TMemoryStream memory;
        memory.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
        memory.SetPosition(0);
        GpImage* loaded = nullptr;
        EXPECT_NE(GdipLoadImageFromStream(StreamOver(&memory).Get(), &loaded), Ok);
    }
}

// Every byte of small valid files set to extreme values in turn: each decode either succeeds
// or fails cleanly, and the sanitizer sees no read outside the data.
TEST_F(GdiPlusFixture, EveryDamagedByteIsSurvived) {
    std::vector<Cardinal> pixels(12);
    // The pixels are greys from 0 to 11 * 21 = 231, so no channel carries into the next.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | Cardinal(i * 0x151515);
    GpBitmap* image = MakeBitmap(4, 3, pixels);
    for (const CLSID& encoder : {EncoderPNG, EncoderBMP, EncoderJPEG, EncoderGIF, EncoderTIFF}) {
        TMemoryStream memory;
        ASSERT_EQ(GdipSaveImageToStream(image, StreamOver(&memory).Get(), &encoder, nullptr), Ok);
        std::vector<Byte> valid(static_cast<const Byte*>(memory.Memory()), static_cast<const Byte*>(memory.Memory()) + memory.Size());
        for (std::size_t at = 0; at < valid.size(); ++at)
            for (Byte value : {Byte(0x00), Byte(0xFF), Byte(valid[at] ^ 0x80)}) {
                std::vector<Byte> damaged = valid;
                damaged[at] = value;
                TMemoryStream stream;
                stream.WriteBuffer(damaged.data(), static_cast<Integer>(damaged.size()));
                stream.SetPosition(0);
                GpImage* loaded = nullptr;
                if (GdipLoadImageFromStream(StreamOver(&stream).Get(), &loaded) == Ok) {
                    REAL width = 0, height = 0;
                    EXPECT_EQ(GdipGetImageDimension(loaded, &width, &height), Ok);
                    // A damaged size field may still decode, but the image must stay within
                    // 1048576 pixels, so a few bytes cannot claim a huge picture.
                    EXPECT_LE(width * height, 1 << 20);
                    GdipDisposeImage(loaded);
                }
            }
    }
    GdipDisposeImage(image);
}

TEST_F(GdiPlusFixture, BitmapsConvertBothWays) {
    TTestSurface surface(2, 1);
    SetPixel(surface.dc(), 0, 0, RGB(255, 0, 0));
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromHBITMAP(surface.bitmap(), nullptr, &bitmap), Ok);
    // GDI pixels carry no alpha of their own, so the conversion must make them opaque: 0xFF in the
    // top byte for the red pixel and for the white one that was never drawn on.
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<Cardinal>{0xFFFF0000, 0xFFFFFFFF}));
    GUID format;
    GdipGetImageRawFormat(bitmap, &format);
    EXPECT_EQ(format, ImageFormatMemoryBMP);
    GdipDisposeImage(bitmap);

    // Half-transparent red over an opaque blue background.
    GpBitmap* translucent = MakeBitmap(1, 1, {0x80800000});
    HBITMAP handle = nullptr;
    ASSERT_EQ(GdipCreateHBITMAPFromBitmap(translucent, &handle, 0xFF0000FF), Ok);
    BITMAP info;
    ASSERT_EQ(GetObject(handle, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 32);
    // Red is premultiplied, so its 128 is taken as it is, and the background adds 255 * 127 / 255
    // = 127 of blue. The opaque background makes the result opaque, giving 0xFF80007F.
    EXPECT_EQ(*static_cast<Cardinal*>(info.bmBits), 0xFF80007Fu);
    DeleteObject(handle);
    GdipDisposeImage(translucent);
}

TEST(StreamAdapter, ServesTheHostStream) {
    TMemoryStream memory;
    TInterfacePtr<IStream> stream(new TStreamAdapter(&memory));
    Cardinal written = 0;
    EXPECT_EQ(stream->Write("abcdef", 6, &written), S_OK);
    EXPECT_EQ(written, 6u);
    UInt64 position = 0;
    EXPECT_EQ(stream->Seek(2, STREAM_SEEK_SET, &position), S_OK);
    EXPECT_EQ(position, 2u);
    char buffer[8] = {};
    Cardinal read = 0;
    // Asking for 8 bytes with 4 left is a short read, not an error: the result is S_OK and the
    // count tells how much arrived. The zeroed buffer supplies the terminator for the string
    // comparison.
    EXPECT_EQ(stream->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_STREQ(buffer, "cdef");
    STATSTG stat;
    // Preset to a non-zero value so that the later check for 0 proves Stat writes the field.
    stat.grfMode = 7;
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, 6u);
    EXPECT_EQ(stat.dwType, STGTY_STREAM);
    EXPECT_EQ(stat.grfMode, 0u);
    EXPECT_EQ(stream->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
    // Seek origins run from 0 to 2, so 7 is none of them.
    EXPECT_EQ(stream->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
}

}  // namespace
