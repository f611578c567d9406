#pragma once
// What the painter tests share: a base painter whose protected operations are reachable, a white
// surface to draw on, pixel maps of what was drawn, and scopes that change a process-wide value
// for one test.

#include "controls/core/cxGraphics.h"
#include "controls/core/dxCore.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"

#include "platform/win/SysColors.h"

#include <string>
#include <utility>
#include <vector>

class TTestLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
    using TcxCustomLookAndFeelPainter::DefaultHighlightTextColor;
    using TcxCustomLookAndFeelPainter::DrawBackground;
    using TcxCustomLookAndFeelPainter::DrawContent;
    using TcxCustomLookAndFeelPainter::DrawDropDownTriangle;
    using TcxCustomLookAndFeelPainter::DrawFilterGlyph;
    using TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButtonContent;
    using TcxCustomLookAndFeelPainter::FilterGlyphColor;
    using TcxCustomLookAndFeelPainter::FooterCellContentBounds;
    using TcxCustomLookAndFeelPainter::FooterCellTextBounds;
    using TcxCustomLookAndFeelPainter::LookAndFeelPainterDetails;
    using TcxCustomLookAndFeelPainter::SeparatorBounds;
};

struct TPainterSurface {
    TcxBitmap32 bitmap;
    TPainterSurface(Integer AWidth, Integer AHeight, TColor ABackground = clWhite) : bitmap(AWidth, AHeight) {
        bitmap.cxCanvas()->FillRect(bitmap.ClientRect(), ABackground);
    }
    TcxCanvas* Canvas() { return bitmap.cxCanvas(); }
    // The pixel whatever the canvas's clip region (which is kept).
    TColor At(Integer X, Integer Y) {
        HDC dc = bitmap.Canvas()->Handle();
        const int saved = SaveDC(dc);
        SelectClipRgn(dc, nullptr);
        const TColor color = TColor(GetPixel(dc, X, Y));
        RestoreDC(dc, saved);
        return color;
    }
    // One text row per pixel row: '#' where the pixel differs from the background, '.' elsewhere.
    std::string Map(TColor ABackground = clWhite) {
        const TColor background = TColor(ColorToRGB(ABackground));
        return MapWhere([&](TColor APixel) { return APixel != background; });
    }
    // Pixels of exactly that colour.
    std::string MapOf(TColor AColor) {
        const TColor color = TColor(ColorToRGB(AColor));
        return MapWhere([&](TColor APixel) { return APixel == color; });
    }
    template <typename TMarked>
    std::string MapWhere(TMarked AMarked) {
        std::string map;
        for (Integer y = 0; y < bitmap.Height(); ++y) {
            for (Integer x = 0; x < bitmap.Width(); ++x) map += AMarked(At(x, y)) ? '#' : '.';
            map += '\n';
        }
        return map;
    }
    Integer Count(TColor AColor) {
        Integer count = 0;
        const TColor color = TColor(ColorToRGB(AColor));
        for (Integer y = 0; y < bitmap.Height(); ++y)
            for (Integer x = 0; x < bitmap.Width(); ++x) count += At(x, y) == color ? 1 : 0;
        return count;
    }
};

// Joins rows into the form Map answers.
inline std::string PixelRows(std::initializer_list<const char*> ARows) {
    std::string map;
    for (const char* row : ARows) (map += row) += '\n';
    return map;
}

// Rows joined by '|' into the form Map answers.
inline std::string JoinedRows(const char* AJoined) {
    std::string map(AJoined);
    for (char& c : map)
        if (c == '|') c = '\n';
    return map + '\n';
}

template <typename T>
class TValueScope {
public:
    TValueScope(T& AValue, T ANewValue) : FValue(AValue), FSaved(AValue) { AValue = ANewValue; }
    ~TValueScope() { FValue = FSaved; }

private:
    T& FValue;
    T FSaved;
};

// System colours changed for one test and put back afterwards.
class TSysColorsScope {
public:
    TSysColorsScope(std::initializer_list<std::pair<int, COLORREF>> AColors) {
        for (auto [index, colour] : AColors) {
            FIndexes.push_back(index);
            FSaved.push_back(GetSysColor(index));
            FColors.push_back(colour);
        }
        SetSysColors(int(FIndexes.size()), FIndexes.data(), FColors.data());
    }
    ~TSysColorsScope() { SetSysColors(int(FIndexes.size()), FIndexes.data(), FSaved.data()); }

private:
    std::vector<int> FIndexes;
    std::vector<COLORREF> FSaved, FColors;
};
