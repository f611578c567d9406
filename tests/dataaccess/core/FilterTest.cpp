/*
 * Checks the filter language from its tokens up to the records it lets through. The first tests
 * feed the lexer and the wildcard matcher directly; the rest share five rows built in SetUp. Ids
 * sets a filter, has the verdicts recomputed, walks the table and returns the IDs seen, so a case
 * is a filter text with its list of IDs. Other tests look at the expression tree, at errors, and
 * at whether a fault shows when the text is set, when the table opens or when the verdicts are
 * computed.
 */
#include "RecordTestSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// --- Lexer ------------------------------------------------------------------------------------

TEST(BoolParser, CodesOfItsTables) {
    TBoolParser parser(u"a>=1 AND b<>'x''y' or not [C] <= -2 is null like true false ( ) + ] = < >");
    std::vector<std::pair<Integer, String>> got;
    String lexem;
    // The end code is tested before the pair is stored, so it does not appear in the list.
    for (Integer code; (code = parser.GetNext(lexem)) != lcEnd;) got.emplace_back(code, lexem);
    // Keywords come back in upper case while identifiers keep theirs: or gives OR, but a stays a.
    // A string loses its outer quotes and keeps the doubled one inside. The sign of -2 is a token
    // of its own, left for the parser to join to the number.
    const std::vector<std::pair<Integer, String>> expected = {
        {lcIdent, u"a"}, {4, u">="}, {lcNumber, u"1"}, {13, u"AND"}, {lcIdent, u"b"}, {6, u"<>"},
        {lcString, u"x''y"}, {19, u"OR"}, {17, u"NOT"}, {11, u"["}, {lcIdent, u"C"}, {12, u"]"},
        {5, u"<="}, {9, u"-"}, {lcNumber, u"2"}, {15, u"IS"}, {18, u"NULL"}, {16, u"LIKE"},
        {20, u"TRUE"}, {14, u"FALSE"}, {7, u"("}, {8, u")"}, {10, u"+"}, {12, u"]"}, {1, u"="},
        {3, u"<"}, {2, u">"}};
    EXPECT_EQ(got, expected);
}

TEST(MatchLikePattern, Wildcards) {
    struct Case {
        const char16_t* Text;
        const char16_t* Pattern;
        bool Match;
    };
    // Both % and * stand for any run, the empty one included, and _ for exactly one character.
    // ABCBC against %BC needs a second try: the BC at the second character leaves text over, so
    // the run must grow until the last BC is reached.
    const Case cases[] = {
        {u"", u"%", true},       {u"", u"", true},          {u"", u"_", false},
        {u"A", u"_", true},      {u"AB", u"_", false},      {u"ABC", u"A%", true},
        {u"ABC", u"a*", false},  {u"ABC", u"*C", true},     {u"ABC", u"%B%", true},
        {u"ABC", u"A_C", true},  {u"ABC", u"A_", false},    {u"ABCBC", u"%BC", true},
        {u"AXBXC", u"A%B%C", true}, {u"ABD", u"A%C", false}, {u"ABC", u"ABC%%*", true},
        {u"A%", u"A%", true},    {u"ABC", u"ABCD", false},  {u"ABC", u"AB", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchLikePattern(c.Text, c.Pattern), c.Match) << StringToUtf8(c.Text) << " / " << StringToUtf8(c.Pattern);
}

// --- Filters on records -------------------------------------------------------------------------

class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The date cases write '12/31/2000', which needs month-first settings whatever the
        // machine's own locale is.
        FormatSettings() = TFormatSettings::Create(u"en-US");
        // The text sizes leave room for a terminator: 20 + 1 = 21 bytes for NAME, and 2 * (20 + 1)
        // = 42 for TITLE.
        data = MakeData({{u"ID", dcInt32, 4},
                         {u"NAME", dcAnsiString, 21, 20},
                         {u"QTY", dcFloat, 8},
                         {u"ORDER DATE", dcDate, 8},
                         {u"TITLE", dcWideString, 42, 20}});
        struct Row {
            Integer Id;
            const char* Name;
            std::optional<Double> Qty;
            std::optional<TDateTime> Date;
            const char16_t* Title;
        };
        const Row rows[] = {
            {1, "ABC", 5, EncodeDate(2001, 1, 1), u"Año"},
            {2, "abd", 12.5, EncodeDate(2001, 3, 15), u"ano"},
            {3, "A%", std::nullopt, std::nullopt, u"O'Brien"},
            {4, "", 20, EncodeDate(2000, 12, 31), nullptr},
            {5, nullptr, -5, EncodeDate(2002, 6, 1), u"x"},
        };
        // Set before the rows are stored, so that the empty NAME of row 4 is kept as an empty
        // text, apart from the null of row 5.
        data->SetEnableEmptyStrings(true);
        for (const auto& r : rows) {
            TRecBuf rec(*data);
            data->PutField(1, rec, &r.Id);
            // A value that is absent is simply not put, which leaves the field null in the new
            // record.
            if (r.Name) data->PutField(2, rec, r.Name);
            if (r.Qty) data->PutField(3, rec, &*r.Qty);
            if (r.Date) data->PutFieldAsVariant(4, rec, Variant::FromDate(*r.Date));
            if (r.Title) data->PutField(5, rec, r.Title);
            rec.AppendTo(*data);
        }
    }

    // Returns the IDs of the records that pass the filter, in table order. FilterUpdated has to
    // follow SetFilterText, as it is what computes the verdicts anew; the walk and RecordCount
    // both rest on them.
    std::vector<Integer> Ids(const String& filter) {
        data->SetFilterText(filter);
        data->FilterUpdated();
        std::vector<Integer> ids;
        data->SetToBegin();
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        for (data->GetNextRecord(rec.data()); !data->Eof(); data->GetNextRecord(rec.data())) {
            Integer id = 0;
            // ID is the first field, so its four bytes open the record; copying them asks nothing
            // of the buffer's alignment.
            std::memcpy(&id, rec.data(), sizeof id);
            ids.push_back(id);
        }
        // The stored count and the walk must agree, so each case checks both.
        EXPECT_EQ(data->RecordCount(), Integer(ids.size())) << StringToUtf8(filter);
        return ids;
    }

    std::unique_ptr<TMemData> data;
};

using V = std::vector<Integer>;

TEST_F(FilterTest, ComparisonsNullsAndDates) {
    struct Case {
        const char16_t* Filter;
        V Ids;
    };
    // Row 3 has a null QTY and drops out of the orderings. In the last case ID <> 2 leaves 1, 3, 4
    // and 5; their QTY values 5, 20 and -5 pass the bracket, and the null of row 3 fails both
    // halves.
    const Case cases[] = {
        {u"QTY > 10", {2, 4}},
        {u"QTY >= 12.5 AND ID < 4", {2}},
        {u"QTY < 0 OR ID = 1", {1, 5}},
        {u"QTY > -5", {1, 2, 4}},              // -5 is the double -5
        {u"QTY <= +5", {1, 5}},
        {u"QTY > NULL", {}},                    // ordering against null is false for every record
        {u"QTY = NULL", {3}},
        {u"QTY IS NULL", {3}},
        {u"QTY IS NOT NULL", {1, 2, 4, 5}},
        {u"NOT (QTY IS NULL) AND NOT NOT TRUE", {1, 2, 4, 5}},
        {u"((TRUE))", {1, 2, 3, 4, 5}},
        {u"FALSE OR id = 3", {3}},
        {u"[ORDER DATE] > '2001-01-01'", {2, 5}},
        {u"[ORDER DATE] <= '12/31/2000'", {4}},
        {u"[ORDER DATE] IS NULL", {3}},
        {u"ID <> 2 and (QTY < 6 or QTY > 15)", {1, 4, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(Ids(c.Filter), c.Ids) << StringToUtf8(c.Filter);
}

TEST_F(FilterTest, TextPatternsAndCaseOptions) {
    struct Case {
        const char16_t* Filter;
        bool CaseInsensitive;
        bool NoPartialCompare;
        V Ids;
    };
    const Case cases[] = {
        {u"NAME = 'A%'", false, false, {1, 3}},  // = on text understands the wildcards
        {u"NAME = 'A%'", false, true, {3}},      // unless partial comparison is off
        {u"NAME LIKE 'A%'", false, true, {3}},   // LIKE then is plain equality too
        {u"NAME LIKE 'a*'", false, false, {2}},
        {u"NAME LIKE 'a*'", true, false, {1, 2, 3}},
        {u"NAME LIKE '_'", false, false, {}},
        {u"NAME LIKE '__'", false, false, {3}},
        {u"NAME NOT LIKE 'A%'", false, false, {2, 4, 5}},  // a null name differs from any text
        {u"NAME <> 'abd'", false, false, {1, 3, 4, 5}},
        // An empty text counts as null for IS NULL; a null text is null.
        {u"NAME IS NULL", false, false, {4, 5}},
        {u"NAME IS NOT NULL", false, false, {1, 2, 3}},
        {u"TITLE = 'O''Brien'", false, false, {3}},
        {u"TITLE LIKE 'a%'", true, false, {1, 2}},
    };
    for (const auto& c : cases) {
        data->SetFilterCaseInsensitive(c.CaseInsensitive);
        data->SetFilterNoPartialCompare(c.NoPartialCompare);
        // The first two cases have the same text under different options. Clearing the text
        // between them makes the next one a real change, to be taken up under the new options.
        data->SetFilterText(u"");
        EXPECT_EQ(Ids(c.Filter), c.Ids) << StringToUtf8(c.Filter);
    }
}

TEST_F(FilterTest, SyntaxErrorsLeaveTheOldFilter) {
    EXPECT_EQ(Ids(u"ID = 2"), V{2});
    struct Case {
        const char16_t* Filter;
        const char16_t* Message;
    };
    // The grammar wants a field on the left and a value on the right, NOT after a field only in
    // forms such as NOT LIKE, and a number after a sign. A bracketed name is taken literally, so
    // two spaces in ORDER  DATE make it another field.
    const Case cases[] = {
        {u"TRUE AND", u"Illegal filter expression"},
        {u"QTY = 1 2", u"Illegal filter expression"},
        {u"(QTY = 1", u"Illegal filter expression"},
        {u"NULL = QTY", u"Illegal filter expression"},
        {u"QTY IS 5", u"Illegal filter expression"},
        {u"QTY IS NOT 5", u"Illegal filter expression"},
        {u"NAME NOT = 'A'", u"Illegal filter expression"},
        {u"QTY = - 'x'", u"Illegal filter expression"},
        {u"QTY", u"Illegal filter expression"},
        {u"[QTY = 1", u"Illegal filter expression"},
        {u"PRICE > 1", u"Field PRICE not found"},
        {u"[ORDER  DATE] > 1", u"Field ORDER  DATE not found"},
    };
    for (const auto& c : cases) {
        try {
            // On an open table the text is parsed at once, so the error comes from this call and
            // the next line is reached only if nothing was raised.
            data->SetFilterText(c.Filter);
            ADD_FAILURE() << StringToUtf8(c.Filter);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message) << StringToUtf8(c.Filter);
        }
        // The old text alone would not prove much; recomputing the verdicts shows that the old
        // expression still works as well.
        EXPECT_EQ(data->FilterText(), u"ID = 2");
        data->FilterUpdated();
        EXPECT_EQ(data->RecordCount(), 1);
    }
    // Blank text removes the filter.
    EXPECT_EQ(Ids(u"   "), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(data->FilterExpression(), nullptr);
}

TEST_F(FilterTest, NumbersReadAsIntegersOrDoubles) {
    data->SetFilterText(u"ID = 5 OR QTY = 5.5 OR QTY = -5");
    TExpressionNode* root = data->FilterExpression();
    ASSERT_NE(root, nullptr);
    // Left-associative: ((ID = 5 OR QTY = 5.5) OR QTY = -5)
    ASSERT_EQ(root->NodeType, ntOr);
    // A signed number is held as a double even without a decimal point, while the plain 5 below is
    // a 64-bit integer.
    EXPECT_EQ(VarType(root->RightOperand->RightOperand->Value), varDouble);
    EXPECT_EQ(root->RightOperand->RightOperand->Value.AsDouble(), -5.0);
    TExpressionNode* inner = root->LeftOperand;
    ASSERT_EQ(inner->NodeType, ntOr);
    EXPECT_EQ(VarType(inner->LeftOperand->RightOperand->Value), varInt64);
    EXPECT_EQ(VarType(inner->RightOperand->RightOperand->Value), varDouble);
}

TEST_F(FilterTest, ParsedOnOpenAndEvaluatedOncePerRecord) {
    data->Close();
    data->SetFilterText(u"NO_SUCH > 1");  // closed: only stored
    EXPECT_EQ(data->FilterExpression(), nullptr);
    // Opening parses the stored text. The unknown field surfaces here, and the failed open must
    // leave the table closed so that the text can be replaced and the open tried again.
    EXPECT_THROW(data->Open(), Exception);
    EXPECT_FALSE(data->Active());
    data->SetFilterText(u"ID > 1");
    data->Open();
    EXPECT_NE(data->FilterExpression(), nullptr);
    data->Close();
    EXPECT_EQ(data->FilterExpression(), nullptr);
}

TEST_F(FilterTest, AllFiltersMustAccept) {
    // The function receives the raw record, with ID at its start. The text lets 2 to 5 through and
    // the function 1, 3 and 5, which leaves 3 and 5.
    data->SetFilterFunc([](void* rec) {
        Integer id = 0;
        std::memcpy(&id, rec, sizeof id);
        return id % 2 == 1;
    });
    EXPECT_EQ(Ids(u"ID > 1"), (V{3, 5}));
}

TEST_F(FilterTest, BadDateTextFailsWhenTheVerdictIsComputed) {
    // The parser accepts any quoted text after a date field, so this line must not raise; the
    // conversion to a date happens when records are judged.
    data->SetFilterText(u"[ORDER DATE] > 'not a date'");
    EXPECT_THROW(data->FilterUpdated(), EVariantTypeCastError);
}

TEST_F(FilterTest, FloatToleranceOnlyForFloatFields) {
    const Double saved = FilterFloatTolerance;
    // The tolerance is a global, so it is put back however the test ends; otherwise later tests
    // would compare with it.
    auto restore = Finally([&] { FilterFloatTolerance = saved; });
    EXPECT_EQ(Ids(u"QTY = 12.4"), V{});
    FilterFloatTolerance = 0.2;
    // Row 2 holds 12.5, which is 0.1 from 12.4 and so inside the tolerance of 0.2.
    EXPECT_EQ(Ids(u"QTY = 12.4"), V{2});
    EXPECT_EQ(Ids(u"QTY <> 12.4"), (V{1, 2, 3, 4, 5}));  // inequality has no tolerance
    // ID 2 is also 0.1 away from 1.9, but an integer field is compared exactly.
    EXPECT_EQ(Ids(u"ID = 1.9"), V{});
}

}  // namespace
