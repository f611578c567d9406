// A column's drop-down box and its lookup grid: the box's columns, column defaults, options
// and local sorting live in the column's drop-down data list, which the column makes on
// demand. Only the columns and the column defaults make it when read: options, local sorting
// and what a stored form keeps are answered without it, so that storing a form makes no
// window per column.
#include "grid/DBGridEhLookup.h"

#include "platform/rtl/TypeInfo.h"

namespace {

using TDropDownBoxPropsEh = TColumnDropDownBoxEh;

// The registration runs as the initialiser of this constant, before anything uses the properties;
// the bool exists to give that call a place. The default given for Options has to stay equal to
// what DropDownBoxDataListOptions() answers without a list: if the two drift apart, an untouched
// box is written to the form, or a changed one is taken for the default and lost.
const bool columnDropDownBoxEhGridPublished = PublishProperties(
    TDropDownBoxPropsEh::StaticClass(),
    {
        [] {
            auto p = PublishedPropertyOf<TDropDownBoxPropsEh>(u"ColumnDefValues", &TDropDownBoxPropsEh::ColumnDefValues,
                                                              &TDropDownBoxPropsEh::SetColumnDefValues);
            p.StoredFunc = [](TObject* Obj) { return static_cast<TDropDownBoxPropsEh*>(Obj)->LookupGridMade(); };
            return p;
        }(),
        [] {
            auto p = PublishedPropertyOf<TDropDownBoxPropsEh>(u"Columns", &TDropDownBoxPropsEh::Columns,
                                                              &TDropDownBoxPropsEh::SetColumns);
            p.StoredFunc = [](TObject* Obj) { return static_cast<TDropDownBoxPropsEh*>(Obj)->ColumnsStored(); };
            return p;
        }(),
        PublishedPropertyOf<TDropDownBoxPropsEh>(u"Options", &TDropDownBoxPropsEh::Options,
                                                 &TDropDownBoxPropsEh::SetOptions)
            .Default(static_cast<Int64>(TDBLookupGridEhOptions{dlgColLinesEh}.Bits())),
        PublishedPropertyOf<TDropDownBoxPropsEh>(u"SortLocal", &TDropDownBoxPropsEh::SortLocal,
                                                 &TDropDownBoxPropsEh::SetSortLocal)
            .Default(false),
    });

// The data list's events, kept by the column's list: written only when the list was made, so
// that storing a form makes no list for a column that never dropped one down.
template <typename G, typename S>
TPropInfo DataListEventEh(const String& Name, G Getter, S Setter) {
    // The getters passed in go through DataList(), which makes the list. The stored test therefore
    // has to be answered first, from DropDownBoxDataListIfMade(), or merely looking at the event
    // would create what the test is meant to avoid.
    auto p = PublishedPropertyOf<TColumnEh>(Name, Getter, Setter);
    p.StoredFunc = [](TObject* Obj) { return static_cast<TColumnEh*>(Obj)->DropDownBoxDataListIfMade() != nullptr; };
    return p;
}

const bool columnDropDownBoxEventsPublished = PublishProperties(
    TColumnEh::StaticClass(),
    {
        DataListEventEh(u"OnDropDownBoxCheckButton", &TColumnEh::OnDropDownBoxCheckButton,
                        &TColumnEh::SetOnDropDownBoxCheckButton),
        DataListEventEh(u"OnDropDownBoxDrawColumnCell", &TColumnEh::OnDropDownBoxDrawColumnCell,
                        &TColumnEh::SetOnDropDownBoxDrawColumnCell),
        DataListEventEh(u"OnDropDownBoxGetCellParams", &TColumnEh::OnDropDownBoxGetCellParams,
                        &TColumnEh::SetOnDropDownBoxGetCellParams),
        DataListEventEh(u"OnDropDownBoxSortMarkingChanged", &TColumnEh::OnDropDownBoxSortMarkingChanged,
                        &TColumnEh::SetOnDropDownBoxSortMarkingChanged),
        DataListEventEh(u"OnDropDownBoxTitleBtnClick", &TColumnEh::OnDropDownBoxTitleBtnClick,
                        &TColumnEh::SetOnDropDownBoxTitleBtnClick),
    });

}  // namespace

// --- the column as the box's owner ----------------------------------------------------------

void TColumnEh::DropDownBoxFreeNotification(TComponent* AComponent) {
    // The grid, not the column, is registered to hear when AComponent is destroyed. A column
    // without a grid, or a null component, registers nothing.
    if (TCustomDBGridEh* grid = Grid(); grid && AComponent) AComponent->FreeNotification(grid);
}

TDBLookupGridEh* TColumnEh::DropDownBoxDataList() { return DataList(); }

// May be null, and calling it leaves things as they are; DropDownBoxDataList() is the call that
// makes the list.
TDBLookupGridEh* TColumnEh::DropDownBoxDataListIfMade() { return FDataList; }

// A list not made yet has a fresh list's options.
TDBLookupGridEhOptions TColumnEh::DropDownBoxDataListOptions() {
    // Has to match the published default of Options, see the registration above.
    return FDataList ? FDataList->Options() : TDBLookupGridEhOptions{dlgColLinesEh};
}

// Makes the list even when Value is what an unmade list would report, so
// TColumnDropDownBoxEh::SetOptions compares before it calls this.
void TColumnEh::SetDropDownBoxDataListOptions(TDBLookupGridEhOptions Value) { DataList()->SetOptions(Value); }

// The event accessors below work alike: the handler is kept in the data list, so both reading and
// setting one make the list first. The returned reference points into that list and must not be
// kept beyond it.
const TDrawColumnCellEventEh& TColumnEh::OnDropDownBoxDrawColumnCell() { return DataList()->OnDrawColumnCell(); }

void TColumnEh::SetOnDropDownBoxDrawColumnCell(TDrawColumnCellEventEh Value) {
    DataList()->SetOnDrawColumnCell(std::move(Value));
}

const TColumnEh::TDropDownBoxGetCellParamsEventEh& TColumnEh::OnDropDownBoxGetCellParams() {
    return DataList()->OnGetCellParams();
}

void TColumnEh::SetOnDropDownBoxGetCellParams(TDropDownBoxGetCellParamsEventEh Value) {
    DataList()->SetOnGetCellParams(std::move(Value));
}

const TNotifyEvent& TColumnEh::OnDropDownBoxSortMarkingChanged() { return DataList()->OnSortMarkingChanged(); }

void TColumnEh::SetOnDropDownBoxSortMarkingChanged(TNotifyEvent Value) {
    DataList()->SetOnSortMarkingChanged(std::move(Value));
}

const TColumnEh::TDropDownBoxTitleBtnClickEventEh& TColumnEh::OnDropDownBoxTitleBtnClick() {
    return DataList()->OnTitleBtnClick();
}

void TColumnEh::SetOnDropDownBoxTitleBtnClick(TDropDownBoxTitleBtnClickEventEh Value) {
    DataList()->SetOnTitleBtnClick(std::move(Value));
}

const TColumnEh::TDropDownBoxCheckButtonEventEh& TColumnEh::OnDropDownBoxCheckButton() {
    return DataList()->OnCheckButton();
}

void TColumnEh::SetOnDropDownBoxCheckButton(TDropDownBoxCheckButtonEventEh Value) {
    DataList()->SetOnCheckButton(std::move(Value));
}

// --- the box --------------------------------------------------------------------------------

IDropDownBoxOwnerEh* TColumnDropDownBoxEh::OwnerInterface() {
    TInterfacePtr<IDropDownBoxOwnerEh> owner;
    // An owner that does not offer the interface gives null, which the callers below have to test
    // for.
    if (!Supports<IDropDownBoxOwnerEh>(static_cast<TObject*>(FOwner), owner)) return nullptr;
    // The column counts no references: the pointer outlives the smart one.
    return owner.Get();
}

// With IfMade set the answer may be null simply because nothing has been dropped down yet; without
// it the list is made, and null means that the owner lacks the interface.
TDBLookupGridEh* TColumnDropDownBoxEh::LookupGrid(bool IfMade) {
    IDropDownBoxOwnerEh* owner = OwnerInterface();
    if (!owner) return nullptr;
    return IfMade ? owner->DropDownBoxDataListIfMade() : owner->DropDownBoxDataList();
}

TDBGridColumnsEh* TColumnDropDownBoxEh::Columns() {
    TDBLookupGridEh* grid = LookupGrid();
    return grid ? grid->Columns() : nullptr;
}

// Loading columns from a form comes through here, so it makes the list; without an owner interface
// the value is dropped.
void TColumnDropDownBoxEh::SetColumns(TDBGridColumnsEh* Value) {
    if (TDBLookupGridEh* grid = LookupGrid()) grid->SetColumns(Value);
}

bool TColumnDropDownBoxEh::LookupGridMade() { return LookupGrid(true) != nullptr; }

// Columns count as stored just when they were customised. A list that was never made has none to
// store, and the test reaches it through the call that makes nothing.
bool TColumnDropDownBoxEh::ColumnsStored() {
    TDBLookupGridEh* grid = LookupGrid(true);
    return grid && grid->Columns()->State() == csCustomized;
}

TColumnDefValuesEh* TColumnDropDownBoxEh::ColumnDefValues() {
    TDBLookupGridEh* grid = LookupGrid();
    return grid ? grid->ColumnDefValues() : nullptr;
}

void TColumnDropDownBoxEh::SetColumnDefValues(TColumnDefValuesEh* Value) {
    if (TDBLookupGridEh* grid = LookupGrid()) grid->SetColumnDefValues(Value);
}

// Without an owner interface this is an empty set, not the {dlgColLinesEh} that an unmade list
// reports.
TDBLookupGridEhOptions TColumnDropDownBoxEh::Options() {
    IDropDownBoxOwnerEh* owner = OwnerInterface();
    return owner ? owner->DropDownBoxDataListOptions() : TDBLookupGridEhOptions();
}

void TColumnDropDownBoxEh::SetOptions(TDBLookupGridEhOptions Value) {
    IDropDownBoxOwnerEh* owner = OwnerInterface();
    // The comparison keeps an unchanged value from making the list. Setting {dlgColLinesEh} on a
    // box with no list finds the same options reported and stops here.
    if (owner && owner->DropDownBoxDataListOptions() != Value) owner->SetDropDownBoxDataListOptions(Value);
}

bool TColumnDropDownBoxEh::SortLocal() {
    TDBLookupGridEh* grid = LookupGrid(true);
    // No list reads as false, which agrees with the published default.
    return grid && grid->SortLocal();
}

void TColumnDropDownBoxEh::SetSortLocal(bool Value) {
    // Setting false on a box whose list was never made ends here; setting true goes on and makes
    // the list, which is where the flag is kept.
    if (Value == SortLocal()) return;
    if (TDBLookupGridEh* grid = LookupGrid()) grid->SetSortLocal(Value);
}
