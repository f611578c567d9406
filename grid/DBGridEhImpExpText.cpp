// The delimited-text writers: tab-separated ANSI text, tab-separated UTF-16 text and CSV.
#include "grid/DBGridEhImpExp.h"

#include "platform/rtl/Strings.h"

// --- the shared line logic -------------------------------------------------------------------

namespace {

// Made once: a separator goes between every two cells.
const String& LineBreakTextEh() {
    static const String text = u"\r\n";
    return text;
}

const String& TabTextEh() {
    static const String text = u"\t";
    return text;
}

}  // namespace

// Resetting FirstRec before the base class runs lets the same object export twice without the
// second output opening with a line break.
void TDBGridEhExportDelimitedEh::ExportToStream(TStream* AStream, bool IsExportAll) {
    FirstRec = true;
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

// Separators are written ahead of a line, not after it, so a title and two records give two line
// breaks and nothing trails the last line.
void TDBGridEhExportDelimitedEh::WriteRecordSeparator() {
    if (FirstRec) {
        FirstRec = false;
        return;
    }
    PutPiece(LineBreakTextEh());
}

void TDBGridEhExportDelimitedEh::WriteCellSeparator() {
    if (FirstCell) {
        FirstCell = false;
        return;
    }
    PutPiece(TabTextEh());
}

void TDBGridEhExportDelimitedEh::WriteTitle(TColumnsEhList* ColumnsList) {
    WriteRecordSeparator();
    // Every line start has to set this again after the line break; otherwise the line's first cell
    // would be preceded by a separator.
    FirstCell = true;
    for (Integer i = 0; i < ColumnsList->Count(); ++i) {
        WriteCellSeparator();
        PutCellText(ColumnsList->Items(i)->Title()->Caption());
    }
}

void TDBGridEhExportDelimitedEh::WriteRecord(TColumnsEhList* ColumnsList) {
    WriteRecordSeparator();
    FirstCell = true;
    TDBGridEhExport::WriteRecord(ColumnsList);
}

void TDBGridEhExportDelimitedEh::WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) {
    WriteRecordSeparator();
    FirstCell = true;
    TDBGridEhExport::WriteFooter(ColumnsList, FooterNo);
}

void TDBGridEhExportDelimitedEh::WriteDataCell(TColumnEh* /*Column*/, TColCellParamsEh* Params) {
    WriteCellSeparator();
    PutCellText(Params->Text);
}

void TDBGridEhExportDelimitedEh::WriteFooterCell(Integer, Integer, TColumnEh*, TFont*, TColor, TAlignment,
                                                 const String& Text) {
    WriteCellSeparator();
    PutCellText(Text);
}

// --- UTF-16 text -----------------------------------------------------------------------------

std::string StringToUtf16LeBytesEh(const String& Text) {
    std::string bytes;
    bytes.reserve(Text.size() * 2);
    // Each UTF-16 unit goes out low byte first, whatever the host's byte order: u'A' (0x0041)
    // becomes 41 00. A surrogate pair is simply two units, so it takes four bytes.
    for (Char c : Text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

void TDBGridEhExportAsUnicodeText::PutPiece(const String& Text) { PutUtf16(Text); }

// --- CSV -------------------------------------------------------------------------------------

AnsiChar DefaultCsvSeparator() { return ';'; }

TDBGridEhExportAsCSV::TDBGridEhExportAsCSV() : FSeparator(DefaultCsvSeparator()) {}

void TDBGridEhExportAsCSV::PutCellText(const String& Text) {
    // The quotes around a text without quotes of its own are written on either side of it.
    if (Text.find(u'"') != String::npos) return PutAnsi(AnsiQuotedStr(Text, u'"'));
    PutBytes("\"", 1);
    PutAnsi(Text);
    PutBytes("\"", 1);
}

void TDBGridEhExportAsCSV::WriteCellSeparator() {
    if (FirstCell) {
        FirstCell = false;
        return;
    }
    // The separator is a single ANSI byte and goes straight to the output, bypassing PutPiece and
    // the tab that the inherited method would write.
    PutBytes(&FSeparator, 1);
}

