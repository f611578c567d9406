#include "platform/win/BiDiLayout.h"

#include <fribidi.h>

#include <numeric>

namespace BiDiLayout {

namespace {

bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code points of the text and the unit each starts at.
void CodePoints(const Char* text, int count, std::vector<FriBidiChar>& points, std::vector<int>& starts) {
    points.reserve(static_cast<std::size_t>(count));
    starts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count;) {
        starts.push_back(i);
        if (IsHighSurrogate(text[i]) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
            points.push_back(0x10000 + ((static_cast<FriBidiChar>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            i += 2;
        } else {
            points.push_back(text[i]);
            ++i;
        }
    }
}

TVisualLine AsItStands(const Char* text, int count) {
    TVisualLine line;
    line.text.assign(text, static_cast<std::size_t>(count));
    line.logical.resize(static_cast<std::size_t>(count));
    std::iota(line.logical.begin(), line.logical.end(), 0);
    return line;
}

}  // namespace

TVisualLine VisualLine(const Char* text, int count, bool rightToLeft) {
    if (count <= 0) return {};
    std::vector<FriBidiChar> points;
    std::vector<int> starts;
    CodePoints(text, count, points, starts);
    const auto n = static_cast<FriBidiStrIndex>(points.size());
    std::vector<FriBidiCharType> types(points.size());
    fribidi_get_bidi_types(points.data(), n, types.data());
    std::vector<FriBidiBracketType> brackets(points.size());
    fribidi_get_bracket_types(points.data(), n, types.data(), brackets.data());
    std::vector<FriBidiLevel> levels(points.size());
    FriBidiParType direction = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // 0 means the library could not lay the text out (no memory): it is shown as it stands.
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()))
        return AsItStands(text, count);
    std::vector<FriBidiChar> shown = points;
    fribidi_shape_mirroring(levels.data(), n, shown.data());
    std::vector<FriBidiStrIndex> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    if (!fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(), n, 0, direction, levels.data(), nullptr,
                              order.data()))
        return AsItStands(text, count);
    TVisualLine line;
    line.text.reserve(static_cast<std::size_t>(count));
    line.logical.reserve(static_cast<std::size_t>(count));
    for (FriBidiStrIndex k : order) {
        auto index = static_cast<std::size_t>(k);
        int start = starts[index];
        int units = index + 1 < starts.size() ? starts[index + 1] - start : count - start;
        // Mirroring swaps characters of the basic plane only; a pair keeps its units.
        bool mirrored = units == 1 && shown[index] != points[index];
        for (int u = 0; u < units; ++u) {
            line.text += mirrored ? static_cast<Char>(shown[index]) : text[start + u];
            line.logical.push_back(start + u);
        }
    }
    return line;
}

bool ReadsLeftToRightAsIs(const Char* text, int count) {
    for (int i = 0; i < count; ++i) {
        Char c = text[i];
        // Hebrew to the end of the Arabic extensions, the right-to-left presentation forms,
        // the direction marks, embeddings and isolates, and the surrogates of the planes'
        // right-to-left blocks (checked as any pair: rare enough to lay out every time).
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
            c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
            IsHighSurrogate(c))
            return false;
    }
    return true;
}

}  // namespace BiDiLayout
