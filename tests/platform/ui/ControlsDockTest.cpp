// Docking with real input: a control dragged with dkDock goes into the dock site under the
// pointer when the site takes it, the site's manager places it below its grabber, and a site
// may refuse a client or keep one from leaving.

#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ControlsDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        Mouse()->SetDragThreshold(5);
        Mouse()->SetDragImmediate(false);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        site = new TPanel(form);
        site->SetBounds(200, 10, 180, 200);
        site->SetParent(form);
        site->SetDockSite(true);
        site->SetUseDockManager(true);
        site->SetOnDockOver([this](TObject*, TDragDockObject* source, Integer, Integer, TDragState, bool& accept) {
            accept = siteAccepts && source->Control() != nullptr;
        });
        site->SetOnDockDrop([this](TObject*, TDragDockObject* source, Integer, Integer) {
            log.push_back("dock drop " + std::string(source->Control() == tool ? "tool" : "?"));
        });
        tool = Tool(Bounds(20, 20, 80, 60));
        tool->SetOnEndDock([this](TObject*, TObject* target, Integer, Integer) {
            log.push_back(std::string("end dock ") + (target == site ? "site" : target ? "?" : "none"));
        });
        form->Show();
        Pump();
    }
    void TearDown() override {
        CancelDrag();
        form->Free();
        Mouse()->SetDragImmediate(true);
        ResetWindowSystem();
        UseSystemClock();
    }
    TPanel* Tool(TRect r) {
        auto* c = new TPanel(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetParent(form);
        c->SetDragKind(dkDock);
        c->SetDragMode(dmAutomatic);
        return c;
    }
    void Pump() { Application->ProcessMessages(); }
    // Presses the control at From (its client point) and releases over the screen point To.
    void DragTo(TControl* c, TPoint From, TPoint To) {
        const TPoint start = c->ClientToScreen(From);
        InjectMouseMove(start);
        InjectMouseButton(VK_LBUTTON, true, start);
        Pump();
        InjectMouseMove({(start.X + To.X) / 2, (start.Y + To.Y) / 2});
        InjectMouseMove(To);
        Pump();
        InjectMouseButton(VK_LBUTTON, false, To);
        Pump();
    }

    TForm* form = nullptr;
    TPanel* site = nullptr;
    TPanel* tool = nullptr;
    bool siteAccepts = true;
    std::vector<std::string> log;
};

TEST_F(ControlsDockTest, ADockDragDocksTheControlBelowItsGrabber) {
    DragTo(tool, {40, 30}, site->ClientToScreen({90, 100}));
    EXPECT_EQ(tool->HostDockSite(), site);
    EXPECT_EQ(tool->Parent(), site);
    ASSERT_EQ(site->DockClientCount(), 1);
    EXPECT_EQ(site->DockClients(0), tool);
    EXPECT_EQ(log, (std::vector<std::string>{"dock drop tool", "end dock site"}));
    // The plain manager's grabber (12 pixels) stands on top of the client's zone, the site's
    // client area without its bevel.
    TRect area = site->ClientRect();
    InflateRect(&area, -1, -1);
    EXPECT_EQ(tool->BoundsRect(), (TRect{area.Left, area.Top + 12, area.Right, area.Bottom}));

    // A second client shares the site: each gets half, in docking order.
    TPanel* other = Tool(Bounds(20, 120, 80, 60));
    DragTo(other, {40, 30}, site->ClientToScreen({90, 100}));
    ASSERT_EQ(site->DockClientCount(), 2);
    const Integer half = area.Height() / 2;
    EXPECT_EQ(tool->BoundsRect(), (TRect{area.Left, area.Top + 12, area.Right, area.Top + half}));
    EXPECT_EQ(other->BoundsRect(), (TRect{area.Left, area.Top + half + 12, area.Right, area.Bottom}));

    // Freed, a client leaves the site's list and the other takes the whole site again.
    delete other;
    EXPECT_EQ(site->DockClientCount(), 1);
    EXPECT_EQ(tool->BoundsRect(), (TRect{area.Left, area.Top + 12, area.Right, area.Bottom}));
}

TEST_F(ControlsDockTest, OnlyASiteThatTakesTheControlDocksIt) {
    struct TCase {
        const char* name;
        bool accepts;
        bool overSite;
    } cases[] = {
        {"the site refuses", false, true},
        {"released beside the site", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        siteAccepts = c.accepts;
        const TPoint to = c.overSite ? site->ClientToScreen({90, 100}) : form->ClientToScreen({150, 250});
        DragTo(tool, {40, 30}, to);
        EXPECT_EQ(tool->HostDockSite(), nullptr);
        EXPECT_EQ(tool->Parent(), form);
        EXPECT_EQ(site->DockClientCount(), 0);
        EXPECT_EQ(log, (std::vector<std::string>{"end dock none"}));
    }
}

TEST_F(ControlsDockTest, TheSiteMayKeepAClientFromLeaving) {
    ASSERT_TRUE(tool->ManualDock(site));
    bool allow = false;
    TWinControl* askedFor = site;
    site->SetOnUnDock([&](TObject*, TControl* client, TWinControl* target, bool& Allow) {
        EXPECT_EQ(client, tool);
        askedFor = target;
        Allow = allow;
    });
    EXPECT_FALSE(tool->ManualDock(form->DockSite() ? form : nullptr));
    EXPECT_EQ(askedFor, nullptr);
    EXPECT_EQ(tool->HostDockSite(), site);
    allow = true;
    EXPECT_TRUE(tool->ManualDock(nullptr));
    EXPECT_EQ(tool->HostDockSite(), nullptr);
    EXPECT_EQ(site->DockClientCount(), 0);
}

}  // namespace
