#pragma once
// The shell views' toolbox: item identifier lists in the shell allocator's memory, the desktop
// and special folders, names and icons, the folder wrapper and the shell's context menu; the
// items a view shows with their detail columns; and the item producer that lists a folder and
// fetches what is slow to learn about its items on a background thread.

#include "controls/core/cxMessageWindow.h"
#include "controls/core/dxMultithreading.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/Threads.h"
#include "platform/shell/FileFind.h"
#include "platform/win/ComBase.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellChangeNotify.h"
#include "platform/shell/Ole.h"
#include "platform/shell/ShellFolder.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Controls.h"

#include <atomic>
#include <memory>

using PItemIDList = LPITEMIDLIST;

// ---- Identifier lists
// Every routine accepts a null list; "size" is the byte count of the items without the
// terminator. New lists come from the shell allocator and are freed with PidlFree.

PItemIDList PidlNext(LPCITEMIDLIST APidl);
Integer PidlSize(LPCITEMIDLIST APidl);
// -1 when the list has more items than a list may hold.
Integer PidlCount(LPCITEMIDLIST APidl);
// A pointer into the list, not a copy; the list itself when it is empty.
PItemIDList PidlLast(LPCITEMIDLIST APidl);
PItemIDList PidlCopy(LPCITEMIDLIST APidl);
PItemIDList PidlFirst(LPCITEMIDLIST APidl);
PItemIDList PidlParent(LPCITEMIDLIST APidl);
PItemIDList PidlEmpty();
PItemIDList PidlConcat(LPCITEMIDLIST APidl1, LPCITEMIDLIST APidl2);
bool PidlEqual(LPCITEMIDLIST APidl1, LPCITEMIDLIST APidl2);
bool PidlIsParent(LPCITEMIDLIST AParent, LPCITEMIDLIST AChild);
void PidlFree(PItemIDList APidl);
// Empty when the item has no file-system path.
String PidlToPath(LPCITEMIDLIST APidl);
// The pointers of the lists (not copies) in one block of the shell allocator, for calls that
// take a count and an array; null for a null list.
PItemIDList* PidlArrayFromList(TList* AList);
void PidlArrayFree(PItemIDList* AArray);

// ---- Shell helpers

TInterfacePtr<IMalloc> GetShellMalloc();
// Raises EOleSysError when the shell has no desktop.
TInterfacePtr<IShellFolder> GetDesktopFolder();
HRESULT GetSpecialFolderPidl(HWND AWindow, Integer ACSIDL, PItemIDList& APidl);
// The text of a shell name record; a wide text is freed through the shell allocator.
String StrRetToText(STRRET& AStrRet, LPCITEMIDLIST APidl);
String GetItemDisplayName(IShellFolder* AFolder, LPCITEMIDLIST APidl);
// A label edit of an item starts from its display name AShown. The name the confirmed text
// AEdited asks the shell for (in-folder, for parsing), or an empty text when it asks for no
// new name. The display name of a name that is not UTF-8 has lost bytes: the start and the
// end of the name that the edit left as shown keep the bytes they stand for, taken from the
// item's parsing name in the platform's reversible path text.
String ShellLabelEditName(IShellFolder* AFolder, LPCITEMIDLIST APidl, const String& AShown, const String& AEdited);
// The same over the item's parsing name AParsing; the name returned shows as AEdited.
String ShellLabelEditName(const String& AParsing, const String& AShown, const String& AEdited);
// SHGetFileInfoW, never two at a time: the fetch threads and the interface thread share it.
DWORD_PTR LockedGetFileInfo(const String& APath, DWORD AAttributes, SHFILEINFOW& AInfo, UINT ASize, UINT AFlags);
DWORD_PTR LockedGetFileInfo(LPCITEMIDLIST APidl, DWORD AAttributes, SHFILEINFOW& AInfo, UINT ASize, UINT AFlags);
Integer GenericFileIconIndex();
Integer GenericFolderIconIndex();
Integer GenericOpenFolderIconIndex();
// Local date and time of a file time; -1 when it lies outside the DOS range (before 1980).
TDateTime ShellFileTimeToDateTime(const FILETIME& AFileTime);
HRESULT GetShellDetailsObject(IShellFolder* AFolder, LPCITEMIDLIST APidl, TInterfacePtr<IShellDetails>& ADetails);
// Whether a folder has content worth an expand button, for the enumeration flags of a view.
bool ItemHasSubfolders(IShellFolder* AParentFolder, LPCITEMIDLIST AItemPidl, DWORD AEnumFlags);
// Shows the shell's menu for the items (a TList of lists relative to the folder) at the
// screen point and runs the chosen command.
void ShowShellContextMenu(HWND AWindow, IShellFolder* AFolder, TList* APidls, TPoint APoint);

// ---- The folder wrapper

enum TcxShellFolderAttribute { sfaGhosted, sfaHidden, sfaIsSlow, sfaLink, sfaReadOnly, sfaShare };
using TcxShellFolderAttributes = TSet<TcxShellFolderAttribute>;
enum TcxShellFolderCapability { sfcCanCopy, sfcCanDelete, sfcCanLink, sfcCanMove, sfcCanRename, sfcDropTarget, sfcHasPropSheet };
using TcxShellFolderCapabilities = TSet<TcxShellFolderCapability>;
enum TcxShellFolderProperty { sfpBrowsable, sfpCompressed, sfpEncrypted, sfpNewContent, sfpNonEnumerated, sfpRemovable };
using TcxShellFolderProperties = TSet<TcxShellFolderProperty>;
enum TcxShellFolderStorageCapability {
    sfscFileSysAncestor, sfscFileSystem, sfscFolder, sfscLink, sfscReadOnly, sfscStorage, sfscStorageAncestor, sfscStream
};
using TcxShellFolderStorageCapabilities = TSet<TcxShellFolderStorageCapability>;

// One shell item seen as a folder-like object. It borrows its absolute list, which must live
// as long as it does.
class TcxShellFolder : public TObject {
    QV_CLASS(TcxShellFolder, TObject)

    explicit TcxShellFolder(PItemIDList AAbsolutePIDL);
    ~TcxShellFolder() override;

    PItemIDList AbsolutePIDL() const { return FAbsolutePIDL; }
    PItemIDList RelativePIDL() const { return FRelativePIDL; }
    IShellFolder* ParentShellFolder() const { return FParentShellFolder.Get(); }
    // Bound on each read; null when the item cannot be bound as a folder.
    TInterfacePtr<IShellFolder> ShellFolder() const;
    String DisplayName() const;
    String PathName() const;
    bool IsFolder() const;
    bool SubFolders() const;
    // A failing attribute query reads as no attribute at all.
    TcxShellFolderAttributes Attributes() const;
    TcxShellFolderCapabilities Capabilities() const;
    TcxShellFolderProperties Properties() const;
    TcxShellFolderStorageCapabilities StorageCapabilities() const;

private:
    ULONG GetAttributes(ULONG AMask) const;

    PItemIDList FAbsolutePIDL;
    TInterfacePtr<IShellFolder> FParentShellFolder;
    PItemIDList FRelativePIDL = nullptr;
};

// Holds the context menu's second interface while the menu is open, so owner-drawn and
// cascading entries reach it.
class TcxContextMenuMessageWindow : public TcxMessageWindow {
    QV_CLASS(TcxContextMenuMessageWindow, TcxMessageWindow)

    explicit TcxContextMenuMessageWindow(IContextMenu2* AContextMenu) : FContextMenu(AContextMenu) {}
    IContextMenu2* ContextMenu() const { return FContextMenu.Get(); }

protected:
    void HandleWindowMessage(TMessage& Message) override;

private:
    TInterfacePtr<IContextMenu2> FContextMenu;
};

// ---- Items and detail columns

class TcxCustomItemProducer;

struct TcxDetailItem {
    String Text;
    Integer Width = 0;
    TAlignment Alignment = taLeftJustify;
    Integer ID = 0;
};
using PcxDetailItem = TcxDetailItem*;

extern const TResStringRec scxShellNameColumn;
extern const TResStringRec scxShellSizeColumn;
extern const TResStringRec scxShellTypeColumn;
extern const TResStringRec scxShellModifiedColumn;

// The detail columns a folder offers.
class TcxShellDetails : public TObject {
    QV_CLASS(TcxShellDetails, TObject)

    TcxShellDetails() = default;
    ~TcxShellDetails() override;

    Integer Count() const { return FItems.Count(); }
    PcxDetailItem Items(Integer AIndex) const { return static_cast<PcxDetailItem>(FItems.Items(AIndex)); }
    PcxDetailItem Add();
    void Remove(PcxDetailItem AItem);
    void Clear();
    void ProcessDetails(Integer ACharWidth, IShellFolder* AShellFolder, bool AFileSystem);

private:
    void AddShellColumn(const SHELLDETAILS& AColumn, Integer ACharWidth, Integer AID);
    void AddBuiltInColumn(PResStringRec ACaption, Integer AChars, TAlignment AAlignment, Integer ACharWidth, Integer AID);
    TList FItems;
};

// The right-aligned size text of the file-system details: kilobytes, rounded up.
String ShellFileSizeText(Int64 ASize);
// The description of a file's type from HKEY_CLASSES_ROOT; empty when it has none.
String ShellFileTypeDescription(const String& AFileName);
// The size, type and modified texts of a file or folder by its path; none when it is missing.
bool GetFileSystemDetails(const String& APath, TStrings* ADetails);

// One item of a shell view.
class TcxShellItemInfo : public TObject {
    QV_CLASS(TcxShellItemInfo, TObject)

    TcxShellItemInfo(TcxCustomItemProducer* AItemProducer, PItemIDList APidl, PItemIDList AParentPIDL,
                     IShellFolder* AParentIFolder);
    ~TcxShellItemInfo() override;

    void CheckInitialize(IShellFolder* AIFolder, PItemIDList APidl);
    // Full attributes, real icons and overlay. The shell is asked without holding the item
    // lock of the producer; the answers are stored under its write lock.
    void CheckUpdate(IShellFolder* AShellFolder, PItemIDList AFolderPidl);
    void CheckSubitems(IShellFolder* AParentIFolder, DWORD AEnumSettings);
    void FetchDetails(HWND AWindow, IShellFolder* AShellFolder, TcxShellDetails* ADetailsMap);
    Integer GetOverlayIndex();
    void UpdateThumbnail();
    // After a rename. The caller holds the producer's write lock: the fetch thread may be
    // reading the identifier that is replaced.
    void SetNewPidl(IShellFolder* AShellFolder, PItemIDList AFolderPidl, PItemIDList APidl);
    bool HasThumbnail() const { return FThumbnailIndex != -1; }

    TcxCustomItemProducer* ItemProducer() const { return FItemProducer; }
    PItemIDList pidl() const { return Fpidl; }
    PItemIDList FullPIDL() const { return FFullPIDL; }
    TcxShellFolder* Folder() const { return FFolder; }
    Integer ItemIndex() const;
    const String& Name() const { return FName; }
    Integer IconIndex() const { return FIconIndex; }
    Integer OpenIconIndex() const { return FOpenIconIndex; }
    Integer OverlayIndex() const { return FOverlayIndex; }
    Integer ThumbnailIndex() const { return FThumbnailIndex; }
    const String& InfoTip() const { return FInfoTip; }
    TStrings* Details() const { return FDetails; }
    Pointer Data() const { return FData; }
    void SetData(Pointer AValue) { FData = AValue; }
    bool IsFolder() const { return FIsFolder; }
    bool HasSubfolder() const { return FHasSubfolder; }
    bool IsFilesystem() const { return FIsFilesystem; }
    bool IsGhosted() const { return FIsGhosted; }
    bool IsLink() const { return FIsLink; }
    bool IsRemovable() const { return FIsRemovable; }
    bool IsShare() const { return FIsShare; }
    bool IsDropTarget() const { return FIsDropTarget; }
    bool CanRename() const { return FCanRename; }
    bool Initialized() const { return FInitialized; }
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool AValue) { FUpdated = AValue; }
    bool Processed() const { return FProcessed; }
    void SetProcessed(bool AValue) { FProcessed = AValue; }
    bool ThumbnailUpdated() const { return FThumbnailUpdated; }

    struct TcxShellItemFetch;

private:
    void FreeIdentifiers();
    void ApplyInitialization(bool AQueryFailed, bool AIsFolder, const String& AName);
    bool CaptureUpdate(IShellFolder* AShellFolder, PItemIDList AFolderPidl, TcxShellItemFetch& AFetch);
    void ApplyUpdate(const TcxShellItemFetch& AFetch);

    TcxCustomItemProducer* FItemProducer;
    PItemIDList Fpidl = nullptr;
    PItemIDList FFullPIDL = nullptr;
    TcxShellFolder* FFolder = nullptr;
    String FName;
    Integer FIconIndex = -1;
    Integer FOpenIconIndex = -1;
    Integer FOverlayIndex = -1;
    Integer FThumbnailIndex = -1;
    String FInfoTip;
    TStrings* FDetails = nullptr;
    Pointer FData = nullptr;
    bool FIsFolder = false;
    bool FHasSubfolder = false;
    bool FIsFilesystem = false;
    bool FIsGhosted = false;
    bool FIsLink = false;
    bool FIsRemovable = false;
    bool FIsShare = false;
    bool FIsDropTarget = false;
    bool FCanRename = false;
    bool FInitialized = false;
    bool FUpdated = false;
    bool FProcessed = false;
    bool FThumbnailUpdated = false;
    // Counts identifier changes, so answers gathered for a former identifier are not stored.
    Integer FGeneration = 0;
};

// ---- Item producer and background fetch

inline constexpr UINT WM_CXSHELL_SETITEMSCOUNT = 0xB13B;
inline constexpr UINT WM_CXSHELL_REMOVEITEM = 0xB13E;
inline constexpr UINT WM_CXSHELL_ADDITEM = 0xB13F;
inline constexpr UINT WM_CXSHELL_UPDATEITEM = 0xB13C;
// The options changed: the view reads its items again.
inline constexpr UINT WM_CXSHELL_RELOAD = 0xB140;
// A change given by the view's own code (the list: a record of two lists; the tree: the node
// whose children are read again).
inline constexpr UINT WM_CXSHELL_CHANGE = 0xB141;
// Linked views: show this folder (wParam the list); take this root (wParam the root).
inline constexpr UINT WM_CXSHELL_NAVIGATE = 0xB142;
inline constexpr UINT WM_CXSHELL_SYNCHRONIZEROOT = 0xB143;
inline constexpr UINT WM_CXSHELL_TREECHANGE = 0xB144;
inline constexpr UINT WM_CXSHELL_RESTORESELECTION = 0xB145;
// The shell's change notification: wParam a change handle, lParam the process id.
inline constexpr UINT WM_CXSHELL_CHANGENOTIFY = 0xB146;

class TcxShellItemsInfoGatherer;

// Lists one folder for a view: its items, sorted, behind a many-readers lock.
class TcxCustomItemProducer : public TObject {
    QV_CLASS(TcxCustomItemProducer, TObject)

    explicit TcxCustomItemProducer(TWinControl* AOwner);
    ~TcxCustomItemProducer() override;

    virtual void ProcessItems(IShellFolder* AIFolder, PItemIDList AFolderPIDL, Integer APreloadItemCount);
    virtual void ProcessDetails(IShellFolder* AShellFolder, Integer ACharWidth);
    virtual void SetItemsCount(Integer Count);
    virtual void NotifyRemoveItem(Integer Index);
    virtual void NotifyAddItem(Integer Index);

    void ClearItems();
    void LockRead();
    void UnlockRead();
    void LockWrite();
    void UnlockWrite();
    // How many item locks, of any producer, the calling thread holds.
    static Integer ItemLocksHeld();
    void Sort();
    Integer GetItemIndexByPidl(PItemIDList APidl);
    TcxShellItemInfo* GetItemByPidl(PItemIDList APidl);
    void FetchRequest(TcxShellItemInfo* AItem);
    void DoGetInfoTip(HWND Handle, Integer ItemIndex, Integer cch, Char* InfoTip);

    TWinControl* Owner() const { return FOwner; }
    IShellFolder* ShellFolder() const { return FShellFolder.Get(); }
    PItemIDList FolderPidl() const { return FFolderPidl; }
    TList* Items() const { return FItems; }
    TcxShellDetails* Details() const { return FDetails; }
    TcxShellItemsInfoGatherer* ItemsInfoGatherer() { return ReadItemsInfoGatherer(); }
    Integer SortColumn() const { return FSortColumn; }
    void SetSortColumn(Integer AValue) { FSortColumn = AValue; }
    bool SortDescending() const { return FSortDescending; }
    void SetSortDescending(bool AValue) { FSortDescending = AValue; }

    virtual bool CanAddFolder(TcxShellFolder* AFolder);
    // What the fetch thread does for an item.
    virtual void FetchItemInfo(TcxShellItemInfo* AItem) = 0;
    virtual bool DoCompare(TcxShellFolder* AFolder1, TcxShellFolder* AFolder2, Integer& AResult);
    virtual DWORD GetEnumFlags() = 0;
    virtual bool GetShowInfoTip() = 0;
    virtual Integer GetThumbnailIndex(TcxShellItemInfo* AItem);
    virtual void InitializeItem(TcxShellItemInfo* AItem);
    virtual void ItemInitialized(TcxShellItemInfo* AItem);
    virtual bool IsItemFetched(TcxShellItemInfo* AItem) = 0;

protected:
    virtual void ReleaseResources();
    virtual void DoSort();
    virtual TcxShellItemsInfoGatherer* ReadItemsInfoGatherer();

private:
    void FillItems(Integer APreloadItemCount);
    void ReadEnumeratedItems(IEnumIDList* AEnum);
    void DeleteItems();
    Integer CompareItems(TcxShellItemInfo* AItem1, TcxShellItemInfo* AItem2);
    void FreeItemsAndLock();

    TWinControl* FOwner;
    TInterfacePtr<IShellFolder> FShellFolder;
    PItemIDList FFolderPidl = nullptr;
    TList* FItems = nullptr;
    TMultiReadExclusiveWriteSynchronizer* FItemsLock = nullptr;
    TcxShellDetails* FDetails = nullptr;
    Integer FSortColumn = 0;
    bool FSortDescending = false;
    bool FResourcesReleased = false;
};

// Holds a producer's item lock, read or write, for a scope; nothing for no producer.
class TcxItemProducerLock {
public:
    TcxItemProducerLock(TcxCustomItemProducer* AProducer, bool AWrite) : producer_(AProducer), write_(AWrite) {
        if (!producer_) return;
        if (write_) producer_->LockWrite();
        else producer_->LockRead();
    }
    ~TcxItemProducerLock() {
        if (!producer_) return;
        if (write_) producer_->UnlockWrite();
        else producer_->UnlockRead();
    }
    TcxItemProducerLock(const TcxItemProducerLock&) = delete;
    TcxItemProducerLock& operator=(const TcxItemProducerLock&) = delete;

private:
    TcxCustomItemProducer* producer_;
    bool write_;
};

class TFetchThread;

// A view's background fetch: a queue of requested items, one idle-priority thread working
// through it, and the finished items waiting for the view.
class TcxShellItemsInfoGatherer : public TObject {
    QV_CLASS(TcxShellItemsInfoGatherer, TObject)

    explicit TcxShellItemsInfoGatherer(TWinControl* AOwner);
    ~TcxShellItemsInfoGatherer() override;

    void RequestItemInfo(TcxShellItemInfo* Item);
    void RequestItems(TList* AItems);
    void ClearFetchQueue(TcxCustomItemProducer* AItemProducer);
    void ClearVisibleItems();
    // The item lock of no producer may be held by the caller when the fetch is not stopped
    // already: the thread, holding the fetch lock, may be waiting for it. Asserted.
    void StopFetch();
    void ResumeFetch();

    TWinControl* Owner() const { return FOwner; }
    TThreadList* ProcessedItems() const { return FProcessedItems; }
    // Takes the first item the thread has finished (null for none); AMore tells whether
    // others wait.
    TcxShellItemInfo* TakeProcessedItem(bool& AMore);
    TThreadList* FetchQueue() const { return FFetchQueue; }

    // Ends the thread (also at unit finalisation); waits for its current item.
    void StopThread();

private:
    friend class TFetchThread;
    static void RemoveProducerItems(TThreadList* AList, TList* AItems);

    TWinControl* FOwner;
    TThreadList* FFetchQueue;
    TThreadList* FProcessedItems;
    TcxEvent* FQueuePopulated;
    TCriticalSection* FLockFetchThread;
    Integer FStopFetchCount = 0;
    bool FIsFetchQueueClearing = false;
    TFetchThread* FFetchThread = nullptr;
};

class TFetchThread : public TcxCustomThread {
    QV_CLASS(TFetchThread, TcxCustomThread)

    explicit TFetchThread(TcxShellItemsInfoGatherer* AInfoGatherer);

protected:
    void Execute() override;

private:
    TcxShellItemInfo* ExtractFrontItem();
    void FetchItem(TcxShellItemInfo* AItem);
    TcxShellItemsInfoGatherer* FInfoGatherer;
};

// ---- Options, roots and drag settings shared by the shell views

// One point the file-mask matcher may come back to: the mask position of a literal run found
// after a "*", the name position it was found at, and whether a "*" was pending there.
class TParseState : public TObject {
    QV_CLASS(TParseState, TObject)

    TParseState(bool AAnySym, Integer AMaskPos, Integer ANamePos) : AnySym(AAnySym), MaskPos(AMaskPos), NamePos(ANamePos) {}
    bool AnySym;
    Integer MaskPos;
    Integer NamePos;
};

// Which items a view lists and how it behaves. Changes that alter the content reach the owner
// (message WM_CXSHELL_RELOAD) once its window exists and no update is pending.
class TcxShellOptions : public TPersistent {
    QV_CLASS(TcxShellOptions, TPersistent)

    explicit TcxShellOptions(TWinControl* AOwner);
    ~TcxShellOptions() override;
    void Assign(TPersistent* Source) override;

    void BeginUpdate() { ++FLock; }
    void EndUpdate();
    // The enumeration flags the settings stand for (folders, non-folders, hidden).
    DWORD GetEnumFlags() const;
    // True when the name passes the file masks (always, without masks). Folders are never
    // filtered: callers apply this to non-folders only.
    bool IsFileNameValid(const String& AName) const;

    TWinControl* Owner() const { return FOwner; }
    bool ShowFolders() const { return FShowFolders; }
    void SetShowFolders(bool Value);
    bool ShowNonFolders() const { return FShowNonFolders; }
    void SetShowNonFolders(bool Value);
    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool Value);
    bool ContextMenus() const { return FContextMenus; }
    void SetContextMenus(bool Value) { FContextMenus = Value; }
    bool TrackShellChanges() const { return FTrackShellChanges; }
    void SetTrackShellChanges(bool Value) { FTrackShellChanges = Value; }
    bool ShowToolTip() const { return FShowToolTip; }
    void SetShowToolTip(bool Value);
    String FileMask() const { return FFileMask; }
    void SetFileMask(const String& Value);
    const TNotifyEvent& OnShowToolTipChanged() const { return FOnShowToolTipChanged; }
    void SetOnShowToolTipChanged(TNotifyEvent Value) { FOnShowToolTipChanged = std::move(Value); }

protected:
    // Tells the owner its content must be rebuilt.
    virtual void NotifyChanged();
    void Notify();

private:
    TWinControl* FOwner;
    Integer FLock = 0;
    bool FShowFolders = true;
    bool FShowNonFolders = true;
    bool FShowHidden = false;
    bool FContextMenus = true;
    bool FTrackShellChanges = true;
    bool FShowToolTip = true;
    String FFileMask;
    std::unique_ptr<TStringList> FMasks;
    TNotifyEvent FOnShowToolTipChanged;
};

// True when the name matches the mask: "*" any run (empty too), "?" one character, anything
// else itself, compared without case.
bool ShellMaskMatches(const String& AMask, const String& AName);

class TcxShellThumbnailOptions : public TPersistent {
    QV_CLASS(TcxShellThumbnailOptions, TPersistent)

    explicit TcxShellThumbnailOptions(TPersistent* AOwner) : FOwner(AOwner) {}
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }

    void BeginUpdate() { ++FLock; }
    void EndUpdate();
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);
    Integer Height() const { return FHeight; }
    void SetHeight(Integer Value);
    bool ShowThumbnails() const { return FShowThumbnails; }
    void SetShowThumbnails(bool Value);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void Changed();

    TPersistent* FOwner;
    Integer FLock = 0;
    Integer FWidth = 96;
    Integer FHeight = 96;
    bool FShowThumbnails = false;
    TNotifyEvent FOnChange;
};

enum TcxBrowseFolder {
    bfCustomPath, bfAltStartup, bfBitBucket, bfCommonDesktopDirectory, bfCommonDocuments, bfCommonFavorites,
    bfCommonPrograms, bfCommonStartMenu, bfCommonStartup, bfCommonTemplates, bfControls, bfDesktop,
    bfDesktopDirectory, bfDrives, bfPrinters, bfFavorites, bfFonts, bfHistory, bfMyMusic, bfMyPictures,
    bfNetHood, bfProfile, bfProgramFiles, bfPrograms, bfRecent, bfStartMenu, bfStartUp, bfTemplates,
    bfMyDocuments, bfNetwork
};
QV_ENUM_NAMES(TcxBrowseFolder, u"bfCustomPath", u"bfAltStartup", u"bfBitBucket", u"bfCommonDesktopDirectory",
              u"bfCommonDocuments", u"bfCommonFavorites", u"bfCommonPrograms", u"bfCommonStartMenu", u"bfCommonStartup",
              u"bfCommonTemplates", u"bfControls", u"bfDesktop", u"bfDesktopDirectory", u"bfDrives", u"bfPrinters",
              u"bfFavorites", u"bfFonts", u"bfHistory", u"bfMyMusic", u"bfMyPictures", u"bfNetHood", u"bfProfile",
              u"bfProgramFiles", u"bfPrograms", u"bfRecent", u"bfStartMenu", u"bfStartUp", u"bfTemplates",
              u"bfMyDocuments", u"bfNetwork")
// The special-folder number a browse folder stands for (-1 for bfCustomPath).
Integer BrowseFolderCSIDL(TcxBrowseFolder AFolder);

class TcxCustomShellRoot;
using TcxRootChangedEvent = std::function<void(TObject* Sender, TcxCustomShellRoot* Root)>;

// The folder a view starts from, resolved lazily into an identifier list and a folder.
class TcxCustomShellRoot : public TPersistent {
    QV_CLASS(TcxCustomShellRoot, TPersistent)

    TcxCustomShellRoot(TPersistent* AOwner, HWND AParentWindow);
    ~TcxCustomShellRoot() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }

    // Copies another root's settings unless an update is already running, so linked views
    // copying each other's root do not echo.
    void Update(TcxCustomShellRoot* ARoot);
    virtual void CheckRoot();
    virtual void RootChanged();

    TcxBrowseFolder BrowseFolder() const { return FBrowseFolder; }
    void SetBrowseFolder(TcxBrowseFolder Value);
    String CustomPath() const { return FCustomPath; }
    void SetCustomPath(const String& Value);
    PItemIDList Pidl() const { return FPidl; }
    // Takes a copy of the list (a null list is ignored).
    void SetPidl(LPCITEMIDLIST Value);
    IShellFolder* ShellFolder() const { return FShellFolder.Get(); }
    ULONG Attributes() const { return FAttributes; }
    bool IsValid() const { return FValid; }
    TcxShellFolder* Folder() const { return FFolder.get(); }
    // The parsing name of the resolved root; empty without one.
    String CurrentPath() const;
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value) { FParentWindow = Value; }

    const TcxRootChangedEvent& OnFolderChanged() const { return FOnFolderChanged; }
    void SetOnFolderChanged(TcxRootChangedEvent Value) { FOnFolderChanged = std::move(Value); }
    const TNotifyEvent& OnSettingsChanged() const { return FOnSettingsChanged; }
    void SetOnSettingsChanged(TNotifyEvent Value) { FOnSettingsChanged = std::move(Value); }

private:
    void ReleaseRoot();
    void SettingsChanged();
    // Runs a change of the settings: on an exception the former settings are restored, the
    // root checked again and the exception raised on.
    template <typename Change>
    void ChangeRootSettings(Change AChange);

    TPersistent* FOwner;
    HWND FParentWindow;
    TcxBrowseFolder FBrowseFolder = bfDesktop;
    String FCustomPath;
    PItemIDList FPidl = nullptr;
    TInterfacePtr<IShellFolder> FShellFolder;
    ULONG FAttributes = 0;
    bool FValid = false;
    std::unique_ptr<TcxShellFolder> FFolder;
    bool FIsRootChecking = false;
    bool FUpdating = false;
    Integer FRootChangingCount = 0;
    TcxRootChangedEvent FOnFolderChanged;
    TNotifyEvent FOnSettingsChanged;
};

enum TcxDropEffect { deCopy, deMove, deLink };
using TcxDropEffectSet = TSet<TcxDropEffect, 8>;
QV_ENUM_NAMES(TcxDropEffect, u"deCopy", u"deMove", u"deLink")

class TcxDragDropSettings : public TPersistent {
    QV_CLASS(TcxDragDropSettings, TPersistent)

    bool AllowDragObjects() const { return FAllowDragObjects; }
    void SetAllowDragObjects(bool Value);
    TcxDropEffect DefaultDropEffect() const { return FDefaultDropEffect; }
    void SetDefaultDropEffect(TcxDropEffect Value) { FDefaultDropEffect = Value; }
    TcxDropEffectSet DropEffect() const { return FDropEffect; }
    void SetDropEffect(TcxDropEffectSet Value) { FDropEffect = Value; }
    bool Scroll() const { return FScroll; }
    void SetScroll(bool Value) { FScroll = Value; }
    // As OLE drop-effect bits: copy 1, move 2, link 4.
    DWORD DropEffectAPI() const;
    DWORD DefaultDropEffectAPI() const;
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    bool FAllowDragObjects = true;
    TcxDropEffect FDefaultDropEffect = deMove;
    TcxDropEffectSet FDropEffect{deCopy, deMove, deLink};
    bool FScroll = false;
    TNotifyEvent FOnChange;
};

// Without right button, Shift, Ctrl or Alt in the key state the settings' default effect
// replaces the one the system proposed.
void ApplyDefaultDropEffect(DWORD AKeyState, const TcxDragDropSettings* ASettings, DWORD& AEffect);

class IcxDropSource : public IDropSource {
    QV_INTERFACE(IcxDropSource, "{FCCB8EC5-ABB4-4256-B34C-25E3805EA046}")
};

class IcxDropTarget : public IDropTarget {
    QV_INTERFACE(IcxDropTarget, "{F688E250-96A6-4222-AF9D-049EB6E7D05B}")
};

class IcxDataObject : public IDataObject {
    QV_INTERFACE(IcxDataObject, "{9A9CDB78-150E-4469-A551-608EFF415145}")
};

class TcxDropSource : public TInterfacedObject, public IcxDropSource {
    QV_CLASS(TcxDropSource, TInterfacedObject)

    explicit TcxDropSource(TWinControl* AOwner) : FOwner(AOwner) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override;
    HRESULT GiveFeedback(DWORD dwEffect) override;
    TWinControl* Owner() const { return FOwner; }

private:
    TWinControl* FOwner;
};

// Drags the items (lists relative to the folder) out of a view with the effects the settings
// allow; nothing happens when the folder offers no data object for them.
void StartShellDrag(HWND AViewWindow, IShellFolder* AFolder, TList* APidls, const TcxDragDropSettings* ASettings);

// The drop-target side the shell views share: the view says which item lies under a point,
// hands out that item's own drop target and highlights it; this class decides the effects
// and talks to the item's target.
class TcxShellDropTarget : public TInterfacedObject, public IcxDropTarget {
    QV_CLASS(TcxShellDropTarget, TInterfacedObject)

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

    // The view goes while a drag may still hold the target: it answers for no view from then.
    virtual void Detach() {}
    IDropTarget* CurrentDropTarget() const { return FCurrentDropTarget.Get(); }
    IDataObject* DraggedObject() const { return FDraggedObject.Get(); }
    bool WasMouseRButtonPressed() const { return FWasMouseRButtonPressed; }

protected:
    // The view's settings; null means dragging onto the view is refused.
    virtual const TcxDragDropSettings* DragDropSettings() const = 0;
    // The view's own key of the item under a screen point, null for none.
    virtual const void* ItemAtPoint(TPoint AScreenPoint) = 0;
    virtual TInterfacePtr<IDropTarget> ItemDropTarget(const void* AItem) = 0;
    // Null clears the highlight.
    virtual void HighlightItem(const void* AItem) = 0;
    // After a drop on the item (the tree refreshes it).
    virtual void DropDone(const void* /*AItem*/) {}

private:
    // Finds the target under the point; answers whether it is another one than before.
    bool TrackTarget(POINTL APoint);
    void ReleaseTarget();

    const void* FCurrentItem = nullptr;
    TInterfacePtr<IDropTarget> FCurrentDropTarget;
    TInterfacePtr<IDataObject> FDraggedObject;
    bool FWasMouseRButtonPressed = false;
};

// The shell's change-notification entry points bound at start-up; without them nothing is
// registered (0) and no change can be read (null).
ULONG cxSHChangeNotifyRegister(HWND AWindow, int ASources, LONG AEvents, UINT AMessage, int ACount,
                               const SHChangeNotifyEntry* AEntries);
BOOL cxSHChangeNotifyDeregister(ULONG AHandle);
HANDLE cxSHChangeNotificationLock(HANDLE AChange, DWORD AProcessId, LPITEMIDLIST** APidls, LONG* AEvent);
BOOL cxSHChangeNotificationUnlock(HANDLE ALock);

// Unit start-up (binding the shell entry points) and finalisation (stopping every gatherer's
// thread); once per process each.
void LoadShellEntryPoints();
void UnloadShellEntryPoints();
