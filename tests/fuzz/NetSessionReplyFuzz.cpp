// The direct client's reading of a server's replies through a whole session: the connect
// answer, the negotiation, both logon steps, the session's time-zone statement, a query's
// execute and fetches, and the logoff. The fuzzer's bytes are everything the server sends,
// packet headers included, replayed by a transport in memory whatever the client writes.
//
// Seeds are real sessions: what the stand-in sent to the direct client on a loopback
// connection, recorded by the hostile test server relaying between them.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oranet/NetDirect.h"
#include "dataaccess/oranet/NetSession.h"

#include "dataaccess/oracle/OraCall.h"
#include "testserver/OraListener.h"
#include "tests/support/HostileServer.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// A peer that answers with the given bytes, in order, and takes whatever is sent.
class TReplayTransport : public TNetTransport {
public:
    TReplayTransport(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}

    void ConnectTo(const AnsiString&, Integer) override { connected_ = true; }
    void Open(const AnsiString&, Integer, Integer, Integer) override { connected_ = true; }
    void Close() override { connected_ = false; }
    void ClearTimeouts() override {}
    void SetDeadline(Integer) override {}
    bool Connected() const override { return connected_; }
    Integer Send(const Byte*, Integer count) override { return connected_ ? count : 0; }
    Integer SendRaw(const Byte*, Integer count) override { return connected_ ? count : 0; }
    Integer ReceiveExact(Byte* buffer, Integer offset, Integer count) override {
        if (!connected_ || count < 0 || std::size_t(count) > bytes_.size() - at_)
            return -1;
        std::memcpy(buffer + offset, bytes_.data() + at_, std::size_t(count));
        at_ += std::size_t(count);
        return count;
    }

private:
    std::vector<Byte> bytes_;
    std::size_t at_ = 0;
    bool connected_ = false;
};

struct TDirectMode {
    TDirectMode() {
        RegisterDirectOCIClient();
        InstallDirectOCI();
    }
};

void SetText(void* handle, ub4 type, const std::string& text, ub4 attribute, void* error) {
    OCIAttrSet1(handle, type, const_cast<char*>(text.data()), ub4(text.size()), attribute,
                static_cast<pOCIError>(error));
}

// One session as the server-access layer drives it: logon, a query executed and fetched row
// by row, logoff. transport, when given, takes the socket's place.
void RunSession(const std::string& connect, std::unique_ptr<TNetTransport> transport) {
    static TDirectMode direct;
    void* error = nullptr;
    void* server = nullptr;
    void* context = nullptr;
    void* session = nullptr;
    OCIHandleAlloc(GlobalOCIEnv, &error, 2, 0, nullptr);
    OCIHandleAlloc(GlobalOCIEnv, &server, 8, 0, nullptr);
    OCIHandleAlloc(GlobalOCIEnv, &context, 3, 0, nullptr);
    OCIHandleAlloc(GlobalOCIEnv, &session, 9, 0, nullptr);
    auto* err = static_cast<pOCIError>(error);
    OCIServerAttach(static_cast<pOCIServer>(server), err, reinterpret_cast<const OraText*>(connect.data()),
                    sb4(connect.size()), 0);
    OCIAttrSet1(context, 3, server, 0, 6, err);
    SetText(session, 9, "scott", 22, error);
    SetText(session, 9, "tiger", 23, error);
    if (transport)
        NetHandleAs<TNetSvcCtxHandle>(context)->UseTransport(std::move(transport));
    auto* svc = static_cast<pOCISvcCtx>(context);
    if (OCISessionBegin(svc, err, static_cast<pOCISession>(session), 1, 0) == 0) {
        void* statement = nullptr;
        OCIHandleAlloc(GlobalOCIEnv, &statement, 4, 0, nullptr);
        auto* stmt = static_cast<pOCIStmt>(statement);
        const std::string sql = "SELECT EMPNO, ENAME FROM EMP";
        OCIStmtPrepare(stmt, err, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()), 1, 0);
        Integer number = 0;
        char name[16];
        SmallInt indicators[2] = {};
        Word lengths[2] = {};
        void* define = nullptr;
        OCIDefineByPos(stmt, reinterpret_cast<pOCIDefine*>(&define), err, 1, &number, 4, 3, &indicators[0],
                       &lengths[0], nullptr, 0);
        OCIDefineByPos(stmt, reinterpret_cast<pOCIDefine*>(&define), err, 2, name, sizeof name, 1, &indicators[1],
                       &lengths[1], nullptr, 0);
        if (OCIStmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, 0) == 0)
            for (int k = 0; k < 8 && OCIStmtFetch(stmt, err, 1, 2, 0) == 0; ++k) {
            }
        OCIHandleFree(statement, 4);
        OCISessionEnd(svc, err, static_cast<pOCISession>(session), 0);
    }
    for (void* h : {session, context, server})
        OCIHandleFree(h, h == session ? 9 : h == context ? 3 : 8);
    OCIHandleFree(error, 2);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    RunSession("fuzz:1521:ORCL", std::make_unique<TReplayTransport>(data, size));
}

std::vector<FuzzInput> FuzzSeeds() {
    OraEngine engine;
    engine.CreateSchema("SCOTT", "tiger");
    engine.CreateTable("SCOTT", TableDef{"EMP", {{"EMPNO", OraType::Number, 4, 0}, {"ENAME", OraType::Varchar2, 10}}});
    {
        OraTableWriter writer(engine, "SCOTT", "EMP");
        writer.Append({OraValue::Integer(7369), OraValue::String("SMITH")});
        writer.Append({OraValue::Integer(7499), OraValue::String("ALLEN")});
        writer.Append({OraValue::Integer(7521), OraValue::Null()});
    }
    std::vector<FuzzInput> seeds;
    for (int ttc : {6, 5}) {
        OraServerOptions options;
        options.ttcVersion = ttc;
        OraListener listener(engine, options);
        listener.Start();
        // Relays the whole session and keeps what the stand-in answered.
        THostileServer relay({THostileServer::Accept(), THostileServer::Relay(uint16_t(listener.Port()), true)});
        RunSession(relay.ConnectText(), nullptr);
        relay.WaitFinished(10000);
        seeds.push_back(FuzzBytes(relay.Recorded()));
    }
    return seeds;
}
