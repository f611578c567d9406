// Images read by the GDI+ module from a stream (GdipLoadImageFromStream): PNG, BMP in its
// bit depths, masks and palettes, and JPEG. An image it accepts is saved as BMP and as PNG;
// both read back to the same pixels, since the module keeps premultiplied pixels and both
// encoders are lossless. One exception is the BMP format's own: 32-bit pixels whose alpha
// bytes are all zero mean an image without alpha, so a wholly transparent image comes back
// opaque black.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/StreamAdapter.h"
#include "platform/rtl/Streams.h"
#include "platform/win/GdiPlus.h"

#include <algorithm>
#include <cstring>

namespace {

// The module is started once for the whole run, as an application does.
void StartGdiPlusOnce() {
    static const bool started = [] {
        GdiplusStartupInput input;
        input.SuppressBackgroundThread = TRUE;
        ULONG_PTR token = 0;
        GdiplusStartupOutput output;
        return GdiplusStartup(&token, &input, &output) == Ok;
    }();
    FuzzCheck(started, "GDI+ does not start");
}

struct TImage {
    GpImage* image = nullptr;
    ~TImage() {
        if (image) GdipDisposeImage(image);
    }
};

GpStatus Load(const Byte* data, std::size_t size, TImage& into) {
    TMemoryStream memory;
    if (size) memory.WriteBuffer(data, static_cast<Integer>(size));
    memory.SetPosition(0);
    TInterfacePtr<IStream> stream(new TStreamAdapter(&memory));
    return GdipLoadImageFromStream(stream.Get(), &into.image);
}

TBytes Save(GpImage* image, const CLSID& encoder) {
    TMemoryStream memory;
    TInterfacePtr<IStream> stream(new TStreamAdapter(&memory));
    FuzzCheck(GdipSaveImageToStream(image, stream.Get(), &encoder, nullptr) == Ok, "an image read cannot be saved");
    const auto* p = static_cast<const Byte*>(memory.Memory());
    return TBytes(p, p + memory.Size());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    StartGdiPlusOnce();
    TImage image;
    if (Load(data, size, image) != Ok) return;
    FuzzCheck(image.image != nullptr, "a load answered Ok without an image");
    REAL width = 0, height = 0;
    FuzzCheck(GdipGetImageDimension(image.image, &width, &height) == Ok && width >= 1 && height >= 1,
              "an image read has no size");
    const std::vector<Cardinal>& pixels = image.image->Pixels;
    const bool transparent = std::all_of(pixels.begin(), pixels.end(), [](Cardinal p) { return (p >> 24) == 0; });
    for (const CLSID& encoder : {EncoderBMP, EncoderPNG}) {
        const TBytes saved = Save(image.image, encoder);
        TImage back;
        FuzzCheck(Load(saved.data(), saved.size(), back) == Ok, "a saved image does not read back");
        std::vector<Cardinal> want = pixels;
        if (transparent && encoder == EncoderBMP) want.assign(want.size(), 0xFF000000);
        FuzzCheck(back.image->Width == image.image->Width && back.image->Height == image.image->Height &&
                      back.image->Pixels == want,
                  "a saved image reads back with other pixels");
    }
    // The lossy encoder only has to write what it is given.
    (void)Save(image.image, EncoderJPEG);
}

std::vector<FuzzInput> FuzzSeeds() {
    StartGdiPlusOnce();
    std::vector<FuzzInput> seeds;
    const Cardinal pixels[] = {0xFFFF0000, 0x80400000, 0x00000000, 0xFF00FF00, 0xFF123456, 0x40102030};
    GpBitmap* bitmap = nullptr;
    FuzzCheck(GdipCreateBitmapFromScan0(3, 2, 12, PixelFormat32bppPARGB,
                                        reinterpret_cast<Byte*>(const_cast<Cardinal*>(pixels)), &bitmap) == Ok,
              "no bitmap for the seeds");
    for (const CLSID& encoder : {EncoderPNG, EncoderBMP, EncoderJPEG}) seeds.push_back(FuzzBytes(Save(bitmap, encoder)));
    GdipDisposeImage(bitmap);
    // Forms the module reads but does not write: a 24-bit bottom-up and an 8-bit palette BMP,
    // and 16-bit pixels with bit-field masks.
    auto bmp = [](Cardinal bits, Cardinal compression, Cardinal beforePixels, const TBytes& tail) {
        TBytes b(54, 0);
        auto put32 = [&](std::size_t at, Cardinal v) {
            for (int i = 0; i < 4; ++i) b[at + i] = Byte(v >> (8 * i));
        };
        b[0] = 'B', b[1] = 'M';
        put32(2, Cardinal(b.size() + tail.size()));
        put32(10, 54 + beforePixels);
        put32(14, 40);
        put32(18, 2), put32(22, 2);
        b[26] = 1, b[28] = Byte(bits);
        put32(30, compression);
        b.insert(b.end(), tail.begin(), tail.end());
        return FuzzBytes(b);
    };
    seeds.push_back(bmp(24, 0, 0, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
    TBytes palette = {0, 0, 255, 0, 0, 255, 0, 0};  // two entries, then rows of indexes
    TBytes paletted = palette;
    paletted.insert(paletted.end(), {0, 1, 0, 0, 1, 0, 0, 0});
    seeds.push_back(bmp(8, 0, 8, paletted));
    TBytes masked = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    masked.insert(masked.end(), {0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF});
    seeds.push_back(bmp(16, 3, 12, masked));
    return seeds;
}
