// The data dictionary views through the catalogue queries the metadata provider sends.
#include "testserver/OraEngine.h"
#include "testserver/SampleProcedures.h"

#include <gtest/gtest.h>

namespace {

// Each part takes the leftmost "%s" still left in the text, so the parts go in the order the
// placeholders are written. The search starts again from the beginning every time, which means a
// part holding "%s" itself would be filled by the next part. With more parts than placeholders,
// find gives npos and replace throws std::out_of_range; with fewer, the spare "%s" stays in the
// SQL.
std::string Fill(std::string format, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        size_t at = format.find("%s");
        format.replace(at, 2, part);
    }
    return format;
}

class OraDictionaryTest : public ::testing::Test {
protected:
    // The schemas must exist before the logon and the logon before the tables. The order of the
    // constraints matters too: those without a name are numbered as they are made, so LOC's NOT
    // NULL becomes SYS_C005001, EMPNO's NOT NULL SYS_C005002 and UNIQUE (ENAME) SYS_C005003.
    // PK_DEPT has its own name and uses up no number. A new unnamed constraint here shifts the
    // names the tests expect.
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        engine.CreateSchema("HR", "hr");
        session.Logon("SCOTT", "tiger");
        session.Run("CREATE TABLE DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14), "
                    "LOC CHAR(13) DEFAULT 'NOWHERE' NOT NULL)");
        session.Run("CREATE TABLE EMP (EMPNO NUMBER(4) NOT NULL, ENAME VARCHAR2(10), HIREDATE DATE, SAL NUMBER(7,2), "
                    "DEPTNO NUMBER, UNIQUE (ENAME))");
        session.Run("CREATE INDEX EMP_DEPT_IX ON EMP (DEPTNO, HIREDATE)");
        session.Run("CREATE SEQUENCE EMP_SEQ");
    }

    // Rows as text, NULL written as "-", columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> out;
        // Goes through Execute, the path for queries, and fetches to the end, so an error raised
        // at execute or at fetch reaches the caller alike.
        auto cursor = session.Execute(sql);
        while (cursor->Next()) {
            std::string line;
            for (size_t k = 0; k < cursor->Row().size(); ++k)
                line += (k ? "|" : "") + (cursor->Row()[k].IsNull() ? std::string("-") : cursor->Row()[k].ToText());
            out.push_back(line);
        }
        return out;
    }

    // The session keeps to this engine, so the engine is declared first: members are built in
    // order and destroyed in reverse, and the session goes before the engine does.
    OraEngine engine;
    OraServerSession session{engine};
};

// The first placeholder takes conditions that end in AND, or nothing; the second takes the quoted
// list of object types. Constants written as '' are NULL and show as "-" in the rows.
const std::string kTables =
    "SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, OBJECT_NAME TABLE_NAME, OBJECT_TYPE TABLE_TYPE, CREATED, "
    "LAST_DDL_TIME FROM SYS.ALL_OBJECTS WHERE %s OBJECT_TYPE IN (%s) ORDER BY OWNER, OBJECT_NAME ";
// The placeholder takes a whole WHERE clause, keyword included, unlike the one in kTables. DECODE
// turns NULLABLE into 1 for 'Y' and 0 for the rest.
const std::string kColumns =
    "SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_ID POSITION, DATA_TYPE, "
    "DATA_LENGTH, DATA_PRECISION, DATA_SCALE, DECODE(NULLABLE, 'Y', 1, 0) NULLABLE, DATA_TYPE_MOD, DATA_TYPE_OWNER "
    "FROM SYS.ALL_TAB_COLUMNS %s ORDER BY OWNER, TABLE_NAME, COLUMN_ID ";
// Its eight columns match those of kProceduresPackaged one by one, so that the two can be joined
// by UNION ALL. As the first branch it also gives the joined query its column names.
const std::string kProceduresStandAlone =
    "SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, OBJECT_NAME PROCEDURE_NAME, OBJECT_TYPE PROCEDURE_TYPE, "
    "'' PROCEDURE_PACKAGE, CREATED, LAST_DDL_TIME, STATUS FROM SYS.ALL_OBJECTS WHERE %s OBJECT_TYPE IN (%s) ";
// Arguments are grouped to one row for each routine and overload, and an overloaded name gets its
// number, as in FIND:1. Position 0 is a function's return value, so a lowest position of 0 marks a
// function. The second placeholder filters after the grouping: WHERE POSITION = 1 there drops the
// functions. TO_DATE(NULL) keeps the two empty time columns dates, to agree with the other branch.
const std::string kProceduresPackaged =
    "SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, DECODE(OVERLOAD, NULL, OBJECT_NAME, OBJECT_NAME || ':' || "
    "OVERLOAD) PROCEDURE_NAME, DECODE(POSITION, 0, 'FUNCTION', 'PROCEDURE') PROCEDURE_TYPE, PACKAGE_NAME "
    "PROCEDURE_PACKAGE, TO_DATE(NULL) CREATED, TO_DATE(NULL) LAST_DDL_TIME, '' STATUS FROM ( SELECT OWNER, "
    "PACKAGE_NAME, OBJECT_NAME, OVERLOAD, MIN(POSITION) POSITION FROM SYS.ALL_ARGUMENTS WHERE %s DATA_LEVEL = 0 "
    "GROUP BY OWNER, PACKAGE_NAME, OBJECT_NAME, OVERLOAD ) %s";
// The index view has no times of its own in this query, so it is joined with ALL_OBJECTS on owner
// and name for them. "UNIQUE" is a reserved word and has to be quoted to serve as a column name.
const std::string kIndexes =
    "SELECT '' TABLE_CATALOG, I.TABLE_OWNER TABLE_SCHEMA, I.TABLE_NAME, '' INDEX_CATALOG, I.OWNER INDEX_SCHEMA, "
    "I.INDEX_NAME, DECODE(I.UNIQUENESS, 'UNIQUE', 1, 0) \"UNIQUE\", I.INDEX_TYPE, O.CREATED, O.LAST_DDL_TIME, "
    "I.STATUS FROM SYS.ALL_OBJECTS O, SYS.ALL_INDEXES I WHERE %s O.OBJECT_TYPE = 'INDEX' AND I.OWNER = O.OWNER AND "
    "I.INDEX_NAME = O.OBJECT_NAME ORDER BY I.OWNER, I.TABLE_OWNER, I.TABLE_NAME, I.INDEX_NAME ";
// The join with ALL_INDEXES is there for conditions on I.UNIQUENESS, which the index columns view
// does not supply. The first placeholder is an expression for DESCENDING, the second a condition
// ending in AND.
const std::string kIndexColumnsUnique =
    "SELECT '' TABLE_CATALOG, IC.TABLE_OWNER TABLE_SCHEMA, IC.TABLE_NAME, '' INDEX_CATALOG, IC.INDEX_OWNER "
    "INDEX_SCHEMA, IC.INDEX_NAME, IC.COLUMN_NAME, IC.COLUMN_POSITION, %s DESCENDING FROM SYS.ALL_IND_COLUMNS IC, "
    "SYS.ALL_INDEXES I WHERE %s I.OWNER = IC.INDEX_OWNER AND I.INDEX_NAME = IC.INDEX_NAME ORDER BY IC.INDEX_OWNER, "
    "IC.TABLE_OWNER, IC.TABLE_NAME, IC.INDEX_NAME, IC.COLUMN_POSITION";
// Without the join the column names need no prefix, so a condition can say plain TABLE_NAME. The
// alias IC stays, and an expression written with IC. still resolves.
const std::string kIndexColumns =
    "SELECT '' TABLE_CATALOG, TABLE_OWNER TABLE_SCHEMA, TABLE_NAME, '' INDEX_CATALOG, INDEX_OWNER INDEX_SCHEMA, "
    "INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, %s DESCENDING FROM SYS.ALL_IND_COLUMNS IC %s ORDER BY INDEX_OWNER, "
    "TABLE_OWNER, TABLE_NAME, INDEX_NAME, COLUMN_POSITION";
// A constraint type outside the four listed reads as UNKNOWN. The index columns are NULL for a
// constraint that has no index, such as a check.
const std::string kConstraints =
    "SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, DECODE(CONSTRAINT_TYPE, 'C', 'CHECK', "
    "'P', 'PRIMARY KEY', 'U', 'UNIQUE', 'R', 'FOREIGN KEY', 'UNKNOWN') CONSTRAINT_TYPE, '' INDEX_CATALOG, INDEX_OWNER "
    "INDEX_SCHEMA, INDEX_NAME, R_OWNER REFERRED_TABLE_OWNER, R_CONSTRAINT_NAME REFERRED_CONSTRAINT_NAME, "
    "DECODE(STATUS, 'ENABLED', 1, 0) ENABLED FROM SYS.ALL_CONSTRAINTS %s ORDER BY OWNER, TABLE_NAME, CONSTRAINT_NAME";
// Predefined types have no owner, which is how the condition tells them from types made by users.
const std::string kDataTypes = "SELECT TYPE_NAME FROM SYS.ALL_TYPES WHERE OWNER IS NULL ORDER BY TYPE_NAME";
const std::string kUsers = "SELECT USERNAME USER_NAME, CREATED FROM SYS.ALL_USERS %s ORDER BY USERNAME";
const std::string kSequences =
    "SELECT '' SEQUENCE_CATALOG, OWNER SEQUENCE_SCHEMA, OBJECT_NAME SEQUENCE_NAME, CREATED, LAST_DDL_TIME FROM "
    "SYS.ALL_OBJECTS WHERE %s OBJECT_TYPE IN ('SEQUENCE') ORDER BY OWNER, OBJECT_NAME ";

// The first columns of each row, enough to tell the rows apart.
std::vector<std::string> Firsts(const std::vector<std::string>& rows, size_t columns) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        size_t at = 0;
        // Moves to the bar that ends the last wanted column. For "-|SCOTT|DEPT|TABLE|..." and four
        // columns the bars are at 1, 7, 12 and 18, and the first 18 characters are kept. A row
        // with fewer bars ends at npos and is kept whole. Starting one past the last position is
        // right for the first column because NULL is written as "-", so a row does not begin with
        // a bar.
        for (size_t k = 0; k < columns && at != std::string::npos; ++k) at = row.find('|', at + 1);
        out.push_back(row.substr(0, at));
    }
    return out;
}

TEST_F(OraDictionaryTest, MetadataQueriesListTheCatalogue) {
    using Lines = std::vector<std::string>;
    // Four columns stop short of CREATED and LAST_DDL_TIME, whose values are not compared. SCOTT's
    // indexes and its sequence are objects too, and the type list must keep them out.
    EXPECT_EQ(Firsts(Rows(Fill(kTables, {"OWNER = 'SCOTT' AND ", "'TABLE', 'VIEW', 'SYNONYM'"})), 4),
              (Lines{"-|SCOTT|DEPT|TABLE", "-|SCOTT|EMP|TABLE"}));
    // '' in the list is NULL, and a comparison with NULL is not true for any type, so no row comes
    // back and no error either.
    EXPECT_TRUE(Rows(Fill(kTables, {"OWNER = 'SCOTT' AND ", "''"})).empty());
    // The dictionary views appear in the dictionary themselves, as views of SYS.
    Lines views = Firsts(Rows(Fill(kTables, {"OWNER = 'SYS' AND OBJECT_NAME = 'ALL_OBJECTS' AND ", "'VIEW'"})), 4);
    EXPECT_EQ(views, Lines{"-|SYS|ALL_OBJECTS|VIEW"});

    // After the name and position come type, length, precision, scale and nullable. DEPTNO,
    // NUMBER(2), gives 22, 2, 0 and 0: the length is that of any NUMBER, and the primary key makes
    // it not nullable although no NOT NULL is written.
    EXPECT_EQ(Rows(Fill(kColumns, {"WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'DEPT'"})),
              (Lines{"-|SCOTT|DEPT|DEPTNO|1|NUMBER|22|2|0|0|-|-", "-|SCOTT|DEPT|DNAME|2|VARCHAR2|14|-|-|1|-|-",
                     "-|SCOTT|DEPT|LOC|3|CHAR|13|-|-|0|-|-"}));
    // The columns of dictionary views are described as well; this one has the parameter's name and
    // its value.
    EXPECT_EQ(Rows(Fill(kColumns, {"WHERE TABLE_NAME = 'NLS_SESSION_PARAMETERS'"})).size(), 2u);

    // The unnamed UNIQUE (ENAME) has an index with the constraint's generated name. Within EMP the
    // rows sort by index name, so EMP_DEPT_IX comes before SYS_C005003.
    EXPECT_EQ(Firsts(Rows(Fill(kIndexes, {"I.TABLE_OWNER = 'SCOTT' AND "})), 7),
              (Lines{"-|SCOTT|DEPT|-|SCOTT|PK_DEPT|1", "-|SCOTT|EMP|-|SCOTT|EMP_DEPT_IX|0", "-|SCOTT|EMP|-|SCOTT|SYS_C005003|1"}));
    // NONUNIQUE leaves out the indexes of the two keys. The two columns left keep their order in
    // the index by COLUMN_POSITION, and DESCEND 'ASC' decodes to 0.
    EXPECT_EQ(Rows(Fill(kIndexColumnsUnique, {"DECODE(IC.DESCEND, 'ASC', 0, 1)", "I.UNIQUENESS = 'NONUNIQUE' AND "})),
              (Lines{"-|SCOTT|EMP|-|SCOTT|EMP_DEPT_IX|DEPTNO|1|0", "-|SCOTT|EMP|-|SCOTT|EMP_DEPT_IX|HIREDATE|2|0"}));
    EXPECT_EQ(Rows(Fill(kIndexColumns, {"0", "WHERE TABLE_NAME = 'DEPT'"})),
              (Lines{"-|SCOTT|DEPT|-|SCOTT|PK_DEPT|DEPTNO|1|0"}));

    // The keys name their index and the checks have "-" there. The last column is 1 for an enabled
    // constraint.
    EXPECT_EQ(Rows(Fill(kConstraints, {"WHERE OWNER = 'SCOTT'"})),
              (Lines{"-|SCOTT|DEPT|PK_DEPT|PRIMARY KEY|-|SCOTT|PK_DEPT|-|-|1",
                     "-|SCOTT|DEPT|SYS_C005001|CHECK|-|-|-|-|-|1", "-|SCOTT|EMP|SYS_C005002|CHECK|-|-|-|-|-|1",
                     "-|SCOTT|EMP|SYS_C005003|UNIQUE|-|SCOTT|SYS_C005003|-|-|1"}));
    // NOT NULL columns are checks of their own; a primary key's column is not one.
    EXPECT_EQ(Rows("SELECT TABLE_NAME, SEARCH_CONDITION FROM SYS.ALL_CONSTRAINTS WHERE CONSTRAINT_TYPE IN ('C') "
                   "ORDER BY TABLE_NAME"),
              (Lines{"DEPT|\"LOC\" IS NOT NULL", "EMP|\"EMPNO\" IS NOT NULL"}));
    // Must find nothing: SetUp makes no constraint of another type, and NOT applies to the whole
    // IN condition, not to the column alone.
    EXPECT_EQ(Rows(Fill(kConstraints, {"WHERE NOT CONSTRAINT_TYPE IN ('C', 'P', 'U', 'R')"})).size(), 0u);

    Lines types = Rows(kDataTypes);
    EXPECT_NE(std::find(types.begin(), types.end(), "VARCHAR2"), types.end());
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    // SYS is there without SetUp having created it, and an empty part simply removes the
    // placeholder.
    EXPECT_EQ(Firsts(Rows(Fill(kUsers, {""})), 1), (Lines{"HR", "SCOTT", "SYS"}));
    EXPECT_EQ(Firsts(Rows(Fill(kUsers, {"WHERE USERNAME = 'HR'"})), 1), Lines{"HR"});
    EXPECT_EQ(Firsts(Rows(Fill(kSequences, {"OWNER = 'SCOTT' AND "})), 3), Lines{"-|SCOTT|EMP_SEQ"});
}

TEST_F(OraDictionaryTest, StoredProceduresTheirArgumentsAndSynonyms) {
    CreateSampleProcedures(engine, "SCOTT");
    using Lines = std::vector<std::string>;
    // The parts are parted by carriage returns, which must count as white space. The ORDER BY
    // stands after the last branch and sorts the joined result, by the column names of the first
    // branch.
    std::string sql = Fill(kProceduresStandAlone, {"OWNER = 'SCOTT' AND ", "'PROCEDURE', 'FUNCTION'"}) +
                      "\rUNION ALL\r" + Fill(kProceduresPackaged, {"OWNER = 'SCOTT' AND ", "WHERE POSITION = 1"}) +
                      "\rORDER BY PROCEDURE_SCHEMA, PROCEDURE_PACKAGE, PROCEDURE_NAME";
    // Packaged routines come first, as a NULL package sorts last. The argument branch has no
    // condition on PACKAGE_NAME, so a stand-alone procedure is found by both branches and is
    // listed twice, BUMP for one. The functions NEXT_DAY_OF and RATE_OF have a return value at
    // position 0 and fail POSITION = 1, which leaves them one row each. RATES_SET sorts before
    // RATE_OF because "S" comes before "_".
    EXPECT_EQ(Firsts(Rows(sql), 5),
              (Lines{"-|SCOTT|CODES|PROCEDURE|EMP_API", "-|SCOTT|FIND:1|PROCEDURE|EMP_API",
                     "-|SCOTT|FIND:2|PROCEDURE|EMP_API", "-|SCOTT|LAST_CODE|PROCEDURE|EMP_API",
                     "-|SCOTT|BUMP|PROCEDURE|-", "-|SCOTT|BUMP|PROCEDURE|-",
                     "-|SCOTT|FLAG_CHECK|PROCEDURE|-", "-|SCOTT|FLAG_CHECK|PROCEDURE|-", "-|SCOTT|NEXT_DAY_OF|FUNCTION|-",
                     "-|SCOTT|RATES_SET|PROCEDURE|-", "-|SCOTT|RATES_SET|PROCEDURE|-", "-|SCOTT|RATE_OF|FUNCTION|-",
                     "-|SCOTT|TOUCH|PROCEDURE|-", "-|SCOTT|TOUCH|PROCEDURE|-"}));
    // RADIX is 10 for numbers and NULL for character arguments, and P_RATE's default is given as
    // the text 21.
    EXPECT_EQ(Rows("SELECT ARGUMENT_NAME, POSITION, SEQUENCE, DATA_LEVEL, DATA_TYPE, IN_OUT, DEFAULT_VALUE, RADIX "
                   "FROM SYS.ALL_ARGUMENTS WHERE OBJECT_NAME = 'RATES_SET' ORDER BY SEQUENCE"),
              (Lines{"P_CODE|1|1|0|VARCHAR2|IN|-|-", "P_RATE|2|2|0|NUMBER|IN|21|10", "P_OLD|3|3|0|NUMBER|OUT|-|10"}));
    // A collection argument takes two rows: itself at level 0 and its element, without a name, at
    // level 1. DATA_LEVEL = 0 in kProceduresPackaged keeps such element rows out of the grouping.
    // The view is found here without the SYS prefix too.
    EXPECT_EQ(Rows("SELECT ARGUMENT_NAME, POSITION, DATA_LEVEL, DATA_TYPE, DATA_LENGTH FROM ALL_ARGUMENTS "
                   "WHERE OBJECT_NAME = 'CODES' ORDER BY SEQUENCE"),
              (Lines{"P_CODES|1|0|PL/SQL TABLE|-", "-|1|1|VARCHAR2|10"}));
    // A procedure without arguments still has one row, at position 1 with no name and no type.
    // That row is why TOUCH is listed twice in the joined query above.
    EXPECT_EQ(Rows("SELECT ARGUMENT_NAME, POSITION, DATA_TYPE FROM ALL_ARGUMENTS WHERE OBJECT_NAME = 'TOUCH'"),
              (Lines{"-|1|-"}));
    // The rows are in name order, EMPLOYEES, EMP_API, RATE_OF, since "L" sorts before "_".
    // EMPLOYEES is a synonym owned by PUBLIC, and the package has a single row.
    EXPECT_EQ(Rows("SELECT OWNER, OBJECT_TYPE FROM ALL_OBJECTS WHERE OBJECT_NAME IN ('EMP_API', 'EMPLOYEES', "
                   "'RATE_OF') ORDER BY OBJECT_NAME"),
              (Lines{"PUBLIC|SYNONYM", "SCOTT|PACKAGE", "SCOTT|FUNCTION"}));
}

TEST_F(OraDictionaryTest, CompoundQueriesAndQueriesInFrom) {
    // Both parts of the procedures query, joined as the provider joins them; no procedure
    // exists, so the packaged part is empty and the stand-alone part finds nothing either.
    std::string sql = Fill(kProceduresStandAlone, {"OWNER = 'SCOTT' AND ", "'PROCEDURE', 'FUNCTION'"}) +
                      "\rUNION ALL\r" + Fill(kProceduresPackaged, {"OWNER = 'SCOTT' AND ", "WHERE POSITION = 1"}) +
                      "\rORDER BY PROCEDURE_SCHEMA, PROCEDURE_PACKAGE, PROCEDURE_NAME";
    EXPECT_TRUE(Rows(sql).empty());
    // The columns must be described even when there is no row to take their types from. Column 5
    // is CREATED, a date in both branches, and column 4 has the first branch's name.
    auto cursor = session.Execute(sql);
    ASSERT_EQ(cursor->Columns().size(), 8u);
    EXPECT_EQ(cursor->Columns()[5].type, OraType::Date);
    EXPECT_EQ(cursor->Columns()[4].name, "PROCEDURE_PACKAGE");

    // The six objects are the tables DEPT and EMP, the indexes PK_DEPT, EMP_DEPT_IX and
    // SYS_C005003, and the sequence EMP_SEQ.
    EXPECT_EQ(Rows("SELECT Count(*) FROM (SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = 'SCOTT')"),
              std::vector<std::string>{"6"});
    // A quoted alias keeps its case and must be asked for the same way outside the subquery.
    EXPECT_EQ(Rows("SELECT X.N, \"Name\" FROM (SELECT DEPTNO N, DNAME \"Name\" FROM DEPT) X"), std::vector<std::string>{});
    session.Run("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (10, 'ACCOUNTING')");
    session.Run("INSERT INTO EMP (EMPNO, ENAME, DEPTNO) VALUES (1, 'KING', :D)", {{"D", OraValue::Integer(10)}});
    EXPECT_EQ(Rows("SELECT X.N, \"Name\" FROM (SELECT DEPTNO N, DNAME \"Name\" FROM DEPT WHERE DEPTNO = 10) X"
                   " WHERE \"Name\" LIKE 'ACC%'"),
              std::vector<std::string>{"10|ACCOUNTING"});
    EXPECT_EQ(Rows("SELECT ENAME, 'E' FROM EMP UNION ALL SELECT DNAME, 'D' FROM DEPT UNION ALL "
                   "SELECT NULL, 'N' FROM DUAL ORDER BY 2 DESC, 1"),
              (std::vector<std::string>{"-|N", "KING|E", "ACCOUNTING|D"}));
    // UNION drops duplicates across its branches: both tables hold 10, and one row is left.
    EXPECT_EQ(Rows("SELECT DEPTNO FROM EMP UNION SELECT DEPTNO FROM DEPT"), std::vector<std::string>{"10"});
    // In order, the branches differ in the number of columns, then in a column's type; an ORDER BY
    // stands before the last branch; the ORDER BY of a union names a column that is not selected;
    // and a dictionary view is written to.
    struct Refused {
        const char* sql;
        int code;
    } refused[] = {
        {"SELECT ENAME FROM EMP UNION ALL SELECT ENAME, EMPNO FROM EMP", 1789},
        {"SELECT ENAME FROM EMP UNION ALL SELECT HIREDATE FROM EMP", 1790},
        {"SELECT ENAME FROM EMP ORDER BY 1 UNION ALL SELECT ENAME FROM EMP", 933},
        {"SELECT ENAME FROM EMP UNION ALL SELECT ENAME FROM EMP ORDER BY EMPNO", 1785},
        {"INSERT INTO ALL_USERS (USERNAME) VALUES ('X')", 1031},
    };
    for (const Refused& r : refused) {
        try {
            // Only the INSERT starts with "I"; it goes through Run, the queries through Rows.
            // ADD_FAILURE does not throw, so it is reached when the statement wrongly succeeds and
            // the loop still goes on to the next one.
            if (r.sql[0] == 'I') session.Run(r.sql);
            else Rows(r.sql);
            ADD_FAILURE() << r.sql;
        } catch (const EOraServerError& e) {
            EXPECT_EQ(e.Code(), r.code) << r.sql << ": " << e.FullText();
        }
    }
}

// MINUS and INTERSECT keep the distinct rows of the first branch that the next one lacks or
// has, and bind as UNION does, from the left; a WITH query's names read as queries in FROM,
// also inside a query in FROM, each seeing only the names before it.
TEST_F(OraDictionaryTest, SetOperatorsAndWithQueries) {
    // Departments 10, 20 and 30 exist and the employees are in 10, 30 and 10. So 20 is the one
    // without employees, and 10 shows whether duplicates are removed.
    for (const char* insert : {"INSERT INTO DEPT (DEPTNO, DNAME) VALUES (10, 'ACCOUNTING')",
                               "INSERT INTO DEPT (DEPTNO, DNAME) VALUES (20, 'RESEARCH')",
                               "INSERT INTO DEPT (DEPTNO, DNAME) VALUES (30, 'SALES')",
                               "INSERT INTO EMP (EMPNO, ENAME, DEPTNO) VALUES (1, 'KING', 10)",
                               "INSERT INTO EMP (EMPNO, ENAME, DEPTNO) VALUES (2, 'BLAKE', 30)",
                               "INSERT INTO EMP (EMPNO, ENAME, DEPTNO) VALUES (3, 'CLARK', 10)"})
        session.Run(insert);
    using Lines = std::vector<std::string>;
    // Two cases tell binding from the left apart from other orders. DEPT MINUS EMP UNION 10 is
    // {20} and then {10, 20}; doing the UNION first would leave 20 alone. DEPT UNION 40 MINUS EMP
    // is {10, 20, 30, 40} less {10, 30}, so {20, 40}; doing the MINUS first would give all four.
    struct Case {
        const char* sql;
        Lines rows;
    } cases[] = {
        {"SELECT DEPTNO FROM DEPT MINUS SELECT DEPTNO FROM EMP ORDER BY 1", {"20"}},
        {"SELECT DEPTNO FROM EMP MINUS SELECT DEPTNO FROM DEPT WHERE DEPTNO = 30", {"10"}},
        {"SELECT DEPTNO FROM DEPT INTERSECT SELECT DEPTNO FROM EMP ORDER BY DEPTNO DESC", {"30", "10"}},
        {"SELECT DEPTNO FROM DEPT MINUS SELECT DEPTNO FROM EMP UNION SELECT 10 FROM DUAL ORDER BY 1", {"10", "20"}},
        {"SELECT DEPTNO FROM DEPT UNION SELECT 40 FROM DUAL MINUS SELECT DEPTNO FROM EMP ORDER BY 1", {"20", "40"}},
        {"WITH D AS (SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO > 10) SELECT DNAME FROM D ORDER BY DNAME",
         {"RESEARCH", "SALES"}},
        {"WITH D AS (SELECT DEPTNO FROM DEPT), E AS (SELECT DEPTNO FROM D WHERE DEPTNO < 30) "
         "SELECT X.DEPTNO, E.DEPTNO FROM D X, E WHERE X.DEPTNO = E.DEPTNO ORDER BY 1",
         {"10|10", "20|20"}},
        {"SELECT COUNT(*) FROM (WITH K AS (SELECT ENAME FROM EMP WHERE DEPTNO = 10) SELECT ENAME FROM K)", {"2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
    // The second case ends after its WITH list with no main query, so SELECT is missing. In the
    // third, K belongs to the query in FROM and is not a table outside it, hence the error for an
    // unknown table.
    struct Refused {
        const char* sql;
        int code;
    } refused[] = {
        // A name is seen only after its own query.
        {"WITH D AS (SELECT DEPTNO FROM E), E AS (SELECT DEPTNO FROM EMP) SELECT * FROM D", 942},
        {"WITH D AS (SELECT DEPTNO FROM DEPT)", 928},
        {"SELECT DEPTNO FROM (WITH K AS (SELECT DEPTNO FROM DEPT) SELECT DEPTNO FROM K) X, K", 942},
        {"SELECT DEPTNO FROM DEPT MINUS SELECT DEPTNO, ENAME FROM EMP", 1789},
    };
    for (const Refused& r : refused) {
        try {
            Rows(r.sql);
            ADD_FAILURE() << r.sql;
        } catch (const EOraServerError& e) {
            EXPECT_EQ(e.Code(), r.code) << r.sql << ": " << e.FullText();
        }
    }
}

TEST_F(OraDictionaryTest, SessionParametersFollowAlterSession) {
    session.Run("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'");
    // The name is in lower case on purpose: unquoted names must be found whatever their case.
    const std::string block = "SELECT * FROM nls_session_parameters";
    auto rows = Rows(block);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "NLS_DATE_FORMAT|YYYY-MM-DD"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "NLS_NUMERIC_CHARACTERS|.,"), rows.end());
    // A second session on the same engine shows that the setting belongs to the session that made
    // it: this one still has the default format. It is queried directly because Rows goes through
    // the fixture's own session.
    OraServerSession other(engine);
    other.Logon("HR", "hr");
    auto otherRows = other.Execute(block)->FetchAll();
    bool defaultFormat = false;
    for (const auto& r : otherRows) defaultFormat = defaultFormat || (r[0].ToText() == "NLS_DATE_FORMAT" && r[1].ToText() == "DD-MON-RR");
    EXPECT_TRUE(defaultFormat);
}

}  // namespace
