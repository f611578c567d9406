/*
 * Checks the functions that read, replace, add or remove WHERE, ORDER BY and FROM clauses in SQL
 * text, and the one that tells whether a statement's rows depend on FROM and WHERE alone. Most
 * tests run a table of statements through one function and compare the resulting text exactly,
 * blanks and line breaks included. The parser class is an argument: the general one serves most
 * rows, and Oracle's is used where its own clauses matter. Throughout, only clauses at the
 * statement's top level count, not those of subqueries.
 */
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/oracle/OraParser.h"

#include <gtest/gtest.h>

namespace {

// Arg is the condition or column list handed to the function. The pointers refer to string
// literals, so nothing here owns memory.
struct Row {
    const char16_t* SQL;
    const char16_t* Arg;
    const char16_t* Expected;
};

// Makes a label for failure messages: a carriage return becomes a bar, so it can be seen. Other
// characters are cut to one byte, which keeps them readable only while the statements are ASCII.
std::string Show(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += *s == u'\r' ? '|' : static_cast<char>(*s);
    return out;
}

// Gives the class itself, not an instance, as the functions under test expect.
TClass SQLParser() { return TSQLParser::StaticClass(); }

}  // namespace

// An existing condition is put in parentheses before AND is added, because an OR inside it would
// otherwise bind more weakly than the new AND. Without a WHERE, one is started on a new line ahead
// of GROUP BY, ORDER BY or the closing semicolon. A blank condition, or a statement that is not a
// SELECT, comes back unchanged.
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
    // The comment counts as part of the condition here, so a line end is inserted before the
    // parenthesis; directly after "-- first" it would be commented out.
    EXPECT_EQ(AddWhereCondition(sql, u"C = 2", SQLParser(), false),
              u"SELECT * FROM T WHERE (A = 1 -- first\r) AND C = 2\nORDER BY B");
    // With comments skipped, the condition ends at A = 1. The addition goes in right there, and
    // the comment stays behind it.
    EXPECT_EQ(AddWhereCondition(sql, u"C = 2", SQLParser(), true),
              u"SELECT * FROM T WHERE (A = 1) AND C = 2 -- first\nORDER BY B");
}

// Replaces the whole condition, so no parentheses are needed. An empty argument removes the
// keyword as well and leaves one blank between the neighbours. A new clause follows the layout of
// the statement: on its own line if the clauses stand on separate lines, otherwise after a blank.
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

// Semicolons in the argument separate columns and become commas, so A;B gives ORDER BY A,B. An
// empty argument removes the clause, and a semicolon that ends the statement stays last.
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
    // The new clause has to go before FOR UPDATE, not at the end of the text, and removing one
    // must leave FOR UPDATE in place.
    EXPECT_EQ(SetOrderByClause(u"SELECT * FROM T FOR UPDATE", u"A", ora), u"SELECT * FROM T ORDER BY A FOR UPDATE");
    EXPECT_EQ(SetOrderByClause(u"SELECT * FROM T ORDER BY B FOR UPDATE", u"", ora), u"SELECT * FROM T FOR UPDATE");
}

// Returns the list without its keyword, surrounding blanks or final semicolon. The result is empty
// when the top level has no ORDER BY, even if a subquery has one.
TEST(Clauses, GetOrderByClause) {
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T ORDER BY  A, B DESC  ", SQLParser()), u"A, B DESC");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T WHERE A = 1", SQLParser()), u"");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM (SELECT * FROM U ORDER BY Z) V", SQLParser()), u"");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T ORDER BY A;", SQLParser()), u"A");
    EXPECT_EQ(GetOrderByClause(u"SELECT * FROM T ORDER BY A FOR UPDATE", TOraParser::StaticClass()), u"A");
    EXPECT_EQ(GetOrderByClause(u"DELETE FROM T", SQLParser()), u"");
}

// The FROM list and the WHERE condition of the statement's own top level, as a statement built
// from them (the check for deleted rows) needs them: text added after either stays outside a
// comment that ended the clause.
TEST(Clauses, GetFromAndWhereClauses) {
    struct FromWhere {
        const char16_t* SQL;
        const char16_t* From;
        const char16_t* Where;
    };
    // Reading stops at the first semicolon, so the WHERE of a DELETE that follows is not returned.
    // A DELETE by itself gives two empty strings although it contains both keywords. In &WHERE the
    // word belongs to a macro name and stays in the FROM list.
    const FromWhere rows[] = {
        {u"SELECT ID FROM T ORDER BY ID", u"T", u""},
        {u"SELECT T.ID FROM T T WHERE T.A = 1 AND (T.B = 2 OR T.C = 3) ORDER BY T.ID", u"T T",
         u"T.A = 1 AND (T.B = 2 OR T.C = 3)"},
        {u"SELECT ID FROM A, B WHERE A.K = B.K GROUP BY ID HAVING COUNT(*) > 1", u"A, B", u"A.K = B.K"},
        {u"SELECT ID FROM A JOIN B ON A.K = B.K WHERE A.X = :X", u"A JOIN B ON A.K = B.K", u"A.X = :X"},
        // Subqueries keep their own clauses.
        {u"SELECT (SELECT MAX(X) FROM U WHERE U.K = T.K) M FROM (SELECT * FROM V WHERE Z = 0) T WHERE M > 0",
         u"(SELECT * FROM V WHERE Z = 0) T", u"M > 0"},
        {u"SELECT ID FROM T WHERE ID IN (SELECT K FROM U WHERE U.Y = 1 ORDER BY K) ORDER BY ID", u"T",
         u"ID IN (SELECT K FROM U WHERE U.Y = 1 ORDER BY K)"},
        // A comment that ends a clause is left out; one inside it stays with its line end.
        {u"SELECT ID\r\nFROM T -- all\r\nWHERE A = 1 -- first\r\n AND B = 2 -- second\r\nORDER BY ID", u"T",
         u"A = 1 -- first\r\n AND B = 2"},
        {u"SELECT ID FROM T /* the table */ WHERE A = 1 /* only these */", u"T", u"A = 1"},
        {u"SELECT ID FROM T WHERE A = 1;", u"T", u"A = 1"},
        {u"SELECT ID FROM T; DELETE FROM U WHERE A = 1", u"T", u""},
        {u"SELECT * FROM &WHERE T", u"&WHERE T", u""},
        {u"DELETE FROM T WHERE A = 1", u"", u""},
    };
    for (const FromWhere& r : rows) {
        EXPECT_EQ(GetFromClause(r.SQL, SQLParser()), r.From) << Show(r.SQL);
        EXPECT_EQ(GetWhereClause(r.SQL, SQLParser()), r.Where) << Show(r.SQL);
    }
    // Oracle's own clauses end them too.
    const TClass ora = TOraParser::StaticClass();
    // FOR UPDATE, START WITH and CONNECT BY are recognized as clauses here, so none of their text
    // may end up in the FROM list or the condition.
    EXPECT_EQ(GetFromClause(u"SELECT ID FROM T FOR UPDATE", ora), u"T");
    EXPECT_EQ(GetWhereClause(u"SELECT ID FROM T WHERE A = 1 FOR UPDATE NOWAIT", ora), u"A = 1");
    EXPECT_EQ(GetWhereClause(u"SELECT ID FROM T WHERE A = 1 START WITH P IS NULL CONNECT BY PRIOR ID = P", ora),
              u"A = 1");
    EXPECT_EQ(GetFromClause(u"SELECT ID FROM T CONNECT BY PRIOR ID = P", ora), u"T");
}

// A statement of the FROM list and WHERE condition alone reads the same rows only for a plain
// SELECT; anything that groups, combines, names queries, walks a hierarchy, drops duplicates or
// limits the rows reads others.
TEST(Clauses, RowsComeFromFromAndWhere) {
    // Plain is the expected answer: true if FROM and WHERE alone decide which rows are read.
    struct Case {
        const char16_t* SQL;
        bool Plain;
    };
    // The true cases hide telling words where they must not count: GROUP BY and MINUS inside
    // subqueries, GROUP BY in a comment, UNION in a string literal. ORDER BY and FOR UPDATE are
    // allowed because they don't change which rows are read. In doubt the answer is false: a
    // SELECT in parentheses reads the same rows and still gets it.
    const Case cases[] = {
        {u"SELECT ID, NAME FROM E ORDER BY ID", true},
        {u"SELECT E.ID, D.NAME FROM E, D WHERE E.D = D.ID AND D.ID IN (SELECT ID FROM X GROUP BY ID)", true},
        {u"select id from e where a = 1 for update nowait", true},
        {u"SELECT ALL ID FROM E -- GROUP BY in a comment\r\nWHERE 'UNION' <> NAME", true},
        {u"SELECT (SELECT MAX(N) FROM X MINUS SELECT 1 FROM DUAL) M, ID FROM E", true},
        {u"SELECT DEPT, COUNT(*) FROM E GROUP BY DEPT", false},
        {u"SELECT DEPT FROM E GROUP BY DEPT HAVING COUNT(*) > 1", false},
        {u"SELECT ID FROM E UNION SELECT ID FROM D", false},
        {u"SELECT ID FROM E UNION ALL SELECT ID FROM D ORDER BY 1", false},
        {u"SELECT ID FROM E MINUS SELECT ID FROM D", false},
        {u"SELECT ID FROM E intersect SELECT ID FROM D", false},
        {u"SELECT DISTINCT ID FROM E", false},
        {u"select unique ID FROM E", false},
        {u"WITH A AS (SELECT ID FROM E) SELECT ID FROM A", false},
        {u"(SELECT ID FROM E)", false},
        {u"SELECT ID FROM E ORDER BY ID FETCH FIRST 5 ROWS ONLY", false},
        {u"SELECT ID FROM E OFFSET 5 ROWS", false},
        {u"UPDATE E SET A = 1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(RowsComeFromFromAndWhere(c.SQL, SQLParser()), c.Plain) << Show(c.SQL);
    // Oracle's hierarchy and its WITH.
    const TClass ora = TOraParser::StaticClass();
    // CONNECT BY must be noticed both with and without START WITH before it.
    EXPECT_FALSE(RowsComeFromFromAndWhere(u"SELECT ID FROM T START WITH P IS NULL CONNECT BY PRIOR ID = P", ora));
    EXPECT_FALSE(RowsComeFromFromAndWhere(u"SELECT ID FROM T CONNECT BY PRIOR ID = P", ora));
    EXPECT_FALSE(RowsComeFromFromAndWhere(u"WITH A AS (SELECT ID FROM E) SELECT ID FROM A", ora));
    EXPECT_TRUE(RowsComeFromFromAndWhere(u"SELECT ID FROM T WHERE A = 1 FOR UPDATE", ora));
}

TEST(Clauses, UpdateKindToStatementType) {
    EXPECT_EQ(UpdateKindToStatementType(ukModify), stUpdate);
    EXPECT_EQ(UpdateKindToStatementType(ukInsert), stInsert);
    EXPECT_EQ(UpdateKindToStatementType(ukDelete), stDelete);
    // 7 is none of the three kinds above. The cast forces it past the compiler, and the function
    // must raise an error rather than return some statement type.
    EXPECT_THROW(UpdateKindToStatementType(static_cast<TUpdateKind>(7)), EAssertionFailed);
}
