// The worksheet writer: a beginning-of-file record, one cell record per exported cell at
// consecutive positions, and an end-of-file record.
#include "grid/DBGridEhImpExp.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <cstring>

namespace {

// Lays an export out as a flat run of length-prefixed binary records. WriteDataCell picks the
// record by the field's type, and DataCellUsesText has to agree with that choice. Cells carry no
// position in from their caller: FCol and FRow are a shared cursor that each cell writer checks,
// puts into its record and then advances through IncColRow. A cell without a value must therefore
// still be written as a blank, or the cells after it would move one column to the left.
constexpr Word XlsBofEh = 0x0809;
constexpr Word XlsEofEh = 0x000A;
constexpr Word XlsLabelEh = 0x0204;
constexpr Word XlsNumberEh = 0x0203;
constexpr Word XlsRkEh = 0x027E;
constexpr Word XlsBlankEh = 0x0201;
// An RK cell holds a 30-bit signed integer.
constexpr Int64 XlsRkMinEh = -(Int64(1) << 29);
// Two bits of the 32-bit word are flags, so the value runs from -536870912 to 536870911;
// WriteIntegerCell sends anything outside as a float record.
constexpr Int64 XlsRkMaxEh = (Int64(1) << 29) - 1;

// The label's bytes, cut at a character boundary so that they fit the record's lengths.
AnsiString XlsLabelBytesEh(const String& Text) {
    AnsiString bytes = StringToAnsi(Text);
    if (bytes.size() <= static_cast<std::size_t>(XlsMaxLabelBytesEh)) return bytes;
    std::size_t keep = Text.size();
    while (keep > 0 && bytes.size() > static_cast<std::size_t>(XlsMaxLabelBytesEh)) {
        // With 5 bytes too many, 3 UTF-16 units go. Where each unit gave two bytes that is enough;
        // where each gave one, 2 bytes are still over, so the loop encodes and measures again.
        const std::size_t excess = bytes.size() - XlsMaxLabelBytesEh;
        keep = keep > (excess + 1) / 2 ? keep - (excess + 1) / 2 : 0;
        // A cut just behind a lead surrogate would leave half a character to encode, so the lead
        // goes too.
        if (keep > 0 && Text[keep - 1] >= 0xD800 && Text[keep - 1] <= 0xDBFF) --keep;
        bytes = StringToAnsi(std::u16string_view(Text).substr(0, keep));
    }
    return bytes;
}

bool IsXlsIntegerTypeEh(TFieldType Type) {
    return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftAutoInc;
}

bool IsXlsFloatTypeEh(TFieldType Type) {
    return Type == ftFloat || Type == ftCurrency || Type == ftBCD || Type == ftFMTBcd;
}

}  // namespace

void TDBGridEhExportAsXLS::ExportToStream(TStream* AStream, bool IsExportAll) {
    // Cursor and column types belong to one export; left from an earlier run they would shift the
    // cells or describe other columns.
    FCol = 0;
    FRow = 0;
    FColumnTypes.clear();
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

TColumnEhType TDBGridEhExportAsXLS::ColumnTypeOf(TColumnEh* Column) {
    for (const auto& [column, type] : FColumnTypes)
        if (column == Column) return type;
    FColumnTypes.emplace_back(Column, Column->GetColumnType());
    return FColumnTypes.back().second;
}

void TDBGridEhExportAsXLS::WriteWords(std::initializer_list<Word> Words) {
    // Room for eight words at most; the longest list here has six.
    Byte bytes[16];
    std::size_t n = 0;
    for (Word w : Words) {
        bytes[n++] = static_cast<Byte>(w & 0xFF);
        bytes[n++] = static_cast<Byte>(w >> 8);
    }
    PutBytes(bytes, n);
}

void TDBGridEhExportAsXLS::WritePrefix() {
    if (ExpCols()->Count() > XlsMaxColsEh)
        throw Exception(u"A worksheet holds at most 256 columns; the export has " + IntToStr(ExpCols()->Count()));
    // The second word of a record is the byte count of what follows it, here four words, 8 bytes.
    WriteWords({XlsBofEh, 0x0008, 0x0000, 0x0010, 0x0000, 0x0000});
}

void TDBGridEhExportAsXLS::WriteSuffix() { WriteWords({XlsEofEh, 0x0000}); }

// A row past the last one would wrap to the top and overwrite the first rows.
void TDBGridEhExportAsXLS::CheckPosition() {
    // Tested when a cell is written, not when the row advances, so exactly 65536 rows still pass.
    if (FRow >= XlsMaxRowsEh) throw Exception(u"A worksheet holds at most 65536 rows; the export has more");
}

void TDBGridEhExportAsXLS::IncColRow() {
    if (FCol + 1 == ExpCols()->Count()) {
        ++FRow;
        FCol = 0;
    } else {
        ++FCol;
    }
}

void TDBGridEhExportAsXLS::WriteBlankCell() {
    CheckPosition();
    WriteWords({XlsBlankEh, 0x0006, static_cast<Word>(FRow), FCol, 0x0017});
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteIntegerCell(Int64 Value) {
    // WriteFloatCell checks and advances the cursor itself, so the value is handed over before
    // either happens here.
    if (Value < XlsRkMinEh || Value > XlsRkMaxEh) {
        WriteFloatCell(static_cast<Double>(Value));
        return;
    }
    CheckPosition();
    WriteWords({XlsRkEh, 0x000A, static_cast<Word>(FRow), FCol, 0x0000});
    // The value moves up past the two flag bits and the 2 marks an integer: 5 becomes 22, -1
    // becomes 0xFFFFFFFE.
    const uint32_t rk = (static_cast<uint32_t>(static_cast<int32_t>(Value)) << 2) | 2u;
    const Byte bytes[4] = {static_cast<Byte>(rk), static_cast<Byte>(rk >> 8), static_cast<Byte>(rk >> 16),
                           static_cast<Byte>(rk >> 24)};
    PutBytes(bytes, 4);
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteFloatCell(Double Value) {
    CheckPosition();
    WriteWords({XlsNumberEh, 0x000E, static_cast<Word>(FRow), FCol, 0x0000});
    uint64_t bits = 0;
    std::memcpy(&bits, &Value, sizeof bits);
    Byte bytes[8];
    for (Integer i = 0; i < 8; ++i) bytes[i] = static_cast<Byte>(bits >> (8 * i));
    PutBytes(bytes, 8);
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteStringCell(const String& Text) {
    CheckPosition();
    // Most labels fit as they encode: made in storage kept between cells.
    FLabelScratch.clear();
    AppendStringToAnsi(FLabelScratch, Text);
    if (FLabelScratch.size() > static_cast<std::size_t>(XlsMaxLabelBytesEh)) FLabelScratch = XlsLabelBytesEh(Text);
    const AnsiString& bytes = FLabelScratch;
    // The record length adds 8 for row, column, 0x0000 and this length word: a label of 5 bytes
    // gives 13.
    const Word length = static_cast<Word>(bytes.size());
    WriteWords({XlsLabelEh, static_cast<Word>(length + 8), static_cast<Word>(FRow), FCol, 0x0000, length});
    PutBytes(bytes.data(), bytes.size());
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteTitle(TColumnsEhList* ColumnsList) {
    for (Integer i = 0; i < ColumnsList->Count(); ++i) WriteStringCell(ColumnsList->Items(i)->Title()->Caption());
}

void TDBGridEhExportAsXLS::WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) {
    TField* field = Column->Field();
    if (!field) return WriteBlankCell();
    // Asked before the field's type: a numeric field behind a pick list would otherwise show its
    // key, not the text.
    if (ColumnTypeOf(Column) == ctKeyPickList) return WriteStringCell(Params->Text);
    const TFieldType type = field->DataType();
    if (IsXlsIntegerTypeEh(type)) {
        Integer value = 0;
        return ExportIntegerValueEh(field, value) ? WriteIntegerCell(value) : WriteBlankCell();
    }
    if (IsXlsFloatTypeEh(type)) {
        Double value = 0;
        return ExportFloatValueEh(field, value) ? WriteFloatCell(value) : WriteBlankCell();
    }
    if (field->IsNull()) return WriteBlankCell();
    // Byte arrays, text, dates and the rest: the text the grid shows.
    WriteStringCell(Params->Text);
}

// Numbers go in as numbers; the text is written for the rest.
bool TDBGridEhExportAsXLS::DataCellUsesText(TColumnEh* Column) {
    TField* field = Column->Field();
    if (!field) return false;
    if (Column->GetColumnType() == ctKeyPickList) return true;
    return !IsXlsIntegerTypeEh(field->DataType()) && !IsXlsFloatTypeEh(field->DataType());
}

void TDBGridEhExportAsXLS::WriteFooterCell(Integer DataCol, Integer Row, TColumnEh* Column, TFont*, TColor,
                                           TAlignment, const String& Text) {
    const TFooterValueType type = Column->UsedFooter(Row)->ValueType();
    Double value = 0;
    // A total past its type's range goes in as its text, the overflow text.
    if ((type == fvtSum || type == fvtCount) && FooterNumber(Row, DataCol, value))
        WriteFloatCell(value);
    else
        WriteStringCell(Text);
}
