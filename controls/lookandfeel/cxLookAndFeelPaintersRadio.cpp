// Radio-button pictures computed from the system's own radio glyph, coloured per look-and-feel
// kind and state, and the painter operations that draw them.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "controls/lookandfeel/dxOffice11.h"
#include "platform/win/DrawControls.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemBitmaps.h"

namespace {

// These values index two things: FRadioButtonPattern stores one role per pixel, and RadioColors
// returns its colours in this same order. A new role also needs a larger TRadioColors, and moving
// one means reordering the initialisers in RadioColors.
enum TRadioColorRole { rcrOutside, rcrOuterUpper, rcrOuterLower, rcrInnerUpper, rcrInnerLower, rcrBody, rcrDot };
using TRadioColors = std::array<TColor, 7>;
constexpr Integer RadioSlotCount = 128;

struct TRadioGlyphResources {
    std::unique_ptr<TcxRadioButtonImageList> list;
    // Image index by RadioButtonSlot value, -1 where no picture was added. It lives beside the
    // list, not inside it, so code that drops the list has to clear the map too.
    std::vector<Integer> imageIndexMap;
};

TRadioGlyphResources& RadioGlyphResources() {
    static TRadioGlyphResources resources;
    return resources;
}

// Packs the five properties into one number, each with its own weight, so two combinations cannot
// collide. State value 2, checked, kind value 3, neither designing nor focused gives 1 + 4 + 24 =
// 29; the largest slot is 3 + 4 + 24 + 32 + 64 = 127. A state value of 0 could give -1, so lookups
// must check the state first.
Integer RadioButtonSlot(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked, bool AFocused,
                        bool AIsDesigning) {
    return (Integer(AState) - 1) + 4 * Integer(AChecked) + 8 * Integer(AKind) + 32 * Integer(AIsDesigning) +
           64 * Integer(AFocused);
}

// The system bitmap holds its glyphs in a grid of 4 columns and 3 rows, so a 52 x 39 bitmap means
// cells of 13 x 13. CHECKBOX_SIZE stands when the bitmap cannot be loaded or described.
TSize SystemCheckBoxCellSize() {
    TSize size{CHECKBOX_SIZE, CHECKBOX_SIZE};
    HBITMAP bitmap = LoadBitmap(nullptr, OBM_CHECKBOXES);
    BITMAP info{};
    if (bitmap && ReadBitmapDescription(bitmap, info)) size = TSize{info.bmWidth / 4, info.bmHeight / 3};
    if (bitmap) DeleteObject(bitmap);
    return size;
}

bool IsBlack(TCanvas* ACanvas, Integer X, Integer Y) { return ColorToRGB(ACanvas->Pixels(X, Y)) == 0; }

// Which half of the ring a pixel lies in, split by the diagonal from bottom left to top right.
bool IsLowerRightHalf(Integer I, Integer J, Integer W, Integer H) { return (H - 1) * (W - J - 1) < I * (W - 1); }

// Uses the same diagonal as IsLowerRightHalf, cross-multiplied to stay in integers, but shares out
// the pixels lying exactly on it. With W = H = 12, pixel (5, 6) gives 55 on both sides and goes to
// the lower role because 6 >= W / 2; pixel (6, 5) gives 66 on both sides and goes to the upper
// one.
Integer InnerRingRole(Integer I, Integer J, Integer W, Integer H) {
    const Integer upper = (H - 1) * (W - J - 1), lower = I * (W - 1);
    if (upper == lower) return J >= W / 2 ? rcrInnerLower : rcrInnerUpper;
    return upper < lower ? rcrInnerLower : rcrInnerUpper;
}

bool IsOuterRing(Integer ARole) { return ARole == rcrOuterUpper || ARole == rcrOuterLower; }

// Walks from the middle of one line of the pattern (a row or a column) to both ends: the
// pixels inside the outer ring become body, the one just inside the ring inner ring, and on an
// edge line every pixel passed inner ring.
template <typename TCell>
bool FillPatternLine(Integer ALength, TCell ACell, bool AEdgeLine, const std::function<Integer(Integer)>& ARingRole) {
    // Both walks start here, so a middle on the ring leaves nothing to fill and the line is
    // refused. The second visit to the middle does no harm: only rcrOutside turns into body, and
    // an edge line writes the same role again.
    const Integer middle = ALength / 2;
    if (IsOuterRing(ACell(middle))) return false;
    for (Integer step : {-1, 1}) {
        Integer k = middle;
        for (; k >= 0 && k < ALength && !IsOuterRing(ACell(k)); k += step) {
            if (ACell(k) == rcrOutside) ACell(k) = rcrBody;
            if (AEdgeLine) ACell(k) = ARingRole(k);
        }
        // k now stands on the ring or past the end. For length 12 with ring pixels at 0 and 11,
        // the walk down from 6 stops at 0 and marks 1, and the walk up stops at 11 and marks 10. A
        // walk that runs off the end met no ring and marks nothing here.
        const Integer inside = k - step;
        if (k >= 0 && k < ALength && inside != middle - step) ACell(inside) = ARingRole(inside);
    }
    return true;
}

TColor RadioBodyColor(TcxLookAndFeelKind AKind, TcxButtonState AState) {
    // Indexed by the kind's value, so the order has to follow TcxLookAndFeelKind.
    static constexpr TcxLookAndFeelStyle styleOfKind[] = {lfsFlat, lfsStandard, lfsUltraFlat, lfsOffice11};
    TcxCustomLookAndFeelPainter* painter =
        cxLookAndFeelPaintersManager ? cxLookAndFeelPaintersManager->GetPainter(styleOfKind[AKind]) : nullptr;
    return painter ? painter->RadioButtonBodyColor(AState) : clWindow;
}

// Colour of the ring for the kinds that draw it in a single tone. The two kinds rank the states
// differently: in ultra flat, focus wins over disabled and yields clHighlight, while in the other
// kind the disabled test comes first and focus no longer matters.
TColor RadioAccentColor(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AFocused, bool AIsDesigning) {
    const bool active = AFocused || AState == cxbsHot || AState == cxbsPressed;
    if (AKind == lfUltraFlat) return active || (AIsDesigning && AState != cxbsDisabled) ? clHighlight : clBtnShadow;
    if (AState == cxbsDisabled) return Office11Colors().DisabledSymbol;
    return active || AIsDesigning ? Office11Colors().HighlightBorder : clBtnText;
}

TRadioColors RadioColors(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked, bool AFocused,
                         bool AIsDesigning) {
    const TColor body = RadioBodyColor(AKind, AState);
    // An unchecked button paints its dot in the body colour, which makes it vanish. One pattern
    // can therefore serve both the checked and the unchecked pictures.
    TColor dot = body;
    if (AChecked)
        dot = AState != cxbsDisabled ? clWindowText
              : AKind == lfOffice11  ? Office11Colors().DisabledSymbol
                                     : clBtnShadow;
    switch (AKind) {
        case lfFlat: return {clBlack, clBtnShadow, clBtnHighlight, cl3DLight, cl3DLight, body, dot};
        case lfStandard: return {clBlack, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, body, dot};
        default: {
            // One accent for both outer halves flattens the ring, and an inner ring in the body
            // colour disappears into the body.
            const TColor accent = RadioAccentColor(AKind, AState, AFocused, AIsDesigning);
            return {clBlack, accent, accent, body, body, body, dot};
        }
    }
}

}  // namespace

// ---- TcxRadioButtonImageList

TcxRadioButtonImageList::TcxRadioButtonImageList() {
    // The order matters. Measuring sets FRadioButtonRect, from which GetSize answers while FList
    // is still null; the list, the mask and the pattern are then built to that size.
    MeasureSystemGlyph();
    const TSize size = GetSize();
    FList = std::make_unique<TImageList>(nullptr, size.cx, size.cy);
    FList->SetMasked(true);
    FList->SetImageType(itImage);
    CreateButtonMask();
    CreatePattern();
}

TcxRadioButtonImageList::~TcxRadioButtonImageList() = default;

// Finds two rectangles in cell coordinates by drawing the system glyph and reading pixels back:
// the circle from the bounds of the black mask pixels, then the dot by walking outwards from near
// the circle's centre.
void TcxRadioButtonImageList::MeasureSystemGlyph() {
    const TSize cell = SystemCheckBoxCellSize();
    TBitmap scratch;
    scratch.SetSize(cell.cx, cell.cy);
    TCanvas* canvas = scratch.Canvas();
    TRect cellRect = Rect(0, 0, cell.cx, cell.cy);
    DrawFrameControl(canvas->Handle(), &cellRect, DFC_BUTTON, DFCS_FLAT | DFCS_BUTTONRADIOMASK);
    // Starting values are inverted, so the first black pixel replaces them all; right still being
    // -1 after the scan means none was found.
    Integer left = cell.cx, right = -1, top = cell.cy, bottom = -1;
    for (Integer y = 0; y < cell.cy; ++y)
        for (Integer x = 0; x < cell.cx; ++x)
            if (IsBlack(canvas, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) {
        // No circle drawn: the whole cell serves.
        left = top = 0;
        right = cell.cx - 1;
        bottom = cell.cy - 1;
    }
    // Right and bottom are exclusive: black columns 0 to 11 give a width of 12.
    FRadioButtonRect = Rect(left, top, right + 1, bottom + 1);

    DrawFrameControl(canvas->Handle(), &cellRect, DFC_BUTTON, DFCS_FLAT | DFCS_CHECKED | DFCS_BUTTONRADIOIMAGE);
    const TColor dot = TColor(ColorToRGB(clWindowText));
    const Integer w = FRadioButtonRect.Width(), h = FRadioButtonRect.Height();
    auto isDot = [&](Integer X, Integer Y) {
        return X >= 0 && Y >= 0 && X < cell.cx && Y < cell.cy && TColor(ColorToRGB(canvas->Pixels(X, Y))) == dot;
    };
    // Each walk stops at the cell's edge.
    const Integer column = left + w / 2 - 1, row = top + h / 2 - 1;
    Integer y = top + h / 2 - 2;
    while (isDot(column, y)) --y;
    FRadioButtonCheckRect.Top = y + 1;
    for (y = FRadioButtonCheckRect.Top; isDot(column, y);) ++y;
    FRadioButtonCheckRect.Bottom = y;
    Integer x = left + w / 2 - 2;
    while (isDot(x, row)) --x;
    FRadioButtonCheckRect.Left = x + 1;
    for (x = FRadioButtonCheckRect.Left; isDot(x, row);) ++x;
    FRadioButtonCheckRect.Right = x;
}

void TcxRadioButtonImageList::CreateButtonMask() {
    const TSize size = GetSize();
    FButtonMask = std::make_unique<TBitmap>();
    FButtonMask->SetPixelFormat(pf1bit);
    FButtonMask->SetSize(size.cx, size.cy);
    TCanvas* canvas = FButtonMask->Canvas();
    // White mask pixels are transparent in an image list and black ones show the picture, so the
    // surroundings are filled first and the solid circle goes on top.
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, size.cx, size.cy));
    canvas->Brush()->SetColor(clBlack);
    canvas->Pen()->SetColor(clBlack);
    canvas->RoundRect(0, 0, size.cx, size.cy, size.cx - 1, size.cy - 1);
}

// Assigns a role to each pixel in three passes: the drawn outline becomes the outer ring, line
// walks fill its inside, and the dot overwrites whatever lies under it. Nothing here depends on
// colour, so a single pattern serves the whole set of pictures.
void TcxRadioButtonImageList::CreatePattern() {
    const Integer w = FRadioButtonRect.Width(), h = FRadioButtonRect.Height();
    FRadioButtonPattern.assign(std::size_t(h), std::vector<Integer>(std::size_t(w), rcrOutside));
    TBitmap scratch;
    scratch.SetSize(w, h);
    TCanvas* canvas = scratch.Canvas();
    auto clear = [&] {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(Rect(0, 0, w, h));
        canvas->Pen()->SetColor(clBlack);
    };
    auto cell = [&](Integer I, Integer J) -> Integer& { return FRadioButtonPattern[std::size_t(I)][std::size_t(J)]; };

    clear();
    // Without a brush only the outline turns black. The corner arguments equal those in
    // CreateButtonMask, so the ring runs along the edge of the mask.
    canvas->Brush()->SetStyle(bsClear);
    canvas->RoundRect(0, 0, w, h, w - 1, h - 1);
    for (Integer i = 0; i < h; ++i)
        for (Integer j = 0; j < w; ++j)
            if (IsBlack(canvas, j, i)) cell(i, j) = IsLowerRightHalf(i, j, w, h) ? rcrOuterLower : rcrOuterUpper;

    // Handles rows and columns alike through ACellOf. Lines whose middle lies on the outline are
    // left out, and the first and last of those remaining touch the ring along their length, so
    // they become inner ring throughout. They are collected beforehand because the last one must
    // be known while filling.
    auto fillLines = [&](Integer ACount, Integer ALength, auto ACellOf, auto ARoleOf) {
        std::vector<Integer> lines;
        for (Integer line = 1; line <= ACount - 2; ++line)
            if (!IsOuterRing(ACellOf(line, ALength / 2))) lines.push_back(line);
        for (Integer line : lines)
            FillPatternLine(ALength, [&](Integer k) -> Integer& { return ACellOf(line, k); },
                            line == lines.front() || line == lines.back(),
                            [&](Integer k) { return ARoleOf(line, k); });
    };
    fillLines(h, w, [&](Integer i, Integer j) -> Integer& { return cell(i, j); },
              [&](Integer i, Integer j) { return InnerRingRole(i, j, w, h); });
    // The column pass finds the inside already filled by the rows and mainly adds the inner ring
    // above and below. Here the line number is the column, hence the swapped parameters.
    fillLines(w, h, [&](Integer j, Integer i) -> Integer& { return cell(i, j); },
              [&](Integer j, Integer i) { return InnerRingRole(i, j, w, h); });

    // The outline must be wiped first, or its black pixels would be read back as dot. This also
    // restores the solid brush that the ellipse needs.
    clear();
    canvas->Brush()->SetColor(clBlack);
    TRect dot = FRadioButtonCheckRect;
    // The check rectangle is measured in the cell while the pattern starts at the circle's corner:
    // with the circle at left 1, a dot at 5 moves to 4.
    OffsetRect(&dot, -FRadioButtonRect.Left, -FRadioButtonRect.Top);
    if (!IsRectEmpty(&dot)) canvas->Ellipse(dot);
    for (Integer i = 0; i < h; ++i)
        for (Integer j = 0; j < w; ++j)
            if (IsBlack(canvas, j, i)) cell(i, j) = rcrDot;
}

TSize TcxRadioButtonImageList::GetSize() const {
    if (FList) return TSize{FList->Width(), FList->Height()};
    return TSize{FRadioButtonRect.Width(), FRadioButtonRect.Height()};
}

void TcxRadioButtonImageList::AddPicture(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked,
                                         bool AFocused, bool AIsDesigning) {
    const TRadioColors colors = RadioColors(AKind, AState, AChecked, AFocused, AIsDesigning);
    const TSize size = GetSize();
    TcxBitmap32 picture(size.cx, size.cy);
    TRGBColors pixels(std::size_t(size.cx) * std::size_t(size.cy));
    for (Integer i = 0; i < size.cy; ++i)
        for (Integer j = 0; j < size.cx; ++j) {
            // System colours are resolved to fixed RGB values here, so a later change of scheme
            // shows only once Reset has built the pictures again.
            const TColor color = TColor(ColorToRGB(colors[std::size_t(FRadioButtonPattern[std::size_t(i)][std::size_t(j)])]));
            // Rows run bottom-up; the alpha byte stays 0.
            TRGBQuad& pixel = pixels[std::size_t(size.cy - 1 - i) * std::size_t(size.cx) + std::size_t(j)];
            pixel.rgbRed = GetRValue(color);
            pixel.rgbGreen = GetGValue(color);
            pixel.rgbBlue = GetBValue(color);
            pixel.rgbReserved = 0;
        }
    picture.SetBitmapColors(pixels);
    const Integer image = FList->Add(&picture, FButtonMask.get());
    std::vector<Integer>& map = RadioGlyphResources().imageIndexMap;
    const Integer slot = RadioButtonSlot(AKind, AState, AChecked, AFocused, AIsDesigning);
    // New slots start at -1 so that a gap reads as having no picture. Storing slot 29 in an empty
    // map makes 30 entries, of which 0 to 28 stay -1.
    if (Integer(map.size()) < slot + 1) map.resize(std::size_t(slot + 1), -1);
    map[std::size_t(slot)] = image;
}

// Builds 2 x 2 x 4 x 2 x 4 = 128 pictures once; further calls return at once while the list holds
// images. The loops nest in the order of the weights in RadioButtonSlot, from 64 down to the
// state.
void TcxRadioButtonImageList::Prepare() {
    if (FList->Count() > 0) return;
    for (bool focused : {false, true})
        for (bool designing : {false, true})
            for (TcxLookAndFeelKind kind : {lfFlat, lfStandard, lfUltraFlat, lfOffice11})
                for (bool checked : {false, true})
                    for (TcxButtonState state : {cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled})
                        AddPicture(kind, state, checked, focused, designing);
}

void TcxRadioButtonImageList::Reset() {
    // Emptying the list is what lets Prepare run again, and AddPicture then overwrites the map
    // entries. The size, mask and pattern are kept; the system glyph is not measured anew.
    FList->Clear();
    Prepare();
}

void TcxRadioButtonImageList::Draw(TcxCanvas* ACanvas, Integer X, Integer Y, TColor ABrushColor,
                                   TcxLookAndFeelKind ALookAndFeelKind, TcxButtonState AButtonState, bool AChecked,
                                   bool AFocused, bool AIsDesigning) {
    const Integer index = RadioButtonImageIndex(ALookAndFeelKind, AButtonState, AChecked, AFocused, AIsDesigning);
    // No picture for this combination: nothing is drawn and no error is raised.
    if (index < 0) return;
    if (ABrushColor == clDefault) {
        FList->Draw(ACanvas->Canvas(), X, Y, index, true);
        return;
    }
    // With a brush colour, the background and the glyph are composed off screen and copied in one
    // step, so the corners around the circle take that colour. With clDefault they keep what the
    // canvas already shows.
    const TSize size = GetSize();
    TcxBitmap scratch(size.cx, size.cy);
    scratch.cxCanvas()->FillRect(scratch.ClientRect(), ABrushColor);
    FList->Draw(scratch.Canvas(), 0, 0, index, true);
    ACanvas->Draw(X, Y, &scratch);
}

// ---- Process-wide list

TcxRadioButtonImageList* RadioButtonImageList() {
    TRadioGlyphResources& resources = RadioGlyphResources();
    // Built on first request, and again on the first request after FreeRadioButtonImageList. The
    // list is stored before Prepare runs, so a nested call would get this same list instead of
    // starting another.
    if (!resources.list) {
        resources.list = std::make_unique<TcxRadioButtonImageList>();
        resources.list->Prepare();
    }
    return resources.list.get();
}

// Lets a caller reach an existing list without paying for building one; null until then.
TcxRadioButtonImageList* RadioButtonImageListIfCreated() { return RadioGlyphResources().list.get(); }

Integer RadioButtonImageIndex(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked, bool AFocused,
                              bool AIsDesigning) {
    // Keeps the slot from going negative or running into another property's range. The map is
    // empty until the list is prepared, so earlier lookups give -1 as well.
    if (AState < cxbsNormal || AState > cxbsDisabled) return -1;
    const std::vector<Integer>& map = RadioGlyphResources().imageIndexMap;
    const Integer slot = RadioButtonSlot(AKind, AState, AChecked, AFocused, AIsDesigning);
    return slot < Integer(map.size()) ? map[std::size_t(slot)] : -1;
}

void FreeRadioButtonImageList() {
    TRadioGlyphResources& resources = RadioGlyphResources();
    resources.list.reset();
    // The indices refer to images of the list just destroyed and must go with it.
    resources.imageIndexMap.clear();
    resources.imageIndexMap.shrink_to_fit();
}

// ---- Painter operations

TcxLookAndFeelKind TcxCustomLookAndFeelPainter::RadioButtonLookAndFeelKind() {
    switch (LookAndFeelStyle()) {
        case lfsFlat: return lfFlat;
        case lfsStandard:
        case lfsNative: return lfStandard;
        case lfsOffice11: return lfOffice11;
        default: return lfUltraFlat;
    }
}

void TcxCustomLookAndFeelPainter::DrawRadioButton(TcxCanvas* ACanvas, Integer X, Integer Y,
                                                  TcxButtonState AButtonState, bool AChecked, bool AFocused,
                                                  TColor ABrushColor, bool AIsDesigning) {
    RadioButtonImageList()->Draw(ACanvas, X, Y, ABrushColor, RadioButtonLookAndFeelKind(), AButtonState, AChecked,
                                 AFocused, AIsDesigning);
}

// Read while the pictures are built, through RadioBodyColor, and not on each draw, so a different
// answer takes effect only after Reset.
TColor TcxCustomLookAndFeelPainter::RadioButtonBodyColor(TcxButtonState AState) {
    return AState == cxbsPressed || AState == cxbsDisabled ? clBtnFace : clWindow;
}

// Asking for the size builds the whole list if it does not exist yet.
TSize TcxCustomLookAndFeelPainter::RadioButtonSize() { return RadioButtonImageList()->GetSize(); }
