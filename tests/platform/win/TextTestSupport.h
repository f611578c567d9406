/*
 * Lets a test draw through a memory DC and then read the result back as pixels. Surface owns the
 * DC, its bitmap and the fonts handed to Use(), and frees them when it goes out of scope. Its
 * whole-surface queries go through ForEach, which sets the DC's clip and mapping aside while
 * reading, so a test may leave either in place. The free functions build fonts and measure text on
 * any DC.
 */
#pragma once
// A white memory surface for the font and text tests, with helpers to find where ink landed.

#include "platform/win/DrawText.h"
#include "tests/platform/win/TestColors.h"

#include <algorithm>
#include <string>
#include <vector>

namespace TextTest {

using TestColors::Black;
using TestColors::Blue;
using TestColors::Red;
using TestColors::White;

// The escapement is passed as the orientation too, so the glyphs turn together with the line. The
// caller owns the font until it hands it to Surface::Use.
inline HFONT MakeFont(const Char* face, int height, int weight = FW_NORMAL, int escapement = 0,
                      DWORD quality = DEFAULT_QUALITY, DWORD italic = 0, DWORD underline = 0) {
    return CreateFont(height, 0, escapement, escapement, weight, italic, underline, 0, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH, face);
}

class Surface {
public:
    Surface(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        Fill(White);
    }
    ~Surface() {
        // The bitmap has to leave the DC before it can be deleted. The fonts go after the DC,
        // because the last one used is still selected until then.
        SelectObject(dc_, oldBitmap_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        for (auto h : objects_) DeleteObject(h);
    }
    // A copy would free the same handles a second time.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Selects a font the surface frees at the end.
    HFONT Use(HFONT font) {
        objects_.push_back(font);
        SelectObject(dc_, font);
        return font;
    }
    void Fill(COLORREF c) {
        HBRUSH brush = CreateSolidBrush(c);
        TRect all = Rect(0, 0, width_, height_);
        // Paints through the DC, so a clip or a moved origin limits or shifts the fill; the clip
        // path test relies on that.
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    // Reads under the DC's current clip and mapping, unlike the queries built on ForEach.
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

    // The bounding box of the pixels that differ from `background`; empty when there are none.
    TRect InkBox(COLORREF background = White) const {
        TRect box{};
        bool any = false;
        ForEach([&](int x, int y, COLORREF c) {
            if (c == background) return;
            // The first differing pixel starts the box, since growing from zeros would hold its
            // left and top at 0. Right and bottom are exclusive: one pixel at (3, 4) gives (3, 4,
            // 4, 5).
            if (!any) box = Rect(x, y, x + 1, y + 1), any = true;
            box = Rect(std::min<LONG>(box.Left, x), std::min<LONG>(box.Top, y), std::max<LONG>(box.Right, x + 1),
                       std::max<LONG>(box.Bottom, y + 1));
        });
        return box;
    }
    int Count(COLORREF color) const {
        int n = 0;
        ForEach([&](int, int, COLORREF c) { n += c == color; });
        return n;
    }
    // The distinct colours on the surface.
    std::vector<COLORREF> Colours() const {
        std::vector<COLORREF> seen;
        ForEach([&](int, int, COLORREF c) {
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        });
        return seen;
    }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> all;
        // Row by row from the top left, so two lists can be compared directly when the surfaces
        // have the same size.
        ForEach([&](int, int, COLORREF c) { all.push_back(c); });
        return all;
    }

private:
    template <typename F>
    void ForEach(F f) const {
        // GetPixel obeys the clip and the mapping, so both are neutralised for the walk and
        // RestoreDC brings back what the test had set.
        int saved = SaveDC(dc_);
        SelectClipRgn(dc_, nullptr);
        SetMapMode(dc_, MM_TEXT);
        SetWindowOrgEx(dc_, 0, 0, nullptr);
        SetViewportOrgEx(dc_, 0, 0, nullptr);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) f(x, y, GetPixel(dc_, x, y));
        RestoreDC(dc_, saved);
    }

    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ oldBitmap_;
    std::vector<HGDIOBJ> objects_;
};

inline TSize Extent(HDC dc, const String& s) {
    TSize size;
    GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
    return size;
}

inline TEXTMETRIC Metrics(HDC dc) {
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    return tm;
}

}  // namespace TextTest
