// A record filter that raises in the middle of a filter or a sort: the error reaches the caller,
// and afterwards no row is lost and the count and the numbers are those of the rows shown. The
// dataset's own record handler is different: what it raises goes to the application's
// exception handler and the record is accepted.
#include "RecordTestSupport.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr Integer RowCount = 20;
// A row the filter hides: accepted by mistake, it would show.
constexpr Integer RaisingId = 12;

// The rows shown keep their ID unless it is a multiple of 3.
bool IsShown(Integer id) { return id % 3 != 0; }

Integer IdOf(const void* recBuf) {
    Integer id = 0;
    std::memcpy(&id, recBuf, sizeof id);
    return id;
}

enum class TRoad { FilterOn, SortWhileFiltered, SortThenFilterFunctionOn };
enum class TFilterKind { Function, MasterDetail };

struct TRaiseCase {
    const char* Name;
    TRoad Road;
    TFilterKind Kind;
};

void PrintTo(const TRaiseCase& c, std::ostream* out) { *out << c.Name; }

class RaisingRecordFilter : public ::testing::TestWithParam<TRaiseCase> {
protected:
    void SetUp() override {
        data = MakeData({{u"ID", dcInt32, 4}});
        for (Integer id = 1; id <= RowCount; ++id) {
            TRecBuf rec(*data);
            data->PutField(1, rec, &id);
            rec.AppendTo(*data);
        }
    }

    // A filter that raises the first time it judges row RaisingId while armed.
    void InstallFilter() {
        TFilterFunc filter = [this](void* recBuf) {
            const Integer id = IdOf(recBuf);
            if (armed && id == RaisingId) {
                armed = false;
                throw Exception(u"lookup dataset is not open");
            }
            return IsShown(id);
        };
        if (GetParam().Kind == TFilterKind::Function)
            data->SetFilterFunc(filter);
        else
            data->SetFilterMDFunc(filter);
    }

    // The IDs walked from the first row forwards.
    std::vector<Integer> WalkForwards() {
        std::vector<Integer> ids;
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->SetToBegin();
        for (data->GetNextRecord(rec.data()); !data->Eof(); data->GetNextRecord(rec.data())) {
            ids.push_back(IdOf(rec.data()));
            numbers.push_back(data->RecordNo());
        }
        return ids;
    }
    std::vector<Integer> WalkBackwards() {
        std::vector<Integer> ids;
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->SetToEnd();
        for (data->GetPriorRecord(rec.data()); !data->Bof(); data->GetPriorRecord(rec.data()))
            ids.push_back(IdOf(rec.data()));
        return ids;
    }

    std::unique_ptr<TMemData> data;
    bool armed = false;
    std::vector<Integer> numbers;
};

TEST_P(RaisingRecordFilter, NoRowIsLostAndTheCountAndNumbersAreThoseShown) {
    const TRaiseCase& c = GetParam();
    bool descending = false;
    switch (c.Road) {
        case TRoad::FilterOn:
            armed = true;
            InstallFilter();
            EXPECT_THROW(data->FilterUpdated(), Exception);
            break;
        case TRoad::SortWhileFiltered:
            InstallFilter();
            data->FilterUpdated();
            data->SetIndexFieldNames(u"ID DESC");
            // The sort gives the verdicts again, and the one for RaisingId raises.
            armed = true;
            data->ClearItemsOmittedStatus();
            EXPECT_THROW(data->SortItems(), Exception);
            descending = true;
            break;
        case TRoad::SortThenFilterFunctionOn:
            data->SetIndexFieldNames(u"ID DESC");
            data->SortItems();
            ASSERT_GT(data->SortMemoryBytes(), 0u);
            InstallFilter();
            armed = true;
            data->ClearItemsOmittedStatus();
            EXPECT_THROW(data->SortItems(), Exception);
            descending = true;
            break;
    }
    // An interrupted sort keeps nothing to walk by.
    if (c.Road != TRoad::FilterOn) EXPECT_EQ(data->SortMemoryBytes(), 0u);

    std::vector<Integer> expected;
    for (Integer id = 1; id <= RowCount; ++id)
        if (IsShown(id)) expected.push_back(id);
    if (descending) std::reverse(expected.begin(), expected.end());
    std::vector<Integer> places(expected.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = Integer(i + 1);

    EXPECT_EQ(data->RecordCount(), Integer(expected.size()));
    EXPECT_EQ(WalkForwards(), expected);
    EXPECT_EQ(numbers, places);
    std::vector<Integer> backwards = expected;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(WalkBackwards(), backwards);

    // Every row is still in the list once the filter goes.
    data->SetFilterFunc(nullptr);
    data->SetFilterMDFunc(nullptr);
    data->FilterUpdated();
    EXPECT_EQ(data->RecordCount(), RowCount);
    EXPECT_EQ(WalkForwards().size(), std::size_t(RowCount));
    EXPECT_EQ(WalkBackwards().size(), std::size_t(RowCount));
}

INSTANTIATE_TEST_SUITE_P(
    , RaisingRecordFilter,
    ::testing::Values(TRaiseCase{"FilterOnWithAFilterFunction", TRoad::FilterOn, TFilterKind::Function},
                      TRaiseCase{"FilterOnWithAMasterDetailFunction", TRoad::FilterOn, TFilterKind::MasterDetail},
                      TRaiseCase{"SortWhileFiltered", TRoad::SortWhileFiltered, TFilterKind::Function},
                      TRaiseCase{"SortWhileMasterDetailFiltered", TRoad::SortWhileFiltered, TFilterKind::MasterDetail},
                      TRaiseCase{"SortThenFilterOn", TRoad::SortThenFilterFunctionOn, TFilterKind::Function}),
    [](const ::testing::TestParamInfo<TRaiseCase>& info) { return std::string(info.param.Name); });

// The dataset's record handler: its exception goes to the application's handler, once, and the
// record it was judging is shown; the filter, the sort and the count carry on.
class RaisingRecordHandler : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetOnException([this](TObject* sender, const std::exception& e) {
            const auto* ours = dynamic_cast<const Exception*>(&e);
            errors.push_back(ours ? ours->Message() : String(u"?"));
            senders.push_back(sender);
        });
        t = std::make_unique<TVirtualTable>();
        t->AddField(u"N", ftInteger);
        t->Open();
        for (Integer n = 1; n <= RowCount; ++n) t->AppendRecord({Variant(n)});
        t->SetOnFilterRecord([this](TDataSet* ds, bool& accept) {
            const Integer n = ds->FieldByName(u"N")->AsInteger();
            if (armed && n == RaisingId) {
                armed = false;
                throw Exception(u"lookup dataset is not open");
            }
            accept = IsShown(n);
        });
    }
    void TearDown() override {
        t.reset();
        Application->SetOnException(nullptr);
    }
    std::vector<Integer> ShownNs() {
        std::vector<Integer> ns;
        for (t->First(); !t->Eof(); t->Next()) ns.push_back(t->FieldByName(u"N")->AsInteger());
        return ns;
    }
    static std::vector<Integer> ExpectedWithRaisingRow(bool descending) {
        std::vector<Integer> ns;
        for (Integer n = 1; n <= RowCount; ++n)
            if (IsShown(n) || n == RaisingId) ns.push_back(n);
        if (descending) std::reverse(ns.begin(), ns.end());
        return ns;
    }

    std::unique_ptr<TVirtualTable> t;
    bool armed = false;
    std::vector<String> errors;
    std::vector<TObject*> senders;
};

TEST_F(RaisingRecordHandler, GoesToTheApplicationAndTheRecordIsAccepted) {
    armed = true;
    EXPECT_NO_THROW(t->SetFiltered(true));
    EXPECT_EQ(errors, std::vector<String>{u"lookup dataset is not open"});
    EXPECT_EQ(senders, std::vector<TObject*>{t.get()});
    EXPECT_EQ(ShownNs(), ExpectedWithRaisingRow(false));
    EXPECT_EQ(t->RecordCount(), Integer(ExpectedWithRaisingRow(false).size()));

    // Sorted while filtered: the rows shown follow the new order, numbered from 1.
    EXPECT_NO_THROW(t->SetIndexFieldNames(u"N DESC"));
    std::vector<Integer> shown = ShownNs();
    std::erase(shown, RaisingId);
    std::vector<Integer> expected = ExpectedWithRaisingRow(true);
    std::erase(expected, RaisingId);
    EXPECT_EQ(shown, expected);
    Integer place = 0;
    for (t->First(); !t->Eof(); t->Next()) EXPECT_EQ(t->RecNo(), ++place);
    EXPECT_EQ(t->RecordCount(), place);

    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), RowCount);
    t->Close();
    t->Open();
    EXPECT_EQ(t->RecordCount(), RowCount);
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
