// Entry point for fuzzing the server's readers: the input is what a client would send on
// one connection, from the CONNECT packet on.
#include "testserver/OraServerConnection.h"

namespace {

// Answers the connection's questions with neutral values, so nothing but the input steers a run.
class FuzzHost : public OraServerHost {
public:
    FuzzHost() {
        // A fixed session key keeps repeated runs of one input from differing by the key.
        options_.fixedSessionKey = {1, 2, 3, 4, 5, 6, 7, 8};
        engine_.CreateSchema("SCOTT", "TIGER");
        TableDef emp{"EMP", {{"EMPNO", OraType::Number, 4, 0}, {"ENAME", OraType::Varchar2, 10}}};
        engine_.CreateTable("SCOTT", emp);
        OraTableWriter writer(engine_, "SCOTT", "EMP");
        writer.Append({OraValue::Integer(7369), OraValue::String("SMITH")});
        writer.Append({OraValue::Integer(7499), OraValue::String("ALLEN")});
    }
    const OraServerOptions& Options() const override { return options_; }
    // Runs the work at once on the calling thread, without a lock: one connection at a time uses
    // this host.
    void WithEngine(const std::function<void(OraEngine&)>& work) override { work(engine_); }
    bool TakeFault(bool OraFaults::*) override { return false; }
    std::function<void(std::vector<Byte>&)> TakeRewriter() override { return nullptr; }
    bool RewriterArmed() override { return false; }
    int ReplyDelayMs() override { return 0; }
    int CloseAfterRows(bool& reset) override {
        reset = false;
        return -1;
    }
    // Drops the callback without calling it.
    void Record(int, const std::function<void(OraSessionRecord&)>&) override {}

private:
    OraServerOptions options_;
    OraEngine engine_;
};

}  // namespace

int OraServerFuzzInput(const uint8_t* data, size_t size) {
    // Built on the first call and kept, so the schema is set up once and whatever one input
    // changes in the engine is still there for the next.
    static FuzzHost host;
    OraMemoryChannel channel(std::span<const Byte>(data, size));
    OraServerConnection connection(host, channel, 1);
    connection.Run();
    return 0;
}
