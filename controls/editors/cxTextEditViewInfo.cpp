// The text editor's view data and view info: the text rectangle and its flags, the content
// size of a text, the selection colours, and the painting of the text in rows with its
// selection where no inner edit shows it.

#include "controls/editors/cxTextEditProperties.h"

#include "controls/core/dxCore.h"
#include "platform/win/DrawText.h"

#include <algorithm>

namespace {

// Cleared where rows have to start at the top: when counting rows, when measuring for a hint, and
// when wrapped text is taller than its rectangle.
constexpr Cardinal cxVertAlignMask = cxAlignYMask;

// SingleLine becomes word breaking as an edit control breaks.
Cardinal MultiRowFlags(Cardinal AFlags) {
    // Flags that arrive without cxSingleLine pass through unchanged, so a caller's own breaking
    // mode is kept.
    if (AFlags & cxSingleLine) AFlags = (AFlags & ~cxSingleLine) | cxWordBreak | cxEditControl;
    return AFlags;
}

// The colour is resolved to RGB first, because a system colour is an index whose bits mean nothing
// when flipped. The XOR then inverts the 24 colour bits: 0x000080 gives 0xFFFF7F.
TColor InverseColor(TColor AColor) { return TColor(ColorToRGB(AColor) ^ 0xFFFFFF); }

// Selects the canvas font into its device context.
HDC RealizedFontDC(TcxCanvas* ACanvas) {
    // The measured size is dropped; the call is made for its effect on the context. The font must
    // therefore be assigned to the canvas before this runs.
    ACanvas->Canvas()->TextExtent(String());
    return ACanvas->Handle();
}

}  // namespace

// ---- Properties class slots

TClass TcxCustomTextEditProperties::GetEditViewDataClass() { return TcxCustomTextEditViewData::StaticClass(); }
// Calculate and EditValueToDrawValue cast the view info with an unchecked static_cast, so an
// override has to return a class derived from TcxCustomTextEditViewInfo.
TClass TcxCustomTextEditProperties::GetViewInfoClass() { return TcxCustomTextEditViewInfo::StaticClass(); }

// ---- TcxCustomTextEditViewData

void TcxCustomTextEditViewData::CacheProperties() {
    TcxCustomEditViewData::CacheProperties();
    // ConvertEditValueToText reads this cached answer, so a change in the properties is not seen
    // until the cache is filled again.
    FIsValueFormatted = Properties()->IsValueFormattedByProvider();
}

bool TcxCustomTextEditViewData::IsEditorEditClass() { return Edit() && Edit()->IsEditClass(); }

bool TcxCustomTextEditViewData::HasExtraTextOffset() {
    if (IsInplace()) return false;
    const TcxEditEditingStyle style = Properties()->ResolveEditingStyle();
    return style == esFixedList || style == esNoEdit;
}

// With the extra offset the text moves down one pixel but keeps its height, since Top grows as
// Bottom shrinks. Offsets of 2 on every side become Left 3, Top 3, Right 2, Bottom 1;
// right-justified text also gets Right 3.
TRect TcxCustomTextEditViewData::GetDrawTextOffset() {
    TRect offsets = EditContentParams.Offsets;
    if (HasExtraTextOffset()) {
        ++offsets.Top;
        --offsets.Bottom;
        ++offsets.Left;
        if (HorzAlignment == taRightJustify) ++offsets.Right;
    }
    return offsets;
}

// Left and top alignment add no bits, so text centred both ways contributes 1 | 16 = 17. The
// result is for a single row; code that wants several rows takes cxSingleLine off again.
Cardinal TcxCustomTextEditViewData::GetDrawTextFlags() {
    Cardinal flags = 0;
    if (HorzAlignment == taCenter)
        flags |= 1;
    else if (HorzAlignment == taRightJustify)
        flags |= 2;
    if (VertAlignment == taVCenter)
        flags |= 16;
    else if (VertAlignment == taBottomJustify)
        flags |= 32;
    return flags | cxSingleLine | cxPreventLeftExceed | cxPreventTopExceed;
}

// Fills the view info for painting: style flags first, then TextRect, then the drawing flags,
// which depend on TextRect. The view info's Text has to be set beforehand, because
// CalculateMultiRowFlags lays it out to choose between one row and several.
void TcxCustomTextEditViewData::Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          TcxMouseButton Button, TShiftState Shift, TcxCustomEditViewInfo* AViewInfo,
                                          bool AIsMouseEvent) {
    TcxCustomEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
    auto* viewInfo = static_cast<TcxCustomTextEditViewInfo*>(AViewInfo);
    viewInfo->DrawSelectionBar = false;
    viewInfo->EditingStyle = Properties()->ResolveEditingStyle();
    viewInfo->IsEditClass = IsEditorEditClass();
    // The cast yields null for a missing edit or one without this interface, and HasPopupWindow is
    // then false.
    auto* control = dynamic_cast<IcxTextEditControl*>(Edit());
    viewInfo->HasPopupWindow = control && control->IsPopupOpen();
    const TRect offsets = GetDrawTextOffset();
    const TRect& client = viewInfo->ClientRect;
    viewInfo->TextRect = TRect{client.Left + offsets.Left, client.Top + offsets.Top, client.Right - offsets.Right,
                               client.Bottom - offsets.Bottom};
    // A standalone editor whose offsets leave less than one font height gets its rectangle
    // extended downwards, but not past the client area. With a client of 0..20 and offsets of 3,
    // TextRect is 3..17; a font height of 16 moves Bottom to 19.
    if (!IsInplace() && viewInfo->Font) {
        const Integer height = ACanvas->FontHeight(viewInfo->Font);
        if (viewInfo->TextRect.Height() < height)
            viewInfo->TextRect.Bottom = std::min(client.Bottom, viewInfo->TextRect.Top + height);
    }
    viewInfo->MaxLineCount = GetMaxLineCount();
    // Makes the next DrawText lay the rows out again. Without it, rows made for an older rectangle
    // or older flags would be reused as long as the text stayed the same.
    viewInfo->TextOutData.Initialized = false;
    CalculateDrawTextFlags(ACanvas, viewInfo);
}

void TcxCustomTextEditViewData::CalculateDrawTextFlags(TcxCanvas* ACanvas, TcxCustomTextEditViewInfo* AViewInfo) {
    if (!Properties()->IsWrappingSuppressed() && Properties()->GetSupportedOperations().Contains(esoAutoHeight) &&
        PaintOptions.Contains(epoAutoHeight))
        CalculateMultiRowFlags(ACanvas, AViewInfo);
    else
        AViewInfo->DrawTextFlags = GetDrawTextFlags();
    // Added after either branch, so it applies to single-row and wrapped text alike.
    if (AViewInfo->PaintOptions.Contains(epoShowEndEllipsis)) AViewInfo->DrawTextFlags |= cxEndEllipsis;
    AViewInfo->ComboBoxStyle = IsComboBoxStyle();
}

// Starts from the single-row flags and switches to word breaking only if a trial layout needs more
// than one row.
void TcxCustomTextEditViewData::CalculateMultiRowFlags(TcxCanvas* ACanvas, TcxCustomTextEditViewInfo* AViewInfo) {
    const Cardinal flags = GetDrawTextFlags();
    AViewInfo->DrawTextFlags = flags;
    // With no font or no text there is nothing to measure, and the single-row flags set above
    // stand.
    if (!AViewInfo->Font || AViewInfo->Text.empty()) return;
    ACanvas->Font()->Assign(AViewInfo->Font);
    HDC dc = RealizedFontDC(ACanvas);
    const Cardinal trialFlags = (flags & ~cxSingleLine) | cxWordBreak | cxEditControl | cxCalcRowCount;
    TcxTextParams params;
    ReadTextParamsFromDC(dc, trialFlags, params);
    const TRect offsets = GetDrawTextOffset();
    const TRect& textRect = AViewInfo->TextRect;
    // Adding the offsets back to the text width restores the client width; the content correction
    // and the content offsets are then taken off that.
    Integer width = textRect.Width() + offsets.Left + offsets.Right - GetEditContentSizeCorrection().cx -
                    ContentOffset.Left - ContentOffset.Right;
    if (HorzAlignment == taRightJustify) ++width;
    // Keeps the divisor below from being zero.
    const Integer rowHeight = std::max(params.RowHeight, 1);
    // Rounds up to the rows that touch the rectangle and adds one, enough to detect overflow
    // without laying out all of a long text. A height of 40 with rows of 16 gives 3 + 1 = 4.
    const Integer rowLimit = (textRect.Height() + rowHeight - 1) / rowHeight + 1;
    TRect trial{0, 0, width, textRect.Height()};
    const Integer rows = DrawTextRows(dc, AViewInfo->Text, trial, trialFlags, -1, 0, nullptr, clDefault, clDefault,
                                      rowLimit);
    if (rows <= 1) return;
    AViewInfo->DrawTextFlags = (flags & ~cxSingleLine) | cxWordBreak | cxEditControl;
    // Text taller than the rectangle loses its vertical alignment so that its first row stays
    // visible. Three rows of 16 need 48, so a height of 40 drops the alignment.
    if (textRect.Height() < rows * rowHeight) AViewInfo->DrawTextFlags &= ~cxVertAlignMask;
}

void TcxCustomTextEditViewData::PrepareSelection(TcxCustomTextEditViewInfo* AViewInfo) {
    AViewInfo->SelStart = SelStart;
    AViewInfo->SelLength = SelLength;
    // With nothing selected the colours in the view info keep their former values.
    if (SelLength == 0) return;
    if (SelBackgroundColor == clDefault) {
        // When just one of the two selection colours is set, the other is derived as its inverse,
        // here and in the last branch.
        if (SelTextColor != clDefault) {
            AViewInfo->SelTextColor = SelTextColor;
            AViewInfo->SelBackgroundColor = InverseColor(SelTextColor);
        } else if (Style() && Style()->Color() == clHighlight) {
            // The editor's own background is already the highlight colour, so the usual selection
            // colours would not stand out from it.
            AViewInfo->SelBackgroundColor = clBlack;
            AViewInfo->SelTextColor = clWhite;
        } else {
            AViewInfo->SelBackgroundColor = clHighlight;
            AViewInfo->SelTextColor = clHighlightText;
        }
    } else {
        AViewInfo->SelBackgroundColor = SelBackgroundColor;
        AViewInfo->SelTextColor = SelTextColor != clDefault ? SelTextColor : InverseColor(SelBackgroundColor);
    }
}

// A value already formatted by the provider is turned into text directly; otherwise the properties
// prepare a display value first. Both paths end in DisplayValueToDisplayText.
void TcxCustomTextEditViewData::ConvertEditValueToText(const Variant& AEditValue, String& AText) {
    try {
        if (FIsValueFormatted) {
            AText = VarToStr(AEditValue);
        } else {
            Variant displayValue;
            Properties()->PrepareDisplayValueOrText(AEditValue, Focused, displayValue);
            AText = VarToStr(displayValue);
        }
    } catch (...) {
        // Acts as a finally block: the display step runs on whatever AText holds even when the
        // conversion fails, and the exception then goes on to the caller.
        Properties()->DisplayValueToDisplayText(AText);
        throw;
    }
    Properties()->DisplayValueToDisplayText(AText);
}

// Stores the text and the current selection in the view info. In preview mode the text is empty,
// whatever the value.
Variant TcxCustomTextEditViewData::EditValueToDrawValue(const Variant& AEditValue,
                                                        TcxCustomEditViewInfo* AViewInfo) {
    auto* viewInfo = static_cast<TcxCustomTextEditViewInfo*>(AViewInfo);
    viewInfo->Text = PreviewMode ? String() : GetDisplayTextOfEditValue(AEditValue);
    PrepareSelection(viewInfo);
    return Variant(viewInfo->Text);
}

// Takes a value that is already in display form and, unlike EditValueToDrawValue, leaves the
// selection alone.
void TcxCustomTextEditViewData::DisplayValueToDrawValue(const Variant& ADisplayValue,
                                                        TcxCustomTextEditViewInfo* AViewInfo) {
    AViewInfo->Text = VarToStr(ADisplayValue);
    Properties()->DisplayValueToDisplayText(AViewInfo->Text);
}

TRect TcxCustomTextEditViewData::GetClientExtent(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo) {
    TRect extent = TcxCustomEditViewData::GetClientExtent(ACanvas, AViewInfo);
    // A themed standalone combo box takes one more pixel on the right.
    if (!IsInplace() && IsComboBoxStyle() && NativeStyle && AreVisualStylesAvailable(totEdit)) ++extent.Right;
    return extent;
}

void TcxCustomTextEditViewData::UpdateButtonNativePart(HTHEME ATheme, TcxEditButtonViewInfo* AButtonViewInfo) {
    TcxCustomEditViewData::UpdateButtonNativePart(ATheme, AButtonViewInfo);
    // Runs after the inherited call because it overrides the state chosen there. State 4 is kept;
    // a 2 or 3, for example, becomes 1.
    if (NativeStyle && IsWinVistaOrLater && !IsInplace() && Properties()->ResolveEditingStyle() == esFixedList &&
        AButtonViewInfo->Data.ComboBoxStyle && AButtonViewInfo->Data.NativeState != 4)
        AButtonViewInfo->Data.NativeState = 1;
}

// Works in two modes. A Width of zero or more asks for the height the text needs when wrapped to
// that width; a negative Width asks for the natural width of the text.
TSize TcxCustomTextEditViewData::GetTextSize(TcxCanvas* ACanvas, const String& AText, Cardinal AFlags,
                                             const TcxEditSizeProperties& AEditSizeProperties) {
    const Integer extra = HasExtraTextOffset() && (!IsComboBoxStyle() || !NativeStyle) ? 1 : 0;
    TFont* font = Style()->GetVisibleFont();
    const Integer rowHeight = ACanvas->FontHeight(font);
    ACanvas->Font()->Assign(font);
    HDC dc = RealizedFontDC(ACanvas);
    const TSize correction = GetEditContentSizeCorrection();
    const bool zeroHeightAllowed = PaintOptions.Contains(epoAllowZeroHeight) && AText.empty();
    TSize size{0, 0};
    if (AEditSizeProperties.Width >= 0) {
        // The wrapping width is less than the requested one: 100 becomes 98 for an in-place
        // editor, or 99 for a standalone one with the extra pixel.
        const Integer width = AEditSizeProperties.Width - (IsInplace() ? 2 : 0) - extra;
        // No room for text: the width is reported as 0, but the height is still one row unless
        // zero height is allowed.
        if (width <= 0) {
            size = TSize{0, zeroHeightAllowed ? 0 : rowHeight};
        } else {
            // The requested width is returned as given; extra and correction.cx are added only in
            // the natural-width mode.
            size.cx = AEditSizeProperties.Width;
            if (AText.empty()) {
                size.cy = zeroHeightAllowed ? 0 : rowHeight;
            } else {
                // Half of the largest integer keeps the height from limiting the rows while
                // leaving room for additions to the coordinates.
                TRect R{0, 0, width, cxMaxInt / 2};
                const Cardinal flags = (MultiRowFlags(AFlags) & ~cxVertAlignMask) | cxCalcRowCount;
                const Integer rows = DrawTextRows(dc, AText, R, flags, -1, 0, nullptr, clDefault, clDefault,
                                                  AEditSizeProperties.MaxLineCount);
                // Three rows at a font height of 16 give 48, before the correction is added.
                size.cy = rowHeight * rows;
            }
        }
    } else {
        const bool autoHeight =
            PaintOptions.Contains(epoAutoHeight) && Properties()->GetSupportedOperations().Contains(esoAutoHeight);
        size.cy = rowHeight;
        if (!(AFlags & cxSingleLine) || autoHeight) {
            if (!AText.empty()) {
                // The rectangle is practically unlimited in width, so words do not wrap and R
                // shrinks to the widest row.
                TRect R{0, 0, cxMaxInt / 2, cxMaxInt / 2};
                DrawTextRows(dc, AText, R, MultiRowFlags(AFlags) | cxCalcRect, -1, 0, nullptr, clDefault, clDefault,
                             AEditSizeProperties.MaxLineCount);
                size.cx = R.Width();
            }
        } else if (!AText.empty()) {
            size.cx = ACanvas->TextExtent(AText).cx;
        }
        size.cx += extra + correction.cx;
    }
    // A height of zero was allowed on purpose and must stay zero, so the correction is skipped for
    // it.
    if (size.cy > 0) size.cy += correction.cy;
    return size;
}

void TcxCustomTextEditViewData::CalculateContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, TSize& ASize,
                                                     const TcxEditSizeProperties& AEditSizeProperties) {
    TcxCustomEditViewData::CalculateContentSize(ACanvas, AEditValue, ASize, AEditSizeProperties);
    const TSize text = GetTextSize(ACanvas, GetDisplayTextOfEditValue(AEditValue), GetDrawTextFlags(),
                                   AEditSizeProperties);
    // Takes the larger value in each direction, so the text can enlarge the inherited size but not
    // reduce it.
    ASize.cx = std::max(ASize.cx, text.cx);
    ASize.cy = std::max(ASize.cy, text.cy);
}

// ---- TcxCustomTextEditViewInfo

TcxCustomTextEditViewInfo::~TcxCustomTextEditViewInfo() = default;

void TcxCustomTextEditViewInfo::Offset(Integer DX, Integer DY) {
    TcxCustomEditViewInfo::Offset(DX, DY);
    OffsetRect(&TextRect, DX, DY);
    // The laid-out rows store absolute origins and have to move with the rectangle. Before the
    // first layout there are none, and DrawText will start from the TextRect already moved here.
    if (!TextOutData.Initialized) return;
    OffsetRect(&TextOutData.TextRect, DX, DY);
    for (Integer i = 0; i < TextOutData.TextRows.Count; ++i) {
        TcxTextRow& row = cxGetTextRow(TextOutData.TextRows, i);
        row.TextOriginX += DX;
        row.TextOriginY += DY;
    }
}

TcxEditBackgroundPaintingStyle TcxCustomTextEditViewInfo::ReadBackgroundPaintingStyle() {
    if (!ComboBoxStyle) return bpsSolid;
    return EditingStyle == esFixedList || EditingStyle == esNoEdit ? bpsComboListEdit : bpsComboEdit;
}

// Lays the text out on the first paint after Calculate, or when the text differs from the laid-out
// copy, and reuses the rows on later paints. Colours and selection are read afresh at each paint
// and need no new layout.
void TcxCustomTextEditViewInfo::DrawText(TcxCanvas* ACanvas) {
    if (Text.empty()) return;
    if (Font) ACanvas->Font()->Assign(Font);
    const TColor color = DrawSelectionBar ? clHighlightText : TextColor;
    ACanvas->Font()->SetColor(color);
    PrepareCanvasFont(ACanvas);
    HDC dc = RealizedFontDC(ACanvas);
    TcxTextOutData& data = TextOutData;
    // A text given after the calculation (the editor's own drawing) is laid out again.
    if (!data.Initialized || data.TextRows.Text != Text) {
        data.Initialized = true;
        data.ForceEndEllipsis = false;
        data.RowCount = 0;
        data.TextRows.Count = 0;
        // Old rows are dropped before the text is replaced, since they point into the string being
        // overwritten.
        data.TextRows.DynamicRows.clear();
        // The rows point into this copy, which lives as long as the layout.
        data.TextRows.Text = Text;
        ReadTextParamsFromDC(dc, DrawTextFlags, data.TextParams, 1.0);
        data.TextRect = TextRect;
        PrepareTextRect(data.TextRect, data.TextParams, 0, 0);
        // An empty rectangle leaves RowCount at 0, and the method then returns before drawing.
        if (!IsRectEmpty(&data.TextRect)) {
            const String& text = data.TextRows.Text;
            const bool fits = BreakTextIntoRows(dc, text.c_str(), Integer(text.size()), MeasureTextExtentEx, nullptr,
                                                MaxLineCount, data.RowCount, data.TextRows, data.TextParams,
                                                data.TextRect);
            // A false result means the text did not fit into the rows, so an ellipsis marks the
            // cut.
            data.ForceEndEllipsis = !fits;
            if (data.RowCount > 0) PlaceTextRows(dc, data.TextRect, data.TextParams, data.RowCount, data.TextRows);
        }
    }
    // The selection as it is now, cut to the text.
    const Integer length = Integer(Text.size());
    data.SelStart = SelStart;
    data.SelLength = SelLength;
    // A start outside the text cancels the selection, and a length running past the end is
    // shortened. For a text of 5 characters, start 3 with length 10 gives length 2, and start 5
    // gives 0.
    if (data.SelStart < 0 || data.SelStart > length - 1) data.SelLength = 0;
    data.SelLength = std::max(0, std::min(data.SelLength, length - data.SelStart));
    data.SelBackgroundColor = SelBackgroundColor;
    data.SelTextColor = SelTextColor;
    if (data.RowCount <= 0) return;
    // The context belongs to the canvas, so its background mode and text colour are saved here and
    // put back after drawing.
    const Integer oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, COLORREF(ColorToRGB(color)));
    DrawTextRowsHighlighted(dc, data.TextRect, data.TextParams, data.ForceEndEllipsis, data.SelTextColor,
                            data.SelBackgroundColor, data.SelLength, data.SelStart, data.RowCount, data.TextRows);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

// Paints from back to front: background, frame, content, focus rectangle. The background is
// treated as transparent under a selection bar, which fills the area itself.
void TcxCustomTextEditViewInfo::PaintContent(TcxCanvas* ACanvas) {
    PaintEditViewInfo(ACanvas, this, !Transparent && !DrawSelectionBar);
    TRect R = ClientRect;
    if (!IsInplace) {
        if ((!NativeStyle || DrawSelectionBar) && !Transparent && EditingStyle != esNoEdit)
            ACanvas->FrameRect(R, BackgroundColor());
        // The inset applies to standalone editors even when no frame was drawn.
        InflateRect(&R, -1, -1);
    }
    // A custom handler replaces both the selection bar and the text, but the focus rectangle below
    // is still drawn.
    if (IsOwnerDrawing && CustomDrawHandler) {
        CustomDrawHandler(ACanvas, R);
    } else {
        if (DrawSelectionBar) ACanvas->FillRect(R, clHighlight);
        // Text is skipped when an inner edit of the edit class displays it, except when a
        // data-bound editor is drawn as a paint copy.
        if (IsDBEditPaintCopyDrawing || !HasInnerEdit || !IsEditClass) DrawText(ACanvas);
    }
    // An editor without an edit class gets a focus rectangle to show its focus, unless its popup
    // window is open.
    if (!IsEditClass && Focused && !IsInplace && !HasPopupWindow) {
        ACanvas->Font()->SetColor(DrawSelectionBar ? clHighlightText : clBtnText);
        ACanvas->Brush()->SetColor(DrawSelectionBar ? clHighlight : BackgroundColor());
        ACanvas->DrawFocusRect(R);
    }
}

// Returns the baseline in the coordinates of TextRect, following the alignment in the properties,
// or top alignment if there are none. For Top 3, height 20, tmHeight 16 and ascent 13, centring
// gives 3 + 2 + 13 + 1 = 19, and top alignment gives 17.
Integer TcxCustomTextEditViewInfo::GetTextBaseLine() {
    TcxScreenCanvas* canvas = GetScreenCanvas();
    if (Font) canvas->Font()->Assign(Font);
    TEXTMETRIC metrics{};
    GetTextMetrics(RealizedFontDC(canvas), &metrics);
    const TcxEditVertAlignment alignment = EditProperties ? EditProperties->Alignment()->Vert() : taTopJustify;
    switch (alignment) {
        case taBottomJustify:
            return TextRect.Bottom - Integer(metrics.tmDescent) + 1;
        case taVCenter:
            return TextRect.Top + (TextRect.Height() - Integer(metrics.tmHeight)) / 2 + Integer(metrics.tmAscent) + 1;
        default:
            return TextRect.Top + Integer(metrics.tmAscent) + 1;
    }
}

// Offers the full text as a hint when it is larger than its visible part and the mouse is over
// that part. Otherwise the inherited method decides.
bool TcxCustomTextEditViewInfo::NeedShowHint(TcxCanvas* ACanvas, const TPoint& P, TRect& ATextRect,
                                             bool& AIsMultiLine, String& AText, const TRect& AVisibleBounds) {
    AText.clear();
    TRect R = TextRect;
    if (!IsRectEmpty(&AVisibleBounds)) {
        TRect visible = AVisibleBounds;
        // The visible bounds and P share outer coordinates, while TextRect is relative to Left and
        // Top, so both are shifted before comparing.
        OffsetRect(&visible, -Left, -Top);
        IntersectRect(&R, &visible, &TextRect);
    }
    const TPoint local{P.X - Left, P.Y - Top};
    bool needed = false;
    if (PtInRect(&R, local) && !Text.empty()) {
        TcxCanvas* canvas = ACanvas ? ACanvas : GetScreenCanvas();
        if (Font) canvas->Font()->Assign(Font);
        TRect measured = R;
        // Without the single-line and vertical alignment bits the measured rectangle covers the
        // text's full extent, so rows that do not fit show up as extra height.
        const Cardinal flags = (DrawTextFlags & ~(cxSingleLine | cxVertAlignMask)) | cxCalcRect;
        DrawTextRows(RealizedFontDC(canvas), Text, measured, flags);
        needed = measured.Width() > R.Width() || measured.Height() > R.Height();
    }
    if (!needed)
        return TcxCustomEditViewInfo::NeedShowHint(ACanvas, P, ATextRect, AIsMultiLine, AText, AVisibleBounds);
    AIsMultiLine = (DrawTextFlags & cxWordBreak) && !(DrawTextFlags & cxSingleLine);
    AText = Text;
    ATextRect = TextRect;
    // Converts the rectangle back to the coordinates in which P was given.
    OffsetRect(&ATextRect, Left, Top);
    return true;
}
