#include "ReferenceImage.h"

#include "platform/win/Paint.h"
#include "platform/win/Png.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::string ReferencePath(const std::string& relativePath) { return std::string(QV_SOURCE_DIR) + "/tests/" + relativePath; }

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
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

int ChannelDistance(DWORD a, DWORD b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

}  // namespace

HBITMAP CaptureWindow(HWND hwnd) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    TRect r, topRect;
    GetWindowRect(hwnd, &r);
    GetWindowRect(top, &topRect);
    HBITMAP bitmap = CreateBitmap(r.Width(), r.Height(), 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            SetPixel(dc, x, y, GetWindowSurfacePixel(top, r.Left - topRect.Left + x, r.Top - topRect.Top + y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

::testing::AssertionResult MatchesReference(HBITMAP image, const std::string& relativePath, int channelTolerance,
                                            double maxDifferentShare) {
    std::string path = ReferencePath(relativePath);
    if (std::getenv("QV_UPDATE_REFERENCES")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        SavePngToFile(image, path);
        return ::testing::AssertionSuccess() << "written " << path;
    }
    if (!std::filesystem::exists(path)) return ::testing::AssertionFailure() << "no reference image " << path;
    HBITMAP reference = LoadPngFromFile(path);
    TPixels want = Read(reference), got = Read(image);
    DeleteObject(reference);
    if (want.width != got.width || want.height != got.height)
        return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << ", reference " << want.width
                                             << "x" << want.height;
    std::size_t different = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
        if (ChannelDistance(got.pixels[i], want.pixels[i]) > channelTolerance) ++different;
    double share = got.pixels.empty() ? 0 : static_cast<double>(different) / static_cast<double>(got.pixels.size());
    if (share > maxDifferentShare) {
        SavePngToFile(image, path + ".actual.png");
        return ::testing::AssertionFailure() << different << " of " << got.pixels.size() << " pixels differ from " << path
                                             << " (actual image written beside it)";
    }
    return ::testing::AssertionSuccess();
}
