// A control's popup on a real X server: it maps as a window of its own at the place computed
// below its owner, and a click sent through the server outside it unmaps it.

#include "controls/editors/cxContainer.h"
#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/ExtCtrls.h"
#include "tests/platform/display/FormOnX.h"

#include <gtest/gtest.h>

namespace {

using cxContainerPopupOnX = FormOnX;

TEST_F(cxContainerPopupOnX, AControlsPopupMapsBelowItAndUnmapsOnAClickOutside) {
    auto* owner = new TPanel(form);
    owner->SetBounds(20, 20, 100, 20);
    owner->SetParent(form);
    TcxCustomPopupWindow popup(owner);
    popup.SetModalMode(false);
    popup.SetBounds(0, 0, 150, 80);
    popup.SetOwnerBounds(owner->BoundsRect());
    ASSERT_TRUE(RunUntil([&] { return DisplayWindowOf(display.get(), form->Handle()) != 0; }));
    popup.Popup(nullptr);
    ASSERT_TRUE(RunUntil([&] { return DisplayWindowOf(display.get(), popup.Handle()) != 0; }));
    EXPECT_NE(DisplayWindowOf(display.get(), popup.Handle()), DisplayWindowOf(display.get(), form->Handle()));
    TRect placed;
    GetWindowRect(popup.Handle(), &placed);
    EXPECT_EQ(placed, Bounds(40 + 20, 40 + 40, 150, 80)) << "below the owner, left edges aligned";

    ASSERT_TRUE(X11Link::SendClick(probe, 40 + 300, 40 + 250));
    EXPECT_TRUE(RunUntil([&] { return !popup.IsVisible() && DisplayWindowOf(display.get(), popup.Handle()) == 0; }))
        << "a click on the form closes the popup and its window goes from the server";
}

}  // namespace
