// The multi-level title tree: its ring of siblings, the joining of neighbours under a
// common header, the tree the grid builds from "|"-separated captions, and the headers
// painted across the columns they join; wrapping titles drawn and measured in their own font.
#include "DBGridEhGridFixture.h"
#include "tests/grid/DBGridEhTestSupport.h"
#include "tests/grid/GridCellPixelsSupport.h"
#include "tests/support/ReferenceImage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The tree as text: each node's text, its children in brackets.
std::string Shape(THeadTreeNode* Node) {
    std::string out;
    // A leaf gives an empty string, so the caller prints brackets only for nodes with children;
    // the starting node's own text is left out.
    if (!Node->Child) return out;
    THeadTreeNode* child = Node->Child;
    // Siblings form a ring with no null at the end, so the walk stops on coming back to the first
    // child; testing at the bottom lets a lone child, which is its own Next, be visited once.
    do {
        if (!out.empty()) out += " ";
        // The narrowing cast keeps plain ASCII only, which is enough for the captions used here.
        for (char16_t c : child->Text) out += static_cast<char>(c);
        if (child->Child) out += "[" + Shape(child) + "]";
        child = child->Next;
    } while (child != Node->Child);
    return out;
}

TEST(HeadTreeNodeTest, UnionJoinsNeighboursUnderANewNodeAndTakesItsHeight) {
    THeadTreeNode root(u"Root", 0, 0);
    std::vector<THeadTreeNode*> leaves;
    for (const char16_t* text : {u"a", u"b", u"c", u"d"}) {
        // Each leaf is 60 high and 50 wide; with the one-pixel line set below, these are the
        // figures the later sums rest on.
        leaves.push_back(root.AddChild(&root, text, 60, 50));
        leaves.back()->VLineWidth = 1;
    }
    THeadTreeNode* joint = root.Union(leaves[1], leaves[2], u"BC", 20);
    EXPECT_EQ(Shape(&root), "a BC[b c] d");
    EXPECT_EQ(joint->Width, 50 + 1 + 50) << "both widths and the line between them";
    EXPECT_EQ(joint->Height, 20);
    // The new header takes its 20 pixels out of the joined leaves: 60 - 20 = 40.
    EXPECT_EQ(leaves[1]->Height, 40);
    EXPECT_EQ(leaves[2]->Next, leaves[1]) << "the joined run closes into its own ring";
    EXPECT_EQ(leaves[1]->GetLevel(), 2);
    EXPECT_EQ(joint->GetLevel(), 1);
    // The search goes below the first level, since this leaf now sits under the joint node.
    EXPECT_TRUE(root.Find(leaves[2]));
    EXPECT_TRUE(leaves[0]->Find(leaves[3])) << "a ring sibling";
    // The joined leaves left the outer ring, so a search from one of them no longer reaches their
    // former neighbour.
    EXPECT_FALSE(leaves[1]->Find(leaves[0]));

    // This run covers the whole level, including the BC node made above, so the new node has no
    // siblings left and becomes the root's only child.
    THeadTreeNode* all = root.Union(leaves[0], leaves[3], u"All", 20);
    EXPECT_EQ(Shape(&root), "All[a BC[b c] d]");
    EXPECT_EQ(all->Next, all) << "a lone node is its own ring";
    EXPECT_EQ(root.Child, all);
    std::vector<std::string> visited;
    // The visit is depth first with each parent before its children, and the root itself is not
    // reported.
    root.DoForAllNode([&](THeadTreeNode* node) { visited.emplace_back(node->Text.begin(), node->Text.end()); });
    EXPECT_EQ(visited, (std::vector<std::string>{"All", "a", "BC", "b", "c", "d"}));
}

TEST(HeadTreeNodeTest, MisplacedNodesRaiseTheirMessages) {
    THeadTreeNode root(u"Root", 0, 0);
    // This node is never added to the root, which makes it the stranger for Union, Add and
    // AddChild below.
    THeadTreeNode a0 = THeadTreeNode(u"stray", 0, 0);
    THeadTreeNode* a = root.AddChild(&root, u"a", 40, 10);
    THeadTreeNode* b = root.AddChild(&root, u"b", 40, 10);
    THeadTreeNode* c = root.AddChild(&root, u"c", 40, 10);
    // Moving b and c down a level sets up the second case: a and b are both in the tree but no
    // longer share a ring.
    root.Union(b, c, u"BC", 20);
    struct Case {
        THeadTreeNode* From;
        THeadTreeNode* To;
        const char16_t* Message;
    };
    for (const Case& k : {Case{&a0, a, u"Node not in Tree"}, Case{a, b, u"ATo not in level"}}) {
        try {
            root.Union(k.From, k.To, u"X", 20);
            ADD_FAILURE() << "no error for " << std::string(k.Message, k.Message + 4);
        } catch (const Exception& e) {
            // The text is compared as well as the type, so that the two failures cannot be
            // mistaken for each other.
            EXPECT_EQ(e.Message(), String(k.Message));
        }
    }
    EXPECT_THROW(root.Add(&a0, u"x", 1, 1), Exception);
    EXPECT_THROW(root.AddChild(&a0, u"x", 1, 1), Exception);
    // From the last child round to the first is a run of the level too.
    root.Union(c, b, u"CB", 20);
    // The joined children start at the From node, hence "c b" and not "b c"; BC stays above them
    // with CB as its only child.
    EXPECT_EQ(Shape(&root), "a BC[CB[c b]]");
}

class TitleTreeTest : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        Open(3, 3);
    }
    // Columns with these captions over the table's fields.
    void Captions(std::initializer_list<const char16_t*> Texts) {
        // Old columns go first, so that column i always belongs to caption i of the list.
        grid->Columns()->Clear();
        const char16_t* fields[] = {u"ID", u"NAME", u"AMOUNT", u"ID"};
        Integer i = 0;
        for (const char16_t* text : Texts) {
            TColumnEh* column = grid->Columns()->Add();
            // The four names are used in turn and ID stands in twice, so a tree can have more
            // columns than the table has distinct fields.
            column->SetFieldName(fields[i++ % 4]);
            column->Title()->SetCaption(text);
            column->SetWidth(50);
        }
        grid->SetUseMultiTitle(true);
        grid->UpdateHeadTree();
    }
    // Leaves are indexed by column, and a hidden column keeps its entry. Fetch the leaf again
    // after each UpdateHeadTree instead of holding on to the pointer.
    THeadTreeNode* Leaf(Integer i) { return grid->LeafFieldArr().at(i); }
};

TEST_F(TitleTreeTest, CaptionsTable) {
    struct Case {
        std::vector<const char16_t*> Captions;
        std::string Tree;
    };
    // Only neighbours under the same header are joined, so a B between two A columns leaves two
    // separate A nodes. A leading bar stays in the text as it is, and an empty level between two
    // bars is dropped.
    const Case cases[] = {
        {{u"A|x", u"A|y", u"B"}, "A[x y] B"},
        {{u"A|x", u"B", u"A|y"}, "A[x] B A[y]"},
        {{u"|x", u"y"}, "|x y"},
        {{u"A||x", u"A||y"}, "A[x y]"},
        {{u"A|B|x", u"A|B|y", u"A|z"}, "A[B[x y] z]"},
    };
    for (const Case& k : cases) {
        grid->Columns()->Clear();
        // Called with no captions just to switch multi-level titles on; the columns are added
        // below because a vector cannot be passed as an initializer_list.
        Captions({});
        for (const char16_t* text : k.Captions) {
            TColumnEh* column = grid->Columns()->Add();
            column->SetFieldName(u"ID");
            column->Title()->SetCaption(text);
        }
        grid->UpdateHeadTree();
        EXPECT_EQ(Shape(grid->HeadTree()), k.Tree);
    }
}

TEST_F(TitleTreeTest, EachLevelTakesTwentyPixelsAndHiddenColumnsAddNoWidth) {
    grid->SetTitleHeight(60);
    grid->LayoutChanged();
    Captions({u"Amount|Net", u"Amount|Tax", u"Amount|Rate|Low", u"Amount|Rate|High"});
    // The row's real height is read back instead of assuming 60, so the checks hold if the layout
    // rounds it.
    const Integer rowHeight = grid->GetRowHeights(0);
    EXPECT_EQ(Leaf(0)->Height, rowHeight - 20);
    // Two headers lie above this leaf, Amount and Rate, at 20 pixels each.
    EXPECT_EQ(Leaf(2)->Height, rowHeight - 40);
    EXPECT_EQ(Leaf(2)->Host->Height, 20);
    EXPECT_EQ(Leaf(2)->Host->Host, Leaf(0)->Host);
    EXPECT_EQ(Leaf(0)->Host->Width, 4 * 50 + 3) << "four columns and three lines";
    grid->Columns()->Items(1)->SetVisible(false);
    grid->UpdateHeadTree();
    // The -1 cancels the one-pixel line that goes with the column: 203 - 50 - 1 = 152, which is
    // the 3 * 50 + 2 expected below.
    EXPECT_EQ(Leaf(1)->Width, -1);
    EXPECT_EQ(Leaf(0)->Host->Width, 3 * 50 + 2) << "the hidden column and its line count nothing";
}

TEST_F(TitleTreeTest, SortMarkedLeavesKeepRoomForTheMarker) {
    Captions({u"A|x", u"A|y"});
    EXPECT_EQ(Leaf(0)->WIndent, 0);
    grid->Columns()->Items(1)->Title()->SetSortMarker(smDownEh);
    grid->UpdateHeadTree();
    EXPECT_EQ(Leaf(1)->WIndent, 16);
    // The marker only reserves room beside the text; the caption is unchanged.
    EXPECT_EQ(Leaf(1)->Text, u"y");
}

class TitlePaintTest : public DBGridEhFormTest {};

TEST_F(TitlePaintTest, SharedHeadersSpanTheirColumns) {
    MakeFormAndGrid(400, 130, 390, 120);
    // The form owns the table and the data source, so both are freed with it in TearDown.
    auto* table = new TVirtualTable(form);
    for (const char16_t* name : {u"CIF", u"NET", u"TAX", u"LOW", u"HIGH"}) table->AddField(name, ftString, 10);
    table->Open();
    table->AppendRecord({String(u"B46"), String(u"100"), String(u"21"), String(u"4"), String(u"10")});
    table->First();
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    grid->SetDataSource(source);
    const char16_t* captions[] = {u"Party", u"Amount|Net", u"Amount|Tax", u"Amount|Rate|Low", u"Amount|Rate|High"};
    // The grid's columns follow the table's field order, so captions[i] lands on field i; the
    // array must have an entry for every column.
    for (Integer i = 0; i < grid->Columns()->Count(); ++i) {
        grid->Columns()->Items(i)->Title()->SetCaption(captions[i]);
        grid->Columns()->Items(i)->SetWidth(64);
    }
    grid->SetUseMultiTitle(true);
    grid->SetTitleHeight(60);
    Show();
    Application->ProcessMessages();
    HBITMAP shot = CaptureWindow(form->Handle());
    // EXPECT, not ASSERT, so that a mismatch still reaches the DeleteObject below.
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbgrid-multititle.png"));
    DeleteObject(shot);
}

}  // namespace

namespace {

// Wrapping titles (title lines asked for) are drawn and measured in the title's font, and
// measuring outside a paint leaves the grid's canvas without a device context of its own.
class WrappedTitleTest : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        Open(4, 4);
        grid->SetTitleLines(2);
        name()->SetWidth(120);
        name()->Title()->Font()->SetSize(8);
        name()->Title()->Font()->SetColor(clBlack);
        grid->LayoutChanged();
        Pump();
    }
    TColumnEh* name() { return grid->Columns()->Items(1); }
    // The title font's extent of a text, measured on a screen context of its own.
    static TSize FontExtent(TFont* Font, const String& Text) {
        HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, Font->Handle());
        TSize size{};
        GetTextExtentPoint32(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
        // The font belongs to the TFont, so it is taken out of the context before the context is
        // given back.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return size;
    }
    // Width and height of the box around every pixel that is not Background.
    static TSize InkSize(const std::vector<DWORD>& Pixels, Integer Width, DWORD Background) {
        // The starting values are impossible ones: the first ink pixel replaces all four, and a
        // right edge still at -1 means no ink was found.
        Integer left = Width, right = -1, top = -1, bottom = -1;
        for (size_t i = 0; i < Pixels.size(); ++i) {
            if ((Pixels[i] & 0xFFFFFF) == Background) continue;
            // Pixels run row by row: with a width of 10, index 23 is x = 3, y = 2.
            const Integer x = static_cast<Integer>(i) % Width, y = static_cast<Integer>(i) / Width;
            left = std::min(left, x);
            right = std::max(right, x);
            // Rows come in order from the top, so the first hit fixes the top and the last one
            // leaves the bottom.
            if (top < 0) top = y;
            bottom = y;
        }
        return right < 0 ? TSize{0, 0} : TSize{right - left + 1, bottom - top + 1};
    }
    // The ink of Text written in Font, black on white, on a bitmap of its own.
    static TSize ReferenceInk(TFont* Font, const String& Text) {
        const TSize extent = FontExtent(Font, Text);
        // Text is drawn at (4, 4), so the extra 8 pixels leave a margin of 4 on every side for
        // glyph parts that overhang the measured extent.
        const Integer w = extent.cx + 8, h = extent.cy + 8;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen context because a new memory context holds a monochrome bitmap, and
        // a bitmap compatible with that would be monochrome too.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        const HGDIOBJ oldFont = SelectObject(dc, Font->Handle());
        const TRect all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, 4, 4, Text.c_str(), static_cast<int>(Text.size()));
        std::vector<DWORD> pixels;
        for (Integer y = 0; y < h; ++y)
            for (Integer x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y));
        SelectObject(dc, oldFont);
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return InkSize(pixels, w, RGB(255, 255, 255));
    }
};

TEST_F(WrappedTitleTest, AWrappedTitleShowsInTheTitleFont) {
    // Size 8 is what SetUp chose; 14 shows that a later font change reaches the painting.
    for (const Integer size : {8, 14}) {
        name()->Title()->Font()->SetSize(size);
        name()->Title()->SetCaption(u"Wg");
        grid->LayoutChanged();
        grid->Invalidate();
        const Integer raw = grid->DataToRawColumn(1);
        const TRect cell = grid->CalcCellRect(raw, 0);
        const std::vector<DWORD> pixels = GridCellPixels(form, grid, raw, 0);
        // The loops below index by the cell's width and height, so a different count must end the
        // test here.
        ASSERT_EQ(pixels.size(), static_cast<size_t>(cell.Width() * cell.Height()));
        // The cell without its edges: the text is all that is drawn there.
        std::vector<DWORD> inside;
        for (Integer y = 2; y < cell.Height() - 2; ++y)
            for (Integer x = 2; x < cell.Width() - 2; ++x) inside.push_back(pixels[y * cell.Width() + x]);
        const DWORD background = static_cast<DWORD>(ColorToRGB(name()->Title()->Color())) & 0xFFFFFF;
        // Two pixels were cut from each side, so the row length is the cell's width less 4. Only
        // the size of the ink is compared, which keeps the result independent of where the title
        // is placed.
        const TSize drawn = InkSize(inside, cell.Width() - 4, background);
        const TSize wanted = ReferenceInk(name()->Title()->Font(), u"Wg");
        EXPECT_EQ(drawn.cx, wanted.cx) << "size " << size;
        EXPECT_EQ(drawn.cy, wanted.cy) << "size " << size;
    }
}

TEST_F(WrappedTitleTest, AWrappedTitleToolTipMeasuresInTheTitleFontAndLeavesNoContextOpen) {
    name()->Title()->SetToolTips(true);
    TFont* font = name()->Title()->Font();
    const Integer room = name()->Width() - 2;  // what the measuring allows a line
    // Lines of words in the title font: one word fits its line, two lines fit the two
    // title lines, a third line does not.
    String word = u"W";
    while (FontExtent(font, word + u"W").cx <= room / 2) word += u"W";
    const Integer lineHeight = FontExtent(font, word).cy;
    // These two bounds make the cases meaningful: the title row must hold two lines but not three.
    ASSERT_GE(grid->GetRowHeights(0) - 2, 2 * lineHeight);
    ASSERT_LT(grid->GetRowHeights(0), 3 * lineHeight);
    struct TTitleHintCaseEh {
        String Caption;
        bool Shows;
    };
    // The width allowed is 120 - 2 = 118, and a word takes at most half of it. If a W were 11
    // pixels wide, the word would be five of them, 55 pixels: doubled it is 110 and fits a line,
    // while three words need 165 and must break at the space.
    const TTitleHintCaseEh cases[] = {
        {word, false},
        {word + u" " + word + word, false},
        {word + word + u" " + word + word + u" " + word + word, true},
    };
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), 0);
    for (const TTitleHintCaseEh& c : cases) {
        name()->Title()->SetCaption(c.Caption);
        Pump();
        // Checked before the message as well, so that a context found afterwards can only come
        // from the measuring.
        ASSERT_FALSE(grid->Canvas()->HandleAllocated());
        THintInfo info;
        info.HintControl = grid;
        info.CursorPos = TPoint{cell.Left + 5, cell.Top + 3};
        info.HintPos = grid->ClientToScreen(info.CursorPos);
        info.CursorRect = grid->ClientRect();
        // A non-empty start shows that the handler itself clears the text when the title fits.
        info.HintStr = u"grid hint";
        // Perform returns only after the message is handled, so passing the address of a local is
        // fine and no hover delay is involved.
        grid->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(!info.HintStr.empty(), c.Shows) << c.Caption.size();
        EXPECT_FALSE(grid->Canvas()->HandleAllocated()) << "measuring keeps no context of the window";
    }
}

}  // namespace
