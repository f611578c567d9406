// The delimited-text writers: tab-separated ANSI text, tab-separated UTF-16 text and CSV.
#include "grid/DBGridEhImpExp.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

// --- 8-bit text ------------------------------------------------------------------------------

void TDBGridEhExportAsText::ExportToStream(TStream* AStream, bool IsExportAll) {
    FirstRec = true;
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

void TDBGridEhExportAsText::WriteRecordSeparator() {
    if (FirstRec) {
        FirstRec = false;
        return;
    }
    PutBytes("\r\n", 2);
}

void TDBGridEhExportAsText::WriteCellSeparator() {
    if (FirstCell) {
        FirstCell = false;
        return;
    }
    PutBytes("\t", 1);
}

void TDBGridEhExportAsText::WriteTitle(TColumnsEhList* ColumnsList) {
    WriteRecordSeparator();
    for (Integer i = 0; i < ColumnsList->Count(); ++i) {
        PutAnsi(ColumnsList->Items(i)->Title()->Caption());
        if (i < ColumnsList->Count() - 1) PutBytes("\t", 1);
    }
}

void TDBGridEhExportAsText::WriteRecord(TColumnsEhList* ColumnsList) {
    WriteRecordSeparator();
    FirstCell = true;
    TDBGridEhExport::WriteRecord(ColumnsList);
}

void TDBGridEhExportAsText::WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) {
    WriteRecordSeparator();
    FirstCell = true;
    TDBGridEhExport::WriteFooter(ColumnsList, FooterNo);
}

void TDBGridEhExportAsText::WriteDataCell(TColumnEh* /*Column*/, TColCellParamsEh* Params) {
    WriteCellSeparator();
    PutAnsi(Params->Text);
}

void TDBGridEhExportAsText::WriteFooterCell(Integer, Integer, TColumnEh*, TFont*, TColor, TAlignment,
                                            const String& Text) {
    WriteCellSeparator();
    PutAnsi(Text);
}

// --- UTF-16 text -----------------------------------------------------------------------------

void TDBGridEhExportAsUnicodeText::PutWide(const String& Text) {
    std::string bytes;
    bytes.reserve(Text.size() * 2);
    for (Char c : Text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    PutBytes(bytes.data(), bytes.size());
}

void TDBGridEhExportAsUnicodeText::ExportToStream(TStream* AStream, bool IsExportAll) {
    FirstRec = true;
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

void TDBGridEhExportAsUnicodeText::WriteRecordSeparator() {
    if (FirstRec) {
        FirstRec = false;
        return;
    }
    PutWide(u"\r\n");
}

void TDBGridEhExportAsUnicodeText::WriteCellSeparator() {
    if (FirstCell) {
        FirstCell = false;
        return;
    }
    PutWide(u"\t");
}

void TDBGridEhExportAsUnicodeText::WriteTitle(TColumnsEhList* ColumnsList) {
    WriteRecordSeparator();
    for (Integer i = 0; i < ColumnsList->Count(); ++i) {
        PutWide(ColumnsList->Items(i)->Title()->Caption());
        if (i < ColumnsList->Count() - 1) PutWide(u"\t");
    }
}

void TDBGridEhExportAsUnicodeText::WriteRecord(TColumnsEhList* ColumnsList) {
    WriteRecordSeparator();
    FirstCell = true;
    TDBGridEhExport::WriteRecord(ColumnsList);
}

void TDBGridEhExportAsUnicodeText::WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) {
    WriteRecordSeparator();
    FirstCell = true;
    TDBGridEhExport::WriteFooter(ColumnsList, FooterNo);
}

void TDBGridEhExportAsUnicodeText::WriteDataCell(TColumnEh* /*Column*/, TColCellParamsEh* Params) {
    WriteCellSeparator();
    PutWide(Params->Text);
}

void TDBGridEhExportAsUnicodeText::WriteFooterCell(Integer, Integer, TColumnEh*, TFont*, TColor, TAlignment,
                                                   const String& Text) {
    WriteCellSeparator();
    PutWide(Text);
}

// --- CSV -------------------------------------------------------------------------------------

AnsiChar DefaultCsvSeparator() { return ';'; }

TDBGridEhExportAsCSV::TDBGridEhExportAsCSV() : FSeparator(DefaultCsvSeparator()) {}

void TDBGridEhExportAsCSV::PutQuoted(const String& Text) { PutAnsi(AnsiQuotedStr(Text, u'"')); }

void TDBGridEhExportAsCSV::WriteCellSeparator() {
    if (FirstCell) {
        FirstCell = false;
        return;
    }
    PutBytes(&FSeparator, 1);
}

void TDBGridEhExportAsCSV::WriteTitle(TColumnsEhList* ColumnsList) {
    WriteRecordSeparator();
    for (Integer i = 0; i < ColumnsList->Count(); ++i) {
        PutQuoted(ColumnsList->Items(i)->Title()->Caption());
        if (i < ColumnsList->Count() - 1) PutBytes(&FSeparator, 1);
    }
}

void TDBGridEhExportAsCSV::WriteDataCell(TColumnEh* /*Column*/, TColCellParamsEh* Params) {
    WriteCellSeparator();
    PutQuoted(Params->Text);
}

void TDBGridEhExportAsCSV::WriteFooterCell(Integer, Integer, TColumnEh*, TFont*, TColor, TAlignment,
                                           const String& Text) {
    WriteCellSeparator();
    PutQuoted(Text);
}
