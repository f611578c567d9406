#pragma once
// Export of a data grid's selection (or all of it) to text, UTF-16 text, CSV, HTML, RTF, a
// minimal worksheet and the grid's own typed interchange format; import of text, UTF-16 text
// and the interchange format into the selected cells; and the clipboard commands built on
// them. An exporter or importer lives for one run.

#include "grid/DBGridEh.h"
#include "grid/MemoryStreamEh.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Footer totals of the exported records, exact (they never wrap), one per footer row and
// exported column, at footer row × column count + column position.
using TFooterValues = std::vector<TSumTotalEh>;

class TDBGridEhExport : public TObject {
    QV_CLASS(TDBGridEhExport, TObject)
    TDBGridEhExport();
    ~TDBGridEhExport() override;

    TCustomDBGridEh* DBGridEh() const { return FDBGridEh; }
    void SetDBGridEh(TCustomDBGridEh* Value) { FDBGridEh = Value; }
    // Writes at the stream's position: the selection, or everything with IsExportAll.
    virtual void ExportToStream(TStream* AStream, bool IsExportAll);
    // Writes a temporary file beside FileName and puts it in place only when the whole
    // export succeeded, so a failed export leaves an earlier file as it was. The new file
    // keeps an earlier file's permission bits (and owner and group where allowed); a file
    // with other hard links gets the new contents in place, and a symbolic link stays one.
    virtual void ExportToFile(const String& FileName, bool IsExportAll);

    TFooterValues FooterValues;

protected:
    virtual void WritePrefix() {}
    virtual void WriteSuffix() {}
    virtual void WriteTitle(TColumnsEhList* /*ColumnsList*/) {}
    virtual void WriteRecord(TColumnsEhList* ColumnsList);
    virtual void WriteDataCell(TColumnEh* /*Column*/, TColCellParamsEh* /*Params*/) {}
    virtual void WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo);
    virtual void WriteFooterCell(Integer /*DataCol*/, Integer /*Row*/, TColumnEh* /*Column*/, TFont* /*AFont*/,
                                 TColor /*Background*/, TAlignment /*Alignment*/, const String& /*Text*/) {}

    TStream* Stream() const { return FStream; }
    TColumnsEhList* ExpCols() const { return FExpCols; }
    // The footer's field: named by the footer, else by its column; null when absent.
    TField* FooterField(TColumnFooterEh* Footer, TColumnEh* Column);
    // The total of footer row Row at column position Pos.
    const TSumTotalEh& FooterTotal(Integer Row, Integer Pos) const;
    // The total of a sum or count footer as a number, false when it lies outside the range of
    // the footer field's sum (its text is then the overflow text).
    bool FooterNumber(Integer Row, Integer Pos, Double& Value);
    // The footer cell's font, colour, alignment and text after the grid's footer event.
    void GetFooterCellParams(TColumnEh* Column, Integer Pos, Integer Row, TFont* AFont, TColor& Background,
                             TAlignment& Alignment, String& Text);
    // Writes every byte or raises. The bytes are gathered and reach the stream in large
    // writes, the last ones when the export ends (or fails).
    void PutBytes(const void* Data, std::size_t Count) {
        FPending.append(static_cast<const char*>(Data), Count);
        PendingAppended();
    }
    // The gathered bytes, for a writer that puts its pieces in place itself; it calls
    // PendingAppended after each piece.
    AnsiString& PendingBytes() { return FPending; }
    void PendingAppended() {
        if (FPending.size() >= PendingBytesLimit) FlushPending();
    }
    void PutAnsi(std::u16string_view Text);
    // The text's UTF-16 little-endian bytes.
    void PutUtf16(std::u16string_view Text);
    // Writes the gathered bytes to the stream now.
    void FlushPending();
    // Writes the gathered bytes to the stream; a writer that keeps them itself may take them,
    // leaving Bytes empty. Bytes is cleared afterwards in either case.
    virtual void WritePending(std::string& Bytes);
    // The gathered bytes go to the stream once they reach this.
    static constexpr std::size_t PendingBytesLimit = 65536;
    // Whether the writer reads the cell's text (Params->Text) for the column: a writer that
    // takes the field's value itself spares the walk the text's formatting, as long as no
    // cell-parameter event may look at it.
    virtual bool DataCellUsesText(TColumnEh* /*Column*/) { return true; }
    // While WriteDataCell runs: the cell's column position in the export, and whether its
    // parameters are the column's own for the whole walk (no event may change them), so that
    // a writer may keep what it makes of them per column. The positions are renumbered when
    // ExportColumnsGeneration changes.
    std::size_t CellPos() const { return FCellPos; }
    bool CellParamsFixed() const { return FCellParamsFixed; }
    unsigned ExportColumnsGeneration() const { return FExportColumnsGeneration; }
    // The current cell's entry in a writer's per-column cache, which is emptied first when the
    // export columns were prepared again since it was filled.
    template <class TEntry>
    TEntry& ColumnCacheEntry(std::vector<TEntry>& Cache, unsigned& CacheGeneration) const {
        if (CacheGeneration != FExportColumnsGeneration || Cache.size() <= FCellPos) {
            Cache.clear();
            Cache.resize(std::max<std::size_t>(static_cast<std::size_t>(ExpCols()->Count()), FCellPos + 1));
            CacheGeneration = FExportColumnsGeneration;
        }
        return Cache[FCellPos];
    }

private:
    // What a column's cells share over a whole walk (the dataset moves, the columns do
    // not), looked up once instead of for every cell.
    struct TExportColumnEh {
        TColumnEh* Column = nullptr;
        std::unique_ptr<TFont> Font;
        TColor Background = clWindow;
        TAlignment Alignment = taLeftJustify;
        // The column's own cell-parameter event is set: it may read every parameter.
        bool HasCellParamsEvent = false;
        bool UsesText = true;
        // Set when the column shows this field's display text as it stands.
        TField* PlainTextField = nullptr;
    };
    // A footer cell that adds up the exported records.
    struct TFooterAdderEh {
        std::size_t Cell = 0;
        TField* Field = nullptr;
        bool Sum = false;
        // A plain float field: its value and its null state come from one read.
        TFloatField* Float = nullptr;
    };

    void WriteExport(bool IsExportAll);
    void ExportCurrentRecord();
    void AddFooterTotals();
    String ExportedFooterText(Integer Pos, Integer Row);
    void WalkRecords(TDBGridEhSelectionType Kind, TColumnsEhList*& Columns,
                     std::unique_ptr<TColumnsEhList>& RectColumns);
    void BeginOutput(TColumnsEhList* Columns);
    void PrepareExportColumns(TColumnsEhList* Columns);
    void PrepareFooterAdders(TColumnsEhList* Columns);
    void FillCellParams(TExportColumnEh& Export, bool GridEvent);

    std::unique_ptr<TColCellParamsEh> FColCellParamsEh;
    // The cell font the events may change, refilled from the column for every cell.
    std::unique_ptr<TFont> FScratchFont;
    std::vector<TExportColumnEh> FExportColumns;
    std::vector<TFooterAdderEh> FFooterAdders;
    TCustomDBGridEh* FDBGridEh = nullptr;
    TColumnsEhList* FExpCols = nullptr;
    TStream* FStream = nullptr;
    // Bytes written since the last write to the stream: a stream call for each of the many
    // small pieces would cost more than the export itself.
    std::string FPending;
    std::size_t FCellPos = 0;
    bool FCellParamsFixed = false;
    unsigned FExportColumnsGeneration = 0;
};

using TDBGridEhExportClass = TClass;

// Runs Walk over the dataset with its controls disabled and the grid's current record saved,
// then goes back to that record and enables the controls again however Walk ended; the record
// is not gone back to when Skip is set by then (records being inserted stay where they are).
// The text being typed in the grid's cell, or in another control on the record, reaches the
// record first: with the controls disabled, nothing would ask for it before the walk moves off
// that record.
// Walk's own error passes on first; an error on the way back (an event of the record returned
// to) reaches the caller after a Walk that went through, once the controls are enabled again.
void WalkWithGridRecordKeptEh(TCustomDBGridEh* Grid, const bool* Skip, const std::function<void()>& Walk);

// Writes the text being typed in the grid's cell editor into its record, as the grid does
// before it leaves the cell; the record stays in its edit state. A command that disables the
// dataset's controls calls it first: a disabled link never asks the grid for that text.
void PostGridEditorTextEh(TCustomDBGridEh* Grid);

// A grid command under way: an export, import, copy, paste, cut or delete. The records the
// user chose are the ones shown when the command began, but writing the text being typed may
// sort its record elsewhere (the dataset is sorted on the typed field) or hide it (filtered
// on it) before the command reads its selection. The outermost command on a grid therefore
// takes the place the record being edited is shown at before anything is written, and every
// walk of the commands it runs (the five exports of a copy, the copy and the delete of a cut)
// takes the records in the order shown then. Made and ended on the grid's thread, in order.
class TGridCommandEh {
public:
    explicit TGridCommandEh(TCustomDBGridEh* Grid);
    ~TGridCommandEh();
    TGridCommandEh(const TGridCommandEh&) = delete;
    TGridCommandEh& operator=(const TGridCommandEh&) = delete;

    // The outermost command under way on Grid, or null.
    static TGridCommandEh* Outermost(TCustomDBGridEh* Grid);
    // True when the record edited as the command began now stands elsewhere in the dataset's
    // order, or is gone from it. The record is posted first, as any move would post it: the
    // text typed into it has been written by then.
    bool EditedRecordMoved();
    // The bookmarks of all the records in the order shown when the command began: the dataset's
    // order with the edited record back at the place it was shown at, and a record that was
    // being inserted where it was shown. The dataset is left at its end.
    std::vector<TBookmark> ShownOrder();
    // Posts the record being inserted as the command began, its typed text written by then, and
    // notes its bookmark: its place is the one it was shown at, not the one the post sorts it
    // to. For a command that walks the chosen records, not for one that inserts beside it.
    void PostInsertedRecord();

private:
    TDataSet* DataSet() const;

    TCustomDBGridEh* FGrid;
    TBookmark FEdited;
    Integer FEditedRecNo = 0;
    bool FInserting = false;
    TBookmark FInserted;
    // The record shown after the one inserted; none when that one was shown last.
    TBookmark FShownAfterInserted;
};

// Whether a walk's visit changes the record it is on. A change may move the record (the
// dataset is sorted on what changed) or hide it (filtered on it), so a walk that writes goes
// to the records taken before its first write instead of stepping on from the record's new
// place; a walk that only reads steps from record to record.
enum TGridWalkVisitEh { gwvReadEh, gwvWriteEh };

// Walks the records a selection of the given kind names, moving the grid's dataset to each
// and calling Visit there; the same walk serves export, import, paste and delete. A bookmark
// whose record was deleted since it was selected names no record: a selected record's is
// passed over, and a rectangle whose top or bottom record is gone names none (going to such a
// bookmark would land on a record that was never selected). The selected records' bookmarks
// are taken before the walk, so Visit may delete the record it is on. Answers the number of
// records visited. A write walk calls Passed for each chosen record that names no record any
// more, in its turn: an import gives that record's line to no other record.
Integer WalkGridSelectionEh(TCustomDBGridEh* DBGridEh, TDBGridEhSelectionType Kind, TGridWalkVisitEh VisitKind,
                            const std::function<void()>& Visit, const std::function<void()>& Passed = nullptr);

// The bookmarks of the records from the grid's current one (the first one with FromFirst) to
// the dataset's end, in the order shown as the command under way began, taken before a walk
// writes into them; the dataset is left at its end.
std::vector<TBookmark> GridBookmarksToEndEh(TCustomDBGridEh* DBGridEh, bool FromFirst);

void ExportGridToFile(TDBGridEhExportClass ExportClass, TCustomDBGridEh* DBGridEh, const String& FileName,
                      bool IsExportAll);
void ExportGridToStream(TDBGridEhExportClass ExportClass, TCustomDBGridEh* DBGridEh, TStream* Stream,
                        bool IsExportAll);

// ---- Delimited text ---------------------------------------------------------------------

// The line and cell logic the tab-separated writers share: lines separated, not terminated,
// texts written as they stand. A writer puts each text in its own encoding.
class TDBGridEhExportDelimitedEh : public TDBGridEhExport {
public:
    void ExportToStream(TStream* AStream, bool IsExportAll) override;

protected:
    void WriteTitle(TColumnsEhList* ColumnsList) override;
    void WriteRecord(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override;
    void WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) override;
    void WriteFooterCell(Integer DataCol, Integer Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const String& Text) override;
    virtual void WriteRecordSeparator();
    virtual void WriteCellSeparator();
    // A cell's or title's text as the format writes it.
    virtual void PutCellText(const String& Text) { PutPiece(Text); }
    virtual void PutPiece(const String& Text) = 0;

    bool FirstRec = true;
    bool FirstCell = true;
};

// Tab-separated text in the ANSI code page.
class TDBGridEhExportAsText : public TDBGridEhExportDelimitedEh {
    QV_CLASS(TDBGridEhExportAsText, TDBGridEhExport)

protected:
    void PutPiece(const String& Text) override { PutAnsi(Text); }
};

// Tab-separated UTF-16 little-endian text without a byte-order mark.
class TDBGridEhExportAsUnicodeText : public TDBGridEhExportDelimitedEh {
    QV_CLASS(TDBGridEhExportAsUnicodeText, TDBGridEhExport)

protected:
    void PutPiece(const String& Text) override;
};

// The text's UTF-16 little-endian bytes.
std::string StringToUtf16LeBytesEh(const String& Text);

// A field's value for the writers that store numbers as numbers, read once from the record:
// false when it is null. Only the plain field classes are read directly (their null state is
// their data's and their AsInteger/AsFloat the stored value); any other class, which may have a
// null state or a reading of its own, goes through IsNull and then AsInteger/AsFloat.
bool ExportIntegerValueEh(TField* Field, Integer& Value);
bool ExportFloatValueEh(TField* Field, Double& Value);

// The separator new CSV writers start with.
AnsiChar DefaultCsvSeparator();

// Every cell quoted, inner quotes doubled, cells separated by Separator.
class TDBGridEhExportAsCSV : public TDBGridEhExportAsText {
    QV_CLASS(TDBGridEhExportAsCSV, TDBGridEhExportAsText)
    TDBGridEhExportAsCSV();
    AnsiChar Separator() const { return FSeparator; }
    void SetSeparator(AnsiChar Value) { FSeparator = Value; }

protected:
    void WriteCellSeparator() override;
    void PutCellText(const String& Text) override;

private:
    AnsiChar FSeparator;
};

// ---- Title levels shared by the HTML and RTF writers ---------------------------------------

// Level 0 holds each exported column's leaf of the grid's title tree, each higher level the
// node above where the column has one; null marks an entry a span took over.
using TTitleLevelsEh = std::vector<std::vector<THeadTreeNode*>>;

// The levels of the grid's title tree for the columns; empty when some column has no leaf
// in the tree (the tree was not built for these columns).
TTitleLevelsEh BuildTitleLevels(TCustomDBGridEh* Grid, TColumnsEhList* Columns);
// The rows and columns the entry (Level, Pos) spans; the entries it covers are cleared.
void CalcTitleSpans(TTitleLevelsEh& Levels, Integer Level, Integer Pos, Integer& RowSpan, Integer& ColSpan);

// ---- HTML ------------------------------------------------------------------------------------

class TDBGridEhExportAsHTML : public TDBGridEhExport {
    QV_CLASS(TDBGridEhExportAsHTML, TDBGridEhExport)

protected:
    void WritePrefix() override;
    void WriteSuffix() override;
    void WriteTitle(TColumnsEhList* ColumnsList) override;
    void WriteRecord(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override;
    void WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) override;
    void WriteFooterCell(Integer DataCol, Integer Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const String& Text) override;

private:
    void PutText(const String& Text) { PutAnsi(Text); }
    void PutLine(const String& Text);
    void WriteTextInFont(TFont* AFont, const String& Text);
    void WriteMultiTitle(TColumnsEhList* ColumnsList, TTitleLevelsEh& Levels);
    // The tags that open and close a text in the font, in the export's bytes.
    const std::pair<AnsiString, AnsiString>& FontTags(TFont* AFont);
    // The text with the characters HTML reserves written as entities.
    void PutEscaped(const String& Text);
    // A data cell's opening tag: the column's width is measured once per export.
    const AnsiString& DataCellStart(TColumnEh* Column, TAlignment Alignment, TColor Background);

    struct TFontKeyEh {
        String Name;
        Integer Size = 0;
        TColor Color = clNone;
        TFontStyles Style;
        bool operator==(const TFontKeyEh&) const = default;
    };
    TFontKeyEh FFontKey;
    std::pair<AnsiString, AnsiString> FFontTags;
    struct TCellStartEh {
        TAlignment Alignment = taLeftJustify;
        TColor Background = clNone;
        AnsiString Bytes;
    };
    std::map<TColumnEh*, TCellStartEh> FCellStarts;
    // A data cell's bytes before and after its text, per column position, for the cells whose
    // parameters stay the column's own (made at the column's first such cell).
    struct TFixedCellEh {
        AnsiString Open;
        AnsiString Close;
    };
    std::vector<TFixedCellEh> FFixedCells;
    unsigned FFixedCellsGeneration = 0;
};

// ---- RTF -------------------------------------------------------------------------------------

class TDBGridEhExportAsRTF : public TDBGridEhExport {
    QV_CLASS(TDBGridEhExportAsRTF, TDBGridEhExport)
    TDBGridEhExportAsRTF();
    ~TDBGridEhExportAsRTF() override;
    void ExportToStream(TStream* AStream, bool IsExportAll) override;

protected:
    void WriteSuffix() override;
    void WriteTitle(TColumnsEhList* ColumnsList) override;
    void WriteRecord(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override;
    void WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) override;
    void WriteFooterCell(Integer DataCol, Integer Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const String& Text) override;
    void WritePending(std::string& Bytes) override;

private:
    void PutText(const String& Text);
    void PutLine(const String& Text);
    Integer ColorIndex(TColor AColor);
    Integer FontIndex(const String& FontName);
    void WriteTextInFont(TFont* AFont, const String& Text, TColor Background);
    // The text with RTF's control characters escaped.
    void PutEscaped(const String& Text);
    // The font and shading controls that open a text run.
    const AnsiString& RunControls(TFont* AFont, TColor Background);
    String CellBordersText(bool Left, bool Top, bool Bottom, bool Right);
    void WriteRowStart();
    String CellDefinitionText(Integer Pos, TColor Shading, bool Left, bool Top, bool Bottom, bool Right);
    void WriteCellDefinition(Integer Pos, TColor Shading, bool Left, bool Top, bool Bottom, bool Right);
    String CellStartText(const String& AlignmentText, bool Spaced, const String& Spacing);
    void WriteCellStart(const String& AlignmentText, bool Spaced, const String& Spacing);
    Integer ColumnTwips(TColumnEh* Column);
    String CellSpacing() const;
    void WriteMultiTitle(TColumnsEhList* ColumnsList, TTitleLevelsEh& Levels);
    void WriteHeader(TStream* Target);

    // The body, gathered in the blocks it was written in: one growing copy of it would be
    // moved again at every growth.
    class TBodyStreamEh;
    std::unique_ptr<TBodyStreamEh> FCacheStream;
    std::unique_ptr<TStringList> ColorTblList;
    std::unique_ptr<TStringList> FontTblList;
    std::map<TColor, Integer> FColorIndexes;
    std::map<String, Integer> FFontIndexes;
    Integer FRunningEdge = 0;
    bool FSuffixWritten = false;
    // Measured once per export: a column's width does not change while it runs.
    std::map<TColumnEh*, Integer> FColumnTwips;
    // A record's row definition is the same for every record with the same cell shadings.
    std::vector<TColor> FRecordShadings;
    AnsiString FRecordDefinition;
    // The last text run's font and shading, and its controls.
    struct TRunKeyEh {
        Integer Size = 0;
        TFontStyles Style;
        String Name;
        TColor Color = clNone;
        TColor Background = clNone;
        bool operator==(const TRunKeyEh&) const = default;
    };
    TRunKeyEh FRunKey;
    AnsiString FRunControls;
    // A data cell's opening by alignment and cell spacing (flat or not), made once an export.
    AnsiString FDataCellStarts[3][2];
    // Kept between records and cells so that their storage is reused.
    std::vector<TColor> FShadingsScratch;
    TColumnsEhList* FColorsColumns = nullptr;
    std::vector<TColor> FColumnColors;
    // A data cell's opening and text-run controls, per column position, for the cells whose
    // parameters stay the column's own (made at the column's first such cell).
    std::vector<AnsiString> FFixedCellStarts;
    unsigned FFixedCellsGeneration = 0;
};

// ---- Worksheet -------------------------------------------------------------------------------

// Rows and columns a worksheet of this layout can hold.
constexpr Integer XlsMaxRowsEh = 65536;
constexpr Integer XlsMaxColsEh = 256;
// The longest label text, in bytes, that fits the record's 16-bit lengths.
constexpr Integer XlsMaxLabelBytesEh = 65527;

class TDBGridEhExportAsXLS : public TDBGridEhExport {
    QV_CLASS(TDBGridEhExportAsXLS, TDBGridEhExport)
    void ExportToStream(TStream* AStream, bool IsExportAll) override;

protected:
    void WritePrefix() override;
    void WriteSuffix() override;
    void WriteTitle(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override;
    bool DataCellUsesText(TColumnEh* Column) override;
    void WriteFooterCell(Integer DataCol, Integer Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const String& Text) override;

private:
    void WriteWords(std::initializer_list<Word> Words);
    void CheckPosition();
    void IncColRow();
    void WriteBlankCell();
    void WriteIntegerCell(Int64 Value);
    void WriteFloatCell(Double Value);
    void WriteStringCell(const String& Text);

    Word FCol = 0;
    Integer FRow = 0;
    // The columns' types, worked out once an export: every cell asks.
    TColumnEhType ColumnTypeOf(TColumnEh* Column);
    std::vector<std::pair<TColumnEh*, TColumnEhType>> FColumnTypes;
    AnsiString FLabelScratch;
};

// ---- Import ----------------------------------------------------------------------------------

class TDBGridEhImport : public TObject {
    QV_CLASS(TDBGridEhImport, TObject)
    TDBGridEhImport() = default;
    ~TDBGridEhImport() override;

    TCustomDBGridEh* DBGridEh() const { return FDBGridEh; }
    void SetDBGridEh(TCustomDBGridEh* Value) { FDBGridEh = Value; }
    virtual void ImportFromStream(TStream* AStream, bool IsImportAll);
    virtual void ImportFromFile(const String& FileName, bool IsImportAll);

protected:
    virtual void ReadPrefix() {}
    virtual void ReadSuffix() {}
    virtual void ReadRecord(TColumnsEhList* ColumnsList);
    virtual void ReadDataCell(TColumnEh* /*Column*/) {}
    // Reads the next record of the input into no column: the one chosen for it is gone.
    void PassRecord();

    TStream* Stream() const { return FStream; }
    TColumnsEhList* ImpCols() const { return FImpCols; }
    // Runs a value-setting step; an error asks whether to go on (Yes), stop (No, which ends
    // the import silently) or go on without asking again (All).
    void SetValueWithErrorDialog(const std::function<void()>& SetValue);
    // Puts the field's dataset into the edit state: false when it cannot be changed.
    static bool EditFieldDataSet(TField* Field);
    // A paste never empties a field of its dataset's key (the fields the dataset answers as its
    // key): a text the field does not take as a value (a letter for a number) would leave the
    // record without what names it. Raises the host's "Field '%s' must have a value" for such a
    // field, which the error dialog reports as any other value the field refuses.
    static void RefuseEmptyingKey(TField* Field);
    // A cell text that holds nothing a field could keep: empty, or the NUL of an empty cell.
    static bool EmptyCellText(const String& Text);

    bool Eos = false;
    bool FIgnoreAll = false;

private:
    void InsertLoop(TDataSet* DataSet, bool AppendMode);
    void UpdateLoop(TDataSet* DataSet, TDBGridEhSelectionType Kind, bool InsertMode, bool AppendMode);

    TCustomDBGridEh* FDBGridEh = nullptr;
    TStream* FStream = nullptr;
    TColumnsEhList* FImpCols = nullptr;
};

using TDBGridEhImportClass = TClass;

void ImportGridFromStream(TDBGridEhImportClass ImportClass, TCustomDBGridEh* DBGridEh, TStream* Stream,
                          bool IsImportAll);
void ImportGridFromFile(TDBGridEhImportClass ImportClass, TCustomDBGridEh* DBGridEh, const String& FileName,
                        bool IsImportAll);

enum TImportTextSreamState { itssChar, itssTab, itssNewLine, itssEof };

// Raised for malformed text and interchange streams.
QV_DECLARE_EXCEPTION(EDBGridEhImportFormatError, Exception);

// Tab-separated cells, lines ended by CR LF, the text ended by a NUL or the stream's end.
// The character type is 8-bit ANSI text or UTF-16 little-endian code units.
template <typename TChar>
class TDBGridEhImportTextBase : public TDBGridEhImport {
public:
    void ImportFromStream(TStream* AStream, bool IsImportAll) override {
        FIgnoreAll = false;
        TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
    }

protected:
    void ReadPrefix() override;
    void ReadRecord(TColumnsEhList* ColumnsList) override;
    void ReadDataCell(TColumnEh* Column) override;
    virtual const Char* FormatErrorPrefix() const = 0;
    virtual String CellText() const = 0;

    TImportTextSreamState CheckState();
    void ReadCellText();
    bool ReadChar();

    TChar FLastChar = 0;
    TImportTextSreamState FLastState = itssNewLine;
    std::basic_string<TChar> FLastString;
};

class TDBGridEhImportAsText : public TDBGridEhImportTextBase<AnsiChar> {
    QV_CLASS(TDBGridEhImportAsText, TDBGridEhImport)

protected:
    const Char* FormatErrorPrefix() const override { return u"TDBGridEhImportAsText.CheckState: "; }
    String CellText() const override;
};

class TDBGridEhImportAsUnicodeText : public TDBGridEhImportTextBase<Char> {
    QV_CLASS(TDBGridEhImportAsUnicodeText, TDBGridEhImport)

protected:
    const Char* FormatErrorPrefix() const override { return u"TDBGridEhImportAsUnicodeText.CheckState: "; }
    String CellText() const override { return FLastString; }
};

// ---- Interchange format ----------------------------------------------------------------------

#pragma pack(push, 1)
struct TVCLDBIF_BOF {
    AnsiChar Signatura[7];
    Byte Version;
    Integer ColCount;
};
#pragma pack(pop)
static_assert(sizeof(TVCLDBIF_BOF) == 12);

class TDBGridEhExportAsVCLDBIF : public TDBGridEhExport {
    QV_CLASS(TDBGridEhExportAsVCLDBIF, TDBGridEhExport)

protected:
    void WritePrefix() override;
    void WriteSuffix() override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override;
    bool DataCellUsesText(TColumnEh* Column) override;

private:
    void WriteType(Byte Type);
    void WriteLengthAndBytes(Byte Type, const void* Data, std::size_t Count);

    // Kept between cells so that their storage is reused.
    AnsiString FStoredScratch;
    AnsiString FTextScratch;
};

class TDBGridEhImportAsVCLDBIF : public TDBGridEhImport {
    QV_CLASS(TDBGridEhImportAsVCLDBIF, TDBGridEhImport)
    void ImportFromStream(TStream* AStream, bool IsImportAll) override;

    TVCLDBIF_BOF Prefix{};
    Variant LastValue;
    std::unique_ptr<TStringList> FieldNames;
    bool UseFieldNames = false;

protected:
    void ReadPrefix() override;
    void ReadRecord(TColumnsEhList* ColumnsList) override;
    void ReadDataCell(TColumnEh* Column) override;

private:
    // Reads one typed value into LastValue (unassigned for "no value").
    void ReadValue();
    // Walks every value up to the end byte without keeping any, so that a malformed stream
    // is refused before the dataset changes.
    void CheckValues();
    void ReadExact(void* Buffer, Int64 Count);
    Int64 ReadLength();
};

// ---- Clipboard -------------------------------------------------------------------------------

// The registered clipboard formats: "VCLDBIF", "Csv" and "Rich Text Format".
UINT CF_VCLDBIF();
UINT CF_CSV();
UINT CF_RICHTEXT();
// Registers the three formats (the unit's start-up; later calls change nothing).
void RegisterGridClipboardFormatsEh();

void CopyGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
void CutGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
void PasteGridFromClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
void DeleteGridSelection(TCustomDBGridEh* DBGridEh, bool ForWholeGrid);
// Clears the target columns' fields of the current record (lookup columns: their key fields).
void ClearGridRecordCells(TCustomDBGridEh* DBGridEh, TColumnsEhList* Columns);
