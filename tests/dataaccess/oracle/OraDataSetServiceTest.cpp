#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraDataSetService.h"

#include "OraSessionSupport.h"

#include <gtest/gtest.h>

namespace {

class OraServiceTest : public OraSessionTest {
protected:
    void SetUp() override {
        OraSessionTest::SetUp();
        session = ConnectedSession();
    }
    void TearDown() override {
        if (HasFailure())
            for (const std::string& sent : Statements()) std::printf("sent: %s\n", sent.c_str());
        queries.clear();
        OraSessionTest::TearDown();
    }
    TOraQuery* Query(const String& sql) {
        queries.emplace_back(new TOraQuery(nullptr));
        TOraQuery* q = queries.back().get();
        q->SetSession(session);
        q->SQL()->SetText(sql);
        return q;
    }
    TCustomOraDataSetService* Service(TOraQuery* q) {
        return static_cast<TCustomOraDataSetService*>(q->DADataSetService());
    }
    TOraSession* session = nullptr;
    std::vector<std::unique_ptr<TOraQuery>> queries;
};

TEST(OraRecordCount, CountsOverTheQueryWithoutOrderByAndForUpdate) {
    const struct {
        const char16_t* sql;
        const char16_t* count;
    } cases[] = {
        {u"SELECT * FROM DEPT ORDER BY DNAME FOR UPDATE", u"SELECT Count(*) FROM (\rSELECT * FROM DEPT \r)"},
        {u"SELECT * FROM DEPT WHERE DEPTNO IN (SELECT N FROM T ORDER BY N)",
         u"SELECT Count(*) FROM (\rSELECT * FROM DEPT WHERE DEPTNO IN (SELECT N FROM T ORDER BY N)\r)"},
        {u"SELECT * FROM DEPT FOR UPDATE NOWAIT", u"SELECT Count(*) FROM (\rSELECT * FROM DEPT \r)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCustomOraDataSetService::RecordCountSQL(c.sql), c.count) << StringToUtf8(c.sql);
}

TEST_F(OraServiceTest, RecordCountIsAskedOfTheServerAndIsZeroForDml) {
    TOraQuery* q = Query(u"SELECT * FROM DEPT WHERE DEPTNO >= :D ORDER BY DNAME FOR UPDATE");
    q->ParamByName(u"D")->SetAsInteger(20);
    EXPECT_EQ(Service(q)->GetRecCount(), 2);
    EXPECT_TRUE(Sent("SELECT Count(*) FROM (\nSELECT * FROM DEPT WHERE DEPTNO >= :D \n)"));
    TOraQuery* dml = Query(u"DELETE FROM DEPT WHERE DEPTNO = 99");
    EXPECT_EQ(Service(dml)->GetRecCount(), 0);
    // With QueryRecCount the dataset reports the count before fetching its rows.
    TOraQuery* counted = Query(u"SELECT * FROM DEPT");
    counted->Options()->SetQueryRecCount(true);
    counted->SetFetchRows(1);
    counted->Open();
    EXPECT_EQ(counted->RecordCount(), 3);
}

TEST_F(OraServiceTest, TheRowIdOfTheUpdatingTableIsTheIdentityAndIsHidden) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.DNAME FROM DEPT T");
    q->Open();
    TCRFieldDesc* identity = Service(q)->GetIdentityField();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->ActualName(), u"ROWID");
    std::vector<TField*> hidden = Service(q)->GetHiddenFields();
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0]->FieldName(), u"ROWID");
    EXPECT_FALSE(hidden[0]->Visible());
    EXPECT_TRUE(hidden[0]->ReadOnly());
    TOraQuery* without = Query(u"SELECT DNAME FROM DEPT");
    without->Open();
    EXPECT_EQ(Service(without)->GetIdentityField(), nullptr);
}

TEST_F(OraServiceTest, KeyGeneratorFieldIsTheFirstKeyWhenASequenceIsSet) {
    const struct {
        const char16_t* sequence;
        const char16_t* keys;
        const char16_t* field;
    } cases[] = {
        {u"DEPT_SEQ", u"DEPTNO;DNAME", u"DEPTNO"},
        {u"DEPT_SEQ", u"", nullptr},
        {u"  ", u"DEPTNO", nullptr},
        {u"DEPT_SEQ", u"DNAME", u"DNAME"},
    };
    for (const auto& c : cases) {
        TOraQuery* q = Query(u"SELECT DEPTNO, DNAME FROM DEPT");
        q->SetKeySequence(c.sequence);
        q->SetKeyFields(c.keys);
        q->Open();
        TField* field = Service(q)->DetectKeyGeneratorField();
        if (c.field) {
            ASSERT_NE(field, nullptr) << StringToUtf8(c.keys);
            EXPECT_EQ(field->FieldName(), c.field);
        } else {
            EXPECT_EQ(field, nullptr) << StringToUtf8(c.keys);
        }
    }
}

TEST_F(OraServiceTest, AScrollableCursorIsNeverWritable) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM DEPT T");
    q->Open();
    EXPECT_TRUE(Service(q)->IsWritable());
    q->Close();
    q->Options()->SetScrollableCursor(true);
    EXPECT_TRUE(Service(q)->ScrollableCursor());
    EXPECT_FALSE(Service(q)->IsWritable());
    q->SetLocalUpdate(true);
    EXPECT_FALSE(Service(q)->IsWritable());
}

TEST_F(OraServiceTest, CatalogueQueriesDoubleTheApostrophesOfNames) {
    TOraQuery* q = Query(u"SELECT * FROM DEPT");
    q->Options()->SetDefaultValues(true);
    q->Options()->SetFieldsOrigin(true);
    q->Open();
    TExtTablesInfo tables(1);
    tables[0].Table = u"O'BRIEN";
    tables[0].Schema = u"SCOTT";
    TColumnsInfo columns;
    auto* star = new TColumnInfo;
    star->Name = u"*";
    columns.Add(star);
    Service(q)->DescribeColumns(tables, &columns);
    EXPECT_TRUE(Sent("SELECT owner, table_name, column_name, data_default, data_type FROM all_tab_columns WHERE  "
                     "(table_name = 'O''BRIEN' and owner = 'SCOTT') ORDER BY owner, table_name, column_id"));
    EXPECT_TRUE(Sent("SELECT synonym_name, table_owner, table_name, db_link FROM all_synonyms WHERE  "
                     "(synonym_name = 'O''BRIEN' AND owner IN ('SCOTT','PUBLIC') ) ORDER BY decode(owner, 'PUBLIC', 1, 0)"));
    EXPECT_EQ(columns.Count(), 1);
}

TEST_F(OraServiceTest, ATableReachedThroughAPublicSynonymIsDescribedAfterOneSynonymPass) {
    engine->CreatePublicSynonym("DEPARTMENTS", "SCOTT", "DEPT");
    TOraQuery* q = Query(u"SELECT * FROM DEPT");
    q->Options()->SetFieldsOrigin(true);
    q->Open();
    TExtTablesInfo tables(1);
    tables[0].Table = u"DEPARTMENTS";
    tables[0].Schema = u"HR";
    TColumnsInfo columns;
    auto* star = new TColumnInfo;
    star->Name = u"*";
    columns.Add(star);
    const std::size_t before = Statements().size();
    Service(q)->DescribeColumns(tables, &columns);
    std::size_t synonymPasses = 0, columnPasses = 0;
    for (std::size_t i = before; i < Statements().size(); ++i) {
        if (Statements()[i].rfind("SELECT synonym_name", 0) == 0) ++synonymPasses;
        if (Statements()[i].rfind("SELECT owner, table_name", 0) == 0) ++columnPasses;
    }
    EXPECT_EQ(synonymPasses, 1u);
    EXPECT_EQ(columnPasses, 2u);
    EXPECT_EQ(tables[0].Synonym, u"DEPARTMENTS");
    EXPECT_EQ(tables[0].Table, u"DEPT");
    EXPECT_EQ(tables[0].Schema, u"SCOTT");
    std::vector<String> names;
    for (Integer i = 1; i < columns.Count(); ++i) names.push_back(columns.Items(i)->Name);
    EXPECT_EQ(names, (std::vector<String>{u"DEPTNO", u"DNAME", u"LOC"}));
}

}  // namespace
