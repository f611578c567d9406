#pragma once
// A drawing style that paints selections in the plain system colours: no luminated
// selection and a 256-colour screen, so that focused selections are clHighlight and
// unfocused ones clBtnFace, whatever the screen.
#include "grid/DBGridEhStyle.h"

#include <memory>

inline std::unique_ptr<TDBGridEhStyle> MakePlainGridStyleEh() {
    auto style = std::make_unique<TDBGridEhStyle>();
    style->SetLuminateSelection(false);
    style->SetScreenNumColorsForTest(256);
    return style;
}
