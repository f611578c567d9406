// A library bitmap's form data (TcxBitmap::ReadData): the run-length compressed "RIZI" form
// in both versions, and the plain bitmap data it falls back to. What a read accepts is
// written again, compressed; that form read into another bitmap writes the same bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "controls/core/cxGraphics.h"
#include "platform/rtl/Streams.h"

namespace {

// The filer alone reaches a bitmap's form data.
class TFormBitmap : public TcxBitmap {
public:
    using TcxBitmap::TcxBitmap;
    void Read(const TBytes& bytes) {
        TBytesStream in(bytes);
        ReadData(&in);
    }
    TBytes Written() {
        TBytesStream out;
        WriteData(&out);
        return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
    }
};

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TFormBitmap bitmap;
    bitmap.Read(TBytes(data, data + size));
    bitmap.SetCompressData(true);
    const TBytes once = bitmap.Written();
    TFormBitmap again;
    again.Read(once);
    again.SetCompressData(true);
    FuzzCheck(again.Written() == once, "compressed form data does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (TPixelFormat format : {pf24bit, pf32bit, pf8bit}) {
        TFormBitmap bitmap(9, 4, format);
        bitmap.Canvas()->Brush()->SetColor(TColor(RGB(10, 20, 30)));
        bitmap.Canvas()->FillRect(bitmap.ClientRect());
        bitmap.Canvas()->SetPixels(2, 1, TColor(RGB(200, 0, 0)));
        bitmap.Canvas()->SetPixels(3, 1, TColor(RGB(0, 200, 0)));
        seeds.push_back(FuzzBytes(bitmap.Written()));
        bitmap.SetCompressData(true);
        seeds.push_back(FuzzBytes(bitmap.Written()));
    }
    return seeds;
}
