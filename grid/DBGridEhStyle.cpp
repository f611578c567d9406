#include "grid/DBGridEh.h"

#include "platform/win/GdiBlt.h"

#include <algorithm>
#include <cmath>

namespace {

TDBGridEhStyle* gDBGridEhStyle = nullptr;
TDBGridEhCenter* gDBGridEhCenter = nullptr;

// One channel of LightenColor, halves to even as the platform's float-to-int store.
Integer LightenChannel(Integer A, Integer G, bool Ungray) {
    double c = A + (G - A) * 0.5;
    c = c + (225 - c) * 0.6;
    if (Ungray) c = c - (122 - c) * 0.25;
    return std::min(255, static_cast<Integer>(std::nearbyint(c)));
}

TColor NearestScreenColor(TColor Color) {
    const HDC dc = GetDC(nullptr);
    const COLORREF nearest = GetNearestColor(dc, static_cast<COLORREF>(ColorToRGB(Color)));
    ReleaseDC(nullptr, dc);
    return static_cast<TColor>(nearest);
}

void AddGridOnce(std::vector<TCustomDBGridEh*>& Grids, TCustomDBGridEh* Grid) {
    if (std::find(Grids.begin(), Grids.end(), Grid) == Grids.end()) Grids.push_back(Grid);
}

}  // namespace

TDBGridEhStyle* DBGridEhDefaultStyle() { return gDBGridEhStyle; }
TDBGridEhCenter* DBGridEhDefaultCenter() { return gDBGridEhCenter; }
void SetDBGridEhDefaultStyle(TDBGridEhStyle* Value) { gDBGridEhStyle = Value; }
void SetDBGridEhDefaultCenter(TDBGridEhCenter* Value) { gDBGridEhCenter = Value; }

// --- TDBGridEhStyle -------------------------------------------------------------------------

TDBGridEhStyle::TDBGridEhStyle() { ReadScreenColors(); }

TDBGridEhStyle::~TDBGridEhStyle() {
    if (gDBGridEhStyle == this) gDBGridEhStyle = nullptr;
    while (!FGrids.empty()) FGrids.back()->SetStyle(nullptr);
}

void TDBGridEhStyle::AddChangeNotification(TCustomDBGridEh* Grid) { AddGridOnce(FGrids, Grid); }

void TDBGridEhStyle::RemoveChangeNotification(TCustomDBGridEh* Grid) { std::erase(FGrids, Grid); }

bool TDBGridEhStyle::GridInChangeNotification(TCustomDBGridEh* Grid) const {
    return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

void TDBGridEhStyle::Changed() {
    for (TCustomDBGridEh* grid : std::vector<TCustomDBGridEh*>(FGrids)) grid->StyleChanged();
}

void TDBGridEhStyle::SetLuminateSelection(bool Value) {
    if (FLuminateSelection == Value) return;
    FLuminateSelection = Value;
    Changed();
}

void TDBGridEhStyle::ReadScreenColors() {
    const HDC dc = GetDC(nullptr);
    FScreenNumColors = GetDeviceCaps(dc, NUMCOLORS);
    ReleaseDC(nullptr, dc);
}

TColor TDBGridEhStyle::LightenColor(TColor AColor, TColor GlassColor, bool Ungray) {
    const Integer a = ColorToRGB(AColor);
    const Integer g = ColorToRGB(GlassColor);
    const Integer r = LightenChannel(GetRValue(a), GetRValue(g), Ungray);
    const Integer gr = LightenChannel(GetGValue(a), GetGValue(g), Ungray);
    const Integer b = LightenChannel(GetBValue(a), GetBValue(g), Ungray);
    return static_cast<TColor>(RGB(r, gr, b));
}

bool TDBGridEhStyle::HighlightDataCellColor(TCustomDBGridEh* Grid, Integer ACol, Integer ARow, Integer /*DataCol*/,
                                            Integer /*DataRow*/, TFont* AFont, TColor& Background,
                                            TGridDrawState State) {
    const TDBGridOptions options = Grid->Options();
    const bool currentRow = ARow == Grid->Row();
    const bool currentCell = currentRow && (ACol == Grid->Col() || options.Contains(dgRowSelect));
    const bool focused = Grid->GridOrEditorFocused() && Grid->OptionsEh().Contains(dghHighlightFocus);
    if (Grid->OptionsEh().Contains(dghRowHighlight) && currentRow && ACol != Grid->Col() &&
        (focused || options.Contains(dgAlwaysShowSelection)))
        State.Include(gdSelected);
    bool selected = State.Contains(gdSelected) || (currentRow && options.Contains(dgRowSelect));
    if (Grid->UpdateLock() > 0)
        selected = selected && options.Contains(dgRowSelect);
    else
        selected = selected && (options.Contains(dgAlwaysShowSelection) || focused);
    if (!selected) return false;

    if (!Grid->GridOrEditorFocused()) {
        if (currentCell && (focused || options.Contains(dgAlwaysShowSelection))) {
            Background = clBtnShadow;
            AFont->SetColor(clHighlightText);
        } else {
            Background = TrueColorScreen() ? NearestScreenColor(LightenColor(Background, clBtnShadow, false)) : clBtnFace;
        }
        return true;
    }
    if (FLuminateSelection && TrueColorScreen()) {
        if (currentCell) {
            Background = clHighlight;
            AFont->SetColor(clHighlightText);
        } else {
            Background = NearestScreenColor(LightenColor(Background, clHighlight, true));
        }
    } else {
        Background = clHighlight;
        AFont->SetColor(clHighlightText);
    }
    return true;
}

// --- TDBGridEhCenter ------------------------------------------------------------------------

TDBGridEhCenter::TDBGridEhCenter() = default;

TDBGridEhCenter::~TDBGridEhCenter() {
    if (gDBGridEhCenter == this) gDBGridEhCenter = nullptr;
    while (!FGrids.empty()) FGrids.back()->SetCenter(nullptr);
}

void TDBGridEhCenter::AddChangeNotification(TCustomDBGridEh* Grid) { AddGridOnce(FGrids, Grid); }

void TDBGridEhCenter::RemoveChangeNotification(TCustomDBGridEh* Grid) { std::erase(FGrids, Grid); }

bool TDBGridEhCenter::GridInChangeNotification(TCustomDBGridEh* Grid) const {
    return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

void TDBGridEhCenter::CellMouseClick(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift,
                                     Integer X, Integer Y) {
    if (FOnCellMouseClick)
        FOnCellMouseClick(Grid, Cell, Button, Shift, X, Y);
    else
        DefaultCellMouseClick(Grid, Cell, Button, Shift, X, Y);
}

void TDBGridEhCenter::DefaultCellMouseClick(TCustomDBGridEh*, TGridCoord, TMouseButton, TShiftState, Integer, Integer) {}
