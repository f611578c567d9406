#pragma once
// Message dialogs. They are answered through the message-box answering function of Forms.h
// (SetMessageBoxAnswer): a modal dialog by default, a function of the test in tests.

#include "platform/ui/Forms.h"

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = TSet<TMsgDlgBtn, 16>;

inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline const TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The modal result of a dialog button (mbYes gives mrYes, ...).
TModalResult ModalResultOf(TMsgDlgBtn Button);

// Answers the modal result of the button chosen. The caption is the dialog type's title
// ("Warning", "Error", "Information", "Confirm"; the application's title for mtCustom). The
// default button is the first of OK, Yes, Yes to all... (or the one given), Escape answers
// Cancel, No or OK in that preference; an empty button set offers OK.
Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx);
Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                   TMsgDlgBtn DefaultButton);
// An information box with OK and the application's title.
void ShowMessage(const String& Msg);

// ---- File dialogs

enum TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
    ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption, 32>;

class TCommonDialog : public TComponent {
    QV_CLASS(TCommonDialog, TComponent)
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

    const String& Title() const { return title_; }
    void SetTitle(const String& Value) { title_ = Value; }
    // Shows the dialog modally; answers whether the user confirmed it.
    virtual bool Execute() = 0;

    const TNotifyEvent& OnShow() const { return onShow_; }
    void SetOnShow(TNotifyEvent Value) { onShow_ = std::move(Value); }
    const TNotifyEvent& OnClose() const { return onClose_; }
    void SetOnClose(TNotifyEvent Value) { onClose_ = std::move(Value); }

protected:
    void DoShow() {
        if (onShow_) onShow_(this);
    }
    void DoClose() {
        if (onClose_) onClose_(this);
    }

private:
    String title_;
    TNotifyEvent onShow_;
    TNotifyEvent onClose_;
};

// One "description|masks" pair of a filter; the masks are separated by ';'.
struct TFileFilter {
    String Description;
    std::vector<String> Masks;
};
// "Text (*.txt)|*.txt;*.log|All|*" as its pairs; a description without masks is dropped.
std::vector<TFileFilter> ParseFileFilter(const String& Filter);
// Whether a file name matches a mask of '*' and '?', without case.
bool MatchesFileMask(const String& FileName, const String& Mask);

// Asks for the name of a file to write: a modal form with the folder, its folders and the
// files the chosen filter matches (dot files hidden), the name and the filter. A name that is
// a folder, or a path to one, opens it; a name with '*' or '?' filters the list. A name
// without extension gets the chosen filter's extension (when it names one) or DefaultExt.
class TSaveDialog : public TCommonDialog {
    QV_CLASS(TSaveDialog, TCommonDialog)
    explicit TSaveDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

    // Without a dot; empty: names stay as typed.
    const String& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const String& Value) { defaultExt_ = Value; }
    // The chosen file's full path after Execute; its folder and name start the dialog.
    const String& FileName() const { return fileName_; }
    void SetFileName(const String& Value) { fileName_ = Value; }
    const String& Filter() const { return filter_; }
    void SetFilter(const String& Value) { filter_ = Value; }
    // 1-based; an index outside the filter starts at the first.
    Integer FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(Integer Value) { filterIndex_ = Value; }
    const String& InitialDir() const { return initialDir_; }
    void SetInitialDir(const String& Value) { initialDir_ = Value; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions Value) { options_ = Value; }

    bool Execute() override;

private:
    String defaultExt_;
    String fileName_;
    String filter_;
    Integer filterIndex_ = 1;
    String initialDir_;
    TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
};

// Stands in for the user of every TSaveDialog (tests and scripted runs): answers as Execute
// would, and may set FileName and FilterIndex. Empty restores the modal form. Answers the
// previous function.
using TSaveDialogAnswer = std::function<bool(TSaveDialog& Dialog)>;
TSaveDialogAnswer SetSaveDialogAnswer(TSaveDialogAnswer Answer);
