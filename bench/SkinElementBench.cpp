// A skin element of nine parts (4-pixel margins around a tiled centre) drawn at 200 x 24,
// rendered each time against copied from its element cache; once with an opaque texture
// (the cache is copied with BitBlt) and once with alpha (the cache is blended through GDI+).
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"
#include "controls/lookandfeel/dxSkinsCore.h"
#include "tests/controls/lookandfeel/SkinTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

void DrawElement(benchmark::State& state, bool AUseCache, Cardinal ACellColor) {
    cxLookAndFeelStartUp();
    {
        TdxSkin skin(u"Bench");
        TdxSkinElement* element = skin.AddGroup(u"Common")->AddElement(u"Button");
        element->Image()->SetStates({esNormal, esHot});
        SetSkinTestTexture(element->Image(), MakeSkinTestTexture(16, 16, {ACellColor, ACellColor}));
        element->Image()->Margins()->SetAll(4);
        element->Image()->SetStretch(smTile);
        element->SetUseCache(AUseCache);
        TcxBitmap32 target(240, 40, true);
        HDC dc = target.Canvas()->Handle();
        for (auto _ : state) element->Draw(dc, Rect(20, 8, 220, 32), esHot);
    }
    cxLookAndFeelShutDown();
}

void BM_SkinElementOpaqueUncached(benchmark::State& state) { DrawElement(state, false, 0xFF6090C0); }
void BM_SkinElementOpaqueCached(benchmark::State& state) { DrawElement(state, true, 0xFF6090C0); }
void BM_SkinElementAlphaUncached(benchmark::State& state) { DrawElement(state, false, 0xA06090C0); }
void BM_SkinElementAlphaCached(benchmark::State& state) { DrawElement(state, true, 0xA06090C0); }
BENCHMARK(BM_SkinElementOpaqueUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinElementOpaqueCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinElementAlphaUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinElementAlphaCached)->Unit(benchmark::kMicrosecond);

}  // namespace
