/*
 * Turns typed text into shell item lists and keeps a table of the user's special folders.
 * ResolveShellPath has the text classified, then looks it up from the desktop, from the root or
 * along an anchor path, by parsing or by comparing display names. A relative name the root does
 * not have is sought in the special folder table, so BuildSpecialFolderTable must have run for
 * that step to find anything. Lists returned as PItemIDList are new ones the caller frees; on the
 * way they sit in a TPidlHolder, so early returns do not leak them.
 */
#include "controls/shell/cxShellListView.h"

#include "platform/rtl/Strings.h"
#include "platform/shell/ShlObj.h"

#include <array>

namespace {

// A local static is constructed on first use, so the table can be reached during start-up whatever
// the order of the units. Its entries own their lists.
std::array<TcxShellSpecialFolderInfoTableItem, ShellSpecialFolderCount>& SpecialFolderTable() {
    static std::array<TcxShellSpecialFolderInfoTableItem, ShellSpecialFolderCount> table;
    return table;
}

// A list in the shell allocator's memory, freed with the holder unless released.
class TPidlHolder {
public:
    explicit TPidlHolder(PItemIDList APidl = nullptr) : FPidl(APidl) {}
    ~TPidlHolder() { PidlFree(FPidl); }
    TPidlHolder(const TPidlHolder&) = delete;
    TPidlHolder& operator=(const TPidlHolder&) = delete;
    PItemIDList Get() const { return FPidl; }
    // For calls that write a list through a pointer. The list held before is freed first, so a
    // holder can be used again.
    PItemIDList* Out() {
        PidlFree(FPidl);
        FPidl = nullptr;
        return &FPidl;
    }
    PItemIDList Release() { return std::exchange(FPidl, nullptr); }
    void Reset(PItemIDList APidl) {
        PidlFree(FPidl);
        FPidl = APidl;
    }

private:
    PItemIDList FPidl;
};

// Hidden is an extra permission, not a kind of its own. Filter 6 (folders and hidden) takes a
// hidden folder and refuses a file, since 6 & 1 is 0; filter 4 alone accepts nothing.
bool PassesShellPathFilter(ULONG AAttributes, Integer AFilter) {
    if ((AAttributes & SFGAO_HIDDEN) && !(AFilter & ShellPathAcceptHidden)) return false;
    return (AAttributes & SFGAO_FOLDER) ? (AFilter & ShellPathAcceptFolders) != 0
                                        : (AFilter & ShellPathAcceptNonFolders) != 0;
}

DWORD ShellPathEnumFlags(Integer AFilter) {
    DWORD flags = 0;
    if (AFilter & ShellPathAcceptNonFolders) flags |= SHCONTF_NONFOLDERS;
    if (AFilter & ShellPathAcceptFolders) flags |= SHCONTF_FOLDERS;
    if (AFilter & ShellPathAcceptHidden) flags |= SHCONTF_INCLUDEHIDDEN;
    return flags;
}

// The mask goes in as the question and comes back as the answer, which is cut to the two bits
// asked for. A failed query gives 0, which reads as a visible non-folder.
ULONG ShellPathAttributes(IShellFolder* AFolder, LPCITEMIDLIST AItem) {
    ULONG attributes = SFGAO_FOLDER | SFGAO_HIDDEN;
    if (!Succeeded(AFolder->GetAttributesOf(1, &AItem, &attributes))) return 0;
    return attributes & (SFGAO_FOLDER | SFGAO_HIDDEN);
}

// BindToObject returns a reference that already belongs to the caller, so it is adopted here.
TInterfacePtr<IShellFolder> BindShellFolder(IShellFolder* AParent, LPCITEMIDLIST AItem) {
    void* bound = nullptr;
    if (!Succeeded(AParent->BindToObject(AItem, nullptr, IShellFolder::IID, &bound)) || !bound) return nullptr;
    return TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
}

// The first item of the folder whose name in the folder is the given one.
PItemIDList FindItemByDisplayName(IShellFolder* AFolder, const String& AName, Integer AFilter) {
    // The filter is applied by the enumeration flags alone; the items found are not tested again.
    IEnumIDList* items = nullptr;
    if (!Succeeded(AFolder->EnumObjects(nullptr, ShellPathEnumFlags(AFilter), &items)) || !items) return nullptr;
    auto enumerator = TInterfacePtr<IEnumIDList>::Adopt(items);
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        // The holder frees each item that does not match as its pass ends; a match is released to
        // the caller.
        TPidlHolder held(item);
        STRRET name;
        if (Succeeded(AFolder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name)) && StrRetToText(name, item) == AName)
            return held.Release();
    }
    return nullptr;
}

// The name parsed in the folder, else looked up among its items by display name.
PItemIDList ParseNameInFolder(IShellFolder* AFolder, const String& AName, Integer AFilter) {
    TPidlHolder parsed;
    ULONG eaten = 0;
    ULONG wanted = SFGAO_FOLDER | SFGAO_HIDDEN;
    // The name is parsed first. A parsed item that the filter refuses is freed by the holder, and
    // the name is then looked up by display name just as if parsing had failed.
    if (Succeeded(AFolder->ParseDisplayName(nullptr, nullptr, AName.c_str(), &eaten, parsed.Out(), &wanted)) &&
        parsed.Get() && PassesShellPathFilter(ShellPathAttributes(AFolder, parsed.Get()), AFilter))
        return parsed.Release();
    return FindItemByDisplayName(AFolder, AName, AFilter);
}

// Entries are tried in CSIDL order, so the first of two equal names wins. The caller gets a copy
// because the table keeps its own list.
PItemIDList FindSpecialFolderByName(const String& AName, Integer AFilter) {
    for (const auto& entry : SpecialFolderTable())
        if (entry.PIDL && entry.PIDLDisplayName == AName && PassesShellPathFilter(entry.Attributes, AFilter))
            return PidlCopy(entry.PIDL);
    return nullptr;
}

std::vector<String> SplitShellPathNames(const String& AText) {
    std::vector<String> names;
    std::size_t at = 0;
    // The bound is inclusive so that the text after the last separator counts as a name, even when
    // empty. "a/b" gives next = 1, then next = 3 and ends with at = 4; "a//b" gives "a", "" and
    // "b".
    while (at <= AText.size()) {
        std::size_t next = std::min(AText.find(u'/', at), AText.size());
        names.push_back(AText.substr(at, next - at));
        at = next + 1;
    }
    return names;
}

// Walks display names below the root (or the desktop). Every name must be found: a missing
// one anywhere gives no result rather than a folder the text did not name.
PItemIDList ResolveAnchorPath(const String& AText, Integer AKind, TcxCustomShellRoot* ARoot, Integer AFilter) {
    TInterfacePtr<IShellFolder> folder;
    TPidlHolder prefix;
    if (AKind == ShellPathBelowRoot) {
        folder = ARoot->ShellFolder();
        prefix.Reset(PidlCopy(ARoot->Pidl()));
    } else {
        folder = GetDesktopFolder();
        prefix.Reset(PidlEmpty());
    }
    // An anchor alone names its own starting folder.
    if (AText.size() <= 41) return prefix.Release();
    if (!folder || !prefix.Get()) return nullptr;
    // The anchor takes 40 characters and the separator one, so the names start at index 41. An
    // anchor followed by "/Docs/Work" has 50 characters and gives "Docs" and "Work".
    const std::vector<String> names = SplitShellPathNames(AText.substr(41));
    for (std::size_t i = 0; i < names.size(); ++i) {
        TPidlHolder item(FindItemByDisplayName(folder.Get(), names[i], AFilter));
        if (!item.Get()) return nullptr;
        // Only names before the last are entered and must be folders; the last needs to pass the
        // filter alone. The filter works at every level, so a path of several names needs
        // ShellPathAcceptFolders.
        if (i + 1 < names.size()) {
            if (!(ShellPathAttributes(folder.Get(), item.Get()) & SFGAO_FOLDER)) return nullptr;
            folder = BindShellFolder(folder.Get(), item.Get());
            if (!folder) return nullptr;
        }
        // The longer list is built before Reset frees the old prefix, which it is made from.
        prefix.Reset(PidlConcat(prefix.Get(), item.Get()));
    }
    return prefix.Release();
}

// The text is taken by value because classifying it may remove a trailing "/".
PItemIDList ResolveShellPathText(String AText, TcxCustomShellRoot* ARoot, Integer AFilter) {
    const String current = PidlToPath(ARoot->Pidl());
    const Integer kind = ClassifyShellPath(AText, current, false);
    switch (kind) {
    case ShellPathAbsolute:
    case ShellPathUNC:
    case ShellPathClassId: return ParseNameInFolder(GetDesktopFolder().Get(), AText, AFilter);
    case ShellPathRelative: {
        if (IShellFolder* folder = ARoot->ShellFolder()) {
            // The item found is relative to the root, so the root's list is put in front. A name
            // in the root thus wins over a special folder of the same name.
            TPidlHolder found(ParseNameInFolder(folder, AText, AFilter));
            if (found.Get()) return PidlConcat(ARoot->Pidl(), found.Get());
        }
        return FindSpecialFolderByName(AText, AFilter);
    }
    case ShellPathBelowRoot:
    case ShellPathBelowDesktop: return ResolveAnchorPath(AText, kind, ARoot, AFilter);
    default: return nullptr;
    }
}

String SpecialFolderDisplayName(LPCITEMIDLIST APidl) {
    TInterfacePtr<IShellFolder> desktop = GetDesktopFolder();
    // An empty list is the desktop, which has no parent to ask for its name.
    if (PidlSize(APidl) == 0) {
        STRRET name;
        return Succeeded(desktop->GetDisplayNameOf(APidl, SHGDN_NORMAL, &name)) ? StrRetToText(name, APidl) : String();
    }
    TcxShellFolder item(const_cast<PItemIDList>(APidl));
    IShellFolder* parent = item.ParentShellFolder();
    if (!parent) return {};
    STRRET name;
    return Succeeded(parent->GetDisplayNameOf(item.RelativePIDL(), SHGDN_NORMAL, &name))
               ? StrRetToText(name, item.RelativePIDL())
               : String();
}

}  // namespace

Integer ClassifyShellPath(String& AText, const String& /*ACurrentFolderPath*/, bool /*AAllowRelative*/) {
    if (AText.empty()) return ShellPathInvalid;
    // One "/" is removed before the length is tested: "/home/" becomes "/home" and is absolute,
    // while "/" stays.
    if (AText.size() > 1 && AText.back() == u'/') AText.pop_back();
    // An anchor is exactly 40 characters long. The head is compared in upper case, so an anchor
    // typed in small letters matches too. Other texts of this length or more that start with "::{"
    // are class identifiers; shorter ones are relative names.
    if (AText.size() >= 40) {
        const String head = AnsiUpperCase(AText.substr(0, 40));
        if (head == ShellPathRootAnchor) return ShellPathBelowRoot;
        if (head == ShellPathDesktopAnchor) return ShellPathBelowDesktop;
        if (head.starts_with(u"::{")) return ShellPathClassId;
    }
    return AText[0] == u'/' ? ShellPathAbsolute : ShellPathRelative;
}

PItemIDList ResolveShellPath(const String& AText, TcxCustomShellRoot* ARoot, Integer AFilter, bool AStayUnderRoot) {
    if (!ARoot) return nullptr;
    // The root must be bound before its list is read below, for an empty text as well as for the
    // parent test.
    if (!ARoot->ShellFolder()) ARoot->CheckRoot();
    if (AText.empty()) return PidlCopy(ARoot->Pidl());
    TPidlHolder result(ResolveShellPathText(AText, ARoot, AFilter));
    if (AStayUnderRoot && result.Get() && !PidlIsParent(ARoot->Pidl(), result.Get())) return nullptr;
    return result.Release();
}

void BuildSpecialFolderTable() {
    TInterfacePtr<IShellFolder> desktop = GetDesktopFolder();
    for (Integer csidl = 0; csidl < ShellSpecialFolderCount; ++csidl) {
        TcxShellSpecialFolderInfoTableItem& entry = SpecialFolderTable()[static_cast<std::size_t>(csidl)];
        // The old list is freed and the entry cleared first, so building twice does not leak, and
        // an entry skipped below stays empty.
        PidlFree(entry.PIDL);
        entry = {};
        PItemIDList pidl = nullptr;
        if (!Succeeded(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) continue;
        // A special folder the user has not got (a missing XDG folder: the query fails or
        // finds no folder) leaves its entry cleared instead of stopping the program's start.
        ULONG attributes = SFGAO_FOLDER | SFGAO_HIDDEN;
        LPCITEMIDLIST item = pidl;
        // The desktop's empty list is not an item of the desktop folder, so it is not queried and
        // counts as a visible folder.
        if (PidlSize(pidl) > 0 &&
            (!Succeeded(desktop->GetAttributesOf(1, &item, &attributes)) || !(attributes & SFGAO_FOLDER))) {
            PidlFree(pidl);
            continue;
        }
        entry.PIDL = pidl;
        entry.Attributes = PidlSize(pidl) > 0 ? attributes & (SFGAO_FOLDER | SFGAO_HIDDEN) : SFGAO_FOLDER;
        entry.PIDLDisplayName = SpecialFolderDisplayName(pidl);
        entry.PIDLUpperCaseDisplayName = AnsiUpperCase(entry.PIDLDisplayName);
        entry.PIDLName = PidlToPath(pidl);
    }
}

void FreeSpecialFolderTable() {
    for (auto& entry : SpecialFolderTable()) {
        PidlFree(entry.PIDL);
        // Clearing the entry drops the freed pointer, so a second call or a later build does not
        // free it again.
        entry = {};
    }
}

// The reference points into the table: the caller must not free its list, and a rebuild changes
// what it shows. A number outside 0 to 34 gives an empty entry.
const TcxShellSpecialFolderInfoTableItem& ShellSpecialFolderInfo(Integer ACSIDL) {
    static const TcxShellSpecialFolderInfoTableItem none;
    if (ACSIDL < 0 || ACSIDL >= ShellSpecialFolderCount) return none;
    return SpecialFolderTable()[static_cast<std::size_t>(ACSIDL)];
}
