/*
 * Checks that exports registered through a TModuleExportScope end with that object, while those
 * from RegisterModuleFunction outlast it. Each test looks up an export inside a block, lets the
 * scope's destructor run at the closing brace, then looks again through the same module handle.
 */
#include "platform/win/Modules.h"

#include <gtest/gtest.h>

namespace {

int One() { return 1; }
int Two() { return 2; }

using TIntProc = int (*)();

// Gives 0 for a name that isn't found, which neither One nor Two returns, so a result tells which
// registration answered.
int Call(HMODULE m, const char* name) {
    auto proc = reinterpret_cast<TIntProc>(GetProcAddress(m, name));
    return proc ? proc() : 0;
}

TEST(WindowsModuleScopes, AFakeModuleLivesOnlyAsLongAsItsScope) {
    HMODULE loaded = nullptr;
    {
        TModuleExportScope scope;
        scope.RegisterFunction(u"scopedfake.dll", "One", &One);
        // The name differs in case and lacks the extension, yet must find the module registered as
        // scopedfake.dll.
        loaded = LoadLibrary(u"ScopedFake");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Call(loaded, "One"), 1);
    }
    EXPECT_EQ(GetProcAddress(loaded, "One"), nullptr);
    EXPECT_EQ(LoadLibrary(u"scopedfake"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(WindowsModuleScopes, AScopedExportCoversThePermanentOneUntilItEnds) {
    RegisterModuleFunction(u"scopedbase", "Value", &One);
    HMODULE m = LoadLibrary(u"scopedbase");
    ASSERT_NE(m, nullptr);
    {
        TModuleExportScope outer;
        outer.RegisterFunction(u"scopedbase", "Value", &Two);
        EXPECT_EQ(Call(m, "Value"), 2);
        // A permanent registration made meanwhile stays under the scoped one.
        RegisterModuleFunction(u"scopedbase", "Value", &One);
        EXPECT_EQ(Call(m, "Value"), 2);
    }
    EXPECT_EQ(Call(m, "Value"), 1);
    FreeLibrary(m);
}

TEST(WindowsModuleScopes, AHiddenNameIsMissingUntilTheScopeEnds) {
    RegisterModuleFunction(u"scopedhide", "One", &One);
    RegisterModuleFunction(u"scopedhide", "Two", &Two);
    HMODULE m = LoadLibrary(u"scopedhide");
    ASSERT_NE(m, nullptr);
    {
        TModuleExportScope scope;
        // Hiding Two must leave One in the same module callable.
        scope.Hide(u"SCOPEDHIDE.DLL", "Two");
        EXPECT_EQ(GetProcAddress(m, "Two"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(Call(m, "One"), 1);
    }
    EXPECT_EQ(Call(m, "Two"), 2);
    FreeLibrary(m);
}

}  // namespace
