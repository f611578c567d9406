/*
 * Keeps a process-wide clipboard as a list of memory blocks, one for each format, behind one lock.
 * A caller opens it, empties or sets data, and closes it; reading and changing data fail unless it
 * is open. Opening first takes in text another program offers through the bridge, and closing
 * after a change offers the new text back. ANSI and Unicode text stand in for each other: the
 * missing one is listed as available and made when first asked for.
 */
#include "platform/win/Clipboard.h"

#include "platform/rtl/CodePage.h"
#include "platform/win/WindowsInternal.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace WinInternal;

namespace {

struct TEntry {
    UINT format = 0;
    HGLOBAL data = nullptr;
    // Made here from the other text format, so it has to go when either text format is set anew.
    bool synthesised = false;
};

struct TClipboard {
    // Recursive because the bridge is called with the lock held and may call back into the
    // clipboard on the same thread.
    std::recursive_mutex lock;
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::vector<TEntry> entries;  // in the order they were set
    DWORD sequence = 1;
    // Borrowed: it must outlive its use here or be replaced through SetClipboardBridge.
    TClipboardBridge* bridge = nullptr;
    bool changedWhileOpen = false;
};

TClipboard& Board() {
    static auto& board = *new TClipboard;  // never destroyed: exit handlers may still use it
    return board;
}

bool NotOpen() {
    if (Board().open) return false;
    SetLastError(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    return true;
}

TEntry* EntryOf(UINT format) {
    for (auto& e : Board().entries)
        if (e.format == format) return &e;
    return nullptr;
}

// The text format that can be made from the one present, or 0.
UINT SourceFor(UINT format) {
    if (format == CF_UNICODETEXT && EntryOf(CF_TEXT)) return CF_TEXT;
    if (format == CF_TEXT && EntryOf(CF_UNICODETEXT)) return CF_UNICODETEXT;
    return 0;
}

// Text up to the terminator or the end of the block, whichever comes first.
template <typename C>
std::basic_string<C> BlockText(HGLOBAL block) {
    std::size_t size = GlobalSize(block);
    auto p = static_cast<const C*>(GlobalLock(block));
    if (!p) return {};
    // Counts whole characters only; an odd last byte of a Unicode block is left out.
    std::size_t count = size / sizeof(C);
    std::size_t n = 0;
    while (n < count && p[n]) ++n;
    std::basic_string<C> text(p, n);
    GlobalUnlock(block);
    return text;
}

template <typename C>
HGLOBAL TextBlock(const std::basic_string<C>& text) {
    // The zeroed extra character is the terminator, as the copy below leaves it out: two UTF-16
    // units take a block of 6 bytes. The caller owns the block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (text.size() + 1) * sizeof(C));
    if (!block) return nullptr;
    auto p = static_cast<C*>(GlobalLock(block));
    std::memcpy(p, text.data(), text.size() * sizeof(C));
    GlobalUnlock(block);
    return block;
}

std::vector<UINT> AvailableFormats() {
    std::vector<UINT> formats;
    for (auto& e : Board().entries) formats.push_back(e.format);
    // Text that can be converted comes after the formats really set: with CF_TEXT alone the list
    // is CF_TEXT, CF_UNICODETEXT.
    for (UINT f : {CF_TEXT, CF_UNICODETEXT})
        if (std::find(formats.begin(), formats.end(), f) == formats.end() && SourceFor(f)) formats.push_back(f);
    return formats;
}

void FreeAll() {
    for (auto& e : Board().entries) GlobalFree(e.data);
    Board().entries.clear();
}

// Text another program offers through the bridge replaces what the clipboard holds.
void TakeBridgedText() {
    auto& b = Board();
    String text;
    if (!b.bridge || !b.bridge->TakeText(text)) return;
    HGLOBAL block = TextBlock(text);
    // The new block exists before the old contents are freed, so a failed allocation loses
    // nothing.
    if (!block) return;
    FreeAll();
    b.owner = nullptr;
    b.entries.push_back(TEntry{CF_UNICODETEXT, block, false});
    ++b.sequence;
}

void OfferBridgedText() {
    auto& b = Board();
    if (!b.bridge) return;
    TEntry* unicode = EntryOf(CF_UNICODETEXT);
    TEntry* ansi = EntryOf(CF_TEXT);
    // Unicode goes first, since the ANSI form may have lost characters.
    if (unicode) b.bridge->OfferText(BlockText<char16_t>(unicode->data));
    else if (ansi) b.bridge->OfferText(AnsiToString(BlockText<char>(ansi->data)));
}

}  // namespace

UINT RegisterClipboardFormat(LPCWSTR name) { return RegisterAtomName(name); }

int GetClipboardFormatName(UINT format, LPWSTR buffer, int maxCount) {
    // Only registered formats, from 0xC000 up, have names here. A longer name is cut to leave room
    // for the terminator: 12 characters into a buffer of 8 give 7.
    if (!buffer || maxCount <= 0 || format < 0xC000) return 0;
    String name = AtomName(format);
    int n = std::min(static_cast<int>(name.size()), maxCount - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

BOOL OpenClipboard(HWND owner) {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    if (owner && !Find(owner)) return FALSE;
    // The same window may open it again; a different one is refused until it is closed.
    if (b.open && b.opener != owner) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return FALSE;
    }
    b.open = true;
    b.opener = owner;
    b.changedWhileOpen = false;
    // Another program's text that cannot be had leaves the clipboard as it was, not held.
    try {
        TakeBridgedText();
    } catch (...) {
        b.open = false;
        b.opener = nullptr;
        throw;
    }
    return TRUE;
}

void SetClipboardBridge(TClipboardBridge* bridge) {
    std::lock_guard guard(Board().lock);
    Board().bridge = bridge;
}

BOOL CloseClipboard() {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    if (NotOpen()) return FALSE;
    b.open = false;
    b.opener = nullptr;
    // The flag is cleared as it is read, so text is offered once for each session that changed
    // something, not after mere reading.
    if (std::exchange(b.changedWhileOpen, false)) OfferBridgedText();
    return TRUE;
}

BOOL EmptyClipboard() {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    if (NotOpen()) return FALSE;
    FreeAll();
    // Ownership passes to the opener here and not in SetClipboardData.
    b.owner = b.opener;
    ++b.sequence;
    b.changedWhileOpen = true;
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data) {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    if (NotOpen()) return nullptr;
    if (!format || !data || GlobalFlags(data) == GMEM_INVALID_HANDLE) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    // Text made from the other text format earlier no longer matches what is being set.
    auto& list = b.entries;
    for (auto it = list.begin(); it != list.end();) {
        if (it->format == format || (it->synthesised && (format == CF_TEXT || format == CF_UNICODETEXT))) {
            // On success the clipboard owns the block and frees it when it is replaced or emptied.
            // Setting the very block it already holds must not free it.
            if (it->data != data) GlobalFree(it->data);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    list.push_back(TEntry{format, data, false});
    ++b.sequence;
    b.changedWhileOpen = true;
    return data;
}

HGLOBAL GetClipboardData(UINT format) {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    if (NotOpen()) return nullptr;
    // The block still belongs to the clipboard; the caller must not free it.
    if (auto e = EntryOf(format)) return e->data;
    UINT source = SourceFor(format);
    if (!source) return nullptr;
    HGLOBAL from = EntryOf(source)->data;
    HGLOBAL made = format == CF_UNICODETEXT ? TextBlock(AnsiToString(BlockText<char>(from)))
                                            : TextBlock(StringToAnsi(BlockText<char16_t>(from)));
    if (!made) return nullptr;
    // Stored so that the next request gets the same block and emptying frees it. The sequence
    // number stays, as the contents have not changed.
    b.entries.push_back(TEntry{format, made, true});
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    // While it is closed nobody has fetched the other program's text yet; an open clipboard did so
    // in OpenClipboard.
    if (!b.open && (format == CF_TEXT || format == CF_UNICODETEXT)) TakeBridgedText();
    auto formats = AvailableFormats();
    return std::find(formats.begin(), formats.end(), format) != formats.end() ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format) {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    if (NotOpen()) return 0;
    auto formats = AvailableFormats();
    // Zero is also the answer when the clipboard is not open; a last error of 0 tells the end of
    // the list from that failure.
    SetLastError(0);
    if (format == 0) return formats.empty() ? 0 : formats.front();
    auto it = std::find(formats.begin(), formats.end(), format);
    if (it == formats.end() || it + 1 == formats.end()) return 0;
    return *(it + 1);
}

int CountClipboardFormats() {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    return static_cast<int>(AvailableFormats().size());
}

HWND GetClipboardOwner() { return Peek(Board().owner) ? Board().owner : nullptr; }
HWND GetOpenClipboardWindow() { return Board().open ? Board().opener : nullptr; }
DWORD GetClipboardSequenceNumber() { return Board().sequence; }

namespace WinInternal {

void ResetClipboard() {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    // Frees the contents but keeps the bridge and the sequence number.
    FreeAll();
    b.open = false;
    b.opener = nullptr;
    b.owner = nullptr;
}

void ClipboardWindowGone(HWND hwnd) {
    auto& b = Board();
    std::lock_guard guard(b.lock);
    // A window destroyed while it holds the clipboard open would otherwise lock out the others.
    // The data stays.
    if (b.open && b.opener == hwnd) {
        b.open = false;
        b.opener = nullptr;
    }
    if (b.owner == hwnd) b.owner = nullptr;
}

}  // namespace WinInternal
