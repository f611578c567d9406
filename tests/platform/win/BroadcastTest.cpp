/*
 * Checks that a message to HWND_BROADCAST goes to visible and hidden top-level windows but not to
 * a child. Sent, it is handled before the call returns; posted, it waits for Pump. Log is cleared
 * before each round, so messages from creating the windows do not count.
 */
#include "WindowsTestSupport.h"

namespace {

using Broadcast = WindowsTest;

TEST_F(Broadcast, ReachesEveryTopLevelWindowHiddenOnesToo) {
    HWND shown = Top(0, 0, 10, 10);
    HWND hidden = Top(0, 0, 0, 0, WS_POPUP);
    HWND child = Child(shown, 0, 0, 5, 5);
    Log.clear();
    EXPECT_TRUE(SendMessage(HWND_BROADCAST, WM_TIMECHANGE, 0, 0));
    EXPECT_EQ(Only({WM_TIMECHANGE}, shown), std::vector<UINT>{WM_TIMECHANGE});
    EXPECT_EQ(Only({WM_TIMECHANGE}, hidden), std::vector<UINT>{WM_TIMECHANGE});
    EXPECT_TRUE(Only({WM_TIMECHANGE}, child).empty()) << "children are not top-level";

    Log.clear();
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0));
    EXPECT_TRUE(Log.empty()) << "posting waits for the loop";
    Pump();
    EXPECT_EQ(Only({WM_SETTINGCHANGE}, shown), std::vector<UINT>{WM_SETTINGCHANGE});
    EXPECT_EQ(Only({WM_SETTINGCHANGE}, hidden), std::vector<UINT>{WM_SETTINGCHANGE});
}

}  // namespace
