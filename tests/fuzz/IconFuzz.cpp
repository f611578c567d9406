// Icon files (TIcon::LoadFromStream), with bitmap and PNG entries. An icon the reader
// accepts saves as one 32-bit entry, which must read back and save to the same bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/ui/Graphics.h"
#include "platform/win/Png.h"

namespace {

TBytes Saved(TIcon& icon) {
    TBytesStream out;
    icon.SaveToStream(&out);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

void Put16(TBytes& b, unsigned v) {
    b.push_back(Byte(v));
    b.push_back(Byte(v >> 8));
}
void Put32(TBytes& b, Cardinal v) {
    for (int i = 0; i < 4; ++i) b.push_back(Byte(v >> (8 * i)));
}

// An icon file whose one entry is the given image data of a size x size icon.
TBytes IconFile(int size, const TBytes& image) {
    TBytes b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, 1);
    b.push_back(Byte(size));
    b.push_back(Byte(size));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, Cardinal(image.size()));
    Put32(b, 22);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}

// A 32-bit DIB entry (height doubled for the mask) with a checkered mask.
TBytes DibEntry(int size) {
    TBytes b;
    Put32(b, 40);
    Put32(b, Cardinal(size));
    Put32(b, Cardinal(size * 2));
    Put16(b, 1);
    Put16(b, 32);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int i = 0; i < size * size; ++i) Put32(b, 0x80000000u | Cardinal(i * 0x010305));
    for (int y = 0; y < size; ++y) Put32(b, y % 2 ? 0xAAAAAAAAu : 0x55555555u);
    return b;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TIcon icon;
    TBytesStream in(TBytes(data, data + size));
    icon.LoadFromStream(&in);
    TBytes saved = Saved(icon);
    TIcon again;
    TBytesStream back(saved);
    again.LoadFromStream(&back);
    FuzzCheck(Saved(again) == saved, "a saved icon does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    TBytes dib = IconFile(4, DibEntry(4));
    seeds.push_back(FuzzBytes(dib));
    TIcon icon;
    TBytesStream in(dib);
    icon.LoadFromStream(&in);
    seeds.push_back(FuzzBytes(Saved(icon)));

    TBitmap square;
    square.SetPixelFormat(pf32bit);
    square.SetSize(4, 4);
    square.Canvas()->SetPixels(1, 1, clRed);
    auto png = SavePngToMemory(square.Handle(), true);
    seeds.push_back(FuzzBytes(IconFile(4, TBytes(png.begin(), png.end()))));
    return seeds;
}
