/*
 * Interprets PL/SQL blocks by parsing them into a tree of statements and running that tree against
 * a server session. The OraPlsqlBlock constructor tokenizes the text, lets OraPlsqlParser fill in
 * the block's variables, cursors and body, then marks which placeholders are read and which
 * written. Statements hold token positions, not text: at run time OraPlsqlRunner cuts the SQL or
 * expression out of the source, turns variables, record fields and table elements into binds, and
 * hands the result to the session. A stored procedure's call wraps its body in a second block,
 * which runs through RunWith with the arguments preset as variables.
 */
#include "testserver/OraPlsql.h"

#include "testserver/OraLob.h"

#include <algorithm>

// A node of the parsed tree, owning its nested statements. Positions are indexes into the block's
// tokens and ranges are half-open; which of them count depends on kind. A zero in returningBegin
// or intoBegin means there is none, which works because token 0 of a parsed block is DECLARE or
// BEGIN.
struct OraPlsqlBlock::Statement {
    enum Kind { Null, Assign, If, For, SelectInto, Sql, Call, Open } kind = Null;
    std::string target;              // Assign: a variable, or a placeholder as ":NAME"
    size_t indexBegin = 0, indexEnd = 0;  // Assign: the element's index of a PL/SQL table, if any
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
    // Not owned: it points at a definition the catalog handed out, so that definition must outlive
    // the block.
    const ProcedureDef* stored = nullptr;  // Call: the stored procedure's overload it runs
    // Call: the arguments in the routine's order; an optional one not given is empty.
    std::vector<std::pair<size_t, size_t>> args;
};

using Statement = OraPlsqlBlock::Statement;

namespace {

constexpr int kOraPlsqlCompilation = 6550;
constexpr int kPlsqlTableType = 251;

[[noreturn]] void RaisePls(const Token& at, const std::string& message) {
    RaiseOra(kOraPlsqlCompilation, "line 1, column " + std::to_string(at.begin + 1) + ":\n" + message);
}

// Packaged routines the interpreter runs: their parameters' names (for calls in named
// notation), how many must be given, and each parameter's mode: i IN, o OUT, b IN OUT.
struct KnownCall {
    const char* name;
    std::vector<const char*> parameters;
    size_t required;
    const char* modes;
};
// The required parameters must stand first in each list, since Call checks the first required
// slots, and modes needs one letter per parameter. A routine of a new package also needs its
// branch in OraPlsqlRunner::Call, which otherwise evaluates the first argument and drops the
// value.
const KnownCall kCalls[] = {
    {"DBMS_SESSION.SET_IDENTIFIER", {"CLIENT_ID"}, 1, "i"},
    {"DBMS_LOCK.SLEEP", {"SECONDS"}, 1, "i"},
    {"DBMS_LOB.TRIM", {"LOB_LOC", "NEWLEN"}, 2, "bi"},
    {"DBMS_LOB.CREATETEMPORARY", {"LOB_LOC", "CACHE", "DUR"}, 2, "bii"},
    {"DBMS_LOB.FREETEMPORARY", {"LOB_LOC"}, 1, "b"},
    {"DBMS_TRACE.SET_PLSQL_TRACE", {"TRACE_LEVEL"}, 1, "i"},
    {"DBMS_TRACE.CLEAR_PLSQL_TRACE", {}, 0, ""},
    {"DBMS_TRACE.PAUSE_PLSQL_TRACE", {}, 0, ""},
    {"DBMS_TRACE.RESUME_PLSQL_TRACE", {}, 0, ""},
    {"DBMS_TRACE.COMMENT_PLSQL_TRACE", {"COMMENT"}, 1, "i"},
    {"DBMS_TRACE.LIMIT_PLSQL_TRACE", {"LIMIT"}, 0, "i"},
    {"DBMS_DESCRIBE.DESCRIBE_PROCEDURE",
     {"OBJECT_NAME", "RESERVED1", "RESERVED2", "OVERLOAD", "POSITION", "LEVEL", "ARGUMENT_NAME", "DATATYPE",
      "DEFAULT_VALUE", "IN_OUT", "LENGTH", "PRECISION", "SCALE", "RADIX", "SPARE"},
     15,
     "iiioooooooooooo"},
};

// Compares the full PACKAGE.ROUTINE name exactly. Null sends the parser on to the catalog's stored
// procedures. The pointer leads into a static table, so it stays valid for the whole run of the
// program.
const KnownCall* FindCall(const std::string& name) {
    for (const KnownCall& c : kCalls)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

// A recursive descent parser over one token cursor, i_. Each statement method starts with i_ on
// the statement's first token and leaves it after the closing semicolon. Results go straight into
// the block, and the first error raises, so there is no recovery to keep in step.
class OraPlsqlParser {
public:
    explicit OraPlsqlParser(OraPlsqlBlock& block) : b_(block), t_(block.tokens_) {}

    // Statements stops in front of END without consuming it, so END is expected here. A name after
    // END is skipped without being compared with anything, and tokens left after the last
    // semicolon are an error.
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
    // Clamped to the last token, so looking ahead near the end of the block gives that token again
    // instead of reading past the vector. Advance stops at the same place.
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
    // The token closing the parenthesis opened at open.
    size_t ClosingParenthesis(size_t open) const {
        // Counts nesting from the opening token itself. For "( A ( B ) )" starting at token 5 the
        // depth runs 1, 2, 1, 0 and the answer is 10. The decrement sits behind the test for ")",
        // so other tokens leave the depth alone.
        int depth = 0;
        for (size_t k = open; k < t_.size(); ++k) {
            const Token& t = t_[k];
            if (t.kind == TokenKind::End) RaisePls(t, "PLS-00103: Encountered the end of the input");
            if (t.IsSymbol("(")) ++depth;
            if (t.IsSymbol(")") && --depth == 0) return k;
        }
        RaisePls(t_.back(), "PLS-00103: Encountered the end of the input");
    }

    // NAME(index) := value: an element of a PL/SQL table.
    bool ElementAssignment() const {
        // An empty index is refused: in T() the closing parenthesis is token i_ + 2, while at
        // least one index token moves it to i_ + 3 or later. Without the check for ":=" a
        // procedure call such as P(1) would pass for an assignment.
        if (!Peek(1).IsSymbol("(")) return false;
        const size_t close = ClosingParenthesis(i_ + 1);
        return close > i_ + 2 && close + 1 < t_.size() && t_[close + 1].IsSymbol(":=");
    }

    // Finds the semicolon that ends the statement at i_, without moving i_. Semicolons within
    // parentheses are passed over, and a missing one raises, so callers can use the answer
    // unchecked.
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

    // The declared type is skipped, not checked: for "N NUMBER := 5;" the name N goes to
    // variables_ and the position of the token 5 to initializers_. For a cursor the position of
    // its query's first token is kept. Neither keeps an end; later code scans from the position to
    // the semicolon, which StatementEnd has proved to exist here.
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

    // Reads statements until one of the ending keywords comes up and leaves that keyword for the
    // caller, which needs it to tell ELSIF from ELSE and END. The test comes before each
    // statement, so an empty list is accepted.
    std::vector<std::unique_ptr<Statement>> Statements(std::initializer_list<const char*> ends) {
        std::vector<std::unique_ptr<Statement>> list;
        for (;;) {
            for (const char* e : ends)
                if (Peek().IsKeyword(e)) return list;
            if (Peek().kind == TokenKind::End) RaisePls(Peek(), "PLS-00103: Encountered the end of the input");
            list.push_back(OneStatement());
        }
    }

    // Chooses by the first tokens, and the order of the tests matters: keywords come before names,
    // and an assignment is recognized by its ":=" before any other name is taken for a call. The
    // reference first stays valid while i_ moves, because the token vector is not changed during
    // parsing.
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
            // The colon marks the target as a placeholder; Assign in the runner strips it again to
            // find the entry in the binds.
            s->target = ":" + Peek(1).text;
            i_ += 3;
            if (!Peek().IsKeyword("SELECT")) RaisePls(Peek(), "PLS-00103: Encountered the symbol \"" + Peek().text + "\"");
            s->begin = i_;
            s->end = StatementEnd();
            i_ = s->end + 1;
        } else if ((first.kind == TokenKind::Bind || first.kind == TokenKind::Name) &&
                   (Peek(1).IsSymbol(":=") || ElementAssignment())) {
            s->kind = Statement::Assign;
            s->target = first.kind == TokenKind::Bind ? ":" + first.text : first.text;
            // Only plain names are checked against the declarations; placeholders need none. A
            // stored procedure's parameters pass because the runner declares them all in front of
            // the body, tables included.
            if (first.kind == TokenKind::Name &&
                std::find(b_.variables_.begin(), b_.variables_.end(), first.text) == b_.variables_.end())
                RaisePls(first, "PLS-00201: identifier '" + first.text + "' must be declared");
            if (Peek(1).IsSymbol("(")) {
                s->indexBegin = i_ + 2;
                s->indexEnd = ClosingParenthesis(i_ + 1);
                // Leaves i_ on the closing parenthesis, so that the two steps below skip ")" and
                // ":=" just as they skip the name and ":=" of a plain variable.
                i_ = s->indexEnd;
            }
            Advance();
            Advance();
            s->begin = i_;
            s->end = StatementEnd();
            // target := FUNCTION(...): a stored function's call.
            if (IsStoredFunctionCall(s->end)) {
                // Call parses the function from i_, which already stands behind ":=". The target
                // must be set before that, because StoredCall takes a non-empty target as the sign
                // that a function is wanted.
                const std::string target = s->target;
                Call(*s);
                s->target = target;
                return s;
            }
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
        // Looks for RETURNING or RETURN outside parentheses and returns without changes when there
        // is none. Statements such as COMMIT come through here as well, hence the check that the
        // clause belongs to DML.
        int depth = 0;
        for (size_t k = s.begin; k < s.end; ++k) {
            if (t_[k].IsSymbol("(")) ++depth;
            if (t_[k].IsSymbol(")")) --depth;
            if (depth != 0 || !(t_[k].IsKeyword("RETURNING") || t_[k].IsKeyword("RETURN"))) continue;
            if (!t_[s.begin].IsKeyword("INSERT") && !t_[s.begin].IsKeyword("UPDATE") && !t_[s.begin].IsKeyword("DELETE"))
                RaisePls(t_[k], "PLS-00103: Encountered the symbol \"RETURNING\"");
            s.returningBegin = k;
            // There is no break, so the last INTO outside parentheses wins. The depth is zero on
            // entry, as the test above let only that through.
            for (size_t j = k + 1; j < s.end; ++j) {
                if (t_[j].IsSymbol("(")) ++depth;
                if (t_[j].IsSymbol(")")) --depth;
                if (depth == 0 && t_[j].IsKeyword("INTO")) s.intoBegin = j;
            }
            if (s.intoBegin == 0) RaisePls(t_[k], "PLS-00103: Encountered the symbol \";\" when expecting \"INTO\"");
            // Steps over a target and its comma together: for "INTO :A, B" it reads :A, checks the
            // comma, then reads B, which leaves into as ":A" and "B".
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

    // Collects the branches in source order, which is the order they are tried in at run time. The
    // condition is kept as the token range up to THEN, and each body ends before ELSIF, ELSE or
    // END.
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
                // An ELSE branch keeps begin and end at zero. That empty range is how the runner
                // knows to take it without evaluating a condition.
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

    // Takes either a query in parentheses or the name of a cursor. With a cursor the range stays
    // empty and the name is kept, since the query is stored with the declaration.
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
            // The loop has already stepped past the closing parenthesis, so the query ends one
            // token before i_. For "(SELECT 1)" at token 10, begin is 11, i_ ends as 14 and end is
            // 13.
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
        // The first INTO outside parentheses is the clause, so an INTO inside a subquery is passed
        // over. The targets run for as long as commas follow, and what comes after them, such as
        // FROM, remains part of the query.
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

    // Parses the dotted name and splits the arguments into token ranges, then matches them to
    // parameters. For a built-in routine args ends up with one entry per parameter, in the
    // routine's order, where an empty range stands for an omitted one. Any other name goes to
    // StoredCall.
    void Call(Statement& s) {
        s.kind = Statement::Call;
        const Token& at = Peek();
        std::string name = Name();
        while (Peek().IsSymbol(".")) {
            Advance();
            name += "." + Name();
        }
        // The prefix goes only when the rest names a built-in routine, so SYS.DBMS_LOCK.SLEEP
        // becomes DBMS_LOCK.SLEEP, while another name under SYS reaches the catalog unchanged.
        if (name.rfind("SYS.", 0) == 0 && FindCall(name.substr(4))) name = name.substr(4);
        s.callee = name;
        if (Peek().IsSymbol("(")) {
            Advance();
            size_t start = i_;
            int depth = 0;
            for (;; Advance()) {
                const Token& t = Peek();
                if (t.kind == TokenKind::End) RaisePls(t, "PLS-00103: Encountered the end of the input");
                if (t.IsSymbol("(")) ++depth;
                // The depth starts at zero inside the call's own parenthesis. A nested ")" merely
                // lowers it; the one met at zero closes the call. Commas split at depth zero
                // alone, so P(A, F(B, C)) has two arguments.
                if (t.IsSymbol(")") && depth-- == 0) break;
                if (depth == 0 && t.IsSymbol(",")) {
                    s.args.emplace_back(start, i_);
                    start = i_ + 1;
                }
            }
            // Tells P() from P(A,): the first has no arguments, the second gets an empty last
            // range, which the matching below then refuses.
            if (i_ > start || !s.args.empty()) s.args.emplace_back(start, i_);
            Advance();
        }
        ExpectSymbol(";");
        const KnownCall* known = FindCall(name);
        if (!known) return StoredCall(s, at);
        const std::string wrong = "PLS-00306: wrong number or types of arguments in call to '" + name.substr(name.find('.') + 1) + "'";
        const size_t count = known->parameters.size();
        if (s.args.size() > count) RaisePls(at, wrong);
        // Positional arguments first, then ARGUMENT => value in any order.
        std::vector<std::pair<size_t, size_t>> ordered(count);
        // Guards against a parameter being given twice, by position and by name or by two names.
        // For DBMS_LOB.TRIM(NEWLEN => 5, LOB_LOC => :L) the first argument goes to slot 1 and the
        // second to slot 0, so the runner finds :L in args[0] and 5 in args[1].
        std::vector<bool> given(count, false);
        bool named = false;
        for (size_t k = 0; k < s.args.size(); ++k) {
            auto [begin, end] = s.args[k];
            size_t slot = k;
            // The arrow is matched as the two tokens "=" and ">". More than three tokens are asked
            // for so that a value is left once the name and the arrow are cut off.
            if (end - begin > 3 && t_[begin].kind == TokenKind::Name && t_[begin + 1].IsSymbol("=") &&
                t_[begin + 2].IsSymbol(">")) {
                const std::string& argumentName = t_[begin].text;
                auto p = std::find_if(known->parameters.begin(), known->parameters.end(),
                                      [&](const char* n) { return argumentName == n; });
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

    // NAME[.NAME...] [( ... )] up to end, naming a stored function.
    bool IsStoredFunctionCall(size_t end) const {
        // Without a catalog lookup no call counts as a stored function. The name is read from i_
        // without moving it, and either the value ends right after the name or a parenthesized
        // list follows. A function shows by its first argument having position 0, which describes
        // its result.
        if (!b_.catalog_.procedures || Peek().kind != TokenKind::Name) return false;
        std::string name;
        size_t k = i_;
        for (;;) {
            if (t_[k].kind != TokenKind::Name) return false;
            name += t_[k].text;
            ++k;
            if (!t_[k].IsSymbol(".")) break;
            name += ".";
            ++k;
        }
        if (k != end && !(t_[k].IsSymbol("(") && t_[end - 1].IsSymbol(")"))) return false;
        for (const ProcedureDef* p : b_.catalog_.procedures(name))
            if (!p->arguments.empty() && p->arguments[0].position == 0) return true;
        return false;
    }

    // A stored procedure's call: the overload whose parameters the arguments fit, by count,
    // by the names of named ones, and by the types the placeholders were bound with.
    void StoredCall(Statement& s, const Token& at) {
        // Takes the first overload that fits, in the order the catalog gives them, and replaces
        // the arguments by the ordered ones. An unknown name and a name with no fitting overload
        // are reported as different errors.
        const std::vector<const ProcedureDef*> overloads =
            b_.catalog_.procedures ? b_.catalog_.procedures(s.callee) : std::vector<const ProcedureDef*>{};
        if (overloads.empty()) RaisePls(at, "PLS-00201: identifier '" + s.callee + "' must be declared");
        const std::string wrong = "PLS-00306: wrong number or types of arguments in call to '" +
                                  s.callee.substr(s.callee.rfind('.') + 1) + "'";
        const bool function = s.kind == Statement::Assign || !s.target.empty();
        for (const ProcedureDef* p : overloads) {
            std::vector<std::pair<size_t, size_t>> ordered;
            if (FitArguments(*p, s.args, function, ordered)) {
                s.stored = p;
                s.args = std::move(ordered);
                break;
            }
        }
        if (!s.stored) RaisePls(at, wrong);
        s.kind = Statement::Call;
    }

    // The arguments in the order of the overload's level-0 parameters (its result left out);
    // false when they do not fit it.
    bool FitArguments(const ProcedureDef& p, const std::vector<std::pair<size_t, size_t>>& given, bool function,
                      std::vector<std::pair<size_t, size_t>>& ordered) const {
        // Parameters are filtered by level 0 and a position other than 0, in the definition's
        // order. The runner's StoredCall builds the same list and pairs it with args by index, so
        // both filters must stay alike.
        std::vector<const ProcedureArgument*> parameters;
        bool hasResult = false;
        for (const ProcedureArgument& a : p.arguments) {
            if (a.level != 0) continue;
            if (a.position == 0) hasResult = true;
            else parameters.push_back(&a);
        }
        // A function fits only where its result is assigned, and a procedure only where none is.
        // The bound on the count also keeps a positional slot within parameters.
        if (hasResult != function || given.size() > parameters.size()) return false;
        ordered.assign(parameters.size(), {0, 0});
        std::vector<bool> set(parameters.size(), false);
        for (size_t k = 0; k < given.size(); ++k) {
            auto [begin, end] = given[k];
            size_t slot = k;
            if (end - begin > 3 && t_[begin].kind == TokenKind::Name && t_[begin + 1].IsSymbol("=") &&
                t_[begin + 2].IsSymbol(">")) {
                const std::string& argumentName = t_[begin].text;
                auto named = std::find_if(parameters.begin(), parameters.end(),
                                          [&](const ProcedureArgument* a) { return a->name == argumentName; });
                if (named == parameters.end()) return false;
                slot = size_t(named - parameters.begin());
                begin += 3;
            }
            if (set[slot] || begin == end) return false;
            // A placeholder bound with another kind of value picks another overload.
            const ProcedureArgument& a = *parameters[slot];
            // A PL/SQL table takes a placeholder bound as an array, and only a table does.
            const bool arrayBind = end == begin + 1 && t_[begin].kind == TokenKind::Bind &&
                                   b_.catalog_.arrayBinds.count(t_[begin].text);
            // Both sides must agree: an array placeholder does not fit a scalar parameter, and a
            // scalar expression does not fit a table. An array then skips the scalar checks below.
            if ((a.dataType == kPlsqlTableType) != arrayBind) return false;
            if (arrayBind) {
                set[slot] = true;
                ordered[slot] = {begin, end};
                continue;
            }
            if (end == begin + 1 && t_[begin].kind == TokenKind::Bind) {
                // A placeholder without a recorded type is not held against the overload; the
                // check applies just when the catalog knows what it was bound with.
                auto type = b_.catalog_.bindTypes.find(t_[begin].text);
                if (type != b_.catalog_.bindTypes.end() && !BindFits(a.dataType, type->second)) return false;
            }
            // A value that comes back needs somewhere to go, so a parameter with mode other than 0
            // takes a single placeholder or name. P(:X + 1) does not fit one, P(:X) does.
            if (a.mode != 0 && !(end == begin + 1 && (t_[begin].kind == TokenKind::Bind || t_[begin].kind == TokenKind::Name)))
                return false;
            set[slot] = true;
            ordered[slot] = {begin, end};
        }
        // Every parameter left out must have a default text, because the runner evaluates that
        // text in its place.
        for (size_t k = 0; k < parameters.size(); ++k)
            if (!set[k] && parameters[k]->defaultText.empty()) return false;
        return true;
    }

    // Decides whether a placeholder's bound type suits a parameter of this data type. NULL suits
    // each type listed, and a type not listed accepts no placeholder whose type is known.
    static bool BindFits(int dataType, OraType bound) {
        switch (dataType) {
            case 1:
            case 96: return bound == OraType::Varchar2 || bound == OraType::Null;
            case 2:
            case 3:
            case 252: return bound == OraType::Number || bound == OraType::Null;
            case 12: return bound == OraType::Date || bound == OraType::Null;
            default: return false;
        }
    }

    OraPlsqlBlock& b_;
    const std::vector<Token>& t_;
    size_t i_ = 0;
};

// Holds the state of one run: variables, loop records and table parameters, all found by name. The
// block, the binds and the host are references and must outlive the runner. The block itself is
// not changed, so it can be run again with a new runner.
class OraPlsqlRunner {
public:
    OraPlsqlRunner(const OraPlsqlBlock& block, OraServerSession& session, std::map<std::string, OraValue>& binds,
                   const OraPlsqlHost& host)
        : b_(block), t_(block.tokens_), session_(session), binds_(binds), host_(host) {}

    // The entry for a stored procedure's body. Variables take their preset value or NULL, and the
    // initializers are not evaluated here. Tables are moved in and moved back after the body, and
    // the variables as they stand at the end are the answer.
    std::map<std::string, OraValue> RunWith(std::map<std::string, OraValue> preset,
                                            std::map<std::string, std::vector<OraValue>>* tables) {
        for (const std::string& v : b_.variables_) variables_[v] = preset.count(v) ? preset[v] : OraValue();
        if (tables) tables_ = std::move(*tables);
        RunAll(b_.body_);
        if (tables) *tables = std::move(tables_);
        return variables_;
    }

    // All variables are set to NULL first, then the initializers run in declaration order, so each
    // can use those before it: with A := 2 and B := A * 3, B starts as 6.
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
            case Statement::Assign:
                if (s.indexEnd > s.indexBegin) AssignElement(s);
                else Assign(s.target, Evaluate(s.begin, s.end));
                break;
            case Statement::If:
                // The first branch whose condition holds runs and the rest are skipped without
                // being evaluated. The empty range is tested first, since an ELSE has no condition
                // to evaluate.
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
                // The query runs with the values its variables have now. The host takes over the
                // cursor and answers with a number, which is what the placeholder then holds.
                OraBinds used;
                std::string sql = Text(s.begin, s.end, used);
                Cardinal id = host_.openCursor(sql, session_.Execute(sql, used));
                Assign(s.target, OraValue::Integer(id));
                break;
            }
        }
    }

    // A leading colon means a placeholder and is cut off before the lookup. Writes to binds_ reach
    // the caller's map at once, so values assigned before a later statement fails remain there.
    void Assign(const std::string& target, const OraValue& value) {
        if (target[0] == ':') binds_[target.substr(1)] = value;
        else variables_[target] = value;
    }

    // The PL/SQL table a placeholder bound as an array or a table parameter names; null for
    // anything else.
    std::vector<OraValue>* TableOf(const Token& t) {
        // Placeholders are looked up among the host's arrays and names among the table parameters,
        // so a placeholder and a parameter of one name stay apart. The pointer refers to the
        // stored table, so writing through it changes the table itself.
        if (t.kind == TokenKind::Bind && host_.arrays) {
            auto found = host_.arrays->find(t.text);
            return found == host_.arrays->end() ? nullptr : &found->second;
        }
        if (t.kind != TokenKind::Name) return nullptr;
        auto found = tables_.find(t.text);
        return found == tables_.end() ? nullptr : &found->second;
    }

    // Tables travel dense, from element 1; one past the last adds an element, a gap is NULLs.
    Int64 ElementNumber(size_t begin, size_t end) {
        // The index is an expression like any other, so it may use variables or other elements, as
        // in T(T(1)).
        const OraValue index = Evaluate(begin, end);
        if (index.IsNull()) RaiseOra(6502, "PL/SQL: numeric or value error: NULL index table key value");
        return OraNumber::Parse(index.ToText()).Truncated();
    }

    // The token of the table's name stands two before the index, ahead of the parenthesis. The
    // number is checked against 1 to kMaxTableElements before anything is resized, so a huge index
    // cannot make the table grow without bound.
    void AssignElement(const Statement& s) {
        std::vector<OraValue>* table = TableOf(t_[s.indexBegin - 2]);
        if (!table) RaisePls(t_[s.indexBegin - 2], "PLS-00308: this construct is not allowed as the origin of an assignment");
        const Int64 n = ElementNumber(s.indexBegin, s.indexEnd);
        if (n < 1 || n > kMaxTableElements) RaiseOra(6502, "PL/SQL: numeric or value error");
        const size_t at = size_t(n - 1);
        const OraValue value = Evaluate(s.begin, s.end);
        // Element 5 of a table with 2 elements gives at = 4 and a resize to 5: elements 3 and 4
        // become NULL and the fifth takes the value. The value was evaluated before this, so
        // T.COUNT on the right still sees the old size.
        if (table->size() <= at) table->resize(at + 1);
        (*table)[at] = value;
    }

    // A declared cursor's query is found by name and runs up to its semicolon; otherwise the
    // loop's own range is used. The text is built once, so changes to variables in the body do not
    // affect the query of the loop already running.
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
            // All rows are fetched and the cursor goes out of scope before the body runs.
            // Statements in the body that change the same table therefore do not alter the rows
            // the loop walks.
            auto cursor = session_.Execute(sql, used);
            for (const OraColumnDesc& c : cursor->Columns()) columns.push_back(c.name);
            rows = cursor->FetchAll();
        }
        for (const auto& row : rows) {
            records_[s.record] = {columns, row};
            RunAll(s.body);
        }
        // Once the record is gone, Text no longer replaces RECORD.FIELD, so the record's name has
        // no meaning after the loop. With no rows there is nothing to erase, and that does no
        // harm.
        records_.erase(s.record);
    }

    void SelectInto(const Statement& s) {
        OraBinds used;
        // The INTO clause is cut out and the two parts joined: "SELECT A INTO X FROM T" becomes
        // "SELECT A FROM T". The blank is needed because Text copies no space before its first
        // token or after its last.
        std::string sql = Text(s.begin, s.intoBegin, used) + " " + Text(s.intoEnd, s.end, used);
        auto cursor = session_.Execute(sql, used);
        if (cursor->Columns().size() != s.into.size())
            RaiseOra(kOraPlsqlCompilation, s.into.size() < cursor->Columns().size()
                                               ? "PLS-00394: wrong number of values in the INTO list of a FETCH statement"
                                               : "PL/SQL: ORA-00947: not enough values");
        if (!cursor->Next()) RaiseOra(1403, "no data found");
        // The row is copied before the second Next, which serves only to find out whether there is
        // another row. The targets are assigned after all checks, so when none or several rows are
        // found they keep their old values.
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
        // Marked before the statement runs, so that a change touching several rows can be undone
        // before the error is raised. Without it those changes would stay behind a statement that
        // failed.
        const size_t mark = session_.UndoMark();
        OraStatementResult r = session_.Run(Text(s.begin, s.returningBegin, used), used);
        if (r.rowCount > 1) {
            session_.RollbackToMark(mark);
            RaiseOra(1422, "exact fetch returns more than requested number of rows");
        }
        if (r.rowCount == 0) {
            // No row touched is not an error here: the targets become NULL and the block goes on.
            for (const std::string& target : s.into) Assign(target, OraValue());
            return;
        }
        // The statement is parsed once more just to learn its table, whose name with its schema
        // goes into the query below.
        DmlStatement d = ParseDml(Text(s.begin, s.returningBegin, used));
        std::string table = (d.table.schema.empty() ? "" : d.table.schema + ".") + d.table.table;
        OraBinds readBinds;
        // For "INSERT INTO T (ID) VALUES (5) RETURNING ID INTO :N" this builds "SELECT ID FROM T
        // WHERE ROWID = :PLR_ROWID". Reading after the change gives the values as they were
        // stored.
        std::string sql = "SELECT " + Text(s.returningBegin + 1, s.intoBegin, readBinds) + " FROM " + table +
                          " WHERE ROWID = :PLR_ROWID";
        readBinds["PLR_ROWID"] = OraValue::String(r.rowid.ToText());
        auto cursor = session_.Execute(sql, readBinds);
        if (cursor->Columns().size() != s.into.size()) RaiseOra(kOraNotEnoughValues);
        std::vector<OraValue> row = cursor->Next() ? cursor->Row() : std::vector<OraValue>(s.into.size());
        for (size_t k = 0; k < s.into.size(); ++k) Assign(s.into[k], row[k]);
    }

    void DeleteReturning(const Statement& s) {
        // Skips DELETE and the optional FROM, so that the table and the WHERE clause can follow a
        // new SELECT: "DELETE FROM T WHERE ID = 1 RETURNING NAME INTO N" is read as "SELECT NAME
        // FROM T WHERE ID = 1".
        const size_t from = s.begin + (t_[s.begin + 1].IsKeyword("FROM") ? 2 : 1);
        OraBinds readBinds;
        const std::string sql = "SELECT " + Text(s.returningBegin + 1, s.intoBegin, readBinds) + " FROM " +
                                Text(from, s.returningBegin, readBinds);
        std::vector<std::vector<OraValue>> rows = session_.Execute(sql, readBinds)->FetchAll();
        // The count is checked before the DELETE runs, so there is nothing to undo when several
        // rows match. With no match the DELETE still runs and the targets become NULL.
        if (rows.size() > 1) RaiseOra(1422, "exact fetch returns more than requested number of rows");
        if (!rows.empty() && rows[0].size() != s.into.size()) RaiseOra(kOraNotEnoughValues);
        OraBinds used;
        session_.Run(Text(s.begin, s.returningBegin, used), used);
        for (size_t k = 0; k < s.into.size(); ++k) Assign(s.into[k], rows.empty() ? OraValue() : rows[0][k]);
    }

    // A stored procedure's body runs with its arguments as variables: IN values given or
    // defaulted, OUT ones NULL; OUT and IN OUT values and a function's result come back.
    void StoredCall(const Statement& s) {
        const ProcedureDef& p = *s.stored;
        std::map<std::string, OraValue> variables;
        std::map<std::string, std::vector<OraValue>> tables;
        std::string declarations;
        std::vector<const ProcedureArgument*> parameters;
        for (const ProcedureArgument& a : p.arguments)
            if (a.level == 0 && a.position != 0) parameters.push_back(&a);
        // The index k pairs each parameter with its argument, relying on FitArguments having put
        // args in this same order.
        for (size_t k = 0; k < parameters.size(); ++k) {
            const ProcedureArgument& a = *parameters[k];
            const auto [begin, end] = s.args[k];
            if (a.dataType == kPlsqlTableType) {
                std::vector<OraValue>* given = TableOf(t_[begin]);
                if (!given) RaisePls(t_[begin], "PLS-00306: wrong number or types of arguments in call to '" + p.name + "'");
                // An OUT table starts empty in the body; with the other modes the body works on a
                // copy of the caller's elements.
                tables[a.name] = a.mode == 1 ? std::vector<OraValue>{} : *given;
                declarations += " " + a.name + " x;";
                continue;
            }
            OraValue value;
            // An empty range is an omitted argument, so its default text is evaluated instead. An
            // OUT argument is left NULL and its old value does not reach the body.
            if (begin == end) value = Scalar("SELECT " + a.defaultText + " FROM DUAL");
            else if (a.mode != 1) value = Evaluate(begin, end);
            variables[a.name] = value;
            declarations += " " + a.name + " x;";
        }
        // The body is parsed anew on each call. The parameters are declared so that the parser
        // accepts assignments to them, and x fills the place of a type, which Declarations skips.
        // RESULT is not among the presets, so it starts as NULL and receives the function's
        // result.
        OraPlsqlBlock body("declare" + declarations + " RESULT x; begin " + p.body + " end;", b_.catalog_);
        std::map<std::string, OraValue> after = body.RunWith(session_, variables, tables);
        // Values go back only after the body has ended without an error, so a failing procedure
        // leaves the caller's arguments as they were. IN parameters and omitted arguments have
        // nothing to copy back.
        for (size_t k = 0; k < parameters.size(); ++k) {
            const auto [begin, end] = s.args[k];
            if (parameters[k]->mode == 0 || begin == end) continue;
            const Token& t = t_[begin];
            if (parameters[k]->dataType == kPlsqlTableType) {
                *TableOf(t) = std::move(tables[parameters[k]->name]);
                continue;
            }
            Assign(t.kind == TokenKind::Bind ? ":" + t.text : t.text, after[parameters[k]->name]);
        }
        if (!s.target.empty()) Assign(s.target, after["RESULT"]);
    }

    OraValue Scalar(const std::string& sql) {
        auto cursor = session_.Execute(sql, {});
        return cursor->Next() ? cursor->Value(size_t(0)) : OraValue();
    }

    // Routed by name, with the routines that have their own argument handling first. The two left
    // over both require one argument, so args[0] exists when it is evaluated here.
    void Call(const Statement& s) {
        if (s.stored) return StoredCall(s);
        if (s.callee.rfind("DBMS_LOB.", 0) == 0) return LobCall(s);
        if (s.callee == "DBMS_DESCRIBE.DESCRIBE_PROCEDURE") return DescribeProcedure(s);
        if (s.callee.rfind("DBMS_TRACE.", 0) == 0) return PlsqlTraceCall(s);
        OraValue argument = Evaluate(s.args[0].first, s.args[0].second);
        if (s.callee == "DBMS_SESSION.SET_IDENTIFIER") {
            session_.SetClientIdentifier(argument.ToText());
        } else if (s.callee == "DBMS_LOCK.SLEEP") {
            // NULL counts as zero seconds. The range of 0 to 3600 is enforced even when the host
            // supplies no sleep function, in which case the call passes without waiting.
            double seconds = argument.IsNull() ? 0 : OraNumber::Parse(argument.ToText()).ToDouble();
            if (seconds < 0 || seconds > 3600) RaiseOra(6502, "PL/SQL: numeric or value error");
            if (host_.sleep) host_.sleep(seconds);
        }
    }

    // An argument's value as a whole number; NULL or a fraction is a numeric or value error.
    Int64 WholeArgument(const Statement& s, size_t index, Int64 omitted) {
        // An empty range means the caller left the argument out, and the default is returned
        // without evaluating anything.
        const auto [begin, end] = s.args[index];
        if (begin == end) return omitted;
        const OraValue value = Evaluate(begin, end);
        if (value.IsNull()) RaiseOra(6502, "PL/SQL: numeric or value error");
        const OraNumber number = OraNumber::Parse(value.ToText());
        if (!number.IsInteger()) RaiseOra(6502, "PL/SQL: numeric or value error");
        return number.Truncated();
    }

    // DBMS_TRACE: the PL/SQL trace of the session. Setting a level starts a new run.
    void PlsqlTraceCall(const Statement& s) {
        // Changes the session's own trace state through the reference, so the settings outlast
        // this block. CLEAR, PAUSE and RESUME have no arguments, and their branches must not touch
        // args, which is empty for them.
        OraSessionTrace& trace = session_.Trace();
        if (s.callee == "DBMS_TRACE.SET_PLSQL_TRACE") {
            const Int64 level = WholeArgument(s, 0, 0);
            if (level < 0 || level > 0xFFFF) RaiseOra(6502, "PL/SQL: numeric or value error");
            trace.plsqlLevel = static_cast<int>(level);
            trace.plsqlRun = session_.Engine().NewPlsqlTraceRun();
            trace.plsqlPaused = false;
        } else if (s.callee == "DBMS_TRACE.CLEAR_PLSQL_TRACE") {
            trace.plsqlLevel = 0;
            trace.plsqlPaused = false;
        } else if (s.callee == "DBMS_TRACE.PAUSE_PLSQL_TRACE" || s.callee == "DBMS_TRACE.RESUME_PLSQL_TRACE") {
            trace.plsqlPaused = s.callee == "DBMS_TRACE.PAUSE_PLSQL_TRACE";
        } else if (s.callee == "DBMS_TRACE.COMMENT_PLSQL_TRACE") {
            trace.plsqlComments.push_back(Evaluate(s.args[0].first, s.args[0].second).ToText());
        } else if (s.callee == "DBMS_TRACE.LIMIT_PLSQL_TRACE") {
            // Called without an argument, the limit is set to 8192; a negative one is refused.
            const Int64 limit = WholeArgument(s, 0, 8192);
            if (limit < 0) RaiseOra(6502, "PL/SQL: numeric or value error");
            trace.plsqlLimit = limit;
        }
    }

    // [SYS.]DBMS_TRACE.GET_PLSQL_TRACE_RUNNUMBER[()]: the run the session started last.
    bool PlsqlTraceRunNumber(size_t begin, size_t end, OraValue& value) {
        // Tokens are compared one after another, each looked at only when those before it matched,
        // so an expression that is something else is left early. The call must fill the range
        // exactly: with "+ 1" behind it, k is not end and the answer is false.
        size_t k = begin;
        if (t_[k].IsKeyword("SYS") && t_[k + 1].IsSymbol(".")) k += 2;
        if (!(t_[k].IsKeyword("DBMS_TRACE") && t_[k + 1].IsSymbol(".") && t_[k + 2].IsKeyword("GET_PLSQL_TRACE_RUNNUMBER")))
            return false;
        k += 3;
        if (k + 1 < end && t_[k].IsSymbol("(") && t_[k + 1].IsSymbol(")")) k += 2;
        if (k != end) return false;
        value = OraValue::Integer(session_.Trace().plsqlRun);
        return true;
    }

    // Every argument row of every overload of the procedure, into the PL/SQL tables bound to
    // the OUT parameters; a procedure without arguments gives one row without a type.
    void DescribeProcedure(const Statement& s) {
        const OraValue name = Evaluate(s.args[0].first, s.args[0].second);
        std::vector<std::vector<OraValue>*> columns;
        // The first three arguments are inputs, so the twelve results start at index 3. Each must
        // be a lone placeholder bound as an array. The arrays are emptied before the lookup, so an
        // unknown object leaves them empty.
        for (size_t k = 3; k < s.args.size(); ++k) {
            const auto [begin, end] = s.args[k];
            const Token& at = t_[begin];
            // Without arrays this iterator belongs to no map. The test below checks host_.arrays
            // before comparing it, and that order must be kept.
            auto array = host_.arrays ? host_.arrays->find(at.text) : decltype(host_.arrays->end()){};
            if (end != begin + 1 || at.kind != TokenKind::Bind || !host_.arrays || array == host_.arrays->end())
                RaisePls(at, "PLS-00306: wrong number or types of arguments in call to 'DESCRIBE_PROCEDURE'");
            array->second.clear();
            columns.push_back(&array->second);
        }
        std::string schema;
        const std::vector<const ProcedureDef*> found =
            name.IsNull() ? std::vector<const ProcedureDef*>{}
                          : session_.Engine().FindProcedures(name.ToText(), session_.Schema(), schema);
        if (found.empty()) RaiseOra(6564, "object " + name.ToText() + " does not exist");
        auto add = [&](const ProcedureDef& p, const ProcedureArgument* a) {
            // The twelve values follow the order of the parameters from OVERLOAD to SPARE in
            // kCalls, because each is appended to the column at the same index. Every row adds one
            // element to each array, which keeps them equally long.
            const std::vector<OraValue> row{
                OraValue::Integer(p.overload),
                OraValue::Integer(a ? a->position : 1),
                OraValue::Integer(a ? a->level : 0),
                OraValue::String(a ? a->name : ""),
                OraValue::Integer(a ? a->dataType : 0),
                OraValue::Integer(a && !a->defaultText.empty() ? 1 : 0),
                OraValue::Integer(a ? a->mode : 0),
                OraValue::Integer(a ? a->length : 0),
                OraValue::Integer(a ? a->precision : 0),
                OraValue::Integer(a ? a->scale : 0),
                OraValue::Integer(a && a->dataType == 2 ? 10 : 0),
                OraValue::Integer(0)};
            for (size_t k = 0; k < columns.size(); ++k) columns[k]->push_back(row[k]);
        };
        for (const ProcedureDef* p : found) {
            if (p->arguments.empty()) add(*p, nullptr);
            for (const ProcedureArgument& a : p->arguments) add(*p, &a);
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
        // Handled before the locator check, as the placeholder need not hold a LOB yet. The LOB's
        // type comes from the host's lobBinds, found by the placeholder's name, which is why a
        // variable will not do here.
        if (s.callee == "DBMS_LOB.CREATETEMPORARY") {
            auto type = host_.lobBinds.find(at.text);
            if (!bind || type == host_.lobBinds.end())
                RaisePls(at, "PLS-00306: wrong number or types of arguments in call to 'CREATETEMPORARY'");
            Assign(target, session_.CreateTemporaryLob(type->second));
            return;
        }
        const OraValue lob = bind ? binds_[at.text] : variables_[at.text];
        if (!IsLobType(lob.Type())) RaiseOra(kOraInvalidLobLocator);
        // The target is set to NULL after the release, so that the block does not go on using a
        // locator whose LOB has been freed.
        if (s.callee == "DBMS_LOB.FREETEMPORARY") {
            session_.FreeTemporaryLob(lob.LobRef());
            Assign(target, OraValue());
            return;
        }
        const OraValue newLength = Evaluate(s.args[1].first, s.args[1].second);
        if (newLength.IsNull()) RaiseOra(6502, "PL/SQL: numeric or value error");
        // TRIM loads the content, cuts it and writes it back whole. The target is then loaded
        // again through the same locator, since the value it held still carries the old content.
        const OraValue loaded = session_.LoadLob(lob);
        const Int64 length = OraNumber::Parse(newLength.ToText()).Truncated();
        session_.WriteLob(lob.LobRef(), lob.Type(), LobTrimmed(lob.Type(), loaded.LobData(), length));
        Assign(target, session_.LoadLob(OraValue::Lob(lob.Type(), {}, lob.LobRef(), false)));
    }

    // SYS.DBMS_TRANSACTION.LOCAL_TRANSACTION_ID[(TRUE|FALSE)], which has no SQL form.
    bool TransactionIdCall(size_t begin, size_t end, OraValue& value) {
        // Only the forms with TRUE, FALSE or no argument are recognized. "(TRUE)" is three tokens,
        // so k moves by three and must then be at end; any other shape returns false and is
        // evaluated as SQL.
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

    // [SYS.]DIUTIL.INT_TO_BOOL(n) and BOOL_TO_INT(b): a BOOLEAN is kept as 1, 0 or NULL.
    bool BooleanConversion(size_t begin, size_t end, OraValue& value) {
        // The shortest form, DIUTIL.INT_TO_BOOL(N), has six tokens, so end must be more than k + 5
        // or there would be nothing to evaluate inside. Both directions share one rule: 0 stays 0,
        // any other number such as -3 becomes 1, and NULL stays NULL.
        size_t k = begin;
        if (t_[k].IsKeyword("SYS") && t_[k + 1].IsSymbol(".")) k += 2;
        if (!(t_[k].IsKeyword("DIUTIL") && t_[k + 1].IsSymbol(".") &&
              (t_[k + 2].IsKeyword("INT_TO_BOOL") || t_[k + 2].IsKeyword("BOOL_TO_INT")) && t_[k + 3].IsSymbol("(") &&
              end > k + 5 && t_[end - 1].IsSymbol(")")))
            return false;
        const OraValue inner = Evaluate(k + 4, end - 1);
        if (inner.IsNull()) value = OraValue();
        else value = OraValue::Integer(OraNumber::Parse(inner.ToText()) == OraNumber() ? 0 : 1);
        return true;
    }

    // The three calls that the interpreter answers itself are tried first, each over the whole
    // range. Anything else becomes a SELECT from DUAL, so the session's SQL does the arithmetic
    // and calls its functions.
    OraValue Evaluate(size_t begin, size_t end) {
        OraValue value;
        if (TransactionIdCall(begin, end, value)) return value;
        if (PlsqlTraceRunNumber(begin, end, value)) return value;
        if (BooleanConversion(begin, end, value)) return value;
        OraBinds used;
        std::string expression = Text(begin, end, used);
        auto cursor = session_.Execute("SELECT " + expression + " FROM DUAL", used);
        return cursor->Next() ? cursor->Value(size_t(0)) : OraValue();
    }

    // The condition is put into a WHERE clause, so a row comes back only when it is true. A NULL
    // condition gives no row and counts as false, as PL/SQL wants it.
    bool Condition(size_t begin, size_t end) {
        OraBinds used;
        std::string condition = Text(begin, end, used);
        return session_.Execute("SELECT 1 FROM DUAL WHERE " + condition, used)->Next();
    }

    // The statement text of tokens [begin, end) with the block's variables and record
    // fields turned into binds.
    std::string Text(size_t begin, size_t end, OraBinds& used) {
        // Whatever stands between two tokens in the source is copied as it is, so spacing
        // survives. The tests run from table to record to variable to placeholder, and a token
        // that is none of these is copied unchanged.
        const std::string& sql = b_.sql_;
        std::string out;
        for (size_t k = begin; k < end; ++k) {
            const Token& t = t_[k];
            if (k > begin) out += sql.substr(t_[k - 1].end, t.begin - t_[k - 1].end);
            // A name behind a dot is a column or a component, not a variable: in T.ID the ID stays
            // in the text even when the block declares a variable ID.
            const bool afterDot = k > 0 && t_[k - 1].IsSymbol(".");
            // Tables come before variables because a table parameter is also declared as a
            // variable, whose value is NULL. Tried the other way round, T(1) would turn into a
            // bind followed by "(1)".
            if (std::vector<OraValue>* table = afterDot ? nullptr : TableOf(t)) {
                if (k + 2 < end && t_[k + 1].IsSymbol(".") && t_[k + 2].IsKeyword("COUNT")) {
                    out += BindOf(OraValue::Integer(Int64(table->size())), used);
                    k += 2;
                    continue;
                }
                if (k + 1 < end && t_[k + 1].IsSymbol("(")) {
                    const size_t close = ClosingParenthesisBefore(k + 1, end);
                    // The index is evaluated by itself, with its own binds, and then the whole
                    // T(index) is replaced by one bind for the element. With the loop's own step k
                    // moves past the closing parenthesis.
                    const Int64 n = ElementNumber(k + 2, close);
                    if (n < 1 || Cardinal(n) > table->size()) RaiseOra(1403, "no data found");
                    out += BindOf((*table)[size_t(n - 1)], used);
                    k = close;
                    continue;
                }
            }
            auto record = records_.find(t.text);
            // RECORD.FIELD takes three tokens and becomes one bind named after both parts. A field
            // repeated in the text reuses that name, which is fine because the row does not change
            // while the text is built.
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
                // The prefix keeps a variable X apart from a placeholder :X in the same statement:
                // one arrives as PLV_X, the other as X.
                used["PLV_" + t.text] = variables_[t.text];
                out += ":PLV_" + t.text;
            } else if (t.kind == TokenKind::Bind) {
                // A placeholder keeps its own name and text. One that the caller has not set gets
                // an entry with an empty OraValue in the caller's map through operator[].
                used[t.text] = binds_[t.text];
                out += sql.substr(t.begin, t.end - t.begin);
            } else {
                out += sql.substr(t.begin, t.end - t.begin);
            }
        }
        return out;
    }

    std::string BindOf(const OraValue& value, OraBinds& used) {
        // The counter runs on for the runner's lifetime, so two elements in one text get different
        // names: T(1) + T(2) becomes, for instance, ":PLT_1 + :PLT_2".
        const std::string name = "PLT_" + std::to_string(++elementBinds_);
        used[name] = value;
        return ":" + name;
    }

    size_t ClosingParenthesisBefore(size_t open, size_t end) const {
        // Like the parser's ClosingParenthesis but bounded by end, so a parenthesis left open
        // inside the expression is not matched by one behind it. The error names the opening one.
        int depth = 0;
        for (size_t k = open; k < end; ++k) {
            if (t_[k].IsSymbol("(")) ++depth;
            if (t_[k].IsSymbol(")") && --depth == 0) return k;
        }
        RaisePls(t_[open], "PLS-00103: Encountered the symbol \"(\"");
    }

    static constexpr Int64 kMaxTableElements = 65535;

    const OraPlsqlBlock& b_;
    const std::vector<Token>& t_;
    OraServerSession& session_;
    std::map<std::string, OraValue>& binds_;
    const OraPlsqlHost& host_;
    std::map<std::string, OraValue> variables_;
    // By record name: the column names and the current row, in the same order, so that a column's
    // position finds its value.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<OraValue>>> records_;
    std::map<std::string, std::vector<OraValue>> tables_;  // a stored procedure's table parameters
    Cardinal elementBinds_ = 0;
};

namespace {

// Flags are only ever set, so a placeholder that is read in one place and written in another ends
// up with both in and out.
void MarkBinds(const std::vector<Token>& tokens, size_t begin, size_t end, std::vector<OraPlsqlBind>& binds, bool out) {
    for (size_t k = begin; k < end; ++k) {
        if (tokens[k].kind != TokenKind::Bind) continue;
        for (OraPlsqlBind& b : binds)
            if (b.name == tokens[k].text) (out ? b.out : b.in) = true;
    }
}

// Walks the tree without running it, so the placeholders in every branch count, whether or not it
// would be taken. Targets are compared with their colon, which keeps a variable from marking a
// placeholder of the same name.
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
                MarkBinds(tokens, s->indexBegin, s->indexEnd, binds, false);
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
                // For a declared cursor this range is empty; the placeholders of its query are
                // marked by the constructor.
                MarkBinds(tokens, s->begin, s->end, binds, false);
                MarkStatements(tokens, s->body, binds);
                break;
            case Statement::Call: {
                const KnownCall* known = FindCall(s->callee);
                std::vector<int> storedModes;
                if (s->stored)
                    for (const ProcedureArgument& a : s->stored->arguments)
                        if (a.level == 0 && a.position != 0) storedModes.push_back(a.mode);
                if (!s->target.empty()) markTarget(s->target);
                for (size_t k = 0; k < s->args.size(); ++k) {
                    // The modes are read by index, which works because the parser has put args in
                    // parameter order. A stored procedure's modes 0, 1 and any other become 'i',
                    // 'o' and 'b'; the last marks a placeholder both ways. Omitted arguments are
                    // empty ranges and mark nothing.
                    char mode = known && known->modes[k] ? known->modes[k] : 'i';
                    if (k < storedModes.size()) mode = storedModes[k] == 0 ? 'i' : storedModes[k] == 1 ? 'o' : 'b';
                    const auto [b, e] = s->args[k];
                    if (mode != 'o') MarkBinds(tokens, b, e, binds, false);
                    if (mode != 'i') MarkBinds(tokens, b, e, binds, true);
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

OraPlsqlBlock::OraPlsqlBlock(const std::string& sql, const OraPlsqlCatalog& catalog) : sql_(sql), catalog_(catalog) {
    // A tokenizer error is raised again as a compilation error, so the caller sees the same kind
    // of failure for bad tokens as for bad grammar.
    try {
        tokens_ = TokenizePlsql(sql);
    } catch (const EOraServerError& e) {
        RaiseOra(kOraPlsqlCompilation, "line 1, column 1:\nPLS-00103: " + e.Text());
    }
    // Each placeholder is listed once, in the order of its first appearance, however often it
    // occurs. The list must be complete before the marking below, which looks names up and adds
    // none.
    for (const Token& t : tokens_) {
        if (t.kind != TokenKind::Bind) continue;
        if (std::none_of(binds_.begin(), binds_.end(), [&](const OraPlsqlBind& b) { return b.name == t.text; }))
            binds_.push_back({t.text});
    }
    OraPlsqlParser(*this).Parse();
    MarkStatements(tokens_, body_, binds_);
    // Cursor queries and initializers are kept outside the statement tree, so MarkStatements does
    // not reach them. The scans end because Declarations has already found a semicolon behind each
    // position.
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

// Defined here because Statement is complete in this file; destroying the unique_ptr members needs
// the full type.
OraPlsqlBlock::~OraPlsqlBlock() = default;

// A new runner for each call, so variables start afresh while the parsed block is reused. Output
// placeholders are written into binds directly.
void OraPlsqlBlock::Run(OraServerSession& session, std::map<std::string, OraValue>& binds,
                        const OraPlsqlHost& host) const {
    OraPlsqlRunner(*this, session, binds, host).Run();
}

// Runs without placeholders of its own, with an empty map and a default host. The temporary host
// lives to the end of the full expression, so the runner's reference to it holds until RunWith has
// returned.
std::map<std::string, OraValue> OraPlsqlBlock::RunWith(OraServerSession& session,
                                                       std::map<std::string, OraValue> variables) const {
    std::map<std::string, OraValue> binds;
    return OraPlsqlRunner(*this, session, binds, {}).RunWith(std::move(variables), nullptr);
}

// As above, but the tables are changed in place: they are moved into the runner and moved back at
// the end. When the body raises an error, they are not moved back.
std::map<std::string, OraValue> OraPlsqlBlock::RunWith(OraServerSession& session, std::map<std::string, OraValue> variables,
                                                       std::map<std::string, std::vector<OraValue>>& tables) const {
    std::map<std::string, OraValue> binds;
    return OraPlsqlRunner(*this, session, binds, {}).RunWith(std::move(variables), &tables);
}
