// The in-memory table against a plain list model: a random mix of appends, inserts, deletes,
// edits, filters, sorts, locates and record-number jumps, checked after every step. The seed
// is fixed, so a failure repeats; the step number in the message finds it.
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Row {
    Integer id;
    Integer v;
};

// What the table should show: rows in storage order, the filter and whether it sorts by V.
class TableModel {
public:
    enum Filter { None, Above500, AtMost300 };

    std::vector<Row> rows;
    Filter filter = None;
    bool sorted = false;

    static const Char* FilterText(Filter f) {
        switch (f) {
            case Above500: return u"V > 500";
            case AtMost300: return u"V <= 300";
            default: return u"";
        }
    }
    bool Visible(const Row& r) const {
        switch (filter) {
            case Above500: return r.v > 500;
            case AtMost300: return r.v <= 300;
            default: return true;
        }
    }
    std::vector<Row> Shown() const {
        std::vector<Row> shown;
        for (const Row& r : rows)
            if (Visible(r)) shown.push_back(r);
        return shown;
    }
    // Sorting reorders the storage itself; while it sorts, new and edited rows take their place.
    void KeepOrder() {
        if (sorted) std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.v < b.v; });
    }
    std::size_t IndexOf(Integer id) const {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) return i;
        return rows.size();
    }
};

class TableModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.AddField(u"ID", ftInteger);
        t.AddField(u"V", ftInteger);
        t.Open();
    }

    Integer Random(Integer below) { return static_cast<Integer>(rng() % static_cast<unsigned>(below)); }
    Integer FreshValue() {
        for (;;) {
            const Integer v = Random(1000);
            if (used.insert(v).second) return v;
        }
    }
    void SetValues(Integer id, Integer v) {
        t.FieldByName(u"ID")->SetAsInteger(id);
        t.FieldByName(u"V")->SetAsInteger(v);
    }
    Integer CurrentId() { return t.FieldByName(u"ID")->AsInteger(); }

    void Append() {
        const Row r{nextId++, FreshValue()};
        t.Append();
        SetValues(r.id, r.v);
        t.Post();
        model.rows.push_back(r);
        model.KeepOrder();
    }
    // Before the shown row at RecNo k, as the dataset inserts.
    void InsertAt(Integer k) {
        const Integer before = model.Shown()[static_cast<std::size_t>(k - 1)].id;
        const Row r{nextId++, FreshValue()};
        t.SetRecNo(k);
        t.Insert();
        SetValues(r.id, r.v);
        t.Post();
        model.rows.insert(model.rows.begin() + static_cast<std::ptrdiff_t>(model.IndexOf(before)), r);
        model.KeepOrder();
    }
    void DeleteAt(Integer k) {
        const Integer id = model.Shown()[static_cast<std::size_t>(k - 1)].id;
        t.SetRecNo(k);
        ASSERT_EQ(CurrentId(), id);
        t.Delete();
        const std::size_t at = model.IndexOf(id);
        used.erase(model.rows[at].v);
        model.rows.erase(model.rows.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void EditAt(Integer k) {
        const Integer id = model.Shown()[static_cast<std::size_t>(k - 1)].id;
        const Integer v = FreshValue();
        t.SetRecNo(k);
        ASSERT_EQ(CurrentId(), id);
        t.Edit();
        t.FieldByName(u"V")->SetAsInteger(v);
        t.Post();
        Row& row = model.rows[model.IndexOf(id)];
        used.erase(row.v);
        row.v = v;
        model.KeepOrder();
    }
    void SetFilter(TableModel::Filter f) {
        model.filter = f;
        t.SetFilter(TableModel::FilterText(f));
        t.SetFiltered(f != TableModel::None);
    }
    void SetSorted(bool sorted) {
        model.sorted = sorted;
        model.KeepOrder();
        t.SetIndexFieldNames(sorted ? u"V" : u"");
    }
    void LocateAny() {
        if (model.rows.empty()) return;
        const Row& r = model.rows[static_cast<std::size_t>(Random(static_cast<Integer>(model.rows.size())))];
        const std::vector<Row> shown = model.Shown();
        const bool found = t.Locate(u"ID", Variant(r.id), TLocateOptions{});
        ASSERT_EQ(found, model.Visible(r)) << "locate " << r.id;
        if (!found) return;
        EXPECT_EQ(CurrentId(), r.id);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].id == r.id) {
                EXPECT_EQ(t.RecNo(), Integer(i + 1)) << "locate " << r.id;
            }
        }
    }

    // The table shows the model's rows in order, numbered 1..n, and each number leads back to
    // its row.
    void Check(const std::string& step) {
        const std::vector<Row> shown = model.Shown();
        ASSERT_EQ(t.RecordCount(), Integer(shown.size())) << step;
        std::vector<Integer> ids;
        Integer number = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            ids.push_back(CurrentId());
            EXPECT_EQ(t.RecNo(), ++number) << step;
        }
        std::vector<Integer> expected;
        for (const Row& r : shown) expected.push_back(r.id);
        ASSERT_EQ(ids, expected) << step;
        for (int jump = 0; jump < 3 && !shown.empty(); ++jump) {
            const Integer k = 1 + Random(Integer(shown.size()));
            t.SetRecNo(k);
            ASSERT_EQ(CurrentId(), shown[static_cast<std::size_t>(k - 1)].id) << step << " jump to " << k;
            ASSERT_EQ(t.RecNo(), k) << step;
        }
    }

    void Step() {
        const Integer shown = t.RecordCount();
        const Integer op = Random(20);
        if (op < 5 || shown == 0) {
            // Keeps the table from growing past a few dozen rows.
            if (model.rows.size() > 40 && shown > 0)
                DeleteAt(1 + Random(shown));
            else
                Append();
        } else if (op < 10) {
            // Mostly near the front, where the numbering shifts through its offset.
            InsertAt(std::min(shown, 1 + Random(std::min(shown, 3)) + (Random(2) ? Random(shown) / 2 : 0)));
        } else if (op < 13) {
            DeleteAt(1 + Random(shown));
        } else if (op < 16) {
            EditAt(1 + Random(shown));
        } else if (op < 17) {
            SetFilter(static_cast<TableModel::Filter>(Random(3)));
        } else if (op < 18) {
            SetSorted(Random(2) == 0);
        } else {
            LocateAny();
        }
    }

    TVirtualTable t;
    TableModel model;
    std::mt19937 rng{347};
    std::set<Integer> used;
    Integer nextId = 1;
};

// A row the filter hides, inserted before the first shown row, takes no record number.
TEST_F(TableModelTest, HiddenInsertBeforeTheFirstShownRowKeepsTheNumbers) {
    for (Integer v : {600, 700, 800}) {
        used.insert(v);
        model.rows.push_back({nextId, v});
        t.Append();
        SetValues(nextId++, v);
        t.Post();
    }
    SetFilter(TableModel::Above500);
    const Row hidden{nextId++, 100};
    used.insert(hidden.v);
    t.First();
    t.Insert();
    SetValues(hidden.id, hidden.v);
    t.Post();
    model.rows.insert(model.rows.begin(), hidden);
    Check("hidden insert");
}

TEST_F(TableModelTest, RandomMixAgreesWithTheListModel) {
    for (int step = 0; step < 3000; ++step) {
        Step();
        if (HasFatalFailure()) return;
        Check("step " + std::to_string(step));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
