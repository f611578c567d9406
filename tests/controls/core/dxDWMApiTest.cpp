/*
 * Checks the query for desktop composition with its library absent, present, failing and ignored
 * on an old system. A fake export answers from a shared record and counts its calls, and Restart
 * binds the library again with or without that fake.
 */
#include "controls/core/dxDWMApi.h"

#include "platform/rtl/Interfaces.h"
#include "platform/win/SystemInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TFakeComposition {
    HRESULT result = S_OK;
    BOOL enabled = FALSE;
    // When false the fake leaves the caller's variable as it was, so the answer has to come from
    // the failed result.
    bool writes = true;
    int calls = 0;
};
TFakeComposition composition;

HRESULT FakeDwmIsCompositionEnabled(BOOL* AEnabled) {
    ++composition.calls;
    if (composition.writes) *AEnabled = composition.enabled;
    return composition.result;
}

class DesktopCompositionFixture : public ::testing::Test {
protected:
    void Restart(bool withLibrary) {
        // The old binding is released before its exports disappear, and the new exports are
        // registered before initialisation looks for them.
        dxDWMApiFinalization();
        scope_.reset();
        if (withLibrary) {
            scope_ = std::make_unique<TModuleExportScope>();
            scope_->RegisterFunction(u"dwmapi", "DwmIsCompositionEnabled", &FakeDwmIsCompositionEnabled);
        }
        dxDWMApiInitialization();
    }
    void SetUp() override { composition = TFakeComposition{}; }
    void TearDown() override {
        // Comes first because the binding made by Restart depends on the version.
        ResetVersionForTest();
        Restart(false);
    }
    std::unique_ptr<TModuleExportScope> scope_;
};

TEST_F(DesktopCompositionFixture, AbsentLibraryAnswersFalse) {
    Restart(false);
    EXPECT_FALSE(IsDWMApiPresent());
    EXPECT_FALSE(IsDesktopCompositionEnabled());
}

TEST_F(DesktopCompositionFixture, PresentLibraryAnswersWhatTheQueryReports) {
    Restart(true);
    ASSERT_TRUE(IsDWMApiPresent());
    // The scope exports one function; looking up another name gives null.
    EXPECT_EQ(DWMApiFunction("DwmEnableComposition"), nullptr);
    EXPECT_FALSE(IsDesktopCompositionEnabled());  // reported off
    composition.enabled = TRUE;
    EXPECT_TRUE(IsDesktopCompositionEnabled());
}

TEST_F(DesktopCompositionFixture, AFailingQueryThatWritesNothingAnswersFalse) {
    Restart(true);
    composition.writes = false;
    composition.result = E_UNEXPECTED;
    EXPECT_FALSE(IsDesktopCompositionEnabled());
    EXPECT_EQ(composition.calls, 1);
}

TEST_F(DesktopCompositionFixture, OldSystemsLoadNothing) {
    SetVersionForTest(VER_PLATFORM_WIN32_NT, 5, 1);
    composition.enabled = TRUE;
    Restart(true);
    EXPECT_FALSE(IsDWMApiPresent());
    EXPECT_FALSE(IsDesktopCompositionEnabled());
    EXPECT_EQ(composition.calls, 0);
}

}  // namespace
