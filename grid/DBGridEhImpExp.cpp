// The export frame: which records and columns an export writes, the cell texts, fonts and
// colours the grid would show, and footer totals over the exported records only.
#include "grid/DBGridEhImpExp.h"
#include "grid/PlatformEh.h"

#include "grid/DataSetRoutinesEh.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileRewrite.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <memory>
#include <typeinfo>

namespace {

// Asks the summing code's own grouping of field types, so a type counted as an integer here is
// also totalled as one in the footers.
bool IsExportIntegerTypeEh(TFieldType Type) { return SumKindOfFieldType(Type) == skInteger; }

// Only numbers add to a sum: a text field's value is no number, whatever it holds.
bool IsExportSummableTypeEh(TFieldType Type) {
    return IsExportIntegerTypeEh(Type) || Type == ftFloat || Type == ftCurrency || Type == ftBCD ||
           Type == ftFMTBcd || Type == ftLargeint || Type == ftShortint || Type == ftByte || Type == ftLongWord ||
           Type == ftExtended || Type == ftSingle;
}

// Looks at the field's class, not its data type: float, BCD and FMTBCD fields hold their own
// currency flag, and a field of another class, or a null pointer, answers false.
bool FieldIsCurrencyEh(TField* Field) {
    if (auto* floatField = dynamic_cast<TFloatField*>(Field)) return floatField->IsCurrency();
    if (auto* bcdField = dynamic_cast<TBCDField*>(Field)) return bcdField->IsCurrency();
    if (auto* fmtField = dynamic_cast<TFMTBCDField*>(Field)) return fmtField->IsCurrency();
    return false;
}

// A field that is not numeric has no display format here and gives an empty string, which callers
// take as no format set.
String FieldDisplayFormatEh(TField* Field) {
    auto* numeric = dynamic_cast<TNumericField*>(Field);
    return numeric ? numeric->DisplayFormat() : String();
}

// Gathers the writers' many small pieces into large writes: one system call per piece
// would cost more than the export itself.
class TExportWriteBufferEh : public TStream {
public:
    // The target is not owned and must outlive the buffer. No destructor flushes, so the user has
    // to call Flush after the last write or the tail is lost. Reserving Capacity up front means
    // the appends in Write do not reallocate.
    explicit TExportWriteBufferEh(TStream* Target) : FTarget(Target) { FBuffer.reserve(Capacity); }
    Integer Read(void* Buffer, Integer Count) override {
        // Buffered bytes go out first, so that the target's position is where the callers believe
        // it to be.
        Flush();
        return FTarget->Read(Buffer, Count);
    }
    Integer Write(const void* Buffer, Integer Count) override {
        if (Count <= 0) return 0;
        // Keeps the buffer at or below Capacity and the bytes in order. With 65000 bytes held, a
        // piece of 1000 would make 66000, so the 65000 are written first and the 1000 start a new
        // buffer.
        if (FBuffer.size() + static_cast<std::size_t>(Count) > Capacity) Flush();
        // A piece as large as the whole buffer goes straight to the target. The buffer is empty by
        // now: had it held even one byte, the sum would have passed Capacity and the line above
        // would have flushed it.
        if (static_cast<std::size_t>(Count) >= Capacity) return FTarget->Write(Buffer, Count);
        FBuffer.append(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
        return Count;
    }
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
        // Must come before the move, or the held bytes would land at the new position. This also
        // makes a query of the current position count them.
        Flush();
        return FTarget->Seek(Offset, Origin);
    }
    void Flush() {
        if (FBuffer.empty()) return;
        FTarget->WriteBuffer(FBuffer.data(), static_cast<Integer>(FBuffer.size()));
        FBuffer.clear();
    }

private:
    static constexpr std::size_t Capacity = 65536;
    TStream* FTarget;
    std::string FBuffer;
};

// The grid commands under way, the innermost last.
std::vector<TGridCommandEh*>& GridCommandsEh() {
    // One list serves all grids, so a search in it has to compare the grid as well.
    static std::vector<TGridCommandEh*> commands;
    return commands;
}

}  // namespace

// Remembers where the record being edited or inserted stands before the command posts it, since
// posting may move it in a sorted dataset or hide it in a filtered one. Only the outermost command
// on a grid does this: a nested one starts after the outer may already have posted, so it just
// joins the list and the outer one's memory is used.
TGridCommandEh::TGridCommandEh(TCustomDBGridEh* Grid) : FGrid(Grid) {
    TDataSet* dataSet = Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
    if (!Outermost(Grid) && dataSet && dataSet->Active()) {
        if (dataSet->State() == dsEdit && dataSet->IsSequenced() && dataSet->BookmarkAvailable()) {
            const Integer recNo = dataSet->RecNo();
            // Record numbers count from 1, and ShownOrder subtracts 1 to get an index, so a number
            // of zero or less is not kept and the edited record then counts as not remembered.
            if (recNo > 0) {
                FEdited = dataSet->Bookmark();
                FEditedRecNo = recNo;
            }
        } else if (dataSet->State() == dsInsert && Grid->DataLink()->Active()) {
            // A record being inserted has no bookmark before it is posted: its place is told by
            // the record shown after it in the grid's window.
            FInserting = true;
            TDataLink* link = Grid->DataLink();
            const Integer active = link->ActiveRecord();
            // With active record 2 of 5 in the window, record 3 is looked at. When the inserted
            // record is the last in the window there is none to look at and FShownAfterInserted
            // stays empty.
            if (active + 1 < link->RecordCount()) {
                link->SetActiveRecord(active + 1);
                // Puts the link back on its active record on leaving the block, also when taking
                // the bookmark throws.
                TScopeGuard back([link, active] { link->SetActiveRecord(active); });
                if (dataSet->BookmarkAvailable()) FShownAfterInserted = dataSet->Bookmark();
            }
        }
    }
    GridCommandsEh().push_back(this);
}

// Does not test the data source for null, unlike the constructor, so it is for use where the grid
// is known to have one.
TDataSet* TGridCommandEh::DataSet() const { return FGrid->DataSource()->DataSet(); }

TGridCommandEh::~TGridCommandEh() {
    std::vector<TGridCommandEh*>& commands = GridCommandsEh();
    // Removes this command by its address, wherever it stands in the list, and keeps the others in
    // order.
    commands.erase(std::remove(commands.begin(), commands.end(), this), commands.end());
}

// The list runs from the outermost command inward, so the first match is the outermost one for
// this grid. Null means no command is under way on it.
TGridCommandEh* TGridCommandEh::Outermost(TCustomDBGridEh* Grid) {
    for (TGridCommandEh* command : GridCommandsEh())
        if (command->FGrid == Grid) return command;
    return nullptr;
}

// Tells whether the walks must follow ShownOrder instead of the dataset's present order. It has
// side effects: a pending edit or insert is posted or cancelled, and the dataset is left on the
// edited record, so a caller that needs its position must take a bookmark first.
bool TGridCommandEh::EditedRecordMoved() {
    if (!FInserted.empty()) return true;
    if (FEdited.empty()) return false;
    TDataSet* dataSet = DataSet();
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) dataSet->CheckBrowseMode();
    // A record that can no longer be found, for instance because its new value is filtered out,
    // counts as moved.
    if (!DataSetBookmarkValid(dataSet, FEdited)) return true;
    dataSet->GotoBookmark(FEdited);
    return dataSet->RecNo() != FEditedRecNo;
}

// Rebuilds the order the user saw when the command began: the present order without the edited and
// inserted records, which are then put back at their old places. The walk leaves the dataset at
// its end. A bookmark put back may name a record that is hidden by now, so users of the list must
// check each one.
std::vector<TBookmark> TGridCommandEh::ShownOrder() {
    TDataSet* dataSet = DataSet();
    auto is = [dataSet](const TBookmark& A, const TBookmark& B) {
        // An empty bookmark stands for nothing remembered and must match no record.
        return !B.empty() && DataSetCompareBookmarks(dataSet, A, B) == 0;
    };
    std::vector<TBookmark> order;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        TBookmark bookmark = dataSet->Bookmark();
        if (!is(bookmark, FEdited) && !is(bookmark, FInserted)) order.push_back(std::move(bookmark));
    }
    if (!FEdited.empty()) {
        // For an edited record that was number 3, with A, B, D and E left over, the place is
        // min(2, 4) = 2, so it goes back between B and D. The limit keeps the place inside the
        // list when fewer records are left than stood before it.
        const std::size_t place = std::min(static_cast<std::size_t>(FEditedRecNo - 1), order.size());
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(place), FEdited);
    }
    if (!FInserted.empty()) {
        // When no following record was remembered, or it is gone, the search ends at the list's
        // end and the inserted record is placed last.
        auto after = std::find_if(order.begin(), order.end(),
                                  [&](const TBookmark& B) { return is(B, FShownAfterInserted); });
        order.insert(after, FInserted);
    }
    return order;
}

// Posts a record being inserted so that it has a bookmark and can take part in the walk. The flag
// is cleared first, so later calls within the same command do nothing.
void TGridCommandEh::PostInsertedRecord() {
    if (!FInserting) return;
    FInserting = false;
    TDataSet* dataSet = DataSet();
    if (dataSet->State() != dsInsert) return;
    // Brings the controls' text into the record before Modified is read, or a record whose only
    // input is still in a control would look untouched.
    dataSet->UpdateRecord();
    // An insert nothing was written into is cancelled, as a move would cancel it.
    const bool posting = dataSet->Modified();
    // Modified has to be read before this call, which ends the insert. Afterwards nothing would
    // tell a posted record from a cancelled one.
    dataSet->CheckBrowseMode();
    if (posting && dataSet->State() == dsBrowse && dataSet->BookmarkAvailable()) FInserted = dataSet->Bookmark();
}

// Hands the text still in the grid's editor to the field, so that a walk sees what the user has
// typed.
void PostGridEditorTextEh(TCustomDBGridEh* Grid) {
    if (Grid->DataLink()->Active()) Grid->DataLink()->UpdateData();
}

// Runs Walk with the controls disabled and then returns the grid to the record it was on. Skip,
// when given, switches the keeping off. It is a pointer because it is read again after the walk,
// so Walk itself can decide that the grid must not go back.
void WalkWithGridRecordKeptEh(TCustomDBGridEh* Grid, const bool* Skip, const std::function<void()>& Walk) {
    TDataSet* dataSet = Grid->DataSource()->DataSet();
    // Typed text is taken over while the controls are still enabled, and before the bookmark is
    // saved, so that it belongs to the record it was typed into.
    PostGridEditorTextEh(Grid);
    WriteControlsPendingTextEh(dataSet);
    dataSet->DisableControls();
    ThenClosing(
        [&] {
            const bool kept = !Skip || !*Skip;
            // The inserted record must be posted before SaveBookmark below, as it has no bookmark
            // until then.
            if (kept)
                if (TGridCommandEh* command = TGridCommandEh::Outermost(Grid)) command->PostInsertedRecord();
            if (kept) Grid->SaveBookmark();
            ThenClosing(Walk, [&] {
                if (kept && (!Skip || !*Skip)) Grid->RestoreBookmark();
            });
        },
        [dataSet] { dataSet->EnableControls(); });
}

TDBGridEhExport::TDBGridEhExport()
    : FColCellParamsEh(std::make_unique<TColCellParamsEh>()), FScratchFont(std::make_unique<TFont>()) {}

TDBGridEhExport::~TDBGridEhExport() = default;

// Sends the collected bytes to the stream and empties the buffer. With nothing pending, no write
// is made.
void TDBGridEhExport::FlushPending() {
    if (FPending.empty()) return;
    // A write that fails is not tried again with the same bytes.
    TScopeGuard clear([this] { FPending.clear(); });
    WritePending(FPending);
}

void TDBGridEhExport::WritePending(std::string& Bytes) {
    FStream->WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
}

void TDBGridEhExport::PutAnsi(std::u16string_view Text) {
    // Characters below 0x80 have the same byte in every ANSI code page: they are copied as
    // they stand, the rest of the text from the first other character goes through the code
    // page (the code pages keep no state, so the parts convert as the whole would).
    const std::size_t start = FPending.size();
    // Room is made for one byte per character, which is exact as long as the text is plain ASCII.
    FPending.resize(start + Text.size());
    char* out = FPending.data() + start;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] >= 0x80) {
            // Cuts off the room not yet filled before the code page part is appended. For a text
            // of five characters whose third is an accented letter, i is 2: two bytes stay and the
            // last three characters are converted. The resize and append may move the buffer, so
            // out must not be used after this, hence the break.
            FPending.resize(start + i);
            AppendStringToAnsi(FPending, Text.substr(i));
            break;
        }
        out[i] = static_cast<char>(Text[i]);
    }
    PendingAppended();
}

// Writes two bytes for each character, the low one first whatever the machine's byte order: U+20AC
// becomes AC 20. Surrogate pairs pass as their two units, and no byte order mark is added here.
void TDBGridEhExport::PutUtf16(std::u16string_view Text) {
    const std::size_t start = FPending.size();
    FPending.resize(start + 2 * Text.size());
    char* out = FPending.data() + start;
    for (Char c : Text) {
        *out++ = static_cast<char>(c & 0xFF);
        *out++ = static_cast<char>(c >> 8);
    }
    PendingAppended();
}

// Writes the export through a large buffer and commits the file as the last step. An error in the
// export or in the flush leaves before Commit is reached.
void TDBGridEhExport::ExportToFile(const String& FileName, bool IsExportAll) {
    std::unique_ptr<TFileRewrite> file;
    try {
        file = std::make_unique<TFileRewrite>(FileName);
    } catch (const EOSError& E) {
        // Turns the system error into the file creation error, with the full path and the system's
        // message in its text.
        throw EFCreateError(u"Cannot create file \"" + ExpandFileName(FileName) + u"\". " +
                            SysErrorMessage(static_cast<int>(E.ErrorCode())));
    }
    {
        TExportWriteBufferEh buffered(&file->Stream());
        ExportToStream(&buffered, IsExportAll);
        // Needed because the buffer does not flush when destroyed, and it must come before Commit.
        buffered.Flush();
    }
    file->Commit();
}

// Sets all totals back and lists the footer cells that gather a value, so that adding a record
// touches just those cells. FooterValues is laid out row by row: with 5 columns, row 1 and
// position 3 is cell 1 * 5 + 3 = 8.
void TDBGridEhExport::PrepareFooterAdders(TColumnsEhList* Columns) {
    const std::size_t cells = static_cast<std::size_t>(FDBGridEh->FooterRowCount()) * Columns->Count();
    FooterValues.assign(cells, TSumTotalEh());
    FFooterAdders.clear();
    for (Integer row = 0; row < FDBGridEh->FooterRowCount(); ++row)
        for (Integer pos = 0; pos < Columns->Count(); ++pos) {
            TColumnEh* column = Columns->Items(pos);
            TColumnFooterEh* footer = column->UsedFooter(row);
            const bool sum = footer->ValueType() == fvtSum;
            if (!sum && footer->ValueType() != fvtCount) continue;
            // A count needs its field to be found too: without one, no adder is made and the total
            // keeps its starting value.
            TField* field = FooterField(footer, column);
            // Only numbers add to a sum: a text field's value is no number, whatever it holds.
            if (!field || (sum && !IsExportSummableTypeEh(field->DataType()))) continue;
            TFloatField* plainFloat = nullptr;
            // The exact class is compared, not the base, so a descendant with its own way of
            // reading takes the general path in AddFooterTotals.
            if (sum && (typeid(*field) == typeid(TFloatField) || typeid(*field) == typeid(TCurrencyField)))
                plainFloat = static_cast<TFloatField*>(field);
            FFooterAdders.push_back({static_cast<std::size_t>(row) * Columns->Count() + pos, field, sum, plainFloat});
        }
}

// Reads once per export what would otherwise be asked of the column for every cell. Changes made
// to a column's font, colour or alignment after this do not show until the entries are built
// again.
void TDBGridEhExport::PrepareExportColumns(TColumnsEhList* Columns) {
    // Goes up at every rebuild, so that something derived from older entries can be told from the
    // present ones.
    ++FExportColumnsGeneration;
    FExportColumns.clear();
    FExportColumns.resize(static_cast<std::size_t>(Columns->Count()));
    for (Integer i = 0; i < Columns->Count(); ++i) {
        TExportColumnEh& entry = FExportColumns[static_cast<std::size_t>(i)];
        TColumnEh* column = Columns->Items(i);
        entry.Column = column;
        entry.Font = std::make_unique<TFont>();
        entry.Font->Assign(column->Font());
        entry.Background = column->Color();
        entry.Alignment = column->Alignment();
        entry.HasCellParamsEvent = static_cast<bool>(column->OnGetCellParams());
        // Text is fetched when an event may look at it or the writer wants it for this column.
        // Otherwise FillCellParams saves the cost of formatting it.
        entry.UsesText = entry.HasCellParamsEvent || static_cast<bool>(FDBGridEh->OnGetCellParams()) ||
                         DataCellUsesText(column);
        // A column without key or pick lists, images, lookup row, memo text or display format
        // of its own shows its field's display text: the rest of its text rules can be skipped.
        TField* field = column->Field();
        const bool memoText = field && FDBGridEh->DrawMemoText() &&
                              (field->DataType() == ftMemo || field->DataType() == ftWideMemo);
        if (field && !memoText && column->GetColumnType() == ctCommon && column->KeyList()->Count() == 0 &&
            column->DisplayFormat().empty())
            entry.PlainTextField = field;
    }
}

// Everything is prepared before the first byte is written, so WritePrefix and WriteTitle can
// already use the column entries and the totals' layout. FExpCols must be set first, as
// WriteRecord compares its list with it.
void TDBGridEhExport::BeginOutput(TColumnsEhList* Columns) {
    FExpCols = Columns;
    // Every record adds to the totals and fills every column's cells: footers and columns are
    // looked up once, not per record.
    PrepareFooterAdders(Columns);
    PrepareExportColumns(Columns);
    WritePrefix();
    if (FDBGridEh->Options().Contains(dgTitles)) WriteTitle(Columns);
}

// The same visit writes the record and adds it to the totals, which is what keeps the footers to
// the exported records.
void TDBGridEhExport::ExportCurrentRecord() {
    WriteRecord(FExpCols);
    AddFooterTotals();
}

namespace {

// The bookmarks of the records from the current one on, up to and with Last when it is met,
// else to the dataset's end.
std::vector<TBookmark> BookmarksFromCurrentEh(TDataSet* DataSet, const TBookmark* Last) {
    std::vector<TBookmark> bookmarks;
    for (; !DataSet->Eof(); DataSet->Next()) {
        bookmarks.push_back(DataSet->Bookmark());
        // Tested after the bookmark is added, so Last itself is part of the result. The dataset is
        // then left on Last, otherwise at its end.
        if (Last && DataSet->CompareBookmarks(bookmarks.back(), *Last) == 0) break;
    }
    return bookmarks;
}

// The position of Bookmark's record in Order, or Order's size when it is not there.
std::size_t PlaceOfBookmarkEh(TDataSet* DataSet, const std::vector<TBookmark>& Order, const TBookmark& Bookmark) {
    for (std::size_t i = 0; i < Order.size(); ++i)
        if (DataSetCompareBookmarks(DataSet, Order[i], Bookmark) == 0) return i;
    return Order.size();
}

// The command under way on the grid when the record it began on being edited has moved since:
// its walks then take the records in the order shown as it began.
TGridCommandEh* CommandInShownOrderEh(TCustomDBGridEh* DBGridEh) {
    TGridCommandEh* command = TGridCommandEh::Outermost(DBGridEh);
    // The question moves the dataset, as EditedRecordMoved goes to the edited record even when the
    // answer is no.
    return command && command->EditedRecordMoved() ? command : nullptr;
}

// The records shown from one corner of a rectangle to the other, in the order shown.
std::vector<TBookmark> ShownRectangleEh(TDataSet* DataSet, TGridCommandEh* Command, const TBookmark& Corner1,
                                        const TBookmark& Corner2) {
    std::vector<TBookmark> order = Command->ShownOrder();
    std::size_t first = PlaceOfBookmarkEh(DataSet, order, Corner1);
    std::size_t last = PlaceOfBookmarkEh(DataSet, order, Corner2);
    // When either corner can no longer be found the rectangle has no definite extent, and no
    // records are given.
    if (first == order.size() || last == order.size()) return {};
    // The corners may come in either order. Places 4 and 1 become 1 and 4, and the end of last + 1
    // = 5 makes the four records 1 to 4.
    if (first > last) std::swap(first, last);
    return {order.begin() + static_cast<std::ptrdiff_t>(first), order.begin() + static_cast<std::ptrdiff_t>(last + 1)};
}

// The records a selection of the given kind names, in the walk's order.
std::vector<TBookmark> SelectedBookmarksEh(TCustomDBGridEh* DBGridEh, TDBGridEhSelectionType Kind) {
    TDataSet* dataSet = DBGridEh->DataSource()->DataSet();
    TDBGridEhSelection* selection = DBGridEh->Selection();
    // Bookmarked rows are left out here: they are a list of their own and need no order from the
    // dataset.
    if (Kind == gstRectangle || Kind == gstColumns || Kind == gstAll)
        if (TGridCommandEh* command = CommandInShownOrderEh(DBGridEh))
            return Kind == gstRectangle
                       ? ShownRectangleEh(dataSet, command, selection->Rect()->TopRow(), selection->Rect()->BottomRow())
                       : command->ShownOrder();
    switch (Kind) {
    case gstRecordBookmarks: {
        std::vector<TBookmark> bookmarks;
        TBookmarkListEh* rows = selection->Rows();
        for (Integer i = 0; i < rows->Count(); ++i) bookmarks.push_back(rows->GetItem(i));
        return bookmarks;
    }
    case gstRectangle: {
        const TBookmark top = selection->Rect()->TopRow();
        const TBookmark bottom = selection->Rect()->BottomRow();
        if (!DataSetBookmarkValid(dataSet, top) || !DataSetBookmarkValid(dataSet, bottom)) return {};
        dataSet->GotoBookmark(top);
        return BookmarksFromCurrentEh(dataSet, &bottom);
    }
    case gstColumns:
    case gstAll: dataSet->First(); return BookmarksFromCurrentEh(dataSet, nullptr);
    case gstNon: break;
    }
    return {};
}

// A walk that only reads steps from record to record: going to each record's bookmark would
// read the grid's whole window of records again at every step.
Integer ReadGridSelectionEh(TCustomDBGridEh* DBGridEh, TDBGridEhSelectionType Kind,
                            const std::function<void()>& Visit) {
    TDataSet* dataSet = DBGridEh->DataSource()->DataSet();
    TDBGridEhSelection* selection = DBGridEh->Selection();
    Integer visited = 0;
    switch (Kind) {
    case gstRectangle: {
        const TBookmark top = selection->Rect()->TopRow();
        const TBookmark bottom = selection->Rect()->BottomRow();
        if (!DataSetBookmarkValid(dataSet, top) || !DataSetBookmarkValid(dataSet, bottom)) break;
        dataSet->GotoBookmark(top);
        while (!dataSet->Eof()) {
            Visit();
            ++visited;
            // Compared before stepping on, so the bottom record is visited as well.
            if (dataSet->CompareBookmarks(dataSet->Bookmark(), bottom) == 0) break;
            dataSet->Next();
        }
        break;
    }
    case gstColumns:
    case gstAll:
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
            Visit();
            ++visited;
        }
        break;
    case gstRecordBookmarks:
    case gstNon: break;
    }
    return visited;
}

// Bookmarks whose records were deleted or hidden since they were taken name no record: passed
// over. The last record written is stored here: going back to the record the grid kept, which
// would store it, finds no record when the writes hid that one.
Integer VisitGridBookmarksEh(TDataSet* DataSet, const std::vector<TBookmark>& Bookmarks,
                             const std::function<void()>& Visit, const std::function<void()>& Passed) {
    Integer visited = 0;
    for (const TBookmark& bookmark : Bookmarks) {
        // Checked just before the visit, not when the list is made, since an earlier visit may
        // have deleted or hidden this record.
        if (!DataSetBookmarkValid(DataSet, bookmark)) {
            if (Passed) Passed();
            continue;
        }
        DataSet->GotoBookmark(bookmark);
        Visit();
        ++visited;
    }
    DataSet->CheckBrowseMode();
    return visited;
}

}  // namespace

// Gives the records from the current one to the end. FromFirst matters only when the shown order
// has to be rebuilt: then the whole order is returned instead of the part from the current record
// on.
std::vector<TBookmark> GridBookmarksToEndEh(TCustomDBGridEh* DBGridEh, bool FromFirst) {
    TDataSet* dataSet = DBGridEh->DataSource()->DataSet();
    if (dataSet->Eof()) return {};
    const TBookmark from = dataSet->Bookmark();
    TGridCommandEh* command = CommandInShownOrderEh(DBGridEh);
    if (!command) {
        // Asking for the command may have moved the dataset to the edited record, so it is brought
        // back to where the caller had it. The comparison avoids a needless move.
        if (DataSetCompareBookmarks(dataSet, dataSet->Bookmark(), from) != 0) dataSet->GotoBookmark(from);
        return BookmarksFromCurrentEh(dataSet, nullptr);
    }
    std::vector<TBookmark> order = command->ShownOrder();
    // If the current record is not in the order, its place is the order's size, so everything is
    // erased and the result is empty.
    if (!FromFirst)
        order.erase(order.begin(),
                    order.begin() + static_cast<std::ptrdiff_t>(PlaceOfBookmarkEh(dataSet, order, from)));
    return order;
}

Integer WalkGridSelectionEh(TCustomDBGridEh* DBGridEh, TDBGridEhSelectionType Kind, TGridWalkVisitEh VisitKind,
                            const std::function<void()>& Visit, const std::function<void()>& Passed) {
    // Stepping through the dataset is for visits that only read, and while its order is still the
    // one shown. A visit that writes could move its record in a sorted dataset, and stepping on
    // from there might meet it twice or miss others, so the bookmarks are collected beforehand.
    // Passed is not called on the stepping path, and the result is the number of records visited.
    if (VisitKind == gwvReadEh && Kind != gstRecordBookmarks && !CommandInShownOrderEh(DBGridEh))
        return ReadGridSelectionEh(DBGridEh, Kind, Visit);
    return VisitGridBookmarksEh(DBGridEh->DataSource()->DataSet(), SelectedBookmarksEh(DBGridEh, Kind), Visit,
                                Passed);
}

// Chooses the columns for the kind of selection, opens the output and writes the records. Columns
// is handed back because the caller writes the footers with the same list. RectColumns belongs to
// the caller, so the list made for a rectangle outlives this call.
void TDBGridEhExport::WalkRecords(TDBGridEhSelectionType Kind, TColumnsEhList*& Columns,
                                  std::unique_ptr<TColumnsEhList>& RectColumns) {
    TDBGridEhSelection* selection = FDBGridEh->Selection();
    switch (Kind) {
    case gstRecordBookmarks:
    case gstAll: Columns = FDBGridEh->VisibleColumns(); break;
    case gstColumns: Columns = selection->Columns(); break;
    case gstRectangle: {
        RectColumns = std::make_unique<TColumnsEhList>();
        TDBGridEhSelectionRect* rect = selection->Rect();
        // The rectangle's bounds are indexes into all the grid's columns, hidden ones included, so
        // those not visible are dropped here.
        for (Integer i = rect->LeftCol(); i <= rect->RightCol(); ++i) {
            TColumnEh* column = FDBGridEh->Columns()->Items(i);
            if (column->Visible()) RectColumns->Add(column);
        }
        Columns = RectColumns.get();
        break;
    }
    case gstNon: return;
    }
    BeginOutput(Columns);
    WalkGridSelectionEh(FDBGridEh, Kind, gwvReadEh, [this] { ExportCurrentRecord(); });
}

// Pending bytes left from an earlier export are thrown away first, so they cannot get into this
// stream.
void TDBGridEhExport::ExportToStream(TStream* AStream, bool IsExportAll) {
    FStream = AStream;
    FPending.clear();
    try {
        WriteExport(IsExportAll);
    } catch (...) {
        // What was written before the error still reaches the stream.
        try {
            // An error in this last write is dropped, so that the caller gets the one that ended
            // the export.
            FlushPending();
        } catch (...) {
        }
        throw;
    }
    FlushPending();
}

void TDBGridEhExport::WriteExport(bool IsExportAll) {
    const TDBGridEhSelectionType kind = IsExportAll ? gstAll : FDBGridEh->Selection()->SelectionType();
    if (kind == gstNon) return;
    // Must exist before the walk below posts an edit or insert, because its constructor records
    // where that record stood. If another command is already under way on the grid, that outer
    // one's record is used.
    TGridCommandEh command(FDBGridEh);
    std::unique_ptr<TColumnsEhList> rectColumns;
    WalkWithGridRecordKeptEh(FDBGridEh, nullptr, [&] {
        TColumnsEhList* columns = nullptr;
        WalkRecords(kind, columns, rectColumns);
        // Footers come after the last record, when the totals are complete, and still inside the
        // walk, while the controls are disabled and FExpCols is set.
        for (Integer row = 0; row < FDBGridEh->FooterRowCount(); ++row) WriteFooter(columns, row);
    });
    // The list may be rectColumns, which is destroyed when this call ends. WriteSuffix runs after
    // the reset, so it cannot use FooterTotal or the other methods that go through FExpCols.
    FExpCols = nullptr;
    WriteSuffix();
}

// Fills the one parameter object shared by all cells, so whatever a cell does not set would be
// left over from the cell before. That is why the text is cleared even when it is not needed.
void TDBGridEhExport::FillCellParams(TExportColumnEh& Export, bool GridEvent) {
    TColCellParamsEh* params = FColCellParamsEh.get();
    TColumnEh* column = Export.Column;
    params->Row = -1;
    params->Col = -1;
    params->State = TGridDrawState();
    params->Alignment = Export.Alignment;
    params->Background = Export.Background;
    // Image and check box are only read by the column's own event.
    if (Export.HasCellParamsEvent) {
        params->ImageIndex = column->GetImageIndex();
        params->CheckboxState = column->CheckboxState();
    }
    if (!Export.UsesText)
        params->Text.clear();
    else if (Export.PlainTextField)
        Export.PlainTextField->GetDisplayText(params->Text);
    else
        params->Text = column->DisplayText();
    // The events may change the font: they get a fresh copy for every cell.
    if (!GridEvent && !Export.HasCellParamsEvent) {
        // Without events the column's cached font is lent out, which saves a copy per cell.
        // Writing into it would carry over to the same column in later records.
        params->Font = Export.Font.get();
        return;
    }
    TFont& scratchFont = *FScratchFont;
    scratchFont.Assign(Export.Font.get());
    params->Font = &scratchFont;
    TColor background = Export.Background;
    // The grid's event runs before the column's, and both work on the same scratch font, so the
    // column's event sees the font as the grid's event left it.
    if (GridEvent) FDBGridEh->OnGetCellParams()(FDBGridEh, column, &scratchFont, background, TGridDrawState());
    column->GetColCellParams(false, params);
    params->Background = background;
}

void TDBGridEhExport::WriteRecord(TColumnsEhList* ColumnsList) {
    // Covers a call with another list than the one BeginOutput prepared, or a list whose length
    // has changed since. The entries must match the list position by position.
    if (ColumnsList != FExpCols || FExportColumns.size() != static_cast<std::size_t>(ColumnsList->Count()))
        PrepareExportColumns(ColumnsList);
    const bool gridEvent = static_cast<bool>(FDBGridEh->OnGetCellParams());
    // Takes the flag back even when writing a cell throws, so it does not hold outside the loop.
    TScopeGuard cellDone([this] { FCellParamsFixed = false; });
    for (std::size_t pos = 0; pos < FExportColumns.size(); ++pos) {
        TExportColumnEh& entry = FExportColumns[pos];
        FillCellParams(entry, gridEvent);
        FCellPos = pos;
        // True when no event can alter the cell, so its font, colour and alignment are the
        // column's own for every record. It is set after FillCellParams and before WriteDataCell,
        // which can read it together with FCellPos.
        FCellParamsFixed = !gridEvent && !entry.HasCellParamsEvent;
        WriteDataCell(entry.Column, FColCellParamsEh.get());
    }
}

// A footer without a field name of its own works on its column's field. Null means there is no
// dataset or it has no such field, and callers must test for it.
TField* TDBGridEhExport::FooterField(TColumnFooterEh* Footer, TColumnEh* Column) {
    TDataSet* dataSet = FDBGridEh->DataSource()->DataSet();
    const String name = Footer->FieldName().empty() ? Column->FieldName() : Footer->FieldName();
    return dataSet ? dataSet->FindField(name) : nullptr;
}

// Adds the current record to the gathering cells. A count goes up by one whether or not the field
// is null, while a null float adds nothing: the values 2.5, null and 4 give a sum of 6.5 and a
// count of 3.
void TDBGridEhExport::AddFooterTotals() {
    for (const TFooterAdderEh& adder : FFooterAdders) {
        TSumTotalEh& total = FooterValues[adder.Cell];
        if (!adder.Sum) {
            total += TSumTotalEh::One();
        } else if (adder.Float) {
            Double value;
            // GetData answers false for a null field and leaves value unset, so value may be used
            // only when it answers true.
            if (adder.Float->GetData(&value)) total += TSumTotalEh::OfFloat(value);
        } else
            total += TSumTotalEh::Of(adder.Field);
    }
}

// Returns false for a null field and leaves Value as it was. For the exact classes listed, one
// read gives both the value and whether there is one. Other classes, descendants included, are
// asked through IsNull and AsInteger, so their own way of reading is kept.
bool ExportIntegerValueEh(TField* Field, Integer& Value) {
    const TClass cls = Field->ClassType();
    if (cls == TIntegerField::StaticClass() || cls == TSmallintField::StaticClass() ||
        cls == TWordField::StaticClass() || cls == TAutoIncField::StaticClass() ||
        cls == TShortintField::StaticClass() || cls == TByteField::StaticClass()) {
        Int64 stored = 0;
        if (!static_cast<TIntegerField*>(Field)->GetValue(stored)) return false;
        // The classes listed above hold at most 32 bits, so the narrowing loses nothing that the
        // field can store.
        Value = static_cast<Integer>(stored);
        return true;
    }
    if (Field->IsNull()) return false;
    Value = Field->AsInteger();
    return true;
}

// The floating counterpart of ExportIntegerValueEh, with the same rule for null. Date and time
// fields give their TDateTime number, whole days with the time as a fraction, so noon adds 0.5.
bool ExportFloatValueEh(TField* Field, Double& Value) {
    const TClass cls = Field->ClassType();
    if (cls == TFloatField::StaticClass() || cls == TCurrencyField::StaticClass()) {
        Double stored = 0;
        if (!Field->GetData(&stored)) return false;
        Value = stored;
        return true;
    }
    if (cls == TDateTimeField::StaticClass() || cls == TDateField::StaticClass() || cls == TTimeField::StaticClass()) {
        TDateTime stored = 0;
        if (!static_cast<TDateTimeField*>(Field)->GetValue(stored)) return false;
        Value = stored;
        return true;
    }
    if (Field->IsNull()) return false;
    Value = Field->AsFloat();
    return true;
}

// Usable only between BeginOutput and the reset of FExpCols in WriteExport, since the column count
// is needed to find the cell. Pos is the place among the exported columns, not the grid's column
// index. A cell outside the totals throws instead of reading past them.
const TSumTotalEh& TDBGridEhExport::FooterTotal(Integer Row, Integer Pos) const {
    return FooterValues.at(static_cast<std::size_t>(Row) * FExpCols->Count() + Pos);
}

// The total as a number, for writers that store values and not text. A false result means the
// total does not fit the range of its kind, and Value is then not to be used. A count is measured
// as an integer whatever the type of its field.
bool TDBGridEhExport::FooterNumber(Integer Row, Integer Pos, Double& Value) {
    TColumnEh* column = FExpCols->Items(Pos);
    TColumnFooterEh* footer = column->UsedFooter(Row);
    const TSumTotalEh& total = FooterTotal(Row, Pos);
    if (footer->ValueType() == fvtCount) return total.ToDouble(skInteger, Value);
    TField* field = FooterField(footer, column);
    return total.ToDouble(field ? SumKindOfFieldType(field->DataType()) : skFloat, Value);
}

String TDBGridEhExport::ExportedFooterText(Integer Pos, Integer Row) {
    TColumnEh* column = FExpCols->Items(Pos);
    TColumnFooterEh* footer = column->UsedFooter(Row);
    const TSumTotalEh& total = FooterTotal(Row, Pos);
    // Goes out before the field is looked at, so the field's display format does not apply to a
    // count.
    if (footer->ValueType() == fvtCount) return FloatToStr(static_cast<Extended>(total.AsInt64()));
    TField* field = FooterField(footer, column);
    if (!field) return String();
    const String displayFormat = FieldDisplayFormatEh(field);
    const TFieldType type = field->DataType();
    const bool integerType = IsExportIntegerTypeEh(type);
    const bool floatType = type == ftFloat || type == ftCurrency;
    const bool bcdType = type == ftBCD || type == ftFMTBcd;
    if (!integerType && !floatType && !bcdType) return String();
    // The total in the full range of the field's type; past it the overflow text stands in
    // every export, never a wrapped number.
    const TSumKindEh kind = SumKindOfFieldType(type);
    Double value = 0;
    Currency money;
    // The second test runs for BCD types alone, so money is filled just for them. The integer and
    // float branches below return before it is read.
    if (!total.ToDouble(kind, value) || (bcdType && !total.ToCurrency(kind, money))) return SumOverflowTextEh;
    if (integerType) {
        // A display format set on the field wins over the default forms, here and in the float and
        // BCD branches.
        if (!displayFormat.empty()) return FormatFloat(displayFormat, value);
        return IntToStr(total.AsInt64());
    }
    if (floatType) {
        if (!displayFormat.empty()) return FormatFloat(displayFormat, value);
        if (FieldIsCurrencyEh(field)) return FloatToStrF(value, ffCurrency, 15, FormatSettings().CurrencyDecimals);
        return FloatToStrF(value, ffGeneral, static_cast<TFloatField*>(field)->Precision(), 0);
    }
    // BCD totals are formatted from the Currency value, which is exact to four decimals, and not
    // from the Double used for the range test.
    if (!displayFormat.empty()) return FormatCurr(displayFormat, money);
    if (FieldIsCurrencyEh(field)) return CurrToStrF(money, ffCurrency, FormatSettings().CurrencyDecimals);
    return CurrToStrF(money, ffGeneral, 0);
}

// Sums and counts come from this export's totals, while other kinds of footer show what the grid
// itself shows. The event runs last, so it has the final say on font, colours, alignment and text.
void TDBGridEhExport::GetFooterCellParams(TColumnEh* Column, Integer Pos, Integer Row, TFont* AFont,
                                          TColor& Background, TAlignment& Alignment, String& Text) {
    TColumnFooterEh* footer = Column->UsedFooter(Row);
    AFont->Assign(footer->Font());
    Background = footer->Color();
    Alignment = footer->Alignment();
    if (footer->ValueType() == fvtSum || footer->ValueType() == fvtCount)
        Text = ExportedFooterText(Pos, Row);
    else
        Text = FDBGridEh->GetFooterValue(Row, Column);
    if (FDBGridEh->OnGetFooterParams())
        FDBGridEh->OnGetFooterParams()(FDBGridEh, Column->Index(), Row, Column, AFont, Background, Alignment,
                                       TGridDrawState(), Text);
}

void TDBGridEhExport::WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) {
    // One font serves all cells of the row. GetFooterCellParams assigns the footer's font to it
    // anew each time, so an event's change does not reach the next cell.
    TFont scratchFont;
    for (Integer pos = 0; pos < ColumnsList->Count(); ++pos) {
        TColumnEh* column = ColumnsList->Items(pos);
        TColor background = clNone;
        TAlignment alignment = taLeftJustify;
        String text;
        GetFooterCellParams(column, pos, FooterNo, &scratchFont, background, alignment, text);
        WriteFooterCell(pos, FooterNo, column, &scratchFont, background, alignment, text);
    }
}

void ExportGridToFile(TDBGridEhExportClass ExportClass, TCustomDBGridEh* DBGridEh, const String& FileName,
                      bool IsExportAll) {
    // A new exporter is made for every export, so no totals or column entries carry over. It is
    // freed on errors as well.
    std::unique_ptr<TDBGridEhExport> exporter(ExportClass->Create<TDBGridEhExport>());
    exporter->SetDBGridEh(DBGridEh);
    exporter->ExportToFile(FileName, IsExportAll);
}

void ExportGridToStream(TDBGridEhExportClass ExportClass, TCustomDBGridEh* DBGridEh, TStream* Stream,
                        bool IsExportAll) {
    std::unique_ptr<TDBGridEhExport> exporter(ExportClass->Create<TDBGridEhExport>());
    exporter->SetDBGridEh(DBGridEh);
    // The stream stays the caller's: it is neither committed nor closed here, and the file path's
    // large write buffer is not put in front of it.
    exporter->ExportToStream(Stream, IsExportAll);
}
