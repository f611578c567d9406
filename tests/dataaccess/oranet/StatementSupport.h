/*
 * Seeds the tables for a suite of statement tests, logs sessions on, and wraps one statement
 * handle so that tests stay short. A test calls Open, builds a TDirectStmt on that session, then
 * goes through Prepare, binds, Execute, Define and Fetch. Prepare, the binds, Execute and Fetch
 * hand back the raw status for the test to judge, while Define and Attr check it themselves. To
 * try a reply the server would not give, a test writes one with WriteStatus and passes its bytes
 * to ReplaceNextReply.
 */
#pragma once
// Statements of the direct client as the server-access layer drives them: a statement handle
// allocated, prepared, bound, defined, executed and fetched through the function table, over
// a session against the stand-in, whose schema holds the tables the statement tests read.

#include "DirectSupport.h"

#include "dataaccess/oranet/NetStatement.h"

#include "testserver/OraRowid.h"
#include "testserver/OraWire.h"

#include <string>
#include <vector>

// A status message as the server writes it, for replies a test puts in the server's place.
inline void WriteStatus(OraTtcWriter& w, int code, int rowCount, int commandType, const std::string& text = {},
                        const OraRowid& rowid = {}) {
    w.UB1(4);
    w.UB4(rowCount);
    w.UB2(code);
    w.UB2(0);
    w.UB2(0);
    w.UB2(0);
    w.UB2(0);
    w.UB1(Byte(commandType));
    w.UB1(0);
    w.UB2(0);
    w.UB2(0);
    w.UB1(0);
    w.UB1(0);
    w.UB4(Integer(rowid.objectId));
    w.UB2(rowid.file);
    w.UB1(0);
    w.UB4(Integer(rowid.block));
    w.UB2(rowid.row);
    w.UB4(0);
    w.UB1(0);
    w.UB1(0);
    w.UB2(0);
    w.UB4(code == 0 ? 1 : 0);
    // The text follows only a nonzero code, so a status of 0 ends with the field before it.
    if (code != 0)
        w.Value(text);
}

class StatementTest : public DirectTest {
protected:
    static constexpr int NumsRows = 10000;

    static void SetUpTestSuite() {
        // The base goes first, because the tables below are created in the engine it shares with
        // this suite.
        DirectTest::SetUpTestSuite();
        TableDef emp{"EMP",
                     {{"EMPNO", OraType::Number, 4, 0},
                      {"ENAME", OraType::Varchar2, 10},
                      {"SAL", OraType::Number, 7, 2},
                      {"HIREDATE", OraType::Date},
                      {"COMM", OraType::Number}}};
        engine->CreateTable("SCOTT", emp);
        {
            OraTableWriter w(*engine, "SCOTT", "EMP");
            const char* names[] = {"SMITH", "ALLEN", "WARD", "JONES", "MARTIN", "BLAKE", "CLARK"};
            // Row k = 1 is ALLEN: 7370, 900.5, 2 February 1981 and a null COMM. Odd k gives null;
            // even k gives 0, 20, 40 and 60, so SMITH's COMM is zero, not null.
            for (int k = 0; k < 7; ++k)
                w.Append({OraValue::Integer(7369 + k), OraValue::String(names[k]), OraValue::Float(800.5 + 100 * k),
                          OraValue::Date(OraDate::FromParts(1981, 1 + k, 2 + k, 9, 30, 15)),
                          k % 2 ? OraValue::Null() : OraValue::Integer(k * 10)});
        }
        engine->CreateTable("SCOTT", TableDef{"NUMS", {{"N", OraType::Number, 6, 0}, {"TXT", OraType::Varchar2, 20}}});
        engine->InTransaction([] {
            OraTableWriter w(*engine, "SCOTT", "NUMS");
            for (int k = 1; k <= NumsRows; ++k)
                w.Append({OraValue::Integer(k), OraValue::String("row " + std::to_string(k))});
        });
    }

    // The next reply of the stand-in becomes these bytes.
    void ReplaceNextReply(std::vector<Byte> bytes) {
        OraFaults faults;
        // The bytes are captured by value, since the hook runs after this method has returned.
        faults.rewriteReply = [bytes](std::vector<Byte>& payload) { payload = bytes; };
        listener->SetFaults(faults);
    }

    // Logs a session on at the stand-in (started when none runs).
    void Open(TDirectSession& s, OraServerOptions options = {}) {
        // Options count only for the call that starts the listener; with one running they are
        // ignored.
        if (!listener)
            StartListener(std::move(options));
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0) << StringToAnsi(s.Message());
    }
};

// One statement handle of a session.
class TDirectStmt {
public:
    explicit TDirectStmt(TDirectSession& session) : s_(session) {
        OCIHandleAlloc(GlobalOCIEnv, &Handle, 4, 0, nullptr);
    }
    ~TDirectStmt() { OCIHandleFree(Handle, 4); }
    // A copy would free the same handle twice.
    TDirectStmt(const TDirectStmt&) = delete;
    TDirectStmt& operator=(const TDirectStmt&) = delete;

    sword Prepare(const std::string& sql) {
        return OCIStmtPrepare(Handle, s_.Error, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()), 1, 0);
    }
    // By OCI's rules, zero iterations suit a query whose rows are fetched later; other statements
    // need at least 1.
    sword Execute(ub4 iterations = 0, ub4 mode = 0) {
        return OCIStmtExecute(s_.Context, Handle, s_.Error, iterations, 0, nullptr, nullptr, mode);
    }
    sword Fetch(ub4 rows) { return OCIStmtFetch(Handle, s_.Error, rows, 2, 0); }
    // OCI keeps the addresses and reads them at Execute, so value, indicator and length must live
    // until then.
    sword BindPos(ub4 position, void* value, sb4 size, ub2 type, SmallInt* indicator = nullptr,
                  Word* length = nullptr, ub4 maxArray = 0, ub4* count = nullptr) {
        void* bind = nullptr;
        return OCIBindByPos(Handle, &bind, s_.Error, position, value, size, type, indicator, length, nullptr, maxArray,
                            count, 0);
    }
    sword BindName(const std::string& name, void* value, sb4 size, ub2 type, SmallInt* indicator = nullptr,
                   Word* length = nullptr) {
        void* bind = nullptr;
        return OCIBindByName(Handle, &bind, s_.Error, reinterpret_cast<const OraText*>(name.data()), sb4(name.size()),
                             value, size, type, indicator, length, nullptr, 0, nullptr, 0);
    }
    // The buffers are filled by a later fetch and must outlive it.
    void* Define(ub4 position, void* value, sb4 size, ub2 type, SmallInt* indicator = nullptr, Word* length = nullptr) {
        void* define = nullptr;
        EXPECT_EQ(
            OCIDefineByPos(Handle, &define, s_.Error, position, value, size, type, indicator, length, nullptr, 0), 0);
        return define;
    }
    ub4 Attr(ub4 attribute) {
        // Only attributes of at most four bytes fit here. A narrower one relies on the zero start
        // and little-endian order to read correctly.
        ub4 value = 0;
        EXPECT_EQ(OCIAttrGet1(Handle, 4, &value, nullptr, attribute, s_.Error), 0) << attribute;
        return value;
    }
    TNetStmtHandle& Object() { return *NetHandleAs<TNetStmtHandle>(Handle); }

    void* Handle = nullptr;

private:
    // Held by reference: the session must outlive each call made through this statement.
    TDirectSession& s_;
};
