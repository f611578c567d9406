// Colour values: system colours resolved through the pinned system colour table.

#include "platform/ui/Graphics.h"

Integer ColorToRGB(TColor Color) {
    if (Color < 0) return static_cast<Integer>(GetSysColor(Color & 0xFF));
    return Color;
}
