// The tree and list views on a real X server: drawn there, and a click through the server on a
// tree button expands its node.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/win/SysColors.h"
#include "tests/platform/display/XvfbServer.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonControlsDisplayTest, TreeAndListShowOnTheServerAndAClickExpandsANode) {
    XvfbServer server;
    if (!server.Ready()) GTEST_SKIP() << "Xvfb is not available";
    auto display = OpenDisplay(server.Name());
    ASSERT_NE(display, nullptr);
    Application->SetDisplay(display.get());

    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 400, 200);
    auto* tree = new TTreeView(form);
    tree->SetBounds(0, 0, 200, 200);
    tree->SetParent(form);
    auto* list = new TListView(form);
    list->SetBounds(200, 0, 200, 200);
    list->SetViewStyle(vsList);
    list->SetParent(form);
    form->Show();
    TTreeNode* root = tree->Items()->Add(nullptr, u"Root");
    tree->Items()->AddChild(root, u"Child");
    for (const Char* name : {u"one", u"two", u"three"}) list->Items()->Add()->SetCaption(name);
    UpdateWindow(form->Handle());
    display->Present();
    unsigned long xw = DisplayWindowOf(display.get(), form->Handle());
    ASSERT_NE(xw, 0u);

    void* probe = X11Link::Open(server.Name());
    ASSERT_NE(probe, nullptr);
    // The tree's background is the window colour on the server.
    std::uint32_t window = GetSysColor(COLOR_WINDOW);
    std::uint32_t expected = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
    EXPECT_TRUE(qv::test::AwaitCondition(
        "the tree's background on the server", [&] { return X11Link::WindowPixel(probe, xw, 150, 150) == expected; },
        [&] {
            display->ProcessEvents();
            display->Present();
            qv::test::AwaitNextMessage();
        }));

    // The root's button sits in the first indent column of the first row.
    Integer indent = tree->Indent();
    TRect row = root->DisplayRect(false);
    ASSERT_TRUE(X11Link::SendClick(probe, 40 + indent / 2, 40 + (row.Top + row.Bottom) / 2));
    EXPECT_TRUE(qv::test::AwaitCondition("the click to expand the root", [&] { return root->Expanded(); }, [] {
        Application->ProcessMessages();
        qv::test::AwaitNextMessage();
    }));
    X11Link::Close(probe);
    form->Free();
    display->Present();
    Application->SetDisplay(nullptr);
    display.reset();
    ResetWindowSystem();
}

}  // namespace
