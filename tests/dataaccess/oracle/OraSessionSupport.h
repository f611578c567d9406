#pragma once
// Session components against the stand-in in direct mode, and a driver connection that
// records every value handed to it, for the tests of the session, its options, the
// transaction component and the pools.

#include "OraDirectSupport.h"

#include "dataaccess/oracle/OraConnectionPool.h"
#include "dataaccess/oracle/OraSession.h"
#include "dataaccess/oracle/OraTransaction.h"

#include <utility>

// Every value a driver connection of this class was given, in order, across instances.
class TRecordingOCIConnection : public TOCIConnection {
    QV_CLASS(TRecordingOCIConnection, TOCIConnection)

    TRecordingOCIConnection() = default;
    bool SetProp(Integer Prop, const Variant& Value) override {
        Log().emplace_back(Prop, Value);
        return TOCIConnection::SetProp(Prop, Value);
    }
    static std::vector<std::pair<Integer, Variant>>& Log() {
        static std::vector<std::pair<Integer, Variant>> log;
        return log;
    }
    // The codes in the order they were first given.
    static std::vector<Integer> FirstCodes() {
        std::vector<Integer> codes;
        for (const auto& entry : Log())
            if (std::find(codes.begin(), codes.end(), entry.first) == codes.end()) codes.push_back(entry.first);
        return codes;
    }
};

class TRecordingSession : public TOraSession {
    QV_CLASS(TRecordingSession, TOraSession)

    explicit TRecordingSession(TComponent* Owner) : TOraSession(Owner) {}
    TClass GetIConnectionClass() override { return TRecordingOCIConnection::StaticClass(); }
};

using TSessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;

class OraSessionTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"PAYMENTS", {{"N", OraType::Number, 6, 0}}});
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        TRecordingOCIConnection::Log().clear();
    }
    void TearDown() override {
        sessions.clear();
        TOraConnectionPoolManager::Clear();
        OraDirectTest::TearDown();
    }

    // A direct-mode session of SCOTT at the stand-in, not yet connected; owned by the test.
    template <typename T = TOraSession>
    T* NewSession(const String& user = u"SCOTT", const String& password = u"tiger") {
        auto* session = new T(nullptr);
        sessions.emplace_back(session);
        session->SetLoginPrompt(false);
        session->SetUsername(user);
        session->SetPassword(password);
        session->SetServer(Here());
        session->Options()->SetDirect(true);
        return session;
    }
    TOraSession* ConnectedSession() {
        TOraSession* session = NewSession();
        session->Connect();
        return session;
    }
    std::size_t Logons() const {
        std::size_t n = 0;
        for (const OraSessionRecord& s : listener->Sessions()) n += s.logons.size();
        return n;
    }
    // The statements sent from the mark on.
    std::vector<std::string> SentSince(std::size_t mark) const {
        const std::vector<std::string> all = Statements();
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(mark), all.end());
    }
    // The rows of PAYMENTS as another session sees them.
    std::size_t RowsSeenBy(TOraSession* session) {
        return QueryTexts(session->OCIConnection(), u"SELECT N FROM PAYMENTS").size();
    }

    std::vector<TSessionPtr> sessions;
};
