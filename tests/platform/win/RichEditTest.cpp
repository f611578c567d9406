/*
 * Drives a rich edit control through window messages and simulated typing, then reads back text,
 * selection, notifications and character formats. The fixture creates the control and wraps the
 * messages that set a colour and query a range. Such a query moves the selection, so tests that go
 * on editing place the caret again first. Other tests cover extreme and invalid input and
 * page-by-page output, and the last one compares the control with a per-character colour model
 * over random edits.
 */
#include "EditTestSupport.h"

#include "platform/win/GdiBlt.h"
#include "platform/win/RichEdit.h"

namespace {

class RichEditTest : public EditTest {
protected:
    // Creates the control as a child of parent_ and gives it the focus so that typed keys reach
    // it. Codes is cleared last, after pending messages are pumped, so that what creation and
    // focus recorded does not count in the test.
    HWND MakeRich(const Char* text = u"", DWORD style = ES_MULTILINE | ES_AUTOVSCROLL, int width = 300, int height = 200) {
        edit_ = CreateWindowEx(0, u"richedit20w", text, WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, parent_,
                               reinterpret_cast<HMENU>(NativeUInt(EditId)), nullptr, nullptr);
        SetFocus(edit_);
        Pump();
        Codes.clear();
        return edit_;
    }
    void SelectionColor(COLORREF color) {
        CHARFORMAT2W cf;
        // The mask limits the change to the colour, leaving face, size and effects alone. With an
        // empty selection the colour applies to the text typed next at the caret.
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = color;
        EXPECT_TRUE(SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
    }
    // Selects start to end and reads its format. The returned mask has a bit set for an attribute
    // that is uniform over the range, so a caller should check the bit before relying on the
    // matching field. The selection stays on the range afterwards.
    CHARFORMAT2W FormatOf(int start, int end, DWORD& mask) {
        CHARRANGE r{start, end};
        SendMessage(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W cf;
        mask = static_cast<DWORD>(SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
        return cf;
    }
};

TEST_F(RichEditTest, TypedTextTakesTheFormatSetAtTheCaret) {
    MakeRich();
    SelectionColor(RGB(255, 0, 0));
    Play("red ");
    SelectionColor(RGB(0, 0, 255));
    Play("blue");
    DWORD mask = 0;
    CHARFORMAT2W red = FormatOf(0, 3, mask);
    EXPECT_TRUE(mask & CFM_COLOR);
    EXPECT_EQ(red.crTextColor, RGB(255, 0, 0));
    CHARFORMAT2W blue = FormatOf(4, 8, mask);
    EXPECT_EQ(blue.crTextColor, RGB(0, 0, 255));
    // Characters 2 to 6 take in the end of "red " and the start of "blue", so the colour bit drops
    // out while the shared face keeps its bit.
    FormatOf(2, 6, mask);
    EXPECT_FALSE(mask & CFM_COLOR) << "a selection over both colours has no single colour";
    EXPECT_TRUE(mask & CFM_FACE);
    // Formatting a selection, then undoing it with the text.
    CHARFORMAT2W bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    // A range of 0 to -1 selects the whole text.
    CHARRANGE all{0, -1};
    SendMessage(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
    CHARFORMAT2W check = FormatOf(0, 8, mask);
    EXPECT_TRUE(mask & CFM_BOLD);
    EXPECT_TRUE(check.dwEffects & CFE_BOLD);
    // Bold was applied through its own mask bit, so the two colours underneath must still differ.
    EXPECT_FALSE(mask & CFM_COLOR);
    // FormatOf left the whole text selected, and a backspace would delete all of it. The caret
    // goes to the end first.
    SendMessage(edit_, EM_SETSEL, 8, 8);
    // One undo brings back both deleted characters, and they must return with their blue colour.
    Play("<BS><BS><C-z>");
    EXPECT_EQ(Text(), u"red blue");
    CHARFORMAT2W back = FormatOf(4, 8, mask);
    EXPECT_EQ(back.crTextColor, RGB(0, 0, 255));
}

TEST_F(RichEditTest, ChangesAreReportedOnlyWhenTheEventMaskAsks) {
    MakeRich();
    Play("ab");
    EXPECT_EQ(Count(EN_CHANGE), 0);
    // The message returns the previous mask, which is 0 for a new control; that is why typing "ab"
    // sent no EN_CHANGE.
    EXPECT_EQ(SendMessage(edit_, EM_SETEVENTMASK, 0, ENM_CHANGE), 0);
    EXPECT_EQ(SendMessage(edit_, EM_GETEVENTMASK, 0, 0), ENM_CHANGE);
    Play("c");
    EXPECT_EQ(Count(EN_CHANGE), 1);
    EXPECT_EQ(Text(), u"abc");
    // Filled with values that differ from the expected 3 and 3, so the check fails if the message
    // writes nothing.
    CHARRANGE r{-1, 0};
    SendMessage(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.cpMin, 3);
    EXPECT_EQ(r.cpMax, 3);
}

TEST_F(RichEditTest, DefaultFormatAndFontFollowTheTextThatUsesThem) {
    MakeRich(u"plain");
    LOGFONT lf;
    lf.lfHeight = -16;
    std::u16string face = u"Liberation Serif";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    CHARFORMAT2W def;
    SendMessage(edit_, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&def));
    EXPECT_EQ(String(def.szFaceName), u"Liberation Serif");
    // A height of -16 means 16 pixels. At 96 dpi a pixel is 1440 / 96 = 15 twips, so the format
    // reports 240 twips, or 12 points.
    EXPECT_EQ(def.yHeight, 16 * 15);
    DWORD mask = 0;
    // The text was given no format of its own, so it must show the new default face.
    CHARFORMAT2W text = FormatOf(0, 5, mask);
    EXPECT_EQ(String(text.szFaceName), u"Liberation Serif");
    DeleteObject(font);
}

// Character heights at the ends of an int, from a format or from a font, are kept at the
// largest size a rich edit takes (1638 points) and the text is still laid out and painted.
TEST_F(RichEditTest, CharacterHeightsAtTheEndsOfAnIntStayWithinTheLargestSize) {
    // Heights are in twips, 20 to a point, so the limit is 32760.
    constexpr LONG largest = 1638 * 20;
    MakeRich(u"abc");
    for (LONG height : {LONG(INT_MAX), LONG(INT_MIN)}) {
        SCOPED_TRACE(height);
        SendMessage(edit_, EM_SETSEL, 0, 3);
        CHARFORMAT2W cf;
        cf.dwMask = CFM_SIZE;
        cf.yHeight = height;
        EXPECT_TRUE(SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
        InvalidateRect(edit_, nullptr, TRUE);
        // Forces the paint to happen now, while the extreme height is in effect, so drawing is
        // exercised in each pass.
        UpdateWindow(edit_);
        DWORD mask = 0;
        const CHARFORMAT2W read = FormatOf(0, 3, mask);
        EXPECT_TRUE(mask & CFM_SIZE);
        EXPECT_GE(read.yHeight, 1);
        EXPECT_LE(read.yHeight, largest);
    }
    LOGFONT lf;
    // INT_MIN is the hard case because its magnitude does not fit in an int, so plainly negating
    // it would overflow. The result must be exactly the limit.
    lf.lfHeight = INT_MIN;
    const std::u16string face = u"Liberation Serif";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    CHARFORMAT2W def;
    SendMessage(edit_, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&def));
    EXPECT_EQ(def.yHeight, largest);
    DeleteObject(font);
}

TEST_F(RichEditTest, BadFormatsAndRangesAreRefused) {
    MakeRich(u"abc");
    CHARFORMAT2W small;
    // A size smaller than the structure marks the format as invalid, so the message returns 0.
    small.cbSize = 8;
    small.dwMask = CFM_COLOR;
    EXPECT_EQ(SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&small)), 0);
    EXPECT_EQ(SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, 0), 0);
    EXPECT_EQ(SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, 0), 0);
    // Ends outside the text are clamped and not refused: -7 becomes 0 and 1000 becomes 3, the
    // length of "abc".
    CHARRANGE wild{-7, 1000};
    SendMessage(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&wild));
    CHARRANGE r;
    SendMessage(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.cpMin, 0);
    EXPECT_EQ(r.cpMax, 3);
    EXPECT_EQ(SendMessage(edit_, EM_EXSETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(edit_, EM_FORMATRANGE, 1, 0), 0);
    FORMATRANGE noDC;
    EXPECT_EQ(SendMessage(edit_, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&noDC)), 0);
}

TEST_F(RichEditTest, FormatRangeFillsPagesAndAnswersWhereTheNextStarts) {
    String text;
    // Each line is 12 characters of text, one letter and a two-character break, 15 in all, so the
    // 40 lines make 600 characters. The letter starts again at A after Z.
    for (int i = 0; i < 40; ++i) text += u"line number " + String(1, static_cast<Char>(u'A' + i % 26)) + u"\r\n";
    MakeRich(text.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP page = CreateCompatibleBitmap(dc, 400, 200);
    SelectObject(dc, page);
    int lh = 0;
    {
        CHARFORMAT2W def;
        SendMessage(edit_, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&def));
        lh = def.yHeight;  // twips; lines are a little taller than the size
    }
    ASSERT_GT(lh, 0);
    FORMATRANGE fr;
    fr.hdc = fr.hdcTarget = dc;
    fr.rc = Rect(0, 0, 400 * 15, 200 * 15);  // the whole bitmap, in twips at 96 dpi
    fr.rcPage = fr.rc;
    // From the first character to the end of the text; the control stops where the page is full
    // and returns the index of the first character that did not fit.
    fr.chrg = {0, -1};
    LRESULT next = SendMessage(edit_, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&fr));
    // Whole lines only: the next page starts at a line's start.
    EXPECT_GT(next, 0);
    EXPECT_LT(next, static_cast<LRESULT>(text.size()));
    EXPECT_EQ(next % 15, 0) << "each line is 15 characters with its break";
    EXPECT_LE(fr.rc.Bottom, 200 * 15);
    // Measuring without drawing gives the same break.
    fr.rc = Rect(0, 0, 400 * 15, 200 * 15);
    // The call reports the used area in rc, so the full page is set again before each call. A
    // wParam of 0 measures without drawing.
    EXPECT_EQ(SendMessage(edit_, EM_FORMATRANGE, 0, reinterpret_cast<LPARAM>(&fr)), next);
    // The rest, page by page, until everything is placed.
    int pages = 1;
    // The page limit, together with the check that the index advances, keeps a control that makes
    // no progress from looping forever.
    while (next < static_cast<LRESULT>(text.size()) && pages < 20) {
        fr.rc = Rect(0, 0, 400 * 15, 200 * 15);
        fr.chrg = {static_cast<LONG>(next), -1};
        LRESULT after = SendMessage(edit_, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&fr));
        ASSERT_GT(after, next);
        next = after;
        ++pages;
    }
    EXPECT_EQ(next, static_cast<LRESULT>(text.size()));
    EXPECT_GT(pages, 2);
    // The bitmap is still selected into dc, so the device context goes first; otherwise the bitmap
    // could not be deleted.
    DeleteDC(dc);
    DeleteObject(page);
}

TEST_F(RichEditTest, FormatRunsFollowInsertionsDeletionsAndFormattingLikeAPerCharacterModel) {
    MakeRich();
    SetFocus(parent_);  // no caret to place after every selection: the test reads many
    std::vector<COLORREF> model;  // the colour of every character
    unsigned seed = 4242;
    // A small generator with a fixed seed, relying on unsigned wraparound, so each run repeats the
    // same edits. It returns 0 to n - 1 from the upper bits, and n must not be 0.
    auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 220)};
    // Selecting a single character guarantees one uniform colour, so the mask need not be checked.
    auto colourAt = [&](int i) {
        CHARRANGE r{i, i + 1};
        SendMessage(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W cf;
        SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf.crTextColor;
    };
    for (int step = 0; step < 200; ++step) {
        auto length = static_cast<unsigned>(model.size());
        unsigned action = next(3);
        CHARFORMAT2W cf;
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = colours[next(3)];
        // Empty text forces an insertion, because the other branches call next(length), which
        // would divide by zero.
        if (action == 0 || length == 0) {
            // Drawing from length + 1 values lets the insertion point be the very end of the text.
            unsigned at = next(length + 1), count = 1 + next(4);
            SendMessage(edit_, EM_SETSEL, at, static_cast<LPARAM>(at));
            // The colour is set at the empty selection, so the text inserted next takes it and not
            // that of its neighbours. The model records the same colour for each new character.
            SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
            String piece(count, u'a' + static_cast<Char>(step % 26));
            SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(piece.c_str()));
            model.insert(model.begin() + at, count, cf.crTextColor);
        } else if (action == 1) {
            // Picks 1 to 5 characters, clipped to the text: with length 6, from 4 and a draw of 3,
            // to is min(6, 8) = 6.
            unsigned from = next(length), to = std::min(length, from + 1 + next(5));
            SendMessage(edit_, EM_SETSEL, from, static_cast<LPARAM>(to));
            SendMessage(edit_, WM_CLEAR, 0, 0);
            model.erase(model.begin() + from, model.begin() + to);
        } else {
            unsigned from = next(length), to = std::min(length, from + 1 + next(6));
            SendMessage(edit_, EM_SETSEL, from, static_cast<LPARAM>(to));
            SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
            std::fill(model.begin() + from, model.begin() + to, cf.crTextColor);
        }
        // Lengths are compared first, so the loop below reads characters that exist in both the
        // control and the model. That loop moves the selection, which is harmless because each
        // branch sets its own.
        ASSERT_EQ(GetWindowTextLength(edit_), static_cast<int>(model.size())) << "step " << step;
        for (int i = 0; i < static_cast<int>(model.size()); ++i)
            ASSERT_EQ(colourAt(i), model[static_cast<std::size_t>(i)]) << "step " << step << ", character " << i;
    }
}

}  // namespace
