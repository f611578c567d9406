#pragma once
// The visual order of a line of text under the Unicode bidirectional algorithm (laid out by GNU
// FriBidi): runs of right-to-left scripts are shown reversed, the digits and left-to-right words
// inside them keep their order, neutral characters take the direction of their neighbours or of
// the paragraph, and brackets shown right to left are mirrored.

#include "platform/rtl/Types.h"

#include <vector>

namespace BiDiLayout {

struct TVisualLine {
    String text;               // the units from left to right, mirrored brackets replaced
    std::vector<int> logical;  // for each unit of text, its index in the logical text
};

// Lays out `count` UTF-16 units as one line of a paragraph that reads right to left or left to
// right. A surrogate pair stays together and in its order.
TVisualLine VisualLine(const Char* text, int count, bool rightToLeft);

// True when a left-to-right paragraph shows the text as it stands: it has no character of a
// right-to-left script and no explicit direction control, so VisualLine need not run.
bool ReadsLeftToRightAsIs(const Char* text, int count);

}  // namespace BiDiLayout
