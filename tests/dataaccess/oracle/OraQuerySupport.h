#pragma once
// Oracle query components on a connected SCOTT session at the stand-in, owned by the test,
// and the statements the session sent, for the tests of the dataset, its service and its
// update statements.

#include "OraSessionSupport.h"

#include "dataaccess/oracle/OraDataSet.h"

#include <cstdio>
#include <vector>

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

    // The IDs of Q's rows, walked from First to Eof.
    static std::vector<Integer> IdsWalkedForwards(TOraQuery* Q) {
        std::vector<Integer> ids;
        for (Q->First(); !Q->Eof(); Q->Next()) ids.push_back(Q->FieldByName(u"ID")->AsInteger());
        return ids;
    }

    // Opens a non-blocking query and waits for its first block: rs becomes its Oracle record
    // set, and the end of each fetch-all it runs is noted in fetchAllResults.
    static ::testing::AssertionResult OpenedWithFirstBlock(TOraQuery* q, TOCIRecordSet*& rs,
                                                           std::vector<bool>& fetchAllResults) {
        q->Open();
        rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        if (!rs) return ::testing::AssertionFailure() << "the query has no Oracle record set";
        rs->AfterFetchAll = [&fetchAllResults](bool ok) { fetchAllResults.push_back(ok); };
        TOCIRecordSet* opened = rs;
        return PumpUntil("the first block to come", [opened] { return !opened->ExecuteFetching(); });
    }

    // Persistent fields for a query of ID: the ID field and a calculated integer field DOUBLED,
    // which the caller's OnCalcFields works out.
    static TIntegerField* AddCalculatedDoubled(TOraQuery* q) {
        q->FieldDefs()->Update();
        q->FieldDefs()->Find(u"ID")->CreateField(q);
        auto* doubled = new TIntegerField(q);
        doubled->SetFieldName(u"DOUBLED");
        doubled->SetFieldKind(fkCalculated);
        doubled->SetDataSet(q);
        return doubled;
    }

    TOraSession* session = nullptr;
    std::vector<std::unique_ptr<TOraQuery>> queries;
};
