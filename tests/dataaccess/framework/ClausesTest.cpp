#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/oracle/OraParser.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char16_t* SQL;
    const char16_t* Arg;
    const char16_t* Expected;
};

std::string Show(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += *s == u'\r' ? '|' : static_cast<char>(*s);
    return out;
}

TClass SQLParser() { return TSQLParser::StaticClass(); }

}  // namespace

TEST(Clauses, AddWhereCondition) {
    const Row rows[] = {
        {u"SELECT * FROM T WHERE A = 1 ORDER BY B", u"C = 2", u"SELECT * FROM T WHERE (A = 1) AND C = 2 ORDER BY B"},
        {u"SELECT * FROM T ORDER BY B", u"C = 2", u"SELECT * FROM T\rWHERE C = 2 ORDER BY B"},
        {u"SELECT * FROM T", u"C = 2", u"SELECT * FROM T\rWHERE C = 2"},
        {u"SELECT * FROM T WHERE A = 1", u"C = 2", u"SELECT * FROM T WHERE (A = 1) AND C = 2"},
        {u"SELECT * FROM T;", u"C = 2", u"SELECT * FROM T\rWHERE C = 2;"},
        {u"SELECT * FROM T WHERE A = 1 ;", u"C = 2", u"SELECT * FROM T WHERE (A = 1) AND C = 2 ;"},
        // Subqueries in the select list and in FROM keep their WHERE.
        {u"SELECT (SELECT MAX(X) FROM U WHERE U.K = T.K) M FROM (SELECT * FROM V WHERE Z = 0) T GROUP BY M",
         u"M > 0",
         u"SELECT (SELECT MAX(X) FROM U WHERE U.K = T.K) M FROM (SELECT * FROM V WHERE Z = 0) T\rWHERE M > 0 GROUP BY M"},
        // A macro whose name is a keyword is no clause.
        {u"SELECT * FROM &WHERE T", u"C = 2", u"SELECT * FROM &WHERE T\rWHERE C = 2"},
        {u"SELECT * FROM T", u"   ", u"SELECT * FROM T"},
        {u"UPDATE T SET A = 1", u"C = 2", u"UPDATE T SET A = 1"},
    };
    for (const Row& r : rows) EXPECT_EQ(AddWhereCondition(r.SQL, r.Arg, SQLParser()), r.Expected) << Show(r.SQL);
}

TEST(Clauses, AddWhereConditionAfterLineComment) {
    // With comments read as lexems, the closing parenthesis must not fall into the comment.
    const String sql = u"SELECT * FROM T WHERE A = 1 -- first\nORDER BY B";
    EXPECT_EQ(AddWhereCondition(sql, u"C = 2", SQLParser(), false),
              u"SELECT * FROM T WHERE (A = 1 -- first\r) AND C = 2\nORDER BY B");
    EXPECT_EQ(AddWhereCondition(sql, u"C = 2", SQLParser(), true),
              u"SELECT * FROM T WHERE (A = 1) AND C = 2 -- first\nORDER BY B");
}

TEST(Clauses, SetWhereCondition) {
    const Row rows[] = {
        {u"SELECT * FROM T WHERE A = 1 ORDER BY B", u"C = 2", u"SELECT * FROM T WHERE C = 2 ORDER BY B"},
        {u"SELECT * FROM T WHERE A = 1 GROUP BY B", u"", u"SELECT * FROM T GROUP BY B"},
        {u"SELECT * FROM T WHERE A = 1 ORDER BY B", u"", u"SELECT * FROM T ORDER BY B"},
        {u"SELECT * FROM T WHERE A = 1", u"", u"SELECT * FROM T"},
        {u"SELECT * FROM T GROUP BY B", u"C = 2", u"SELECT * FROM T WHERE C = 2 GROUP BY B"},
        {u"SELECT *\rFROM T\rORDER BY B", u"C = 2", u"SELECT *\rFROM T\rWHERE C = 2\rORDER BY B"},
        {u"SELECT * FROM T WHERE A = 1;", u"C = 2", u"SELECT * FROM T WHERE C = 2;"},
        {u"SELECT * FROM T;", u"C = 2", u"SELECT * FROM T WHERE C = 2;"},
        {u"SELECT * FROM (SELECT * FROM U WHERE X = 1) V", u"C = 2",
         u"SELECT * FROM (SELECT * FROM U WHERE X = 1) V WHERE C = 2"},
        {u"SELECT * FROM T", u"", u"SELECT * FROM T"},
    };
    for (const Row& r : rows) EXPECT_EQ(SetWhereCondition(r.SQL, r.Arg, SQLParser()), r.Expected) << Show(r.SQL);
}

TEST(Clauses, SetOrderByClause) {
    const Row rows[] = {
        {u"SELECT * FROM T ORDER BY X", u"A;B", u"SELECT * FROM T ORDER BY A,B"},
        {u"SELECT * FROM T WHERE A = 1 ORDER BY X DESC", u"", u"SELECT * FROM T WHERE A = 1"},
        {u"SELECT * FROM T WHERE A = 1", u"B", u"SELECT * FROM T WHERE A = 1 ORDER BY B"},
        {u"SELECT *\rFROM T", u"B", u"SELECT *\rFROM T\rORDER BY B"},
        {u"SELECT * FROM T ORDER BY X;", u"Y", u"SELECT * FROM T ORDER BY Y;"},
        {u"SELECT * FROM (SELECT * FROM U ORDER BY Z) V", u"Y",
         u"SELECT * FROM (SELECT * FROM U ORDER BY Z) V ORDER BY Y"},
    };
    for (const Row& r : rows) EXPECT_EQ(SetOrderByClause(r.SQL, r.Arg, SQLParser()), r.Expected) << Show(r.SQL);

    // Oracle reads FOR UPDATE as a clause after ORDER BY.
    const TClass ora = TOraParser::StaticClass();
    EXPECT_EQ(SetOrderByClause(u"SELECT * FROM T FOR UPDATE", u"A", ora), u"SELECT * FROM T ORDER BY A FOR UPDATE");
    EXPECT_EQ(SetOrderByClause(u"SELECT * FROM T ORDER BY B FOR UPDATE", u"", ora), u"SELECT * FROM T FOR UPDATE");
}

TEST(Clauses, GetOrderByClause) {
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T ORDER BY  A, B DESC  ", SQLParser()), u"A, B DESC");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T WHERE A = 1", SQLParser()), u"");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM (SELECT * FROM U ORDER BY Z) V", SQLParser()), u"");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T ORDER BY A;", SQLParser()), u"A");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T ORDER BY A FOR UPDATE", TOraParser::StaticClass()), u"A");
    EXPECT_EQ(GetOrderByClause(u"DELETE FROM T", SQLParser()), u"");
}

TEST(Clauses, UpdateKindToStatementType) {
    EXPECT_EQ(UpdateKindToStatementType(ukModify), stUpdate);
    EXPECT_EQ(UpdateKindToStatementType(ukInsert), stInsert);
    EXPECT_EQ(UpdateKindToStatementType(ukDelete), stDelete);
    EXPECT_THROW(UpdateKindToStatementType(static_cast<TUpdateKind>(7)), EAssertionFailed);
}
