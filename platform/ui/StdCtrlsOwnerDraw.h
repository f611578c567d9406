#pragma once
// What the list and combo boxes share in painting their owner-drawn items.

#include "platform/ui/StdCtrls.h"
#include "platform/win/DrawControls.h"

// Paints one owner-drawn item on the item's device context: the control's font and brush, the
// highlight colours for a selected item, the background alone where there is no item, and the
// focus rectangle unless an OnDrawItem handler draws its own. ADrawItem draws an item.
template <class TDrawOneItem>
void PaintOwnerDrawnItem(TCanvas* ACanvas, TFont* AFont, TBrush* ABrush, const DRAWITEMSTRUCT& ADis,
                         TOwnerDrawState AState, const TDrawItemEvent& AOnDrawItem, TDrawOneItem ADrawItem) {
    auto index = static_cast<Integer>(ADis.itemID);
    ACanvas->SetHandle(ADis.hDC);
    auto release = Finally([ACanvas] { ACanvas->SetHandle(nullptr); });
    ACanvas->Font()->Assign(AFont);
    ACanvas->Brush()->Assign(ABrush);
    if (index >= 0 && AState.Contains(odSelected)) {
        ACanvas->Brush()->SetColor(clHighlight);
        ACanvas->Font()->SetColor(clHighlightText);
    }
    if (index >= 0) ADrawItem(index, ADis.rcItem, AState);
    else ACanvas->FillRect(ADis.rcItem);
    if (AState.Contains(odFocused) && !AOnDrawItem) DrawFocusRect(ADis.hDC, &ADis.rcItem);
}
