/*
 * Checks the exact SQL text and parameter lists that TDASQLGenerator builds for insert, update,
 * delete, refresh and table statements, with a fake host in place of a real dataset. A test fills
 * the host's old and new record buffers, chooses its key and data fields, and then asks the
 * generator for a statement. The generator consults the host again on each request, so a test can
 * change a buffer or a field list between two calls and expect the next text to follow. Texts are
 * compared to the character, including where a lone \r stands instead of \r\n.
 */
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "platform/db/DB.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The dataset service side of the generator: a record set EMP(ID, NAME, a 27-character
// column) with an old and a new record buffer.
class FakeService : public ISQLGeneratorHost {
public:
    FakeService() : Tables(), Table(Tables.Add()) {
        DataSet.SetName(u"QEMP");
        Table->SetTableName(u"EMP");
        Table->SetTableAlias(u"E");
        // The three descriptors are added by hand, so InitFields is called explicitly once they
        // are all in. The buffers come after that, because PutField and SetNull address them by
        // the field numbers given here.
        Data.SetAutoInitFields(false);
        Id = AddField(u"ID");
        Name = AddField(u"NAME");
        Long = AddField(u"A_VERY_LONG_COLUMN_NAME_27C");
        Data.InitFields();
        Data.Open();
        Data.AllocRecBuf(Old);
        Data.AllocRecBuf(New);
        // A field not written after this counts as null, which the insert test relies on for its
        // third column.
        Data.InitRecord(Old);
        Data.InitRecord(New);
        Keys.KeyFieldDescs = {Id};
        Keys.DataFieldDescs = {Id, Name, Long};
    }
    // The buffers have to go back to Data in the destructor body, while Data still exists; members
    // are destroyed only afterwards.
    ~FakeService() override {
        Data.FreeRecBuf(Old);
        Data.FreeRecBuf(New);
    }

    TCRFieldDesc* AddField(const String& FieldName) {
        auto* f = new TCRFieldDesc;
        f->SetName(FieldName);
        f->SetActualName(FieldName);
        f->SetDataType(dcInt32);
        f->SetSize(4);
        // Numbers start at 1 because the count is taken before the field is added: ID gets 1, NAME
        // 2 and the long column 3. The parameter name Old_3 further down comes from this.
        f->SetFieldNo(static_cast<Word>(Data.Fields().Count() + 1));
        f->SetTableInfo(Table);
        Data.Fields().Add(f);
        return f;
    }
    // PutField gets the address of a local Integer, so this fits only the four-byte dcInt32 fields
    // that AddField makes.
    void Put(void* Buf, TCRFieldDesc* Field, Integer Value) { Data.PutField(Field->FieldNo(), Buf, &Value); }
    // Equal values in both buffers make a field count as unmodified; a later Put into New alone
    // turns it into a change.
    void PutBoth(TCRFieldDesc* Field, Integer Value) {
        Put(Old, Field, Value);
        Put(New, Field, Value);
    }

    TComponent* GeneratorDataSet() override { return &DataSet; }
    bool DataSetActive() override { return true; }
    bool DataSetDesigning() override { return false; }
    TMemData* GeneratorRecordSet() override { return &Data; }
    TSQLInfo* GeneratorSQLInfo() override { return &Info; }
    // Names therefore appear bare in the expected texts, although QuoteFieldName below would add
    // quotes.
    bool QuoteNames() override { return false; }
    bool FullRefresh() override { return Full; }
    bool ReadOnly() override { return false; }
    bool CachedUpdates() override { return false; }
    bool InCacheProcessing() override { return false; }
    bool HasDataSetParams() override { return false; }
    void* OldRecBuf() override { return Old; }
    void* NewRecBuf() override { return New; }
    TField* FieldOfDesc(TFieldDesc*) override { return nullptr; }
    bool FieldBlobModified(TFieldDesc*) override { return false; }
    Integer UpdatingTableIndex() override { return 0; }
    TCRTableInfo* UpdatingTableInfo() override { return Table; }
    bool UpdatingTableIsArtificial() override { return false; }
    bool SQLReadsManyTables() override { return false; }
    // The flag is ignored and Keys is handed out as it stands, so a test decides the fields of a
    // statement by editing that member.
    void GetKeyAndDataFields(TKeyAndDataFields& Fields, bool) override { Fields = Keys; }
    TCRFieldDesc* IdentityField() override { return nullptr; }
    String QuoteFieldName(const String& FieldName) override { return u"\"" + FieldName + u"\""; }
    // Only this text carries the condition E.ID > 0; BaseSQL lacks it. The expected refresh texts
    // thus show which of the two a statement was built from.
    String FinalSQL() override { return u"SELECT E.ID, E.NAME FROM EMP E WHERE E.ID > 0"; }
    String BaseSQL() override { return u"SELECT E.ID, E.NAME FROM EMP E"; }
    String BuildSQLWithWhere(const String& SQL, const String& Condition) override {
        return AddWhereCondition(SQL, Condition, TSQLParser::StaticClass());
    }
    String ExtractFromClause(const String&) override { return u"EMP E"; }
    String ExtractWhereClause(const String&) override { return u"E.ID > 0"; }
    bool RowsComeFromFromAndWhere(const String& SQL) override {
        // The leading :: is needed: without it the name would resolve to this member, which hides
        // the free function and does not take two arguments.
        return ::RowsComeFromFromAndWhere(SQL, TSQLParser::StaticClass());
    }

    TComponent DataSet{nullptr};
    TSQLInfo Info;
    // Tables must stay declared before Table, since the constructor initialises Table from
    // Tables.Add() and members are initialised in order of declaration.
    TCRTablesInfo Tables;
    TCRTableInfo* Table;
    TMemData Data;
    TCRFieldDesc *Id, *Name, *Long;
    void* Old = nullptr;
    void* New = nullptr;
    TKeyAndDataFields Keys;
    bool Full = false;
};

// The parameter-name limit of a server with short identifiers.
class ShortNamesGenerator : public TDASQLGenerator {
    QV_CLASS(ShortNamesGenerator, TDASQLGenerator)
    using TDASQLGenerator::TDASQLGenerator;
    // The long column has 27 characters, so with the prefix Old_ its parameter name reaches 31 and
    // just exceeds this limit.
    Integer MaxParamNameLength() override { return 30; }
};

std::vector<String> ParamNames(TParams& Params) {
    std::vector<String> names;
    for (Integer i = 0; i < Params.Count(); ++i) names.push_back(Params.Items(i)->Name());
    return names;
}

}  // namespace

TEST(SQLGenerator, InsertWithAndWithoutParameterList) {
    FakeService s;
    s.PutBoth(s.Id, 7);
    s.PutBoth(s.Name, 1);
    TDASQLGenerator g(&s);
    TParams params;
    // Given a parameter list, the generator writes ? marks, so the order of the list is what ties
    // each value to its place. The third column is still null here but is listed, because the call
    // does not ask for modified fields only.
    EXPECT_EQ(g.GenerateSQL(stInsert, false, &params),
              u"INSERT INTO EMP\r\n  (ID, NAME, A_VERY_LONG_COLUMN_NAME_27C)\r\nVALUES\r\n  (?, ?, ?)");
    EXPECT_EQ(ParamNames(params), (std::vector<String>{u"ID", u"NAME", u"A_VERY_LONG_COLUMN_NAME_27C"}));
    EXPECT_EQ(params.Items(0)->ParamType(), ptInput);
    EXPECT_EQ(g.ParamsInfo()->Count(), 3);
    EXPECT_FALSE(g.ParamsInfo()->Items(0)->Old);
    // Zero means that each BeginUpdate on the list was matched by an EndUpdate.
    EXPECT_EQ(params.UpdateCount(), 0);
    // Modified fields only: a null new value is left out; without a list names are written.
    EXPECT_EQ(g.GenerateSQL(stInsert, true, nullptr), u"INSERT INTO EMP\r\n  (ID, NAME)\r\nVALUES\r\n  (:ID, :NAME)");
}

TEST(SQLGenerator, UpdateDeleteAndKeyConditions) {
    FakeService s;
    s.PutBoth(s.Id, 7);
    s.PutBoth(s.Name, 1);
    // NAME now differs between the buffers (1 and 2) while ID is 7 in both, so SET names only
    // NAME. The key is compared with its old value, hence the Old_ prefix.
    s.Put(s.New, s.Name, 2);
    TDASQLGenerator g(&s);
    EXPECT_EQ(g.GenerateSQL(stUpdate, true, nullptr), u"UPDATE EMP\r\nSET\r\n  NAME = :NAME\r\nWHERE\r\n  ID = :Old_ID");
    EXPECT_EQ(g.GenerateSQL(stDelete, false, nullptr), u"DELETE FROM EMP\r\nWHERE\r\n  ID = :Old_ID");

    // Batch member 2.
    TParams params;
    g.GenerateSQL(stUpdate, true, &params, 2);
    // The member index goes in front of the whole name, the Old_ prefix included. SET parameters
    // precede those of WHERE, as in the text.
    EXPECT_EQ(ParamNames(params), (std::vector<String>{u"P_2_NAME", u"P_2_Old_ID"}));
    EXPECT_EQ(g.ParamsInfo()->Items(1)->ParamIndex, 2);
    EXPECT_TRUE(g.ParamsInfo()->Items(1)->Old);

    // Nothing modified: no statement, no parameters.
    s.Put(s.New, s.Name, 1);
    // The list still holds the two batch parameters from above, so the count of 0 below also shows
    // that old entries are cleared.
    EXPECT_EQ(g.GenerateSQL(stUpdate, true, &params), u"");
    EXPECT_EQ(params.Count(), 0);

    // A null old key value is tested with IS NULL and takes no parameter.
    s.Data.SetNull(s.Id->FieldNo(), s.Old, true);
    EXPECT_EQ(g.GenerateSQL(stDelete, false, &params), u"DELETE FROM EMP\r\nWHERE\r\n  ID IS NULL");
    EXPECT_EQ(params.Count(), 0);
    // The old ID is still null, yet design mode writes the ordinary comparison: the text no longer
    // depends on the values in the record.
    g.SetDesignMode(true);
    EXPECT_EQ(g.GenerateSQL(stDelete, false, nullptr), u"DELETE FROM EMP\r\nWHERE\r\n  ID = :Old_ID");
}

TEST(SQLGenerator, WithoutKeysEveryNonBlobColumnIsCompared) {
    FakeService s;
    s.PutBoth(s.Id, 7);
    s.PutBoth(s.Name, 1);
    // With no key fields the condition falls back to the data fields, joined by AND and compared
    // with their old values.
    s.Keys.KeyFieldDescs.clear();
    s.Keys.DataFieldDescs = {s.Id, s.Name};
    TDASQLGenerator g(&s);
    EXPECT_EQ(g.GenerateSQL(stDelete, false, nullptr), u"DELETE FROM EMP\r\nWHERE\r\n  ID = :Old_ID AND NAME = :Old_NAME");
    // With both lists empty no condition can be formed. The generator raises an error instead of
    // returning a DELETE for the whole table, and puts the dataset's name in front of the message.
    s.Keys.DataFieldDescs.clear();
    try {
        g.GenerateSQL(stDelete, false, nullptr);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"QEMP: Key fields not found");
    }
}

TEST(SQLGenerator, LongParameterNamesUseTheFieldNumber) {
    FakeService s;
    s.PutBoth(s.Long, 5);
    s.Keys.KeyFieldDescs = {s.Long};
    ShortNamesGenerator g(&s);
    TParams params;
    g.GenerateSQL(stDelete, false, &params);
    // The 31-character name is replaced by the prefix and the field number, 3. The plain generator
    // below keeps the full name, and its run replaces the content of the same list.
    EXPECT_EQ(ParamNames(params), (std::vector<String>{u"Old_3"}));
    TDASQLGenerator plain(&s);
    plain.GenerateSQL(stDelete, false, &params);
    EXPECT_EQ(ParamNames(params), (std::vector<String>{u"Old_A_VERY_LONG_COLUMN_NAME_27C"}));
}

TEST(SQLGenerator, RefreshStatements) {
    FakeService s;
    s.PutBoth(s.Id, 7);
    s.Keys.DataFieldDescs = {s.Id, s.Name};
    TDASQLGenerator g(&s);
    EXPECT_EQ(g.GenerateSQL(stRefresh, false, nullptr),
              u"SELECT ID AS _0, NAME AS _1 FROM EMP E\r\nWHERE\r\n  ID = :ID");
    // An alias is an underscore and the position in the data field list, so _1 leads back to NAME.
    // Anything not of that form gives -1.
    EXPECT_EQ(g.FieldIndexFromAlias(u"_1"), 1);
    EXPECT_EQ(g.FieldIndexFromAlias(u"_"), -1);
    EXPECT_EQ(g.FieldIndexFromAlias(u"_x1"), -1);
    EXPECT_EQ(g.FieldIndexFromAlias(u"1"), -1);

    // The quick refresh keeps the dataset's own condition, puts it in parentheses and adds the key
    // with its old value. The check for deleted rows reads just the key, sorted by it.
    EXPECT_EQ(g.GenerateSQL(stRefreshQuick, false, nullptr),
              u"SELECT E.ID, E.NAME FROM EMP E WHERE (E.ID > 0) AND E.ID = :Old_ID");
    EXPECT_EQ(g.GenerateSQL(stRefreshCheckDeleted, false, nullptr),
              u"SELECT E.ID FROM EMP E WHERE E.ID > 0 ORDER BY E.ID");

    // A full refresh re-reads through the dataset's own text, naming columns by alias.
    s.Full = true;
    // The condition E.ID > 0 is absent here, so the text was built from BaseSQL.
    EXPECT_EQ(g.GenerateSQL(stRefresh, false, nullptr), u"SELECT E.ID, E.NAME FROM EMP E\rWHERE \r\n  E.ID = :ID");
}

TEST(SQLGenerator, ErrorsLeaveTheParameterListUsable) {
    FakeService s;
    TDASQLGenerator g(&s);
    TParams params;
    EXPECT_THROW(g.GenerateSQL(stQuery, false, &params), EDatabaseError);
    // The exception must not leave the list inside an open update, or later changes to it would
    // stay held back.
    EXPECT_EQ(params.UpdateCount(), 0);
    EXPECT_THROW(g.GenerateSQL(stCustom, false, &params), EDatabaseError);
    EXPECT_EQ(params.UpdateCount(), 0);
}

TEST(SQLGenerator, TableNameRequiredAndTableSQL) {
    FakeService s;
    TDASQLGenerator g(&s);
    TCRTablesInfo tables;
    TCRTableInfo* unnamed = tables.Add();
    TParams params;
    try {
        // The table is passed in directly, so the error concerns this unnamed entry and not the
        // host's EMP.
        g.GenerateSQLforUpdTable(unnamed, s.Keys, stInsert, false, &params);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"QEMP: TableInfo name must be provided");
    }
    EXPECT_EQ(g.GenerateSQL(stLock, false, nullptr), u"");
    // Blanks around the order fields are trimmed; a list of blanks alone gives no ORDER BY.
    EXPECT_EQ(g.GenerateTableSQL(u"EMP", u"  A, B  "), u"SELECT * FROM EMP\rORDER BY A, B\r");
    EXPECT_EQ(g.GenerateTableSQL(u"EMP", u" "), u"SELECT * FROM EMP\r");
    EXPECT_EQ(g.GenerateSelectValues(u"1, 2"), u"SELECT 1, 2");
}
