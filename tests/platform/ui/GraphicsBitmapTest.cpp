/*
 * Exercises bitmaps and pictures through their public calls: pixel memory, resizing, handle
 * ownership, file and resource loading, and the choice of a graphic class for a stream. Most tests
 * paint the same small image, send it through a conversion or a save and load, and compare pixels
 * or raw bytes afterwards. Input files come either from a bitmap that was just saved or from a
 * builder that writes header fields one at a time. The registered picture formats, the named
 * resources and the GDI object count outlive a single test, so a test that adds a format removes
 * it again and the handle test compares counts before and after.
 */
#include "platform/ui/Graphics.h"
#include "platform/rtl/Filer.h"
#include "platform/win/Png.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Builds bitmap files byte by byte, so the reader meets layouts this system never writes.
struct BmpBuilder {
    std::vector<Byte> bytes;
    // Fields are written low byte first, as the BMP format requires: 0x4D42 becomes 'B', 'M'.
    void U16(unsigned v) {
        bytes.push_back(Byte(v));
        bytes.push_back(Byte(v >> 8));
    }
    void U32(Cardinal v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(Byte(v >> (8 * i)));
    }
    void Raw(std::initializer_list<int> b) {
        for (int v : b) bytes.push_back(Byte(v));
    }
    // File and info headers; the palette (blue, green, red, 0) and pixels follow.
    static BmpBuilder Make(int width, int height, int bits, const std::vector<Cardinal>& palette,
                           const std::vector<Byte>& pixels, Cardinal compression = 0) {
        BmpBuilder b;
        // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
        // palette entry, so a palette of three puts them at 54 + 12 = 66.
        Cardinal off = 14 + 40 + Cardinal(palette.size()) * 4;
        b.U16(0x4D42);
        b.U32(off + Cardinal(pixels.size()));
        b.U32(0);
        b.U32(off);
        b.U32(40);
        b.U32(Cardinal(width));
        // A negative height, which marks rows stored top-down, wraps to its two's complement bit
        // pattern here.
        b.U32(Cardinal(height));
        b.U16(1);
        b.U16(bits);
        b.U32(compression);
        b.U32(Cardinal(pixels.size()));
        b.U32(0);
        b.U32(0);
        b.U32(Cardinal(palette.size()));
        b.U32(0);
        for (Cardinal c : palette) b.U32(c);
        b.bytes.insert(b.bytes.end(), pixels.begin(), pixels.end());
        return b;
    }
};

TBytesStream StreamOf(const std::vector<Byte>& bytes) { return TBytesStream(bytes); }

// Takes the digits in pairs. A single digit left over at the end is dropped, and a pair that does
// not start with a hex digit makes std::stoi throw.
std::vector<Byte> FromHex(const char* hex) {
    std::vector<Byte> bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2) bytes.push_back(Byte(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

TColor PixelAt(TBitmap& b, int x, int y) { return b.Canvas()->Pixels(x, y); }

// A 3 x 2 bitmap with a distinct colour in every pixel.
void Paint3x2(TBitmap& b) {
    // A TColor holds blue in the high byte and red in the low one, so 0x123456 is blue 0x12, green
    // 0x34, red 0x56. Its three different parts reveal swapped channels, which the pure colours
    // alone could miss.
    static const TColor colors[2][3] = {{clRed, clLime, clBlue}, {clYellow, clNavy, TColor(0x123456)}};
    b.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) b.Canvas()->SetPixels(x, y, colors[y][x]);
}

// Only the first Size() bytes are taken, so spare capacity in the stream's buffer cannot enter a
// comparison.
std::vector<Byte> Saved(TBitmap& b) {
    TBytesStream s;
    b.SaveToStream(&s);
    return std::vector<Byte>(s.Bytes().begin(), s.Bytes().begin() + s.Size());
}

TEST(BitmapScanLineTest, RowsCountFromTheTopOverBottomUpMemory) {
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        Paint3x2(b);
        int bytes = format == pf32bit ? 4 : 3;
        auto* top = static_cast<Byte*>(b.ScanLine(0));
        auto* bottom = static_cast<Byte*>(b.ScanLine(1));
        // Rows are padded to four bytes. Three pixels need 72 bits at 24 bits each, (72 + 31) / 32
        // * 4 = 12 bytes, and 96 bits at 32, also 12.
        LONG stride = ((3 * bytes * 8 + 31) / 32) * 4;
        EXPECT_EQ(top - bottom, stride) << "the top row lies last in memory";
        EXPECT_EQ(top[0], 0x00);  // red: blue, green, red bytes
        EXPECT_EQ(top[2], 0xFF);
        EXPECT_EQ(bottom[2 * bytes + 0], 0x12);
        EXPECT_EQ(bottom[2 * bytes + 1], 0x34);
        EXPECT_EQ(bottom[2 * bytes + 2], 0x56);
        // Writing through a scan line is what the canvas then reads.
        top[bytes + 0] = 0xAB;
        // Bytes run blue, green, red, so AB CD EF reads back as TColor 0xABCDEF.
        top[bytes + 1] = 0xCD;
        top[bytes + 2] = 0xEF;
        EXPECT_EQ(PixelAt(b, 1, 0), TColor(0xABCDEF));
    }
}

TEST(BitmapScanLineTest, RowsOutsideTheBitmapRaiseRangeError) {
    TBitmap b(4, 3);
    TBitmap empty;
    // Has a width but no rows, so even row 0 is out of range.
    TBitmap flat(5, 0);
    // The extreme row numbers would overflow if the row were used in address arithmetic before its
    // range was checked.
    struct Case {
        TBitmap* bitmap;
        Integer row;
    } cases[] = {{&b, -1}, {&b, 3}, {&b, INT_MAX}, {&b, INT_MIN}, {&empty, 0}, {&flat, 0}};
    for (const auto& c : cases) {
        try {
            c.bitmap->ScanLine(c.row);
            ADD_FAILURE() << "row " << c.row;
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.Message(), u"Scan line index out of range");
        }
    }
    // The last valid row of three, to pin the upper bound from the inside.
    EXPECT_NO_THROW(b.ScanLine(2));
}

TEST(BitmapTest, SizeAndFormatChangesKeepThePixels) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    // Without a size there is no GDI bitmap behind the object, and the format is still the device
    // default.
    EXPECT_EQ(b.Handle(), nullptr);
    EXPECT_EQ(b.PixelFormat(), pfDevice);
    b.SetPixelFormat(pf24bit);
    Paint3x2(b);
    // Growing must copy the old pixels into the new bitmap's top left corner; (2, 1) was the last
    // painted pixel and (4, 3) lies in the added area.
    b.SetSize(5, 4);
    EXPECT_EQ(PixelAt(b, 2, 1), TColor(0x123456));
    EXPECT_EQ(PixelAt(b, 4, 3), clWhite) << "new pixels take the brush colour";
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(PixelAt(b, 0, 0), clRed);
    b.SetPixelFormat(pf8bit);
    EXPECT_EQ(b.PixelFormat(), pf24bit) << "palette formats are kept as 24 bits";
    EXPECT_EQ(PixelAt(b, 1, 1), clNavy);
    BITMAP info;
    // Asks GDI for the depth of the real bitmap, so the reported format cannot differ from what is
    // stored.
    ASSERT_GT(GetObject(b.Handle(), sizeof info, &info), 0);
    EXPECT_EQ(info.bmBitsPixel, 24);

    // A negative size is refused before anything changes, which is why the width is still 5
    // afterwards.
    EXPECT_THROW(b.SetSize(-1, 4), EInvalidGraphic);
    EXPECT_THROW(b.SetWidth(-5), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 5);
    // Zero, unlike a negative size, is accepted and lets go of the handle.
    b.SetHeight(0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Handle(), nullptr);
}

TEST(BitmapTest, AssignMakesAnIndependentCopy) {
    TBitmap source;
    source.SetPixelFormat(pf32bit);
    Paint3x2(source);
    source.SetTransparent(true);
    source.SetTransparentColor(clLime);
    TBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_EQ(copy.PixelFormat(), pf32bit);
    EXPECT_TRUE(copy.Transparent());
    EXPECT_EQ(copy.TransparentColor(), clLime);
    // Different handles alone do not prove separate pixels, so the copy is then drawn on and the
    // source checked for its old colour.
    EXPECT_NE(copy.Handle(), source.Handle());
    copy.Canvas()->SetPixels(0, 0, clBlack);
    EXPECT_EQ(PixelAt(source, 0, 0), clRed);
    EXPECT_EQ(PixelAt(copy, 2, 1), TColor(0x123456));
    // Assigning null empties the bitmap instead of raising an error.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST(BitmapTest, HandlesCanBeTakenAndGivenAway) {
    // The inner block destroys the bitmap before the count is taken again, so any GDI object still
    // alive at that point shows up as a difference.
    std::size_t objects = GdiObjectCount();
    {
        TBitmap b(4, 4);
        b.Canvas()->FillRect(Rect(0, 0, 1, 1));
        HBITMAP released = b.ReleaseHandle();
        EXPECT_NE(released, nullptr);
        // After the release the bitmap carries on with another handle of the same size.
        EXPECT_NE(b.Handle(), released);
        EXPECT_EQ(b.Width(), 4);
        // A released handle belongs to the caller. Without this call the final count would be one
        // too high.
        DeleteObject(released);

        BITMAPINFO info;
        info.bmiHeader.biWidth = 7;
        info.bmiHeader.biHeight = -5;  // top-down
        info.bmiHeader.biBitCount = 32;
        HBITMAP external = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        // The bitmap now owns this handle: the test does not delete it, yet the count at the end
        // must match.
        b.SetHandle(external);
        EXPECT_EQ(b.Width(), 7);
        EXPECT_EQ(b.Height(), 5);
        EXPECT_EQ(b.PixelFormat(), pf32bit);
        b.Canvas()->SetPixels(0, 0, clRed);
        EXPECT_EQ(static_cast<Byte*>(b.ScanLine(0))[2], 0xFF) << "row 0 is the top row in either layout";
        // In a top-down bitmap row 0 has the lowest address, the reverse of the bitmaps created by
        // SetSize.
        EXPECT_LT(b.ScanLine(0), b.ScanLine(1));
        // A valid GDI handle of the wrong kind must be refused too, not only a null or stale one.
        EXPECT_THROW(b.SetHandle(reinterpret_cast<HBITMAP>(GetStockObject(BLACK_PEN))), EInvalidGraphic);
    }
    EXPECT_EQ(GdiObjectCount(), objects);
}

TEST(BitmapFileTest, RoundTripsKeepEveryPixel) {
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        Paint3x2(b);
        // Byte 3 of a 32-bit pixel is its alpha, here in the first pixel of the bottom row. Colour
        // comparisons ignore it, so the raw bytes are compared below.
        if (format == pf32bit) static_cast<Byte*>(b.ScanLine(1))[3] = 0x7F;  // alpha survives
        auto file = Saved(b);
        int bits = format == pf32bit ? 32 : 24;
        LONG stride = ((3 * bits + 31) / 32) * 4;
        // Both depths give a 12-byte stride, so the file is 54 + 2 * 12 = 78 bytes long.
        ASSERT_EQ(file.size(), std::size_t(54 + 2 * stride));
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        // Byte 10 starts the offset of the pixels, and byte 28 (14 + 14) starts the bit count.
        EXPECT_EQ(file[10], 54);
        EXPECT_EQ(file[28], bits);
        // Bottom-up: the file's first pixel is the bottom row's yellow, not the top row's red.
        EXPECT_EQ(file[54 + 0], 0x00);
        EXPECT_EQ(file[54 + 1], 0xFF);
        EXPECT_EQ(file[54 + 2], 0xFF);

        auto stream = StreamOf(file);
        TBitmap loaded;
        loaded.LoadFromStream(&stream);
        // The reader must stop exactly at the end of the file's data, because other values may
        // follow it in the same stream.
        EXPECT_EQ(stream.Position(), Int64(file.size()));
        EXPECT_EQ(loaded.PixelFormat(), format);
        ASSERT_EQ(loaded.Width(), 3);
        ASSERT_EQ(loaded.Height(), 2);
        // Compares 9 or 12 bytes of each row, leaving out the padding of the 24-bit rows.
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(std::memcmp(loaded.ScanLine(y), b.ScanLine(y), 3 * (bits / 8)), 0) << "row " << y;
        // Saving again must give the same bytes, headers and row padding included.
        EXPECT_EQ(Saved(loaded), file);
    }
}

TEST(BitmapFileTest, FilesAndFormDataRoundTrip) {
    TBitmap b;
    Paint3x2(b);
    // The process id keeps test runs that happen at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("qv-ui-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    String path = (dir / "image.bmp").u16string();
    b.SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(PixelAt(*picture.Bitmap(), 2, 1), TColor(0x123456));
    std::filesystem::remove_all(dir);

    // The form-file value: two bitmaps one after the other in one stream.
    struct TFormBitmap : TBitmap {
        using TBitmap::ReadData;
        using TBitmap::WriteData;
    };
    // The derived type's using declarations make ReadData and WriteData callable from the test.
    TFormBitmap first, second, readFirst, readSecond;
    first.Assign(&b);
    second.SetSize(2, 2);
    TBytesStream data;
    first.WriteData(&data);
    second.WriteData(&data);
    data.SetPosition(0);
    Integer count = 0;
    // Each value starts with a four-byte length that counts the bitmap file after it, not itself.
    // The stream is then rewound so that ReadData meets the length again.
    data.ReadBuffer(&count, 4);
    EXPECT_EQ(count, Integer(Saved(b).size()));
    data.SetPosition(0);
    readFirst.ReadData(&data);
    // This works only if the first read consumed its own length and data and nothing more.
    readSecond.ReadData(&data);
    EXPECT_EQ(data.Position(), data.Size());
    EXPECT_EQ(PixelAt(readFirst, 1, 1), clNavy);
    EXPECT_EQ(readSecond.Width(), 2);

    // Through the form writer and reader, as a bitmap property of a form is stored.
    TBytesStream form;
    {
        // The writer lives in its own block so that anything it still buffers reaches the stream
        // before the stream is rewound.
        TWriter writer(&form);
        writer.WriteProperties(&b);
    }
    form.SetPosition(0);
    TBitmap fromForm;
    {
        TReader reader(&form);
        while (!reader.EndOfList()) reader.ReadProperty(&fromForm);
        // The loop stops in front of the end marker, and this call consumes it.
        reader.ReadListEnd();
    }
    EXPECT_EQ(fromForm.Width(), 3);
    EXPECT_EQ(PixelAt(fromForm, 2, 1), TColor(0x123456));
    // An empty bitmap stores nothing.
    TBytesStream nothing;
    {
        TWriter writer(&nothing);
        TBitmap empty;
        writer.WriteProperties(&empty);
    }
    EXPECT_EQ(nothing.Size(), 1) << "only the end of the list";
}

TEST(BitmapFileTest, PaletteAndOtherLayoutsAreRead) {
    // 1 bit, 3 x 2: rows bottom-up, each padded to four bytes. Top row 1 0 1, bottom row 0 1 1.
    auto mono = BmpBuilder::Make(3, 2, 1, {0x000000, 0xFFFFFF}, {0x60, 0, 0, 0, 0xA0, 0, 0, 0});
    // 4 bits: palette of three (index 3 is past it and reads black). Palette entries read
    // 0x00RRGGBB.
    auto nibble = BmpBuilder::Make(3, 2, 4, {0x0000FF, 0x00FF00, 0xFF0000}, {0x12, 0x30, 0, 0, 0x01, 0x20, 0, 0});
    // 8 bits, top-down (negative height).
    auto byte = BmpBuilder::Make(3, -2, 8, {0x112233, 0x445566}, {0, 1, 0, 0, 1, 1, 0, 0});
    // 16 bits, 5-5-5.
    auto word = BmpBuilder::Make(3, 2, 16, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0});
    // Expected colours worked out by hand. Mono 0x60 is binary 011 then padding, so the bottom row
    // is black, white, white. The nibbles 1, 2, 3 of 0x12 0x30 pick lime, red and the missing
    // entry. The 8-bit entry 0x112233 is red 0x11, green 0x22, blue 0x33, which as a TColor is
    // 0x332211. The words 0x7C00, 0x03E0 and 0x001F are full red, green and blue, and a full
    // five-bit channel must widen to 255 to equal these constants.
    struct Case {
        const char* name;
        BmpBuilder* file;
        TColor top[3], bottom[3];
    } cases[] = {
        {"1 bit", &mono, {clWhite, clBlack, clWhite}, {clBlack, clWhite, clWhite}},
        {"4 bits", &nibble, {clBlue, clLime, clRed}, {clLime, clRed, clBlack}},
        {"8 bits top-down", &byte, {0x332211, 0x665544, 0x332211}, {0x665544, 0x665544, 0x332211}},
        {"16 bits", &word, {clWhite, clBlack, clBlack}, {clRed, clLime, clBlue}},
    };
    for (auto& c : cases) {
        auto stream = StreamOf(c.file->bytes);
        TBitmap b;
        b.LoadFromStream(&stream);
        ASSERT_EQ(b.Width(), 3) << c.name;
        ASSERT_EQ(b.Height(), 2) << c.name;
        // Depths of 16 bits and below are all widened to 24 bits on loading.
        EXPECT_EQ(b.PixelFormat(), pf24bit) << c.name;
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(PixelAt(b, x, 0), c.top[x]) << c.name << " top " << x;
            EXPECT_EQ(PixelAt(b, x, 1), c.bottom[x]) << c.name << " bottom " << x;
        }
    }
}

TEST(BitmapFileTest, ResourcesHoldTheFileWithoutItsHeader) {
    TBitmap b;
    Paint3x2(b);
    auto file = Saved(b);
    // Skipping 14 bytes drops the file header and with it the pixel offset, so the loader has to
    // work out where the pixels start from the info header and the palette size.
    RegisterResource(u"QV_TEST_GLYPH", RT_BITMAP, TBytes(file.begin() + 14, file.end()));
    TBitmap loaded;
    // Resource names are matched without regard to case: the name was registered in capitals.
    loaded.LoadFromResourceName(0, u"qv_test_glyph");
    EXPECT_EQ(PixelAt(loaded, 2, 1), TColor(0x123456));
    EXPECT_THROW(loaded.LoadFromResourceName(0, u"QV_NO_SUCH_BITMAP"), EResNotFound);

    // A 24-bit bitmap may carry an advisory colour table; the pixels come after it.
    auto advised = BmpBuilder::Make(1, 1, 24, {0x00FF00}, {0x11, 0x22, 0x33, 0}).bytes;
    // With one palette entry the pixels start at 40 + 4 = 44 in the resource. A loader that
    // ignored the table would take the entry itself for the pixel and show lime.
    RegisterResource(u"QV_TEST_ADVISED", RT_BITMAP, TBytes(advised.begin() + 14, advised.end()));
    loaded.LoadFromResourceName(0, u"QV_TEST_ADVISED");
    EXPECT_EQ(PixelAt(loaded, 0, 0), TColor(0x112233));
    // The same data as a whole file, where the header gives the pixel offset, 58, directly.
    auto stream = StreamOf(advised);
    loaded.LoadFromStream(&stream);
    EXPECT_EQ(PixelAt(loaded, 0, 0), TColor(0x112233));
}

TEST(BitmapFileTest, CorruptFilesAreRejectedAndLeaveTheBitmapAlone) {
    // A 24-bit row of two pixels takes 6 bytes, padded to 8, so two rows need 16 bytes of pixels.
    auto good = BmpBuilder::Make(2, 2, 24, {}, std::vector<Byte>(16, 0x40)).bytes;
    // Returns a copy of the good file with bytes overwritten from the given offset on, so each
    // such case differs from a valid file in one place.
    auto with = [&](std::size_t at, std::initializer_list<int> values) {
        auto b = good;
        for (int v : values) b[at++] = Byte(v);
        return b;
    };
    // Offsets used below: 10 pixel offset, 14 info header size, 18 width followed by height, 26
    // planes, 28 bit count, 30 compression. The huge size is 65535 by 65535, about 12 GB of
    // pixels, which has to be checked against the data present. An 8-bit pixel can address 256
    // colours, hence the palette of 257.
    struct Case {
        const char* name;
        std::vector<Byte> bytes;
    } cases[] = {
        {"empty", {}},
        {"signature", with(0, {'X', 'M'})},
        {"truncated pixels", std::vector<Byte>(good.begin(), good.end() - 1)},
        {"truncated header", std::vector<Byte>(good.begin(), good.begin() + 30)},
        {"header size", with(14, {8, 0, 0, 0})},
        {"huge header size", with(14, {0, 0, 0, 0x40})},
        {"bit count", with(28, {7, 0})},
        {"planes", with(26, {2, 0})},
        {"run-length", with(30, {1, 0, 0, 0})},
        {"unknown compression", with(30, {9, 0, 0, 0})},
        {"negative width", with(18, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"huge size, little data", with(18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0})},
        {"pixels before the headers", with(10, {20, 0, 0, 0})},
        {"pixels past the end", with(10, {0xFF, 0xFF, 0, 0})},
        {"palette too large", BmpBuilder::Make(1, 1, 8, std::vector<Cardinal>(257, 0), {0, 0, 0, 0}).bytes},
        // Row size times height past what 64 bits hold.
        {"width and height near 2^31",
         FromHex("424d36000000000000003600000028000000ffffff7fffffff7f01002000000000000000000000000000000000000000000000000000")},
        // No pixels to read, but rows too long to write back.
        {"width of 2^26 and no rows",
         FromHex("424d36000000000000003600000028000000000000040000000001002000000000000000000000000000000000000000000000000000")},
    };
    for (auto& c : cases) {
        TBitmap b;
        // The bitmap holds an image beforehand, so a load that clears or resizes it before the
        // checks are complete is caught below.
        Paint3x2(b);
        auto stream = StreamOf(c.bytes);
        try {
            b.LoadFromStream(&stream);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), u"Bitmap image is not valid") << c.name;
        }
        EXPECT_EQ(b.Width(), 3) << c.name;
        EXPECT_EQ(PixelAt(b, 2, 1), TColor(0x123456)) << c.name;
    }
}

TEST(BitmapFileTest, TheWidestRowThatFitsTheFormatSurvivesARoundTrip) {
    // The largest width for which width * 32 + 31 still fits an int: 67108863, or 2^26 - 1, where
    // the sum is exactly INT_MAX. One pixel more is the rejected case in the test above.
    const int widest = (INT_MAX - 31) / 32;
    // Zero rows keep the file at its 54 header bytes, so the row limit is tested without
    // allocating a huge image.
    auto file = BmpBuilder::Make(widest, 0, 32, {}, {}).bytes;
    auto stream = StreamOf(file);
    TBitmap b;
    b.LoadFromStream(&stream);
    EXPECT_EQ(b.Width(), widest);
    EXPECT_EQ(b.Height(), 0);
    auto saved = StreamOf(Saved(b));
    TBitmap again;
    again.LoadFromStream(&saved);
    EXPECT_EQ(again.Width(), widest);
}

// A graphic of another kind, registered for an extension as libraries register theirs.
class TTestGraphic : public TGraphic {
    QV_CLASS(TTestGraphic, TGraphic)
    bool Empty() override { return size_ == 0; }
    Integer Width() override { return size_; }
    // One number serves as both width and height, so the graphic is square and setting either side
    // changes both.
    Integer Height() override { return size_; }
    void SetWidth(Integer Value) override { size_ = Value; }
    void SetHeight(Integer Value) override { size_ = Value; }
    void LoadFromStream(TStream* Stream) override {
        // Eight signature bytes followed by one byte for the size. The signature is read but not
        // checked, since the picture has already chosen the class by it.
        Byte head[9];
        Stream->ReadBuffer(head, sizeof head);
        size_ = head[8];
    }
    void SaveToStream(TStream*) override {}

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override {
        // A solid colour makes it visible in a bitmap's pixels that Draw was called and how far it
        // reached.
        ACanvas->Brush()->SetColor(clPurple);
        ACanvas->FillRect(Rect);
    }

private:
    Integer size_ = 0;
};

TEST(PictureTest, StreamsAreReadByTheirSignature) {
    TPicture picture;
    int changes = 0;
    picture.SetOnChange([&](TObject*) { ++changes; });

    // The PNG signature and a size byte of 3, enough for the test graphic but not for a real PNG.
    std::vector<Byte> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 3};
    auto brokenPng = StreamOf(png);
    // With no class registered for PNG the stream is decoded as a real image and fails, while the
    // junk bytes below match no known signature at all.
    EXPECT_THROW(picture.LoadFromStream(&brokenPng), EInvalidGraphic);
    auto junk = StreamOf({1, 2, 3});
    try {
        picture.LoadFromStream(&junk);
        FAIL() << "accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), u"Invalid graphic format");
    }
    // Failed loads leave the picture without a graphic and do not report a change.
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(changes, 0);

    TPicture::RegisterFileFormat(u".PNG", u"Test images", TTestGraphic::StaticClass());
    // The lookup ignores case and the leading dot given at registration.
    EXPECT_EQ(TPicture::FindFileFormat(u"png"), TTestGraphic::StaticClass());
    // A fresh stream is needed, as the failed load may have moved the position of the first one.
    auto pngStream = StreamOf(png);
    picture.LoadFromStream(&pngStream);
    ASSERT_NE(dynamic_cast<TTestGraphic*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(changes, 1);

    // Another graphic drawn into a bitmap when the bitmap is assigned from it.
    TBitmap drawn;
    // The bitmap takes the graphic's size and has it draw itself. Pixel (2, 2) is the far corner
    // of 3 x 3, so the fill covered the whole area.
    drawn.Assign(picture.Graphic());
    EXPECT_EQ(drawn.Width(), 3);
    EXPECT_EQ(PixelAt(drawn, 2, 2), clPurple);

    // Asking for the bitmap replaces a graphic of another kind.
    TBitmap* bitmap = picture.Bitmap();
    // The old graphic is discarded, not converted, so the new bitmap starts empty.
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_EQ(picture.Graphic(), bitmap);
    bitmap->SetSize(2, 2);
    // One change came from the load; replacing the graphic and resizing the bitmap must add at
    // least two more.
    EXPECT_GE(changes, 3) << "changes of the graphic reach the picture";

    // Registration is shared by all pictures in the process. Left in place, it would make the next
    // PNG test load this class instead of a bitmap.
    TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
    EXPECT_EQ(TPicture::FindFileFormat(u"png"), nullptr);
    EXPECT_EQ(TPicture::FindFileFormat(u"BMP"), TBitmap::StaticClass());
}

TEST(PictureTest, PngWithoutARegisteredClassBecomesA32BitBitmap) {
    TBitmap source;
    source.SetPixelFormat(pf32bit);
    Paint3x2(source);
    // Gives each pixel its own alpha, from 0 at the top left to 200 at the bottom right.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) static_cast<Byte*>(source.ScanLine(y))[4 * x + 3] = Byte(40 * (x + 3 * y));
    std::vector<Byte> png = SavePngToMemory(source.Handle(), true);
    auto stream = StreamOf(png);
    TPicture picture;
    picture.LoadFromStream(&stream);
    auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
    ASSERT_EQ(bitmap->Width(), 3);
    // Twelve bytes are three whole pixels, so the alpha values are compared along with the
    // colours.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(bitmap->ScanLine(y), source.ScanLine(y), 12), 0) << "row " << y;
}

TEST(PictureTest, FilesOfUnknownKindsNameTheirExtension) {
    auto dir = std::filesystem::temp_directory_path() / ("qv-ui-pic-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    String path = (dir / "notes.xyz").u16string();
    {
        // The block closes the file before the picture opens it.
        TFileStream f(path, fmCreate);
        f.WriteBuffer("hello", 5);
    }
    TPicture picture;
    try {
        picture.LoadFromFile(path);
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), u"Unknown picture file extension (.xyz)");
    }
    std::filesystem::remove_all(dir);

    // Assigning copies the graphic.
    TBitmap source;
    Paint3x2(source);
    // The picture is declared before the source and so outlives it. Holding its own copy, it is
    // not left with a pointer to a destroyed bitmap.
    picture.SetGraphic(&source);
    ASSERT_NE(picture.Graphic(), &source);
    TPicture other;
    other.Assign(&picture);
    EXPECT_EQ(PixelAt(*other.Bitmap(), 0, 0), clRed);
    TBitmap target;
    // A bitmap can also be assigned from a picture, in which case it takes the image of the
    // picture's graphic.
    target.Assign(&other);
    EXPECT_EQ(target.Width(), 3);
}

}  // namespace

TEST(BitmapTest, ADormantBitmapGivesUpItsContextAndKeepsItsPixels) {
    TBitmap bitmap(4, 4);
    bitmap.Canvas()->SetPixels(1, 2, clRed);
    // Drawing has made the canvas allocate a device context, without which the Dormant call would
    // have nothing to release.
    ASSERT_TRUE(bitmap.Canvas()->HandleAllocated());
    bitmap.Dormant();
    EXPECT_FALSE(bitmap.Canvas()->HandleAllocated());
    // Reading a pixel needs a context again, so this also checks that one is created on demand and
    // that the red pixel was not lost with the old one.
    EXPECT_EQ(bitmap.Canvas()->Pixels(1, 2), clRed) << "drawn on again with a new context";
    // A canvas locked for drawing keeps its context.
    bitmap.Canvas()->Lock();
    // Dormant must skip a locked canvas, since whoever holds the lock may still be using the
    // context's handle.
    bitmap.Dormant();
    EXPECT_TRUE(bitmap.Canvas()->HandleAllocated());
    bitmap.Canvas()->Unlock();
}
