#pragma once
// Oracle query components on a connected SCOTT session at the stand-in, owned by the test,
// and the statements the session sent, for the tests of the dataset, its service and its
// update statements.

#include "OraSessionSupport.h"

#include "dataaccess/oracle/OraDataSet.h"

#include <cstdio>

class OraQueryTest : public OraSessionTest {
protected:
    void SetUp() override {
        OraSessionTest::SetUp();
        session = ConnectedSession();
    }
    void TearDown() override {
        // What was sent tells most about a failure.
        if (HasFailure())
            for (const std::string& sent : Statements()) std::printf("sent: %s\n", sent.c_str());
        queries.clear();
        OraSessionTest::TearDown();
    }
    // A query on the test's session (or on another one).
    TOraQuery* Query(const String& sql, TOraSession* on = nullptr) {
        queries.emplace_back(new TOraQuery(nullptr));
        TOraQuery* q = queries.back().get();
        q->SetSession(on ? on : session);
        q->SQL()->SetText(sql);
        return q;
    }
    // The last statement sent that begins with Prefix (the transaction probes between them
    // are left out).
    std::string LastSent(const std::string& Prefix) const {
        const std::vector<std::string> all = Statements();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->rfind(Prefix, 0) == 0) return *it;
        return std::string();
    }

    TOraSession* session = nullptr;
    std::vector<std::unique_ptr<TOraQuery>> queries;
};
