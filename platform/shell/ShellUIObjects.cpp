// The objects shell folders hand out for their items: data objects, drop targets, info tips
// and picture thumbnails.

#include "platform/shell/ShellFolderInternal.h"
#include "platform/rtl/PathBytes.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/shell/ShellMimeTypes.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/GdiPlus.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// --- data objects -----------------------------------------------------------------------------

void PutBlock(IDataObject* data, CLIPFORMAT format, HGLOBAL block) {
    // IdListArray gives null when one of its lists can't be built; the format is then left out and
    // the data object still carries the others.
    if (!block) return;
    FORMATETC etc{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{TYMED_HGLOBAL, block, nullptr};
    // TRUE passes the block to the data object, which frees it from then on. When SetData fails
    // the block is still ours and has to be freed here.
    if (data->SetData(&etc, &medium, TRUE) != S_OK) GlobalFree(block);
}

// Packs the folder's list and the items' lists into one block: a count, an offset per list, then
// the lists themselves. The offsets count from the start of the block, so a reader needs no
// pointers.
HGLOBAL IdListArray(const TShellItems& folder, const std::vector<TShellItems>& items) {
    std::vector<std::vector<Byte>> lists;
    // Building through BuildIdList keeps the encoding in one place. Even a list without items has
    // its two closing bytes, so an empty vector can only mean that building failed.
    auto bytesOf = [&](const TShellItems& row) {
        LPITEMIDLIST pidl = BuildIdList(row);
        std::size_t size = 2;  // the list as built: each item's count, kind and name, then the end
        // This sum has to agree with the size Build allocates in ShlObj.cpp; a larger one would
        // make the copy below read past the end of the list.
        for (const auto& item : row) size += 3 + item.name.size();
        std::vector<Byte> bytes;
        if (pidl) bytes.assign(reinterpret_cast<Byte*>(pidl), reinterpret_cast<Byte*>(pidl) + size);
        ILFree(pidl);
        return bytes;
    };
    lists.push_back(bytesOf(folder));
    for (const auto& row : items) lists.push_back(bytesOf(row));
    // One list that failed gives up the whole block, as the offsets and the count would no longer
    // match the items asked for.
    for (const auto& l : lists)
        if (l.empty()) return nullptr;
    // One UINT for the count and one for each list, the folder's included. Two items make three
    // lists, so with four-byte UINTs the header takes 16 bytes and the folder's list starts at 16.
    std::size_t header = sizeof(UINT) * (1 + lists.size()), total = header;
    for (const auto& l : lists) total += l.size();
    HGLOBAL block = GlobalAlloc(GHND, total);
    auto* bytes = block ? static_cast<Byte*>(GlobalLock(block)) : nullptr;
    if (!bytes) return nullptr;
    // The count leaves the folder out although its offset comes first: the folder is at offset 0
    // of the table and item i at offset i + 1.
    UINT count = static_cast<UINT>(items.size());
    std::memcpy(bytes, &count, sizeof count);
    std::size_t at = header;
    // With a 16-byte header and a folder list of 5 bytes, the table gets 16 for the folder and 21
    // for the first item.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        UINT offset = static_cast<UINT>(at);
        std::memcpy(bytes + sizeof(UINT) * (1 + i), &offset, sizeof offset);
        std::memcpy(bytes + at, lists[i].data(), lists[i].size());
        at += lists[i].size();
    }
    GlobalUnlock(block);
    return block;
}

// The files a data object carries, as CF_HDROP lists them.
std::vector<std::string> DroppedPaths(IDataObject* data) {
    std::vector<std::string> paths;
    if (!data) return paths;
    FORMATETC etc{static_cast<CLIPFORMAT>(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    // A data object without files ends here with an empty list, which Choose later answers with
    // DROPEFFECT_NONE.
    if (data->GetData(&etc, &medium) != S_OK) return paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileW(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Without a buffer the call returns the length without the closing zero, hence the length
        // + 1 given to the second call.
        UINT length = DragQueryFileW(medium.hGlobal, i, nullptr, 0);
        String name(length, u'\0');
        DragQueryFileW(medium.hGlobal, i, name.data(), length + 1);
        paths.push_back(PathTextToBytes(name));
    }
    ReleaseStgMedium(&medium);
    return paths;
}

// --- dropping into a folder -----------------------------------------------------------------------

bool CanWrite(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

// "name (2).ext", "name (3).ext", ... until the folder has no such entry.
fs::path FreeName(const fs::path& folder, const fs::path& name) {
    fs::path target = folder / name;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as a
    // taken name.
    if (!fs::exists(fs::symlink_status(target, ec))) return target;
    // Only the last extension stays behind the number: "a.tar.gz" becomes "a.tar (2).gz".
    std::string stem = name.stem().string(), extension = name.extension().string();
    if (name.string().front() == '.' && stem == name.string()) extension.clear();
    for (int n = 2;; ++n) {
        target = folder / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!fs::exists(fs::symlink_status(target, ec))) return target;
    }
}

// Puts something at a free name of the folder: place(to) makes it there and fails with EEXIST
// when another process took that name since it was found free; the next free name is tried
// then. Nothing that stands in the folder is ever replaced or removed.
template <typename Place>
bool PlaceAtFreeName(const fs::path& folder, const fs::path& name, Place place) {
    // Each round calls FreeName again, which now sees the name that was just lost. Errors other
    // than EEXIST end the loop at once, since another name would not cure them, and the bound
    // keeps a constantly changing folder from holding the caller forever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int failed = place(FreeName(folder, name));
        if (failed == 0) return true;
        if (failed != EEXIST) return false;
    }
    return false;
}

// Gives a place function the errno-style number that PlaceAtFreeName compares with 0 and EEXIST.
int ErrorOf(const std::error_code& ec) { return ec ? (ec.value() ? ec.value() : EIO) : 0; }

// Whether the source can go once it is copied: its folder, and every folder inside it, lets
// entries be removed.
bool CanRemove(const fs::path& source) {
    // Removing an entry takes write and search permission on the folder that holds it, not on the
    // entry, so for a plain file this is the whole test.
    if (!CanWrite(source.parent_path().string())) return false;
    std::error_code ec;
    // A link to a folder is a single entry here: removing it takes away the link and leaves the
    // folder behind it alone.
    if (!fs::is_directory(fs::symlink_status(source, ec))) return true;
    if (!CanWrite(source.string())) return false;
    // The iterator does not descend into linked folders, and neither does remove_all, so both
    // cover the same tree.
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec) && !CanWrite(it->path().string())) return false;
    // A folder that can't be listed ends the loop with the error set, and the source then counts
    // as not removable.
    return !ec;
}

// A copy of the source made whole in a hidden folder of our own beside the target, then put
// at a free name: a copy that fails halfway leaves nothing, and touches nothing another
// process made.
bool CopyToFreeName(const fs::path& folder, const fs::path& from) {
    // The staging folder lies inside the target folder so that the last step is a rename within
    // one file system, which shows the finished copy under its name in one go.
    std::string staging = (folder / ".copying-XXXXXX").string();
    // mkdtemp writes the name it chose over the Xs, so from here on staging holds the real path.
    if (!::mkdtemp(staging.data())) return false;
    std::error_code ec;
    auto cleanUp = [&staging] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
    };
    const fs::path copy = fs::path(staging) / from.filename();
    // Links are copied as links. Without copy_symlinks their targets would be duplicated, and
    // without recursive the subfolders' contents would be missing.
    fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        cleanUp();
        return false;
    }
    const bool placed = PlaceAtFreeName(folder, from.filename(),
                                        [&](const fs::path& to) { return RenameWithoutReplacing(copy.string(), to.string()); });
    // After a successful rename the staging folder is empty; after a failed one it still holds the
    // copy. Both are cleared here.
    cleanUp();
    return placed;
}

// A folder must not go into itself or anything below it.
bool Inside(const fs::path& folder, const fs::path& source) {
    std::error_code ec;
    // Resolving links and ".." first makes a folder reached by another spelling compare equal.
    fs::path a = fs::weakly_canonical(folder, ec), b = fs::weakly_canonical(source, ec);
    // The paths are compared by component, not by character: "/a/b/c" and "/a/b" itself are inside
    // "/a/b", while "/a/bc" is not. The source contains the folder when all its components were
    // matched.
    auto [end, unused] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

// Drop target for one folder. DragEnter remembers the dragged files in paths_ because DragOver
// gets no data object; Drop reads them again from its own. In each of these calls *effect comes in
// as the effects the source allows and goes out as the one picked or, after Drop, the one carried
// out.
class TFolderDropTarget : public TInterfacedObject, public IDropTarget {
public:
    explicit TFolderDropTarget(std::string folder) : folder_(std::move(folder)) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        paths_ = DroppedPaths(data);
        *effect = Choose(keys, *effect);
        return S_OK;
    }
    // The keys may have changed since the last call, so the choice is made anew from the files
    // DragEnter stored.
    HRESULT DragOver(DWORD keys, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        *effect = Choose(keys, *effect);
        return S_OK;
    }
    HRESULT DragLeave() override {
        paths_.clear();
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        // Reading the files again makes the drop depend on the object really dropped, not on what
        // an earlier DragEnter left.
        paths_ = DroppedPaths(data);
        DWORD chosen = Choose(keys, *effect);
        // What was done is told: a move of which some source could not go is a copy.
        DWORD told = DROPEFFECT_NONE;
        for (const auto& path : paths_) {
            const DWORD done = Perform(path, chosen);
            // Sources that met no effect don't count, and differing ones fold into a copy: move,
            // none, move tells a move, but move, copy, move tells a copy. A caller told of a move
            // may take all its sources as gone.
            if (done != DROPEFFECT_NONE) told = told == DROPEFFECT_NONE || told == done ? done : DROPEFFECT_COPY;
        }
        paths_.clear();
        *effect = told;
        return S_OK;
    }

private:
    // The keys pick the effect as desktops do (Ctrl copies, Shift moves, both or Alt link);
    // without keys files move within one file system and are copied across.
    DWORD Choose(DWORD keys, DWORD allowed) const {
        // With no files, or a folder that can't take new entries, nothing is offered, whatever the
        // keys.
        if (paths_.empty() || !CanWrite(folder_)) return DROPEFFECT_NONE;
        DWORD wanted;
        // The link test has to come first: Ctrl with Shift would otherwise be caught by the Ctrl
        // test and copy.
        if ((keys & MK_ALT) || ((keys & MK_CONTROL) && (keys & MK_SHIFT))) wanted = DROPEFFECT_LINK;
        else if (keys & MK_CONTROL) wanted = DROPEFFECT_COPY;
        else if (keys & MK_SHIFT) wanted = DROPEFFECT_MOVE;
        else wanted = SameDevice() ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        // Moving files to where they already are would do nothing, so it is refused. A copy into
        // the same folder stays possible and gets a new name such as "name (2)".
        if (wanted == DROPEFFECT_MOVE && AllHereAlready()) return DROPEFFECT_NONE;
        // When the source does not allow the wanted effect, the first allowed one of copy, move
        // and link is taken: a wanted move with copy and link allowed becomes a copy.
        if (allowed & wanted) return wanted;
        for (DWORD other : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
            if (allowed & other) return other;
        return DROPEFFECT_NONE;
    }

    // The folder is looked up through links, since files land in what it points to, but a source
    // with lstat, since a link is moved as itself. One source on another device, or one that can't
    // be read, makes the default for the whole drop a copy.
    bool SameDevice() const {
        struct stat target {};
        if (::stat(folder_.c_str(), &target) != 0) return false;
        for (const auto& path : paths_) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || st.st_dev != target.st_dev) return false;
        }
        return true;
    }

    // equivalent compares the folders themselves, so different spellings or links to the same
    // folder match. Choose has already turned away an empty list, for which this would be true.
    bool AllHereAlready() const {
        std::error_code ec;
        for (const auto& path : paths_)
            if (!fs::equivalent(fs::path(path).parent_path(), folder_, ec)) return false;
        return true;
    }

    // The effect the source met: the one asked for, a copy where a moved source could not go
    // after all, or none.
    DWORD Perform(const std::string& source, DWORD effect) const {
        std::error_code ec;
        fs::path from(source);
        // A link without a target still counts as existing and can be dropped. A path that ends in
        // a slash has no file name to place and is refused.
        if (!fs::exists(fs::symlink_status(from, ec)) || from.filename().empty()) return DROPEFFECT_NONE;
        if (fs::is_directory(fs::symlink_status(from, ec)) && Inside(folder_, from)) return DROPEFFECT_NONE;
        // Choose refuses a move only if all files are here already. In a mixed drop this check
        // leaves the ones that are, which would otherwise be renamed to "name (2)".
        if (effect == DROPEFFECT_MOVE && fs::equivalent(from.parent_path(), folder_, ec)) return DROPEFFECT_NONE;
        const fs::path folder(folder_);
        switch (effect) {
        case DROPEFFECT_LINK: {
            // A relative target would be resolved from the folder the link stands in, not from the
            // current one, so the link gets an absolute path.
            const fs::path target = fs::absolute(from, ec);
            return PlaceAtFreeName(folder, from.filename(),
                                   [&](const fs::path& to) {
                                       std::error_code made;
                                       // Creating a link fails with EEXIST on a taken name, which
                                       // is the signal PlaceAtFreeName needs to try the next one.
                                       fs::create_symlink(target, to, made);
                                       return ErrorOf(made);
                                   })
                       ? DROPEFFECT_LINK
                       : DROPEFFECT_NONE;
        }
        case DROPEFFECT_COPY: return CopyToFreeName(folder, from) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        case DROPEFFECT_MOVE: return Move(from);
        default: return DROPEFFECT_NONE;
        }
    }

    DWORD Move(const fs::path& from) const {
        const fs::path folder(folder_);
        // PlaceAtFreeName only tells success or failure, so the last error is kept here to
        // recognise EXDEV afterwards.
        int failed = 0;
        const bool renamed = PlaceAtFreeName(folder, from.filename(), [&](const fs::path& to) {
            failed = RenameWithoutReplacing(from.string(), to.string());
            return failed;
        });
        if (renamed) return DROPEFFECT_MOVE;
        // Only another file system makes a move a copy and a removal; a source that may not go
        // (a read-only folder) is left where it is and nothing is made.
        if (failed != EXDEV || !CanRemove(from) || !CopyToFreeName(folder, from)) return DROPEFFECT_NONE;
        std::error_code ec;
        // The copy is already in place under its name, so a removal that fails halfway loses no
        // data and is told as a copy.
        fs::remove_all(from, ec);
        return ec ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }

    std::string folder_;
    std::vector<std::string> paths_;
};

// --- info tips ------------------------------------------------------------------------------------

class TQueryInfo : public TInterfacedObject, public IQueryInfo {
public:
    TQueryInfo(IShellFolder2* folder, LPCITEMIDLIST child) : folder_(folder) {
        // The list is parsed and built again, so the caller may free its own at any time. A
        // malformed list leaves child_ null, and GetInfoTip then fails.
        if (auto items = ParseIdList(child, true)) child_ = BuildIdList(*items);
    }
    ~TQueryInfo() override { ILFree(child_); }
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT GetInfoTip(DWORD, Char** tip) override {
        if (!tip) return E_INVALIDARG;
        *tip = nullptr;
        if (!child_) return E_FAIL;
        String text;
        // The order here is the order of the lines in the tip. A column without a value is left
        // out together with its title.
        for (UINT column : {2u, 1u, 3u}) {
            // A null item asks GetDetailsOf for the column's title instead of a value.
            String title = Text(nullptr, column), value = Text(child_, column);
            if (value.empty()) continue;
            if (!text.empty()) text += u"\n";
            text += title + u": " + value;
        }
        // The caller owns the tip and frees it with CoTaskMemFree; the extra character is the
        // closing zero.
        auto* out = static_cast<Char*>(CoTaskMemAlloc((text.size() + 1) * sizeof(Char)));
        if (!out) return E_OUTOFMEMORY;
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        *tip = out;
        return S_OK;
    }
    HRESULT GetInfoFlags(DWORD* flags) override {
        if (!flags) return E_INVALIDARG;
        *flags = 0;
        return S_OK;
    }

private:
    String Text(LPCITEMIDLIST pidl, UINT column) {
        SHELLDETAILS details;
        if (folder_->GetDetailsOf(pidl, column, &details) != S_OK) return {};
        String text = details.str.pOleStr ? String(details.str.pOleStr) : String();
        // The string came from the task allocator and is ours to free once copied; freeing null
        // does nothing.
        CoTaskMemFree(details.str.pOleStr);
        return text;
    }
    TInterfacePtr<IShellFolder2> folder_;
    LPITEMIDLIST child_ = nullptr;
};

// --- thumbnails ---------------------------------------------------------------------------------

class TExtractImage : public TInterfacedObject, public IExtractImage {
public:
    explicit TExtractImage(std::string path) : path_(std::move(path)) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    // Has to be called before Extract, which takes its size and the keepSmaller_ choice from here.
    HRESULT GetLocation(Char* buffer, DWORD cch, DWORD* priority, const SIZE* size, DWORD, DWORD* flags) override {
        if (!buffer || cch == 0 || !size || size->cx <= 0 || size->cy <= 0) return E_INVALIDARG;
        String location = PathBytesToText(path_);
        // A short buffer gets a cut text: with room for 10 characters, 9 are copied and a zero
        // follows. Extract works from path_, so the cut does not affect it.
        std::size_t n = std::min<std::size_t>(location.size(), cch - 1);
        std::copy_n(location.begin(), n, buffer);
        buffer[n] = 0;
        size_ = *size;
        keepSmaller_ = flags && (*flags & IEIFLAG_ORIGSIZE);
        if (priority) *priority = IEIT_PRIORITY_NORMAL;
        if (flags) *flags &= ~IEIFLAG_ASYNC;  // extracted at once, never later
        return S_OK;
    }
    HRESULT Extract(HBITMAP* bitmap) override {
        if (!bitmap) return E_INVALIDARG;
        *bitmap = nullptr;
        if (size_.cx <= 0) return E_FAIL;  // GetLocation gave no size
        *bitmap = ShellThumbnail(path_, size_.cx, size_.cy, keepSmaller_);
        return *bitmap ? S_OK : E_FAIL;
    }

private:
    std::string path_;
    SIZE size_;
    bool keepSmaller_ = false;
};

// Thumbnails larger than this are never made, whatever is asked for, nor made of files
// larger than this (they are read whole).
constexpr int MaxThumbnailSide = 2048;
// 256 << 20 is 268435456 bytes; a file of exactly that size is still accepted.
constexpr off_t MaxPictureFileBytes = 256 << 20;

// Ties the shutdown to the scope, so the early returns of ShellThumbnail also end the session, and
// only one that did start.
struct TGdiplusSession {
    ULONG_PTR token = 0;
    bool started = false;
    TGdiplusSession() {
        GdiplusStartupInput input;
        started = GdiplusStartup(&token, &input, nullptr) == Ok;
    }
    ~TGdiplusSession() {
        if (started) GdiplusShutdown(token);
    }
};

}  // namespace

IDataObject* NewShellDataObject(const TShellItems& folder, const std::vector<TShellItems>& relativeItems) {
    IDataObject* data = NewDataObject();
    std::vector<String> paths;
    for (const auto& item : relativeItems) {
        TShellItems whole = folder;
        whole.insert(whole.end(), item.begin(), item.end());
        // An item without a path is missing from the CF_HDROP list but still part of the
        // identifier lists below.
        if (auto path = ShellPathOfItems(whole)) paths.push_back(PathBytesToText(*path));
    }
    if (!paths.empty()) PutBlock(data, static_cast<CLIPFORMAT>(CF_HDROP), NewDropFiles(paths));
    PutBlock(data, static_cast<CLIPFORMAT>(RegisterClipboardFormat(CFSTR_SHELLIDLIST)), IdListArray(folder, relativeItems));
    return data;
}

IDropTarget* NewFolderDropTarget(const std::string& folderPath) {
    auto* target = new TFolderDropTarget(folderPath);
    // This reference belongs to the caller, who gives it up with _Release.
    target->_AddRef();
    return target;
}

IQueryInfo* NewShellQueryInfo(IShellFolder2* folder, LPCITEMIDLIST child) {
    auto* info = new TQueryInfo(folder, child);
    info->_AddRef();
    return info;
}

bool ShellHasThumbnail(const std::string& path) {
    auto slash = path.rfind('/');
    // TypeOfName matches bare names, so the folder part is cut off first. The content is not
    // looked at: a broken picture answers true here and still gets no thumbnail.
    std::string type = MimeDatabase()->TypeOfName(slash == std::string::npos ? path : path.substr(slash + 1));
    return type == "image/png" || type == "image/bmp" || type == "image/jpeg";
}

IExtractImage* NewShellExtractImage(const std::string& path) {
    auto* extract = new TExtractImage(path);
    extract->_AddRef();
    return extract;
}

HBITMAP ShellThumbnail(const std::string& path, int cx, int cy, bool keepSmaller) {
    if (cx <= 0 || cy <= 0) return nullptr;
    cx = std::min(cx, MaxThumbnailSide);
    cy = std::min(cy, MaxThumbnailSide);
    struct stat st {};
    // Opening a pipe could block and a device has no fixed size, so only regular files go on; stat
    // follows links, so a link to a picture works.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxPictureFileBytes) return nullptr;
    TGdiplusSession session;
    if (!session.started) return nullptr;
    GpImage* image = nullptr;
    try {
        TFileStream file(PathBytesToText(path), fmOpenRead | fmShareDenyNone);
        // Declared after the file, so the stream is let go before the file it reads from is
        // destroyed.
        TInterfacePtr<IStream> stream(new TStreamAdapter(&file));
        if (GdipLoadImageFromStream(stream.Get(), &image) != Ok) return nullptr;
    } catch (const Exception&) {
        return nullptr;  // unreadable
    }
    REAL width = 0, height = 0;
    HBITMAP result = nullptr;
    if (GdipGetImageDimension(image, &width, &height) == Ok && width >= 1 && height >= 1) {
        // The smaller ratio makes both sides fit: 4000 x 3000 into 256 x 256 gives 0.064 and so
        // 256 x 192.
        double scale = std::min(cx / double(width), cy / double(height));
        // A 100 x 50 picture would grow to 256 x 128 in that box; with keepSmaller it stays 100 x
        // 50.
        if (keepSmaller) scale = std::min(scale, 1.0);
        // Adding 0.5 rounds to the nearest pixel, and the lower bound keeps very flat pictures
        // drawable: 4000 x 2 scaled to a width of 100 would otherwise have a height of 0.
        int w = std::max(1, int(width * scale + 0.5)), h = std::max(1, int(height * scale + 0.5));
        GpBitmap* canvas = nullptr;
        GpGraphics* graphics = nullptr;
        if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &canvas) == Ok &&
            GdipGetImageGraphicsContext(canvas, &graphics) == Ok) {
            GdipSetInterpolationMode(graphics, InterpolationModeHighQualityBicubic);
            if (GdipDrawImageRectI(graphics, image, 0, 0, w, h) == Ok) GdipCreateHBITMAPFromBitmap(canvas, &result, 0);
        }
        // The graphics object draws on the canvas and therefore goes first. Each pointer is tested
        // because either call above may have failed.
        if (graphics) GdipDeleteGraphics(graphics);
        if (canvas) GdipDisposeImage(canvas);
    }
    // Has to happen before the function returns, as the session's destructor then shuts GDI+ down.
    GdipDisposeImage(image);
    return result;
}
