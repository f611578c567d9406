#pragma once
// The data grid's columns: each binds a field by name and takes its appearance from the field or
// the grid until a property is assigned; with its title, footers, filter-row cell and
// drop-down box, and the collection and title tree that hold them.

#include "grid/DBCtrlsEh.h"
#include "grid/DBGridEhDefValues.h"
#include "grid/DBGridEhSTFilter.h"
#include "grid/DBGridEhTypes.h"
#include "grid/DBSumLst.h"
#include "grid/DropDownListEh.h"
#include "grid/EditButtonsEh.h"
#include "grid/ExtraRowEh.h"
#include "grid/GridsEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"
#include "platform/win/DrawText.h"

#include <functional>
#include <memory>
#include <vector>

class TCustomDBGridEh;

// ---- The drop-down box's lookup grid (DBGridEhDropDownBox.cpp)
enum TDBLookupGridEhOption {
    dlgColumnResizeEh, dlgColLinesEh, dlgRowLinesEh, dlgAutoSortMarkingEh, dlgMultiSortMarkingEh
};
QV_ENUM_NAMES(TDBLookupGridEhOption, u"dlgColumnResizeEh", u"dlgColLinesEh", u"dlgRowLinesEh",
              u"dlgAutoSortMarkingEh", u"dlgMultiSortMarkingEh")
using TDBLookupGridEhOptions = TSet<TDBLookupGridEhOption, 8>;
class TDBLookupGridEh;

// What a column offers its drop-down box: the grid that frees what the box refers to, and
// the column's drop-down lookup grid (made on demand) with its options.
class IDropDownBoxOwnerEh : public virtual IInterface {
    QV_INTERFACE(IDropDownBoxOwnerEh, "{2A1F4552-15C3-4359-ADAB-F2F6719FAA97}")
public:
    // The owner's grid hears when AComponent is freed (nothing for none).
    virtual void DropDownBoxFreeNotification(TComponent* AComponent) = 0;
    virtual TDBLookupGridEh* DropDownBoxDataList() = 0;
    // The lookup grid made so far, or none: what only reads need not make one.
    virtual TDBLookupGridEh* DropDownBoxDataListIfMade() = 0;
    virtual TDBLookupGridEhOptions DropDownBoxDataListOptions() = 0;
    virtual void SetDropDownBoxDataListOptions(TDBLookupGridEhOptions Value) = 0;

protected:
    ~IDropDownBoxOwnerEh() = default;
};

// A column's settings for its drop-down list of lookup records. The lookup grid
// that shows them is made on demand by the column; until then its columns,
// options and local sorting read as none.
class TColumnDropDownBoxEh : public TPersistent {
    QV_CLASS(TColumnDropDownBoxEh, TPersistent)
    explicit TColumnDropDownBoxEh(TColumnEh* Owner);
    ~TColumnDropDownBoxEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;

    TDropDownAlign Align() const { return FAlign; }
    void SetAlign(TDropDownAlign Value) { FAlign = Value; }
    bool AutoDrop() const { return FAutoDrop; }
    void SetAutoDrop(bool Value) { FAutoDrop = Value; }
    bool AutoFitColWidths() const { return FAutoFitColWidths; }
    void SetAutoFitColWidths(bool Value) { FAutoFitColWidths = Value; }
    // When it has a dataset, that dataset is the column's lookup list.
    TDataSource* ListSource() const { return FListSource; }
    void SetListSource(TDataSource* Value);
    Integer Rows() const { return FRows; }
    void SetRows(Integer Value) { FRows = Value; }
    bool Sizable() const { return FSizable; }
    void SetSizable(bool Value) { FSizable = Value; }
    bool ShowTitles() const { return FShowTitles; }
    void SetShowTitles(bool Value) { FShowTitles = Value; }
    bool UseMultiTitle() const { return FUseMultiTitle; }
    void SetUseMultiTitle(bool Value) { FUseMultiTitle = Value; }
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value) { FWidth = Value; }
    TSpecRowEh* SpecRow() const { return FSpecRow.get(); }
    // Read from and written to the owning column's drop-down lookup grid; without a column
    // offering one they read as none, no options and false, and writing does nothing. Reading
    // the columns or the column defaults makes the lookup grid; the options and SortLocal
    // read as a fresh one's until it is made.
    TDBGridColumnsEh* Columns();
    void SetColumns(TDBGridColumnsEh* Value);
    TColumnDefValuesEh* ColumnDefValues();
    void SetColumnDefValues(TColumnDefValuesEh* Value);
    TDBLookupGridEhOptions Options();
    void SetOptions(TDBLookupGridEhOptions Value);
    bool SortLocal();
    void SetSortLocal(bool Value);
    // The lookup grid's columns go into a stored form only when customised.
    bool ColumnsStored();
    bool LookupGridMade();

private:
    IDropDownBoxOwnerEh* OwnerInterface();
    // The lookup grid for reading (made on demand unless IfMade) and for writing.
    TDBLookupGridEh* LookupGrid(bool IfMade = false);
    TColumnEh* FOwner;
    TDropDownAlign FAlign = daLeft;
    bool FAutoDrop = false;
    bool FAutoFitColWidths = true;
    TDataSource* FListSource = nullptr;
    Integer FRows = 7;
    bool FSizable = false;
    bool FShowTitles = false;
    bool FUseMultiTitle = false;
    Integer FWidth = 0;
    std::unique_ptr<TSpecRowEh> FSpecRow;
};

enum TFooterValueType { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };
QV_ENUM_NAMES(TFooterValueType, u"fvtNon", u"fvtSum", u"fvtAvg", u"fvtCount", u"fvtFieldValue", u"fvtStaticText")

// One footer of a column: what it shows (a summary of the dataset, a field of the
// current record or a fixed text) and how. Unassigned alignment, colour and font
// follow the field and the grid's footer settings.
class TColumnFooterEh : public TCollectionItem {
    QV_CLASS(TColumnFooterEh, TCollectionItem)
    explicit TColumnFooterEh(TCollection* Collection);
    // A footer outside any collection, owned by its column.
    static std::unique_ptr<TColumnFooterEh> CreateApart(TColumnEh* Column);
    ~TColumnFooterEh() override;
    void Assign(TPersistent* Source) override;
    void RestoreDefaults();
    TColumnEh* Column() const { return FColumn; }

    TAlignment Alignment();
    void SetAlignment(TAlignment Value);
    TColor Color();
    void SetColor(TColor Value);
    TFont* Font();
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    const String& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const String& Value);
    bool EndEllipsis() const { return FEndEllipsis; }
    void SetEndEllipsis(bool Value);
    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value);
    const String& Value() const { return FValue; }
    void SetValue(const String& Value);
    TFooterValueType ValueType() const { return FValueType; }
    void SetValueType(TFooterValueType Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The grid's footer default until assigned.
    bool ToolTips();
    void SetToolTips(bool Value);
    bool ToolTipsAssigned() const { return FToolTipsAssigned; }
    bool DefaultToolTips();
    bool AlignmentAssigned() const { return FAlignmentAssigned; }
    bool ColorAssigned() const { return FColorAssigned; }
    bool FontAssigned() const { return FFontAssigned; }

    TAlignment DefaultAlignment();
    TColor DefaultColor();
    TFont* DefaultFont();
    // Keeps the summary item of the grid's sum list in line with the value type.
    void EnsureSumValue();
    // The summary's value as a currency variant; unassigned without an item.
    Variant SumValue() const;
    TDBSum* DBSum() const { return FDBSum; }

private:
    TCustomDBGridEh* Grid() const;
    void Repaint();
    void FreeDBSum();
    TColumnEh* FColumn = nullptr;
    TAlignment FAlignment = taLeftJustify;
    bool FAlignmentAssigned = false, FColorAssigned = false, FFontAssigned = false, FToolTipsAssigned = false;
    bool FToolTips = false;
    TColor FColor = clWindow;
    String FDisplayFormat, FFieldName, FValue;
    bool FEndEllipsis = false, FWordWrap = false;
    TFooterValueType FValueType = fvtNon;
    std::unique_ptr<TFont> FFont;
    bool FFontSilent = false;
    TDBSum* FDBSum = nullptr;
};

// A column's footers, one per footer row.
class TColumnFootersEh : public TCollection {
    QV_CLASS(TColumnFootersEh, TCollection)
    TColumnFootersEh(TColumnEh* Column, TClass ItemClass) : TCollection(ItemClass), FColumn(Column) {}
    TColumnFooterEh* Items(Integer Index) const { return static_cast<TColumnFooterEh*>(TCollection::Items(Index)); }
    TColumnFooterEh* Add() override { return static_cast<TColumnFooterEh*>(TCollection::Add()); }
    TColumnEh* Column() const { return FColumn; }
    TPersistent* GetOwner() override;

private:
    TColumnEh* FColumn;
};

class TSTFilterListLinkEh;

// A column's cell in the filter row: which fields it filters by and whether it shows.
class TSTColumnFilterEh : public TPersistent {
    QV_CLASS(TSTColumnFilterEh, TPersistent)
    explicit TSTColumnFilterEh(TColumnEh* AColumn);
    ~TSTColumnFilterEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TColumnEh* Column() const { return FColumn; }
    const String& DataField() const { return FDataField; }
    void SetDataField(const String& Value) { FDataField = Value; }
    const String& KeyField() const { return FKeyField; }
    void SetKeyField(const String& Value) { FKeyField = Value; }
    const String& ListField() const { return FListField; }
    void SetListField(const String& Value) { FListField = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Integer DropDownListWidth() const { return FDropDownListWidth; }
    void SetDropDownListWidth(Integer Value) { FDropDownListWidth = Value; }
    Integer DropDownListRows() const { return FDropDownListRows; }
    void SetDropDownListRows(Integer Value) { FDropDownListRows = Value; }
    // The dataset whose ListField texts and KeyField keys a typed value is looked up in.
    TDataSource* ListSource() const;
    void SetListSource(TDataSource* Value);
    // The list dataset's ListField texts and KeyField keys, read when its link opens.
    TStrings* List() const { return FList.get(); }
    TStrings* Keys() const { return FKeys.get(); }
    // Chosen list entries: AText shown, KeyVals the keys (Null: none chosen).
    void SetKeyListValues(const String& AText, const Variant& KeyVals);
    // The keys of the list records whose ListField is one of the texts.
    void SetKeysFromListValues(TStrings* ss);
    void ListLinkActiveChanged();
    // The typed text; setting it parses it (a refused text raises the parser's message
    // and leaves the filter as it was) and repaints the grid.
    const String& ExpressionStr() const { return FExpressionStr; }
    void SetExpressionStr(const String& Value);
    const TSTFilterExpressionEh& Expression() const { return FExpression; }
    // Copies the conditions and writes them back as text.
    void SetExpression(const TSTFilterExpressionEh& Value);
    // The chosen key or keys when a key field is in use; Null otherwise.
    const Variant& KeyValues() const { return FKeyValues; }
    // The same keys as a comma text ("20,30"); empty when none is chosen.
    const String& KeyCommaText() const { return FKeyCommaText; }
    void Clear();
    virtual String GetFilterFieldName() { return CurrentDataField(); }
    virtual Variant GetOperand1() { return CurrentKeyField().empty() ? FExpression.Operand1 : FKeyValues; }
    virtual Variant GetOperand2() { return FExpression.Operand2; }
    String CurrentDataField();
    String CurrentKeyField();
    TDataSet* CurrentListDataSet();
    String CurrentListField();
    // The conditions as the filter cell would show them.
    virtual String ExpressionAsText();
    // Stores the text without repainting (the filter editor's step).
    void ParseExpressionText(const String& Text);
    // A list to choose values from: a ListSource, or the grid's in-memory table.
    virtual bool HasValueList();
    // The distinct values of ListField (the column's field when empty) over the list
    // source, while the grid's link and the list are active; none otherwise.
    TInterfacePtr<IMemTableDataFieldValueListEh> GetFieldValueList();
    // The grid's in-memory table's values of the column's field, asked once per table.
    TInterfacePtr<IMemTableDataFieldValueListEh> MemTableFieldValueList();

private:
    TInterfacePtr<IMemTableDataFieldValueListEh> FMemTableValueList;
    IMemTableEh* FMemTableValueListTable = nullptr;
    String FMemTableValueListField;
    TField* LookupField();
    void TranslatePickListOperands();
    void SetKeyValues(const Variant& Value);
    TColumnEh* FColumn;
    String FDataField, FKeyCommaText, FKeyField, FListField;
    std::unique_ptr<TStringList> FList, FKeys;
    std::unique_ptr<TSTFilterListLinkEh> FListLink;
    TSTFilterExpressionEh FExpression;
    String FExpressionStr;
    Variant FKeyValues = Null();
    bool FVisible = true;
    Integer FDropDownListWidth = 0, FDropDownListRows = 0;
};

// A node of the multi-level title tree. Siblings form a ring: the last one's Next
// is the first child of the same host, and a lone node's Next is itself.
class THeadTreeNode : public TObject {
    QV_CLASS(THeadTreeNode, TObject)
    THeadTreeNode() = default;
    THeadTreeNode(const String& AText, Integer AHeight, Integer AWidth) : Height(AHeight), Text(AText), Width(AWidth) {}
    // The root frees every node below it.
    ~THeadTreeNode() override;
    THeadTreeNode(const THeadTreeNode&) = delete;
    THeadTreeNode& operator=(const THeadTreeNode&) = delete;
    // "Node not in Tree" when AAfter (ANode) is not this node or below it.
    THeadTreeNode* Add(THeadTreeNode* AAfter, const String& AText, Integer AHeight, Integer AWidth);
    THeadTreeNode* AddChild(THeadTreeNode* ANode, const String& AText, Integer AHeight, Integer AWidth);
    bool Contains(const THeadTreeNode* ANode) const;
    void FreeChildren();
    // This node, one of its ring siblings or a node below any of them.
    bool Find(const THeadTreeNode* ANode) const;
    // The number of ancestors: the root's children are on level 1.
    Integer GetLevel() const;
    // Every node below this one, pre-order: a node, its subtree, then its next sibling.
    void DoForAllNode(const std::function<void(THeadTreeNode*)>& Proc);
    // Puts the siblings AFrom..ATo (ring order) under a new node of AText and AHeight
    // taken from each of them. "Node not in Tree", "ATo not in level".
    THeadTreeNode* Union(THeadTreeNode* AFrom, THeadTreeNode* ATo, const String& AText, Integer AHeight);
    // Rebuilds the tree below this node from the grid's columns and their captions.
    void CreateFieldTree(TCustomDBGridEh* AGrid);

    THeadTreeNode* Child = nullptr;
    TColumnEh* Column = nullptr;
    bool Drawed = false;
    Integer Height = 0;
    Integer HeightPrn = 0;
    THeadTreeNode* Host = nullptr;
    THeadTreeNode* Next = this;
    String Text;
    Integer VLineWidth = 0;
    Integer Width = 0;
    Integer WidthPrn = 0;
    Integer WIndent = 0;
};

// The title cell of a column: caption, colours and the column's place in the
// grid's sort marking. Its assignment flags live in the column's AssignedValues.
class TColumnTitleEh : public TPersistent {
    QV_CLASS(TColumnTitleEh, TPersistent)
    explicit TColumnTitleEh(TColumnEh* Column);
    ~TColumnTitleEh() override;

    void Assign(TPersistent* Source) override;
    virtual void RestoreDefaults();
    TColumnEh* Column() const { return FColumn; }

    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    String Caption() const;
    void SetCaption(const String& Value) { WriteCaption(Value); }
    TColor Color() const;
    void SetColor(TColor Value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value) { FHint = Value; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    bool TitleButton() const;
    void SetTitleButton(bool Value);
    TSortMarkerEh SortMarker() const { return FSortMarker; }
    void SetSortMarker(TSortMarkerEh Value);
    Integer SortIndex() const { return FSortIndex; }
    void SetSortIndex(Integer Value);
    bool EndEllipsis() const { return Flagged(cvTitleEndEllipsis) ? FEndEllipsis : DefaultEndEllipsis(); }
    void SetEndEllipsis(bool Value) { SetOwnValue(FEndEllipsis, Value, cvTitleEndEllipsis); }
    TTextOrientationEh Orientation() const { return Flagged(cvTitleOrientation) ? FOrientation : DefaultOrientation(); }
    void SetOrientation(TTextOrientationEh Value) { SetOwnValue(FOrientation, Value, cvTitleOrientation); }
    bool ToolTips() const { return Flagged(cvTitleToolTips) ? FToolTips : DefaultToolTips(); }
    void SetToolTips(bool Value);
    TFont* Font();
    void SetFont(TFont* Value) { FFont->Assign(Value); }

    TAlignment DefaultAlignment() const;
    String DefaultCaption() const;
    TColor DefaultColor() const;
    bool DefaultTitleButton() const;
    bool DefaultEndEllipsis() const;
    TTextOrientationEh DefaultOrientation() const;
    bool DefaultToolTips() const;
    // The grid's title font, or the column's font when the column has no grid.
    TFont* DefaultFont() const;
    // Copies the default font into the own one without flagging it, unless a
    // font was assigned; the column calls it whenever its own font changes.
    void RefreshDefaultFont();

    // The step of a title click: none -> down -> up -> (none when KeepMulti, else down).
    void SetNextSortMarkerValue(bool KeepMulti);
    // Pixels the sort marker takes in the title cell.
    Integer SortMarkerAreaWidth();

protected:
    virtual void WriteCaption(const String& Value);

private:
    bool Flagged(TColumnEhValue Flag) const;
    void Flag(TColumnEhValue Flag);
    TColumnDefValuesEh* DefValues() const;
    void NotifyColumn(bool AllItems = false);
    void NotifyRenumbered(const std::vector<Integer>& Before);
    void OwnFontChanged();
    // Stores and flags unless already flagged with that value, then tells the column.
    template <typename T>
    void SetOwnValue(T& Field, const T& Value, TColumnEhValue FlagValue) {
        if (Flagged(FlagValue) && Field == Value) return;
        Field = Value;
        Flag(FlagValue);
        NotifyColumn();
    }

    TAlignment FAlignment = taLeftJustify;
    String FCaption;
    TColor FColor = clBtnFace;
    TColumnEh* FColumn;
    String FHint;
    Integer FImageIndex = -1;
    Integer FSortIndex = 0;
    TSortMarkerEh FSortMarker = smNoneEh;
    bool FTitleButton = false;
    bool FEndEllipsis = false;
    TTextOrientationEh FOrientation = tohHorizontal;
    bool FToolTips = false;
    std::unique_ptr<TFont> FFont;
    bool FFontSilent = false;
};

class TColumnEh : public TCollectionItem, public virtual IDropDownBoxOwnerEh {
    QV_CLASS(TColumnEh, TCollectionItem)
    explicit TColumnEh(TCollection* Collection);
    ~TColumnEh() override;

    void Assign(TPersistent* Source) override;
    virtual void RestoreDefaults();
    // Fits the width to the column's texts as a double click on its title border does.
    virtual void OptimizeWidth();

    TCustomDBGridEh* Grid() const;
    TColumnEhValues AssignedValues() const { return FAssignedValues; }
    virtual bool IsDefaultColumn() const { return !FStored; }

    TAlignment Alignment();
    void SetAlignment(TAlignment Value) { WriteAlignment(Value); }
    TColor Color() const;
    void SetColor(TColor Value);
    TFont* Font();
    void SetFont(TFont* Value);
    bool ReadOnly();
    void SetReadOnly(bool Value) { WriteReadOnly(Value); }
    Integer Width();
    void SetWidth(Integer Value) { WriteWidth(Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value);
    TField* Field() { return ReadField(); }
    void SetField(TField* Value) { WriteField(Value); }
    Integer MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(Integer Value);
    Integer MinWidth() const { return FMinWidth; }
    void SetMinWidth(Integer Value);
    bool AutoFitColWidth() const { return FAutoFitColWidth; }
    void SetAutoFitColWidth(bool Value) { WriteAutoFitColWidth(Value); }
    TColumnButtonStyleEh ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyleEh Value);
    Integer DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(Integer Value) { FDropDownRows = Value; }
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    Integer Tag() const { return FTag; }
    void SetTag(Integer Value) { FTag = Value; }
    TColumnTitleEh* Title() const { return FTitle.get(); }
    void SetTitle(TColumnTitleEh* Value) { FTitle->Assign(Value); }
    const String& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const String& Value) { SetPlainValue(FDisplayFormat, Value); }
    const String& EditMask() const { return FEditMask; }
    void SetEditMask(const String& Value) { SetPlainValue(FEditMask, Value); }
    Integer DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(Integer Value) { SetPlainValue(FDropDownWidth, Value); }
    bool HideDuplicates() const { return FHideDuplicates; }
    void SetHideDuplicates(bool Value) { SetPlainValue(FHideDuplicates, Value); }
    bool ShowImageAndText() const { return FShowImageAndText; }
    void SetShowImageAndText(bool Value) { SetPlainValue(FShowImageAndText, Value); }
    Extended Increment() const { return FIncrement; }
    void SetIncrement(Extended Value) { FIncrement = Value; }
    Integer NotInKeyListIndex() const { return FNotInKeyListIndex; }
    void SetNotInKeyListIndex(Integer Value);
    // Made empty on first read; nil frees it, anything else is copied line by line.
    TStrings* PickList();
    void SetPickList(TStrings* Value);
    TStrings* KeyList();
    void SetKeyList(TStrings* Value);
    TCustomImageList* ImageList() const { return FImageChangeLink.Sender(); }
    void SetImageList(TCustomImageList* Value);
    TEditButtonsEh* EditButtons() const { return FEditButtons.get(); }
    void SetEditButtons(TEditButtonsEh* Value) { FEditButtons->Assign(Value); }
    TMRUListEh* MRUList() const { return FMRUList.get(); }
    void SetMRUList(TMRUListEh* Value) { FMRUList->Assign(Value); }
    TSpecRowEh* DropDownSpecRow() const { return FDropDownSpecRow.get(); }
    void SetDropDownSpecRow(TSpecRowEh* Value) { FDropDownSpecRow->Assign(Value); }
    // True for Boolean fields.
    bool DefaultCheckboxes();
    bool Checkboxes() { return FAssignedValues.Contains(cvCheckboxes) ? FCheckboxes : DefaultCheckboxes(); }
    void SetCheckboxes(bool Value);
    // The field's lookup result field; empty without field.
    String DefaultLookupDisplayFields();
    String LookupDisplayFields() {
        return FAssignedValues.Contains(cvLookupDisplayFields) ? FLookupDisplayFields : DefaultLookupDisplayFields();
    }
    void SetLookupDisplayFields(const String& Value);
    bool AlwaysShowEditButton() const { return Own(cvAlwaysShowEditButton, FAlwaysShowEditButton, Def().AlwaysShowEditButton()); }
    void SetAlwaysShowEditButton(bool Value) { SetOwnValue(FAlwaysShowEditButton, Value, cvAlwaysShowEditButton); }
    bool AutoDropDown() const { return Own(cvAutoDropDown, FAutoDropDown, Def().AutoDropDown()); }
    void SetAutoDropDown(bool Value) { SetOwnQuietly(FAutoDropDown, Value, cvAutoDropDown); }
    bool DblClickNextVal() const { return Own(cvDblClickNextVal, FDblClickNextVal, Def().DblClickNextVal()); }
    void SetDblClickNextVal(bool Value) { SetOwnQuietly(FDblClickNextVal, Value, cvDblClickNextVal); }
    bool DropDownShowTitles() const { return Own(cvDropDownShowTitles, FDropDownShowTitles, Def().DropDownShowTitles()); }
    void SetDropDownShowTitles(bool Value) { SetOwnQuietly(FDropDownShowTitles, Value, cvDropDownShowTitles); }
    bool DropDownSizing() const { return Own(cvDropDownSizing, FDropDownSizing, Def().DropDownSizing()); }
    void SetDropDownSizing(bool Value) { SetOwnQuietly(FDropDownSizing, Value, cvDropDownSizing); }
    bool EndEllipsis() const { return Own(cvEndEllipsis, FEndEllipsis, Def().EndEllipsis()); }
    void SetEndEllipsis(bool Value) { SetOwnValue(FEndEllipsis, Value, cvEndEllipsis); }
    bool HighlightRequired() const { return Own(cvHighlightRequired, FHighlightRequired, Def().HighlightRequired()); }
    void SetHighlightRequired(bool Value) { SetOwnValue(FHighlightRequired, Value, cvHighlightRequired); }
    TTextLayout Layout() const { return Own(cvLayout, FLayout, Def().Layout()); }
    void SetLayout(TTextLayout Value) { SetOwnValue(FLayout, Value, cvLayout); }
    bool ToolTips() const { return Own(cvToolTips, FToolTips, Def().ToolTips()); }
    void SetToolTips(bool Value) { SetOwnQuietly(FToolTips, Value, cvToolTips); }
    // What the flagged settings above read while not assigned: the grid's column defaults.
    bool DefaultAlwaysShowEditButton() const { return Def().AlwaysShowEditButton(); }
    bool DefaultAutoDropDown() const { return Def().AutoDropDown(); }
    bool DefaultDblClickNextVal() const { return Def().DblClickNextVal(); }
    bool DefaultDropDownShowTitles() const { return Def().DropDownShowTitles(); }
    bool DefaultDropDownSizing() const { return Def().DropDownSizing(); }
    bool DefaultEndEllipsis() const { return Def().EndEllipsis(); }
    bool DefaultHighlightRequired() const { return Def().HighlightRequired(); }
    TTextLayout DefaultLayout() const { return Def().Layout(); }
    bool DefaultToolTips() const { return Def().ToolTips(); }
    // The input method the cell editor takes: the grid's until assigned (the own value without a
    // grid; a new column holds imDontCare and no name, since the screen names no default).
    TImeMode DefaultImeMode() const;
    TImeName DefaultImeName() const;
    TImeMode ImeMode() const { return Own(cvImeMode, FImeMode, DefaultImeMode()); }
    void SetImeMode(TImeMode Value) { WriteImeMode(Value); }
    TImeName ImeName() const { return Own(cvImeName, FImeName, DefaultImeName()); }
    void SetImeName(const TImeName& Value) { WriteImeName(Value); }
    // The reading order: the grid's until assigned (the own value without a grid).
    TBiDiMode BiDiMode() const;
    void SetBiDiMode(TBiDiMode Value) { SetOwnValue(FBiDiMode, Value, cvBiDiMode); }
    // True for text and memo fields.
    bool DefaultWordWrap();
    bool WordWrap() { return FAssignedValues.Contains(cvWordWrap) ? FWordWrap : DefaultWordWrap(); }
    void SetWordWrap(bool Value) { WriteWordWrap(Value); }
    // The width the column had before automatic fitting: its share of the fitted width.
    Integer InitWidth() const { return FInitWidth; }
    void SetInitWidth(Integer Value) { FInitWidth = Value; }
    // True unless the cells show images or check boxes rather than text.
    bool DefaultTextEditing();
    bool TextEditing() { return FAssignedValues.Contains(cvTextEditing) ? FTextEditing : DefaultTextEditing(); }
    void SetTextEditing(bool Value);
    TColumnFooterEh* Footer() const { return FFooter.get(); }
    void SetFooter(TColumnFooterEh* Value) { FFooter->Assign(Value); }
    TColumnFootersEh* Footers() const { return FFooters.get(); }
    void SetFooters(TColumnFootersEh* Value) { FFooters->Assign(Value); }
    // The footer of footer row Index: that item of Footers, else the single Footer.
    TColumnFooterEh* UsedFooter(Integer Index) const;
    // Every footer re-binds its summary to the column's current field.
    void EnsureFooterSumValues();
    TSTColumnFilterEh* STFilter() const { return FSTFilter.get(); }
    void SetSTFilter(TSTColumnFilterEh* Value) { FSTFilter->Assign(Value); }
    TColumnDropDownBoxEh* DropDownBox() const { return FDropDownBox.get(); }
    void SetDropDownBox(TColumnDropDownBoxEh* Value);
    // ---- Drop-down data list
    // The lookup list of the column's drop-down ("DataList"), made on first use and freed
    // with the column unless its parent freed it first; it shows DropDownSpecRow.
    TPopupDataGridEh* DataList();
    const TColCellUpdateDataEventEh& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TColCellUpdateDataEventEh Value) { FOnUpdateData = std::move(Value); }
    // Keyboard and editing: a typed text that no list entry holds; RecheckInList asks to look again.
    const TNotInListEventEh& OnNotInList() const { return FOnNotInList; }
    void SetOnNotInList(TNotInListEventEh Value) { FOnNotInList = std::move(Value); }
    const TDBGridEhAdvDrawColumnDataEvent& OnAdvDrawDataCell() const { return FOnAdvDrawDataCell; }
    void SetOnAdvDrawDataCell(TDBGridEhAdvDrawColumnDataEvent Value) { FOnAdvDrawDataCell = std::move(Value); }
    const TColCellParamsEventEh& OnGetCellParams() const { return FOnGetCellParams; }
    void SetOnGetCellParams(TColCellParamsEventEh Value);
    // Cell tool-tips: asked after the grid's own events of the same names.
    const TDBGridEhDataHintShowEvent& OnDataHintShow() const { return FOnDataHintShow; }
    void SetOnDataHintShow(TDBGridEhDataHintShowEvent Value) { FOnDataHintShow = std::move(Value); }
    const TDBGridEhHintShowPauseEvent& OnHintShowPause() const { return FOnHintShowPause; }
    void SetOnHintShowPause(TDBGridEhHintShowPauseEvent Value) { FOnHintShowPause = std::move(Value); }

    // ---- Values and editing
    TColumnEhType GetColumnType();
    TEditStyle GetEditStyle();
    // The pixels the cell's buttons take: the main one unless the style has none, then
    // every visible extra button.
    Integer EditButtonsWidth();
    String DisplayText();
    Integer GetImageIndex();
    TCheckBoxState CheckboxState();
    void SetCheckboxState(TCheckBoxState Value);
    bool CanEditAcceptKey(Char Key);
    String GetAcceptableEditText(const String& InputEditText);
    // A cell's whole text reduced as GetAcceptableEditText does, keeping the sign of a number
    // written negative in parentheses ("($1.00)") or with the minus after it ("1.00-",
    // "1,00 €-"), as currency and display formats write negatives.
    String GetAcceptableCellText(const String& CellText);
    // Steps a list or a number: a positive step moves forward, any other backward;
    // lists wrap at both ends.
    void SetNextFieldValue(Extended Step);
    void UpdateDataValues(const String& Text, const Variant& Value, bool UseText);
    TDataSet* LookupListDataSet();
    void FillColCellParams(TColCellParamsEh* Params);
    virtual void GetColCellParams(bool EditMode, TColCellParamsEh* Params);
    bool CellTextEditing();
    Integer CalcRowHeight();
    bool CurLineWordWrap(Integer RowHeight);
    // A column reads and aligns as its grid does.
    bool UseRightToLeftReading() const;
    virtual bool UseRightToLeftAlignment() const;
    bool UseRightToLeftScrollBar() const;
    Integer DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? DT_RTLREADING : 0; }

    TAlignment DefaultAlignment();
    TColor DefaultColor() const;
    TFont* DefaultFont() const;
    bool DefaultReadOnly();
    Integer DefaultWidth();
    // W within MinWidth..MaxWidth (a limit of 0 is none; MinWidth wins a conflict).
    Integer FitWidthToRange(Integer W) const;
    // Copies the grid's font into the own one, silently, unless a font was assigned.
    void RefreshDefaultFont();
    // Whether the field may be changed through this column (read-only state and binding).
    virtual bool CanModify(bool TryEdit);

    // Flags a property as assigned; used by the title, whose flags live here.
    void SetAssignedValue(TColumnEhValue Value, bool On);
    bool WritesThroughToField();
    void NotifyChanged(bool AllItems) { Changed(AllItems); }

    // ---- The drop-down box's owner (DBGridEhDropDownBox.cpp): the column's data list as its
    // lookup grid; a column's interface is not reference counted.
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaceOf(this, IID, Obj); }
    Integer _AddRef() override { return -1; }
    Integer _Release() override { return -1; }
    void DropDownBoxFreeNotification(TComponent* AComponent) override;
    TDBLookupGridEh* DropDownBoxDataList() override;
    TDBLookupGridEh* DropDownBoxDataListIfMade() override;
    TDBLookupGridEhOptions DropDownBoxDataListOptions() override;
    void SetDropDownBoxDataListOptions(TDBLookupGridEhOptions Value) override;
    // The data list's own events, reached through the column (the list is made on demand).
    const TDrawColumnCellEventEh& OnDropDownBoxDrawColumnCell();
    void SetOnDropDownBoxDrawColumnCell(TDrawColumnCellEventEh Value);
    using TDropDownBoxGetCellParamsEventEh = std::function<void(TObject* Sender, TColumnEh* Column, TFont* AFont,
                                                                 TColor& Background, TGridDrawState State)>;
    const TDropDownBoxGetCellParamsEventEh& OnDropDownBoxGetCellParams();
    void SetOnDropDownBoxGetCellParams(TDropDownBoxGetCellParamsEventEh Value);
    const TNotifyEvent& OnDropDownBoxSortMarkingChanged();
    void SetOnDropDownBoxSortMarkingChanged(TNotifyEvent Value);
    using TDropDownBoxTitleBtnClickEventEh = std::function<void(TObject* Sender, Integer ACol, TColumnEh* Column)>;
    const TDropDownBoxTitleBtnClickEventEh& OnDropDownBoxTitleBtnClick();
    void SetOnDropDownBoxTitleBtnClick(TDropDownBoxTitleBtnClickEventEh Value);
    using TDropDownBoxCheckButtonEventEh =
        std::function<void(TObject* Sender, Integer ACol, TColumnEh* Column, bool& Enabled)>;
    const TDropDownBoxCheckButtonEventEh& OnDropDownBoxCheckButton();
    void SetOnDropDownBoxCheckButton(TDropDownBoxCheckButtonEventEh Value);

    // ---- The cell editor's main button and required mark, told to the column's handlers
    // (DBGridEhInplaceEdit.cpp asks them; the cell painting asks OnCheckDrawRequiredState too).
    using TColCheckDrawRequiredStateEventEh =
        std::function<void(TObject* Sender, const String& Text, bool& DrawState)>;
    const TButtonClickEventEh& OnEditButtonClick() const { return FOnEditButtonClick; }
    void SetOnEditButtonClick(TButtonClickEventEh Value) { FOnEditButtonClick = std::move(Value); }
    const TButtonDownEventEh& OnEditButtonDown() const { return FOnEditButtonDown; }
    void SetOnEditButtonDown(TButtonDownEventEh Value) { FOnEditButtonDown = std::move(Value); }
    const TColCheckDrawRequiredStateEventEh& OnCheckDrawRequiredState() const { return FOnCheckDrawRequiredState; }
    void SetOnCheckDrawRequiredState(TColCheckDrawRequiredStateEventEh Value);

protected:
    virtual void WriteAlignment(TAlignment Value);
    virtual void WriteWordWrap(bool Value);
    // Store and flag a value that is flagged already or differs from the grid's; the cell
    // editor follows either way.
    virtual void WriteImeMode(TImeMode Value);
    virtual void WriteImeName(const TImeName& Value);
    virtual void WriteAutoFitColWidth(bool Value);
    virtual void WriteField(TField* Value);
    virtual void WriteReadOnly(bool Value);
    virtual void WriteWidth(Integer Value);
    virtual TField* ReadField();
    void SetIndex(Integer Value) override;
    String GetDisplayName() override;

private:
    friend class TDBGridColumnsEh;
    friend class TCustomDBGridEh;
    // The grid's column defaults, or the built-in ones without a grid.
    const TColumnDefValuesEh& Def() const;
    template <typename T>
    T Own(TColumnEhValue Flag, T OwnValue, T Default) const {
        return FAssignedValues.Contains(Flag) ? OwnValue : Default;
    }
    // Stores and flags unless already flagged with that value, then notifies.
    template <typename T>
    void SetOwnValue(T& Field, T Value, TColumnEhValue Flag) {
        if (FAssignedValues.Contains(Flag) && Field == Value) return;
        Field = Value;
        FAssignedValues.Include(Flag);
        Changed(false);
    }
    // A plain value: stored and notified when it changes.
    template <typename T>
    void SetPlainValue(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Changed(false);
    }
    // Behaviour flags that change no cell: stored and flagged, no notification.
    template <typename T>
    void SetOwnQuietly(T& Field, T Value, TColumnEhValue Flag) {
        if (FAssignedValues.Contains(Flag) && Field == Value) return;
        Field = Value;
        FAssignedValues.Include(Flag);
    }
    void ApplyWidth(Integer Value);
    // Read-only states, binding and allowed operations let the field change; a blob
    // qualifies through a text handler, or as a memo the grid shows when MemoCounts.
    bool FieldChangeAllowed(bool MemoCounts);
    void StepLookupList(TDataSet* List, const String& CurrentText, bool Forward);
    Integer GraphicRowHeight(TField* Field);
    void FontChanged(TObject* Sender);
    void InvalidateGrid();
    // Copies Value into List (made on demand); nil frees the list.
    static void AssignLinesEh(std::unique_ptr<TStringList>& List, TStrings* Value);
    // The grid's data link has a dataset and the grid is not loading.
    TDataSet* BindingDataSet() const;
    Integer MeasureZeroWidth(Integer* Overhang, Integer* AveCharWidth);

    TAlignment FAlignment = taLeftJustify;
    TColumnEhValues FAssignedValues;
    TBiDiMode FBiDiMode = bdLeftToRight;
    TImeMode FImeMode = imDontCare;
    TImeName FImeName;
    TColumnButtonStyleEh FButtonStyle = cbsAuto;
    TColor FColor = clWindow;
    Integer FDropDownRows = 7;
    TField* FField = nullptr;
    String FFieldName;
    std::unique_ptr<TFont> FFont;
    bool FFontSilent = false;
    Integer FMaxWidth = 0, FMinWidth = 0;
    TPopupMenu* FPopupMenu = nullptr;
    bool FReadonly = false;
    bool FStored = true;
    Integer FTag = 0;
    std::unique_ptr<TColumnTitleEh> FTitle;
    bool FVisible = true;
    Integer FWidth = 0;
    bool FAutoFitColWidth = true;
    Integer FInitWidth = 0;
    bool FAlwaysShowEditButton = false, FAutoDropDown = false, FDblClickNextVal = false, FDropDownShowTitles = false,
         FDropDownSizing = false, FEndEllipsis = false, FHighlightRequired = false, FToolTips = false, FWordWrap = false;
    TTextLayout FLayout = tlTop;
    String FDisplayFormat, FEditMask, FLookupDisplayFields;
    Integer FDropDownWidth = 0;
    bool FHideDuplicates = false, FShowImageAndText = false, FCheckboxes = false;
    Extended FIncrement = 1;
    Integer FNotInKeyListIndex = -1;
    std::unique_ptr<TStringList> FPickList, FKeyList;
    // The list is held only through the change link: a freed list lets go of the link's
    // sender, so a column with or without a grid never points at a freed list.
    TChangeLink FImageChangeLink;
    std::unique_ptr<TEditButtonsEh> FEditButtons;
    std::unique_ptr<TMRUListEh> FMRUList;
    std::unique_ptr<TSpecRowEh> FDropDownSpecRow;
    std::unique_ptr<TColumnDropDownBoxEh> FDropDownBox;
    TPopupDataGridEh* FDataList = nullptr;  // the drop-down data list
    void DropDownSpecRowChanged();
    std::unique_ptr<TSTColumnFilterEh> FSTFilter;
    std::unique_ptr<TColumnFooterEh> FFooter;
    std::unique_ptr<TColumnFootersEh> FFooters;
    bool FTextEditing = true;
    TColCellUpdateDataEventEh FOnUpdateData;
    TNotInListEventEh FOnNotInList;  // keyboard and editing
    TColCellParamsEventEh FOnGetCellParams;
    TDBGridEhAdvDrawColumnDataEvent FOnAdvDrawDataCell;
    // Cell tool-tips.
    TDBGridEhDataHintShowEvent FOnDataHintShow;
    TDBGridEhHintShowPauseEvent FOnHintShowPause;
    // The cell editor's main button and the required mark.
    TButtonClickEventEh FOnEditButtonClick;
    TButtonDownEventEh FOnEditButtonDown;
    TColCheckDrawRequiredStateEventEh FOnCheckDrawRequiredState;
};

class TDBGridColumnEh : public TColumnEh {
    QV_CLASS(TDBGridColumnEh, TColumnEh)
    using TColumnEh::TColumnEh;
};

class TDBGridColumnsEh : public TCollection {
    QV_CLASS(TDBGridColumnsEh, TCollection)
    TDBGridColumnsEh(TCustomDBGridEh* Grid, TClass ColumnClass);

    TColumnEh* Add() override { return static_cast<TColumnEh*>(TCollection::Add()); }
    TColumnEh* AddDefaultColumn();
    void AddAllColumns(bool DeleteExisting);
    void RebuildColumns() { AddAllColumns(true); }
    void RestoreDefaults();
    // Some column's footer sums, counts or shows what AFooterValueType names.
    bool ExistFooterValueType(TFooterValueType AFooterValueType) const;
    // The dataset opened or closed: every column forgets its field object.
    void ActiveChanged();
    TColumnEh* Items(Integer Index) const { return static_cast<TColumnEh*>(TCollection::Items(Index)); }
    TCustomDBGridEh* Grid() const { return FGrid; }
    // The columns as a component stream (a TColumnsWrapper holding them); loading
    // reads into a fresh collection of the grid's own kind and assigns it here.
    void SaveToStream(TStream* S);
    void LoadFromStream(TStream* S);
    void SaveToFile(const String& Filename);
    void LoadFromFile(const String& Filename);
    TDBGridColumnsState State() const;
    void SetState(TDBGridColumnsState Value);
    TPersistent* GetOwner() override;

protected:
    void Update(TCollectionItem* Item) override;

private:
    bool AllColumnsBuilt() const;
    TCustomDBGridEh* FGrid;
};

// The component that carries a columns collection through a component stream.
class TColumnsWrapper : public TComponent {
    QV_CLASS(TColumnsWrapper, TComponent)
    explicit TColumnsWrapper(TComponent* AOwner) : TComponent(AOwner) {}
    TDBGridColumnsEh* Columns() const { return FColumns; }
    void SetColumns(TDBGridColumnsEh* Value) { FColumns->Assign(Value); }
    TDBGridColumnsEh* FColumns = nullptr;  // not owned
};
