// One thread-safe connection shared by several threads, each with its own record set: every
// client call of a command, a record set or a LOB on the connection is serialized, so the
// answers are right and no call meets another one on the wire.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/threads/ThreadsSupport.h"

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
