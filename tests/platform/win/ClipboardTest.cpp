/*
 * Exercises the clipboard together with the global memory blocks that carry its data, then the
 * module table, the per-thread last error and the scroll bar state. Data reaches the clipboard as
 * a movable block, which belongs to the clipboard once SetClipboardData accepts it. Text stored in
 * one encoding can be read in the other, through a block that the clipboard makes and owns as
 * well. The clipboard has to be opened before it is emptied, filled or read, and closed so that
 * others can open it. The scroll bar test checks positions and also the client area that the bars
 * take away.
 */
#include "WindowsTestSupport.h"

#include "platform/win/Clipboard.h"
#include "platform/win/Modules.h"

#include <cstring>
#include <thread>

namespace {

using WindowsClipboard = WindowsTest;

// Copies the bytes into a new movable block. The block is unlocked again before it is returned,
// and a successful SetClipboardData takes it over, so callers do not free it after that.
HGLOBAL Block(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

TEST_F(WindowsClipboard, RegisteredFormatsShareNumbersByName) {
    // Registered formats get numbers from 0xC000 up, and names match without regard to case.
    // Window messages draw from the same table, so "csv" yields the same number there. The name
    // read back keeps the spelling first registered, and its length of 3 leaves out the
    // terminator.
    UINT csv = RegisterClipboardFormat(u"Csv");
    EXPECT_GE(csv, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat(u"CSV"), csv);
    EXPECT_NE(RegisterClipboardFormat(u"Rich Text Format"), csv);
    EXPECT_EQ(RegisterWindowMessage(u"csv"), csv);
    EXPECT_EQ(RegisterClipboardFormat(u""), 0u);
    Char name[16];
    EXPECT_EQ(GetClipboardFormatName(csv, name, 16), 3);
    EXPECT_EQ(String(name), u"Csv");
}

TEST_F(WindowsClipboard, DataRoundTripsAndTextFormatsAreMadeFromEachOther) {
    HWND owner = Top(0, 0, 10, 10);
    UINT own = RegisterClipboardFormat(u"VCLDBIF");
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_FALSE(OpenClipboard(nullptr));  // held by another opener
    // Emptying makes the window that opened the clipboard its owner, which is why
    // GetClipboardOwner still returns it after the close.
    ASSERT_TRUE(EmptyClipboard());
    // The zero in the middle shows that a private format is kept by its size of 5 bytes and not
    // cut off like a string.
    const Byte raw[] = {1, 2, 3, 0, 5};
    EXPECT_NE(SetClipboardData(own, Block(raw, sizeof raw)), nullptr);
    const char text[] = "Caf\xe9";  // code page 1252
    EXPECT_NE(SetClipboardData(CF_TEXT, Block(text, sizeof text)), nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Three formats from two calls: the private one, CF_TEXT, and the CF_UNICODETEXT that is
    // offered because CF_TEXT is there.
    EXPECT_EQ(CountClipboardFormats(), 3);

    ASSERT_TRUE(OpenClipboard(nullptr));
    // The returned block still belongs to the clipboard, so it is locked, read and unlocked but
    // not freed.
    HGLOBAL back = GetClipboardData(own);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GlobalSize(back), sizeof raw);
    EXPECT_EQ(std::memcmp(GlobalLock(back), raw, sizeof raw), 0);
    GlobalUnlock(back);
    HGLOBAL wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(String(static_cast<const Char*>(GlobalLock(wide))), u"Caf\u00e9");
    GlobalUnlock(wide);
    std::vector<UINT> order;
    // 0 asks for the first format and comes back after the last one. The formats that were set
    // come in the order they were set, with the derived one behind them.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) order.push_back(f);
    EXPECT_EQ(order, (std::vector<UINT>{own, CF_TEXT, CF_UNICODETEXT}));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
}

TEST_F(WindowsClipboard, UnicodeTextBecomesAnsiTextAndTheClipboardOwnsItsBlocks) {
    std::size_t before = GlobalBlockCount();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const Char text[] = u"a\u00f1b";
    HGLOBAL block = Block(text, sizeof text);
    SetClipboardData(CF_UNICODETEXT, block);
    HGLOBAL ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, "\xf1b" would be a single escape.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "a\xf1" "b");
    GlobalUnlock(ansi);
    EmptyClipboard();
    // Emptying freed both the given block and the one made from it.
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalBlockCount(), before);
    CloseClipboard();
}

TEST_F(WindowsClipboard, ClosedClipboardAndBadBlocksAreRefused) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    // The refused block stays with the caller, which is why it can be freed further down.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    OpenClipboard(nullptr);
    GlobalFree(block);
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);  // a freed block
    // A window that dies while holding the clipboard open lets it go.
    CloseClipboard();
    HWND h = Top(0, 0, 10, 10);
    OpenClipboard(h);
    DestroyWindow(h);
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

TEST_F(WindowsClipboard, GlobalMemoryBlocks) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    auto p = static_cast<Byte*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[7], 0);  // zero-initialised
    // The low byte of GlobalFlags is the lock count, which is 1 after the single GlobalLock.
    EXPECT_EQ(GlobalFlags(h), 1u);
    EXPECT_EQ(GlobalReAlloc(h, 16, 0), nullptr);  // locked: cannot move
    // GlobalUnlock returns FALSE in two cases, and the last error tells them apart: 0 means that
    // the count has just reached zero, ERROR_NOT_LOCKED that there was no lock to release.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    // With the lock gone the block can grow, and the handle stays the same.
    EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 16u);
    // GlobalFree returns null on success and gives the handle back on failure, so the second call
    // returns h.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(NativeUInt(0xDEAD))), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, std::size_t(1) << 40), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

int Twice(int v) { return v * 2; }
int Plus(int a, int b) { return a + b; }

TEST(WindowsModules, EntryPointsAreBoundByNameOrOrdinal) {
    // Module names are compared without case, path or the ".dll" ending. Both registrations
    // therefore land in one module, which the full path below also finds.
    RegisterModuleFunction(u"testlib.dll", "Twice", &Twice);
    RegisterModuleFunction(u"TESTLIB", "Plus", &Plus, 4);
    EXPECT_EQ(GetModuleHandle(u"testlib"), nullptr);  // not loaded yet
    HMODULE m = LoadLibrary(u"C:\\Windows\\System32\\TestLib.DLL");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetModuleHandle(u"testlib.dll"), m);
    auto twice = reinterpret_cast<int (*)(int)>(GetProcAddress(m, "Twice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    // MAKEINTRESOURCEA puts the ordinal where the name pointer would be; 4 is the number given
    // when "Plus" was registered.
    auto plus = reinterpret_cast<int (*)(int, int)>(GetProcAddress(m, MAKEINTRESOURCEA(4)));
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus(2, 3), 5);
    // Clears the error first, so that the 127 (procedure not found) must come from the failed
    // lookup. The 126 below means module not found.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), 127u);
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(5)), nullptr);
    EXPECT_EQ(LoadLibrary(u"nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(GetProcAddress(m, "Twice"), nullptr);  // unloaded
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(LoadLibrary(u"testlib"), m);
    FreeLibrary(m);
}

TEST(WindowsModules, TheLastErrorBelongsToEachThread) {
    SetLastError(5);
    // Starts at 1 so that the expected 0 must have been written by the new thread.
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 5u);
}

using WindowsScrollInfo = WindowsTest;

TEST_F(WindowsScrollInfo, RangesPagesAndPositionsAreKeptConsistent) {
    HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    SCROLLINFO si;
    EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &si));  // no bar yet
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 500;
    // The last position that still shows a full page is 99 - 10 + 1 = 90, so the requested 500
    // becomes 90.
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 90);  // kept within max - page + 1
    TRect client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.Right, 100 - 16);  // the bar appeared in the frame
    // Returns the position before the change, so 90 here and 5 from the next read.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 5, TRUE), 90);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 5);
    si.fMask = SIF_PAGE;
    si.nPage = 200;  // the page covers everything: the bar goes
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    GetClientRect(h, &client);
    EXPECT_EQ(client.Right, 100);
    si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    GetClientRect(h, &client);
    EXPECT_EQ(client.Right, 84);  // shown but disabled
    SCROLLINFO out;
    out.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &out));
    // The page of 200 was cut to the 100 values of the range 0 to 99. That leaves 99 - 100 + 1 = 0
    // as the only position.
    EXPECT_EQ(out.nPage, 100u);
    EXPECT_EQ(out.nPos, 0);
    EXPECT_FALSE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH));  // already so
    EXPECT_TRUE(EnableScrollBar(h, SB_VERT, ESB_ENABLE_BOTH));
    // 7 names no scroll bar, so nothing is set.
    EXPECT_EQ(SetScrollInfo(h, 7, &si, TRUE), 0);
    EXPECT_TRUE(ShowScrollBar(h, SB_HORZ, TRUE));
    GetClientRect(h, &client);
    EXPECT_EQ(client.Bottom, 84);
    // The vertical bar fills x 84 to 99 of the window at (0, 0), so the point (95, 10) hits it
    // even though it was shown only by SIF_DISABLENOSCROLL.
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(95, 10)), HTVSCROLL);
}

}  // namespace
