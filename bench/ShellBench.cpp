// Enumerating a folder of 10,000 files through the shell folder (items, attributes and names,
// then also each item's icon index as the views ask for it) against the plain readdir + stat
// loop it is built on.

#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcons.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// Times three ways of walking the same folder, which is built once on the first call and then
// shared through a static path. The two shell benchmarks follow one pattern: turn the path into an
// ID list, open its folder object, then enumerate one item at a time and free what each step
// handed over. The last benchmark adds a full ID list and an icon lookup per item, so the
// difference between the two is the price of the icons.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-shellbench-XXXXXX").string();
        // mkdtemp replaces the six X characters inside templ itself, so afterwards templ holds the
        // real folder name.
        if (!::mkdtemp(templ.data())) std::abort();
        for (int i = 0; i < 10000; ++i) std::ofstream(templ + "/file" + std::to_string(i) + ".txt") << i;
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return templ;
    }();
    return folder;
}

void ReaddirStat(benchmark::State& state) {
    for (auto _ : state) {
        DIR* dir = opendir(Folder().c_str());
        std::size_t n = 0;
        while (dirent* e = readdir(dir)) {
            // Skips "." and "..", and with them any name that starts with a dot.
            if (e->d_name[0] == '.') continue;
            struct stat st {};
            ::stat((Folder() + "/" + e->d_name).c_str(), &st);
            // Summing the sizes makes the result depend on every stat call.
            n += static_cast<std::size_t>(st.st_size);
        }
        closedir(dir);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(ReaddirStat)->Unit(benchmark::kMillisecond);

void ShellEnumerateWithAttributesAndNames(benchmark::State& state) {
    LPITEMIDLIST pidl = ILFromPath(Folder());
    IShellFolder2* folder = nullptr;
    if (ShellFolderOf(pidl, &folder) != S_OK) std::abort();
    for (auto _ : state) {
        IEnumIDList* e = nullptr;
        folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e);
        LPITEMIDLIST item = nullptr;
        ULONG fetched = 0;
        // Next answers S_OK only when it delivers the full number asked for, here one, so the
        // first other answer ends the walk.
        while (e->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            // The mask works both ways: it goes in as the attributes wanted and comes back as
            // those the item has. It must therefore be set afresh for each item.
            ULONG attributes = SFGAO_FOLDER | SFGAO_READONLY | SFGAO_HIDDEN | SFGAO_CANRENAME;
            LPCITEMIDLIST one = item;
            folder->GetAttributesOf(1, &one, &attributes);
            STRRET name;
            folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name);
            benchmark::DoNotOptimize(attributes);
            // The name is taken as a pOleStr string, which belongs to the caller, as does the item
            // freed next.
            CoTaskMemFree(name.pOleStr);
            ILFree(item);
        }
        e->_Release();
    }
    folder->_Release();
    ILFree(pidl);
}
BENCHMARK(ShellEnumerateWithAttributesAndNames)->Unit(benchmark::kMillisecond);

// The views ask for the icon of the item's full list, folder and item joined.
LPITEMIDLIST Joined(const std::vector<TShellItem>& folder, LPCITEMIDLIST item) {
    // Works on a copy, since the caller reuses the folder's list for every item.
    auto items = folder;
    auto own = ParseIdList(item, true);
    // An item that does not parse adds nothing, and the result is then the folder's own list.
    if (own) items.insert(items.end(), own->begin(), own->end());
    return BuildIdList(items);
}

void ShellEnumerateWithAttributesNamesAndIcons(benchmark::State& state) {
    SetShellBuiltInIcons(state.range(0) != 0);
    LPITEMIDLIST pidl = ILFromPath(Folder());
    // Parsed once before the loop, so each item pays only for the join.
    auto folderItems = *ParseIdList(pidl, false);
    IShellFolder2* folder = nullptr;
    if (ShellFolderOf(pidl, &folder) != S_OK) std::abort();
    for (auto _ : state) {
        IEnumIDList* e = nullptr;
        folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e);
        LPITEMIDLIST item = nullptr;
        ULONG fetched = 0;
        while (e->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            ULONG attributes = SFGAO_FOLDER | SFGAO_READONLY | SFGAO_HIDDEN | SFGAO_CANRENAME;
            LPCITEMIDLIST one = item;
            folder->GetAttributesOf(1, &one, &attributes);
            STRRET name;
            folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name);
            LPITEMIDLIST full = Joined(folderItems, item);
            SHFILEINFOW info;
            // With SHGFI_PIDL the first argument is read as an ID list and not as a path, hence
            // the cast.
            SHGetFileInfoW(reinterpret_cast<const Char*>(full), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX);
            benchmark::DoNotOptimize(info.iIcon);
            benchmark::DoNotOptimize(attributes);
            ILFree(full);
            CoTaskMemFree(name.pOleStr);
            ILFree(item);
        }
        e->_Release();
    }
    folder->_Release();
    ILFree(pidl);
}
// 1: the drawn icons; 0: the installed icon theme.
BENCHMARK(ShellEnumerateWithAttributesNamesAndIcons)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
