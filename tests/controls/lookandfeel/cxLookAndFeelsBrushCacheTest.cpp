// The solid-brush cache: system colours from the system's brushes, others cached in colour order
// with the least-asked entry making room, everything forgotten on a palette change.
#include "PainterTestSupport.h"

#include "platform/win/GdiObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TColor BrushColor(HBRUSH ABrush) {
    LOGBRUSH description{};
    EXPECT_TRUE(ReadBrushDescription(ABrush, description));
    return TColor(description.lbColor);
}

TEST(SolidBrushCache, SystemColoursComeFromTheSystemTableAndStayOutOfTheCache) {
    TcxSolidBrushCache cache(4);
    EXPECT_EQ(cache.GetBrush(clBtnFace), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(cache.GetBrush(TColor(Cardinal(clSystemColor) + 30)), GetSysColorBrush(30));
    EXPECT_EQ(cache.Depth(), 0);
    // Beyond the table: cached like any colour, made from the resolved value.
    const TColor beyond = TColor(Cardinal(clSystemColor) + 0x20);
    HBRUSH brush = cache.GetBrush(beyond);
    EXPECT_EQ(cache.Depth(), 1);
    EXPECT_EQ(BrushColor(brush), TColor(ColorToRGB(beyond)));
    EXPECT_EQ(cache.GetBrush(beyond), brush);
    EXPECT_EQ(GetCachedSolidBrush(clWindow), GetSysColorBrush(COLOR_WINDOW)) << "the process-wide cache";
}

TEST(SolidBrushCache, ColoursFarApartAreFoundAgain) {
    // Ordered as signed values: differences of these overflow 32 bits.
    const TColor colours[] = {TColor(0x7FFFFFFF), TColor(0x8000FF00), TColor(Cardinal(clSystemColor) + 0x40), clNone, clDefault,
                              TColor(0), TColor(0x00FF00FF), TColor(0x8000FF01)};
    TcxSolidBrushCache cache(16);
    std::vector<HBRUSH> brushes;
    for (TColor colour : colours) brushes.push_back(cache.GetBrush(colour));
    EXPECT_EQ(cache.Depth(), 8);
    for (std::size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(cache.GetBrush(colours[i]), brushes[i]) << std::hex << Cardinal(colours[i]);
    EXPECT_EQ(cache.Depth(), 8) << "nothing was added twice";
    EXPECT_EQ(BrushColor(cache.GetBrush(TColor(0x00FF00FF))), TColor(0x00FF00FF));
}

TEST(SolidBrushCache, AFullCacheEvictsTheEarliestOfTheLeastAsked) {
    TcxSolidBrushCache cache(3);
    const TColor a = TColor(0x010101), b = TColor(0x020202), c = TColor(0x030303), d = TColor(0x040404);
    cache.GetBrush(a);
    HBRUSH twice = cache.GetBrush(b);
    cache.GetBrush(b);
    HBRUSH once = cache.GetBrush(c);
    cache.GetBrush(d);  // evicts a: the earliest with no second request
    EXPECT_EQ(cache.Depth(), 3);
    EXPECT_EQ(cache.GetBrush(b), twice);
    EXPECT_EQ(cache.GetBrush(c), once);
    // Now b has been asked for three times, c twice and d once: a new colour evicts d.
    cache.GetBrush(a);
    EXPECT_EQ(cache.GetBrush(c), once);
    EXPECT_EQ(cache.GetBrush(b), twice);
    EXPECT_EQ(cache.Depth(), 3);
}

TEST(SolidBrushCache, NeverHoldsMoreThanItsCapacityOfBrushes) {
    const std::size_t before = GdiObjectCount();
    {
        TcxSolidBrushCache cache;
        for (Integer i = 0; i < 300; ++i) cache.GetBrush(TColor(i * 0x010203));
        EXPECT_EQ(cache.Depth(), 128);
        EXPECT_EQ(GdiObjectCount() - before, 128u);
    }
    EXPECT_EQ(GdiObjectCount(), before) << "the cache deletes its brushes";
}

TEST(SolidBrushCache, APaletteChangeEmptiesTheCache) {
    cxSolidBrushCache()->Clear();  // so that only this cache's brushes go
    TcxSolidBrushCache cache;
    cache.GetBrush(TColor(0x123456));
    cache.GetBrush(TColor(0x654321));
    const std::size_t cached = GdiObjectCount();
    {
        TSysColorsScope colours({{COLOR_BTNSHADOW, RGB(1, 2, 3)}});
        EXPECT_EQ(cache.Depth(), 0);
        EXPECT_EQ(GdiObjectCount(), cached - 2);
        EXPECT_EQ(BrushColor(cache.GetBrush(TColor(0x123456))), TColor(0x123456)) << "made again";
        EXPECT_EQ(cache.Depth(), 1);
    }
}

}  // namespace
