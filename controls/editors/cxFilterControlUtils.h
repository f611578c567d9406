#pragma once
// Filter edit helpers: per editor kind, how an editor becomes a filter-value editor, found
// through a registry keyed by properties class; the filter operators; and the texts the
// filter-control part of the library registers for localisation.

#include "controls/core/cxClasses.h"
#include "controls/editors/cxDataStorage.h"
#include "controls/editors/cxEdit.h"
#include "platform/rtl/ResStrings.h"

enum TcxFilterControlOperator {
    fcoNone, fcoEqual, fcoNotEqual, fcoLess, fcoLessEqual, fcoGreater, fcoGreaterEqual, fcoLike, fcoNotLike, fcoBlanks,
    fcoNonBlanks, fcoBetween, fcoNotBetween, fcoInList, fcoNotInList, fcoYesterday, fcoToday, fcoTomorrow, fcoLast7Days,
    fcoLastWeek, fcoLast14Days, fcoLastTwoWeeks, fcoLast30Days, fcoLastMonth, fcoLastYear, fcoInPast, fcoThisWeek,
    fcoThisMonth, fcoThisYear, fcoNext7Days, fcoNextWeek, fcoNext14Days, fcoNextTwoWeeks, fcoNext30Days, fcoNextMonth,
    fcoNextYear, fcoInFuture
};
using TcxFilterControlOperators = TSet<TcxFilterControlOperator, 40>;

// Used as a class only: its operations are the class's, overridden by each editor kind's
// helper; the registry holds helper classes and answers one shared object per class.
class TcxCustomFilterEditHelper : public TObject {
    QV_CLASS(TcxCustomFilterEditHelper, TObject)
    TcxCustomFilterEditHelper() = default;

    // Clears OnButtonClick, OnChange, OnEditValueChanged and OnValidate of the properties.
    virtual void ClearPropertiesEvents(TcxCustomEditProperties* AProperties);
    virtual void InitializeFilterEdit(TcxCustomEdit* AEdit, TcxCustomEditProperties* AEditProperties);
    virtual bool KeepsDefaultValuesProvider(TcxCustomEditProperties*) { return true; }
    virtual bool EditPropertiesHasButtons() { return false; }
    // The editor class of filter values; nil in the base.
    virtual TClass GetFilterEditClass() { return nullptr; }
    virtual void GetFilterValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* AEditProperties, Variant& V, String& S);
    virtual TcxFilterControlOperators GetSupportedFilterOperators(TcxCustomEditProperties* AProperties,
                                                                  TcxValueTypeClass AValueTypeClass,
                                                                  bool AExtendedSet = false);
    virtual void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* AEditProperties,
                                      bool AHasButtons);
    virtual bool IsValueValid(TcxValueTypeClass AValueTypeClass, Variant& AValue);
    virtual void SetFilterValue(TcxCustomEdit*, TcxCustomEditProperties*, const Variant&) {}
    virtual bool UseDisplayValue() { return false; }

    // A filter editor for AEditProperties: a new one without owner when there is no list,
    // else the list's free editor of the filter edit class; initialised in either case.
    TcxCustomEdit* GetFilterEdit(TcxCustomEditProperties* AEditProperties, TcxInplaceEditList* AInplaceEditList = nullptr);
};

// The registry of filter edit helpers, keyed by the immediate parent class of the
// properties class given, looked up through the nearest registered ancestor.
class TcxFilterEditsController : public TcxRegisteredClassList {
    QV_CLASS(TcxFilterEditsController, TcxRegisteredClassList)
    TcxFilterEditsController() = default;

    void Register(TClass APropertiesClass, TClass AHelperClass) override;
    // Frees the process-wide registry when its last entry goes.
    void Unregister(TClass APropertiesClass, TClass AHelperClass) override;
    // The helper class registered for APropertiesClass (or an ancestor), nil for none.
    TClass FindHelper(TClass APropertiesClass);
    // The shared object of a helper class (TcxCustomFilterEditHelper or a descendant).
    static TcxCustomFilterEditHelper* HelperOf(TClass AHelperClass);
};

// Created on first use.
TcxFilterEditsController* GetFilterEditsController();
// Whether the process-wide registry exists now.
bool FilterEditsControllerExists();

// ---- Filter-control texts

inline constexpr const Char* cxFilterControlStringsProductName = u"Filter Control";

extern const TResStringRec cxSFilterBoolOperatorAnd;
extern const TResStringRec cxSFilterBoolOperatorOr;
extern const TResStringRec cxSFilterBoolOperatorNotAnd;
extern const TResStringRec cxSFilterBoolOperatorNotOr;
extern const TResStringRec cxSFilterRootButtonCaption;
extern const TResStringRec cxSFilterAddCondition;
extern const TResStringRec cxSFilterAddGroup;
extern const TResStringRec cxSFilterRemoveRow;
extern const TResStringRec cxSFilterClearAll;
extern const TResStringRec cxSFilterFooterAddCondition;
extern const TResStringRec cxSFilterGroupCaption;
extern const TResStringRec cxSFilterRootGroupCaption;
extern const TResStringRec cxSFilterControlNullString;
extern const TResStringRec cxSFilterErrorBuilding;
extern const TResStringRec cxSFilterDialogCaption;
extern const TResStringRec cxSFilterDialogInvalidValue;
extern const TResStringRec cxSFilterDialogUse;
extern const TResStringRec cxSFilterDialogSingleCharacter;
extern const TResStringRec cxSFilterDialogCharactersSeries;
extern const TResStringRec cxSFilterDialogOperationAnd;
extern const TResStringRec cxSFilterDialogOperationOr;
extern const TResStringRec cxSFilterDialogRows;
extern const TResStringRec cxSFilterControlDialogCaption;
extern const TResStringRec cxSFilterControlDialogNewFile;
extern const TResStringRec cxSFilterControlDialogOpenDialogCaption;
extern const TResStringRec cxSFilterControlDialogSaveDialogCaption;
extern const TResStringRec cxSFilterControlDialogActionSaveCaption;
extern const TResStringRec cxSFilterControlDialogActionSaveHint;
extern const TResStringRec cxSFilterControlDialogActionOpenCaption;
extern const TResStringRec cxSFilterControlDialogActionOpenHint;
extern const TResStringRec cxSFilterControlDialogActionApplyCaption;
extern const TResStringRec cxSFilterControlDialogActionOkCaption;
extern const TResStringRec cxSFilterControlDialogActionCancelCaption;
extern const TResStringRec cxSFilterControlDialogFileExt;
extern const TResStringRec cxSFilterControlDialogFileFilter;

void cxFilterControlUtilsInitialization();
void cxFilterControlUtilsFinalization();
