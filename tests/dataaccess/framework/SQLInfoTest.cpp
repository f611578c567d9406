// The SQL-dialect helper: quoting, names, and the light parse of SELECT statements.
#include "TestDriver.h"

#include <memory>

namespace {

template <TIdentCase Case>
struct TCaseInfo : TSQLInfo {
    // Fixes the case in which the dialect stores unquoted names, so one test can compare upper and
    // lower folding side by side.
    TIdentCase IdentCase() override { return Case; }
};

TEST(SQLInfo, QuotesNeededByCase) {
    TCaseInfo<icUpper> upper;
    TCaseInfo<icLower> lower;
    TSQLInfo mixed;
    struct TCase {
        const char16_t* Name;
        bool Upper, Lower, Mixed;
    };
    // A name needs quotes when folding would change it or when it is not a plain identifier.
    // EMP_2$ passes in upper case but not in lower, and Emp fails both; the base class accepts
    // either case. A leading digit or underscore, a blank, a hyphen or a quote character calls for
    // quotes everywhere, while an empty name never does.
    const TCase cases[] = {
        {u"", false, false, false},          {u"EMP_2$", false, true, false},  {u"emp_2$", true, false, false},
        {u"Emp", true, true, false},         {u"2EMP", true, true, true},      {u"MY TABLE", true, true, true},
        {u"A-B", true, true, true},          {u"_X", true, true, true},        {u"\"X\"", true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upper.QuotesNeeded(c.Name), c.Upper) << String(c.Name).size();
        EXPECT_EQ(lower.QuotesNeeded(c.Name), c.Lower);
        EXPECT_EQ(mixed.QuotesNeeded(c.Name), c.Mixed);
    }
}

TEST(SQLInfo, QuoteAndUnQuote) {
    TSQLInfo info;
    EXPECT_EQ(info.Quote(u"A"), u"\"A\"");
    // Quoting a name that is already quoted leaves it alone, so the call can be repeated without
    // nesting quotes.
    EXPECT_EQ(info.Quote(u"\"A\""), u"\"A\"");
    EXPECT_EQ(info.Quote(u"A", u'[', u']'), u"[A]");
    EXPECT_EQ(info.UnQuote(u"\"A b\""), u"A b");
    // A single quote character cannot be both the opening and the closing one, so it counts as
    // unquoted and comes back unchanged.
    EXPECT_EQ(info.UnQuote(u"\""), u"\"");
    EXPECT_FALSE(info.IsQuoted(u"\""));
    EXPECT_EQ(info.QuoteIfNeed(u"a b"), u"\"a b\"");
    EXPECT_EQ(info.QuoteIfNeed(u"ab"), u"ab");
}

TEST(SQLInfo, NormalizeName) {
    TCaseInfo<icUpper> upper;
    TCaseInfo<icLower> lower;
    struct TCase {
        const char16_t* In;
        bool QuoteNames, UnQuoteNames;
        const char16_t* Upper;
        const char16_t* Lower;
    };
    // Each part between dots is treated by itself, and a dot inside quotes does not split. Quoted
    // parts keep their case, unquoted ones are folded, and a part that needs quotes is folded
    // first: my table becomes "MY TABLE" in the upper dialect. With QuoteNames set, parts are
    // quoted in the case they were given.
    const TCase cases[] = {
        {u"\"MixedCase\".lower", false, false, u"\"MixedCase\".LOWER", u"\"MixedCase\".lower"},
        {u"scott.emp", false, false, u"SCOTT.EMP", u"scott.emp"},
        {u"scott.emp", true, false, u"\"scott\".\"emp\"", u"\"scott\".\"emp\""},
        {u"\"A.B\".c", false, true, u"A.B.C", u"A.B.c"},
        {u"my table", false, false, u"\"MY TABLE\"", u"\"my table\""},
        {u"", false, false, u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upper.NormalizeName(c.In, c.QuoteNames, c.UnQuoteNames), String(c.Upper));
        EXPECT_EQ(lower.NormalizeName(c.In, c.QuoteNames, c.UnQuoteNames), String(c.Lower));
    }
}

TEST(SQLInfo, SplitObjectName) {
    TSQLInfo info;
    TExtTableInfo parts;
    // The dot inside the quotes belongs to the name, and the quotes stay on the part.
    info.SplitObjectName(u"scott.\"my.table\"", parts);
    EXPECT_EQ(parts.Table, u"\"my.table\"");
    EXPECT_EQ(parts.Schema, u"scott");
    EXPECT_EQ(parts.Catalog, u"");
    // Parts are assigned from the right: tab is the table, sch the schema and cat the catalog.
    info.SplitObjectName(u"x.cat.sch.tab", parts);
    EXPECT_EQ(parts.Table, u"tab");
    EXPECT_EQ(parts.Schema, u"sch");
    EXPECT_EQ(parts.Catalog, u"cat");
    // The same record is reused on purpose: the schema sch from the previous call has to be
    // cleared when the new name has none.
    info.SplitObjectName(u"tab", parts);
    EXPECT_EQ(parts.Table, u"tab");
    EXPECT_EQ(parts.Schema, u"");
    EXPECT_EQ(parts.DBLink, u"");
}

struct TTable {
    String Name, Alias;
    // The defaulted comparison lets a test compare whole vectors of tables at once.
    bool operator==(const TTable&) const = default;
};

std::vector<TTable> Tables(const String& sql) {
    // The helper is taken from a command because the parse methods fail on a TSQLInfo that stands
    // alone, as ParsersNeedACommand shows.
    TTestCommand cmd;
    TCRTablesInfo tables;
    cmd.SQLInfo()->ParseTablesInfo(sql, &tables);
    // Parsing has to close any update it opens on the list.
    EXPECT_EQ(tables.UpdateCount(), 0);
    std::vector<TTable> out;
    for (Integer i = 0; i < tables.Count(); ++i) out.push_back({tables.Items(i)->TableName(), tables.Items(i)->TableAlias()});
    return out;
}

TEST(SQLInfo, TablesOfFromClause) {
    EXPECT_EQ(Tables(u"SELECT * FROM emp e, dept JOIN loc ON dept.l = loc.l WHERE 1 = 1"),
              (std::vector<TTable>{{u"emp", u"e"}, {u"dept", u""}, {u"loc", u""}}));
    // A subquery in FROM yields neither its alias s nor its inner table, and the alias x is found
    // behind AS. In the next case the FROM inside EXTRACT is not mistaken for the clause.
    EXPECT_EQ(Tables(u"select a from (select b from inner_t) s, scott.emp AS x left outer join t2 on 1=1"),
              (std::vector<TTable>{{u"scott.emp", u"x"}, {u"t2", u""}}));
    EXPECT_EQ(Tables(u"SELECT EXTRACT(YEAR FROM d) FROM t ORDER BY 1"), (std::vector<TTable>{{u"t", u""}}));
    // A table function is not a table name, so the list stays empty, as it does for a statement
    // other than SELECT and for a FROM with nothing after it.
    EXPECT_EQ(Tables(u"SELECT * FROM TABLE(f(1)) x"), std::vector<TTable>{});
    EXPECT_EQ(Tables(u"UPDATE t SET a = 1"), std::vector<TTable>{});
    EXPECT_EQ(Tables(u"SELECT 1 FROM"), std::vector<TTable>{});
}

struct TColumn {
    String Name, Table, Expr, Alias;
    bool operator==(const TColumn&) const = default;
};

std::vector<TColumn> Columns(const String& sql) {
    TTestCommand cmd;
    TColumnsInfo columns;
    cmd.SQLInfo()->ParseColumnsInfo(sql, &columns);
    std::vector<TColumn> out;
    for (Integer i = 0; i < columns.Count(); ++i) {
        TColumnInfo* c = columns.Items(i);
        // Parsing alone does not link a column to an entry of a table list, so the index stays at
        // -1.
        EXPECT_EQ(c->TableIndex, -1);
        out.push_back({c->Name, c->Table, c->Expr, c->Alias});
    }
    return out;
}

TEST(SQLInfo, ColumnsOfSelectList) {
    // A qualified name splits at its last dot: s.e.sal gives the name sal and the table s.e. ALL
    // is not taken for a column, and "Name" loses its quotes.
    EXPECT_EQ(Columns(u"SELECT ALL e.id, \"Name\" n, s.e.sal AS pay, * FROM e"),
              (std::vector<TColumn>{{u"id", u"e", u"", u""},
                                    {u"Name", u"", u"", u"n"},
                                    {u"sal", u"s.e", u"", u"pay"},
                                    {u"*", u"", u"", u""}}));
    EXPECT_EQ(Columns(u"SELECT COUNT(*) cnt, a + b AS total, NULL FROM t"),
              (std::vector<TColumn>{{u"", u"", u"COUNT)", u"cnt"}, {u"", u"", u"a+b", u"total"}, {u"", u"", u"NULL", u""}}));
    // A constant has no column name, so its text goes to Expr and Name stays empty.
    EXPECT_EQ(Columns(u"SELECT 1 FROM dual"), (std::vector<TColumn>{{u"", u"", u"1", u""}}));
    EXPECT_EQ(Columns(u"DELETE FROM t"), std::vector<TColumn>{});
}

TEST(SQLInfo, ParsersNeedACommand) {
    TSQLInfo info;
    TCRTablesInfo tables;
    TColumnsInfo columns;
    EXPECT_THROW(info.ParseTablesInfo(u"SELECT 1 FROM t", &tables), EAssertionFailed);
    EXPECT_THROW(info.ParseColumnsInfo(u"SELECT 1 FROM t", &columns), EAssertionFailed);
}

TEST(TablesInfo, IndexesFollowChangesAndUpdates) {
    TCRTablesInfo tables;
    TCRTableInfo* emp = tables.Add();
    emp->SetTableName(u"EMP");
    emp->SetTableAlias(u"e");
    TCRTableInfo* dept = tables.Add();
    dept->SetTableName(u"DEPT");
    // Lookups ignore case at first: emp finds EMP, and the alias E finds e.
    EXPECT_EQ(tables.FindByName(u"emp"), emp);
    EXPECT_EQ(tables.FindByAlias(u"E"), emp);
    EXPECT_EQ(tables.FindByName(u"dept"), dept);
    EXPECT_EQ(tables.FindByName(u"x"), nullptr);
    EXPECT_EQ(dept->Index(), 1);
    EXPECT_EQ(tables.IndexOf(dept), 1);
    EXPECT_EQ(dept->TableNameFull(), u"DEPT");

    // Switching the mode must also affect entries added earlier, so the same lookup now fails for
    // emp and succeeds for EMP.
    tables.SetCaseSensitive(true);
    EXPECT_EQ(tables.FindByName(u"emp"), nullptr);
    EXPECT_EQ(tables.FindByName(u"EMP"), emp);

    tables.BeginUpdate();
    dept->SetTableName(u"LOC");
    EXPECT_EQ(tables.FindByName(u"LOC"), dept);  // scanned while updating
    tables.EndUpdate();
    // Once the update ends, the new name must be found and the old one, DEPT, must be gone; a
    // stale index would fail one of the two.
    EXPECT_EQ(tables.FindByName(u"LOC"), dept);
    EXPECT_EQ(tables.FindByName(u"DEPT"), nullptr);

    try {
        // The list holds two entries, so 2 is the first index past the end.
        tables.Items(2);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (2)");
    }
    tables.Clear();
    EXPECT_EQ(tables.Count(), 0);
    // Clearing must empty the name lookup too, or it would still lead to a removed entry.
    EXPECT_EQ(tables.FindByName(u"EMP"), nullptr);
}

}  // namespace
