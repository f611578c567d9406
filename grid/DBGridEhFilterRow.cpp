// The filter row's model: what each column's filter cell holds (the typed text and the
// conditions read from it, keys looked up for a column filtered through a list), the
// conditions written back as text, the entries and commands of a filter cell's list,
// and applying or clearing the grid's filter through its handler or the centre; the
// filter cells' painting and the editor that opens over them.
#include "grid/DBGridEh.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Graphics.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Messages.h"

#include <algorithm>
#include <set>

namespace {

// A range test on the enumeration, so it depends on the declared order of the operators from
// foEqual to foNotIn.
bool IsValueOperatorEh(TSTFilterOperatorEh Operator) { return Operator >= foEqual && Operator <= foNotIn; }

// A value as the filter text writes it: numbers and dates plain, anything else quoted.
String FilterValueTextEh(const Variant& Value) {
    if (VarIsType(Value, {varDouble, varSingle, varCurrency})) return FloatToStr(static_cast<double>(Value));
    if (VarIsType(Value, varDate)) return DateToStr(static_cast<TDateTime>(static_cast<double>(Value)));
    return u"'" + VarToStr(Value) + u"'";
}

std::vector<Variant> FilterArrayItemsEh(const Variant& Value) {
    std::vector<Variant> items;
    // A value that is not an array gives an empty list, not a list of one; callers that accept
    // both test VarIsArray() themselves.
    if (!VarIsArray(Value)) return items;
    for (Integer i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i)
        items.push_back(VarArrayGet(Value, {i}));
    return items;
}

String FilterConditionTextEh(TSTFilterOperatorEh Operator, const Variant& Value) {
    switch (Operator) {
    case foNull: return u"=" + STFilterOperatorText(foNull);
    case foNotNull: return u"<>" + STFilterOperatorText(foNotNull);
    case foIn:
    case foNotIn: {
        String values;
        // Each item leaves a comma behind it and the last one is removed after the loop: the
        // double 2 and the text ab give (2,'ab'). An empty array gives empty brackets, which is
        // why the removal is guarded.
        for (const Variant& item : FilterArrayItemsEh(Value)) values += FilterValueTextEh(item) + u",";
        if (!values.empty()) values.pop_back();
        return STFilterOperatorText(Operator) + u" (" + values + u")";
    }
    default: return STFilterOperatorText(Operator) + u" " + FilterValueTextEh(Value);
    }
}

// A pick-list text in place of its key; other values stay.
Variant PickToKeyEh(const Variant& Value, TStrings* PickList, TStrings* KeyList) {
    // A text missing from the pick list, or one whose position has no key because KeyList is
    // shorter, stays as typed.
    const Integer index = PickList->IndexOf(VarToStr(Value));
    return index >= 0 && index < KeyList->Count() ? Variant(KeyList->Strings(index)) : Value;
}

}  // namespace

// --- a column's filter ----------------------------------------------------------------------

// The filter's link to its list: opening reads the list's texts and keys.
class TSTFilterListLinkEh : public TDataLink {
public:
    explicit TSTFilterListLinkEh(TSTColumnFilterEh* Filter) : FFilter(Filter) {}

protected:
    // Called on closing as well as on opening; ListLinkActiveChanged() returns at once when the
    // link is not active, so the entries already read stay.
    void ActiveChanged() override { FFilter->ListLinkActiveChanged(); }

private:
    // Not owned. The filter owns this link, so the pointer is good for as long as the link exists.
    TSTColumnFilterEh* FFilter;
};

TSTColumnFilterEh::TSTColumnFilterEh(TColumnEh* AColumn)
    : FColumn(AColumn), FList(std::make_unique<TStringList>()), FKeys(std::make_unique<TStringList>()),
      FListLink(std::make_unique<TSTFilterListLinkEh>(this)) {}

TSTColumnFilterEh::~TSTColumnFilterEh() = default;

TDataSource* TSTColumnFilterEh::ListSource() const { return FListLink->DataSource(); }

void TSTColumnFilterEh::SetListSource(TDataSource* Value) { FListLink->SetDataSource(Value); }

void TSTColumnFilterEh::ListLinkActiveChanged() {
    if (!FListLink->Active() || FListField.empty() || FKeyField.empty()) return;
    TDataSet* list = FListLink->DataSet();
    // Both fields must exist before the old entries are cleared, so a wrong field name leaves the
    // lists as they were.
    TField* listField = list->FindField(FListField);
    TField* keyField = list->FindField(FKeyField);
    if (!listField || !keyField) return;
    // Read afresh: a list opened again does not repeat its entries.
    FList->Clear();
    FKeys->Clear();
    WithControlsDisabledEh(list, [&] {
        for (list->First(); !list->Eof(); list->Next()) {
            // Text and key are added in pairs: entry i of FList belongs to entry i of FKeys, and
            // both have to be changed together.
            FList->Add(listField->AsString());
            FKeys->Add(keyField->AsString());
        }
        // The list is left on its first record, not on the one it stood on before.
        list->First();
    });
}

void TSTColumnFilterEh::SetKeyListValues(const String& AText, const Variant& KeyVals) {
    FExpressionStr = String();
    if (VarIsNullOrEmpty(KeyVals)) {
        SetKeyValues(Null());
        return;
    }
    // The text the user sees and the keys that filter are kept apart: AText becomes the single
    // operand of foIn, and KeyVals goes to FKeyValues. The text is rebuilt through
    // ExpressionAsText(), which with a list source returns that operand unchanged.
    ClearSTFilterExpression(FExpression);
    FExpression.ExpressionType = botString;
    FExpression.Operator1 = foIn;
    FExpression.Operand1 = Variant(AText);
    FExpressionStr = ExpressionAsText();
    SetKeyValues(KeyVals);
    if (TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr) grid->InvalidateTitle();
}

void TSTColumnFilterEh::SetKeysFromListValues(TStrings* ss) {
    if (!FListLink->Active() || FListField.empty()) return;
    TDataSet* list = FListLink->DataSet();
    // Without a key field the shown text acts as its own key.
    const String keyName = FKeyField.empty() ? FListField : FKeyField;
    std::vector<Variant> keys;
    String text;
    for (Integer i = 0; i < ss->Count(); ++i) {
        const Variant key = list->Lookup(FListField, Variant(ss->Strings(i)), keyName);
        // Texts the list does not know are left out of both keys and text. For Red and Blue with
        // keys 1 and 2 this gives the text 'Red','Blue' and the array "1", "2"; if Blue is
        // unknown, just 'Red' and "1" remain.
        if (VarIsNullOrEmpty(key)) continue;
        keys.push_back(Variant(VarToStr(key)));
        text += (text.empty() ? u"'" : u",'") + ss->Strings(i) + u"'";
    }
    SetKeyListValues(text, keys.empty() ? Null() : VarArrayOf(keys));
}

void TSTColumnFilterEh::SetKeyValues(const Variant& Value) {
    FKeyValues = Value;
    // FKeyCommaText is derived from FKeyValues and rebuilt with it: an array of 1 and 2 gives 1,2,
    // a single 7 gives 7 and Null gives an empty text. Going through a string list adds the
    // quoting that keys with commas or blanks need.
    TStringList keys;
    if (VarIsArray(Value))
        for (const Variant& key : FilterArrayItemsEh(Value)) keys.Add(VarToStr(key));
    else if (!VarIsNullOrEmpty(Value))
        keys.Add(VarToStr(Value));
    FKeyCommaText = keys.CommaText();
}

TField* TSTColumnFilterEh::LookupField() {
    TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr;
    // With a closed data link the column does not count as a lookup, so the Current... methods
    // below fall back to names set explicitly, or to none.
    if (!grid || !grid->DataLink()->Active()) return nullptr;
    TField* field = FColumn->Field();
    return field && field->Lookup() ? field : nullptr;
}

String TSTColumnFilterEh::CurrentDataField() {
    // A name set on the filter wins, then the key fields of a lookup column, then the column's own
    // field.
    if (!FDataField.empty()) return FDataField;
    if (TField* lookup = LookupField()) return lookup->KeyFields();
    return FColumn ? FColumn->FieldName() : String();
}

String TSTColumnFilterEh::CurrentKeyField() {
    // An empty result matters: ParseExpressionText takes it as the sign that the text is compared
    // directly and no key has to be looked up.
    if (!FKeyField.empty()) return FKeyField;
    TField* lookup = LookupField();
    return lookup ? lookup->LookupKeyFields() : String();
}

TDataSet* TSTColumnFilterEh::CurrentListDataSet() {
    if (ListSource() && ListSource()->DataSet()) return ListSource()->DataSet();
    TField* lookup = LookupField();
    return lookup ? lookup->LookupDataSet() : nullptr;
}

String TSTColumnFilterEh::CurrentListField() {
    if (!FListField.empty()) return FListField;
    TField* lookup = LookupField();
    return lookup ? lookup->LookupResultField() : String();
}

void TSTColumnFilterEh::TranslatePickListOperands() {
    // FColumn is used unchecked; ParseExpressionText calls this just when it has found a column
    // with both lists filled.
    TStrings* picks = FColumn->PickList();
    TStrings* keys = FColumn->KeyList();
    auto translate = [&](TSTFilterOperatorEh Operator, Variant& Operand) {
        if (!IsValueOperatorEh(Operator)) return;
        // With the pick list Open, Closed and the keys O, C, an operand Closed becomes C, and an
        // array of both becomes O, C. Only the operands change, so the user goes on seeing the
        // typed text.
        if (!VarIsArray(Operand)) return void(Operand = PickToKeyEh(Operand, picks, keys));
        std::vector<Variant> items = FilterArrayItemsEh(Operand);
        for (Variant& item : items) item = PickToKeyEh(item, picks, keys);
        Operand = VarArrayOf(items);
    };
    translate(FExpression.Operator1, FExpression.Operand1);
    translate(FExpression.Operator2, FExpression.Operand2);
}

void TSTColumnFilterEh::ParseExpressionText(const String& Text) {
    TField* field = FColumn ? FColumn->Field() : nullptr;
    const bool keyPickList = FColumn && FColumn->KeyList()->Count() > 0 && FColumn->PickList()->Count() > 0;
    TSTFilterExpressionEh parsed;
    // Keys of a pick list are strings, so the operands are read as text there whatever the field's
    // type is; a column without a field is treated the same way.
    parsed.ExpressionType = keyPickList || !field ? botString : STOperandTypeOfField(field->DataType());
    // Parsed apart first: a refused text leaves the filter as it was.
    ParseSTFilterExpression(Text, parsed);
    const String keyField = CurrentKeyField();
    // Without a key field the conditions are used as parsed. FExpressionStr keeps the text exactly
    // as typed instead of one rebuilt from the conditions.
    if (keyField.empty()) {
        FExpression = parsed;
        if (keyPickList) TranslatePickListOperands();
        FExpressionStr = Text;
        return;
    }
    // With a key field the typed text is a list entry, not a condition, unless it asks for null or
    // not null. Typing Red where the list has key 7 sets FKeyValues to 7 and the expression to
    // foIn with operand Red. A text without a key gives foNull, and an empty text clears both the
    // keys and the expression.
    if (parsed.Operator1 != foNull && parsed.Operator1 != foNotNull) {
        Variant key = Null();
        TDataSet* list = CurrentListDataSet();
        if (!Text.empty() && list && list->Active()) key = list->Lookup(CurrentListField(), Variant(Text), keyField);
        SetKeyValues(Text.empty() ? Null() : key);
        ClearSTFilterExpression(parsed);
        parsed.ExpressionType = botString;
        if (!Text.empty()) {
            parsed.Operator1 = VarIsNullOrEmpty(FKeyValues) ? foNull : foIn;
            if (parsed.Operator1 == foIn) parsed.Operand1 = Variant(Text);
        }
    }
    FExpression = parsed;
    FExpressionStr = Text;
}

void TSTColumnFilterEh::SetExpressionStr(const String& Value) {
    // Parsing comes first and may raise, in which case nothing is repainted. ParseExpressionText
    // itself does not repaint, so other callers have to do it where it is needed.
    ParseExpressionText(Value);
    if (TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr) grid->InvalidateTitle();
}

String TSTColumnFilterEh::ExpressionAsText() {
    if (FExpression.ExpressionType == botNon || FExpression.Operator1 == foNon) return String();
    // With a list source the operand holds list texts, so no operator is written: an array of Red
    // and Blue reads 'Red','Blue', and a single operand is returned as it stands.
    if (ListSource()) {
        if (!VarIsArray(FExpression.Operand1)) return VarToStr(FExpression.Operand1);
        String text;
        for (const Variant& item : FilterArrayItemsEh(FExpression.Operand1))
            text += (text.empty() ? u"'" : u",'") + VarToStr(item) + u"'";
        return text;
    }
    // Otherwise the first condition is written and, if there is a relation, the relation and the
    // second condition after it, separated by blanks.
    String text = FilterConditionTextEh(FExpression.Operator1, FExpression.Operand1);
    if (FExpression.Relation != foNon)
        text += u" " + STFilterOperatorText(FExpression.Relation) + u" " +
                FilterConditionTextEh(FExpression.Operator2, FExpression.Operand2);
    return text;
}

void TSTColumnFilterEh::SetExpression(const TSTFilterExpressionEh& Value) {
    FExpression = Value;
    // Here the text is derived from the conditions, the opposite direction to SetExpressionStr, so
    // that the cell shows what was set by code.
    FExpressionStr = ExpressionAsText();
    if (TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr) grid->InvalidateTitle();
}

void TSTColumnFilterEh::Clear() {
    // The keys are cleared explicitly because, for a column without a key field, parsing an empty
    // text does not touch them.
    SetKeyValues(Null());
    SetExpressionStr(String());
}

bool TSTColumnFilterEh::HasValueList() {
    TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr;
    return ListSource() || (grid && grid->IntMemTable());
}

TInterfacePtr<IMemTableDataFieldValueListEh> TSTColumnFilterEh::GetFieldValueList() {
    TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr;
    // Null is an ordinary answer: FilterListItems then tries the memory table's values instead.
    if (!grid || !grid->DataLink()->Active() || !FListLink->Active()) return nullptr;
    auto* values = new TDatasetFieldValueListEh;
    // The interface pointer takes hold of the new object before it is set up; the raw pointer is
    // used for the setup calls alone.
    TInterfacePtr<IMemTableDataFieldValueListEh> list(values);
    values->SetFieldName(FListField.empty() ? FColumn->FieldName() : FListField);
    values->SetDataSource(ListSource());
    return list;
}

TInterfacePtr<IMemTableDataFieldValueListEh> TSTColumnFilterEh::MemTableFieldValueList() {
    TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr;
    IMemTableEh* table = grid ? grid->IntMemTable() : nullptr;
    // Without a memory table the cached list is dropped together with the table it belonged to, so
    // that no old list is handed out later.
    if (!table) {
        FMemTableValueList.Reset();
        FMemTableValueListTable = nullptr;
        return nullptr;
    }
    // The list is asked for again when the table or the column's field name has changed; otherwise
    // the cached one is returned. The table and field are remembered with it, as they are what the
    // next call compares.
    if (table != FMemTableValueListTable || FColumn->FieldName() != FMemTableValueListField) {
        FMemTableValueList = table->MemTableFieldValueList(FColumn->FieldName());
        FMemTableValueListTable = table;
        FMemTableValueListField = FColumn->FieldName();
    }
    return FMemTableValueList;
}

// --- the grid's filter ----------------------------------------------------------------------

void TCustomDBGridEh::DefaultApplyFilter() {
    TDBGridEhCenter* center = FCenter ? FCenter : DBGridEhDefaultCenter();
    // The grid's own centre is preferred to the default one; with neither, nothing is filtered.
    if (!center) return;
    WithUpdateLocked([&] { center->ApplyFilter(this); });
}

void TCustomDBGridEh::ApplyFilter() {
    // What the editor shows is what is applied: a text refused on the way raises here.
    if (FFilterEditMode && FFilterEdit && FFilterEdit->Visible()) ApplyFilterEditText(FFilterCol);
    // Applying a filter can reopen the data and scroll the columns, so the left column is noted
    // first and put back afterwards.
    const Integer leftCol = LeftCol();
    ThenClosing(
        [this] {
            if (FOnApplyFilter)
                FOnApplyFilter(this);
            else
                DefaultApplyFilter();
        },
        [this, leftCol] {
            // The handler may have changed the columns, so the old position is used just when it
            // is still a scrollable column.
            if (leftCol >= FixedCols() && leftCol < ColCount()) WriteLeftCol(leftCol);
            // Moves the editor into place without reloading its text or selecting it, so the user
            // can go on typing where the caret was.
            if (FFilterEditMode) PlaceFilterEdit(false);
            if (FSumList->Active()) FSumList->RecalcAll();
            Invalidate();
        });
}

void TCustomDBGridEh::ClearFilter() {
    // Empties the filters but leaves the data as it is; ApplyFilter() has to follow for the
    // records to come back.
    for (Integer i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->STFilter()->Clear();
    Invalidate();
}

std::vector<TCustomDBGridEh::TFilterListItemEh> TCustomDBGridEh::FilterListItems(Integer DataCol) {
    std::vector<TFilterListItemEh> items;
    if (DataCol < 0 || DataCol >= FColumns->Count()) return items;
    TColumnEh* column = FColumns->Items(DataCol);
    TSTColumnFilterEh* filter = column->STFilter();
    std::vector<String> values;
    if (TInterfacePtr<IMemTableDataFieldValueListEh> list = filter->GetFieldValueList()) {
        // Reading the values walks the list: it stays where it stood.
        TDataSet* listSet = filter->ListSource()->DataSet();
        WithControlsDisabledEh(listSet, [&] {
            const TBookmark kept = listSet->Bookmark();
            TStrings* strings = list->GetValues();
            for (Integer i = 0; i < strings->Count(); ++i) values.push_back(strings->Strings(i));
            if (!kept.empty()) listSet->GotoBookmark(kept);
        });
    } else if (TInterfacePtr<IMemTableDataFieldValueListEh> tableList = filter->MemTableFieldValueList()) {
        TStrings* strings = tableList->GetValues();
        for (Integer i = 0; strings && i < strings->Count(); ++i) values.push_back(strings->Strings(i));
    }
    // Where the column has both lists, a key is shown by its pick text: with keys O, C and texts
    // Open, Closed the value C is listed as Closed. A key without a text is listed itself.
    const bool keyPickList = column->KeyList()->Count() > 0 && column->PickList()->Count() > 0;
    for (const String& value : values) {
        const Integer index = keyPickList ? column->KeyList()->IndexOf(value) : -1;
        items.push_back(
            {index >= 0 && index < column->PickList()->Count() ? column->PickList()->Strings(index) : value, 0});
    }
    // Values carry code 0 and commands the numbers that FilterListCommand switches on, so the two
    // have to be changed together. Code 5 is the separator, for which no command exists. The sort
    // commands are added after it when sort marking is on and the title works as a button.
    items.push_back({u"(Empty)", 1});
    items.push_back({u"(Not empty)", 2});
    items.push_back({u"(All)", 3});
    items.push_back({u"(Clear filter)", 4});
    if (FOptionsEh.Contains(dghAutoSortMarking) && column->Title()->TitleButton()) {
        items.push_back({u"-", 5});
        items.push_back({u"(Order by ascending)", 6});
        items.push_back({u"(Order by descending)", 7});
    }
    return items;
}

bool TCustomDBGridEh::FilterListCommand(Integer DataCol, Integer Code) {
    if (DataCol < 0 || DataCol >= FColumns->Count()) return false;
    TColumnEh* column = FColumns->Items(DataCol);
    TDBGridEhCenter* center = FCenter ? FCenter : DBGridEhDefaultCenter();
    // Tells whether choosing in the list filters at once or waits until the user applies the
    // filter.
    const bool applyOnCloseUp = center && center->FilterEditCloseUpApplyFilter();
    switch (Code) {
    case 1:
    case 2:
    case 3:
        column->STFilter()->SetExpressionStr(Code == 1 ? u"=Null" : Code == 2 ? u"<>Null" : u"");
        // The result says whether the filter was applied: without applying on close-up the
        // condition is just stored and false is returned. Clearing the filter below applies
        // regardless of that setting.
        if (!applyOnCloseUp) return false;
        ApplyFilter();
        return true;
    case 4:
        ClearFilter();
        ApplyFilter();
        return true;
    case 6:
    case 7:
        // Existing markers are removed first, so the chosen column becomes the single sort column.
        // Ascending is smDownEh and descending smUpEh. False is returned because sorting applies
        // no filter.
        for (Integer i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->Title()->SetSortMarker(smNoneEh);
        FSortMarkedColumns->Clear();
        column->Title()->SetSortMarker(Code == 6 ? smDownEh : smUpEh);
        SortMarkingChanged();
        return false;
    default: return false;
    }
}

// --- the filter row's editor ----------------------------------------------------------------

// The cell's parameters (selection colours, OnGetCellParams) act on the blue text and the
// brightened fixed colour; a value list gets the editor's drop-down button, and below a
// button shorter than the cell the background goes on.
void TCustomDBGridEh::DrawSTFilterCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
    const Integer dataCol = RawToDataColumn(ACol);
    TColumnEh* column = FColumns->Items(dataCol);
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(clBlue);
    TColor background = BrightenColor(FixedColor(), kFilterRowBrightenFactorEh);
    // The filter row belongs to no record, so an empty bookmark is passed.
    const bool selected = IsDataCellSelected(ACol, ARow, TBookmark{}, dataCol);
    GetSelectedCellColors(ACol, ARow, GetCellType(ACol, ARow), AState, selected, background, canvas->Font());
    if (FOnGetCellParams) FOnGetCellParams(this, column, canvas->Font(), background, AState);
    canvas->Brush()->SetColor(background);
    TRect textRect = ARect;
    if (column->STFilter()->HasValueList()) {
        // Button sizes are limited to the cell, so a narrow column gets a narrower button rather
        // than one reaching into its neighbour. In a cell from 0 to 100 with an 18 pixel button
        // the button covers 82 to 100 and the text 0 to 82; mirrored, the button covers 0 to 18
        // and the text 18 to 100.
        const Integer width = std::min(FInplaceEditorButtonWidth + (Flat() ? 1 : 0), ARect.Width());
        const Integer height = FInplaceEditorButtonHeight > 0 ? std::min(FInplaceEditorButtonHeight, ARect.Height())
                                                              : ARect.Height();
        const bool mirrored = UseRightToLeftAlignment();
        // The button keeps to the cell's end: the left one in a right-to-left grid.
        const Integer buttonLeft = mirrored ? ARect.Left : ARect.Right - width;
        const TRect button{buttonLeft, ARect.Top, buttonLeft + width, ARect.Top + height};
        if (mirrored)
            textRect.Left = button.Right;
        else
            textRect.Right = button.Left;
        if (mirrored)
            DrawMirroredEditButton(column, ebsDropDownEh, button, background, nullptr);
        else
            DrawEditButton(column, canvas, ebsDropDownEh, button, ARect, 0, false, Flat(), FDataLink->Active(),
                           background, nullptr);
        if (height < ARect.Height()) canvas->FillRect(TRect{button.Left, button.Bottom, button.Right, ARect.Bottom});
    }
    const String text = column->FieldName().empty() ? String() : column->STFilter()->ExpressionStr();
    WriteCellTextEh(column, canvas, textRect, true, 2, Flat() ? 1 : 2, text, taLeftJustify, column->Layout(), false,
                    false, 0, 0);
}

// The button drawn as in a left-to-right cell and flipped into place, so its separator and
// edges face the text as they do there.
void TCustomDBGridEh::DrawMirroredEditButton(TColumnEh* Column, TEditButtonStyleEh Style, const TRect& Button,
                                             TColor Background, TBitmap* Glyph) {
    // A column squeezed to nothing has no button to draw, and the bitmap needs a real size.
    if (Button.Width() <= 0 || Button.Height() <= 0) return;
    TBitmap image;
    image.SetWidth(Button.Width());
    image.SetHeight(Button.Height());
    const TRect local{0, 0, Button.Width(), Button.Height()};
    // Filled first, so that parts the button leaves unpainted carry the cell's background when the
    // image is copied.
    image.Canvas()->Brush()->SetColor(Background);
    image.Canvas()->FillRect(local);
    DrawEditButton(Column, image.Canvas(), Style, local, local, 0, false, Flat(), FDataLink->Active(), Background,
                   Glyph);
    // The negative width, starting from the right edge, is what makes StretchBlt mirror the image.
    StretchBlt(Canvas()->Handle(), Button.Right, Button.Top, -Button.Width(), Button.Height(), image.Canvas()->Handle(), 0,
               0, Button.Width(), Button.Height(), SRCCOPY);
}

bool TCustomDBGridEh::HasFilterCell(Integer DataCol) {
    // The range is tested before the column is read, so callers may pass an index that was not
    // checked, such as -1.
    if (!FSTFilter->Visible() || DataCol < 0 || DataCol >= FColumns->Count()) return false;
    TColumnEh* column = FColumns->Items(DataCol);
    return column->Visible() && column->STFilter()->Visible();
}

Integer TCustomDBGridEh::NextFilterColumn(Integer From, Integer Step) {
    const Integer count = FColumns->Count();
    for (Integer i = 1; i <= count; ++i) {
        // Wraps round in both directions; adding count handles the negative remainder of C++. With
        // 5 columns, from 0 by -1 gives (-1 + 5) % 5 = 4, and from 4 by 1 gives 0. The start
        // column is tried last, and From is returned when no column has a filter cell. With no
        // columns the loop does not run, so nothing is divided by zero.
        const Integer candidate = ((From + Step * i) % count + count) % count;
        if (HasFilterCell(candidate)) return candidate;
    }
    return From;
}

void TCustomDBGridEh::ApplyFilterEditText(Integer DataCol) {
    if (!FFilterEdit || DataCol < 0 || DataCol >= FColumns->Count()) return;
    TSTColumnFilterEh* filter = FColumns->Items(DataCol)->STFilter();
    // Equal text is not parsed again, so an expression set by code or from the list is not
    // replaced by a second reading of its own text. Parsing may raise; StoreTypedFilterText
    // swallows that, while the other callers let it through.
    if (filter->ExpressionStr() != FFilterEdit->Text()) filter->ParseExpressionText(FFilterEdit->Text());
}

// While something is selected the editor stays hidden, although the mode remains on.
bool TCustomDBGridEh::CanShowFilterEdit() { return FFilterEditMode && FSelection->SelectionType() == gstNon; }

void TCustomDBGridEh::CreateFilterEdit() {
    FFilterEdit = new TInplaceFilterEditEh(this);
    FFilterEdit->SetGrid(this);
    // Hidden before it gets its parent, so that it does not appear before PlaceFilterEdit has
    // given it a place.
    FFilterEdit->SetVisible(false);
    FFilterEdit->SetParent(this);
    FFilterEdit->Font()->Assign(Font());
    FFilterEdit->Font()->SetColor(clBlue);
    FFilterEdit->SetColor(BrightenColor(FixedColor(), kFilterRowBrightenFactorEh));
    FFilterEdit->SetFlat(Flat());
    FFilterEdit->SetOnKeyDown([this](TObject*, Word& Key, TShiftState Shift) { FilterEditKeyDown(Key, Shift); });
    FFilterEdit->SetOnChange([this](TObject*) { StoreTypedFilterText(); });
}

void TCustomDBGridEh::ShowCellEditor() {
    // The filter row is left first, as it and the cell editor are not meant to be open together.
    StopFilterEdit();
    ShowEditor();
}

void TCustomDBGridEh::StartFilterEdit(Integer DataCol) {
    if (!HasFilterCell(DataCol)) return;
    // A pending edit is settled before anything changes here, so if that raises the filter row is
    // not entered. The editor is created before the mode is switched on, and the methods that run
    // in the mode rely on it existing.
    if (FDataLink->Active()) FDataLink->DataSet()->CheckBrowseMode();
    if (!FFilterEdit) CreateFilterEdit();
    // The text of the cell left behind is kept first: a refused one stops the move.
    if (FFilterEditMode && FFilterCol != DataCol) ApplyFilterEditText(FFilterCol);
    InvalidateTitle();
    // Column and mode are set before the editor is hidden and the column selected, because
    // UpdateEditor and UpdateInplaceEditLoc place the filter editor from these two fields.
    FFilterCol = DataCol;
    FFilterEditMode = true;
    HideEditor();
    // With whole rows selected the column is just scrolled into view; otherwise it also becomes
    // the selected one.
    if (FOptions.Contains(dgRowSelect))
        ScrollColumnIntoView(DataToRawColumn(DataCol));
    else
        SetSelectedIndex(DataCol);
    PlaceFilterEdit(true);
}

void TCustomDBGridEh::PlaceFilterEdit(bool Reinitialise) {
    // During an update of the filter settings nothing is moved. After that a cell that no longer
    // exists ends the mode, while one that merely cannot be shown now hides the editor and keeps
    // the mode, so a later call can bring it back.
    if (!FFilterEdit || FSTFilter->UpdateCount() > 0) return;
    if (!FFilterEditMode || !HasFilterCell(FFilterCol)) return StopFilterEdit();
    // Rows count from 0, so the number of title rows is the index of the row just below them: with
    // one title row, the filter row is row 1.
    TRect cell = CalcCellRect(DataToRawColumn(FFilterCol), GetTitleRowCount());
    // One pixel is taken off the left below, so a cell of width 1 would leave nothing to show.
    if (!CanShowFilterEdit() || cell.Width() <= 1 || cell.Height() <= 0) return HideFilterEdit();
    cell.Left += 1;
    const bool wasShown = FFilterEdit->Visible();
    if (Reinitialise) InitFilterEdit(FFilterCol);
    FFilterEdit->SetBounds(cell.Left, cell.Top, cell.Width(), cell.Height());
    FFilterEdit->SetVisible(true);
    // A fresh start takes the focus and selects the text. A mere move takes the focus just when
    // the editor reappears while the grid has it, so scrolling does not pull the focus from
    // another control.
    if (Reinitialise) {
        if (CanFocus()) FFilterEdit->SetFocus();
        FFilterEdit->SelectAll();
    } else if (!wasShown && Focused() && FFilterEdit->CanFocus()) {
        FFilterEdit->SetFocus();
    }
}

void TCustomDBGridEh::HideFilterEdit() {
    // Read before hiding, which would take the focus away. The grid takes it after hiding, because
    // FilterEditTakesMessage hands the focus back to a visible editor.
    const bool hadFocus = FFilterEdit->Focused();
    FFilterEdit->SetVisible(false);
    if (hadFocus && CanFocus()) SetFocus();
}

void TCustomDBGridEh::UpdateEditor() {
    // The grid's own editor is dealt with first, then the filter editor follows its cell to the
    // new position.
    TCustomGridEh::UpdateEditor();
    if (FFilterEditMode) PlaceFilterEdit(false);
}

void TCustomDBGridEh::UpdateInplaceEditLoc() {
    TCustomGridEh::UpdateInplaceEditLoc();
    if (FFilterEditMode) PlaceFilterEdit(false);
}

// A filter with a value list drops its values and commands down, in the size the user
// last gave that column's list; a chosen command acts at once. Without one the editor
// has no button.
void TCustomDBGridEh::InitFilterEdit(Integer DataCol) {
    TColumnEh* column = FColumns->Items(DataCol);
    TSTColumnFilterEh* filter = column->STFilter();
    FFilterEdit->SetColumn(column);
    FFilterEdit->Items()->Clear();
    const bool hasList = filter->HasValueList();
    FFilterEdit->EditButton()->SetVisible(hasList);
    // StartFilterEdit has already set FFilterCol to this column, so if setting the text fires
    // OnChange, the comparison in ApplyFilterEditText finds it equal and parses nothing.
    FFilterEdit->SetText(filter->ExpressionStr());
    if (!hasList) {
        // The one editor serves all filter cells, so handlers left from a column with a list have
        // to be removed.
        FFilterEdit->SetOnDropDown(nullptr);
        FFilterEdit->SetOnCloseUp(nullptr);
        return;
    }
    TDropDownBoxEh* box = FFilterEdit->DropDownBox();
    box->SetSizable(true);
    // Zero means the user has not sized this column's list yet; then 100 pixels and 17 rows are
    // used.
    box->SetWidth(filter->DropDownListWidth() > 0 ? filter->DropDownListWidth() : 100);
    box->SetRows(filter->DropDownListRows() > 0 ? filter->DropDownListRows() : 17);
    FFilterEdit->SetOnDropDown([this, DataCol](TObject*) {
        // The entries are read anew at each drop-down, so they reflect the data of that moment.
        // DataCol is captured, and the handlers are set again whenever the editor moves to another
        // cell with a list.
        FFilterEdit->Items()->Clear();
        for (const TFilterListItemEh& item : FilterListItems(DataCol)) FFilterEdit->Items()->Add(item.Text);
    });
    FFilterEdit->SetOnCloseUp([this, DataCol](TObject*, bool Accept) {
        TSTColumnFilterEh* closing = FColumns->Items(DataCol)->STFilter();
        // The size is kept even when the list is cancelled.
        closing->SetDropDownListWidth(FFilterEdit->DropDownBox()->Width());
        closing->SetDropDownListRows(FFilterEdit->DropDownBox()->Rows());
        if (!Accept) return;
        // The editor holds texts alone, so the entries are built again to get the code at the
        // chosen position. This depends on FilterListItems giving the same order as when the list
        // dropped down; no choice counts as a plain value, code 0.
        const std::vector<TFilterListItemEh> items = FilterListItems(DataCol);
        const Integer index = FFilterEdit->ItemIndex();
        const Integer code = index >= 0 && index < static_cast<Integer>(items.size()) ? items[index].Code : 0;
        if (code > 0) {
            FilterListCommand(DataCol, code);
            FFilterEdit->SetText(closing->ExpressionStr());
            return;
        }
        ApplyFilterEditText(DataCol);
        TDBGridEhCenter* center = FCenter ? FCenter : DBGridEhDefaultCenter();
        if (center && center->FilterEditCloseUpApplyFilter()) ApplyFilter();
    });
}

void TCustomDBGridEh::StopFilterEdit() {
    if (!FFilterEditMode || FSTFilter->UpdateCount() > 0) return;
    // Switched off first, so that the hiding and focus changes that follow do not place the editor
    // again. The text is stored after that, so a refused one raises with the mode already left.
    FFilterEditMode = false;
    HideFilterEdit();
    InvalidateTitle();
    ApplyFilterEditText(FFilterCol);
    if (FOptions.Contains(dgAlwaysShowEditor))
        ShowEditor();
    else
        HideEditor();
}

void TCustomDBGridEh::FilterEditKeyDown(Word& Key, TShiftState Shift) {
    // While the list is open the keys belong to it. In the method below, returning leaves the key
    // to the editor and breaking out of the switch sets Key to 0, which marks it as used.
    if (FFilterEdit->ListVisible()) return;
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool plain = !Shift.Contains(ssShift) && !ctrl && !Shift.Contains(ssAlt);
    switch (Key) {
    case VK_RETURN:
        if (!plain) return;
        ApplyFilter();
        break;
    case VK_TAB:
        if (!FOptions.Contains(dgTabs)) return;
        StartFilterEdit(NextFilterColumn(FFilterCol, Shift.Contains(ssShift) ? -1 : 1));
        break;
    case VK_UP:
        if (!plain) return;
        // There is no row to go to above the filter row, so a plain Up is used up without effect.
        break;
    case VK_F2:
        FFilterEdit->SetSelStart(static_cast<Integer>(FFilterEdit->Text().size()));
        FFilterEdit->SetSelLength(0);
        break;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
        const Integer length = static_cast<Integer>(FFilterEdit->Text().size());
        // Caret keys leave the cell when the caret is already at that end and nothing is selected;
        // otherwise they keep their usual meaning in the text. With Ctrl they go to the outer
        // columns at once.
        const bool atEnd = FFilterEdit->SelStart() >= length && FFilterEdit->SelLength() == 0;
        const bool atStart = FFilterEdit->SelStart() == 0 && FFilterEdit->SelLength() == 0;
        // Starting at the last column and stepping forward tries column 0 first, and starting at 0
        // and stepping back tries the last one first, so these are the outermost columns that have
        // a filter cell.
        const Integer first = NextFilterColumn(FColumns->Count() - 1, 1);
        const Integer last = NextFilterColumn(0, -1);
        if ((Key == VK_END && (ctrl || atEnd)) || (Key == VK_RIGHT && ctrl))
            StartFilterEdit(last);
        else if ((Key == VK_HOME && (ctrl || atStart)) || (Key == VK_LEFT && ctrl))
            StartFilterEdit(first);
        else if (Key == VK_RIGHT && atEnd)
            StartFilterEdit(NextFilterColumn(FFilterCol, 1));
        else if (Key == VK_LEFT && atStart)
            StartFilterEdit(NextFilterColumn(FFilterCol, -1));
        else
            return;
        break;
    }
    case VK_DOWN: {
        if (!plain && !(ctrl && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt))) return;
        const Integer column = FFilterCol;
        // Goes to the topmost shown record: with the active record in row 3, MoveBy(-3) lands on
        // row 0. With Ctrl the current record is kept.
        if (!ctrl && FDataLink->Active()) FDataLink->DataSet()->MoveBy(-FDataLink->ActiveRecord());
        StopFilterEdit();
        SetSelectedIndex(column);
        break;
    }
    default: return;
    }
    Key = 0;
}

bool TCustomDBGridEh::FilterRowMouseDown(TMouseButton Button, Integer X, Integer Y) {
    // A press among the data leaves the filter row first: the grid then keeps the focus it
    // takes for the press instead of handing it to the filter editor.
    if (FFilterEditMode) {
        const TRect data = DataRect();
        if (PtInRect(&data, TPoint{X, Y})) {
            StopFilterEdit();
            return false;
        }
    }
    if ((Button != mbLeft && Button != mbRight) || ComponentState().Contains(csDesigning)) return false;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X < FIndicatorOffset || cell.Y < 0 || cell.Y >= FullRowCount()) return false;
    const TCellAreaEh area = GetCellType(cell.X, cell.Y);
    if (area.RowArea != 1 || !HasFilterCell(area.Col)) return false;
    // The editor is not shown while a selection exists, so clearing it here is what lets it appear
    // at once. True tells the caller that the press has been used.
    if (FOptionsEh.Contains(dghClearSelection)) FSelection->Clear();
    StartFilterEdit(area.Col);
    return true;
}

void TInplaceFilterEditEh::Dispatch(TMessage& Message) {
    const bool tabs = FGrid && FGrid->Options().Contains(dgTabs);
    // The Tab key has already moved the editor on as a key press; its character is dropped here so
    // that it does not reach the text.
    if (Message.Msg == WM_CHAR && Message.WParam == VK_TAB && tabs) {
        Message.Result = 0;
        return;
    }
    TDBComboBoxEh::Dispatch(Message);
    // Added after the base class has set its answer. Without this flag a dialog would take Tab for
    // moving between controls and FilterEditKeyDown would not see it.
    if (Message.Msg == WM_GETDLGCODE && tabs) Message.Result |= DLGC_WANTTAB;
}

bool TCustomDBGridEh::FilterRowKeyDown(Word& Key, TShiftState Shift) {
    if (Key != VK_UP || !FSTFilter->Visible() || !FDataLink->Active()) return false;
    if (Shift.Contains(ssShift) || Shift.Contains(ssAlt)) return false;
    TDataSet* dataSet = FDataLink->DataSet();
    // Bof() alone is not enough, since a dataset may stand on its first record without the flag
    // being set.
    const bool firstRecord = dataSet->Bof() || dataSet->RecNo() == 1;
    if (!Shift.Contains(ssCtrl) && !firstRecord) return false;
    Integer column = SelectedIndex();
    // With whole rows selected the search begins one before the leftmost scrolled column and steps
    // forward, so that column is tried first.
    if (FOptions.Contains(dgRowSelect)) column = NextFilterColumn(RawToDataColumn(LeftCol()) - 1, 1);
    if (!HasFilterCell(column)) return false;
    StartFilterEdit(column);
    Key = 0;
    return true;
}

// A half-typed condition ("> ") need not read yet: the text is kept as the user goes,
// and a text the parser refuses waits for Enter, which reports it.
void TCustomDBGridEh::StoreTypedFilterText() {
    try {
        ApplyFilterEditText(FFilterCol);
    } catch (const Exception&) {
    }
}

void TCustomDBGridEh::ScrollColumnIntoView(Integer RawCol) {
    // Fixed and frozen columns do not scroll, so there is nothing to do for them or for an index
    // beyond the last column.
    if (RawCol < FixedCols() + FrozenColCount() || RawCol >= ColCount()) return;
    if (RawCol < LeftCol()) {
        WriteLeftCol(RawCol);
        return;
    }
    if (RawCol < LeftCol() + VisibleColCount()) return;
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    // For a column beyond the right edge, the new left column is the one that just brings it fully
    // into view; taking the larger value keeps the grid from scrolling back.
    WriteLeftCol(std::max(LeftCol(), CalcMaxTopLeft(TGridCoord{RawCol, 0}, metrics).X));
}

// In filter edit mode printable characters typed on the grid, the wheel and the focus go
// to the filter editor.
bool TCustomDBGridEh::FilterEditTakesMessage(TMessage& Message) {
    if (!FFilterEditMode || !FFilterEdit || !FFilterEdit->Visible() || !FFilterEdit->HandleAllocated()) return false;
    switch (Message.Msg) {
    case WM_CHAR: {
        const Char ch = static_cast<Char>(Message.WParam);
        // Control characters such as Enter and Escape stay with the grid.
        if (ch < u' ') return false;
        // Starting again on the same cell focuses the editor and selects its text, so the
        // character posted afterwards replaces that text.
        StartFilterEdit(FFilterCol);
        PostMessage(FFilterEdit->Handle(), WM_CHAR, Message.WParam, Message.LParam);
        Message.Result = 0;
        return true;
    }
    case WM_MOUSEWHEEL:
        Message.Result = SendMessage(FFilterEdit->Handle(), Message.Msg, Message.WParam, Message.LParam);
        return true;
    case WM_SETFOCUS:
        // The grid handles the message itself before the focus moves on, so its own state is up to
        // date when the editor takes over.
        TCustomGridEh::Dispatch(Message);
        FocusChanged();
        if (FFilterEdit->CanFocus()) FFilterEdit->SetFocus();
        return true;
    default: return false;
    }
}
