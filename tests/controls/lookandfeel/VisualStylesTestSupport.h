#pragma once
// A fake visual-styles library for one test: the binding and the theme manager start again over
// the entry points the test registers, and again without any afterwards.

#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "platform/win/Modules.h"
#include "platform/win/SystemInfo.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

// What the fake library answers for the current theme's file and colour scheme.
struct TFakeThemeName {
    const char16_t* file = u"";
    const char16_t* color = u"";
};
inline TFakeThemeName* fakeThemeName = nullptr;

inline HRESULT FakeGetCurrentThemeName(LPWSTR AFile, Integer AFileChars, LPWSTR AColor, Integer AColorChars,
                                       LPWSTR ASize, Integer ASizeChars) {
    auto copy = [](LPWSTR ATarget, Integer AChars, std::u16string_view AText) {
        const std::size_t n = std::min<std::size_t>(AText.size(), std::size_t(AChars - 1));
        std::copy_n(AText.data(), n, ATarget);
        ATarget[n] = 0;
    };
    copy(AFile, AFileChars, fakeThemeName->file);
    copy(AColor, AColorChars, fakeThemeName->color);
    copy(ASize, ASizeChars, u"NormalSize");
    return S_OK;
}

class TFakeVisualStyles {
public:
    TFakeVisualStyles() { fakeThemeName = &name; }
    ~TFakeVisualStyles() { fakeThemeName = nullptr; }
    TFakeVisualStyles(const TFakeVisualStyles&) = delete;
    TFakeVisualStyles& operator=(const TFakeVisualStyles&) = delete;

    // Over the entry points ARegister adds (the theme name always among them).
    void Start(const std::function<void(TModuleExportScope&)>& ARegister) {
        Restart([&](TModuleExportScope& AScope) {
            ARegister(AScope);
            AScope.RegisterFunction(u"uxtheme", "GetCurrentThemeName", &FakeGetCurrentThemeName);
        });
    }
    // Back to no visual styles, the real system version and the colours that follow from them.
    void Stop() {
        Restart(nullptr);
        ResetVersionForTest();
        RefreshOffice11Colors();
    }

    TFakeThemeName name;

private:
    void Restart(const std::function<void(TModuleExportScope&)>& ARegister) {
        dxThemeManagerFinalization();
        dxUxThemeFinalization();
        scope_.reset();
        if (ARegister) {
            scope_ = std::make_unique<TModuleExportScope>();
            ARegister(*scope_);
        }
        dxUxThemeInitialization();
        dxThemeManagerInitialization();
    }

    std::unique_ptr<TModuleExportScope> scope_;
};
