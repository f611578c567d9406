#pragma once
// The names skins use for colours, groups, elements and properties, as tables that painters of
// skinned controls look up. Nothing in this system reads them yet: no skin painter exists.

#include "platform/rtl/Types.h"

#include <array>

// One per calculator button, in button order.
extern const std::array<const Char*, 28> dxSkinCalcEditButtonTextColorNames;
// Normal, focused, hot, disabled.
extern const std::array<const Char*, 4> dxSkinBreadcrumbEditBackgroundColorNames;
extern const std::array<const Char*, 4> dxSkinBreadcrumbEditBorderColorNames;
// Each group's name first, then its elements.
extern const std::array<const Char*, 19> dxSkinCommonGroupNames;
extern const std::array<const Char*, 23> dxSkinEditorsGroupNames;
extern const std::array<const Char*, 15> dxSkinGridGroupNames;
extern const std::array<const Char*, 5> dxSkinVerticalGridGroupNames;
extern const std::array<const Char*, 14> dxSkinFormElementNames;
// By editor button kind.
extern const std::array<const Char*, 8> dxSkinEditorButtonElementNames;
// Left, caption, right, bottom of the small form, then of the normal form.
extern const std::array<const Char*, 8> dxSkinFormFrameElementNames;
// Normal, disabled, inactive, read-only.
extern const std::array<const Char*, 4> dxSkinEditorBackgroundColorNames;
extern const std::array<const Char*, 4> dxSkinEditorTextColorNames;
extern const std::array<const Char*, 6> dxSkinLayoutPaddingNames;
extern const std::array<const Char*, 6> dxSkinLayoutSpacingNames;
