#pragma once
// What the text units share: the DC's font resolved for its mapping, measuring in logical
// units, and the one routine that puts a run of text on the surface.

#include "platform/win/FontEngine.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/Text.h"

#include <memory>
#include <vector>

namespace TextInternal {

// The DC, its surface and its font realised at device size.
struct TTextContext {
    GdiInternal::TTarget target;
    std::shared_ptr<FontInternal::TFontInstance> font;
    // Device pixels per logical unit on each axis (magnitudes; 1 in MM_TEXT).
    double scaleX = 1, scaleY = 1;

    // Resolves the DC and its selected font (the system font with `systemFont` or when none is
    // selected). False for a DC that is not alive or a font that cannot be realised.
    bool Open(HDC dc, bool systemFont = false);

    LONG LogicalX(long long device) const;
    LONG LogicalY(long long device) const;
    long long DeviceX(long long logical) const;
    // Text metrics in logical units.
    TEXTMETRIC Metrics() const;
};

// Decodes UTF-16 at i (a pair of surrogates gives one code point) and says how many units it took.
char32_t CodePointAt(const Char* text, int count, int i, int& units);

// Device advance of each UTF-16 unit (the second unit of a surrogate pair advances nothing).
std::vector<int> DeviceAdvances(FontInternal::TFontInstance& font, const Char* text, int count);

// Logical extent after each unit (partial extents), from device advances, rounding the running
// total so that errors do not pile up.
std::vector<int> LogicalExtents(const TTextContext& c, const std::vector<int>& deviceAdvances);

struct TTextRun {
    TPoint origin;                    // logical reference point
    UINT align = TA_LEFT | TA_TOP;    // horizontal and vertical TA_* bits
    const Char* text = nullptr;
    int count = 0;
    const int* dx = nullptr;          // logical advance of each unit, replacing the font's
    int breakExtra = 0;               // justification: logical pixels spread over the breaks
    int breakCount = 0;
    bool opaqueCell = false;          // fill the text cell with the background colour
    const TRect* opaqueRect = nullptr;  // ETO_OPAQUE rectangle, logical
    const TRect* clipRect = nullptr;    // clip to this logical rectangle as well
    const std::vector<int>* marked = nullptr;  // units to underline (keyboard prefixes)
    bool glyphs = true;               // false: only the marks are drawn
};

// Draws the run with the DC's text and background colours; answers its logical width.
LONG DrawRun(TTextContext& c, const TTextRun& run);

// The logical width of a run laid out as DrawRun would, with justification.
std::vector<int> RunExtents(TTextContext& c, const Char* text, int count, int breakExtra, int breakCount);

// Justification set by SetTextJustification, kept per DC.
void Justification(const GdiInternal::TDeviceContext* dc, int& extra, int& count);

}  // namespace TextInternal
