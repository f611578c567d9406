// The import frame (values from a stream into the selected cells, or into records it
// inserts or appends) and the tab-separated text readers.
#include "grid/DBGridEhImpExp.h"

#include "grid/DataSetRoutinesEh.h"
#include "grid/PlatformEh.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Dialogs.h"

// Reads cells from a stream into the grid, either over existing records or into new ones. The
// frame chooses the target columns from the selection, lets the reader take its prefix, then calls
// the reader once for each record until the walk or the stream ends. The text readers are a small
// state machine that looks one step ahead: after each record the state already describes the start
// of the next line, and Eos tells the frame that nothing is left. Cell values go through one error
// handler, which lets the user skip a failed value or stop the import.
TDBGridEhImport::~TDBGridEhImport() = default;

void TDBGridEhImport::ReadRecord(TColumnsEhList* ColumnsList) {
    for (Integer i = 0; i < ColumnsList->Count(); ++i) ReadDataCell(ColumnsList->Items(i));
}

void TDBGridEhImport::PassRecord() {
    // With no columns to fill, a reader that overrides ReadRecord still consumes its record, so
    // the stream stays in step with the walk.
    TColumnsEhList none;
    ReadRecord(&none);
}

// True only when the record is open for change afterwards. Edit alone does not prove that, so the
// state is checked as well.
bool TDBGridEhImport::EditFieldDataSet(TField* Field) {
    TDataSet* dataSet = Field->DataSet();
    if (!dataSet || !dataSet->CanModify()) return false;
    dataSet->Edit();
    return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

void TDBGridEhImport::RefuseEmptyingKey(TField* Field) {
    // Key fields come as one list separated by semicolons, with possible spaces around the names:
    // from "ID; Line" both ID and Line are recognised. A match raises an error, which the caller's
    // error handler shows.
    for (const String& name : SplitString(Field->DataSet()->ProviderGetKeyFields(), u";"))
        if (SameText(Trim(name), Field->FieldName())) DatabaseErrorFmt(SFieldRequired, {Field->DisplayName()});
}

bool TDBGridEhImport::EmptyCellText(const String& Text) {
    // An empty text counts as empty too, since the test holds for no characters at all.
    return std::all_of(Text.begin(), Text.end(), [](Char c) { return c == u'\0'; });
}

void TDBGridEhImport::SetValueWithErrorDialog(const std::function<void()>& SetValue) {
    try {
        SetValue();
    } catch (const EAbort&) {
        // EAbort is the silent way to stop, so it passes through without a dialog. It has to be
        // caught before Exception, which would otherwise take it.
        throw;
    } catch (const Exception& E) {
        if (FIgnoreAll) return;
        const Integer answer = MessageDlg(u"Error during insert value:\n" + E.Message() + u"\n\nIgnore error?",
                                          mtError, TMsgDlgButtons{mbYes, mbNo, mbAll}, 0);
        // Only No stops the import; with the other answers the failed value is skipped and reading
        // goes on.
        if (answer == mrNo) throw EAbort();
        // Kept in the importer, so later errors of the same run are passed over without a
        // question.
        if (answer == mrAll) FIgnoreAll = true;
    }
}

void TDBGridEhImport::InsertLoop(TDataSet* DataSet, bool AppendMode) {
    // Each turn must consume part of the stream, since Eos is the only way out of this loop
    // besides an exception.
    while (!Eos) {
        if (AppendMode)
            DataSet->Append();
        else
            DataSet->Insert();
        ReadRecord(FImpCols);
        // The record is posted only if it is still open, since handling its cells may have changed
        // the state.
        if (DataSet->State() == dsInsert || DataSet->State() == dsEdit) DataSet->Post();
        // An insert puts the new record before the current one. Moving on makes the next insert
        // land behind it, which keeps the stream's order.
        if (!AppendMode) DataSet->Next();
    }
}

void TDBGridEhImport::UpdateLoop(TDataSet* DataSet, TDBGridEhSelectionType Kind, bool InsertMode,
                                 bool AppendMode) {
    if (InsertMode) return InsertLoop(DataSet, AppendMode);
    // The second callback consumes a record without storing it, so that the records after it still
    // receive their own lines.
    WalkGridSelectionEh(FDBGridEh, Kind, gwvWriteEh, [this] { ReadRecord(FImpCols); }, [this] { PassRecord(); });
}

void TDBGridEhImport::ImportFromStream(TStream* AStream, bool IsImportAll) {
    TGridCommandEh command(FDBGridEh);
    FStream = AStream;
    Eos = false;
    TDataSet* dataSet = FDBGridEh->DataSource()->DataSet();
    if (IsImportAll) {
        FDBGridEh->Selection()->Clear();
        dataSet->First();
        if (FDBGridEh->VisibleColumns()->Count() > 0)
            FDBGridEh->SetSelectedIndex(FDBGridEh->VisibleColumns()->Items(0)->Index());
    }
    // Both modes are read before the walk starts, because the moves made later would change Eof
    // and State.
    bool appendMode = dataSet->Eof();
    bool insertMode = dataSet->State() == dsInsert;
    std::unique_ptr<TColumnsEhList> ownColumns;
    // The helper gets a pointer to insertMode, so it also sees the change made further down when
    // records are appended.
    WalkWithGridRecordKeptEh(FDBGridEh, &insertMode, [&] {
        TDBGridEhSelection* selection = FDBGridEh->Selection();
        const TDBGridEhSelectionType kind = selection->SelectionType();
        auto visibleColumnsBetween = [&](Integer From, Integer To) {
            ownColumns = std::make_unique<TColumnsEhList>();
            for (Integer i = std::max<Integer>(From, 0); i <= To; ++i)
                if (FDBGridEh->Columns()->Items(i)->Visible()) ownColumns->Add(FDBGridEh->Columns()->Items(i));
            return ownColumns.get();
        };
        switch (kind) {
        case gstNon:
            // Without a selection the values go from the current column to the last one, hidden
            // columns left out.
            FImpCols = visibleColumnsBetween(FDBGridEh->SelectedIndex(), FDBGridEh->Columns()->Count() - 1);
            break;
        case gstRectangle:
            FImpCols = visibleColumnsBetween(selection->Rect()->LeftCol(), selection->Rect()->RightCol());
            break;
        case gstColumns: FImpCols = selection->Columns(); break;
        default: FImpCols = FDBGridEh->VisibleColumns();
        }
        // FImpCols may point to the local list, so it is reset when the walk ends, also after an
        // exception.
        TScopeGuard forgetColumns([this] { FImpCols = nullptr; });
        ReadPrefix();
        if (kind == gstNon && !insertMode) {
            FDBGridEh->RestoreBookmark();
            for (const TBookmark& bookmark : GridBookmarksToEndEh(FDBGridEh, IsImportAll)) {
                if (Eos) break;
                // The bookmarks were gathered beforehand and a record may be gone by now. Its line
                // is read and dropped: if the second of three records is missing, the third still
                // gets line three.
                if (!DataSetBookmarkValid(dataSet, bookmark)) {
                    PassRecord();
                    continue;
                }
                dataSet->GotoBookmark(bookmark);
                ReadRecord(FImpCols);
            }
            // The last record may still be in edit state; it has to be settled before records are
            // appended.
            dataSet->CheckBrowseMode();
            // Lines left over after the last record become new records, but only where the grid
            // allows appending.
            if (!Eos && FDBGridEh->AllowedOperations().Contains(alopAppendEh)) {
                insertMode = true;
                appendMode = true;
                InsertLoop(dataSet, true);
            }
        } else {
            UpdateLoop(dataSet, kind, insertMode, appendMode);
        }
    });
    ReadSuffix();
}

void TDBGridEhImport::ImportFromFile(const String& FileName, bool IsImportAll) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    ImportFromStream(&file, IsImportAll);
}

void ImportGridFromStream(TDBGridEhImportClass ImportClass, TCustomDBGridEh* DBGridEh, TStream* Stream,
                          bool IsImportAll) {
    std::unique_ptr<TDBGridEhImport> importer(ImportClass->Create<TDBGridEhImport>());
    importer->SetDBGridEh(DBGridEh);
    importer->ImportFromStream(Stream, IsImportAll);
}

void ImportGridFromFile(TDBGridEhImportClass ImportClass, TCustomDBGridEh* DBGridEh, const String& FileName,
                        bool IsImportAll) {
    std::unique_ptr<TDBGridEhImport> importer(ImportClass->Create<TDBGridEhImport>());
    importer->SetDBGridEh(DBGridEh);
    importer->ImportFromFile(FileName, IsImportAll);
}

// --- text readers ----------------------------------------------------------------------------

template <typename TChar>
bool TDBGridEhImportTextBase<TChar>::ReadChar() {
    Byte bytes[sizeof(TChar)];
    // A partial character at the end, such as one byte where two are needed, counts as the end of
    // the text.
    if (Stream()->Read(bytes, sizeof(TChar)) != static_cast<Integer>(sizeof(TChar))) return false;
    if constexpr (sizeof(TChar) == 1)
        FLastChar = static_cast<TChar>(bytes[0]);
    else
        FLastChar = static_cast<TChar>(bytes[0] | (bytes[1] << 8));
    return true;
}

template <typename TChar>
TImportTextSreamState TDBGridEhImportTextBase<TChar>::CheckState() {
    // The end stays the end: bytes behind the terminator (a clipboard block's slack) are
    // never read as cells.
    if (Eos) return FLastState = itssEof;
    const TImportTextSreamState previous = FLastState;
    // A separator right after a tab or a line break means that an empty cell lies between the two.
    const bool emptyCellBefore = previous == itssTab || previous == itssNewLine;
    constexpr Integer unit = static_cast<Integer>(sizeof(TChar));
    if (!ReadChar() || FLastChar == 0) {
        Eos = true;
        return FLastState = itssEof;
    }
    if (FLastChar == '\t') {
        // Takes two calls for an empty cell: the first steps back over the tab and reports a NUL
        // as the cell, the second reads the same tab as a separator, since the state is then
        // itssChar. In a, tab, tab, b this gives the cells a, empty and b.
        if (!emptyCellBefore) return FLastState = itssTab;
        FLastChar = 0;
        Stream()->Seek(-unit, soCurrent);
        return FLastState = itssChar;
    }
    if (FLastChar == '\r') {
        // A carriage return must be followed by a line feed; anything else, the end included, is a
        // format error.
        if (!ReadChar() || FLastChar != '\n')
            throw EDBGridEhImportFormatError(String(FormatErrorPrefix()) + u"Invalid text format");
        if (!emptyCellBefore) return FLastState = itssNewLine;
        FLastChar = 0;
        // Two characters were read, so two are given back, and the next call finds the whole line
        // break again.
        Stream()->Seek(-2 * unit, soCurrent);
        return FLastState = itssChar;
    }
    return FLastState = itssChar;
}

// An empty cell stands for nothing: the placeholder CheckState reports for an empty cell
// (a NUL, which never comes from the text, where it is the end) is not its text, wherever
// the cell stands in its line.
template <typename TChar>
void TDBGridEhImportTextBase<TChar>::ReadCellText() {
    FLastString.clear();
    // The state machine has already read the first character of a cell that opens a line, so it is
    // taken from FLastChar and not from the stream.
    if (FLastState == itssChar && FLastChar != 0) FLastString += FLastChar;
    while (CheckState() == itssChar)
        if (FLastChar != 0) FLastString += FLastChar;
}

template <typename TChar>
void TDBGridEhImportTextBase<TChar>::ReadPrefix() {
    // Starting as if after a line break makes a leading tab or line break count as an empty first
    // cell.
    FLastState = itssNewLine;
    CheckState();
}

template <typename TChar>
void TDBGridEhImportTextBase<TChar>::ReadRecord(TColumnsEhList* ColumnsList) {
    if (FLastState == itssEof) return;
    Integer next = 0;
    auto handCell = [&] {
        ReadCellText();
        // Cells beyond the last column are still read, which keeps the position right, but they
        // are not stored. If the line has fewer cells, the remaining columns keep their values.
        if (next < ColumnsList->Count()) ReadDataCell(ColumnsList->Items(next));
        ++next;
    };
    // A line begins with a character, real or placeholder; each tab after it leads to one more
    // cell, an empty last one included.
    if (FLastState == itssChar) handCell();
    while (FLastState == itssChar || FLastState == itssTab) handCell();
    // Steps over the line break to the next line's first character, and sets Eos if there is none,
    // which ends the frame's loops.
    CheckState();
}

template <typename TChar>
void TDBGridEhImportTextBase<TChar>::ReadDataCell(TColumnEh* Column) {
    if (!Column || !Column->CanModify(false)) return;
    TField* field = Column->Field();
    if (!field || (field->FieldKind() == fkLookup && field->KeyFields().empty())) return;
    if (!field->DataSet()->CanModify()) return;
    if (!EditFieldDataSet(field)) return;
    const String text = CellText();
    SetValueWithErrorDialog([&] {
        if (field->FieldKind() == fkLookup) {
            TDataSet* lookup = field->LookupDataSet();
            // The text is searched among the displayed values, and the start of one is enough, in
            // upper or lower case: "ber" can find "Berlin". Without a match the field is left
            // unchanged.
            if (!lookup || !lookup->Locate(field->LookupResultField(), text, {loCaseInsensitive, loPartialKey}))
                return;
            std::vector<TField*> keys, lookupKeys;
            field->DataSet()->GetFieldList(keys, field->KeyFields());
            lookup->GetFieldList(lookupKeys, field->LookupKeyFields());
            // The found record's keys are stored by position, the first lookup key into the first
            // key field and so on; the shorter list sets the limit.
            for (std::size_t i = 0; i < keys.size() && i < lookupKeys.size(); ++i)
                keys[i]->SetValue(lookupKeys[i]->Value());
        } else if (Column->GetColumnType() == ctKeyPickList) {
            const Integer index = Column->PickList()->IndexOf(text);
            // A text that is not in the pick list, or has no key beside it, empties the field,
            // which is refused for a key field.
            if (index < 0 || index >= Column->KeyList()->Count()) {
                RefuseEmptyingKey(field);
                field->Clear();
            } else {
                field->SetText(Column->KeyList()->Strings(index));
            }
        } else {
            const String accepted = Column->GetAcceptableCellText(text);
            // Checked after the column has adapted the text, because that step may turn a filled
            // text into an empty one.
            if (EmptyCellText(accepted)) RefuseEmptyingKey(field);
            field->SetText(accepted);
        }
    });
}

// The member templates are defined in this source file, so both character types are instantiated
// here for the linker.
template class TDBGridEhImportTextBase<AnsiChar>;
template class TDBGridEhImportTextBase<Char>;

// The cell is converted as a whole, so a character made of several bytes is not split.
String TDBGridEhImportAsText::CellText() const { return AnsiToString(FLastString); }
