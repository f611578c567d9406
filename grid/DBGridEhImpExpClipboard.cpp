// The grid's clipboard commands: copy in five formats at once, paste from the richest format
// present, delete or clear the selection, and cut as copy and delete.
#include "grid/DBGridEhImpExp.h"

#include "grid/DataSetRoutinesEh.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Dialogs.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"

#include <cstring>

namespace {

// Moves grid contents to and from the clipboard and removes selected data. A copy runs one
// exporter after another through a shared memory buffer and hands each result over as its own
// global memory block. A paste goes the other way: the first wanted format that is present is
// copied into a stream, and the matching importer reads it. The work on an open clipboard goes
// through one helper, so opening and closing stay paired. Deleting asks the user first, then acts
// by kind of selection, and a cut is a copy followed by that delete.
struct TGridClipboardFormatsEh {
    UINT VCLDBIF = RegisterClipboardFormat(u"VCLDBIF");
    UINT Csv = RegisterClipboardFormat(u"Csv");
    UINT RichText = RegisterClipboardFormat(u"Rich Text Format");
};

// The static is built on the first call, so the names are registered once and later calls return
// the same numbers.
const TGridClipboardFormatsEh& GridClipboardFormatsEh() {
    static const TGridClipboardFormatsEh formats;
    return formats;
}

// The clipboard takes the block; when it refuses, the block is freed here.
void PutStreamOnClipboard(TClipboard* Clip, UINT Format, TMemoryStream& Stream) {
    const std::size_t size = static_cast<std::size_t>(Stream.Size());
    // Clipboard data must sit in movable global memory, so the stream's bytes are copied into a
    // block of that kind rather than handed over directly.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (!block) throw EOutOfMemory(u"Out of memory");
    try {
        if (void* data = GlobalLock(block)) {
            // The guard ends with this inner scope, so the block is already unlocked when it is
            // handed to the clipboard below.
            TScopeGuard unlock([block] { GlobalUnlock(block); });
            std::memcpy(data, Stream.Memory(), size);
        }
        Clip->SetAsHandle(static_cast<Word>(Format), block);
    } catch (...) {
        GlobalFree(block);
        throw;
    }
}

// The block's whole allocated size, which may run past the data's terminator.
void GetClipboardToStream(TClipboard* Clip, UINT Format, TStream& Stream) {
    // The block still belongs to the clipboard, so it is only read here and not freed. Without a
    // block, or when it cannot be locked, the stream stays empty and no error is raised.
    HGLOBAL block = Clip->GetAsHandle(static_cast<Word>(Format));
    if (!block) return;
    void* data = GlobalLock(block);
    if (!data) return;
    TScopeGuard unlock([block] { GlobalUnlock(block); });
    Stream.WriteBuffer(data, static_cast<Integer>(GlobalSize(block)));
}

// Closing the clipboard offers its text to the display's clipboard, which may fail: the close
// runs after the work, not in a destructor, and its error reaches the caller.
template <typename F>
void WithClipboardOpenEh(F&& Work) {
    TClipboard* clip = Clipboard();
    clip->Open();
    ThenClosing([&] { Work(clip); }, [clip] { clip->Close(); });
}

bool ConfirmGridDelete(TCustomDBGridEh* DBGridEh, TDBGridEhSelectionType Kind) {
    String message;
    if (Kind == gstRecordBookmarks)
        message = DBGridEh->Selection()->Rows()->Count() < 2 ? u"Delete record?" : u"Delete all selected records?";
    else if (Kind == gstRectangle)
        message = u"Clear selected cells?";
    // True means go ahead. The dialog appears only for a kind that has a question above and with
    // dgConfirmDelete set; otherwise the answer is true without asking.
    if (message.empty() || !DBGridEh->Options().Contains(dgConfirmDelete)) return true;
    return MessageDlg(message, mtConfirmation, mbOKCancel, 0) != mrCancel;
}

}  // namespace

// These are functions because the system hands out the numbers at run time, so they cannot be
// constants like CF_TEXT.
UINT CF_VCLDBIF() { return GridClipboardFormatsEh().VCLDBIF; }
UINT CF_CSV() { return GridClipboardFormatsEh().Csv; }
UINT CF_RICHTEXT() { return GridClipboardFormatsEh().RichText; }
void RegisterGridClipboardFormatsEh() { GridClipboardFormatsEh(); }

// Needs a grid with a data source. Each pass of the loop exports the same selection again with
// another writer, so five formats mean five walks over the data.
void CopyGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
    const struct {
        TDBGridEhExportClass writer;
        // Number of zero bytes put behind the data: one for the single-byte texts, two for UTF-16,
        // and none for VCLDBIF, where the write below adds nothing.
        std::size_t terminator;
        UINT format;
    } formats[] = {{TDBGridEhExportAsText::StaticClass(), 1, CF_TEXT},
                   {TDBGridEhExportAsUnicodeText::StaticClass(), 2, CF_UNICODETEXT},
                   {TDBGridEhExportAsCSV::StaticClass(), 1, CF_CSV()},
                   {TDBGridEhExportAsRTF::StaticClass(), 1, CF_RICHTEXT()},
                   {TDBGridEhExportAsVCLDBIF::StaticClass(), 0, CF_VCLDBIF()}};
    TGridCommandEh command(DBGridEh);
    // The open editor's text has to be posted before the exporters read the cells.
    PostGridEditorTextEh(DBGridEh);
    WithClipboardOpenEh([&](TClipboard* clip) {
        WithControlsDisabledEh(DBGridEh->DataSource()->DataSet(), [&] {
            TMemoryStreamEh buffer;
            buffer.SetHalfMemoryDelta(65536);
            const Byte zeros[2] = {0, 0};
            for (const auto& f : formats) {
                ExportGridToStream(f.writer, DBGridEh, &buffer, ForWholeGrid);
                buffer.WriteBuffer(zeros, static_cast<Integer>(f.terminator));
                PutStreamOnClipboard(clip, f.format, buffer);
                // The buffer is shared by the formats; without this the next block would begin
                // with the previous format's bytes.
                buffer.Clear();
            }
        });
    });
}

void PasteGridFromClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
    // The order is the preference: the first entry found on the clipboard is read and the others
    // are ignored.
    const struct {
        UINT format;
        TDBGridEhImportClass reader;
    } preferred[] = {{CF_VCLDBIF(), TDBGridEhImportAsVCLDBIF::StaticClass()},
                     {CF_UNICODETEXT, TDBGridEhImportAsUnicodeText::StaticClass()},
                     {CF_TEXT, TDBGridEhImportAsText::StaticClass()}};
    TGridCommandEh command(DBGridEh);
    WithClipboardOpenEh([&](TClipboard* clip) {
        for (const auto& p : preferred) {
            if (!clip->HasFormat(static_cast<Word>(p.format))) continue;
            TMemoryStream stream;
            GetClipboardToStream(clip, p.format, stream);
            // Filling the stream left its position at the end, where the importer would find
            // nothing to read.
            stream.SetPosition(0);
            ImportGridFromStream(p.reader, DBGridEh, &stream, ForWholeGrid);
            // This leaves only the lambda, so the clipboard is still closed afterwards.
            return;
        }
    });
}

void ClearGridRecordCells(TCustomDBGridEh* /*DBGridEh*/, TColumnsEhList* Columns) {
    for (Integer i = 0; i < Columns->Count(); ++i) {
        TColumnEh* column = Columns->Items(i);
        TField* field = column->Field();
        if (!field || !column->CanModify(false)) continue;
        std::vector<TField*> fields;
        // A lookup field shows a value found through its key fields, so clearing the cell means
        // clearing those keys in the record.
        if (field->FieldKind() == fkLookup)
            field->DataSet()->GetFieldList(fields, field->KeyFields());
        else
            fields.push_back(field);
        for (TField* target : fields) {
            TDataSet* dataSet = target->DataSet();
            if (!dataSet->CanModify()) continue;
            dataSet->Edit();
            // Edit may leave the dataset in another state, so the field is cleared only once the
            // record is really being edited or inserted.
            if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) target->Clear();
        }
    }
}

void DeleteGridSelection(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
    const TDBGridEhSelectionType kind = ForWholeGrid ? gstAll : DBGridEh->Selection()->SelectionType();
    if (kind == gstNon || !DBGridEh->DataSource() || !DBGridEh->DataSource()->DataSet()) return;
    // The question comes before the first change, so a refusal leaves the editor, the record and
    // the selection as they were.
    if (!ConfirmGridDelete(DBGridEh, kind)) return;
    TGridCommandEh command(DBGridEh);
    TDataSet* dataSet = DBGridEh->DataSource()->DataSet();
    PostGridEditorTextEh(DBGridEh);
    // Asked of what Outermost returns, not of the local command, because during a cut an enclosing
    // command exists as well.
    TGridCommandEh::Outermost(DBGridEh)->PostInsertedRecord();
    DBGridEh->SaveBookmark();
    WithControlsDisabledEh(dataSet, [&] {
        TDBGridEhSelection* selection = DBGridEh->Selection();
        switch (kind) {
        case gstRecordBookmarks:
            WalkGridSelectionEh(DBGridEh, kind, gwvWriteEh, [dataSet] { dataSet->Delete(); });
            // The selected bookmarks point at records that are now deleted, so the selection is
            // dropped and no position is restored.
            selection->Clear();
            break;
        case gstRectangle: {
            TColumnsEhList columns;
            // Hidden columns inside the rectangle keep their values: with columns 2 to 4 selected
            // and 3 hidden, only 2 and 4 are cleared.
            for (Integer i = selection->Rect()->LeftCol(); i <= selection->Rect()->RightCol(); ++i)
                if (DBGridEh->Columns()->Items(i)->Visible()) columns.Add(DBGridEh->Columns()->Items(i));
            WalkGridSelectionEh(DBGridEh, kind, gwvWriteEh, [&] { ClearGridRecordCells(DBGridEh, &columns); });
            DBGridEh->RestoreBookmark();
            break;
        }
        case gstColumns:
            WalkGridSelectionEh(DBGridEh, kind, gwvWriteEh,
                                [&] { ClearGridRecordCells(DBGridEh, selection->Columns()); });
            DBGridEh->RestoreBookmark();
            break;
        case gstAll:
            // Deleting moves the dataset on to the following record, so the loop has no Next;
            // calling it would skip records.
            dataSet->First();
            while (!dataSet->Eof() && !dataSet->IsEmpty()) dataSet->Delete();
            break;
        case gstNon:
            break;
        }
    });
}

void CutGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
    TGridCommandEh command(DBGridEh);
    // The copy must come first: if it throws, the delete is not reached and no data is lost. If
    // the user then declines the delete, the copy stays on the clipboard.
    CopyGridSelectionToClipboard(DBGridEh, ForWholeGrid);
    DeleteGridSelection(DBGridEh, ForWholeGrid);
}
