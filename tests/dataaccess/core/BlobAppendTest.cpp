// Appends find the end of the content without walking the chain; whatever else changes the
// chain must leave appends, sizes and reads as a full walk sees them.
#include "dataaccess/core/MemData.h"

#include "tests/dataaccess/core/BlobTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

Cardinal WalkedSize(const TCRBlobData& data) {
    Cardinal size = 0;
    for (PPieceHeader p = data.FirstPiece(); p; p = p->Next) size += p->Used;
    return size;
}

struct TStorage {
    TCRBlobData* data = new TCRBlobData;
    ~TStorage() { data->Release(); }
};

// Small appends keep the piece layout (one piece per write once the spare is used up) and the
// content is the appended bytes in order.
TEST(BlobAppends, ManySmallAppendsKeepContentAndLayout) {
    TStorage s;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string part(static_cast<std::size_t>(1 + i % 37), static_cast<char>('a' + i % 26));
        s.data->Write(static_cast<Cardinal>(expected.size()), static_cast<Cardinal>(part.size()), part.data());
        expected += part;
        ASSERT_EQ(s.data->GetSize(), expected.size());
    }
    EXPECT_EQ(Content(*s.data), expected);
    Cardinal pieces = 0;
    for (PPieceHeader p = s.data->FirstPiece(); p; p = p->Next) {
        ++pieces;
        EXPECT_EQ(p->Used, p->Size);  // every write got a piece of exactly its size
    }
    EXPECT_EQ(pieces, 3000u);
}

// Each step changes the chain another way, then appends; size and content always match a
// plain model and a full walk.
TEST(BlobAppends, OtherChangesBetweenAppendsAreSeen) {
    TStorage s;
    std::string model;
    std::mt19937 rng(9);
    auto append = [&](const std::string& bytes, Cardinal at) {
        s.data->Write(at, static_cast<Cardinal>(bytes.size()), bytes.data());
        if (at > model.size()) model.resize(at, '\0');
        model.replace(at, std::min(bytes.size(), model.size() - at), bytes);
    };
    for (int step = 0; step < 600; ++step) {
        const std::string bytes(static_cast<std::size_t>(1 + rng() % 40), static_cast<char>('A' + step % 26));
        switch (rng() % 9) {
            case 0: s.data->Truncate(static_cast<Cardinal>(model.size() / 2)); model.resize(model.size() / 2); break;
            case 1: s.data->Compress(); break;
            case 2: s.data->Defrag(); break;
            case 3: {
                const Cardinal size = static_cast<Cardinal>(model.size() + 5);
                s.data->SetSize(size);
                model.resize(size, '\0');
                break;
            }
            case 4: {  // a piece added by hand, as the server layers fill blobs
                PPieceHeader piece = nullptr;
                TCRBlobData::AllocPiece(piece, static_cast<Cardinal>(bytes.size() + 3));
                std::memcpy(PieceDataPtr(piece), bytes.data(), bytes.size());
                piece->Used = static_cast<Cardinal>(bytes.size());
                s.data->AppendPiece(piece);
                model += bytes;
                break;
            }
            case 5:  // overwrite inside the content, also across its end
                append(bytes, static_cast<Cardinal>(model.empty() ? 0 : rng() % model.size()));
                break;
            case 6: append(bytes, static_cast<Cardinal>(model.size() + rng() % 5)); break;  // a gap first
            case 7:
                if (step % 50 == 0) {
                    s.data->Clear();
                    model.clear();
                }
                break;
            default: append(bytes, static_cast<Cardinal>(model.size()));
        }
        ASSERT_EQ(s.data->GetSize(), model.size()) << "step " << step;
        ASSERT_EQ(WalkedSize(*s.data), model.size());
    }
    EXPECT_EQ(Content(*s.data), model);
}

// The last piece filled further by hand, and a rollback copy that takes the chain away.
TEST(BlobAppends, TailFilledByHandAndRollbackCopies) {
    TStorage s;
    s.data->Write(0, 4, "abcd");
    PPieceHeader last = s.data->FirstPiece();
    while (last->Next) last = last->Next;
    TCRBlobData::ReallocPiece(last, 10);  // room at the end, then filled directly
    std::memcpy(PieceDataPtr(last) + last->Used, "ef", 2);
    last->Used += 2;
    EXPECT_EQ(s.data->GetSize(), 6u);
    s.data->Write(6, 2, "gh");
    EXPECT_EQ(Content(*s.data), "abcdefgh");

    TBlob blob;
    blob.EnableRollback();
    blob.Write(0, 3, "xyz");
    blob.Commit();
    blob.Write(3, 2, "12");  // saves the rollback copy: the chain moves, a fresh piece stays
    blob.Write(5, 2, "34");
    EXPECT_EQ(blob.AsAnsiString(), "xyz1234");
    blob.Cancel();
    EXPECT_EQ(blob.AsAnsiString(), "xyz");
    blob.Write(3, 1, "!");
    EXPECT_EQ(blob.AsAnsiString(), "xyz!");
}

}  // namespace
