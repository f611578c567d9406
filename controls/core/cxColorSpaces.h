#pragma once
// Colour spaces (HSL, HSV) and the colours painters derive from the system colours: light
// selection colours, brightness shifts, the nearest colour the screen shows, and the test
// for a colour that is really set.

#include "platform/rtl/Object.h"
#include "platform/ui/Graphics.h"

struct TdxHSL {
    Double H = 0;  // [0, 1)
    Double S = 0;  // [0, 1]
    Double L = 0;  // [0, 1]
};

struct TdxHSV {
    Double H = 0;  // degrees, [0, 360)
    Double S = 0;  // [0, 1]
    Double V = 0;  // [0, 1]
};

// Colours are resolved to RGB first (system colours through the system palette); results
// are plain RGB colours.
class TdxColorSpaceConverter : public TObject {
    QV_CLASS(TdxColorSpaceConverter, TObject)

    static TdxHSL ColorToHSL(TColor AColor);
    static TColor HSLToColor(const TdxHSL& AHSL);
    static TdxHSV ColorToHSV(TColor AColor);
    static TColor HSVToColor(const TdxHSV& AHSV);
};

// APercent from -100 (darker, more saturated) to 100 (toward white); values outside are
// taken as the nearer bound.
TColor AdjustColorBrightness(TColor AColor, Integer APercent);
// Percentages of the button-face, highlight and window colours per channel, clamped; the
// plain highlight colour when the button face is black or white. Not mapped to the screen.
TColor GetLightColor(Integer ABtnFaceColorPart, Integer AHighlightColorPart, Integer AWindowColorPart);
// Read the current system colours on every call.
TColor GetLightSelectionColor();
TColor GetLightPressedSelectionColor();
TColor GetNearestScreenColor(TColor AColor);
// False for clNone and clDefault.
bool IsColorSet(TColor AColor);
