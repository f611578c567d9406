// The system image lists, filled from the desktop's icon theme or from icons drawn here.

#include "platform/shell/ShellIcons.h"

#include "platform/shell/ShlObj.h"

#include "platform/win/GdiObjects.h"
#include "platform/win/Modules.h"
#include "platform/win/Png.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace {

// Caps what ReadSmallFile takes in at 1 MiB. A longer file is cut there, not refused, so its
// parser sees only the beginning.
constexpr std::size_t MaxThemeIndexBytes = 1 << 20;
// Themes name the themes they inherit; a cycle or an absurd chain ends here.
constexpr int MaxThemeChain = 16;


// stat follows symbolic links, so a link to a regular file counts as a file, while a dangling link
// or a folder does not.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens at the end so that tellg gives the size. A missing file and an empty one both come back as
// an empty string, and Load treats either as no theme here.
std::string ReadSmallFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return {};
    // tellg answers -1 on failure; the clamp to 0 keeps that from turning into a huge unsigned
    // size.
    auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg()));
    in.seekg(0);
    std::string content(std::min(size, MaxThemeIndexBytes), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A read that comes up short must not leave the unread tail as NUL characters, so the string
    // shrinks to what actually arrived.
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

// Stripping "\r" along with blanks lets files with CRLF line ends parse like the others. Text of
// nothing but blanks gives an empty string.
std::string TrimThemeText(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// Empty entries are dropped, so "a,,b," gives just a and b.
std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');)
        if (auto t = TrimThemeText(part); !t.empty()) parts.push_back(t);
    return parts;
}

// Accepts only one to six plain digits, which keeps atoi far from overflow (at most 999999). A
// sign, a blank inside or an empty value gives the fallback.
int ToInt(const std::string& s, int fallback) {
    if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    return std::atoi(s.c_str());
}

// --- the theme ------------------------------------------------------------------------------

std::vector<std::string> IconBaseFolders() {
    // The order is the precedence: the user's folders come before the system's. Load takes a
    // theme's index from the first base that has one, and Lookup tries the folders in the same
    // order.
    std::vector<std::string> bases;
    if (!ShellEnvVar("HOME").empty()) bases.push_back(ShellEnvVar("HOME") + "/.icons");
    std::string dataHome = ShellEnvVar("XDG_DATA_HOME");
    if (dataHome.empty() && !ShellEnvVar("HOME").empty()) dataHome = ShellEnvVar("HOME") + "/.local/share";
    if (!dataHome.empty()) bases.push_back(dataHome + "/icons");
    std::string dirs = ShellEnvVar("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::stringstream list(dirs);
    for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty()) bases.push_back(dir + "/icons");
    return bases;
}

// The theme the desktop's settings name, else the system's default theme.
std::string ThemeName() {
    std::string config = ShellEnvVar("XDG_CONFIG_HOME");
    if (config.empty() && !ShellEnvVar("HOME").empty()) config = ShellEnvVar("HOME") + "/.config";
    std::stringstream settings(ReadSmallFile(config + "/gtk-3.0/settings.ini"));
    for (std::string line; std::getline(settings, line);) {
        auto eq = line.find('=');
        // Section headers are not looked at, so the key counts wherever it stands in the file; the
        // first line with a usable name wins.
        if (eq != std::string::npos && TrimThemeText(line.substr(0, eq)) == "gtk-icon-theme-name") {
            std::string name = TrimThemeText(line.substr(eq + 1));
            // The name becomes one path component under each icon base, so a value with a slash or
            // ".." is passed over and the search goes on with the next line.
            if (!name.empty() && name.find('/') == std::string::npos && name != "..") return name;
        }
    }
    return "default";
}

// One theme may be spread over several bases, for example a system copy with the user's additions.
// They share a single index, and pictures are looked up in each folder.
struct TTheme {
    std::string name;
    std::vector<std::string> folders;  // base/name folders that exist with an index
    TIconThemeIndex index;
};

// The themes in search order: the chosen one, then its parents depth first, then hicolor. It is
// built once in the constructor, so themes installed later are not noticed.
class TThemeChain {
public:
    TThemeChain() {
        bases_ = IconBaseFolders();
        std::set<std::string> seen;
        Load(ThemeName(), seen, 0);
        // hicolor is the common last resort of icon themes, added unless the chain already reached
        // it. Starting at depth 15 of 16 loads it but stops at its own parents.
        if (!seen.count("hicolor")) Load("hicolor", seen, MaxThemeChain - 1);
    }

    // The theme is the outer loop, so a less preferred name in the chosen theme beats the best
    // name in a parent theme. Empty when no theme has any of the names.
    std::string Find(const std::vector<std::string>& names, int size) const {
        for (const auto& theme : themes_)
            for (const auto& name : names)
                if (auto path = Lookup(theme, name, size); !path.empty()) return path;
        return {};
    }

private:
    void Load(const std::string& name, std::set<std::string>& seen, int depth) {
        // insert reports whether the name is new, which ends cycles and keeps a theme reached by
        // two routes at its first place. The depth is tested first, so a name refused for depth is
        // not marked as seen.
        if (depth >= MaxThemeChain || !seen.insert(name).second) return;
        TTheme theme;
        theme.name = name;
        for (const auto& base : bases_) {
            std::string folder = base + "/" + name;
            std::string text = ReadSmallFile(folder + "/index.theme");
            if (text.empty()) continue;
            auto index = ParseIconThemeIndex(text);
            if (!index) continue;
            // Only the first base with a readable index decides sizes and parents; later bases
            // just add folders to search.
            if (theme.folders.empty()) theme.index = std::move(*index);
            theme.folders.push_back(folder);
        }
        if (theme.folders.empty()) return;
        // A copy is needed: the theme is moved away on the next line, and the recursive calls may
        // reallocate themes_, which would leave a reference into it dangling.
        auto inherits = theme.index.inherits;
        themes_.push_back(std::move(theme));
        for (const auto& parent : inherits) Load(parent, seen, depth + 1);
    }

    // Whether the directory serves the size without being a compromise. With size 48 and threshold
    // 2, the last case accepts 46 to 50; scalable bounds are inclusive too.
    static bool Matches(const TIconThemeDirectory& d, int size) {
        switch (d.kind) {
        case TIconThemeDirectory::Fixed: return d.size == size;
        case TIconThemeDirectory::Scalable: return d.minSize <= size && size <= d.maxSize;
        default: return d.size - d.threshold <= size && size <= d.size + d.threshold;
        }
    }
    static int Distance(const TIconThemeDirectory& d, int size) {
        switch (d.kind) {
        case TIconThemeDirectory::Fixed: return std::abs(d.size - size);
        case TIconThemeDirectory::Scalable:
            return size < d.minSize ? d.minSize - size : size > d.maxSize ? size - d.maxSize : 0;
        default:
            return size < d.size - d.threshold ? d.minSize - size : size > d.size + d.threshold ? size - d.maxSize : 0;
        }
    }

    // The first directory that matches the size ends the search at once; otherwise the nearest
    // picture is returned, or an empty string if the theme lacks the name.
    static std::string Lookup(const TTheme& theme, const std::string& name, int size) {
        std::string closest;
        int best = 1 << 30;
        for (const auto& dir : theme.index.directories) {
            // Directories for scaled displays hold pictures of more pixels than their nominal
            // size, so comparing that size would mislead.
            if (dir.scale != 1) continue;
            for (const auto& folder : theme.folders) {
                std::string file = folder + "/" + dir.name + "/" + name + ".png";
                if (!IsFile(file)) continue;
                if (Matches(dir, size)) return file;
                // Larger pictures scale down better than small ones scale up.
                int distance = Distance(dir, size) * 2 + (dir.size < size ? 1 : 0);
                // Doubling the distance leaves the low bit as a tie-breaker. For 32 wanted, a
                // fixed 24 scores 8*2+1 = 17 and a fixed 40 scores 8*2 = 16, so 40 wins. On equal
                // scores the earlier directory stays.
                if (distance < best) {
                    best = distance;
                    closest = file;
                }
            }
        }
        return closest;
    }

    std::vector<std::string> bases_;
    std::vector<TTheme> themes_;
};

// --- pixels -----------------------------------------------------------------------------------

using TPixels = std::vector<DWORD>;  // 0xAARRGGBB, straight alpha, rows top-down

// Area-averaged resampling, weighting colours by their alpha so clear pixels leave no fringe.
TPixels Resample(const TGdiBitmap& source, int size) {
    TPixels out(static_cast<std::size_t>(size) * size, 0);
    // The axes scale separately, so a source that is not square is stretched to fill the square.
    const double sx = double(source.Width()) / size, sy = double(source.Height()) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Each target pixel covers a span of source pixels, at least one wide. From 32 to 16,
            // x = 3 reads columns 6 and 7; from 16 to 32, x = 3 reads column 1 alone. Pixels
            // covered only partly count in full.
            int x0 = int(x * sx), x1 = std::max(x0 + 1, int(std::ceil((x + 1) * sx)));
            int y0 = int(y * sy), y1 = std::max(y0 + 1, int(std::ceil((y + 1) * sy)));
            x1 = std::min<int>(x1, source.Width());
            y1 = std::min<int>(y1, source.Height());
            double a = 0, r = 0, g = 0, b = 0;
            int n = 0;
            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u) {
                    DWORD p = source.Pixel(u, v);
                    // Bitmaps of fewer than 32 bits have no alpha byte and are taken as opaque.
                    double alpha = source.BitsPerPixel() == 32 ? double(p >> 24) : 255.0;
                    a += alpha;
                    r += alpha * ((p >> 16) & 0xFF);
                    g += alpha * ((p >> 8) & 0xFF);
                    b += alpha * (p & 0xFF);
                    ++n;
                }
            // A wholly clear area keeps the 0 it was initialised with; going on would divide by a
            // zero alpha sum.
            if (n == 0 || a == 0) continue;
            // Alpha averages over the pixel count, colours over the alpha sum. One opaque red and
            // one clear pixel give alpha 128 with red still 255, not a darkened 128.
            DWORD A = DWORD(a / n + 0.5), R = DWORD(r / a + 0.5), G = DWORD(g / a + 0.5), B = DWORD(b / a + 0.5);
            out[static_cast<std::size_t>(y) * size + x] = (A << 24) | (R << 16) | (G << 8) | B;
        }
    return out;
}

// The drawn set, designed on a 16-pixel grid and scaled to the size.
enum class TBuiltIn { File, Text, Image, Folder, OpenFolder, LinkOverlay };

// A square drawing surface addressed in grid units from 0 to 16, whatever its pixel size. Drawing
// overwrites instead of blending, so later shapes cover earlier ones.
struct TCanvas {
    int size;
    TPixels pixels;
    explicit TCanvas(int s) : size(s), pixels(static_cast<std::size_t>(s) * s, 0) {}
    // Grid 13 is pixel 13 at size 16 and pixel 26 at size 32. Neighbouring shapes that name the
    // same grid line round to the same pixel and leave no gap.
    int At(double grid) const { return int(std::lround(grid * size / 16.0)); }
    // Right and bottom edges are exclusive, and everything is clipped to the canvas.
    void Fill(double l, double t, double r, double b, DWORD colour) {
        for (int y = std::max(0, At(t)); y < std::min(size, At(b)); ++y)
            for (int x = std::max(0, At(l)); x < std::min(size, At(r)); ++x) pixels[std::size_t(y) * size + x] = colour;
    }
    // A filled rectangle with a one-pixel (at least) outline.
    void Box(double l, double t, double r, double b, DWORD fill, DWORD line) {
        // The whole rectangle takes the line colour first, then the inset interior is painted over
        // it. The outline is 1 pixel at size 16 and 16 pixels at size 256.
        Fill(l, t, r, b, line);
        int w = std::max(1, size / 16);
        for (int y = std::max(0, At(t) + w); y < std::min(size, At(b) - w); ++y)
            for (int x = std::max(0, At(l) + w); x < std::min(size, At(r) - w); ++x) pixels[std::size_t(y) * size + x] = fill;
    }
    void Clear(int x, int y) {
        if (x >= 0 && y >= 0 && x < size && y < size) pixels[std::size_t(y) * size + x] = 0;
    }
};

constexpr DWORD Opaque = 0xFF000000;

TPixels DrawBuiltIn(TBuiltIn kind, int size) {
    TCanvas c(size);
    const DWORD line = Opaque | 0x404040, paper = Opaque | 0xFFFFFF, folder = Opaque | 0xE8C050,
                folderLine = Opaque | 0x9C7A20;
    switch (kind) {
    case TBuiltIn::File:
    case TBuiltIn::Text:
    case TBuiltIn::Image: {
        c.Box(3, 1, 13, 15, paper, line);
        // The folded corner: the page's top-right triangle cut away, its fold outlined.
        int corner = c.At(4), right = c.At(13), top = c.At(1);
        // At size 16 the corner is 4 pixels: the top row clears columns 10 to 12, the next 11 and
        // 12, the third 12. The diagonal drawn afterwards runs from column 9 down to 12.
        for (int y = 0; y < corner; ++y)
            for (int x = right - corner + y + 1; x < right; ++x) c.Clear(x, top + y);
        for (int k = 0; k < corner; ++k) c.pixels[std::size_t(top + k) * size + (right - corner + k)] = line;
        // Four strokes, at grid rows 6, 8, 10 and 12. A height of 0.75 still rounds to one full
        // row at size 16.
        if (kind == TBuiltIn::Text)
            for (double y = 6; y < 13; y += 2) c.Fill(5, y, 11, y + 0.75, Opaque | 0x808080);
        if (kind == TBuiltIn::Image) {
            c.Fill(5, 7, 11, 10, Opaque | 0x80B0F0);
            c.Fill(5, 10, 11, 13, Opaque | 0x50A050);
        }
        break;
    }
    case TBuiltIn::Folder:
        // The tab goes first because the body, starting at row 5, must cover its lower edge.
        c.Box(1, 3, 7, 6, folder, folderLine);
        c.Box(1, 5, 15, 14, folder, folderLine);
        break;
    case TBuiltIn::OpenFolder:
        c.Box(1, 3, 7, 6, folder, folderLine);
        c.Box(1, 5, 14, 14, Opaque | 0xC8A040, folderLine);
        c.Box(3, 8, 16, 14, Opaque | 0xF4D878, folderLine);
        break;
    case TBuiltIn::LinkOverlay:
        // Confined to the lower left; the rest stays clear so that the item's own icon shows
        // through beneath the overlay.
        c.Box(0, 9, 7, 16, paper, line);
        c.Fill(2, 13, 5, 14, Opaque | 0x0000C0);
        c.Fill(4, 11, 5, 14, Opaque | 0x0000C0);
        c.Fill(2, 11, 5, 12, Opaque | 0x0000C0);
        break;
    }
    return c.pixels;
}

// The open state matters only for folders. rfind with position 0 is a prefix test, so "text/" has
// to start the type.
TBuiltIn BuiltInOfType(const std::string& type, bool open) {
    if (type == MimeTypeFolder) return open ? TBuiltIn::OpenFolder : TBuiltIn::Folder;
    if (type.rfind("text/", 0) == 0) return TBuiltIn::Text;
    if (type.rfind("image/", 0) == 0) return TBuiltIn::Image;
    return TBuiltIn::File;
}

// --- the lists --------------------------------------------------------------------------------

constexpr std::array<int, 4> SlotSizes{16, 32, 48, 256};

// Turns a list identifier into an index for SlotSizes and slots_. Unknown identifiers give -1,
// which callers must test before indexing.
int SlotOf(int shil) {
    switch (shil) {
    case SHIL_SMALL:
    case SHIL_SYSSMALL: return 0;
    case SHIL_LARGE: return 1;
    case SHIL_EXTRALARGE: return 2;
    case SHIL_JUMBO: return 3;
    default: return -1;
    }
}

// What an index shows: a theme icon by name, else a drawn one.
struct TIconSource {
    std::vector<std::string> names;
    TBuiltIn builtIn;
};

// Keeps one image list per size with the same index meaning the same picture in all of them.
// sources_ is the master order: a list made late replays it from the start, and Register appends
// to the lists that already exist. Entries must therefore never be removed or reordered.
class TSystemLists {
public:
    // Has to equal the position of "link" among the constructor's Register calls.
    static constexpr int LinkOverlayIndex = 3;

    explicit TSystemLists(bool builtIn) : builtIn_(builtIn) {
        if (!builtIn_) themes_ = std::make_unique<TThemeChain>();
        // The order of these four calls fixes indexes 0 to 3. IndexOfType answers 0, 1 and 2 as
        // plain numbers, so a new entry belongs after them.
        Register("file", {{"text-x-generic"}, TBuiltIn::File});
        Register("folder", {{"folder"}, TBuiltIn::Folder});
        Register("folder-open", {{"folder-open", "folder"}, TBuiltIn::OpenFolder});
        Register("link", {{"emblem-symbolic-link"}, TBuiltIn::LinkOverlay});
    }
    ~TSystemLists() {
        for (auto& slot : slots_)
            if (slot.handle) ImageList_Destroy(slot.handle);
    }

    // Creates the list on first use, so a size nobody asks for, such as 256, costs no drawing. The
    // slot must be in range.
    HIMAGELIST List(int slot) {
        Slot& s = slots_[static_cast<std::size_t>(slot)];
        if (!s.handle) {
            int size = SlotSizes[static_cast<std::size_t>(slot)];
            s.handle = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 16, 16);
            for (const auto& source : sources_) AddTo(s.handle, size, source);
            ImageList_SetOverlayImage(s.handle, LinkOverlayIndex, ShellLinkOverlay);
            // The list lives as long as this table; its object keeps one reference for callers.
            void* object = nullptr;
            if (HIMAGELIST_QueryInterface(s.handle, IImageList::IID, &object) == S_OK)
                s.object = TInterfacePtr<IImageList>::Adopt(static_cast<IImageList*>(object));
        }
        return s.handle;
    }

    // List is called for its effect of filling the slot. The pointer stays owned by the slot; it
    // is null if the list gave no IImageList.
    IImageList* Object(int slot) {
        List(slot);
        return slots_[static_cast<std::size_t>(slot)].object.Get();
    }

    // Resolves a type once and remembers the answer. Open and closed states have separate keys,
    // such as "text/plain" and "text/plain#open", though both may lead to one index.
    int IndexOfType(const std::string& type, bool open) {
        std::string key = type + (open ? "#open" : "");
        if (auto it = byType_.find(key); it != byType_.end()) return it->second;
        int index;
        if (type == MimeTypeFolder) {
            index = open ? 2 : 1;
        } else {
            std::vector<std::string> names = MimeDatabase()->IconNames(type);
            TIconSource source{names, BuiltInOfType(type, open)};
            // Types that end with the same picture share its index.
            std::string found = themes_ ? FirstThemeName(names) : std::string();
            // Narrowing the names to the one found makes every size show that same icon, where
            // another size could otherwise settle on a different name.
            if (!found.empty()) {
                source.names = {found};
                index = Register(found, source);
            } else if (source.builtIn == TBuiltIn::File) {
                index = 0;  // the generic file
            } else {
                // Without a theme picture, all image types share "builtin:2" and all text types
                // "builtin:1".
                index = Register("builtin:" + std::to_string(int(source.builtIn)), source);
            }
        }
        byType_.emplace(key, index);
        return index;
    }

private:
    struct Slot {
        HIMAGELIST handle = nullptr;
        TInterfacePtr<IImageList> object;
    };

    // Needs themes_ to be set. Probing at 32 is enough, because Lookup falls back to the nearest
    // size when none fits.
    std::string FirstThemeName(const std::vector<std::string>& names) const {
        for (const auto& name : names)
            if (!themes_->Find({name}, 32).empty()) return name;
        return {};
    }

    // Answers the existing index for a known picture key; the source given with a repeated key is
    // then ignored. A new one takes the next index.
    int Register(const std::string& picture, const TIconSource& source) {
        if (auto it = byPicture_.find(picture); it != byPicture_.end()) return it->second;
        int index = static_cast<int>(sources_.size());
        sources_.push_back(source);
        byPicture_.emplace(picture, index);
        for (std::size_t slot = 0; slot < slots_.size(); ++slot)
            if (slots_[slot].handle) AddTo(slots_[slot].handle, SlotSizes[slot], source);
        return index;
    }

    // Searches the theme afresh for each size, so small and large lists can use separately
    // designed files. The result has size * size pixels, drawn here when no theme file can be
    // used.
    TPixels Picture(const TIconSource& source, int size) const {
        if (themes_) {
            std::string file = themes_->Find(source.names, size);
            if (!file.empty()) {
                try {
                    HBITMAP png = LoadPngFromFile(file);
                    auto bitmap = GdiFind<TGdiBitmap>(png);
                    // A null bitmap leaves the pixels empty, which falls through to the drawn icon
                    // just as a failed load does.
                    TPixels pixels = bitmap ? Resample(*bitmap, size) : TPixels();
                    DeleteObject(png);
                    if (!pixels.empty()) return pixels;
                } catch (const Exception&) {
                    // A broken or unreadable theme file: the drawn icon stands in.
                }
            }
        }
        return DrawBuiltIn(source.builtIn, size);
    }

    // No mask bitmap is passed, since the alpha in the 32-bit pixels carries the transparency.
    void AddTo(HIMAGELIST list, int size, const TIconSource& source) const {
        TPixels pixels = Picture(source, size);
        HBITMAP bitmap = CreateBitmap(size, size, 1, 32, pixels.data());
        ImageList_Add(list, bitmap, nullptr);
        DeleteObject(bitmap);
    }

    bool builtIn_;
    std::unique_ptr<TThemeChain> themes_;
    std::vector<TIconSource> sources_;
    std::map<std::string, int> byPicture_, byType_;
    std::array<Slot, SlotSizes.size()> slots_;
};

// Guards the table pointer, the table's contents and forceBuiltIn. The public functions take it;
// Lists and TSystemLists do not lock, so their callers must hold it.
std::recursive_mutex listsLock;
bool forceBuiltIn = false;
// Never destroyed at exit: its lists belong to the image-list table, which may be gone by then.
TSystemLists* lists = nullptr;

// Creates the table on first use, and only at that moment reads forceBuiltIn.
TSystemLists& Lists() {
    if (!lists) lists = new TSystemLists(forceBuiltIn);
    return *lists;
}

}  // namespace

// Collects all groups first, because the directory groups can stand anywhere in the text. Fails on
// a header without its closing bracket or when "Icon Theme" is absent; other odd lines are
// skipped.
std::optional<TIconThemeIndex> ParseIconThemeIndex(std::string_view text) {
    TIconThemeIndex index;
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::string group;
    std::stringstream in{std::string(text)};
    for (std::string raw; std::getline(in, raw);) {
        std::string line = TrimThemeText(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return std::nullopt;
            group = line.substr(1, line.size() - 2);
            continue;
        }
        auto eq = line.find('=');
        // Keys before the first header belong to no group and are dropped. Within a group, a
        // repeated key keeps its last value.
        if (eq == std::string::npos || group.empty()) continue;
        groups[group][TrimThemeText(line.substr(0, eq))] = TrimThemeText(line.substr(eq + 1));
    }
    auto theme = groups.find("Icon Theme");
    if (theme == groups.end()) return std::nullopt;
    // operator[] gives an empty string for a missing key, which SplitList turns into an empty
    // list.
    index.inherits = SplitList(theme->second["Inherits"]);
    for (const auto& name : SplitList(theme->second["Directories"])) {
        auto it = groups.find(name);
        // A listed directory without its own group has no size to choose by. The name also becomes
        // part of a file path, hence the test for "..".
        if (it == groups.end() || name.find("..") != std::string::npos) continue;
        auto& keys = it->second;
        TIconThemeDirectory dir;
        dir.name = name;
        dir.size = ToInt(keys["Size"], 0);
        if (dir.size <= 0) continue;
        dir.scale = ToInt(keys["Scale"], 1);
        // With only Size=48 given, both bounds become 48, the threshold 2 and the kind Threshold,
        // so the directory serves 46 to 50.
        dir.minSize = ToInt(keys["MinSize"], dir.size);
        dir.maxSize = ToInt(keys["MaxSize"], dir.size);
        dir.threshold = ToInt(keys["Threshold"], 2);
        const std::string& type = keys["Type"];
        dir.kind = type == "Fixed" ? TIconThemeDirectory::Fixed
                   : type == "Scalable" ? TIconThemeDirectory::Scalable
                                        : TIconThemeDirectory::Threshold;
        index.directories.push_back(std::move(dir));
    }
    return index;
}

// Null for an unknown identifier. The handle belongs to the table, so callers must not destroy it,
// and it ends when SetShellBuiltInIcons discards the table.
HIMAGELIST ShellSystemImageList(int iImageList) {
    int slot = SlotOf(iImageList);
    if (slot < 0) return nullptr;
    std::lock_guard guard(listsLock);
    return Lists().List(slot);
}

// The index holds for the lists of every size. A type seen for the first time may append a picture
// to lists already handed out.
int ShellIconIndexOfType(const std::string& mimeType, bool open) {
    std::lock_guard guard(listsLock);
    return Lists().IndexOfType(mimeType, open);
}

HRESULT SHGetImageList(int iImageList, const TGUID& riid, void** ppvObj) {
    if (!ppvObj) return E_INVALIDARG;
    *ppvObj = nullptr;
    // The output was nulled before this test, so callers find null there after a bad identifier
    // too.
    int slot = SlotOf(iImageList);
    if (slot < 0) return E_INVALIDARG;
    std::lock_guard guard(listsLock);
    IImageList* object = Lists().Object(slot);
    return object ? object->QueryInterface(riid, ppvObj) : E_FAIL;
}

// Discards the whole table, since its pictures were chosen under the old setting. Handles and
// indexes obtained earlier must be fetched again; the next request builds a new table.
void SetShellBuiltInIcons(bool builtIn) {
    std::lock_guard guard(listsLock);
    forceBuiltIn = builtIn;
    delete lists;
    lists = nullptr;
}

bool ShellBuiltInIcons() {
    std::lock_guard guard(listsLock);
    return forceBuiltIn;
}

namespace {

// The constant exists only so that its initialiser runs during static initialisation and registers
// the function for lookup in "shell32".
const bool iconExports = [] {
    RegisterModuleFunction(u"shell32", "SHGetImageList", &SHGetImageList, 727);
    return true;
}();

}  // namespace
