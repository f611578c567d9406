/*
 * Exercises the image classes built on GDI+: loading, saving, comparing, converting and drawing
 * pictures, then painting on device contexts directly or through a buffer. Most tests build a tiny
 * image from known pixel values, send it along one path and compare the pixels that come out; the
 * shapes are compared with reference pictures. The fixtures first make sure that GDI+ is loaded.
 * Tests that pretend another system version or colour depth have it restored afterwards.
 */
#include "controls/core/dxGDIPlusClasses.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Paint.h"
#include "platform/win/Png.h"
#include "platform/win/Printing.h"
#include "platform/win/Windows.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Values are written as ARGB, with the alpha in the top byte.
constexpr Cardinal Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00;

// Splits each ARGB value from the low byte up, the order in which a quad holds blue, green, red
// and the reserved byte that carries the alpha. 0x80400000 gives red 0x40 and alpha 0x80.
TRGBColors Colors(std::initializer_list<Cardinal> values) {
    TRGBColors result;
    for (Cardinal v : values) result.push_back(TRGBQuad{Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)});
    return result;
}

// The inverse of Colors. The casts come before the shifts so that an alpha of 0x80 or more does
// not run into the sign bit of an int.
Cardinal ValueOf(const TRGBQuad& q) {
    return q.rgbBlue | (Cardinal(q.rgbGreen) << 8) | (Cardinal(q.rgbRed) << 16) | (Cardinal(q.rgbReserved) << 24);
}

// An image to draw on, with a canvas over its graphics.
struct TTarget {
    // The image starts fully transparent, so a pixel that nothing touched reads as zero.
    TTarget(Integer width, Integer height) : image(width, height, 0) {
        CheckGpStatus(dxGp().GdipGetImageGraphicsContext(image.Handle(), &graphics));
        canvas = std::make_unique<TdxGPCanvas>(graphics);
    }
    ~TTarget() {
        // The canvas draws through the graphics and goes first. The graphics belongs to the image,
        // which as a member is destroyed after this body has run.
        canvas.reset();
        dxGp().GdipDeleteGraphics(graphics);
    }
    // Copies all pixels of the image on each call, row by row from the top, which is fine for a
    // few probes but slow in a loop.
    Cardinal At(Integer x, Integer y) {
        TRGBColors bits = image.GetBitmapBits();
        return ValueOf(bits[std::size_t(y) * std::size_t(image.Width()) + std::size_t(x)]);
    }
    TdxGPImage image;
    GpGraphics* graphics = nullptr;
    std::unique_ptr<TdxGPCanvas> canvas;
};

class GdiPlusClasses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CheckGdiPlusLoaded()); }
};

TEST_F(GdiPlusClasses, PngRoundTripKeepsEveryPixel) {
    // The second pixel is premultiplied: red 0x40 under alpha 0x80 stands for a red of about 0x80
    // at half opacity.
    TdxGPImage source(2, 2, Colors({Red, 0x80400000, 0x00000000, Blue}), true);
    TMemoryStream stream;
    source.SaveToStreamByCodec(&stream, dxImagePng);
    ASSERT_GT(stream.Size(), 8);
    EXPECT_EQ(std::memcmp(stream.Memory(), "\x89PNG", 4), 0);
    // Saving leaves the position at the end, so the stream is rewound before it is read.
    stream.SetPosition(0);
    TdxPNGImage loaded;
    loaded.LoadFromStream(&stream);
    EXPECT_EQ(loaded.ImageDataFormat(), dxImagePng);
    EXPECT_TRUE(loaded.Compare(&source));
    EXPECT_TRUE(loaded.IsAlphaUsed());

    TMemoryStream again;
    loaded.SaveToStream(&again);
    again.SetPosition(0);
    TdxGPImage reloaded(&again);
    EXPECT_EQ(reloaded.ImageDataFormat(), dxImagePng);
    EXPECT_TRUE(reloaded.Compare(&loaded));
    EXPECT_TRUE(loaded.Compare(&source));  // still the same after its own save
}

TEST_F(GdiPlusClasses, BitmapStreamsGoThroughAHostBitmap) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    bitmap.Canvas()->SetPixels(1, 0, clRed);
    TMemoryStream stream;
    bitmap.SaveToStream(&stream);
    stream.SetPosition(0);
    EXPECT_TRUE(TdxGPImageDataHelper::IsBitmapStream(&stream));
    // The check must put the position back, or the loader that follows would start in the middle
    // of the header.
    EXPECT_EQ(stream.Position(), 0);
    TdxGPImage image(&stream);
    EXPECT_EQ(image.Size(), (TSize{3, 2}));
    EXPECT_EQ(image.ImageDataFormat(), dxImageBitmap);
    EXPECT_FALSE(image.IsAlphaUsed());
    // Entry 1 is the pixel at (1, 0), the one painted red.
    EXPECT_EQ(image.GetBitmapBits()[1].rgbRed, 255);

    // A 32-bit bitmap keeps its (premultiplied) alpha.
    TdxGPImage translucent(1, 1, Colors({0x80400000}), true);
    TMemoryStream bmp;
    translucent.SaveToStreamByCodec(&bmp, dxImageBitmap);
    bmp.SetPosition(0);
    TdxGPImage back(&bmp);
    EXPECT_TRUE(back.Compare(&translucent));
}

TEST_F(GdiPlusClasses, ChangeColorScalesByEachPixelsAlpha) {
    TdxGPImage transparent(2, 1, 0);
    // Scaling by an alpha of zero leaves zero; a transparent pixel must not pick up any colour.
    transparent.ChangeColor(clRed);
    EXPECT_EQ(ValueOf(transparent.GetBitmapBits()[0]), 0u);
    TdxGPImage image(2, 1, Colors({0x80000000, 0xFF000000}), true);
    // clNone leaves the pixels as they are.
    image.ChangeColor(clNone);
    EXPECT_EQ(ValueOf(image.GetBitmapBits()[1]), 0xFF000000u);
    image.ChangeColor(TColor(0x0000FF80));  // red 0x80, green 0xFF
    TRGBColors bits = image.GetBitmapBits();
    // Each channel is multiplied by alpha / 255. Red: 0x80 * 0x80 / 0xFF = 0x40. Green: 0xFF *
    // 0x80 / 0xFF = 0x80. The alpha itself does not change.
    EXPECT_EQ(ValueOf(bits[0]), 0x80408000u);
    EXPECT_EQ(ValueOf(bits[1]), 0xFF80FF00u);
}

TEST_F(GdiPlusClasses, StretchedSourcesLeaveOutTheirLastPixel) {
    // Ten columns, the last one green: stretched into twenty it never shows.
    TRGBColors columns = Colors({Red, Red, Red, Red, Red, Red, Red, Red, Red, Green});
    TdxGPImage source(10, 1, columns, true);
    TTarget target(20, 2);
    // Nearest neighbour copies source colours without mixing them, so exact values can be
    // expected.
    target.canvas->SetInterpolationMode(imNearestNeighbor);
    // Only nine of the ten columns are stretched, so the last target column still shows the ninth,
    // which is red.
    GpDrawImageRect(target.graphics, Rect(0, 0, 20, 1), Rect(0, 0, 10, 1), 255, source.Handle());
    EXPECT_EQ(target.At(19, 0), Red);
    // A one-pixel source keeps its whole width.
    GpDrawImageRect(target.graphics, Rect(0, 1, 20, 2), Rect(9, 0, 10, 1), 255, source.Handle());
    EXPECT_EQ(target.At(0, 1), Green);
    EXPECT_EQ(target.At(19, 1), Green);
    // Nothing for empty rectangles.
    GpDrawImageRect(target.graphics, Rect(0, 0, 0, 1), Rect(0, 0, 10, 1), 255, source.Handle());
}

TEST_F(GdiPlusClasses, TilesAreCutAtTheDestinationsEdges) {
    // A 16 x 16 tile: red at its top-left pixel, blue elsewhere.
    TRGBColors pixels = Colors({Red});
    pixels.resize(256, Colors({Blue})[0]);
    TdxGPImage tile(16, 16, pixels, true);
    for (Byte alpha : {Byte(128), Byte(255)}) {
        SCOPED_TRACE(int(alpha));
        TTarget target(48, 24);
        target.canvas->SetInterpolationMode(imNearestNeighbor);
        // The destination is 8 pixels narrower and 4 lower than the target, which leaves room to
        // see anything drawn beyond its edges.
        target.canvas->DrawTile(&tile, Rect(0, 0, 40, 20), alpha);
        // Read once per alpha, because At would copy the whole image for each probe.
        TRGBColors bits = target.image.GetBitmapBits();
        auto at = [&](int x, int y) { return bits[std::size_t(y) * 48 + std::size_t(x)]; };
        // Six tiles start at the corners of a 16-pixel grid.
        for (int tileY : {0, 16})
            for (int tileX : {0, 16, 32}) {
                // The target holds premultiplied values: full red drawn at alpha 128 is stored as
                // 128. The pixel to its right is blue, so its red of 0 shows that the tile was
                // neither stretched nor smoothed.
                EXPECT_EQ(at(tileX, tileY).rgbRed, alpha == 255 ? 255 : 128) << tileX << "," << tileY;
                EXPECT_EQ(at(tileX, tileY).rgbReserved, alpha);
                EXPECT_EQ(at(tileX + 1, tileY).rgbRed, 0);
            }
        // The third column is 8 wide, the second row 4 high; nothing is drawn past them.
        EXPECT_EQ(at(39, 19).rgbReserved, alpha);
        EXPECT_EQ(at(40, 5).rgbReserved, 0);
        EXPECT_EQ(at(5, 20).rgbReserved, 0);
    }
}

TEST_F(GdiPlusClasses, OpaqueDrawingNeedsNoAttributesAndAlphaZeroDrawsNothing) {
    TdxGPImage source(1, 1, Colors({Red}), true);
    EXPECT_EQ(GetAlphaBlendAttributes(77)->Alpha(), 77);
    TTarget target(2, 1);
    target.canvas->Draw(&source, Rect(0, 0, 1, 1), 255);
    EXPECT_EQ(GetAlphaBlendAttributes(77)->Alpha(), 77);  // left alone by the opaque draw
    EXPECT_EQ(target.At(0, 0), Red);
    // At alpha zero the draw is skipped and the pixel keeps its initial zero.
    target.canvas->Draw(&source, Rect(1, 0, 2, 1), 0);
    EXPECT_EQ(target.At(1, 0), 0u);
}

TEST_F(GdiPlusClasses, EmptyImagesCompareEqualAndFieldValuesNeedTheirHeader) {
    TdxGPImage a, b;
    EXPECT_TRUE(a.Compare(&b));
    EXPECT_TRUE(a.Empty());

    TdxGPImage png(1, 1, Colors({Blue}), true);
    TMemoryStream encoded;
    png.SaveToStreamByCodec(&encoded, dxImagePng);
    // Builds a variant array of bytes with the bounds 0 to size - 1, the form in which
    // LoadFromFieldValue takes a blob.
    auto blob = [](const Byte* data, std::size_t size) {
        Variant v = VarArrayCreate({0, static_cast<Integer>(size) - 1}, varByte);
        for (std::size_t i = 0; i < size; ++i) VarArrayPut(v, Variant(Integer(data[i])), {static_cast<Integer>(i)});
        return v;
    };
    // Eight bytes stand before the picture: these four, then its length with the low byte first,
    // which the loop appends.
    std::vector<Byte> withHeader = {1, 0, 0, 1};
    auto length = static_cast<Cardinal>(encoded.Size());
    for (int shift = 0; shift < 32; shift += 8) withHeader.push_back(Byte(length >> shift));
    const auto* bytes = static_cast<const Byte*>(encoded.Memory());
    withHeader.insert(withHeader.end(), bytes, bytes + encoded.Size());

    TdxGPImage image;
    image.LoadFromFieldValue(blob(withHeader.data(), withHeader.size()));
    EXPECT_TRUE(image.Compare(&png));
    // Seven bytes cannot hold the eight-byte header, so the image keeps its picture.
    image.LoadFromFieldValue(blob(withHeader.data(), 7));  // too short: nothing changes
    EXPECT_TRUE(image.Compare(&png));
    // A full header with a length of zero is valid and empties the image, unlike the short one
    // above.
    std::vector<Byte> headerOnly = {1, 0, 0, 1, 0, 0, 0, 0};
    image.LoadFromFieldValue(blob(headerOnly.data(), headerOnly.size()));
    EXPECT_TRUE(image.Empty());
    // Bytes that begin without the header are taken as the picture itself.
    image.LoadFromFieldValue(blob(bytes, static_cast<std::size_t>(encoded.Size())));  // no header at all
    EXPECT_TRUE(image.Compare(&png));
    image.LoadFromFieldValue(Variant(Integer(5)));  // not a blob
    EXPECT_TRUE(image.Compare(&png));
}

TEST_F(GdiPlusClasses, DamagedOrImplausibleImagesRaiseBeforeAllocating) {
    TdxGPImage source(4, 4, 0xFF336699);
    for (TdxImageDataFormat format : {dxImagePng, dxImageJpeg, dxImageBitmap}) {
        TMemoryStream full;
        source.SaveToStreamByCodec(&full, format);
        // Each format is cut once in its middle and once after 16 bytes, within or just after its
        // headers.
        for (Int64 cut : {full.Size() / 2, Int64(16)}) {
            TMemoryStream part;
            part.WriteBuffer(full.Memory(), static_cast<Integer>(cut));
            part.SetPosition(0);
            TdxGPImage image(&part);
            // Constructing the image from damaged data does not fail; the error comes when Handle
            // needs the decoded picture.
            EXPECT_THROW(image.Handle(), EdxGdipException) << format << " cut at " << cut;
        }
    }
    // Headers claiming 50000 x 50000 pixels.
    std::vector<Byte> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             0, 0, 0xC3, 0x50, 0, 0, 0xC3, 0x50, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    // 0xC350 is 50000. The bitmap stores it low byte first, the other two high byte first. At four
    // bytes a pixel such a picture would take 10,000,000,000 bytes, while these streams hold at
    // most 60.
    std::vector<Byte> bmp(60, 0);
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 0x50, bmp[19] = 0xC3, bmp[22] = 0x50, bmp[23] = 0xC3;
    bmp[26] = 1, bmp[28] = 32;
    std::vector<Byte> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xC3, 0x50, 0xC3, 0x50, 1, 1, 0x11, 0, 0xFF, 0xD9};
    for (const auto& bytes : {png, bmp, jpeg}) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
        stream.SetPosition(0);
        TdxGPImage image(&stream);
        EXPECT_THROW(image.Handle(), EdxGdipException);
    }
}

TEST_F(GdiPlusClasses, ImagesConvertToAndFromHostBitmaps) {
    TdxGPImage image(2, 1, Colors({0x80800000, Blue}), true);
    // GetAsBitmap and Clone return new objects that the caller owns, hence the smart pointers.
    std::unique_ptr<TBitmap> bitmap(image.GetAsBitmap());
    ASSERT_EQ(bitmap->Width(), 2);
    EXPECT_EQ(GetBitmapBitsPerPixel(bitmap.get()), 32);
    TdxGPImage back(bitmap.get());
    EXPECT_TRUE(back.Compare(&image));
    std::unique_ptr<TdxGPImage> clone(image.Clone());
    EXPECT_TRUE(clone->Compare(&image));
    TdxPNGImage png;
    png.Assign(bitmap.get());
    EXPECT_TRUE(png.Compare(&image));
    // An image made from a host bitmap knows its format and saves.
    EXPECT_EQ(back.ImageDataFormat(), dxImageBitmap);
    TMemoryStream saved;
    // Assigned from a host bitmap, the PNG class still writes PNG data.
    png.SaveToStream(&saved);
    EXPECT_EQ(std::memcmp(saved.Memory(), "\x89PNG", 4), 0);
    TBitmap opaque;
    opaque.SetPixelFormat(pf24bit);
    opaque.SetSize(2, 2);
    TdxSmartImage smart;
    smart.Assign(&opaque);
    EXPECT_EQ(smart.ImageDataFormat(), dxImageBitmap);
    EXPECT_FALSE(smart.IsAlphaUsed());
    // Drawn through a host canvas like any graphic.
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(4, 2);
    // The blue pixel is opaque, so it replaces whatever the new target held there.
    target.Canvas()->Draw(0, 0, &image);
    EXPECT_EQ(target.Canvas()->Pixels(1, 0), clBlue);
    image.Resize(4, 2);
    EXPECT_EQ(image.Size(), (TSize{4, 2}));
    // The arguments form a fraction, here 3/2: 4 by 2 becomes 6 by 3.
    image.Scale(3, 2);
    EXPECT_EQ(image.Size(), (TSize{6, 3}));
    EXPECT_THROW(GetImageEncoderId(dxImageUnknown), EdxException);
    // The line above already demands the exception; this second call is there to read its message.
    try {
        GetImageEncoderId(dxImageUnknown);
    } catch (const EdxException& e) {
        EXPECT_EQ(e.Message(), u"dxGetImageEncoder fails");
    }
}

// Copy and paste of an image through the platform's clipboard: the copy is composed over
// white (a half-transparent red comes out pink), the paste takes the bitmap's pixels.
TEST_F(GdiPlusClasses, ImagesCopyAndPasteThroughTheClipboard) {
    TdxGPImage image(2, 1, Colors({0x80800000, Blue}), true);
    Word format = 0;
    HGLOBAL data = nullptr;
    HPALETTE palette = nullptr;
    image.SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, CF_DIB);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once this succeeds the system owns the memory, so the test must not free it.
    ASSERT_NE(SetClipboardData(format, data), nullptr);
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    TdxPNGImage pasted;
    // The handle from GetClipboardData belongs to the clipboard, so it is read before the
    // clipboard is closed.
    pasted.LoadFromClipboardFormat(CF_DIB, GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
    ASSERT_EQ(pasted.Size(), (TSize{2, 1}));
    const TRGBColors bits = pasted.GetBitmapBits();
    const Cardinal pink = ValueOf(bits[0]);
    // Over white, red becomes 128 + 127 = 255 and the result is opaque, so alpha and red are both
    // 0xFF. Green and blue keep only the 127 of the white; the tolerance of one leaves room for
    // rounding.
    EXPECT_EQ(pink >> 16, 0xFFFFu);
    EXPECT_NEAR(double(pink >> 8 & 0xFF), 127.5, 1);
    EXPECT_NEAR(double(pink & 0xFF), 127.5, 1);
    EXPECT_EQ(ValueOf(bits[1]), Blue);
    TMemoryStream saved;
    pasted.SaveToStream(&saved);
    EXPECT_EQ(std::memcmp(saved.Memory(), "\x89PNG", 4), 0);

    // Data that is not a bitmap of the format named is refused, the image kept.
    HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE, 8);
    std::memset(GlobalLock(junk), 0x7F, 8);
    GlobalUnlock(junk);
    EXPECT_THROW(pasted.LoadFromClipboardFormat(CF_DIB, junk, nullptr), EInvalidGraphic);
    EXPECT_THROW(pasted.LoadFromClipboardFormat(CF_UNICODETEXT, junk, nullptr), EInvalidGraphic);
    EXPECT_EQ(pasted.Size(), (TSize{2, 1}));
    // This block never went to the clipboard, so it is still the test's own to free.
    GlobalFree(junk);
}

// GIF and TIFF pictures load into the image classes, keep their format and save in it.
TEST_F(GdiPlusClasses, GifAndTiffPicturesKeepTheirFormat) {
    // Opaque pixels in three colours fit a GIF palette, so the comparison can demand equality.
    TdxGPImage image(2, 2, Colors({Red, Blue, Green, Red}), true);
    for (TdxImageDataFormat format : {dxImageGif, dxImageTiff}) {
        SCOPED_TRACE(int(format));
        TMemoryStream encoded;
        image.SaveToStreamByCodec(&encoded, format);
        encoded.SetPosition(0);
        TdxSmartImage loaded(&encoded);
        EXPECT_EQ(loaded.ImageDataFormat(), format);
        EXPECT_TRUE(loaded.Compare(&image));
        TMemoryStream again;
        loaded.SaveToStream(&again);
        // "GIF8" begins both GIF versions, and "II*" with a zero byte marks a TIFF in
        // little-endian order. The length of 4 makes memcmp include that zero.
        EXPECT_EQ(std::memcmp(again.Memory(), format == dxImageGif ? "GIF8" : "II*\0", 4), 0);
    }
}

TEST_F(GdiPlusClasses, CompositionsDrawTheOverlayOverTheImage) {
    TdxGPImage base(2, 1, Colors({Red, Red}), true);
    TdxGPImage overlay(1, 1, Colors({Blue}), true);
    std::unique_ptr<TdxGPImage> composed(base.MakeComposition(&overlay, 255));
    // The overlay is one pixel and the base two, yet both come out blue: the overlay is stretched
    // over the whole image.
    EXPECT_EQ(ValueOf(composed->GetBitmapBits()[0]), Blue);
    EXPECT_EQ(ValueOf(composed->GetBitmapBits()[1]), Blue);
}

TEST_F(GdiPlusClasses, StartUpRegistersThePictureFormats) {
    // Extensions are accepted with or without the dot and in any case.
    EXPECT_EQ(TPicture::FindFileFormat(u"png"), TdxPNGImage::StaticClass());
    EXPECT_EQ(TPicture::FindFileFormat(u".PNG"), TdxPNGImage::StaticClass());
    EXPECT_EQ(GetClass(u"TdxSmartImage"), TdxSmartImage::StaticClass());
    // Pictures read PNG files into the library's image.
    TdxGPImage source(3, 2, 0x80102030);
    TMemoryStream png;
    source.SaveToStreamByCodec(&png, dxImagePng);
    png.SetPosition(0);
    TPicture picture;
    picture.LoadFromStream(&png);
    // The static_cast further down relies on this check of the type.
    ASSERT_NE(dynamic_cast<TdxPNGImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_TRUE(static_cast<TdxPNGImage*>(picture.Graphic())->Compare(&source));
    EXPECT_EQ(GpRawFormatToImageDataFormat(ImageFormatIcon), dxImageBitmap);
    EXPECT_EQ(GpRawFormatToImageDataFormat(ImageFormatGIF), dxImageGif);
    EXPECT_EQ(GpRawFormatToImageDataFormat(ImageFormatEXIF), dxImageUnknown);
}

TEST_F(GdiPlusClasses, PaintCanvasesNestAndRestoreTheirState) {
    TBitmap outer, inner;
    for (TBitmap* b : {&outer, &inner}) {
        b->SetPixelFormat(pf32bit);
        b->SetSize(4, 4);
    }
    TdxGPPaintCanvas* canvas = GetSharedGpPaintCanvas();
    canvas->BeginPaint(outer.Canvas()->Handle(), Rect(0, 0, 4, 4));
    GpGraphics* first = canvas->Handle();
    // Starts a paint of its own on the same shared canvas, whose current graphics is saved for the
    // time and then restored. That is why the handle below equals the first one.
    GpFillRectOnDC(inner.Canvas()->Handle(), Rect(1, 1, 3, 3), clRed, 255);
    EXPECT_EQ(canvas->Handle(), first);
    // What is still saved is the state from before the outer BeginPaint; the matching EndPaint
    // takes it off.
    EXPECT_EQ(canvas->SavedStateCount(), 1);
    canvas->EndPaint();
    EXPECT_EQ(canvas->SavedStateCount(), 0);
    EXPECT_EQ(inner.Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(inner.Canvas()->Pixels(0, 0), clWhite);
    // Without a low-colour target the paint goes straight to the DC.
    EXPECT_FALSE(IsLowColorOrLayeredDC(outer.Canvas()->Handle()));
}

// Before Windows Vista a layered window's DC takes GDI+ drawing through a buffer: what is under
// the rectangle is copied in, drawn on in the DC's own coordinates and copied back.
TEST_F(GdiPlusClasses, LayeredWindowsPaintThroughABufferOnOlderSystems) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"GdiPlusLayered";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    HWND window = CreateWindowEx(WS_EX_LAYERED, u"GdiPlusLayered", u"", WS_POPUP | WS_VISIBLE, 0, 0, 12, 12, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    TRect all = Rect(0, 0, 12, 12);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    // A mark inside the buffered rectangle but outside the area filled later. It survives only if
    // the old content is copied into the buffer.
    SetPixel(dc, 2, 2, RGB(0, 0, 255));

    EXPECT_FALSE(IsLowColorOrLayeredDC(dc));  // Windows 7: drawn directly
    bool vista = IsWinVistaOrLater;
    // Pretends an older system. The flag is global, so it is put back as soon as the canvas has
    // been freed.
    IsWinVistaOrLater = false;
    EXPECT_TRUE(IsLowColorOrLayeredDC(dc));
    TdxGPCustomPaintCanvas* canvas = CreateGpPaintCanvasOnRect(dc, Rect(2, 2, 8, 8));
    ASSERT_NE(canvas->Buffer(), nullptr);
    // The buffer is one pixel larger than the rectangle: 8 - 2 + 1 = 7.
    EXPECT_EQ(canvas->Buffer()->Width(), 7);
    // The coordinates are the DC's, not the buffer's. The right and bottom edges are exclusive, so
    // pixels 4 and 5 turn red and 6 stays white.
    GpFillRectSolid(canvas->Handle(), Rect(4, 4, 6, 6), ColorToGpColor(clRed));
    // Freeing the canvas copies the buffer back to the DC and sets the pointer to null, so the
    // pixels can be checked only after this.
    FreeGpPaintCanvas(canvas);
    IsWinVistaOrLater = vista;
    EXPECT_EQ(canvas, nullptr);

    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));  // copied in and back unchanged
    // The buffer works with shifted coordinates, and none of that shift may remain on the caller's
    // DC.
    TPoint origin;
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin, (TPoint{0, 0}));
    ReleaseDC(window, dc);
    DestroyWindow(window);
    UnregisterClass(u"GdiPlusLayered", nullptr);
}

TEST_F(GdiPlusClasses, MemoryStreamsCopyOnlyWhatFitsWhenShrinking) {
    TdxGPMemoryStream stream;
    std::vector<Byte> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = Byte(i);
    stream.WriteBuffer(bytes.data(), 100);
    EXPECT_EQ(stream.Capacity(), 100);  // exactly what was asked
    // The new block holds ten bytes, so copying the old hundred would write past its end.
    stream.SetSize(10);
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(std::memcmp(stream.Memory(), bytes.data(), 10), 0);
    // A size of zero releases the block altogether.
    stream.SetSize(0);
    EXPECT_EQ(stream.Memory(), nullptr);
}

TEST_F(GdiPlusClasses, StreamAdapterStatClearsTheRecord) {
    TMemoryStream memory;
    memory.WriteBuffer("abc", 3);
    // The stream is declared before the adapter and so outlives it.
    TInterfacePtr<IStream> adapter(new TdxGPStreamAdapter(&memory));
    EXPECT_EQ(adapter->Stat(nullptr, 0), S_OK);
    STATSTG stat;
    // Fills the record with junk, so that a field Stat failed to set would show.
    std::memset(static_cast<void*>(&stat), 0xAB, sizeof stat);
    EXPECT_EQ(adapter->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, 3u);
    EXPECT_EQ(stat.reserved, 0u);
    EXPECT_EQ(stat.clsid, TGUID{});
}

// Shapes drawn through the canvas on a white 32-bit bitmap, against reference pictures.
class GdiPlusCanvasShapes : public GdiPlusClasses {
protected:
    void SetUp() override {
        // The override replaces the base version, so the check that GDI+ is loaded has to be
        // called explicitly.
        GdiPlusClasses::SetUp();
        bitmap_.SetPixelFormat(pf32bit);
        bitmap_.SetSize(40, 30);
        bitmap_.Canvas()->Brush()->SetColor(clWhite);
        bitmap_.Canvas()->FillRect(Rect(0, 0, 40, 30));
        // Created after the background is painted, on the bitmap's own DC, so the shapes land on
        // white.
        canvas_ = std::make_unique<TdxGPCanvas>(bitmap_.Canvas()->Handle());
    }
    void TearDown() override { canvas_.reset(); }
    ::testing::AssertionResult Matches(const char* name) {
        canvas_.reset();  // the drawing is complete
        // By now the canvas is gone, so a test calls Matches last and draws nothing after it.
        return MatchesReference(bitmap_.Handle(), std::string("controls/core/references/") + name, 12, 0.01);
    }
    TBitmap bitmap_;
    std::unique_ptr<TdxGPCanvas> canvas_;
};

TEST_F(GdiPlusCanvasShapes, AntiAliasedEllipse) {
    canvas_->SetSmoothingMode(smAntiAlias);
    EXPECT_EQ(canvas_->SmoothingMode(), smAntiAlias);
    canvas_->Ellipse(Rect(4, 3, 36, 27), clNavy, clYellow, 255, 255, psSolid, 2);
    EXPECT_TRUE(Matches("gp-ellipse.png"));
}

TEST_F(GdiPlusCanvasShapes, PieFromTheHostsAngles) {
    canvas_->SetSmoothingMode(smAntiAlias);
    canvas_->Pie(Rect(5, 0, 35, 30), 0, 90, clBlack, clRed);  // counter-clockwise: the upper right quarter
    // The centre is (20, 15): this pixel lies to its upper right, inside the quarter, and the next
    // one to its lower right, outside it.
    EXPECT_EQ(bitmap_.Canvas()->Pixels(27, 8), clRed);
    EXPECT_EQ(bitmap_.Canvas()->Pixels(27, 22), clWhite);
    EXPECT_TRUE(Matches("gp-pie.png"));
}

TEST_F(GdiPlusCanvasShapes, DashedRectangle) {
    canvas_->Rectangle(Rect(3, 3, 37, 27), clBlack, clNone, 255, 255, psDash, 1);
    EXPECT_EQ(bitmap_.Canvas()->Pixels(15, 15), clWhite);  // not filled
    EXPECT_TRUE(Matches("gp-dashed-rectangle.png"));
}

TEST_F(GdiPlusCanvasShapes, RoundRectangleWithTranslucentFill) {
    canvas_->SetSmoothingMode(smAntiAlias);
    // The outline is opaque and the fill has an alpha of 128, so the white background shows
    // through the blue.
    canvas_->RoundRect(Rect(2, 2, 38, 28), clGreen, clBlue, 12, 12, 255, 128);
    EXPECT_TRUE(Matches("gp-round-rectangle.png"));
}

TEST_F(GdiPlusCanvasShapes, GradientFill) {
    GpFillRectGradient(canvas_->Handle(), Rect(0, 0, 40, 30), ColorToGpColor(clRed), LinearGradientModeVertical, ColorToGpColor(clBlue));
    EXPECT_TRUE(Matches("gp-gradient.png"));
}

TEST_F(GdiPlusCanvasShapes, NothingIsDrawnInNoneColoursOrOtherPenStyles) {
    // Three ways to draw nothing: no colours, a clear pen and a pen of zero width.
    canvas_->Ellipse(Rect(0, 0, 40, 30), clNone, clNone);
    canvas_->Line(0, 0, 40, 30, clBlack, 255, psClear);
    canvas_->Line(0, 0, 40, 30, clBlack, 255, psSolid, 0);
    // The grid of every fifth pixel includes (0, 0) and (20, 15), which lie on the path of both
    // lines.
    for (int y = 0; y < 30; y += 5)
        for (int x = 0; x < 40; x += 5) EXPECT_EQ(bitmap_.Canvas()->Pixels(x, y), clWhite);
}

}  // namespace

// Low-colour displays and printers take GDI+ drawing through a 32-bit buffer: what is under the
// rectangle is copied in, drawn on in the DC's own coordinates and copied back.
class GdiPlusBufferedPainting : public GdiPlusClasses {
protected:
    // Takes back the pretended depth even when a test stops at a failed ASSERT.
    void TearDown() override { SetDisplayBitsPerPixelForTest(0); }
};

TEST_F(GdiPlusBufferedPainting, ASixteenBitDisplayPaintsThroughABuffer) {
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(12, 12);
    HDC dc = target.Canvas()->Handle();
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(Rect(0, 0, 12, 12));
    SetPixel(dc, 2, 2, RGB(0, 0, 255));
    EXPECT_FALSE(IsLowColorOrLayeredDC(dc));

    // The bitmap itself keeps 32 bits; the depth of the display alone switches the painting to the
    // buffer.
    SetDisplayBitsPerPixelForTest(16);
    ASSERT_TRUE(IsLowColorOrLayeredDC(dc));
    TdxGPCustomPaintCanvas* canvas = CreateGpPaintCanvasOnRect(dc, Rect(2, 2, 8, 8));
    ASSERT_NE(canvas->Buffer(), nullptr);
    EXPECT_EQ(canvas->Buffer()->Width(), 7);
    EXPECT_EQ(canvas->Buffer()->Height(), 7);
    GpFillRectSolid(canvas->Handle(), Rect(4, 4, 6, 6), ColorToGpColor(clRed));
    FreeGpPaintCanvas(canvas);

    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(255, 255, 255));
    // Inside the buffer but outside the red square: the white copied in has come back.
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));  // copied in and back unchanged
    TPoint origin;
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin, (TPoint{0, 0}));
}

// A printer records what is drawn on its pages; the buffer reaches the page as one image, seen
// here in the job's PDF rendered at a tenth of the printer's resolution.
TEST_F(GdiPlusBufferedPainting, APrinterPageReceivesTheBufferAsAnImage) {
    namespace fs = std::filesystem;
    // An array rather than a pointer to a literal, because mkdtemp writes the final name over the
    // X characters.
    char pattern[] = "/tmp/qv-gp-print-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string pdf = dir + "/page.pdf";
    String output = Utf8ToString(pdf);

    HDC dc = CreateDC(nullptr, DefaultPrinterName().c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // A printer DC needs the buffer whatever the depth of the display.
    EXPECT_TRUE(IsLowColorOrLayeredDC(dc));
    DOCINFO info;
    info.lpszDocName = u"buffered";
    info.lpszOutput = output.c_str();
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    TdxGPCustomPaintCanvas* canvas = CreateGpPaintCanvasOnRect(dc, Rect(600, 600, 1200, 1200));
    ASSERT_NE(canvas->Buffer(), nullptr);
    EXPECT_EQ(canvas->Buffer()->Width(), 601);
    GpFillRectSolid(canvas->Handle(), Rect(700, 700, 1100, 1100), ColorToGpColor(clRed));
    // Has to come before EndPage, since the buffer reaches the page only when the canvas is freed.
    FreeGpPaintCanvas(canvas);
    EXPECT_GT(EndPage(dc), 0);
    // The PDF is read only after the job has ended.
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    ASSERT_TRUE(fs::exists(pdf));
    const std::string png = dir + "/page";
    // Needs pdftoppm on the path; without it the command returns a non-zero code and the test
    // fails here. With -singlefile the tool adds only ".png" to the name it is given.
    ASSERT_EQ(std::system(("pdftoppm -r 60 -f 1 -l 1 -singlefile -png '" + pdf + "' '" + png + "' 2>/dev/null").c_str()), 0);
    HBITMAP page = LoadPngFromFile(png + ".png");
    BITMAP bits{};
    ASSERT_NE(GetObject(page, sizeof(bits), &bits), 0);
    ASSERT_GT(bits.bmHeight, 0);  // top-down rows
    // Steps by the row's byte width and four bytes per pixel, then masks off the top byte so that
    // only the colour is compared.
    auto at = [&](int x, int y) {
        return *reinterpret_cast<const DWORD*>(static_cast<const Byte*>(bits.bmBits) + y * bits.bmWidthBytes + x * 4) & 0x00FFFFFF;
    };
    // The renderer may round a channel by one.
    auto near = [](DWORD a, DWORD b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    // One pixel stands for ten printer dots. Pixel 90 is dot 900, within the fill from 700 to
    // 1100; 65 is dot 650, in the buffer but outside the fill; 30 is dot 300, before the buffer
    // begins at 600.
    EXPECT_PRED2(near, at(90, 90), 0x00FF0000u);  // 1,500 printer dots: inside the red square
    EXPECT_PRED2(near, at(65, 65), 0x00FFFFFFu);  // the buffer's white surroundings
    EXPECT_PRED2(near, at(30, 30), 0x00FFFFFFu);  // outside the buffer
    DeleteObject(page);
    fs::remove_all(dir);
}
