#pragma once
// The system image lists: one list per icon size (16, 32, 48 and 256 pixels) holding the same
// icons at the same indexes. Icons come from the desktop's icon theme (its PNG files, found by
// the names the MIME database gives a type) or, when the theme has none or the built-in set
// is forced, from a small set drawn here. Index 0 is a file, 1 a folder, 2 an open folder, 3 the
// link overlay;
// other icons are added when first asked for, to every list at once.

#include "platform/shell/ShellMimeTypes.h"
#include "platform/win/ImageList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int SHIL_LARGE = 0;
inline constexpr int SHIL_SMALL = 1;
inline constexpr int SHIL_EXTRALARGE = 2;
inline constexpr int SHIL_SYSSMALL = 3;
inline constexpr int SHIL_JUMBO = 4;

// The list of a size as the interface asked for (IImageList, or IUnknown). The object's
// pointer is also the list's handle. E_INVALIDARG for an unknown size.
HRESULT SHGetImageList(int iImageList, const TGUID& riid, void** ppvObj);

// The list's handle for a size (SHIL_*), made on first use; null for an unknown size.
HIMAGELIST ShellSystemImageList(int iImageList);
// The index of the icon of a MIME type (an open one for folders when asked).
int ShellIconIndexOfType(const std::string& mimeType, bool open);
// The overlay (1) that marks links; drawn with INDEXTOOVERLAYMASK(ShellLinkOverlay).
inline constexpr int ShellLinkOverlay = 1;

// Forces the drawn set (true) or lets the theme be used again; either way the lists start
// afresh. The theme is found again too (after a test changed the environment).
void SetShellBuiltInIcons(bool builtIn);
bool ShellBuiltInIcons();

// An icon theme's index.theme: what it inherits and its folders of fixed or scalable sizes.
struct TIconThemeDirectory {
    std::string name;
    int size = 0, minSize = 0, maxSize = 0, threshold = 2, scale = 1;
    enum TKind { Fixed, Scalable, Threshold } kind = Threshold;
};
struct TIconThemeIndex {
    std::vector<std::string> inherits;
    std::vector<TIconThemeDirectory> directories;
};
std::optional<TIconThemeIndex> ParseIconThemeIndex(std::string_view text);
