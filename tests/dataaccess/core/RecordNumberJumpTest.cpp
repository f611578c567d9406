// Jumps by record number build the record-number cache when a walk would be long; the record
// reached must be the one the walk reaches, with filters, the record-number offset and changes
// between jumps.
#include "RecordTestSupport.h"

#include "dataaccess/core/VirtualTable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class RecordNumberJumps : public ::testing::Test {
protected:
    std::unique_ptr<TMemData> data = MakeData({{u"ID", dcInt32, 4}});

    void Append(Integer id) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        rec.AppendTo(*data);
    }
    void Insert(Integer id) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        rec.InsertTo(*data);
    }
    Integer CurrentId() {
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->GetRecord(rec.data());
        Integer id = -1;
        bool blank = false;
        data->GetField(1, rec.data(), &id, blank);
        return id;
    }
    // The visible ids in order, by walking.
    std::vector<Integer> Visible() {
        std::vector<Integer> ids;
        data->SetToBegin();
        for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) ids.push_back(CurrentId());
        return ids;
    }
    void ExpectJumpsReach(const std::vector<Integer>& ids, unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 400; ++i) {
            const auto no = static_cast<Integer>(1 + rng() % ids.size());
            data->SetRecordNo(no);
            ASSERT_EQ(CurrentId(), ids[static_cast<std::size_t>(no) - 1]) << "record " << no;
            ASSERT_EQ(data->RecordNo(), no);
        }
    }
};

TEST_F(RecordNumberJumps, LongJumpsBuildTheCacheShortStepsDoNot) {
    for (Integer i = 1; i <= 5000; ++i) Append(i);
    data->SetRecordNo(10);
    data->SetRecordNo(12);
    EXPECT_FALSE(data->RecNoCacheBuilt());  // a neighbour is cheaper to walk to
    data->SetRecordNo(2500);
    EXPECT_TRUE(data->RecNoCacheBuilt());
    ExpectJumpsReach(Visible(), 1);
    data->SetRecordNo(77);
    data->SetRecordNo(0);  // nothing happens
    EXPECT_EQ(data->RecordNo(), 77);
    data->SetRecordNo(6000);  // beyond the last: the position stays
    EXPECT_EQ(data->RecordNo(), 77);
}

// Inserting at the front grows the record-number offset; an edit drops the cache; a filter
// hides records; after each the jumps still land where the walk says.
TEST_F(RecordNumberJumps, OffsetEditsAndFiltersBetweenJumps) {
    for (Integer i = 1; i <= 3000; ++i) Append(i);
    ExpectJumpsReach(Visible(), 2);
    data->SetRecordNo(1);
    Insert(0);
    EXPECT_EQ(data->RecordNoOffset(), 1);
    EXPECT_FALSE(data->RecNoCacheBuilt());
    ExpectJumpsReach(Visible(), 3);
    data->SetRecordNo(1500);
    data->DeleteRecord();
    ExpectJumpsReach(Visible(), 4);
    data->SetFilterFunc([this](void* rec) {
        Integer id = 0;
        bool blank = false;
        data->GetField(1, rec, &id, blank);
        return id % 4 != 1;
    });
    data->FilterUpdated();
    const std::vector<Integer> visible = Visible();
    ASSERT_EQ(Integer(visible.size()), data->RecordCount());
    ExpectJumpsReach(visible, 5);
}

// Through the dataset: RecNo jumps land on the record with that number, with the cache built
// underneath on the first long jump, and edits between jumps keep them right.
TEST(RecordNumberJumpsInATable, RecNoReachesTheNumberedRecord) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    t.Open();
    for (Integer i = 1; i <= 2000; ++i) {
        t.Append();
        t.FieldByName(u"ID")->SetAsInteger(i);
        t.Post();
    }
    std::mt19937 rng(8);
    for (int n = 0; n < 200; ++n) {
        const auto no = static_cast<Integer>(1 + rng() % 2000);
        t.SetRecNo(no);
        ASSERT_EQ(t.RecNo(), no);
        ASSERT_EQ(t.FieldByName(u"ID")->AsInteger(), no);
        if (n % 50 == 0) {  // an edit in between drops the cache
            t.Edit();
            t.FieldByName(u"ID")->SetAsInteger(no);
            t.Post();
        }
    }
}

}  // namespace
