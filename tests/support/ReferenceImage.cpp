/*
 * Compares rendered bitmaps with PNG references kept under the source tree's tests folder, and
 * reads colours out of captured windows. Both comparisons load the reference, turn the two bitmaps
 * into plain pixel arrays, require equal sizes and then measure each pixel by its largest channel
 * difference. One judges the whole image by a share of differing pixels, the other judges a sheet
 * cell by cell and names the cells that fail. With QV_UPDATE_REFERENCES in the environment, both
 * write the reference instead of comparing.
 */
#include "ReferenceImage.h"

#include "platform/win/Gdi.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Paint.h"
#include "platform/win/Png.h"
#include "platform/win/WindowCapture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::string ReferencePath(const std::string& relativePath) { return std::string(QV_SOURCE_DIR) + "/tests/" + relativePath; }

// Row by row from the top, width * height entries in COLORREF layout, so pixel (x, y) sits at y *
// width + x.
struct TPixels {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
};

TPixels Read(HBITMAP bitmap) {
    TPixels out;
    BITMAP info;
    GetObject(bitmap, sizeof(info), &info);
    out.width = info.bmWidth;
    out.height = info.bmHeight;
    // All rows at once, top-down, as 32-bit blue-green-red: a sheet read pixel by pixel through
    // a DC spent most of a gallery test's time resolving the DC.
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    // Four bytes a pixel; at 32 bits the rows need no padding, so pixels can be indexed straight
    // through.
    std::vector<Byte> bits(count * 4);
    BITMAPINFO dib{};
    dib.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    dib.bmiHeader.biWidth = out.width;
    // A negative height asks for rows from the top down; a positive one would give them bottom up
    // and turn the array over.
    dib.bmiHeader.biHeight = -out.height;
    dib.bmiHeader.biPlanes = 1;
    dib.bmiHeader.biBitCount = 32;
    dib.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = count ? GetDIBits(dc, bitmap, 0, static_cast<UINT>(out.height), bits.data(), &dib, DIB_RGB_COLORS) : 0;
    DeleteDC(dc);
    // On a short read the array still gets its full width * height entries, so callers can index
    // it by the bitmap's size.
    if (lines != out.height) {
        out.pixels.assign(count, CLR_INVALID);
        return out;
    }
    out.pixels.reserve(count);
    // The bytes come as blue, green, red and an unused fourth, while RGB keeps red in the low
    // byte, hence the indices 2, 1, 0. The fourth byte is dropped, so alpha takes no part in a
    // comparison.
    for (std::size_t i = 0; i < count; ++i)
        out.pixels.push_back(RGB(bits[i * 4 + 2], bits[i * 4 + 1], bits[i * 4]));
    return out;
}

// The largest difference of the three channels, not their sum: RGB(10, 20, 30) against RGB(12, 15,
// 30) gives 5. The top byte is ignored.
int ChannelDistance(DWORD a, DWORD b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

}  // namespace

::testing::AssertionResult MatchesReference(HBITMAP image, const std::string& relativePath, int channelTolerance,
                                            double maxDifferentShare) {
    std::string path = ReferencePath(relativePath);
    // Only the variable's presence counts, not its value. The test then passes without any
    // comparison.
    if (std::getenv("QV_UPDATE_REFERENCES")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        SavePngToFile(image, path);
        return ::testing::AssertionSuccess() << "written " << path;
    }
    if (!std::filesystem::exists(path)) return ::testing::AssertionFailure() << "no reference image " << path;
    HBITMAP reference = LoadPngFromFile(path);
    TPixels want = Read(reference), got = Read(image);
    DeleteObject(reference);
    // The sizes must agree before the loop below, which uses one index for both arrays.
    if (want.width != got.width || want.height != got.height)
        return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << ", reference " << want.width
                                             << "x" << want.height;
    std::size_t different = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
        if (ChannelDistance(got.pixels[i], want.pixels[i]) > channelTolerance) ++different;
    double share = got.pixels.empty() ? 0 : static_cast<double>(different) / static_cast<double>(got.pixels.size());
    // The limit itself still passes: of 5000 pixels with a share of 0.01, 50 may differ and 51
    // fail.
    if (share > maxDifferentShare) {
        SavePngToFile(image, path + ".actual.png");
        return ::testing::AssertionFailure() << different << " of " << got.pixels.size() << " pixels differ from " << path
                                             << " (actual image written beside it)";
    }
    return ::testing::AssertionSuccess();
}

// ---- Sheets compared cell by cell

namespace {

// These two apply only to cells with text. A pixel differs from a distance of 49 up, and a 100 by
// 20 cell may hold 40 such pixels of its 2000.
constexpr int kTextChannelTolerance = 48;
constexpr double kTextDifferentShare = 0.02;

// Does no range check; callers keep x and y inside the image.
DWORD PixelAt(const TPixels& APixels, int x, int y) {
    return APixels.pixels[static_cast<std::size_t>(y) * std::size_t(APixels.width) + std::size_t(x)];
}

// Resolves the link to the running executable, so a sheet's output lands beside the test binary
// whatever the working directory.
std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Differing pixels red, the rest a faded copy of the sheet.
void WriteDifference(const TPixels& got, const TPixels& want, const std::filesystem::path& path) {
    // Both images must have the same size, since want is read at got's coordinates.
    HBITMAP diff = CreateBitmap(got.width, got.height, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, diff);
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            const DWORD g = PixelAt(got, x, y);
            // Any difference at all turns red, without regard to cells or tolerance, so a text
            // cell that passed can show red pixels too.
            const bool differs = g != PixelAt(want, x, y);
            // Maps 0..255 onto 192..255, which fits a byte: 0 becomes 192, 128 becomes 224 and 255
            // stays 255.
            const auto fade = [](DWORD c, int shift) { return Byte(192 + ((c >> shift) & 0xFF) / 4); };
            SetPixel(dc, x, y, differs ? RGB(255, 0, 0) : RGB(fade(g, 0), fade(g, 8), fade(g, 16)));
        }
    // The bitmap has to leave the DC before it is deleted, as GDI does not delete one that is
    // still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    SavePngToFile(diff, path.string());
    DeleteObject(diff);
}

}  // namespace

::testing::AssertionResult SheetMatchesReference(HBITMAP sheet, const std::vector<TReferenceSheetCell>& cells,
                                                 const std::string& name, const std::string& referencePath) {
    const std::filesystem::path folder = ProgramFolder();
    // Saved on every run, before any outcome is known, so the current sheet can be looked at after
    // a pass as well.
    SavePngToFile(sheet, (folder / (name + ".png")).string());
    const std::string reference = ReferencePath(referencePath);
    if (std::getenv("QV_UPDATE_REFERENCES")) {
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
        SavePngToFile(sheet, reference);
        return ::testing::AssertionSuccess() << "written " << reference;
    }
    if (!std::filesystem::exists(reference)) return ::testing::AssertionFailure() << "no reference image " << reference;
    HBITMAP referenceBitmap = LoadPngFromFile(reference);
    const TPixels want = Read(referenceBitmap), got = Read(sheet);
    DeleteObject(referenceBitmap);
    if (want.width != got.width || want.height != got.height)
        return ::testing::AssertionFailure() << "sheet " << got.width << "x" << got.height << ", reference "
                                             << want.width << "x" << want.height;
    std::string failing;
    for (const TReferenceSheetCell& cell : cells) {
        int different = 0, area = 0;
        // Cells are clipped to the sheet, with right and bottom exclusive. Pixels that belong to
        // no cell are not compared.
        for (int y = std::max(0, int(cell.bounds.Top)); y < std::min(got.height, int(cell.bounds.Bottom)); ++y)
            for (int x = std::max(0, int(cell.bounds.Left)); x < std::min(got.width, int(cell.bounds.Right)); ++x) {
                ++area;
                const int distance = ChannelDistance(PixelAt(got, x, y), PixelAt(want, x, y));
                if (cell.hasText ? distance > kTextChannelTolerance : distance != 0) ++different;
            }
        // A cell without text must match exactly, so a single differing pixel fails it.
        const bool fails = cell.hasText ? different > area * kTextDifferentShare : different > 0;
        if (fails) failing += "\n  cell \"" + cell.name + "\": " + std::to_string(different) + " pixels differ";
    }
    if (failing.empty()) {
        // Those of an earlier failure would mislead.
        std::filesystem::remove(folder / (name + ".actual.png"));
        std::filesystem::remove(folder / (name + ".diff.png"));
        return ::testing::AssertionSuccess();
    }
    SavePngToFile(sheet, (folder / (name + ".actual.png")).string());
    WriteDifference(got, want, folder / (name + ".diff.png"));
    return ::testing::AssertionFailure() << name << " differs from " << reference << failing << "\n(see " << name
                                         << ".actual.png and " << name << ".diff.png in " << folder.string() << ")";
}

::testing::AssertionResult WindowMatchesReference(HWND hwnd, const std::string& relativePath, int channelTolerance,
                                                  double maxDifferentShare) {
    HBITMAP image = CaptureWindow(hwnd);
    ::testing::AssertionResult result = MatchesReference(image, relativePath, channelTolerance, maxDifferentShare);
    // The capture belongs to this function, so the result is kept until the bitmap is freed.
    DeleteObject(image);
    return result;
}

namespace {

// Runs a reading of the window's captured pixels through a memory DC.
template <typename Read>
auto ReadCapturedWindow(HWND hwnd, Read read) {
    HBITMAP image = CaptureWindow(hwnd);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    const auto result = read(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(image);
    return result;
}

}  // namespace

// Counts exact matches only, in the captured image's coordinates, leaving out the right and bottom
// edges of the area.
int CountWindowPixels(HWND hwnd, const TRect& area, COLORREF colour) {
    return ReadCapturedWindow(hwnd, [&](HDC dc) {
        int count = 0;
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                if (GetPixel(dc, x, y) == colour) ++count;
        return count;
    });
}

// Each call captures the window afresh, so two calls may see different contents.
COLORREF WindowPixel(HWND hwnd, TPoint point) {
    return ReadCapturedWindow(hwnd, [&](HDC dc) { return GetPixel(dc, point.X, point.Y); });
}
