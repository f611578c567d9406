#pragma once
// The pixels of one grid cell as the display shows them, read from the surface of the
// grid's form after every pending paint, for comparing what two states of a cell look like.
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
