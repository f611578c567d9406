// The panel's dock manager: captioned grabbers over the docked clients, and a site that
// repaints when a command or an activating click reaches it, so the caption colours follow
// the focus.

#include "panels/RzPanel.h"

#include "platform/ui/Forms.h"

TRzPanelDockManager::TRzPanelDockManager(TRzCustomPanel* DockSite)
    : TDockTree(DockSite), FPanel(DockSite), FFont(std::make_unique<TFont>()), FCloseFont(std::make_unique<TFont>()) {
    // Fixes the thickness used by both AdjustDockRect and PaintDockFrame. The close rectangles
    // there are sized for 14 and do not scale with it.
    SetGrabberSize(14);
    FFont->SetName(u"Verdana");
    FFont->SetSize(8);
    FCloseFont->SetName(u"Marlett");
    FCloseFont->SetSize(8);
    if (!FPanel->ComponentState().Contains(csDesigning)) {
        // The old procedure must be saved before the new one is set; otherwise SiteWndProc would
        // forward to itself without end.
        FOldWndProc = FPanel->WindowProc();
        FPanel->SetWindowProc([this](TMessage& Message) { SiteWndProc(Message); });
        FHooked = true;
    }
}

TRzPanelDockManager::~TRzPanelDockManager() {
    // The hook captures this, so it must go before the manager does. Hooks set later on the same
    // panel have to be undone first, as this puts back the earlier procedure.
    if (FHooked) FPanel->SetWindowProc(FOldWndProc);
}

void TRzPanelDockManager::SiteWndProc(TMessage& Message) {
    // Invalidate only marks the site for a later paint, so the colours are chosen after the
    // message has been handled and focus may have moved.
    if (Message.Msg == WM_COMMAND || Message.Msg == WM_MOUSEACTIVATE) FPanel->Invalidate();
    if (FOldWndProc)
        FOldWndProc(Message);
    else
        FPanel->WndProc(Message);
}

// Reserves the strip that the grabber is painted in: with grabbers on top, a client at Top 100
// starts at 114.
void TRzPanelDockManager::AdjustDockRect(TControl*, TRect& ARect) {
    if (GrabbersOnTop())
        ARect.Top += GrabberSize();
    else
        ARect.Left += GrabberSize();
}

void TRzPanelDockManager::PaintCaptionGrabber(TCanvas* Canvas, TControl* Control, const TRect& Band,
                                              const TRect& CloseRect, bool LeftBand) {
    // The active caption colours for the focused client (and for clients without a window).
    auto* windowed = dynamic_cast<TWinControl*>(Control);
    const bool active = !windowed || windowed->Focused();
    const TColor fill = active ? clActiveCaption : clInactiveCaption;
    const TColor text = active ? clCaptionText : clInactiveCaptionText;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(fill);
    Canvas->FillRect(Band);
    Canvas->Brush()->SetStyle(bsClear);
    const String caption = Control->Caption();
    HDC dc = Canvas->Handle();
    if (LeftBand) {
        HFONT angled = CreateAngledFont(FFont.get(), 90);
        HGDIOBJ old = SelectObject(dc, angled);
        // System colours are symbolic values, so they are resolved to RGB before going straight to
        // GDI.
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(text)));
        SetBkMode(dc, TRANSPARENT);
        const UINT align = SetTextAlign(dc, TA_BASELINE);
        // The turned text runs upwards from the bottom, away from the close glyph at the top.
        TextOut(dc, Band.Right - 2, Band.Bottom - 3, caption.c_str(), static_cast<int>(caption.size()));
        SetTextAlign(dc, align);
        // The old font goes back first, because GDI cannot delete a font that is still selected.
        SelectObject(dc, old);
        DeleteObject(angled);
    } else {
        Canvas->Font()->Assign(FFont.get());
        // Must follow Assign, which copies the colour too.
        Canvas->Font()->SetColor(text);
        Canvas->TextOut(Band.Left + 2, Band.Top, caption);
    }
    Canvas->Font()->Assign(FCloseFont.get());
    Canvas->Font()->SetColor(text);
    TRect close = CloseRect;
    DrawTextInRect(Canvas, u"r", close, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Canvas->Brush()->SetStyle(bsSolid);
}

void TRzPanelDockManager::PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) {
    if (!FPanel->ShowDockClientCaptions()) {
        TDockTree::PaintDockFrame(Canvas, Control, ARect);
        return;
    }
    // For a top band over 0,0 to 200,100, the band is 14 high and the close box spans 185,1 to
    // 198,12.
    const Integer g = GrabberSize();
    if (GrabbersOnTop())
        PaintCaptionGrabber(Canvas, Control, TRect{ARect.Left, ARect.Top, ARect.Right, ARect.Top + g},
                            TRect{ARect.Right - 15, ARect.Top + 1, ARect.Right - 2, ARect.Top + 12}, false);
    else
        PaintCaptionGrabber(Canvas, Control, TRect{ARect.Left, ARect.Top, ARect.Left + g, ARect.Bottom},
                            TRect{ARect.Left + 1, ARect.Top + 1, ARect.Left + 12, ARect.Top + 12}, true);
}
