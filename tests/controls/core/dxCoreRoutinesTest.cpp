/*
 * Tests the core routines: flags derived from the Windows version, the loader that runs the units'
 * start-up and shut-down steps, the transfer of bitmap colours, text conversions and small
 * helpers. Several tests touch state shared by the whole process. The version test therefore ends
 * by resetting the version and computing the flags again, and the test that replaces the units
 * loader ends by starting the core up again.
 */
#include "controls/core/cxCoreStartUp.h"
#include "controls/core/dxCore.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Locale.h"
#include "platform/win/SystemInfo.h"

#include "tests/controls/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// ---- Platform facts

namespace {

// One row of the table below: a platform and version, then the value expected of each flag. Rows
// are filled by position, so a new field needs a new column at the same place in every row.
struct TFlagCase {
    DWORD platform, major, minor;
    bool win9X, win95, win98, winME, winNT, win2K, win2KOrLater, winXP, winXPOrLater, win2KOrXP;
    bool vista, vistaOrLater, win7, win7OrLater, win8, win8OrLater;
};

constexpr DWORD k9X = VER_PLATFORM_WIN32_WINDOWS;
constexpr DWORD kNT = VER_PLATFORM_WIN32_NT;

// clang-format off
const TFlagCase flagCases[] = {
    //               9X     95     98     ME     NT     2K     2K+    XP     XP+    2K|XP  Vista  Vista+ 7      7+     8      8+
    {k9X, 4,  0,  true,  true,  false, false, false, false, false, false, false, false, false, false, false, false, false, false},
    {k9X, 4, 10,  true,  false, true,  false, false, false, false, false, false, false, false, false, false, false, false, false},
    {k9X, 4, 90,  true,  false, false, true,  false, false, false, false, false, false, false, false, false, false, false, false},
    {kNT, 4,  0,  false, false, false, false, true,  false, false, false, false, false, false, false, false, false, false, false},
    {kNT, 5,  0,  false, false, false, false, true,  true,  true,  false, false, true,  false, false, false, false, false, false},
    {kNT, 5,  1,  false, false, false, false, true,  false, true,  true,  true,  true,  false, false, false, false, false, false},
    {kNT, 5,  2,  false, false, false, false, true,  false, true,  true,  true,  true,  false, false, false, false, false, false},
    {kNT, 6,  0,  false, false, false, false, true,  false, true,  false, true,  false, true,  true,  false, false, false, false},
    {kNT, 6,  1,  false, false, false, false, true,  false, true,  false, true,  false, false, true,  true,  true,  false, false},
    {kNT, 6,  2,  false, false, false, false, true,  false, true,  false, true,  false, false, true,  false, true,  true,  true},
    {kNT, 6,  3,  false, false, false, false, true,  false, true,  false, true,  false, false, true,  false, true,  false, true},
};
// clang-format on

}  // namespace

TEST(PlatformFacts, FlagsFollowThePlatformAndVersion) {
    for (const TFlagCase& c : flagCases) {
        // Names the row in a failure message, since the expectations below show only the flag.
        SCOPED_TRACE(testing::Message() << "platform " << c.platform << " version " << c.major << "." << c.minor);
        // The flags are globals that dxCoreInitialization computes, so the version has to be set
        // first. Without the second call a row would be checked against the flags of the row
        // before it.
        SetVersionForTest(c.platform, c.major, c.minor);
        dxCoreInitialization();
        EXPECT_EQ(IsWin9X, c.win9X);
        EXPECT_EQ(IsWin95, c.win95);
        EXPECT_EQ(IsWin98, c.win98);
        EXPECT_EQ(IsWinME, c.winME);
        EXPECT_EQ(IsWinNT, c.winNT);
        EXPECT_EQ(IsWin2K, c.win2K);
        EXPECT_EQ(IsWin2KOrLater, c.win2KOrLater);
        // Version 5.2 counts as XP, but 6.3 does not count as Windows 8, only as later than it.
        EXPECT_EQ(IsWinXP, c.winXP);
        EXPECT_EQ(IsWinXPOrLater, c.winXPOrLater);
        EXPECT_EQ(IsWin2KOrXP, c.win2KOrXP);
        EXPECT_EQ(IsWinVista, c.vista);
        EXPECT_EQ(IsWinVistaOrLater, c.vistaOrLater);
        EXPECT_EQ(IsWin7, c.win7);
        EXPECT_EQ(IsWin7OrLater, c.win7OrLater);
        EXPECT_EQ(IsWin8, c.win8);
        EXPECT_EQ(IsWin8OrLater, c.win8OrLater);
    }
    // Tests that run afterwards would otherwise see the flags of the table's last row, 6.3.
    ResetVersionForTest();
    dxCoreInitialization();
    EXPECT_TRUE(IsWin7);  // the pinned system
    EXPECT_FALSE(IsWin8OrLater);
    EXPECT_FALSE(IsWin64);  // a native 64-bit process, not one under emulation
}

// ---- Units loader

namespace {

// Log of the four steps below in the order they ran. It is shared, so the tests that use it clear
// it first.
std::vector<std::string> unitCalls;
void InitA() { unitCalls.push_back("init A"); }
void InitB() { unitCalls.push_back("init B"); }
void FinA() { unitCalls.push_back("fin A"); }
void FinB() { unitCalls.push_back("fin B"); }

}  // namespace

TEST(UnitsLoader, InAnExecutableStartUpRunsAtOnceAndRemovalRunsTheShutDownOnce) {
    unitCalls.clear();
    // Without an argument the loader acts as in an executable: AddUnit runs the start-up step
    // immediately and lists only the shut-down step for later, which leaves the start-up list
    // empty.
    TdxUnitsLoader loader;
    loader.AddUnit(InitA, FinA);
    EXPECT_EQ(unitCalls, (std::vector<std::string>{"init A"}));
    EXPECT_TRUE(loader.Initialized());
    EXPECT_TRUE(loader.InitializeList().empty());
    loader.RemoveUnit(FinA);
    loader.RemoveUnit(FinA);  // no longer listed: nothing runs
    EXPECT_EQ(unitCalls, (std::vector<std::string>{"init A", "fin A"}));
}

TEST(UnitsLoader, DeferredStepsRunOnInitializeAndStopInReverse) {
    unitCalls.clear();
    {
        // True defers the steps: AddUnit only lists them until Initialize is called.
        TdxUnitsLoader loader(true);
        loader.AddUnit(InitA, FinA);
        loader.AddUnit(InitB, FinB);
        // A unit with neither step is accepted and adds nothing to the log.
        loader.AddUnit(nullptr, nullptr);
        EXPECT_TRUE(unitCalls.empty());
        EXPECT_FALSE(loader.Initialized());
        loader.RemoveUnit(FinB);  // not initialised: taken off the list without running
        // InitB stayed on the start-up list when FinB was removed, so FinB returns here without a
        // partner. Both start-up steps then run, and the shut-down goes backwards: B before A.
        loader.AddUnit(nullptr, FinB);
        loader.Initialize();
        EXPECT_EQ(unitCalls, (std::vector<std::string>{"init A", "init B"}));
        EXPECT_TRUE(loader.InitializeList().empty());
    }  // the destructor finalises
    EXPECT_EQ(unitCalls, (std::vector<std::string>{"init A", "init B", "fin B", "fin A"}));
}

TEST(UnitsLoader, CoreShutDownRefusesALibraryWhoseUnitsWereNotFinalized) {
    unitCalls.clear();
    auto deferred = std::make_unique<TdxUnitsLoader>(true);
    deferred->AddUnit(InitA, FinA);
    // Hands the loader over as the one that the core's shut-down looks at; its unit is listed but
    // was never initialised.
    SetUnitsLoaderForTest(std::move(deferred));
    // A try block rather than EXPECT_THROW, because the text of the message is checked too.
    try {
        cxCoreShutDown();
        ADD_FAILURE() << "no error";
    } catch (const EdxException& e) {
        EXPECT_EQ(e.Message(), u"Need call dxFinalize before free library!");
    }
    EXPECT_TRUE(unitCalls.empty());  // never initialised: the shut-down step does not run
    // Starts the core up again after the refused shut-down; finding the product shows that its
    // registration is in place for the tests that follow.
    cxCoreStartUp();
    EXPECT_GE(GetResourceStringsRepository()->GetProductIndexByName(u"DezuvodUravuza"), 0);

    // The same library after dxFinalize stops cleanly.
    deferred = std::make_unique<TdxUnitsLoader>(true);
    deferred->AddUnit(InitA, FinA);
    SetUnitsLoaderForTest(std::move(deferred));
    // Both calls work on the loader just handed over: the first logs "init A", the second "fin A",
    // and the shut-down after them adds nothing.
    dxInitialize();
    dxFinalize();
    cxCoreShutDown();
    cxCoreStartUp();
    EXPECT_EQ(unitCalls, (std::vector<std::string>{"init A", "fin A"}));
}

// ---- Bitmaps and colours

namespace {

// A 2 × 2 bitmap: top row red, green; bottom row blue, white.
std::unique_ptr<TBitmap> FourColours(TPixelFormat AFormat) {
    // Each pixel has a colour of its own, so swapped rows, columns or colour channels show up in a
    // comparison.
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(AFormat);
    b->SetSize(2, 2);
    b->Canvas()->SetPixels(0, 0, TColor(RGB(255, 0, 0)));
    b->Canvas()->SetPixels(1, 0, TColor(RGB(0, 255, 0)));
    b->Canvas()->SetPixels(0, 1, TColor(RGB(0, 0, 255)));
    b->Canvas()->SetPixels(1, 1, TColor(RGB(255, 255, 255)));
    return b;
}


}  // namespace

TEST(BitmapColors, ReadInBothRowOrdersAndWriteBack) {
    auto b = FourColours(pf32bit);
    TRGBColors colors;
    ASSERT_TRUE(ReadBitmapColors(b.get(), colors, true));
    EXPECT_EQ(colors, (TRGBColors{Quad(255, 0, 0), Quad(0, 255, 0), Quad(0, 0, 255), Quad(255, 255, 255)}));
    // False starts with the bottom row: blue and white come first, then red and green.
    ASSERT_TRUE(ReadBitmapColors(b.get(), colors, false));
    EXPECT_EQ(colors, (TRGBColors{Quad(0, 0, 255), Quad(255, 255, 255), Quad(255, 0, 0), Quad(0, 255, 0)}));

    // Written bottom-up: the first row of the array becomes the bottom row.
    const TRGBColors written{Quad(1, 2, 3, 40), Quad(4, 5, 6, 50), Quad(7, 8, 9, 60), Quad(10, 11, 12, 70)};
    ASSERT_TRUE(WriteBitmapColors(b.get(), written, false));
    // Only the three colour bytes are compared, since the written quads carry a fourth. Entry 0
    // lands at the bottom left and entry 3 at the top right.
    EXPECT_EQ(b->Canvas()->Pixels(0, 1) & 0xFFFFFF, TColor(RGB(1, 2, 3)));
    EXPECT_EQ(b->Canvas()->Pixels(1, 0) & 0xFFFFFF, TColor(RGB(10, 11, 12)));
    // Read back in the order they were written, the entries match completely, including their
    // fourth bytes.
    ASSERT_TRUE(ReadBitmapColors(b.get(), colors, false));
    EXPECT_EQ(colors, written);

    // A bitmap without a size reports failure rather than success with an empty array.
    TBitmap empty;
    EXPECT_FALSE(ReadBitmapColors(&empty, colors, true));
    EXPECT_FALSE(WriteBitmapColors(b.get(), TRGBColors(3), true));  // fewer colours than pixels
}

TEST(BitmapColors, BitsPerPixelAndAlphaUse) {
    auto b24 = FourColours(pf24bit);
    auto b32 = FourColours(pf32bit);
    EXPECT_EQ(GetBitmapBitsPerPixel(b24.get()), 24);
    EXPECT_EQ(GetBitmapBitsPerPixel(b32.get()), 32);
    TBitmap device;  // pfDevice: the depth of the display
    EXPECT_EQ(GetBitmapBitsPerPixel(&device), 32);

    // A single non-zero alpha among the four pixels is enough for the alpha to count as used.
    TRGBColors withAlpha{Quad(1, 1, 1, 0), Quad(1, 1, 1, 0), Quad(1, 1, 1, 0), Quad(1, 1, 1, 9)};
    // Painting the colours through the canvas left the alpha bytes at zero.
    EXPECT_FALSE(IsBitmapAlphaUsed(b32.get()));
    ASSERT_TRUE(WriteBitmapColors(b32.get(), withAlpha, true));
    EXPECT_TRUE(IsBitmapAlphaUsed(b32.get()));
    WriteBitmapColors(b24.get(), withAlpha, true);
    EXPECT_FALSE(IsBitmapAlphaUsed(b24.get()));  // whatever its pixels hold

    BITMAP info;
    ASSERT_TRUE(GetBitmapObjectInfo(b32->Handle(), info));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_FALSE(GetBitmapObjectInfo(nullptr, info));
}

TEST(BitmapColors, QuadsAndSwaps) {
    // A TColor keeps red in its lowest byte, a quad blue. Pure blue, 0xFF0000, therefore becomes
    // 0x0000FF, with the alpha of 128 in the top byte.
    EXPECT_EQ(ColorToQuadWithAlpha(TColor(RGB(0, 0, 255)), 128), 128u * 0x1000000u + 255u);
    EXPECT_EQ(ColorToQuadWithAlpha(TColor(RGB(0x12, 0x34, 0x56)), 0xFF), 0xFF123456u);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // A system colour is looked up first; its bytes are swapped after that, not those of its
    // index.
    EXPECT_EQ(ColorToQuadWithAlpha(clWindow, 0), SwapRedBlue(window));
    // The first and third bytes from the low end change places, 0x44 with 0x22; the other two
    // stay.
    EXPECT_EQ(SwapRedBlue(0x11223344u), 0x11443322u);
}

// ---- Text

TEST(CoreText, CodePageConversions) {
    // The same three characters take one byte each in page 1252, but one to three bytes in UTF-8.
    EXPECT_EQ(AnsiToWideByCodePage("\xE9t\x80", 1252), u"ét€");
    EXPECT_EQ(AnsiToWideByCodePage("\xC3\xA9t\xE2\x82\xAC", CP_UTF8), u"ét€");
    // The third argument limits how much of the input is converted.
    EXPECT_EQ(AnsiToWideByCodePage("abcdef", 1252, 3), u"abc");
    EXPECT_EQ(AnsiToWideByCodePage("", 1252), u"");
    EXPECT_EQ(WideToAnsiByCodePage(u"ét€", 1252), "\xE9t\x80");
    EXPECT_EQ(WideToAnsiByCodePage(u"ét€", CP_UTF8), "\xC3\xA9t\xE2\x82\xAC");
    // A character that the code page lacks comes out as a question mark.
    EXPECT_EQ(WideToAnsiByCodePage(u"ab\u4E2D", 1252), "ab?");
    EXPECT_EQ(WideToAnsiByCodePage(u"abcdef", 1252, 2), "ab");
    EXPECT_EQ(AnsiToWideByCodePage("abc", 12345), u"");  // a page nobody knows
}

TEST(CoreText, CharacterClassesAndSets) {
    // The rows go beyond ASCII, to a Cyrillic letter and an Arabic-Indic digit, so a check of the
    // Latin ranges alone would fail.
    struct TCase {
        Char c;
        bool alpha, digit;
    } cases[] = {{u'A', true, false}, {u'ñ', true, false}, {u'Ж', true, false}, {u'5', false, true},
                 {u'٣', false, true}, {u' ', false, false}, {u'-', false, false}, {u'€', false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(IsWideCharAlpha(c.c), c.alpha);
        EXPECT_EQ(IsWideCharDigit(c.c), c.digit);
    }
    // Bits above the lowest ten are left out of the comparison.
    EXPECT_EQ(GetWideCharTypeFlags(u'a') & 0x3FF, 0x0100 | 0x0002 | 0x0080 | 0x0200);

    TdxByteSet set;
    set.set('a');
    set.set(200);
    EXPECT_TRUE(IsCharInByteSet(u'a', set));
    EXPECT_TRUE(IsCharInByteSet(Char(200), set));
    EXPECT_FALSE(IsCharInByteSet(u'b', set));
    // Its low byte equals 'a', which is in the set, so an index cut down to a byte would match
    // wrongly.
    EXPECT_FALSE(IsCharInByteSet(Char(256 + 'a'), set));  // beyond a byte: never in the set
}

TEST(CoreText, LocaleTexts) {
    EXPECT_EQ(GetLocaleText(LANG_SPANISH_ES, LOCALE_SDECIMAL, u"?"), u",");
    EXPECT_EQ(GetLocaleText(LANG_ENGLISH_US, LOCALE_SDECIMAL, u"?"), u".");
    // The third argument is the answer when the locale has no such item.
    EXPECT_EQ(GetLocaleText(LANG_ENGLISH_US, 0x7777, u"none"), u"none");
}

TEST(CoreRoutines, SmallRoutines) {
    TMemoryStream stream;
    WriteIntegerToStream(&stream, -2);
    WriteIntegerToStream(&stream, 0x01020304);
    ASSERT_EQ(stream.Size(), 8);
    const auto* bytes = static_cast<const Byte*>(stream.Memory());
    // Each integer takes four bytes, lowest first: -2 is FE FF FF FF.
    EXPECT_EQ(std::vector<Byte>(bytes, bytes + 8), (std::vector<Byte>{0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));

    Integer a = 1, b = 2;
    ExchangeLongWords(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    Pointer block = dxAllocZeroedMemory(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<Byte*>(block)[15], 0);
    cxCopyData("abc", block, 3);
    EXPECT_EQ(static_cast<char*>(block)[2], 'c');
    // Frees the block and also sets the caller's pointer to null, as the next line checks.
    dxFreeMem(block);
    EXPECT_EQ(block, nullptr);

    int called = 0;
    // An unset event is skipped, so only the second call is counted.
    CallNotifyEventIfSet(nullptr, nullptr);
    CallNotifyEventIfSet([&](TObject*) { ++called; }, nullptr);
    EXPECT_EQ(called, 1);
}
