/*
 * Drives the tree view control with window messages and checks its answers, the notifications its
 * parent gets and its painted picture. The fixture's parent window hands WM_NOTIFY to OnNotify,
 * which records notices in order and answers as the test chose through vetoes_. The helpers send
 * to tree_, so a test calls Tree first. Steps that compare notices clear the list beforehand, and
 * later steps often build on the tree that earlier ones left.
 */
#include "platform/win/TreeView.h"

#include "../../support/ReferenceImage.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Edit.h"
#include "platform/win/Font.h"
#include "platform/win/Windows.h"
#include "tests/platform/win/WindowsTestSupport.h"

#include <map>
#include <string>

namespace {

// What one notification said: its code, the action and the new (or only) item's text.
struct TNotice {
    UINT code;
    UINT action;
    // Kept as text, since a handle means nothing once its item is deleted. Empty stands for no
    // item, "?" for text the tree would not give, "(null)" for a label notice without text.
    std::string item;
    bool operator==(const TNotice&) const = default;
};

// Googletest prints a failing list with this. The code is shown signed because notification codes
// count down from zero: NM_CLICK reads as -2 instead of 4294967294.
std::ostream& operator<<(std::ostream& os, const TNotice& n) {
    return os << "{" << static_cast<int>(n.code) << ", " << n.action << ", " << n.item << "}";
}

class TreeViewTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        parent_ = Top(0, 0, 300, 300);
        // Returning false leaves a message to the usual treatment; returning true makes result the
        // answer the control sees, which is how a veto reaches it.
        Handler = [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT& result) {
            if (m != WM_NOTIFY) return false;
            result = OnNotify(reinterpret_cast<NMHDR*>(l));
            return true;
        };
    }
    // Display requests are answered at once and kept out of notices_, because the control may ask
    // whenever it needs a text or a child count. The other notifications are noted before the veto
    // is looked up, so a refused one still appears in the list.
    LRESULT OnNotify(NMHDR* hdr) {
        UINT code = hdr->code;
        if (code == TVN_GETDISPINFOW) {
            auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
            dispInfoAsked_.push_back(di->item.mask);
            if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = callbackChildren_;
            if (di->item.mask & TVIF_TEXT) {
                std::u16string text = u"Called back";
                // Copies 12 units for this text, its 11 characters and the terminator that Utf8
                // stops at; cchTextMax caps the count so the write stays inside the control's
                // buffer.
                std::copy_n(text.c_str(), std::min<std::size_t>(text.size() + 1, di->item.cchTextMax), di->item.pszText);
            }
            return 0;
        }
        if (code == TVN_BEGINLABELEDITW || code == TVN_ENDLABELEDITW) {
            auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
            notices_.push_back({code, 0, di->item.pszText ? Utf8(di->item.pszText) : "(null)"});
        } else if (code == TVN_SELCHANGINGW || code == TVN_SELCHANGEDW || code == TVN_ITEMEXPANDINGW ||
                   code == TVN_ITEMEXPANDEDW || code == TVN_BEGINDRAGW || code == TVN_BEGINRDRAGW) {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
            notices_.push_back({code, nm->action, TextOf(nm->itemNew.hItem)});
        } else if (code == TVN_DELETEITEMW) {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
            // The item going away is in itemOld. Its text is read here because the handle stops
            // working once the deletion is over.
            notices_.push_back({code, 0, TextOf(nm->itemOld.hItem)});
        } else if (code == NM_CLICK || code == NM_RCLICK || code == NM_DBLCLK) {
            notices_.push_back({code, 0, ""});
        }
        // Only the presence of the key counts, not the stored bool. TRUE refuses a change that is
        // about to happen, but for TVN_ENDLABELEDITW it accepts the new text.
        return vetoes_.count(code) ? TRUE : FALSE;
    }
    static std::string Utf8(const Char* s) {
        std::string out;
        for (; *s; ++s) out += static_cast<char>(*s);
        return out;
    }
    // Works for a null handle too, as when nothing is selected. The buffer takes labels of up to
    // 63 characters, and an item with callback text makes the tree ask OnNotify before this
    // returns.
    std::string TextOf(HTREEITEM item) {
        if (!item) return "";
        Char buffer[64];
        TVITEMW it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = 64;
        return SendMessage(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? Utf8(buffer) : "?";
    }
    HWND Tree(DWORD style, int height = 200) {
        tree_ = CreateWindowEx(0, u"systreeview32", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, height, parent_,
                               reinterpret_cast<HMENU>(3), nullptr, nullptr);
        return tree_;
    }
    // Appends by default. A children value of 1 claims children that need not exist; an item
    // inserted with 0 can still be expanded once others are inserted under it.
    HTREEITEM Insert(HTREEITEM parent, const Char* text, HTREEITEM after = TVI_LAST, int children = 0) {
        TVINSERTSTRUCTW in;
        in.hParent = parent;
        in.hInsertAfter = after;
        in.itemex.mask = TVIF_TEXT | TVIF_CHILDREN;
        in.itemex.pszText = const_cast<LPWSTR>(text);
        in.itemex.cChildren = children;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // The starting item is left null for codes that ask about the whole tree, such as TVGN_ROOT or
    // TVGN_CARET. Null comes back at the end of a row of siblings, which ends the loops.
    HTREEITEM Next(UINT code, HTREEITEM from = nullptr) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    }
    // TVM_GETITEMRECT takes the item's handle in the first bytes of the rectangle and then writes
    // the result over it; TRUE asks for the label alone. The item's parents must be expanded for
    // it to have a rectangle.
    TRect LabelRect(HTREEITEM item) {
        TRect r;
        *reinterpret_cast<HTREEITEM*>(&r) = item;
        SendMessage(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    UINT State(HTREEITEM item) { return static_cast<UINT>(SendMessage(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF)); }
    static LPARAM At(TPoint p) { return MAKELPARAM(p.X, p.Y); }

    HWND parent_ = nullptr, tree_ = nullptr;
    std::vector<TNotice> notices_;
    std::map<UINT, bool> vetoes_;
    std::vector<UINT> dispInfoAsked_;
    // What the parent says when asked for a child count; 0 makes a callback item behave as
    // childless.
    int callbackChildren_ = 1;
};

// The children become M, then A M, A M Z, A M N Z, and the sorted insert puts C between A and M.
// It finds its place among siblings that are already in order.
TEST_F(TreeViewTest, InsertPlacesItemsFirstLastSortedAndAfterASibling) {
    Tree(TVS_HASLINES);
    HTREEITEM root = Insert(TVI_ROOT, u"Root");
    HTREEITEM m = Insert(root, u"M");
    Insert(root, u"A", TVI_FIRST);
    Insert(root, u"Z");
    Insert(root, u"N", m);
    Insert(root, u"C", TVI_SORT);
    std::vector<std::string> order;
    for (HTREEITEM i = Next(TVGN_CHILD, root); i; i = Next(TVGN_NEXT, i)) order.push_back(TextOf(i));
    EXPECT_EQ((std::vector<std::string>{"A", "C", "M", "N", "Z"}), order);
    EXPECT_EQ(6, SendMessage(tree_, TVM_GETCOUNT, 0, 0));
    EXPECT_EQ(root, Next(TVGN_PARENT, m));
    EXPECT_EQ(root, Next(TVGN_ROOT));
    EXPECT_TRUE(notices_.empty());  // inserting tells nobody
    EXPECT_EQ(nullptr, Insert(reinterpret_cast<HTREEITEM>(NativeInt(0x7777)), u"orphan"));
}

TEST_F(TreeViewTest, MessagesGiveTheirNotificationsInOrderAndVetoesHold) {
    Tree(TVS_HASLINES | TVS_HASBUTTONS);
    HTREEITEM root = Insert(TVI_ROOT, u"Root");
    HTREEITEM a = Insert(root, u"A");
    HTREEITEM b = Insert(root, u"B");
    Insert(a, u"A1");
    Insert(a, u"A2");
    using N = std::vector<TNotice>;
    struct TStep {
        const char* name;
        std::function<LRESULT()> send;
        UINT veto;
        LRESULT result;
        N expected;
    } steps[] = {
        {"vetoed expand", [&] { return SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)); },
         TVN_ITEMEXPANDINGW, FALSE, N{{TVN_ITEMEXPANDINGW, TVE_EXPAND, "Root"}}},
        {"expand", [&] { return SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)); }, 0, TRUE,
         N{{TVN_ITEMEXPANDINGW, TVE_EXPAND, "Root"}, {TVN_ITEMEXPANDEDW, TVE_EXPAND, "Root"}}},
        {"select", [&] { return SendMessage(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)); }, 0, TRUE,
         N{{TVN_SELCHANGINGW, TVC_UNKNOWN, "B"}, {TVN_SELCHANGEDW, TVC_UNKNOWN, "B"}}},
        {"vetoed select", [&] { return SendMessage(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)); },
         TVN_SELCHANGINGW, FALSE, N{{TVN_SELCHANGINGW, TVC_UNKNOWN, "A"}}},
        {"expand a child without children", [&] { return SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b)); },
         0, FALSE, N{}},
        // The selection leaves a deleted item before it is reported, children go first.
        {"delete selected", [&] { return SendMessage(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)); }, 0, TRUE,
         N{{TVN_SELCHANGINGW, TVC_UNKNOWN, "A"}, {TVN_SELCHANGEDW, TVC_UNKNOWN, "A"}, {TVN_DELETEITEMW, 0, "B"}}},
        {"collapse around the selection", [&] { return SendMessage(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root)); },
         0, TRUE,
         N{{TVN_ITEMEXPANDINGW, TVE_COLLAPSE, "Root"}, {TVN_SELCHANGINGW, TVC_UNKNOWN, "Root"},
           {TVN_SELCHANGEDW, TVC_UNKNOWN, "Root"}, {TVN_ITEMEXPANDEDW, TVE_COLLAPSE, "Root"}}},
        {"delete a subtree", [&] { return SendMessage(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)); }, 0, TRUE,
         N{{TVN_DELETEITEMW, 0, "A1"}, {TVN_DELETEITEMW, 0, "A2"}, {TVN_DELETEITEMW, 0, "A"}}},
        {"stale handle", [&] { return SendMessage(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)); }, 0, FALSE, N{}},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.name);
        notices_.clear();
        vetoes_.clear();
        if (s.veto) vetoes_[s.veto] = true;
        EXPECT_EQ(s.result, s.send());
        EXPECT_EQ(s.expected, notices_);
    }
    // Five items went in; B went alone and A took A1 and A2 with it, leaving the root, which got
    // the selection when it was collapsed.
    EXPECT_EQ(root, Next(TVGN_CARET));
    EXPECT_EQ(1, SendMessage(tree_, TVM_GETCOUNT, 0, 0));
}

// Typed letters select by label: what is typed within a second is one text looked for from the
// selection on, a letter typed again and again steps through the rows starting with it, and a
// pause or a moving key starts a new text.
TEST_F(TreeViewTest, TypedLettersSelectTheRowWhoseLabelStartsWithThem) {
    UInt64 now = 1000;
    SetTickCountSource([&now] { return now; });
    Tree(0);
    for (const Char* text : {u"alpha", u"Beta", u"bravo", u"bridge", u"charlie"}) Insert(TVI_ROOT, text);
    auto type = [this, &now](const char* AText, UInt64 APause) {
        now += APause;
        for (const char* c = AText; *c; ++c) SendMessage(tree_, WM_CHAR, static_cast<WPARAM>(*c), 0);
        return TextOf(Next(TVGN_CARET));
    };
    const struct {
        const char* typed;
        UInt64 pause;
        const char* selected;
    } steps[] = {
        {"br", 0, "bravo"},        // case does not matter; "Beta" does not start with "br"
        {"i", 100, "bridge"},      // "bri" goes on from the selection
        {"b", 2000, "Beta"},       // after a pause: a new text, from the next row on, wrapping
        {"bb", 100, "bridge"},     // the same letter again steps on
        {"x", 2000, "bridge"},     // nothing matches: the selection stays
        {"\r", 2000, "bridge"},    // control characters are not looked for
    };
    // The "bb" row follows "b" by 100 ms, so the text is "bbb": a single repeated letter, which
    // steps from Beta to bravo and then to bridge instead of looking for a label starting with
    // "bbb".
    for (const auto& step : steps) EXPECT_EQ(step.selected, type(step.typed, step.pause)) << step.typed;
    // Only 100 ms after the carriage return: had that been taken into the text, "a" would not be
    // found on its own.
    now += 100;
    SendMessage(tree_, WM_CHAR, 'a', 0);
    EXPECT_EQ("alpha", TextOf(Next(TVGN_CARET)));
    // The clock stands still here, so without the Down key the text would go on as "ac" and find
    // nothing.
    SendMessage(tree_, WM_KEYDOWN, VK_DOWN, 0);  // a move ends the text: "c" is a new one
    SendMessage(tree_, WM_CHAR, 'c', 0);
    EXPECT_EQ("charlie", TextOf(Next(TVGN_CARET)));
    // The source refers to the local now, so it has to go before the test returns.
    SetTickCountSource(nullptr);
}

TEST_F(TreeViewTest, LabelEditsCommitWhenTheParentAgreesAndCancelWithEscape) {
    Tree(TVS_EDITLABELS);
    HTREEITEM item = Insert(TVI_ROOT, u"Old");
    struct TCase {
        const char* name;
        WORD key;
        bool parentAccepts;
        std::string endText, finalText;
    } cases[] = {
        {"commit", VK_RETURN, true, "New", "New"},
        {"refused commit", VK_RETURN, false, "New", "New"},
        {"cancel", VK_ESCAPE, true, "(null)", "New"},
    };
    // The refused commit keeps the text of the commit before it.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices_.clear();
        vetoes_.clear();
        if (c.parentAccepts) vetoes_[TVN_ENDLABELEDITW] = true;  // TRUE accepts the new text
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item)));
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(edit, reinterpret_cast<HWND>(SendMessage(tree_, TVM_GETEDITCONTROL, 0, 0)));
        EXPECT_EQ(tree_, GetParent(edit));
        SetWindowText(edit, u"New");
        // Return or Escape ends the edit inside this call: the notification is sent and the window
        // destroyed before it returns.
        SendMessage(edit, WM_KEYDOWN, c.key, 0);
        EXPECT_FALSE(IsWindow(edit));
        ASSERT_EQ(2u, notices_.size());
        EXPECT_EQ(TVN_BEGINLABELEDITW, notices_[0].code);
        EXPECT_EQ(TVN_ENDLABELEDITW, notices_[1].code);
        EXPECT_EQ(c.endText, notices_[1].item);
        EXPECT_EQ(c.finalText, TextOf(item));
    }
    // A veto of the start gives no edit window.
    vetoes_.clear();
    vetoes_[TVN_BEGINLABELEDITW] = true;
    EXPECT_EQ(0, SendMessage(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item)));
    EXPECT_EQ(0, SendMessage(tree_, TVM_GETEDITCONTROL, 0, 0));
}

TEST_F(TreeViewTest, MouseTogglesButtonsSelectsLabelsAndStartsDrags) {
    Tree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    HTREEITEM root = Insert(TVI_ROOT, u"Root");
    HTREEITEM child = Insert(root, u"Child");
    TVHITTESTINFO hit;
    int indent = static_cast<int>(SendMessage(tree_, TVM_GETINDENT, 0, 0));
    int height = static_cast<int>(SendMessage(tree_, TVM_GETITEMHEIGHT, 0, 0));
    // With lines at the root, a root item's button sits in the first indent column, so half the
    // indent and half the row height hit its middle.
    hit.pt = {indent / 2, height / 2};
    EXPECT_EQ(root, reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))));
    EXPECT_EQ(TVHT_ONITEMBUTTON, hit.flags);

    SendMessage(tree_, WM_LBUTTONDOWN, MK_LBUTTON, At(hit.pt));
    EXPECT_TRUE(State(root) & TVIS_EXPANDED);
    notices_.clear();
    // Taken only now, since the child has no rectangle until the root is expanded.
    TRect label = LabelRect(child);
    TPoint onChild{label.Left + 3, label.Top + 3};
    SendMessage(tree_, WM_LBUTTONDOWN, MK_LBUTTON, At(onChild));
    SendMessage(tree_, WM_LBUTTONUP, 0, At(onChild));
    EXPECT_EQ((std::vector<TNotice>{{TVN_SELCHANGINGW, TVC_BYMOUSE, "Child"},
                                    {TVN_SELCHANGEDW, TVC_BYMOUSE, "Child"},
                                    {NM_CLICK, 0, ""}}),
              notices_);

    notices_.clear();
    // The child is selected already, so this press reports no selection change and the list stays
    // empty until the drag.
    SendMessage(tree_, WM_LBUTTONDOWN, MK_LBUTTON, At(onChild));
    SendMessage(tree_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(onChild.X + 1, onChild.Y));
    EXPECT_TRUE(notices_.empty());  // within the drag threshold
    SendMessage(tree_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(onChild.X + 20, onChild.Y + 20));
    EXPECT_EQ((std::vector<TNotice>{{TVN_BEGINDRAGW, 0, "Child"}}), notices_);

    // With drag and drop disabled a long move is only a move.
    SetWindowLong(tree_, GWL_STYLE, GetWindowLong(tree_, GWL_STYLE) | TVS_DISABLEDRAGDROP);
    notices_.clear();
    SendMessage(tree_, WM_LBUTTONDOWN, MK_LBUTTON, At(onChild));
    SendMessage(tree_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(onChild.X + 20, onChild.Y + 20));
    EXPECT_TRUE(notices_.empty());
}

TEST_F(TreeViewTest, CallbacksAskTheParentForChildrenAndText) {
    Tree(TVS_HASBUTTONS);
    TVINSERTSTRUCTW in;
    in.hParent = TVI_ROOT;
    in.itemex.mask = TVIF_TEXT | TVIF_CHILDREN;
    in.itemex.pszText = LPSTR_TEXTCALLBACKW;
    in.itemex.cChildren = I_CHILDRENCALLBACK;
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    EXPECT_EQ("Called back", TextOf(item));
    callbackChildren_ = 0;
    // The count is asked for anew at each expand: 0 refuses it, and 1 a moment later allows it
    // although no child item was inserted.
    EXPECT_FALSE(SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)));
    callbackChildren_ = 1;
    EXPECT_TRUE(SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)));
    EXPECT_NE(std::find(dispInfoAsked_.begin(), dispInfoAsked_.end(), TVIF_CHILDREN | TVIF_HANDLE | TVIF_STATE | TVIF_PARAM),
              dispInfoAsked_.end());
}

TEST_F(TreeViewTest, EnsureVisibleExpandsParentsAndScrollsTheRowIn) {
    Tree(0, 60);
    int height = static_cast<int>(SendMessage(tree_, TVM_GETITEMHEIGHT, 0, 0));
    int visible = static_cast<int>(SendMessage(tree_, TVM_GETVISIBLECOUNT, 0, 0));
    // Only whole rows count: with rows of 16 pixels, say, 60 / 16 gives 3.
    EXPECT_EQ(60 / height, visible);
    HTREEITEM root = Insert(TVI_ROOT, u"Root");
    HTREEITEM last = nullptr;
    for (int i = 0; i < 20; ++i) last = Insert(root, u"Item");
    // The root is still collapsed here, so it has to be expanded before the row can be scrolled
    // to.
    SendMessage(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last));
    EXPECT_TRUE(State(root) & TVIS_EXPANDED);
    // TVGN_LASTVISIBLE means the last row of the expanded tree, whether or not it is on screen, so
    // the scrolling is proved by the count below.
    EXPECT_EQ(last, Next(TVGN_LASTVISIBLE));
    // The last row is now the bottom one on screen.
    HTREEITEM first = Next(TVGN_FIRSTVISIBLE);
    int shown = 0;
    // The walk runs past the bottom of the window to the end of the tree. It counts exactly one
    // windowful only if the last item is the bottom row.
    for (HTREEITEM i = first; i; i = Next(TVGN_NEXTVISIBLE, i)) ++shown;
    EXPECT_EQ(visible, shown);
}

TEST_F(TreeViewTest, TreeWithButtonsAndLinesMatchesTheReference) {
    LOGFONT lf;
    lf.lfHeight = -11;
    std::u16string face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT sans = CreateFontIndirect(&lf);
    Tree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 120);
    SendMessage(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(sans), 0);
    HTREEITEM docs = Insert(TVI_ROOT, u"Documents");
    Insert(docs, u"Letters");
    HTREEITEM reports = Insert(docs, u"Reports");
    Insert(reports, u"2025");
    Insert(TVI_ROOT, u"Pictures", TVI_LAST, 1);
    Insert(TVI_ROOT, u"Music");
    SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(docs));
    SendMessage(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(reports));
    SetWindowPos(tree_, nullptr, 0, 0, 140, 120, SWP_NOZORDER);
    UpdateWindow(parent_);
    Pump();
    HBITMAP shot = CaptureWindow(tree_);
    EXPECT_TRUE(MatchesReference(shot, "platform/win/references/treeview-lines-buttons.png"));
    DeleteObject(shot);
    // The tree goes first because it uses the font, which stays the test's to delete.
    DestroyWindow(tree_);
    DeleteObject(sans);
}

}  // namespace
