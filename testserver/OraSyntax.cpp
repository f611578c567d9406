/*
 * Turns SQL text into statement trees by recursive descent. The text is split into tokens, and one
 * Parser walks them with a single index, looking a token or two ahead; it goes back only to tell
 * NAME.* from an expression and to read a WITH query again where its name is used. Conditions and
 * expressions share one chain of methods, each calling the next tighter-binding one. Nodes keep
 * offsets into the source, from which select items and column defaults copy their text. The first
 * error ends the parse by exception, and the entry points add the parser's place to it.
 */
#include "testserver/OraSyntax.h"

#include "testserver/OraError.h"

#include <algorithm>
#include <array>

namespace {

// Words that end an expression or a list, so they are never taken as aliases.
bool IsReserved(const std::string& word) {
    // The comparison is exact, so the word has to arrive in upper case. The array size must match
    // the list: a larger one would leave null pointers at the end, which cannot be compared with a
    // string.
    static const std::array<const char*, 39> words = {
        "SELECT", "FROM",   "WHERE",  "GROUP",   "HAVING", "ORDER",  "BY",     "AND",   "OR",
        "NOT",    "IS",     "NULL",   "LIKE",    "BETWEEN", "IN",    "AS",     "ON",    "DISTINCT",
        "UNION",  "INTERSECT", "MINUS", "CONNECT", "START", "FOR",   "ESCAPE", "ASC",   "DESC",
        "NULLS",  "CASE",   "WHEN",   "THEN",    "ELSE",   "END",    "JOIN",   "ALL",   "WITH",
        "SET",    "VALUES", "RETURNING"};
    return std::find_if(words.begin(), words.end(), [&](const char* w) { return word == w; }) != words.end();
}

const std::array<const char*, 5> kAggregates = {"SUM", "MIN", "MAX", "COUNT", "AVG"};

class Parser {
public:
    Parser(std::string_view sql, std::vector<Token> tokens) : sql_(sql), tokens_(std::move(tokens)) {}

    // Reads a whole query: the WITH names first, because Compound looks them up while parsing
    // FROM, then the query itself, then FOR UPDATE. FOR is accepted only here, so a nested query
    // cannot have it.
    SelectStatement Statement() {
        const Token& first = Peek();
        if (first.IsKeyword("WITH")) {
            Advance();
            WithQueries();
        } else if (!first.IsKeyword("SELECT")) {
            RefuseStatement(first);
        }
        SelectStatement s = Compound();
        if (Accept("FOR")) ForUpdate(s);
        // CONNECT and START are reserved, so the last table has not swallowed them as its alias
        // and they can be reported by name here.
        if (Peek().IsKeyword("CONNECT") || Peek().IsKeyword("START")) RaiseUnimplemented("hierarchical queries");
        if (Peek().kind != TokenKind::End) RaiseOra(kOraNotProperlyEnded);
        return s;
    }

    // Reads one INSERT, UPDATE or DELETE up to the last token. The target goes through Table(), so
    // it may have an alias; SET, VALUES, SELECT and WHERE are reserved and therefore end the
    // target instead of becoming its alias.
    DmlStatement Dml() {
        DmlStatement d;
        if (Accept("INSERT")) {
            Expect("INTO");
            d.kind = DmlKind::Insert;
            d.table = Table();
            if (AcceptSymbol("(")) {
                do {
                    // Taken before ColumnName moves on, so columnOffsets[k] is where columns[k]
                    // starts in the text.
                    d.columnOffsets.push_back(Peek().begin);
                    d.columns.push_back(ColumnName());
                } while (AcceptSymbol(","));
                ExpectClose();
            }
            if (Accept("VALUES")) {
                if (!AcceptSymbol("(")) RaiseOra(kOraMissingLeftParenthesis);
                do d.values.push_back(Expression());
                while (AcceptSymbol(","));
                ExpectClose();
            } else if (Peek().IsKeyword("SELECT")) {
                d.query = std::make_unique<SelectStatement>(Select());
            } else {
                RaiseOra(kOraMissingKeyword);
            }
        } else if (Accept("UPDATE")) {
            d.kind = DmlKind::Update;
            d.table = Table();
            Expect("SET");
            do {
                Assignment a;
                a.begin = Peek().begin;
                a.column = ColumnName();
                if (!AcceptSymbol("=")) RaiseOra(927, "missing equal sign");
                a.value = Expression();
                d.assignments.push_back(std::move(a));
            } while (AcceptSymbol(","));
            if (Accept("WHERE")) d.where = Condition();
        } else if (Accept("DELETE")) {
            d.kind = DmlKind::Delete;
            // FROM is optional: DELETE EMP and DELETE FROM EMP read alike.
            Accept("FROM");
            d.table = Table();
            if (Accept("WHERE")) d.where = Condition();
        } else {
            RaiseOra(kOraInvalidSql);
        }
        if (Peek().IsKeyword("RETURNING") || Peek().IsKeyword("RETURN")) RaiseUnimplemented("RETURNING outside PL/SQL");
        if (Peek().kind != TokenKind::End) RaiseOra(kOraNotProperlyEnded);
        return d;
    }

    // Reads one CREATE or DROP. Each branch sets the kind before it reads the name, and the check
    // at the end refuses whatever the branch left unread.
    DdlStatement Ddl() {
        DdlStatement d;
        if (Accept("CREATE")) {
            if (Accept("TABLE")) {
                d.kind = DdlKind::CreateTable;
                QualifiedName(d.schema, d.name);
                CreateTableBody(d);
            } else if (Accept("SEQUENCE")) {
                d.kind = DdlKind::CreateSequence;
                QualifiedName(d.schema, d.name);
                SequenceOptions(d);
            } else {
                // UNIQUE has to be read before INDEX is known to follow; if it does not, the
                // statement is refused and the flag no longer matters.
                d.unique = Accept("UNIQUE");
                if (!Accept("INDEX")) RaiseUnimplemented("this CREATE statement");
                d.kind = DdlKind::CreateIndex;
                QualifiedName(d.schema, d.name);
                Expect("ON");
                std::string tableSchema;
                QualifiedName(tableSchema, d.onTable);
                if (!AcceptSymbol("(")) RaiseOra(kOraMissingLeftParenthesis);
                do d.indexColumns.push_back(ColumnName());
                while (AcceptSymbol(","));
                ExpectClose();
            }
        } else if (Accept("DROP")) {
            if (Accept("TABLE")) d.kind = DdlKind::DropTable;
            else if (Accept("SEQUENCE")) d.kind = DdlKind::DropSequence;
            else if (Accept("INDEX")) d.kind = DdlKind::DropIndex;
            else RaiseUnimplemented("this DROP statement");
            QualifiedName(d.schema, d.name);
            if (d.kind == DdlKind::DropTable) {
                if (Accept("CASCADE")) Expect("CONSTRAINTS");
                Accept("PURGE");
            }
        } else {
            RaiseOra(kOraInvalidSql);
        }
        if (Peek().kind != TokenKind::End) RaiseOra(kOraNotProperlyEnded);
        return d;
    }

private:
    // The columns after OF and the number after WAIT are checked for form and dropped; the
    // statement keeps only the fact that it locks.
    void ForUpdate(SelectStatement& s) {
        Expect("UPDATE");
        if (Accept("OF")) {
            do {
                ColumnName();
                while (AcceptSymbol(".")) ColumnName();
            } while (AcceptSymbol(","));
        }
        if (Accept("WAIT")) {
            if (Peek().kind != TokenKind::Number) RaiseOra(kOraMissingExpression);
            Advance();
        } else {
            Accept("NOWAIT");
        }
        s.forUpdate = true;
    }

    std::string ColumnName() {
        const Token& t = Peek();
        if (t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Name && !IsReserved(t.text))) {
            Advance();
            return t.text;
        }
        RaiseOra(kOraInvalidIdentifier, "invalid identifier");
    }

    // The first name is taken as the object until a dot shows that it was the schema. Without a
    // dot, schema stays as the caller passed it.
    void QualifiedName(std::string& schema, std::string& name) {
        name = TableName();
        if (AcceptSymbol(".")) {
            schema = name;
            name = TableName();
        }
    }

    // A datetime or interval precision in parentheses, 0 to 9; the default when none.
    int OptionalPrecision(int standard) {
        // Without parentheses nothing is consumed and the caller's default comes back unchecked.
        if (!AcceptSymbol("(")) return standard;
        Int64 p = SignedInteger();
        ExpectClose();
        if (p < 0 || p > 9) RaiseOra(30088, "datetime/interval precision is out of range");
        return int(p);
    }

    // The sign is a token of its own, so it is read first and applied to the parsed number at the
    // end: "-", "5" gives -5. A fraction such as 1.5 is refused.
    Int64 SignedInteger() {
        bool negative = AcceptSymbol("-");
        if (!negative) AcceptSymbol("+");
        if (Peek().kind != TokenKind::Number) RaiseOra(kOraInvalidNumber);
        OraNumber n = OraNumber::Parse(Peek().text);
        if (!n.IsInteger()) RaiseOra(kOraInvalidNumber);
        Advance();
        return negative ? -n.Truncated() : n.Truncated();
    }

    void SequenceOptions(DdlStatement& d) {
        // The options may come in any order, and a repeated one overwrites the earlier value. A
        // name that is not an option raises an error, while a token of another kind ends the loop
        // and is left to Ddl's end check.
        while (Peek().kind == TokenKind::Name) {
            if (Accept("START")) {
                Expect("WITH");
                d.start = SignedInteger();
            } else if (Accept("INCREMENT")) {
                Expect("BY");
                d.increment = SignedInteger();
                if (d.increment == 0) RaiseOra(4002, "INCREMENT must be a non-zero integer");
            } else if (Accept("MINVALUE") || Accept("MAXVALUE") || Accept("CACHE")) {
                // Limits and cache size must be valid integers, but their values are not kept.
                SignedInteger();
            } else if (Accept("NOMINVALUE") || Accept("NOMAXVALUE") || Accept("NOCACHE") || Accept("CYCLE") ||
                       Accept("NOCYCLE") || Accept("ORDER") || Accept("NOORDER")) {
            } else {
                RaiseOra(kOraNotProperlyEnded);
            }
        }
    }

    void CreateTableBody(DdlStatement& d) {
        d.table.name = d.name;
        if (!AcceptSymbol("(")) RaiseOra(kOraMissingLeftParenthesis);
        do {
            std::string constraintName;
            if (Accept("CONSTRAINT")) constraintName = ColumnName();
            if (Peek().IsKeyword("PRIMARY") || Peek().IsKeyword("UNIQUE")) {
                ConstraintDef c;
                c.name = constraintName;
                // When the word is not PRIMARY it must be UNIQUE, as the test above allows nothing
                // else, so it can be skipped without another check.
                c.kind = Accept("PRIMARY") ? 'P' : (Advance(), 'U');
                if (c.kind == 'P') Expect("KEY");
                if (!AcceptSymbol("(")) RaiseOra(kOraMissingLeftParenthesis);
                do c.columns.push_back(ColumnName());
                while (AcceptSymbol(","));
                ExpectClose();
                d.table.constraints.push_back(c);
                // In a do-while loop, continue goes to the condition, so the comma after the
                // constraint is still consumed.
                continue;
            }
            // Only keys are known at table level: a name followed by anything else, such as CHECK,
            // is refused before it could be read as a column.
            if (!constraintName.empty()) RaiseUnimplemented("this constraint");
            d.table.columns.push_back(ColumnDefinition(d.table));
        } while (AcceptSymbol(","));
        ExpectClose();
    }

    // BYTE or CHAR after the number is accepted and forgotten, so VARCHAR2(10 CHAR) and
    // VARCHAR2(10) both give size 10.
    int SizeArgument(bool allowUnit) {
        if (!AcceptSymbol("(")) RaiseOra(kOraMissingLeftParenthesis);
        Int64 size = SignedInteger();
        if (allowUnit && !Accept("BYTE")) Accept("CHAR");
        ExpectClose();
        if (size < 1 || size > 4000) RaiseOra(910, "specified length too long for its datatype");
        return int(size);
    }

    // Fills the type into a copy of the definition and returns it, so the name the caller has
    // already set is kept. What a type does not mention, such as the size of a plain NUMBER, stays
    // at its default.
    ColumnDef ColumnType(ColumnDef c) {
        if (Accept("VARCHAR2") || Accept("VARCHAR") || Accept("NVARCHAR2")) {
            c.type = OraType::Varchar2;
            c.size = SizeArgument(true);
        } else if (Accept("CHAR") || Accept("NCHAR")) {
            c.type = OraType::Varchar2;
            c.fixedChar = true;
            // CHAR may stand without a length and then holds one; VARCHAR2 above may not, as
            // SizeArgument insists on the parenthesis.
            c.size = Peek().IsSymbol("(") ? SizeArgument(true) : 1;
        } else if (Accept("NUMBER")) {
            c.type = OraType::Number;
            if (AcceptSymbol("(")) {
                // NUMBER(10,2) gives size 10 and scale 2; NUMBER(*,2) gives size 38 and scale 2.
                // The scale may be negative, and only the precision is checked for range.
                if (AcceptSymbol("*")) c.size = 38;
                else c.size = int(SignedInteger());
                if (AcceptSymbol(",")) c.scale = int(SignedInteger());
                ExpectClose();
                if (c.size < 1 || c.size > 38) RaiseOra(1727, "numeric precision specifier is out of range (1 to 38)");
            }
        } else if (Accept("INTEGER") || Accept("INT") || Accept("SMALLINT")) {
            c.type = OraType::Number;
            c.size = 38;
        } else if (Accept("DATE")) {
            c.type = OraType::Date;
        } else if (Accept("RAW")) {
            c.type = OraType::Raw;
            if (!AcceptSymbol("(")) RaiseOra(kOraMissingLeftParenthesis);
            Int64 size = SignedInteger();
            ExpectClose();
            if (size < 1 || size > 2000) RaiseOra(910, "specified length too long for its datatype");
            c.size = int(size);
        } else if (Accept("LONG")) {
            // A leading RAW was handled above, so this one can only be the second word of LONG
            // RAW.
            c.type = Accept("RAW") ? OraType::LongRaw : OraType::Long;
        } else if (Accept("TIMESTAMP")) {
            c.type = OraType::Timestamp;
            c.scale = OptionalPrecision(6);
            if (Accept("WITH")) {
                // Once WITH is read, TIME ZONE is required, with or without LOCAL in front.
                c.type = Accept("LOCAL") ? OraType::TimestampLtz : OraType::TimestampTz;
                if (!Accept("TIME") || !Accept("ZONE")) RaiseOra(kOraMissingKeyword);
            }
        } else if (Accept("INTERVAL")) {
            if (Accept("YEAR")) {
                c.type = OraType::IntervalYM;
                c.size = OptionalPrecision(2);
                if (!Accept("TO") || !Accept("MONTH")) RaiseOra(kOraMissingKeyword);
            } else if (Accept("DAY")) {
                c.type = OraType::IntervalDS;
                // For a day interval, size holds the day precision and scale that of the seconds:
                // INTERVAL DAY(3) TO SECOND(2) gives 3 and 2, and without parentheses 2 and 6.
                c.size = OptionalPrecision(2);
                if (!Accept("TO") || !Accept("SECOND")) RaiseOra(kOraMissingKeyword);
                c.scale = OptionalPrecision(6);
            } else {
                RaiseOra(kOraInvalidDatatype);
            }
        } else if (Accept("BLOB")) {
            c.type = OraType::Blob;
        } else if (Accept("CLOB")) {
            c.type = OraType::Clob;
        } else if (Accept("NCLOB")) {
            c.type = OraType::NClob;
        } else {
            RaiseOra(kOraInvalidDatatype);
        }
        return c;
    }

    // Reads a column and any number of clauses after it, in any order, until a token starts none
    // of them. Column-level keys are added to the table as one-column constraints, in the same
    // form CreateTableBody uses for those written separately.
    ColumnDef ColumnDefinition(TableDef& table) {
        ColumnDef c;
        c.name = ColumnName();
        c = ColumnType(c);
        for (;;) {
            std::string constraintName;
            if (Accept("CONSTRAINT")) constraintName = ColumnName();
            if (Accept("DEFAULT")) {
                if (!constraintName.empty()) RaiseOra(kOraMissingKeyword);
                ExprPtr e = Expression();
                // The default is kept as source text, cut out by the offsets of its expression.
                // This is why Primary widens a parenthesized expression to its parentheses:
                // DEFAULT (1+2) keeps them.
                c.defaultText = std::string(sql_.substr(e->begin, e->end - e->begin));
            } else if (Accept("NOT")) {
                Expect("NULL");
                c.notNull = true;
            } else if (Accept("NULL")) {
            } else if (Accept("PRIMARY")) {
                Expect("KEY");
                table.constraints.push_back({constraintName, 'P', {c.name}});
            } else if (Accept("UNIQUE")) {
                table.constraints.push_back({constraintName, 'U', {c.name}});
            } else {
                // A name read after CONSTRAINT must belong to something, so it cannot end the
                // column.
                if (!constraintName.empty()) RaiseOra(kOraMissingKeyword);
                return c;
            }
        }
    }

    // Tells a known kind of statement that is not supported here from text that is no statement at
    // all; the two get different errors.
    [[noreturn]] static void RefuseStatement(const Token& first) {
        static const std::array<const char*, 22> known = {
            "INSERT", "UPDATE", "DELETE", "MERGE",  "CREATE",  "ALTER",   "DROP",     "TRUNCATE",
            "BEGIN",  "DECLARE", "CALL",  "COMMIT", "ROLLBACK", "SAVEPOINT", "LOCK",  "GRANT",
            "REVOKE", "SET",    "EXPLAIN", "WITH",  "COMMENT", "RENAME"};
        for (const char* k : known)
            if (first.IsKeyword(k)) RaiseUnimplemented(std::string(k) + " statements");
        RaiseOra(kOraInvalidSql);
    }

    // WITH name AS (query) [, name AS (query)]... : each name reads as a query in FROM from
    // there on. A query is parsed again where its name is used, seeing only the names before
    // its own.
    void WithQueries() {
        do {
            // TableName refuses reserved words but accepts quoted names, as for a real table.
            std::string name = TableName();
            Expect("AS");
            if (!AcceptSymbol("(")) RaiseOra(kOraMissingLeftParenthesis);
            if (!Peek().IsKeyword("SELECT")) RaiseOra(928, "missing SELECT keyword");
            // The index of SELECT itself, just after the parenthesis, where ReadWithQuery will
            // start again.
            const size_t start = index_;
            // Parsed for its errors and to find its end; the tree is thrown away. A query that is
            // never used is therefore still checked.
            Compound();
            ExpectClose();
            // Added only after its own query has been read, so a query that names itself does not
            // find itself here.
            withQueries_.emplace_back(std::move(name), start);
            visibleWithQueries_ = withQueries_.size();
        } while (AcceptSymbol(","));
        if (!Peek().IsKeyword("SELECT")) RaiseOra(928, "missing SELECT keyword");
    }

    // A table name without a schema that names a WITH query becomes that query, its alias the
    // name when none was written.
    void ReadWithQuery(TableRef& ref) {
        // A schema says that a real table is meant, even when a WITH query has the same name.
        if (!ref.schema.empty()) return;
        for (size_t k = 0; k < visibleWithQueries_; ++k) {
            if (withQueries_[k].first != ref.table) continue;
            // Both the place and the visible count are saved, since the query is read in the
            // middle of another FROM list. The caller has already read the alias, so parsing
            // resumes behind it.
            const size_t back = index_, visible = visibleWithQueries_;
            index_ = withQueries_[k].second;
            // With A and B defined in that order, using B sets the count to 1, so its query may
            // name A; reading A sets it to 0. As the count falls at each step, queries cannot
            // refer to each other in a circle.
            visibleWithQueries_ = k;
            ref.subquery = std::make_shared<SelectStatement>(Compound());
            index_ = back;
            visibleWithQueries_ = visible;
            if (ref.alias.empty()) ref.alias = ref.table;
            ref.table.clear();
            return;
        }
    }

    // SELECT ... [{UNION [ALL] | INTERSECT | MINUS} SELECT ...]... [ORDER BY ...]: only the
    // last branch may sort, and its ORDER BY sorts the whole. The operators bind alike, from
    // the left, as SQLite's do; MINUS is SQLite's EXCEPT.
    SelectStatement Compound() {
        // The first SELECT is the root, and the later ones are appended to its compound list, each
        // with the operator in front of it. The list order gives the evaluation from the left, so
        // no tree of operators is built.
        SelectStatement s = Select();
        while (Peek().IsKeyword("UNION") || Peek().IsKeyword("INTERSECT") || Peek().IsKeyword("MINUS")) {
            if (!s.orderBy.empty()) RaiseOra(kOraNotProperlyEnded);
            std::string kind;
            if (Accept("UNION")) kind = Accept("ALL") ? "UNION ALL" : "UNION";
            else if (Accept("INTERSECT")) kind = "INTERSECT";
            else if (Accept("MINUS")) kind = "EXCEPT";
            auto branch = std::make_unique<SelectStatement>(Select());
            // Moving the sort to the root makes the check at the top of the loop catch an ORDER BY
            // that is followed by another operator.
            if (!branch->orderBy.empty()) s.orderBy = std::move(branch->orderBy);
            s.compound.emplace_back(kind, std::move(branch));
        }
        return s;
    }

    // Reads one SELECT with its clauses and stops at the first token it does not know. That token
    // may be a closing parenthesis, a set operator or the end, so the caller decides whether it is
    // allowed.
    SelectStatement Select() {
        SelectStatement s;
        Expect("SELECT");
        if (Accept("DISTINCT") || Accept("UNIQUE")) s.distinct = true;
        else Accept("ALL");
        do s.items.push_back(Item());
        while (AcceptSymbol(","));
        if (!Peek().IsKeyword("FROM")) RaiseOra(kOraFromNotFound);
        Advance();
        do s.from.push_back(Table());
        while (AcceptSymbol(","));
        // JOIN is reserved but LEFT and INNER are not, so both forms arrive here: in FROM A X LEFT
        // JOIN B the current token is LEFT, while in FROM A LEFT JOIN B the word LEFT has become
        // the alias and JOIN is current.
        if (Peek().IsKeyword("JOIN") || Peek().IsKeyword("LEFT") || Peek().IsKeyword("INNER") ||
            Peek().IsKeyword("RIGHT") || Peek().IsKeyword("FULL") || Peek().IsKeyword("CROSS"))
            RaiseUnimplemented("ANSI joins");
        if (Accept("WHERE")) s.where = Condition();
        // The server takes HAVING and GROUP BY in either order.
        for (int k = 0; k < 2; ++k) {
            // Each round takes at most one clause, so two rounds cover both orders. A second
            // HAVING or GROUP BY is not taken and is left to fail as unexpected text.
            if (!s.having && Accept("HAVING")) {
                s.having = Condition();
            } else if (s.groupBy.empty() && Peek().IsKeyword("GROUP")) {
                Advance();
                Expect("BY");
                do s.groupBy.push_back(Expression());
                while (AcceptSymbol(","));
            }
        }
        if (Peek().IsKeyword("ORDER")) {
            Advance();
            Expect("BY");
            do s.orderBy.push_back(Order());
            while (AcceptSymbol(","));
        }
        return s;
    }

    // Reads one entry of the select list: a star, a qualified star or an expression with an
    // optional alias. A star returns at once, so it takes no alias.
    SelectItem Item() {
        SelectItem item;
        size_t begin = Peek().begin;
        if (AcceptSymbol("*")) {
            item.star = true;
            return item;
        }
        // NAME.* or SCHEMA.NAME.*
        if (Peek().kind == TokenKind::Name || Peek().kind == TokenKind::QuotedName) {
            // Whether names lead to a star shows only after the last dot. SCOTT.EMP.* ends here
            // with the qualifier SCOTT.EMP; for E.EMPNO + 1 no star comes, and the index goes back
            // so that Expression reads the names from the start.
            size_t save = index_;
            std::string qualifier = Peek().text;
            Advance();
            while (AcceptSymbol(".")) {
                if (AcceptSymbol("*")) {
                    item.star = true;
                    item.starQualifier = qualifier;
                    return item;
                }
                if (Peek().kind != TokenKind::Name && Peek().kind != TokenKind::QuotedName) break;
                qualifier += "." + Peek().text;
                Advance();
            }
            index_ = save;
        }
        item.expr = Expression();
        // Ends with the last token consumed, before any alias, so the text has no trailing blanks.
        // Expression has taken at least one token, so index_ - 1 is valid.
        item.sourceText = std::string(sql_.substr(begin, tokens_[index_ - 1].end - begin));
        if (Accept("AS")) {
            item.alias = AliasName(true);
        } else if ((Peek().kind == TokenKind::Name && !IsReserved(Peek().text)) || Peek().kind == TokenKind::QuotedName) {
            item.alias = AliasName(false);
        }
        return item;
    }

    // After AS a name is required and its absence an error. The callers that pass false have
    // already seen that a usable name is next.
    std::string AliasName(bool required) {
        const Token& t = Peek();
        if (t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Name && !IsReserved(t.text))) {
            Advance();
            return t.text;
        }
        if (required) RaiseOra(kOraMissingExpression);
        return {};
    }

    // Reads a table or a query in parentheses, with its alias. It serves the FROM list as well as
    // the targets of INSERT, UPDATE and DELETE.
    TableRef Table() {
        TableRef ref;
        ref.begin = Peek().begin;
        if (AcceptSymbol("(")) {
            // A query in FROM may name queries of its own, seen only inside it.
            const size_t outerWith = withQueries_.size(), outerVisible = visibleWithQueries_;
            if (Accept("WITH")) WithQueries();
            else if (!Peek().IsKeyword("SELECT")) RaiseOra(kOraInvalidTableName);
            ref.subquery = std::make_shared<SelectStatement>(Compound());
            // Names defined inside the parentheses are removed again and the outer count restored,
            // so they cannot be used by the tables that follow.
            withQueries_.resize(outerWith);
            visibleWithQueries_ = outerVisible;
            ExpectClose();
            if ((Peek().kind == TokenKind::Name && !IsReserved(Peek().text)) || Peek().kind == TokenKind::QuotedName)
                ref.alias = AliasName(false);
            return ref;
        }
        ref.table = TableName();
        if (AcceptSymbol(".")) {
            ref.schema = ref.table;
            ref.table = TableName();
        }
        if ((Peek().kind == TokenKind::Name && !IsReserved(Peek().text)) || Peek().kind == TokenKind::QuotedName)
            ref.alias = AliasName(false);
        ReadWithQuery(ref);
        return ref;
    }

    std::string TableName() {
        const Token& t = Peek();
        if (t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Name && !IsReserved(t.text))) {
            Advance();
            return t.text;
        }
        RaiseOra(kOraInvalidTableName);
    }

    // When NULLS is not written, nullsFirst keeps its default, which lets a reader of the tree
    // tell an explicit choice from none.
    OrderItem Order() {
        OrderItem o;
        o.expr = Expression();
        if (Accept("DESC")) o.descending = true;
        else Accept("ASC");
        if (Accept("NULLS")) {
            if (Accept("FIRST")) o.nullsFirst = 1;
            else if (Accept("LAST")) o.nullsFirst = 0;
            else RaiseOra(kOraNotProperlyEnded);
        }
        return o;
    }

    // ---- conditions and expressions, loosest binding first ----

    // Statements come from the network: every level of nesting (parentheses, NOT, signs,
    // arguments) costs stack, so the depth is bounded rather than left to exhaust it.
    static constexpr int kMaxNesting = 200;
    struct NestingGuard {
        explicit NestingGuard(Parser& parser) : owner(parser) {
            // Or, Not and Unary each hold a guard, so a pair of parentheses costs three levels. A
            // literal in 65 pairs reaches 3 * 66 = 198 and passes; 66 pairs reach 201 and are
            // refused.
            if (++owner.nesting_ > kMaxNesting) {
                // The destructor does not run for an object whose constructor throws, so the count
                // is taken back here.
                --owner.nesting_;
                RaiseUnimplemented("expressions nested more than 200 deep");
            }
        }
        ~NestingGuard() { --owner.nesting_; }
        Parser& owner;
    };
    int nesting_ = 0;

    // Both names enter the chain at the same point; they only tell the reader what the grammar
    // expects. Parentheses in Primary can thus hold a condition or a value.
    ExprPtr Condition() { return Or(); }
    ExprPtr Expression() { return Or(); }

    // Builds a tree leaning to the left: A OR B OR C becomes (A OR B) OR C. And is called for each
    // operand, so AND is grouped before OR sees it.
    ExprPtr Or() {
        const NestingGuard nested(*this);
        ExprPtr left = And();
        while (Peek().IsKeyword("OR")) {
            Advance();
            left = Binary(ExprKind::Or, "", std::move(left), And());
        }
        return left;
    }

    ExprPtr And() {
        ExprPtr left = Not();
        while (Peek().IsKeyword("AND")) {
            Advance();
            left = Binary(ExprKind::And, "", std::move(left), Not());
        }
        return left;
    }

    // Binds looser than a comparison and tighter than AND: NOT A = 1 AND B = 2 negates only A = 1.
    // The method calls itself, so NOT may be repeated.
    ExprPtr Not() {
        const NestingGuard nested(*this);
        if (Peek().IsKeyword("NOT")) {
            size_t begin = Peek().begin;
            Advance();
            ExprPtr e = Node(ExprKind::Not, "", begin);
            e->args.push_back(Not());
            e->end = e->args[0]->end;
            return e;
        }
        return Comparison();
    }

    // Takes at most one comparison or test. In A = B = C the second sign is not consumed here, so
    // the caller finds it and fails.
    ExprPtr Comparison() {
        ExprPtr left = Additive();
        for (std::string_view op : {"=", "<>", "!=", "^=", "<", ">", "<=", ">="}) {
            if (Peek().IsSymbol(op)) {
                Advance();
                // The three spellings of "not equal" become one, so a reader of the tree has a
                // single form to handle.
                std::string normal = (op == "!=" || op == "^=") ? "<>" : std::string(op);
                return Binary(ExprKind::Compare, normal, std::move(left), Additive());
            }
        }
        if (Peek().IsKeyword("IS")) {
            Advance();
            bool negated = Accept("NOT");
            Expect("NULL");
            ExprPtr e = Wrap(ExprKind::IsNull, std::move(left));
            e->negated = negated;
            e->end = tokens_[index_ - 1].end;
            return e;
        }
        bool negated = false;
        // NOT is consumed only when a test follows. In a column definition such as DEFAULT 0 NOT
        // NULL the word belongs to the next clause and must stay for ColumnDefinition.
        if (Peek().IsKeyword("NOT") &&
            (PeekAt(1).IsKeyword("LIKE") || PeekAt(1).IsKeyword("BETWEEN") || PeekAt(1).IsKeyword("IN"))) {
            Advance();
            negated = true;
        }
        if (Accept("LIKE")) {
            ExprPtr e = Wrap(ExprKind::Like, std::move(left));
            e->args.push_back(Additive());
            // The argument count tells whether ESCAPE was given: two without it, three with it.
            if (Accept("ESCAPE")) e->args.push_back(Additive());
            e->negated = negated;
            e->end = e->args.back()->end;
            return e;
        }
        if (Accept("BETWEEN")) {
            ExprPtr e = Wrap(ExprKind::Between, std::move(left));
            // The bounds are read with Additive, which stops before AND. With Condition, the AND
            // between the bounds would be taken as the logical operator.
            e->args.push_back(Additive());
            Expect("AND");
            e->args.push_back(Additive());
            e->negated = negated;
            e->end = e->args.back()->end;
            return e;
        }
        if (Accept("IN")) {
            ExprPtr e = Wrap(ExprKind::InList, std::move(left));
            ExpectSymbol("(");
            if (Peek().IsKeyword("SELECT")) RaiseUnimplemented("subqueries");
            // args[0] is the value tested and the list follows it: A IN (1, 2) has three
            // arguments. An empty list fails, because Additive demands an expression.
            do e->args.push_back(Additive());
            while (AcceptSymbol(","));
            ExpectClose();
            e->negated = negated;
            e->end = tokens_[index_ - 1].end;
            return e;
        }
        return left;
    }

    // Plus, minus and || bind alike from the left, so 'A' || 1 + 2 reads as ('A' || 1) + 2.
    ExprPtr Additive() {
        ExprPtr left = Multiplicative();
        for (;;) {
            if (Peek().IsSymbol("+") || Peek().IsSymbol("-")) {
                std::string op = Peek().text;
                Advance();
                left = Binary(ExprKind::Arithmetic, op, std::move(left), Multiplicative());
            } else if (Peek().IsSymbol("||")) {
                Advance();
                left = Binary(ExprKind::Concat, "||", std::move(left), Multiplicative());
            } else {
                return left;
            }
        }
    }

    // Takes its operands from Unary, so a sign belongs to the nearest factor: -A * B is (-A) * B.
    ExprPtr Multiplicative() {
        ExprPtr left = Unary();
        while (Peek().IsSymbol("*") || Peek().IsSymbol("/")) {
            std::string op = Peek().text;
            Advance();
            left = Binary(ExprKind::Arithmetic, op, std::move(left), Unary());
        }
        return left;
    }

    ExprPtr Unary() {
        const NestingGuard nested(*this);
        if (Peek().IsSymbol("-")) {
            size_t begin = Peek().begin;
            Advance();
            ExprPtr e = Node(ExprKind::Negate, "", begin);
            e->args.push_back(Unary());
            e->end = e->args[0]->end;
            return e;
        }
        // A plus sign leaves no node, yet it still goes through Unary again and so counts towards
        // the nesting limit.
        if (AcceptSymbol("+")) return Unary();
        return Primary();
    }

    // Reads what cannot be split by an operator: literals, binds, names, calls, CASE and
    // parentheses. Any other token, a reserved word or the end included, is reported as a missing
    // expression.
    ExprPtr Primary() {
        const Token t = Peek();
        switch (t.kind) {
            case TokenKind::Number: Advance(); return Leaf(ExprKind::NumberLiteral, t);
            case TokenKind::String: Advance(); return Leaf(ExprKind::StringLiteral, t);
            case TokenKind::Bind: Advance(); return Leaf(ExprKind::Bind, t);
            case TokenKind::Symbol:
                if (t.text == "(") {
                    Advance();
                    if (Peek().IsKeyword("SELECT")) RaiseUnimplemented("subqueries");
                    ExprPtr e = Expression();
                    ExpectClose();
                    // Parentheses get no node of their own; the expression inside is widened to
                    // include them, so text cut out by its offsets stays balanced.
                    e->begin = t.begin;
                    e->end = tokens_[index_ - 1].end;
                    return e;
                }
                break;
            case TokenKind::Name:
                if (t.text == "NULL") {
                    Advance();
                    return Leaf(ExprKind::NullLiteral, t);
                }
                if (t.text == "CASE") return Case();
                if (t.text == "SYSDATE") {
                    Advance();
                    return Leaf(ExprKind::Sysdate, t);
                }
                if (t.text == "SYSTIMESTAMP") {
                    Advance();
                    return Leaf(ExprKind::Systimestamp, t);
                }
                // TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]' reads as TO_TIMESTAMP in that form.
                if (t.text == "TIMESTAMP" && PeekAt(1).kind == TokenKind::String) {
                    Advance();
                    const Token literal = Peek();
                    Advance();
                    ExprPtr e = Node(ExprKind::Function, "TO_TIMESTAMP", t.begin);
                    e->end = literal.end;
                    e->args.push_back(Leaf(ExprKind::StringLiteral, literal));
                    // The format has no place in the source, so it borrows the literal's offsets
                    // and only its text is replaced.
                    ExprPtr model = Leaf(ExprKind::StringLiteral, literal);
                    model->text = "YYYY-MM-DD HH24:MI:SS.FF";
                    e->args.push_back(std::move(model));
                    return e;
                }
                if (t.text == "ROWNUM" || t.text == "LEVEL" || t.text == "PRIOR" ||
                    t.text == "EXISTS")
                    RaiseUnimplemented(t.text);
                // This test follows the words handled above because NULL and CASE are reserved too
                // and would otherwise never be recognized.
                if (IsReserved(t.text)) break;
                return NameOrCall();
            case TokenKind::QuotedName: return NameOrCall();
            default: break;
        }
        RaiseOra(kOraMissingExpression);
    }

    ExprPtr NameOrCall() {
        const Token first = Peek();
        Advance();
        std::vector<std::string> parts{first.text};
        // The dot is taken only when a name follows it, so the text never ends in a half-read
        // qualifier.
        while (Peek().IsSymbol(".") && (PeekAt(1).kind == TokenKind::Name || PeekAt(1).kind == TokenKind::QuotedName)) {
            Advance();
            parts.push_back(Peek().text);
            Advance();
        }
        // COL(+) and F(+1) both start with a parenthesis and a plus; the third token decides, so
        // the mark is ruled out before this is read as a call.
        if (Peek().IsSymbol("(") && !IsOuterJoinMark()) {
            if (parts.size() > 1) RaiseUnimplemented("package functions and sequences");
            return Call(first);
        }
        // The last name is the column and the rest, joined by dots, its qualifier: SCOTT.EMP.ENAME
        // gives ENAME with SCOTT.EMP.
        ExprPtr e = Node(ExprKind::Column, parts.back(), first.begin);
        parts.pop_back();
        for (size_t k = 0; k < parts.size(); ++k) e->qualifier += (k ? "." : "") + parts[k];
        // The column has been taken off by now, so more than two parts left means at least four
        // names were written.
        if (e->qualifier.find('.') != std::string::npos && parts.size() > 2) RaiseUnimplemented("remote names");
        if (IsOuterJoinMark()) {
            // The mark is three tokens: parenthesis, plus and parenthesis.
            Advance(), Advance(), Advance();
            e->outerJoin = true;
        }
        e->end = tokens_[index_ - 1].end;
        return e;
    }

    bool IsOuterJoinMark() const { return Peek().IsSymbol("(") && PeekAt(1).IsSymbol("+") && PeekAt(2).IsSymbol(")"); }

    // DISTINCT and ALL are accepted only in aggregates. In other functions they reach Expression,
    // which refuses them as reserved words. COUNT(*) sets a flag and has no arguments.
    ExprPtr Call(const Token& name) {
        ExprPtr e = Node(ExprKind::Function, name.text, name.begin);
        ExpectSymbol("(");
        bool aggregate = IsAggregateName(name.text);
        if (aggregate && Accept("DISTINCT")) e->distinct = true;
        else if (aggregate) Accept("ALL");
        if (name.text == "COUNT" && AcceptSymbol("*")) {
            e->star = true;
        } else if (name.text == "TRIM" &&
                   (Peek().IsKeyword("LEADING") || Peek().IsKeyword("TRAILING") || Peek().IsKeyword("BOTH"))) {
            RaiseUnimplemented("TRIM with LEADING, TRAILING or BOTH");
        } else if (!Peek().IsSymbol(")")) {
            do e->args.push_back(Expression());
            while (AcceptSymbol(","));
            if (name.text == "TRIM" && Peek().IsKeyword("FROM")) RaiseUnimplemented("TRIM of a character set");
        }
        ExpectClose();
        // Checked after the closing parenthesis, where OVER would otherwise be taken for an alias
        // in a select list.
        if (Peek().IsKeyword("OVER")) RaiseUnimplemented("analytic functions");
        e->end = tokens_[index_ - 1].end;
        return e;
    }

    // The arguments lie flat: the operand if there is one, then pairs of WHEN and THEN, then the
    // ELSE value. CASE X WHEN 1 THEN 'A' ELSE 'B' END gives X, 1, 'A', 'B'. Two plain pairs also
    // make four, so hasOperand and hasElse are needed to tell them apart.
    ExprPtr Case() {
        size_t begin = Peek().begin;
        Advance();
        ExprPtr e = Node(ExprKind::Case, "", begin);
        if (!Peek().IsKeyword("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(Expression());
        }
        if (!Peek().IsKeyword("WHEN")) RaiseOra(kOraMissingExpression);
        while (Accept("WHEN")) {
            e->args.push_back(Condition());
            Expect("THEN");
            e->args.push_back(Expression());
        }
        if (Accept("ELSE")) {
            e->hasElse = true;
            e->args.push_back(Expression());
        }
        Expect("END");
        e->end = tokens_[index_ - 1].end;
        return e;
    }

    // ---- helpers ----

    ExprPtr Node(ExprKind kind, std::string text, size_t begin) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->text = std::move(text);
        e->begin = begin;
        return e;
    }

    ExprPtr Leaf(ExprKind kind, const Token& t) {
        ExprPtr e = Node(kind, t.text, t.begin);
        e->end = t.end;
        return e;
    }

    ExprPtr Binary(ExprKind kind, std::string op, ExprPtr left, ExprPtr right) {
        ExprPtr e = Node(kind, std::move(op), left->begin);
        // The offsets must be read before the operands are moved into the node, which leaves both
        // pointers null.
        e->end = right->end;
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        return e;
    }

    // Starts a node whose further operands are still to be read. The end is left for the caller to
    // set once it has read the last of them.
    ExprPtr Wrap(ExprKind kind, ExprPtr first) {
        ExprPtr e = Node(kind, "", first->begin);
        e->args.push_back(std::move(first));
        return e;
    }

    // Needs a list with at least one token. The parser expects the last to be of kind End, which
    // the statement methods check for.
    const Token& Peek() const { return tokens_[index_]; }

public:
    // Where the parser stands: the start of the token it looks at.
    size_t Offset() const { return index_ < tokens_.size() ? tokens_[index_].begin : sql_.size(); }

private:
    // Looking past the end gives the last token again, so callers may look ahead without checking
    // how many are left.
    const Token& PeekAt(size_t k) const { return tokens_[std::min(index_ + k, tokens_.size() - 1)]; }
    void Advance() {
        // Stays on the last token, which keeps the index valid for Peek however often it is
        // called.
        if (index_ + 1 < tokens_.size()) ++index_;
    }
    bool Accept(std::string_view keyword) {
        if (!Peek().IsKeyword(keyword)) return false;
        Advance();
        return true;
    }
    bool AcceptSymbol(std::string_view symbol) {
        if (!Peek().IsSymbol(symbol)) return false;
        Advance();
        return true;
    }
    void Expect(std::string_view keyword) {
        // The code depends on what stands there: text that stops too early is a missing
        // expression, another word in the keyword's place a statement not properly ended.
        if (!Accept(keyword)) RaiseOra(Peek().kind == TokenKind::End ? kOraMissingExpression : kOraNotProperlyEnded);
    }
    void ExpectSymbol(std::string_view symbol) {
        if (!AcceptSymbol(symbol)) RaiseOra(kOraMissingExpression);
    }
    void ExpectClose() {
        if (!AcceptSymbol(")")) RaiseOra(kOraMissingRightParenthesis);
    }

    std::string_view sql_;
    std::vector<Token> tokens_;
    // The WITH queries: each name with the index of its query's first token, and how many of
    // them the query being parsed may name.
    std::vector<std::pair<std::string, size_t>> withQueries_;
    // May be smaller than the list: while an earlier WITH query is read again, the later names are
    // stored but must not be found.
    size_t visibleWithQueries_ = 0;
    size_t index_ = 0;
};

}  // namespace

// An exact comparison like the one in IsReserved, so the name has to be in upper case.
bool IsAggregateName(const std::string& name) {
    return std::find_if(kAggregates.begin(), kAggregates.end(), [&](const char* a) { return name == a; }) !=
           kAggregates.end();
}

DmlStatement ParseDml(std::string_view sql) {
    // Created outside the try block, so the parser still exists in the handler and can be asked
    // for its place. An error raised while splitting the text into tokens passes by the handler
    // and gets no position here.
    Parser parser(sql, TokenizeSql(sql));
    try {
        return parser.Dml();
    } catch (EOraServerError& e) {
        e.SetPosition(parser.Offset());
        // Caught by reference and thrown on as the same object, so the position just set travels
        // with it.
        throw;
    }
}

// Position handling is the same as in ParseDml: the offset is the token the parser was looking at
// when it gave up, which may lie just after the one at fault.
DdlStatement ParseDdl(std::string_view sql) {
    Parser parser(sql, TokenizeSql(sql));
    try {
        return parser.Ddl();
    } catch (EOraServerError& e) {
        e.SetPosition(parser.Offset());
        throw;
    }
}

// For queries only. Other known statements end in RefuseStatement, so a caller has to choose the
// entry point before parsing.
SelectStatement ParseSelect(std::string_view sql) {
    Parser parser(sql, TokenizeSql(sql));
    try {
        return parser.Statement();
    } catch (EOraServerError& e) {
        e.SetPosition(parser.Offset());
        throw;
    }
}
