// Bitmap files (TBitmap::LoadFromStream). A file the reader accepts must save and read
// back to the same file the first save wrote.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/ui/Graphics.h"

namespace {

// Fills the caller's bitmap from the bytes and returns what that bitmap saves. Nothing is caught
// here, so an error raised while reading leaves through FuzzOne.
TBytes Load(const std::uint8_t* data, std::size_t size, TBitmap& bitmap) {
    TBytesStream in(TBytes(data, data + size));
    bitmap.LoadFromStream(&in);
    TBytesStream out;
    bitmap.SaveToStream(&out);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TBitmap first;
    TBytes saved = Load(data, size, first);
    TBitmap second;
    // The reference is the first save, not the input, so input bytes that the writer lays out
    // differently do not count as a mismatch.
    FuzzCheck(Load(saved.data(), saved.size(), second) == saved, "a saved bitmap does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        // Three pixels take 9 bytes at 24 bits, so each row in the file also carries 3 bytes of
        // padding.
        b.SetSize(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) b.Canvas()->SetPixels(x, y, TColor(0x102030 * (x + 1) + 0x40 * y));
        TBytesStream out;
        b.SaveToStream(&out);
        seeds.push_back(FuzzInput(out.Bytes().begin(), out.Bytes().begin() + out.Size()));
    }
    return seeds;
}
