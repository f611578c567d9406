// The shell tree view in a form stream: its published settings, state styles and events, read
// back into another form of the class; the styles read back paint the tree in each state.

#include "controls/shell/cxShellTreeView.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The constructor makes the tree and keeps it in the tree field, and every test reads results back
// through that field. The checks therefore hold only if the stream reader fills the component
// already named Tree, and does not leave it untouched beside a second one.
class TFolderForm : public TForm {
    QV_CLASS(TFolderForm, TForm)
    explicit TFolderForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"Folders");
        tree = new TcxShellTreeView(this);
        tree->SetName(u"Tree");
        tree->SetParent(this);
    }

    // Both handlers are empty because the tests only compare which form and which method name an
    // event is bound to. What a handler does when called plays no part.
    void TreeChange(TObject*, TTreeNode*) {}
    void TreeExpanding(TObject*, TTreeNode*, bool&) {}

    TcxShellTreeView* tree;
};

// Runs during static initialisation, before any test body, so the names are known when a test
// looks them up or a stream refers to them. The strings here must match those passed to MethodOf
// and compared as TMethod below.
const bool folderMethods = PublishMethods(TFolderForm::StaticClass(), {
    PublishedMethod<TTVChangedEvent>(u"TreeChange", &TFolderForm::TreeChange),
    PublishedMethod<TTVExpandingEvent>(u"TreeExpanding", &TFolderForm::TreeExpanding),
});

TEST(cxShellTreeViewStream, PublishedSettingsAndEventsRoundTrip) {
    TFolderForm written(nullptr);
    TcxShellTreeView* tree = written.tree;
    // Each flag is set to the opposite of what a new tree has, and the delay and mask also differ
    // from their defaults. A setting left at its default would pass the checks below even if it
    // never reached the stream.
    tree->SetAutoExpand(true);
    tree->SetChangeDelay(300);
    tree->SetHideSelection(false);
    tree->SetIndent(25);
    tree->SetReadOnly(true);
    tree->SetShowButtons(false);
    tree->SetShowInfoTips(true);
    tree->SetShowLines(false);
    tree->SetShowRoot(false);
    tree->SetTreeHotTrack(true);
    tree->Options()->SetFileMask(u"*.csv");
    tree->SetOnChange(MethodOf<TTVChangedEvent>(&written, u"TreeChange"));
    tree->SetOnExpanding(MethodOf<TTVExpandingEvent>(&written, u"TreeExpanding"));
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    TFolderForm read(nullptr);
    // Writing leaves the position at the end of the stream, so it has to be rewound before the
    // read.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TcxShellTreeView* back = read.tree;
    EXPECT_TRUE(back->AutoExpand());
    EXPECT_EQ(back->ChangeDelay(), 300);
    EXPECT_FALSE(back->HideSelection());
    EXPECT_EQ(back->Indent(), 25);
    EXPECT_TRUE(back->ReadOnly());
    EXPECT_FALSE(back->ShowButtons());
    EXPECT_TRUE(back->ShowInfoTips());
    EXPECT_FALSE(back->ShowLines());
    EXPECT_FALSE(back->ShowRoot());
    EXPECT_TRUE(back->TreeHotTrack());
    EXPECT_EQ(u"*.csv", back->Options()->FileMask());
    // The event must be bound to the form that was read. The written form is still alive here, so
    // a handler that kept pointing at it would go unnoticed without comparing the object as well
    // as the name.
    EXPECT_EQ(MethodOfEvent(back->OnChange()), (TMethod{&read, u"TreeChange"}));
    EXPECT_EQ(MethodOfEvent(back->OnExpanding()), (TMethod{&read, u"TreeExpanding"}));
}

// Each state style with a colour of its own, and the normal one with text colour, font and
// border as well.
struct TStyleCase {
    const char* name;
    // Picks one style object out of whichever tree it is given, so the same row serves to set the
    // colour on the written tree and to check it on the one read back.
    std::function<TcxContainerStyle*(TcxShellTreeView*)> style;
    TColor color;
};

// The four colours differ from each other, so a style read into the wrong state shows up as a
// wrong colour.
const TStyleCase styleCases[] = {
    {"Style", [](TcxShellTreeView* t) { return t->Style(); }, clYellow},
    {"StyleDisabled", [](TcxShellTreeView* t) { return t->StyleDisabled(); }, clSilver},
    {"StyleFocused", [](TcxShellTreeView* t) { return t->StyleFocused(); }, clAqua},
    {"StyleHot", [](TcxShellTreeView* t) { return t->StyleHot(); }, clLime},
};

// Shared by the round trip test and the painting test. The sets of assigned values expected in
// StateStylesRoundTrip follow from the setters called here: a new setter on Style or StyleDisabled
// needs its flag added there.
void WriteStyledTree(TFolderForm& AForm, TStream& AStream) {
    TcxShellTreeView* tree = AForm.tree;
    for (const TStyleCase& c : styleCases) c.style(tree)->SetColor(c.color);
    tree->Style()->SetTextColor(clMaroon);
    tree->Style()->Font()->SetSize(20);
    tree->Style()->SetBorderStyle(cbsSingle);
    tree->Style()->SetHotTrack(true);
    tree->StyleDisabled()->SetTextColor(clGray);
    WriteComponentToStream(AStream, &AForm);
}

TEST(cxShellTreeViewStream, StateStylesRoundTrip) {
    TMemoryStream stream;
    {
        TFolderForm written(nullptr);
        WriteStyledTree(written, stream);
    }
    TFolderForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TcxShellTreeView* back = read.tree;
    for (const TStyleCase& c : styleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.style(back)->IsValueAssigned(svColor));
        EXPECT_EQ(c.color, c.style(back)->Color());
    }
    // Compares the whole set, so a value lost in the stream fails, and so does one marked as
    // assigned that nobody set.
    EXPECT_EQ(back->Style()->AssignedValues(),
              (TcxContainerStyleValues{svBorderStyle, svColor, svFont, svHotTrack, svTextColor}));
    EXPECT_EQ(clMaroon, back->Style()->TextColor());
    EXPECT_EQ(20, back->Style()->Font()->Size());
    EXPECT_EQ(cbsSingle, back->Style()->BorderStyle());
    EXPECT_EQ(back->StyleDisabled()->AssignedValues(), (TcxContainerStyleValues{svColor, svTextColor}));
    EXPECT_EQ(clGray, back->StyleDisabled()->TextColor());
}

// A scratch folder, the root of the tree on screen: one row, the rest of the window background.
class TStyledTreeFolder {
public:
    TStyledTreeFolder() {
        // mkdtemp replaces the six X characters in place, which is why the template is a writable
        // string. If it fails, path_ stays empty, the destructor removes nothing, and the test
        // stops at its own check of the path.
        std::string templ = (std::filesystem::temp_directory_path() / "qv-styled-tree-XXXXXX").string();
        if (::mkdtemp(templ.data())) path_ = templ;
    }
    ~TStyledTreeFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void PumpStyledTree() {
    Application->ProcessMessages();
}

[[nodiscard]] ::testing::AssertionResult AwaitStyledTree(const std::string& AWhat,
                                                         const std::function<bool()>& ACondition) {
    // The last argument is the step between checks: it handles what is queued, then waits for
    // another message. Callers assert the result, since a state never reached would make the pixel
    // checks after it meaningless.
    return qv::test::AwaitCondition(AWhat, ACondition, [] {
        Application->ProcessMessages();
        qv::test::AwaitNextMessage();
    });
}

// The colour of a client pixel of a window as it is on screen.
Integer StyledTreePixel(HWND AWindow, TPoint APoint) {
    return static_cast<Integer>(WindowPixel(AWindow, APoint));
}

// Pixels of a client area of a window in one colour.
int StyledTreePixelsIn(HWND AWindow, const TRect& AArea, TColor AColor) {
    return CountWindowPixels(AWindow, AArea, static_cast<COLORREF>(ColorToRGB(AColor)));
}

// The styles read from a form stream are the ones the tree paints with: the normal style's
// colours, font and border, the hot style under the pointer, the focused style with the focus
// and the disabled style while disabled.
TEST(cxShellTreeViewStream, TheStylesReadBackPaintTheTreeInEachState) {
    TStyledTreeFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    TMemoryStream stream;
    Integer plainRowHeight = 0;
    {
        TFolderForm written(nullptr);
        written.SetBounds(0, 0, 400, 300);
        TcxShellTreeView* tree = written.tree;
        tree->SetBounds(10, 10, 250, 200);
        tree->Root()->SetCustomPath(Utf8ToString(folder.Path()));
        tree->Root()->SetBrowseFolder(bfCustomPath);
        written.Show();
        PumpStyledTree();
        // Measured on the unstyled tree while its form is shown, before WriteStyledTree sets the
        // font size to 20. It is the baseline that the row height of the read tree must exceed.
        plainRowHeight = static_cast<Integer>(SendMessage(tree->InnerTreeView()->Handle(), TVM_GETITEMHEIGHT, 0, 0));
        written.Hide();
        WriteStyledTree(written, stream);
    }
    TFolderForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TcxShellTreeView* tree = read.tree;
    // Somewhere else for the focus, so that the tree starts in its normal state.
    auto* other = new TEdit(&read);
    other->SetParent(&read);
    other->SetBounds(300, 10, 80, 24);
    read.Show();
    other->SetFocus();
    // Parks the pointer on bare form: the tree ends at x 260 (10 + 250) and y 210, and the edit at
    // y 34, so 350, 250 lies outside both and the tree is not hot.
    InjectMouseMove(read.ClientToScreen(TPoint{350, 250}));
    auto state = [tree] { return tree->ViewInfo()->ContainerState; };
    // Demands exactly csNormal, with no other state beside it. The later waits only ask that one
    // state be present.
    ASSERT_TRUE(AwaitStyledTree("the tree in its normal state", [&] { return state() == TcxContainerState{csNormal}; }));
    // The state can change before the repaint it causes has been handled, so messages are pumped
    // once more before pixels are read. The same holds after each later wait.
    PumpStyledTree();
    TcxInnerShellTreeView* inner = tree->InnerTreeView();
    HWND window = inner->Handle();
    TRect client{};
    // In a client area of 248 by 198, for example, this gives the point 124, 190, far below a
    // single row at the top.
    GetClientRect(window, &client);
    // Below the only row: the background of the tree.
    const TPoint background{client.Right / 2, client.Bottom - 8};
    TTreeNode* rootNode = inner->Items()->GetFirstNode();
    ASSERT_NE(nullptr, rootNode);

    EXPECT_EQ(ColorToRGB(clYellow), StyledTreePixel(window, background)) << "the normal style's colour";
    const TRect label = rootNode->DisplayRect(true);
    // Asks for more than ten pixels, not an exact count, because the shape of the glyphs depends
    // on the font and how it is rendered.
    EXPECT_GT(StyledTreePixelsIn(window, label, clMaroon), 10) << "the normal style's text colour";
    EXPECT_GT(SendMessage(window, TVM_GETITEMHEIGHT, 0, 0), plainRowHeight) << "the normal style's font";
    EXPECT_EQ(cbsSingle, tree->ViewInfo()->BorderStyle);

    InjectMouseMove(tree->ClientToScreen(TPoint{100, 100}));
    ASSERT_TRUE(AwaitStyledTree("the tree to be hot", [&] { return state().Contains(csHotTrack); }));
    PumpStyledTree();
    EXPECT_EQ(ColorToRGB(clLime), StyledTreePixel(window, background)) << "the hot style's colour";

    // The pointer leaves before the focus arrives, so the colour read next belongs to the focused
    // style alone and not to the hot one.
    InjectMouseMove(read.ClientToScreen(TPoint{350, 250}));
    ASSERT_TRUE(AwaitStyledTree("the tree to cool", [&] { return !state().Contains(csHotTrack); }));
    tree->SetFocus();
    ASSERT_TRUE(AwaitStyledTree("the tree to take the focus", [&] { return state().Contains(csActive); }));
    PumpStyledTree();
    EXPECT_EQ(ColorToRGB(clAqua), StyledTreePixel(window, background)) << "the focused style's colour";

    tree->SetEnabled(false);
    ASSERT_TRUE(AwaitStyledTree("the tree to be disabled", [&] { return state().Contains(csDisabled); }));
    PumpStyledTree();
    EXPECT_EQ(ColorToRGB(clSilver), StyledTreePixel(window, background)) << "the disabled style's colour";
    EXPECT_GT(StyledTreePixelsIn(window, rootNode->DisplayRect(true), clGray), 10) << "the disabled style's text colour";
}

}  // namespace
