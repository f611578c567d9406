/*
 * Drives a header control with messages, as a mouse or a program would, and checks its sections,
 * its answers and what it tells its parent. The fixture makes a parent window whose Handler
 * records header notifications in notices_ and refuses those listed in vetoes_. Header then
 * creates the control with sections of given widths. Tests read state back through messages, and
 * clear notices_ between steps where they compare the exact sequence.
 */
#include "platform/win/Header.h"

#include "platform/win/SysColors.h"
#include "platform/win/Windows.h"
#include "tests/platform/win/GdiTestSupport.h"
#include "tests/platform/win/WindowsTestSupport.h"

#include <map>

namespace {

struct TNotice {
    UINT code;
    int item;
    int width;  // of the item data given, -1 without
};

class HeaderTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        parent_ = Top(0, 0, 400, 100);
        Handler = [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT& result) {
            if (m != WM_NOTIFY) return false;
            auto* nm = reinterpret_cast<NMHEADERW*>(l);
            // pitem may be null, and cxy means something only when the mask has HDI_WIDTH, so both
            // are tested before the width is read.
            notices_.push_back({nm->hdr.code, nm->iItem, nm->pitem && (nm->pitem->mask & HDI_WIDTH) ? nm->pitem->cxy : -1});
            // Only the presence of a code counts, not its bool: an entry set to false would still
            // veto. Erase the entry or clear the map to lift a veto.
            result = vetoes_.count(nm->hdr.code) ? TRUE : FALSE;
            return true;
        };
    }
    HWND Header(DWORD style, std::initializer_list<int> widths) {
        HWND h = CreateWindowEx(0, u"sysheader32", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 400, 20, parent_,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
        int i = 0;
        for (int w : widths) {
            HDITEMW item;
            item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
            item.cxy = w;
            // The item just points at this string, which lives long enough because SendMessage
            // returns before it is destroyed. The single digit suits up to ten sections.
            String text = u"Col" + String(1, static_cast<Char>(u'0' + i));
            item.pszText = text.data();
            item.fmt = HDF_STRING;
            SendMessage(h, HDM_INSERTITEMW, i++, reinterpret_cast<LPARAM>(&item));
        }
        return h;
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (auto& n : notices_) out.push_back(n.code);
        return out;
    }
    static int Width(HWND h, int i) {
        HDITEMW item;
        item.mask = HDI_WIDTH;
        SendMessage(h, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        return item.cxy;
    }
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

    HWND parent_ = nullptr;
    std::vector<TNotice> notices_;
    std::map<UINT, bool> vetoes_;
};

TEST_F(HeaderTest, HitTestsFindSectionsDividersAndOpenDividers) {
    // Sections 0..99, 100..159, a hidden one at 160, then 160..239.
    HWND h = Header(0, {100, 60, 0, 80});
    // A divider can be grabbed from both sides: the edge at 100 answers at 99 and at 103. Past the
    // edge at 160 the hidden section 2 wins, so 162 opens it, while 158 still belongs to section
    // 1.
    struct TCase {
        int x, y;
        UINT flags;
        int item;
    } cases[] = {
        {50, 5, HHT_ONHEADER, 0},
        {99, 5, HHT_ONDIVIDER, 0},
        {103, 5, HHT_ONDIVIDER, 0},
        {130, 5, HHT_ONHEADER, 1},
        {158, 5, HHT_ONDIVIDER, 1},
        {162, 5, HHT_ONDIVOPEN, 2},  // right of a zero-width section: its divider opens it
        {200, 5, HHT_ONHEADER, 3},
        {300, 5, HHT_NOWHERE, -1},
        {-5, 5, HHT_TOLEFT, -1},
        {50, 30, HHT_BELOW, -1},
    };
    for (auto& c : cases) {
        HDHITTESTINFO info;
        info.pt = {c.x, c.y};
        EXPECT_EQ(c.item, SendMessage(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))) << c.x;
        EXPECT_EQ(c.flags, info.flags) << c.x;
    }
    TRect r;
    ASSERT_TRUE(SendMessage(h, HDM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(Rect(160, 0, 240, 20), r);
    EXPECT_FALSE(SendMessage(h, HDM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r)));
}

TEST_F(HeaderTest, DraggingADividerTracksThenSetsTheWidth) {
    HWND h = Header(0, {100, 60});
    // The edge is at 100 and the grab at 101, so one pixel is taken off each later position: 131
    // gives 130 and 141 gives 140.
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, At(101, 5));
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, At(131, 5));
    EXPECT_EQ(100, Width(h, 0));  // not live without HDS_FULLDRAG
    SendMessage(h, WM_LBUTTONUP, 0, At(141, 5));
    EXPECT_EQ(140, Width(h, 0));
    std::vector<UINT> expected = {HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW};
    EXPECT_EQ(expected, Codes());
    EXPECT_EQ(100, notices_[0].width);
    EXPECT_EQ(130, notices_[1].width);  // the grab offset of one pixel is kept
    EXPECT_EQ(140, notices_[4].width);
    EXPECT_EQ(nullptr, GetCapture());

    // Dragging left of the section's start gives width 0, never negative.
    notices_.clear();
    // The edge now stands at 140. No move comes between press and release, so the release alone
    // has to set the width.
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, At(140, 5));
    SendMessage(h, WM_LBUTTONUP, 0, At(-50, 5));
    EXPECT_EQ(0, Width(h, 0));
}

TEST_F(HeaderTest, FullDragResizesLiveAndVetoesStopTheChange) {
    HWND h = Header(HDS_FULLDRAG, {100, 60});
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 5));
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, At(120, 5));
    EXPECT_EQ(120, Width(h, 0));
    SendMessage(h, WM_LBUTTONUP, 0, At(120, 5));

    notices_.clear();
    // A refused start means no tracking at all: the move and the release after it send nothing and
    // change nothing.
    vetoes_[HDN_BEGINTRACKW] = true;
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, At(120, 5));
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, At(150, 5));
    SendMessage(h, WM_LBUTTONUP, 0, At(150, 5));
    EXPECT_EQ(std::vector<UINT>{HDN_BEGINTRACKW}, Codes());
    EXPECT_EQ(120, Width(h, 0));

    vetoes_.clear();
    // This veto also covers a width set by message, so HDM_SETITEMW reports failure and the width
    // stays 120.
    vetoes_[HDN_ITEMCHANGINGW] = true;
    HDITEMW item;
    item.mask = HDI_WIDTH;
    item.cxy = 10;
    EXPECT_FALSE(SendMessage(h, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(120, Width(h, 0));
}

TEST_F(HeaderTest, ButtonsReportAClickOnlyWhenReleasedOverTheSameSection) {
    HWND h = Header(HDS_BUTTONS, {100, 60});
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, At(30, 5));
    SendMessage(h, WM_LBUTTONUP, 0, At(40, 5));
    // Pressed on section 0 but released on section 1, so this second press adds no notice and the
    // count below stays at one.
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, At(30, 5));
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, At(130, 5));
    SendMessage(h, WM_LBUTTONUP, 0, At(130, 5));
    ASSERT_EQ(1u, notices_.size());
    EXPECT_EQ(HDN_ITEMCLICKW, notices_[0].code);
    EXPECT_EQ(0, notices_[0].item);
    SendMessage(h, WM_LBUTTONDBLCLK, MK_LBUTTON, At(160, 5));
    EXPECT_EQ(HDN_DIVIDERDBLCLICKW, notices_.back().code);
    EXPECT_EQ(1, notices_.back().item);
}

TEST_F(HeaderTest, OrderMapsDisplayPositionsToItemsAndFollowsInsertAndDelete) {
    HWND h = Header(0, {10, 20, 30});
    // Each entry names the item shown at that position, so item 2 comes first, then 0, then 1. An
    // array must hold each item once and match the item count, or it is refused.
    int order[3] = {2, 0, 1};
    ASSERT_TRUE(SendMessage(h, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(2, SendMessage(h, HDM_ORDERTOINDEX, 0, 0));
    EXPECT_EQ(-1, SendMessage(h, HDM_ORDERTOINDEX, 3, 0));
    TRect r;
    SendMessage(h, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(30, r.Left);  // after item 2's 30 pixels
    int bad[3] = {0, 0, 1};
    EXPECT_FALSE(SendMessage(h, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(bad)));
    EXPECT_FALSE(SendMessage(h, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));

    // Without item 2 the order closes up to 0, 1, so position 0 now shows item 0.
    SendMessage(h, HDM_DELETEITEM, 2, 0);
    EXPECT_EQ(0, SendMessage(h, HDM_ORDERTOINDEX, 0, 0));
    EXPECT_EQ(2, SendMessage(h, HDM_GETITEMCOUNT, 0, 0));
    EXPECT_FALSE(SendMessage(h, HDM_DELETEITEM, 2, 0));

    HDITEMW item;
    Char buffer[3];
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    // The size includes the terminating null, so "Col1" is cut to two characters.
    item.cchTextMax = 3;
    ASSERT_TRUE(SendMessage(h, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(String(u"Co"), String(buffer));  // cut to the buffer
}

TEST_F(HeaderTest, LayoutTakesTheHeaderRowFromTheTopAndPrintClientPaints) {
    HWND h = Header(0, {100});
    TRect area = Rect(0, 0, 400, 300);
    WINDOWPOS pos;
    HDLAYOUT layout{&area, &pos};
    ASSERT_TRUE(SendMessage(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_GT(pos.cy, 10);
    // The area started at 0, so its new top equals the height the header took.
    EXPECT_EQ(pos.cy, area.Top);
    EXPECT_EQ(400, pos.cx);

    // Blue marks whatever the control leaves unpainted.
    TTestSurface s(400, 20, TestColors::Blue);
    SendMessage(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(s.dc()), 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), s.At(50, 10) & 0xFFFFFF) << "face inside a section";
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), s.At(300, 10)) << "the empty area after the sections";
    EXPECT_NE(TestColors::Blue, s.At(99, 10));
}

}  // namespace
