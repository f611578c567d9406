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
