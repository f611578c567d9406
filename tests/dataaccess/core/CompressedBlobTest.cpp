/*
 * Checks how a blob keeps its content as one zlib-compressed piece and when it goes back to plain
 * bytes. A test usually fills a blob, asks it to compress, then touches it through the blob's own
 * calls and looks at both the content and the storage state. Other tests skip the compressor and
 * plant a hand-built piece, so that foreign or damaged data can be read back. Expected streams are
 * checked with zlib directly. The compressor hooks are process-wide variables, so a test that
 * clears one has to put it back.
 */
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

namespace {

// Owns one reference to a fresh blob and gives it back with Release when the test ends. A copy
// would release the same blob twice, so keep it as a plain local. The cast in Data() is unchecked
// and relies on the blob's storage being a TCompressedBlobData.
struct TCompressedBlobHolder {
    TCompressedBlob* blob = new TCompressedBlob;
    ~TCompressedBlobHolder() { blob->Release(); }
    TCompressedBlobData* Data() const { return static_cast<TCompressedBlobData*>(blob->GetData()); }
};

TBytes Zeros(std::size_t n) { return TBytes(n, 0); }

// The fixed default seed yields the same bytes on each run, so a case that relies on noise not
// shrinking cannot turn flaky.
TBytes Random(std::size_t n, unsigned seed = 7) {
    std::mt19937 gen(seed);
    TBytes b(n);
    for (auto& x : b) x = static_cast<Byte>(gen());
    return b;
}

// 44 is the length of the phrase with its trailing blank, so the text repeats without a seam. Byte
// 5 is the "u" of "quick", which the partial read test relies on.
TBytes Text(std::size_t n) {
    TBytes b(n);
    const char* words = "the quick brown fox jumps over the lazy dog ";
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<Byte>(words[i % 44]);
    return b;
}

// Inflates a zlib stream with zlib's own one-shot routine, independently of the code under test.
TBytes Inflate(const Byte* stream, std::size_t length, std::size_t expected) {
    // The 16 spare bytes let a stream that inflates to slightly more than expected succeed and
    // show its real length, instead of failing for lack of room. The resize below then makes the
    // length part of the caller's comparison.
    TBytes out(expected + 16);
    uLongf outLen = out.size();
    EXPECT_EQ(uncompress(out.data(), &outLen, stream, length), Z_OK);
    out.resize(outLen);
    return out;
}

// A single piece holding exactly these bytes.
void SetPiece(TCompressedBlobData* data, const TBytes& bytes) {
    // Old content is dropped first so that the new piece is the whole chain. AllocPiece sets up
    // the room, but Used has to be set by hand to say how much of it holds data. After AppendPiece
    // the piece belongs to the storage and is not freed here.
    data->Clear();
    PPieceHeader piece = nullptr;
    TCRBlobData::AllocPiece(piece, static_cast<Cardinal>(bytes.size()));
    std::memcpy(PieceDataPtr(piece), bytes.data(), bytes.size());
    piece->Used = static_cast<Cardinal>(bytes.size());
    data->AppendPiece(piece);
}

// Reads the first piece alone and does not check for null, so the storage must hold at least one
// piece, and a longer chain would be cut to its head.
TBytes PieceBytes(const TCompressedBlobData* data) {
    const PPieceHeader p = data->FirstPiece();
    return TBytes(PieceDataPtr(p), PieceDataPtr(p) + p->Used);
}

// Marker, size and a zlib stream of the given content.
TBytes CompressedPiece(const TBytes& content, Cardinal storedSize) {
    // compressBound gives the worst-case length, so compress cannot run out of room; len then
    // comes back as the real length, and only that much is copied.
    TBytes stream(compressBound(content.size()));
    uLongf len = stream.size();
    EXPECT_EQ(compress(stream.data(), &len, content.data(), content.size()), Z_OK);
    TBytes piece(CompressedBlobMarker.begin(), CompressedBlobMarker.end());
    // The size is stored low byte first: 300 is 0x012C and becomes 2C 01 00 00. It is taken from
    // the caller rather than from the content, which lets tests store a size that does not match.
    for (int i = 0; i < 4; ++i) piece.push_back(static_cast<Byte>(storedSize >> (8 * i)));
    piece.insert(piece.end(), stream.begin(), stream.begin() + len);
    return piece;
}

TEST(CompressedBlob, PieceHoldsMarkerSizeAndAZlibStream) {
    TCompressedBlobHolder h;
    h.blob->SetAsBytes(Zeros(1000));
    h.blob->SetCompressed(true);
    ASSERT_TRUE(h.blob->Compressed());
    const PPieceHeader piece = h.blob->FirstPiece();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->Next, nullptr);
    const TBytes bytes = PieceBytes(h.Data());
    const TBytes marker = {0x39, 0x8C, 0x9D, 0xF1, 0x58, 0x55, 0x49, 0x38,
                           0xA6, 0x52, 0x87, 0xCE, 0xE0, 0xC6, 0xDA, 0x7E};
    EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 16), marker);
    // 1000 is 0x3E8, so its four bytes, low byte first, are E8 03 00 00. They follow the 16 marker
    // bytes, and the stream starts at offset 20.
    EXPECT_EQ(TBytes(bytes.begin() + 16, bytes.begin() + 20), (TBytes{0xE8, 0x03, 0, 0}));
    EXPECT_EQ(bytes[20], 0x78);  // zlib header, default level
    EXPECT_EQ(bytes[21], 0x9C);
    EXPECT_EQ(Inflate(bytes.data() + 20, bytes.size() - 20, 1000), Zeros(1000));
    EXPECT_EQ(h.blob->CompressedSize(), bytes.size());
    EXPECT_EQ(piece->Size, piece->Used);  // shrunk to what it holds
    EXPECT_EQ(h.blob->Size(), 1000u);

    // A whole read inflates into the caller's buffer and leaves the storage compressed.
    EXPECT_EQ(h.blob->AsBytes(), Zeros(1000));
    EXPECT_TRUE(h.blob->Compressed());
    h.blob->SetCompressed(false);
    EXPECT_FALSE(h.blob->Compressed());
    EXPECT_EQ(h.blob->AsBytes(), Zeros(1000));
}

// The result of SetCompressed differs from the resulting state: 50 zeros return true and yet stay
// plain, while empty content returns false. 51 bytes is the shortest length here that ends up
// compressed, and 1000 random bytes stay plain because compression gains nothing.
TEST(CompressedBlob, ThresholdsAndTheWorthItRule) {
    struct Case {
        const char* name;
        TBytes content;
        bool changed;
        bool compressed;
    } cases[] = {
        {"empty", {}, false, false},
        {"40 bytes", Zeros(40), true, false},
        {"50 bytes", Zeros(50), true, false},
        {"51 zero bytes", Zeros(51), true, true},
        {"random bytes do not shrink", Random(1000), true, false},
        {"text over several pieces", Text(5000), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCompressedBlobHolder h;
        // With pieces of 700 bytes the 5000-byte text needs a chain, so compression has to gather
        // its input across piece borders.
        h.blob->SetPieceSize(700);
        h.blob->SetAsBytes(c.content);
        EXPECT_EQ(h.Data()->SetCompressed(true), c.changed);
        EXPECT_EQ(h.blob->Compressed(), c.compressed);
        EXPECT_EQ(h.blob->Size(), c.content.size());
        EXPECT_EQ(h.blob->AsBytes(), c.content);
        if (c.compressed) {
            EXPECT_LT(h.blob->CompressedSize(), c.content.size());
            EXPECT_FALSE(h.Data()->SetCompressed(true));  // already so
        } else {
            // Asking plain content for its compressed size is an error, not zero.
            try {
                h.blob->CompressedSize();
                ADD_FAILURE() << "size";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), u"Blob is not compressed");
            }
            EXPECT_FALSE(h.Data()->SetCompressed(false));
        }
    }
}

// An access that touches part of the content needs it inflated in place, and it stays plain
// afterwards. Each case starts from a freshly compressed blob.
TEST(CompressedBlob, PartialAccessLeavesTheContentPlain) {
    const TBytes content = Text(3000);
    struct Case {
        const char* name;
        void (*access)(TCompressedBlob*);
    } cases[] = {
        {"partial read",
         [](TCompressedBlob* b) {
             Byte out[10];
             EXPECT_EQ(b->Read(5, 10, out), 10u);
             EXPECT_EQ(std::memcmp(out, "uick brown", 10), 0);
         }},
        {"partial write", [](TCompressedBlob* b) { b->Write(0, 3, "THE"); }},
        {"truncate", [](TCompressedBlob* b) { b->Truncate(2000); }},
        {"line ends", [](TCompressedBlob* b) { b->AddCR(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCompressedBlobHolder h;
        h.blob->SetAsBytes(content);
        h.blob->SetCompressed(true);
        ASSERT_TRUE(h.blob->Compressed());
        c.access(h.blob);
        EXPECT_FALSE(h.blob->Compressed());
        const TBytes now = h.blob->AsBytes();
        // Bytes 3 to 999 are the stretch that no case changes: the write replaces the first three,
        // the truncation keeps 2000, and the text has no line breaks for AddCR to alter.
        EXPECT_EQ(TBytes(now.begin() + 3, now.begin() + 1000), TBytes(content.begin() + 3, content.begin() + 1000));
    }
}

// A write that covers the whole content is compressed again if that saves space. Zeros shrink and
// stay compressed; the noise does not, so the same call leaves the blob plain.
TEST(CompressedBlob, WholeWritesStayCompressedWhenItPays) {
    TCompressedBlobHolder h;
    h.blob->SetAsBytes(Text(2000));
    h.blob->SetCompressed(true);
    const TBytes zeros = Zeros(2000);
    h.blob->Write(0, 2000, zeros.data());
    EXPECT_TRUE(h.blob->Compressed());
    EXPECT_EQ(h.blob->AsBytes(), zeros);

    const TBytes noise = Random(2000);
    h.blob->Write(0, 2000, noise.data());
    EXPECT_FALSE(h.blob->Compressed());
    EXPECT_EQ(h.blob->AsBytes(), noise);
}

// Setting the size it already has leaves the content compressed, and zero drops the pieces.
// Another size set straight on the storage is refused by an assertion and changes nothing.
TEST(CompressedBlob, SizeChangesOfCompressedContent) {
    TCompressedBlobHolder h;
    h.blob->SetAsBytes(Zeros(500));
    h.blob->SetCompressed(true);
    h.blob->SetSize(500);
    EXPECT_TRUE(h.blob->Compressed());
    EXPECT_THROW(h.Data()->SetSize(400), EAssertionFailed);
    EXPECT_TRUE(h.blob->Compressed());
    h.blob->SetSize(0);
    EXPECT_EQ(h.blob->Size(), 0u);
    EXPECT_EQ(h.blob->FirstPiece(), nullptr);
}

TEST(CompressedBlob, MarkerDecidesWhatCountsAsCompressed) {
    TCompressedBlobHolder h;
    TBytes shortMarker(CompressedBlobMarker.begin(), CompressedBlobMarker.end());
    // Sixteen marker bytes and four filler bytes make a header with no stream behind it. That must
    // count as 20 plain bytes; read as a header, the filler would claim a size of 0x01010101.
    shortMarker.resize(20, 1);
    SetPiece(h.Data(), shortMarker);
    EXPECT_FALSE(h.blob->Compressed());
    EXPECT_EQ(h.blob->Size(), 20u);

    SetPiece(h.Data(), CompressedPiece(Text(300), 300));
    EXPECT_TRUE(h.blob->Compressed());
    EXPECT_EQ(h.blob->Size(), 300u);
    EXPECT_EQ(h.blob->AsBytes(), Text(300));  // a stream written by another zlib user reads back
}

TEST(CompressedBlob, DamagedPiecesRaiseDecompressionErrorsAndKeepTheContent) {
    TBytes garbage = CompressedPiece(Text(300), 300);
    // Offsets 0 to 19 hold the marker and size, 20 and 21 the zlib header. Damage starts after
    // them, so the piece still looks compressed and the fault shows up during inflation.
    for (std::size_t i = 22; i < garbage.size(); ++i) garbage[i] ^= 0x5A;
    TBytes truncated = CompressedPiece(Text(300), 300);
    truncated.erase(truncated.end() - 10, truncated.end());
    // The stream really holds 300 bytes. A stored 301 inflates cleanly but ends one byte short,
    // which is a size error; a stored 299 leaves too little room, which is reported as bad data.
    struct Case {
        const char* name;
        TBytes piece;
        const char16_t* message;
    } cases[] = {
        {"corrupt stream", garbage, u"Invalid compressed blob data"},
        {"truncated stream", truncated, u"Invalid compressed blob data"},
        {"stored size too large", CompressedPiece(Text(300), 301), u"Invalid uncompressed blob size"},
        {"stored size too small", CompressedPiece(Text(300), 299), u"Invalid compressed blob data"},
        {"stored size beyond any stream", CompressedPiece(Text(300), 0xFFFFFFF0u), u"Invalid uncompressed blob size"},
        {"stored size zero", CompressedPiece(Text(300), 0), u"Invalid uncompressed blob size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCompressedBlobHolder h;
        SetPiece(h.Data(), c.piece);
        // Besides the message, the stored piece must be unchanged byte for byte after each
        // failure, so a failed inflation may not replace the content with a partial result.
        const auto expectError = [&](auto&& action) {
            try {
                action();
                ADD_FAILURE() << "no error";
            } catch (const EDecompressionError& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
            EXPECT_EQ(PieceBytes(h.Data()), c.piece);
        };
        expectError([&] { h.blob->AsBytes(); });
        expectError([&] {
            // A partial read takes the route that inflates the storage in place, unlike AsBytes,
            // so it needs its own check.
            Byte b[4];
            h.blob->Read(1, 4, b);
        });
        expectError([&] { h.blob->SetCompressed(false); });
    }
}

TEST(CompressedBlob, UnlinkedRoutinesAreReported) {
    TCompressedBlobHolder h;
    h.blob->SetAsBytes(Zeros(100));
    const auto saved = CompressProc;
    CompressProc = nullptr;
    try {
        h.blob->SetCompressed(true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Compressor function is not linked");
    }
    CompressProc = saved;
    // The content must really be compressed here, otherwise AsBytes would have no need of the
    // missing uncompressor.
    h.blob->SetCompressed(true);
    const auto savedUn = UncompressProc;
    UncompressProc = nullptr;
    try {
        h.blob->AsBytes();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Uncompressor function is not linked");
    }
    UncompressProc = savedUn;
    EXPECT_EQ(h.blob->AsBytes(), Zeros(100));
}

// The partial write turns the working copy plain while the saved copy stays compressed.
// SetUseRollback switches reads between the two, and Cancel brings the saved copy back, still
// compressed.
TEST(CompressedBlob, RollbackKeepsTheCompressedCopy) {
    TCompressedBlobHolder h;
    h.blob->SetAsBytes(Text(1000));
    h.blob->SetCompressed(true);
    h.blob->EnableRollback();
    h.blob->Write(10, 3, "XYZ");
    EXPECT_FALSE(h.blob->Compressed());
    h.blob->SetUseRollback(true);
    EXPECT_TRUE(h.blob->Compressed());
    EXPECT_EQ(h.blob->AsBytes(), Text(1000));
    h.blob->SetUseRollback(false);
    h.blob->Cancel();
    EXPECT_TRUE(h.blob->Compressed());
    EXPECT_EQ(h.blob->AsBytes(), Text(1000));
    // The new storage object belongs to the caller, hence the Release below.
    TCRBlobData* storage = h.blob->CreateBlobData();
    EXPECT_EQ(storage->ClassName(), u"TCompressedBlobData");
    storage->Release();
}

}  // namespace
