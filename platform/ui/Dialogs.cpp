// Message dialogs and the message-box answering function, with the modal dialog that
// answers by default: the text over a row of buttons, centred on the screen.

#include "platform/ui/Dialogs.h"

#include "platform/rtl/Files.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>

namespace {

TMessageBoxAnswer& Answer() {
    static TMessageBoxAnswer answer;
    return answer;
}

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

// The dialog the answering function shows when no other is installed.
class TMessageForm : public TForm {
    QV_CLASS(TMessageForm, TForm)
    explicit TMessageForm(TComponent* AOwner) : TForm(AOwner) {}

    void Build(const TMessageBoxRequest& request) {
        constexpr Integer margin = 12, buttonWidth = 75, buttonHeight = 25, gap = 6;
        text_ = request.Text;
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetCaption(request.Caption);
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(Font());
        Integer textWidth = 0, lineHeight = measure.Canvas()->TextHeight(u"Wg");
        std::size_t start = 0;
        lines_.clear();
        for (;;) {
            std::size_t end = text_.find(u'\n', start);
            String line = text_.substr(start, end == String::npos ? String::npos : end - start);
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            textWidth = std::max(textWidth, measure.Canvas()->TextWidth(line));
            lines_.push_back(line);
            if (end == String::npos) break;
            start = end + 1;
        }
        lineHeight_ = lineHeight;
        auto count = static_cast<Integer>(request.Buttons.size());
        Integer buttonsWidth = count * buttonWidth + std::max(count - 1, 0) * gap;
        Integer clientWidth = std::max(textWidth, buttonsWidth) + 2 * margin;
        Integer textHeight = static_cast<Integer>(lines_.size()) * lineHeight;
        SetClientWidth(clientWidth);
        SetClientHeight(margin + textHeight + margin + buttonHeight + margin);
        Integer x = (clientWidth - buttonsWidth) / 2;
        for (Integer result : request.Buttons) {
            auto* b = new TButton(this);
            b->SetParent(this);
            b->SetCaption(ButtonCaption(result));
            b->SetModalResult(result);
            b->SetBounds(x, margin + textHeight + margin, buttonWidth, buttonHeight);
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
        c->Font()->Assign(Font());
        c->Brush()->SetStyle(bsClear);
        Integer y = 12;
        for (const String& line : lines_) {
            c->TextOut(12, y, line);
            y += lineHeight_;
        }
    }

private:
    String text_;
    std::vector<String> lines_;
    Integer lineHeight_ = 13;
    Integer cancelResult_ = 0;
    TButton* defaultButton_ = nullptr;
};

Integer ShowDialog(const TMessageBoxRequest& request) {
    auto* form = new TMessageForm(nullptr);
    auto release = Finally([&] { form->Free(); });
    form->Build(request);
    return form->ShowModal();
}

}  // namespace

TMessageBoxAnswer SetMessageBoxAnswer(TMessageBoxAnswer NewAnswer) {
    TMessageBoxAnswer previous = std::move(Answer());
    Answer() = std::move(NewAnswer);
    return previous;
}

Integer ShowMessageBoxRequest(const TMessageBoxRequest& Request) {
    TMessageBoxRequest request = Request;
    if (request.Buttons.empty()) request.Buttons = {mrOk};
    auto offered = [&](Integer r) { return std::find(request.Buttons.begin(), request.Buttons.end(), r) != request.Buttons.end(); };
    if (!offered(request.DefaultButton)) request.DefaultButton = request.Buttons.front();
    if (request.CancelButton != 0 && !offered(request.CancelButton)) request.CancelButton = 0;
    Integer result = Answer() ? Answer()(request) : ShowDialog(request);
    if (!offered(result)) result = request.CancelButton != 0 ? request.CancelButton : request.DefaultButton;
    return result;
}

TModalResult ModalResultOf(TMsgDlgBtn Button) {
    static const TModalResult results[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                           mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrHelp,  mrClose};
    auto i = static_cast<std::size_t>(Button);
    return i < std::size(results) ? results[i] : mrNone;
}

namespace {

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
        request.Caption = Application->Title().empty() ? ChangeFileExt(ExtractFileName(ParamStr(0)), u"")
                                                       : Application->Title();
        break;
    }
    if (Buttons.Empty()) Buttons.Include(mbOK);
    for (int b = mbYes; b <= mbClose; ++b)
        if (Buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            request.Buttons.push_back(ModalResultOf(static_cast<TMsgDlgBtn>(b)));
    if (DefaultButton && Buttons.Contains(*DefaultButton)) {
        request.DefaultButton = ModalResultOf(*DefaultButton);
    } else {
        for (TMsgDlgBtn b : {mbOK, mbYes, mbYesToAll, mbRetry, mbIgnore, mbAbort, mbAll, mbNo, mbNoToAll, mbCancel,
                             mbClose, mbHelp})
            if (Buttons.Contains(b)) {
                request.DefaultButton = ModalResultOf(b);
                break;
            }
    }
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
    request.CancelButton = mrOk;
    ShowMessageBoxRequest(request);
}
