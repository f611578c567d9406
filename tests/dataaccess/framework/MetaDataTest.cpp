// The catalogue provider's base answers and helpers.
#include "TestDriver.h"

#include <memory>

namespace {

// A provider whose catalogue kinds answer the column layout only.
class TTestMetaData : public TCRMetaData {
public:
    TCRRecordSet* CreateRecordSet() override { return new TTestRecordSet; }
    // Each catalogue kind passes Answer the base method that lays out its columns. The tests can
    // then check field counts, names and sizes, as nothing here adds a record.
    TData* GetTables(TStrings*) override { return Answer(&TCRMetaData::CreateTablesFields); }
    TData* GetColumns(TStrings*) override { return Answer(&TCRMetaData::CreateColumnsFields); }
    TData* GetProcedures(TStrings*) override { return Answer(&TCRMetaData::CreateProceduresFields); }
    TData* GetProcedureParameters(TStrings*) override {
        return Answer(&TCRMetaData::CreateProcedureParametersFields);
    }
    TData* GetIndexes(TStrings*) override { return Answer(&TCRMetaData::CreateIndexesFields); }
    TData* GetIndexColumns(TStrings*) override { return Answer(&TCRMetaData::CreateIndexColumnsFields); }
    TData* GetConstraints(TStrings*) override { return Answer(&TCRMetaData::CreateConstraintsFields); }
    using TCRMetaData::AppendRestrictionCondition;

private:
    // The layout method is called through a member pointer on this object, and it runs before
    // OpenAnswer so that the fields exist when the answer is opened.
    TData* Answer(void (TCRMetaData::*create)()) {
        (this->*create)();
        OpenAnswer();
        return MemData();
    }
};

// Reads every record as text. SetToBegin comes first so that reading starts at the first record,
// and GetFieldValue is asked for field numbers from 1 to FieldCount, not for indexes from 0.
std::vector<std::vector<String>> Rows(TData* data) {
    std::vector<std::vector<String>> rows;
    TDataHelper helper(data);
    helper.AllocBuffer();
    data->SetToBegin();
    while (helper.NextRecord()) {
        std::vector<String> row;
        for (Integer i = 1; i <= data->FieldCount(); ++i) row.push_back(VarToStr(helper.GetFieldValue(i)));
        rows.push_back(row);
    }
    return rows;
}

TEST(MetaData, KindsAnswerAfterTrimAndLowerCase) {
    TTestMetaData md;
    // The blanks around the kind name and its capitals must not matter, and no restriction list is
    // given.
    TData* data = md.GetMetaData(nullptr, nullptr, u"  MetaDataKinds ", nullptr);
    ASSERT_EQ(data->FieldCount(), 1);
    EXPECT_EQ(data->Fields().Items(0)->Name(), u"METADATA_NAME");
    const auto rows = Rows(data);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0][0], u"MetaDataKinds");
    EXPECT_EQ(rows[8][0], u"Constraints");
    EXPECT_EQ(Rows(md.GetMetaData(nullptr, nullptr, u"", nullptr)).size(), 9u);
    // The catalogue record set fetches everything and keeps native buffers.
    EXPECT_TRUE(md.RecordSet()->FetchAllRows());
    EXPECT_FALSE(md.RecordSet()->FlatBuffers());
}

TEST(MetaData, RestrictionsOfOneKindOrAll) {
    TTestMetaData md;
    TStringList r;
    // The value carries blanks and a capital on purpose, as the provider has to normalise it
    // before matching.
    r.Add(u"METAINFO_NAME= Tables ");
    auto rows = Rows(md.GetMetaData(nullptr, nullptr, u"Restrictions", &r));
    ASSERT_EQ(rows.size(), 4u);
    // With a filter, the first column shows the filter text trimmed and in lower case ("tables").
    // Without one, as further below, the kinds keep their own spelling ("Constraints").
    EXPECT_EQ(rows[0], (std::vector<String>{u"tables", u"TABLE_CATALOG"}));
    EXPECT_EQ(rows[3], (std::vector<String>{u"tables", u"TABLE_TYPE"}));

    // The restriction name the list itself reports works as well.
    TStringList listed;
    md.GetRestrictionsList(&listed, u" RESTRICTIONS");
    ASSERT_EQ(listed.Count(), 1);
    TStringList byListedName;
    byListedName.Add(listed.Strings(0) + u"=constraints");
    EXPECT_EQ(Rows(md.GetMetaData(nullptr, nullptr, u"restrictions", &byListedName)).size(), 5u);

    rows = Rows(md.GetMetaData(nullptr, nullptr, u"restrictions", nullptr));
    // One row for Restrictions, six kinds with four rows each and five for Constraints make 1 + 24
    // + 5 = 30.
    EXPECT_EQ(rows.size(), 1u + 4 + 4 + 4 + 4 + 4 + 4 + 5);
    EXPECT_EQ(rows[0], (std::vector<String>{u"Restrictions", u"METADATA_NAME"}));
    EXPECT_EQ(rows.back(), (std::vector<String>{u"Constraints", u"CONSTRAINT_TYPE"}));
}

TEST(MetaData, ColumnLayoutsAndUnsupportedKinds) {
    TTestMetaData md;
    TData* columns = md.GetMetaData(nullptr, nullptr, u"columns", nullptr);
    ASSERT_EQ(columns->FieldCount(), 11);
    // Items counts from 0, so index 10 is the last of the 11 columns.
    TFieldDesc* defaultValue = columns->Fields().Items(10);
    EXPECT_EQ(defaultValue->Name(), u"DEFAULT_VALUE");
    EXPECT_EQ(defaultValue->DataType(), dcMemo);
    // A memo column takes the room of one pointer in the record, whatever the length of its text.
    EXPECT_EQ(defaultValue->Size(), sizeof(Pointer));
    EXPECT_EQ(columns->Fields().Items(3)->Size(), 101u);
    EXPECT_EQ(columns->Fields().Items(4)->Size(), 4u);
    // FieldNo counts from 1 while Items counts from 0, so index 4 has number 5.
    EXPECT_EQ(columns->Fields().Items(4)->FieldNo(), 5);
    EXPECT_EQ(md.GetMetaData(nullptr, nullptr, u"indexcolumns", nullptr)->FieldCount(), 9);
    EXPECT_EQ(md.GetMetaData(nullptr, nullptr, u"constraints", nullptr)->FieldCount(), 8);
    EXPECT_EQ(md.GetMetaData(nullptr, nullptr, u"procedureparameters", nullptr)->FieldCount(), 10);

    for (const char16_t* kind : {u"packages", u"databases", u"users", u"roles", u"datatypes",
                                 u"userdefinedtypes", u"synonyms"}) {
        try {
            md.GetMetaData(nullptr, nullptr, kind, nullptr);
            // ADD_FAILURE does not leave the test, so the remaining kinds are still tried after
            // one was accepted.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Unsupported metadata kind");
        }
    }
    TStringList names;
    md.GetMetaDataKindsList(&names);
    EXPECT_EQ(names.Count(), 9);
    // The list still holds the nine kinds here. A count of 0 shows that the call empties the list
    // first, and that an unsupported kind gives no restrictions instead of raising as GetMetaData
    // does.
    md.GetRestrictionsList(&names, u"packages");
    EXPECT_EQ(names.Count(), 0);
}

TEST(MetaData, RestrictionConditions) {
    TTestMetaData md;
    String where;
    md.AppendRestrictionCondition(where, u"OWNER", false, u"");
    EXPECT_EQ(where, u"");
    // The flag asks for an IS NULL test, which needs no value.
    md.AppendRestrictionCondition(where, u"OWNER", true, u"");
    EXPECT_EQ(where, u"OWNER IS NULL");
    // The condition is joined to the existing text with AND. The double quotes around the name are
    // taken off and the apostrophe is doubled, so "O'Brien" becomes 'O''Brien'.
    md.AppendRestrictionCondition(where, u"TABLE_NAME", false, u"\"O'Brien\"");
    EXPECT_EQ(where, u"OWNER IS NULL AND TABLE_NAME = 'O''Brien'");
    // The operator set here takes the place of the equals sign in the conditions appended
    // afterwards.
    md.SetOperator(u"LIKE");
    String other;
    md.AppendRestrictionCondition(other, u"NAME", false, u"EMP%");
    EXPECT_EQ(other, u"NAME LIKE 'EMP%'");

    std::vector<bool> flags;
    const std::vector<String> names{u"TABLE", u"VIEW", u"SYNONYM"};
    TCRMetaData::MatchNamesList(u"", names, flags);
    EXPECT_EQ(flags, (std::vector<bool>{true, true, true}));
    // The text is split at commas, and each part is trimmed and compared without regard to case.
    // The flags follow the order of names, not of the text: TABLE is not asked for, VIEW and
    // SYNONYM are, and xyz matches nothing and adds no flag.
    TCRMetaData::MatchNamesList(u" view , synonym,xyz", names, flags);
    EXPECT_EQ(flags, (std::vector<bool>{false, true, true}));
}

}  // namespace
