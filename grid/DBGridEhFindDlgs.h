#pragma once
// The data grid's find dialog: the text, the columns to search, how cells match, the
// direction and the case and format rules, one dialog for the whole process that keeps
// its history of searched texts between uses.

#include "grid/DBCtrlsEh.h"
#include "grid/DBGridEh.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <memory>
#include <vector>

class TDBGridEhFindDlg : public TForm {
    QV_CLASS(TDBGridEhFindDlg, TForm)
    explicit TDBGridEhFindDlg(TComponent* AOwner);
    ~TDBGridEhFindDlg() override;

    // ColumnFieldName and ColumnFields are accepted for callers that have them; "Find in"
    // always offers the grid's visible columns.
    void Execute(TCustomDBGridEh* AGrid, const String& Text, const String& ColumnFieldName,
                 const TColumnFieldsArrEh& ColumnFields, bool Modal);
    void bFindClick(TObject* Sender);
    void bCancelClick(TObject* Sender);
    void FillColumnsList();
    void FillFindColumnsList();
    void cbFindInChange(TObject* Sender);
    void cbTextChange(TObject* Sender);
    void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    // The text box takes the focus when the dialog comes up.
    void Activate() override;

public:

    TCustomDBGridEh* Grid() const { return FGrid; }
    bool IsFirstTry() const { return FIsFirstTry; }
    TColumnsEhList* FindColumnsList() const { return FFindColumnsList.get(); }

    TLabel* Label1;
    TDBComboBoxEh* cbText;
    TLabel* Label2;
    TDBComboBoxEh* cbFindIn;
    TLabel* cbMatchType;
    TDBComboBoxEh* cbMatchinType;
    TLabel* Label3;
    TDBComboBoxEh* cbFindDirection;
    TDBCheckBoxEh* cbCharCase;
    TDBCheckBoxEh* cbUseFormat;
    TLabel* Label4;
    TDBComboBoxEh* dbcTreeFindRange;
    TButton* bFind;
    TButton* bCancel;

private:
    void SetGrid(TCustomDBGridEh* Value);
    void MarkTextUnmodified();
    TLocateTextDirectionEh ChosenDirection(bool CtrlHeld) const;
    TColumnEh* ListedColumn(Integer Item) const;
    bool ListedColumnsPresent() const;
    void RefreshColumnsList();

    TCustomDBGridEh* FGrid = nullptr;
    bool FIsFirstTry = true;
    std::unique_ptr<TColumnsEhList> FFindColumnsList;
    // The identities (collection IDs) of the columns listed in "Find in", in its order.
    std::vector<Integer> FListedColumnIds;
    Integer FSourceHeight = 0;
    bool FFocusTextOnActivate = false;
};

// The process-wide find procedure: makes the one dialog (owned by the application) on
// first use and runs it.
void ShowFindDialogEh(TCustomDBGridEh* AGrid, const String& Text, const String& ColumnFieldName,
                      const TColumnFieldsArrEh& ColumnFields, bool Modal);
// The dialog once made, else null.
TDBGridEhFindDlg* DBGridEhFindDlg();
// Start-up installs the find procedure for the grids' centre; shut-down frees the dialog.
void DBGridEhFindDlgsInitialization();
void DBGridEhFindDlgsFinalization();
