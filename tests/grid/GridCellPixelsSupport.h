#pragma once
// The pixels of one grid cell as the display shows them, read from the surface of the
// grid's form after every pending paint, for comparing what two states of a cell look like;
// a mark drawn straight into the grid's window, to see whether its pixels were moved or
// painted over.
#include "grid/GridsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <vector>

inline std::vector<DWORD> GridCellPixels(TForm* Form, TCustomGridEh* Grid, Integer ACol, Integer ARow) {
    Application->ProcessMessages();
    UpdateWindow(Grid->Handle());
    const TRect r = Grid->CalcCellRect(ACol, ARow);
    TPoint origin{r.Left, r.Top};
    MapWindowPoints(Grid->Handle(), Form->Handle(), &origin, 1);
    std::vector<DWORD> pixels;
    const auto surface = GetWindowSurface(Form->Handle());
    if (!surface) return pixels;
    for (Integer y = 0; y < r.Height(); ++y)
        for (Integer x = 0; x < r.Width(); ++x) pixels.push_back(surface->Pixel(origin.X + x, origin.Y + y) & 0xFFFFFF);
    return pixels;
}

// How many pixels two pictures of one cell differ in (all of them when the sizes differ),
// a short message where a whole picture would flood the log.
inline size_t DifferingPixels(const std::vector<DWORD>& A, const std::vector<DWORD>& B) {
    if (A.size() != B.size()) return std::max(A.size(), B.size());
    size_t count = 0;
    for (size_t i = 0; i < A.size(); ++i) count += A[i] != B[i] ? 1 : 0;
    return count;
}

// The grid's whole client area as the display shows it now, without painting first.
inline std::vector<DWORD> GridClientPixels(TForm* Form, TCustomGridEh* Grid) {
    TPoint origin{0, 0};
    MapWindowPoints(Grid->Handle(), Form->Handle(), &origin, 1);
    std::vector<DWORD> pixels;
    const auto surface = GetWindowSurface(Form->Handle());
    if (!surface) return pixels;
    for (Integer y = 0; y < Grid->ClientHeight(); ++y)
        for (Integer x = 0; x < Grid->ClientWidth(); ++x) pixels.push_back(surface->Pixel(origin.X + x, origin.Y + y));
    return pixels;
}

// One pixel of Colour drawn into the grid's window at At (client coordinates).
inline void DrawGridMark(TCustomGridEh* Grid, TPoint At, COLORREF Colour) {
    HDC dc = GetDC(Grid->Handle());
    SetPixel(dc, At.X, At.Y, Colour);
    ReleaseDC(Grid->Handle(), dc);
}

// Where a mark drawn at At now shows, searched up the same column of pixels to the top of
// the client area: how many row steps above At, or -1 when it shows nowhere there.
inline Integer GridMarkRowsUp(TForm* Form, TCustomGridEh* Grid, TPoint At, COLORREF Colour, Integer RowStep) {
    TPoint origin = At;
    MapWindowPoints(Grid->Handle(), Form->Handle(), &origin, 1);
    for (Integer up = 0; up <= At.Y; ++up)
        if (GetWindowSurfacePixel(Form->Handle(), origin.X, origin.Y - up) == Colour) return up / RowStep;
    return -1;
}
