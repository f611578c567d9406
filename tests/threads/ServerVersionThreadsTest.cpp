// Direct connections reading text LOBs on several threads at once: the client asks each
// server its version first, and where that query fails each connection reads the error of its
// own server, never another's.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/threads/ThreadsSupport.h"

#include <string>
#include <vector>

namespace {

constexpr int AskingThreads = 4;
constexpr int AskingRounds = 200;

// The two servers and how each refuses the version query.
struct TRefusingServer {
    int code;
    const char16_t* text;
};
constexpr TRefusingServer RefusingServers[] = {
    {942, u"ORA-00942: table or view does not exist"},
    {1031, u"ORA-01031: insufficient privileges"},
};

// The table of one text LOB the threads read.
void CreateNotes(OraEngine& engine) {
    engine.CreateTable("SCOTT", TableDef{"NOTES", {{"BODY", OraType::Clob}}});
    OraTableWriter(engine, "SCOTT", "NOTES").Append({OraValue::Lob(OraType::Clob, "note")});
}

}  // namespace

class ServerVersionThreadsTest : public OraDirectTest {};

TEST_F(ServerVersionThreadsTest, ConnectionsFailingTheVersionQueryAtOnceReadTheirOwnErrors) {
    CreateNotes(*engine);
    // The fixture's server refuses with the first error, a second server with the other; that
    // one has an engine of its own, as every stand-in has.
    OraServerOptions first;
    first.versionQueryError = RefusingServers[0].code;
    StartListener(first);
    OraServerOptions second;
    second.versionQueryError = RefusingServers[1].code;
    OraEngine secondEngine;
    secondEngine.CreateSchema("SCOTT", "tiger");
    CreateNotes(secondEngine);
    OraListener secondServer(secondEngine, second);
    secondServer.Start();
    // Threads alternate between the servers, each on a connection of its own.
    std::vector<TOCIConnection*> connections;
    for (int t = 0; t < AskingThreads; ++t) {
        TOCIConnection* c = NewConnection();
        if (t % 2 == 1) c->SetServer(Utf8ToString("127.0.0.1:" + std::to_string(secondServer.Port()) + ":ORCL"));
        c->Connect(String());
        connections.push_back(c);
    }

    const std::vector<std::string> reports = RunTogether(AskingThreads, [&](int thread) -> std::string {
        const TRefusingServer& expected = RefusingServers[std::size_t(thread) % std::size(RefusingServers)];
        for (int round = 0; round < AskingRounds; ++round) {
            const std::unique_ptr<TOCIRecordSet, TFreeDeleter> notes(new TOCIRecordSet());
            notes->SetConnection(connections[std::size_t(thread)]);
            notes->SetSQL(u"SELECT BODY FROM NOTES");
            try {
                notes->Open();
                notes->SetToEnd();
                return "round " + std::to_string(round) + ": the text was read";
            } catch (const EOraError& e) {
                // The LOB call carries the version query's failure in its own text.
                if (e.Message().find(expected.text) == String::npos)
                    return "round " + std::to_string(round) + ": '" + StringToUtf8(e.Message()) + "' for '" +
                           StringToUtf8(expected.text) + "'";
            }
        }
        return std::string();
    });
    EXPECT_EQ(Failures(reports), "");
    for (TOCIConnection* c : connections) c->Disconnect();
    engine->DropTable("SCOTT", "NOTES");
}
