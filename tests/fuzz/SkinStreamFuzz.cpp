// Skin streams and skin containers (TdxSkin::LoadFromStream, TdxSkinBinaryReader and its
// LoadSkin): the first byte picks the reader. A skin that loads is saved, loaded again and
// saved again; both saves must give the same bytes, and every element of it is drawn in each
// state at a few sizes, as a painter would.
#include "tests/fuzz/FuzzSupport.h"

#include "controls/lookandfeel/cxLookAndFeelStartUp.h"
#include "controls/lookandfeel/dxSkinsCore.h"
#include "tests/controls/lookandfeel/SkinTestSupport.h"

#include <cstdlib>
#include <memory>

namespace {

void StartSkinsOnce() {
    static const bool started = [] {
        cxLookAndFeelStartUp();
        // Shut down before the static objects the units use are destroyed.
        std::atexit(cxLookAndFeelShutDown);
        return CheckGdiPlusLoaded();
    }();
    FuzzCheck(started, "GDI+ does not start");
}

TBytes SavedBytes(TdxSkin* ASkin) {
    TMemoryStream stream;
    ASkin->SaveToStream(&stream);
    const Byte* data = static_cast<const Byte*>(stream.Memory());
    return TBytes(data, data + stream.Size());
}

void CheckRoundTrip(TdxSkin* ASkin) {
    TBytes first = SavedBytes(ASkin);
    TdxSkin again;
    TBytesStream stream(first);
    again.LoadFromStream(&stream);
    FuzzCheck(SavedBytes(&again) == first, "a loaded skin does not save and load back the same");
}

void DrawElements(TdxSkin* ASkin) {
    TcxBitmap32 canvas(40, 24, true);
    const TRect sizes[] = {{0, 0, 40, 24}, {2, 2, 5, 4}, {0, 0, 1, 1}, {10, 10, 10, 10}};
    for (Integer g = 0; g < ASkin->GroupCount() && g < 8; ++g) {
        TdxSkinControlGroup* group = ASkin->Groups(g);
        for (Integer e = 0; e < group->Count() && e < 16; ++e)
            for (const TRect& r : sizes)
                for (TdxSkinElementState state : {esNormal, esHot, esPressed, esDisabled})
                    group->Elements(e)->Draw(canvas.Canvas()->Handle(), r, state);
    }
}

void CheckLoaded(TdxSkin* ASkin) {
    CheckRoundTrip(ASkin);
    DrawElements(ASkin);
}

FuzzInput Seed(Byte AMode, TMemoryStream& AStream) {
    FuzzInput seed = {AMode};
    const Byte* data = static_cast<const Byte*>(AStream.Memory());
    seed.insert(seed.end(), data, data + AStream.Size());
    return seed;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    StartSkinsOnce();
    if (size < 1) return;
    TBytesStream stream(TBytes(data + 1, data + size));
    TdxSkin skin(u"Fuzz");
    if (data[0] % 2 == 0) {
        skin.LoadFromStream(&stream);
        CheckLoaded(&skin);
        return;
    }
    TdxSkinBinaryReader reader(&stream);
    for (Integer i = 0; i < reader.Count() && i < 4; ++i) {
        (void)reader.IndexOf(reader.SkinDetails(i)->Name());
        if (reader.LoadSkin(&skin, i)) CheckLoaded(&skin);
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    StartSkinsOnce();
    std::vector<FuzzInput> seeds;
    std::unique_ptr<TdxSkin> harbour(MakeSkinTestSkin(u"Harbour")), reef(MakeSkinTestSkin(u"Reef"));
    TMemoryStream plain;
    harbour->SaveToStream(&plain);
    seeds.push_back(Seed(0, plain));
    seeds.push_back(Seed(1, plain));
    TMemoryStream container;
    {
        TdxSkinBinaryWriter writer(&container);
        writer.AddSkin(harbour.get());
        writer.AddSkin(reef.get());
    }
    seeds.push_back(Seed(1, container));
    TdxSkin bare(u"Bare");
    TMemoryStream small;
    bare.SaveToStream(&small);
    seeds.push_back(Seed(0, small));
    return seeds;
}
