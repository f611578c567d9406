// Catalogue answers against the stand-in's dictionary views: each kind's query text as built
// from its restrictions, and the rows that come back.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/support/HeldRows.h"

#include "testserver/SampleProcedures.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using TMetaDataPtr = std::unique_ptr<TOCIMetaData, TFreeDeleter>;

// "NAME=value" lines.
std::unique_ptr<TStringList> RestrictionList(std::initializer_list<const char16_t*> lines) {
    // Each "NAME=value" line is stored exactly as given, and an empty argument yields an empty
    // list rather than null. The caller owns the result.
    auto list = std::make_unique<TStringList>();
    for (const char16_t* line : lines) list->Add(line);
    return list;
}

// Column Column of every row, as text ("-" for null).
std::vector<String> ColumnTexts(TData* data, Word column) {
    // Column numbers start at 1 here: column 3 of the Tables query is TABLE_NAME, its third select
    // item. Null and unassigned variants both turn into "-", so one marker covers a value that is
    // not there.
    return QvHeldColumn(data, column,
                        [](const Variant& v) { return VarIsNull(v) || VarIsEmpty(v) ? String(u"-") : v.AsString(); });
}

}  // namespace

class OraMetaDataTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        CreateSampleProcedures(*engine, "SCOTT");
        // The sequences test expects this to be the only row for SCOTT.
        engine->CreateSequence("SCOTT", "ORDERS_SEQ");
        // A table that exists under HR lets the Tables test tell the schema asked for from the
        // session's own, which is SCOTT.
        engine->CreateTable("HR", TableDef{"EMP", {{"ID", OraType::Number, 9, 0}}});
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        // The listener has to be running before Connected is called.
        StartListener();
        connection = Connected();
        meta.reset(new TOCIMetaData());
    }
    void TearDown() override {
        // The metadata object has worked with the connection, so it is released before the base
        // class tears its part down.
        meta.reset();
        OraDirectTest::TearDown();
    }
    // Tests read each result before the next Get and never free it themselves.
    TData* Get(const char16_t* kind, std::initializer_list<const char16_t*> restrictions = {}) {
        // The restriction list lives only until this call returns, which is long enough because
        // the query is built and run inside GetMetaData.
        auto list = RestrictionList(restrictions);
        return meta->GetMetaData(connection, nullptr, kind, list.get());
    }

    // Not owned through this pointer; the older-server test points it at a second connection.
    TOCIConnection* connection = nullptr;
    TMetaDataPtr meta;
};

TEST_F(OraMetaDataTest, TablesByTypeScopeAndName) {
    const String head = u"SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, OBJECT_NAME TABLE_NAME, OBJECT_TYPE TABLE_TYPE, "
                        u"CREATED, LAST_DDL_TIME FROM SYS.ALL_OBJECTS WHERE ";
    // The restrictions member only refers to its array of strings. Those arrays live as long as
    // the cases variable because they are initialised in place with it, so a Case copied out of
    // this function would be left dangling.
    struct Case {
        std::initializer_list<const char16_t*> restrictions;
        const char16_t* where;
        std::vector<String> names;
    } cases[] = {
        // Unquoted values are upper-cased.
        {{u"TABLE_SCHEMA=scott", u"TABLE_NAME=dept"}, u"OWNER = 'SCOTT' AND OBJECT_NAME = 'DEPT' AND  OBJECT_TYPE IN "
                                                       u"('TABLE', 'VIEW', 'SYNONYM')", {u"DEPT"}},
        {{u"TABLE_SCHEMA=SCOTT", u"TABLE_TYPE=VIEW"}, u"OWNER = 'SCOTT' AND  OBJECT_TYPE IN ('VIEW')", {}},
        // No type matched: an empty list, no rows.
        {{u"TABLE_SCHEMA=SCOTT", u"TABLE_TYPE=INDEX"}, u"OWNER = 'SCOTT' AND  OBJECT_TYPE IN ('')", {}},
        // SCOPE LOCAL takes the session's schema over the one given.
        {{u"TABLE_SCHEMA=HR", u"SCOPE=local", u"TABLE_NAME=EMP"},
         u"OWNER = 'SCOTT' AND OBJECT_NAME = 'EMP' AND  OBJECT_TYPE IN ('TABLE', 'VIEW', 'SYNONYM')", {}},
        {{u"TABLE_SCHEMA=HR", u"TABLE_NAME=EMP"},
         u"OWNER = 'HR' AND OBJECT_NAME = 'EMP' AND  OBJECT_TYPE IN ('TABLE', 'VIEW', 'SYNONYM')", {u"EMP"}},
    };
    // The last two cases work as a pair: with SCOPE=local the HR restriction gives way to SCOTT
    // and EMP is not found, while without it the owner stays HR and EMP comes back.
    for (const Case& k : cases) {
        TData* data = Get(u"Tables", k.restrictions);
        EXPECT_EQ(meta->LastQuery(), head + k.where + u" ORDER BY OWNER, OBJECT_NAME ");
        EXPECT_EQ(ColumnTexts(data, 3), k.names) << StringToUtf8(k.where);
    }
}

TEST_F(OraMetaDataTest, ColumnsOfATableInOrder) {
    TData* data = Get(u"columns", {u"TABLE_SCHEMA=SCOTT", u"TABLE_NAME=DEPT"});
    EXPECT_EQ(meta->LastQuery(),
              u"SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_ID POSITION, DATA_TYPE, "
              u"DATA_LENGTH, DATA_PRECISION, DATA_SCALE, DECODE(NULLABLE, 'Y', 1, 0) NULLABLE, DATA_TYPE_MOD, "
              u"DATA_TYPE_OWNER FROM SYS.ALL_TAB_COLUMNS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'DEPT' ORDER BY "
              u"OWNER, TABLE_NAME, COLUMN_ID ");
    EXPECT_EQ(ColumnTexts(data, 4), (std::vector<String>{u"DEPTNO", u"DNAME", u"LOC"}));
    EXPECT_EQ(ColumnTexts(data, 5), (std::vector<String>{u"1", u"2", u"3"}));
    // With no restrictions the WHERE keyword disappears too, leaving two spaces before ORDER BY.
    Get(u"columns");
    EXPECT_NE(meta->LastQuery().find(u"FROM SYS.ALL_TAB_COLUMNS  ORDER BY"), String::npos);
}

TEST_F(OraMetaDataTest, ProceduresStandAloneAndPackaged) {
    // Left open after "IN (" so that each expectation can append its own type list.
    const String standAlone =
        u"SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, OBJECT_NAME PROCEDURE_NAME, OBJECT_TYPE "
        u"PROCEDURE_TYPE, '' PROCEDURE_PACKAGE, CREATED, LAST_DDL_TIME, STATUS FROM SYS.ALL_OBJECTS WHERE OWNER = "
        u"'SCOTT' AND  OBJECT_TYPE IN (";
    // The inner query groups the arguments of each routine and takes the lowest position. A
    // function's return value sits at position 0, so a minimum of 0 reads as FUNCTION and anything
    // else as PROCEDURE. The NULL dates and the empty status fill columns ALL_ARGUMENTS cannot
    // supply, keeping eight columns to match the stand-alone half of the union.
    const String packagedHead =
        u"SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, DECODE(OVERLOAD, NULL, OBJECT_NAME, OBJECT_NAME || ':' "
        u"|| OVERLOAD) PROCEDURE_NAME, DECODE(POSITION, 0, 'FUNCTION', 'PROCEDURE') PROCEDURE_TYPE, PACKAGE_NAME "
        u"PROCEDURE_PACKAGE, TO_DATE(NULL) CREATED, TO_DATE(NULL) LAST_DDL_TIME, '' STATUS FROM ( SELECT OWNER, "
        u"PACKAGE_NAME, OBJECT_NAME, OVERLOAD, MIN(POSITION) POSITION FROM SYS.ALL_ARGUMENTS WHERE OWNER = 'SCOTT' "
        u"AND ";
    // Closes the subquery, so a type filter appended after it tests the grouped minimum and not
    // single argument rows.
    const String packagedTail = u" AND  DATA_LEVEL = 0 GROUP BY OWNER, PACKAGE_NAME, OBJECT_NAME, OVERLOAD ) ";
    // Sorts by the column aliases, which both halves of the union share.
    const String order = u"\rORDER BY PROCEDURE_SCHEMA, PROCEDURE_PACKAGE, PROCEDURE_NAME";

    // Without a package restriction both halves are needed, joined by UNION ALL.
    TData* all = Get(u"procedures", {u"PROCEDURE_SCHEMA=SCOTT"});
    EXPECT_EQ(meta->LastQuery(), standAlone + u"'PROCEDURE', 'FUNCTION') \rUNION ALL\r" + packagedHead +
                                     u"PACKAGE_NAME is not NULL" + packagedTail + order);
    // Overloads are listed as name:overload, the form the procedure call accepts.
    std::vector<String> names = ColumnTexts(all, 3);
    // Overload 1 of FIND becomes 'FIND' || ':' || '1', whereas a routine with a null OVERLOAD
    // keeps its bare name, as TOUCH does.
    EXPECT_NE(std::find(names.begin(), names.end(), u"FIND:1"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), u"FIND:2"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), u"TOUCH"), names.end());

    // A quoted empty package asks for routines outside packages, so the packaged half is dropped
    // and PROCEDURE_PACKAGE, column 5, reads as null.
    TData* plain = Get(u"procedures", {u"PROCEDURE_SCHEMA=SCOTT", u"PROCEDURE_PACKAGE=\"\""});
    EXPECT_EQ(meta->LastQuery(), standAlone + u"'PROCEDURE', 'FUNCTION') " + order);
    for (const String& package : ColumnTexts(plain, 5)) EXPECT_EQ(package, u"-");

    // Naming a package drops the stand-alone half instead, and the type restriction becomes a test
    // on POSITION: 0 for FUNCTION, 1 for PROCEDURE.
    TData* functions = Get(u"procedures", {u"PROCEDURE_SCHEMA=SCOTT", u"PROCEDURE_PACKAGE=emp_api",
                                           u"PROCEDURE_TYPE=FUNCTION"});
    EXPECT_EQ(meta->LastQuery(), packagedHead + u"PACKAGE_NAME = 'EMP_API'" + packagedTail + u"WHERE POSITION = 0" +
                                     order);
    // The sample package holds no functions.
    EXPECT_TRUE(ColumnTexts(functions, 3).empty());
    Get(u"procedures", {u"PROCEDURE_SCHEMA=SCOTT", u"PROCEDURE_PACKAGE=EMP_API", u"PROCEDURE_TYPE=PROCEDURE"});
    EXPECT_NE(meta->LastQuery().find(u") WHERE POSITION = 1\rORDER BY"), String::npos);
    // A type that is neither of the two still gives a valid statement, with a condition no row can
    // meet.
    Get(u"procedures", {u"PROCEDURE_SCHEMA=SCOTT", u"PROCEDURE_PACKAGE=EMP_API", u"PROCEDURE_TYPE=TRIGGER"});
    EXPECT_NE(meta->LastQuery().find(u") WHERE 1 = 0\rORDER BY"), String::npos);
}

TEST_F(OraMetaDataTest, ProcedureParametersOfAStandAloneRoutine) {
    // No package is given, so the query demands PACKAGE_NAME IS NULL. DATA_LEVEL = 0 leaves out
    // the components of composite arguments, and POSITION = 0 lets a function's unnamed return
    // value through.
    TData* data = Get(u"procedureparameters", {u"PROCEDURE_SCHEMA=SCOTT", u"PROCEDURE_NAME=BUMP"});
    EXPECT_EQ(meta->LastQuery(),
              u"SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, OBJECT_NAME PROCEDURE_NAME, ARGUMENT_NAME "
              u"PARAMETER_NAME, POSITION, IN_OUT DIRECTION, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, "
              u"TYPE_OWNER, TYPE_NAME, TYPE_SUBNAME, TYPE_LINK FROM SYS.ALL_ARGUMENTS WHERE OWNER = 'SCOTT' AND "
              u"PACKAGE_NAME IS NULL AND OBJECT_NAME = 'BUMP' AND DATA_LEVEL = 0 AND (ARGUMENT_NAME IS NOT NULL OR "
              u"POSITION = 0) ORDER BY OWNER, OBJECT_NAME, OVERLOAD, POSITION");
    EXPECT_EQ(ColumnTexts(data, 4), (std::vector<String>{u"P_VALUE", u"P_STEP"}));
    EXPECT_EQ(ColumnTexts(data, 6), (std::vector<String>{u"IN/OUT", u"IN"}));
}

TEST_F(OraMetaDataTest, IndexesAndIndexColumns) {
    TData* indexes = Get(u"indexes", {u"TABLE_SCHEMA=SCOTT"});
    EXPECT_EQ(meta->LastQuery(),
              u"SELECT '' TABLE_CATALOG, I.TABLE_OWNER TABLE_SCHEMA, I.TABLE_NAME, '' INDEX_CATALOG, I.OWNER "
              u"INDEX_SCHEMA, I.INDEX_NAME, DECODE(I.UNIQUENESS, 'UNIQUE', 1, 0) \"UNIQUE\", I.INDEX_TYPE, O.CREATED, "
              u"O.LAST_DDL_TIME, I.STATUS FROM SYS.ALL_OBJECTS O, SYS.ALL_INDEXES I WHERE I.TABLE_OWNER = 'SCOTT' AND "
              u" O.OBJECT_TYPE = 'INDEX' AND I.OWNER = O.OWNER AND I.INDEX_NAME = O.OBJECT_NAME ORDER BY I.OWNER, "
              u"I.TABLE_OWNER, I.TABLE_NAME, I.INDEX_NAME ");
    (void)indexes;
    // Uniqueness is recorded in ALL_INDEXES, so this restriction brings in a join and every
    // selected column is qualified with IC. UNIQUE=0 turns into 'NONUNIQUE'.
    Get(u"indexcolumns", {u"TABLE_NAME=DEPT", u"UNIQUE=0"});
    EXPECT_EQ(meta->LastQuery(),
              u"SELECT '' TABLE_CATALOG, IC.TABLE_OWNER TABLE_SCHEMA, IC.TABLE_NAME, '' INDEX_CATALOG, IC.INDEX_OWNER "
              u"INDEX_SCHEMA, IC.INDEX_NAME, IC.COLUMN_NAME, IC.COLUMN_POSITION, DECODE(IC.DESCEND, 'ASC', 0, 1) "
              u"DESCENDING FROM SYS.ALL_IND_COLUMNS IC, SYS.ALL_INDEXES I WHERE IC.TABLE_NAME = 'DEPT' AND "
              u"I.UNIQUENESS = 'NONUNIQUE' AND  I.OWNER = IC.INDEX_OWNER AND I.INDEX_NAME = IC.INDEX_NAME ORDER BY "
              u"IC.INDEX_OWNER, IC.TABLE_OWNER, IC.TABLE_NAME, IC.INDEX_NAME, IC.COLUMN_POSITION");
    // Without UNIQUE one view is enough and the join goes away, but the IC alias must stay because
    // DECODE and the WHERE clause still use it.
    Get(u"indexcolumns", {u"TABLE_NAME=DEPT"});
    EXPECT_EQ(meta->LastQuery(),
              u"SELECT '' TABLE_CATALOG, TABLE_OWNER TABLE_SCHEMA, TABLE_NAME, '' INDEX_CATALOG, INDEX_OWNER "
              u"INDEX_SCHEMA, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, DECODE(IC.DESCEND, 'ASC', 0, 1) DESCENDING "
              u"FROM SYS.ALL_IND_COLUMNS IC WHERE IC.TABLE_NAME = 'DEPT' ORDER BY INDEX_OWNER, TABLE_OWNER, "
              u"TABLE_NAME, INDEX_NAME, COLUMN_POSITION");
}

TEST_F(OraMetaDataTest, ConstraintTypesBecomeCodeLists) {
    const String head = u"SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, "
                        u"DECODE(CONSTRAINT_TYPE, 'C', 'CHECK', 'P', 'PRIMARY KEY', 'U', 'UNIQUE', 'R', 'FOREIGN KEY', "
                        u"'UNKNOWN') CONSTRAINT_TYPE, '' INDEX_CATALOG, INDEX_OWNER INDEX_SCHEMA, INDEX_NAME, R_OWNER "
                        u"REFERRED_TABLE_OWNER, R_CONSTRAINT_NAME REFERRED_CONSTRAINT_NAME, DECODE(STATUS, 'ENABLED', "
                        u"1, 0) ENABLED FROM SYS.ALL_CONSTRAINTS ";
    const String tail = u" ORDER BY OWNER, TABLE_NAME, CONSTRAINT_NAME";
    // UNKNOWN stands for any code outside C, P, U and R, so including it flips the test to
    // excluding the known codes not asked for: "CHECK,UNKNOWN" leaves P, U and R in the NOT IN
    // list. Asking for all five needs no condition, and an unrecognised name gives 0 = 1.
    struct Case {
        const char16_t* type;
        const char16_t* where;
    } cases[] = {
        {u"UNKNOWN", u"WHERE OWNER = 'SCOTT' AND NOT CONSTRAINT_TYPE IN ('C', 'P', 'U', 'R')"},
        {u"CHECK", u"WHERE OWNER = 'SCOTT' AND CONSTRAINT_TYPE IN ('C')"},
        {u"CHECK,UNKNOWN", u"WHERE OWNER = 'SCOTT' AND NOT CONSTRAINT_TYPE IN ('P', 'U', 'R')"},
        {u"CHECK,PRIMARY KEY,UNIQUE,FOREIGN KEY,UNKNOWN", u"WHERE OWNER = 'SCOTT'"},
        {u"NOTHING", u"WHERE OWNER = 'SCOTT' AND 0 = 1"},
    };
    for (const Case& k : cases) {
        // The temporary string behind c_str() lasts until the end of this full expression, which
        // covers the whole Get call.
        TData* data = Get(u"constraints", {u"TABLE_SCHEMA=SCOTT", (String(u"CONSTRAINT_TYPE=") + k.type).c_str()});
        EXPECT_EQ(meta->LastQuery(), head + k.where + tail) << StringToUtf8(k.type);
        for (const String& type : ColumnTexts(data, 5))
            if (String(k.type) == u"CHECK") { EXPECT_EQ(type, u"CHECK"); }
    }
}

TEST_F(OraMetaDataTest, UsersTypesPackagesSequencesAndKinds) {
    TData* users = Get(u"users", {u"USER_NAME=hr"});
    EXPECT_EQ(meta->LastQuery(), u"SELECT USERNAME USER_NAME, CREATED FROM SYS.ALL_USERS WHERE USERNAME = 'HR' ORDER BY "
                                 u"USERNAME");
    EXPECT_EQ(ColumnTexts(users, 1), std::vector<String>{u"HR"});
    TData* packages = Get(u"packages", {u"PACKAGE_SCHEMA=SCOTT"});
    EXPECT_EQ(meta->LastQuery(), u"SELECT '' PACKAGE_CATALOG, OWNER PACKAGE_SCHEMA, OBJECT_NAME PACKAGE_NAME, CREATED, "
                                 u"LAST_DDL_TIME, STATUS FROM SYS.ALL_OBJECTS WHERE OWNER = 'SCOTT' AND  OBJECT_TYPE = "
                                 u"'PACKAGE' ORDER BY OWNER, OBJECT_NAME");
    EXPECT_EQ(ColumnTexts(packages, 3), std::vector<String>{u"EMP_API"});
    // Even without restrictions the WHERE stays here, since the object type is a fixed condition.
    Get(u"userdefinedtypes");
    EXPECT_EQ(meta->LastQuery(), u"SELECT '' TYPE_CATALOG, OWNER TYPE_SCHEMA, OBJECT_NAME TYPE_NAME, CREATED, "
                                 u"LAST_DDL_TIME, STATUS FROM SYS.ALL_OBJECTS WHERE  OBJECT_TYPE = 'TYPE' ORDER BY "
                                 u"OWNER, OBJECT_NAME");
    // LOCAL supplies the session's schema although no schema restriction was given.
    TData* sequences = Get(u"sequences", {u"SCOPE=LOCAL"});
    EXPECT_EQ(meta->LastQuery(), u"SELECT '' SEQUENCE_CATALOG, OWNER SEQUENCE_SCHEMA, OBJECT_NAME SEQUENCE_NAME, "
                                 u"CREATED, LAST_DDL_TIME FROM SYS.ALL_OBJECTS WHERE OWNER = 'SCOTT' AND  OBJECT_TYPE "
                                 u"IN ('SEQUENCE') ORDER BY OWNER, OBJECT_NAME ");
    EXPECT_EQ(ColumnTexts(sequences, 3), std::vector<String>{u"ORDERS_SEQ"});
    // Predefined types have no owner in ALL_TYPES, hence OWNER IS NULL.
    TData* types = Get(u"datatypes");
    EXPECT_EQ(meta->LastQuery(), u"SELECT TYPE_NAME FROM SYS.ALL_TYPES WHERE OWNER IS NULL ORDER BY TYPE_NAME");
    EXPECT_FALSE(ColumnTexts(types, 1).empty());

    TStringList kinds;
    meta->GetMetaDataKindsList(&kinds);
    EXPECT_EQ(kinds.Strings(kinds.Count() - 1), u"Sequences");
    TStringList names;
    meta->GetRestrictionsList(&names, u"sequences");
    EXPECT_EQ(names.Count(), 3);
    // The same list is passed again. Its three sequence entries filled indexes 0 to 2, so finding
    // PROCEDURE_PACKAGE at 2 also shows that the call replaces old contents.
    meta->GetRestrictionsList(&names, u"procedures");
    EXPECT_EQ(names.Strings(2), u"PROCEDURE_PACKAGE");
    // A kind that is not supported raises an exception instead of returning an empty result.
    EXPECT_THROW(Get(u"roles"), Exception);
}

TEST_F(OraMetaDataTest, OlderServersReadNoDescendingFlagAndNoConstraintIndexes) {
    // The fixture's setup is undone from the metadata object down to the listener, then repeated
    // against a server reporting the older version.
    meta.reset();
    connection->Disconnect();
    listener.reset();
    OraServerOptions options;
    options.versionText = "8.0.6.0.0";
    StartListener(options);
    connection = Connected();
    meta.reset(new TOCIMetaData());
    TData* columns = Get(u"indexcolumns", {u"TABLE_NAME=DEPT"});
    // A constant 0 takes the place of the DECODE on DESCEND, so DESCENDING keeps its place as the
    // ninth column, index 8 when counted from zero.
    EXPECT_NE(meta->LastQuery().find(u"COLUMN_POSITION, 0 DESCENDING FROM"), String::npos) << StringToUtf8(meta->LastQuery());
    EXPECT_EQ(columns->Fields().Items(8)->Name(), u"DESCENDING");
    TData* constraints = Get(u"constraints", {u"TABLE_SCHEMA=SCOTT"});
    EXPECT_EQ(meta->LastQuery().find(u"INDEX_OWNER"), String::npos);
    // The three index columns are gone from the usual eleven, which moves REFERRED_TABLE_OWNER
    // from index 8 to index 5.
    EXPECT_EQ(constraints->FieldCount(), 8);
    EXPECT_EQ(constraints->Fields().Items(5)->Name(), u"REFERRED_TABLE_OWNER");
}
