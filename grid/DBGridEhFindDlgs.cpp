// The find dialog, built in code at its designed positions (96 pixels per inch).
#include "grid/DBGridEhFindDlgs.h"

#include "platform/win/Input.h"

#include <algorithm>

namespace {

// Hands out the static pointer itself by reference, so ShowFindDialogEh can store a new dialog in
// it and the destructor can clear it.
TDBGridEhFindDlg*& FindDialogInstance() {
    static TDBGridEhFindDlg* dialog = nullptr;
    return dialog;
}

const Char* const kAllColumnsEh = u"<All>";
// Marks an entry whose column went away with its grid; ListedColumn answers null for it without
// asking the column collection.
constexpr Integer kNoColumnIdEh = -1;

// The form is both owner and parent of the control, so the dialog's fields are plain pointers that
// it must not delete.
template <typename T>
T* PlaceFindControlEh(TDBGridEhFindDlg* Form, Integer Left, Integer Top, Integer Width, Integer Height) {
    auto* control = new T(Form);
    control->SetParent(Form);
    control->SetBounds(Left, Top, Width, Height);
    return control;
}

TLabel* FindLabelEh(TDBGridEhFindDlg* Form, Integer Left, Integer Top, const Char* Caption) {
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    label->SetLeft(Left);
    label->SetTop(Top);
    label->SetCaption(Caption);
    return label;
}

// Each caption goes into Items and KeyItems alike to keep the two lists parallel. The first entry
// becomes the choice; an empty list, as for cbText and cbFindIn, leaves nothing chosen.
TDBComboBoxEh* FindComboEh(TDBGridEhFindDlg* Form, Integer Left, Integer Top, Integer Width,
                           std::initializer_list<const Char*> Items) {
    auto* combo = PlaceFindControlEh<TDBComboBoxEh>(Form, Left, Top, Width, 21);
    combo->DropDownBox()->SetRows(17);
    combo->DropDownBox()->SetSizable(true);
    for (const Char* item : Items) {
        combo->Items()->Add(item);
        combo->KeyItems()->Add(item);
    }
    if (Items.size() > 0) combo->SetItemIndex(0);
    return combo;
}

TDBCheckBoxEh* FindCheckEh(TDBGridEhFindDlg* Form, Integer Left, Integer Top, const Char* Caption, bool Checked) {
    auto* check = PlaceFindControlEh<TDBCheckBoxEh>(Form, Left, Top, 144, 14);
    check->SetCaption(Caption);
    check->SetChecked(Checked);
    return check;
}

TButton* FindButtonEh(TDBGridEhFindDlg* Form, Integer Top, Integer Height, const Char* Caption, Integer TabOrder) {
    auto* button = PlaceFindControlEh<TButton>(Form, 413, Top, 82, Height);
    button->SetCaption(Caption);
    button->SetTabOrder(TabOrder);
    return button;
}

}  // namespace

// Handlers are connected after the controls have their starting values, so building the dialog
// runs none of them. FormCreate comes last and makes the column list that cbFindInChange fills.
TDBGridEhFindDlg::TDBGridEhFindDlg(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The form sees keys before the focused control does, which FormKeyDown depends on for Enter
    // and Esc.
    SetKeyPreview(true);
    SetCaption(u"Find text");
    Font()->SetHeight(-10);
    SetClientWidth(505);
    SetClientHeight(150);
    Label1 = FindLabelEh(this, 10, 12, u"Fi&nd What:");
    cbText = FindComboEh(this, 88, 9, 316, {});
    cbText->SetTabOrder(0);
    Label2 = FindLabelEh(this, 10, 35, u"Find &in:");
    cbFindIn = FindComboEh(this, 88, 32, 192, {});
    cbFindIn->SetTabOrder(1);
    cbMatchType = FindLabelEh(this, 10, 58, u"Matc&h:");
    // The order must follow TLocateTextMatchingEh, because bFindClick casts the item index: "Whole
    // field" is item 1 and becomes ltmWholeEh.
    cbMatchinType =
        FindComboEh(this, 88, 55, 144, {u"From any part of field", u"Whole field", u"From beging of field"});
    Label3 = FindLabelEh(this, 10, 82, u"Sea&rch:");
    cbFindDirection = FindComboEh(this, 88, 79, 144, {u"Up", u"Down", u"All"});
    cbFindDirection->SetItemIndex(2);
    cbCharCase = FindCheckEh(this, 88, 105, u"Match &Case", false);
    cbUseFormat = FindCheckEh(this, 260, 105, u"Match F&ormat", true);
    Label4 = FindLabelEh(this, 10, 128, u"Find in Tree:");
    // The order must follow TLocateTextTreeFindRangeEh, for bFindClick casts this index too.
    dbcTreeFindRange = FindComboEh(this, 88, 124, 145,
                                   {u"In all nodes", u"In expanded nodes", u"In current level", u"In current node"});
    dbcTreeFindRange->SetWidth(145);
    bFind = FindButtonEh(this, 9, 23, u"&Find next", 6);
    bCancel = FindButtonEh(this, 37, 22, u"Close", 7);
    bCancel->SetCancel(true);
    bCancel->SetModalResult(mrCancel);

    // A change in any of these three makes the next search a first try again, so that "All" starts
    // from the first record.
    for (TDBComboBoxEh* combo : {cbText, cbFindDirection, dbcTreeFindRange})
        combo->SetOnChange([this](TObject* Sender) { cbTextChange(Sender); });
    cbFindIn->SetOnChange([this](TObject* Sender) { cbFindInChange(Sender); });
    bFind->SetOnClick([this](TObject* Sender) { bFindClick(Sender); });
    bCancel->SetOnClick([this](TObject* Sender) { bCancelClick(Sender); });
    SetOnKeyDown([this](TObject* Sender, Word& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); });
    FormCreate(this);
}

// SetGrid(nullptr) takes the dialog off the grid's notification list, or the grid would later
// notify a freed object. The shared pointer is cleared here, so it stays right whether the
// application or the shut-down routine frees the dialog.
TDBGridEhFindDlg::~TDBGridEhFindDlg() {
    FormDestroy(this);
    SetGrid(nullptr);
    if (FindDialogInstance() == this) FindDialogInstance() = nullptr;
}

void TDBGridEhFindDlg::FormCreate(TObject*) {
    FSourceHeight = ClientHeight();
    FFindColumnsList = std::make_unique<TColumnsEhList>();
}

void TDBGridEhFindDlg::FormDestroy(TObject*) { FFindColumnsList.reset(); }

void TDBGridEhFindDlg::SetGrid(TCustomDBGridEh* Value) {
    // Returning early for the same grid keeps the registration to one per grid, matched by one
    // removal.
    if (FGrid == Value) return;
    if (FGrid) FGrid->RemoveFreeNotification(this);
    FGrid = Value;
    if (FGrid) FGrid->FreeNotification(this);
}

void TDBGridEhFindDlg::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FGrid) return;
    // The grid's columns go with it.
    FGrid = nullptr;
    if (FFindColumnsList) FFindColumnsList->Clear();
    // The entries are blanked, not removed, so their positions still match the captions left in
    // "Find in".
    std::fill(FListedColumnIds.begin(), FListedColumnIds.end(), kNoColumnIdEh);
}

// The grid's columns can be freed and rebuilt while the dialog stays open: an entry of
// "Find in" finds its column again by the column's identity, never through a pointer
// that may have outlived it.
TColumnEh* TDBGridEhFindDlg::ListedColumn(Integer Item) const {
    // The "<All>" entry has no ID: its index equals the size of the ID list and gives null here,
    // as does -1 for no choice.
    if (!FGrid || Item < 0 || Item >= static_cast<Integer>(FListedColumnIds.size())) return nullptr;
    const Integer id = FListedColumnIds[static_cast<size_t>(Item)];
    return id == kNoColumnIdEh ? nullptr : static_cast<TColumnEh*>(FGrid->Columns()->FindItemID(id));
}

// One missing column is enough for a false answer and a new list; with no columns listed the
// answer is true.
bool TDBGridEhFindDlg::ListedColumnsPresent() const {
    for (Integer i = 0; i < static_cast<Integer>(FListedColumnIds.size()); ++i)
        if (!ListedColumn(i)) return false;
    return true;
}

// After the grid rebuilt its columns the list is made again, keeping the chosen caption.
void TDBGridEhFindDlg::RefreshColumnsList() {
    if (!FGrid || ListedColumnsPresent()) return;
    const Integer chosen = cbFindIn->ItemIndex();
    // "<All>" is the last entry: with three captions Count is 4, so index 3 means all columns, as
    // does no choice.
    const bool all = chosen < 0 || chosen == cbFindIn->Items()->Count() - 1;
    const String caption = all ? String() : cbFindIn->Items()->Strings(chosen);
    const TNotifyEvent handler = cbFindIn->OnChange();
    // FillColumnsList saves and restores the handler it finds, which is now null, so the event
    // stays off until the choice is back in place.
    cbFindIn->SetOnChange(nullptr);
    FillColumnsList();
    // Falls back to "<All>" when the chosen caption is gone. Among equal captions the first one is
    // taken.
    Integer index = cbFindIn->Items()->Count() - 1;
    for (Integer i = 0; !all && i + 1 < cbFindIn->Items()->Count(); ++i)
        if (cbFindIn->Items()->Strings(i) == caption) {
            index = i;
            break;
        }
    cbFindIn->SetItemIndex(index);
    cbFindIn->SetOnChange(handler);
    // FillFindColumnsList ends by setting FIsFirstTry. Keeping the old value lets "Find next" go
    // on downwards after a rebuild instead of returning to the first record.
    const bool firstTry = FIsFirstTry;
    FillFindColumnsList();
    FIsFirstTry = firstTry;
}

void TDBGridEhFindDlg::Execute(TCustomDBGridEh* AGrid, const String& Text, const String& /*ColumnFieldName*/,
                               const TColumnFieldsArrEh& /*ColumnFields*/, bool Modal) {
    // No dataset here offers a tree, so the tree range stays out of sight.
    SetClientHeight(dbcTreeFindRange->Top());
    Label4->SetVisible(false);
    dbcTreeFindRange->SetVisible(false);

    cbText->SetText(Text);
    MarkTextUnmodified();
    // Must come before FillColumnsList, which reads FGrid without a null check.
    SetGrid(AGrid);
    FillColumnsList();
    // If no caption matches below, for example because the current column is hidden,
    // FillFindColumnsList turns this -1 into "<All>".
    cbFindIn->SetItemIndex(-1);
    const Integer selected = AGrid->SelectedIndex();
    if (selected >= 0 && selected < AGrid->Columns()->Count()) {
        const String caption = AGrid->Columns()->Items(selected)->Title()->Caption();
        for (Integer i = 0; i + 1 < cbFindIn->Items()->Count(); ++i)
            if (cbFindIn->Items()->Strings(i) == caption) {
                cbFindIn->SetItemIndex(i);
                break;
            }
    }
    FIsFirstTry = true;
    // A dialog left open from an earlier call is closed first, since ShowModal does not accept a
    // visible form.
    if (Visible()) Close();
    FFocusTextOnActivate = true;
    FillFindColumnsList();
    if (Modal) {
        SetFormStyle(fsNormal);
        ShowModal();
    } else {
        SetFormStyle(fsStayOnTop);
        Show();
        SetFocus();
        if (cbText->CanFocus()) cbText->SetFocus();
    }
}

// The flag is spent only when the text box can really take the focus. Later activations leave the
// focus where the user had it.
void TDBGridEhFindDlg::Activate() {
    if (FFocusTextOnActivate && cbText->CanFocus()) {
        FFocusTextOnActivate = false;
        SetActiveControl(cbText);
        cbText->SetFocus();
    }
    TForm::Activate();
}

// Needs a grid. Captions and IDs are added in step and hidden columns skipped in both: three
// columns with the second hidden give two IDs and three entries, the last being "<All>".
void TDBGridEhFindDlg::FillColumnsList() {
    const TNotifyEvent handler = cbFindIn->OnChange();
    cbFindIn->SetOnChange(nullptr);
    cbFindIn->Items()->Clear();
    cbFindIn->KeyItems()->Clear();
    FListedColumnIds.clear();
    for (Integer i = 0; i < FGrid->Columns()->Count(); ++i) {
        TColumnEh* column = FGrid->Columns()->Items(i);
        if (!column->Visible()) continue;
        cbFindIn->Items()->Add(column->Title()->Caption());
        FListedColumnIds.push_back(column->ID());
    }
    cbFindIn->Items()->Add(kAllColumnsEh);
    cbFindIn->KeyItems()->Assign(cbFindIn->Items());
    cbFindIn->SetOnChange(handler);
}

// Turns the choice into column pointers, reading no choice as "<All>". A chosen column that no
// longer exists leaves the list empty. It ends by marking a first try.
void TDBGridEhFindDlg::FillFindColumnsList() {
    TStrings* items = cbFindIn->Items();
    if (cbFindIn->ItemIndex() < 0) cbFindIn->SetItemIndex(items->Count() - 1);
    FFindColumnsList->Clear();
    const Integer chosen = cbFindIn->ItemIndex();
    if (chosen == items->Count() - 1) {
        for (Integer i = 0; i + 1 < items->Count(); ++i)
            if (TColumnEh* column = ListedColumn(i)) FFindColumnsList->Add(column);
    } else if (TColumnEh* column = ListedColumn(chosen)) {
        FFindColumnsList->Add(column);
    }
    cbTextChange(cbFindIn);
}

void TDBGridEhFindDlg::cbFindInChange(TObject*) { FillFindColumnsList(); }

void TDBGridEhFindDlg::cbTextChange(TObject*) { FIsFirstTry = true; }

// "All" searches from the first record only on a first try; after a match it becomes "Down", so
// the next click moves on. Ctrl then reverses the result: "Up" becomes "Down", and both "Down" and
// "All" become "Up".
TLocateTextDirectionEh TDBGridEhFindDlg::ChosenDirection(bool CtrlHeld) const {
    TLocateTextDirectionEh direction = ltdAllEh;
    if (cbFindDirection->ItemIndex() == 0) direction = ltdUpEh;
    if (cbFindDirection->ItemIndex() == 1) direction = ltdDownEh;
    if (direction == ltdAllEh && !FIsFirstTry) direction = ltdDownEh;
    if (CtrlHeld) direction = direction == ltdUpEh ? ltdDownEh : ltdUpEh;
    return direction;
}

void TDBGridEhFindDlg::bFindClick(TObject*) {
    // GetKeyState sets the high bit while the key is held, which makes the result negative.
    const bool ctrlHeld = GetKeyState(VK_CONTROL) < 0;
    const String text = cbText->Text();
    // A history, not a choice: the text box keeps taking any text.
    if (cbText->Items()->IndexOf(text) < 0) cbText->Items()->Add(text);
    if (!FGrid || !FGrid->DataLink()->Active()) return;
    // Must run before the choice is read, as it may move the chosen entry to another index.
    RefreshColumnsList();
    TLocateTextOptionsEh options;
    if (!cbCharCase->Checked()) options.Include(ltoCaseInsensitiveEh);
    if (cbUseFormat->Checked()) options.Include(ltoMatchFormatEh);
    const bool all = cbFindIn->ItemIndex() == cbFindIn->Items()->Count() - 1;
    if (all) options.Include(ltoAllFieldsEh);
    const Integer chosen = cbFindIn->ItemIndex();
    TColumnEh* column = !all ? ListedColumn(chosen) : nullptr;
    const String fieldName = column ? column->FieldName() : String();
    // With nothing chosen the index is -1, which is raised to 0, the first way of matching.
    const auto matching = static_cast<TLocateTextMatchingEh>(std::max<Integer>(0, cbMatchinType->ItemIndex()));
    const auto range = static_cast<TLocateTextTreeFindRangeEh>(std::max<Integer>(0, dbcTreeFindRange->ItemIndex()));
    // Only a match ends the first try; after a miss "All" starts from the first record again.
    if (FGrid->LocateText(fieldName, text, options, ChosenDirection(ctrlHeld), matching, range)) FIsFirstTry = false;
}

void TDBGridEhFindDlg::bCancelClick(TObject*) { Close(); }

void TDBGridEhFindDlg::FormKeyDown(TObject*, Word& Key, TShiftState) {
    if (Key != VK_RETURN && Key != VK_ESCAPE) return;
    // The focused control is asked first; if it wants Enter or Esc for itself, the dialog leaves
    // the key alone.
    if (TWinControl* active = ActiveControl();
        active && active->HandleAllocated() && active->Perform(CM_WANTSPECIALKEY, Key, 0) != 0)
        return;
    if (Key == VK_ESCAPE) {
        if (FormState().Contains(fsModal)) return;  // the Cancel button closes a modal dialog
        Close();
    } else {
        bFindClick(this);
    }
    // A zero key tells the form that the key is used up.
    Key = 0;
    MarkTextUnmodified();
}

// A modified text box would keep Esc for taking its change back.
void TDBGridEhFindDlg::MarkTextUnmodified() {
    cbText->SetModified(false);
    cbText->DataLink()->SetModified(false);
}

void ShowFindDialogEh(TCustomDBGridEh* AGrid, const String& Text, const String& ColumnFieldName,
                      const TColumnFieldsArrEh& ColumnFields, bool Modal) {
    TDBGridEhFindDlg*& dialog = FindDialogInstance();
    // dialog is a reference, so this assignment fills the shared pointer that later calls reuse.
    if (!dialog) dialog = new TDBGridEhFindDlg(Application);
    dialog->Execute(AGrid, Text, ColumnFieldName, ColumnFields, Modal);
}

TDBGridEhFindDlg* DBGridEhFindDlg() { return FindDialogInstance(); }

void DBGridEhFindDlgsInitialization() {
    DBGridEhShowFindDialogProc() = [](TCustomDBGridEh* Grid, const String& Text, const String& ColumnFieldName,
                                      bool Modal) { ShowFindDialogEh(Grid, Text, ColumnFieldName, {}, Modal); };
}

void DBGridEhFindDlgsFinalization() {
    // The procedure is removed first, so a grid can't make a new dialog through it during
    // shut-down. Deleting is harmless when no dialog was made or the application has already freed
    // it.
    DBGridEhShowFindDialogProc() = nullptr;
    delete FindDialogInstance();
}
