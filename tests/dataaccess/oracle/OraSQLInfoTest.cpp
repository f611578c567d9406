// Oracle names: normalizing, splitting and the table list of a SELECT.
#include "dataaccess/oracle/OraClasses.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

// Unquoted parts are upper-cased and quoted ones keep their case. Asking for quotes wraps each
// part as written, without upper-casing it. A name that needs quotes gets them unasked, as the
// blank in "my table" shows. Dots and @ inside quotes don't divide the name.
TEST(OraSQLInfo, NormalizeName) {
    struct Case {
        const char16_t* value;
        bool quote, unquote;
        const char16_t* result;
    } cases[] = {
        {u"scott.emp", false, false, u"SCOTT.EMP"},
        {u"\"Emp\"", false, false, u"\"Emp\""},
        {u"\"Emp\"", false, true, u"Emp"},
        {u"scott.emp", true, false, u"\"scott\".\"emp\""},
        {u"\"A.B\".\"c@d\"@\"Link\"", false, false, u"\"A.B\".\"c@d\"@\"Link\""},
        {u"emp@remote", false, false, u"EMP@REMOTE"},
        {u"my table", false, false, u"\"MY TABLE\""},
        {u"", false, false, u""},
    };
    TOCICommand command;
    TSQLInfo* info = command.SQLInfo();
    // The expected upper-case results hold only for this setting, so the cases aren't run without
    // it.
    ASSERT_EQ(info->IdentCase(), icUpper);
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.value));
        EXPECT_EQ(info->NormalizeName(k.value, k.quote, k.unquote), String(k.result));
    }
}

// Splitting keeps case and quotes as written. Of three parts the first is dropped: a.b.c@x gives
// schema b and table c, and Catalog stays empty. A dot after the @ belongs to the link.
TEST(OraSQLInfo, SplitObjectName) {
    struct Case {
        const char16_t* name;
        const char16_t *schema, *table, *link;
    } cases[] = {
        {u"a.b.c@x", u"b", u"c", u"x"},
        {u"scott.emp", u"scott", u"emp", u""},
        {u"emp", u"", u"emp", u""},
        {u"\"my.schema\".\"t@1\"@lnk.world", u"\"my.schema\"", u"\"t@1\"", u"lnk.world"},
    };
    TOCICommand command;
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.name));
        TExtTableInfo info;
        command.SQLInfo()->SplitObjectName(k.name, info);
        EXPECT_EQ(info.Schema, String(k.schema));
        EXPECT_EQ(info.Table, String(k.table));
        EXPECT_EQ(info.DBLink, String(k.link));
        EXPECT_EQ(info.Catalog, u"");
    }
}

// Only the comma list of the outermost FROM counts: tables in subqueries and those after JOIN are
// left out, and the word JOIN isn't taken for an alias. Names and aliases come back in upper case.
// Anything but a SELECT, or a parenthesis left open, gives an empty list.
TEST(OraSQLInfo, TablesOfASelect) {
    struct Case {
        const char16_t* sql;
        std::vector<std::pair<String, String>> tables;
    } cases[] = {
        {u"SELECT e.ename, d.dname FROM emp e, dept d WHERE e.deptno = d.deptno",
         {{u"EMP", u"E"}, {u"DEPT", u"D"}}},
        {u"SELECT * FROM emp WHERE sal > 0", {{u"EMP", u""}}},
        {u"SELECT * FROM (SELECT * FROM emp) x, dept", {{u"DEPT", u""}}},
        {u"SELECT * FROM emp e JOIN dept d ON e.deptno = d.deptno", {{u"EMP", u"E"}}},
        {u"SELECT * FROM emp JOIN dept USING (deptno)", {{u"EMP", u""}}},
        {u"SELECT * FROM scott.emp@remote.world r", {{u"SCOTT.EMP@REMOTE.WORLD", u"R"}}},
        {u"SELECT * FROM sales PARTITION (q1) s, t", {{u"SALES", u"S"}, {u"T", u""}}},
        {u"SELECT (SELECT 1 FROM dual) FROM emp", {{u"EMP", u""}}},
        {u"UPDATE emp SET sal = 1", {}},
        {u"SELECT * FROM sales PARTITION (q1", {}},
    };
    TOCICommand command;
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.sql));
        TCRTablesInfo tables;
        command.SQLInfo()->ParseTablesInfo(k.sql, &tables);
        std::vector<std::pair<String, String>> found;
        for (Integer i = 0; i < tables.Count(); ++i)
            found.emplace_back(tables.Items(i)->TableName(), tables.Items(i)->TableAlias());
        // Compares the order as well, so tables must be listed as they stand in the FROM clause.
        EXPECT_EQ(found, k.tables);
    }
}

TEST(OraSQLInfo, NationalFields) {
    TOCIFieldDesc field;
    for (Word sub : {dcOraNChar, dcOraNWideChar, dcOraNClob}) {
        field.SetSubDataType(sub);
        EXPECT_TRUE(field.IsNational()) << sub;
    }
    // The same field was national a moment ago, so this also shows that the answer follows the
    // current subtype.
    field.SetSubDataType(dcAnsiString);
    EXPECT_FALSE(field.IsNational());
}
