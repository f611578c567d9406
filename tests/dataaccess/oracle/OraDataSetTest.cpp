#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraDataSetService.h"
#include "dataaccess/oracle/OraSQLGenerator.h"

#include "OraSessionSupport.h"

#include <gtest/gtest.h>

namespace {

using TQueryPtr = std::unique_ptr<TOraQuery>;

class OraDataSetTest : public OraSessionTest {
protected:
    static void SetUpTestSuite() {
        OraSessionTest::SetUpTestSuite();
        engine->CreateSequence("SCOTT", "ITEM_SEQ", 100);
    }
    void SetUp() override {
        OraSessionTest::SetUp();
        engine->CreateTable("SCOTT", TableDef{"ITEMS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"NAME", OraType::Varchar2, 20},
                                               {"QTY", OraType::Number, 6, 0}},
                                              {{"ITEMS_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "ITEMS");
        w.Append({OraValue::Integer(1), OraValue::String("one"), OraValue::Integer(10)});
        w.Append({OraValue::Integer(2), OraValue::String("two"), OraValue::Integer(20)});
        w.Append({OraValue::Integer(3), OraValue::String("three"), {}});
        session = ConnectedSession();
    }
    void TearDown() override {
        if (HasFailure())
            for (const std::string& sent : Statements()) std::printf("sent: %s\n", sent.c_str());
        queries.clear();
        engine->DropTable("SCOTT", "ITEMS");
        OraSessionTest::TearDown();
    }
    TOraQuery* Query(const String& sql, TOraSession* on = nullptr) {
        queries.emplace_back(new TOraQuery(nullptr));
        TOraQuery* q = queries.back().get();
        q->SetSession(on ? on : session);
        q->SQL()->SetText(sql);
        return q;
    }
    // The last statement sent that begins with Prefix (the transaction probes between them
    // are left out).
    std::string LastSent(const std::string& Prefix) const {
        const std::vector<std::string> all = Statements();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->rfind(Prefix, 0) == 0) return *it;
        return std::string();
    }

    TOraSession* session = nullptr;
    std::vector<TQueryPtr> queries;
};

TEST_F(OraDataSetTest, OpensAQueryWithMacrosAndParameters) {
    TOraQuery* q = Query(u"SELECT DEPTNO, DNAME FROM &TAB WHERE DEPTNO >= :D ORDER BY DEPTNO");
    q->MacroByName(u"TAB")->SetValue(u"DEPT");
    q->ParamByName(u"D")->SetAsInteger(20);
    q->Open();
    std::vector<String> names;
    for (; !q->Eof(); q->Next()) names.push_back(q->FieldByName(u"DNAME")->AsString());
    EXPECT_EQ(names, (std::vector<String>{u"RESEARCH", u"SALES"}));
    EXPECT_TRUE(Sent("SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO >= :D ORDER BY DEPTNO"));
    q->Close();
}

// The rows of ITEMS as another session sees them: "ID NAME QTY" per row, by ID.
std::vector<String> ItemsSeenBy(TOraSession* other) {
    return QueryTexts(other->OCIConnection(),
                      u"SELECT ID || ' ' || NAME || ' ' || NVL(TO_CHAR(QTY), '-') FROM ITEMS ORDER BY ID");
}

TEST_F(OraDataSetTest, EditsInsertsAndDeletesThroughTheRowIdIdentity) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID");
    q->Open();
    TField* rowId = q->FieldByName(u"ROWID");
    EXPECT_FALSE(rowId->Visible());
    EXPECT_TRUE(rowId->ReadOnly());

    q->Edit();
    q->FieldByName(u"NAME")->SetAsString(u"uno");
    q->Post();
    EXPECT_EQ(LastSent("UPDATE"), "UPDATE ITEMS\nSET\n  NAME = :NAME\nWHERE\n  ROWID = :Old_ROWID");

    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(4);
    q->FieldByName(u"NAME")->SetAsString(u"four");
    q->Post();
    EXPECT_EQ(LastSent("INSERT"), "INSERT INTO ITEMS\n  (ID, NAME)\nVALUES\n  (:ID, :NAME)");
    EXPECT_FALSE(q->FieldByName(u"ROWID")->AsString().empty());

    q->First();
    q->Next();
    q->Delete();
    EXPECT_EQ(LastSent("DELETE"), "DELETE FROM ITEMS\nWHERE\n  ROWID = :Old_ROWID");
    session->Commit();

    TOraSession* other = ConnectedSession();
    EXPECT_EQ(ItemsSeenBy(other), (std::vector<String>{u"1 uno 10", u"3 three -", u"4 four -"}));
}

}  // namespace
