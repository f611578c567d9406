// Compressed blob storage: one piece holding the marker, the uncompressed size (32-bit
// little-endian) and a zlib stream.
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemUtils.h"

#include <cstring>

// Stores blob content either plain, in the pieces of the base class, or packed as one piece that
// the leading marker identifies. No separate flag exists, so each operation tests the stored bytes
// again to learn the form. Whole-content reads and writes work on the packed form directly, while
// partial ones first expand the blob in place and then use the base class. Conversions build the
// replacement piece completely before clearing the old content. The blob class at the end forwards
// to this storage after checking that it has the right type.
const std::array<Byte, 16> CompressedBlobMarker = {0x39, 0x8C, 0x9D, 0xF1, 0x58, 0x55, 0x49, 0x38,
                                                    0xA6, 0x52, 0x87, 0xCE, 0xE0, 0xC6, 0xDA, 0x7E};

namespace {

// deflate never expands more than 1032 to 1, so a stored size beyond that bound can only come
// from a damaged piece; it is refused before any buffer is allocated for it.
constexpr UInt64 MaxInflateRatio = 1032;

// Assembling by shifts gives the same result on any host byte order: bytes 00 01 00 00 yield 256.
Cardinal ReadLE32(const Byte* p) {
    return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24;
}

void WriteLE32(Byte* p, Cardinal value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(value >> (8 * i));
}

[[noreturn]] void InvalidUncompressedSize() { throw EDecompressionError(u"Invalid uncompressed blob size"); }

}  // namespace

// The length test comes first so that the comparison stays inside the used bytes; being strict, it
// also demands at least one byte of stream after the header.
bool TCompressedBlobData::IsCompressed() const {
    const PPieceHeader p = FFirstPiece;
    return p && p->Used > CompressedHeaderSize &&
           std::memcmp(PieceDataPtr(p), CompressedBlobMarker.data(), CompressedBlobMarker.size()) == 0;
}

Cardinal TCompressedBlobData::UnCompressedSize() const {
    Assert(IsCompressed(), u"Blob is not compressed");
    const Cardinal size = ReadLE32(PieceDataPtr(FFirstPiece) + CompressedBlobMarker.size());
    const UInt64 stream = GetDataSize() - CompressedHeaderSize;
    // A 10-byte stream can justify at most 10320 bytes. The product is 64-bit, so a large stream
    // cannot wrap the bound.
    if (size == 0 || size > stream * MaxInflateRatio) InvalidUncompressedSize();
    return size;
}

Cardinal TCompressedBlobData::GetSize() { return IsCompressed() ? UnCompressedSize() : GetDataSize(); }

Cardinal TCompressedBlobData::GetCompressedSize() const {
    if (!IsCompressed()) throw Exception(u"Blob is not compressed");
    return GetDataSize();
}

void TCompressedBlobData::SetSize(Cardinal value) {
    if (IsCompressed()) Assert(value == 0 || value == UnCompressedSize(), u"Compressed blob size cannot change");
    TCRBlobData::SetSize(value);
}

void TCompressedBlobData::Truncate(Cardinal newSize) {
    // The new size counts uncompressed bytes, so cutting the packed piece would damage the stream.
    // Truncating to zero skips the expansion.
    if (newSize != 0 && IsCompressed()) SetCompressed(false);
    TCRBlobData::Truncate(newSize);
}

Cardinal TCompressedBlobData::Read(Cardinal position, Cardinal count, void* dest) {
    if (IsCompressed()) {
        const Cardinal size = UnCompressedSize();
        // A count of zero at position 0 also means everything, so the buffer must then hold the
        // full uncompressed size.
        if (position == 0 && (count == 0 || count == size)) {
            // The whole content inflates straight into the caller's buffer.
            if (UncompressPieceData(dest, size) != size) InvalidUncompressedSize();
            return size;
        }
        // A partial read changes the storage: the blob stays expanded, and later reads do not
        // inflate it again.
        SetCompressed(false);
    }
    return TCRBlobData::Read(position, count, dest);
}

void TCompressedBlobData::Write(Cardinal position, Cardinal count, const void* source) {
    if (IsCompressed()) {
        if (position == 0 && count == UnCompressedSize()) {
            // Packing precedes Clear, so an exception here leaves the old content in place.
            PPieceHeader piece = count > MinCompressSize ? CompressPieceData(source, count) : nullptr;
            Clear();
            if (piece)
                AppendPiece(piece);
            else
                TCRBlobData::Write(0, count, source);
            return;
        }
        SetCompressed(false);
    }
    TCRBlobData::Write(position, count, source);
}

// True means the blob was not in the requested form, not that it now is: content too short or not
// shrinking stays plain and still gives true.
bool TCompressedBlobData::SetCompressed(bool value) {
    if (!FFirstPiece || GetDataSize() == 0) return false;
    if (IsCompressed() == value) return false;
    if (value) {
        if (GetDataSize() > MinCompressSize) {
            // Only the first piece is handed to the compressor, so it must hold the whole content.
            Defrag();
            if (PPieceHeader piece = CompressPieceData(PieceDataPtr(FFirstPiece), FFirstPiece->Used)) {
                Clear();
                AppendPiece(piece);
            }
        }
        return true;
    }
    const Cardinal size = UnCompressedSize();
    PPieceHeader piece = nullptr;
    // The stream being read is still in the blob, hence a separate piece, freed if inflating
    // fails.
    AllocPiece(piece, size);
    try {
        if (UncompressPieceData(PieceDataPtr(piece), size) != size) InvalidUncompressedSize();
    } catch (...) {
        FreePiece(piece);
        throw;
    }
    piece->Used = size;
    Clear();
    AppendPiece(piece);
    return true;
}

// A new piece (in no chain) holding count bytes compressed, or nil when compression fails or
// does not save more than the header.
PPieceHeader TCompressedBlobData::CompressPieceData(const void* source, Cardinal count) {
    CheckCompressorLinked();
    // Incompressible input can grow, so 1000 bytes get a capacity of 1232, header included. The
    // sum is 64-bit because a count near 4 GB would overflow.
    const UInt64 capacity = UInt64(count) / 5 + count + 32;
    if (capacity > 0xFFFFFFFFull) return nullptr;
    PPieceHeader piece = nullptr;
    AllocPiece(piece, static_cast<Cardinal>(capacity));
    // Passed in as the room available, and read afterwards as the stream length.
    Cardinal produced = static_cast<Cardinal>(capacity) - CompressedHeaderSize;
    bool pays = false;
    try {
        CompressData(PieceDataPtr(piece) + CompressedHeaderSize, produced, source, count);
        pays = UInt64(produced) + CompressedHeaderSize < count;
    } catch (const Exception&) {
        pays = false;
    }
    if (!pays) {
        FreePiece(piece);
        return nullptr;
    }
    std::memcpy(PieceDataPtr(piece), CompressedBlobMarker.data(), CompressedBlobMarker.size());
    WriteLE32(PieceDataPtr(piece) + CompressedBlobMarker.size(), count);
    piece->Used = produced + CompressedHeaderSize;
    CompressPiece(piece);
    return piece;
}

// The destination must have room for the expected bytes. The result is the length really produced,
// which callers compare with the stored size.
Cardinal TCompressedBlobData::UncompressPieceData(void* dest, Cardinal expected) {
    Assert(FFirstPiece && GetDataSize() > 0, u"Compressed blob is empty");
    Defrag();
    Assert(FFirstPiece->Next == nullptr, u"Compressed blob is not one piece");
    const Cardinal used = FFirstPiece->Used;
    if (used <= CompressedHeaderSize) throw EDecompressionError(u"Invalid compressed blob size");
    if (std::memcmp(PieceDataPtr(FFirstPiece), CompressedBlobMarker.data(), CompressedBlobMarker.size()) != 0)
        throw EDecompressionError(u"Invalid compressed blob header");
    CheckCompressorLinked();
    Cardinal produced = expected;
    try {
        UncompressData(dest, produced, PieceDataPtr(FFirstPiece) + CompressedHeaderSize,
                       used - CompressedHeaderSize);
    } catch (const Exception&) {
        throw EDecompressionError(u"Invalid compressed blob data");
    }
    return produced;
}

// --- TCompressedBlob -----------------------------------------------------------------------------

TCompressedBlob::TCompressedBlob(bool isUnicode) : TBlob(isUnicode, new TCompressedBlobData) {}

TCRBlobData* TCompressedBlob::CreateBlobData() { return new TCompressedBlobData; }

// Gives null when the storage is of another type, so each caller tests the result.
TCompressedBlobData* TCompressedBlob::CompressedData() const { return dynamic_cast<TCompressedBlobData*>(FData); }

bool TCompressedBlob::Compressed() const {
    const TCompressedBlobData* data = CompressedData();
    return data && data->IsCompressed();
}

void TCompressedBlob::SetCompressed(bool value) {
    CheckBlobValid();
    CheckValue();
    TCompressedBlobData* data = CompressedData();
    Assert(data != nullptr, u"Blob storage cannot be compressed");
    data->SetCompressed(value);
}

Cardinal TCompressedBlob::CompressedSize() const {
    const TCompressedBlobData* data = CompressedData();
    if (!data) throw Exception(u"Blob is not compressed");
    return data->GetCompressedSize();
}
