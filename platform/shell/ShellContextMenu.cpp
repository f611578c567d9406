// The verbs of shell items on a popup menu, and the desktop's trash.

#include "platform/shell/ShellFolderInternal.h"
#include "platform/rtl/PathBytes.h"

#include "platform/rtl/CodePage.h"
#include "platform/shell/ShellAPI.h"
#include "platform/win/Clipboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A row's index in Verbs is its command offset: QueryContextMenu adds it to the first id,
// InvokeCommand switches on it and GetCommandString looks it up. Reordering the rows also means
// changing that switch and the k == 2 test that greys delete.
struct TVerb {
    const char* verb;
    const Char* text;
    const char* help;
};
// Offsets 0, 1 and 2; the separator between the first and the others takes no id.
constexpr TVerb Verbs[] = {
    {"open", u"&Open", "Opens the item with its application."},
    {"copy", u"&Copy", "Copies the items to the clipboard."},
    {"delete", u"&Delete", "Moves the items to the trash."},
};
constexpr UINT VerbCount = sizeof Verbs / sizeof Verbs[0];


// Paths in a ".trashinfo" record are URL-escaped except for the unreserved characters and "/".
std::string Escaped(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that one above 0x7F is a valid argument for isalnum and a
    // valid index into hex. A space, 0x20, gives hex[2] and hex[0], so "%20"; a percent sign
    // becomes "%25", which keeps the decoding unambiguous.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Works on paths that NewShellContextMenu resolved beforehand, so a command needs neither the
// folder nor its item lists any more.
class TContextMenu : public TInterfacedObject, public IContextMenu2 {
public:
    explicit TContextMenu(std::vector<std::string> paths, bool deletable) : paths_(std::move(paths)), deletable_(deletable) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override {
        if (!IsMenu(menu) || last < first) return E_INVALIDARG;
        UINT count = (flags & CMF_DEFAULTONLY) ? 1 : VerbCount;
        // A short id range drops the last verbs. With first 1 and last 2 the count is min(3, 2),
        // so open and copy get ids 1 and 2 and delete is left out.
        count = std::min<UINT>(count, last - first + 1);
        UINT at = index;
        for (UINT k = 0; k < count; ++k) {
            // A greyed delete still takes its id. InvokeCommand tests deletable_ again, since a
            // caller can name the verb without going through the menu.
            UINT state = (k == 2 && !deletable_) ? MF_GRAYED : MF_ENABLED;
            InsertMenu(menu, at++, MF_BYPOSITION | MF_STRING | state, first + k, Verbs[k].text);
            // The separator moves the position but not k: open stands at index, the separator at
            // index + 1, and copy at index + 2 with id first + 1.
            if (k == 0 && count > 1) InsertMenu(menu, at++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        }
        return static_cast<HRESULT>(count);  // a success code carrying the ids used
    }

    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override {
        // The first command's offset, 0, comes as a null verb.
        if (!info || info->cbSize < sizeof(CMINVOKECOMMANDINFO)) return E_INVALIDARG;
        int verb = -1;
        // A value that fits in 16 bits is an offset and must not be read as a string pointer. So 2
        // selects delete directly, and the string "delete" reaches 2 through the loop. An unknown
        // string leaves -1, which the default case refuses.
        if ((reinterpret_cast<NativeUInt>(info->lpVerb) >> 16) == 0) {
            verb = static_cast<int>(reinterpret_cast<NativeUInt>(info->lpVerb));
        } else {
            for (UINT k = 0; k < VerbCount; ++k)
                if (std::string(info->lpVerb) == Verbs[k].verb) verb = static_cast<int>(k);
        }
        switch (verb) {
        case 0: return Open(info);
        case 1: return Copy(info->hwnd);
        case 2: return deletable_ ? Delete() : E_ACCESSDENIED_MENU;
        default: return E_INVALIDARG;
        }
    }

    HRESULT GetCommandString(UINT_PTR id, UINT type, UINT*, char* name, UINT cch) override {
        if (id >= VerbCount || !name || cch == 0) return E_INVALIDARG;
        const char* text = (type == GCS_VERBA || type == GCS_VERBW) ? Verbs[id].verb
                           : (type == GCS_HELPTEXTA || type == GCS_HELPTEXTW) ? Verbs[id].help
                                                                              : nullptr;
        if (!text) return E_INVALIDARG;
        std::string s(text);
        if (type == GCS_VERBW || type == GCS_HELPTEXTW) {
            // Wide forms: the buffer holds cch characters of two bytes.
            String wide = Utf8ToString(s);
            auto* out = reinterpret_cast<Char*>(name);
            // One place is kept for the terminator: with cch 5, "delete" is cut to "dele" and a
            // zero. The refusal of cch 0 above keeps cch - 1 from wrapping around.
            std::size_t n = std::min<std::size_t>(wide.size(), cch - 1);
            std::copy_n(wide.begin(), n, out);
            out[n] = 0;
        } else {
            std::size_t n = std::min<std::size_t>(s.size(), cch - 1);
            std::copy_n(s.begin(), n, name);
            name[n] = 0;
        }
        return S_OK;
    }

    HRESULT HandleMenuMsg(UINT, WPARAM, LPARAM) override { return S_OK; }

private:
    static constexpr HRESULT E_ACCESSDENIED_MENU = static_cast<HRESULT>(0x80070005u);

    HRESULT Open(const CMINVOKECOMMANDINFO* info) const {
        bool all = true;
        for (const auto& path : paths_) {
            String file = PathBytesToText(path);
            SHELLEXECUTEINFOW run;
            run.hwnd = info->hwnd;
            run.lpFile = file.c_str();
            run.nShow = info->nShow;
            // The call stands before && so that a failed item does not stop the ones after it; one
            // failure still makes the result E_FAIL.
            all = ShellExecuteExW(&run) && all;
        }
        return all ? S_OK : E_FAIL;
    }

    HRESULT Copy(HWND owner) const {
        std::vector<String> names;
        for (const auto& path : paths_) names.push_back(PathBytesToText(path));
        if (!OpenClipboard(owner)) return E_FAIL;
        EmptyClipboard();
        bool ok = SetClipboardData(CF_HDROP, NewDropFiles(names)) != nullptr;
        HGLOBAL effect = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
        if (auto* p = effect ? static_cast<DWORD*>(GlobalLock(effect)) : nullptr) {
            *p = DROPEFFECT_COPY;
            GlobalUnlock(effect);
            // The clipboard owns the block once it has accepted it, so it is freed here only on
            // refusal. The result follows the file list alone, not this extra format.
            if (!SetClipboardData(RegisterClipboardFormat(CFSTR_PREFERREDDROPEFFECT), effect)) GlobalFree(effect);
        }
        CloseClipboard();
        return ok ? S_OK : E_FAIL;
    }

    HRESULT Delete() const {
        bool all = true;
        for (const auto& path : paths_) all = MoveToTrash(path) && all;
        return all ? S_OK : E_FAIL;
    }

    std::vector<std::string> paths_;
    bool deletable_;
};

}  // namespace

// Items without a path are left out, and a single undeletable row turns delete off for the whole
// menu. The caller receives the one reference taken here and must release it.
IContextMenu2* NewShellContextMenu(const std::vector<TShellItems>& items) {
    std::vector<std::string> paths;
    bool deletable = true;
    for (const auto& row : items) {
        auto path = ShellPathOfItems(row);
        if (!path) continue;
        paths.push_back(*path);
        // The desktop's roots are never deleted; the rest needs a folder it can leave.
        std::string parent = fs::path(*path).parent_path().string();
        if (row.back().kind == ItemHome || row.back().kind == ItemFileSystem || ::access(parent.c_str(), W_OK | X_OK) != 0)
            deletable = false;
    }
    auto* menu = new TContextMenu(std::move(paths), deletable);
    menu->_AddRef();
    return menu;
}

bool MoveToTrash(const std::string& path) {
    std::error_code ec;
    fs::path from(path);
    // symlink_status looks at the link itself, so a dangling link can be trashed too. A path such
    // as "/" has no last part to file it under and is refused.
    if (!fs::exists(fs::symlink_status(from, ec)) || from.filename().empty()) return false;
    std::string data = ShellEnvVar("XDG_DATA_HOME");
    if (data.empty() && !ShellEnvVar("HOME").empty()) data = ShellEnvVar("HOME") + "/.local/share";
    if (data.empty()) return false;  // no trash without a home
    fs::path trash = fs::path(data) / "Trash";
    // Errors are not tested here: without the info folder the open below fails with something
    // other than EEXIST, and the function returns before touching the item.
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    // A free name in both folders; the record is made first, so the name is claimed.
    std::string name = from.filename().string();
    fs::path info;
    for (int n = 1;; ++n) {
        std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        info = trash / "info" / (candidate + ".trashinfo");
        if (fs::exists(fs::symlink_status(trash / "files" / candidate, ec))) continue;
        // O_EXCL lets one creator win, so two programs trashing the same name at once cannot both
        // claim it. The loser goes on: "a.txt", then "a.txt.2", then "a.txt.3".
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        ::close(fd);
        name = candidate;
        break;
    }
    char when[32];
    std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    {
        std::ofstream record(info);
        record << "[Trash Info]\nPath=" << Escaped(fs::absolute(from, ec).string()) << "\nDeletionDate=" << when << "\n";
        if (!record) {
            fs::remove(info, ec);
            return false;
        }
    }
    fs::path to = trash / "files" / name;
    fs::rename(from, to, ec);
    if (ec) {
        // Another file system: a copy, and the original goes once it is complete.
        ec.clear();
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) {
            std::error_code ignored;
            // The partial copy goes together with its record, so the trash keeps no entry for an
            // item that is still in its place.
            fs::remove_all(to, ignored);
            fs::remove(info, ignored);
            return false;
        }
        // The copy stays in the trash even when the original cannot go entirely.
        fs::remove_all(from, ec);
        return !ec;
    }
    return true;
}
