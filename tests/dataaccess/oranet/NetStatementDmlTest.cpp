// Direct DML through the function table against the stand-in: row counts of array inserts,
// updates and deletes, commit and rollback seen from a second session's row lock, commit on
// success, and the last row's ROWID in both text forms.
#include "StatementSupport.h"

#include "dataaccess/oranet/NetLob.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

class DmlTest : public StatementTest {
protected:
    // Runs a statement without binds; answers its status.
    static sword Run(TDirectSession& s, const std::string& sql, ub4* rowCount = nullptr) {
        TDirectStmt st(s);
        sword status = st.Prepare(sql);
        if (status == 0)
            status = st.Execute(1);
        if (rowCount)
            *rowCount = st.Attr(9);
        return status;
    }
    // A table of three rows, then insert runs the insert of one more with the given ID.
    static void InsertAfterThreeRows(TDirectSession& s, TDirectStmt& insert, const std::string& table, int id) {
        ASSERT_EQ(Run(s, "CREATE TABLE " + table + " (ID NUMBER(6))"), 0) << StringToAnsi(s.Message());
        for (int k = 1; k <= 3; ++k)
            ASSERT_EQ(Run(s, "INSERT INTO " + table + " VALUES (" + std::to_string(k) + ")"), 0);
        ASSERT_EQ(insert.Prepare("INSERT INTO " + table + " VALUES (" + std::to_string(id) + ")"), 0);
        ASSERT_EQ(insert.Execute(1), 0) << StringToAnsi(s.Message());
    }
    // A ROWID descriptor holding the statement's last ROWID; the caller frees it.
    static void* LastRowid(TDirectSession& s, TDirectStmt& st) {
        void* rowid = nullptr;
        EXPECT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &rowid, 54, 0, nullptr), 0);
        EXPECT_EQ(OCIAttrGet1(st.Handle, 4, rowid, nullptr, 19, s.Error), 0);
        return rowid;
    }
    static Integer Count(TDirectSession& s, const std::string& sql) {
        TDirectStmt st(s);
        Integer n = -1;
        EXPECT_EQ(st.Prepare(sql), 0);
        EXPECT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
        st.Define(1, &n, 4, 3);
        const sword status = st.Fetch(1);
        EXPECT_TRUE(status == 0 || status == 100) << StringToAnsi(s.Message());
        return n;
    }
};

TEST_F(DmlTest, RowCountsOfArrayInsertUpdateAndDelete) {
    TDirectSession s;
    Open(s);
    ASSERT_EQ(Run(s, "CREATE TABLE DML_COUNTS (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(20))"), 0)
        << StringToAnsi(s.Message());
    TDirectStmt insert(s);
    ASSERT_EQ(insert.Prepare("INSERT INTO DML_COUNTS (ID, NAME) VALUES (:ID, :NAME)"), 0);
    EXPECT_EQ(insert.Attr(24), 4u);
    Integer ids[5] = {1, 2, 3, 4, 5};
    char names[5][21] = {"uno", "dos", "tres", "", "cinco"};
    SmallInt indicators[5] = {0, 0, 0, -1, 0};
    ASSERT_EQ(insert.BindPos(1, ids, 4, 3), 0);
    ASSERT_EQ(insert.BindPos(2, names, 21, 5, indicators), 0);
    ASSERT_EQ(insert.Execute(5), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(insert.Attr(9), 5u);
    EXPECT_EQ(insert.Attr(10), 3u);  // INSERT
    EXPECT_EQ(Count(s, "SELECT COUNT(*) FROM DML_COUNTS WHERE NAME IS NULL"), 1);

    struct Case {
        const char* sql;
        ub4 rows;
        ub4 function;
    };
    const Case cases[] = {{"UPDATE DML_COUNTS SET NAME = 'x' WHERE ID <= 3", 3, 5},
                          {"UPDATE DML_COUNTS SET NAME = 'y' WHERE ID > 100", 0, 5},
                          {"DELETE FROM DML_COUNTS WHERE ID IN (2, 4)", 2, 9}};
    for (const Case& c : cases) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(c.sql), 0);
        ASSERT_EQ(st.Execute(1), 0) << c.sql << StringToAnsi(s.Message());
        EXPECT_EQ(st.Attr(9), c.rows) << c.sql;
        EXPECT_EQ(st.Attr(10), c.function) << c.sql;
    }
    EXPECT_EQ(Count(s, "SELECT COUNT(*) FROM DML_COUNTS"), 3);
    // A failing iteration stops the insert; the ones before it stay.
    Integer again[3] = {6, 1, 7};
    ASSERT_EQ(insert.BindPos(1, again, 4, 3), 0);
    EXPECT_EQ(insert.Execute(3), -1);
    EXPECT_EQ(s.Code(), 1);
    EXPECT_EQ(insert.Attr(9), 1u);
    EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), 0);
    EXPECT_EQ(s.End(), 0);
}

TEST_F(DmlTest, CommitAndRollbackSeenFromASecondSession) {
    TDirectSession a, b;
    Open(a);
    Open(b);
    ASSERT_EQ(Run(a, "CREATE TABLE DML_LOCKS (ID NUMBER(6), NAME VARCHAR2(20))"), 0) << StringToAnsi(a.Message());
    ASSERT_EQ(Run(a, "INSERT INTO DML_LOCKS VALUES (1, 'one')"), 0);
    ASSERT_EQ(OCITransCommit(a.Context, a.Error, 0), 0);
    const std::string lock = "SELECT NAME FROM DML_LOCKS WHERE ID = 1 FOR UPDATE NOWAIT";

    ub4 rows = 0;
    ASSERT_EQ(Run(a, "UPDATE DML_LOCKS SET NAME = 'uno' WHERE ID = 1", &rows), 0);
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(Run(b, lock), -1);
    EXPECT_EQ(b.Code(), 54);
    ASSERT_EQ(OCITransRollback(a.Context, a.Error, 0), 0);
    EXPECT_EQ(Run(b, lock), 0) << StringToAnsi(b.Message());
    ASSERT_EQ(OCITransRollback(b.Context, b.Error, 0), 0);
    EXPECT_EQ(Count(a, "SELECT COUNT(*) FROM DML_LOCKS WHERE NAME = 'one'"), 1);

    // Commit on success: the execute ends the transaction itself.
    TDirectStmt update(a);
    ASSERT_EQ(update.Prepare("UPDATE DML_LOCKS SET NAME = 'eins' WHERE ID = 1"), 0);
    ASSERT_EQ(update.Execute(1, 0x20), 0) << StringToAnsi(a.Message());
    EXPECT_EQ(Run(b, lock), 0) << StringToAnsi(b.Message());
    EXPECT_EQ(Count(b, "SELECT COUNT(*) FROM DML_LOCKS WHERE NAME = 'eins'"), 1);
    ASSERT_EQ(OCITransCommit(b.Context, b.Error, 0), 0);
}

TEST(NetRowid, TextForms) {
    struct Case {
        Cardinal object;
        Word file;
        Cardinal block;
        Word row;
        const char* text;
    };
    const Case cases[] = {
        {0, 3, 0x1A2B, 5, "00001A2B.0005.0003"},
        {0, 0xFFFF, 0xFFFFFFFF, 0xFFFF, "FFFFFFFF.FFFF.FFFF"},
        {1, 1, 0, 0, "AAAAABAABAAAAAAAAA"},
        {0xFFFFFFFF, 4, 66, 7, "D/////AAEAAAABCAAH"},
        {0x80000000, 0, 0, 0, "CAAAAAAAAAAAAAAAAA"},
    };
    for (const Case& c : cases) {
        TNetRowidDescriptor rowid;
        rowid.ObjectNumber = c.object;
        rowid.FileNumber = c.file;
        rowid.BlockNumber = c.block;
        rowid.RowNumber = c.row;
        EXPECT_EQ(rowid.ToString(), c.text);
    }
}

// A bind value the client cannot write (a buffer whose size fits no value of its type) fails
// the call that carries it and nothing more, wherever the client meets it: in the request's
// first packet, in a row of an array insert after packets of the request went out, or among
// the values a PL/SQL block asks for in the middle of its answer. The server stores none of
// the call's rows, and the session goes on with the work it had not committed.
TEST_F(DmlTest, ABindValueThatCannotBeWrittenFailsOnlyItsCall) {
    TDirectSession s, other;
    Open(s);
    Open(other);
    ASSERT_EQ(Run(s, "CREATE TABLE DML_VALUES (ID NUMBER(6))"), 0) << StringToAnsi(s.Message());
    // Far more rows than one packet holds.
    constexpr int rows = 4000;
    struct Case {
        const char* name;
        int badRow;  // the array row that cannot be written; -1: the block's value
    };
    const Case cases[] = {{"an array insert, its first row", 0},
                          {"an array insert, a late row", rows - 10},
                          {"a PL/SQL block's value", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(s, "INSERT INTO DML_VALUES VALUES (1)"), 0) << StringToAnsi(s.Message());
        TDirectStmt st(s);
        sword status = 0;
        if (c.badRow >= 0) {
            // NUMBER values of 1 to 99 as VARNUM: a length, the exponent, the digit pair.
            std::vector<std::array<Byte, 22>> values(rows);
            for (int k = 0; k < rows; ++k) values[std::size_t(k)] = {2, 0xC1, Byte(k % 99 + 2)};
            // A length longer than the buffer holds.
            values[std::size_t(c.badRow)][0] = 30;
            ASSERT_EQ(st.Prepare("INSERT INTO DML_VALUES (ID) VALUES (:1)"), 0);
            ASSERT_EQ(st.BindPos(1, values.data(), 22, 6), 0) << StringToAnsi(s.Message());
            status = st.Execute(rows);
        } else {
            Integer doubled = 0;
            Byte three[3] = {7, 0, 0};
            ASSERT_EQ(st.Prepare("begin :B := :A * 2; end;"), 0);
            ASSERT_EQ(st.BindName("B", &doubled, 4, 3), 0) << StringToAnsi(s.Message());
            ASSERT_EQ(st.BindName("A", three, 3, 3), 0) << StringToAnsi(s.Message());
            status = st.Execute(1);
        }
        EXPECT_EQ(status, -1);
        EXPECT_EQ(StringToAnsi(s.Message()).rfind("NET: a buffer of ", 0), 0u) << StringToAnsi(s.Message());
        // The uncommitted row is the session's only one, and the session commits it.
        EXPECT_EQ(Count(s, "SELECT COUNT(*) FROM DML_VALUES"), 1) << StringToAnsi(s.Message());
        EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
        EXPECT_EQ(Count(other, "SELECT COUNT(*) FROM DML_VALUES"), 1);
        ASSERT_EQ(Run(s, "DELETE FROM DML_VALUES"), 0) << StringToAnsi(s.Message());
        ASSERT_EQ(OCITransCommit(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
    }
    EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(other.End(), 0) << StringToAnsi(other.Message());
}

TEST_F(DmlTest, LastRowidThroughRowidToChar) {
    TDirectSession s;
    Open(s);
    TDirectStmt insert(s);
    InsertAfterThreeRows(s, insert, "DML_ROWIDS", 4);
    ASSERT_FALSE(HasFatalFailure());
    void* rowid = LastRowid(s, insert);
    char text[19] = {};
    ub2 length = sizeof text;
    ASSERT_EQ(OCIRowidToChar(rowid, reinterpret_cast<OraText*>(text), &length, s.Error), 0);
    EXPECT_EQ(length, 18);

    // The server shows the same text for that row.
    TDirectStmt query(s);
    ASSERT_EQ(query.Prepare("SELECT ROWID FROM DML_ROWIDS WHERE ID = 4"), 0);
    ASSERT_EQ(query.Execute(), 0) << StringToAnsi(s.Message());
    char shown[19] = {};
    query.Define(1, shown, sizeof shown, 5);
    EXPECT_EQ(query.Fetch(1), 100) << StringToAnsi(s.Message());
    EXPECT_STREQ(text, shown);

    // A buffer too small keeps its last byte for the zero.
    char small[8];
    std::memset(small, 'x', sizeof small);
    ub2 smallLength = sizeof small;
    ASSERT_EQ(OCIRowidToChar(rowid, reinterpret_cast<OraText*>(small), &smallLength, s.Error), 0);
    EXPECT_EQ(smallLength, 7);
    EXPECT_EQ(std::string(small), std::string(text, 7));

    // Both forms from status messages put in the server's place: the restricted one without
    // an object number, and an object number that needs all 32 bits.
    OraRowid restricted;
    restricted.file = 3;
    restricted.block = 0x1A2B;
    restricted.row = 5;
    const OraRowid wide = OraRowid::Of(0xFEDCBA98, 0x123456789A);
    for (const auto& [sent, expected] : {std::pair{restricted, std::string("00001A2B.0005.0003")},
                                         std::pair{wide, wide.ToText()}}) {
        OraTtcWriter w;
        WriteStatus(w, 0, 1, 2, {}, sent);
        ReplaceNextReply(w.Bytes());
        ASSERT_EQ(insert.Execute(1), 0) << StringToAnsi(s.Message());
        ASSERT_EQ(OCIAttrGet1(insert.Handle, 4, rowid, nullptr, 19, s.Error), 0);
        length = sizeof text;
        ASSERT_EQ(OCIRowidToChar(rowid, reinterpret_cast<OraText*>(text), &length, s.Error), 0);
        EXPECT_EQ(std::string(text, length), expected);
    }
    listener->SetFaults({});
    OCIDescriptorFree(rowid, 54);
}

// A ROWID column defined as ROWID (type 11) arrives as the 13-byte row address: object number,
// file, a zero byte, block and row, little-endian; the same row the last insert reported. A
// buffer too short takes what fits and the indicator says the value was cut.
TEST_F(DmlTest, RowidDefinedAsRowidType) {
    TDirectSession s;
    Open(s);
    TDirectStmt insert(s);
    InsertAfterThreeRows(s, insert, "DML_RAW_ROWIDS", 5);
    ASSERT_FALSE(HasFatalFailure());
    void* handle = LastRowid(s, insert);
    const auto* inserted = static_cast<TNetRowidDescriptor*>(handle);

    auto little = [](const Byte* at, int bytes) {
        UInt64 value = 0;
        for (int k = bytes - 1; k >= 0; --k) value = value << 8 | at[k];
        return value;
    };
    const struct {
        sb4 size;
        Word length;
        SmallInt indicator;
    } cases[] = {{13, 13, 0}, {20, 13, 0}, {6, 6, 1406}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TDirectStmt query(s);
        ASSERT_EQ(query.Prepare("SELECT ROWID FROM DML_RAW_ROWIDS WHERE ID = 5"), 0);
        ASSERT_EQ(query.Execute(), 0) << StringToAnsi(s.Message());
        TBytes out(std::size_t(c.size) + 1, 0xCC);
        SmallInt indicator = 7;
        Word length = 0;
        query.Define(1, out.data(), c.size, 11, &indicator, &length);
        const sword status = query.Fetch(1);
        EXPECT_TRUE(status == 100 || status == 1) << status << " " << StringToAnsi(s.Message());
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(indicator, c.indicator);
        EXPECT_EQ(out[std::size_t(c.size)], 0xCC);  // nothing past the buffer
        EXPECT_EQ(little(out.data(), 4), inserted->ObjectNumber);
        if (c.length < 13) continue;
        EXPECT_EQ(little(out.data() + 4, 2), inserted->FileNumber);
        EXPECT_EQ(out[6], 0);
        EXPECT_EQ(little(out.data() + 7, 4), inserted->BlockNumber);
        EXPECT_EQ(little(out.data() + 11, 2), inserted->RowNumber);
    }
    // A text that is no row address cannot be defined as one.
    TDirectStmt text(s);
    ASSERT_EQ(text.Prepare("SELECT 'not a rowid' FROM DUAL"), 0);
    ASSERT_EQ(text.Execute(), 0) << StringToAnsi(s.Message());
    Byte out[13] = {};
    text.Define(1, out, sizeof out, 11);
    EXPECT_EQ(text.Fetch(1), -1);
    EXPECT_NE(StringToAnsi(s.Message()).find("ORA-01410"), std::string::npos) << StringToAnsi(s.Message());
    OCIDescriptorFree(handle, 54);
}

}  // namespace
