// The solid-brush cache: system colours from the system's own brushes, other colours from a
// sorted table of at most FMaxDepth brushes.
#include "controls/lookandfeel/cxLookAndFeels.h"

#include "platform/ui/Graphics.h"
#include "platform/win/SysColors.h"

#include <array>

namespace {

// The brush table has slots for system colour indexes 0 to 30; a flagged colour with a higher
// index goes through the sorted cache like an ordinary one.
constexpr Integer SystemBrushCount = 31;
constexpr Cardinal SystemColorFlag = Cardinal(clSystemColor);

struct TBrushCacheResources {
    std::array<HBRUSH, SystemBrushCount> systemBrushes{};
    bool systemBrushesFetched = false;
    std::unique_ptr<TcxSolidBrushCache> cache;
};

TBrushCacheResources& BrushCacheResources() {
    static TBrushCacheResources resources;
    return resources;
}

}  // namespace

// The three arrays get their full length here, but only their first FDepth slots mean anything. A
// depth below 1 becomes 1, so a full cache has an entry to evict. The notifier is a primary one:
// old brushes are dropped before the ordinary notifiers, such as the look-and-feels' own, are
// told.
TcxSolidBrushCache::TcxSolidBrushCache(Integer AMaxDepth)
    : FMaxDepth(std::max<Integer>(AMaxDepth, 1)),
      FBrushColors(std::size_t(FMaxDepth)),
      FBrushes(std::size_t(FMaxDepth)),
      FCounts(std::size_t(FMaxDepth)),
      FSystemPaletteChangedNotifier(std::make_unique<TcxSystemPaletteChangedNotifier>(true)) {
    FSystemPaletteChangedNotifier->SetOnSystemPaletteChanged([this] { SystemPaletteChanged(); });
}

TcxSolidBrushCache::~TcxSolidBrushCache() {
    FSystemPaletteChangedNotifier.reset();
    Clear();
}

// The slots keep their old colours, handles and counts; setting FDepth to 0 is what puts them out
// of reach.
void TcxSolidBrushCache::Clear() {
    for (Integer i = 0; i < FDepth; ++i) DeleteObject(FBrushes[std::size_t(i)]);
    FDepth = 0;
}

void TcxSolidBrushCache::SystemPaletteChanged() { Clear(); }

HBRUSH TcxSolidBrushCache::GetBrush(TColor ABrushColor) {
    const TBrushCacheResources& resources = BrushCacheResources();
    const Cardinal value = Cardinal(ABrushColor);
    // The offset from the flag is the slot: flag + 5 answers slot 5, while flag + 31 falls through
    // to the search below.
    if (resources.systemBrushesFetched && value >= SystemColorFlag && value < SystemColorFlag + SystemBrushCount)
        return resources.systemBrushes[value - SystemColorFlag];
    bool found = false;
    const Integer position = FindPosition(ABrushColor, found);
    if (!found) return AddEntry(position, ABrushColor);
    ++FCounts[std::size_t(position)];
    return FBrushes[std::size_t(position)];
}

// Colours are ordered as signed 32-bit values, compared as values: a difference of two colours
// far apart would overflow.
Integer TcxSolidBrushCache::FindPosition(TColor AColor, bool& AFound) const {
    const auto wanted = std::int32_t(AColor);
    // With an empty table high starts at -1, so the loop is skipped and position 0 is returned.
    Integer low = 0, high = FDepth - 1;
    while (low <= high) {
        const Integer middle = (low + high) / 2;
        const auto stored = std::int32_t(FBrushColors[std::size_t(middle)]);
        if (stored == wanted) {
            AFound = true;
            return middle;
        }
        if (stored < wanted)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // Here low is the place that keeps the order. With 10, 20, 30 stored and 25 wanted, middle 1
    // moves low to 2, middle 2 moves high to 1, and 2 is returned.
    AFound = false;
    return low;
}

// The lowest position wins a tie, and a count of 0 ends the search because nothing can be smaller.
void TcxSolidBrushCache::EvictRarest(Integer& APosition) {
    Integer victim = 0;
    Cardinal least = FCounts[0];
    for (Integer i = 1; i < FDepth && least > 0; ++i)
        if (FCounts[std::size_t(i)] < least) {
            least = FCounts[std::size_t(i)];
            victim = i;
        }
    DeleteObject(FBrushes[std::size_t(victim)]);
    auto closeGap = [&](auto& AArray) {
        std::move(AArray.begin() + victim + 1, AArray.begin() + FDepth, AArray.begin() + victim);
    };
    closeGap(FBrushColors);
    closeGap(FBrushes);
    closeGap(FCounts);
    --FDepth;
    // The caller's insertion place shifts when the gap closed before it: evicting slot 1 turns
    // place 3 into 2.
    if (victim < APosition) --APosition;
}

HBRUSH TcxSolidBrushCache::AddEntry(Integer APosition, TColor AColor) {
    // Evicting first keeps FDepth + 1 within the arrays when the tail moves up.
    if (FDepth == FMaxDepth) EvictRarest(APosition);
    auto openGap = [&](auto& AArray) {
        std::move_backward(AArray.begin() + APosition, AArray.begin() + FDepth, AArray.begin() + FDepth + 1);
    };
    openGap(FBrushColors);
    openGap(FBrushes);
    openGap(FCounts);
    ++FDepth;
    const HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
    FBrushColors[std::size_t(APosition)] = AColor;
    FBrushes[std::size_t(APosition)] = brush;
    // The count rises on later hits only, so a colour asked for once is among the first to go.
    FCounts[std::size_t(APosition)] = 0;
    return brush;
}

// ---- Process-wide cache

TcxSolidBrushCache* cxSolidBrushCache() { return BrushCacheResources().cache.get(); }

HBRUSH GetCachedSolidBrush(TColor ABrushColor) {
    TcxSolidBrushCache* cache = cxSolidBrushCache();
    return cache ? cache->GetBrush(ABrushColor) : nullptr;
}

void cxSolidBrushCacheInitialization() {
    TBrushCacheResources& resources = BrushCacheResources();
    // These brushes belong to Windows, which recolours them when a system colour changes, so they
    // are neither deleted here nor fetched again on a palette change.
    for (Integer i = 0; i < SystemBrushCount; ++i) resources.systemBrushes[std::size_t(i)] = GetSysColorBrush(i);
    resources.systemBrushesFetched = true;
    resources.cache = std::make_unique<TcxSolidBrushCache>(128);
}

void cxSolidBrushCacheFinalization() {
    TBrushCacheResources& resources = BrushCacheResources();
    resources.cache.reset();
    resources.systemBrushes.fill(nullptr);
    resources.systemBrushesFetched = false;
}
