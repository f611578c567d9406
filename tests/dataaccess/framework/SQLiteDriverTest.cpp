// The SQLite test driver itself, so that the suites built on it stand on firm ground: switches,
// commands with named parameters, row counts and insert ids, record sets, metadata, locks and
// the implicit transaction of AutoCommit off.
#include "tests/support/DAComponentFixture.h"
#include "tests/support/SQLiteDriver.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

namespace {

// Driver objects are released through TFreeDeleter instead of the default delete. Locals go in
// reverse order of declaration, so the tests declare a connection before the commands and record
// sets that point to it.
template <typename T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

class SQLiteDriver : public ::testing::Test {
protected:
    // The component connection is made just to read its Server() value, which becomes Path for the
    // driver classes and the TSQLiteServer switches. ID is an INTEGER PRIMARY KEY, which SQLite
    // fills by itself when an insert leaves it out, so the first rows of the empty table get 1, 2,
    // 3.
    void SetUp() override {
        F = MakeSQLiteFixture();
        TComponent owner(nullptr);
        Path = F->CreateConnection(&owner)->Server();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMOUNT REAL)");
    }
    // Each call opens a separate session on Path with AutoCommit on. An error from the driver's
    // Connect passes through to the caller, which ServerSwitches relies on, and the owner releases
    // the unconnected object.
    TOwned<TSQLiteConnection> Connect() {
        TOwned<TSQLiteConnection> connection(new TSQLiteConnection);
        connection->SetServer(Path);
        connection->SetProp(prAutoCommit, Variant(true));
        connection->Connect(String());
        return connection;
    }
    // The command is returned unexecuted, so the caller can set its parameters first. It works on
    // a plain pointer, so the connection must outlive it.
    TOwned<TSQLiteCommand> Command(TSQLiteConnection* Connection, const String& SQL) {
        TOwned<TSQLiteCommand> command(new TSQLiteCommand);
        command->SetConnection(Connection);
        command->SetSQL(SQL);
        return command;
    }
    // Every row of the open record set, its fields as text ("<null>" for null).
    static std::vector<String> Rows(TSQLiteRecordSet& RecordSet) {
        std::vector<String> rows;
        void* buf = nullptr;
        RecordSet.AllocRecBuf(buf);
        // The guard frees the record buffer on every way out, also when a fetch or a conversion
        // throws.
        auto release = Finally([&] { RecordSet.FreeRecBuf(buf); });
        RecordSet.SetToBegin();
        // SetToBegin is followed by a step before the first Eof check, so an empty result ends the
        // loop at once. The steps pass null because GetRecord reads the row into buf separately.
        for (RecordSet.GetNextRecord(nullptr); !RecordSet.Eof(); RecordSet.GetNextRecord(nullptr)) {
            RecordSet.GetRecord(buf);
            String row;
            // GetFieldAsVariant takes field numbers counted from 1, while Fields().Items counts
            // from 0. A row of 1, 'uno' and 1.5 becomes "1|uno|1.5".
            for (Integer i = 1; i <= RecordSet.FieldCount(); ++i) {
                Variant value;
                RecordSet.GetFieldAsVariant(static_cast<Word>(i), buf, value);
                row += (i > 1 ? u"|" : u"") + (VarIsNull(value) ? String(u"<null>") : value.AsString());
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<TDAComponentFixture> F;
    String Path;
};

TEST_F(SQLiteDriver, NamedParametersRowCountsAndInsertIds) {
    auto connection = Connect();
    auto insert = Command(connection.get(), u"INSERT INTO T (NAME, AMOUNT) VALUES (:NAME, :AMOUNT)");
    ASSERT_EQ(insert->GetParamCount(), 2);
    // The command gives back the text with its parameter names as they were written, whatever form
    // it sends to SQLite.
    EXPECT_EQ(insert->SQL(), u"INSERT INTO T (NAME, AMOUNT) VALUES (:NAME, :AMOUNT)");
    for (Integer i = 1; i <= 3; ++i) {
        insert->FindParam(u"NAME")->SetValue(String(u"n") + IntToStr(i));
        insert->FindParam(u"AMOUNT")->SetValue(Variant(i * 1.5));
        insert->Execute(1);
    }
    Variant value;
    connection->GetProp(prLastInsertId, value);
    // Three inserts without an ID into an empty table get the IDs 1, 2 and 3, so the last one is
    // 3.
    EXPECT_EQ(value.AsInt64(), 3);

    auto update = Command(connection.get(), u"UPDATE T SET AMOUNT = 0 WHERE ID >= :FROM_ID");
    update->FindParam(u"FROM_ID")->SetValue(Variant(2));
    update->Execute(1);
    update->GetProp(prHasRowsAffected, value);
    EXPECT_TRUE(value.AsBoolean());
    update->GetProp(prRowsProcessed, value);
    // FROM_ID is 2, so the rows with ID 2 and 3 match and two rows are reported.
    EXPECT_EQ(value.AsInteger(), 2);
    // A null parameter binds NULL.
    insert->FindParam(u"NAME")->SetNull(true);
    // AMOUNT still holds 4.5 from the last turn of the loop; just NAME was changed to null.
    insert->Execute(1);
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T WHERE NAME IS NULL").AsInteger(), 1);
    // Three inserts, the update and the insert with the null name make 5. The statements sent
    // through the fixture's ExecRaw and QueryRaw do not add to this count.
    EXPECT_EQ(TSQLiteServer::StatementCount(Path), 5);
}

TEST_F(SQLiteDriver, RecordSetFetchesInBlocks) {
    F->ExecRaw(u"INSERT INTO T VALUES (1, 'uno', 1.5); INSERT INTO T VALUES (2, NULL, 2.5);"
               u"INSERT INTO T VALUES (3, 'tres', NULL)");
    auto connection = Connect();
    TOwned<TSQLiteRecordSet> rs(new TSQLiteRecordSet);
    rs->SetConnection(connection.get());
    rs->SetSQL(u"SELECT ID, NAME, AMOUNT FROM T WHERE ID >= :LOW ORDER BY ID");
    rs->GetCommand()->FindParam(u"LOW")->SetValue(Variant(1));
    // Three rows in blocks of two need a second fetch, so the test crosses a block border and sees
    // both cursor states.
    rs->SetProp(prFetchRows, Variant(2));
    rs->Open();
    ASSERT_EQ(rs->FieldCount(), 3);
    EXPECT_EQ(rs->Fields().Items(0)->Name(), u"ID");
    EXPECT_EQ(rs->Fields().Items(1)->DataType(), dcWideString);
    // The length comes from the declared type VARCHAR(20), not from the stored values, of which
    // the longest has four characters.
    EXPECT_EQ(rs->Fields().Items(1)->Length(), 20);
    EXPECT_EQ(rs->Fields().Items(2)->DataType(), dcFloat);
    // Opening has read the first block at most, so the statement still has rows to give. Reading
    // to the end below turns the state to csFetched.
    EXPECT_EQ(rs->GetCommand()->GetCursorState(), csFetching);
    EXPECT_EQ(Rows(*rs), (std::vector<String>{u"1|uno|1.5", u"2|<null>|2.5", u"3|tres|<null>"}));
    EXPECT_EQ(rs->GetCommand()->GetCursorState(), csFetched);
    rs->Close();

    // Opened again with another parameter value.
    rs->GetCommand()->FindParam(u"LOW")->SetValue(Variant(3));
    rs->Open();
    EXPECT_EQ(Rows(*rs), (std::vector<String>{u"3|tres|<null>"}));
}

TEST_F(SQLiteDriver, MetadataKinds) {
    F->ExecRaw(u"CREATE INDEX T_NAME ON T (NAME DESC, AMOUNT); CREATE VIEW V AS SELECT ID FROM T");
    auto connection = Connect();
    TOwned<TSQLiteMetaData> metadata(new TSQLiteMetaData);
    TStringList restrictions;

    // Collects one column of a metadata result as text. The field is looked up by name, so the
    // checks do not depend on the order of the columns. Each result is read in full before the
    // next GetMetaData call on the same object.
    auto column = [](TData* data, const String& name) {
        std::vector<String> values;
        void* buf = nullptr;
        data->AllocRecBuf(buf);
        auto release = Finally([&] { data->FreeRecBuf(buf); });
        TFieldDesc* field = data->FieldByName(name);
        data->SetToBegin();
        for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) {
            data->GetRecord(buf);
            Variant value;
            data->GetFieldAsVariant(field->FieldNo(), buf, value);
            values.push_back(VarIsNull(value) ? String(u"<null>") : value.AsString());
        }
        return values;
    };

    // The kind is found despite the spaces and the capital letter. The restriction list is still
    // empty, so both the table and the view are listed.
    TData* tables = metadata->GetMetaData(connection.get(), nullptr, u" Tables ", &restrictions);
    EXPECT_EQ(column(tables, u"TABLE_NAME"), (std::vector<String>{u"T", u"V"}));
    EXPECT_EQ(column(tables, u"TABLE_TYPE"), (std::vector<String>{u"TABLE", u"VIEW"}));

    // The restriction stays in the list for the index columns query as well.
    restrictions.Add(u"TABLE_NAME=T");
    TData* columns = metadata->GetMetaData(connection.get(), nullptr, u"columns", &restrictions);
    EXPECT_EQ(column(columns, u"COLUMN_NAME"), (std::vector<String>{u"ID", u"NAME", u"AMOUNT"}));
    EXPECT_EQ(column(columns, u"POSITION"), (std::vector<String>{u"1", u"2", u"3"}));
    EXPECT_EQ(column(columns, u"DATA_TYPE"), (std::vector<String>{u"INTEGER", u"VARCHAR(20)", u"REAL"}));

    TData* indexColumns = metadata->GetMetaData(connection.get(), nullptr, u"indexcolumns", &restrictions);
    EXPECT_EQ(column(indexColumns, u"COLUMN_NAME"), (std::vector<String>{u"NAME", u"AMOUNT"}));
    // The index declares DESC for NAME and no direction for AMOUNT, which counts as ascending.
    EXPECT_EQ(column(indexColumns, u"SORT_ORDER"), (std::vector<String>{u"DESC", u"ASC"}));
    EXPECT_EQ(column(indexColumns, u"COLUMN_POSITION"), (std::vector<String>{u"1", u"2"}));

    // SQLite has no stored procedures, yet the result must still describe its four fields, so that
    // callers can look them up and read zero rows.
    TData* procedures = metadata->GetMetaData(connection.get(), nullptr, u"procedures", nullptr);
    EXPECT_EQ(procedures->FieldCount(), 4);
    EXPECT_TRUE(column(procedures, u"PROCEDURE_NAME").empty());

    TData* databases = metadata->GetMetaData(connection.get(), nullptr, u"Databases", nullptr);
    // SQLite names the primary database of a session "main".
    EXPECT_EQ(column(databases, u"DATABASE_NAME"), (std::vector<String>{u"main"}));
}

TEST_F(SQLiteDriver, LocksAreDriverErrorsAndAutoCommitOffOpensATransaction) {
    auto writer = Connect();
    auto other = Connect();
    writer->SetProp(prAutoCommit, Variant(false));
    // With AutoCommit off this insert opens the transaction itself and leaves it open, so the
    // fixture's own query does not see the row and the write lock stays held.
    Command(writer.get(), u"INSERT INTO T (NAME) VALUES ('a')")->Execute(1);
    EXPECT_TRUE(writer->InServerTransaction());
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 0);
    try {
        Command(other.get(), u"INSERT INTO T (NAME) VALUES ('b')")->Execute(1);
        ADD_FAILURE() << "the lock was not reported";
    } catch (const ESQLiteError& e) {
        // SQLite keeps the primary result code in the low byte and details above it: an extended
        // code of 261 is 0x105, and masked it gives 5.
        EXPECT_EQ(e.ErrorCode() & 0xFF, 5);  // busy
        EXPECT_FALSE(e.IsFatalError());
    }
    writer->ExecSQL(u"COMMIT");
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 1);

    // Unique keys are key violations.
    try {
        // The committed row was the first in the table and got ID 1, so this insert repeats its
        // key.
        Command(other.get(), u"INSERT INTO T (ID) VALUES (1)")->Execute(1);
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const ESQLiteError& e) {
        EXPECT_TRUE(e.IsKeyViolation());
    }
}

TEST_F(SQLiteDriver, ServerSwitches) {
    auto connection = Connect();
    // The switch hits a session that is already open. The next statement on it reports the loss,
    // and CheckIsValid then answers false instead of throwing.
    TSQLiteServer::BreakSessions(Path);
    try {
        connection->ExecSQL(u"SELECT 1");
        ADD_FAILURE() << "broken session answered";
    } catch (const ESQLiteError& e) {
        EXPECT_TRUE(e.IsFatalError());
        EXPECT_EQ(e.ErrorCode(), sqeSessionLost);
        EXPECT_EQ(e.Message(), u"Connection to the server was lost");
    }
    EXPECT_FALSE(connection->CheckIsValid());

    // Each refused connect uses up one of the two, so the third call gets through.
    TSQLiteServer::RefuseConnects(Path, 2);
    for (Integer i = 0; i < 2; ++i) EXPECT_THROW(Connect(), ESQLiteError);
    EXPECT_NO_THROW(Connect());
    TSQLiteServer::Stop(Path);
    EXPECT_THROW(Connect(), ESQLiteError);
    TSQLiteServer::Start(Path);
    TSQLiteServer::RejectPassword(Path, u"bad");
    TOwned<TSQLiteConnection> rejected(new TSQLiteConnection);
    rejected->SetServer(Path);
    rejected->SetPassword(u"bad");
    EXPECT_THROW(rejected->Connect(String()), ESQLiteError);
    // The six attempts are the first connect, two refused, one accepted, one while stopped and one
    // with the rejected password. The first and the fourth succeeded, which gives the 2 below.
    EXPECT_EQ(TSQLiteServer::ConnectAttemptCount(Path), 6);
    EXPECT_EQ(TSQLiteServer::ConnectCount(Path), 2);

    // Unknown property codes fail with their number.
    try {
        connection->SetProp(777, Variant(1));
        ADD_FAILURE() << "code accepted";
    } catch (const EAssertionFailed& e) {
        // The first five characters are compared, which covers the code and the opening bracket
        // and leaves the rest of the text free.
        EXPECT_EQ(e.Message().substr(0, 5), u"777 (");
    }
}

}  // namespace
