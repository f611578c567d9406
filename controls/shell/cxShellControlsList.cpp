// The shell list view: one folder's items as owner-data rows, filled as they are drawn, with
// navigation, opening, renaming, dragging and dropping, and reloading on shell changes.

#include "controls/shell/cxShellControls.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/shell/ShellIcons.h"
#include "platform/shell/ShellItem.h"
#include "platform/win/DrawText.h"
#include "platform/win/Gdi.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A list is following a tree's navigation: it does not send the folder back.
bool treeNavigationInProgress = false;

constexpr Integer ListPreloadCount = 10;
// WndProc offers each WM_TIMER message to the change batch, which recognises its own timer by this
// identifier; a timer it does not claim goes on to the base class. Another timer on this window
// must therefore use a different identifier.
constexpr UINT_PTR ListChangeBatchTimerId = 0xB146;
// Opens the item by its identifier list with the item's own verbs.
constexpr ULONG SeeMaskInvokeIdList = 0x0000000C;

// LVM_GETITEMRECT reads the wanted part from Left and then overwrites the whole rectangle with the
// answer, so Left is set before the call. For a row the window does not have, the message fails
// and nothing is invalidated.
void RedrawRow(HWND AWindow, Integer AIndex) {
    TRect r{};
    r.Left = LVIR_BOUNDS;
    if (SendMessage(AWindow, LVM_GETITEMRECT, WPARAM(AIndex), reinterpret_cast<LPARAM>(&r))) InvalidateRect(AWindow, &r, FALSE);
}

// The name is asked of the desktop folder, so the list must be a full one that starts at the
// desktop, not an item's relative one. A failure gives an empty string.
String ParsingName(LPCITEMIDLIST APidl) {
    STRRET name;
    if (!Succeeded(GetDesktopFolder()->GetDisplayNameOf(APidl, SHGDN_FORPARSING, &name))) return String();
    return StrRetToText(name, APidl);
}

}  // namespace

// ---- TcxShellListViewProducer

TcxShellListViewProducer::TcxShellListViewProducer(TcxCustomInnerShellListView* AOwner)
    : TcxCustomItemProducer(AOwner), FListView(AOwner) {}

// Inside a destructor the call resolves to this class's ReleaseResources, so the thumbnail list
// goes here as well; once the base destructor runs, this override can no longer be reached.
TcxShellListViewProducer::~TcxShellListViewProducer() { ReleaseResources(); }

TcxShellItemsInfoGatherer* TcxShellListViewProducer::ReadItemsInfoGatherer() { return FListView->ItemsInfoGatherer(); }

DWORD TcxShellListViewProducer::GetEnumFlags() { return FListView->Options()->GetEnumFlags(); }

bool TcxShellListViewProducer::GetShowInfoTip() { return FListView->Options()->ShowToolTip(); }

bool TcxShellListViewProducer::DoCompare(TcxShellFolder* AFolder1, TcxShellFolder* AFolder2, Integer& AResult) {
    return FListView->DoCompare(AFolder1, AFolder2, AResult);
}

bool TcxShellListViewProducer::CanAddFolder(TcxShellFolder* AFolder) {
    return ShellViewCanAddFolder(FListView, FListView->Options(), FListView->OnAddFolder(), AFolder);
}

// The handle is cleared after the destroy, so a second call does nothing. Both a new listing and
// the final release come through here.
void TcxShellListViewProducer::FreeThumbnails() {
    if (FThumbnails) ImageList_Destroy(FThumbnails);
    FThumbnails = nullptr;
}

void TcxShellListViewProducer::ReleaseResources() {
    TcxCustomItemProducer::ReleaseResources();
    FreeThumbnails();
}

// Prepares the thumbnail list before the base class reads the folder. The inner block ends first,
// which gives back the item lock and then lets the fetch go on, so neither is held during the
// reading itself.
void TcxShellListViewProducer::ProcessItems(IShellFolder* AIFolder, PItemIDList AFolderPIDL, Integer APreloadItemCount) {
    {
        // The fetch thread adds to the thumbnail list without the item lock, under its fetch
        // lock: the list is replaced while the fetch stands still.
        TcxShellItemsInfoGatherer* gatherer = ItemsInfoGatherer();
        // The fetch is stopped before the item lock is taken. The fetch thread takes that lock in
        // GetThumbnailIndex, so waiting for it with the lock held could leave both sides waiting
        // for each other.
        if (gatherer) gatherer->StopFetch();
        auto resume = Finally([gatherer] {
            if (gatherer) gatherer->ResumeFetch();
        });
        TcxItemProducerLock lock(this, true);
        FreeThumbnails();
        TcxShellThumbnailOptions* options = FListView->ThumbnailOptions();
        // The size is kept for the whole listing, because each picture added to the image list
        // must have the list's cell size. At least one pixel is enforced: options of 0 by 96 give
        // 1 by 96.
        FThumbnailSize = TSize{std::max(1, options->Width()), std::max(1, options->Height())};
        // The mode is sampled once for each reading. GetThumbnailIndex tests this field and not
        // the view, so a change of mode takes effect with the next reload.
        FMakeThumbnails = FListView->IsThumbnailView();
        FThumbnails = ImageList_Create(FThumbnailSize.cx, FThumbnailSize.cy, ILC_COLOR32 | ILC_MASK, 16, 16);
    }
    TcxCustomItemProducer::ProcessItems(AIFolder, AFolderPIDL, APreloadItemCount);
}

namespace {

// The item's picture from its image factory (a thumbnail, else its icon at that size).
HBITMAP ItemImageFromFactory(LPCITEMIDLIST AFullPidl, TSize ASize) {
    // The factory reference is adopted and so released on return. The bitmap handed back belongs
    // to the caller, who must delete it; null means that the item has no factory or that the
    // factory made no picture.
    void* object = nullptr;
    if (!Succeeded(SHCreateItemFromIDList(AFullPidl, IShellItemImageFactory::IID, &object)) || !object) return nullptr;
    auto factory = TInterfacePtr<IShellItemImageFactory>::Adopt(static_cast<IShellItemImageFactory*>(object));
    HBITMAP picture = nullptr;
    return Succeeded(factory->GetImage(ASize, SIIGBF_RESIZETOFIT, &picture)) ? picture : nullptr;
}

// The picture an item's image extractor makes, for folders whose items have no factory.
HBITMAP ItemImageFromExtractor(IShellFolder* AFolder, LPCITEMIDLIST AItem, TSize ASize) {
    if (!AFolder) return nullptr;
    void* object = nullptr;
    // The item's list is relative to AFolder, unlike the full list the factory takes, so the
    // folder and the item must come from the same reading.
    if (!Succeeded(AFolder->GetUIObjectOf(nullptr, 1, &AItem, IExtractImage::IID, nullptr, &object)) || !object)
        return nullptr;
    auto extract = TInterfacePtr<IExtractImage>::Adopt(static_cast<IExtractImage*>(object));
    Char location[255] = {};
    DWORD priority = 0x10000000;
    DWORD flags = IEIFLAG_OFFLINE | IEIFLAG_ORIGSIZE | IEIFLAG_QUALITY;
    const SIZE size{ASize.cx, ASize.cy};
    HBITMAP picture = nullptr;
    // IExtractImage requires GetLocation before Extract, since that call passes the wanted size,
    // colour depth and flags. The location text itself is not used here; any failure counts as no
    // picture.
    if (!Succeeded(extract->GetLocation(location, 255, &priority, &size, 32, &flags))) return nullptr;
    return Succeeded(extract->Extract(&picture)) ? picture : nullptr;
}

// A 32-bit cell of the size with the picture in its middle, clear around it. The pixels are
// copied as they are, so the picture keeps its alpha (drawing would drop it).
HBITMAP CentredOnCell(HBITMAP APicture, TSize ASize) {
    // The caller keeps APicture and owns the returned cell. Null comes back when the picture
    // cannot be described, has no area, or its pixels cannot be read.
    BITMAP picture;
    if (!GetObject(APicture, sizeof picture, &picture) || picture.bmWidth <= 0 || picture.bmHeight == 0) return nullptr;
    const int pictureWidth = picture.bmWidth, pictureHeight = std::abs(static_cast<int>(picture.bmHeight));
    BITMAPINFO info;
    info.bmiHeader.biWidth = ASize.cx;
    // A negative height makes the bitmap top-down, so row 0 of the pixels is the top row and the
    // index computed in the copy loop needs no flipping.
    info.bmiHeader.biHeight = -ASize.cy;
    void* bits = nullptr;
    HBITMAP cell = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!cell || !bits) return cell;
    // Nothing is scaled: a smaller picture is centred and a larger one is cropped evenly. In a 96
    // by 96 cell, a 48 by 32 picture lands at left 24, top 32. A 120 by 80 picture gives width 96,
    // left 0, top 8, and is read from source column 12.
    const int width = std::min<int>(pictureWidth, ASize.cx), height = std::min<int>(pictureHeight, ASize.cy);
    const int left = (ASize.cx - width) / 2, top = (ASize.cy - height) / 2;
    const int sourceLeft = (pictureWidth - width) / 2, sourceTop = (pictureHeight - height) / 2;
    auto* out = static_cast<DWORD*>(bits);
    std::vector<DWORD> source(static_cast<std::size_t>(pictureWidth) * pictureHeight);
    const bool opaque = picture.bmBitsPixel != 32;
    if (opaque) {
        // Fewer bits carry no alpha: the picture is drawn and made opaque afterwards.
        HDC target = CreateCompatibleDC(nullptr);
        HDC from = CreateCompatibleDC(nullptr);
        HGDIOBJ oldTarget = SelectObject(target, cell);
        HGDIOBJ oldFrom = SelectObject(from, APicture);
        BitBlt(target, left, top, width, height, from, sourceLeft, sourceTop, SRCCOPY);
        // Both bitmaps are taken out of their contexts before the contexts go. A bitmap still
        // selected into a context cannot be deleted, and the caller deletes the picture soon
        // after.
        SelectObject(from, oldFrom);
        SelectObject(target, oldTarget);
        DeleteDC(from);
        DeleteDC(target);
    } else if (GetBitmapBits(APicture, static_cast<LONG>(source.size() * sizeof(DWORD)), source.data()) == 0) {
        DeleteObject(cell);
        return nullptr;
    }
    // Just the covered rectangle is visited. For an opaque picture the drawn colours are already
    // in the cell and only the alpha byte is set to full; otherwise the source pixel is copied
    // whole with its alpha.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            DWORD& pixel = out[static_cast<std::size_t>(top + y) * ASize.cx + left + x];
            if (opaque) pixel |= 0xFF000000u;
            else pixel = source[static_cast<std::size_t>(sourceTop + y) * pictureWidth + sourceLeft + x];
        }
    return cell;
}

}  // namespace

// Makes the item's thumbnail and returns its index in the thumbnail list, or -1 when there is
// none. The item is read under the lock, but the picture is made after it is released, so a slow
// shell extension does not hold up painting, which needs the same lock.
Integer TcxShellListViewProducer::GetThumbnailIndex(TcxShellItemInfo* AItem) {
    PItemIDList full = nullptr, relative = nullptr;
    TInterfacePtr<IShellFolder> folder;
    {
        // A rename may replace the item's lists meanwhile: they are copied under the lock.
        // The thumbnail list itself stays: a new listing first stops the fetch.
        TcxItemProducerLock lock(this, false);
        // This return comes before anything is copied, so there is nothing to free yet. With
        // thumbnails off the image list still exists, and the mode flag is what keeps it empty.
        if (!FMakeThumbnails || !FThumbnails || !AItem) return -1;
        full = PidlCopy(AItem->FullPIDL());
        relative = PidlCopy(AItem->pidl());
        folder = ShellFolder();
    }
    auto freeLists = Finally([&] {
        PidlFree(full);
        PidlFree(relative);
    });
    // The factory is tried first with the full list; the extractor is the fallback and needs the
    // folder with the relative list. Both return a bitmap this method owns.
    HBITMAP picture = ItemImageFromFactory(full, FThumbnailSize);
    if (!picture) picture = ItemImageFromExtractor(folder.Get(), relative, FThumbnailSize);
    if (!picture) return -1;
    HBITMAP cell = CentredOnCell(picture, FThumbnailSize);
    DeleteObject(picture);
    if (!cell) return -1;
    // ImageList_Add copies the pixels, so the cell is deleted whether or not the add worked. On
    // failure the index is -1, the same answer as for an item without a picture.
    const Integer index = ImageList_Add(FThumbnails, cell, nullptr);
    DeleteObject(cell);
    return index;
}

// Hands the base class a character width to size columns by, ignoring the one passed in. It is the
// width of an X in the list's font, or 6 while there is no window to measure for. Column objects
// are then built for the report style alone.
void TcxShellListViewProducer::ProcessDetails(IShellFolder* AShellFolder, Integer) {
    Integer charWidth = 6;
    if (FListView->HandleAllocated()) charWidth = std::max<Integer>(1, MeasureTextExtent(FListView->Font()->Handle(), u"X", 1).cx);
    TcxCustomItemProducer::ProcessDetails(AShellFolder, charWidth);
    if (FListView->ListViewStyle() != lvsReport) return;
    // The columns of the folder shown, rebuilt in one go.
    while (FListView->ColumnCount() > 0) FListView->DeleteColumn(FListView->ColumnCount() - 1);
    for (Integer i = 0; i < Details()->Count(); ++i) {
        PcxDetailItem detail = Details()->Items(i);
        TListColumn* column = FListView->AddColumn();
        column->SetCaption(detail->Text);
        column->SetAlignment(detail->Alignment);
        column->SetWidth(detail->Width);
    }
}

// ---- TcxShellListDropTarget

// The list's side of dropping: the row under the pointer, else the folder itself.
class TcxShellListDropTarget : public TcxShellDropTarget {
    QV_CLASS(TcxShellListDropTarget, TcxShellDropTarget)
    explicit TcxShellListDropTarget(TcxCustomInnerShellListView* AList) : FList(AList) {}
    // A drop target is reference counted and may outlive the list. After this call the pointer is
    // null, and every override below tests it before touching the list; Key and RowOfKey rely on
    // their callers having done so.
    void Detach() override { FList = nullptr; }

protected:
    const TcxDragDropSettings* DragDropSettings() const override { return FList ? FList->DragDropSettings() : nullptr; }
    // A key names the folder's reading as well as the row (index + 1, so the folder itself, no
    // row, is a key of its own): once the folder is read again, a row under the pointer is
    // another key even where its index is the same, and its own target is asked for.
    const void* ItemAtPoint(TPoint AScreenPoint) override {
        // Null means there is no list or window. A point over no row still yields a key, that of
        // the folder itself, so a drop on empty space goes to the folder shown.
        if (!FList || !FList->HandleAllocated()) return nullptr;
        const TPoint p = FList->ScreenToClient(AScreenPoint);
        TListItem* item = FList->GetItemAt(p.X, p.Y);
        return Key(item ? item->Index() + 1 : 0);
    }
    // Asks the shell for the target that a key stands for: the folder's view object for the folder
    // itself, the item's UI object for a row. A key of an earlier reading gives null, so a drop
    // cannot land on a file that has since taken the same row.
    TInterfacePtr<IDropTarget> ItemDropTarget(const void* AItem) override {
        Integer row;
        if (!FList || !RowOfKey(AItem, row)) return nullptr;
        TcxShellListViewProducer* producer = FList->ItemProducer();
        // The lock is held until the shell has answered, because the item's identifier list is
        // passed by pointer and a rename may replace it.
        TcxItemProducerLock lock(producer, false);
        IShellFolder* folder = producer->ShellFolder();
        void* target = nullptr;
        if (!folder) return nullptr;
        if (row < 0) {
            if (!Succeeded(folder->CreateViewObject(FList->Handle(), IDropTarget::IID, &target))) target = nullptr;
        } else if (TcxShellItemInfo* item = FList->ItemAt(row)) {
            LPCITEMIDLIST pidl = item->pidl();
            if (!Succeeded(folder->GetUIObjectOf(FList->Handle(), 1, &pidl, IDropTarget::IID, nullptr, &target)))
                target = nullptr;
        }
        return target ? TInterfacePtr<IDropTarget>::Adopt(static_cast<IDropTarget*>(target)) : nullptr;
    }
    // Index -1 addresses all rows, so the former highlight is cleared without remembering which
    // row had it. For the folder itself or an outdated key, the clearing is all that happens.
    void HighlightItem(const void* AItem) override {
        if (!FList || !FList->HandleAllocated()) return;
        LVITEMW state;
        state.stateMask = LVIS_DROPHILITED;
        state.state = 0;
        SendMessage(FList->Handle(), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state));
        Integer row;
        if (!RowOfKey(AItem, row) || row < 0) return;
        state.state = LVIS_DROPHILITED;
        SendMessage(FList->Handle(), LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&state));
    }

private:
    static_assert(sizeof(std::uintptr_t) >= 8, "a key holds the reading and the row");
    // The upper half holds the reading, the lower half the row plus 2. In reading 7, row 3 is
    // passed as 4 and stored as 5, and RowOfKey takes 2 away to get 3 again; the folder itself is
    // stored as 1 and comes back as -1. The lower half is at least 1, so a key is not null.
    const void* Key(Integer ARowPlusOne) const {
        const std::uintptr_t key = (std::uintptr_t{FList->Listing()} << 32) | (static_cast<std::uintptr_t>(ARowPlusOne) + 1);
        return reinterpret_cast<const void*>(key);
    }
    // The row a key names (-1 for the folder itself); false when the key is of an earlier
    // reading of the folder.
    bool RowOfKey(const void* AKey, Integer& ARow) const {
        const auto key = reinterpret_cast<std::uintptr_t>(AKey);
        if (!key || (key >> 32) != FList->Listing()) return false;
        ARow = static_cast<Integer>(key & 0xFFFFFFFFu) - 2;
        return true;
    }

    TcxCustomInnerShellListView* FList;
};

// ---- TcxCustomInnerShellListView

TcxCustomInnerShellListView::TcxCustomInnerShellListView(TComponent* AOwner)
    : TcxBaseInnerListView(AOwner),
      FChangeBatch(this, ListChangeBatchTimerId, [this](const std::vector<TcxShellChange>& AChanges) { HandleShellChanges(AChanges); }) {
    // The order below matters: the large image list exists before UpdateLargeImages fills it, the
    // thumbnail options before the placeholder list takes its size from them, and the gatherer
    // before the producer, which reaches it through this list.
    FDependedControls = std::make_unique<TcxShellDependedControls>();
    FDragDropSettings = std::make_unique<TcxDragDropSettings>();
    FLargeImages = std::make_unique<TCustomImageList>(nullptr);
    // The handle will be the system's own image list. Sharing keeps the component from destroying
    // it when it is freed or given another handle.
    FLargeImages->SetShareImages(true);
    FSmallImages = NewSystemSmallImages();
    FDropTarget = std::make_unique<TcxShellDropTargetLink>([this] { return new TcxShellListDropTarget(this); });
    UpdateLargeImages();
    FItemsInfoGatherer = std::make_unique<TcxShellItemsInfoGatherer>(this);
    FItemProducer = std::make_unique<TcxShellListViewProducer>(this);
    FOptions = std::make_unique<TcxShellListViewOptions>(this);
    FThumbnailOptions = std::make_unique<TcxShellThumbnailOptions>(this);
    FThumbnailOptions->SetOnChange([this](TObject*) { ThumbnailOptionsChanged(); });
    FFakeThumbnailImages =
        std::make_unique<TCustomImageList>(nullptr, FThumbnailOptions->Width(), FThumbnailOptions->Height());
    FFakeThumbnailImages->SetColorDepth(cd32Bit);
    FRoot = std::make_unique<TcxShellListRoot>(this, nullptr);
    FRoot->SetOnFolderChanged([this](TObject*, TcxCustomShellRoot*) { RootFolderChanged(); });
    FRoot->SetOnSettingsChanged([this](TObject*) { RootSettingsChanged(); });
    SetLargeImages(FLargeImages.get());
    SetSmallImages(FSmallImages.get());
    SetDragMode(dmManual);
    // With owner data the window stores no rows, just a count. It asks for each row's contents
    // through OwnerDataFetch, and the items themselves stay with the producer.
    SetOwnerData(true);
    SetDoubleBuffered(true);
    // Items finished by the fetch thread are collected in Idle, on the thread that owns the
    // window, so the fetch thread does not have to touch the view for them.
    FAppEvents = std::make_unique<TApplicationEvents>(nullptr);
    FAppEvents->SetOnIdle([this](TObject*, bool& Done) { Idle(Done); });
}

TcxCustomInnerShellListView::~TcxCustomInnerShellListView() {
    // The idle hook goes first, because Idle uses the gatherer and the producer, which are taken
    // down after it.
    FAppEvents.reset();
    ForgetEditedItem();
    UnregisterShellChangeNotify(FShellChangeNotifierData);
    if (HandleAllocated()) RevokeDragDrop(Handle());
    // The items go while the gatherer still stands.
    FItemProducer.reset();
    // The host lets go of both image lists here, before the members that own them are destroyed
    // once this body has ended.
    SetLargeImages(nullptr);
    SetSmallImages(nullptr);
    FDropTarget.reset();
}

bool TcxCustomInnerShellListView::IsLoading() { return ComponentState().Contains(csLoading); }

void TcxCustomInnerShellListView::UpdateLargeImages() {
    // Indexed by the icon size setting, so the entries must keep the order of that enumeration. If
    // the system has no list for the size, the method returns and the former images stay in use.
    static const int sizes[] = {SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO};
    void* object = nullptr;
    if (!Succeeded(SHGetImageList(sizes[FLargeIconSize], IImageList::IID, &object)) || !object) return;
    // The object is also the list's handle; the system keeps the list for the whole run.
    auto list = TInterfacePtr<IImageList>::Adopt(static_cast<IImageList*>(object));
    FLargeImages->SetHandle(reinterpret_cast<HIMAGELIST>(object));
    // In the thumbnail view the window holds the empty placeholder list that sets the cell size.
    // Sending the icon list then would change the layout, so only the component's handle is
    // updated.
    if (HandleAllocated() && !FIsThumbnailView)
        SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(FLargeImages->Handle()));
}

void TcxCustomInnerShellListView::SetLargeIconSize(TcxShellIconSize Value) {
    if (Value == FLargeIconSize) return;
    FLargeIconSize = Value;
    UpdateLargeImages();
    UpdateThumbnailView();
    Reload();
}

// Chooses the image list that gives the host its cell size and records the mode. Callers reload
// afterwards, because the producer takes up the mode and the thumbnail size when it starts a
// listing, not from here.
void TcxCustomInnerShellListView::UpdateThumbnailView() {
    const bool thumbnails = FListViewStyle == lvsIcon && FThumbnailOptions->ShowThumbnails();
    if (thumbnails) {
        // An empty list of the thumbnail size: the host lays out cells that size, and the
        // view draws the pictures into them itself.
        FFakeThumbnailImages->SetSize(std::max(1, FThumbnailOptions->Width()), std::max(1, FThumbnailOptions->Height()));
        SetLargeImages(FFakeThumbnailImages.get());
    } else {
        SetLargeImages(FLargeImages.get());
    }
    FIsThumbnailView = thumbnails;
    FHotItemIndex = -1;
    SetDoubleBuffered(true);
    Invalidate();
}

// ---- Hot tracking of the thumbnail view

void TcxCustomInnerShellListView::SetHotItemIndex(Integer AIndex) {
    // Keeps at most one row hot and repaints just the rows that change. Moving from row 4 to row 7
    // redraws both; leaving the list sets -1 and redraws row 7 alone. The early return spares a
    // repaint for each mouse move within one row.
    if (AIndex == FHotItemIndex) return;
    const Integer former = std::exchange(FHotItemIndex, AIndex);
    if (!HandleAllocated()) return;
    if (former >= 0) RedrawRow(Handle(), former);
    if (AIndex >= 0) RedrawRow(Handle(), AIndex);
}

void TcxCustomInnerShellListView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TcxBaseInnerListView::MouseMove(Shift, X, Y);
    if (!FIsThumbnailView || !HandleAllocated()) {
        SetHotItemIndex(-1);
        return;
    }
    LVHITTESTINFO hit{};
    hit.pt = TPoint{X, Y};
    const auto index = static_cast<Integer>(SendMessage(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // The hit must be on the item itself, not beside it, and the index is checked against the
    // current count. Anything else clears the hot row.
    SetHotItemIndex((hit.flags & LVHT_ONITEM) && index < Items()->Count() ? index : -1);
}

void TcxCustomInnerShellListView::MouseLeaveHook() {
    SetHotItemIndex(-1);
    TcxBaseInnerListView::MouseLeaveHook();
}

void TcxCustomInnerShellListView::ThumbnailOptionsChanged() {
    UpdateThumbnailView();
    Reload();
}

TViewStyle TcxCustomInnerShellListView::HostViewStyle() const {
    static const TViewStyle styles[] = {vsIcon, vsSmallIcon, vsList, vsReport};
    return styles[FListViewStyle];
}

void TcxCustomInnerShellListView::SetListViewStyle(TcxListViewStyle Value) {
    if (Value == FListViewStyle) return;
    // The style is stored before the reload because ProcessDetails reads it to decide whether to
    // build columns. Leaving the report style deletes the columns here; entering it gets them from
    // the reload.
    FListViewStyle = Value;
    SetViewStyle(HostViewStyle());
    if (Value != lvsReport)
        while (ColumnCount() > 0) DeleteColumn(ColumnCount() - 1);
    UpdateThumbnailView();
    Reload();
}

// Takes no lock and hands out the producer's own item, so the pointer is good until the next
// reading at most. Null covers a row outside the items, which can happen while the window still
// has the count of another reading.
TcxShellItemInfo* TcxCustomInnerShellListView::ItemAt(Integer AIndex) const {
    TList* items = FItemProducer->Items();
    if (!items || AIndex < 0 || AIndex >= items->Count()) return nullptr;
    return static_cast<TcxShellItemInfo*>(items->Items(AIndex));
}

// The window may be destroyed and made again during the control's life, so everything bound to the
// handle is set up here: the parent window for shell calls, the small images and the drop target.
// A folder already chosen is then read into the new window.
void TcxCustomInnerShellListView::CreateWnd() {
    TcxBaseInnerListView::CreateWnd();
    FRoot->SetParentWindow(Handle());
    SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FSmallImages->Handle()));
    FDropTarget->Register(Handle());
    if (FRoot->Pidl()) Reload();
    else FRoot->CheckRoot();
}

// Whatever needs the handle is undone before the base class destroys the window. The shell
// notification is registered again by the reading that follows the next CreateWnd.
void TcxCustomInnerShellListView::DestroyWnd() {
    UnregisterShellChangeNotify(FShellChangeNotifierData);
    FChangeBatch.WindowDestroyed();
    while (ColumnCount() > 0) DeleteColumn(ColumnCount() - 1);
    RevokeDragDrop(Handle());
    TcxBaseInnerListView::DestroyWnd();
}

void TcxCustomInnerShellListView::Reload() {
    // A reading begun inside another (from a handler the reading calls, which let messages
    // run) would stop the fetch and free the items the outer one is still filling: it is made
    // once the outer one has ended, and so are the shell changes that come meanwhile.
    if (FReading) {
        FReadAgain = true;
        return;
    }
    FReading = true;
    FReadAgain = false;
    auto ended = Finally([this] {
        FReading = false;
        // The repeat is posted, not called, so it starts from the message loop after the outer
        // reading has fully unwound. However many requests came in meanwhile, one message serves
        // them.
        if (FReadAgain && HandleAllocated()) PostMessage(Handle(), WM_CXSHELL_RELOAD, 0, 0);
        FReadAgain = false;
    });
    // Declared after the guard above, so it ends first, while FReading is still set. A reload
    // asked for as the held changes are let go is thus postponed like any other nested one.
    TcxShellModalScope reading(FChangeBatch);
    ReadFolder();
}

// Drops the old items and fills the list from the root's folder. Without a window it stops after
// the clearing, and CreateWnd reads the folder later. It is called through Reload, which keeps
// readings from nesting.
void TcxCustomInnerShellListView::ReadFolder() {
    FHotItemIndex = -1;
    // Makes every drop key handed out so far outdated, before the items those keys named are
    // freed.
    ++FListing;
    FItemProducer->ClearItems();
    if (HandleAllocated()) {
        if (FRoot->IsValid() && FRoot->ShellFolder()) {
            FItemProducer->ProcessItems(FRoot->ShellFolder(), FRoot->Pidl(), ListPreloadCount);
        } else {
            Items()->SetCount(0);
        }
        // The folder watched is the producer's, so this follows the reading that gives the
        // producer its folder. Turning the option off takes effect here too, by removing the
        // registration.
        if (FOptions->TrackShellChanges())
            RegisterShellChangeNotify(FItemProducer->FolderPidl(), Handle(), WM_CXSHELL_CHANGENOTIFY,
                                      FShellChangeNotifierData, false);
        else
            UnregisterShellChangeNotify(FShellChangeNotifierData);
    }
    Invalidate();
}

// Reloads and finds the selected item again by its identifier list, since its row may have
// changed. The list is copied first because the reload frees the items. With multiple selection
// nothing is restored, and an item that has vanished leaves no selection.
void TcxCustomInnerShellListView::UpdateContent() {
    PItemIDList selected = nullptr;
    if (!MultiSelect())
        if (TListItem* item = Selected()) {
            TcxItemProducerLock lock(FItemProducer.get(), false);
            if (TcxShellItemInfo* info = ItemAt(item->Index())) selected = PidlCopy(info->pidl());
        }
    auto freeSelected = Finally([&selected] { PidlFree(selected); });
    Reload();
    if (!selected) return;
    const Integer index = FItemProducer->GetItemIndexByPidl(selected);
    if (index >= 0) {
        TListItem* item = Items()->Item(index);
        item->SetSelected(true);
        item->SetFocused(true);
    }
}

// False tells the producer that no handler is set, and AResult is then left as it was; true means
// that the handler's result counts.
bool TcxCustomInnerShellListView::DoCompare(TcxShellFolder* AFolder1, TcxShellFolder* AFolder2, Integer& AResult) {
    if (!FOnCompare) return false;
    FOnCompare(this, AFolder1, AFolder2, AResult);
    return true;
}

void TcxCustomInnerShellListView::Sort() { FItemProducer->Sort(); }

void TcxCustomInnerShellListView::Resort() {
    Sort();
    Invalidate();
    InvalidateHeader();
}

// A new folder starts sorted by its first column, ascending, whatever the former folder used. The
// handler is called last, when the list already shows the new folder in its final order.
void TcxCustomInnerShellListView::RootFolderChanged() {
    Reload();
    FItemProducer->SetSortColumn(0);
    FItemProducer->SetSortDescending(false);
    Resort();
    if (FOnRootChanged) FOnRootChanged(this, FRoot.get());
}

void TcxCustomInnerShellListView::RootSettingsChanged() {
    // While the parent is still loading, the controls that depend on this one may not be complete,
    // so the root is not passed on to them yet.
    if (IsShellViewParentLoading(this)) return;
    FDependedControls->SynchronizeRoot(FRoot.get());
}

// ---- Rows

bool TcxCustomInnerShellListView::OwnerDataFetch(TListItem* Item) {
    {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        TcxShellItemInfo* item = ItemAt(Item->Index());
        // False leaves the row unfilled, for a row number that no longer has an item.
        if (!item) return false;
        // CheckUpdate comes before the name and the icon are read, so that they are those of the
        // updated item. The thumbnail is left to the fetch thread, and the row is painted again
        // from Idle once it is ready.
        item->CheckUpdate(FItemProducer->ShellFolder(), FItemProducer->FolderPidl());
        Item->SetCaption(item->Name());
        Item->SetImageIndex(item->IconIndex());
        if (!item->ThumbnailUpdated()) FItemsInfoGatherer->RequestItemInfo(item);
        Item->SubItems()->Clear();
        if (FListViewStyle == lvsReport) {
            // Column texts are fetched the first time a row is shown and then kept with the item,
            // so scrolling back to it does not ask the shell again.
            if (item->Details()->Count() == 0)
                item->FetchDetails(Handle(), FItemProducer->ShellFolder(), FItemProducer->Details());
            for (Integer i = 0; i < item->Details()->Count(); ++i) Item->SubItems()->Add(item->Details()->Strings(i));
        }
    }
    TcxBaseInnerListView::OwnerDataFetch(Item);
    return true;
}

// Searches from AStart to the end and, when wrapping, from the top down to AStart. With 10 rows
// and a start of 7 the order is 7, 8, 9, then 0 to 6. Letter case is ignored, and a partial search
// matches the beginning of a name: "do" finds "Documents".
Integer TcxCustomInnerShellListView::FindRow(const String& AText, Integer AStart, bool APartial, bool AWrap) {
    TcxItemProducerLock lock(FItemProducer.get(), false);
    const Integer count = FItemProducer->Items()->Count();
    const String wanted = AnsiUpperCase(AText);
    auto matches = [&](Integer i) {
        String name = AnsiUpperCase(ItemAt(i)->Name());
        return APartial ? name.compare(0, wanted.size(), wanted) == 0 && name.size() >= wanted.size() : name == wanted;
    };
    // A start below zero becomes 0, and one past the end becomes the count, which leaves the first
    // loop empty and lets a wrapping search cover every row.
    const Integer start = std::clamp(AStart, 0, std::max(count, 0));
    for (Integer i = start; i < count; ++i)
        if (matches(i)) return i;
    if (AWrap)
        for (Integer i = 0; i < std::min(start, count); ++i)
            if (matches(i)) return i;
    return -1;
}

void TcxCustomInnerShellListView::CNNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    if (!hdr) return TcxBaseInnerListView::CNNotify(Message);
    switch (hdr->code) {
        case LVN_ODFINDITEMW: {
            auto* find = reinterpret_cast<NMLVFINDITEMW*>(hdr);
            // The two flags ask for the same prefix search, so they are folded into one that the
            // tests below can rely on.
            if (find->lvfi.flags & LVFI_SUBSTRING) find->lvfi.flags |= LVFI_PARTIAL;
            TcxBaseInnerListView::CNNotify(Message);
            // A row found by the base class stands. The producer's names are searched when it
            // found none and the request is for text, not for a position or item data.
            if (Message.Result != -1 || !find->lvfi.psz || !(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL))) return;
            Message.Result = FindRow(find->lvfi.psz, find->iStart, (find->lvfi.flags & LVFI_PARTIAL) != 0,
                                     (find->lvfi.flags & LVFI_WRAP) != 0);
            return;
        }
        case LVN_GETDISPINFOW: {
            // The base class fills the text and the image first; the states are then added to its
            // answer. They belong to the item as a whole, so a request for a sub-item or without
            // an image is left as it is.
            TcxBaseInnerListView::CNNotify(Message);
            LVITEMW& request = reinterpret_cast<NMLVDISPINFOW*>(hdr)->item;
            if (!(request.mask & LVIF_IMAGE) || request.iSubItem != 0) return;
            TcxItemProducerLock lock(FItemProducer.get(), false);
            TcxShellItemInfo* item = ItemAt(request.iItem);
            if (!item) return;
            item->CheckUpdate(FItemProducer->ShellFolder(), FItemProducer->FolderPidl());
            // A hidden item shows cut (dimmed); a link or share carries its overlay.
            request.state &= ~(LVIS_OVERLAYMASK | LVIS_CUT);
            // Overlay indexes start at 0 in the item but at 1 in the state bits, where 0 means no
            // overlay. Index 0 thus becomes 0x0100 and index 1 becomes 0x0200.
            if (item->OverlayIndex() >= 0)
                request.state |= INDEXTOOVERLAYMASK(static_cast<UINT>(item->OverlayIndex() + 1)) & LVIS_OVERLAYMASK;
            if (item->IsGhosted()) request.state |= LVIS_CUT;
            request.stateMask |= LVIS_OVERLAYMASK | LVIS_CUT;
            return;
        }
        case LVN_BEGINLABELEDITW: {
            // Owner-data rows carry no item data for the host to look up.
            LVITEMW& request = reinterpret_cast<NMLVDISPINFOW*>(hdr)->item;
            request.mask &= ~LVIF_PARAM;
            TcxBaseInnerListView::CNNotify(Message);
            // A zero result lets the edit begin. The item's identity is noted at this moment,
            // while the row number is still right, and Edit goes by it later.
            if (Message.Result == 0) RememberEditedItem(request.iItem);
            return;
        }
        case NM_CUSTOMDRAW:
            if (!FIsThumbnailView) break;
            Message.Result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(hdr));
            return;
        case LVN_GETINFOTIPW: {
            auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(hdr);
            // The tip is written straight into the control's buffer, with its capacity passed
            // along as the limit.
            FItemProducer->DoGetInfoTip(Handle(), tip->iItem, tip->cchTextMax, tip->pszText);
            Message.Result = 0;
            return;
        }
        case LVN_BEGINDRAG:
        case LVN_BEGINRDRAG:
            // With dragging of objects on, the message stops here even when nothing is selected.
            // With it off, the base class handles the drag.
            if (FDragDropSettings->AllowDragObjects()) {
                if (SelCount() > 0) StartDrag();
                Message.Result = 0;
                return;
            }
            break;
        default: break;
    }
    TcxBaseInnerListView::CNNotify(Message);
}

// Takes one finished item at a time and clears Done while more are waiting, so that idle calls
// continue without a long block of the message loop. The item's row is read under the lock, and a
// negative one means there is nothing to repaint.
void TcxCustomInnerShellListView::Idle(bool& Done) {
    bool more = false;
    TcxShellItemInfo* item = FItemsInfoGatherer->TakeProcessedItem(more);
    if (more) Done = false;
    if (!item || !HandleAllocated()) return;
    const Integer index = [&] {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        return item->ItemIndex();
    }();
    if (index >= 0) RedrawRow(Handle(), index);
}

// ---- Thumbnails

LRESULT TcxCustomInnerShellListView::CustomDraw(NMLVCUSTOMDRAW* ADraw) {
    // The control sends item notifications only if the first stage asks for them. Each item is
    // then drawn whole by DrawThumbnailCell, and CDRF_SKIPDEFAULT keeps the control from drawing
    // its own version over it.
    if (ADraw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (ADraw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const auto index = static_cast<Integer>(ADraw->nmcd.dwItemSpec);
    if (index < 0 || index >= Items()->Count()) return CDRF_DODEFAULT;
    DrawThumbnailCell(ADraw->nmcd.hdc, index, ADraw->nmcd.rc, ADraw->nmcd.uItemState);
    return CDRF_SKIPDEFAULT;
}

namespace {

// Gives a part of the row relative to the cell, because the drawing is done on a bitmap whose
// origin is the cell's corner. An icon at 108 in a cell that starts at 100 comes back as 8.
TRect ItemPart(HWND AWindow, Integer AIndex, int APart, const TRect& ABounds) {
    TRect r{};
    r.Left = APart;
    SendMessage(AWindow, LVM_GETITEMRECT, WPARAM(AIndex), reinterpret_cast<LPARAM>(&r));
    OffsetRect(&r, -ABounds.Left, -ABounds.Top);
    return r;
}

// A quarter of the highlight colour over the background.
COLORREF HotTint(COLORREF ABackground) {
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Three parts of the background to one of the highlight, for each colour channel: 255 over 120
    // gives (765 + 120) / 4, which is 221.
    const auto mix = [](int a, int b) { return static_cast<BYTE>((3 * a + b) / 4); };
    return RGB(mix(GetRValue(ABackground), GetRValue(highlight)), mix(GetGValue(ABackground), GetGValue(highlight)),
               mix(GetBValue(ABackground), GetBValue(highlight)));
}

// An image larger than the area gets a negative offset and sticks out evenly: 48 pixels in an area
// of 32 start at -8. A missing list or a negative index draws nothing.
void DrawCentred(HIMAGELIST AImages, Integer AIndex, HDC ADC, const TRect& AArea, UINT AStyle) {
    int cx = 0, cy = 0;
    if (!AImages || AIndex < 0 || !ImageList_GetIconSize(AImages, &cx, &cy)) return;
    ImageList_Draw(AImages, AIndex, ADC, AArea.Left + (AArea.Right - AArea.Left - cx) / 2,
                   AArea.Top + (AArea.Bottom - AArea.Top - cy) / 2, AStyle);
}

}  // namespace

// The cell is drawn off screen and copied in one go, so it never flickers between its parts.
void TcxCustomInnerShellListView::DrawThumbnailCell(HDC ADC, Integer AIndex, const TRect& ABounds, UINT AState) {
    const int width = ABounds.Right - ABounds.Left, height = ABounds.Bottom - ABounds.Top;
    if (width <= 0 || height <= 0) return;
    // The host asks for no row it does not draw: the row is asked for here, which completes
    // it and sends it to the fetch thread for its thumbnail.
    Items()->Item(AIndex);
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(ADC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return;
    HDC dc = CreateCompatibleDC(ADC);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const TRect cell = Rect(0, 0, width, height);
    HBRUSH background = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(dc, &cell, background);
    DeleteObject(background);

    // Selection colours depend on the focus: highlight with highlight text when the list has it,
    // button face with normal text when it does not.
    const bool focused = GetFocus() == Handle();
    const bool selected = (AState & CDIS_SELECTED) != 0;
    const TRect icon = ItemPart(Handle(), AIndex, LVIR_ICON, ABounds);
    TRect label = ItemPart(Handle(), AIndex, LVIR_LABEL, ABounds);
    if (AIndex == FHotItemIndex && !selected) {
        // The row under the pointer: a light tint of the highlight over the whole cell, so it
        // stays apart from a selected row, whose label is filled with the highlight itself.
        HBRUSH hot = CreateSolidBrush(HotTint(ColorToRGB(Color())));
        FillRect(dc, &cell, hot);
        DeleteObject(hot);
    }
    if (selected) {
        // The picture is framed as well as the label, so a selection shows on a bright picture.
        TRect frame = icon;
        InflateRect(&frame, 3, 3);
        HBRUSH brush = GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        for (int k = 0; k < 2; ++k) {
            FrameRect(dc, &frame, brush);
            InflateRect(&frame, -1, -1);
        }
    }
    String name;
    {
        // Name and images are taken under one lock, so they belong to the same item. The name is
        // copied, and its text can be drawn after the lock is released.
        TcxItemProducerLock lock(FItemProducer.get(), false);
        if (TcxShellItemInfo* item = ItemAt(AIndex)) {
            name = item->Name();
            if (item->ThumbnailIndex() >= 0) {
                DrawCentred(FItemProducer->Thumbnails(), item->ThumbnailIndex(), dc, icon, ILD_TRANSPARENT);
            } else {
                const UINT overlay = item->OverlayIndex() >= 0
                                         ? INDEXTOOVERLAYMASK(static_cast<UINT>(item->OverlayIndex() + 1))
                                         : 0;
                // Until a thumbnail exists, the item's large icon stands in, with its overlay. It
                // comes from the real icon list, because the list set on the host in this view is
                // the empty placeholder.
                DrawCentred(FLargeImages->Handle(), item->IconIndex(), dc, icon, ILD_TRANSPARENT | overlay);
            }
        }
    }
    // The edit box covers the label of the focused row during a rename, so the text below it is
    // left out.
    const bool editing = IsEditing() && (AState & CDIS_FOCUS);
    if (!editing) {
        COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
        if (selected) {
            FillRect(dc, &label, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            if (focused) textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColour);
        InflateRect(&label, -2, -2);
        // A selected name wraps without an ellipsis, and DT_EDITCONTROL leaves out a last line
        // that would show only in part. Other names are cut with an ellipsis where they do not
        // fit.
        DrawText(dc, name.c_str(), -1, &label,
                 DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | (selected ? DT_EDITCONTROL : DT_WORD_ELLIPSIS));
        SelectObject(dc, oldFont);
    }
    BitBlt(ADC, ABounds.Left, ABounds.Top, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// ---- Navigation and opening

void TcxCustomInnerShellListView::Navigate(LPCITEMIDLIST APidl) {
    // The comparison is with the folder the producer has read, so asking for the folder already
    // shown does nothing, and no events are raised. A null list, as from a folder without a
    // parent, is ignored too.
    if (!APidl || PidlEqual(APidl, FItemProducer->FolderPidl())) return;
    // Painting is off while the folder changes, so the stages between are not seen. The guard
    // turns it on again on every way out and repaints the whole list.
    SendMessage(Handle(), WM_SETREDRAW, FALSE, 0);
    auto endUpdate = Finally([this] {
        SendMessage(Handle(), WM_SETREDRAW, TRUE, 0);
        Invalidate();
    });
    // The caller's list may belong to something that a handler or the reload frees, so a copy is
    // used throughout. The order is the before event, the root change, the depended controls, then
    // the after event.
    PItemIDList target = PidlCopy(APidl);
    auto freeTarget = Finally([&target] { PidlFree(target); });
    if (FBeforeNavigation) FBeforeNavigation(this, target, ParsingName(target));
    FRoot->SetPidl(target);
    if (!treeNavigationInProgress) {
        // The depended controls get a copy, which stays whole even if one of them moves this
        // list's root during the call.
        PItemIDList root = PidlCopy(FRoot->Pidl());
        FDependedControls->Navigate(root);
        PidlFree(root);
    }
    if (FAfterNavigation) FAfterNavigation(this, FRoot->Pidl(), FRoot->CurrentPath());
}

void TcxCustomInnerShellListView::BrowseParent() {
    PItemIDList parent = PidlParent(FItemProducer->FolderPidl());
    Navigate(parent);
    PidlFree(parent);
}

// Follows a tree to its node, or to the parent folder when the node is not a folder. It sets the
// root directly, without the navigation events, and the flag stops any Navigate call made
// meanwhile from sending the folder back to the tree.
void TcxCustomInnerShellListView::ProcessTreeViewNavigate(LPCITEMIDLIST APidl) {
    if (!APidl) return;
    treeNavigationInProgress = true;
    auto done = Finally([] { treeNavigationInProgress = false; });
    SHFILEINFOW info;
    // With SHGFI_ATTR_SPECIFIED this field names the attributes to query before it receives them,
    // so the shell works out just the folder bit. If the query fails, the list is treated as a
    // folder.
    info.dwAttributes = SFGAO_FOLDER;
    PItemIDList folder = PidlCopy(APidl);
    // The guard captures the variable and not its value, so it frees the parent when the list is
    // replaced below.
    auto freeFolder = Finally([&folder] { PidlFree(folder); });
    if (LockedGetFileInfo(APidl, 0, info, sizeof info, SHGFI_ATTRIBUTES | SHGFI_PIDL | SHGFI_ATTR_SPECIFIED) &&
        !(info.dwAttributes & SFGAO_FOLDER)) {
        PItemIDList parent = PidlParent(folder);
        PidlFree(folder);
        folder = parent;
    }
    if (!PidlEqual(folder, FRoot->Pidl())) FRoot->SetPidl(folder);
}

void TcxCustomInnerShellListView::ExecuteItem(TcxShellItemInfo* AItem) {
    // The shell needs a full identifier list, so the item's relative one is joined to the
    // folder's. The handler sees the same list and can set the flag to keep the shell from opening
    // the item.
    PItemIDList full = PidlConcat(FItemProducer->FolderPidl(), AItem->pidl());
    auto freeFull = Finally([&full] { PidlFree(full); });
    bool handled = false;
    if (FOnExecuteItem) FOnExecuteItem(this, full, handled);
    if (handled) return;
    SHELLEXECUTEINFOW info;
    info.fMask = SeeMaskInvokeIdList;
    info.hwnd = Handle();
    info.lpIDList = full;
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
}

// Opens the selected row: a folder by navigating into it, a file by executing it. Without
// automatic navigation neither happens, whatever the setting for execution says.
void TcxCustomInnerShellListView::OpenSelected() {
    TListItem* selected = Selected();
    if (!FOptions->AutoNavigate() || !selected) return;
    PItemIDList folder = nullptr;
    TcxShellItemInfo* file = nullptr;
    {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        TcxShellItemInfo* item = ItemAt(selected->Index());
        if (!item) return;
        // The folder's full list is copied under the lock, and the navigation waits until the lock
        // is free: it reads a new folder, which stops the fetch thread, and that thread may be
        // waiting for this lock.
        if (item->IsFolder()) folder = PidlConcat(FItemProducer->FolderPidl(), item->pidl());
        else if (FOptions->AutoExecute()) file = item;
    }
    if (file) {
        // Outside the item lock: the handler may run a loop of its own in which shell
        // changes arrive; they wait until it returns, so the item stays.
        TcxShellModalScope modal(FChangeBatch);
        ExecuteItem(file);
    }
    if (folder) {
        Navigate(folder);
        PidlFree(folder);
    }
}

void TcxCustomInnerShellListView::DblClick() {
    OpenSelected();
    TcxBaseInnerListView::DblClick();
}

void TcxCustomInnerShellListView::KeyDown(Word& Key, TShiftState Shift) {
    // The base class sees the key first and may set it to 0, which ends in the default branch. The
    // keys handled here are cleared in turn, Backspace even when automatic navigation is off.
    TcxBaseInnerListView::KeyDown(Key, Shift);
    switch (Key) {
        case VK_RETURN:
            OpenSelected();
            Key = 0;
            break;
        case VK_BACK:
            if (FOptions->AutoNavigate()) BrowseParent();
            Key = 0;
            break;
        case VK_F5:
            UpdateContent();
            Key = 0;
            break;
        default: break;
    }
}

// ---- Renaming

bool TcxCustomInnerShellListView::CanEdit(TListItem* Item) {
    if (!Item) return true;
    bool canRename;
    {
        // The lock is given up before the base class is asked, so whatever it runs can take the
        // lock itself.
        TcxItemProducerLock lock(FItemProducer.get(), false);
        TcxShellItemInfo* item = ItemAt(Item->Index());
        canRename = item && item->CanRename();
    }
    return canRename && TcxBaseInnerListView::CanEdit(Item);
}

// Keeps copies of the folder's and the item's lists, since a reading during the edit frees the
// originals. If the row has no item, nothing is remembered and the later Edit changes nothing.
void TcxCustomInnerShellListView::RememberEditedItem(Integer AIndex) {
    ForgetEditedItem();
    TcxItemProducerLock lock(FItemProducer.get(), false);
    TcxShellItemInfo* item = ItemAt(AIndex);
    if (!item || !FItemProducer->FolderPidl()) return;
    FEditedFolder = PidlCopy(FItemProducer->FolderPidl());
    FEditedItem = PidlCopy(item->pidl());
}

void TcxCustomInnerShellListView::ForgetEditedItem() {
    // Each field is set to null as its list is freed, so calling this twice is harmless.
    PidlFree(std::exchange(FEditedFolder, nullptr));
    PidlFree(std::exchange(FEditedItem, nullptr));
}

// The row the edited item has now, or -1 when the list shows another folder or the item is gone.
// The folder is compared because the item's list has meaning only within its own folder.
Integer TcxCustomInnerShellListView::EditedItemRow() {
    if (!FEditedItem || !PidlEqual(FEditedFolder, FItemProducer->FolderPidl())) return -1;
    return FItemProducer->GetItemIndexByPidl(FEditedItem);
}

// The rows are the producer's: the new name goes to the shell, not into a caption. The edit
// names its item by the identity it began on, never by the row the window reports, which a
// reading of the folder since (a change on disk, F5, a handler letting messages run) may have
// given to another file.
void TcxCustomInnerShellListView::Edit(const LVITEMW& Item) {
    auto forget = Finally([this] { ForgetEditedItem(); });
    // The control passes no text when the edit was cancelled. The guard above still forgets the
    // item.
    if (!Item.pszText) return;
    Integer row = EditedItemRow();
    if (row < 0) return;
    TListItem* edited = Items()->Item(row);
    const String shown = edited->Caption();
    String text(Item.pszText);
    if (OnEdited()) OnEdited()(this, edited, text);
    // The handler may have let messages run and the folder be read again, so the row is looked up
    // a second time before the rename.
    row = EditedItemRow();
    if (row >= 0) RenameRow(row, shown, text);
}

void TcxCustomInnerShellListView::RenameRow(Integer ARow, const String& AShown, const String& AText) {
    IShellFolder* folder = FItemProducer->ShellFolder();
    TcxShellItemInfo* item = ItemAt(ARow);
    if (!folder || !item) return;
    PItemIDList renamed = nullptr;
    HRESULT hr;
    {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        const String name = ShellLabelEditName(folder, item->pidl(), AShown, AText);
        // An empty result means there is no name to set, so the shell is not called.
        if (name.empty()) return;
        // On success the shell may hand back a new identifier list for the item, which is freed
        // below in either case. The shared lock is released before the exclusive one is taken to
        // put the new list in place.
        hr = folder->SetNameOf(Handle(), item->pidl(), name.c_str(), SHGDN_INFOLDER | SHGDN_FORPARSING, &renamed);
    }
    if (Succeeded(hr) && renamed) {
        // The fetch thread may be reading the identifier being replaced.
        TcxItemProducerLock lock(FItemProducer.get(), true);
        item->SetNewPidl(folder, FItemProducer->FolderPidl(), renamed);
    }
    PidlFree(renamed);
    // Repainted after a failure too, so the row shows the item's actual name again and not the
    // typed text.
    RedrawRow(Handle(), ARow);
}

// ---- Context menu and dragging

void TcxCustomInnerShellListView::SelectedPidls(TList& APidls) {
    TcxItemProducerLock lock(FItemProducer.get(), false);
    for (Integer i = 0; i < Items()->Count(); ++i)
        if (SendMessage(Handle(), LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED)
            if (TcxShellItemInfo* item = ItemAt(i)) APidls.Add(PidlCopy(item->pidl()));
}

namespace {

void FreePidls(TList& APidls) {
    for (Integer i = 0; i < APidls.Count(); ++i) PidlFree(static_cast<PItemIDList>(APidls.Items(i)));
    APidls.Clear();
}

}  // namespace

// The menu and the drag run loops of their own, in which shell changes arrive. They work on
// copies and the folder held here, without the item lock (a reload would wait for the fetch,
// which may wait for that lock), and the changes wait until the loop ends.
void TcxCustomInnerShellListView::ShowContextMenu(TMessage& Message) {
    if (!FOptions->ContextMenus() || SelCount() == 0) {
        TcxBaseInnerListView::WndProc(Message);
        return;
    }
    Message.Result = 0;
    // The signed macros matter on a screen to the left of or above the main one, where coordinates
    // are negative.
    TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // Declared first, so it ends last: the changes held back are let go after the folder and the
    // copied lists have been released.
    TcxShellModalScope modal(FChangeBatch);
    TList pidls;
    auto freePidls = Finally([&pidls] { FreePidls(pidls); });
    SelectedPidls(pidls);
    TInterfacePtr<IShellFolder> folder(FItemProducer->ShellFolder());
    ShowShellContextMenu(Handle(), folder.Get(), &pidls, screen);
}

void TcxCustomInnerShellListView::StartDrag() {
    TcxShellModalScope modal(FChangeBatch);
    TList pidls;
    auto freePidls = Finally([&pidls] { FreePidls(pidls); });
    SelectedPidls(pidls);
    TInterfacePtr<IShellFolder> folder(FItemProducer->ShellFolder());
    StartShellDrag(Handle(), folder.Get(), &pidls, FDragDropSettings.get());
}

// ---- Shell changes and messages

void TcxCustomInnerShellListView::HandleShellChange(LONG AEvent, PItemIDList APidl1, PItemIDList APidl2) {
    // Only queues the change. The batch hands the collected changes to HandleShellChanges later,
    // so a burst of them leads to one reading.
    FChangeBatch.Add(AEvent, APidl1, APidl2);
}

void TcxCustomInnerShellListView::HandleShellChanges(const std::vector<TcxShellChange>& AChanges) {
    // Handlers below may let messages run and bring in another batch; the flag keeps its handling
    // from starting inside this one.
    if (FNotificationLock) return;
    FNotificationLock = true;
    auto unlock = Finally([this] { FNotificationLock = false; });
    // Every change of a batch is of the one folder shown: one reading serves them all.
    if (!LeaveVanishedFolder(AChanges)) Reload();
    if (!FOnShellChange) return;
    for (const TcxShellChange& change : AChanges)
        FOnShellChange(this, static_cast<Cardinal>(change.Event), change.Pidl1, change.Pidl2);
}

// True means the list has moved to another folder. Null from the helper means that the changes
// leave the current folder in place.
bool TcxCustomInnerShellListView::LeaveVanishedFolder(const std::vector<TcxShellChange>& AChanges) {
    PItemIDList target = ShellFolderAfterChanges(FRoot->Pidl(), AChanges);
    if (!target) return false;
    auto freeTarget = Finally([&target] { PidlFree(target); });
    Navigate(target);
    return true;
}

void TcxCustomInnerShellListView::WndProc(TMessage& Message) {
    if (HandleShellViewMessage(Message, WM_CXSHELL_CHANGE, this, FRoot.get(),
                               [this](LONG AEvent, PItemIDList APidl1, PItemIDList APidl2) {
                                   HandleShellChange(AEvent, APidl1, APidl2);
                               }))
        return;
    switch (Message.Msg) {
        case WM_CXSHELL_SETITEMSCOUNT:
            // Selection and focus in an owner-data list belong to row numbers, not to items. They
            // are cleared along with the new count, or the former selection would appear on
            // whatever files now have those rows.
            Items()->SetCount(static_cast<Integer>(Message.WParam));
            SendMessage(Handle(), LVM_SETITEMSTATE, WPARAM(-1), [] {
                // Static, because the lambda returns its address and the structure must still
                // exist when the message is sent.
                static LVITEMW clear;
                clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                clear.state = 0;
                return reinterpret_cast<LPARAM>(&clear);
            }());
            return;
        case WM_CXSHELL_UPDATEITEM:
            RedrawRow(Handle(), static_cast<Integer>(Message.WParam));
            return;
        case WM_CXSHELL_RELOAD:
            // The delayed request posted by Reload ends up here. During loading it is dropped, as
            // the control's properties may not be complete yet.
            if (!IsLoading()) Reload();
            return;
        case WM_CXSHELL_NAVIGATE:
            ProcessTreeViewNavigate(reinterpret_cast<LPCITEMIDLIST>(Message.WParam));
            return;
        case WM_CONTEXTMENU: ShowContextMenu(Message); return;
        case WM_TIMER:
            if (FChangeBatch.HandleTimer(Message.WParam)) return;
            break;
        default: break;
    }
    TcxBaseInnerListView::WndProc(Message);
}
