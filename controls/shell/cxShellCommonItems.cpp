// Shell items and the detail columns of folders.

#include "controls/shell/cxShellCommon.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Cursors.h"

#include <algorithm>

// Shell items are described here in two stages, and the detail columns of a folder are built and
// filled. An item first gets its name and generic icons, then CheckUpdate copies its identifiers
// under the producer's read lock, asks the shell without any lock and stores the answers under the
// write lock. A generation counter, raised whenever the identifier is replaced, tells whether an
// answer still belongs to the item. TcxShellDetails::ProcessDetails has to run before
// FetchDetails, because the column IDs it records decide which texts an item fetches. Both try
// IShellFolder2, then IShellDetails, then a built-in set of file columns.
const TResStringRec scxShellNameColumn = {65100, u"Name"};
const TResStringRec scxShellSizeColumn = {65101, u"Size"};
const TResStringRec scxShellTypeColumn = {65102, u"Type"};
const TResStringRec scxShellModifiedColumn = {65103, u"Modified"};

namespace {

constexpr ULONG SFGAO_SHARE_ITEM = 0x00020000;
constexpr ULONG SFGAO_REMOVABLE_ITEM = 0x02000000;
constexpr ULONG ShellItemFlagsMask = SFGAO_HIDDEN | SFGAO_SHARE_ITEM | SFGAO_LINK | SFGAO_REMOVABLE_ITEM;
// Of the bits that come back for this mask, ApplyUpdate reads only the drop target and rename
// ones.
constexpr ULONG ShellItemAbilitiesMask = 0x177;
constexpr UINT ShellItemIconFlags = SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_PIDL;
// SHGFI_ICON makes the shell create an icon handle as well, which OverlayIndexOf has to destroy.
constexpr UINT ShellItemOverlayFlags = SHGFI_ICON | SHGFI_OVERLAYINDEX | SHGFI_PIDL;

// The producer's item lock, or nothing for an item without producer.
class TItemLock {
public:
    // AWrite is remembered because the destructor must release the same kind of lock that was
    // taken here.
    TItemLock(TcxCustomItemProducer* AProducer, bool AWrite) : producer_(AProducer), write_(AWrite) {
        if (!producer_) return;
        if (write_) producer_->LockWrite();
        else producer_->LockRead();
    }
    ~TItemLock() {
        if (!producer_) return;
        if (write_) producer_->UnlockWrite();
        else producer_->UnlockRead();
    }
    // A copy would release the producer's lock a second time.
    TItemLock(const TItemLock&) = delete;
    TItemLock& operator=(const TItemLock&) = delete;

private:
    TcxCustomItemProducer* producer_;
    bool write_;
};

// A fetch thread asks the shell through folder objects of its own, as a thread of another
// apartment would; the interface thread uses the folder it was given.
TInterfacePtr<IShellFolder> FolderForCallingThread(IShellFolder* AGiven, LPCITEMIDLIST AFolderPidl) {
    // No current TThread means the interface thread, which keeps the folder it was given.
    if (!TThread::CurrentThread()) return AGiven;
    TInterfacePtr<IShellFolder> desktop = GetDesktopFolder();
    // An empty identifier list denotes the desktop itself, so there is nothing to bind to.
    if (PidlSize(AFolderPidl) == 0) return desktop;
    void* bound = nullptr;
    // A failed bind yields a null folder. QueryItemAttributes accepts that and reports failure, so
    // the item keeps its earlier attribute values.
    if (!Succeeded(desktop->BindToObject(AFolderPidl, nullptr, IShellFolder::IID, &bound)) || !bound) return nullptr;
    // BindToObject already counted a reference for the caller; Adopt takes it over instead of
    // adding another.
    return TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
}

// AAttributes carries the mask into the shell call and the answer out of it, so its content means
// something only when the result is true. The shell may return more bits than were asked for,
// which is why callers test single bits.
bool QueryItemAttributes(IShellFolder* AFolder, LPCITEMIDLIST APidl, ULONG AMask, ULONG& AAttributes) {
    AAttributes = AMask;
    LPCITEMIDLIST one = APidl;
    return AFolder && Succeeded(AFolder->GetAttributesOf(1, &one, &AAttributes));
}

// An empty result lets ApplyUpdate keep the icon index the item already has.
std::optional<Integer> ShellIconIndexOf(LPCITEMIDLIST AFullPidl, UINT AFlags) {
    SHFILEINFOW info;
    if (!LockedGetFileInfo(AFullPidl, 0, info, sizeof info, AFlags)) return std::nullopt;
    return info.iIcon;
}

Integer OverlayIndexOf(LPCITEMIDLIST AFullPidl) {
    SHFILEINFOW info;
    if (!LockedGetFileInfo(AFullPidl, 0, info, sizeof info, ShellItemOverlayFlags)) return -1;
    // The handle belongs to the caller; without this call each query would leak an icon.
    if (info.hIcon) DestroyIcon(info.hIcon);
    // The overlay index sits in the top eight bits of iIcon and counts from one, with zero for no
    // overlay. An iIcon of 0x02000010 gives 2 and so returns 1; 0x00000010 gives 0 and returns -1.
    return static_cast<Integer>((static_cast<Cardinal>(info.iIcon) >> 24) & 0xFF) - 1;
}

// Re-entry of an update on the same thread is ignored; two threads may update an item at
// once, and the item lock decides which answers are kept.
class TReentryGuard {
public:
    // The slot holds the item this thread is working on. The previous value is kept so that
    // updating item B inside the update of item A puts A back when B is done.
    TReentryGuard(const void* AItem, const void*& ASlot) : slot_(ASlot), previous_(ASlot), entered_(ASlot != AItem) {
        if (entered_) slot_ = AItem;
    }
    ~TReentryGuard() { slot_ = previous_; }
    bool Entered() const { return entered_; }

private:
    const void*& slot_;
    const void* previous_;
    bool entered_;
};

// Each thread has its own slots, so the guard never holds back another thread. Two separate slots
// let a thumbnail update run inside a full update of the same item.
thread_local const void* updatingItem = nullptr;
thread_local const void* thumbnailUpdatingItem = nullptr;

}  // namespace

// What a full update learns about an item, gathered without the item lock.
struct TcxShellItemInfo::TcxShellItemFetch {
    // The fetch owns its three identifier copies, so every early exit and every retry in
    // CheckUpdate releases them. Hand it on by reference; a copy would free them twice.
    ~TcxShellItemFetch() {
        PidlFree(pidl);
        PidlFree(fullPidl);
        PidlFree(folderPidl);
    }
    TInterfacePtr<IShellFolder> folder;
    PItemIDList pidl = nullptr;
    PItemIDList fullPidl = nullptr;
    PItemIDList folderPidl = nullptr;
    Integer generation = 0;
    bool initialize = false;
    bool isFolder = false;

    // The initialisation, when the item was not initialised.
    bool folderQueryFailed = false;
    String name;
    // The update.
    std::optional<ULONG> fileSystem, flags, abilities;
    std::optional<Integer> iconIndex, openIconIndex;
    Integer overlayIndex = -1;
};

namespace {

struct TItemInitialization {
    bool queryFailed = false;
    bool isFolder = false;
    String name;
};

// Touches no item state, so the constructor can use it directly and CheckUpdate can call it
// without holding the lock. The name is asked for even when the attribute query fails.
TItemInitialization InitializationOf(IShellFolder* AFolder, LPCITEMIDLIST APidl) {
    TItemInitialization result;
    ULONG attributes = 0;
    result.queryFailed = !QueryItemAttributes(AFolder, APidl, SFGAO_FOLDER, attributes);
    result.isFolder = !result.queryFailed && (attributes & SFGAO_FOLDER);
    result.name = GetItemDisplayName(AFolder, APidl);
    return result;
}

}  // namespace

// ---- TcxShellItemInfo

TcxShellItemInfo::TcxShellItemInfo(TcxCustomItemProducer* AItemProducer, PItemIDList APidl, PItemIDList AParentPIDL,
                                   IShellFolder* AParentIFolder)
    : FItemProducer(AItemProducer), FDetails(new TStringList) {
    Fpidl = PidlCopy(APidl);
    // Only the name, the folder flag and generic icons are settled here; the costlier shell
    // queries wait for CheckUpdate.
    CheckInitialize(AParentIFolder, Fpidl);
    FInfoTip.clear();
    // Fpidl is relative to the parent folder, while FFullPIDL starts at the desktop and is what
    // the icon queries need.
    FFullPIDL = PidlConcat(AParentPIDL, Fpidl);
    FFolder = new TcxShellFolder(FFullPIDL);
}

TcxShellItemInfo::~TcxShellItemInfo() {
    FreeIdentifiers();
    delete FDetails;
}

// Leaves the item without identifiers. Until SetNewPidl stores new ones, CaptureUpdate would fail
// its assertion.
void TcxShellItemInfo::FreeIdentifiers() {
    delete FFolder;
    FFolder = nullptr;
    PidlFree(FFullPIDL);
    FFullPIDL = nullptr;
    PidlFree(Fpidl);
    Fpidl = nullptr;
}

Integer TcxShellItemInfo::ItemIndex() const {
    if (!FItemProducer || !FItemProducer->Items()) return -1;
    return FItemProducer->Items()->IndexOf(const_cast<TcxShellItemInfo*>(this));
}

void TcxShellItemInfo::CheckInitialize(IShellFolder* AIFolder, PItemIDList APidl) {
    if (FInitialized) return;
    TItemInitialization init = InitializationOf(AIFolder, APidl);
    ApplyInitialization(init.queryFailed, init.isFolder, init.name);
}

void TcxShellItemInfo::ApplyInitialization(bool AQueryFailed, bool AIsFolder, const String& AName) {
    // When the shell does not answer, the item counts as a renamable drop target outside the file
    // system until an update learns more.
    if (AQueryFailed) {
        FIsFilesystem = false;
        FIsDropTarget = true;
        FCanRename = true;
    }
    FIsFolder = AIsFolder;
    // A folder is presumed to have subfolders until CheckSubitems has looked.
    FHasSubfolder = FIsFolder;
    FName = AName;
    FIconIndex = FIsFolder ? GenericFolderIconIndex() : GenericFileIconIndex();
    FOpenIconIndex = FIsFolder ? GenericOpenFolderIconIndex() : GenericFileIconIndex();
    FOverlayIndex = -1;
    FThumbnailIndex = -1;
    FInitialized = true;
}

// Returns false when another thread has already completed the update. The identifiers are copied
// because SetNewPidl may free the originals while the shell is being asked.
bool TcxShellItemInfo::CaptureUpdate(IShellFolder* AShellFolder, PItemIDList AFolderPidl, TcxShellItemFetch& AFetch) {
    TItemLock lock(FItemProducer, false);
    if (FUpdated) return false;
    Assert(Fpidl != nullptr, u"Item object not initialized");
    AFetch.pidl = PidlCopy(Fpidl);
    AFetch.folderPidl = PidlCopy(AFolderPidl);
    AFetch.fullPidl = PidlConcat(AFolderPidl, Fpidl);
    AFetch.generation = FGeneration;
    AFetch.initialize = !FInitialized;
    AFetch.isFolder = FIsFolder;
    AFetch.folder = AShellFolder;
    return true;
}

// Each pass of the loop captures the item, asks the shell and applies the answers. The shell calls
// can be slow, so they run between the two locks and not under one.
void TcxShellItemInfo::CheckUpdate(IShellFolder* AShellFolder, PItemIDList AFolderPidl) {
    TReentryGuard guard(this, updatingItem);
    if (!guard.Entered() || FUpdated) return;
    for (;;) {
        TcxShellItemFetch fetch;
        if (!CaptureUpdate(AShellFolder, AFolderPidl, fetch)) return;
        // The folder given by the caller is swapped for one this thread may use, before the first
        // query.
        fetch.folder = FolderForCallingThread(fetch.folder.Get(), fetch.folderPidl);
        IShellFolder* folder = fetch.folder.Get();
        if (fetch.initialize) {
            TItemInitialization init = InitializationOf(folder, fetch.pidl);
            fetch.folderQueryFailed = init.queryFailed;
            fetch.isFolder = init.isFolder;
            fetch.name = init.name;
        }
        ULONG attributes = 0;
        if (QueryItemAttributes(folder, fetch.pidl, 0, attributes)) fetch.fileSystem = attributes;
        if (QueryItemAttributes(folder, fetch.pidl, ShellItemFlagsMask, attributes)) fetch.flags = attributes;
        if (QueryItemAttributes(folder, fetch.pidl, ShellItemAbilitiesMask, attributes)) fetch.abilities = attributes;
        fetch.iconIndex = ShellIconIndexOf(fetch.fullPidl, ShellItemIconFlags);
        // Only folders have a separate open icon; other items reuse the first answer and save a
        // shell call.
        fetch.openIconIndex =
            fetch.isFolder ? ShellIconIndexOf(fetch.fullPidl, ShellItemIconFlags | SHGFI_OPENICON) : fetch.iconIndex;
        fetch.overlayIndex = OverlayIndexOf(fetch.fullPidl);
        // Declared after fetch, the lock is released before fetch frees its copies, also on the
        // retry below.
        TItemLock lock(FItemProducer, true);
        // An identifier replaced meanwhile makes these answers stale: ask again.
        if (fetch.generation != FGeneration) continue;
        ApplyUpdate(fetch);
        return;
    }
}

void TcxShellItemInfo::ApplyUpdate(const TcxShellItemFetch& AFetch) {
    // Another thread may have initialised the item since the capture, hence the second test. This
    // step must come first, as it sets generic icons and would otherwise overwrite the real ones
    // stored below.
    if (AFetch.initialize && !FInitialized) ApplyInitialization(AFetch.folderQueryFailed, AFetch.isFolder, AFetch.name);
    // An empty optional means the query failed, and the fields it would have set keep their
    // values.
    if (AFetch.fileSystem) FIsFilesystem = *AFetch.fileSystem & SFGAO_FILESYSTEM;
    if (AFetch.flags) {
        FIsGhosted = *AFetch.flags & SFGAO_HIDDEN;
        FIsShare = *AFetch.flags & SFGAO_SHARE_ITEM;
        FIsLink = *AFetch.flags & SFGAO_LINK;
        FIsRemovable = *AFetch.flags & SFGAO_REMOVABLE_ITEM;
    }
    if (AFetch.abilities) {
        FIsDropTarget = *AFetch.abilities & SFGAO_DROPTARGET;
        FCanRename = *AFetch.abilities & SFGAO_CANRENAME;
    }
    if (AFetch.iconIndex) FIconIndex = *AFetch.iconIndex;
    if (AFetch.openIconIndex) FOpenIconIndex = *AFetch.openIconIndex;
    // Unlike the optional values, a failed overlay query is stored too, as -1.
    FOverlayIndex = AFetch.overlayIndex;
    FUpdated = true;
}

// Asks the shell anew and leaves the stored FOverlayIndex as it is.
Integer TcxShellItemInfo::GetOverlayIndex() { return OverlayIndexOf(FFullPIDL); }

void TcxShellItemInfo::CheckSubitems(IShellFolder* AParentIFolder, DWORD AEnumSettings) {
    PItemIDList fullPidl;
    Integer generation;
    {
        TItemLock lock(FItemProducer, false);
        // The copy keeps the identifier valid during the enumeration, which runs without the lock.
        fullPidl = PidlCopy(FFullPIDL);
        generation = FGeneration;
    }
    auto freeFullPidl = Finally([&] { PidlFree(fullPidl); });
    PItemIDList parentPidl = PidlParent(fullPidl);
    auto freeParentPidl = Finally([&] { PidlFree(parentPidl); });
    TInterfacePtr<IShellFolder> parent = FolderForCallingThread(AParentIFolder, parentPidl);
    bool hasSubfolder = ItemHasSubfolders(parent.Get(), fullPidl, AEnumSettings);
    TItemLock lock(FItemProducer, true);
    // An answer for a replaced identifier is dropped here, not asked for again as in CheckUpdate.
    if (generation == FGeneration) FHasSubfolder = hasSubfolder;
}

void TcxShellItemInfo::UpdateThumbnail() {
    TReentryGuard guard(this, thumbnailUpdatingItem);
    if (!guard.Entered()) return;
    // The producer is called before the write lock is taken, so its work does not run under that
    // lock. An item without producer gets -1 and still counts as updated.
    Integer index = FItemProducer ? FItemProducer->GetThumbnailIndex(this) : -1;
    TItemLock lock(FItemProducer, true);
    FThumbnailIndex = index;
    FThumbnailUpdated = true;
}

void TcxShellItemInfo::SetNewPidl(IShellFolder* AShellFolder, PItemIDList AFolderPidl, PItemIDList APidl) {
    if (!APidl) return;
    // Copied before FreeIdentifiers because APidl may be the item's own Fpidl. AFolderPidl is read
    // after the release, so it must not be an identifier this item owns.
    PItemIDList newPidl = PidlCopy(APidl);
    FreeIdentifiers();
    Fpidl = newPidl;
    FFullPIDL = PidlConcat(AFolderPidl, Fpidl);
    FFolder = new TcxShellFolder(FFullPIDL);
    // A fetch that captured generation 3 finds 4 when it wants to store its answers, and starts
    // over.
    ++FGeneration;
    FUpdated = false;
    FProcessed = false;
    FInitialized = false;
    CheckUpdate(AShellFolder, AFolderPidl);
}

// ---- Details of an item

String ShellFileSizeText(Int64 ASize) {
    // Sizes round up to whole kilobytes: 1 byte gives 1, 1025 bytes give 2, and zero or a negative
    // size gives 0.
    Int64 kilobytes = ASize <= 0 ? 0 : (ASize + 1023) / 1024;
    String digits = IntToStr(kilobytes);
    // Nine digit places in three groups; places without a digit stay blank, and digits beyond
    // the ninth go in front of them without separator.
    std::size_t grouped = std::min<std::size_t>(digits.size(), 9);
    String lead = digits.substr(0, digits.size() - grouped);
    // For 1536000 bytes the digits are "1500", padded on the left to nine places and split into "
    // ", "  1" and "500". With ten digits, 1234567890 becomes "1234 567 890 KB".
    String places = String(9 - grouped, u' ') + digits.substr(digits.size() - grouped);
    return lead + places.substr(0, 3) + u" " + places.substr(3, 3) + u" " + places.substr(6, 3) + u" KB";
}

namespace {

// The default value of a key of HKEY_CLASSES_ROOT, at most 256 characters; empty when absent.
String ClassesRootDefaultValue(const String& AKey) {
    HKEY key = 0;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, AKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    Char buffer[257] = {};
    // One character less than the buffer holds, so the text stays terminated even if the registry
    // value has no terminator. A longer value makes the query fail and gives an empty text.
    DWORD size = sizeof(Char) * 256;
    DWORD type = 0;
    LONG result = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<Byte*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    return String(buffer);
}

}  // namespace

String ShellFileTypeDescription(const String& AFileName) {
    // The lookup takes two steps: the extension's key names a class, and the default value of that
    // class key is the description.
    String className = ClassesRootDefaultValue(ExtractFileExt(AFileName));
    if (className.empty()) return {};
    return ClassesRootDefaultValue(className);
}

// Adds size, type and modification time in the order of the built-in columns 1 to 3 of
// ProcessDetails. A path that is not found adds nothing.
bool GetFileSystemDetails(const String& APath, TStrings* ADetails) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(APath.substr(0, MAX_PATH).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    // The high part is widened before the shift, which would otherwise exceed its 32 bits. High 1
    // and low 0 give 4294967296 bytes.
    Int64 size = static_cast<Int64>((static_cast<UInt64>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
    ADetails->Add(ShellFileSizeText(size));
    ADetails->Add(ShellFileTypeDescription(APath));
    // A time the shell cannot show (before 1980) leaves the column empty.
    TDateTime modified = ShellFileTimeToDateTime(found.ftLastWriteTime);
    ADetails->Add(modified == -1 ? String() : DateTimeToStr(modified));
    return true;
}

void TcxShellItemInfo::FetchDetails(HWND /*AWindow*/, IShellFolder* AShellFolder, TcxShellDetails* ADetailsMap) {
    FDetails->Clear();
    if (!AShellFolder || !ADetailsMap) return;
    TInterfacePtr<IShellFolder2> folder2;
    if (Supports<IShellFolder2>(AShellFolder, folder2)) {
        for (Integer i = 0; i < ADetailsMap->Count(); ++i) {
            Integer id = ADetailsMap->Items(i)->ID;
            // ID 0 gets no text here. Every other column adds exactly one, blank if need be,
            // because a skipped one would shift all later texts into the wrong columns.
            if (id == 0) continue;
            SHELLDETAILS details;
            if (folder2->GetDetailsOf(Fpidl, static_cast<UINT>(id), &details) == S_OK) {
                FDetails->Add(StrRetToText(details.str, Fpidl));
                continue;
            }
            // A folder that gives no text for the column may still give its value by key.
            SHCOLUMNID key;
            Variant value;
            const bool byKey = folder2->MapColumnToSCID(static_cast<UINT>(id), &key) == S_OK &&
                               folder2->GetDetailsEx(Fpidl, &key, &value) == S_OK;
            FDetails->Add(byKey ? value.AsString() : String());
        }
        return;
    }
    TInterfacePtr<IShellDetails> shellDetails;
    if (Succeeded(GetShellDetailsObject(AShellFolder, Fpidl, shellDetails))) {
        for (Integer i = 0; i < ADetailsMap->Count(); ++i) {
            Integer id = ADetailsMap->Items(i)->ID;
            if (id == 0) continue;
            SHELLDETAILS details;
            bool known = Succeeded(shellDetails->GetDetailsOf(Fpidl, static_cast<UINT>(id), &details));
            FDetails->Add(known ? StrRetToText(details.str, Fpidl) : String());
        }
        return;
    }
    // This flag is filled in by CheckUpdate, so the fallback depends on the item having been
    // updated before.
    if (!FIsFilesystem) return;
    STRRET name;
    // The parsing name of a file system item is its full path, which the file search needs.
    if (!Succeeded(AShellFolder->GetDisplayNameOf(Fpidl, SHGDN_FORPARSING, &name))) return;
    GetFileSystemDetails(StrRetToText(name, Fpidl), FDetails);
}

// ---- TcxShellDetails

TcxShellDetails::~TcxShellDetails() { Clear(); }

// The list owns the item; the returned pointer is valid until Remove or Clear deletes it.
PcxDetailItem TcxShellDetails::Add() {
    auto* item = new TcxDetailItem;
    FItems.Add(item);
    return item;
}

void TcxShellDetails::Remove(PcxDetailItem AItem) {
    // Only an item found in the list is deleted, so a pointer from elsewhere is left alone.
    if (FItems.Remove(AItem) >= 0) delete AItem;
}

void TcxShellDetails::Clear() {
    for (Integer i = 0; i < FItems.Count(); ++i) delete Items(i);
    FItems.Clear();
}

void TcxShellDetails::AddShellColumn(const SHELLDETAILS& AColumn, Integer ACharWidth, Integer AID) {
    static constexpr TAlignment alignments[] = {taLeftJustify, taRightJustify, taCenter};
    PcxDetailItem item = Add();
    // StrRetToText needs a changeable STRRET and frees the text the shell allocated, so the caller
    // must not convert the same column again.
    STRRET title = AColumn.str;
    item->Text = StrRetToText(title, nullptr);
    // The shell gives widths in characters: 20 characters at a character width of 7 make 140.
    item->Width = AColumn.cxChar * ACharWidth;
    // The table follows the list view formats left 0, right 1 and center 2; any other value falls
    // back to left.
    item->Alignment = AColumn.fmt >= 0 && AColumn.fmt <= 2 ? alignments[AColumn.fmt] : taLeftJustify;
    item->ID = AID;
}

void TcxShellDetails::AddBuiltInColumn(PResStringRec ACaption, Integer AChars, TAlignment AAlignment,
                                       Integer ACharWidth, Integer AID) {
    PcxDetailItem item = Add();
    item->Text = LoadResString(ACaption);
    item->Width = AChars * ACharWidth;
    item->Alignment = AAlignment;
    item->ID = AID;
}

void TcxShellDetails::ProcessDetails(Integer ACharWidth, IShellFolder* AShellFolder, bool AFileSystem) {
    Clear();
    TInterfacePtr<IShellFolder2> folder2;
    if (Supports<IShellFolder2>(AShellFolder, folder2)) {
        for (UINT i = 0;; ++i) {
            SHELLDETAILS column;
            // No column count is asked for; the first index the folder refuses ends the list.
            if (!Succeeded(folder2->GetDetailsOf(nullptr, i, &column))) break;
            DWORD state = 0;
            // A column is also shown when the folder cannot tell its default state.
            bool shown = !Succeeded(folder2->GetDefaultColumnState(i, &state)) ||
                         ((state & SHCOLSTATE_ONBYDEFAULT) && !(state & SHCOLSTATE_HIDDEN));
            // The ID is the folder's own column index, which FetchDetails passes back to it.
            // Columns left out make gaps, so an ID is not a position in this list.
            if (shown) AddShellColumn(column, ACharWidth, static_cast<Integer>(i));
            else StrRetToText(column.str, nullptr);  // frees the title
        }
        return;
    }
    TInterfacePtr<IShellDetails> shellDetails;
    if (Succeeded(GetShellDetailsObject(AShellFolder, nullptr, shellDetails))) {
        for (UINT i = 0;; ++i) {
            SHELLDETAILS column;
            if (shellDetails->GetDetailsOf(nullptr, i, &column) != S_OK) break;
            AddShellColumn(column, ACharWidth, static_cast<Integer>(i));
        }
        return;
    }
    // Without column support from the folder, the name is the one column that fits any item. The
    // other three need file data and keep the order in which GetFileSystemDetails adds its texts.
    AddBuiltInColumn(&scxShellNameColumn, 25, taLeftJustify, ACharWidth, 0);
    if (!AFileSystem) return;
    AddBuiltInColumn(&scxShellSizeColumn, 10, taRightJustify, ACharWidth, 1);
    AddBuiltInColumn(&scxShellTypeColumn, 10, taLeftJustify, ACharWidth, 2);
    AddBuiltInColumn(&scxShellModifiedColumn, 14, taLeftJustify, ACharWidth, 3);
}
