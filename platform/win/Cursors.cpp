/*
 * Hands out cursor handles and answers questions about them, keeping two kinds apart by number
 * range. Standard cursors are computed from a table index and own no storage, while made cursors
 * live in a locked map that holds private copies of their bitmaps. Named module resources are
 * stored as character pictures and turned into a fresh made cursor at each load, through the same
 * creation path that callers use. The current cursor and the display counter form one shared
 * state, which accepts standard handles, live made handles or null.
 */
#include "platform/win/Cursors.h"

#include "platform/win/WindowsInternal.h"

#include "platform/win/GdiObjects.h"
#include "platform/win/WindowsErrors.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The position in this table fixes both the handle value and the matching entry of StandardShapes,
// so the two tables must change together.
constexpr std::array<WORD, 16> StandardIds = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                               32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
// Cursor handles are numbers in their own range: the standard cursor at index i is
// CursorBase + 4 * i.
constexpr NativeUInt CursorBase = 0x50000;

// The box each standard cursor's shape covers in its 32 x 32 cell, with its hot spot; in the
// order of StandardIds.
struct TStandardShape {
    TPoint hotSpot;
    TRect box;
};
constexpr std::array<TStandardShape, 16> StandardShapes = {{
    {{0, 0}, {0, 0, 12, 19}},     // arrow
    {{4, 8}, {0, 0, 9, 17}},      // I-beam
    {{8, 8}, {0, 0, 17, 17}},     // wait
    {{8, 8}, {0, 0, 17, 17}},     // cross
    {{5, 0}, {0, 0, 11, 17}},     // up arrow
    {{10, 10}, {0, 0, 21, 21}},   // size
    {{0, 0}, {0, 0, 32, 32}},     // icon
    {{8, 8}, {0, 0, 17, 17}},     // size north-west/south-east
    {{8, 8}, {0, 0, 17, 17}},     // size north-east/south-west
    {{10, 4}, {0, 0, 21, 9}},     // size west-east
    {{4, 10}, {0, 0, 9, 21}},     // size north-south
    {{10, 10}, {0, 0, 21, 21}},   // size all
    {{8, 8}, {0, 0, 17, 17}},     // no
    {{5, 0}, {0, 0, 17, 22}},     // hand
    {{0, 0}, {0, 0, 22, 19}},     // arrow with hourglass
    {{0, 0}, {0, 0, 19, 19}},     // arrow with question mark
}};
constexpr int CursorSide = 32;

// Cursors made from masks, by handle: numbers above the standard ones.
struct TMadeCursor {
    bool icon = false;
    DWORD hotX = 0, hotY = 0;
    // colour is null for a colourless cursor, whose mask then holds the AND and XOR halves one
    // above the other.
    std::shared_ptr<TGdiBitmap> mask, colour;
};
constexpr NativeUInt MadeCursorBase = 0x60000;
// Guards the map and nextMadeCursor; take it before calling MadeCursors().
std::mutex madeLock;
std::map<NativeUInt, TMadeCursor>& MadeCursors() {
    static auto& cursors = *new std::map<NativeUInt, TMadeCursor>;  // never destroyed: exit handlers may still use it
    return cursors;
}
// Raised by 4 before each use, so the first made handle is 0x60004. Numbers are not reused after
// DestroyIcon, so a stale handle does not come to name a newer cursor.
NativeUInt nextMadeCursor = MadeCursorBase;

bool IsMadeCursor(HCURSOR cursor) {
    std::lock_guard guard(madeLock);
    return MadeCursors().count(reinterpret_cast<NativeUInt>(cursor)) != 0;
}

// A new bitmap handle with the same pixels.
HBITMAP CopyOf(const std::shared_ptr<TGdiBitmap>& source) {
    if (!source) return nullptr;
    // Same width and depth as the source, so the strides match and rows can be copied whole.
    HBITMAP copy = CreateBitmap(source->Width(), source->Height(), 1, source->BitsPerPixel(), nullptr);
    auto target = GdiFind<TGdiBitmap>(copy);
    if (!target) return nullptr;
    // Whole rows, padding included: a mask's padding says "transparent" as its pixels do.
    for (LONG y = 0; y < source->Height(); ++y) std::memcpy(target->Row(y), source->Row(y), std::size_t(source->Stride()));
    return copy;
}

std::shared_ptr<TGdiBitmap> SnapshotOf(HBITMAP bitmap) {
    auto source = GdiFind<TGdiBitmap>(bitmap);
    if (!source) return nullptr;
    HBITMAP copy = CopyOf(source);
    auto result = GdiFind<TGdiBitmap>(copy);
    DeleteObject(copy);  // the snapshot keeps the pixels alive
    return result;
}

struct TCursorState {
    HCURSOR current = nullptr;
    int showCount = 0;
};

// Starts on the arrow, which is index 0 and therefore CursorBase itself.
TCursorState& CursorState() {
    static TCursorState state{reinterpret_cast<HCURSOR>(CursorBase), 0};
    return state;
}

}  // namespace

namespace {

// Folds only a to z, so names that differ in the case of an accented letter stay distinct. The
// name must end in a zero character.
std::u16string UpperResourceName(LPCWSTR name) {
    std::u16string result;
    for (const char16_t* c = name; *c; ++c) result.push_back(*c >= u'a' && *c <= u'z' ? char16_t(*c - 32) : *c);
    return result;
}

std::mutex& CursorResourceLock() {
    static std::mutex lock;
    return lock;
}

// Keyed by module and upper-cased name; hold CursorResourceLock() while using the map or an
// iterator into it.
std::map<std::pair<HINSTANCE, std::u16string>, TCursorResourceImage>& CursorResources() {
    static std::map<std::pair<HINSTANCE, std::u16string>, TCursorResourceImage> resources;
    return resources;
}

// The AND mask above the XOR mask, 4 bytes a row, leftmost pixel in the highest bit.
HCURSOR CursorFromImage(const TCursorResourceImage& image) {
    // 256 bytes: rows 0 to 31 are the AND mask, rows 32 to 63 the XOR mask.
    std::array<unsigned char, 4 * 64> bits{};
    for (int y = 0; y < 32; ++y) {
        const char* row = image.Rows[y];
        for (int x = 0; x < 32; ++x) {
            // A missing row, or one shorter than 32 characters, counts as transparent from where
            // it ends.
            const char c = row && std::strlen(row) > static_cast<std::size_t>(x) ? row[x] : '.';
            const auto bit = static_cast<unsigned char>(0x80 >> (x % 8));
            // A '.' sets only the AND bit and an 'o' only the XOR bit; any other character sets
            // neither and comes out black. For an 'o' at x = 10, y = 3 the bit is 0x80 >> 2 =
            // 0x20, in byte 4 * 35 + 1 = 141.
            if (c == '.') bits[static_cast<std::size_t>(4 * y + x / 8)] |= bit;
            if (c == 'o') bits[static_cast<std::size_t>(4 * (y + 32) + x / 8)] |= bit;
        }
    }
    ICONINFO info;
    info.fIcon = FALSE;
    info.xHotspot = image.XHotspot;
    info.yHotspot = image.YHotspot;
    info.hbmMask = CreateBitmap(32, 64, 1, 1, bits.data());
    HICON cursor = CreateIconIndirect(&info);
    // CreateIconIndirect took its own snapshot, so this bitmap is still ours to delete.
    DeleteObject(info.hbmMask);
    return cursor;
}

}  // namespace

void AddCursorResource(HINSTANCE instance, LPCWSTR name, const TCursorResourceImage& image) {
    std::lock_guard<std::mutex> guard(CursorResourceLock());
    // Copies the row pointers, not the characters: the strings must stay valid for as long as the
    // resource can be loaded.
    CursorResources()[{instance, UpperResourceName(name)}] = image;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) {
    if (!instance && IS_INTRESOURCE(name)) {
        // IDC_HAND, 32649, is at index 13 and gives 0x50000 + 52 = 0x50034. The handle is the same
        // at every call and nothing is allocated.
        auto id = static_cast<WORD>(reinterpret_cast<NativeUInt>(name));
        for (std::size_t i = 0; i < StandardIds.size(); ++i)
            if (StandardIds[i] == id) return reinterpret_cast<HCURSOR>(CursorBase + 4 * i);
    }
    if (instance && name && !IS_INTRESOURCE(name)) {
        TCursorResourceImage image;
        bool found = false;
        {
            // The image is copied out so that the cursor is built after this lock is released;
            // building it takes madeLock.
            std::lock_guard<std::mutex> guard(CursorResourceLock());
            auto it = CursorResources().find({instance, UpperResourceName(name)});
            if (it != CursorResources().end()) {
                image = it->second;
                found = true;
            }
        }
        if (found) return CursorFromImage(image);
    }
    SetLastError(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    return nullptr;
}

WORD CursorResourceId(HCURSOR cursor) {
    auto n = reinterpret_cast<NativeUInt>(cursor);
    // The range test comes first because the subtraction is unsigned and would wrap. Made handles
    // pass both tests but give an index far past the table: 0x60004 gives 16385, hence 0.
    if (n < CursorBase || (n - CursorBase) % 4 != 0) return 0;
    std::size_t index = (n - CursorBase) / 4;
    return index < StandardIds.size() ? StandardIds[index] : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& st = CursorState();
    // Null is accepted and leaves no current cursor. A null answer can thus also mean that there
    // was none before; only a refusal sets the last error here.
    if (cursor && !CursorResourceId(cursor) && !IsMadeCursor(cursor)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
        return nullptr;
    }
    HCURSOR old = st.current;
    st.current = cursor;
    return old;
}

HCURSOR GetCursor() { return CursorState().current; }

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    if (!info) return FALSE;
    if (WORD id = CursorResourceId(icon)) {
        // The search needs no bound, since CursorResourceId only answers numbers from this table.
        std::size_t index = 0;
        while (StandardIds[index] != id) ++index;
        const TStandardShape& shape = StandardShapes[index];
        // An AND mask over a colour image, as colour cursors come: opaque black over the box.
        HBITMAP mask = CreateBitmap(CursorSide, CursorSide, 1, 1, nullptr);
        HBITMAP colour = CreateBitmap(CursorSide, CursorSide, 1, 32, nullptr);
        auto bits = GdiFind<TGdiBitmap>(mask);
        // Whichever bitmap was made is released, so a failure leaves nothing for the caller to
        // free.
        if (!bits || !colour) {
            DeleteObject(mask);
            DeleteObject(colour);
            return FALSE;
        }
        for (LONG y = 0; y < CursorSide; ++y)
            for (LONG x = 0; x < CursorSide; ++x) {
                // Right and bottom are exclusive: the arrow's box {0, 0, 12, 19} covers columns 0
                // to 11 and rows 0 to 18.
                const bool opaque = x >= shape.box.Left && x < shape.box.Right && y >= shape.box.Top && y < shape.box.Bottom;
                bits->SetPixel(x, y, opaque ? 0 : 0x00FFFFFF);
            }
        *info = ICONINFO{FALSE, DWORD(shape.hotSpot.X), DWORD(shape.hotSpot.Y), mask, colour};
        return TRUE;
    }
    TMadeCursor made;
    {
        std::lock_guard guard(madeLock);
        auto it = MadeCursors().find(reinterpret_cast<NativeUInt>(icon));
        if (it == MadeCursors().end()) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
            return FALSE;
        }
        // Copying the entry shares ownership of its bitmaps, so they outlive a DestroyIcon on
        // another thread while they are duplicated outside the lock.
        made = it->second;
    }
    *info = ICONINFO{made.icon ? TRUE : FALSE, made.hotX, made.hotY, CopyOf(made.mask), CopyOf(made.colour)};
    return TRUE;
}

namespace {

// A monochrome mask, set where the screen shows through: from a mask of another depth (white
// is clear), or from the colour image's alpha when no mask is given.
std::shared_ptr<TGdiBitmap> MonochromeMaskOf(const std::shared_ptr<TGdiBitmap>& mask,
                                             const std::shared_ptr<TGdiBitmap>& colour) {
    // At least one of the two must be given; CreateIconIndirect checks this before calling.
    const auto& source = mask ? mask : colour;
    HBITMAP made = CreateBitmap(source->Width(), source->Height(), 1, 1, nullptr);
    auto target = GdiFind<TGdiBitmap>(made);
    DeleteObject(made);  // the shared pointer keeps the pixels alive
    if (!target) return nullptr;
    for (LONG y = 0; y < source->Height(); ++y)
        for (LONG x = 0; x < source->Width(); ++x) {
            const DWORD p = source->Pixel(x, y);
            // Only an exact white or an alpha of exactly 0 is clear; a pixel with alpha 1 already
            // counts as opaque.
            const bool clear = mask ? (p & 0x00FFFFFF) == 0x00FFFFFF : (p >> 24) == 0;
            target->SetPixel(x, y, clear ? 0x00FFFFFF : 0);
        }
    return target;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info) return nullptr;
    auto mask = info->hbmMask ? GdiFind<TGdiBitmap>(info->hbmMask) : nullptr;
    auto colour = info->hbmColor ? GdiFind<TGdiBitmap>(info->hbmColor) : nullptr;
    const bool sizesAgree = !mask || !colour || (mask->Width() == colour->Width() && mask->Height() == colour->Height());
    // A handle that names no bitmap is refused, not treated as absent. Without a colour image the
    // mask must have one bit per pixel, since it also carries the XOR half.
    if ((info->hbmMask && !mask) || (info->hbmColor && !colour) || (!mask && !colour) || !sizesAgree ||
        (mask && mask->BitsPerPixel() != 1 && !colour)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    TMadeCursor made{info->fIcon != FALSE, info->xHotspot, info->yHotspot, nullptr, nullptr};
    made.mask = mask && mask->BitsPerPixel() == 1 ? SnapshotOf(info->hbmMask) : MonochromeMaskOf(mask, colour);
    if (colour) made.colour = SnapshotOf(info->hbmColor);
    // Checked before a handle is assigned, so a failed copy leaves no entry in the map.
    if (!made.mask || (colour && !made.colour)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    std::lock_guard guard(madeLock);
    NativeUInt handle = nextMadeCursor += 4;
    MadeCursors().emplace(handle, std::move(made));
    return reinterpret_cast<HICON>(handle);
}

std::size_t IconCount() {
    std::lock_guard guard(madeLock);
    return MadeCursors().size();
}

BOOL DestroyIcon(HICON icon) {
    // Standard handles report success with nothing freed, so callers need not tell the two kinds
    // apart.
    if (CursorResourceId(icon)) return TRUE;
    std::lock_guard guard(madeLock);
    if (MadeCursors().erase(reinterpret_cast<NativeUInt>(icon)) == 0) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_ICON_HANDLE));
        return FALSE;
    }
    auto& st = CursorState();
    // Otherwise GetCursor would go on answering a handle that no longer exists.
    if (st.current == icon) st.current = nullptr;
    return TRUE;
}

// Calls add up: two hides from 0 give -2, and it takes two shows to bring the cursor back.
int ShowCursor(BOOL show) { return show ? ++CursorState().showCount : --CursorState().showCount; }

namespace WinInternal {
// Restores the arrow and a zero counter only; made cursors and registered resources stay, so
// IconCount does not change.
void ResetCursors() { CursorState() = TCursorState{reinterpret_cast<HCURSOR>(CursorBase), 0}; }
}  // namespace WinInternal
