#include "testserver/OraPlsql.h"

#include "testserver/OraLob.h"

#include <algorithm>

struct OraPlsqlBlock::Statement {
    enum Kind { Null, Assign, If, For, SelectInto, Sql, Call, Open } kind = Null;
    std::string target;              // Assign: a variable, or a placeholder as ":NAME"
    size_t begin = 0, end = 0;       // tokens of the value, the SQL text or the loop's query
    size_t intoBegin = 0, intoEnd = 0;  // SelectInto, and Sql's RETURNING ... INTO: cut out of the text
    size_t returningBegin = 0;       // Sql: the RETURNING clause, when there is one
    std::vector<std::string> into;
    // If: each branch's condition (begin == end for ELSE) and statements.
    struct Branch {
        size_t begin = 0, end = 0;
        std::vector<std::unique_ptr<Statement>> body;
    };
    std::vector<Branch> branches;
    std::string record, cursor;      // For: the loop record and a declared cursor (or none)
    std::vector<std::unique_ptr<Statement>> body;
    std::string callee;              // Call: PACKAGE.ROUTINE
    // Call: the arguments in the routine's order; an optional one not given is empty.
    std::vector<std::pair<size_t, size_t>> args;
};

using Statement = OraPlsqlBlock::Statement;

namespace {

constexpr int kOraPlsqlCompilation = 6550;

[[noreturn]] void RaisePls(const Token& at, const std::string& message) {
    RaiseOra(kOraPlsqlCompilation, "line 1, column " + std::to_string(at.begin + 1) + ":\n" + message);
}

// Packaged routines the interpreter runs: their parameters' names (for calls in named
// notation), how many must be given, and the one that is IN OUT (a LOB locator), if any.
struct KnownCall {
    const char* name;
    std::vector<const char*> parameters;
    size_t required;
    int inOut;
};
const KnownCall kCalls[] = {
    {"DBMS_SESSION.SET_IDENTIFIER", {"CLIENT_ID"}, 1, -1},
    {"DBMS_LOCK.SLEEP", {"SECONDS"}, 1, -1},
    {"DBMS_LOB.TRIM", {"LOB_LOC", "NEWLEN"}, 2, 0},
    {"DBMS_LOB.CREATETEMPORARY", {"LOB_LOC", "CACHE", "DUR"}, 2, 0},
    {"DBMS_LOB.FREETEMPORARY", {"LOB_LOC"}, 1, 0},
};

const KnownCall* FindCall(const std::string& name) {
    for (const KnownCall& c : kCalls)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

class OraPlsqlParser {
public:
    explicit OraPlsqlParser(OraPlsqlBlock& block) : b_(block), t_(block.tokens_) {}

    void Parse() {
        if (Accept("DECLARE")) Declarations();
        Expect("BEGIN");
        b_.body_ = Statements({"END"});
        Expect("END");
        if (Peek().kind == TokenKind::Name) Advance();
        ExpectSymbol(";");
        if (Peek().kind != TokenKind::End) RaisePls(Peek(), "PLS-00103: Encountered the symbol \"" + Peek().text + "\"");
    }

private:
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
    void Advance() {
        if (i_ + 1 < t_.size()) ++i_;
    }
    bool Accept(const char* word) {
        if (!Peek().IsKeyword(word)) return false;
        Advance();
        return true;
    }
    void Expect(const char* word) {
        if (!Accept(word)) RaisePls(Peek(), std::string("PLS-00103: Encountered the symbol \"") + Peek().text +
                                               "\" when expecting \"" + word + "\"");
    }
    void ExpectSymbol(const char* symbol) {
        if (!Peek().IsSymbol(symbol)) RaisePls(Peek(), std::string("PLS-00103: Encountered the symbol \"") +
                                                           Peek().text + "\" when expecting \"" + symbol + "\"");
        Advance();
    }
    // The index of the next ";" outside parentheses.
    size_t StatementEnd() const {
        int depth = 0;
        for (size_t k = i_; k < t_.size(); ++k) {
            const Token& t = t_[k];
            if (t.kind == TokenKind::End) RaisePls(t, "PLS-00103: Encountered the end of the input");
            if (t.IsSymbol("(")) ++depth;
            if (t.IsSymbol(")")) --depth;
            if (depth == 0 && t.IsSymbol(";")) return k;
        }
        RaisePls(t_.back(), "PLS-00103: Encountered the end of the input");
    }
    std::string Name() {
        const Token& t = Peek();
        if (t.kind != TokenKind::Name && t.kind != TokenKind::QuotedName)
            RaisePls(t, "PLS-00103: Encountered the symbol \"" + t.text + "\" when expecting an identifier");
        Advance();
        return t.text;
    }

    void Declarations() {
        while (!Peek().IsKeyword("BEGIN")) {
            if (Accept("CURSOR")) {
                std::string name = Name();
                Expect("IS");
                b_.cursors_.emplace_back(name, i_);
                i_ = StatementEnd() + 1;
                continue;
            }
            std::string name = Name();
            b_.variables_.push_back(name);
            size_t end = StatementEnd();
            for (size_t k = i_; k < end; ++k) {
                if (t_[k].IsSymbol(":=") || t_[k].IsKeyword("DEFAULT")) {
                    b_.initializers_.emplace_back(name, k + 1);
                    break;
                }
            }
            i_ = end + 1;
        }
    }

    std::vector<std::unique_ptr<Statement>> Statements(std::initializer_list<const char*> ends) {
        std::vector<std::unique_ptr<Statement>> list;
        for (;;) {
            for (const char* e : ends)
                if (Peek().IsKeyword(e)) return list;
            if (Peek().kind == TokenKind::End) RaisePls(Peek(), "PLS-00103: Encountered the end of the input");
            list.push_back(OneStatement());
        }
    }

    std::unique_ptr<Statement> OneStatement() {
        auto s = std::make_unique<Statement>();
        const Token& first = Peek();
        if (first.IsKeyword("NULL")) {
            Advance();
            ExpectSymbol(";");
        } else if (first.IsKeyword("IF")) {
            If(*s);
        } else if (first.IsKeyword("FOR")) {
            For(*s);
        } else if (first.IsKeyword("SELECT")) {
            SelectInto(*s);
        } else if (first.IsKeyword("INSERT") || first.IsKeyword("UPDATE") || first.IsKeyword("DELETE") ||
                   first.IsKeyword("COMMIT") || first.IsKeyword("ROLLBACK") || first.IsKeyword("SAVEPOINT") ||
                   (first.IsKeyword("SET") && Peek(1).IsKeyword("TRANSACTION"))) {
            s->kind = Statement::Sql;
            s->begin = i_;
            s->end = StatementEnd();
            Returning(*s);
            i_ = s->end + 1;
        } else if (first.IsKeyword("OPEN") && Peek(1).kind == TokenKind::Bind && Peek(2).IsKeyword("FOR")) {
            s->kind = Statement::Open;
            s->target = ":" + Peek(1).text;
            i_ += 3;
            if (!Peek().IsKeyword("SELECT")) RaisePls(Peek(), "PLS-00103: Encountered the symbol \"" + Peek().text + "\"");
            s->begin = i_;
            s->end = StatementEnd();
            i_ = s->end + 1;
        } else if ((first.kind == TokenKind::Bind || first.kind == TokenKind::Name) && Peek(1).IsSymbol(":=")) {
            s->kind = Statement::Assign;
            s->target = first.kind == TokenKind::Bind ? ":" + first.text : first.text;
            if (first.kind == TokenKind::Name &&
                std::find(b_.variables_.begin(), b_.variables_.end(), first.text) == b_.variables_.end())
                RaisePls(first, "PLS-00201: identifier '" + first.text + "' must be declared");
            Advance();
            Advance();
            s->begin = i_;
            s->end = StatementEnd();
            i_ = s->end + 1;
        } else if (first.kind == TokenKind::Name) {
            Call(*s);
        } else {
            RaisePls(first, "PLS-00103: Encountered the symbol \"" + first.text + "\"");
        }
        return s;
    }

    // INSERT, UPDATE or DELETE ... RETURNING expressions INTO targets.
    void Returning(Statement& s) {
        int depth = 0;
        for (size_t k = s.begin; k < s.end; ++k) {
            if (t_[k].IsSymbol("(")) ++depth;
            if (t_[k].IsSymbol(")")) --depth;
            if (depth != 0 || !(t_[k].IsKeyword("RETURNING") || t_[k].IsKeyword("RETURN"))) continue;
            if (!t_[s.begin].IsKeyword("INSERT") && !t_[s.begin].IsKeyword("UPDATE") && !t_[s.begin].IsKeyword("DELETE"))
                RaisePls(t_[k], "PLS-00103: Encountered the symbol \"RETURNING\"");
            s.returningBegin = k;
            for (size_t j = k + 1; j < s.end; ++j) {
                if (t_[j].IsSymbol("(")) ++depth;
                if (t_[j].IsSymbol(")")) --depth;
                if (depth == 0 && t_[j].IsKeyword("INTO")) s.intoBegin = j;
            }
            if (s.intoBegin == 0) RaisePls(t_[k], "PLS-00103: Encountered the symbol \";\" when expecting \"INTO\"");
            for (size_t j = s.intoBegin + 1; j < s.end; j += 2) {
                const Token& t = t_[j];
                if (t.kind == TokenKind::Bind) s.into.push_back(":" + t.text);
                else if (t.kind == TokenKind::Name) s.into.push_back(t.text);
                else RaisePls(t, "PLS-00103: Encountered the symbol \"" + t.text + "\"");
                if (j + 1 < s.end && !t_[j + 1].IsSymbol(",")) RaisePls(t_[j + 1], "PLS-00103: Encountered the symbol \"" + t_[j + 1].text + "\"");
            }
            s.intoEnd = s.end;
            return;
        }
    }

    void If(Statement& s) {
        s.kind = Statement::If;
        Advance();
        for (;;) {
            Statement::Branch branch;
            branch.begin = i_;
            while (!Peek().IsKeyword("THEN")) {
                if (Peek().kind == TokenKind::End) RaisePls(Peek(), "PLS-00103: Encountered the end of the input");
                Advance();
            }
            branch.end = i_;
            Advance();
            branch.body = Statements({"ELSIF", "ELSE", "END"});
            s.branches.push_back(std::move(branch));
            if (Accept("ELSIF")) continue;
            if (Accept("ELSE")) {
                Statement::Branch otherwise;
                otherwise.body = Statements({"END"});
                s.branches.push_back(std::move(otherwise));
            }
            Expect("END");
            Expect("IF");
            ExpectSymbol(";");
            return;
        }
    }

    void For(Statement& s) {
        s.kind = Statement::For;
        Advance();
        s.record = Name();
        Expect("IN");
        if (Peek().IsSymbol("(")) {
            Advance();
            s.begin = i_;
            int depth = 1;
            while (depth > 0) {
                if (Peek().kind == TokenKind::End) RaisePls(Peek(), "PLS-00103: Encountered the end of the input");
                if (Peek().IsSymbol("(")) ++depth;
                if (Peek().IsSymbol(")")) --depth;
                Advance();
            }
            s.end = i_ - 1;
        } else {
            const Token& at = Peek();
            s.cursor = Name();
            auto known = std::find_if(b_.cursors_.begin(), b_.cursors_.end(), [&](const auto& c) { return c.first == s.cursor; });
            if (known == b_.cursors_.end()) RaisePls(at, "PLS-00201: identifier '" + s.cursor + "' must be declared");
        }
        Expect("LOOP");
        s.body = Statements({"END"});
        Expect("END");
        Expect("LOOP");
        ExpectSymbol(";");
    }

    void SelectInto(Statement& s) {
        s.kind = Statement::SelectInto;
        s.begin = i_;
        s.end = StatementEnd();
        int depth = 0;
        for (size_t k = i_; k < s.end; ++k) {
            if (t_[k].IsSymbol("(")) ++depth;
            if (t_[k].IsSymbol(")")) --depth;
            if (depth != 0 || !t_[k].IsKeyword("INTO")) continue;
            s.intoBegin = k;
            size_t at = k + 1;
            for (;;) {
                const Token& t = t_[at];
                if (t.kind == TokenKind::Bind) s.into.push_back(":" + t.text);
                else if (t.kind == TokenKind::Name) s.into.push_back(t.text);
                else RaisePls(t, "PLS-00103: Encountered the symbol \"" + t.text + "\"");
                ++at;
                if (!t_[at].IsSymbol(",")) break;
                ++at;
            }
            s.intoEnd = at;
            break;
        }
        if (s.into.empty()) RaisePls(t_[s.begin], "PLS-00428: an INTO clause is expected in this SELECT statement");
        i_ = s.end + 1;
    }

    void Call(Statement& s) {
        s.kind = Statement::Call;
        const Token& at = Peek();
        std::string name = Name();
        while (Peek().IsSymbol(".")) {
            Advance();
            name += "." + Name();
        }
        if (name.rfind("SYS.", 0) == 0) name = name.substr(4);
        s.callee = name;
        if (Peek().IsSymbol("(")) {
            Advance();
            size_t start = i_;
            int depth = 0;
            for (;; Advance()) {
                const Token& t = Peek();
                if (t.kind == TokenKind::End) RaisePls(t, "PLS-00103: Encountered the end of the input");
                if (t.IsSymbol("(")) ++depth;
                if (t.IsSymbol(")") && depth-- == 0) break;
                if (depth == 0 && t.IsSymbol(",")) {
                    s.args.emplace_back(start, i_);
                    start = i_ + 1;
                }
            }
            if (i_ > start || !s.args.empty()) s.args.emplace_back(start, i_);
            Advance();
        }
        ExpectSymbol(";");
        const KnownCall* known = FindCall(name);
        if (!known) RaisePls(at, "PLS-00201: identifier '" + name + "' must be declared");
        const std::string wrong = "PLS-00306: wrong number or types of arguments in call to '" + name.substr(name.find('.') + 1) + "'";
        const size_t count = known->parameters.size();
        if (s.args.size() > count) RaisePls(at, wrong);
        // Positional arguments first, then ARGUMENT => value in any order.
        std::vector<std::pair<size_t, size_t>> ordered(count);
        std::vector<bool> given(count, false);
        bool named = false;
        for (size_t k = 0; k < s.args.size(); ++k) {
            auto [begin, end] = s.args[k];
            size_t slot = k;
            if (end - begin > 3 && t_[begin].kind == TokenKind::Name && t_[begin + 1].IsSymbol("=") &&
                t_[begin + 2].IsSymbol(">")) {
                auto p = std::find_if(known->parameters.begin(), known->parameters.end(),
                                      [&](const char* n) { return t_[begin].text == n; });
                if (p == known->parameters.end()) RaisePls(t_[begin], wrong);
                slot = size_t(p - known->parameters.begin());
                begin += 3;
                named = true;
            } else if (named) {
                RaisePls(t_[begin], wrong);
            }
            if (given[slot] || begin == end) RaisePls(t_[begin], wrong);
            given[slot] = true;
            ordered[slot] = {begin, end};
        }
        for (size_t k = 0; k < known->required; ++k)
            if (!given[k]) RaisePls(at, wrong);
        s.args = std::move(ordered);
    }

    OraPlsqlBlock& b_;
    const std::vector<Token>& t_;
    size_t i_ = 0;
};

class OraPlsqlRunner {
public:
    OraPlsqlRunner(const OraPlsqlBlock& block, OraServerSession& session, std::map<std::string, OraValue>& binds,
                   const OraPlsqlHost& host)
        : b_(block), t_(block.tokens_), session_(session), binds_(binds), host_(host) {}

    void Run() {
        for (const std::string& v : b_.variables_) variables_[v] = OraValue();
        for (const auto& [name, at] : b_.initializers_) {
            size_t end = at;
            while (!t_[end].IsSymbol(";")) ++end;
            variables_[name] = Evaluate(at, end);
        }
        RunAll(b_.body_);
    }

private:
    void RunAll(const std::vector<std::unique_ptr<Statement>>& list) {
        for (const auto& s : list) RunOne(*s);
    }

    void RunOne(const Statement& s) {
        switch (s.kind) {
            case Statement::Null: break;
            case Statement::Assign: Assign(s.target, Evaluate(s.begin, s.end)); break;
            case Statement::If:
                for (const Statement::Branch& branch : s.branches) {
                    if (branch.begin == branch.end || Condition(branch.begin, branch.end)) {
                        RunAll(branch.body);
                        break;
                    }
                }
                break;
            case Statement::For: Loop(s); break;
            case Statement::SelectInto: SelectInto(s); break;
            case Statement::Sql: Sql(s); break;
            case Statement::Call: Call(s); break;
            case Statement::Open: {
                if (!host_.openCursor) RaiseOra(kOraPlsqlCompilation, "line 1, column 1:\nPLS-00201: identifier 'OPEN' must be declared");
                OraBinds used;
                std::string sql = Text(s.begin, s.end, used);
                Cardinal id = host_.openCursor(sql, session_.Execute(sql, used));
                Assign(s.target, OraValue::Integer(id));
                break;
            }
        }
    }

    void Assign(const std::string& target, const OraValue& value) {
        if (target[0] == ':') binds_[target.substr(1)] = value;
        else variables_[target] = value;
    }

    void Loop(const Statement& s) {
        size_t begin = s.begin, end = s.end;
        if (!s.cursor.empty()) {
            for (const auto& [name, at] : b_.cursors_)
                if (name == s.cursor) begin = at;
            end = begin;
            while (!t_[end].IsSymbol(";")) ++end;
        }
        OraBinds used;
        std::string sql = Text(begin, end, used);
        std::vector<std::vector<OraValue>> rows;
        std::vector<std::string> columns;
        {
            auto cursor = session_.Execute(sql, used);
            for (const OraColumnDesc& c : cursor->Columns()) columns.push_back(c.name);
            rows = cursor->FetchAll();
        }
        for (const auto& row : rows) {
            records_[s.record] = {columns, row};
            RunAll(s.body);
        }
        records_.erase(s.record);
    }

    void SelectInto(const Statement& s) {
        OraBinds used;
        std::string sql = Text(s.begin, s.intoBegin, used) + " " + Text(s.intoEnd, s.end, used);
        auto cursor = session_.Execute(sql, used);
        if (cursor->Columns().size() != s.into.size())
            RaiseOra(kOraPlsqlCompilation, s.into.size() < cursor->Columns().size()
                                               ? "PLS-00394: wrong number of values in the INTO list of a FETCH statement"
                                               : "PL/SQL: ORA-00947: not enough values");
        if (!cursor->Next()) RaiseOra(1403, "no data found");
        std::vector<OraValue> row = cursor->Row();
        if (cursor->Next()) RaiseOra(1422, "exact fetch returns more than requested number of rows");
        for (size_t k = 0; k < s.into.size(); ++k) Assign(s.into[k], row[k]);
    }

    // DML; with RETURNING, the one row it touched is read back by its ROWID (a row to be
    // deleted is read before it goes).
    void Sql(const Statement& s) {
        OraBinds used;
        if (!s.returningBegin) {
            session_.Run(Text(s.begin, s.end, used), used);
            return;
        }
        if (t_[s.begin].IsKeyword("DELETE")) return DeleteReturning(s);
        const size_t mark = session_.UndoMark();
        OraStatementResult r = session_.Run(Text(s.begin, s.returningBegin, used), used);
        if (r.rowCount > 1) {
            session_.RollbackToMark(mark);
            RaiseOra(1422, "exact fetch returns more than requested number of rows");
        }
        if (r.rowCount == 0) {
            for (const std::string& target : s.into) Assign(target, OraValue());
            return;
        }
        DmlStatement d = ParseDml(Text(s.begin, s.returningBegin, used));
        std::string table = (d.table.schema.empty() ? "" : d.table.schema + ".") + d.table.table;
        OraBinds readBinds;
        std::string sql = "SELECT " + Text(s.returningBegin + 1, s.intoBegin, readBinds) + " FROM " + table +
                          " WHERE ROWID = :PLR_ROWID";
        readBinds["PLR_ROWID"] = OraValue::String(r.rowid.ToText());
        auto cursor = session_.Execute(sql, readBinds);
        if (cursor->Columns().size() != s.into.size()) RaiseOra(kOraNotEnoughValues);
        std::vector<OraValue> row = cursor->Next() ? cursor->Row() : std::vector<OraValue>(s.into.size());
        for (size_t k = 0; k < s.into.size(); ++k) Assign(s.into[k], row[k]);
    }

    void DeleteReturning(const Statement& s) {
        const size_t from = s.begin + (t_[s.begin + 1].IsKeyword("FROM") ? 2 : 1);
        OraBinds readBinds;
        const std::string sql = "SELECT " + Text(s.returningBegin + 1, s.intoBegin, readBinds) + " FROM " +
                                Text(from, s.returningBegin, readBinds);
        std::vector<std::vector<OraValue>> rows = session_.Execute(sql, readBinds)->FetchAll();
        if (rows.size() > 1) RaiseOra(1422, "exact fetch returns more than requested number of rows");
        if (!rows.empty() && rows[0].size() != s.into.size()) RaiseOra(kOraNotEnoughValues);
        OraBinds used;
        session_.Run(Text(s.begin, s.returningBegin, used), used);
        for (size_t k = 0; k < s.into.size(); ++k) Assign(s.into[k], rows.empty() ? OraValue() : rows[0][k]);
    }

    void Call(const Statement& s) {
        if (s.callee.rfind("DBMS_LOB.", 0) == 0) return LobCall(s);
        OraValue argument = Evaluate(s.args[0].first, s.args[0].second);
        if (s.callee == "DBMS_SESSION.SET_IDENTIFIER") {
            session_.SetClientIdentifier(argument.ToText());
        } else if (s.callee == "DBMS_LOCK.SLEEP") {
            double seconds = argument.IsNull() ? 0 : OraNumber::Parse(argument.ToText()).ToDouble();
            if (seconds < 0 || seconds > 3600) RaiseOra(6502, "PL/SQL: numeric or value error");
            if (host_.sleep) host_.sleep(seconds);
        }
    }

    // The LOB argument is a placeholder or a variable whose value is the locator itself.
    void LobCall(const Statement& s) {
        const auto [begin, end] = s.args[0];
        const Token& at = t_[begin];
        const bool bind = at.kind == TokenKind::Bind;
        if (end != begin + 1 || !(bind || (at.kind == TokenKind::Name && variables_.count(at.text))))
            RaisePls(at, "PLS-00363: expression cannot be used as an assignment target");
        const std::string target = bind ? ":" + at.text : at.text;
        if (s.callee == "DBMS_LOB.CREATETEMPORARY") {
            auto type = host_.lobBinds.find(at.text);
            if (!bind || type == host_.lobBinds.end())
                RaisePls(at, "PLS-00306: wrong number or types of arguments in call to 'CREATETEMPORARY'");
            Assign(target, session_.CreateTemporaryLob(type->second));
            return;
        }
        const OraValue lob = bind ? binds_[at.text] : variables_[at.text];
        if (!IsLobType(lob.Type())) RaiseOra(kOraInvalidLobLocator);
        if (s.callee == "DBMS_LOB.FREETEMPORARY") {
            session_.FreeTemporaryLob(lob.LobRef());
            Assign(target, OraValue());
            return;
        }
        const OraValue newLength = Evaluate(s.args[1].first, s.args[1].second);
        if (newLength.IsNull()) RaiseOra(6502, "PL/SQL: numeric or value error");
        const OraValue loaded = session_.LoadLob(lob);
        const Int64 length = OraNumber::Parse(newLength.ToText()).Truncated();
        session_.WriteLob(lob.LobRef(), lob.Type(), LobTrimmed(lob.Type(), loaded.LobData(), length));
        Assign(target, session_.LoadLob(OraValue::Lob(lob.Type(), {}, lob.LobRef(), false)));
    }

    // SYS.DBMS_TRANSACTION.LOCAL_TRANSACTION_ID[(TRUE|FALSE)], which has no SQL form.
    bool TransactionIdCall(size_t begin, size_t end, OraValue& value) {
        size_t k = begin;
        if (t_[k].IsKeyword("SYS") && t_[k + 1].IsSymbol(".")) k += 2;
        if (!(t_[k].IsKeyword("DBMS_TRANSACTION") && t_[k + 1].IsSymbol(".") && t_[k + 2].IsKeyword("LOCAL_TRANSACTION_ID")))
            return false;
        k += 3;
        bool create = false;
        if (k < end && t_[k].IsSymbol("(")) {
            create = t_[k + 1].IsKeyword("TRUE");
            if (!create && !t_[k + 1].IsKeyword("FALSE")) return false;
            k += 3;
        }
        if (k != end) return false;
        value = OraValue::String(session_.LocalTransactionId(create));
        return true;
    }

    OraValue Evaluate(size_t begin, size_t end) {
        OraValue value;
        if (TransactionIdCall(begin, end, value)) return value;
        OraBinds used;
        std::string expression = Text(begin, end, used);
        auto cursor = session_.Execute("SELECT " + expression + " FROM DUAL", used);
        return cursor->Next() ? cursor->Value(size_t(0)) : OraValue();
    }

    bool Condition(size_t begin, size_t end) {
        OraBinds used;
        std::string condition = Text(begin, end, used);
        return session_.Execute("SELECT 1 FROM DUAL WHERE " + condition, used)->Next();
    }

    // The statement text of tokens [begin, end) with the block's variables and record
    // fields turned into binds.
    std::string Text(size_t begin, size_t end, OraBinds& used) {
        const std::string& sql = b_.sql_;
        std::string out;
        for (size_t k = begin; k < end; ++k) {
            const Token& t = t_[k];
            if (k > begin) out += sql.substr(t_[k - 1].end, t.begin - t_[k - 1].end);
            const bool afterDot = k > 0 && t_[k - 1].IsSymbol(".");
            auto record = records_.find(t.text);
            if (t.kind == TokenKind::Name && !afterDot && record != records_.end() && k + 2 < end &&
                t_[k + 1].IsSymbol(".")) {
                const std::string& field = t_[k + 2].text;
                const auto& [columns, row] = record->second;
                auto at = std::find(columns.begin(), columns.end(), field);
                if (at == columns.end()) RaisePls(t_[k + 2], "PLS-00302: component '" + field + "' must be declared");
                std::string name = "PLR_" + t.text + "_" + field;
                used[name] = row[size_t(at - columns.begin())];
                out += ":" + name;
                k += 2;
            } else if (t.kind == TokenKind::Name && !afterDot && variables_.count(t.text)) {
                used["PLV_" + t.text] = variables_[t.text];
                out += ":PLV_" + t.text;
            } else if (t.kind == TokenKind::Bind) {
                used[t.text] = binds_[t.text];
                out += sql.substr(t.begin, t.end - t.begin);
            } else {
                out += sql.substr(t.begin, t.end - t.begin);
            }
        }
        return out;
    }

    const OraPlsqlBlock& b_;
    const std::vector<Token>& t_;
    OraServerSession& session_;
    std::map<std::string, OraValue>& binds_;
    const OraPlsqlHost& host_;
    std::map<std::string, OraValue> variables_;
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<OraValue>>> records_;
};

namespace {

void MarkBinds(const std::vector<Token>& tokens, size_t begin, size_t end, std::vector<OraPlsqlBind>& binds, bool out) {
    for (size_t k = begin; k < end; ++k) {
        if (tokens[k].kind != TokenKind::Bind) continue;
        for (OraPlsqlBind& b : binds)
            if (b.name == tokens[k].text) (out ? b.out : b.in) = true;
    }
}

void MarkStatements(const std::vector<Token>& tokens, const std::vector<std::unique_ptr<Statement>>& list,
                    std::vector<OraPlsqlBind>& binds) {
    for (const auto& s : list) {
        auto markTarget = [&](const std::string& target) {
            for (OraPlsqlBind& b : binds)
                if (target == ":" + b.name) b.out = true;
        };
        switch (s->kind) {
            case Statement::Assign:
                markTarget(s->target);
                MarkBinds(tokens, s->begin, s->end, binds, false);
                break;
            case Statement::SelectInto:
                for (const std::string& t : s->into) markTarget(t);
                MarkBinds(tokens, s->begin, s->intoBegin, binds, false);
                MarkBinds(tokens, s->intoEnd, s->end, binds, false);
                break;
            case Statement::If:
                for (const auto& branch : s->branches) {
                    MarkBinds(tokens, branch.begin, branch.end, binds, false);
                    MarkStatements(tokens, branch.body, binds);
                }
                break;
            case Statement::For:
                MarkBinds(tokens, s->begin, s->end, binds, false);
                MarkStatements(tokens, s->body, binds);
                break;
            case Statement::Call: {
                for (const auto& [b, e] : s->args) MarkBinds(tokens, b, e, binds, false);
                const KnownCall* known = FindCall(s->callee);
                if (known && known->inOut >= 0) {
                    const auto [b, e] = s->args[size_t(known->inOut)];
                    MarkBinds(tokens, b, e, binds, true);
                }
                break;
            }
            case Statement::Open:
                markTarget(s->target);
                for (OraPlsqlBind& b : binds)
                    if (s->target == ":" + b.name) b.cursor = true;
                MarkBinds(tokens, s->begin, s->end, binds, false);
                break;
            case Statement::Sql:
                if (s->returningBegin) {
                    for (const std::string& t : s->into) markTarget(t);
                    MarkBinds(tokens, s->begin, s->returningBegin, binds, false);
                } else {
                    MarkBinds(tokens, s->begin, s->end, binds, false);
                }
                break;
            default: MarkBinds(tokens, s->begin, s->end, binds, false);
        }
    }
}

}  // namespace

OraPlsqlBlock::OraPlsqlBlock(const std::string& sql) : sql_(sql) {
    try {
        tokens_ = TokenizePlsql(sql);
    } catch (const EOraServerError& e) {
        RaiseOra(kOraPlsqlCompilation, "line 1, column 1:\nPLS-00103: " + e.Text());
    }
    for (const Token& t : tokens_) {
        if (t.kind != TokenKind::Bind) continue;
        if (std::none_of(binds_.begin(), binds_.end(), [&](const OraPlsqlBind& b) { return b.name == t.text; }))
            binds_.push_back({t.text});
    }
    OraPlsqlParser(*this).Parse();
    MarkStatements(tokens_, body_, binds_);
    for (const auto& [name, at] : cursors_) {
        size_t end = at;
        while (!tokens_[end].IsSymbol(";")) ++end;
        MarkBinds(tokens_, at, end, binds_, false);
    }
    for (const auto& [name, at] : initializers_) {
        size_t end = at;
        while (!tokens_[end].IsSymbol(";")) ++end;
        MarkBinds(tokens_, at, end, binds_, false);
    }
}

OraPlsqlBlock::~OraPlsqlBlock() = default;

void OraPlsqlBlock::Run(OraServerSession& session, std::map<std::string, OraValue>& binds,
                        const OraPlsqlHost& host) const {
    OraPlsqlRunner(*this, session, binds, host).Run();
}
