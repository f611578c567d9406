/*
 * Builds icon files in memory byte by byte and checks how TIcon reads them, picks an entry by
 * size, draws, saves, copies and rejects them. Helpers make one BMP-style or PNG image, a further
 * helper puts the directory in front, and two more pass bytes in and out of a graphic through
 * memory streams. Because the input is written here and not by TIcon's own saving code, reading is
 * checked against the file format itself. Two colour orders are in play: icon pixels are
 * 0xAARRGGBB, while pixels read from a canvas are COLORREF values with red lowest.
 */
#include "platform/ui/Graphics.h"
#include "platform/win/Png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Low byte first, as icon files store numbers: 300, or 0x012C, becomes 2C 01. Higher bits are cut
// off.
void Put16(std::vector<Byte>& out, unsigned v) {
    out.push_back(Byte(v));
    out.push_back(Byte(v >> 8));
}
void Put32(std::vector<Byte>& out, Cardinal v) {
    for (int i = 0; i < 4; ++i) out.push_back(Byte(v >> (8 * i)));
}

// One image of an icon file as the file stores it.
struct Image {
    // These go into the directory entry; the image data carries its own width, height and depth,
    // and the corruption cases make the two disagree.
    int width = 0, height = 0, bits = 0;  // what the directory says
    std::vector<Byte> data;
};

// A BMP-style entry built byte by byte: `values` are palette indexes for 1, 4 and 8 bits and
// 0xAARRGGBB for 24 and 32 bits, rows top-down; in `mask` rows an 'x' sets the AND bit.
Image Dib(int width, int height, int bits, const std::vector<Cardinal>& palette, const std::vector<Cardinal>& values,
          const std::vector<std::string>& mask) {
    Image image{width, height, bits, {}};
    auto& d = image.data;
    Put32(d, 40);
    Put32(d, Cardinal(width));
    // The header counts the colour rows and the mask rows together, so a picture of height 2 is
    // stored as 4.
    Put32(d, Cardinal(height * 2));
    Put16(d, 1);
    Put16(d, bits);
    // The remaining six header fields. The fifth is the number of palette colours; the others,
    // compression among them, stay zero.
    for (int i = 0; i < 6; ++i) Put32(d, i == 4 ? Cardinal(palette.size()) : 0);
    for (Cardinal c : palette) Put32(d, c);
    // Rows are padded to whole 32-bit units. Three pixels of 24 bits are 72 bits, so (72 + 31) /
    // 32 = 3 units or 12 bytes; the mask row of the same image takes 4 bytes.
    int stride = ((width * bits + 31) / 32) * 4, maskStride = ((width + 31) / 32) * 4;
    // The file holds the bottom row first, while the values given here start at the top.
    for (int y = height - 1; y >= 0; --y) {
        std::vector<Byte> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            Cardinal v = values[y * width + x];
            // Small indexes are packed from the high bits down: at 4 bits, pixel 0 is shifted by 4
            // and pixel 1 by 0 within the same byte. Deeper pixels are written as blue, green, red
            // and, at 32 bits, alpha, so a 24-bit entry loses the top byte.
            if (bits <= 8) row[(x * bits) / 8] |= Byte(v << (8 - bits - (x * bits) % 8));
            else
                for (int b = 0; b < bits / 8; ++b) row[x * (bits / 8) + b] = Byte(v >> (8 * b));
        }
        d.insert(d.end(), row.begin(), row.end());
    }
    // The mask follows the colour rows, also bottom row first, with the leftmost pixel in bit
    // 0x80.
    for (int y = height - 1; y >= 0; --y) {
        std::vector<Byte> row(maskStride, 0);
        for (int x = 0; x < width; ++x)
            if (mask[y][x] == 'x') row[x / 8] |= Byte(0x80 >> (x % 8));
        d.insert(d.end(), row.begin(), row.end());
    }
    return image;
}

// A PNG entry with straight alpha, pixels 0xAARRGGBB top-down.
Image Png(int width, int height, const std::vector<Cardinal>& pixels) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, matching the order of the pixel list.
    info.bmiHeader.biHeight = -height;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    // Goes to the surface object behind the handle, so that SetPixel stores the full value
    // including its alpha byte.
    auto surface = GdiFind<TGdiBitmap>(bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface->SetPixel(x, y, pixels[y * width + x]);
    // The entry is the PNG stream itself, with no bitmap header and no separate mask.
    Image image{width, height, 32, SavePngToMemory(bitmap, true)};
    DeleteObject(bitmap);
    return image;
}

// The icon file: directory, entries and then the images in order.
std::vector<Byte> IconFile(const std::vector<Image>& images) {
    std::vector<Byte> out;
    // The six-byte directory header: a reserved zero, type 1 for icons, and the number of entries.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, unsigned(images.size()));
    // Image data starts behind the header and sixteen bytes per entry: 22 for one image, 38 for
    // two. Each entry then moves the offset on by its own size, so the data below must be appended
    // in the same order.
    Cardinal offset = 6 + 16 * Cardinal(images.size());
    for (auto& image : images) {
        // Sizes have one byte each here, so a 1025-pixel image is listed with width 1 and its true
        // width stands only in the image data.
        out.push_back(Byte(image.width));
        out.push_back(Byte(image.height));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, image.bits);
        Put32(out, Cardinal(image.data.size()));
        Put32(out, offset);
        offset += Cardinal(image.data.size());
    }
    for (auto& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

void Load(TGraphic& graphic, const std::vector<Byte>& bytes) {
    // The stream is gone when this returns, so a graphic that wants to pick another entry later
    // must have kept the file's contents.
    TBytesStream stream(bytes);
    graphic.LoadFromStream(&stream);
}

std::vector<Byte> Saved(TGraphic& graphic) {
    TBytesStream stream;
    graphic.SaveToStream(&stream);
    // Cuts the buffer at the stream's size, whatever the length of the buffer itself.
    return std::vector<Byte>(stream.Bytes().begin(), stream.Bytes().begin() + stream.Size());
}

// A solid-coloured square 8-bit entry of the given size, for telling entries apart.
Image Square(int size, Cardinal rgb) {
    // Every pixel uses palette index 0 and no mask bit is set, so each pixel reads back as the
    // given colour with alpha 0xFF.
    return Dib(size, size, 8, {rgb}, std::vector<Cardinal>(size * size, 0), std::vector<std::string>(size, std::string(size, '.')));
}

// 3 x 2 images: the width makes rows that need padding in every depth.
const std::vector<std::string> Mask3x2 = {"x..", "..x"};

TEST(IconFileTest, BmpEntriesOfEveryDepthAreRead) {
    // Six different colours, so that a swapped row, column or colour byte shows up as a wrong
    // pixel.
    const std::vector<Cardinal> rgb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00, 0x00123456, 0x00FFFFFF};
    struct Case {
        const char* name;
        Image image;
        std::vector<Cardinal> expected;  // colours, before the mask decides the alpha
    };
    // In the 8-bit case index 200 lies beyond the three palette colours and must read as black.
    // The 32-bit case has a zero top byte in every pixel, which counts as having no alpha, so its
    // transparency comes from the mask like that of the other depths.
    const Case cases[] = {
        {"1 bit", Dib(3, 2, 1, {0x000000, 0xFFFFFF}, {1, 0, 1, 0, 1, 1}, Mask3x2),
         {0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}},
        {"4 bits", Dib(3, 2, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x123456, 0xFFFFFF}, {0, 1, 2, 3, 4, 5}, Mask3x2),
         rgb},
        {"8 bits, a short palette", Dib(3, 2, 8, {0xFF0000, 0x00FF00, 0x0000FF}, {2, 1, 0, 2, 200, 1}, Mask3x2),
         {0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF, 0, 0x00FF00}},
        {"24 bits", Dib(3, 2, 24, {}, rgb, Mask3x2), rgb},
        {"32 bits without alpha", Dib(3, 2, 32, {}, rgb, Mask3x2), rgb},
    };
    for (const auto& c : cases) {
        TIcon icon;
        Load(icon, IconFile({c.image}));
        ASSERT_EQ(icon.Width(), 3) << c.name;
        ASSERT_EQ(icon.Height(), 2) << c.name;
        EXPECT_FALSE(icon.HasAlpha()) << c.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The mask marks opposite corners, 0,0 and 2,1, so turning over just the rows or
                // just the columns would be noticed.
                bool masked = Mask3x2[y][x] == 'x';
                EXPECT_EQ(icon.MaskBit(x, y), masked) << c.name << " " << x << "," << y;
                // A masked pixel keeps its colour and gets alpha 0, the others get 0xFF. In the
                // 24-bit case pixel 0,0 reads 0x00FF0000 and pixel 1,0 reads 0xFF00FF00.
                EXPECT_EQ(icon.ImagePixel(x, y), c.expected[y * 3 + x] | (masked ? 0 : 0xFF000000u))
                    << c.name << " " << x << "," << y;
            }
    }

    // 32-bit pixels with alpha keep it, whatever the mask says.
    TIcon icon;
    // The mask covers 0,0 and 2,1, yet their alpha values 0xFF and 0x7F have to survive, while
    // MaskBit still reports what the file says.
    Load(icon, IconFile({Dib(3, 2, 32, {}, {0xFF0000FF, 0x80FFFFFF, 0, 0x01000000, 0xFF123456, 0x7F00FF00}, Mask3x2)}));
    EXPECT_TRUE(icon.HasAlpha());
    EXPECT_EQ(icon.ImagePixel(1, 0), 0x80FFFFFFu);
    EXPECT_EQ(icon.ImagePixel(2, 1), 0x7F00FF00u);
    EXPECT_TRUE(icon.MaskBit(0, 0));
    // Valid columns are 0 to 2, so 3 is the first one refused; a negative row is refused as well.
    EXPECT_THROW(icon.ImagePixel(3, 0), ERangeError);
    EXPECT_THROW(icon.MaskBit(0, -1), ERangeError);
}

TEST(IconFileTest, PngEntriesKeepTheirAlpha) {
    const std::vector<Cardinal> pixels = {0xFFFF0000, 0x00000000, 0x8000FF00, 0x400000FF};
    TIcon icon;
    Load(icon, IconFile({Png(2, 2, pixels)}));
    ASSERT_EQ(icon.Width(), 2);
    EXPECT_TRUE(icon.HasAlpha());
    // The values come back unscaled: half-transparent green still has its full 0xFF of green and
    // is not multiplied by its alpha.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(icon.ImagePixel(i % 2, i / 2), pixels[i]) << i;
    // There is no stored mask to ask, so the answer follows the alpha: 0 reads as masked, 0x80
    // does not.
    EXPECT_TRUE(icon.MaskBit(1, 0)) << "a clear pixel of a PNG entry reads as masked";
    EXPECT_FALSE(icon.MaskBit(0, 1));
}

TEST(IconFileTest, TheEntryNearestTheRequestedSizeIsPicked) {
    // The sizes are out of order and each has its own colour, so a pick by position would give the
    // wrong width or the wrong pixel.
    const auto file = IconFile({Square(16, 0x0000FF), Square(48, 0x00FF00), Square(32, 0xFF0000),
                                Png(24, 24, std::vector<Cardinal>(24 * 24, 0xFF123456))});
    struct Case {
        int width, height;
        int size;
        Cardinal color;
    };
    const Case cases[] = {
        {0, 0, 48, 0xFF00FF00},    // the largest by default
        {16, 16, 16, 0xFF0000FF},  // an exact match
        {17, 15, 16, 0xFF0000FF},
        {20, 20, 24, 0xFF123456},  // as near 16 as 24: the larger wins
        {30, 36, 32, 0xFFFF0000},
        {256, 256, 48, 0xFF00FF00},
    };
    for (const auto& c : cases) {
        TIcon icon;
        // The wish is stated before loading, while the icon is still empty, and has to be
        // remembered until a file arrives.
        icon.SetSize(c.width, c.height);
        Load(icon, file);
        // Counts the entries of the file and not just the one in use.
        EXPECT_EQ(icon.EntryCount(), 4);
        EXPECT_EQ(icon.Width(), c.size) << c.width << "x" << c.height;
        EXPECT_EQ(icon.ImagePixel(0, 0), c.color) << c.width << "x" << c.height;
    }
    // A loaded icon picks again from its file.
    TIcon icon;
    Load(icon, file);
    int changes = 0;
    icon.SetOnChange([&](TObject*) { ++changes; });
    icon.SetSize(16, 16);
    EXPECT_EQ(icon.Width(), 16);
    // One resize gives one notification, although the picture is picked anew.
    EXPECT_EQ(changes, 1);
    // The height asked for before, 16, stays. Adding the differences in width and height to 32 x
    // 16 gives 16 for each of the sizes 16, 24 and 32, and 48 for the largest, so the tie goes to
    // 32.
    icon.SetWidth(32);
    EXPECT_EQ(icon.Width(), 32) << "16, 24 and 32 pixels square lie as near to 32 x 16: the larger wins";
    EXPECT_THROW(icon.SetSize(-1, 4), EInvalidGraphic);
}

TEST(IconFileTest, SavingWritesOne32BitEntryThatReadsBackTheSame) {
    const std::vector<std::string> mask = {"x..", "...", "..x"};
    const std::vector<Image> sources = {
        Dib(3, 3, 8, {0x000000, 0xFF8000, 0x0080FF}, {0, 1, 2, 2, 1, 0, 1, 1, 0}, mask),
        Dib(3, 3, 32, {}, {0, 0x80FF0000, 0xFF00FF00, 0x10101010, 0xFFFFFFFF, 0x7F7F7F7F, 1, 2, 0xFE000000}, mask),
    };
    for (const auto& source : sources) {
        TIcon icon, copy;
        Load(icon, IconFile({Square(16, 0x00FF00), source}));
        // Loading took the 16-pixel square because it is the larger entry; this request brings in
        // the 3 x 3 source under test.
        icon.SetSize(3, 3);
        ASSERT_EQ(icon.Width(), 3);
        auto bytes = Saved(icon);
        // Stops the test before the fixed positions below are read from a buffer that is too
        // short.
        ASSERT_GE(bytes.size(), 6u + 16u + 40u);
        // Byte 4 is the low byte of the entry count. The first directory entry starts at byte 6
        // and keeps its bit depth six bytes further on, at byte 12.
        EXPECT_EQ(bytes[4], 1) << "one entry";
        EXPECT_EQ(bytes[12], 32) << "of 32 bits";
        // That is 6 + 16 + 40 + 36 + 12 = 110 bytes; each mask row of three bits is padded to four
        // bytes.
        EXPECT_EQ(bytes.size(), 6u + 16 + 40 + 3 * 3 * 4 + 3 * 4) << "colour rows and mask rows";
        Load(copy, bytes);
        EXPECT_EQ(copy.EntryCount(), 1);
        ASSERT_EQ(copy.Width(), 3);
        ASSERT_EQ(copy.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(copy.ImagePixel(x, y), icon.ImagePixel(x, y)) << x << "," << y;
                EXPECT_EQ(copy.MaskBit(x, y), icon.MaskBit(x, y)) << x << "," << y;
            }
        // Saving what was just read back must give the same bytes, so repeated loading and saving
        // does not change an icon.
        EXPECT_EQ(Saved(copy), bytes);
    }

    // An empty icon saves a directory without entries and reads back empty.
    TIcon empty, back;
    // Filled first, so that being empty at the end can only come from loading the file without
    // entries.
    Load(back, IconFile({Square(16, 0)}));
    auto bytes = Saved(empty);
    EXPECT_EQ(bytes, (std::vector<Byte>{0, 0, 1, 0, 0, 0}));
    Load(back, bytes);
    EXPECT_TRUE(back.Empty());
}

// A 32-bit blue canvas the icon is drawn on.
struct Backdrop {
    TBitmap bitmap;
    // Solid blue tells the outcomes apart: an untouched pixel stays blue, an inverted one turns
    // yellow, and icon colours replace it.
    explicit Backdrop(int width = 8, int height = 8) {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(width, height);
        bitmap.Canvas()->Brush()->SetColor(clBlue);
        bitmap.Canvas()->FillRect(Rect(0, 0, width, height));
    }
    // Drops the top byte so that the result compares equal to an RGB value.
    COLORREF At(int x, int y) { return GetPixel(bitmap.Canvas()->Handle(), x, y) & 0x00FFFFFF; }
};

TEST(IconDrawTest, MaskedAndClearPixelsKeepTheDestination) {
    // The 8-bit entry: red, green, black under the mask, and white under the mask (which
    // inverts what is below).
    const auto masked = IconFile({Dib(2, 2, 8, {0xFF0000, 0x00FF00, 0x000000, 0xFFFFFF}, {0, 1, 2, 3}, {"..", "xx"})});
    // The 32-bit entry: opaque red, clear, half-covering white and opaque green.
    const auto alpha = IconFile({Dib(2, 2, 32, {}, {0xFFFF0000, 0x00000000, 0x80FFFFFF, 0xFF00FF00}, {".x", ".."})});
    const auto png = IconFile({Png(2, 2, {0xFFFF0000, 0x00000000, 0x80FFFFFF, 0xFF00FF00})});

    TIcon icon;
    Load(icon, masked);
    Backdrop b;
    b.bitmap.Canvas()->Draw(1, 1, &icon);
    // The 2 x 2 icon lands on 1 to 2 both ways; the blue pixels at 0,0 and 3,3 show that nothing
    // outside was touched.
    EXPECT_EQ(b.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(b.At(2, 1), RGB(0, 255, 0));
    EXPECT_EQ(b.At(1, 2), RGB(0, 0, 255)) << "a masked black pixel leaves the destination";
    // The masked colour is combined with the destination by XOR: white turns blue 0, 0, 255 into
    // 255, 255, 0, while black changes nothing.
    EXPECT_EQ(b.At(2, 2), RGB(255, 255, 0)) << "a masked white pixel inverts it";
    EXPECT_EQ(b.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(b.At(3, 3), RGB(0, 0, 255));

    // Both files hold the same four pixels, so a BMP-style entry with alpha and a PNG entry must
    // draw alike.
    for (const auto* file : {&alpha, &png}) {
        Load(icon, *file);
        // A new backdrop for each draw keeps the pixels of one check out of the next.
        Backdrop d;
        d.bitmap.Canvas()->Draw(1, 1, &icon);
        EXPECT_EQ(d.At(1, 1), RGB(255, 0, 0));
        EXPECT_EQ(d.At(2, 1), RGB(0, 0, 255)) << "a clear pixel leaves the destination";
        // White at alpha 0x80 over blue gives about 255 * 128 / 255 = 128 in red and green. Blue
        // gets 128 from the icon and 127 from below, which is 255 again.
        COLORREF half = d.At(1, 2);
        EXPECT_NEAR(GetRValue(half), 128, 2);
        EXPECT_NEAR(GetGValue(half), 128, 2);
        EXPECT_EQ(GetBValue(half), 255);
        EXPECT_EQ(d.At(2, 2), RGB(0, 255, 0));
        EXPECT_EQ(d.At(3, 3), RGB(0, 0, 255));

        // Stretched to twice the size, and at half opacity.
        Backdrop s;
        // Each icon pixel becomes a 2 x 2 block: 1,1 still belongs to the red one, 3,0 to the
        // clear one and 3,3 to the green one.
        s.bitmap.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &icon);
        EXPECT_EQ(s.At(1, 1), RGB(255, 0, 0));
        EXPECT_EQ(s.At(3, 0), RGB(0, 0, 255));
        EXPECT_EQ(s.At(3, 3), RGB(0, 255, 0));
        Backdrop o;
        // The overall opacity scales the icon's own alpha: opaque red leaves 128 red over 127
        // blue, and a clear pixel stays clear.
        o.bitmap.Canvas()->Draw(0, 0, &icon, 128);
        EXPECT_NEAR(GetRValue(o.At(0, 0)), 128, 2);
        EXPECT_NEAR(GetBValue(o.At(0, 0)), 127, 2);
        EXPECT_EQ(o.At(1, 0), RGB(0, 0, 255));
    }

    // A mask icon at half opacity blends its kept pixels only.
    Load(icon, masked);
    Backdrop o;
    o.bitmap.Canvas()->Draw(0, 0, &icon, 128);
    EXPECT_NEAR(GetRValue(o.At(0, 0)), 128, 2);
    // The masked black pixel does not darken the blue, although opacity is in play.
    EXPECT_EQ(o.At(0, 1), RGB(0, 0, 255));
}

TEST(IconTest, AssignCopiesAndPicturesKnowIcons) {
    const auto file = IconFile({Square(16, 0x0000FF), Dib(2, 1, 24, {}, {0x00FF00, 0}, {".x"})});
    TIcon icon;
    // Chooses the small entry; without it the 16-pixel square would be taken as the larger one.
    icon.SetSize(2, 1);
    Load(icon, file);
    TIcon copy;
    copy.Assign(&icon);
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(copy.ImagePixel(0, 0), 0xFF00FF00u);
    // Works only if the whole file was copied along with the picked image, since the 16-pixel
    // entry was not in use.
    copy.SetSize(16, 16);
    EXPECT_EQ(copy.Width(), 16) << "the copy keeps the file to pick from";
    EXPECT_EQ(icon.Width(), 2) << "and is independent of its source";
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    TBitmap bitmap;
    // A bitmap cannot be turned into an icon, whereas the opposite direction below is supported.
    EXPECT_THROW(copy.Assign(&bitmap), EConvertError);

    // A bitmap takes an icon drawn on white.
    bitmap.Assign(&icon);
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), TColor(RGB(0, 255, 0)));
    // The source pixel is black but masked, so the white ground shows through.
    EXPECT_EQ(bitmap.Canvas()->Pixels(1, 0), TColor(RGB(255, 255, 255)));

    // Pictures recognise the directory and register the extension.
    EXPECT_EQ(TPicture::FindFileFormat(u".ICO"), TIcon::StaticClass());
    TPicture picture;
    TBytesStream stream(file);
    picture.LoadFromStream(&stream);
    ASSERT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
    // No size was requested from the picture, so it shows the largest entry of the file.
    EXPECT_EQ(picture.Width(), 16);

    // Files: saved by the icon, read back through the picture.
    auto dir = std::filesystem::temp_directory_path() / ("qv-icon-" + std::to_string(getpid()));
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    std::filesystem::create_directories(dir);
    String name = (dir / "saved.ico").u16string();
    icon.SaveToFile(name);
    picture.LoadFromFile(name);
    ASSERT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
    // Saving wrote just the entry in use, so the picture finds the 2 x 1 image and no 16-pixel one
    // to prefer.
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_EQ(static_cast<TIcon*>(picture.Graphic())->ImagePixel(0, 0), 0xFF00FF00u);
    std::filesystem::remove_all(dir);
}

TEST(IconFileTest, CorruptFilesAreRejectedAndLeaveTheIconAlone) {
    // One entry and one small image. Each case below damages a copy of this file, or of a similar
    // one, in a single respect.
    const auto good = IconFile({Dib(2, 2, 24, {}, {1, 2, 3, 4}, {"..", ".."})});
    // Overwrites bytes of a copy and leaves its length alone.
    auto with = [&](std::size_t at, std::vector<Byte> bytes) {
        auto b = good;
        for (std::size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
        return b;
    };
    auto le32 = [](Cardinal v) { return std::vector<Byte>{Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)}; };
    auto truncated = [&](std::size_t size) { return std::vector<Byte>(good.begin(), good.begin() + size); };
    // Positions of the directory entry and of the image header. Within the entry, the size is at 8
    // and the offset at 12; within the header, width is at 4, doubled height at 8, depth at 14 and
    // compression at 16.
    const std::size_t entry = 6, image = 22;
    auto bigPng = IconFile({Png(2, 2, {1, 2, 3, 4})});
    bigPng.resize(bigPng.size() - 10);
    // The directory is told the shorter size, so the cut has to be found in the PNG data and not
    // as an entry running past the end. Writing the low byte is enough while the entry stays below
    // 256 bytes.
    bigPng[entry + 8] = Byte(bigPng.size() - image);
    auto garbledPng = IconFile({Png(2, 2, {1, 2, 3, 4})});
    garbledPng[image + 20] ^= 0xFF;  // inside the header chunk, so its check fails
    auto widePalette = IconFile({Square(2, 0)});
    widePalette[image + 32] = 0x2C, widePalette[image + 33] = 0x01;  // 300 colours for 8 bits
    struct Case {
        const char* name;
        std::vector<Byte> bytes;
    };
    // Some values are chosen for their arithmetic. Size 0xFFFFFFF0 added to offset 22 gives 6 in
    // 32 bits and would look as if it fitted. A stored height of 1 halves to zero picture rows. A
    // count of 2 stretches the directory to byte 38, over the image that begins at 22. The
    // 1025-pixel PNG is listed with width 1, so the limit must be checked against the image
    // itself.
    const Case cases[] = {
        {"shorter than a directory", truncated(5)},
        {"a non-zero reserved word", with(0, {1})},
        {"a cursor's type", with(2, {2})},
        {"a huge count", with(4, {0xFF, 0xFF})},
        {"entries past the end", with(4, {2})},
        {"an entry of zero bytes", with(entry + 8, le32(0))},
        {"an offset past the end", with(entry + 12, le32(0x7FFFFFF0))},
        {"an offset inside the directory", with(entry + 12, le32(10))},
        {"a size past the end", with(entry + 8, le32(Cardinal(good.size())))},
        {"a size that wraps around", with(entry + 8, le32(0xFFFFFFF0))},
        {"image bytes cut short", truncated(good.size() - 1)},
        {"an image header too small", with(image, le32(12))},
        {"an image header past the entry", with(image, le32(4000))},
        {"a zero width", with(image + 4, le32(0))},
        {"a negative width", with(image + 4, le32(0xFFFFFFFE))},
        {"a zero height", with(image + 8, le32(1))},
        {"a huge width", with(image + 4, le32(0x7FFFFFFF))},
        {"a huge height", with(image + 8, le32(0x7FFFFFFE))},
        {"16 bits per pixel", with(image + 14, {16})},
        {"compressed pixels", with(image + 16, {1})},
        {"a palette larger than its depth", widePalette},
        {"a cut PNG", bigPng},
        {"a garbled PNG", garbledPng},
        {"a PNG wider than an icon may be", IconFile({Png(1025, 1, std::vector<Cardinal>(1025, 0xFF000000))})},
    };
    for (const auto& c : cases) {
        TIcon icon;
        // Gives the icon a known picture, so the checks after the failed load can tell whether it
        // was disturbed.
        Load(icon, IconFile({Square(4, 0x123456)}));
        // Written out instead of using EXPECT_THROW because the message has to match too.
        try {
            Load(icon, c.bytes);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), u"Icon image is not valid") << c.name;
        }
        EXPECT_EQ(icon.Width(), 4) << c.name;
        EXPECT_EQ(icon.ImagePixel(0, 0), 0xFF123456u) << c.name;
        // The same bytes through a picture, which first has to find out the format; here the
        // exception type alone is checked.
        TPicture picture;
        TBytesStream stream(c.bytes);
        if (c.bytes.size() >= 4) {
            EXPECT_THROW(picture.LoadFromStream(&stream), EInvalidGraphic) << c.name;
        }
    }
    // The good file reads, so each case fails by its own fault.
    TIcon icon;
    Load(icon, good);
    // The last of the four pixel values, made opaque because the mask has no bit set.
    EXPECT_EQ(icon.ImagePixel(1, 1), 0xFF000004u);
}

}  // namespace
