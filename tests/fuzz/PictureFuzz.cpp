// Picture streams (TPicture::LoadFromStream): the kind is told by the signature, then the
// bitmap, PNG or icon reader takes over. What was accepted must save and read back to the
// same bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/ui/Graphics.h"

namespace {

TBytes LoadAndSave(const TBytes& bytes) {
    TPicture picture;
    TBytesStream in(bytes);
    picture.LoadFromStream(&in);
    TBytesStream out;
    picture.SaveToStream(&out);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TBytes saved = LoadAndSave(TBytes(data, data + size));
    FuzzCheck(LoadAndSave(saved) == saved, "a saved picture does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(2, 2);
    bitmap.Canvas()->SetPixels(1, 0, clBlue);
    TPicture picture;
    picture.SetGraphic(&bitmap);
    TBytesStream out;
    picture.SaveToStream(&out);
    seeds.push_back(FuzzInput(out.Bytes().begin(), out.Bytes().begin() + out.Size()));
    return seeds;
}
