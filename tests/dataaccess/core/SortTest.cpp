#include "RecordTestSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

struct SortRow {
    Integer Id;
    const char16_t* Name;       // nullptr: null
    std::optional<Integer> Qty;
    Double Price;
};

// ID int32, NAME wide text, QTY int32 (nullable), PRICE float, CODE ansi text.
class SortTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCollationLocale(u"es-ES");
        data = MakeData({{u"ID", dcInt32, 4},
                         {u"NAME", dcWideString, 42, 20},
                         {u"QTY", dcInt32, 4},
                         {u"PRICE", dcFloat, 8},
                         {u"CODE", dcAnsiString, 11, 10}});
    }
    void TearDown() override { SetCollationLocale(u""); }

    void Fill(TRecBuf& rec, const SortRow& r) {
        data->PutField(1, rec, &r.Id);
        if (r.Name) {
            data->PutField(2, rec, r.Name);
            const AnsiString code = StringToAnsi(r.Name);
            data->PutField(5, rec, code.c_str());
        }
        if (r.Qty) data->PutField(3, rec, &*r.Qty);
        data->PutField(4, rec, &r.Price);
    }
    void Append(const SortRow& r) {
        TRecBuf rec(*data);
        Fill(rec, r);
        rec.AppendTo(*data);
    }
    void AppendAll(std::initializer_list<SortRow> rows) {
        for (const auto& r : rows) Append(r);
    }
    Integer CurrentId() {
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->GetRecord(rec.data());
        Integer id = 0;
        std::memcpy(&id, rec.data(), sizeof id);
        return id;
    }
    std::vector<Integer> Ids() {
        std::vector<Integer> ids;
        data->SetToBegin();
        for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) {
            ids.push_back(CurrentId());
            EXPECT_EQ(data->RecordNo(), Integer(ids.size()));
        }
        EXPECT_EQ(data->RecordCount(), Integer(ids.size()));
        return ids;
    }
    bool GoTo(Integer id) {
        data->SetToBegin();
        for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr))
            if (CurrentId() == id) return true;
        return false;
    }
    void Update(Integer id, const SortRow& r) {
        ASSERT_TRUE(GoTo(id));
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->GetRecord(rec.data());
        data->EditRecord(rec.data());
        data->InitRecord(rec.data());
        TRecBuf fresh(*data);
        Fill(fresh, r);
        data->PostRecord(fresh.Buf());
    }

    std::unique_ptr<TMemData> data;
};

using V = std::vector<Integer>;

TEST_F(SortTest, IndexFieldNamesSyntax) {
    AppendAll({{1, u"b", 1, 1}});
    struct Case {
        const char16_t* Text;
        const char16_t* Error;  // nullptr: accepted
        Integer Columns;        // of an accepted text
    };
    const Case cases[] = {
        {u"NAME DESC DESC", u"Invalid IndexFieldNames format!", 1},
        {u"NAME CIS DESC", nullptr, 1},
        {u"NAME;;QTY", nullptr, 2},
        {u"NAME QTY", u"Invalid IndexFieldNames format!", 1},
        {u"NAME CS BIN", u"Invalid IndexFieldNames format!", 1},
        {u"NAME = 1", u"Invalid IndexFieldNames format!", 1},
        {u"name asc bin, 'QTY' desc; [PRICE]", nullptr, 3},
        {u"ID; NOPE", u"Field NOPE not found", 1},
        {u"  ", nullptr, 0},
    };
    for (const auto& c : cases) {
        // A refused text leaves the sort before it, names and columns alike.
        data->SetIndexFieldNames(u"QTY DESC");
        if (c.Error) {
            try {
                data->SetIndexFieldNames(c.Text);
                ADD_FAILURE() << StringToUtf8(c.Text);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
            EXPECT_EQ(data->IndexFieldNames(), u"QTY DESC") << StringToUtf8(c.Text);
            ASSERT_EQ(data->IndexFields().Count(), 1) << StringToUtf8(c.Text);
            EXPECT_EQ(data->IndexFields().Items(0)->FieldDesc->Name(), u"QTY");
            EXPECT_TRUE(data->IndexFields().Items(0)->DescendingOrder);
        } else {
            EXPECT_NO_THROW(data->SetIndexFieldNames(c.Text)) << StringToUtf8(c.Text);
            EXPECT_EQ(data->IndexFields().Count(), c.Columns) << StringToUtf8(c.Text);
        }
        data->SetIndexFieldNames(u"");
    }
    data->SetIndexFieldNames(u"NAME DESC CIS; QTY BIN");
    TSortColumn* first = data->IndexFields().Items(0);
    EXPECT_EQ(first->FieldDesc->Name(), u"NAME");
    EXPECT_TRUE(first->DescendingOrder);
    EXPECT_EQ(first->SortType, stCaseInsensitive);
    EXPECT_FALSE(data->IndexFields().Items(1)->DescendingOrder);
    EXPECT_EQ(data->IndexFields().Items(1)->SortType, stBinary);
}

TEST_F(SortTest, OrdersByColumnKinds) {
    AppendAll({{1, u"b", 3, 2.5}, {2, nullptr, 7, -1}, {3, u"A", std::nullopt, 10}, {4, u"a", 7, 0},
               {5, u"B", 1, 2.5}});
    struct Case {
        const char16_t* Index;
        V Ids;
    };
    const Case cases[] = {
        {u"QTY DESC", {2, 4, 1, 5, 3}},     // largest first, nulls last; equal keys keep their order
        {u"QTY", {3, 5, 1, 2, 4}},          // nulls first
        {u"PRICE; ID DESC", {2, 4, 5, 1, 3}},
        {u"NAME BIN", {2, 3, 5, 4, 1}},     // code order: null, A, B, a, b
        {u"CODE BIN", {2, 3, 5, 4, 1}},
        {u"NAME CIS; ID", {2, 3, 4, 1, 5}},
        {u"NAME", {2, 4, 3, 1, 5}},         // locale order: lower case before upper case
        {u"CODE", {2, 4, 3, 1, 5}},
    };
    for (const auto& c : cases) {
        data->SetIndexFieldNames(u"ID");
        data->SetIndexFieldNames(c.Index);
        EXPECT_EQ(Ids(), c.Ids) << StringToUtf8(c.Index);
    }
}

// The collation of es-ES as ICU gives it: accents are secondary differences, so "año" sorts
// next to "ano" (after it), and "ñ" is a letter of its own between "n" and "o".
TEST_F(SortTest, SpanishTextInTheUsersLocale) {
    AppendAll({{1, u"oca", 1, 0}, {2, u"año", 1, 0}, {3, u"ano", 1, 0}, {4, u"anzuelo", 1, 0},
               {5, u"Ángel", 1, 0}, {6, u"ánfora", 1, 0}});
    data->SetIndexFieldNames(u"NAME CIS");
    EXPECT_EQ(Ids(), (V{6, 5, 3, 4, 2, 1}));  // ánfora, Ángel, ano, anzuelo, año, oca
    data->SetIndexFieldNames(u"NAME BIN");
    EXPECT_EQ(Ids(), (V{3, 4, 2, 1, 5, 6}));  // by code: a..., o, Á (U+00C1), á (U+00E1)
}

// Names repeated many times over, as a table of people or places holds them, and a run of
// texts met once each. The expected order is the Spanish collation's rule, group by group:
// "ñ" is a letter between "n" and "o", "ch" is "c" then "h", accents weigh after the letters
// and case after the accents (lower case first); texts that the order holds equal (case, with
// CIS) follow each other by ID. The 16-bit and the 8-bit text columns must give it alike.
TEST_F(SortTest, RepeatedAndDistinctSpanishNamesInTheLocalesOrder) {
    using Groups = std::vector<std::vector<const char16_t*>>;
    const Groups caseSensitive = {{u"ana"}, {u"Ana"}, {u"ána"}, {u"Ána"}, {u"anzuelo"}, {u"año"}, {u"chico"},
                                  {u"cuna"}, {u"leon"}, {u"Leon"}, {u"león"}, {u"León"}, {u"nube"}, {u"ñandú"},
                                  {u"oca"}, {u"pinguino"}, {u"pingüino"}, {u"x"}, {u"zorro"}};
    const Groups caseInsensitive = {{u"ana", u"Ana"}, {u"ána", u"Ána"}, {u"anzuelo"}, {u"año"}, {u"chico"},
                                    {u"cuna"}, {u"leon", u"Leon"}, {u"león", u"León"}, {u"nube"}, {u"ñandú"},
                                    {u"oca"}, {u"pinguino"}, {u"pingüino"}, {u"x"}, {u"zorro"}};
    // "x" stands for texts of "x" and four digits, in the order of their numbers, between
    // "pingüino" and "zorro".
    struct Case {
        const char* Name;
        Integer Repeats;        // of each name
        Integer Numbered;       // "x" texts
        Integer NumberedTimes;  // each
        bool NumberedFirst;     // in order, before the names; else scrambled among them
    };
    const Case cases[] = {{"names repeated", 300, 0, 0, false},
                          {"texts met once, then names repeated", 200, 6000, 1, true},
                          {"many texts a few times each", 20, 1500, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        data = MakeData({{u"ID", dcInt32, 4},
                         {u"NAME", dcWideString, 42, 20},
                         {u"QTY", dcInt32, 4},
                         {u"PRICE", dcFloat, 8},
                         {u"CODE", dcAnsiString, 11, 10}});
        auto numbered = [](Integer n) {
            String text = IntToStr(10000 + n);
            text[0] = u'x';
            return text;
        };
        std::vector<String> texts, scrambled;
        for (Integer n = 0; n < c.Numbered; ++n)
            for (Integer times = 0; times < c.NumberedTimes; ++times)
                (c.NumberedFirst ? texts : scrambled).push_back(numbered(n));
        for (const auto& group : caseSensitive)
            if (String(group[0]) != u"x")
                for (Integer n = 0; n < c.Repeats; ++n) scrambled.push_back(group[0]);
        std::mt19937 rng(11);
        std::shuffle(scrambled.begin(), scrambled.end(), rng);
        texts.insert(texts.end(), scrambled.begin(), scrambled.end());
        for (std::size_t i = 0; i < texts.size(); ++i) Append({Integer(i) + 1, texts[i].c_str(), 1, 0});

        // The IDs in the order of the groups, by ID within a group (by number, then ID, in "x").
        std::map<String, V> idsOf;
        for (std::size_t i = 0; i < texts.size(); ++i) idsOf[texts[i]].push_back(Integer(i) + 1);
        auto expected = [&](const Groups& groups) {
            V ids;
            for (const auto& group : groups) {
                V members;
                if (String(group[0]) == u"x")
                    for (Integer n = 0; n < c.Numbered; ++n) {
                        const V& same = idsOf[numbered(n)];
                        members.insert(members.end(), same.begin(), same.end());
                    }
                else {
                    for (const char16_t* member : group) {
                        const V& same = idsOf[member];
                        members.insert(members.end(), same.begin(), same.end());
                    }
                    std::sort(members.begin(), members.end());
                }
                ids.insert(ids.end(), members.begin(), members.end());
            }
            return ids;
        };
        for (const char16_t* index : {u"NAME; ID", u"CODE; ID"}) {
            data->SetIndexFieldNames(u"");
            data->SetIndexFieldNames(index);
            EXPECT_EQ(Ids(), expected(caseSensitive)) << StringToUtf8(index);
        }
        for (const char16_t* index : {u"NAME CIS; ID", u"CODE CIS; ID"}) {
            data->SetIndexFieldNames(u"");
            data->SetIndexFieldNames(index);
            EXPECT_EQ(Ids(), expected(caseInsensitive)) << StringToUtf8(index);
        }
    }
}

TEST_F(SortTest, KeepsOrderWhileRecordsChange) {
    AppendAll({{1, u"d", 40, 0}, {2, u"b", 20, 0}, {3, u"f", 60, 0}, {4, u"b", 20, 0}});
    data->SetIndexFieldNames(u"QTY");
    EXPECT_EQ(Ids(), (V{2, 4, 1, 3}));

    // Inserted before the current record or appended at the end: either way to its place.
    ASSERT_TRUE(GoTo(2));
    {
        TRecBuf rec(*data);
        Fill(rec, {5, u"z", 50, 0});
        rec.InsertTo(*data);
    }
    EXPECT_EQ(CurrentId(), 5);
    Append({6, u"a", 10, 0});
    Append({7, u"a", 70, 0});
    EXPECT_EQ(Ids(), (V{6, 2, 4, 1, 5, 3, 7}));

    // An update moves only that record.
    Update(2, {2, u"b", 55, 0});
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_EQ(data->RecordNo(), 5);
    EXPECT_EQ(Ids(), (V{6, 4, 1, 5, 2, 3, 7}));
    Update(7, {7, u"a", 0, 0});
    EXPECT_EQ(Ids(), (V{7, 6, 4, 1, 5, 2, 3}));

    ASSERT_TRUE(GoTo(1));
    data->DeleteRecord();
    EXPECT_EQ(Ids(), (V{7, 6, 4, 5, 2, 3}));

    // Descending, then back to no order: the list stays as it was last sorted.
    data->SetIndexFieldNames(u"QTY DESC");
    EXPECT_EQ(Ids(), (V{3, 2, 5, 4, 6, 7}));
    Append({8, u"m", 58, 0});
    EXPECT_EQ(Ids(), (V{3, 8, 2, 5, 4, 6, 7}));
}

TEST_F(SortTest, ReopenSortsAgain) {
    data->SetIndexFieldNames(u"QTY DESC");
    AppendAll({{1, u"a", 1, 0}, {2, u"b", 2, 0}});
    EXPECT_EQ(Ids(), (V{2, 1}));
    data->Reopen();
    EXPECT_EQ(data->IndexFields().Count(), 1);
    EXPECT_EQ(data->RecordCount(), 0);
}

// --- Value comparison and locating -----------------------------------------------------------------

TEST_F(SortTest, CompareFieldValueOptions) {
    AppendAll({{1, u"Barcelona", 12, 2.5}});
    ASSERT_TRUE(GoTo(1));
    std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
    data->GetRecord(rec.data());
    TFieldDesc* name = data->FieldByName(u"NAME");
    TFieldDesc* code = data->FieldByName(u"CODE");
    TFieldDesc* qty = data->FieldByName(u"QTY");
    TFieldDesc* price = data->FieldByName(u"PRICE");
    const TCompareOptions none, ci{coCaseInsensitive}, pk{coPartialKey}, pc{coPartialCompare};
    const TCompareOptions pkci{coPartialKey, coCaseInsensitive}, pcci{coPartialCompare, coCaseInsensitive};
    struct Case {
        const char16_t* Key;
        TFieldDesc* Field;
        TCompareOptions Options;
        Integer Result;
    };
    const Case cases[] = {
        {u"Barcelona", name, none, 0}, {u"barcelona", name, none, -1}, {u"barcelona", name, ci, 0},
        {u"Barc", name, none, -1},     {u"Barc", name, pk, 0},         {u"barc", name, pkci, 0},
        {u"celo", name, pc, 0},        {u"CELO", name, pc, 1},         {u"CELO", name, pcci, 0},
        {u"", name, pk, 0},            {u"Barcelona!", name, pk, 1},   {u"Zaragoza", name, none, 1},
        {u"Barc", code, pk, 0},        {u"barcelona", code, ci, 0},    {u"", code, pk, -1},
        {u"12", qty, none, 0},         {u"2.5", price, none, 0},       {u"3", qty, pk, 1},
    };
    for (const auto& c : cases) {
        Integer r;
        if (c.Field == name) {
            r = data->CompareFieldValue(c.Key, dcWideString, c.Field, rec.data(), c.Options);
        } else {
            const AnsiString key = StringToAnsi(c.Key);
            r = data->CompareFieldValue(key.c_str(), dcAnsiString, c.Field, rec.data(), c.Options);
        }
        EXPECT_EQ(r, c.Result) << StringToUtf8(c.Key) << " " << StringToUtf8(c.Field->Name());
    }
    const Integer eleven = 11, twelve = 12;
    const Double more = 3;
    EXPECT_EQ(data->CompareFieldValue(&eleven, dcInt32, qty, rec.data(), none), -1);
    EXPECT_EQ(data->CompareFieldValue(&twelve, dcInt32, qty, rec.data(), none), 0);
    EXPECT_EQ(data->CompareFieldValue(&more, dcFloat, price, rec.data(), none), 1);
    EXPECT_THROW(data->CompareFieldValue(&more, 99, price, rec.data(), none), EAssertionFailed);
}

TEST(SortBytes, PartialOptions) {
    TMemData data;
    const Byte field[] = {1, 2, 3, 4};
    const Byte whole[] = {1, 2, 3, 4}, head[] = {1, 2}, mid[] = {2, 3}, other[] = {3, 1};
    EXPECT_EQ(data.CompareBytes(whole, 4, field, 4, {}), 0);
    EXPECT_EQ(data.CompareBytes(whole, 4, field, 4, TCompareOptions{coPartialCompare}), 0);
    EXPECT_EQ(data.CompareBytes(head, 2, field, 4, {}), -1);  // shorter side is smaller
    EXPECT_EQ(data.CompareBytes(head, 2, field, 4, TCompareOptions{coPartialKey}), 0);
    EXPECT_EQ(data.CompareBytes(whole, 4, field, 2, TCompareOptions{coPartialKey}), 1);
    EXPECT_EQ(data.CompareBytes(mid, 2, field, 4, TCompareOptions{coPartialCompare}), 0);
    EXPECT_EQ(data.CompareBytes(other, 2, field, 4, TCompareOptions{coPartialCompare}), 1);
    EXPECT_EQ(data.CompareBytes(other, 2, field, 4, {}), 1);
}

// Sorted data is bisected over record numbers; unsorted data is scanned record by record.
TEST_F(SortTest, LocatingOnSortedAndUnsortedData) {
    for (Integer i = 0; i < 200; ++i) {
        const Integer qty = (i * 37) % 200;
        const String name = u"N" + IntToStr(qty);
        Append({i + 1, name.c_str(), qty, 0});
    }
    TFieldDesc* qty = data->FieldByName(u"QTY");
    TFieldDesc* name = data->FieldByName(u"NAME");

    auto bisect = [&](Integer key, Integer& probes) -> bool {
        data->PrepareRecNoCache();
        Integer first = 1, last = data->RecordCount();
        probes = 0;
        while (first <= last) {
            const Integer mid = (first + last) / 2;
            data->SetRecordNo(mid);
            std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
            data->GetRecord(rec.data());
            ++probes;
            const Integer r = data->CompareFieldValue(&key, dcInt32, qty, rec.data(), {});
            if (r == 0) return true;
            if (r > 0)
                first = mid + 1;
            else
                last = mid - 1;
        }
        return false;
    };
    data->SetIndexFieldNames(u"QTY");
    Integer probes = 0;
    ASSERT_TRUE(bisect(123, probes));
    EXPECT_LE(probes, 8);
    EXPECT_EQ(CurrentId() - 1, (123 * 173) % 200);  // 37 * 173 = 1 (mod 200)
    EXPECT_FALSE(bisect(500, probes));

    data->SetIndexFieldNames(u"");
    // Unsorted: a partial key, case-insensitive, found by a scan.
    std::vector<Integer> found;
    const WideString key = u"n19";
    data->SetToBegin();
    for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) {
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->GetRecord(rec.data());
        if (data->CompareFieldValue(key.c_str(), dcWideString, name, rec.data(),
                                    TCompareOptions{coPartialKey, coCaseInsensitive}) == 0)
            found.push_back(CurrentId());
    }
    EXPECT_EQ(found.size(), 11u);  // N19 and N190..N199
}



// Counts the comparisons of sort columns the record set makes.
class TComparisonCountingData : public TMemData {
public:
    using TMemData::CompareFields;
    Integer CompareFields(void* recBuf1, void* recBuf2, TSortColumn* sortColumn) override {
        ++Comparisons;
        return TMemData::CompareFields(recBuf1, recBuf2, sortColumn);
    }
    std::size_t Comparisons = 0;
};

// Writes of the sort column that move records anywhere in the order: each finds the record's
// new place among n records with about log n comparisons (a walk from the old place makes
// about n / 3 on average), and the record numbers read after each write and over the whole
// list stay those of the order the written values give.
TEST(SortedWrites, MoveRecordsWithLogarithmicComparisonsAndKeepTheirNumbers) {
    constexpr Integer Records = 3000;
    auto owned = std::make_unique<TComparisonCountingData>();
    TComparisonCountingData& data = *owned;
    data.SetAutoInitFields(false);
    AddField(data, {u"ID", dcInt32, 4});
    AddField(data, {u"QTY", dcInt32, 4});
    data.InitFields();
    data.Open();
    // Stored quantities even, written ones odd: all distinct, so each place is known.
    std::mt19937 rng(11);
    std::vector<Integer> stored(Records), written(Records);
    for (Integer i = 0; i < Records; ++i) {
        stored[static_cast<std::size_t>(i)] = 2 * i;
        written[static_cast<std::size_t>(i)] = 2 * i + 1;
    }
    std::shuffle(stored.begin(), stored.end(), rng);
    std::shuffle(written.begin(), written.end(), rng);
    std::map<Integer, Integer> qtyOfId;
    for (Integer id = 1; id <= Records; ++id) {
        TRecBuf rec(data);
        data.PutField(1, rec, &id);
        data.PutField(2, rec, &stored[static_cast<std::size_t>(id - 1)]);
        rec.AppendTo(data);
        qtyOfId[id] = stored[static_cast<std::size_t>(id - 1)];
    }
    data.SetIndexFieldNames(u"QTY");
    std::vector<TRecBookmark> marks(Records);
    data.SetToBegin();
    for (auto& mark : marks) {
        data.GetNextRecord(nullptr);
        data.GetBookmark(&mark);
    }

    data.Comparisons = 0;
    std::vector<std::size_t> order(Records);
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<Byte> values(static_cast<std::size_t>(data.RecordSize()));
    for (std::size_t k = 0; k < order.size(); ++k) {
        data.SetToBookmark(&marks[order[k]]);
        data.GetRecord(values.data());
        Integer id = 0;
        std::memcpy(&id, values.data(), sizeof id);
        data.EditRecord(values.data());
        TRecBuf fresh(data);
        const Integer qty = written[k];
        data.PutField(1, fresh, &id);
        data.PutField(2, fresh, &qty);
        data.PostRecord(fresh.Buf());
        qtyOfId[id] = qty;
        Integer smaller = 0;
        for (const auto& [other, q] : qtyOfId) smaller += q < qty ? 1 : 0;
        ASSERT_EQ(data.RecordNo(), smaller + 1) << "write " << k;
    }
    const double logN = std::log2(double(Records));
    EXPECT_LT(double(data.Comparisons), 8 * logN * Records);

    std::vector<std::pair<Integer, Integer>> expected;
    for (const auto& [id, qty] : qtyOfId) expected.emplace_back(qty, id);
    std::sort(expected.begin(), expected.end());
    data.SetToBegin();
    Integer number = 0;
    for (data.GetNextRecord(nullptr); !data.Eof(); data.GetNextRecord(nullptr)) {
        std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
        data.GetRecord(rec.data());
        Integer id = 0;
        std::memcpy(&id, rec.data(), sizeof id);
        ASSERT_LT(number, Records);
        EXPECT_EQ(id, expected[static_cast<std::size_t>(number)].second) << "place " << number;
        EXPECT_EQ(data.RecordNo(), ++number);
    }
    EXPECT_EQ(number, Records);
    EXPECT_EQ(data.RecordCount(), Records);

    // Deletes at random: the record after the deleted one becomes current, with its number.
    for (std::size_t k = 0; k < order.size() / 2; ++k) {
        data.SetToBookmark(&marks[order[k]]);
        std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
        data.GetRecord(rec.data());
        Integer id = 0;
        std::memcpy(&id, rec.data(), sizeof id);
        const Integer qty = qtyOfId[id];
        qtyOfId.erase(id);
        data.DeleteRecord();
        Integer smaller = 0;
        for (const auto& [other, q] : qtyOfId) smaller += q < qty ? 1 : 0;
        if (smaller < Integer(qtyOfId.size())) ASSERT_EQ(data.RecordNo(), smaller + 1) << "delete " << k;
        ASSERT_EQ(data.RecordCount(), Integer(qtyOfId.size()));
    }
    expected.clear();
    for (const auto& [id, qty] : qtyOfId) expected.emplace_back(qty, id);
    std::sort(expected.begin(), expected.end());
    number = 0;
    data.SetToBegin();
    for (data.GetNextRecord(nullptr); !data.Eof(); data.GetNextRecord(nullptr)) {
        std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
        data.GetRecord(rec.data());
        Integer id = 0;
        std::memcpy(&id, rec.data(), sizeof id);
        ASSERT_LT(number, Integer(expected.size()));
        EXPECT_EQ(id, expected[static_cast<std::size_t>(number)].second) << "place " << number;
        EXPECT_EQ(data.RecordNo(), ++number);
    }
    EXPECT_EQ(number, Integer(expected.size()));
}

// An ID and a QTY column holding the quantities given (ids from 1), the comparisons counted, for
// the tests below: they write and delete as a dataset does, through bookmarks, reading the
// number of the record at hand before and after each step.
class TQtyRecords : public TComparisonCountingData {
    static Integer IntegerAt(const void* values, std::size_t at) {
        Integer v = 0;
        std::memcpy(&v, static_cast<const Byte*>(values) + at, sizeof v);
        return v;
    }

public:
    explicit TQtyRecords(const std::vector<Integer>& quantities) {
        SetAutoInitFields(false);
        AddField(*this, {u"ID", dcInt32, 4});
        AddField(*this, {u"QTY", dcInt32, 4});
        InitFields();
        Open();
        for (std::size_t k = 0; k < quantities.size(); ++k) {
            const Integer id = static_cast<Integer>(k + 1);
            TRecBuf rec(*this);
            PutField(1, rec, &id);
            PutField(2, rec, &quantities[k]);
            rec.AppendTo(*this);
            QtyOfId[id] = quantities[k];
        }
    }
    static Integer IdOf(const void* values) { return IntegerAt(values, 0); }
    static Integer QtyOf(const void* values) { return IntegerAt(values, sizeof(Integer)); }
    Integer IdAtHand() {
        std::vector<Byte> rec(static_cast<std::size_t>(RecordSize()));
        GetRecord(rec.data());
        return IdOf(rec.data());
    }
    // The bookmarks of the records shown, in their order.
    std::vector<TRecBookmark> ShownBookmarks() {
        std::vector<TRecBookmark> marks;
        SetToBegin();
        for (GetNextRecord(nullptr); !Eof(); GetNextRecord(nullptr)) GetBookmark(&marks.emplace_back());
        return marks;
    }
    // The record at hand's quantity written, as a dataset's edit and post write it.
    void WriteQty(Integer qty) {
        std::vector<Byte> values(static_cast<std::size_t>(RecordSize()));
        GetRecord(values.data());
        EditRecord(values.data());
        TRecBuf fresh(*this);
        const Integer id = IdOf(values.data());
        PutField(1, fresh, &id);
        PutField(2, fresh, &qty);
        PostRecord(fresh.Buf());
        QtyOfId[id] = qty;
    }
    void Delete() {
        QtyOfId.erase(IdAtHand());
        DeleteRecord();
    }
    // The number the record with that quantity should have among those that `shown` keeps.
    template <typename Shown>
    Integer PlaceOf(Integer qty, Shown shown) const {
        Integer smaller = 0;
        for (const auto& [id, q] : QtyOfId) smaller += shown(id, q) && q < qty ? 1 : 0;
        return smaller + 1;
    }
    // The records shown walked in order: sorted on the quantity, each numbered by its place.
    template <typename Shown>
    void ExpectShownInOrder(Shown shown) {
        std::vector<std::pair<Integer, Integer>> expected;
        for (const auto& [id, qty] : QtyOfId)
            if (shown(id, qty)) expected.emplace_back(qty, id);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(RecordCount(), Integer(expected.size()));
        Integer number = 0;
        SetToBegin();
        for (GetNextRecord(nullptr); !Eof(); GetNextRecord(nullptr)) {
            ASSERT_LT(number, Integer(expected.size()));
            EXPECT_EQ(expected[static_cast<std::size_t>(number)].first, QtyOfId.at(IdAtHand())) << "place " << number;
            EXPECT_EQ(RecordNo(), ++number);
        }
        EXPECT_EQ(number, Integer(expected.size()));
    }
    std::map<Integer, Integer> QtyOfId;

};

// The comparisons a bisection among n records makes at most: the chunk fronts, then the chunk
// (up to 1,023 records).
double Bisection(std::size_t records) { return std::ceil(std::log2(double(records))) + 2; }

// 0 .. n-1 in an order drawn from the generator.
std::vector<std::size_t> ShuffledPlaces(std::size_t n, std::mt19937& rng) {
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), rng);
    return order;
}

// A dataset reads the number of the record a bookmark leads to before it writes or deletes it,
// and the number of the record it shows after: the place found for the first number serves the
// write or the delete, and the record shown after either is known from the step, so a write
// costs two bisections (the record's place and its new one) and a delete one. With a filter
// that hides a third of the records the same holds, the numbers counting the records shown.
void WriteAndDeleteAtBookmarks(bool hideEveryThirdId) {
    constexpr Integer Records = 4096;
    std::mt19937 rng(17);
    std::vector<Integer> stored(Records);
    for (Integer i = 0; i < Records; ++i) stored[static_cast<std::size_t>(i)] = 4 * i;
    std::shuffle(stored.begin(), stored.end(), rng);
    TQtyRecords data(stored);
    auto shown = [&](Integer id, Integer) { return !hideEveryThirdId || id % 3 != 0; };
    if (hideEveryThirdId) {
        data.SetFilterFunc([&](void* values) { return shown(TQtyRecords::IdOf(values), 0); });
        data.FilterUpdated();
    }
    data.SetIndexFieldNames(u"QTY");
    std::vector<TRecBookmark> marks = data.ShownBookmarks();
    const std::vector<std::size_t> order = ShuffledPlaces(marks.size(), rng);

    constexpr std::size_t Writes = 1000;
    // Stored quantities are multiples of 4, written ones not: no two alike.
    std::vector<Integer> written(Records);
    for (Integer i = 0; i < Records; ++i) written[static_cast<std::size_t>(i)] = 4 * i + 1 + i % 3;
    std::shuffle(written.begin(), written.end(), rng);
    data.Comparisons = 0;
    for (std::size_t k = 0; k < Writes; ++k) {
        data.SetToBookmark(&marks[order[k]]);
        const Integer id = data.IdAtHand();
        ASSERT_EQ(data.RecordNo(), data.PlaceOf(data.QtyOfId[id], shown)) << "write " << k;
        data.WriteQty(written[k]);
        ASSERT_EQ(data.RecordNo(), data.PlaceOf(written[k], shown)) << "write " << k;
    }
    EXPECT_LE(double(data.Comparisons), (2 * Bisection(Records) + 2) * Writes);

    constexpr std::size_t Deletes = 1000;
    data.Comparisons = 0;
    for (std::size_t k = Writes; k < Writes + Deletes; ++k) {
        data.SetToBookmark(&marks[order[k]]);
        const Integer id = data.IdAtHand();
        ASSERT_EQ(data.RecordNo(), data.PlaceOf(data.QtyOfId[id], shown)) << "delete " << k;
        data.Delete();
        // The record shown next: a hidden one that took the place is passed over first.
        const Integer next = data.IdAtHand();
        ASSERT_EQ(data.RecordNo(), data.PlaceOf(data.QtyOfId[next], shown)) << "delete " << k;
    }
    EXPECT_LE(double(data.Comparisons), (Bisection(Records) + 2) * Deletes);
    data.ExpectShownInOrder(shown);
}

TEST(SortedWrites, TheNumberReadAtABookmarkServesTheStepThatFollows) {
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "a third of the records hidden" : "every record shown");
        WriteAndDeleteAtBookmarks(filtered);
    }
}

// A filter on the column written: a write takes its record out of the records shown (a grid
// filtered on what the user is marking done), moving it or leaving it where it stands. Each
// write finds the record's place and its new one by bisection; the count drops by one and the
// record shown next has its number among the records still shown.
TEST(SortedWrites, AWriteThatHidesItsRecordMovesItThroughThePlaces) {
    constexpr Integer Records = 4096;
    std::mt19937 rng(23);
    std::vector<Integer> stored(Records);
    for (Integer i = 0; i < Records; ++i) stored[static_cast<std::size_t>(i)] = 2 * i;
    std::shuffle(stored.begin(), stored.end(), rng);
    TQtyRecords data(stored);
    // Even quantities show; a write gives an odd one, which the filter hides.
    auto shown = [](Integer, Integer qty) { return qty % 2 == 0; };
    data.SetFilterFunc([&](void* values) { return shown(0, TQtyRecords::QtyOf(values)); });
    data.FilterUpdated();
    data.SetIndexFieldNames(u"QTY");
    std::vector<TRecBookmark> marks = data.ShownBookmarks();
    const std::vector<std::size_t> order = ShuffledPlaces(marks.size(), rng);

    constexpr std::size_t Writes = 1000;
    data.Comparisons = 0;
    for (std::size_t k = 0; k < Writes; ++k) {
        data.SetToBookmark(&marks[order[k]]);
        const Integer id = data.IdAtHand();
        ASSERT_EQ(data.RecordNo(), data.PlaceOf(data.QtyOfId[id], shown)) << "write " << k;
        // Every other write keeps the record's place among the even quantities.
        data.WriteQty(k % 2 ? data.QtyOfId[id] + 1 : 2 * Integer(rng() % Records) + 1);
        ASSERT_EQ(data.RecordCount(), Records - Integer(k) - 1) << "write " << k;
        const Integer next = data.IdAtHand();
        ASSERT_NE(next, id) << "write " << k;
        ASSERT_EQ(data.RecordNo(), data.PlaceOf(data.QtyOfId[next], shown)) << "write " << k;
    }
    EXPECT_LE(double(data.Comparisons), (2 * Bisection(Records) + 2) * Writes);
    data.ExpectShownInOrder(shown);
}

// A sort column that holds one of four values: each record a write or a delete reaches lies
// among a thousand that tie with it, found among them without a comparison with each (nor a
// walk of the list); the numbers stay those of the list's order.
TEST(SortedWrites, ARecordAmongThousandsOfTiesIsFoundWithoutComparingThemAll) {
    constexpr Integer Records = 4096;
    constexpr Integer Keys = 4;
    std::vector<Integer> stored(Records);
    for (Integer i = 0; i < Records; ++i) stored[static_cast<std::size_t>(i)] = ((i + 1) * 7) % Keys;
    TQtyRecords data(stored);
    data.SetIndexFieldNames(u"QTY");
    std::vector<TRecBookmark> marks = data.ShownBookmarks();
    auto every = [](Integer, Integer) { return true; };
    // The numbers the records of a key may have: after every smaller key, up to the last tie.
    auto expectAmongItsTies = [&](Integer qty, const std::string& step) {
        const Integer first = data.PlaceOf(qty, every);
        const Integer last = data.PlaceOf(qty + 1, every) - 1;
        const Integer number = data.RecordNo();
        EXPECT_GE(number, first) << step;
        EXPECT_LE(number, last) << step;
    };
    std::mt19937 rng(19);
    const std::vector<std::size_t> order = ShuffledPlaces(marks.size(), rng);

    constexpr std::size_t Writes = 1000;
    data.Comparisons = 0;
    for (std::size_t k = 0; k < Writes; ++k) {
        data.SetToBookmark(&marks[order[k]]);
        const Integer id = data.IdAtHand();
        expectAmongItsTies(data.QtyOfId[id], "before write " + std::to_string(k));
        const Integer qty = Integer(rng() % Keys);
        data.WriteQty(qty);
        EXPECT_EQ(data.IdAtHand(), id);
        expectAmongItsTies(qty, "after write " + std::to_string(k));
    }
    // The record's place (the first tie, a few compared, the end of the ties) and its new one.
    EXPECT_LE(double(data.Comparisons), (4 * Bisection(Records) + 16) * Writes);

    constexpr std::size_t Deletes = 1000;
    data.Comparisons = 0;
    for (std::size_t k = Writes; k < Writes + Deletes; ++k) {
        data.SetToBookmark(&marks[order[k]]);
        expectAmongItsTies(data.QtyOfId[data.IdAtHand()], "before delete " + std::to_string(k));
        data.Delete();
        expectAmongItsTies(data.QtyOfId[data.IdAtHand()], "after delete " + std::to_string(k));
    }
    EXPECT_LE(double(data.Comparisons), (2 * Bisection(Records) + 16) * Deletes);
    data.ExpectShownInOrder(every);
}

// Inserts into a sorted record set, each before the record the last one left current: each
// finds its place among n records with about log n comparisons (a walk from the current
// record makes about n / 3 on average) and reads back the number of its place.
TEST(SortedWrites, InsertsFindTheirPlaceWithLogarithmicComparisons) {
    constexpr Integer Records = 3000;
    TComparisonCountingData data;
    data.SetAutoInitFields(false);
    AddField(data, {u"ID", dcInt32, 4});
    AddField(data, {u"QTY", dcInt32, 4});
    data.InitFields();
    data.Open();
    data.SetIndexFieldNames(u"QTY");
    std::mt19937 rng(13);
    std::vector<Integer> quantities(Records);
    for (Integer i = 0; i < Records; ++i) quantities[static_cast<std::size_t>(i)] = i;
    std::shuffle(quantities.begin(), quantities.end(), rng);
    std::vector<Integer> sorted;
    data.Comparisons = 0;
    for (Integer id = 1; id <= Records; ++id) {
        const Integer qty = quantities[static_cast<std::size_t>(id - 1)];
        TRecBuf rec(data);
        data.PutField(1, rec, &id);
        data.PutField(2, rec, &qty);
        rec.InsertTo(data);
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), qty);
        const Integer place = Integer(at - sorted.begin()) + 1;
        sorted.insert(at, qty);
        ASSERT_EQ(data.RecordNo(), place) << "insert " << id;
    }
    EXPECT_LT(double(data.Comparisons), 8 * std::log2(double(Records)) * Records);
    EXPECT_EQ(data.RecordCount(), Records);
    data.SetToBegin();
    Integer number = 0;
    for (data.GetNextRecord(nullptr); !data.Eof(); data.GetNextRecord(nullptr)) {
        std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
        data.GetRecord(rec.data());
        Integer qty = -1;
        bool blank = true;
        data.GetField(2, rec.data(), &qty, blank);
        ASSERT_FALSE(blank);
        EXPECT_EQ(qty, number) << "place " << number;
        EXPECT_EQ(data.RecordNo(), ++number);
    }
    EXPECT_EQ(number, Records);
}

}  // namespace
