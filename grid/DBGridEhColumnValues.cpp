// What a column's cells show and how user input becomes field values: the column's
// type and edit style, its text, image and check-box state, the characters it
// accepts, stepping to the next value, writing edited values, the cell parameters
// and the row height its text needs.
#include "grid/DBGridEh.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/win/DrawText.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Both memo kinds count, so DisplayText, UpdateDataValues and FieldChangeAllowed agree on which
// fields the grid's DrawMemoText setting applies to.
bool IsMemoTypeEh(TField* Field) { return Field->DataType() == ftMemo || Field->DataType() == ftWideMemo; }

// The numeric kinds a check box reads as 1 and 0.
bool IsCheckNumberTypeEh(TFieldType Type) {
    // CheckboxState and SetCheckboxState both go by this list, so a kind that is read as 1 or 0 is
    // also written as 1 or 0. A kind left out falls back to the key-list texts in both.
    return Type == ftSmallint || Type == ftInteger || Type == ftFloat || Type == ftCurrency || Type == ftBCD ||
           Type == ftFMTBcd;
}

// The numeric kinds that step by a number and give an image index.
bool IsSteppedNumberTypeEh(TFieldType Type) { return Type == ftWord || IsCheckNumberTypeEh(Type); }

// A key-list line is a ';'-separated list of alternatives; an empty line, or a
// line that ends with the separator, also stands for the empty text.
bool ValueInKeyListEntry(const String& Line, const String& Text) {
    // An empty line must be settled here: the loop below would not run for it, and the empty text
    // would be reported as no match.
    if (Line.empty()) return Text.empty();
    if (Line.back() == u';' && Text.empty()) return true;
    // The position counts from 1, and ExtractFieldName moves it past the item it returns, which is
    // what ends the loop. With "Y;Yes" the items tried are "Y" and then "Yes", compared without
    // regard to case.
    Integer pos = 1;
    while (pos <= static_cast<Integer>(Line.size())) {
        const String item = ExtractFieldName(Line, pos);
        if (AnsiCompareText(item, Text) == 0) return true;
    }
    return false;
}

// Of several alternatives on a line, the first is the one written back: "Y;Yes" gives "Y". A line
// past the end of the list gives the empty text instead of an index error.
String FirstKeyListItemEh(TStrings* KeyList, Integer Line) {
    if (Line >= KeyList->Count()) return String();
    Integer pos = 1;
    return ExtractFieldName(KeyList->Strings(Line), pos);
}

// The value as a 32-bit integer when it is a whole number that fits, else Default.
Integer FieldIntegerOrEh(TField* Field, Integer Default) {
    // Null is tested first so that it gives Default, not the 0 a null number commonly reads as.
    // The range is checked while the value is still a Double, because casting one that does not
    // fit is undefined. So 2.5 and 3000000000 both give Default, and so does NaN, which differs
    // from its own floor.
    if (Field->IsNull()) return Default;
    const Double value = Field->AsFloat();
    if (value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0) return Default;
    return static_cast<Integer>(value);
}

// Without a format the field's own display text is used. With one, null gives empty text before
// any conversion, so it is not formatted as zero or as the earliest date.
String FieldTextByDisplayFormatEh(TField* Field, const String& Format) {
    if (Format.empty()) return Field->DisplayText();
    if (Field->IsNull()) return String();
    if (dynamic_cast<TNumericField*>(Field)) return FormatFloat(Format, Field->AsFloat());
    if (dynamic_cast<TDateTimeField*>(Field) || dynamic_cast<TSQLTimeStampField*>(Field)) {
        String text;
        DateTimeToString(text, Format, Field->AsDateTime());
        return text;
    }
    return String();
}

// --- reading back a number its display format wrote ---

// The sections of a number picture (positive;negative;zero), split at ';' outside quotes.
std::vector<String> PictureSectionsEh(const String& Format) {
    // The vector starts with one empty section, so an empty format still yields one. Quoted parts
    // are copied with their quotes, since PictureTextRunsEh has yet to tell them from
    // placeholders. For example 0;-0;"a;b" gives three sections, the last being "a;b" with its
    // quotes.
    std::vector<String> sections(1);
    for (std::size_t i = 0; i < Format.size(); ++i) {
        const Char c = Format[i];
        if (c == u'\'' || c == u'"') {
            const std::size_t close = Format.find(c, i + 1);
            // An unclosed quote runs to the end of the format. The index is then set to the last
            // character copied, because the loop's own increment steps past it.
            const std::size_t end = close == String::npos ? Format.size() : close + 1;
            sections.back() += Format.substr(i, end - i);
            i = end - 1;
        } else if (c == u';' && sections.size() < 3) {
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// A character of a picture written out as it stands that a number's text could not hold:
// not a digit placeholder, separator, sign, bracket or blank.
bool IsPictureTextCharEh(Char C) {
    return std::u16string_view(u"0#.,+-() \t").find(C) == std::u16string_view::npos;
}

// The texts a picture section writes as they stand, in order: quoted texts and runs of
// letters and signs outside quotes (an exponent's E+, E-, e+ or e- is the number's).
std::vector<String> PictureTextRunsEh(const String& Section) {
    // A run grows over neighbouring quoted and unquoted text and ends at any placeholder, sign or
    // blank outside quotes. The section 0.00 "kg" gives the single run kg, and "No "0" pcs" gives
    // No and pcs once trimmed.
    std::vector<String> runs;
    String run;
    auto endRun = [&] {
        if (!run.empty()) runs.push_back(std::move(run));
        // A moved-from string has no promised content, so it is cleared before the next run is
        // collected.
        run.clear();
    };
    for (std::size_t i = 0; i < Section.size(); ++i) {
        const Char c = Section[i];
        if (c == u'\'' || c == u'"') {
            const std::size_t close = Section.find(c, i + 1);
            const std::size_t end = close == String::npos ? Section.size() : close;
            run += Section.substr(i + 1, end - i - 1);
            // The exponent test must come before the text test, as E is otherwise a text
            // character. Skipping the sign as well means 0.00E+00 yields no run, and the E in a
            // cell such as 1.50E+03 is not taken for the picture's text.
            i = end;
        } else if ((c == u'E' || c == u'e') && i + 1 < Section.size() && (Section[i + 1] == u'+' || Section[i + 1] == u'-')) {
            endRun();
            ++i;
        } else if (IsPictureTextCharEh(c)) {
            run += c;
        } else {
            endRun();
        }
    }
    endRun();
    // A run of blanks alone is the same in any text.
    std::erase_if(runs, [](const String& r) { return Trim(r).empty(); });
    // The blanks around a text are dropped, so a run is still found when the cell has lost its
    // outer blanks. Runs of blanks alone were removed above, so no run is empty here.
    for (String& r : runs) r = Trim(r);
    return runs;
}

// Takes Runs out of Text, each found after the one before; false when one is missing.
bool TakeRunsOutEh(String& Text, const std::vector<String>& Runs) {
    // The search works on a copy, and Text is replaced only once every run was found, so a failed
    // section leaves it untouched. After an erase, the text that followed the run starts at the
    // same index, so the next search goes on from there and keeps the order.
    std::size_t from = 0;
    String rest = Text;
    for (const String& run : Runs) {
        const std::size_t at = rest.find(run, from);
        if (at == String::npos) return false;
        rest.erase(at, run.size());
        from = at;
    }
    Text = std::move(rest);
    return true;
}

// Carries the result of WithoutPictureTextEh to GetAcceptableCellText, which needs the section as
// well as the text. Sections count from 0, so 1 is the negative one and 2 the zero one.
struct TNumberTextEh {
    String Text;          // the cell text without the picture's own texts
    Integer Section = -1;  // the section that wrote it; -1: none told (a plain number)
};

// The cell text without the texts of the picture section that wrote it: the section whose
// texts all appear in order in the cell and take away the most of it (the first on a tie).
// A section without texts of its own tells nothing, so a typed plain number keeps its sign.
TNumberTextEh WithoutPictureTextEh(const String& CellText, const String& Format) {
    // With the picture 0.00 "CR";0.00 "DR" and the cell 5.00 DR, section 0 fails because CR is
    // missing. Section 1 takes out two characters, so the result is "5.00 " with Section 1, and
    // the caller makes the number negative. If no section matches, the cell text comes back whole
    // with Section -1.
    TNumberTextEh best{CellText, -1};
    std::size_t bestTaken = 0;
    const std::vector<String> sections = PictureSectionsEh(Format);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::vector<String> runs = PictureTextRunsEh(sections[i]);
        String text = CellText;
        if (runs.empty() || !TakeRunsOutEh(text, runs)) continue;
        const std::size_t taken = CellText.size() - text.size();
        if (taken > bestTaken) {
            best = {text, static_cast<Integer>(i)};
            bestTaken = taken;
        }
    }
    return best;
}

// Wraps a step through a list of Count lines from Index (-1: not in the list).
Integer NextListIndexEh(Integer Index, Integer Count, bool Forward) {
    // Count must be above zero, since a backward step through an empty list would give -1. For
    // three lines, forward goes 0, 1, 2, 0 and backward 2, 1, 0, 2. From -1, forward starts at the
    // first line and backward at the last.
    if (Forward) return Index < 0 || Index >= Count - 1 ? 0 : Index + 1;
    return Index <= 0 ? Count - 1 : Index - 1;
}

}  // namespace

// --- TColumnDropDownBoxEh -------------------------------------------------------------------

TColumnDropDownBoxEh::TColumnDropDownBoxEh(TColumnEh* Owner)
    : FOwner(Owner), FSpecRow(std::make_unique<TSpecRowEh>(this)) {}

TColumnDropDownBoxEh::~TColumnDropDownBoxEh() = default;

TPersistent* TColumnDropDownBoxEh::GetOwner() { return FOwner; }

// The owner is told after the new source is stored, and only when it really changed. Assign goes
// through this setter for that reason and does not set the field directly.
void TColumnDropDownBoxEh::SetListSource(TDataSource* Value) {
    if (FListSource == Value) return;
    FListSource = Value;
    if (IDropDownBoxOwnerEh* owner = OwnerInterface()) owner->DropDownBoxFreeNotification(Value);
}

void TColumnDropDownBoxEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnDropDownBoxEh*>(Source);
    // A source of another type is left to the base class, and nothing of this box has changed by
    // then.
    if (!src) return TPersistent::Assign(Source);
    FAlign = src->Align();
    FAutoDrop = src->AutoDrop();
    FAutoFitColWidths = src->AutoFitColWidths();
    // Only lookup grids already made are copied or cleared: copying makes none for nothing.
    if (src->LookupGridMade()) SetColumnDefValues(src->ColumnDefValues());
    // When the source has no stored columns, this box's own are cleared, but only if its lookup
    // grid exists already, because Columns() would otherwise create one just to empty it.
    if (src->ColumnsStored()) {
        SetColumns(src->Columns());
    } else if (LookupGridMade()) {
        Columns()->Clear();
    }
    if (src->OwnerInterface()) SetOptions(src->Options());
    FRows = src->Rows();
    FWidth = src->Width();
    FSizable = src->Sizable();
    FShowTitles = src->ShowTitles();
    FUseMultiTitle = src->UseMultiTitle();
    SetListSource(src->ListSource());
}

// --- column properties of this topic --------------------------------------------------------

void TColumnEh::SetDropDownBox(TColumnDropDownBoxEh* Value) { FDropDownBox->Assign(Value); }

void TColumnEh::SetOnGetCellParams(TColCellParamsEventEh Value) {
    FOnGetCellParams = std::move(Value);
    InvalidateGrid();
}

void TColumnEh::SetOnCheckDrawRequiredState(TColCheckDrawRequiredStateEventEh Value) {
    FOnCheckDrawRequiredState = std::move(Value);
    InvalidateGrid();
}

// This default follows the column's type, so it changes when pick lists, key lists, images or the
// check-box setting do. Columns shown as an image or a check box are not edited as text.
bool TColumnEh::DefaultTextEditing() {
    const TColumnEhType type = GetColumnType();
    return type != ctKeyImageList && type != ctCheckboxes;
}

void TColumnEh::SetTextEditing(bool Value) {
    TCustomDBGridEh* grid = Grid();
    const bool loading = grid && grid->ComponentState().Contains(csLoading);
    // A value equal to the default is not stored, so the column goes on following its type. Once a
    // value has been assigned, each later one is stored, even if it matches the default. During
    // loading it is stored too, since the default depends on lists and images that may not be in
    // place yet.
    if (FAssignedValues.Contains(cvTextEditing) || Value != DefaultTextEditing() || loading) {
        FTextEditing = Value;
        FAssignedValues.Include(cvTextEditing);
    }
    Changed(false);
}

// --- type and edit style --------------------------------------------------------------------

TColumnEhType TColumnEh::GetColumnType() {
    // The order of tests decides where settings overlap. Check boxes win over all else, and a
    // lookup field stays one even with a pick list. A pick list without keys wins over an image
    // list. Keys with picks give ctKeyImageList when images are shown without text, else
    // ctKeyPickList. ctKeyImageList does not promise a key list, so callers check its count.
    if (Checkboxes()) return ctCheckboxes;
    TField* field = Field();
    TCustomDBGridEh* grid = Grid();
    if (auto* blob = dynamic_cast<TBlobField*>(field); blob && blob->BlobType() == ftGraphic && grid &&
                                                      grid->DrawGraphicData())
        return ctGraphicData;
    if (field && field->FieldKind() == fkLookup) return ctLookupField;
    const bool hasPicks = PickList()->Count() > 0;
    const bool hasKeys = KeyList()->Count() > 0;
    if (hasPicks && !hasKeys) return ctPickList;
    if (ImageList() && !FShowImageAndText) return ctKeyImageList;
    if (hasKeys && hasPicks) return ctKeyPickList;
    return ctCommon;
}

TEditStyle TColumnEh::GetEditStyle() {
    // An explicit button style wins without a look at the field or read-only state. Only cbsAuto
    // goes on to the tests below.
    switch (FButtonStyle) {
    case cbsEllipsis: return esEllipsis;
    case cbsUpDown: return esUpDown;
    case cbsDropDown: return esDropDown;
    case cbsNone: return esSimple;
    case cbsAuto: break;
    }
    TField* field = Field();
    if (!field) return esSimple;
    TCustomDBGridEh* grid = Grid();
    // A lookup field is changed through its key fields, so they decide whether the list can open.
    // At design time their writability is not asked.
    if (field->FieldKind() == fkLookup) {
        std::vector<TField*> keys;
        GetFieldsListByNames(&keys, field->DataSet(), grid, field->KeyFields());
        const bool designing = grid && grid->ComponentState().Contains(csDesigning);
        const bool keysWritable =
            designing || std::all_of(keys.begin(), keys.end(), [](TField* key) { return key->CanModify(); });
        // Only a read-only setting assigned to the column itself counts here, while the pick-list
        // and date branches ask ReadOnly().
        const bool ownReadOnly = FAssignedValues.Contains(cvReadOnly) && FReadonly;
        const bool gridWritable =
            grid && !grid->ReadOnly() && grid->DataLink()->Active() && !grid->DataLink()->ReadOnly();
        // The test for an empty key list is needed because all_of is true for no keys at all.
        return keysWritable && !keys.empty() && !ownReadOnly && gridWritable ? esDataList : esSimple;
    }
    if (PickList()->Count() > 0 && !ReadOnly()) return esPickList;
    const TFieldType type = field->DataType();
    if (type == ftDate || type == ftDateTime || type == ftTimeStamp) return ReadOnly() ? esSimple : esDateCalendar;
    return esSimple;
}

Integer TColumnEh::EditButtonsWidth() {
    TCustomDBGridEh* grid = Grid();
    const bool flat = grid && grid->Flat();
    const Integer standard = flat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    // A flat grid adds one pixel per button. With a flat button width of 17, an edit-style button
    // and one visible button of width 20 give 18 + 21 = 39. Hidden buttons add nothing, and a
    // button without a width of its own takes the standard one.
    Integer width = GetEditStyle() != esSimple ? standard + (flat ? 1 : 0) : 0;
    for (Integer i = 0; i < FEditButtons->Count(); ++i) {
        TEditButtonEh* button = FEditButtons->Items(i);
        if (!button->Visible()) continue;
        width += button->Width() > 0 ? button->Width() : standard;
        if (flat) ++width;
    }
    return width;
}

// --- shown text, image and check box --------------------------------------------------------

String TColumnEh::DisplayText() {
    TField* field = Field();
    if (!field || GetColumnType() == ctKeyImageList) return String();
    TStrings* keys = KeyList();
    if (keys->Count() > 0) {
        const Integer picks = PickList()->Count();
        // The key's line number picks the text on the same line of the pick list. With keys A, B,
        // C and picks One, Two, the value C has index 2 but no pick, so the not-in-list text is
        // used if its index is valid, else the cell is empty.
        const Integer index = keys->IndexOf(field->Text());
        if (index >= 0 && index < picks) return PickList()->Strings(index);
        if (FNotInKeyListIndex >= 0 && FNotInKeyListIndex < picks) return PickList()->Strings(FNotInKeyListIndex);
        return String();
    }
    TCustomDBGridEh* grid = Grid();
    if (grid && grid->DrawMemoText() && IsMemoTypeEh(field)) return field->AsString();
    if (GetColumnType() == ctLookupField && FDropDownSpecRow->Visible()) {
        TDataSet* lookup = field->LookupDataSet();
        // The special row's text stands in for the field's in two cases: the key values equal the
        // row's value, or the row is set to show for unlisted values and the lookup set is absent
        // or closed or the field is null.
        const bool missing = !lookup || !lookup->Active() || field->IsNull();
        const Variant keyValues = field->DataSet()->FieldValues(field->KeyFields());
        if (VariantsEqualEh(keyValues, FDropDownSpecRow->Value()) ||
            (FDropDownSpecRow->ShowIfNotInKeyList() && missing))
            return FDropDownSpecRow->CellText(0);
    }
    return FieldTextByDisplayFormatEh(field, FDisplayFormat);
}

Integer TColumnEh::GetImageIndex() {
    TField* field = Field();
    if (!field) return -1;
    Integer index = -1;
    if (KeyList()->Count() > 0)
        index = KeyList()->IndexOf(field->Text());
    else if (PickList()->Count() > 0)
        index = PickList()->IndexOf(field->Text());
    else if (IsSteppedNumberTypeEh(field->DataType()))
        index = FieldIntegerOrEh(field, -1);
    // The value -1 doubles as "no image", so an unlisted key, a null, a fraction and a number
    // field holding -1 all give FNotInKeyListIndex.
    return index == -1 ? FNotInKeyListIndex : index;
}

TCheckBoxState TColumnEh::CheckboxState() {
    TField* field = Field();
    if (!field) return cbUnchecked;
    TStrings* keys = KeyList();
    // Once a key list is set, even Boolean and number fields are judged by their text against its
    // lines. Without one, null is grayed, and for numbers only 1 is checked, so 0 and 2 are both
    // unchecked.
    if (keys->Count() == 0) {
        if (field->DataType() == ftBoolean) {
            if (field->IsNull()) return cbGrayed;
            return field->AsBoolean() ? cbChecked : cbUnchecked;
        }
        if (IsCheckNumberTypeEh(field->DataType())) {
            if (field->IsNull()) return cbGrayed;
            return field->AsFloat() == 1 ? cbChecked : cbUnchecked;
        }
    }
    const String text = field->Text();
    if (keys->Count() > 0 && ValueInKeyListEntry(keys->Strings(0), text)) return cbChecked;
    if (keys->Count() >= 2 && ValueInKeyListEntry(keys->Strings(1), text)) return cbUnchecked;
    return cbGrayed;
}

void TColumnEh::SetCheckboxState(TCheckBoxState Value) {
    TField* field = Field();
    if (!field) return;
    // Grayed is written as null, with the use-text flag off so that UpdateDataValues writes the
    // null and not the empty text.
    if (Value == cbGrayed) return UpdateDataValues(String(), Null(), false);
    const bool checked = Value == cbChecked;
    if (field->DataType() == ftBoolean) return UpdateDataValues(String(), Variant(checked), false);
    if (IsCheckNumberTypeEh(field->DataType())) return UpdateDataValues(String(), Variant(checked ? 1 : 0), false);
    const String text = FirstKeyListItemEh(KeyList(), checked ? 0 : 1);
    UpdateDataValues(text, Variant(text), true);
}

// --- typed input ----------------------------------------------------------------------------

bool TColumnEh::CanEditAcceptKey(Char Key) {
    TField* field = Field();
    // Without a field, typing makes sense only if a handler takes the text, as UpdateDataValues
    // calls it before it looks for a field.
    if (!field) return static_cast<bool>(FOnUpdateData);
    // With a key list the typed text need not be in the field's own characters, so none is refused
    // here.
    if (KeyList()->Count() > 0) return true;
    return field->IsValidChar(Key);
}

String TColumnEh::GetAcceptableEditText(const String& InputEditText) {
    String result;
    for (Char c : InputEditText)
        if (CanEditAcceptKey(c)) result += c;
    return result;
}

String TColumnEh::GetAcceptableCellText(const String& CellText) {
    TField* field = Field();
    auto* numeric = dynamic_cast<TNumericField*>(field);
    if (!numeric) return GetAcceptableEditText(CellText);
    // The picture that wrote the cell: the column's own, else the field's.
    const String& picture = FDisplayFormat.empty() ? numeric->DisplayFormat() : FDisplayFormat;
    // The picture's texts go before the character filter. Filtering first would strip the letters
    // that tell which section wrote the cell, and with them the sign.
    const TNumberTextEh number = WithoutPictureTextEh(CellText, picture);
    String accepted = GetAcceptableEditText(number.Text);
    const bool hasDigit = std::any_of(accepted.begin(), accepted.end(), [](Char c) { return c >= u'0' && c <= u'9'; });
    // This comes before the test for empty text, since a zero text usually leaves nothing. With
    // the picture 0;-0;"nil", the cell nil has its only run taken out and is read as 0.
    if (number.Section == 2 && !hasDigit) return u"0";  // the zero section's own text
    if (accepted.empty()) return accepted;
    const String trimmed = Trim(number.Text);
    const bool inParentheses = trimmed.size() >= 2 && trimmed.front() == u'(' && trimmed.back() == u')';
    // A trailing minus is moved to the front, so 5- becomes -5. A lone minus is left as it is,
    // which also keeps the text from being empty when its first character is read below.
    const bool minusAfter = accepted.back() == u'-' && accepted.size() > 1;
    if (minusAfter) accepted.pop_back();
    // The negative section writes the value's size only: its text tells the sign.
    const bool negative = inParentheses || minusAfter || number.Section == 1;
    // The check for a leading minus keeps a number that already carries its sign from getting a
    // second one.
    if (negative && accepted.front() != u'-') accepted.insert(accepted.begin(), u'-');
    return accepted;
}

// Only answers the question and does not start an edit. CanModify passes true, so a memo shown as
// text counts as writable, while stepping passes false.
bool TColumnEh::FieldChangeAllowed(bool MemoCounts) {
    TCustomDBGridEh* grid = Grid();
    bool allowed = !grid || (!grid->ReadOnly() && grid->DataLink()->Active() && !grid->DataLink()->ReadOnly());
    allowed = allowed && !ReadOnly();
    TField* field = Field();
    if (!field || !allowed) return false;
    TField* edited = field;
    if (field->FieldKind() == fkLookup) {
        std::vector<TField*> keys;
        GetFieldsListByNames(&keys, field->DataSet(), grid, field->KeyFields());
        if (keys.empty() || !std::all_of(keys.begin(), keys.end(), [](TField* key) { return key->CanModify(); }))
            return false;
        // The first key field stands in for the lookup field from here on, because the keys are
        // what a change writes to.
        edited = keys.front();
    }
    const bool memoShown = MemoCounts && grid && grid->DrawMemoText() && IsMemoTypeEh(edited);
    // A blob field is writable only if it has a set-text handler or is a memo the grid shows as
    // text and the caller counts.
    const bool blobWritable = !edited->IsBlob() || static_cast<bool>(edited->OnSetText()) || memoShown;
    return edited->CanModify() && blobWritable && (!grid || grid->OperationsAllowEdit());
}

bool TColumnEh::CanModify(bool TryEdit) {
    bool answer = FieldChangeAllowed(true);
    TCustomDBGridEh* grid = Grid();
    if (TryEdit && answer && grid) {
        // Asking for edit mode may not succeed, so the answer is taken from Editing() afterwards,
        // and the link is marked modified only then. With TryEdit false the data set's state is
        // left alone.
        grid->DataLink()->Edit();
        answer = grid->DataLink()->Editing();
        if (answer) grid->DataLink()->Modified();
    }
    return answer;
}

// --- stepping and writing values ------------------------------------------------------------

TDataSet* TColumnEh::LookupListDataSet() {
    if (FDropDownBox->ListSource() && FDropDownBox->ListSource()->DataSet())
        return FDropDownBox->ListSource()->DataSet();
    TField* field = Field();
    return field ? field->LookupDataSet() : nullptr;
}

void TColumnEh::SetNextFieldValue(Extended Step) {
    TField* field = Field();
    if (!field) return;
    TCustomDBGridEh* grid = Grid();
    if (!FieldChangeAllowed(false)) return;
    if (grid) {
        // Edit mode must be reached before any branch below writes to the field, and a refusal
        // ends the step with nothing changed.
        grid->DataLink()->Edit();
        if (!grid->DataLink()->Editing()) return;
        grid->DataLink()->Modified();
    }
    // An open editor may hold text not yet in the field. That text is what the update handler and
    // the recent-values list get when a value is written.
    const String currentText = grid && grid->EditorVisible() ? grid->InplaceEditor()->Text() : field->Text();
    const bool forward = Step > 0;
    switch (GetColumnType()) {
    case ctCheckboxes:
        // The direction does not matter for two states, and a grayed box becomes checked.
        SetCheckboxState(CheckboxState() == cbChecked ? cbUnchecked : cbChecked);
        return;
    case ctKeyPickList:
    case ctKeyImageList: {
        TStrings* keys = KeyList();
        if (keys->Count() == 0) return;
        const Integer next = NextListIndexEh(keys->IndexOf(field->Text()), keys->Count(), forward);
        UpdateDataValues(currentText, Variant(keys->Strings(next)), false);
        return;
    }
    case ctPickList: {
        TStrings* picks = PickList();
        const Integer index = picks->IndexOf(field->Text());
        const Integer next = NextListIndexEh(index, picks->Count(), forward);
        const bool wraps = forward ? (index < 0 || index >= picks->Count() - 1) : index <= 0;
        if (wraps)
            field->SetText(picks->Strings(next));
        else
            UpdateDataValues(picks->Strings(next), Variant(picks->Strings(next)), true);
        return;
    }
    case ctLookupField:
        if (TDataSet* list = LookupListDataSet()) StepLookupList(list, currentText, forward);
        return;
    default: break;
    }
    if (!IsSteppedNumberTypeEh(field->DataType())) return;
    const Variant old = field->AsVariant();
    // A null field starts from -Step, so the first step in either direction lands on 0. For Step 1
    // that is -1 + 1.
    const Extended base = field->IsNull() ? -Step : static_cast<Extended>(field->AsFloat());
    try {
        UpdateDataValues(currentText, Variant(static_cast<Double>(base + Step)), false);
    } catch (const EDatabaseError&) {
        // The field keeps the value it had; the caller hears why the step failed.
        if (!VarSameValue(field->AsVariant(), old)) field->SetAsVariant(old);
        throw;
    }
}

// The lookup list moves to the record after (or before) the one the key fields
// name, wrapping at both ends; its key values and result text are written.
void TColumnEh::StepLookupList(TDataSet* List, const String& CurrentText, bool Forward) {
    TField* field = Field();
    std::vector<TField*> keys;
    GetFieldsListByNames(&keys, field->DataSet(), Grid(), field->KeyFields());
    // The list's own cursor does the stepping, so the list must first stand on the current key's
    // record. A null first key, or keys not found in the list, start at the first record whatever
    // the direction.
    if (keys.empty() || keys.front()->IsNull()) {
        List->First();
    } else if (!List->Locate(field->LookupKeyFields(), field->DataSet()->FieldValues(field->KeyFields()), {})) {
        List->First();
    } else if (!Forward) {
        if (List->Bof()) {
            List->Last();
        } else {
            List->Prior();
            // The end is tested again after the move, because a data set reports it once a move
            // has run past the last record on that side. With records A, B, C, stepping back from
            // A therefore gives C, and forward from C gives A.
            if (List->Bof()) List->Last();
        }
    } else {
        if (List->Eof()) {
            List->First();
        } else {
            List->Next();
            if (List->Eof()) List->First();
        }
    }
    UpdateDataValues(CurrentText, List->FieldValues(field->LookupKeyFields()), false);
    field->SetText(List->FieldByName(field->LookupResultField())->Text());
}

void TColumnEh::UpdateDataValues(const String& Text, const Variant& Value, bool UseText) {
    TCustomDBGridEh* grid = Grid();
    if (!grid) return;
    String text = Text;
    Variant value = Value;
    bool useText = UseText;
    bool handled = false;
    // The handler gets local copies it may change: the text, the value, which of the two is
    // written, and whether it has done the write itself. It runs before the field is fetched, so a
    // column without a field still raises it. A handled update skips the recent-values list too.
    if (FOnUpdateData) FOnUpdateData(this, text, value, useText, handled);
    TField* field = Field();
    if (handled || !field) return;
    if (useText) {
        // A memo shown as text is read with AsString in DisplayText, so it is written back the
        // same way.
        if (IsMemoTypeEh(field) && grid->DrawMemoText())
            field->SetAsString(text);
        else
            field->SetText(text);
    } else if (field->FieldKind() == fkLookup && !field->KeyFields().empty()) {
        // A lookup field's value is that of its key fields, so it is written to them, in the order
        // KeyFields names them.
        SetDataSetFieldValues(field->DataSet(), field->KeyFields(), value);
    } else {
        field->SetAsVariant(value);
    }
    if (FMRUList->Active() && FMRUList->AutoAdd() && grid->EditorVisible()) FMRUList->Add(text);
}

// --- cell parameters ------------------------------------------------------------------------

void TColumnEh::FillColCellParams(TColCellParamsEh* Params) {
    // Row and column are -1 because no particular cell is meant yet. Every value set here is the
    // column's default, which the handler called by GetColCellParams may then replace.
    Params->Row = -1;
    Params->Col = -1;
    Params->State = TGridDrawState();
    Params->Font = Grid() ? Grid()->DummiFont() : Font();
    Params->Background = Color();
    Params->Alignment = Alignment();
    Params->ImageIndex = GetImageIndex();
    Params->Text = DisplayText();
    Params->CheckboxState = CheckboxState();
    Params->ReadOnly = ReadOnly();
    Params->TextEditing = TextEditing();
    Params->BlankCell = false;
}

void TColumnEh::GetColCellParams(bool EditMode, TColCellParamsEh* Params) {
    if (FOnGetCellParams) FOnGetCellParams(this, EditMode, Params);
}

bool TColumnEh::CellTextEditing() {
    TColCellParamsEh* params = DBGridEhSharedCellParams();
    if (!params) return TextEditing();
    // The record is shared, so it is filled afresh before the handler sees it, and it holds this
    // column's values afterwards. Without a shared record the handler is not asked and the
    // column's own setting is the answer.
    FillColCellParams(params);
    GetColCellParams(false, params);
    return params->TextEditing;
}

// --- row height -----------------------------------------------------------------------------

Integer TColumnEh::CalcRowHeight() {
    TCustomDBGridEh* grid = Grid();
    const Integer standard = grid ? grid->DefaultRowHeight() : 0;
    if (!grid || !grid->OptionsEh().Contains(dghAutoFitRowHeight)) return standard;
    TField* field = Field();
    if (GetColumnType() == ctGraphicData && field) return GraphicRowHeight(field);
    // The text gets what the margins, buttons and image leave. A width of 100 with 18 pixels of
    // buttons and a 16-pixel image leaves 100 - 4 - 18 - 20 = 58. The rectangle below clamps this
    // at 0 for very narrow columns.
    Integer freeWidth = Width() - 4;
    if (AlwaysShowEditButton()) freeWidth -= EditButtonsWidth();
    if (FShowImageAndText && ImageList()) freeWidth -= ImageList()->Width() + 4;
    TGridFontDCEh dc(grid, Font());
    TRect r{0, 0, std::max(0, freeWidth), standard};
    const String text = DisplayText();
    // DT_CALCRECT measures without drawing and sets the rectangle's height. Wrapping is asked for
    // only with WordWrap, and then the free width decides the number of lines.
    UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    if (WordWrap()) flags |= DT_WORDBREAK;
    DrawText(dc.DC(), text.c_str(), static_cast<int>(text.size()), &r, flags);
    const Integer measured = r.Height();
    if (measured <= standard) return measured;
    const Integer lines = grid->Options().Contains(dgRowLines) ? grid->GridLineWidth() : 0;
    // Text taller than the default row gets padding and the row line on top. A measured height of
    // 40 in a grid that is not flat, with one-pixel lines, gives 40 + 3 + 1 = 44.
    return measured + (grid->Flat() ? 1 : 3) + lines;
}

// A picture wider than the column is scaled down to its width.
Integer TColumnEh::GraphicRowHeight(TField* Field) {
    TPicture picture;
    TMemoryStream stream;
    // The cast relies on the caller having seen ctGraphicData, which GetColumnType returns only
    // for a TBlobField.
    static_cast<TBlobField*>(Field)->SaveToStream(&stream);
    // Saving leaves the stream at its end, so it is rewound before the picture is loaded. An empty
    // blob is not loaded at all.
    stream.SetPosition(0);
    if (stream.Size() > 0) picture.LoadFromStream(&stream);
    const Integer w = picture.Width();
    const Integer h = picture.Height();
    // A 200 by 100 picture in a column 50 wide gives 100 * 50 / 200 = 25. The product is worked
    // out in double, so large pictures do not overflow an integer, and the test for w above 0
    // guards the division.
    if (w > Width() && w > 0) return static_cast<Integer>(std::nearbyint(static_cast<double>(h) * Width() / w));
    return h;
}

bool TColumnEh::CurLineWordWrap(Integer RowHeight) {
    TCustomDBGridEh* grid = Grid();
    TGridFontDCEh dc(grid, Font());
    const TEXTMETRIC tm = dc.Metrics();
    const Integer interlinear = grid ? grid->Interlinear() : 4;
    // The row must be strictly taller than one line with its spacing. With an interlinear of 4, no
    // external leading, a height of 16 and an internal leading of 3, the sum is 23, so a row of 24
    // wraps and one of 23 does not.
    return interlinear + tm.tmExternalLeading + tm.tmHeight + tm.tmInternalLeading < RowHeight;
}

// --- the grid's side ------------------------------------------------------------------------

bool TCustomDBGridEh::OperationsAllowEdit() {
    if (!FDataLink->Active()) return false;
    TDataSet* dataSet = FDataLink->DataSet();
    // A record being inserted may be edited even where updates are not allowed, or it could never
    // be filled in.
    const bool inserting = dataSet->State() == dsInsert;
    if (!FAllowedOperations.Contains(alopUpdateEh) && !inserting) return false;
    // Standing at or past the record count means there is no existing record there, as in an empty
    // set where 0 >= 0. Editing would then create one, so inserting or appending must be allowed.
    const bool onAppendPosition = FDataLink->ActiveRecord() >= FDataLink->RecordCount();
    return !onAppendPosition || FAllowedOperations.Contains(alopInsertEh) ||
           FAllowedOperations.Contains(alopAppendEh);
}

// The editor pointer can be null, which counts as not visible, so callers may use InplaceEditor()
// once this is true.
bool TCustomDBGridEh::EditorVisible() { return InplaceEditor() && InplaceEditor()->Visible(); }

void TCustomDBGridEh::SetDrawGraphicData(bool Value) {
    // Setting the same value again returns early and spares a repaint. A real change alters what
    // GetColumnType gives for graphic fields, so the grid is redrawn.
    if (FDrawGraphicData == Value) return;
    FDrawGraphicData = Value;
    Invalidate();
}
