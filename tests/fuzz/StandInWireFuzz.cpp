// The stand-in server's readers of what a client sends on one connection
// (OraServerFuzzInput): TNS packets from CONNECT on, the two-task messages, logon, cursor
// calls, binds, fetches and describes, against a small schema with SCOTT's EMP table.
//
// Seeds are whole sessions as the scripted client writes them (byte for byte what the
// direct client writes), recorded on the server's side of a loopback connection to a
// connection served with the same schema and session key, so that they replay in full.
#include "tests/fuzz/FuzzSupport.h"

#include "tests/platform/net/LoopbackListener.h"
#include "tests/testserver/TtcScriptClient.h"
#include "testserver/OraListener.h"
#include "testserver/OraServerConnection.h"

#include <functional>
#include <thread>

namespace {

// The server's side of a socket, keeping every byte it receives.
class TRecordingChannel : public OraSocketChannel {
public:
    using OraSocketChannel::OraSocketChannel;
    size_t Receive(Byte* buffer, size_t count) override {
        const size_t n = OraSocketChannel::Receive(buffer, count);
        Received.insert(Received.end(), buffer, buffer + n);
        return n;
    }
    std::vector<Byte> Received;
};

// The schema and session key the fuzz entry serves.
struct TSeedServer {
    OraEngine engine;
    std::unique_ptr<OraListener> host;  // never started: it only serves as the connection's host

    TSeedServer() {
        engine.CreateSchema("SCOTT", "TIGER");
        TableDef emp{"EMP", {{"EMPNO", OraType::Number, 4, 0}, {"ENAME", OraType::Varchar2, 10}}};
        engine.CreateTable("SCOTT", emp);
        OraTableWriter writer(engine, "SCOTT", "EMP");
        writer.Append({OraValue::Integer(7369), OraValue::String("SMITH")});
        writer.Append({OraValue::Integer(7499), OraValue::String("ALLEN")});
        OraServerOptions options;
        options.fixedSessionKey = {1, 2, 3, 4, 5, 6, 7, 8};
        host = std::make_unique<OraListener>(engine, options);
    }

    // What the client sent while script ran against one served connection.
    std::vector<Byte> Record(const std::function<void(TtcScriptClient&, int port)>& script) {
        loopback::Listener listener;
        std::vector<Byte> received;
        std::thread server([&] {
            loopback::Peer peer = listener.Accept();
            if (!peer.Valid()) return;
            TRecordingChannel channel(peer.Handle());
            OraServerConnection connection(*host, channel, 1);
            connection.Run();
            received = std::move(channel.Received);
        });
        try {
            TtcScriptClient client;
            script(client, listener.Port());
            client.Disconnect();
        } catch (...) {
            server.join();
            throw;
        }
        server.join();
        return received;
    }
};

void Check(const TtcStatus& status, const char* what) {
    if (status.code != 0) FuzzFail(std::string(what) + ": " + status.text);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) { OraServerFuzzInput(data, size); }

std::vector<FuzzInput> FuzzSeeds() {
    TSeedServer server;
    std::vector<FuzzInput> seeds;
    auto record = [&](const std::function<void(TtcScriptClient&, int)>& script) {
        seeds.push_back(server.Record(script));
    };
    // A query fetched, described and closed; commit and logoff.
    record([](TtcScriptClient& client, int port) {
        client.Open(port, "scott", "tiger");
        const Cardinal cursor = client.OpenCursor();
        Check(client.Execute(cursor, "SELECT EMPNO, ENAME FROM EMP WHERE EMPNO > :1", {TtcBind::Number(7000)}),
              "query");
        std::vector<TtcRow> rows;
        client.Fetch(cursor, {TtcDefine{2, 22}, TtcDefine{1, 10}}, 10, rows);
        std::vector<TtcColumn> columns;
        Check(client.Describe(cursor, "", columns), "describe");
        Check(client.CloseCursor(cursor), "close");
        Check(client.SimpleCall(14), "commit");
        Check(client.SimpleCall(9), "logoff");
    });
    // Changes with bind rows, a PL/SQL block with out-binds, a rollback.
    record([](TtcScriptClient& client, int port) {
        client.Open(port, "scott", "tiger");
        const Cardinal cursor = client.OpenCursor();
        Check(client.ExecuteRows(cursor, "INSERT INTO EMP (EMPNO, ENAME) VALUES (:1, :2)",
                                 {{TtcBind::Number(1), TtcBind::Text("UNO")}, {TtcBind::Number(2), TtcBind::Null()}}),
              "insert");
        std::vector<TtcValue> out;
        Check(client.RunOutBlock(cursor, "BEGIN :1 := 'A'; :2 := 'B'; END;", 2, out), "block");
        Check(client.SimpleCall(15), "rollback");
    });
    // A describe by text, a statement the server refuses, an update by bind; then a refused
    // logon.
    record([](TtcScriptClient& client, int port) {
        client.Open(port, "scott", "tiger");
        const Cardinal cursor = client.OpenCursor();
        std::vector<TtcColumn> columns;
        Check(client.Describe(0, "SELECT * FROM EMP", columns), "describe");
        (void)client.Execute(cursor, "SELECT NOPE FROM NOWHERE");
        Check(client.Execute(cursor, "UPDATE EMP SET ENAME = :1 WHERE EMPNO = 7369", {TtcBind::Text("SMYTHE")}),
              "update");
    });
    record([](TtcScriptClient& client, int port) {
        client.Connect(port);
        client.Negotiate();
        (void)client.Logon("scott", "wrong");
    });
    return seeds;
}
