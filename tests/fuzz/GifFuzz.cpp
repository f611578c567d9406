// GIF files read by the GDI+ module's codec (the first frame over its logical screen). A
// frame the reader accepts is written back as GIF; when it has at most 256 colours it reads
// back to the same pixels.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/win/GdiPlusInternal.h"

#include <set>

using namespace GdiPlusInternal;

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::vector<Byte> bytes(data, data + size);
    GpStatus status = Ok;
    auto image = DecodeGif(bytes, status);
    FuzzCheck((image != nullptr) == (status == Ok), "the status does not match the image");
    if (!image) return;
    FuzzCheck(image->Width >= 1 && image->Height >= 1, "a GIF read has no size");
    std::vector<Byte> saved;
    FuzzCheck(EncodeGif(*image, saved) == Ok, "a GIF read cannot be saved");
    auto back = DecodeGif(saved, status);
    FuzzCheck(back && back->Width == image->Width && back->Height == image->Height, "a saved GIF does not read back");
    const std::set<Cardinal> colours(image->Pixels.begin(), image->Pixels.end());
    if (colours.size() <= 256) FuzzCheck(back->Pixels == image->Pixels, "a saved GIF reads back with other pixels");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    // An exact palette with a transparent pixel, and the colour cube of a many-coloured image.
    GpBitmap few(3, 2), many(20, 20);
    few.Pixels = {0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFF123456, 0xFFFF0000, 0xFF000000};
    for (std::size_t i = 0; i < many.Pixels.size(); ++i) many.Pixels[i] = 0xFF000000 | Cardinal(i * 0x010305);
    for (const GpBitmap* image : {&few, &many}) {
        std::vector<Byte> saved;
        FuzzCheck(EncodeGif(*image, saved) == Ok, "no seed");
        seeds.push_back(FuzzInput(saved.begin(), saved.end()));
    }
    // An interlaced frame smaller than its screen, with a transparent index.
    seeds.push_back({0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x03, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
                     0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00, 0x2C,
                     0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x40, 0x02, 0x04, 0x8C, 0x28, 0x71, 0x29, 0x00, 0x3B});
    return seeds;
}
