// The data grid's cell painting: each cell is classified by its area and painted by
// the indicator, title, data or footer painter with its fonts, colours, frames,
// glyphs, sort markers and edit buttons. Data cells pass their colours and text
// through the cell parameters and the grid's and column's events first, so that the
// application can colour whole rows. The text writers at the end are plain routines.
#include "grid/DBGridEh.h"

#include "grid/GridRoutinesEh.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawControls.h"
#include "platform/win/Font.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// Width in pixels that a title's text gives up at its right end while a sort marker is shown.
// DrawTitleCell hands the same 16 pixels back in two steps when the title is too narrow for the
// marker.
constexpr Integer kSortMarkerShiftEh = 16;
// The lowest byte of a colour value is its red part, so this is full red.
constexpr TColor kRequiredMarkColorEh = static_cast<TColor>(0x000000FF);

// DT_LEFT also serves as the fallback, so an unexpected alignment value still gives a usable flag.
UINT AlignmentDrawFlagsEh(TAlignment Alignment) {
    switch (Alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

// Restores a canvas's clipping region when it goes.
class TClipGuardEh {
public:
    // SaveDC stores the whole state of the device context, so a font, brush or colour selected
    // while the guard lives is undone with the clipping. IntersectClipRect narrows the region
    // already in force, which lets guards nest and keeps a paint within the limits set outside it.
    TClipGuardEh(TCanvas* Canvas, const TRect& Rect) : FDC(Canvas->Handle()) {
        FSaved = SaveDC(FDC);
        IntersectClipRect(FDC, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    }
    ~TClipGuardEh() { RestoreDC(FDC, FSaved); }
    // Copying is barred because two guards holding the same saved level would both try to restore
    // it.
    TClipGuardEh(const TClipGuardEh&) = delete;
    TClipGuardEh& operator=(const TClipGuardEh&) = delete;

private:
    HDC FDC;
    int FSaved = 0;
};

// The pixel width of a text in the canvas's font: a bold or italic text that is not
// left-aligned is measured the way it is drawn.
Integer MeasureWrittenTextEh(TCanvas* ACanvas, const String& Text, TAlignment Alignment) {
    const TFontStyles style = ACanvas->Font()->Style();
    if (Alignment != taLeftJustify && (style.Contains(fsBold) || style.Contains(fsItalic))) {
        // DT_CALCRECT draws nothing and grows the empty rectangle to the extent of the text.
        // DT_NOPREFIX counts an ampersand as a character instead of an underline mark.
        TRect r{0, 0, 0, 0};
        DrawText(ACanvas->Handle(), Text.c_str(), static_cast<int>(Text.size()), &r,
                 DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
        return r.Width();
    }
    return ACanvas->TextWidth(Text);
}

// A right-to-left cell is the mirror of a left-to-right one: its text keeps to the other side.
TAlignment CellTextAlignmentEh(TColumnEh* Column, TAlignment Alignment) {
    // A centred text is its own mirror image, so it keeps its alignment in both directions; left
    // and right change places.
    if (!Column->UseRightToLeftAlignment() || Alignment == taCenter) return Alignment;
    return Alignment == taLeftJustify ? taRightJustify : taLeftJustify;
}

// The left gap DX counts for left-aligned text alone; right-aligned text keeps a fixed gap of 3
// pixels. With R from 10 to 110, a width of 40 and DX 2, the text starts at 12 on the left, 40
// centred and 67 on the right. A text wider than R can start left of it, so the callers clip their
// output to R.
Integer AlignedTextLeftEh(const TRect& R, Integer DX, Integer Width, TAlignment Alignment) {
    switch (Alignment) {
    case taRightJustify: return R.Right - Width - 3;
    case taCenter: return R.Left + (R.Right - R.Left) / 2 - Width / 2;
    default: return R.Left + DX;
    }
}

}  // namespace

// --- text writers ---------------------------------------------------------------------------

// The longest kept start (at most n - 2 characters) whose text with "..." fits; the width
// grows with the kept length, so bisection finds it with a logarithmic number of
// measurements instead of one per dropped character. With no character left the dots
// stand alone, however wide they are.
String ShortenTextToWidth(const String& Text, TCanvas* ACanvas, Integer Width) {
    if (ACanvas->TextWidth(Text) <= Width) return Text;
    const auto shortened = [&Text](Integer Keep) { return Text.substr(0, static_cast<size_t>(Keep)) + u"..."; };
    Integer fits = 0;  // kept lengths up to here fit (0 always counts)
    // The first kept length known to be out of range, one above the limit of n - 2. For 10
    // characters it is 9, so at most 8 are kept; for one or two characters it is 1, the loop does
    // not run and the dots stand alone.
    Integer tooWide = std::max<Integer>(0, static_cast<Integer>(Text.size()) - 2) + 1;
    while (tooWide - fits > 1) {
        // The middle lies strictly between both bounds, so each pass shrinks the gap and the loop
        // ends. With 10 characters of which 5 fit, the bounds 0 and 9 give the middles 4 (fits), 6
        // (too wide) and 5 (fits), and then 5 and 6 are neighbours.
        const Integer middle = fits + (tooWide - fits) / 2;
        if (ACanvas->TextWidth(shortened(middle)) <= Width)
            fits = middle;
        else
            tooWide = middle;
    }
    return shortened(fits);
}

// The writer for wrapped text, reached from WriteTextEh for multi-line cells. It paints no
// background of its own, so the caller decides beforehand what lies behind the text.
void DrawTextInRect(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                    TAlignment Alignment, TTextLayout Layout, bool MultiLine, bool EndEllipsis, Integer LeftMarg,
                    Integer RightMarg, bool RightToLeftReading) {
    UINT flags = DT_EXPANDTABS | DT_NOPREFIX | AlignmentDrawFlagsEh(Alignment);
    if (MultiLine) flags |= DT_WORDBREAK;
    if (EndEllipsis) flags |= DT_END_ELLIPSIS;
    if (RightToLeftReading) flags |= DT_RTLREADING;
    DRAWTEXTPARAMS params;
    params.iLeftMargin = LeftMarg;
    params.iRightMargin = RightMarg;
    // The gaps are taken from both sides, and one pixel is given back at the bottom when there is
    // a side gap. A rectangle of 0, 0, 100, 20 with DX 2 and DY 2 becomes 2, 2, 98, 19.
    TRect r{ARect.Left + DX, ARect.Top + DY, ARect.Right - DX, ARect.Bottom - DY};
    if (DX > 0) r.Bottom += 1;
    // DrawTextEx takes a writable buffer, so it gets a copy and the caller's string stays
    // untouched.
    String text = Text;
    HDC dc = CanvasTextDC(ACanvas);
    if (Layout == tlCenter || Layout == tlBottom) {
        // Measuring overwrites the rectangle it is given, hence the copy. The flags and margins
        // must be those of the drawing call below, or the lines would break elsewhere and the
        // height would be wrong. With r from 2 to 19 and a text 13 high, the top moves to 4 when
        // centred and to 6 when at the bottom.
        TRect calc = r;
        DrawTextEx(dc, text.data(), static_cast<int>(text.size()), &calc, flags | DT_CALCRECT,
                   &params);
        const Integer height = calc.Height();
        r.Top = Layout == tlCenter ? (r.Top + r.Bottom - height) / 2 : r.Bottom - height;
    }
    DrawTextEx(dc, text.data(), static_cast<int>(text.size()), &r, flags, &params);
}

// Two ways of writing share this entry. Multi-line text goes to DrawTextInRect; a single line is
// shortened, measured and placed here and then written with TextRect. The margins and the
// right-to-left reading flag take effect in the multi-line way alone. The brush is given back as
// it was on either way out.
void WriteTextEh(TCanvas* ACanvas, const TRect& ARect, bool FillRect, Integer DX, Integer DY, const String& Text,
                 TAlignment Alignment, TTextLayout Layout, bool MultiLine, bool EndEllipsis, Integer LeftMarg,
                 Integer RightMarg, bool RightToLeftReading) {
    TBrush* brush = ACanvas->Brush();
    const TBrushStyle savedStyle = brush->Style();
    const TColor savedColor = brush->Color();
    // The style is put back after the colour, so whatever setting the colour does to the style is
    // overwritten.
    TScopeGuard restore([&] {
        brush->SetColor(savedColor);
        brush->SetStyle(savedStyle);
    });
    if (MultiLine) {
        if (FillRect)
            ACanvas->FillRect(ARect);
        else
            brush->SetStyle(bsClear);
        ACanvas->Handle();
        // In transparent mode the glyphs are drawn without background boxes, so the fill just
        // made, or what the caller has painted, shows between them.
        SetBkMode(ACanvas->Handle(), TRANSPARENT);
        DrawTextInRect(ACanvas, ARect, DX, DY, Text, Alignment, Layout, true, EndEllipsis, LeftMarg, RightMarg,
                       RightToLeftReading);
        return;
    }
    // The budget is the width of the rectangle less the left gap. The shortened text is also what
    // gets measured next, so a right-aligned or centred text is placed by what is really drawn.
    const String shown = EndEllipsis ? ShortenTextToWidth(Text, ACanvas, ARect.Width() - DX) : Text;
    const Integer width = MeasureWrittenTextEh(ACanvas, shown, Alignment);
    const Integer x = AlignedTextLeftEh(ARect, DX, width, Alignment);
    Integer y = ARect.Top + DY;
    if (Layout != tlTop) {
        const Integer height = ACanvas->TextHeight(shown.empty() ? String(u"W") : shown);
        if (height < ARect.Height() - DY)
            y = Layout == tlCenter ? (ARect.Top + ARect.Bottom - height) / 2 : ARect.Bottom - height;
    }
    // A solid brush would make TextRect paint the whole rectangle, covering a gradient or frame
    // the caller has already drawn; a clear brush leaves the background alone.
    if (!FillRect) brush->SetStyle(bsClear);
    ACanvas->TextRect(ARect, x, y, shown);
}

// Fills the rectangle and writes one line in a single ExtTextOut call, with no shortening,
// wrapping or vertical alignment. ETO_OPAQUE paints the rectangle in the background colour, which
// is why the brush's colour is copied there first. ColorToRGB is needed because GDI does not
// understand symbolic system colours such as clBtnFace.
void WriteTextSimple(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                     TAlignment Alignment) {
    const Integer width = ACanvas->TextWidth(Text);
    const Integer x = AlignedTextLeftEh(ARect, DX, width, Alignment);
    HDC dc = ACanvas->Handle();
    SetBkColor(dc, ColorToRGB(ACanvas->Brush()->Color()));
    SetTextColor(dc, ColorToRGB(ACanvas->Font()->Color()));
    ExtTextOut(dc, x, ARect.Top + DY, ETO_OPAQUE | ETO_CLIPPED, &ARect, Text.c_str(), static_cast<UINT>(Text.size()),
               nullptr);
}

// Builds a copy of the font turned by a quarter. The caller owns the handle and has to delete it
// once it is no longer selected into a device context.
HFONT CreateVerticalFont(TFont* Font) {
    LOGFONT lf{};
    lf.lfHeight = Font->Height();
    lf.lfWidth = 0;
    // Angles are given in tenths of a degree, so 900 is 90 degrees counter-clockwise and the text
    // reads from bottom to top. The orientation of the characters has to match the escapement of
    // the line for both to turn together.
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    const TFontStyles style = Font->Style();
    lf.lfWeight = style.Contains(fsBold) ? 700 : 400;
    lf.lfItalic = style.Contains(fsItalic) ? 1 : 0;
    lf.lfUnderline = style.Contains(fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = style.Contains(fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(Font->Charset());
    const String name = SameText(Font->Name(), u"Default") ? String(u"MS Sans Serif") : Font->Name();
    // A longer face name is cut so that the closing zero still fits into the fixed array.
    const size_t length = std::min(name.size(), std::size(lf.lfFaceName) - 1);
    std::copy_n(name.begin(), length, lf.lfFaceName);
    lf.lfFaceName[length] = 0;
    // Bitmap fonts cannot be turned, so the font mapper is held to TrueType faces even when the
    // requested name belongs to another kind.
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = Font->Pitch() == fpVariable ? VARIABLE_PITCH
                          : Font->Pitch() == fpFixed  ? FIXED_PITCH
                                                      : DEFAULT_PITCH;
    return CreateFontIndirect(&lf);
}

// Writes text that runs upwards and returns its length along the vertical, which is the height it
// takes. With CalcOnly it returns after measuring and draws nothing, so measuring and drawing use
// the same font and the same overhang.
Integer WriteTextVerticalEh(TCanvas* ACanvas, const TRect& ARect, bool FillRect, Integer DX, Integer DY,
                            const String& Text, TAlignment Alignment, TTextLayout Layout, bool /*EndEllipsis*/,
                            bool CalcOnly) {
    HDC dc = ACanvas->Handle();
    const HFONT vertical = CreateVerticalFont(ACanvas->Font());
    const HGDIOBJ previous = SelectObject(dc, vertical);
    // The earlier font has to be selected again before the vertical one is deleted, since GDI does
    // not delete an object properly while it is in use. The guard also covers the early return for
    // CalcOnly.
    TScopeGuard restore([&] {
        SelectObject(dc, previous);
        DeleteObject(vertical);
    });
    TSize size{};
    GetTextExtentPoint32(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    Integer overhang = tm.tmOverhang;
    // The extent does not include the slant of an italic face, and many faces report no overhang,
    // so it is estimated. A height of 16 with an internal leading of 3 gives 13 / 4, that is 3
    // more pixels.
    if (ACanvas->Font()->Style().Contains(fsItalic) && overhang == 0)
        overhang = (tm.tmHeight - tm.tmInternalLeading) / 4;  // the usual slope of an italic face
    const Integer length = size.cx + overhang;
    if (CalcOnly) return length;
    const Integer textHeight = tm.tmHeight;
    Integer x = ARect.Left + DX;
    // For turned text the font height is its extent across the cell, so it takes the place that
    // the text width has in ordinary alignment.
    if (Alignment == taRightJustify)
        x = ARect.Right - textHeight;
    else if (Alignment == taCenter)
        x = ARect.Left + (ARect.Right - ARect.Left) / 2 - (textHeight + tm.tmOverhang) / 2;
    // The text starts at y and grows upwards, so y is its lower end. In a cell from 0 to 100 with
    // a length of 60 and DY 4, a top layout starts at 60 and fills 0 to 60, a bottom layout starts
    // at 96, and a centred one starts at 80 and fills 20 to 80.
    Integer y = ARect.Top + length;
    if (Layout == tlBottom)
        y = ARect.Bottom - DY;
    else if (Layout == tlCenter)
        y = ARect.Bottom - ARect.Height() / 2 + length / 2;
    SetTextColor(dc, ColorToRGB(ACanvas->Font()->Color()));
    SetBkColor(dc, ColorToRGB(ACanvas->Brush()->Color()));
    SetBkMode(dc, FillRect ? OPAQUE : TRANSPARENT);
    ExtTextOut(dc, x, y, ETO_CLIPPED | (FillRect ? ETO_OPAQUE : 0), &ARect, Text.c_str(),
               static_cast<UINT>(Text.size()), nullptr);
    return length;
}

// Draws from the image list when there is one and otherwise the bitmap; ImageIndex matters to the
// list alone. The image is placed by its alignment across the rectangle, centred vertically and
// not scaled. With neither source nothing is drawn.
void DrawClippedImage(TCustomImageList* ImageList, TBitmap* Bitmap, TCanvas* ACanvas, const TRect& ARect,
                      Integer ImageIndex, Integer XOffset, TAlignment Alignment) {
    if (!ImageList && !Bitmap) return;
    const Integer w = ImageList ? ImageList->Width() : Bitmap->Width();
    const Integer h = ImageList ? ImageList->Height() : Bitmap->Height();
    Integer x = ARect.Left + XOffset;
    if (Alignment == taRightJustify)
        x = ARect.Right - w + XOffset;
    else if (Alignment == taCenter)
        x = ARect.Left + (ARect.Width() - w) / 2 + XOffset;
    const Integer y = ARect.Top + (ARect.Height() - h) / 2;
    // Clipping is set up for an image that sticks out on some side and spared for the common one
    // that fits. An image 16 high in a cell 12 high starts 2 pixels above it and needs the clip,
    // or it would paint over its neighbours.
    const bool fits = x >= ARect.Left && y >= ARect.Top && x + w <= ARect.Right && y + h <= ARect.Bottom;
    std::unique_ptr<TClipGuardEh> clip;
    if (!fits) clip = std::make_unique<TClipGuardEh>(ACanvas, ARect);
    if (ImageList)
        ImageList->Draw(ACanvas, x, y, ImageIndex);
    else
        ACanvas->Draw(x, y, Bitmap);
}

// --- shared pieces of the painters ----------------------------------------------------------

// Fixed cells by dghFixed3D, footers by dghFooter3D, data cells by dghData3D, and
// the title and data cells of frozen columns also by dghFrozen3D; a filter cell of
// a column that filters is never framed.
bool TCustomDBGridEh::CellUses3DFrame(Integer ACol, Integer ARow, TGridDrawState AState, const TRect& /*ARect*/) {
    // In the areas used here, row area 0 holds the titles, 1 the filter row, 2 the data and 4 the
    // footers, while column area 0 is the indicator. The filter test comes first because it
    // overrides every frame option.
    const TCellAreaEh area = GetCellType(ACol, ARow);
    if (area.RowArea == 1 && area.ColArea == 1 && area.Col < FColumns->Count() &&
        FColumns->Items(area.Col)->STFilter()->Visible())
        return false;
    // The result decides more than the frame: painters also derive their text gaps from it. A
    // fixed cell without dghFixed3D is not finished here, as a title of a frozen column can still
    // get its frame from dghFrozen3D below.
    const bool fixed = area.ColArea == 0 || area.RowArea == 0 || area.RowArea == 1;
    if (fixed && AState.Contains(gdFixed) && FOptionsEh.Contains(dghFixed3D)) return true;
    if (area.RowArea == 4) return FOptionsEh.Contains(dghFooter3D);
    if (!fixed && FOptionsEh.Contains(dghData3D)) return true;
    const bool frozen = area.ColArea == 1 && area.Col < FFrozenCols;
    return frozen && (area.RowArea == 0 || area.RowArea == 2) && FOptionsEh.Contains(dghFrozen3D);
}

// Shrinks the text rectangle by the frame and sets the gaps, so that text begins at nearly the
// same place with and without a frame. A flat frame takes a pixel from the left and top edges
// only. DX and DY come out as 1 and 0 for flat 3D, 1 and 1 for 3D, 2 and 1 for flat, and 2 and 2
// for a plain cell.
void TCustomDBGridEh::CellTextMargins(bool Is3D, TRect& TextRect, Integer& DX, Integer& DY) {
    if (Is3D) {
        if (Flat()) {
            TextRect.Left += 1;
            TextRect.Top += 1;
        } else {
            TextRect = TRect{TextRect.Left + 1, TextRect.Top + 1, TextRect.Right - 1, TextRect.Bottom - 1};
        }
    }
    DX = Is3D ? 1 : 2;
    DY = Flat() ? DX - 1 : DX;
}

// The frame lies on the cell's own edge pixels, so the painters draw it last; a fill or text
// afterwards would wipe it out.
void TCustomDBGridEh::DrawRaisedFrame(const TRect& ARect, bool Pressed) {
    DrawCellEdge(Canvas(), ARect, true, true, false, Pressed);
}

void TCustomDBGridEh::FillCellBackground(bool Themed, const TRect& ARect, bool /*Pressed*/, bool /*Highlighted*/,
                                         const TRect& /*InnerRect*/, bool Is3D) {
    // Without visual styles no cell is themed; a flat 3D cell under styles would get a gradient.
    if (!Themed && Flat() && ThemesEnabledEh() && Is3D) {
        FillGradientVertical(Canvas(), ARect, clBtnHighlight, Canvas()->Brush()->Color());
        return;
    }
    Canvas()->FillRect(ARect);
}

void TCustomDBGridEh::SetTitleImages(TCustomImageList* Value) {
    if (FTitleImages == Value) return;
    // The old list must stop reporting to the change link before the pointer moves on, or its
    // later changes would still reach this grid. FreeNotification asks the new list to announce
    // its end, since the grid holds a plain pointer and does not own it.
    if (FTitleImages) FTitleImages->UnRegisterChanges(&FTitleImageChangeLink);
    FTitleImages = Value;
    if (FTitleImages) {
        FTitleImages->RegisterChanges(&FTitleImageChangeLink);
        FTitleImages->FreeNotification(this);
    }
    // Titles showing images lay out again, as for any change of what titles show.
    AutoFitIfNeeded();
    Invalidate();
}

// Sets the background and the font colour of a selected or highlighted data cell and returns
// whether it is one. A style object, when present, decides alone. AState is a copy, so the
// gdSelected added below stays in here; DefaultDrawColumnDataCell marks the state itself from the
// result.
bool TCustomDBGridEh::HighlightDataCellColor(Integer DataCol, Integer DataRow, const String& /*Value*/,
                                             TGridDrawState AState, TColor& AColor, TFont* AFont) {
    const Integer raw = DataToRawColumn(DataCol);
    const Integer row = DataRow + TopDataOffset();
    if (FStyle) return FStyle->HighlightDataCellColor(this, raw, row, DataCol, DataRow, AFont, AColor, AState);
    // Without a selection no record's bookmark needs to be read.
    const bool selected = FDataLink->Active() && FSelection->SelectionType() != gstNon &&
                          IsDataCellSelected(raw, row, FDataLink->DataSet()->Bookmark(), DataCol);
    const bool currentRow = row == Row();
    bool focus = GridOrEditorFocused() && FOptionsEh.Contains(dghHighlightFocus);
    // With dghRowHighlight the other cells of the current row count as selected even when the grid
    // has no focus. The cell in the current column is left out, because its own state already says
    // whether it is highlighted, and a real selection of any kind switches this off.
    if (!selected && FOptionsEh.Contains(dghRowHighlight) && currentRow && raw != Col() &&
        FSelection->SelectionType() == gstNon) {
        AState.Include(gdSelected);
        focus = true;
    }
    // Three conditions must hold: the cell is the active one or lies in a row-selected current
    // row, the highlight may be shown now, and no update lock is in force. Row select is exempt
    // from the lock, so the current row keeps its colour during an update.
    const bool highlighted = (AState.Contains(gdSelected) || (currentRow && FOptions.Contains(dgRowSelect))) &&
                             (FOptions.Contains(dgAlwaysShowSelection) || focus) &&
                             (FUpdateLock == 0 || FOptions.Contains(dgRowSelect));
    if (!selected && !highlighted) return false;
    if (GridOrEditorFocused()) {
        AColor = clHighlight;
        AFont->SetColor(clHighlightText);
    } else if (currentRow && (raw == Col() || FOptions.Contains(dgRowSelect)) &&
               (FOptions.Contains(dgAlwaysShowSelection) || focus)) {
        AColor = clBtnShadow;
        AFont->SetColor(clHighlightText);
    } else {
        // The font colour is left alone here, so text on this pale background keeps the colour of
        // its column or of the application's handler.
        AColor = clBtnFace;
    }
    return true;
}

// The counterpart of HighlightDataCellColor for cells that are selected as part of a column or of
// everything. Fixed cells get their own dark colours, since the usual highlight would make them
// look like data. DrawTitleCell passes the result on, which turns the sort index white on the dark
// background.
bool TCustomDBGridEh::GetSelectedCellColors(Integer /*ACol*/, Integer /*ARow*/, const TCellAreaEh& Area,
                                            TGridDrawState /*AState*/, bool Selected, TColor& AColor, TFont* AFont) {
    if (FStyle) return FStyle->GetSelectedCellColors(this, AFont, AColor, Selected, Area);
    if (!Selected) return false;
    if (Area.ColArea == 0 || Area.RowArea == 0 || Area.RowArea == 1) {
        AColor = static_cast<TColor>(0x00404040);
        AFont->SetColor(clWhite);
    } else if (GridOrEditorFocused()) {
        AColor = clHighlight;
        AFont->SetColor(clHighlightText);
    } else {
        AColor = clBtnFace;
    }
    return true;
}

// Leaves the canvas with the smaller font, so callers write the number after everything that needs
// the cell's own font. The background is not filled, which keeps the colour of a selected or
// current row behind the number.
void TCustomDBGridEh::DrawRecNoText(const TRect& ARect, Integer Number) {
    TFont* font = Canvas()->Font();
    font->Assign(Font());
    font->SetSize(Font()->Size() - 1);
    WriteTextEh(Canvas(), ARect, false, 0, 0, IntToStr(Number), taCenter, tlCenter, true, false, 0, 0, false);
}

// --- dispatch -------------------------------------------------------------------------------

void TCustomDBGridEh::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
    const TCellAreaEh area = GetCellType(ACol, ARow);
    // The indicator column is tested first because it runs through all row areas: its title and
    // footer cells go to DrawIndicatorCell too, which tells them apart by row area again. The last
    // branch takes the filter row as well as the titles.
    if (area.ColArea == 0)
        DrawIndicatorCell(ACol, ARow, area.Col, area.Row, ARect, AState, area);
    else if (area.RowArea == 4)
        DrawFooterCell(ACol, ARow, area.Col, area.Row, ARect, AState, area);
    else if (area.RowArea == 2)
        DrawDataCell(ACol, ARow, area.Col, area.Row, ARect, AState, area);
    else
        DrawTitleCell(ACol, ARow, area.Col, area.Row, ARect, AState, area);
}

// --- indicator cells ------------------------------------------------------------------------

void TCustomDBGridEh::DrawIndicatorCell(Integer ACol, Integer ARow, Integer /*AreaCol*/, Integer AreaRow,
                                        const TRect& ARect, TGridDrawState AState, const TCellAreaEh& CellType) {
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(FixedColor());
    canvas->Font()->Assign(Font());
    const bool is3D = CellUses3DFrame(ACol, ARow, AState, ARect);
    // The glyph gets 11 pixels, or 9 beside a record number, and none without dgIndicator, when
    // the number has the whole cell. In a cell from 0 to 40 with 9 pixels the glyph takes 31 to 40
    // and the number 0 to 31; mirrored, the glyph takes 0 to 9 and the number 9 to 40.
    Integer imageWidth = FOptions.Contains(dgIndicator) ? 11 : 0;
    if (FOptionsEh.Contains(dghShowRecNo) && imageWidth > 0) imageWidth -= 2;
    // The glyph sits at the cell's end next to the data, the record number before it: in a
    // right-to-left grid the data lie to the indicator's left.
    const bool mirrored = IsRightToLeft();
    const TRect imageRect = mirrored ? TRect{ARect.Left, ARect.Top, ARect.Left + imageWidth, ARect.Bottom}
                                     : TRect{ARect.Right - imageWidth, ARect.Top, ARect.Right, ARect.Bottom};
    const TRect numberRect = mirrored ? TRect{ARect.Left + imageWidth, ARect.Top, ARect.Right, ARect.Bottom}
                                      : TRect{ARect.Left, ARect.Top, ARect.Right - imageWidth, ARect.Bottom};
    const bool allSelected = FSelection->SelectionType() == gstAll;
    // Colours of a selected indicator cell, taken from the brush the cell would have.
    const auto selectedColors = [&](bool Selected) {
        // The colour goes through a local because the call takes it by reference and its result
        // says whether to use it; the canvas font is handed over directly and is changed in place.
        TColor background = canvas->Brush()->Color();
        if (GetSelectedCellColors(ACol, ARow, CellType, AState, Selected, background, canvas->Font()))
            canvas->Brush()->SetColor(background);
    };
    if (CellType.RowArea == 0) {
        if (allSelected) selectedColors(true);
        canvas->FillRect(ARect);
        if (FIndicatorTitle->ShowDropDownSign())
            DrawIndicatorTitleSign(FIndicatorTitle->Down(),
                                   mirrored ? TRect{ARect.Left, ARect.Top, ARect.Left + 12, ARect.Bottom}
                                            : TRect{ARect.Right - 12, ARect.Top, ARect.Right, ARect.Bottom});
    } else if (CellType.RowArea == 2 && FDataLink->Active() && AreaRow < DataRecordCount()) {
        // Read before SetDataRowActive switches the data link to the painted row, as afterwards
        // the real current row could no longer be told from it. Record number and bookmark below
        // are those of the painted row, and the guard switches back however the block is left.
        const Integer current = ActiveDataRow();
        SetDataRowActive(AreaRow);
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        TDataSet* dataSet = FDataLink->DataSet();
        const bool isCurrent = AreaRow == current;
        const Integer recNo = dataSet->RecNo();
        const TDBGridEhSelectionType selType = FSelection->SelectionType();
        const bool selected = FOptions.Contains(dgMultiSelect) &&
                              (selType == gstRecordBookmarks || selType == gstAll) &&
                              IsDataCellSelected(ACol, ARow, dataSet->Bookmark(), -1);
        // Set before the selection colours, so that a selected current row shows the selection and
        // not the darker shade.
        if (isCurrent && ThemesEnabledEh()) canvas->Brush()->SetColor(BlendColors(FixedColor(), clBlack, 10));
        if (selected) selectedColors(true);
        canvas->FillRect(ARect);
        if (FOptions.Contains(dgIndicator) && isCurrent) {
            // The dataset's state outranks the selection: an edited row shows image 2 and an
            // inserted one 3 whether selected or not, and other states besides browsing fall back
            // to 0. The search image 4 appears while browsing and then also replaces the selected
            // image 1.
            Integer kind = selected ? 1 : 0;
            if (dataSet->State() == dsEdit)
                kind = 2;
            else if (dataSet->State() == dsInsert)
                kind = 3;
            else if (dataSet->State() != dsBrowse)
                kind = 0;
            else if (FInplaceSearching)
                kind = 4;
            DrawIndicatorImage(ACol, ARow, imageRect, !FOptionsEh.Contains(dghShowRecNo), kind);
            // Stored as a raw grid row, hence the title offset added to the data row.
            FSelRow = TopDataOffset() + AreaRow;
        }
        // A record being inserted has no number of its own yet, so the cell stays without one
        // until it is posted. A number below 1 is treated as unknown and is not shown either.
        const bool insertingHere = isCurrent && dataSet->State() == dsInsert;
        if (FOptionsEh.Contains(dghShowRecNo) && recNo >= 1 && !insertingHere) DrawRecNoText(numberRect, recNo);
    } else {
        if (allSelected) selectedColors(true);
        canvas->FillRect(ARect);
        TDataSet* dataSet = FDataLink->DataSet();
        // Everything that is neither title nor a row with a record ends in this branch: filter
        // row, footers and empty rows. The first footer row alone shows the record count. The
        // link's activity is tested before the dataset is touched, as a grid without data has none
        // to ask.
        if (CellType.RowArea == 4 && CellType.Row == 0 && FOptionsEh.Contains(dghShowRecNo) && FDataLink->Active() &&
            dataSet->State() != dsInsert && dataSet->RecordCount() >= 1)
            DrawRecNoText(numberRect, dataSet->RecordCount());
    }
    if (is3D) DrawRaisedFrame(ARect, CellType.RowArea == 0 && FIndicatorTitle->Down());
}

// --- title cells ----------------------------------------------------------------------------

void TCustomDBGridEh::DrawSortMarker(TColumnEh* Column, TSortMarkerEh Marker, const TRect& CellRect,
                                     const TRect& InnerRect, Integer IndexWidth, bool Highlighted,
                                     Integer PressedOffset) {
    // Without the marker images nothing is drawn, not even the index, because the index is placed
    // relative to the marker.
    TImageList* markers = DBGridEhSortMarkerImages();
    if (!markers) return;
    const Integer image = Marker == smDownEh ? 0 : 1;
    // Counted back from the cell's right edge, so the index fits between the marker and a 2-pixel
    // border. With the edge at 100, a marker 8 wide and an index 6 wide, the marker starts at 84
    // and the index takes 92 to 98. A pressed title shifts both.
    const Integer x = CellRect.Right + PressedOffset - markers->Width() - IndexWidth - 2;
    const Integer y = InnerRect.Top + (InnerRect.Height() - markers->Height()) / 2 + PressedOffset;
    markers->Draw(Canvas(), x, y, image);
    if (IndexWidth <= 0) return;
    TFont* font = DBGridEhSortIndexFont();
    if (font) Canvas()->Font()->Assign(font);
    if (Highlighted) Canvas()->Font()->SetColor(clWhite);
    // Without a clear brush the index would be written on a box of background colour. The solid
    // style and the title's font are put back below for whatever is drawn next.
    Canvas()->Brush()->SetStyle(bsClear);
    const String index = IntToStr(Column->Title()->SortIndex());
    Canvas()->TextOut(x + markers->Width(), y + markers->Height() - Canvas()->TextHeight(index) + 1, index);
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Font()->Assign(Column->Title()->Font());
}

void TCustomDBGridEh::DrawTitleCell(Integer ACol, Integer ARow, Integer AreaCol, Integer /*AreaRow*/,
                                    const TRect& ACellRect, TGridDrawState AState, const TCellAreaEh& CellType) {
    TCanvas* canvas = Canvas();
    // Cells outside the column list have no title to ask for font or colour and are just filled.
    if (AreaCol < 0 || AreaCol >= FColumns->Count()) {
        canvas->Brush()->SetColor(FixedColor());
        canvas->FillRect(ACellRect);
        return;
    }
    TColumnEh* column = FColumns->Items(AreaCol);
    TColumnTitleEh* title = column->Title();
    // Multi-level titles: the shared headers first, the column's own level below them.
    const bool multiLevel = FUseMultiTitle && CellType.RowArea == 0;
    TRect ARect = ACellRect;
    // The ancestors' painter returns where the shared headers end. From here on the rectangle
    // means the column's own level, so text, marker and frame leave the headers alone.
    if (multiLevel) ARect.Top = DrawTitleAncestors(column, ACellRect);
    canvas->Font()->Assign(title->Font());
    canvas->Brush()->SetColor(title->Color());
    const bool is3D = CellUses3DFrame(ACol, ARow, AState, ARect);
    TRect textRect = is3D ? TRect{ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1} : ARect;
    if (CellType.RowArea == 1) {
        if (HasFilterCell(AreaCol)) return DrawSTFilterCell(ACol, ARow, ARect, AState);
        canvas->FillRect(ARect);
        if (is3D) DrawRaisedFrame(ARect, false);
        return;
    }
    const Integer dx = is3D ? 1 : 2;
    const Integer dy = Flat() ? dx - 1 : dx;
    // With multi-level titles the leaf carries the text of the lowest level; the levels above it
    // have been drawn by DrawTitleAncestors.
    String caption = multiLevel ? FLeafFieldArr[AreaCol]->Text : title->Caption();
    Integer imageWidth = 0;
    const bool hasImage = FTitleImages && title->ImageIndex() != -1;
    if (hasImage) {
        // An image takes the place of the caption, but the emptied caption is still written later,
        // as that call also fills the background under the image.
        caption.clear();
        imageWidth = FTitleImages->Width();
    }
    // A held-down title button: its text, image and marker sink and its frame is pressed.
    const bool pressed = FDBGridEhState == dgsTitleDown && FPressedCol == AreaCol;
    TSortMarkerEh marker = title->SortMarker();
    // The handler may change the font, background and marker of a title. It runs twice for each
    // painted title, so it must give the same answer both times and have no lasting effects. A
    // column without a field is not asked.
    const auto askButtonParams = [&] {
        if (!column->Field() || !FOnGetBtnParams) return;
        TColor background = canvas->Brush()->Color();
        FOnGetBtnParams(this, column, canvas->Font(), background, marker, pressed);
        canvas->Brush()->SetColor(background);
    };
    askButtonParams();
    const bool wraps = FUseMultiTitle || FTitleHeight > 0 || FTitleLines > 0;
    const Integer pressedOffset = !pressed ? 0 : wraps ? 2 : 1;
    Integer indexWidth = 0;
    bool drawMarker = marker != smNoneEh;
    if (drawMarker) {
        // Room for the marker is taken off first, then for the index. If the image no longer fits,
        // the marker is dropped and the room returned: with 20 pixels, an image of 16 and an index
        // of 6, the width goes from 20 to 4, then to 12, and with the last 8 back to 20.
        textRect.Right -= kSortMarkerShiftEh;
        // With a single sorted column its place in the order says nothing, so the index appears
        // from two columns up.
        if (FSortMarkedColumns->Count() > 1) indexWidth = MeasureSortIndexText(IntToStr(title->SortIndex()));
        canvas->Font()->Assign(title->Font());
        if (textRect.Width() < imageWidth) {
            textRect.Right += 14 - indexWidth;
            drawMarker = false;
            if (textRect.Width() < imageWidth) {
                textRect.Right += indexWidth + 2;
                indexWidth = 0;
            }
        } else {
            textRect.Right -= indexWidth;
        }
    }
    // Measuring the index used the canvas font, so the title's font is set again. That also
    // discards what the handler changed in it, which is why the handler is asked a second time.
    canvas->Font()->Assign(title->Font());
    askButtonParams();
    TColor background = canvas->Brush()->Color();
    // A title belongs to no record, so an empty bookmark is passed and the question is about the
    // column.
    const bool selected = IsDataCellSelected(ACol, ARow, TBookmark{}, AreaCol);
    const bool highlighted = GetSelectedCellColors(ACol, ARow, CellType, AState, selected, background, canvas->Font());
    canvas->Brush()->SetColor(background);
    // The text writer fills its own rectangle and no more, so the strip kept for the marker has to
    // be filled here, in the colour that the selection may just have changed.
    if (textRect.Right < ARect.Right) canvas->FillRect(TRect{textRect.Right, ARect.Top, ARect.Right, ARect.Bottom});
    if (title->Orientation() == tohVertical) {
        // The vertical writer is told not to fill, so the background has to be painted before it.
        canvas->FillRect(textRect);
        WriteTextVerticalEh(canvas, textRect, false, dx, dy + 2, caption, taCenter, tlBottom, false, false);
    } else {
        WriteCellTextEh(column, canvas, textRect, true, dx, dy + pressedOffset, caption, title->Alignment(),
                        wraps ? tlCenter : tlTop, wraps, title->EndEllipsis(), pressedOffset, -pressedOffset);
    }
    // Drawn after the text call, whose fill would otherwise cover the image.
    if (hasImage)
        DrawClippedImage(FTitleImages, nullptr, canvas, textRect, title->ImageIndex(), pressedOffset,
                         FUseMultiTitle ? taCenter : title->Alignment());
    if (drawMarker) DrawSortMarker(column, marker, ARect, textRect, indexWidth, highlighted, pressedOffset);
    if (is3D) DrawRaisedFrame(ARect, pressed);
}

// --- data cells -----------------------------------------------------------------------------

void TCustomDBGridEh::DrawDataCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                                   TGridDrawState AState, const TCellAreaEh& /*CellType*/) {
    TCanvas* canvas = Canvas();
    if (AreaCol < 0 || AreaCol >= FColumns->Count()) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(ARect);
        return;
    }
    TColumnEh* column = FColumns->Items(AreaCol);
    canvas->Font()->Assign(column->Font());
    canvas->Brush()->SetColor(column->Color());
    // Checked before any row is made active, since a row below the last record has nothing behind
    // it in the buffer. Such rows still show the column's colour.
    if (!FDataLink->Active() || AreaRow < 0 || AreaRow >= DataRecordCount()) {
        canvas->FillRect(ARect);
        return;
    }
    // From here to the end of the method the fields deliver the values of the painted row. The
    // guard puts the active row back even if an application handler throws.
    SetDataRowActive(AreaRow);
    TScopeGuard restore([this] { RestoreDataRowActive(); });
    // A tree's lines and buttons take the left of the first visible column.
    TRect cellRect = ARect;
    if (FVisibleColumns->Count() > 0 && FVisibleColumns->Items(0) == column) {
        // Capped at the cell, so a deep tree in a narrow column leaves an empty data part and not
        // a negative one.
        const Integer treeWidth = std::min(GetCellTreeElmentsAreaWidth(), ARect.Width());
        if (treeWidth > 0) {
            DrawTreeArea(AreaRow, TRect{ARect.Left, ARect.Top, ARect.Left + treeWidth, ARect.Bottom}, AState);
            cellRect.Left += treeWidth;
            // Painting the tree uses the same canvas, so the column's font and colour are set
            // again for the text.
            canvas->Font()->Assign(column->Font());
            canvas->Brush()->SetColor(column->Color());
        }
    }
    const String text = column->DisplayText();
    TDataSet* dataSet = FDataLink->DataSet();
    const bool sequenced = dataSet->IsSequenced() || (FSumList->Active() && FSumList->VirtualRecords());
    // Rows are striped where the column has no colour of its own, and where record numbers can be
    // relied on. Record 1 takes the odd colour and record 2 the even one; an unknown number of -1
    // takes the even one too.
    if (column->Color() == Color() && sequenced) {
        const Integer recNo = FSumList->RecNo();
        canvas->Brush()->SetColor(recNo != -1 && recNo % 2 == 1 ? OddRowColor() : EvenRowColor());
    }
    // One object serves all data cells in turn, so each value is set afresh or it would carry over
    // from the cell before. Its font is the canvas font itself, so a handler that changes the font
    // acts on the canvas at once.
    TColCellParamsEh* params = FColCellParamsEh.get();
    params->State = AState;
    params->Font = canvas->Font();
    params->Alignment = column->Alignment();
    params->Background = canvas->Brush()->Color();
    params->SuppressActiveCellColor = false;
    params->Text = text;
    params->ImageIndex = column->GetImageIndex();
    params->CheckboxState = column->CheckboxState();
    params->BlankCell = false;
    params->Col = ACol;
    params->Row = ARow;
    params->CellRect = cellRect;
    // The order is fixed: the grid's event first, then the column's parameters, which can override
    // it, then the drawing events of grid and column. The first of those to set processed ends the
    // chain; otherwise the default painter runs with whatever they left in the parameters.
    if (FOnGetCellParams) FOnGetCellParams(this, column, params->Font, params->Background, AState);
    column->GetColCellParams(false, params);
    bool processed = false;
    const TGridCoord cell{ACol, ARow};
    const TGridCoord areaCell{AreaCol, AreaRow};
    if (FOnAdvDrawDataCell) FOnAdvDrawDataCell(this, cell, areaCell, column, cellRect, params, processed);
    if (!processed && column->OnAdvDrawDataCell())
        column->OnAdvDrawDataCell()(this, cell, areaCell, column, cellRect, params, processed);
    if (!processed) DefaultDrawColumnDataCell(cell, areaCell, column, cellRect, params);
    TCustomForm* form = ::GetParentForm(this);
    const bool focusRect = FDefaultDrawing && params->State.Contains(gdFocused) && GridOrEditorFocused() &&
                           !ComponentState().Contains(csDesigning) && !FOptions.Contains(dgRowSelect) &&
                           FUpdateLock == 0 && form && form->ActiveControl() == this &&
                           (!FStyle || FStyle->IsDrawFocusRect());
    // Drawn last and without the tree area. Windows draws the focus rectangle by inverting pixels,
    // so painting over it or repeating it would spoil or erase it.
    if (focusRect) canvas->DrawFocusRect(cellRect);
}

// The text the record in buffer row DataRow shows, through the same parameter steps
// as its own cell, on the process-wide parameters object.
String TCustomDBGridEh::DuplicateTextOfRow(TColumnEh* Column, Integer DataRow) {
    // Called for neighbouring rows while DefaultDrawColumnDataCell is painting another one, so the
    // row in force must be back before it returns. An in-memory table is read through its own
    // enter and leave pair, which have to match; other data go through the link's active record.
    IMemTableEh* table = FIntMemTable.Get();
    const Integer saved = FDataLink->ActiveRecord();
    if (table)
        table->InstantReadEnter(DataRow);
    else
        FDataLink->SetActiveRecord(DataRow);
    TScopeGuard restore([this, table, saved] {
        if (table)
            table->InstantReadLeave();
        else
            FDataLink->SetActiveRecord(saved);
    });
    // The grid's own parameters object is in use for the cell being painted, so a second one is
    // needed here. Without it the plain display text is compared, leaving out the handlers'
    // changes.
    TColCellParamsEh* params = DBGridEhSharedCellParams();
    if (!params) return Column->DisplayText();
    params->Text = Column->DisplayText();
    // Handlers get a spare font and a local background, so asking about another row does not
    // change the canvas or the colours of the cell being painted.
    params->Font = FDummiFont.get();
    params->Background = Column->Color();
    TColor background = params->Background;
    if (FOnGetCellParams) FOnGetCellParams(this, Column, params->Font, background, TGridDrawState());
    Column->GetColCellParams(false, params);
    return params->Text;
}

void TCustomDBGridEh::DrawCellCheckBox(const TRect& ARect, TCheckBoxState State) {
    // The box shrinks to a cell smaller than itself and does not reach over the edge. A box 13
    // wide in a cell 40 wide starts 13 pixels in.
    const Integer w = std::min(CheckBoxWidth, ARect.Width());
    const Integer h = std::min(CheckBoxHeight, ARect.Height());
    const Integer left = ARect.Left + (ARect.Width() - w) / 2;
    const Integer top = ARect.Top + (ARect.Height() - h) / 2;
    DrawEditButtonFace(Canvas()->Handle(), TRect{left, top, left + w, top + h}, Canvas()->Brush()->Color(),
                       bcsCheckboxEh, 0, Flat(), false, true, State);
}

void TCustomDBGridEh::DrawRequiredMark(const TRect& ARect) {
    TCanvas* canvas = Canvas();
    const Integer y = ARect.Bottom - 2;
    for (Integer x = ARect.Left + 2; x <= ARect.Right - 3; x += 2) canvas->SetPixels(x, y, kRequiredMarkColorEh);
}

// Laid out from ButtonsLeft rightwards as in a left-to-right cell: the main button, then the
// extra ones; a right-to-left cell shows that row of buttons mirrored within their Width.
void TCustomDBGridEh::DrawColumnEditButtons(TColumnEh* Column, const TRect& CellRect, Integer ButtonsLeft,
                                            Integer ButtonsWidth, bool Is3D) {
    const bool enabled = FDataLink->Active();
    // A flat button has one pixel more for the separating line that DrawEditButton draws at its
    // left. These widths have to add up to the column's EditButtonsWidth: the cell reserves that
    // much, and PressEditButtonStrip tests presses against it.
    const Integer standard = FInplaceEditorButtonWidth + (Flat() ? 1 : 0);
    const Integer height = std::min(FInplaceEditorButtonHeight > 0 ? FInplaceEditorButtonHeight : CellRect.Height(),
                                    CellRect.Height());
    const bool mirrored = Column->UseRightToLeftAlignment();
    const TColor color = Canvas()->Brush()->Color();
    const auto draw = [&](TEditButtonStyleEh Style, const TRect& Button, TBitmap* Glyph) {
        if (!mirrored)
            return DrawEditButton(Column, Canvas(), Style, Button, CellRect, 0, false, Flat(), enabled, color, Glyph);
        // Subtracting a position from twice the middle of the strip mirrors it, and left and right
        // change places. For a strip from 0 to 30, a button at 0 to 17 moves to 13 to 30.
        const Integer axis = 2 * ButtonsLeft + ButtonsWidth;
        DrawMirroredEditButton(Column, Style, TRect{axis - Button.Right, Button.Top, axis - Button.Left, Button.Bottom},
                               color, Glyph);
    };
    Integer x = ButtonsLeft;
    TEditButtonStyleEh mainStyle = ebsDropDownEh;
    bool hasMain = true;
    switch (Column->GetEditStyle()) {
    case esEllipsis: mainStyle = ebsEllipsisEh; break;
    case esUpDown: mainStyle = ebsUpDownEh; break;
    // A simple column has no main button, so its extra buttons start at the strip's left end; any
    // style not named here gets the drop-down button.
    case esSimple: hasMain = false; break;
    default: break;
    }
    if (hasMain) {
        TRect r{x, CellRect.Top, x + standard, CellRect.Top + height};
        if (Is3D) r = TRect{r.Left + 1, r.Top - 1, r.Right + 1, r.Bottom - 1};
        draw(mainStyle, r, nullptr);
        x += standard;
    }
    for (Integer i = 0; i < Column->EditButtons()->Count(); ++i) {
        TEditButtonEh* button = Column->EditButtons()->Items(i);
        // A hidden button takes no room, so those after it move up.
        if (!button->Visible()) continue;
        const Integer w = button->Width() >= 1 ? button->Width() + (Flat() ? 2 : 0) : standard;
        draw(button->Style(), TRect{x, CellRect.Top, x + w, CellRect.Top + height}, button->Glyph());
        x += w;
    }
    // In a row taller than the buttons the space below them is covered by neither text nor buttons
    // and is filled here. DrawEditButton leaves the brush at the cell's colour for this.
    if (CellRect.Height() <= height) return;
    const Integer top = CellRect.Top + height;
    Canvas()->FillRect(mirrored ? TRect{CellRect.Left, top, ButtonsLeft + ButtonsWidth, CellRect.Bottom}
                                : TRect{ButtonsLeft, top, CellRect.Right, CellRect.Bottom});
}

void TCustomDBGridEh::DrawEditButton(TColumnEh* /*Column*/, TCanvas* ACanvas, TEditButtonStyleEh Style,
                                     const TRect& ButtonRect, const TRect& CellRect, Integer DownButton, bool Active,
                                     bool IsFlat, bool IsEnabled, TColor AColor, TBitmap* Glyph) {
    std::unique_ptr<TClipGuardEh> clip;
    // A strip wider than its column reaches past the cell's left edge; the clip keeps it off the
    // neighbouring cell and goes away on return.
    if (ButtonRect.Left < CellRect.Left) clip = std::make_unique<TClipGuardEh>(ACanvas, CellRect);
    TRect r = ButtonRect;
    if (IsFlat) {
        // The first pixel column of a flat button is a separator in the cell's colour, or in the
        // button's colour while active. The button itself then starts one pixel further right.
        ACanvas->Brush()->SetColor(Active ? clBtnFace : AColor);
        ACanvas->FillRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom});
        r.Left += 1;
    }
    // A glyph button is built here from a frame, a face and the centred picture, 2 pixels inside
    // its edge; the other styles are left to DrawEditButtonFace. Either way the brush ends at the
    // cell's colour.
    if (Style == ebsGlyphEh) {
        if (IsFlat) {
            ACanvas->Brush()->SetColor(AColor);
            ACanvas->FrameRect(r);
            ACanvas->Brush()->SetColor(clBtnFace);
            ACanvas->FillRect(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
        } else {
            TRect edge = r;
            DrawEdge(ACanvas->Handle(), &edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        }
        if (Glyph)
            DrawClippedImage(nullptr, Glyph, ACanvas, TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2}, 0, 0,
                             taCenter);
        ACanvas->Brush()->SetColor(AColor);
        return;
    }
    DrawEditButtonFace(ACanvas->Handle(), r, AColor, EditButtonStyleToDrawStyle(Style), DownButton, IsFlat, Active,
                       IsEnabled, cbUnchecked);
    ACanvas->Brush()->SetColor(AColor);
}

// Paints a data cell from the parameters that DrawDataCell and the handlers have prepared. The
// order is colours, duplicates, content, buttons, required mark, the application's own drawing,
// joined row lines and finally the frame. Each step may paint over the ones before it.
void TCustomDBGridEh::DefaultDrawColumnDataCell(TGridCoord Cell, TGridCoord AreaCell, TColumnEh* Column,
                                                const TRect& AreaRect, TColCellParamsEh* Params) {
    TCanvas* canvas = Canvas();
    bool is3D = CellUses3DFrame(Cell.X, Cell.Y, Params->State, AreaRect);
    // A blank cell looks like a fixed one, so it follows the frame option of the fixed cells and
    // below also takes their colour.
    if (Params->BlankCell && !is3D) is3D = FOptionsEh.Contains(dghFixed3D);
    const TRect outer = AreaRect;
    TRect textRect = AreaRect;
    Integer dx = 0, dy = 0;
    CellTextMargins(is3D, textRect, dx, dy);
    const bool buttons = Column->AlwaysShowEditButton() && !Params->BlankCell;
    const Integer buttonsWidth = buttons ? Column->EditButtonsWidth() : 0;
    // The buttons keep to the cell's end, the left one in a right-to-left cell, as the
    // cell's editor places them.
    const bool mirrored = Column->UseRightToLeftAlignment();
    // In a text area from 0 to 100 with 17 pixels of buttons, the buttons start at 83 and the text
    // keeps 0 to 83; mirrored, the buttons start at 0 and the text keeps 17 to 100.
    const Integer buttonsLeft = mirrored ? textRect.Left : textRect.Right - buttonsWidth;
    if (mirrored)
        textRect.Left += buttonsWidth;
    else
        textRect.Right = buttonsLeft;
    if (Params->BlankCell && !Params->SuppressActiveCellColor) Params->Background = FixedColor();
    const bool currentCell = Cell.Y == Row() && (Cell.X == Col() || FOptions.Contains(dgRowSelect));
    bool highlighted = false;
    // SuppressActiveCellColor spares the current cell alone, or the current row with row select;
    // other selected cells are still coloured. The call writes into the parameters, so the brush
    // must be set after it.
    if (!(Params->SuppressActiveCellColor && currentCell))
        highlighted = HighlightDataCellColor(AreaCell.X, AreaCell.Y, Params->Text, Params->State, Params->Background,
                                             Params->Font);
    if (highlighted) Params->State.Include(gdSelected);
    canvas->Brush()->SetColor(Params->Background);
    // The two are normally the same object. They differ when a handler has put in a font of its
    // own, which is then copied to the canvas.
    if (canvas->Font() != Params->Font) canvas->Font()->Assign(Params->Font);

    bool lineAbove = false, lineBelow = false;
    if (Column->HideDuplicates() && !Params->BlankCell) {
        // Of three rows with equal text, the first shows it and joins downwards, the second is
        // empty and joins both ways, and the third is empty and joins upwards. The topmost row is
        // not compared with anything above, so a group that starts off screen still shows its
        // text.
        const Integer count = DataRecordCount();
        if (AreaCell.Y > 0 && DuplicateTextOfRow(Column, AreaCell.Y - 1) == Params->Text) {
            Params->Text.clear();
            Params->ImageIndex = -1;
            lineAbove = true;
        }
        // Read again because the text in the parameters may just have been cleared; comparing that
        // would miss an equal row below.
        const String own = DuplicateTextOfRow(Column, AreaCell.Y);
        if (AreaCell.Y + 1 < count && DuplicateTextOfRow(Column, AreaCell.Y + 1) == own) lineBelow = true;
    }

    if (!Params->BlankCell && FDefaultDrawing && textRect.Width() > 0 && textRect.Height() > 0) {
        bool filled = false;
        // The gradient replaces the plain fill, and filled then stops the text writer and the
        // image strip from covering it.
        if (is3D && !highlighted && Flat() && ThemesEnabledEh()) {
            FillCellBackground(false, textRect, false, false, TRect{}, is3D);
            filled = true;
        }
        if (Column->ImageList() && Column->ShowImageAndText()) {
            const Integer strip = Column->ImageList()->Width() + 4;
            // Limited to the text area, so a wide image in a narrow column stays within the cell.
            // The text starts one pixel after the strip.
            const TRect stripRect{textRect.Left, textRect.Top, std::min(textRect.Left + strip, textRect.Right),
                                  textRect.Bottom};
            if (!filled) canvas->FillRect(stripRect);
            DrawClippedImage(Column->ImageList(), nullptr, canvas, stripRect, Params->ImageIndex, 0, taCenter);
            textRect.Left = stripRect.Right + 1;
        }
        switch (Column->GetColumnType()) {
        case ctKeyImageList:
            canvas->FillRect(textRect);
            DrawClippedImage(Column->ImageList(), nullptr, canvas, textRect, Params->ImageIndex, 0, taCenter);
            break;
        case ctCheckboxes:
            canvas->FillRect(textRect);
            DrawCellCheckBox(textRect, Params->CheckboxState);
            break;
        case ctGraphicData:
            canvas->FillRect(textRect);
            DrawGraphicDataCell(textRect, Column);
            break;
        default: {
            // Wrapping needs both the column's setting and its answer for the height of this cell,
            // so the same column can wrap in tall rows and not in low ones.
            const bool multiLine = Column->WordWrap() && Column->CurLineWordWrap(outer.Height());
            WriteCellTextEh(Column, canvas, textRect, !filled, dx, dy, Params->Text, Params->Alignment,
                            Column->Layout(), multiLine, Column->EndEllipsis(), 0, 0);
            // The searched part is drawn over the text just written and has to land on the same
            // pixels. WriteCellTextEh mirrors the alignment itself; here it is mirrored
            // beforehand.
            if (FInplaceSearching && Cell.Y == Row() && Cell.X == Col())
                DrawInplaceSearchText(Column, textRect, dx, dy, CellTextAlignmentEh(Column, Params->Alignment),
                                      Params->Text);
            break;
        }
        }
    }
    if (buttons) DrawColumnEditButtons(Column, outer, buttonsLeft, buttonsWidth, is3D);
    if (!Params->BlankCell) {
        TDataSet* dataSet = FDataLink->DataSet();
        TField* field = Column->Field();
        const bool editing = dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
        const bool currentRecord = FOldActiveRecord >= 0 && AreaCell.Y == FOldActiveRecord;
        // By itself the mark is due for an empty required field of the current record while it is
        // edited or inserted. The column's handler receives that answer and may turn it either
        // way, also for other rows.
        bool due = Column->HighlightRequired() && currentRecord && editing && field && field->Required() &&
                   field->IsNull();
        if (Column->OnCheckDrawRequiredState()) Column->OnCheckDrawRequiredState()(this, Params->Text, due);
        if (due) DrawRequiredMark(outer);
    }
    // These run after the default drawing, so what the application paints lies on top of it.
    if (FColumns->State() == csDefault) DoDrawDataCell(outer, Column->Field(), Params->State);
    DoDrawColumnCell(outer, AreaCell.X, Column, Params->State);
    if (FOptions.Contains(dgRowLines) && (lineAbove || lineBelow)) {
        canvas->Pen()->SetColor(Column->Color());
        const Integer line = GridLineWidth();
        // The line between two equal cells lies outside both, and both paint it over: the upper
        // one below itself and the lower one above itself. Thus it stays hidden when just one of
        // the two is repainted.
        if (lineAbove)
            canvas->FillRect(TRect{outer.Left, outer.Top - line, outer.Right, outer.Top});
        if (lineBelow) {
            canvas->Brush()->SetColor(Column->Color());
            canvas->FillRect(TRect{outer.Left, outer.Bottom, outer.Right, outer.Bottom + line});
        }
    }
    if (Params->BlankCell) FillCellBackground(false, outer, false, false, TRect{}, is3D);
    if (is3D) DrawRaisedFrame(outer, false);
}

void TCustomDBGridEh::WriteCellTextEh(TColumnEh* Column, TCanvas* ACanvas, const TRect& ARect, bool FillRect,
                                      Integer DX, Integer DY, const String& Text, TAlignment Alignment,
                                      TTextLayout Layout, bool MultiLine, bool EndEllipsis, Integer LeftMarg,
                                      Integer RightMarg) {
    // Adds the column's direction to the plain writer: the alignment is mirrored here, so callers
    // pass it as set in the column or the parameters and must not mirror it first.
    WriteTextEh(ACanvas, ARect, FillRect, DX, DY, Text, CellTextAlignmentEh(Column, Alignment), Layout, MultiLine,
                EndEllipsis, LeftMarg, RightMarg, Column->UseRightToLeftReading());
}

void TCustomDBGridEh::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState /*State*/) {
    // A column without a field has no text to show, and its cell stays as it was painted.
    if (!Field) return;
    WriteTextSimple(Canvas(), Rect, 2, 2, Field->DisplayText(), Field->Alignment());
}

// Reads its values from the column and not from the cell parameters, so it shows the record that
// is active at the time of the call, and changes handlers made to a cell's text do not appear.
void TCustomDBGridEh::DefaultDrawColumnCell(const TRect& Rect, Integer /*DataCol*/, TColumnEh* Column,
                                            TGridDrawState /*State*/) {
    TRect r = Rect;
    const bool framed = FOptionsEh.Contains(dghFooter3D);
    if (framed) r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    const Integer dx = framed ? 1 : 2;
    const Integer dy = Flat() ? dx - 1 : dx;
    switch (Column->GetColumnType()) {
    case ctKeyImageList: {
        Canvas()->FillRect(r);
        TField* field = Column->Field();
        // The image number is the position of the field's text in the key list. A text that is not
        // listed gives a negative position and is replaced by the column's image for unknown keys.
        Integer index = field ? Column->KeyList()->IndexOf(field->Text()) : FColCellParamsEh->ImageIndex;
        if (index < 0) index = Column->NotInKeyListIndex();
        DrawClippedImage(Column->ImageList(), nullptr, Canvas(), r, index, 0, taCenter);
        break;
    }
    case ctCheckboxes:
        Canvas()->FillRect(r);
        DrawCellCheckBox(r, Column->CheckboxState());
        break;
    case ctGraphicData:
        Canvas()->FillRect(r);
        DrawGraphicDataCell(r, Column);
        break;
    default: {
        const bool multiLine = Column->WordWrap() && Column->CurLineWordWrap(FStdDefaultRowHeight);
        WriteTextEh(Canvas(), r, true, dx, dy, Column->DisplayText(), Column->Alignment(), Column->Layout(), multiLine,
                    Column->EndEllipsis(), 0, 0, Column->UseRightToLeftReading());
        break;
    }
    }
}

// The picture a blob field holds, shrunk to fit the cell with its proportions kept and
// centred; a blob that is no picture draws nothing.
void TCustomDBGridEh::DrawGraphicDataCell(const TRect& ARect, TColumnEh* Column) {
    // The cast gives null for a missing field as well as for one of another type, so both end
    // here. The callers have filled the cell already, so returning leaves a clean background.
    auto* blob = dynamic_cast<TBlobField*>(Column->Field());
    if (!blob || blob->IsNull()) return;
    TMemoryStream stream;
    blob->SaveToStream(&stream);
    // Writing leaves the stream at its end; without going back the picture would find nothing to
    // read.
    stream.SetPosition(0);
    TPicture picture;
    try {
        picture.LoadFromStream(&stream);
    } catch (const Exception&) {
        return;
    }
    const Integer w = picture.Width();
    const Integer h = picture.Height();
    // The sizes are divisors below, and an empty cell has no room for a picture.
    if (w <= 0 || h <= 0 || ARect.Width() <= 0 || ARect.Height() <= 0) return;
    // The 1.0 keeps small pictures from being enlarged. A picture of 200 by 100 in a cell of 50 by
    // 50 has the factors 0.25 and 0.5; the smaller one gives 50 by 25, placed 12 pixels below the
    // top.
    const double scale = std::min({1.0, static_cast<double>(ARect.Width()) / w, static_cast<double>(ARect.Height()) / h});
    // Rounding can bring a very flat or narrow picture to zero: one of 1000 by 2 in a cell 50 wide
    // would be 0.1 high. One pixel is kept so that it still shows.
    const Integer sw = std::max(1, static_cast<Integer>(std::lround(w * scale)));
    const Integer sh = std::max(1, static_cast<Integer>(std::lround(h * scale)));
    const Integer left = ARect.Left + (ARect.Width() - sw) / 2;
    const Integer top = ARect.Top + (ARect.Height() - sh) / 2;
    Canvas()->StretchDraw(TRect{left, top, left + sw, top + sh}, picture.Graphic());
}
