#pragma once
// A small interpreter of the anonymous PL/SQL blocks clients send: declarations of
// variables and cursors, assignments, IF/ELSIF/ELSE, cursor FOR loops, SELECT ... INTO,
// DML and the transaction statements, and calls of the few packaged routines the stand-in
// knows. Expressions and conditions are evaluated as SQL over DUAL, with the block's
// variables passed as binds. Anything else is refused with ORA-06550 before the block runs.

#include "testserver/OraEngine.h"
#include "testserver/OraLexer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a block needs of the connection it runs on.
struct OraPlsqlHost {
    // OPEN :c FOR query: keeps the executed query as a cursor of the connection and
    // answers its number.
    std::function<Cardinal(const std::string& sql, std::unique_ptr<OraResultCursor> rows)> openCursor;
    // DBMS_LOCK.SLEEP: waits that long (a break may end the wait by raising).
    std::function<void(double seconds)> sleep;
    // The LOB type each LOB placeholder was bound with (upper case, without the colon), for
    // DBMS_LOB.CREATETEMPORARY.
    std::map<std::string, OraType> lobBinds;
};

struct OraPlsqlBind {
    std::string name;  // upper case, without the colon
    bool in = false;   // the block reads it
    bool out = false;  // the block assigns it
    bool cursor = false;  // OPEN :c FOR: its value is a cursor number
};

class OraPlsqlBlock {
public:
    // Raises ORA-06550 for a block outside what the interpreter knows.
    explicit OraPlsqlBlock(const std::string& sql);
    ~OraPlsqlBlock();
    OraPlsqlBlock(const OraPlsqlBlock&) = delete;
    OraPlsqlBlock& operator=(const OraPlsqlBlock&) = delete;

    // The placeholders in bind order (first occurrence of each name).
    const std::vector<OraPlsqlBind>& Binds() const { return binds_; }
    // Runs the block in the session; binds holds the values by name (in-values on entry,
    // out-values on return).
    void Run(OraServerSession& session, std::map<std::string, OraValue>& binds, const OraPlsqlHost& host = {}) const;

    struct Statement;

private:
    std::string sql_;
    std::vector<Token> tokens_;
    std::vector<OraPlsqlBind> binds_;
    std::vector<std::pair<std::string, size_t>> cursors_;  // name, token index of its SELECT
    std::vector<std::string> variables_;
    std::vector<std::pair<std::string, size_t>> initializers_;  // variable, token index of its value
    std::vector<std::unique_ptr<Statement>> body_;
    friend class OraPlsqlParser;
    friend class OraPlsqlRunner;
};
