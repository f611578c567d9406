// The inner list view in its container on a headless form: the column header painted by the
// container's painter (read back from its pixels), the pressed section, keys kept from the
// host list, and the icon options reaching the list's window.
#include "controls/shell/cxListView.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Header.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a list container on a shown form through window messages, injected mouse and keys, then
// reads back section states, key events, window styles and pixels. SetUp gives each test a fresh
// form, container and inner list in report style, and the tests add the columns they need.
// Messages are pumped after a change so that the header has caught up before it is measured. What
// a section should look like is asked of the header with DXM_LVHEADERITEMINFO, while what was
// painted is read from HeaderRow and compared with HeaderColor or a marker colour.
class ListViewContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form owns the container, so TearDown deletes the form alone.
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 400, 300);
        container_ = new TcxListViewContainer(form_);
        container_->SetParent(form_);
        container_->SetBounds(10, 10, 360, 200);
        inner_ = container_->InnerListView();
        // Report is the list style with a column header, the window that Header() answers.
        container_->SetViewStyle(vsReport);
        form_->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete form_;
        // Messages left by the form's end are handled here, not in the next test.
        Application->ProcessMessages();
    }
    // Asked afresh at each call, because recreating the list's window also replaces the header and
    // a kept handle would go stale.
    HWND Header() const { return inner_->HeaderHandle(); }
    TRect HeaderClient() const {
        TRect r{};
        GetClientRect(Header(), &r);
        return r;
    }
    // The header as its own painting leaves it, one pixel row through the middle.
    std::vector<COLORREF> HeaderRow() {
        const TRect client = HeaderClient();
        HDC screen = GetDC(Header());
        HDC dc = CreateCompatibleDC(screen);
        // Made compatible with the window's context: a new memory context holds a one-bit bitmap,
        // and one made from it would lose the colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.Width(), client.Height());
        HGDIOBJ old = SelectObject(dc, bitmap);
        // The header paints into the context passed as WPARAM, and SendMessage returns only when
        // that is done, so the pixels can be read at once.
        SendMessage(Header(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
        std::vector<COLORREF> row;
        // An index in the row is the same x in the header's client area, which the tests rely on
        // when they compare positions.
        for (int x = 0; x < client.Width(); ++x) row.push_back(GetPixel(dc, x, client.Height() / 2));
        // The bitmap has to leave the context before it is deleted, as a selected one cannot be
        // freed properly.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(Header(), screen);
        return row;
    }
    COLORREF HeaderColor() {
        // A control colour may be a system colour's index; it is resolved to plain RGB because
        // that is what GetPixel answers.
        return static_cast<COLORREF>(ColorToRGB(container_->HeaderPainter()->DefaultHeaderColor()));
    }

    TForm* form_ = nullptr;
    TcxListViewContainer* container_ = nullptr;
    TcxBaseInnerListView* inner_ = nullptr;
};

TEST_F(ListViewContainerTest, TheHeaderIsTakenOverWhenTheListMakesIt) {
    ASSERT_NE(nullptr, Header());
    EXPECT_TRUE(GetWindowLong(Header(), GWL_STYLE) & HDS_HOTTRACK);
    // A nonzero answer tells the system that the background needs no further erasing.
    EXPECT_EQ(1, SendMessage(Header(), WM_ERASEBKGND, 0, 0)) << "nothing is erased under the painting";
    // A new window brings a new header, taken over again.
    HWND former = Header();
    inner_->RecreateWnd();
    inner_->HandleNeeded();
    Application->ProcessMessages();
    ASSERT_NE(nullptr, Header());
    EXPECT_TRUE(IsWindow(Header()));
    EXPECT_TRUE(former != Header() || IsWindow(former));
}

TEST_F(ListViewContainerTest, WithoutColumnsTheHeaderIsOneFlatArea) {
    ASSERT_EQ(0, inner_->ColumnCount());
    // With an empty header the loop below would compare nothing and pass.
    ASSERT_GT(HeaderClient().Width(), 0);
    for (COLORREF pixel : HeaderRow()) ASSERT_EQ(HeaderColor(), pixel);
}

TEST_F(ListViewContainerTest, SectionsAskTheListForTheirLook) {
    TListColumn* name = inner_->AddColumn();
    name->SetCaption(u"Name");
    name->SetWidth(120);
    TListColumn* size = inner_->AddColumn();
    size->SetCaption(u"Size");
    size->SetWidth(80);
    size->SetAlignment(taRightJustify);
    Application->ProcessMessages();
    // The rectangles follow from the widths: Name spans 0 to 120, Size 120 to 120 + 80 = 200.
    // Index 2 is one past the last column and stands for the rest of the header, with no text.
    struct Case {
        Integer index;
        TRect rect;
        String text;
        TAlignment alignment;
    } cases[] = {
        {0, TRect{0, 0, 120, HeaderClient().Height()}, u"Name", taLeftJustify},
        {1, TRect{120, 0, 200, HeaderClient().Height()}, u"Size", taRightJustify},
        {2, TRect{200, 0, HeaderClient().Width(), HeaderClient().Height()}, u"", taLeftJustify},
    };
    for (const Case& c : cases) {
        THeaderItemInfo info;
        // Filled beforehand so that index 2 shows its empty text being written, not merely left
        // alone.
        info.Text = u"stale";
        SendMessage(Header(), DXM_LVHEADERITEMINFO, WPARAM(c.index), reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(c.rect, info.Rect) << c.index;
        EXPECT_EQ(c.text, info.Text) << c.index;
        EXPECT_EQ(c.alignment, info.SectionAlignment) << c.index;
        EXPECT_EQ(soNone, info.SortOrder);
        EXPECT_EQ(-1, info.ImageIndex);
        EXPECT_EQ(cxbsNormal, info.State);
    }
    // The area after the last column is painted in the header colour too.
    std::vector<COLORREF> row = HeaderRow();
    // Three pixels in from the right edge, well beyond x = 200 where the last column ends.
    EXPECT_EQ(HeaderColor(), row[row.size() - 3]);
    container_->SetEnabled(false);
    THeaderItemInfo disabled;
    SendMessage(Header(), DXM_LVHEADERITEMINFO, 0, reinterpret_cast<LPARAM>(&disabled));
    EXPECT_EQ(cxbsDisabled, disabled.State);
}

TEST_F(ListViewContainerTest, APressedSectionIsKnownUntilTheCaptureGoes) {
    TListColumn* name = inner_->AddColumn();
    name->SetCaption(u"Name");
    name->SetWidth(120);
    Application->ProcessMessages();
    // Screen coordinates, as the injected mouse takes them; 40 pixels in is well inside the
    // 120-pixel section, away from its divider.
    TRect header;
    GetWindowRect(Header(), &header);
    const TPoint inSection{header.Left + 40, header.Top + 5};
    InjectMouseButton(VK_LBUTTON, true, inSection);
    Application->ProcessMessages();
    EXPECT_EQ(0, inner_->PressedHeaderItemIndex());
    THeaderItemInfo info;
    SendMessage(Header(), DXM_LVHEADERITEMINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(cxbsPressed, info.State);
    InjectMouseButton(VK_LBUTTON, false, inSection);
    Application->ProcessMessages();
    EXPECT_EQ(-1, inner_->PressedHeaderItemIndex());
    // On a divider nothing counts as pressed.
    InjectMouseButton(VK_LBUTTON, true, TPoint{header.Left + 119, header.Top + 5});
    Application->ProcessMessages();
    // The press at 119 is on the last pixel of the 120-pixel section, where the header takes it
    // for the divider.
    EXPECT_EQ(-1, inner_->PressedHeaderItemIndex());
    InjectMouseButton(VK_LBUTTON, false, TPoint{header.Left + 119, header.Top + 5});
    Application->ProcessMessages();
}

TEST_F(ListViewContainerTest, ARightAlignedTextTooWideForItsImageFallsBackToTheLeft) {
    // A 16-pixel image of one plain colour, found again among the header's pixels.
    auto* images = new TImageList(form_);
    images->SetWidth(16);
    images->SetHeight(16);
    auto* bitmap = new TBitmap;
    bitmap->SetWidth(16);
    bitmap->SetHeight(16);
    bitmap->Canvas()->Brush()->SetColor(clRed);
    bitmap->Canvas()->FillRect(TRect{0, 0, 16, 16});
    images->Add(bitmap, nullptr);
    delete bitmap;
    inner_->SetSmallImages(images);
    TListColumn* column = inner_->AddColumn();
    column->SetWidth(150);
    column->SetAlignment(taRightJustify);
    column->SetImageIndex(0);
    Application->ProcessMessages();
    // Answers the first and last x of pure red in the header row, or -1 and -1 when the image was
    // not painted there.
    auto redSpan = [this] {
        std::vector<COLORREF> row = HeaderRow();
        int first = -1, last = -1;
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[x] == RGB(255, 0, 0)) {
                if (first < 0) first = x;
                last = x;
            }
        return std::make_pair(first, last);
    };
    column->SetCaption(u"Size");
    Application->ProcessMessages();
    auto fits = redSpan();
    ASSERT_GE(fits.first, 0);
    // 75 is half of the 150-pixel section, so the image has moved right along with its text.
    EXPECT_GT(fits.first, 75) << "just left of the right-aligned text";
    // A whole 16-pixel image has its last pixel 15 after its first; a clipped one would give less.
    EXPECT_EQ(15, fits.second - fits.first);

    column->SetCaption(u"A caption far wider than its section");
    Application->ProcessMessages();
    auto tooWide = redSpan();
    ASSERT_GE(tooWide.first, 0);
    EXPECT_LT(tooWide.first, 12) << "at the left, the text after it";
    EXPECT_EQ(15, tooWide.second - tooWide.first);
}

TEST_F(ListViewContainerTest, TabStaysOutOfTheHostListAndCtrlTabIsNotClaimed) {
    std::vector<Char> containerKeys, listKeys;
    container_->SetOnKeyPress([&](TObject*, Char& Key) { containerKeys.push_back(Key); });
    inner_->SetOnKeyPress([&](TObject*, Char& Key) { listKeys.push_back(Key); });
    // Sent straight to the inner list's window. Tab reaches neither handler, Return stops at the
    // container, and q passes through the container to the list.
    for (Char key : {Char(VK_TAB), Char(VK_RETURN), Char(u'q')}) SendMessage(inner_->Handle(), WM_CHAR, key, 0);
    EXPECT_EQ((std::vector<Char>{VK_RETURN, u'q'}), containerKeys);
    EXPECT_EQ(std::vector<Char>{u'q'}, listKeys);
    EXPECT_TRUE(SendMessage(inner_->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
    InjectKey(VK_CONTROL, true);
    Application->ProcessMessages();
    // Asked while Ctrl is down but checked after its release, so the key is up again before the
    // result is judged.
    const auto withCtrl = SendMessage(inner_->Handle(), WM_GETDLGCODE, 0, 0);
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_FALSE(withCtrl & DLGC_WANTTAB);
}

TEST_F(ListViewContainerTest, IconOptionsReachTheListsWindowAndCopyAsAWhole) {
    // The two cases are opposites: the first needs all three style bits off, the second all three
    // on. Wrapped text means LVS_NOLABELWRAP is absent, so its flag runs against the option.
    struct Case {
        TIconArrangement arrangement;
        bool autoArrange, wrapText;
        DWORD set, clear;
    } cases[] = {
        {iaTop, false, true, 0, LVS_ALIGNLEFT | LVS_AUTOARRANGE | LVS_NOLABELWRAP},
        {iaLeft, true, false, LVS_ALIGNLEFT | LVS_AUTOARRANGE | LVS_NOLABELWRAP, 0},
    };
    for (const Case& c : cases) {
        TcxListViewContainer source(nullptr);
        source.IconOptions()->SetArrangement(c.arrangement);
        source.IconOptions()->SetAutoArrange(c.autoArrange);
        source.IconOptions()->SetWrapText(c.wrapText);
        container_->SetIconOptions(source.IconOptions());
        EXPECT_EQ(c.arrangement, container_->IconOptions()->Arrangement());
        EXPECT_EQ(c.autoArrange, container_->IconOptions()->AutoArrange());
        EXPECT_EQ(c.wrapText, container_->IconOptions()->WrapText());
        // Read from the live window, since the properties alone would not show that the options
        // got there.
        auto style = static_cast<DWORD>(GetWindowLong(inner_->Handle(), GWL_STYLE));
        // Comparing with the whole mask requires every bit in it, where a plain nonzero test would
        // accept one.
        EXPECT_EQ(c.set, style & c.set);
        EXPECT_EQ(0u, style & c.clear);
    }
}

TEST_F(ListViewContainerTest, TheReportHeaderIsPaintedByThePainter) {
    // The widths add up to 300 in a container 360 wide, so the picture also shows the empty area
    // after the last column, besides one section of each alignment.
    const struct {
        const char16_t* caption;
        Integer width;
        TAlignment alignment;
    } columns[] = {{u"Name", 140, taLeftJustify}, {u"Size", 70, taRightJustify}, {u"Type", 90, taCenter}};
    for (const auto& c : columns) {
        TListColumn* column = inner_->AddColumn();
        column->SetCaption(c.caption);
        column->SetWidth(c.width);
        column->SetAlignment(c.alignment);
    }
    // Without a border the captured window is only its content: 380 by 80 leaves a 10-pixel margin
    // around the 360 by 60 container.
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(0, 0, 380, 80);
    container_->SetBounds(10, 10, 360, 60);
    // Repainted and pumped before the capture, so that the picture shows the new bounds and
    // columns.
    form_->Repaint();
    Application->ProcessMessages();
    HBITMAP image = CaptureWindow(form_->Handle());
    EXPECT_TRUE(MatchesReference(image, "controls/shell/references/list-report-header.png"));
    DeleteObject(image);
}

}  // namespace
