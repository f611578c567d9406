// A non-blocking query filtered by a lookup field, fetched all while the user-interface thread
// works the lookup dataset. A lookup locates the key in the lookup dataset and reads the record
// found from its buffers: the lookup dataset belongs to the thread that uses it, so the fetch
// worker must leave those verdicts to that thread, which gives them as it reads the rows and
// for them all once they are there.
#include "tests/dataaccess/oracle/OraQuerySupport.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first block (10 rows) comes with the open, the rest from the fetch-all worker.
constexpr Integer LabelledRows = 15;
constexpr Integer LabelledBlockRows = 10;
// The rows labelled "HIDDEN" in the lookup table; every other one is "SHOWN". Two of them come
// in the first block, two in the worker's.
const std::set<Integer> HiddenIds{4, 9, 12, 13};

String LabelOf(Integer id) { return HiddenIds.count(id) ? u"HIDDEN" : u"SHOWN"; }

// How the query filters on the lookup field LABEL.
struct TLookupFilterCase {
    const char* name;
    bool recordHandler;  // false: the filter text
};
void PrintTo(const TLookupFilterCase& c, std::ostream* out) { *out << c.name; }

class LookupFilterThreads : public OraQueryTest, public ::testing::WithParamInterface<TLookupFilterCase> {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("LABELLED_ROWS", LabelledRows);
        engine->CreateTable("SCOTT",
                            TableDef{"ROW_LABELS", {{"ID", OraType::Number, 6, 0}, {"LABEL", OraType::Varchar2, 10}}});
        OraTableWriter writer(*engine, "SCOTT", "ROW_LABELS");
        for (Integer id = 1; id <= LabelledRows; ++id)
            writer.Append({OraValue::Integer(id), OraValue::String(StringToUtf8(LabelOf(id)))});
    }

    // The lookup dataset: every label, fetched all and blocking.
    ::testing::AssertionResult OpenedLabels() {
        labels = Query(u"SELECT ID, LABEL FROM ROW_LABELS ORDER BY ID");
        labels->SetFetchAll(true);
        labels->Open();
        if (labels->RecordCount() != LabelledRows)
            return ::testing::AssertionFailure() << "the lookup dataset holds " << labels->RecordCount() << " rows";
        return ::testing::AssertionSuccess();
    }
    // Non-blocking, in blocks of LabelledBlockRows, with the lookup field LABEL, filtered on it
    // the case's way; open, with its first block there.
    ::testing::AssertionResult OpenedFilteredOnTheLookup() {
        q = Query(u"SELECT ID FROM LABELLED_ROWS ORDER BY ID");
        q->SetFetchRows(LabelledBlockRows);
        q->SetNonBlocking(true);
        AddLabelLookup();
        if (GetParam().recordHandler)
            q->SetOnFilterRecord([](TDataSet* ds, bool& accept) {
                accept = ds->FieldByName(u"LABEL")->AsString() == u"SHOWN";
            });
        else
            q->SetFilter(u"LABEL = 'SHOWN'");
        q->SetFiltered(true);
        q->Open();
        rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        if (!rs) return ::testing::AssertionFailure() << "the query has no Oracle record set";
        rs->AfterFetchAll = [this](bool ok) { fetchAllResults.push_back(ok); };
        return PumpUntil("the first block to come", [this] { return !rs->ExecuteFetching(); });
    }
    void AddLabelLookup() {
        q->FieldDefs()->Update();
        q->FieldDefs()->Find(u"ID")->CreateField(q);
        auto* label = new TStringField(q);
        label->SetFieldName(u"LABEL");
        label->SetSize(10);
        label->SetFieldKind(fkLookup);
        label->SetLookupDataSet(labels);
        label->SetKeyFields(u"ID");
        label->SetLookupKeyFields(u"ID");
        label->SetLookupResultField(u"LABEL");
        label->SetDataSet(q);
    }
    // Walks the lookup dataset as a grid on it would, noting every row read other than the
    // table says.
    void WalkTheLabels() {
        Integer expectedId = 1;
        for (labels->First(); !labels->Eof(); labels->Next(), ++expectedId) {
            const Integer id = labels->FieldByName(u"ID")->AsInteger();
            const String label = labels->FieldByName(u"LABEL")->AsString();
            if (id != expectedId || label != LabelOf(expectedId)) wrongLabelReads.emplace_back(id, label);
        }
        if (expectedId != LabelledRows + 1) wrongLabelReads.emplace_back(expectedId, u"<walk ended early>");
    }
    // Walks the rows shown so far, noting every one the filter hides or shown with a wrong label.
    void WalkTheRowsShown() {
        for (q->First(); !q->Eof(); q->Next()) {
            const Integer id = q->FieldByName(u"ID")->AsInteger();
            const String label = q->FieldByName(u"LABEL")->AsString();
            if (label != u"SHOWN" || label != LabelOf(id)) wrongRowsShown.emplace_back(id, label);
        }
    }
    std::vector<Integer> IdsShown() {
        std::vector<Integer> ids;
        for (q->First(); !q->Eof(); q->Next()) ids.push_back(q->FieldByName(u"ID")->AsInteger());
        return ids;
    }

    TOraQuery* labels = nullptr;
    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
    std::vector<std::pair<Integer, String>> wrongLabelReads;
    std::vector<std::pair<Integer, String>> wrongRowsShown;
};

// The user-interface thread walks the lookup dataset, and the query, while the worker fetches
// the rest of the rows: the worker works out no lookup meanwhile (the thread sanitizer watches
// the two threads meet in the lookup dataset's cursor and buffers), the walks of the query show
// no row the filter hides, and once the rows are all there the rows shown are those labelled
// "SHOWN".
TEST_P(LookupFilterThreads, TheWorkerLeavesTheLookupsToTheLookupDataSetsThread) {
    ASSERT_TRUE(OpenedLabels());
    ASSERT_TRUE(OpenedFilteredOnTheLookup());
    rs->FetchAll();
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] {
        WalkTheLabels();
        WalkTheRowsShown();
        return !fetchAllResults.empty();
    }));
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(wrongLabelReads.size(), 0u);
    EXPECT_EQ(wrongRowsShown.size(), 0u);
    EXPECT_EQ(IdsShown(), (std::vector<Integer>{1, 2, 3, 5, 6, 7, 8, 10, 11, 14, 15}));
    EXPECT_EQ(q->RecordCount(), 11);
    q->Close();
    labels->Close();
}

INSTANTIATE_TEST_SUITE_P(, LookupFilterThreads,
                         ::testing::Values(TLookupFilterCase{"ByTheRecordHandler", true},
                                           TLookupFilterCase{"ByTheFilterText", false}),
                         [](const ::testing::TestParamInfo<TLookupFilterCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
