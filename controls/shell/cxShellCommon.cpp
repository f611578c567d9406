/*
 * Wraps the shell's item lists, names, icons, attributes and context menus. LoadShellEntryPoints
 * looks up functions in shell32 and keeps them in one process-wide unit; wrappers whose entry is
 * null use another way or return an empty result. The list functions that build something take
 * memory from the shell's allocator, and the caller releases it with PidlFree, while PidlNext and
 * PidlLast point into the list they were given. TcxShellFolder joins these parts for one absolute
 * list. UnloadShellEntryPoints undoes the loading, in an order that matters.
 */
#include "controls/shell/cxShellCommon.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileSearch.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/PathBytes.h"
#include "platform/rtl/Strings.h"
#include "platform/shell/Ole.h"
#include "platform/shell/ShellChangeNotify.h"
#include "platform/win/Menus.h"
#include "platform/win/Modules.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using TSHGetFolderLocation = HRESULT(void*, int, void*, DWORD, LPITEMIDLIST*);
using TSHGetImageList = HRESULT(int, const TGUID&, void**);
using TSHGetPathFromIDListA = BOOL(LPCITEMIDLIST, char*);
using TSHGetPathFromIDListW = BOOL(LPCITEMIDLIST, Char*);
using TILIsParent = BOOL(LPCITEMIDLIST, LPCITEMIDLIST, BOOL);
using TSHChangeNotifyRegister = ULONG(HWND, int, LONG, UINT, int, const SHChangeNotifyEntry*);
using TSHChangeNotifyDeregister = BOOL(ULONG);
using TSHChangeNotificationLock = HANDLE(HANDLE, DWORD, LPITEMIDLIST**, LONG*);
using TSHChangeNotificationUnlock = BOOL(HANDLE);

// What the unit keeps for the process: the allocator, the shell's entry points, the cached
// icon indexes and the gatherers whose threads finalisation must stop.
struct TShellCommonUnit {
    // Guards the allocator pointer, which is fetched on first use and dropped at unloading.
    std::mutex mallocLock;
    TInterfacePtr<IMalloc> malloc;
    // Recursive, so a thread that already holds it can ask for file information again without
    // blocking itself.
    std::recursive_mutex fileInfoLock;
    HMODULE shell32 = nullptr;
    TSHGetFolderLocation* getFolderLocation = nullptr;
    TSHGetImageList* getImageList = nullptr;
    TSHGetPathFromIDListA* getPathFromIDListA = nullptr;
    TSHGetPathFromIDListW* getPathFromIDListW = nullptr;
    TILIsParent* ilIsParent = nullptr;
    TSHChangeNotifyRegister* changeNotifyRegister = nullptr;
    TSHChangeNotifyDeregister* changeNotifyDeregister = nullptr;
    TSHChangeNotificationLock* changeNotificationLock = nullptr;
    TSHChangeNotificationUnlock* changeNotificationUnlock = nullptr;
    // In these three, -1 means not asked for yet.
    std::atomic<Integer> fileIconIndex{-1};
    std::atomic<Integer> folderIconIndex{-1};
    std::atomic<Integer> openFolderIconIndex{-1};
    bool oleInitialized = false;
    bool loaded = false;
};

// A local static is built at the first call, so code that runs during static initialisation can
// use the unit too.
TShellCommonUnit& ShellUnit() {
    static TShellCommonUnit unit;
    return unit;
}

template <typename F>
F* BindShellEntry(HMODULE module, const char* name) {
    // A library that did not load and a function it does not have both end as null, so callers
    // have one case to test.
    return module ? reinterpret_cast<F*>(GetProcAddress(module, name)) : nullptr;
}

template <typename F>
F* BindShellOrdinal(HMODULE module, WORD ordinal) {
    // The ordinal travels in the place of the name pointer, which is how GetProcAddress finds a
    // function by number.
    return module ? reinterpret_cast<F*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) : nullptr;
}

// The byte count of one item; a count below 2 is read as the end of the list.
Word PidlItemSize(LPCITEMIDLIST APidl) {
    // Items follow each other without padding, so after one of 5 bytes the next count lies at an
    // odd address. Copying the bytes avoids a misaligned read.
    Word cb;
    std::memcpy(&cb, APidl, sizeof cb);
    return cb < 2 ? 0 : cb;
}

// The memory is zeroed, so callers copy just the items and the zeros left behind them end the
// list. Null means the allocation failed.
PItemIDList NewPidl(std::size_t ABytes) {
    auto* pidl = static_cast<PItemIDList>(GetShellMalloc()->Alloc(ABytes));
    if (pidl) std::memset(pidl, 0, ABytes);
    return pidl;
}

const Byte* PidlBytes(LPCITEMIDLIST APidl) { return reinterpret_cast<const Byte*>(APidl); }

// A list of the first ABytes of APidl's items, terminated.
PItemIDList PidlPrefixCopy(LPCITEMIDLIST APidl, Integer ABytes) {
    // The two extra bytes hold the zero count that ends the list. With ABytes at 0 the result is
    // an empty list, not null.
    PItemIDList result = NewPidl(static_cast<std::size_t>(ABytes) + 2);
    if (result && ABytes > 0) std::memcpy(result, APidl, static_cast<std::size_t>(ABytes));
    return result;
}

// Stops at a zero or at the limit, whichever comes first, because text that fills a fixed buffer
// need not end in a zero.
String AnsiBufferText(const char* ABuffer, std::size_t AMaxLength) {
    std::size_t length = 0;
    while (length < AMaxLength && ABuffer[length]) ++length;
    return AnsiToString(std::string_view(ABuffer, length));
}

ULONG AttributesOfItem(IShellFolder* AFolder, LPCITEMIDLIST APidl, ULONG AMask, bool& ASucceeded) {
    // The value goes in as the bits asked for and comes back as the bits that are set. After a
    // failure it could still hold the question, so the result is then 0.
    ULONG attributes = AMask;
    LPCITEMIDLIST one = APidl;
    ASucceeded = AFolder && Succeeded(AFolder->GetAttributesOf(1, &one, &attributes));
    return ASucceeded ? attributes : 0;
}

bool HasAllAttributes(IShellFolder* AFolder, LPCITEMIDLIST APidl, ULONG AMask) {
    bool succeeded;
    // Each bit of the mask must be set. A failed query gives 0, so it counts as a no.
    return (AttributesOfItem(AFolder, APidl, AMask, succeeded) & AMask) == AMask;
}

// Whether a folder on disk holds an entry the flags ask for; nothing when it cannot be scanned.
std::optional<bool> ScanFolderForContent(LPCITEMIDLIST AItemPidl, DWORD AEnumFlags) {
    String path = PidlToPath(AItemPidl);
    if (path.empty()) return std::nullopt;
    PItemIDList parsed = nullptr;
    ULONG eaten = 0;
    // The parse tests whether the desktop can reach the path at all; the list it yields is freed
    // at once.
    HRESULT parseResult = GetDesktopFolder()->ParseDisplayName(nullptr, nullptr, path.c_str(), &eaten, &parsed, nullptr);
    PidlFree(parsed);
    if (!Succeeded(parseResult)) return std::nullopt;
    if (path.size() > 1 && path.back() == PathDelim) path.pop_back();
    if (path == u"/") path.clear();
    Integer mask = (AEnumFlags & SHCONTF_FOLDERS) ? 0x35 : 0x25;
    if (AEnumFlags & SHCONTF_INCLUDEHIDDEN) mask |= faHidden;
    TSearchRec search;
    bool found = false;
    if (FindFirst(path + u"/*.*", mask, search) == 0) {
        do {
            // The two dot entries do not count as content, so a folder holding nothing else gives
            // false. The loop ends at the first real entry.
            found = search.Name != u"." && search.Name != u"..";
        } while (!found && FindNext(search) == 0);
        FindClose(search);
    }
    return found;
}

bool EnumerationHasItem(IShellFolder* AParentFolder, LPCITEMIDLIST ALastPidl, DWORD AEnumFlags) {
    void* bound = nullptr;
    if (!Succeeded(AParentFolder->BindToObject(ALastPidl, nullptr, IShellFolder::IID, &bound)) || !bound) return false;
    auto folder = TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
    IEnumIDList* enumRaw = nullptr;
    if (!Succeeded(folder->EnumObjects(nullptr, AEnumFlags, &enumRaw)) || !enumRaw) return false;
    auto enumerator = TInterfacePtr<IEnumIDList>::Adopt(enumRaw);
    PItemIDList item = nullptr;
    ULONG fetched = 0;
    HRESULT hr = enumerator->Next(1, &item, &fetched);
    PidlFree(item);
    // S_FALSE also passes as success but means that fewer items came than were asked for, so the
    // test is for S_OK itself.
    return hr == S_OK && fetched == 1;
}

}  // namespace

// ---- Identifier lists

PItemIDList PidlNext(LPCITEMIDLIST APidl) {
    // After the last item this gives the address of the terminator, not null: in a list of one
    // 6-byte item the first step lands at offset 6, and a step from there gives null. The result
    // points into the list and must not be freed.
    if (!APidl) return nullptr;
    Word cb = PidlItemSize(APidl);
    if (cb == 0) return nullptr;
    return reinterpret_cast<PItemIDList>(const_cast<Byte*>(PidlBytes(APidl) + cb));
}

// Counts the items without the terminator: items of 20 and 30 bytes give 50, though the list takes
// 52. Null and the empty list both give 0, so callers that allocate must add room for the end.
Integer PidlSize(LPCITEMIDLIST APidl) {
    Integer size = 0;
    for (LPCITEMIDLIST item = APidl; item && PidlItemSize(item) != 0; item = PidlNext(item)) {
        size += PidlItemSize(item);
        if (size > 0xFFFF * (MaxIdListItems + 1)) break;  // no list of ours is that long
    }
    return size;
}

Integer PidlCount(LPCITEMIDLIST APidl) {
    Integer count = 0;
    // More items than the limit are taken as a damaged list, reported as -1. A test such as "count
    // > 1" is then false.
    for (LPCITEMIDLIST item = APidl; item && PidlItemSize(item) != 0; item = PidlNext(item))
        if (++count > MaxIdListItems) return -1;
    return count;
}

// The result points into APidl and must not be freed on its own. For an empty list it is the list
// itself, which lets PidlParent arrive at a length of 0.
PItemIDList PidlLast(LPCITEMIDLIST APidl) {
    if (!APidl) return nullptr;
    LPCITEMIDLIST last = APidl;
    Integer steps = 0;
    for (LPCITEMIDLIST item = APidl; PidlItemSize(item) != 0 && steps <= MaxIdListItems; item = PidlNext(item), ++steps)
        last = item;
    return const_cast<PItemIDList>(last);
}

PItemIDList PidlCopy(LPCITEMIDLIST APidl) {
    if (!APidl) return nullptr;
    Integer size = PidlSize(APidl);
    // The size leaves out the terminator; the four zeroed bytes added here supply it.
    PItemIDList result = NewPidl(static_cast<std::size_t>(size) + 4);
    if (result) std::memcpy(result, APidl, static_cast<std::size_t>(size));
    return result;
}

// A new list of the first item alone. An empty list has no first item and gives null, whereas
// PidlParent gives an empty list for it.
PItemIDList PidlFirst(LPCITEMIDLIST APidl) {
    if (!APidl || PidlItemSize(APidl) == 0) return nullptr;
    return PidlPrefixCopy(APidl, PidlItemSize(APidl));
}

PItemIDList PidlParent(LPCITEMIDLIST APidl) {
    if (!APidl) return nullptr;
    // The distance from the start to the last item is the length of what comes before it. With
    // items of 20 and 30 bytes the last lies at 20, so 20 bytes are copied. The parent of a
    // one-item list is the empty list, which stands for the desktop.
    return PidlPrefixCopy(APidl, static_cast<Integer>(PidlBytes(PidlLast(APidl)) - PidlBytes(APidl)));
}

PItemIDList PidlEmpty() { return NewPidl(4); }

// APidl2 is taken as relative to APidl1. If one is null the result is a copy of the other, so the
// caller owns what it gets in either case.
PItemIDList PidlConcat(LPCITEMIDLIST APidl1, LPCITEMIDLIST APidl2) {
    if (!APidl1 && !APidl2) return nullptr;
    if (!APidl1) return PidlCopy(APidl2);
    if (!APidl2) return PidlCopy(APidl1);
    Integer size1 = PidlSize(APidl1), size2 = PidlSize(APidl2);
    PItemIDList result = NewPidl(static_cast<std::size_t>(size1) + size2 + 2);
    if (!result) return nullptr;
    auto* bytes = reinterpret_cast<Byte*>(result);
    std::memcpy(bytes, APidl1, static_cast<std::size_t>(size1));
    // The second list starts where the first one's terminator was. Sizes 20 and 30 fill 50 of the
    // 52 bytes, and the last two stay zero as the new end.
    std::memcpy(bytes + size1, APidl2, static_cast<std::size_t>(size2));
    return result;
}

// The comparison is by bytes, so two lists that name one item in different encodings are unequal.
// Two nulls are equal.
bool PidlEqual(LPCITEMIDLIST APidl1, LPCITEMIDLIST APidl2) {
    if (APidl1 == APidl2) return true;
    if (!APidl1 || !APidl2) return false;
    Integer size = PidlSize(APidl1);
    return size == PidlSize(APidl2) && std::memcmp(APidl1, APidl2, static_cast<std::size_t>(size)) == 0;
}

bool PidlIsParent(LPCITEMIDLIST AParent, LPCITEMIDLIST AChild) {
    // FALSE accepts an ancestor at any depth, not just the immediate parent.
    if (TILIsParent* isParent = ShellUnit().ilIsParent) return isParent(AParent, AChild, FALSE) != FALSE;
    if (!AParent || !AChild) return false;
    Integer parentSize = PidlSize(AParent);
    if (parentSize == 0) return true;
    // Each item begins with its own count, so equal leading bytes also split into the same items
    // and a match cannot end inside one. Here a list counts as its own parent, and the empty list
    // above as the parent of every list.
    return PidlSize(AChild) >= parentSize && std::memcmp(AParent, AChild, static_cast<std::size_t>(parentSize)) == 0;
}

void PidlFree(PItemIDList APidl) {
    if (APidl) GetShellMalloc()->Free(APidl);
}

// A virtual folder has no file-system path and gives an empty text, as do null and a failed call.
// The wide function is preferred, since the ANSI one can lose characters outside the code page.
String PidlToPath(LPCITEMIDLIST APidl) {
    if (!APidl) return {};
    auto& unit = ShellUnit();
    if (unit.getPathFromIDListW) {
        // The system's own limit: a deep folder is a folder like any other.
        std::vector<Char> buffer(ShellPathMax + 1);
        if (!unit.getPathFromIDListW(APidl, buffer.data())) return {};
        return String(buffer.data());
    }
    if (unit.getPathFromIDListA) {
        std::vector<char> buffer(ShellPathMax + 1);
        if (!unit.getPathFromIDListA(APidl, buffer.data())) return {};
        return AnsiBufferText(buffer.data(), ShellPathMax);
    }
    return {};
}

// The array holds the list's own pointers, not copies, so the TList's items must stay alive while
// it is used. Its length is not stored. An empty TList still gets one slot, so that null is left
// to mean no list or no memory.
PItemIDList* PidlArrayFromList(TList* AList) {
    if (!AList) return nullptr;
    auto count = static_cast<std::size_t>(std::max<Integer>(AList->Count(), 1));
    auto* result = static_cast<PItemIDList*>(GetShellMalloc()->Alloc(count * sizeof(PItemIDList)));
    if (!result) return nullptr;
    for (Integer i = 0; i < AList->Count(); ++i) result[i] = static_cast<PItemIDList>(AList->Items(i));
    return result;
}

void PidlArrayFree(PItemIDList* AArray) {
    // Frees the array alone; the item lists in it still belong to whoever made them.
    if (AArray) GetShellMalloc()->Free(AArray);
}

// ---- Shell helpers

TInterfacePtr<IMalloc> GetShellMalloc() {
    auto& unit = ShellUnit();
    std::lock_guard guard(unit.mallocLock);
    if (!unit.malloc) {
        IMalloc* malloc = nullptr;
        if (Succeeded(SHGetMalloc(&malloc)) && malloc) unit.malloc = TInterfacePtr<IMalloc>::Adopt(malloc);
    }
    // The caller gets a counted reference of its own, which stays valid if unloading drops the
    // unit's. A call after that fetches the allocator afresh.
    return unit.malloc;
}

TInterfacePtr<IShellFolder> GetDesktopFolder() {
    IShellFolder* desktop = nullptr;
    // A failure raises here instead of returning null, so callers use the result without a test.
    OleCheck(SHGetDesktopFolder(&desktop));
    return TInterfacePtr<IShellFolder>::Adopt(desktop);
}

HRESULT GetSpecialFolderPidl(HWND AWindow, Integer ACSIDL, PItemIDList& APidl) {
    // Cleared first, so that after a failure the caller can still hand it to PidlFree.
    APidl = nullptr;
    if (TSHGetFolderLocation* getFolderLocation = ShellUnit().getFolderLocation)
        return getFolderLocation(AWindow, ACSIDL, nullptr, 0, &APidl);
    return SHGetSpecialFolderLocation(AWindow, ACSIDL, &APidl);
}

String StrRetToText(STRRET& AStrRet, LPCITEMIDLIST APidl) {
    switch (AStrRet.uType) {
    case STRRET_WSTR: {
        if (!AStrRet.pOleStr) return {};
        // The text was allocated for the receiver, so it is copied and then freed here. Clearing
        // the pointer keeps a second call with the same record from freeing it twice.
        String text(AStrRet.pOleStr);
        GetShellMalloc()->Free(AStrRet.pOleStr);
        AStrRet.pOleStr = nullptr;
        return text;
    }
    case STRRET_OFFSET: {
        if (!APidl) return {};
        Word cb = PidlItemSize(APidl);
        // The text lies inside the item itself, so the offset must fall within it. In an item of
        // 40 bytes an offset of 14 leaves at most 26 bytes to read.
        if (AStrRet.uOffset >= cb) return {};
        return AnsiBufferText(reinterpret_cast<const char*>(PidlBytes(APidl) + AStrRet.uOffset), cb - AStrRet.uOffset);
    }
    case STRRET_CSTR: return AnsiBufferText(AStrRet.cStr, sizeof AStrRet.cStr);
    default: return {};
    }
}

String GetItemDisplayName(IShellFolder* AFolder, LPCITEMIDLIST APidl) {
    if (!AFolder) return {};
    STRRET name;
    if (!Succeeded(AFolder->GetDisplayNameOf(APidl, SHGDN_INFOLDER, &name))) return {};
    return StrRetToText(name, APidl);
}

namespace {

// How the bytes of a name in reversible path text show as a display name.
String ShownText(std::u16string_view AParsing) { return Utf8ToString(PathTextToBytes(AParsing)); }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

bool StartsWith(const String& AText, const String& APart) { return AText.compare(0, APart.size(), APart) == 0; }

bool EndsWith(const String& AText, const String& APart) {
    // The length test comes first because the subtraction is unsigned and would wrap for a part
    // longer than the text.
    return APart.size() <= AText.size() && AText.compare(AText.size() - APart.size(), APart.size(), APart) == 0;
}

}  // namespace

String ShellLabelEditName(IShellFolder* AFolder, LPCITEMIDLIST APidl, const String& AShown, const String& AEdited) {
    if (AEdited == AShown) return {};
    STRRET name;
    String parsing;
    // If the folder gives no parsing name, parsing stays empty, nothing can be kept from it, and
    // the edit is used as typed.
    if (AFolder && Succeeded(AFolder->GetDisplayNameOf(APidl, SHGDN_INFOLDER | SHGDN_FORPARSING, &name)))
        parsing = StrRetToText(name, APidl);
    return ShellLabelEditName(parsing, AShown, AEdited);
}

// Turns an edit of the shown name into a parsing name while keeping the untouched ends as they
// were. Changing "report.txt" to "report2.txt" keeps 6 units at the start and 4 at the end; the
// middle is the one unit between, "2". An empty result means there is nothing to rename.
String ShellLabelEditName(const String& AParsing, const String& AShown, const String& AEdited) {
    if (AEdited == AShown) return {};
    // The longest start of the parsing name whose shown text both the display name and the
    // edit begin with, never splitting a character of two code units.
    std::size_t keepStart = 0, shownStart = 0;
    // The search goes on after a mismatch, because a start that cuts a multi-byte character can
    // show differently from a longer one that completes it.
    for (std::size_t k = 1; k <= AParsing.size(); ++k) {
        if (IsHighSurrogate(AParsing[k - 1])) continue;
        const String shown = ShownText(std::u16string_view(AParsing).substr(0, k));
        if (StartsWith(AShown, shown) && StartsWith(AEdited, shown)) keepStart = k, shownStart = shown.size();
    }
    // Likewise the longest end after it, shown at the end of both past the start kept.
    std::size_t keepEnd = 0, shownEnd = 0;
    for (std::size_t k = 1; k <= AParsing.size() - keepStart; ++k) {
        const std::size_t from = AParsing.size() - k;
        if (from > 0 && IsHighSurrogate(AParsing[from - 1])) continue;
        const String shown = ShownText(std::u16string_view(AParsing).substr(from));
        // The kept start and end may not overlap in either text. For "aa" cut to "a" the start
        // already keeps one unit, and 1 + 1 exceeds the edit's length of 1, so the letter is not
        // used twice.
        if (shownStart + shown.size() <= std::min(AShown.size(), AEdited.size()) && EndsWith(AShown, shown) &&
            EndsWith(AEdited, shown))
            keepEnd = k, shownEnd = shown.size();
    }
    String name = AParsing.substr(0, keepStart) + AEdited.substr(shownStart, AEdited.size() - shownStart - shownEnd) +
                  AParsing.substr(AParsing.size() - keepEnd);
    // Bytes kept next to each other may read as one character where they were two: the name
    // given is then the text as typed, so that it shows as confirmed.
    if (ShownText(name) != AEdited) name = AEdited;
    return name == AParsing ? String() : name;
}

DWORD_PTR LockedGetFileInfo(const String& APath, DWORD AAttributes, SHFILEINFOW& AInfo, UINT ASize, UINT AFlags) {
    std::lock_guard guard(ShellUnit().fileInfoLock);
    return SHGetFileInfoW(APath.c_str(), AAttributes, &AInfo, ASize, AFlags);
}

DWORD_PTR LockedGetFileInfo(LPCITEMIDLIST APidl, DWORD AAttributes, SHFILEINFOW& AInfo, UINT ASize, UINT AFlags) {
    std::lock_guard guard(ShellUnit().fileInfoLock);
    // The list is passed where the path would be, so AFlags must contain SHGFI_PIDL for the shell
    // to read it as one.
    return SHGetFileInfoW(reinterpret_cast<const Char*>(APidl), AAttributes, &AInfo, ASize, AFlags);
}

namespace {

Integer CachedGenericIcon(std::atomic<Integer>& ACache, const Char* APath, DWORD AAttributes, UINT AFlags) {
    // No lock is held between the load and the store. Two threads may both find -1 and both ask,
    // but they ask the same question.
    Integer index = ACache.load();
    if (index != -1) return index;
    SHFILEINFOW info;
    LockedGetFileInfo(String(APath), AAttributes, info, sizeof info, AFlags);
    ACache.store(info.iIcon);
    return info.iIcon;
}

// Names that exist nowhere, so only their kind decides the icon.
constexpr const Char* GenericFilePath = u"/CXDUMMYFILE.TXT";
constexpr const Char* GenericFolderPath = u"/CXDUMMYFOLDER";

}  // namespace

// With SHGFI_USEFILEATTRIBUTES the shell goes by the name and attribute passed in and does not
// look for the file.
Integer GenericFileIconIndex() {
    return CachedGenericIcon(ShellUnit().fileIconIndex, GenericFilePath, FILE_ATTRIBUTE_NORMAL,
                             SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
}

Integer GenericFolderIconIndex() {
    return CachedGenericIcon(ShellUnit().folderIconIndex, GenericFolderPath, FILE_ATTRIBUTE_DIRECTORY,
                             SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
}

Integer GenericOpenFolderIconIndex() {
    return CachedGenericIcon(ShellUnit().openFolderIconIndex, GenericFolderPath, FILE_ATTRIBUTE_DIRECTORY,
                             SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON);
}

// Gives local time, or -1 if a step fails. DOS times count in steps of two seconds and their years
// start at 1980, so odd seconds are lost and earlier dates fail.
TDateTime ShellFileTimeToDateTime(const FILETIME& AFileTime) {
    FILETIME local;
    WORD fatDate = 0, fatTime = 0;
    if (!FileTimeToLocalFileTime(&AFileTime, &local) || !FileTimeToDosDateTime(&local, &fatDate, &fatTime)) return -1;
    TDateTime result = 0;
    // The fields are packed: a date of 0x5A6F splits into 45, 3 and 15, which is 15 March 2025,
    // and a time of 0x6DAF into 13, 45 and 15 * 2, which is 13:45:30.
    if (!TryEncodeDateTime(static_cast<Word>((fatDate >> 9) + 1980), static_cast<Word>((fatDate >> 5) & 0x0F),
                           static_cast<Word>(fatDate & 0x1F), static_cast<Word>(fatTime >> 11),
                           static_cast<Word>((fatTime >> 5) & 0x3F), static_cast<Word>((fatTime & 0x1F) * 2), 0, result))
        return -1;
    return result;
}

HRESULT GetShellDetailsObject(IShellFolder* AFolder, LPCITEMIDLIST APidl, TInterfacePtr<IShellDetails>& ADetails) {
    // Cleared before anything can fail, so an object from an earlier call does not outlive an
    // E_NOINTERFACE.
    ADetails.Reset();
    if (!AFolder) return E_NOINTERFACE;
    auto adopt = [&](HRESULT hr, void* object) {
        if (Succeeded(hr) && object) ADetails = TInterfacePtr<IShellDetails>::Adopt(static_cast<IShellDetails*>(object));
        return bool(ADetails);
    };
    void* object = nullptr;
    if (adopt(AFolder->QueryInterface(IShellDetails::IID, &object), object)) return S_OK;
    LPCITEMIDLIST items[1] = {APidl};
    object = nullptr;
    if (adopt(AFolder->GetUIObjectOf(nullptr, 0, items, IShellDetails::IID, nullptr, &object), object)) return S_OK;
    object = nullptr;
    if (adopt(AFolder->CreateViewObject(nullptr, IShellDetails::IID, &object), object)) return S_OK;
    object = nullptr;
    if (adopt(AFolder->GetUIObjectOf(nullptr, APidl ? 1 : 0, items, IShellDetails::IID, nullptr, &object), object))
        return S_OK;
    return E_NOINTERFACE;
}

bool ItemHasSubfolders(IShellFolder* AParentFolder, LPCITEMIDLIST AItemPidl, DWORD AEnumFlags) {
    if (!AParentFolder || !AItemPidl) return false;
    // AItemPidl is absolute, which the disk scan needs for its path, while the parent folder
    // understands just the last item.
    LPCITEMIDLIST last = PidlLast(AItemPidl);
    if (!HasAllAttributes(AParentFolder, last, SFGAO_FOLDER)) return false;
    // When only folders are shown, the attribute settles it. When files count too, its absence
    // proves nothing, so the disk is scanned; a folder that cannot be scanned falls back to the
    // attribute and, last, to an enumeration.
    if (!(AEnumFlags & SHCONTF_NONFOLDERS)) return HasAllAttributes(AParentFolder, last, SFGAO_HASSUBFOLDER);
    if (auto scanned = ScanFolderForContent(AItemPidl, AEnumFlags)) return *scanned;
    if (HasAllAttributes(AParentFolder, last, SFGAO_HASSUBFOLDER)) return true;
    return EnumerationHasItem(AParentFolder, last, AEnumFlags);
}

// The lists in APidls must be relative to AFolder. The call returns once the menu is closed and
// the chosen command has been started.
void ShowShellContextMenu(HWND AWindow, IShellFolder* AFolder, TList* APidls, TPoint APoint) {
    if (!AFolder || !APidls || APidls->Count() == 0) return;
    PItemIDList* items = PidlArrayFromList(APidls);
    auto freeItems = Finally([&] { PidlArrayFree(items); });
    void* object = nullptr;
    HRESULT hr = AFolder->GetUIObjectOf(AWindow, static_cast<UINT>(APidls->Count()), const_cast<LPCITEMIDLIST*>(items),
                                        IContextMenu::IID, nullptr, &object);
    if (!Succeeded(hr) || !object) return;
    auto contextMenu = TInterfacePtr<IContextMenu>::Adopt(static_cast<IContextMenu*>(object));
    HMENU menu = CreatePopupMenu();
    auto destroyMenu = Finally([&] { DestroyMenu(menu); });
    // Command ids start at 1 because TrackPopupMenu returns 0 when nothing was chosen.
    if (!Succeeded(contextMenu->QueryContextMenu(menu, 0, 1, 0x7FFF, CMF_NORMAL))) return;
    std::unique_ptr<TcxContextMenuMessageWindow> messageWindow;
    TInterfacePtr<IContextMenu2> contextMenu2;
    // A menu with IContextMenu2 may draw its own items or fill submenus late, and it needs the
    // owner's messages for that. The helper window then owns the menu and passes them on;
    // otherwise AWindow does.
    if (Supports<IContextMenu2>(contextMenu.Get(), contextMenu2))
        messageWindow = std::make_unique<TcxContextMenuMessageWindow>(contextMenu2.Get());
    HWND owner = messageWindow ? messageWindow->Handle() : AWindow;
    auto command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, APoint.X, APoint.Y, 0, owner, nullptr));
    if (command == 0) return;
    // The record's own size: the menu refuses a record shorter than it knows.
    CMINVOKECOMMANDINFO invoke;
    invoke.hwnd = AWindow;
    // The handler counts its commands from 0, so the first id is taken off again: an answer of 1
    // invokes command 0.
    invoke.lpVerb = MAKEINTRESOURCEA(static_cast<WORD>(command - 1));
    invoke.nShow = SW_SHOWNORMAL;
    contextMenu->InvokeCommand(&invoke);
}

void TcxContextMenuMessageWindow::HandleWindowMessage(TMessage& Message) {
    switch (Message.Msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        if (FContextMenu) FContextMenu->HandleMenuMsg(Message.Msg, Message.WParam, Message.LParam);
        // A result of 1 tells the system that the message was processed; for WM_INITMENUPOPUP
        // below, the value for that is 0.
        Message.Result = 1;
        break;
    case WM_INITMENUPOPUP:
        if (FContextMenu) FContextMenu->HandleMenuMsg(Message.Msg, Message.WParam, Message.LParam);
        Message.Result = 0;
        break;
    default: TcxMessageWindow::HandleWindowMessage(Message);
    }
}

// ---- TcxShellFolder

TcxShellFolder::TcxShellFolder(PItemIDList AAbsolutePIDL) : FAbsolutePIDL(AAbsolutePIDL) {
    // Splits the absolute list into a parent folder and the item within it, which the name and
    // attribute queries need. If the parent cannot be bound it stays null, and those queries give
    // an empty name and no attributes. The desktop and the items directly on it use the desktop
    // folder as parent.
    if (PidlCount(AAbsolutePIDL) > 1) {
        PItemIDList parent = PidlParent(AAbsolutePIDL);
        void* bound = nullptr;
        if (Succeeded(GetDesktopFolder()->BindToObject(parent, nullptr, IShellFolder::IID, &bound)) && bound)
            FParentShellFolder = TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
        PidlFree(parent);
        FRelativePIDL = PidlCopy(PidlLast(AAbsolutePIDL));
    } else {
        FParentShellFolder = GetDesktopFolder();
        FRelativePIDL = PidlCopy(AAbsolutePIDL);
    }
}

// The absolute list is not freed here, so it must stay valid while this object is used; the
// relative one is the object's own copy.
TcxShellFolder::~TcxShellFolder() { PidlFree(FRelativePIDL); }

TInterfacePtr<IShellFolder> TcxShellFolder::ShellFolder() const {
    TInterfacePtr<IShellFolder> desktop = GetDesktopFolder();
    // The empty list is the desktop itself, which is returned directly instead of being bound from
    // itself. For other lists null means that the item could not be opened as a folder.
    if (PidlSize(FAbsolutePIDL) == 0) return desktop;
    void* bound = nullptr;
    if (!Succeeded(desktop->BindToObject(FAbsolutePIDL, nullptr, IShellFolder::IID, &bound)) || !bound) return nullptr;
    return TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
}

String TcxShellFolder::DisplayName() const { return GetItemDisplayName(FParentShellFolder.Get(), FRelativePIDL); }

String TcxShellFolder::PathName() const {
    TInterfacePtr<IShellFolder> desktop = GetDesktopFolder();
    STRRET name;
    if (!Succeeded(desktop->GetDisplayNameOf(FAbsolutePIDL, SHGDN_FORPARSING, &name))) return {};
    String text = StrRetToText(name, FAbsolutePIDL);
    // A virtual folder's parsing name is a class id in braces after two colons, which tells a user
    // nothing, so its normal display name is given instead.
    if (!StartsStr(u"::{", text)) return text;
    STRRET normal;
    if (!Succeeded(desktop->GetDisplayNameOf(FAbsolutePIDL, SHGDN_NORMAL, &normal))) return {};
    return StrRetToText(normal, FAbsolutePIDL);
}

ULONG TcxShellFolder::GetAttributes(ULONG AMask) const {
    bool succeeded;
    // A folder may report more bits than it was asked for, so callers mask the result again.
    return AttributesOfItem(FParentShellFolder.Get(), FRelativePIDL, AMask, succeeded);
}

bool TcxShellFolder::IsFolder() const { return GetAttributes(SFGAO_FOLDER) & SFGAO_FOLDER; }

bool TcxShellFolder::SubFolders() const { return GetAttributes(SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER; }

namespace {

template <typename TSetType, typename E, std::size_t N>
TSetType SetOfShellBits(ULONG AAttributes, const std::pair<E, ULONG> (&AMap)[N]) {
    TSetType result;
    for (const auto& [member, bit] : AMap)
        if (AAttributes & bit) result.Include(member);
    return result;
}

// The masks in the four getters below are the sums of the bits in these tables, here 0xFC000. A
// new entry needs its bit in the mask as well, or the folder is not asked for it.
constexpr std::pair<TcxShellFolderAttribute, ULONG> ShellAttributeBits[] = {
    {sfaGhosted, 0x8000}, {sfaHidden, 0x80000}, {sfaIsSlow, 0x4000},
    {sfaLink, 0x10000},   {sfaReadOnly, 0x40000}, {sfaShare, 0x20000}};
constexpr std::pair<TcxShellFolderCapability, ULONG> ShellCapabilityBits[] = {
    {sfcCanCopy, 0x1},    {sfcCanDelete, 0x20},    {sfcCanLink, 0x4},     {sfcCanMove, 0x2},
    {sfcCanRename, 0x10}, {sfcDropTarget, 0x100}, {sfcHasPropSheet, 0x40}};
constexpr std::pair<TcxShellFolderProperty, ULONG> ShellPropertyBits[] = {
    {sfpBrowsable, 0x8000000}, {sfpCompressed, 0x4000000},  {sfpEncrypted, 0x2000},
    {sfpNewContent, 0x200000}, {sfpNonEnumerated, 0x100000}, {sfpRemovable, 0x2000000}};
constexpr std::pair<TcxShellFolderStorageCapability, ULONG> ShellStorageBits[] = {
    {sfscFileSysAncestor, 0x10000000}, {sfscFileSystem, 0x40000000}, {sfscFolder, 0x20000000},
    {sfscLink, 0x10000},               {sfscReadOnly, 0x40000},      {sfscStorage, 0x8},
    {sfscStorageAncestor, 0x800000},   {sfscStream, 0x400000}};

}  // namespace

TcxShellFolderAttributes TcxShellFolder::Attributes() const {
    return SetOfShellBits<TcxShellFolderAttributes>(GetAttributes(0x000FC000), ShellAttributeBits);
}

TcxShellFolderCapabilities TcxShellFolder::Capabilities() const {
    return SetOfShellBits<TcxShellFolderCapabilities>(GetAttributes(0x00000177), ShellCapabilityBits);
}

TcxShellFolderProperties TcxShellFolder::Properties() const {
    return SetOfShellBits<TcxShellFolderProperties>(GetAttributes(0x0E302000), ShellPropertyBits);
}

TcxShellFolderStorageCapabilities TcxShellFolder::StorageCapabilities() const {
    return SetOfShellBits<TcxShellFolderStorageCapabilities>(GetAttributes(0x70C50008), ShellStorageBits);
}

// ---- Start-up and finalisation

void StopRegisteredGatherers();

// Does its work once until UnloadShellEntryPoints is called. The loaded flag has no lock, so
// loading and unloading must not run on two threads at once.
void LoadShellEntryPoints() {
    auto& unit = ShellUnit();
    if (unit.loaded) return;
    unit.loaded = true;
    // S_FALSE, for OLE already initialised on this thread, counts as success too and also needs
    // its matching OleUninitialize.
    unit.oleInitialized = Succeeded(OleInitialize(nullptr));
    HMODULE shell32 = LoadLibrary(u"shell32.dll");
    unit.shell32 = shell32;
    unit.getFolderLocation = BindShellEntry<TSHGetFolderLocation>(shell32, "SHGetFolderLocation");
    unit.getImageList = BindShellEntry<TSHGetImageList>(shell32, "SHGetImageList");
    unit.getPathFromIDListA = BindShellEntry<TSHGetPathFromIDListA>(shell32, "SHGetPathFromIDListA");
    unit.getPathFromIDListW = BindShellEntry<TSHGetPathFromIDListW>(shell32, "SHGetPathFromIDListW");
    unit.ilIsParent = BindShellEntry<TILIsParent>(shell32, "ILIsParent");
    // These four are looked up by ordinal. If one is missing, its wrapper at the end reports
    // failure and the controls go without change notifications.
    unit.changeNotifyRegister = BindShellOrdinal<TSHChangeNotifyRegister>(shell32, 2);
    unit.changeNotifyDeregister = BindShellOrdinal<TSHChangeNotifyDeregister>(shell32, 4);
    unit.changeNotificationLock = BindShellOrdinal<TSHChangeNotificationLock>(shell32, 644);
    unit.changeNotificationUnlock = BindShellOrdinal<TSHChangeNotificationUnlock>(shell32, 645);
}

void UnloadShellEntryPoints() {
    auto& unit = ShellUnit();
    if (!unit.loaded) return;
    unit.loaded = false;
    // The gatherers' threads may still use the allocator and the entry points, so they are stopped
    // before any of these go.
    StopRegisteredGatherers();
    {
        std::lock_guard guard(unit.mallocLock);
        // The unit's reference is released while OLE is still up; OleUninitialize comes last for
        // that reason.
        unit.malloc.Reset();
    }
    if (unit.shell32) FreeLibrary(unit.shell32);
    unit.shell32 = nullptr;
    unit.getFolderLocation = nullptr;
    unit.getImageList = nullptr;
    unit.getPathFromIDListA = nullptr;
    unit.getPathFromIDListW = nullptr;
    unit.ilIsParent = nullptr;
    unit.changeNotifyRegister = nullptr;
    unit.changeNotifyDeregister = nullptr;
    unit.changeNotificationLock = nullptr;
    unit.changeNotificationUnlock = nullptr;
    // Back to not asked for, so that a later load looks the icons up again.
    unit.fileIconIndex = unit.folderIconIndex = unit.openFolderIconIndex = -1;
    if (unit.oleInitialized) OleUninitialize();
    unit.oleInitialized = false;
}

ULONG cxSHChangeNotifyRegister(HWND AWindow, int ASources, LONG AEvents, UINT AMessage, int ACount,
                               const SHChangeNotifyEntry* AEntries) {
    auto* entry = ShellUnit().changeNotifyRegister;
    // 0 is also what the system returns for a failed registration, so callers need one test for
    // both.
    return entry ? entry(AWindow, ASources, AEvents, AMessage, ACount, AEntries) : 0;
}

BOOL cxSHChangeNotifyDeregister(ULONG AHandle) {
    auto* entry = ShellUnit().changeNotifyDeregister;
    return entry ? entry(AHandle) : FALSE;
}

HANDLE cxSHChangeNotificationLock(HANDLE AChange, DWORD AProcessId, LPITEMIDLIST** APidls, LONG* AEvent) {
    auto* entry = ShellUnit().changeNotificationLock;
    // A null lock means there is nothing to read and nothing to unlock.
    return entry ? entry(AChange, AProcessId, APidls, AEvent) : nullptr;
}

BOOL cxSHChangeNotificationUnlock(HANDLE ALock) {
    auto* entry = ShellUnit().changeNotificationUnlock;
    return entry ? entry(ALock) : FALSE;
}
