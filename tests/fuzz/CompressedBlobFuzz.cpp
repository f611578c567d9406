// Compressed blob pieces (TCompressedBlob): the marker, the stored size and a zlib stream,
// as a record may hold them. Whatever content was decompressed must compress and
// decompress back the same.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemUtils.h"

#include <cstring>

namespace {

struct TBlobHolder {
    TCompressedBlob* blob = new TCompressedBlob;
    ~TBlobHolder() { blob->Release(); }
    TCompressedBlobData* Data() const { return static_cast<TCompressedBlobData*>(blob->GetData()); }
};

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    // A piece holds at least one byte; an empty blob has no piece at all.
    if (size < 2) return;
    TBlobHolder h;
    PPieceHeader piece = nullptr;
    TCRBlobData::AllocPiece(piece, static_cast<Cardinal>(size - 1));
    std::memcpy(PieceDataPtr(piece), data + 1, size - 1);
    piece->Used = static_cast<Cardinal>(size - 1);
    h.Data()->AppendPiece(piece);
    (void)h.blob->Compressed();
    if (data[0] & 1) {
        Byte part[16];
        h.blob->Read(data[0] >> 1, sizeof part, part);
    }
    const TBytes content = h.blob->AsBytes();
    TBlobHolder again;
    again.blob->SetAsBytes(content);
    again.Data()->SetCompressed(true);
    FuzzCheck(again.blob->AsBytes() == content, "decompressed content does not survive compression");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    const TBytes contents[] = {TBytes(1000, 0), TBytes(300, 'x'), TBytes{1, 2, 3}};
    for (const TBytes& content : contents) {
        TBlobHolder h;
        h.blob->SetAsBytes(content);
        h.blob->SetCompressed(true);
        const PPieceHeader p = h.Data()->FirstPiece();
        FuzzInput seed = {0};
        seed.insert(seed.end(), PieceDataPtr(p), PieceDataPtr(p) + p->Used);
        seeds.push_back(seed);
    }
    return seeds;
}
