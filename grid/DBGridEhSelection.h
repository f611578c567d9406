#pragma once
// The data grid's selection: selected records, a block of cells, or whole columns.

#include "grid/DBGridEhTypes.h"
#include "grid/DataSetRoutinesEh.h"
#include "grid/GridsEh.h"
#include "platform/db/DB.h"

#include <memory>

class TColumnEh;
class TCustomDBGridEh;

// The grid's SelectedRows: bookmarks kept in the dataset's order, and every change
// reported to the grid's selection and repainted.
class TBookmarkListEh : public TBMListEh {
    QV_CLASS(TBookmarkListEh, TBMListEh)
    explicit TBookmarkListEh(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    void Clear() override;
    // The grid rows from the first to the last shown record that is listed, all
    // columns; (-1, -1, -1, -1) when none is shown or the link is inactive.
    TCellRectEh SelectionToGridRect();
    TCustomDBGridEh* Grid() const { return FGrid; }
    // A dataset that compares bookmarks by the records' current order puts the list out
    // of order when it is sorted or filtered: sorted again, the binary search holds.
    void KeepInDataSetOrder();

protected:
    TDataSet* ReadDataSet() override;
    void ListChanged() override;
    void WriteCurrentRowSelected(bool Value) override;
    void ClearCache() override;
    void UpdateState() override;

private:
    TCustomDBGridEh* FGrid;
    bool FResorting = false;
};

// A cell of the selection: a data-column index (-1 none) and a record's bookmark.
struct TDBCell {
    Integer Col = -1;
    TBookmark Row;
};

// A block of cells between an anchor and the moving corner.
class TDBGridEhSelectionRect : public TObject {
    QV_CLASS(TDBGridEhSelectionRect, TObject)
    explicit TDBGridEhSelectionRect(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    void Clear();
    void Select(Integer ACol, const TBookmark& ARow, bool AddSel);
    // EInvalidGridOperationEh without an active dataset.
    bool DataCellSelected(Integer DataCol, const TBookmark& DataRow);
    TCellRectEh SelectionToGridRect();
    // EInvalidGridOperationEh without an active dataset.
    TBookmark TopRow();
    TBookmark BottomRow();
    Integer LeftCol();
    Integer RightCol();
    const TDBCell& Anchor() const { return FAnchor; }
    const TDBCell& ShiftCell() const { return FShiftCell; }

private:
    void CheckActive(const Char* Message);
    TDataSet* DataSet();
    // The pixels of the block between two cells (empty when nothing is shown).
    TRect CellsScreenRect(const TDBCell& A, const TDBCell& B);
    void InvalidateChange(const TDBCell& OldAnchor, const TDBCell& OldShift);

    TDBCell FAnchor;
    TCustomDBGridEh* FGrid;
    TDBCell FShiftCell;
};

// The selected columns, in column order.
class TDBGridEhSelectionCols : public TColumnsEhList {
    QV_CLASS(TDBGridEhSelectionCols, TColumnsEhList)
    explicit TDBGridEhSelectionCols(TCustomDBGridEh* Grid);
    ~TDBGridEhSelectionCols() override;
    void Clear();
    void Select(TColumnEh* ACol, bool AddSel);
    void InvertSelect(TColumnEh* ACol);
    void SelectShift(TColumnEh* ACol);
    void Refresh();
    TCellRectEh SelectionToGridRect();
    TColumnEh* Anchor() const { return FAnchor; }
    TColumnEh* ShiftCol() const { return FShiftCol; }

private:
    void AddInOrder(TColumnEh* Column);
    void ChangeColumn(TColumnEh* Column, bool Add, bool Adding);
    void WalkShift(Integer From, Integer To, Integer Turn, bool Adding);
    void ClearIfOtherKind();

    TColumnEh* FAnchor = nullptr;
    TCustomDBGridEh* FGrid;
    TColumnEh* FShiftCol = nullptr;
    std::unique_ptr<TColumnsEhList> FShiftSelectedCols;
};

class TDBGridEhSelection : public TObject {
    QV_CLASS(TDBGridEhSelection, TObject)
    explicit TDBGridEhSelection(TCustomDBGridEh* Grid);
    ~TDBGridEhSelection() override;
    TDBGridEhSelectionCols* Columns() const { return FColumns.get(); }
    TDBGridEhSelectionRect* Rect() const { return FRect.get(); }
    TBookmarkListEh* Rows() const;
    TDBGridEhSelectionType SelectionType() const { return FSelectionType; }
    bool DataCellSelected(Integer DataCol, const TBookmark& DataRow);
    void Clear();
    void SelectAll();
    void Refresh();
    void UpdateState();
    TCellRectEh SelectionToGridRect();
    virtual void SelectionChanged();
    void SetSelectionType(TDBGridEhSelectionType Value);
    void LinkActive(bool Value);
    // The dataset's data changed: selected records that are gone (deleted, or replaced by a
    // new fill whose records the old positions would name) leave the selection.
    void ForgetVanishedRecords();

private:
    std::unique_ptr<TDBGridEhSelectionCols> FColumns;
    TCustomDBGridEh* FGrid;
    std::unique_ptr<TDBGridEhSelectionRect> FRect;
    TDBGridEhSelectionType FSelectionType = gstNon;
};
