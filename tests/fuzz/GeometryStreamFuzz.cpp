// The control library's geometry objects read from streams (TcxRect, TcxSize, TcxMargin):
// the first byte picks the object. Rectangle and margin keep the 16 bytes they read; a
// size keeps what it makes of them across a second trip.
#include "tests/fuzz/FuzzSupport.h"

#include "controls/core/cxGeometry.h"

namespace {

// Takes the object by reference so that the caller can go on to query what was loaded. The result
// holds only the bytes saved, without any spare buffer.
template <class TObject>
TBytes LoadAndSave(TObject& object, const TBytes& bytes) {
    TBytesStream in(bytes);
    object.LoadFromStream(&in);
    TBytesStream out;
    object.SaveToStream(&out);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const TBytes bytes(data + 1, data + size);
    // The remainder maps every first byte to an object: 7 gives 1, a size, and 5 gives 2, a
    // margin.
    switch (data[0] % 3) {
        case 0: {
            TcxRect r(nullptr);
            TBytes saved = LoadAndSave(r, bytes);
            // Only the first 16 bytes are compared, so longer input is accepted and its tail
            // ignored.
            FuzzCheck(saved == TBytes(bytes.begin(), bytes.begin() + 16), "a rectangle does not keep its bytes");
            TcxRect copy(nullptr);
            // Feeds the loaded values back through the setters. The result is not checked; the
            // calls only have to run for extreme coordinates.
            copy.SetRect(r.Rect());
            copy.SetWidth(r.Width());
            copy.SetHeight(r.Height());
            (void)r.IsEmpty();
            break;
        }
        case 1: {
            TcxSize s(nullptr);
            TBytes saved = LoadAndSave(s, bytes);
            TcxSize again(nullptr);
            // The first saved bytes are the reference, not the input, since loading may change a
            // size, for example a negative width.
            FuzzCheck(LoadAndSave(again, saved) == saved, "a size does not read back the same");
            FuzzCheck(s.Width() >= 0 && s.Height() >= 0, "a size read negative");
            break;
        }
        default: {
            TcxMargin m(nullptr, 0);
            TBytes saved = LoadAndSave(m, bytes);
            FuzzCheck(saved == TBytes(bytes.begin(), bytes.begin() + 16), "a margin does not keep its bytes");
            (void)m.All();
            break;
        }
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    // Puts the kind byte before the saved bytes; it must match the cases in FuzzOne: 0 rectangle,
    // 1 size, 2 margin.
    auto saved = [&](Byte kind, TcxGeometryObject& object) {
        TBytesStream out;
        object.SaveToStream(&out);
        FuzzInput seed = {kind};
        seed.insert(seed.end(), out.Bytes().begin(), out.Bytes().begin() + out.Size());
        seeds.push_back(seed);
    };
    TcxRect r(nullptr);
    r.SetRect({-5, 10, 300, 200});
    saved(0, r);
    TcxSize s(nullptr);
    s.SetSize({640, 480});
    saved(1, s);
    TcxMargin m(nullptr, 4);
    // Makes one side differ from the other three, and negative.
    m.SetRight(-2);
    saved(2, m);
    return seeds;
}
