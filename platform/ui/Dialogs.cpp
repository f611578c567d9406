// Message dialogs and the message-box answering function, with the modal dialog that
// answers by default: the text over a row of buttons, centred on the screen.

#include "platform/ui/Dialogs.h"

#include "platform/rtl/Files.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/DrawText.h"

#include <algorithm>

namespace {

// Built on first use, so it is ready even for a call made during static initialisation. An empty
// function means that ShowDialog answers.
TMessageBoxAnswer& Answer() {
    static TMessageBoxAnswer answer;
    return answer;
}

// The ampersand marks the access key. A result not listed gives an empty caption.
String ButtonCaption(Integer result) {
    switch (result) {
    case mrOk: return u"OK";
    case mrCancel: return u"Cancel";
    case mrAbort: return u"&Abort";
    case mrRetry: return u"&Retry";
    case mrIgnore: return u"&Ignore";
    case mrYes: return u"&Yes";
    case mrNo: return u"&No";
    case mrClose: return u"&Close";
    case mrHelp: return u"&Help";
    case mrTryAgain: return u"&Try Again";
    case mrContinue: return u"&Continue";
    case mrAll: return u"&All";
    case mrNoToAll: return u"N&o to All";
    case mrYesToAll: return u"Yes to &All";
    default: return u"";
    }
}

// The dialog type's picture, drawn rather than loaded: a yellow triangle with "!" for
// warnings, a red disc with a white cross for errors, a blue disc with "i" for information and
// with "?" for confirmation.
void DrawDialogIcon(TCanvas* c, TMsgDlgType kind, TRect r) {
    // The error picture leaves the pen white and 4 wide, so every drawing starts by setting it
    // again.
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(1);
    switch (kind) {
    case mtWarning: {
        // Colours are written blue, green, red from the high byte down, so 0x00FFFF is full green
        // and red, which is yellow.
        c->Brush()->SetColor(TColor(0x00FFFF));
        c->Polygon({{(r.Left + r.Right) / 2, r.Top + 1}, {r.Right - 1, r.Bottom - 2}, {r.Left, r.Bottom - 2}});
        c->Brush()->SetColor(clBlack);
        // The fixed offsets suit a 32-pixel square: 14 to 18 is centred on 16.
        TRect bar = Rect(r.Left + 14, r.Top + 10, r.Left + 18, r.Top + 22);
        c->FillRect(bar);
        TRect dot = Rect(r.Left + 14, r.Top + 24, r.Left + 18, r.Top + 28);
        c->FillRect(dot);
        break;
    }
    case mtError: {
        c->Brush()->SetColor(TColor(0x0000E0));
        c->Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        // Changed only after the disc is drawn, so its outline stays black and just the cross is
        // white.
        c->Pen()->SetColor(clWhite);
        c->Pen()->SetWidth(4);
        c->MoveTo(r.Left + 10, r.Top + 10);
        c->LineTo(r.Right - 10, r.Bottom - 10);
        c->MoveTo(r.Right - 10, r.Top + 10);
        c->LineTo(r.Left + 10, r.Bottom - 10);
        break;
    }
    case mtInformation:
    case mtConfirmation: {
        c->Brush()->SetColor(TColor(0xD07020));
        c->Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        // A negative height asks for the character height, without the internal leading.
        c->Font()->SetHeight(-24);
        c->Font()->SetStyle({fsBold});
        c->Font()->SetColor(clWhite);
        // Keeps the text from painting a background box over the disc.
        c->Brush()->SetStyle(bsClear);
        String mark = kind == mtInformation ? u"i" : u"?";
        TSize size = c->TextExtent(mark);
        c->TextOut((r.Left + r.Right - size.cx) / 2, (r.Top + r.Bottom - size.cy) / 2, mark);
        break;
    }
    case mtCustom: break;
    }
}

// The dialog the answering function shows when no other is installed: the type's picture
// left of the text, wrapped at half the screen's width, over a row of buttons.
class TMessageForm : public TForm {
    QV_CLASS(TMessageForm, TForm)
    explicit TMessageForm(TComponent* AOwner) : TForm(AOwner) {}

    // Lays out the form and must run before ShowModal. For example, a 200 by 16 text with a
    // picture and two buttons: iconSpace is 44, the buttons take 2 * 75 + 6 = 156, the client
    // width is 244 + 24 = 268 and its height 12 + 32 + 12 + 25 + 12 = 93. The text starts at x 56
    // and moves down (32 - 16) / 2 = 8.
    void Build(const TMessageBoxRequest& request) {
        constexpr Integer margin = 12, buttonWidth = 75, buttonHeight = 25, gap = 6;
        text_ = request.Text;
        kind_ = request.Kind;
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetCaption(request.Caption);
        Integer iconSpace = kind_ == mtCustom ? 0 : IconSize + margin;
        // A one-pixel bitmap is enough to supply a device context for measuring with the form's
        // font.
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(Font());
        // The width is the wrapping limit, never below 100; without a Screen it is 400.
        TRect text = Rect(0, 0, std::max(Screen ? Screen->Width() / 2 : 400, 100), 0);
        HDC dc = measure.Canvas()->Handle();
        // DT_CALCRECT draws nothing and sets the rectangle to the size needed. The other flags
        // must equal those in Paint, or the lines would break differently from what was measured.
        DrawText(dc, text_.c_str(), static_cast<int>(text_.size()), &text, TextFlags | DT_CALCRECT);
        auto count = static_cast<Integer>(request.Buttons.size());
        // The clamp keeps an empty button list at width 0 instead of -6.
        Integer buttonsWidth = count * buttonWidth + std::max(count - 1, 0) * gap;
        Integer clientWidth = std::max(iconSpace + text.Width(), buttonsWidth) + 2 * margin;
        Integer bodyHeight = std::max(text.Height(), iconSpace ? IconSize : 0);
        textRect_ = Rect(margin + iconSpace, margin, margin + iconSpace + text.Width(), margin + text.Height());
        // A single line sits level with the middle of the picture.
        if (iconSpace && text.Height() < IconSize) OffsetRect(&textRect_, 0, (IconSize - text.Height()) / 2);
        SetClientWidth(clientWidth);
        SetClientHeight(margin + bodyHeight + margin + buttonHeight + margin);
        Integer x = (clientWidth - buttonsWidth) / 2;
        for (Integer result : request.Buttons) {
            auto* b = new TButton(this);
            b->SetParent(this);
            b->SetCaption(ButtonCaption(result));
            b->SetModalResult(result);
            b->SetBounds(x, margin + bodyHeight + margin, buttonWidth, buttonHeight);
            // The button is only remembered here; the OnShow handler gives it the focus once the
            // form is being shown.
            if (result == request.DefaultButton) {
                b->SetDefault(true);
                SetActiveControl(nullptr);
                defaultButton_ = b;
            }
            if (result == request.CancelButton) b->SetCancel(true);
            x += buttonWidth + gap;
        }
        cancelResult_ = request.CancelButton;
        SetOnShow([this](TObject*) {
            if (defaultButton_) SetActiveControl(defaultButton_);
        });
        // With Yes and No offered and No as cancel button, a result of mrCancel is replaced by
        // mrNo. When cancelResult_ is 0 the close is refused.
        SetOnCloseQuery([this](TObject*, bool& canClose) {
            // Closing the box answers its cancel button; a box without one stays.
            if (ModalResult() == mrCancel && cancelResult_ != mrCancel) {
                if (cancelResult_ == 0)
                    canClose = false;
                else
                    SetModalResult(cancelResult_);
            }
        });
    }

protected:
    void Paint() override {
        TCanvas* c = Canvas();
        // The 12 repeats the margin in Build, which placed the text beside the picture; change
        // both together.
        if (kind_ != mtCustom) DrawDialogIcon(c, kind_, Rect(12, 12, 12 + IconSize, 12 + IconSize));
        // Drawing the picture may have left a bold white font on the canvas, so the form's font is
        // put back before the text.
        c->Font()->Assign(Font());
        c->Brush()->SetStyle(bsClear);
        HDC dc = c->Handle();
        // DrawText works on the raw device context, so font, colour and background mode are set on
        // it directly. The previous font is selected back at the end.
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
        SetBkMode(dc, TRANSPARENT);
        // DrawText takes a modifiable rectangle; the copy keeps the stored layout intact for the
        // next paint.
        TRect r = textRect_;
        DrawText(dc, text_.c_str(), static_cast<int>(text_.size()), &r, TextFlags);
        SelectObject(dc, old);
    }

private:
    static constexpr Integer IconSize = 32;
    static constexpr UINT TextFlags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
    String text_;
    TMsgDlgType kind_ = mtCustom;
    TRect textRect_{};
    // 0 means that no button stands for cancelling.
    Integer cancelResult_ = 0;
    // Owned by the form, like all the buttons; null until Build meets the default button.
    TButton* defaultButton_ = nullptr;
};

Integer ShowDialog(const TMessageBoxRequest& request) {
    // The form has no owner, so the closing step below is what frees it.
    auto* form = new TMessageForm(nullptr);
    // Freeing the form tells the screen and the form's controls, which may raise.
    return ThenClosing(
        [&] {
            form->Build(request);
            return form->ShowModal();
        },
        [&] { form->Free(); });
}

}  // namespace

// Returns the previous function so that a caller can put it back later. Passing an empty one
// brings back the modal dialog.
TMessageBoxAnswer SetMessageBoxAnswer(TMessageBoxAnswer NewAnswer) {
    TMessageBoxAnswer previous = std::move(Answer());
    Answer() = std::move(NewAnswer);
    return previous;
}

// Corrects a copy of the request before anyone answers it, so both an installed function and
// ShowDialog see at least one button, a default that is offered, and a cancel button that is
// offered or 0.
Integer ShowMessageBoxRequest(const TMessageBoxRequest& Request) {
    TMessageBoxRequest request = Request;
    if (request.Buttons.empty()) request.Buttons = {mrOk};
    auto offered = [&](Integer r) { return std::find(request.Buttons.begin(), request.Buttons.end(), r) != request.Buttons.end(); };
    if (!offered(request.DefaultButton)) request.DefaultButton = request.Buttons.front();
    if (request.CancelButton != 0 && !offered(request.CancelButton)) request.CancelButton = 0;
    Integer result = Answer() ? Answer()(request) : ShowDialog(request);
    // An answer outside the offered buttons never reaches the caller. With Yes and No offered and
    // No as cancel button, mrCancel becomes mrNo; without a cancel button the default is returned.
    if (!offered(result)) result = request.CancelButton != 0 ? request.CancelButton : request.DefaultButton;
    return result;
}

TModalResult ModalResultOf(TMsgDlgBtn Button) {
    // Indexed by the enum's value, so the order must follow TMsgDlgBtn: mbNoToAll is 8 and
    // results[8] is mrNoToAll.
    static const TModalResult results[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                           mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrHelp,  mrClose};
    auto i = static_cast<std::size_t>(Button);
    // A negative value turns into a huge unsigned index and so also gives mrNone.
    return i < std::size(results) ? results[i] : mrNone;
}

namespace {

// A null DefaultButton leaves the choice to the preference list below.
Integer DoMessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, const TMsgDlgBtn* DefaultButton) {
    TMessageBoxRequest request;
    request.Text = Msg;
    request.Kind = DlgType;
    switch (DlgType) {
    case mtWarning: request.Caption = u"Warning"; break;
    case mtError: request.Caption = u"Error"; break;
    case mtInformation: request.Caption = u"Information"; break;
    case mtConfirmation: request.Caption = u"Confirm"; break;
    default:
        // Without an application title, the program's file name serves, stripped of folder and
        // extension.
        request.Caption = Application->Title().empty() ? ChangeFileExt(ExtractFileName(ParamStr(0)), u"")
                                                       : Application->Title();
        break;
    }
    if (Buttons.Empty()) Buttons.Include(mbOK);
    // Buttons appear in enum order, whatever order the set was written in. The loop relies on
    // mbYes being the first enumerator and mbClose the last.
    for (int b = mbYes; b <= mbClose; ++b)
        if (Buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            request.Buttons.push_back(ModalResultOf(static_cast<TMsgDlgBtn>(b)));
    // A requested default that is not in the set is ignored, and the preference list decides.
    if (DefaultButton && Buttons.Contains(*DefaultButton)) {
        request.DefaultButton = ModalResultOf(*DefaultButton);
    } else {
        // The first match wins: for Abort, Retry and Ignore this is mbRetry, so mrRetry becomes
        // the default.
        for (TMsgDlgBtn b : {mbOK, mbYes, mbYesToAll, mbRetry, mbIgnore, mbAbort, mbAll, mbNo, mbNoToAll, mbCancel,
                             mbClose, mbHelp})
            if (Buttons.Contains(b)) {
                request.DefaultButton = ModalResultOf(b);
                break;
            }
    }
    // Yes, No and Cancel give mrCancel; Yes and No alone give mrNo. A set with none of the three
    // leaves the field as the request was created.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if (Buttons.Contains(b)) {
            request.CancelButton = ModalResultOf(b);
            break;
        }
    return ShowMessageBoxRequest(request);
}

}  // namespace

Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx) {
    (void)HelpCtx;
    return DoMessageDlg(Msg, DlgType, Buttons, nullptr);
}

Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                   TMsgDlgBtn DefaultButton) {
    (void)HelpCtx;
    // The address of the parameter stays valid, as DoMessageDlg uses it only during the call.
    return DoMessageDlg(Msg, DlgType, Buttons, &DefaultButton);
}

void ShowMessage(const String& Msg) {
    TMessageBoxRequest request;
    request.Text = Msg;
    request.Kind = mtInformation;
    request.Caption = Application->Title().empty() ? ChangeFileExt(ExtractFileName(ParamStr(0)), u"")
                                                   : Application->Title();
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    // With OK as the cancel button, closing the box counts as OK instead of being refused.
    request.CancelButton = mrOk;
    ShowMessageBoxRequest(request);
}
