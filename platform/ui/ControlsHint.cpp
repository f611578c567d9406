// THintWindow: the text of a hint in a bordered top-level window that never takes the
// activation, wrapped at the width the caller allows.

#include "platform/ui/Controls.h"

#include "platform/ui/Forms.h"
#include "platform/win/DrawText.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>

// "Open|Opens a file" gives "Open". Text without a bar is returned whole, and text that starts
// with one gives an empty hint.
String GetShortHint(const String& Hint) {
    auto bar = Hint.find(u'|');
    return bar == String::npos ? Hint : Hint.substr(0, bar);
}

// "Open|Opens a file" gives "Opens a file". Without a bar both functions return the same text; a
// second bar stays in the long hint.
String GetLongHint(const String& Hint) {
    auto bar = Hint.find(u'|');
    return bar == String::npos ? Hint : Hint.substr(bar + 1);
}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    color_ = clInfoBk;
    parentColor_ = false;
    SetParentFont(false);
    if (Screen) Font()->Assign(Screen->HintFont());
    Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // The child style set by the base class is replaced, so CreateWnd accepts the window without a
    // parent.
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
    Params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
}

// Measures on the screen's DC, so no hint window is needed yet. The result starts at 0,0 and the
// caller moves it into place.
TRect THintWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void*) {
    TRect r = Rect(0, 0, std::max(MaxWidth, 1), 0);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    DrawText(dc, AHint.c_str(), static_cast<int>(AHint.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Two pixels of margin and the one-pixel border on each side.
    r.Right += 6;
    // One pixel of margin and one of border, above and below: text measured as 100 by 16 needs a
    // window of 106 by 20.
    r.Bottom += 2 + 2;
    return r;
}

void THintWindow::ActivateHint(TRect Rect, const String& AHint) {
    SetText(AHint);
    // The window stays on the screen: moved left of its right edge, above its bottom.
    Integer screenWidth = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
    Integer screenHeight = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
    // The size is kept first, because moving Left or Top alone changes what Width and Height
    // return.
    int width = Rect.Width(), height = Rect.Height();
    // A hint from 1900 to 2000 on a screen 1920 wide moves to 1820.
    if (Rect.Right > screenWidth) Rect.Left = screenWidth - width;
    if (Rect.Bottom > screenHeight) Rect.Top = screenHeight - height;
    // This comes last, so a hint larger than the screen loses its end and not its beginning.
    Rect.Left = std::max(Rect.Left, 0);
    Rect.Top = std::max(Rect.Top, 0);
    SetBounds(Rect.Left, Rect.Top, width, height);
    HWND window = Handle();
    // Shows the window above the others without taking the activation from the window in use.
    SetWindowPos(window, HWND_TOPMOST, Rect.Left, Rect.Top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    shown_ = true;
    Invalidate();
}

// Width of the widest line as the text is broken by its own line ends, without wrapping. An empty
// last line counts as zero.
Integer THintWindow::MultiLineWidth(const String& AHint) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    Integer widest = 0;
    std::size_t start = 0;
    while (start <= AHint.size()) {
        std::size_t end = AHint.find_first_of(u"\r\n", start);
        if (end == String::npos) end = AHint.size();
        SIZE size{};
        if (end > start) GetTextExtentPoint32(dc, AHint.c_str() + start, static_cast<int>(end - start), &size);
        widest = std::max<Integer>(widest, size.cx);
        // A CR LF pair is one line break, so the second character is skipped.
        if (end < AHint.size() && AHint[end] == u'\r' && end + 1 < AHint.size() && AHint[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return widest;
}

void THintWindow::ActivateHintData(const TRect& Rect, const String& AHint, void*) { ActivateHint(Rect, AHint); }

// Answers only while the hint is shown. Keys, button presses and activation changes count; mouse
// moves and the wheel do not.
bool THintWindow::IsHintMsg(const MSG& Msg) {
    UINT m = Msg.message;
    bool key = m >= WM_KEYFIRST && m <= WM_KEYLAST;
    bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_NCLBUTTONDOWN ||
                 m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK;
    return shown_ && (key || press || m == WM_ACTIVATEAPP || m == WM_ACTIVATE);
}

void THintWindow::ReleaseHandle() {
    // From here until the next ActivateHint, IsHintMsg answers false.
    shown_ = false;
    DestroyHandle();
}

void THintWindow::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = ClientRect();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    HDC dc = canvas->Handle();
    // The text is measured and drawn in the same font, selected here as CalcHintRect does.
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
    SetBkMode(dc, TRANSPARENT);
    // The two-pixel margin lies on the side the text starts from.
    if (UseRightToLeftAlignment())
        r.Right -= 2;
    else
        r.Left += 2;
    // The vertical margin that CalcHintRect added to the height.
    r.Top += 1;
    String text = Text();
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
             DrawTextBiDiModeFlags(DT_LEFT | DT_WORDBREAK | DT_NOPREFIX));
    SelectObject(dc, old);
}
