/*
 * Checks PNG saving and loading by sending a small bitmap through memory, files and a device
 * context and comparing pixel bytes. A fixture gives each test its own temporary folder and a
 * fresh 5 by 3 image, and removes both afterwards. The last test damages a valid PNG at chosen
 * offsets and expects each load to throw. It also compares the GDI object count before and after,
 * so a failed load that leaves a bitmap behind is caught.
 */
#include "platform/win/Png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A small 32-bit image with distinct colours and alpha values.
HBITMAP MakeImage(int width, int height, void** bits) {
    // The negative height makes the rows top-down, so pixel i sits at byte i * 4 in reading order.
    // Bytes run blue, green, red, alpha and wrap at 256: pixel 9 gets alpha 261 - 256 = 5. Pixel 0
    // has alpha 0 but red 255, so a codec that drops the colour of transparent pixels would fail
    // the round trip.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    auto* p = static_cast<Byte*>(*bits);
    for (int i = 0; i < width * height; ++i) {
        p[i * 4 + 0] = Byte(i * 7), p[i * 4 + 1] = Byte(i * 13), p[i * 4 + 2] = Byte(255 - i), p[i * 4 + 3] = Byte(i * 29);
    }
    return bmp;
}

// Copies the raw rows, which needs a DIB section because bmBits points at its pixels. At 32 bits a
// row has no padding, so whole buffers can be compared: the 5 by 3 image gives 20 * 3 = 60 bytes.
std::vector<Byte> BitsOf(HBITMAP bmp) {
    BITMAP b;
    GetObject(bmp, sizeof b, &b);
    auto* p = static_cast<Byte*>(b.bmBits);
    return std::vector<Byte>(p, p + static_cast<std::size_t>(b.bmWidthBytes) * b.bmHeight);
}

class PngTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps tests of this fixture out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("pngtest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        image_ = MakeImage(5, 3, &bits_);
    }
    void TearDown() override {
        DeleteObject(image_);
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
    HBITMAP image_ = nullptr;
    void* bits_ = nullptr;
};

TEST_F(PngTest, RoundTripKeepsPixelsAndAlpha) {
    std::vector<Byte> png = SavePngToMemory(image_, true);
    HBITMAP back = LoadPngFromMemory(png.data(), png.size());
    BITMAP b;
    ASSERT_EQ(GetObject(back, sizeof b, &b), static_cast<int>(sizeof b));
    EXPECT_EQ(b.bmWidth, 5);
    EXPECT_EQ(b.bmHeight, 3);
    EXPECT_EQ(b.bmBitsPixel, 32);
    EXPECT_EQ(BitsOf(back), BitsOf(image_));
    DeleteObject(back);
    // Without alpha the image comes back opaque with the same colours.
    std::vector<Byte> opaque = SavePngToMemory(image_);
    back = LoadPngFromMemory(opaque.data(), opaque.size());
    std::vector<Byte> got = BitsOf(back), want = BitsOf(image_);
    // Each fourth byte is alpha and must read 0xFF; the other three must match the source exactly.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i % 4 == 3 ? 0xFF : want[i]) << i;
    DeleteObject(back);
}

TEST_F(PngTest, FilesAndDeviceContexts) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image_);
    std::string file = (folder_ / "shot.png").string();
    SaveDCToPngFile(dc, file, true);
    // GDI does not delete a bitmap that is still selected into a device context, so image_ is
    // swapped out here for TearDown to delete it later.
    SelectObject(dc, old);
    DeleteDC(dc);
    HBITMAP back = LoadPngFromFile(file);
    EXPECT_EQ(BitsOf(back), BitsOf(image_));
    DeleteObject(back);
    // A 24-bit bitmap saves as an opaque image.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2, info.bmiHeader.biHeight = 2, info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // A positive height means bottom-up rows, so byte 0 belongs to the bottom row. Loading turns
    // the rows top-down, which moves that pixel to offset 8, after one row of 2 * 4 bytes.
    HBITMAP rgb = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    static_cast<Byte*>(bits)[0] = 9;  // blue of the bottom-left pixel
    // Alpha is requested although a 24-bit source has none; the result must still be opaque.
    SavePngToFile(rgb, file, true);
    back = LoadPngFromFile(file);
    std::vector<Byte> got = BitsOf(back);
    EXPECT_EQ(got[2 * 4 * 1 + 0], 9);  // bottom row, first pixel, in a top-down image
    EXPECT_EQ(got[3], 0xFF);
    DeleteObject(back);
    DeleteObject(rgb);
    EXPECT_THROW(LoadPngFromFile((folder_ / "missing.png").string()), EPngError);
    // Saving does not create parent folders, so a path through folders that do not exist must
    // throw.
    EXPECT_THROW(SavePngToFile(image_, (folder_ / "no" / "such" / "dir.png").string()), EPngError);
    EXPECT_THROW(SavePngToMemory(nullptr), EPngError);
    EXPECT_THROW(SaveDCToPngFile(nullptr, file), EPngError);
}

TEST_F(PngTest, CorruptDataRaisesClearErrors) {
    std::vector<Byte> good = SavePngToMemory(image_, true);
    DeleteDC(CreateCompatibleDC(nullptr));  // stock objects exist before counting
    // Taken after image_ exists, so the baseline includes it and the final comparison sees just
    // what the loads leave behind.
    std::size_t objects = GdiObjectCount();
    struct Case { const char* what; std::vector<Byte> data; };
    // The cuts follow the PNG layout: 8 signature bytes, then a 25-byte header chunk holding the
    // width at offset 16 and its CRC at 29. The end chunk takes 12 bytes, so dropping 12 removes
    // exactly that chunk and leaves the pixels complete.
    std::vector<Case> cases = {
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"signature only", std::vector<Byte>(good.begin(), good.begin() + 8)},
        {"cut in the header", std::vector<Byte>(good.begin(), good.begin() + 20)},
        {"cut in the pixels", std::vector<Byte>(good.begin(), good.end() - 30)},
        {"cut before the end", std::vector<Byte>(good.begin(), good.end() - 12)},
    };
    std::vector<Byte> badCrc = good;
    badCrc[29] ^= 0xFF;  // inside the header chunk's CRC
    cases.push_back({"header CRC", badCrc});
    std::vector<Byte> badPixels = good;
    // Counting from the end, 12 bytes are the end chunk and 4 the CRC before it, so 20 back lands
    // in the data of the preceding chunk.
    badPixels[good.size() - 20] ^= 0x55;  // inside the compressed pixels
    cases.push_back({"pixels", badPixels});
    std::vector<Byte> huge = good;
    // The width is big-endian, so changing its first byte turns 5 into 0x7F000005.
    huge[16] = 0x7F;  // width far beyond any surface (the CRC is then wrong too)
    cases.push_back({"huge", huge});
    for (const auto& c : cases) {
        try {
            // If a load does succeed, the bitmap is deleted so that the object count does not fail
            // as well.
            HBITMAP b = LoadPngFromMemory(c.data.data(), c.data.size());
            DeleteObject(b);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EPngError& e) {
            EXPECT_FALSE(e.Message().empty()) << c.what;
        }
    }
    EXPECT_THROW(LoadPngFromMemory(nullptr, 10), EPngError);
    EXPECT_THROW(LoadPngFromMemory(good.data(), 0), EPngError);
    std::string file = (folder_ / "bad.png").string();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(good.data(), 1, good.size() / 2, f);
    std::fclose(f);
    try {
        LoadPngFromFile(file);
        ADD_FAILURE() << "a truncated file was accepted";
    } catch (const EPngError& e) {
        // An error from a file load must name the file, which the caller cannot learn from the
        // decoding problem alone.
        EXPECT_NE(std::string(e.what()).find("bad.png"), std::string::npos) << e.what();
    }
    EXPECT_EQ(GdiObjectCount(), objects);
}

}  // namespace
