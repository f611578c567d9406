// Column footers: what each footer row shows (a sum, an average or a count kept by the
// grid's sum list, a field of the current record, a fixed text), its text as
// formatted for the field, and the grid's painting of footer cells.
#include "grid/DBGridEh.h"

#include "grid/GridRoutinesEh.h"
#include "grid/SumTotalEh.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>

namespace {

// Tells GetFooterValue which totals to show as whole numbers. A type that is neither here nor
// among the float and BCD types shows "0".
bool IsIntegerFooterTypeEh(TFieldType Type) {
    return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftAutoInc || Type == ftLargeint ||
           Type == ftShortint || Type == ftByte || Type == ftLongWord;
}

// The plain float text of a summary, in currency form with the locale's decimals for
// a currency field.
String FooterFloatTextEh(double Value, bool AsCurrency, Integer Precision) {
    // Precision counts significant digits; the last argument gives the decimals of the currency
    // form.
    if (AsCurrency) return FloatToStrF(Value, ffCurrency, Precision, FormatSettings().CurrencyDecimals);
    return FloatToStrF(Value, ffGeneral, Precision, 0);
}

}  // namespace

// --- TColumnFooterEh ------------------------------------------------------------------------

TColumnFooterEh::TColumnFooterEh(TCollection* Collection) : TCollectionItem(Collection) {
    // Without a footer collection FColumn stays null, and CreateApart fills it in afterwards.
    if (auto* footers = dynamic_cast<TColumnFootersEh*>(Collection)) FColumn = footers->Column();
    FFont = std::make_unique<TFont>();
    // Copied before the change handler is attached, so the starting font does not count as
    // assigned. FColumn has to be set by now, because DefaultFont looks for the grid through it.
    FFont->Assign(DefaultFont());
    FFont->SetOnChange([this](TObject*) {
        // Assigning a default font fires this event too; without the flag, merely following the
        // default would mark the font as assigned.
        if (FFontSilent) return;
        FFontAssigned = true;
        if (TCustomDBGridEh* grid = Grid()) grid->AutoFitIfNeeded();
    });
    if (Collection) Repaint();
}

// Makes a footer outside any collection. The constructor ran without a column and could not reach
// the grid's font, so the default is copied again once the column is known, silently, to keep it
// unassigned.
std::unique_ptr<TColumnFooterEh> TColumnFooterEh::CreateApart(TColumnEh* Column) {
    auto footer = std::make_unique<TColumnFooterEh>(nullptr);
    footer->FColumn = Column;
    footer->FFontSilent = true;
    footer->FFont->Assign(footer->DefaultFont());
    footer->FFontSilent = false;
    return footer;
}

TColumnFooterEh::~TColumnFooterEh() {
    FreeDBSum();
    if (Collection()) Repaint();
}

TCustomDBGridEh* TColumnFooterEh::Grid() const { return FColumn ? FColumn->Grid() : nullptr; }

void TColumnFooterEh::Repaint() {
    if (TCustomDBGridEh* grid = Grid()) grid->InvalidateFooter();
}

// The entry made by EnsureSumValue belongs to this footer. Clearing the pointer lets a later
// EnsureSumValue make a new one and SumValue see that there is none.
void TColumnFooterEh::FreeDBSum() {
    delete FDBSum;
    FDBSum = nullptr;
}

TAlignment TColumnFooterEh::DefaultAlignment() {
    TField* field = FColumn ? FColumn->Field() : nullptr;
    return field ? field->Alignment() : taLeftJustify;
}

TColor TColumnFooterEh::DefaultColor() {
    TCustomDBGridEh* grid = Grid();
    return grid ? grid->FooterColor() : clWindow;
}

// Falls back from the grid's footer font to the column's font and then to the footer's own, so
// there is a font to copy even without a column.
TFont* TColumnFooterEh::DefaultFont() {
    if (TCustomDBGridEh* grid = Grid()) return grid->FooterFont();
    return FColumn ? FColumn->Font() : FFont.get();
}

TAlignment TColumnFooterEh::Alignment() { return FAlignmentAssigned ? FAlignment : DefaultAlignment(); }

void TColumnFooterEh::SetAlignment(TAlignment Value) {
    // Both tests are needed: setting a value equal to the current default must still mark it as
    // assigned, so that it stays when the default changes.
    if (FAlignmentAssigned && FAlignment == Value) return;
    FAlignment = Value;
    FAlignmentAssigned = true;
    Repaint();
}

TColor TColumnFooterEh::Color() { return FColorAssigned ? FColor : DefaultColor(); }

void TColumnFooterEh::SetColor(TColor Value) {
    if (FColorAssigned && FColor == Value) return;
    FColor = Value;
    FColorAssigned = true;
    Repaint();
}

// The own font unless assigned follows the default one.
TFont* TColumnFooterEh::Font() {
    if (!FFontAssigned) {
        // The copy is refreshed at each call, so a new default shows at the next paint. A caller
        // that changes the returned font marks it as assigned through the change event, and the
        // refreshing stops.
        FFontSilent = true;
        FFont->Assign(DefaultFont());
        FFontSilent = false;
    }
    return FFont.get();
}

void TColumnFooterEh::SetDisplayFormat(const String& Value) {
    if (FDisplayFormat == Value) return;
    FDisplayFormat = Value;
    Repaint();
}

void TColumnFooterEh::SetEndEllipsis(bool Value) {
    FEndEllipsis = Value;
    Repaint();
}

void TColumnFooterEh::SetWordWrap(bool Value) {
    FWordWrap = Value;
    Repaint();
}

void TColumnFooterEh::SetValue(const String& Value) {
    FValue = Value;
    Repaint();
}

void TColumnFooterEh::SetFieldName(const String& Value) {
    FFieldName = Value;
    // The field name is part of what identifies a sum entry, so the column's entries are brought
    // in line before the repaint.
    if (FColumn) FColumn->EnsureFooterSumValues();
    Repaint();
}

void TColumnFooterEh::SetValueType(TFooterValueType Value) {
    if (FValueType == Value) return;
    FValueType = Value;
    if (FColumn) FColumn->EnsureFooterSumValues();
    Repaint();
}

bool TColumnFooterEh::DefaultToolTips() {
    TCustomDBGridEh* grid = Grid();
    return grid && grid->ColumnDefValues()->Footer()->ToolTips();
}

bool TColumnFooterEh::ToolTips() { return FToolTipsAssigned ? FToolTips : DefaultToolTips(); }

void TColumnFooterEh::SetToolTips(bool Value) {
    if (FToolTipsAssigned && FToolTips == Value) return;
    FToolTips = Value;
    FToolTipsAssigned = true;
    Repaint();
}

// Only assigned properties are passed on, so the others keep following this footer's own defaults.
// Value type and field name each bring the sum entry up to date, so it may be made twice on the
// way but ends up matching both.
void TColumnFooterEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnFooterEh*>(Source);
    if (!src) return TCollectionItem::Assign(Source);
    if (src->AlignmentAssigned()) SetAlignment(src->Alignment());
    if (src->ColorAssigned()) SetColor(src->Color());
    if (src->FontAssigned()) SetFont(src->Font());
    SetEndEllipsis(src->EndEllipsis());
    SetValueType(src->ValueType());
    SetFieldName(src->FieldName());
    SetValue(src->Value());
    SetWordWrap(src->WordWrap());
    SetDisplayFormat(src->DisplayFormat());
    if (src->ToolTipsAssigned()) SetToolTips(src->ToolTips());
}

void TColumnFooterEh::RestoreDefaults() {
    // Remembered before the flags are cleared. The font is reset silently, so its change event
    // won't refit the rows, and that is done by hand below if the font had been assigned.
    const bool hadFont = FFontAssigned;
    FAlignmentAssigned = FColorAssigned = FFontAssigned = FToolTipsAssigned = false;
    FFontSilent = true;
    FFont->Assign(DefaultFont());
    FFontSilent = false;
    if (hadFont) {
        if (TCustomDBGridEh* grid = Grid()) grid->AutoFitIfNeeded();
    }
    Repaint();
}

// Brings the footer's entry in the grid's sum list in line with its value type and field: keeps
// one that fits, replaces one that differs, and frees it when the type needs no sum. Without a
// grid nothing changes.
void TColumnFooterEh::EnsureSumValue() {
    TCustomDBGridEh* grid = Grid();
    if (!grid) return;
    TGroupOperation operation = goSum;
    String fieldName;
    switch (FValueType) {
    case fvtSum:
    case fvtAvg:
        operation = FValueType == fvtSum ? goSum : goAvg;
        // An empty name means the column's own field. GetFooterValue applies the same rule when it
        // looks the entry up; if the two differed, it would miss the entry and show "0".
        fieldName = FFieldName.empty() ? FColumn->FieldName() : FFieldName;
        break;
    // A count keeps the empty field name, under which GetFooterValue looks it up.
    case fvtCount: operation = goCount; break;
    default: return FreeDBSum();
    }
    // An entry that already fits is kept along with its figures. Field names compare without
    // regard to case.
    if (FDBSum && FDBSum->GroupOperation() == operation && SameText(FDBSum->FieldName(), fieldName)) return;
    FreeDBSum();
    TDBSumCollection* sums = grid->SumList()->SumCollection();
    // Holds the collection's updates back until the new entry has both its operation and its
    // field. The catch block ends the update on failure too, since an unmatched BeginUpdate would
    // leave it held.
    sums->BeginUpdate();
    try {
        FDBSum = sums->Add();
        FDBSum->SetGroupOperation(operation);
        FDBSum->SetFieldName(fieldName);
    } catch (...) {
        sums->EndUpdate();
        throw;
    }
    sums->EndUpdate();
}

// A currency value while the figure fits the currency range; past it the exact figure the sum
// keeps, as a 64-bit integer for integer fields and counts and a double otherwise, so a total
// kept outside the grid never reads 0 for a sum too large; Null past even those ranges.
Variant TColumnFooterEh::SumValue() const {
    // No entry gives an unassigned Variant, which differs from the Null below for a figure too
    // large to express.
    if (!FDBSum) return Variant();
    if (!FDBSum->SumOverflow) return Variant(FDBSum->SumValue);
    // A count is a whole number whatever the field. Otherwise the field's type decides, and a
    // field that can't be found is taken as float.
    TSumKindEh kind = skInteger;
    if (FDBSum->GroupOperation() != goCount) {
        TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr;
        TDataSet* dataSet = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
        TField* field = dataSet ? dataSet->FindField(FDBSum->FieldName()) : nullptr;
        kind = field ? SumKindOfFieldType(field->DataType()) : skFloat;
    }
    const bool average = FDBSum->GroupOperation() == goAvg;
    // An average is kept out of this branch because its total must still be divided and may have a
    // fraction.
    if (kind == skInteger && !average && FDBSum->Total.Fits(kind)) return Variant(static_cast<long long>(FDBSum->Total.AsInt64()));
    Double value = 0;
    if (!FDBSum->Total.ToDouble(kind, value)) return Null();
    // Only records with a value count: a total of 10 over five records, one of them null, gives 10
    // / 4 = 2.5. With no such records the result is 0.
    if (average) value = FDBSum->FNotNullRecordCount > 0 ? value / FDBSum->FNotNullRecordCount : 0;
    return Variant(value);
}

TPersistent* TColumnFootersEh::GetOwner() { return FColumn; }

// --- the column's footers -------------------------------------------------------------------

TColumnFooterEh* TColumnEh::UsedFooter(Integer Index) const {
    // Rows beyond the column's own footers fall back to its single footer: with two footers, rows
    // 0 and 1 use them and row 2 uses FFooter. Callers therefore need no range check.
    if (Index >= 0 && Index < FFooters->Count()) return FFooters->Items(Index);
    return FFooter.get();
}

void TColumnEh::EnsureFooterSumValues() {
    FFooter->EnsureSumValue();
    for (Integer i = 0; i < FFooters->Count(); ++i) FFooters->Items(i)->EnsureSumValue();
}

// --- the grid's side ------------------------------------------------------------------------

String TCustomDBGridEh::GetFooterValue(Integer Row, TColumnEh* Column) {
    // Sums are looked up by operation and field name in the grid's list, not through the footer's
    // own entry, so footers asking for the same figure show the same one.
    TColumnFooterEh* footer = Column->UsedFooter(Row);
    TDataSet* dataSet = FDataLink->DataSet();
    switch (footer->ValueType()) {
    case fvtSum:
    case fvtAvg: {
        const String name = footer->FieldName().empty() ? Column->FieldName() : footer->FieldName();
        TField* field = dataSet ? dataSet->FindField(name) : nullptr;
        if (!field) return u"0";
        const TGroupOperation op = footer->ValueType() == fvtSum ? goSum : goAvg;
        TDBSum* sum = FSumList->SumCollection()->GetSumByOpAndFName(op, field->FieldName());
        if (!sum) return u"0";
        const TFieldType type = field->DataType();
        const bool integerType = IsIntegerFooterTypeEh(type);
        const bool floatType = type == ftFloat || type == ftCurrency;
        const bool bcdType = type == ftBCD || type == ftFMTBcd;
        if (!integerType && !floatType && !bcdType) return u"0";
        // A sum is shown from the exact total, in the full range of the field's type; a value
        // that range cannot hold shows as the overflow text, never as a wrapped number.
        const TSumKindEh kind = SumKindOfFieldType(type);
        // Start from the currency figure; the exact total replaces these values where the list
        // keeps one.
        Currency money = sum->SumValue;
        Double value = static_cast<double>(sum->SumValue);
        Int64 whole = 0;
        // Sums an application keeps itself (ExternalRecalc) are in SumValue alone.
        if (op == goSum && !FSumList->ExternalRecalc()) {
            if (!sum->Total.Fits(kind)) return SumOverflowTextEh;
            sum->Total.ToDouble(kind, value);
            // BCD sums are shown through Currency, so they must fit that narrower range as well as
            // their own.
            if (bcdType && !sum->Total.ToCurrency(kind, money)) return SumOverflowTextEh;
            whole = integerType ? sum->Total.AsInt64() : 0;
        } else {
            // Averages and sums kept by the application have only the currency figure to show, so
            // its overflow flag decides.
            if (sum->SumOverflow) return SumOverflowTextEh;
            // Halves round away from zero, so an average of 2.5 over an integer field shows as 3.
            // A display format gets the unrounded 2.5.
            whole = std::llround(value);
        }
        auto* numeric = dynamic_cast<TNumericField*>(field);
        const String ownFormat = numeric ? numeric->DisplayFormat() : String();
        // In each type family the footer's format comes first, then the field's, then a plain
        // text.
        if (integerType) {
            if (!footer->DisplayFormat().empty()) return FormatFloat(footer->DisplayFormat(), value);
            if (!ownFormat.empty()) return FormatFloat(ownFormat, value);
            // Uses the 64-bit total, not the double, which holds whole numbers exactly only up to
            // 2^53.
            return IntToStr(whole);
        }
        if (floatType) {
            if (!footer->DisplayFormat().empty()) return FormatFloat(footer->DisplayFormat(), value);
            if (!ownFormat.empty()) return FormatFloat(ownFormat, value);
            auto* floatField = static_cast<TFloatField*>(field);
            return FooterFloatTextEh(value, floatField->IsCurrency(), floatField->Precision());
        }
        if (!footer->DisplayFormat().empty()) return FormatFloat(footer->DisplayFormat(), value);
        // The field's own format gets the Currency value, which keeps four decimals exactly, while
        // the footer's format above works on the double.
        if (!ownFormat.empty()) return FormatCurr(ownFormat, money);
        const bool currency = type == ftBCD ? static_cast<TBCDField*>(field)->IsCurrency()
                                            : static_cast<TFMTBCDField*>(field)->IsCurrency();
        return currency ? CurrToStrF(money, ffCurrency, FormatSettings().CurrencyDecimals) : CurrToStr(money);
    }
    case fvtCount: {
        TDBSum* sum = FSumList->SumCollection()->GetSumByOpAndFName(goCount, String());
        // Without a count entry the footer shows zero records, still passed through the display
        // format.
        const double value = sum ? static_cast<double>(sum->SumValue) : 0.0;
        if (!footer->DisplayFormat().empty()) return FormatFloat(footer->DisplayFormat(), value);
        return FloatToStr(value);
    }
    case fvtFieldValue: {
        // Unlike a sum, a field value has no fallback to the column's field: without a field name
        // the footer is blank.
        if (!dataSet || !dataSet->Active() || footer->FieldName().empty()) return String();
        TField* field = dataSet->FindField(footer->FieldName());
        if (!field) return String();
        if (footer->DisplayFormat().empty()) return field->DisplayText();
        // AsFloat would turn a null into 0, so a null is left blank before formatting.
        if (field->IsNull()) return String();
        return FormatFloat(footer->DisplayFormat(), field->AsFloat());
    }
    case fvtStaticText: return footer->Value();
    case fvtNon: break;
    }
    return String();
}

void TCustomDBGridEh::SetFooterColor(TColor Value) {
    // Setting a colour takes the grid off its parent's colour, except during loading, when the
    // stored properties must not disturb each other.
    if (!ComponentState().Contains(csLoading)) SetParentColor(false);
    FFooterColor = Value;
    InvalidateFooter();
}

// A change the user makes to the footer font takes the grid off its parent's font.
void TCustomDBGridEh::FooterFontChanged() {
    if (!ComponentState().Contains(csLoading)) SetParentFont(false);
    if (FFooterRowCount > 0) AutoFitIfNeeded();
    Invalidate();
}

void TCustomDBGridEh::InvalidateFooter() {
    // Before the window exists or without footer rows there is nothing to invalidate.
    if (!HandleAllocated() || FFooterRowCount == 0) return;
    // Footer rows follow the data rows: with RowCount 10 and FullRowCount 12 they are rows 10 and
    // 11.
    for (Integer row = RowCount(); row < FullRowCount(); ++row) InvalidateRow(row);
}

void TCustomDBGridEh::DefaultDrawFooterCell(const TRect& Rect, Integer DataCol, Integer Row, TColumnEh* Column,
                                            TGridDrawState State) {
    const bool framed = FOptionsEh.Contains(dghFooter3D);
    const TRect r = framed ? TRect{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1} : Rect;
    // The frame takes one pixel on each side, so the margin drops from 2 to 1 and the text starts
    // 2 pixels in either way.
    const Integer d = framed ? 1 : 2;
    TColumnFooterEh* footer = Column->UsedFooter(Row);
    String text = GetFooterValue(Row, Column);
    // Starts from the brush and font the caller left on the canvas, which must therefore be
    // prepared before the call.
    TColor background = Canvas()->Brush()->Color();
    TAlignment alignment = footer->Alignment();
    if (FOnGetFooterParams)
        FOnGetFooterParams(this, DataCol, Row, Column, Canvas()->Font(), background, alignment, State, text);
    // Set only after the handler ran, because it may have replaced the background.
    Canvas()->Brush()->SetColor(background);
    WriteCellTextEh(Column, Canvas(), r, true, d, Flat() ? d - 1 : d, text, alignment, Column->Layout(),
                    footer->WordWrap() && FAllowWordWrap, footer->EndEllipsis(), 0, 0);
}

void TCustomDBGridEh::DrawFooterCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                                     TGridDrawState AState, const TCellAreaEh& CellType) {
    TCanvas* canvas = Canvas();
    const bool is3D = CellUses3DFrame(ACol, ARow, AState, ARect);
    // No column stands behind these cells, so they get the plain footer colour and no footer
    // events.
    if (AreaCol < 0 || AreaCol >= FColumns->Count()) {
        canvas->Brush()->SetColor(FFooterColor);
        canvas->FillRect(ARect);
        if (is3D) DrawRaisedFrame(ARect, false);
        return;
    }
    TColumnEh* column = FColumns->Items(AreaCol);
    TColumnFooterEh* footer = column->UsedFooter(AreaRow);
    // The footer's font and colour go onto the canvas before the handler runs, so it changes the
    // real starting values.
    canvas->Font()->Assign(footer->Font());
    canvas->Brush()->SetColor(footer->Color());
    TRect textRect = ARect;
    Integer dx = 0, dy = 0;
    CellTextMargins(is3D, textRect, dx, dy);
    String text = GetFooterValue(AreaRow, column);
    TColor background = canvas->Brush()->Color();
    TAlignment alignment = footer->Alignment();
    if (FOnGetFooterParams)
        FOnGetFooterParams(this, AreaCol, AreaRow, column, canvas->Font(), background, alignment, AState, text);
    const bool selected = IsDataCellSelected(ACol, ARow, TBookmark{}, AreaCol);
    // Comes after the handler, so the selection colours are worked out from the background it
    // chose.
    GetSelectedCellColors(ACol, ARow, CellType, AState, selected, background, canvas->Font());
    canvas->Brush()->SetColor(background);
    // With default drawing off the text is left out, but the canvas already has its font and brush
    // set for the drawing handler.
    if (FDefaultDrawing) {
        if (is3D && Flat() && ThemesEnabledEh()) FillCellBackground(false, textRect, false, false, TRect{}, is3D);
        WriteCellTextEh(column, canvas, textRect, true, dx, dy, text, alignment, column->Layout(),
                        footer->WordWrap() && FAllowWordWrap, footer->EndEllipsis(), 0, 0);
    }
    if (is3D) DrawRaisedFrame(ARect, false);
    // Called last, so what the handler paints lies over the text and the frame.
    if (FOnDrawFooterCell) FOnDrawFooterCell(this, AreaCol, AreaRow, column, ARect, AState);
}
