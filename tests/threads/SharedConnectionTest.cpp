// One thread-safe connection shared by several threads, each with its own record set: every
// client call of a command, a record set or a LOB on the connection is serialized, so the
// answers are right and no call meets another one on the wire.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/threads/ThreadsSupport.h"
#include "tests/support/HeldRows.h"

#include <memory>
#include <string>

namespace {

using TRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr int SharingThreads = 4;
constexpr int SharingRounds = 50;

// Each round binds its own values and checks the row against them.
std::string QueryRounds(TOCIConnection* Connection, int Thread) {
    TRecordSetPtr rs(new TOCIRecordSet());
    rs->SetConnection(Connection);
    rs->SetSQL(u"SELECT :A + 1, 'w' || :B FROM DUAL");
    TOCICommand* command = rs->OraCommand();
    command->FindParam(u"A")->SetDataType(dcInt32);
    command->FindParam(u"B")->SetDataType(dcAnsiString);
    command->FindParam(u"B")->SetSize(40);
    for (int round = 0; round < SharingRounds; ++round) {
        const int a = Thread * 1000 + round;
        const std::string b = "t" + std::to_string(Thread) + "r" + std::to_string(round);
        command->FindParam(u"A")->SetValue(Variant(a));
        command->FindParam(u"B")->SetItemAsAnsiString(1, AnsiString(b));
        rs->Open();
        void* buf = nullptr;
        rs->AllocRecBuf(buf);
        auto release = Finally([&] { rs->FreeRecBuf(buf); });
        rs->SetToBegin();
        rs->GetNextRecord(buf);
        if (rs->Eof()) return "round " + std::to_string(round) + ": no row";
        Variant sum;
        Variant text;
        rs->GetFieldAsVariant(1, buf, sum);
        rs->GetFieldAsVariant(2, buf, text);
        if (sum.AsInteger() != a + 1)
            return "round " + std::to_string(round) + ": " + StringToUtf8(sum.AsString()) + " for " +
                   std::to_string(a + 1);
        if (text.AsString() != Utf8ToString("w" + b))
            return "round " + std::to_string(round) + ": '" + StringToUtf8(text.AsString()) + "' for 'w" + b + "'";
        rs->Close();
    }
    return std::string();
}

}  // namespace

class SharedConnectionTest : public OraDirectTest {};

TEST_F(SharedConnectionTest, FourRecordSetsOnOneThreadSafeConnectionGetTheirOwnRows) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prThreadSafety, true);
    c->Connect(String());
    const std::vector<std::string> reports =
        RunTogether(SharingThreads, [&](int thread) { return QueryRounds(c, thread); });
    EXPECT_EQ(Failures(reports), "");
}

namespace {

constexpr int RefCursorSharingRounds = 20;

// Each round runs a block that opens a REF CURSOR, reads its rows and frees the record set:
// the statements that take up the cursor and those that go share the connection's client
// state with the other threads' statements.
std::string RefCursorRounds(TOCIConnection* Connection, const std::vector<String>& Expected) {
    for (int round = 0; round < RefCursorSharingRounds; ++round) {
        TRecordSetPtr rs(new TOCIRecordSet());
        rs->SetConnection(Connection);
        rs->SetSQL(u"begin open :c for SELECT DEPTNO FROM DEPT ORDER BY DEPTNO; end;");
        TOraParamDesc* cursor = rs->OraCommand()->FindParam(u"c");
        if (!cursor) return "no cursor parameter";
        cursor->SetParamType(pdOutput);
        cursor->SetDataType(dcCursor);
        rs->Open();
        const std::vector<String> rows = QvHeldColumn(rs.get(), 1, [](const Variant& v) { return v.AsString(); });
        if (rows != Expected) return "round " + std::to_string(round) + ": " + std::to_string(rows.size()) + " rows";
        rs->Close();
    }
    return std::string();
}

}  // namespace

TEST_F(SharedConnectionTest, FourThreadsTakeUpAndFreeRefCursorsOnOneThreadSafeConnection) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prThreadSafety, true);
    c->Connect(String());
    const std::vector<String> expected = QueryTexts(c, u"SELECT DEPTNO FROM DEPT ORDER BY DEPTNO");
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> reports =
        RunTogether(SharingThreads, [&](int) { return RefCursorRounds(c, expected); });
    EXPECT_EQ(Failures(reports), "");
}
