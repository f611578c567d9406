/*
 * Declares the texts that other units refer to, together with the product key and the number of
 * strings. The records are defined once in the source file, and users share those objects through
 * the extern declarations. Their registration under the key lasts from the first counted start to
 * the matching last shut-down.
 */
#pragma once
// The extended editors' texts, as resource strings.

#include "platform/rtl/ResStrings.h"

// The key under which these strings are registered with the resource-string repository.
inline constexpr const Char* cxExtEditStringsProductName = u"Extended Editors Library";
// Has to be kept in step by hand, since nothing derives it from the list. The ids give the same
// figure: 61641 - 61600 + 1 = 42, one for each declaration below.
inline constexpr Integer cxExtEditStringsCount = 42;

// These declarations give the const records external linkage, so the source file that defines them
// must include this header. They follow the order of the ids.
extern const TResStringRec scxSEditRepositoryColorComboBoxItem;
extern const TResStringRec scxSEditRepositoryColorEditItem;
extern const TResStringRec scxSEditRepositoryFontNameComboBoxItem;
extern const TResStringRec scxSEditRepositoryLabelItem;
extern const TResStringRec scxSEditRepositoryProgressBarItem;
extern const TResStringRec scxSEditRepositoryTrackBarItem;
extern const TResStringRec scxSEditRepositorySpinButtonItem;
extern const TResStringRec scxSEditRepositoryCheckComboBox;
extern const TResStringRec scxSEditRepositoryShellComboBoxItem;
extern const TResStringRec scxSEditRepositoryCheckGroupItem;
extern const TResStringRec scxUDAssociated;
extern const TResStringRec scxHotZoneStyleMediaPlayer9;
extern const TResStringRec scxHotZoneStyleMediaPlayer8;
extern const TResStringRec scxHotZoneStyleXPTaskBar;
extern const TResStringRec scxHotZoneStyleSimple;
extern const TResStringRec scxLoadingFonts;
extern const TResStringRec cxSEditCheckGroupCaptionStateDelimiter;
extern const TResStringRec cxSEditCheckGroupFilterColumnSeparator;
extern const TResStringRec cxSEditCheckGroupChecked;
extern const TResStringRec cxSEditCheckGroupGrayed;
extern const TResStringRec cxSEditCheckGroupUnchecked;
extern const TResStringRec cxSCheckComboBoxStatesItemsPropertyDlgCaption;
extern const TResStringRec cxSCheckControlIncorrectItemCount;
extern const TResStringRec cxSCheckGroupStatesItemsPropertyDlgCaption;
extern const TResStringRec cxSCheckComboBoxEmptySelectionText;
extern const TResStringRec cxSColorComboBoxDefaultDescription;
extern const TResStringRec cxSEditRichEditLibraryError;
extern const TResStringRec cxSEditRichEditLineInsertionError;
extern const TResStringRec cxSEditRichEditLoadFail;
extern const TResStringRec cxSEditRichEditSaveFail;
extern const TResStringRec cxSEditRichEditSelectionSaveFail;
extern const TResStringRec cxSEditRichEditOleInterfaceFail;
extern const TResStringRec cxSEditRichEditCallBackFail;
extern const TResStringRec cxSEditRichEditLinkFail;
extern const TResStringRec scxSEditRepositoryRichEditItem;
extern const TResStringRec cxSEditRichEditUndoCaption;
extern const TResStringRec cxSEditRichEditRedoCaption;
extern const TResStringRec cxSEditRichEditCutCaption;
extern const TResStringRec cxSEditRichEditCopyCaption;
extern const TResStringRec cxSEditRichEditPasteCaption;
extern const TResStringRec cxSEditRichEditDeleteCaption;
extern const TResStringRec cxSEditRichEditSelectAllCaption;

// Unit start-up and shut-down, counted: the first start registers the strings with the
// repository, the last shut-down takes them out.
void cxExtEditConstsInitialization();
// Call it once for each start. A call with no start outstanding does nothing, and an earlier one
// than the last leaves the strings registered for the remaining users.
void cxExtEditConstsFinalization();
