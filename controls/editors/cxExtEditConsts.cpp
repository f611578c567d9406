/*
 * Defines the extended editors' texts and publishes them to the resource-string repository under
 * one product name. Each text is a constant record of a numeric id and a default English string.
 * Start-up gives the repository a callback that adds the records by name, and shut-down removes
 * the product by the same key. A counter lets several users start the unit independently: the
 * strings stay registered until the last of them has shut it down. A new text needs its record,
 * its line in the callback, its declaration in the header and a higher count there.
 */
#include "controls/editors/cxExtEditConsts.h"

#include "controls/core/dxCore.h"

// The ids run without a gap from 61600 to 61641, in the same order as the lines of the callback
// below. The header's extern declarations matter here: a namespace-scope const is otherwise
// private to its source file, and other files could not link to it. The repository item texts hold
// two parts divided by a bar, a short name and then a description; a blank before the bar belongs
// to the text.
const TResStringRec scxSEditRepositoryColorComboBoxItem = {61600, u"ColorComboBox |Represents a editor with color functionality"};
const TResStringRec scxSEditRepositoryColorEditItem = {61601, u"ColorEdit|Represents an edit control with a dropdown color gallery"};
const TResStringRec scxSEditRepositoryFontNameComboBoxItem = {61602, u"FontNameComboBox |Represents a editor with font functionality"};
const TResStringRec scxSEditRepositoryLabelItem = {61603, u"Label|Represents a Label"};
const TResStringRec scxSEditRepositoryProgressBarItem = {61604, u"ProgressBar|Represents a ProgressBar"};
const TResStringRec scxSEditRepositoryTrackBarItem = {61605, u"TrackBar|Represents a TrackBar"};
const TResStringRec scxSEditRepositorySpinButtonItem = {61606, u"SpinButton|Represents a SpinButton"};
const TResStringRec scxSEditRepositoryCheckComboBox = {61607, u"CheckComboBox|Represents a CheckComboBox"};
const TResStringRec scxSEditRepositoryShellComboBoxItem = {61608, u"ShellComboBox|Represents a combo box with a dropdown shell tree view"};
const TResStringRec scxSEditRepositoryCheckGroupItem = {61609, u"CheckGroup|Represents a group of check boxes"};
// Carries its own blank at both ends, so it can stand between two names without further spacing.
// Trimming it would run the words together.
const TResStringRec scxUDAssociated = {61610, u" is already associated with "};
const TResStringRec scxHotZoneStyleMediaPlayer9 = {61611, u"MediaPlayer9"};
const TResStringRec scxHotZoneStyleMediaPlayer8 = {61612, u"MediaPlayer8"};
const TResStringRec scxHotZoneStyleXPTaskBar = {61613, u"XPTaskBar"};
const TResStringRec scxHotZoneStyleSimple = {61614, u"Simple"};
const TResStringRec scxLoadingFonts = {61615, u"Loading ..."};
// This delimiter and the separator after it end in a blank that is part of the text, so code that
// joins pieces with them adds no space of its own.
const TResStringRec cxSEditCheckGroupCaptionStateDelimiter = {61616, u": "};
const TResStringRec cxSEditCheckGroupFilterColumnSeparator = {61617, u"; "};
const TResStringRec cxSEditCheckGroupChecked = {61618, u"Checked"};
const TResStringRec cxSEditCheckGroupGrayed = {61619, u"Grayed"};
const TResStringRec cxSEditCheckGroupUnchecked = {61620, u"Unchecked"};
const TResStringRec cxSCheckComboBoxStatesItemsPropertyDlgCaption = {61621, u"cxCheckComboBox - CheckStates editor"};
// The blank between "number" and "of" is a no-break space (U+00A0), so a comparison or search with
// an ordinary space does not match this text. The limit of 64 is only worded here; changing the
// text does not change what an editor accepts.
const TResStringRec cxSCheckControlIncorrectItemCount = {61622, u"The number\u00A0of items cannot be greater than 64, if the EditValueFormat is cvfInteger"};
const TResStringRec cxSCheckGroupStatesItemsPropertyDlgCaption = {61623, u"cxCheckGroup - CheckStates editor"};
const TResStringRec cxSCheckComboBoxEmptySelectionText = {61624, u"None selected"};
const TResStringRec cxSColorComboBoxDefaultDescription = {61625, u"Color not selected"};
const TResStringRec cxSEditRichEditLibraryError = {61626, u"Cannot load a RichEdit library"};
const TResStringRec cxSEditRichEditLineInsertionError = {61627, u"RichEdit line insertion error"};
const TResStringRec cxSEditRichEditLoadFail = {61628, u"Failed to Load Stream"};
const TResStringRec cxSEditRichEditSaveFail = {61629, u"Failed to Save Stream"};
const TResStringRec cxSEditRichEditSelectionSaveFail = {61630, u"Failed to selection Save Stream"};
const TResStringRec cxSEditRichEditOleInterfaceFail = {61631, u"RichEdit: failed to get IRichEditOle interface"};
const TResStringRec cxSEditRichEditCallBackFail = {61632, u"RichEdit: failed to set callback"};
const TResStringRec cxSEditRichEditLinkFail = {61633, u"RichEdit: cannot link to an invalid source"};
const TResStringRec scxSEditRepositoryRichEditItem = {61634, u"RichEdit|RichEdit control"};
// In these captions the ampersand marks the next letter as the Windows access key and is not drawn
// itself. The seven letters are U, R, T, C, P, D and A, all different; a changed caption should
// keep them distinct so that each key picks one command.
const TResStringRec cxSEditRichEditUndoCaption = {61635, u"&Undo"};
const TResStringRec cxSEditRichEditRedoCaption = {61636, u"&Redo"};
const TResStringRec cxSEditRichEditCutCaption = {61637, u"Cu&t"};
const TResStringRec cxSEditRichEditCopyCaption = {61638, u"&Copy"};
const TResStringRec cxSEditRichEditPasteCaption = {61639, u"&Paste"};
const TResStringRec cxSEditRichEditDeleteCaption = {61640, u"&Delete"};
const TResStringRec cxSEditRichEditSelectAllCaption = {61641, u"Select &All"};

namespace {

// Number of starts not yet matched by a shut-down. It is a plain integer without locking, so
// starts and shut-downs must not run at the same time on different threads.
Integer extEditConstsStarts = 0;

// Callback that fills a product with name and record pairs. Each name repeats the identifier of
// its constant as text, and the compiler does not compare the two, so a rename has to change both.
// The records are passed by address; they have static storage duration and so remain valid after
// this function returns.
void AddExtEditorsResourceStringNames(TdxProductResourceStrings* AProduct) {
    AProduct->Add(u"scxSEditRepositoryColorComboBoxItem", &scxSEditRepositoryColorComboBoxItem);
    AProduct->Add(u"scxSEditRepositoryColorEditItem", &scxSEditRepositoryColorEditItem);
    AProduct->Add(u"scxSEditRepositoryFontNameComboBoxItem", &scxSEditRepositoryFontNameComboBoxItem);
    AProduct->Add(u"scxSEditRepositoryLabelItem", &scxSEditRepositoryLabelItem);
    AProduct->Add(u"scxSEditRepositoryProgressBarItem", &scxSEditRepositoryProgressBarItem);
    AProduct->Add(u"scxSEditRepositoryTrackBarItem", &scxSEditRepositoryTrackBarItem);
    AProduct->Add(u"scxSEditRepositorySpinButtonItem", &scxSEditRepositorySpinButtonItem);
    AProduct->Add(u"scxSEditRepositoryCheckComboBox", &scxSEditRepositoryCheckComboBox);
    AProduct->Add(u"scxSEditRepositoryShellComboBoxItem", &scxSEditRepositoryShellComboBoxItem);
    AProduct->Add(u"scxSEditRepositoryCheckGroupItem", &scxSEditRepositoryCheckGroupItem);
    AProduct->Add(u"scxUDAssociated", &scxUDAssociated);
    AProduct->Add(u"scxHotZoneStyleMediaPlayer9", &scxHotZoneStyleMediaPlayer9);
    AProduct->Add(u"scxHotZoneStyleMediaPlayer8", &scxHotZoneStyleMediaPlayer8);
    AProduct->Add(u"scxHotZoneStyleXPTaskBar", &scxHotZoneStyleXPTaskBar);
    AProduct->Add(u"scxHotZoneStyleSimple", &scxHotZoneStyleSimple);
    AProduct->Add(u"scxLoadingFonts", &scxLoadingFonts);
    AProduct->Add(u"cxSEditCheckGroupCaptionStateDelimiter", &cxSEditCheckGroupCaptionStateDelimiter);
    AProduct->Add(u"cxSEditCheckGroupFilterColumnSeparator", &cxSEditCheckGroupFilterColumnSeparator);
    AProduct->Add(u"cxSEditCheckGroupChecked", &cxSEditCheckGroupChecked);
    AProduct->Add(u"cxSEditCheckGroupGrayed", &cxSEditCheckGroupGrayed);
    AProduct->Add(u"cxSEditCheckGroupUnchecked", &cxSEditCheckGroupUnchecked);
    AProduct->Add(u"cxSCheckComboBoxStatesItemsPropertyDlgCaption", &cxSCheckComboBoxStatesItemsPropertyDlgCaption);
    AProduct->Add(u"cxSCheckControlIncorrectItemCount", &cxSCheckControlIncorrectItemCount);
    AProduct->Add(u"cxSCheckGroupStatesItemsPropertyDlgCaption", &cxSCheckGroupStatesItemsPropertyDlgCaption);
    AProduct->Add(u"cxSCheckComboBoxEmptySelectionText", &cxSCheckComboBoxEmptySelectionText);
    AProduct->Add(u"cxSColorComboBoxDefaultDescription", &cxSColorComboBoxDefaultDescription);
    AProduct->Add(u"cxSEditRichEditLibraryError", &cxSEditRichEditLibraryError);
    AProduct->Add(u"cxSEditRichEditLineInsertionError", &cxSEditRichEditLineInsertionError);
    AProduct->Add(u"cxSEditRichEditLoadFail", &cxSEditRichEditLoadFail);
    AProduct->Add(u"cxSEditRichEditSaveFail", &cxSEditRichEditSaveFail);
    AProduct->Add(u"cxSEditRichEditSelectionSaveFail", &cxSEditRichEditSelectionSaveFail);
    AProduct->Add(u"cxSEditRichEditOleInterfaceFail", &cxSEditRichEditOleInterfaceFail);
    AProduct->Add(u"cxSEditRichEditCallBackFail", &cxSEditRichEditCallBackFail);
    AProduct->Add(u"cxSEditRichEditLinkFail", &cxSEditRichEditLinkFail);
    AProduct->Add(u"scxSEditRepositoryRichEditItem", &scxSEditRepositoryRichEditItem);
    AProduct->Add(u"cxSEditRichEditUndoCaption", &cxSEditRichEditUndoCaption);
    AProduct->Add(u"cxSEditRichEditRedoCaption", &cxSEditRichEditRedoCaption);
    AProduct->Add(u"cxSEditRichEditCutCaption", &cxSEditRichEditCutCaption);
    AProduct->Add(u"cxSEditRichEditCopyCaption", &cxSEditRichEditCopyCaption);
    AProduct->Add(u"cxSEditRichEditPasteCaption", &cxSEditRichEditPasteCaption);
    AProduct->Add(u"cxSEditRichEditDeleteCaption", &cxSEditRichEditDeleteCaption);
    AProduct->Add(u"cxSEditRichEditSelectAllCaption", &cxSEditRichEditSelectAllCaption);
}

}  // namespace

void cxExtEditConstsInitialization() {
    // The test uses the value before the increment: the first start sees 0 and registers, a second
    // sees 1 and only leaves the count at 2.
    if (extEditConstsStarts++ > 0) return;
    GetResourceStringsRepository()->RegisterProduct(cxExtEditStringsProductName, &AddExtEditorsResourceStringNames);
}

void cxExtEditConstsFinalization() {
    // The zero test comes first and stops a surplus shut-down from taking the count below zero,
    // which would upset the pairing of later starts. With two starts outstanding, the first
    // shut-down brings 2 to 1 and returns, and the second brings 1 to 0 and goes on to unregister.
    if (extEditConstsStarts == 0 || --extEditConstsStarts > 0) return;
    GetResourceStringsRepository()->UnRegisterProduct(cxExtEditStringsProductName);
}
