// Many sessions at once over the sample schemas, and the listener program.
#include "TtcScriptClient.h"

#include "testserver/ApplicationStatements.h"
#include "testserver/OraLexer.h"
#include "testserver/OraListener.h"
#include "testserver/SampleErp.h"

#include "dataaccess/oranet/NetCharset.h"

#include "platform/rtl/CodePage.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace application_sql;

// One call made two ways: the engine's own session takes the binds by name, while WireBinds turns
// them into the positional list the wire needs.
struct Aggregation {
    std::string sql;
    OraBinds binds;
};

// The application's aggregation for the main company of a layout, as it sends it.
Aggregation AggregationFor(const SampleLayout& layout) {
    // Stands when no company has the last period. front() here and periods.back() below need a
    // layout with at least one company and one period.
    const SampleCompany* company = &layout.companies.front();
    // The first company of the latest period: the one the generator plants its cases in.
    for (const SampleCompany& c : layout.companies)
        if (c.periodo == layout.periods.back()) {
            company = &c;
            break;
        }
    Aggregation a;
    a.sql = ExpandMacros(kAggregation, {{"TABLA_IVA", company->prefix + "REGISTRO_IVA_DIVISA"},
                                        {"TABLA_FP", company->prefix + "FORMAS_PAGO_TBL"}});
    a.binds = {{"CODEMP", OraValue::String(company->code)},
               {"PERIODO", OraValue::Integer(company->periodo)},
               {"TIPO", OraValue::String("N")},
               {"TIPO_NUMFAC", OraValue::String("S")},
               {"MES_DESDE", OraValue::Integer(1)},
               {"MES_HASTA", OraValue::Integer(12)},
               {"IMPORTE", OraValue::Float(3005.06)},
               {"CUENTA_RETENCION", OraValue::String("4751")}};
    for (const char* kind : {"NACIO", "INTRA", "EXPOR", "ADQUI", "OTRAS"}) a.binds[kind] = OraValue::String("S");
    return a;
}

// The binds in the order the client sends them: one per placeholder occurrence.
std::vector<TtcBind> WireBinds(const Aggregation& a) {
    std::vector<TtcBind> binds;
    // The text decides count and order: a name used twice gives two values, and a placeholder
    // missing from the map makes at() throw.
    for (const Token& t : TokenizeSql(a.sql)) {
        if (t.kind != TokenKind::Bind) continue;
        const OraValue& v = a.binds.at(t.text);
        if (v.Type() == OraType::Number) binds.push_back(TtcBind::NumberText(v.AsNumber().ToString()));
        else binds.push_back(TtcBind::Text(v.ToText()));
    }
    return binds;
}

TEST(ListenerSessions, TwentyConcurrentSessionsGetTheEnginesRows) {
    OraEngine engine;
    SampleErp erp = GenerateSampleErp(engine, {7, 60});
    const SampleLayout& layout = erp.Layout("BELMIRA");
    Aggregation a = AggregationFor(layout);
    std::vector<std::vector<std::string>> expected;
    {
        OraServerSession session(engine);
        session.Logon(layout.schema, layout.password);
        for (const auto& row : session.Execute(a.sql, a.binds)->FetchAll()) {
            std::vector<std::string> texts;
            for (const OraValue& v : row) texts.push_back(v.ToText());
            expected.push_back(texts);
        }
    }
    // At least four rows, so no session's part, 4 at the most, is larger than the whole result; it
    // also makes expected[0] below valid.
    ASSERT_GT(expected.size(), 3u);
    const size_t columns = expected[0].size();

    OraListener listener(engine);
    listener.Start();
    constexpr int kSessions = 20;
    // Sized before the threads start and not resized after: each thread writes only to its slot k,
    // so no lock is needed, and the slots are read after the joins.
    std::vector<std::vector<std::vector<std::string>>> got(kSessions);
    std::vector<std::string> failures(kSessions);
    std::vector<std::thread> threads;
    for (int k = 0; k < kSessions; ++k)
        threads.emplace_back([&, k] {
            // An exception that left the thread's function would end the whole test program, so
            // its text is kept and checked on the main thread.
            try {
                TtcScriptClient client;
                client.Open(listener.Port(), layout.schema, layout.password);
                Cardinal cursor = client.OpenCursor();
                TtcStatus s = client.Execute(cursor, a.sql, WireBinds(a));
                if (s.code) throw std::runtime_error(s.text);
                std::vector<TtcDefine> defines(columns, TtcDefine{1, 400});
                // Fetch adds to rows, so the parts pile up here: session 6 asks for 1 + 6 % 4 = 3
                // rows at a time. The loop ends on any code but 0, so an error midway shows up as
                // missing rows in the comparison.
                std::vector<TtcRow> rows;
                // In parts of a size that differs per session.
                while (client.Fetch(cursor, defines, Cardinal(1 + k % 4), rows).code == 0) {
                }
                for (const TtcRow& r : rows) {
                    std::vector<std::string> texts;
                    // The server sends text in the client's character set, here that of code page 1252.
                    for (const TtcValue& v : r)
                        texts.push_back(StringToUtf8(TNetAnsiEncoding(1252).GetWideString(v.bytes)));
                    got[size_t(k)].push_back(texts);
                }
                client.SimpleCall(9);
                client.Disconnect();
            } catch (const std::exception& e) {
                failures[size_t(k)] = e.what();
            }
        });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < kSessions; ++k) {
        EXPECT_EQ(failures[size_t(k)], "") << "session " << k;
        EXPECT_EQ(got[size_t(k)], expected) << "session " << k;
    }
    listener.Stop();
    EXPECT_EQ(listener.Sessions().size(), size_t(kSessions));
}

// A block that sleeps lets the engine go: another session logs on and runs its query while
// the first still sleeps, and the sleeper's call ends only by its break.
TEST(ListenerSessions, ASleepingBlockHoldsNoOtherSessionBack) {
    OraEngine engine;
    engine.CreateSchema("SCOTT", "tiger");
    OraListener listener(engine);
    listener.Start();
    TtcScriptClient sleeper;
    sleeper.Open(listener.Port(), "scott", "tiger");
    const Cardinal sleeping = sleeper.OpenCursor();
    sleeper.SendExecute(sleeping, "begin DBMS_LOCK.SLEEP(3600); end;");
    sleeper.Connection().FlushData(0);
    // The count of sleeps shows that the block has reached its sleep; without this wait the second
    // session might run its query before the first one sleeps, and prove nothing.
    ASSERT_TRUE(listener.AwaitSessions(
        [](const std::vector<OraSessionRecord>& records) { return !records.empty() && records[0].sleeps > 0; },
        qv::test::HangLimit()));

    // The only result read while the other thread runs; queried and rows are plain and are read
    // after join(). It is set after the fetch, so it stands for the whole query.
    std::atomic<bool> answered{false};
    TtcStatus queried;
    std::vector<TtcRow> rows;
    std::thread other([&] {
        TtcScriptClient client;
        client.Open(listener.Port(), "scott", "tiger");
        const Cardinal cursor = client.OpenCursor();
        queried = client.Execute(cursor, "SELECT 'awake' FROM DUAL");
        if (queried.code == 0) client.Fetch(cursor, {{1, 10}}, 5, rows);
        answered = true;
        client.Disconnect();
    });
    // Kept, not asserted: leaving the test here would destroy a thread not yet joined, which ends
    // the program.
    const ::testing::AssertionResult answeredWhileSleeping =
        qv::test::AwaitCondition("the other session's query while the first sleeps", [&] { return answered.load(); });

    // Sent before the join: if the sleep did hold the other session back, ending it lets that
    // thread finish and join() return.
    sleeper.Connection().SendBreak();
    TtcStatus slept;
    try {
        slept = sleeper.ReadStatusMessage();
    } catch (const EInternalError&) {
        slept = sleeper.ReadStatusBody();
    }
    other.join();
    EXPECT_TRUE(answeredWhileSleeping);
    EXPECT_EQ(queried.code, 0) << queried.text;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Text(), "awake");
    // 1013 is the server's code for a call cancelled by the user; a sleep that ran out would end
    // without it.
    EXPECT_EQ(slept.code, 1013) << "the sleep ended before its break";
    sleeper.Disconnect();
}

// Starts the program with its standard output on a pipe; answers the process id.
pid_t StartProgram(const std::vector<std::string>& args, int& output) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // Runs in the child. The pointers lead into args, which stays alive until execv replaces
        // the process, and the list must end with a null pointer. Should execv fail, the child
        // leaves with 127 and never returns into the test.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QV_ORALISTENER));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QV_ORALISTENER, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its write end, so a read here meets the end of the file once the
    // program is gone. The caller must close this end and wait for the process.
    output = fds[0];
    return pid;
}

// The first line the program prints, however long it takes to start; empty past the safety net
// of a hang or when the program ends first.
std::string FirstLine(int fd) {
    std::string line;
    // A read may bring part of the line or more than it. The limit holds for each wait, not for
    // their sum; a timeout, an error and the end of the pipe all leave the loop.
    while (line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, qv::test::HangLimitMs()) <= 0) break;
        char buffer[64];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    return line.substr(0, line.find('\n'));
}

// Sends SIGTERM and answers whether the program ended well.
bool StopProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program killed by the signal has no exit status and counts as a failure: it must catch
    // SIGTERM and leave with 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ListenerProgram, ServesALogonOnAnEphemeralPort) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running side by side out of each other's
    // folder; what an earlier one with the same id left is removed first.
    fs::path data = fs::temp_directory_path() / ("oralistener-" + std::to_string(::getpid()));
    fs::remove_all(data);
    int output = -1;
    pid_t pid = StartProgram({"--port", "0", "--data", data.string(), "--user", "QVTEST/secret", "--expiring",
                              "QVTEST"},
                             output);
    ASSERT_GT(pid, 0);
    std::string line = FirstLine(output);
    ::close(output);
    // An empty line becomes 0 and fails the check below, where stoi would throw. That check is an
    // EXPECT, so StopProgram is still reached.
    int port = line.empty() ? 0 : std::stoi(line);
    EXPECT_GT(port, 0) << "first line: " << line;
    std::string user, password;
    if (port > 0) {
        TtcScriptClient client;
        client.Connect(port);
        client.Negotiate();
        TtcStatus s = client.Logon("qvtest", "secret");
        EXPECT_EQ(s.code, 28002) << s.text;
        // The sample schemas were written to the data folder, with their users.
        std::ifstream users(data / "users.txt");
        EXPECT_TRUE(bool(users >> user >> password));
        EXPECT_TRUE(fs::exists(data / (user + ".db")));
        TtcScriptClient sample;
        sample.Connect(port);
        sample.Negotiate();
        EXPECT_EQ(sample.Logon(user, password).code, 0);
    }
    EXPECT_TRUE(StopProgram(pid));

    // A second start takes the folder's data as it stands.
    auto written = fs::last_write_time(data / "users.txt");
    pid = StartProgram({"--data", data.string()}, output);
    ASSERT_GT(pid, 0);
    line = FirstLine(output);
    ::close(output);
    port = line.empty() ? 0 : std::stoi(line);
    EXPECT_GT(port, 0) << "first line: " << line;
    if (port > 0 && !user.empty()) {
        TtcScriptClient sample;
        sample.Connect(port);
        sample.Negotiate();
        EXPECT_EQ(sample.Logon(user, password).code, 0);
        TtcScriptClient added;
        added.Connect(port);
        added.Negotiate();
        EXPECT_EQ(added.Logon("qvtest", "secret").code, 1017) << "users given on the command line are not kept";
    }
    EXPECT_TRUE(StopProgram(pid));
    EXPECT_EQ(fs::last_write_time(data / "users.txt"), written);
    fs::remove_all(data);
}

}  // namespace
