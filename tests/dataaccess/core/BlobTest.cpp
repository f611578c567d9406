/*
 * Builds piece chains by hand and checks that reads, writes, truncation, line end conversion and
 * code page positions see one continuous run of bytes wherever the piece boundaries fall. The
 * storage tests work directly on TCRBlobData, while the later ones go through TBlob, which adds
 * rollback, sharing, text views, streams and files on top of such storage. BuildChain prepares the
 * layout, Content reads the result back, and ExpectChainConsistent checks the links after an
 * operation that moves, adds or frees pieces. Storage and blobs are reference counted, so the
 * holder structs release one reference when a test ends, also when it ends early.
 */
#include "dataaccess/core/MemData.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

#include "tests/dataaccess/core/BlobTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends one piece per part, each holding exactly that part (no spare capacity unless
// spare is given).
void BuildChain(TCRBlobData& data, const std::vector<std::string>& parts, Cardinal spare = 0) {
    // Pieces are filled here without Write, so the layout under test does not depend on the code
    // that is being tested.
    for (const auto& part : parts) {
        PPieceHeader piece = nullptr;
        // AllocPiece refuses a size of 0, so an empty part without spare still asks for one byte:
        // "" with spare 0 gives Size 1 and Used 0. With spare 2 the same part gives Size 2.
        TCRBlobData::AllocPiece(piece, static_cast<Cardinal>(part.size()) + spare + (part.empty() && !spare));
        std::memcpy(PieceDataPtr(piece), part.data(), part.size());
        // Used has to be set by hand because the bytes were copied past Write. Readers go by Used
        // and not by Size, so the spare bytes stay outside the content; their values are not set
        // here.
        piece->Used = static_cast<Cardinal>(part.size());
        data.AppendPiece(piece);
    }
}

// Empty pieces are listed too, as 0, so a test can tell a piece that was emptied from one that was
// removed.
std::vector<Cardinal> UsedOfPieces(const TCRBlobData& data) {
    std::vector<Cardinal> used;
    for (PPieceHeader p = data.FirstPiece(); p; p = p->Next) used.push_back(p->Used);
    return used;
}

// Every piece links back to its neighbour and names the storage that holds it.
void ExpectChainConsistent(const TCRBlobData& data) {
    // Starting from null also requires the first piece to have no predecessor.
    PPieceHeader prev = nullptr;
    for (PPieceHeader p = data.FirstPiece(); p; p = p->Next) {
        // A piece moved to another storage must name its new owner, or operations that check the
        // owner would reject it.
        EXPECT_EQ(p->Blob, &data);
        EXPECT_EQ(p->Prev, prev);
        EXPECT_LE(p->Used, p->Size);
        prev = p;
    }
}

// UTF-16LE bytes of 8-bit ASCII text.
std::string Wide(const std::string& ascii) {
    // Right only for codes below 0x80, where the high byte of the UTF-16 unit is zero: "a\n"
    // becomes 61 00 0A 00.
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Takes over the reference that new storage starts with. The destructor uses Release and not
// delete, so storage that is also held elsewhere would survive.
struct TDataHolder {
    TCRBlobData* data = new TCRBlobData;
    ~TDataHolder() { data->Release(); }
};

TEST(BlobPieces, LayoutIsComputedFromThePointerWidth) {
    // With a header length that is a multiple of 8, the data behind the header keeps the 8-byte
    // alignment of the block itself.
    EXPECT_EQ(PieceHeaderSize % 8, 0u);
    EXPECT_GE(PieceHeaderSize, sizeof(TPieceHeader));
    // Header and data of a default piece fill exactly 64 KiB together, so a change of the header
    // size has to be taken off the data size.
    EXPECT_EQ(DefaultPieceSize + PieceHeaderSize, 65536u);
    TDataHolder h;
    EXPECT_EQ(h.data->PieceSize(), DefaultPieceSize);
    // Null must stay null; adding the header length to it would give a small address that no
    // longer looks empty.
    EXPECT_EQ(PieceDataPtr(nullptr), nullptr);
    EXPECT_EQ(PieceUsedPtr(nullptr), nullptr);
}

TEST(BlobPieces, ReadAcrossPieces) {
    TDataHolder h;
    // Two spare bytes per piece give the sizes 5, 2, 6 and 3 for 8 bytes of content. A read that
    // ran on to Size would return spare bytes between "abc" and "defg".
    BuildChain(*h.data, {"abc", "", "defg", "h"}, 2);
    struct Case {
        Cardinal position, count;
        std::string expected;
    } cases[] = {
        {0, 0, "abcdefgh"}, {2, 3, "cde"}, {3, 0, "defgh"}, {6, 10, "gh"}, {7, 1, "h"}, {8, 1, ""}, {100, 0, ""},
    };
    // A count of 0 means up to the end, so position 3 gives "defgh". A count that is too long is
    // cut, as 10 bytes from position 6 give "gh", and a position at or past the end gives nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        std::string out(16, '*');
        const Cardinal n = h.data->Read(c.position, c.count, out.data());
        EXPECT_EQ(out.substr(0, n), c.expected);
    }
    // The count 0 must also end cleanly when there is no first piece at all.
    TDataHolder empty;
    char b;
    EXPECT_EQ(empty.data->Read(0, 0, &b), 0u);
}

// Writes at, inside and beyond the end of existing chains. For "abc", "de" and a write of "XYZW"
// at 4, X replaces the e and the other three bytes extend the content. In the gap cases the bytes
// between the old end and the position must read as zero, although BuildChain leaves spare bytes
// unset.
TEST(BlobPieces, WritesOverwriteAppendAndFillGaps) {
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        Cardinal spare;
        Cardinal pieceSize;
        Cardinal position;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"overwrite across pieces", {"abc", "def"}, 0, 4, 2, "XYZ", "abXYZf"},
        // The spare byte of the middle piece must not receive anything.
        {"overwrite with middle spare", {"ab", "cd", "ef"}, 1, 4, 1, "1234", "a1234f"},
        {"overwrite and extend", {"abc", "de"}, 0, 3, 4, "XYZW", "abcdXYZW"},
        {"append into spare then new pieces", {"ab"}, 2, 3, 2, "cdefghi", "abcdefghi"},
        {"append to empty", {}, 0, 4, 0, "0123456789", "0123456789"},
        {"gap on empty blob", {}, 0, 4, 5, "xy", std::string(5, '\0') + "xy"},
        {"gap after content", {"ab"}, 1, 4, 4, "z", std::string("ab\0\0z", 5)},
        {"write at the end", {"ab", "cd"}, 0, 8, 4, "ef", "abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDataHolder h;
        // The piece size matters only for pieces that Write adds, since BuildChain chooses its own
        // sizes.
        h.data->SetPieceSize(c.pieceSize);
        BuildChain(*h.data, c.parts, c.spare);
        h.data->Write(c.position, static_cast<Cardinal>(c.bytes.size()), c.bytes.data());
        EXPECT_EQ(Content(*h.data), c.expected);
        // Content cuts its result to the number of bytes Read returned, so a size that is too
        // large would go unnoticed without this separate check.
        EXPECT_EQ(h.data->GetSize(), c.expected.size());
        ExpectChainConsistent(*h.data);
    }
}

TEST(BlobPieces, WriteBeyondFourGigabytesIsRefused) {
    TDataHolder h;
    BuildChain(*h.data, {"abc"});
    try {
        // The end, 0xFFFFFFF0 + 32, wraps to 0x10 in 32 bits and would look like a small write.
        // The refusal has to come before the gap is filled, which the unchanged content below
        // confirms.
        h.data->Write(0xFFFFFFF0u, 32, "0123456789abcdef0123456789abcdef");
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Blob too large");
    }
    EXPECT_EQ(Content(*h.data), "abc");
}

TEST(BlobPieces, NewPiecesTakeTheSmallerOfPieceSizeAndTheWrite) {
    TDataHolder h;
    h.data->SetPieceSize(8);
    const std::string text = "0123456789abcdefghij";
    h.data->Write(0, 20, text.data());
    // 20 bytes at a piece size of 8 need two full pieces and one for the remaining 4.
    EXPECT_EQ(UsedOfPieces(*h.data), (std::vector<Cardinal>{8, 8, 4}));
    TDataHolder small;
    small.data->Write(0, 3, "abc");
    ASSERT_NE(small.data->FirstPiece(), nullptr);
    // The default piece size is far larger, yet a write of 3 bytes gets a piece of 3, so small
    // values do not each take 64 KiB.
    EXPECT_EQ(small.data->FirstPiece()->Size, 3u);
}

TEST(BlobPieces, TruncateSetSizeAndClear) {
    TDataHolder h;
    BuildChain(*h.data, {"abc", "def", "gh"});
    h.data->Truncate(4);
    EXPECT_EQ(Content(*h.data), "abcd");
    // Position 4 lies one byte into the second piece. The third piece is emptied but stays in the
    // chain, so code walking the chain must cope with Used being 0.
    EXPECT_EQ(UsedOfPieces(*h.data), (std::vector<Cardinal>{3, 1, 0}));
    // Truncate only shortens; a size beyond the end changes nothing, unlike SetSize, which fills
    // up with zeros.
    h.data->Truncate(10);
    EXPECT_EQ(Content(*h.data), "abcd");
    // Writing after a truncation continues in the piece that holds the end.
    h.data->Write(4, 3, "XYZ");
    EXPECT_EQ(Content(*h.data), "abcdXYZ");
    // From 7 to 9 bytes SetSize adds two zeros, and with a smaller value it cuts the content like
    // Truncate.
    h.data->SetSize(9);
    EXPECT_EQ(Content(*h.data), std::string("abcdXYZ\0\0", 9));
    h.data->SetSize(2);
    EXPECT_EQ(Content(*h.data), "ab");
    h.data->Truncate(0);
    // Cutting to 0 removes the pieces altogether instead of leaving empty ones, as the cut to 4
    // did.
    EXPECT_EQ(h.data->FirstPiece(), nullptr);
}

TEST(BlobPieces, ReallocDeleteAndCompressKeepLinksRight) {
    TDataHolder h;
    BuildChain(*h.data, {"ab", "cd", "ef"}, 10);
    PPieceHeader first = h.data->FirstPiece();
    // The new size is below Used, so Used must drop with it: "ab" becomes "a". Resizing may move
    // the block, so the head of the chain and the neighbour's back link have to follow the piece.
    TCRBlobData::ReallocPiece(first, 1);
    EXPECT_EQ(h.data->FirstPiece(), first);
    EXPECT_EQ(first->Used, 1u);
    ExpectChainConsistent(*h.data);
    EXPECT_EQ(Content(*h.data), "acdef");

    // Emptying the middle piece by hand leaves "a", "" and "ef", with spare room in the last one
    // for Compress to give back.
    PPieceHeader middle = first->Next;
    middle->Used = 0;
    h.data->Compress();  // the empty piece disappears, the others shrink to Used
    EXPECT_EQ(UsedOfPieces(*h.data), (std::vector<Cardinal>{1, 2}));
    for (PPieceHeader p = h.data->FirstPiece(); p; p = p->Next) EXPECT_EQ(p->Size, p->Used);
    ExpectChainConsistent(*h.data);

    TDataHolder other;
    // The piece belongs to the other storage. Unlinking it here would damage a chain that this
    // storage does not own, so it is refused and the chain stays usable for the steps below.
    EXPECT_THROW(other.data->DeletePiece(h.data->FirstPiece()), EAssertionFailed);
    PPieceHeader loose = nullptr;
    EXPECT_THROW(TCRBlobData::AllocPiece(loose, 0), EAssertionFailed);
    TCRBlobData::AllocPiece(loose, 4);
    TCRBlobData::FreePiece(loose);  // not in a chain: just freed

    // Compress kept two pieces; Defrag joins them into a single one of 1 + 2 = 3 bytes.
    h.data->Defrag();
    EXPECT_EQ(UsedOfPieces(*h.data), (std::vector<Cardinal>{3}));
    EXPECT_EQ(Content(*h.data), "aef");
}

TEST(BlobPieces, CopyToMovesTheChainAndKeepsACopy) {
    TDataHolder h, dest;
    BuildChain(*h.data, {"abc", "de"});
    BuildChain(*dest.data, {"old"});
    PPieceHeader original = h.data->FirstPiece();
    h.data->CopyTo(dest.data);
    // The same piece address shows that the chain itself changed hands. The source is left with a
    // new single piece of 3 + 2 = 5 bytes, and the old content of the target is gone.
    EXPECT_EQ(dest.data->FirstPiece(), original);
    EXPECT_EQ(Content(*dest.data), "abcde");
    EXPECT_EQ(UsedOfPieces(*h.data), (std::vector<Cardinal>{5}));
    EXPECT_EQ(Content(*h.data), "abcde");
    ExpectChainConsistent(*h.data);
    ExpectChainConsistent(*dest.data);
}

// Line ends over piece chains; parts are the pieces as they lie.
struct TLineEndCase {
    const char* name;
    std::vector<std::string> parts;
    std::string added;    // after LF -> CR LF
    std::string removed;  // after CR LF -> LF
};

// A LF gets a CR only if the byte before it, possibly in an earlier piece, is not already one.
// Removal drops just the CR directly before a LF and does not look again at what it produced:
// "\r\r\n" becomes "\r\n", not "\n". A CR without a LF after it stays in both directions.
const TLineEndCase LineEndCases[] = {
    {"lone LF and trailing CR", {"a\nb\r"}, "a\r\nb\r", "a\nb\r"},
    {"pair kept", {"a\r\nb"}, "a\r\nb", "a\nb"},
    {"pair split across pieces", {"a\r", "\nb"}, "a\r\nb", "a\nb"},
    {"pair split by an empty piece", {"a\r", "", "\nb"}, "a\r\nb", "a\nb"},
    {"LF alone in a piece", {"a\r", "\n", "b"}, "a\r\nb", "a\nb"},
    {"LF ends a piece", {"x\n", "y"}, "x\r\ny", "x\ny"},
    {"lone CR at piece end", {"x\r", "y"}, "x\ry", "x\ry"},
    {"LF CR", {"\n\r"}, "\r\n\r", "\n\r"},
    {"only LFs", {"\n\n", "\n"}, "\r\n\r\n\r\n", "\n\n\n"},
    {"double CR before LF", {"\r\r\n"}, "\r\r\n", "\r\n"},
};

TEST(BlobLineEnds, AnsiAcrossPieces) {
    for (const auto& c : LineEndCases) {
        SCOPED_TRACE(c.name);
        TDataHolder add, remove;
        // A piece size of 4 makes longer results spill over: three LFs grow to 6 bytes and cannot
        // fit in one new piece.
        add.data->SetPieceSize(4);
        remove.data->SetPieceSize(4);
        BuildChain(*add.data, c.parts);
        BuildChain(*remove.data, c.parts);
        // Both conversions change the storage in place, so each works on its own chain built from
        // the same parts.
        add.data->AddCRString();
        remove.data->RemoveCRString();
        EXPECT_EQ(Content(*add.data), c.added);
        EXPECT_EQ(Content(*remove.data), c.removed);
        ExpectChainConsistent(*add.data);
        ExpectChainConsistent(*remove.data);
    }
}

TEST(BlobLineEnds, UnicodeAcrossPieces) {
    for (const auto& c : LineEndCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> wide;
        for (const auto& p : c.parts) wide.push_back(Wide(p));
        TDataHolder add, remove;
        // Six bytes are three UTF-16 units, while a wide CR LF pair takes four bytes, so a piece
        // cannot be filled up with pairs alone.
        add.data->SetPieceSize(6);
        remove.data->SetPieceSize(6);
        BuildChain(*add.data, wide);
        BuildChain(*remove.data, wide);
        add.data->AddCRUnicode();
        remove.data->RemoveCRUnicode();
        EXPECT_EQ(Content(*add.data), Wide(c.added));
        EXPECT_EQ(Content(*remove.data), Wide(c.removed));
    }
}

TEST(BlobLineEnds, UnicodeUnitsSplitAtOddPieceEnds) {
    // "a\r\n" in UTF-16 cut at odd byte positions, and a U+0A0D that is neither CR nor LF.
    TDataHolder h;
    // The pieces hold 61 00 0D, 00 0A and 00 0D 0A, which join to the units a, CR, LF and U+0A0D.
    // A search by bytes would take the final 0D 0A for a pair and remove half a character. The
    // explicit lengths are needed because the text contains zero bytes.
    BuildChain(*h.data, {std::string("a\0\r", 3), std::string("\0\n", 2), std::string("\0\x0D\x0A", 3)});
    h.data->RemoveCRUnicode();
    EXPECT_EQ(Content(*h.data), std::string("a\0\n\0\x0D\x0A", 6));
}

TEST(BlobLineEnds, PiecesNeverSplitAPairAndSizesFollowTheRules) {
    TDataHolder h;
    h.data->SetPieceSize(16);
    const std::string text(40, '\n');
    // 40 LFs become 80 bytes, more than the 16 a new piece may hold, so the result has to be
    // spread over several pieces.
    BuildChain(*h.data, {text});
    h.data->AddCRString();
    EXPECT_EQ(Content(*h.data), [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "\r\n";
        return s;
    }());
    for (PPieceHeader p = h.data->FirstPiece(); p; p = p->Next) {
        EXPECT_EQ(p->Used % 2, 0u);  // every piece holds whole pairs
        EXPECT_LE(p->Size, 16u);
    }
    // Little left to convert: the piece is twice the rest, not a whole piece.
    TDataHolder small;
    small.data->SetPieceSize(1000);
    BuildChain(*small.data, {"ab\n"});
    small.data->AddCRString();
    ASSERT_NE(small.data->FirstPiece(), nullptr);
    // Three bytes are left to convert and at worst each of them doubles, so 6 bytes are enough; 4
    // of them end up used.
    EXPECT_EQ(small.data->FirstPiece()->Size, 6u);
    EXPECT_EQ(Content(*small.data), "ab\r\n");
}

class BlobMultiByteCodePage : public ::testing::Test {
protected:
    void SetUp() override { SetACP(936); }
    // The code page is set for the whole process. Without the reset, tests that expect single-byte
    // text would run with 936.
    void TearDown() override { SetACP(CP_ACP); }
};

TEST_F(BlobMultiByteCodePage, TranslatePositionAndAnsiSize) {
    // "a" (1 byte), U+4E2D (2 bytes in 936), "b", U+6587 (2 bytes): 8-bit length 6.
    const String text = u"a\u4E2Db\u6587";
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    TDataHolder h;
    BuildChain(*h.data, {bytes.substr(0, 3), bytes.substr(3)});  // a unit split across pieces
    EXPECT_EQ(h.data->GetSizeAnsi(), 6u);
    struct Case {
        Cardinal position;
        Cardinal bytePosition;
    } cases[] = {{0, 0}, {1, 2}, {3, 4}, {4, 6}, {6, 8}};
    // Positions count 8-bit bytes and the results count UTF-16 bytes. Position 3 is the "b" behind
    // 1 + 2 bytes, which is the third unit and so starts at byte 4. Position 6 is the end of the
    // text and is still valid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(h.data->TranslatePosition(c.position), c.bytePosition);
    }
    // Positions 2 and 5 fall on the second byte of a double-byte character, and 7 lies past the
    // 8-bit length of 6. None of them has a matching UTF-16 position.
    for (Cardinal inside : {2u, 5u, 7u}) {
        SCOPED_TRACE(inside);
        try {
            h.data->TranslatePosition(inside);
            ADD_FAILURE() << "translated";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Invalid BLOB position");
        }
    }
}

TEST(BlobText, SingleByteCodePagePositionsAreDoubled) {
    TDataHolder h;
    BuildChain(*h.data, {Wide("abc")});
    EXPECT_EQ(h.data->TranslatePosition(2), 4u);
    EXPECT_EQ(h.data->GetSizeAnsi(), 3u);
}

// --- TSharedObject and TBlob ----------------------------------------------------------------

TEST(SharedObject, CountsAndDestroysOnTheLastRelease) {
    // A new object already counts its creator, so AddRef and Release bring it back to 1 and not to
    // 0.
    auto* obj = new TSharedObject;
    EXPECT_EQ(obj->RefCount(), 1);
    obj->AddRef();
    obj->Release();
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_NO_THROW(obj->CheckValid());
    obj->Free();  // the last reference: destroyed (the sanitizer reports a leak otherwise)
}

TEST(SharedObject, ReleaseOfACorruptCountIsAnAssertion) {
    // Deriving gives the test access to FRefCount, which it needs to produce a count that balanced
    // calls cannot reach.
    struct TBroken : TSharedObject {
        void Break() { FRefCount = 0; }
        void Mend() { FRefCount = 1; }
    };
    auto* obj = new TBroken;
    obj->Break();
    try {
        obj->Release();
        ADD_FAILURE() << "released";
    } catch (const EAssertionFailed& e) {
        // Finding the text at index 0 is a prefix test, so whatever follows the count in the
        // message is left open.
        EXPECT_EQ(e.Message().rfind(u"TSharedObject.Free RefCount = 0", 0), 0u);
    }
    try {
        obj->CheckValid();
        ADD_FAILURE() << "valid";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Invalid SharedObject");
    }
    // The refused Release left the object alive. The count must be valid again before the last
    // Release, which would otherwise throw once more and leave the object behind.
    obj->Mend();
    obj->Release();
}

struct TBlobHolder {
    TBlob* blob;
    explicit TBlobHolder(TBlob* b) : blob(b) {}
    ~TBlobHolder() { blob->Release(); }
};

TEST(Blob, RollbackCancelCommitAndSecondWrite) {
    TBlobHolder h(new TBlob);
    // Set before EnableRollback, so no copy is kept and "old" is simply the starting content.
    h.blob->SetAsAnsiString("old");
    EXPECT_FALSE(h.blob->CanRollback());
    try {
        h.blob->SaveToRollback();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Blob must be in cached mode");
    }
    h.blob->EnableRollback();
    // The first change in cached mode sets "old" aside before it overwrites anything.
    h.blob->Write(0, 3, "new");
    EXPECT_TRUE(h.blob->CanRollback());
    h.blob->Write(3, 1, "!");  // the saved copy stays the first one
    EXPECT_EQ(h.blob->AsAnsiString(), "new!");
    // This only switches which of the two contents the blob shows; switching back shows "new!"
    // again. Cancel is what really restores the old content and drops the copy.
    h.blob->SetUseRollback(true);
    EXPECT_EQ(h.blob->AsAnsiString(), "old");
    h.blob->SetUseRollback(false);
    h.blob->Cancel();
    EXPECT_EQ(h.blob->AsAnsiString(), "old");
    EXPECT_FALSE(h.blob->CanRollback());

    // The plus turns the lambdas into plain function pointers, because a braced list needs
    // elements of one type.
    for (auto change : {+[](TBlob* b) { b->Truncate(1); }, +[](TBlob* b) { b->Clear(); },
                        +[](TBlob* b) { b->SetSize(10); }, +[](TBlob* b) { b->AddCR(); }}) {
        h.blob->SetAsAnsiString("o\nd");
        // Drops any copy made by the assignment above, so the copy checked below can only come
        // from the change itself.
        h.blob->Commit();
        change(h.blob);
        EXPECT_TRUE(h.blob->CanRollback());
        h.blob->Cancel();
        EXPECT_EQ(h.blob->AsAnsiString(), "o\nd");
    }

    h.blob->Write(0, 1, "n");
    h.blob->Commit();
    EXPECT_FALSE(h.blob->CanRollback());
    EXPECT_EQ(h.blob->AsAnsiString(), "n\nd");
}

TEST(Blob, DestroyWhileViewingTheRollbackReleasesBothStorages) {
    auto* blob = new TBlob;
    blob->EnableRollback();
    blob->SetAsAnsiString("value");
    blob->Write(0, 1, "V");
    blob->SetUseRollback(true);
    TCRBlobData* shared = blob->GetData();
    // The blob holds two storages at this point. When it goes, it must give up exactly one
    // reference to this one, leaving the count at the test's own 1.
    shared->AddRef();  // held elsewhere too: must survive the blob
    blob->Release();
    EXPECT_EQ(shared->RefCount(), 1);
    shared->Release();
}

TEST(Blob, SetDataCountsReferences) {
    TBlobHolder a(new TBlob), b(new TBlob);
    a.blob->SetAsAnsiString("shared");
    b.blob->SetData(a.blob->GetData());
    // One reference for each blob. Either may be released first, since the storage lives until the
    // second one lets go.
    EXPECT_EQ(a.blob->GetData()->RefCount(), 2);
    EXPECT_EQ(b.blob->AsAnsiString(), "shared");
    a.blob->SetUseRollback(true);  // no rollback copy: stays off
    EXPECT_FALSE(a.blob->UseRollback());
    EXPECT_THROW(b.blob->SetData(nullptr), EAssertionFailed);
}

TEST(Blob, IsUnicodeAndTextViews) {
    TBlobHolder h(new TBlob);
    h.blob->SetIsUnicode(true);  // empty: allowed
    h.blob->SetAsWideString(u"\u00F1a\u20AC");
    EXPECT_EQ(h.blob->Size(), 6u);
    // The literal is split because the a would otherwise be read as another digit of the hex
    // escape.
    EXPECT_EQ(h.blob->AsAnsiString(), "\xF1" "a\x80");  // code page 1252
    EXPECT_EQ(h.blob->AsString(), u"\u00F1a\u20AC");
    try {
        // Changing the kind would make stored bytes be read with the wrong character width, so it
        // is allowed only while the blob is empty.
        h.blob->SetIsUnicode(false);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Cannot change IsUnicode if Size > 0");
    }
    // 8-bit text given to a Unicode blob is stored as UTF-16, hence 6 bytes for 3 characters.
    h.blob->SetAsAnsiString("\xE9t\xE9");
    EXPECT_EQ(h.blob->AsWideString(), u"\u00E9t\u00E9");
    EXPECT_EQ(h.blob->AsBytes(), (TBytes{0xE9, 0, 't', 0, 0xE9, 0}));

    TBlobHolder ansi(new TBlob);
    ansi.blob->SetAsWideString(u"\u00E9");
    EXPECT_EQ(ansi.blob->AsBytes(), TBytes{0xE9});
    // On a blob, both calls require the Unicode kind, as they relate 8-bit positions to UTF-16
    // content.
    EXPECT_THROW(ansi.blob->TranslatePosition(0), EAssertionFailed);
    EXPECT_THROW(ansi.blob->GetSizeAnsi(), EAssertionFailed);
    ansi.blob->SetAsBytes({});
    EXPECT_EQ(ansi.blob->Size(), 0u);
}

TEST(Blob, StreamsAndAssignCopyInPieceSizedChunks) {
    TBlobHolder h(new TBlob);
    h.blob->SetPieceSize(7);
    std::string text;
    for (int i = 0; i < 50; ++i) text.push_back(static_cast<char>('A' + i % 26));
    TStringStream in{AnsiString(text)};
    in.SetPosition(20);  // loading always starts at the stream's beginning
    h.blob->LoadFromStream(in);
    EXPECT_EQ(h.blob->AsAnsiString(), text);
    for (PPieceHeader p = h.blob->FirstPiece(); p; p = p->Next) EXPECT_LE(p->Size, 7u);

    // The stream starts out with more than the 50 bytes of the blob, so a save that did not cut it
    // would leave old text at the end.
    TStringStream out{AnsiString("previous content that is longer than the blob itself......")};
    h.blob->SaveToStream(out);
    EXPECT_EQ(out.AnsiDataString(), text);

    // Created as Unicode so that Assign has to bring over the kind as well as the bytes.
    TBlobHolder copy(new TBlob(true));
    copy.blob->Assign(h.blob);
    EXPECT_FALSE(copy.blob->IsUnicode());
    EXPECT_EQ(copy.blob->AsAnsiString(), text);
    // Assigning a blob to itself must not clear the content before it has been read.
    copy.blob->Assign(copy.blob);
    EXPECT_EQ(copy.blob->AsAnsiString(), text);
}

TEST(Blob, FilesRoundTrip) {
    const String path = u"/tmp/qv_blob_test_file.bin";
    TBlobHolder h(new TBlob);
    // The values 0 and 255 would show any treatment of the file as text.
    h.blob->SetAsBytes({0, 1, 2, 255});
    h.blob->SaveToFile(path);
    TBlobHolder back(new TBlob);
    back.blob->LoadFromFile(path);
    EXPECT_EQ(back.blob->AsBytes(), (TBytes{0, 1, 2, 255}));
    std::remove("/tmp/qv_blob_test_file.bin");
    EXPECT_THROW(back.blob->LoadFromFile(u"/nonexistent/dir/x.bin"), EFOpenError);
    EXPECT_EQ(back.blob->AsBytes(), (TBytes{0, 1, 2, 255}));  // a file that cannot be opened changes nothing
}

TEST(Blob, AddAndRemoveCRFollowTheKind) {
    TBlobHolder ansi(new TBlob), wide(new TBlob(true));
    ansi.blob->SetAsAnsiString("a\nb");
    wide.blob->SetAsWideString(u"a\nb\r");
    // AddCR picks the 8-bit or the UTF-16 conversion by the blob's kind. Inserting single bytes
    // into wide text would shift the units that follow.
    ansi.blob->AddCR();
    wide.blob->AddCR();
    EXPECT_EQ(ansi.blob->AsAnsiString(), "a\r\nb");
    EXPECT_EQ(wide.blob->AsWideString(), u"a\r\nb\r");
    ansi.blob->RemoveCR();
    wide.blob->RemoveCR();
    EXPECT_EQ(ansi.blob->AsAnsiString(), "a\nb");
    EXPECT_EQ(wide.blob->AsWideString(), u"a\nb\r");
}

}  // namespace
