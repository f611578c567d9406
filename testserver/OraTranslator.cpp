/*
 * Turns a parsed Oracle SELECT into one SQLite statement, with a description of its result columns
 * and the order in which its parameters are to be bound. Work runs in two passes over the same
 * expression tree. Resolution finds tables and columns, writes a type and a table index into each
 * expression and raises the server's errors. Emission then builds the SQL text from those marks,
 * calling ora_ functions where SQLite's own operators would behave differently, so nothing may be
 * emitted before it is resolved. Queries in FROM and the branches of a compound query get a
 * translator of their own, and all of them share one parameter list.
 */
#include "testserver/OraTranslator.h"

#include "testserver/OraError.h"
#include "testserver/OraLexer.h"
#include "testserver/OraSyntax.h"

#include <algorithm>
#include <set>

namespace {

// Where an expression stands. Resolution needs it to refuse (+) outside WHERE and to refuse
// aggregates in WHERE and GROUP BY; the other values just mean that neither place applies.
enum class Clause { SelectList, Where, GroupBy, Having, OrderBy };

// Separates expressions that yield a truth value from those that yield data. ResolveExpr demands
// the kind its context wants, so a comparison cannot stand in a select list, nor a plain column
// alone in WHERE.
bool IsCondition(ExprKind k) {
    switch (k) {
        case ExprKind::Compare:
        case ExprKind::And:
        case ExprKind::Or:
        case ExprKind::Not:
        case ExprKind::IsNull:
        case ExprKind::Like:
        case ExprKind::Between:
        case ExprKind::InList: return true;
        default: return false;
    }
}

// Doubles each quote so that the text stays one SQLite literal: O'Brien becomes 'O''Brien'.
std::string StringLiteral(const std::string& value) {
    std::string q = "'";
    for (char c : value) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// The noreturn mark matters: Unify and ComparisonType end with this call and have no return value
// after it.
[[noreturn]] void InconsistentTypes(OraType expected, OraType got) {
    RaiseOra(kOraInconsistentTypes,
             std::string("inconsistent datatypes: expected ") + OraTypeName(expected) + " got " + OraTypeName(got));
}

// A timestamp or an interval in arithmetic, which the stand-in does not do.
void RefuseTemporal(OraType type) {
    // Does nothing for other types, DATE included: callers that must refuse a DATE in arithmetic
    // check for it themselves.
    if (IsTemporalType(type))
        RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected NUMBER got ") + OraTypeName(type));
}

// A LOB where the server compares, sorts, groups or computes with values.
void RefuseLob(OraType type) {
    if (IsLobType(type))
        RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected - got ") + OraTypeName(type));
}

// The heading the server gives an unaliased expression: its text upper-cased, blanks
// removed, string literals kept.
std::string DefaultHeading(const std::string& text) {
    std::string out;
    bool inString = false;
    for (char c : text) {
        // A doubled quote inside a literal flips the flag twice and leaves it as it was. So nvl(a,
        // 'x y') becomes NVL(A,'x y'), with the blank kept inside the quotes and dropped outside
        // them.
        if (c == '\'') inString = !inString;
        if (!inString && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
        // Just the letters a to z are raised; other bytes, such as those of a multi-byte
        // character, pass through unchanged.
        out += (!inString && c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return out;
}

// Structural equality of two expressions that are already resolved. The qualifier is not compared:
// A and T.A are the same when both point at the same table index, which is why resolution must
// come first. GROUP BY and ORDER BY matching both rest on this.
bool SameExpr(const Expr& a, const Expr& b) {
    if (a.kind != b.kind || a.text != b.text || a.negated != b.negated || a.star != b.star ||
        a.distinct != b.distinct || a.args.size() != b.args.size() || a.hasOperand != b.hasOperand ||
        a.hasElse != b.hasElse)
        return false;
    if (a.kind == ExprKind::Column && a.tableIndex != b.tableIndex) return false;
    if (a.kind == ExprKind::NumberLiteral && OraNumber::Parse(a.text) != OraNumber::Parse(b.text)) return false;
    for (size_t k = 0; k < a.args.size(); ++k)
        if (!SameExpr(*a.args[k], *b.args[k])) return false;
    return true;
}

bool IsAggregate(const Expr& e) { return e.kind == ExprKind::Function && IsAggregateName(e.text); }

// Looks through the whole tree, so 1 + SUM(A) counts as containing an aggregate although its top
// node is arithmetic.
bool ContainsAggregate(const Expr& e) {
    if (IsAggregate(e)) return true;
    return std::any_of(e.args.begin(), e.args.end(), [](const ExprPtr& a) { return ContainsAggregate(*a); });
}

// One entry of the FROM list. Its position in sources_ is the number used everywhere else: entry 0
// is "t0" in the SQL and tableIndex 0 in the column expressions that refer to it.
struct Source {
    std::string schema;
    std::string table;
    std::string alias;  // the name the statement refers to it by
    const TableInfo* info = nullptr;  // null for DUAL
    std::string subquerySql;          // a query in FROM, translated
};

// A NUMBER in the stand-in's SQLite representation written as a literal: the scaled
// integer, or the cell of a wide value.
std::string NumberLiteral(const OraNumber& n) {
    // A number that fits is held in millionths, so 1.5 is written 1500000. A wide one is written
    // as a BLOB literal, which lets typeof tell the two forms apart in SQL.
    if (!n.IsWide()) return std::to_string(n.Scaled());
    const std::string cell = n.WideCell();
    return "X'" + BytesToHex(std::string_view(cell)) + "'";
}

// A value of the stand-in's SQLite representation written as a literal.
std::string SqliteLiteral(const OraValue& v) {
    switch (v.Type()) {
        case OraType::Number: return NumberLiteral(v.AsNumber());
        // The ".0" makes SQLite read a REAL, not an INTEGER: one day after the epoch is written
        // 86400.0. Without it a date would have the same storage class as a number in millionths.
        case OraType::Date: return std::to_string(v.AsDate().EpochSeconds()) + ".0";
        case OraType::Varchar2: return StringLiteral(v.AsString());
        case OraType::Raw: return "X'" + BytesToHex(v.AsBytes()) + "'";
        // Covers the null value and also a value of a type not listed above, so a view row holding
        // such a type shows NULL in that column.
        default: return "NULL";
    }
}

// Translates one query block. Run appends to the members and does not clear them, so an object
// serves a single Run; nested blocks are handled by making new translators, not by calling Run
// again on this one.
class Translator {
public:
    // Translators of the parts of one statement share its parameters.
    Translator(const CatalogView& catalog, const std::string& userSchema, const std::map<std::string, OraType>& bindTypes,
               std::vector<std::string>& bindOrder)
        : catalog_(catalog), userSchema_(userSchema), bindTypes_(bindTypes), bindOrder_(bindOrder) {}

    // The order of the steps is fixed. Sources must be known before a star can be expanded, the
    // select items must be resolved before ORDER BY is matched against them, and the grouping and
    // LOB checks read the targets that ResolveOrderBy records.
    TranslatedQuery Run(SelectStatement statement) {
        st_ = std::move(statement);
        if (!st_.compound.empty()) return RunCompound();
        ResolveSources();
        ExpandStars();
        for (SelectItem& item : st_.items) Resolve(*item.expr, Clause::SelectList, false, false);
        if (st_.where) Resolve(*st_.where, Clause::Where, false, true);
        for (ExprPtr& g : st_.groupBy) Resolve(*g, Clause::GroupBy, false, false);
        if (st_.having) Resolve(*st_.having, Clause::Having, false, true);
        ResolveOrderBy();
        CheckGrouping();
        RefuseLobOrdering();

        TranslatedQuery q;
        q.sql = EmitStatement();
        // Copied after EmitStatement, because Bind adds names to the list while the SQL is being
        // written.
        q.bindOrder = bindOrder_;
        for (const SelectItem& item : st_.items) {
            ResultColumn c;
            // The heading is the alias if there is one, then the bare column name, then the
            // squeezed source text. For SELECT T.A X, T.B, b + 1 the headings are X, B and B+1.
            c.name = !item.alias.empty()                          ? item.alias
                     : item.expr->kind == ExprKind::Column ? item.expr->text
                                                                   : DefaultHeading(item.sourceText);
            // A bare NULL has no type of its own and is described as text. The nullLiteral flag
            // remembers this, so that RunCompound can still give the column the type of another
            // branch.
            c.type = item.expr->type == OraType::Null ? OraType::Varchar2 : item.expr->type;
            c.nullLiteral = item.expr->type == OraType::Null;
            // This pointer leads into the table description that the catalog returned, not to a
            // copy, so the result must not be used after that description is gone.
            c.source = SourceColumn(*item.expr);
            c.rowid = item.expr->rowid;
            q.columns.push_back(c);
        }
        return q;
    }

private:
    // Branches are translated on their own; the ORDER BY names a result column by its
    // heading or its position.
    TranslatedQuery RunCompound() {
        // Both lists are moved out before the rest of the statement is handed on. The first branch
        // then arrives with an empty compound list, which keeps Run from coming back here, and
        // without the ORDER BY, which belongs to the whole compound.
        auto branches = std::move(st_.compound);
        std::vector<OrderItem> order = std::move(st_.orderBy);
        TranslatedQuery q = Translator(catalog_, userSchema_, bindTypes_, bindOrder_).Run(std::move(st_));
        for (auto& [kind, branch] : branches) {
            TranslatedQuery b = Translator(catalog_, userSchema_, bindTypes_, bindOrder_).Run(std::move(*branch));
            // Branches are matched by position, so the counts are compared first; the loop below
            // indexes both column lists with the same k.
            if (b.columns.size() != q.columns.size()) RaiseOra(1789, "query block has incorrect number of result columns");
            for (size_t k = 0; k < q.columns.size(); ++k) {
                ResultColumn& c = q.columns[k];
                const ResultColumn& other = b.columns[k];
                // A column that has been a bare NULL so far takes its type from this branch. For
                // SELECT NULL FROM DUAL UNION SELECT 1 FROM DUAL the column starts as text and
                // ends as NUMBER. Two real types must be equal, with no conversion between them.
                if (c.nullLiteral) {
                    c.type = other.type;
                    c.nullLiteral = other.nullLiteral;
                } else if (!other.nullLiteral && other.type != c.type) {
                    RaiseOra(1790, "expression must have same datatype as corresponding expression");
                }
                // The source column mainly tells a length, so it is kept just while every branch
                // has one and the sizes agree. One computed column among the branches clears it
                // for good.
                if (!c.source || !other.source || c.source->size != other.source->size) c.source = nullptr;
                c.rowid = c.rowid && other.rowid;
            }
            q.sql += " " + kind + " " + b.sql;
        }
        q.bindOrder = bindOrder_;
        if (order.empty()) return q;
        // The compound is wrapped in a query of its own because SortTerm may yield a computed
        // expression, and SQLite takes just result columns in the ORDER BY of a compound. The
        // names "c0", "c1" and so on come from the first branch.
        std::string sql = "SELECT * FROM (" + q.sql + ") ORDER BY ";
        for (size_t k = 0; k < order.size(); ++k) {
            const Expr& e = *order[k].expr;
            int target = -1;
            // A position counts from 1 and the generated names from 0, so ORDER BY 2 sorts by
            // "c1". Zero, a fraction or a number past the last column leaves target at -1 and
            // raises the error below.
            if (e.kind == ExprKind::NumberLiteral) {
                OraNumber n = OraNumber::Parse(e.text);
                if (n.IsInteger() && n.Truncated() >= 1 && n.Truncated() <= Int64(q.columns.size()))
                    target = int(n.Truncated()) - 1;
            } else if (e.kind == ExprKind::Column && e.qualifier.empty()) {
                // The first column with that heading wins when several share it, since the loop
                // stops once target is set.
                for (size_t c = 0; c < q.columns.size() && target < 0; ++c)
                    if (q.columns[c].name == e.text) target = int(c);
            }
            if (target < 0) RaiseOra(1785, "ORDER BY item must be the number of a SELECT-list expression");
            sql += std::string(k ? ", " : "") + SortTerm("\"c" + std::to_string(target) + "\"", q.columns[size_t(target)].type,
                                                         order[k].descending, order[k].nullsFirst);
        }
        q.sql = sql;
        q.bindOrder = bindOrder_;
        return q;
    }

    // ---- names ----

    void ResolveSources() {
        for (TableRef& ref : st_.from) {
            if (ref.subquery) {
                // The inner query is translated here, before the outer one emits anything, so its
                // parameters take the lower numbers: with :A inside and :B outside, :A is ?1 and
                // :B is ?2.
                sources_.push_back(DerivedSource(ref));
                continue;
            }
            Source s;
            s.schema = ref.schema.empty() ? userSchema_ : ref.schema;
            s.table = ref.table;
            s.alias = ref.alias.empty() ? ref.table : ref.alias;
            // DUAL without a schema, or as SYS.DUAL, is not looked up at all. Its info stays null,
            // and the other methods test for that null to recognise it.
            bool dual = ref.table == "DUAL" && (ref.schema.empty() || ref.schema == "SYS");
            if (!dual) {
                s.info = catalog_.FindTable(s.schema, s.table);
                // The dictionary views are public: their names need no schema.
                if (!s.info && ref.schema.empty()) {
                    const TableInfo* view = catalog_.FindTable("SYS", s.table);
                    // The fallback to SYS accepts views alone: an ordinary table of SYS still
                    // needs its schema written out.
                    if (view && view->view) s.info = view;
                }
                if (!s.info) {
                    // Raised and caught on the spot so that the error carries the position of the
                    // table name; there is no expression here whose position Resolve could fill
                    // in.
                    try {
                        RaiseOra(kOraTableNotFound);
                    } catch (EOraServerError& error) {
                        error.SetPosition(ref.begin);
                        throw;
                    }
                }
            }
            sources_.push_back(s);
        }
    }

    // Makes a query in FROM look like a table: its result columns become the columns of a made-up
    // TableInfo, named by their headings, so the outer block resolves them with the same code as
    // real ones.
    Source DerivedSource(TableRef& ref) {
        TranslatedQuery q = Translator(catalog_, userSchema_, bindTypes_, bindOrder_).Run(std::move(*ref.subquery));
        auto info = std::make_unique<TableInfo>();
        info->def.name = ref.alias;
        for (const ResultColumn& c : q.columns) {
            // The definition is copied from the column behind it, which keeps properties such as
            // size, and then name and type are overwritten with what the inner query reports. A
            // computed column starts from an empty definition.
            ColumnDef d = c.source ? *c.source : ColumnDef{};
            d.name = c.name;
            d.type = c.type;
            info->def.columns.push_back(d);
        }
        Source s;
        s.alias = ref.alias;
        s.info = info.get();
        s.subquerySql = q.sql;
        // The description lives on the heap, so moving its owner into derived_, or that vector
        // growing later, leaves the pointer in s.info valid.
        derived_.push_back(std::move(info));
        return s;
    }

    bool QualifierMatches(const Source& s, const std::string& qualifier) const {
        if (qualifier == s.alias) return true;
        // SCHEMA.TABLE.COLUMN names a table written without an alias.
        return s.alias == s.table && qualifier == s.schema + "." + s.table;
    }

    // Gives more than one index when two entries share a name. The caller decides what that means:
    // ResolveColumn searches them all and reports ambiguity, ExpandStars takes the first.
    std::vector<int> SourcesFor(const std::string& qualifier) const {
        std::vector<int> found;
        for (size_t k = 0; k < sources_.size(); ++k)
            if (QualifierMatches(sources_[k], qualifier)) found.push_back(int(k));
        return found;
    }

    // Replaces each star by ordinary column items in table order, which are later resolved as if
    // the statement had spelled them out. Items are rebuilt into a new list so that the order of
    // the select list is kept, as in SELECT A, T.*, B.
    void ExpandStars() {
        std::vector<SelectItem> items;
        for (SelectItem& item : st_.items) {
            if (!item.star) {
                items.push_back(std::move(item));
                continue;
            }
            std::vector<int> which;
            if (item.starQualifier.empty()) {
                for (size_t k = 0; k < sources_.size(); ++k) which.push_back(int(k));
            } else {
                which = SourcesFor(item.starQualifier);
                if (which.empty()) RaiseInvalidIdentifier(QuoteName(item.starQualifier));
                which = {which.front()};  // the first source the qualifier names
            }
            for (int k : which) {
                std::vector<std::string> names;
                if (sources_[k].info)
                    for (const ColumnDef& c : sources_[k].info->def.columns) names.push_back(c.name);
                else
                    names.push_back("DUMMY");
                for (const std::string& name : names) {
                    SelectItem col;
                    col.expr = std::make_unique<Expr>();
                    col.expr->kind = ExprKind::Column;
                    col.expr->text = name;
                    // The qualifier is needed for SELECT * over two tables that both have an ID:
                    // unqualified, the expanded name would be ambiguous.
                    col.expr->qualifier = sources_[k].alias;
                    col.sourceText = name;
                    items.push_back(std::move(col));
                }
            }
        }
        st_.items = std::move(items);
    }

    void ResolveColumn(Expr& e, Clause clause) {
        if (e.outerJoin && clause != Clause::Where) RaiseOra(kOraOuterJoinNotAllowedHere);
        // Tried before the tables, since SEQ.NEXTVAL parses like a column. When the qualifier
        // names no sequence, the lookup goes on as for any other column.
        if ((e.text == "NEXTVAL" || e.text == "CURRVAL") && !e.qualifier.empty() && ResolveSequence(e)) return;
        std::vector<int> candidates;
        if (e.qualifier.empty()) {
            for (size_t k = 0; k < sources_.size(); ++k) candidates.push_back(int(k));
        } else {
            candidates = SourcesFor(e.qualifier);
        }
        int found = -1;
        OraType type = OraType::Null;
        for (int k : candidates) {
            OraType t;
            if (!ColumnType(sources_[k], e.text, t)) continue;
            // The search does not stop at the first match, because a second one has to be noticed:
            // ID found in both tables of a join is an error, not the first table's ID.
            if (found >= 0) RaiseOra(kOraColumnAmbiguous);
            found = k;
            type = t;
        }
        // ROWID is tried after the ordinary columns, so a real column of that name wins. Sources
        // without an object number are passed over, since Emit needs that number to build the
        // value, and two candidates are ambiguous here as well.
        if (found < 0 && e.text == "ROWID") {
            for (int k : candidates) {
                if (!sources_[size_t(k)].info || sources_[size_t(k)].info->objectId == 0) continue;
                if (found >= 0) RaiseOra(kOraColumnAmbiguous);
                found = k;
            }
            if (found >= 0) {
                e.rowid = true;
                e.tableIndex = found;
                e.type = OraType::Varchar2;
                return;
            }
        }
        if (found < 0) {
            std::string name = QuoteName(e.text);
            if (!e.qualifier.empty()) {
                // Rebuilds the name with each part quoted on its own: qualifier S.T with column C
                // is reported as three quoted names joined by dots, not as one quoted name
                // containing a dot.
                std::string q;
                size_t start = 0;
                for (size_t dot; (dot = e.qualifier.find('.', start)) != std::string::npos; start = dot + 1)
                    q += QuoteName(e.qualifier.substr(start, dot - start)) + ".";
                name = q + QuoteName(e.qualifier.substr(start)) + "." + name;
            }
            RaiseInvalidIdentifier(name);
        }
        e.tableIndex = found;
        e.type = type;
    }

    // SEQ.NEXTVAL or SCHEMA.SEQ.CURRVAL; false when the qualifier names no sequence.
    bool ResolveSequence(Expr& e) {
        std::string schema = userSchema_, name = e.qualifier;
        size_t dot = name.find('.');
        if (dot != std::string::npos) {
            schema = name.substr(0, dot);
            name = name.substr(dot + 1);
        }
        // A table or alias of that name goes before a sequence, so its own column called NEXTVAL
        // stays reachable.
        for (const Source& s : sources_)
            if (QualifierMatches(s, e.qualifier)) return false;
        if (!catalog_.HasSequence(schema, name)) return false;
        e.kind = ExprKind::Function;
        e.text = e.text == "NEXTVAL" ? "#NEXTVAL" : "#CURRVAL";
        e.qualifier = schema + "." + name;
        e.type = OraType::Number;
        return true;
    }

    // Finds the table column whose definition describes an expression's result, or null if it is
    // computed. It follows functions that keep the value within the column's length, and calls
    // itself through them, so MAX(TRIM(C)) still leads to C.
    const ColumnDef* SourceColumn(const Expr& e) const {
        if (e.rowid) return nullptr;
        if (e.kind == ExprKind::Function) return SourceThroughFunction(e);
        if (e.kind != ExprKind::Column || e.tableIndex < 0 || size_t(e.tableIndex) >= sources_.size()) return nullptr;
        const Source& s = sources_[size_t(e.tableIndex)];
        // A query in FROM lives only as long as this translator.
        if (!s.subquerySql.empty()) return nullptr;
        return s.info ? s.info->FindColumn(e.text) : nullptr;
    }

    // MIN and MAX answer one of the column's values, and TRIM, or a REPLACE whose replacement
    // is no longer than the text it replaces, never lengthen it: the server describes such a
    // result with the column's own length (a fixed-length column is trimmed into a variable
    // one, which it does not describe so).
    const ColumnDef* SourceThroughFunction(const Expr& e) const {
        if (e.star || e.args.empty()) return nullptr;
        const std::string& name = e.text;
        if ((name == "MIN" || name == "MAX") && e.args.size() == 1) return SourceColumn(*e.args[0]);
        // The length of a search or replacement can be known here just when it is a literal.
        // REPLACE(C, 'ab', 'x') qualifies, as 1 is no more than 2; REPLACE(C, 'a', 'xy') does not,
        // and neither does one whose search is a column.
        auto literal = [&](size_t k) { return e.args.size() > k && e.args[k]->kind == ExprKind::StringLiteral; };
        const bool trims = (name == "TRIM" || name == "LTRIM" || name == "RTRIM") && e.args.size() == 1;
        // An empty replacement ('') is the null literal.
        const bool removes = e.args.size() == 2 || (e.args.size() == 3 && e.args[2]->kind == ExprKind::NullLiteral);
        const bool shortens = name == "REPLACE" && literal(1) &&
                              (removes || (e.args.size() == 3 && literal(2) &&
                                           e.args[2]->text.size() <= e.args[1]->text.size()));
        if (!trims && !shortens) return nullptr;
        const ColumnDef* column = SourceColumn(*e.args[0]);
        return column && !column->fixedChar ? column : nullptr;
    }

    // Reports through its result whether the source has the column, and sets type just in that
    // case, except for DUAL, where it is set either way.
    static bool ColumnType(const Source& s, const std::string& name, OraType& type) {
        if (!s.info) {
            type = OraType::Varchar2;
            return name == "DUMMY";
        }
        const ColumnDef* c = s.info->FindColumn(name);
        if (!c) return false;
        type = c->type;
        return true;
    }

    // ---- resolution and types ----

    // An error found in an expression points at the innermost expression it is about.
    void Resolve(Expr& e, Clause clause, bool inAggregate, bool wantCondition) {
        // The handler runs at each level on the way out, the innermost expression first. The
        // exception is rethrown as the same object, so the position given first is already in it
        // when the outer levels call SetPosition.
        try {
            ResolveExpr(e, clause, inAggregate, wantCondition);
        } catch (EOraServerError& error) {
            error.SetPosition(e.begin);
            throw;
        }
    }

    void ResolveExpr(Expr& e, Clause clause, bool inAggregate, bool wantCondition) {
        // Both mismatches are refused before the operands are looked at. The later code can thus
        // rely on a select item, function argument or sort key having a data type, since
        // conditions themselves are given none.
        bool condition = IsCondition(e.kind);
        if (wantCondition && !condition) RaiseOra(920, "invalid relational operator");
        if (!wantCondition && condition) RaiseOra(kOraMissingExpression);
        switch (e.kind) {
            case ExprKind::NumberLiteral:
                // The value is dropped here, as Emit parses the text again; what resolution keeps
                // is the type.
                OraNumber::Parse(e.text);
                e.type = OraType::Number;
                break;
            // Oracle treats the empty string as NULL, so '' gets the null type here and Emit
            // writes it as NULL.
            case ExprKind::StringLiteral: e.type = e.text.empty() ? OraType::Null : OraType::Varchar2; break;
            case ExprKind::NullLiteral: e.type = OraType::Null; break;
            case ExprKind::Column: ResolveColumn(e, clause); break;
            case ExprKind::Bind: {
                // The type has to be known before any SQL is written, because it decides which
                // conversions are put around the parameter.
                auto it = bindTypes_.find(e.text);
                if (it == bindTypes_.end()) RaiseOra(kOraNotAllVariablesBound);
                e.type = it->second;
                break;
            }
            case ExprKind::Sysdate: e.type = OraType::Date; break;
            case ExprKind::Systimestamp: e.type = OraType::TimestampTz; break;
            case ExprKind::Negate:
                ResolveArgs(e, clause, inAggregate);
                RefuseLob(e.args[0]->type);
                RefuseTemporal(e.args[0]->type);
                if (e.args[0]->type == OraType::Date) InconsistentTypes(OraType::Number, OraType::Date);
                e.type = OraType::Number;
                break;
            case ExprKind::Arithmetic:
                ResolveArgs(e, clause, inAggregate);
                for (const ExprPtr& a : e.args) {
                    RefuseLob(a->type);
                    RefuseTemporal(a->type);
                }
                e.type = ArithmeticType(e);
                break;
            case ExprKind::Concat: ResolveArgs(e, clause, inAggregate); e.type = OraType::Varchar2; break;
            case ExprKind::And:
            case ExprKind::Or:
            case ExprKind::Not:
                // The operands of a logical operator must be conditions themselves, hence the
                // true; ResolveArgs asks for values and cannot be used here.
                for (ExprPtr& a : e.args) Resolve(*a, clause, inAggregate, true);
                break;
            case ExprKind::IsNull: ResolveArgs(e, clause, inAggregate); break;
            case ExprKind::Compare:
            case ExprKind::Between:
            case ExprKind::InList:
                ResolveArgs(e, clause, inAggregate);
                for (const ExprPtr& a : e.args) RefuseLob(a->type);
                break;
            case ExprKind::Like:
                // A CLOB is matched as its text.
                ResolveArgs(e, clause, inAggregate);
                for (const ExprPtr& a : e.args)
                    if (a->type == OraType::Blob) RefuseLob(a->type);
                break;
            case ExprKind::Function: ResolveFunction(e, clause, inAggregate); break;
            case ExprKind::Case: ResolveCase(e, clause, inAggregate); break;
        }
    }

    void ResolveArgs(Expr& e, Clause clause, bool inAggregate) {
        for (ExprPtr& a : e.args) Resolve(*a, clause, inAggregate, false);
    }

    // DATE plus or minus a number is a DATE, DATE minus DATE is a number of days, and a number
    // minus a DATE is refused, as is any product or quotient with a DATE. Text and NULL operands
    // count as numbers.
    static OraType ArithmeticType(const Expr& e) {
        OraType a = e.args[0]->type, b = e.args[1]->type;
        bool dateA = a == OraType::Date, dateB = b == OraType::Date;
        if (e.text == "+") {
            if (dateA && dateB) RaiseOra(975, "date + date not allowed");
            return dateA || dateB ? OraType::Date : OraType::Number;
        }
        if (e.text == "-") {
            if (dateB && !dateA) InconsistentTypes(OraType::Number, OraType::Date);
            return dateA && !dateB ? OraType::Date : OraType::Number;
        }
        if (dateA || dateB) InconsistentTypes(OraType::Number, OraType::Date);
        return OraType::Number;
    }

    void ResolveCase(Expr& e, Clause clause, bool inAggregate) {
        size_t k = 0;
        // The arguments lie flat: operand if present, then pairs, then ELSE if present. For CASE X
        // WHEN 1 THEN 'a' ELSE 'b' END there are four, k starts the loop at 1 and pairsEnd is 3,
        // so one pair is read.
        if (e.hasOperand) Resolve(*e.args[k++], clause, inAggregate, false);
        size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        OraType result = OraType::Null;
        for (; k < pairsEnd; k += 2) {
            // With an operand each WHEN is a value to compare with it; without one each WHEN is a
            // condition of its own.
            Resolve(*e.args[k], clause, inAggregate, !e.hasOperand);
            Resolve(*e.args[k + 1], clause, inAggregate, false);
            result = Unify(result, e.args[k + 1]->type);
        }
        if (e.hasElse) {
            Resolve(*e.args.back(), clause, inAggregate, false);
            result = Unify(result, e.args.back()->type);
        }
        e.type = result;
    }

    // CASE branches must agree, as on the server.
    static OraType Unify(OraType a, OraType b) {
        // A NULL branch agrees with any type, so the result takes the first real type met. If all
        // branches are NULL, the result stays of null type.
        if (a == OraType::Null) return b;
        if (b == OraType::Null || a == b) return a;
        InconsistentTypes(a, b);
    }

    // Checks where the function stands, resolves its arguments, then checks their number and sets
    // the result type. A name accepted here needs a matching line in EmitFunction.
    void ResolveFunction(Expr& e, Clause clause, bool inAggregate) {
        const std::string& f = e.text;
        bool aggregate = IsAggregateName(f);
        if (aggregate) {
            if (clause == Clause::Where || clause == Clause::GroupBy) RaiseOra(kOraGroupFunctionNotAllowed);
            if (inAggregate) RaiseOra(kOraGroupFunctionNestedTooDeeply);
        }
        if (!aggregate && (e.distinct || e.star)) RaiseOra(kOraMissingExpression);
        // The flag passed down makes SUM(MAX(A)) fail at the inner call, and SUM(1 + MAX(A)) too,
        // as it travels through every level in between. Argument types must be set before the LOB
        // check reads them.
        ResolveArgsIn(e, clause, inAggregate || aggregate);
        CheckLobArguments(e);
        size_t n = e.args.size();
        auto arity = [&](size_t lo, size_t hi) {
            if (n < lo) RaiseOra(kOraNotEnoughArguments);
            if (n > hi) RaiseOra(kOraTooManyArguments);
        };
        if (f == "SUM" || f == "AVG") {
            arity(1, 1);
            if (e.args[0]->type == OraType::Date) InconsistentTypes(OraType::Number, OraType::Date);
            e.type = OraType::Number;
        } else if (f == "MIN" || f == "MAX") {
            arity(1, 1);
            e.type = e.args[0]->type;
        } else if (f == "COUNT") {
            if (!e.star) arity(1, 1);
            e.type = OraType::Number;
        } else if (f == "DECODE") {
            arity(3, 255);
            // The first result decides the type: DECODE(A, 1, 'x', 2, 5) is text, and EmitDecode
            // converts the 5. A NULL in that place makes the result text.
            e.type = e.args[2]->type == OraType::Null ? OraType::Varchar2 : e.args[2]->type;
        } else if (f == "NVL") {
            arity(2, 2);
            // Follows the first argument unless it is a bare NULL; EmitFunction converts both
            // arguments to this type.
            e.type = e.args[0]->type != OraType::Null ? e.args[0]->type : e.args[1]->type;
        } else if (f == "TO_CHAR") {
            arity(1, 2);
            e.type = OraType::Varchar2;
        } else if (f == "TO_NUMBER") {
            arity(1, 2);
            if (n == 2) RaiseUnimplemented("TO_NUMBER with a format model");
            e.type = OraType::Number;
        } else if (f == "TO_DATE") {
            arity(1, 2);
            e.type = OraType::Date;
        } else if (f == "TO_TIMESTAMP") {
            arity(1, 2);
            e.type = OraType::Timestamp;
        } else if (f == "SUBSTR") {
            arity(2, 3);
            e.type = OraType::Varchar2;
        } else if (f == "TRIM") {
            arity(1, 1);
            e.type = OraType::Varchar2;
        } else if (f == "REPLACE") {
            arity(2, 3);
            e.type = OraType::Varchar2;
        } else if (f == "HEXTORAW") {
            arity(1, 1);
            e.type = OraType::Raw;
        } else if (f == "RAWTOHEX") {
            arity(1, 1);
            e.type = OraType::Varchar2;
        } else if (f == "UPPER" || f == "CHR") {
            arity(1, 1);
            e.type = OraType::Varchar2;
        } else if (f == "LENGTH" || f == "LENGTHB" || f == "NLS_CHARSET_ID") {
            arity(1, 1);
            e.type = OraType::Number;
        } else if (f == "SYS_CONTEXT") {
            arity(2, 3);
            e.type = OraType::Varchar2;
        } else if (f == "EMPTY_BLOB" || f == "EMPTY_CLOB") {
            arity(0, 0);
            e.type = f == "EMPTY_BLOB" ? OraType::Blob : OraType::Clob;
        } else {
            RaiseInvalidIdentifier(QuoteName(f));
        }
    }

    // Text functions read a CLOB as its text; COUNT counts LOBs; nothing else takes one.
    static void CheckLobArguments(const Expr& e) {
        static const char* const kTextFunctions[] = {"TO_CHAR", "SUBSTR", "TRIM", "REPLACE", "UPPER", "LENGTH",
                                                     "LENGTHB"};
        const bool text = std::find_if(std::begin(kTextFunctions), std::end(kTextFunctions),
                                       [&](const char* f) { return e.text == f; }) != std::end(kTextFunctions);
        // These functions hand a value through or count it without computing, so they may take a
        // timestamp or interval. A LOB is a different matter: of these four, just COUNT takes one.
        const bool anyValue = e.text == "COUNT" || e.text == "MIN" || e.text == "MAX" || e.text == "NVL";
        for (const ExprPtr& a : e.args) {
            if (e.text == "COUNT" || (text && (a->type == OraType::Clob || a->type == OraType::NClob))) continue;
            RefuseLob(a->type);
            if (!anyValue && e.text != "TO_CHAR") RefuseTemporal(a->type);
        }
    }

    void ResolveArgsIn(Expr& e, Clause clause, bool inAggregate) {
        for (ExprPtr& a : e.args) Resolve(*a, clause, inAggregate, false);
    }

    // Fills orderTargets_ with one entry per ORDER BY item: the index of the select item it stands
    // for, or -1 if it is an expression of its own. A position is tried first, then an alias, then
    // an equal select expression.
    void ResolveOrderBy() {
        for (OrderItem& o : st_.orderBy) {
            Expr& e = *o.expr;
            if (e.kind == ExprKind::NumberLiteral) {
                OraNumber n = OraNumber::Parse(e.text);
                if (!n.IsInteger() || n.Truncated() < 1 || n.Truncated() > Int64(st_.items.size()))
                    RaiseOra(1785, "ORDER BY item must be the number of a SELECT-list expression");
                orderTargets_.push_back(int(n.Truncated()) - 1);
                continue;
            }
            int target = -1;
            // An alias wins over a table column of the same name, so after SELECT -A AS A the key
            // A means the negated value. Such an item is left unresolved, which means its own type
            // and table index must not be used later.
            if (e.kind == ExprKind::Column && e.qualifier.empty() && !e.outerJoin) {
                for (size_t k = 0; k < st_.items.size() && target < 0; ++k)
                    if (st_.items[k].alias == e.text) target = int(k);
            }
            if (target < 0) {
                Resolve(e, Clause::OrderBy, false, false);
                for (size_t k = 0; k < st_.items.size() && target < 0; ++k)
                    if (SameExpr(*st_.items[k].expr, e)) target = int(k);
                // After DISTINCT a row no longer has one underlying table row, so a sort key that
                // is not selected would have no single value.
                if (target < 0 && st_.distinct) RaiseOra(kOraNotSelectedExpression);
            }
            orderTargets_.push_back(target);
        }
    }

    // ---- grouping ----

    void RefuseLobOrdering() const {
        if (st_.distinct)
            for (const SelectItem& item : st_.items) RefuseLob(item.expr->type);
        for (const ExprPtr& g : st_.groupBy) RefuseLob(g->type);
        // An item with a target takes its type from the select item, because an item matched by
        // position or alias was not resolved itself.
        for (size_t k = 0; k < st_.orderBy.size(); ++k)
            RefuseLob(orderTargets_[k] >= 0 ? st_.items[size_t(orderTargets_[k])].expr->type : st_.orderBy[k].expr->type);
    }

    // Decides whether the block is grouped at all: by GROUP BY, by HAVING or by an aggregate in
    // the select list or a sort key. If it is, columns outside aggregates must come from the GROUP
    // BY.
    void CheckGrouping() {
        bool grouped = !st_.groupBy.empty() || st_.having;
        for (const SelectItem& item : st_.items) grouped = grouped || ContainsAggregate(*item.expr);
        for (size_t k = 0; k < st_.orderBy.size(); ++k)
            if (orderTargets_[k] < 0) grouped = grouped || ContainsAggregate(*st_.orderBy[k].expr);
        if (!grouped) return;
        // SELECT A, COUNT(*) FROM T has no GROUP BY and gets the single-group error; the same
        // query with GROUP BY B gets the other one.
        int code = st_.groupBy.empty() ? kOraNotSingleGroup : kOraNotGroupByExpression;
        for (const SelectItem& item : st_.items) CheckGrouped(*item.expr, code);
        if (st_.having) CheckGrouped(*st_.having, code);
        for (size_t k = 0; k < st_.orderBy.size(); ++k)
            if (orderTargets_[k] < 0) CheckGrouped(*st_.orderBy[k].expr, code);
    }

    // Works from the top down and stops at the first node that is an aggregate or equals a GROUP
    // BY term. With GROUP BY A + 1, the item (A + 1) * 2 passes because the inner sum matches,
    // while A alone is reached as a bare column and refused. Literals and parameters pass.
    void CheckGrouped(const Expr& e, int code) const {
        if (IsAggregate(e)) return;
        for (const ExprPtr& g : st_.groupBy)
            if (SameExpr(*g, e)) return;
        if (e.kind == ExprKind::Column) {
            try {
                RaiseOra(code);
            } catch (EOraServerError& error) {
                error.SetPosition(e.begin);
                throw;
            }
        }
        for (const ExprPtr& a : e.args) CheckGrouped(*a, code);
    }

    // ---- emission ----

    std::string EmitStatement() {
        // Select items are named "c0", "c1" and so on by position. Headings may repeat or be odd
        // text, so RunCompound, SourceSql and the ORDER BY refer to columns by these names
        // instead.
        std::string sql = st_.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (size_t k = 0; k < st_.items.size(); ++k)
            sql += (k ? ", " : "") + Emit(*st_.items[k].expr) + " AS \"c" + std::to_string(k) + "\"";
        sql += " FROM " + EmitFromAndWhere();
        const bool orderByGroups = OrderFollowsGrouping();
        std::vector<std::string> groups;
        for (const ExprPtr& g : st_.groupBy)
            groups.push_back(orderByGroups ? "coalesce(" + Emit(*g) + ", X'')" : Emit(*g));
        if (!groups.empty()) {
            sql += " GROUP BY ";
            for (size_t k = 0; k < groups.size(); ++k) sql += (k ? ", " : "") + groups[k];
        }
        if (st_.having) sql += " HAVING " + Emit(*st_.having);
        if (!st_.orderBy.empty()) {
            sql += " ORDER BY ";
            for (size_t k = 0; k < st_.orderBy.size(); ++k) {
                const OrderItem& o = st_.orderBy[k];
                sql += k ? ", " : "";
                if (orderByGroups) {
                    // The very text used in GROUP BY is written again, as SQLite must see the same
                    // term in both clauses to leave out the second sort. Here NULL is already X'',
                    // so no NULLS clause is needed.
                    sql += groups[k] + (o.descending ? " DESC" : " ASC");
                    continue;
                }
                const int target = orderTargets_[k];
                sql += target >= 0 ? SortTerm("\"c" + std::to_string(target) + "\"", st_.items[size_t(target)].expr->type,
                                              o.descending, o.nullsFirst)
                                   : SortTerm(Emit(*o.expr), o.expr->type, o.descending, o.nullsFirst);
            }
        }
        return sql;
    }

    // Whether the ORDER BY sorts by the GROUP BY's terms, one for one, each a computed text put
    // where the server puts NULL by default (last going up, first going down). SQLite groups
    // by sorting and would then sort the groups again for the NULL placement; grouping by
    // the text with NULL as X'' (after every text, as a BLOB) gives the groups the order asked
    // for, and SQLite, seeing the same terms in both clauses, skips the second sort. A column
    // is left as it is, since an index on it may spare the grouping's sort altogether.
    bool OrderFollowsGrouping() const {
        if (st_.distinct || st_.groupBy.empty() || st_.orderBy.size() != st_.groupBy.size()) return false;
        for (size_t k = 0; k < st_.orderBy.size(); ++k) {
            const OrderItem& o = st_.orderBy[k];
            const Expr& g = *st_.groupBy[k];
            const int target = orderTargets_[k];
            const Expr& ordered = target >= 0 ? *st_.items[size_t(target)].expr : *o.expr;
            // A negative nullsFirst means the statement did not say, and then NULL goes first when
            // descending. DESC alone passes the test below, as both flags are true; ASC NULLS
            // FIRST fails it, since X'' sorts after text and could not put NULL in front.
            const bool nullsFirst = o.nullsFirst >= 0 ? o.nullsFirst == 1 : o.descending;
            if (g.kind == ExprKind::Column || g.type != OraType::Varchar2 || nullsFirst != o.descending ||
                !SameExpr(ordered, g))
                return false;
        }
        return true;
    }

    // Writes one FROM entry. The alias comes from the entry's place in sources_, not from where it
    // ends up among the joins, so column references stay right when EmitFromAndWhere moves
    // outer-joined tables to the end.
    std::string SourceSql(size_t k) const {
        const Source& s = sources_[k];
        std::string alias = " AS \"t" + std::to_string(k) + "\"";
        if (!s.info) return "(SELECT 'X' AS \"DUMMY\")" + alias;
        const auto& columns = s.info->def.columns;
        if (!s.subquerySql.empty()) {
            std::string sql = "(SELECT ";
            // The inner query calls its columns "c0", "c1" and so on, while the outer block refers
            // to them by heading; this layer renames them, so heading TOTAL in first place becomes
            // "c0" AS "TOTAL".
            for (size_t c = 0; c < columns.size(); ++c)
                sql += (c ? ", " : "") + std::string("\"c") + std::to_string(c) + "\" AS " + QuoteName(columns[c].name);
            return sql + " FROM (" + s.subquerySql + "))" + alias;
        }
        if (s.info->view) {
            // The catalog may name a table that holds the view's rows; if it gives an empty name,
            // the rows are written into the statement instead.
            const std::string table = catalog_.ViewTable(*s.info);
            return (table.empty() ? ViewSql(*s.info) : table) + alias;
        }
        // SQLite reads the part before the dot as the name of a database, so each schema has to be
        // reachable under its own name on the connection.
        return QuoteName(s.info->schema) + "." + QuoteName(s.info->def.name) + alias;
    }

    // A view's rows as of now, written into the statement.
    std::string ViewSql(const TableInfo& view) const {
        const auto& columns = view.def.columns;
        std::vector<std::vector<OraValue>> rows = catalog_.ViewRows(view);
        std::string sql = "(SELECT ";
        for (size_t c = 0; c < columns.size(); ++c)
            sql += (c ? ", " : "") + (rows.empty() ? std::string("NULL") : "column" + std::to_string(c + 1)) + " AS " +
                   QuoteName(columns[c].name);
        // SQLite has no empty VALUES list, so a view without rows becomes a SELECT of NULLs that
        // WHERE 0 filters out, with the column names still there.
        if (rows.empty()) return sql + " WHERE 0)";
        // SQLite names the columns of a VALUES list column1, column2 and so on, counting from 1,
        // which the select list above relies on. A row shorter than the view is filled up with
        // NULL.
        sql += " FROM (VALUES ";
        for (size_t r = 0; r < rows.size(); ++r) {
            sql += r ? ", (" : "(";
            for (size_t c = 0; c < columns.size(); ++c)
                sql += (c ? ", " : "") + (c < rows[r].size() ? SqliteLiteral(rows[r][c]) : std::string("NULL"));
            sql += ")";
        }
        return sql + "))";
    }

    // Takes apart just the ANDs at the top, so A AND (B OR C) gives two parts. The pointers lead
    // into the tree of st_.where, which keeps ownership.
    static void SplitConjuncts(Expr* e, std::vector<Expr*>& out) {
        if (e->kind == ExprKind::And) {
            SplitConjuncts(e->args[0].get(), out);
            SplitConjuncts(e->args[1].get(), out);
        } else {
            out.push_back(e);
        }
    }

    // Collects the tables a condition mentions, and separately those marked with (+). Below an OR
    // or an IN list a mark raises an error, since forbidden stays set for everything underneath.
    static void CollectOuter(const Expr& e, bool forbidden, std::set<int>& outer, std::set<int>& all) {
        if (e.kind == ExprKind::Column) {
            all.insert(e.tableIndex);
            if (e.outerJoin) {
                if (forbidden) RaiseOra(kOraOuterJoinInOr);
                outer.insert(e.tableIndex);
            }
        }
        bool inner = forbidden || e.kind == ExprKind::Or || e.kind == ExprKind::InList;
        for (const ExprPtr& a : e.args) CollectOuter(*a, inner, outer, all);
    }

    // Conditions with (+) become the ON clauses of LEFT JOINs; the rest stay in WHERE.
    std::string EmitFromAndWhere() {
        std::vector<Expr*> conjuncts;
        if (st_.where) SplitConjuncts(st_.where.get(), conjuncts);
        std::vector<std::vector<Expr*>> onConditions(sources_.size());
        std::vector<std::set<int>> onReferences(sources_.size());
        std::vector<Expr*> whereConditions;
        for (Expr* c : conjuncts) {
            std::set<int> outer, all;
            CollectOuter(*c, false, outer, all);
            if (outer.empty()) {
                whereConditions.push_back(c);
                continue;
            }
            if (outer.size() > 1) RaiseOra(kOraOneOuterJoinedTable);
            int t = *outer.begin();
            onConditions[t].push_back(c);
            // The joined table itself is taken out, leaving the tables that must stand to its
            // left. For B.S(+) = 'X' nothing is left, so B can be joined at once.
            all.erase(t);
            onReferences[t].insert(all.begin(), all.end());
        }
        std::string from;
        std::set<int> placed;
        // Tables without an ON list go first, parted by commas, because every LEFT JOIN needs
        // something on its left. If all the tables are outer-joined, there is nothing to start
        // from and the error below is raised.
        for (size_t k = 0; k < sources_.size(); ++k) {
            if (!onConditions[k].empty()) continue;
            from += (placed.empty() ? "" : ", ") + SourceSql(k);
            placed.insert(int(k));
        }
        if (placed.empty()) RaiseOra(kOraTwoTablesOuterJoined);
        // Each round adds the tables whose references are all placed, so a chain where C hangs on
        // B and B on A works in any written order. A round that adds none means the tables wait
        // for each other in a circle. The sets are sorted, as std::includes requires.
        while (placed.size() < sources_.size()) {
            bool progress = false;
            for (size_t k = 0; k < sources_.size(); ++k) {
                if (placed.count(int(k)) ||
                    !std::includes(placed.begin(), placed.end(), onReferences[k].begin(), onReferences[k].end()))
                    continue;
                from += " LEFT JOIN " + SourceSql(k) + " ON " + JoinConditions(onConditions[k]);
                placed.insert(int(k));
                progress = true;
            }
            if (!progress) RaiseOra(kOraTwoTablesOuterJoined);
        }
        if (!whereConditions.empty()) from += " WHERE " + JoinConditions(whereConditions);
        return from;
    }

    std::string JoinConditions(const std::vector<Expr*>& conditions) {
        std::string s;
        for (size_t k = 0; k < conditions.size(); ++k) s += (k ? " AND " : "") + Emit(*conditions[k]);
        return s;
    }

    // Wraps an expression so that it yields the target type. An expression that already has it, or
    // is a bare NULL, is left alone. The LOB and temporal cases come first because they convert to
    // text alone, and would otherwise fall into the general functions at the end.
    std::string Convert(const Expr& e, OraType target) {
        std::string sql = Emit(e);
        if (e.type == target || e.type == OraType::Null || target == OraType::Null) return sql;
        if (IsLobType(e.type)) {
            if (target != OraType::Varchar2 || e.type == OraType::Blob) InconsistentTypes(target, e.type);
            return "ora_lob_text(" + sql + ")";
        }
        if (IsTemporalType(e.type)) {
            if (target != OraType::Varchar2) InconsistentTypes(target, e.type);
            return "ora_temporal_text(" + sql + ")";
        }
        if (target == OraType::Timestamp && e.type == OraType::Date) return "ora_to_timestamp(" + sql + ")";
        if (IsTemporalType(target)) InconsistentTypes(target, e.type);
        switch (target) {
            case OraType::Number: return "ora_to_number(" + sql + ")";
            case OraType::Date: return "ora_to_date(" + sql + ")";
            case OraType::Raw: return "ora_hextoraw(" + sql + ")";
            default: return "ora_to_char(" + sql + ")";
        }
    }

    // The server compares a number or a date with text by converting the text.
    static OraType ComparisonType(OraType a, OraType b) {
        if (a == OraType::Null) return b;
        if (b == OraType::Null || a == b) return a;
        // A DATE meets a TIMESTAMP as a timestamp; other kinds never meet.
        if ((a == OraType::Timestamp && b == OraType::Date) || (a == OraType::Date && b == OraType::Timestamp))
            return OraType::Timestamp;
        if (IsTemporalType(a) || IsTemporalType(b)) InconsistentTypes(a, b);
        if (a == OraType::Varchar2) return b;
        if (b == OraType::Varchar2) return a;
        InconsistentTypes(a, b);
    }

    // A ROWID compared with text takes the text as a ROWID, which must be a valid one.
    std::string AsRowid(const Expr& e) { return e.rowid ? Emit(e) : "ora_chartorowid(" + Convert(e, OraType::Varchar2) + ")"; }

    // Numbers are ordered by the stand-in's function, which knows both their forms (a column in
    // millionths by SQLite itself); equality holds SQLite's own test, as a value has one form
    // only.
    std::string Compare(const Expr& a, const std::string& op, const Expr& b) {
        // Reached when one side alone is a ROWID. When both are, they are compared below as the
        // texts that ora_rowid yields.
        if (a.rowid != b.rowid) return "(" + AsRowid(a) + " " + op + " " + AsRowid(b) + ")";
        OraType t = ComparisonType(a.type, b.type);
        if (t == OraType::Number && op != "=" && op != "<>") {
            // A bare number column is kept outside any function call so that an index on it can be
            // used. With the column on the right the comparison is turned round first: 5 < A
            // becomes A > 5.
            if (IsNumberColumn(a)) return ColumnRange(a, op, b);
            if (IsNumberColumn(b)) return ColumnRange(b, Flipped(op), a);
            return "(ora_compare(" + Convert(a, t) + ", " + Convert(b, t) + ") " + op + " 0)";
        }
        return "(" + Convert(a, t) + " " + op + " " + Convert(b, t) + ")";
    }

    static bool IsNumberColumn(const Expr& e) {
        return e.kind == ExprKind::Column && !e.rowid && e.type == OraType::Number && e.tableIndex >= 0;
    }
    static std::string Flipped(const std::string& op) {
        return op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
    }

    // A number column against a value: the column itself meets a bound SQLite can seek an index
    // with (scaled numbers sort as numbers; wide ones, tagged BLOBs, sort after them all and are
    // let through); the exact comparison decides each row that passes.
    std::string ColumnRange(const Expr& column, const std::string& op, const Expr& other) {
        const std::string c = Emit(column), x = Convert(other, OraType::Number);
        const bool fromBelow = op[0] == '>';
        std::string range = c + " " + op + " ora_index_bound(" + x + ", " + (fromBelow ? "-1" : "1") + ")";
        if (!fromBelow) range = "(" + range + " OR " + c + " >= X'')";
        // The bound of a value in millionths is the value itself, so a row in millionths that
        // meets it is kept as it is (a number sorts below every BLOB, X'' the least of them).
        const std::string millionths = "(" + c + " < X'' AND " + x + " < X'')";
        return "(" + range + " AND (" + millionths + " OR ora_compare(" + c + ", " + x + ") " + op + " 0))";
    }

    // A number between two others is one call, which also reads the tested value once.
    std::string EmitBetween(const Expr& e) {
        const Expr &x = *e.args[0], &low = *e.args[1], &high = *e.args[2];
        std::string s;
        if (!x.rowid && !low.rowid && !high.rowid && ComparisonType(x.type, low.type) == OraType::Number &&
            ComparisonType(x.type, high.type) == OraType::Number)
            s = "ora_between(" + Convert(x, OraType::Number) + ", " + Convert(low, OraType::Number) + ", " +
                Convert(high, OraType::Number) + ")";
        else
            s = "(" + Compare(x, ">=", low) + " AND " + Compare(x, "<=", high) + ")";
        return e.negated ? "(NOT " + s + ")" : s;
    }

    // An ORDER BY term; the server sorts NULL above every value unless told otherwise.
    static std::string SortTerm(const std::string& sql, OraType type, bool descending, int nullsFirstGiven) {
        const bool nullsFirst = nullsFirstGiven >= 0 ? nullsFirstGiven == 1 : descending;
        const std::string direction = descending ? " DESC" : " ASC";
        if (type != OraType::Number) return sql + direction + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
        // A number in millionths sorts as itself; a wide one (a BLOB) by the whole millionths at
        // or below it, and where they tie, after the number in millionths (whose second key is
        // NULL, first in SQLite's order) by its own second key. The server's place for NULL is
        // SQLite's for X'', which sorts after every number: SQLite then orders NULL its own
        // way, the quicker one.
        const bool serverNulls = nullsFirst == descending;
        const std::string first = "CASE typeof(" + sql + ") WHEN 'integer' THEN " + sql + " WHEN 'blob' THEN ora_sort_whole(" +
                                  sql + ") ELSE " + (serverNulls ? "X''" : "NULL") + " END";
        const std::string second = "CASE WHEN typeof(" + sql + ") = 'blob' THEN ora_sort_rest(" + sql + ") END";
        return first + direction + ", " + second + direction;
    }

    // Gives each name one number for the whole statement: :A, :B, :A become ?1, ?2, ?1 and the
    // list holds A and B. A caller binds values in the order of that list.
    std::string Bind(const std::string& name) {
        auto it = std::find(bindOrder_.begin(), bindOrder_.end(), name);
        // Worked out before push_back, which may move the elements and make the iterator invalid.
        // For a new name it equals the old length, which is just where the name is added.
        size_t index = it - bindOrder_.begin();
        if (it == bindOrder_.end()) bindOrder_.push_back(name);
        return "?" + std::to_string(index + 1);
    }

    // Writes one resolved expression. Sub-expressions that SQLite itself combines are put in
    // brackets, so the grouping does not depend on how its operator precedence compares with the
    // source's.
    std::string Emit(const Expr& e) {
        switch (e.kind) {
            case ExprKind::NumberLiteral: return NumberLiteral(OraNumber::Parse(e.text));
            case ExprKind::StringLiteral: return e.text.empty() ? "NULL" : StringLiteral(e.text);
            case ExprKind::NullLiteral: return "NULL";
            case ExprKind::Column:
                // Built from the table's object number and SQLite's own rowid. Resolution made
                // sure that the source has a description, so info is not null here.
                if (e.rowid)
                    return "ora_rowid(" + std::to_string(sources_[size_t(e.tableIndex)].info->objectId) + ", \"t" +
                           std::to_string(e.tableIndex) + "\".rowid)";
                if (IsLobType(e.type)) return LobColumn(e);
                return "\"t" + std::to_string(e.tableIndex) + "\"." + QuoteName(e.text);
            case ExprKind::Bind: return Bind(e.text);
            // SYSDATE becomes a parameter under a fixed name, so all its uses in a statement,
            // nested queries included, share one number and thus one value. Whoever runs the
            // statement must supply it.
            case ExprKind::Sysdate: return Bind(kSysdateParameter);
            case ExprKind::Systimestamp: return Bind(kSystimestampParameter);
            case ExprKind::Negate: return "ora_neg(" + Emit(*e.args[0]) + ")";
            case ExprKind::Arithmetic: {
                // Functions are needed because numbers are held in millionths: SQLite's own
                // product of 2000000 and 3000000 would be a million times too large for 2 * 3.
                // Operands go in unconverted, so the function gets text or a date as it is.
                const char* f = e.text == "+" ? "ora_add" : e.text == "-" ? "ora_sub" : e.text == "*" ? "ora_mul" : "ora_div";
                return std::string(f) + "(" + Emit(*e.args[0]) + ", " + Emit(*e.args[1]) + ")";
            }
            case ExprKind::Concat: return "ora_concat(" + Emit(*e.args[0]) + ", " + Emit(*e.args[1]) + ")";
            case ExprKind::Compare: return Compare(*e.args[0], e.text, *e.args[1]);
            case ExprKind::And: return "(" + Emit(*e.args[0]) + " AND " + Emit(*e.args[1]) + ")";
            case ExprKind::Or: return "(" + Emit(*e.args[0]) + " OR " + Emit(*e.args[1]) + ")";
            case ExprKind::Not: return "(NOT " + Emit(*e.args[0]) + ")";
            case ExprKind::IsNull: return "(" + Emit(*e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
            case ExprKind::Like: {
                std::string s = "ora_like(" + Convert(*e.args[0], OraType::Varchar2) + ", " +
                                Convert(*e.args[1], OraType::Varchar2);
                if (e.args.size() > 2) s += ", " + Convert(*e.args[2], OraType::Varchar2);
                s += ")";
                return e.negated ? "(NOT " + s + ")" : s;
            }
            case ExprKind::Between: return EmitBetween(e);
            case ExprKind::InList: {
                // One type is worked out over the whole list before anything is written, so all
                // members are compared alike: a text column IN (1, '2') is compared as NUMBER,
                // with both the column and '2' converted.
                OraType t = e.args[0]->type;
                for (size_t k = 1; k < e.args.size(); ++k) t = ComparisonType(t, e.args[k]->type);
                std::string s = "(" + Convert(*e.args[0], t) + (e.negated ? " NOT IN (" : " IN (");
                for (size_t k = 1; k < e.args.size(); ++k) s += (k > 1 ? ", " : "") + Convert(*e.args[k], t);
                return s + "))";
            }
            case ExprKind::Function: return EmitFunction(e);
            case ExprKind::Case: return EmitCase(e);
        }
        return "NULL";
    }

    // A table's LOB column carries the place it lives with its data; a query in FROM has
    // already made its cells.
    std::string LobColumn(const Expr& e) {
        const Source& s = sources_[size_t(e.tableIndex)];
        std::string column = "\"t" + std::to_string(e.tableIndex) + "\"." + QuoteName(e.text);
        if (!s.subquerySql.empty() || !s.info || s.info->view) return column;
        const ColumnDef* def = s.info->FindColumn(e.text);
        // The position comes from pointer subtraction, so FindColumn has to return an element of
        // this very columns vector and not a copy.
        const long index = def - s.info->def.columns.data();
        return "ora_lob_column(" + std::to_string(LobKindNumber(e.type)) + ", " + std::to_string(s.info->objectId) +
               ", " + std::to_string(index) + ", \"t" + std::to_string(e.tableIndex) + "\".rowid, " + column + ")";
    }

    static int LobKindNumber(OraType type) { return type == OraType::Blob ? 1 : type == OraType::Clob ? 2 : 3; }

    std::string EmitCase(const Expr& e) {
        std::string s = "CASE";
        size_t k = e.hasOperand ? 1 : 0;
        size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (; k < pairsEnd; k += 2) {
            // Each WHEN is compared with the operand by Compare, which picks the conversion for
            // that pair. It is a plain equality, so unlike in DECODE a NULL operand matches no
            // WHEN. Results need no conversion, since Unify has made their types agree.
            std::string when = e.hasOperand ? Compare(*e.args[0], "=", *e.args[k]) : Emit(*e.args[k]);
            s += " WHEN " + when + " THEN " + Emit(*e.args[k + 1]);
        }
        if (e.hasElse) s += " ELSE " + Emit(*e.args.back());
        return s + " END";
    }

    std::string EmitFunction(const Expr& e) {
        const std::string& f = e.text;
        // Three ways to write an argument: as it is, converted to text or converted to a number.
        // The choice at each call below says what the ora_ function expects to receive.
        auto arg = [&](size_t k) { return Emit(*e.args[k]); };
        auto text = [&](size_t k) { return Convert(*e.args[k], OraType::Varchar2); };
        auto number = [&](size_t k) { return Convert(*e.args[k], OraType::Number); };
        std::string distinct = e.distinct ? "DISTINCT " : "";
        if (f == "#NEXTVAL" || f == "#CURRVAL")
            return std::string(f == "#NEXTVAL" ? "ora_nextval(" : "ora_currval(") + StringLiteral(e.qualifier) + ")";
        if (f == "SUM") return "ora_sum(" + distinct + number(0) + ")";
        // The count is scaled to millionths like the sum. For 1 and 2 the sum is 3000000 and the
        // count 2000000, and ora_div gives 1500000, which is 1.5. DISTINCT must go into both
        // parts, or they would cover different rows.
        if (f == "AVG")
            return "ora_div(ora_sum(" + distinct + number(0) + "), count(" + distinct + arg(0) + ") * 1000000)";
        if (f == "MIN" || f == "MAX") {
            // SQLite's own min and max would rank every wide number, a BLOB, above every number in
            // millionths, whatever their values, so numbers go to separate aggregates.
            const bool numbers = e.args[0]->type == OraType::Number;
            return (f == "MIN" ? (numbers ? "ora_min(" : "min(") : (numbers ? "ora_max(" : "max(")) + distinct + arg(0) +
                   ")";
        }
        // A count is a NUMBER like any other and so must be in millionths: three rows give
        // 3000000.
        if (f == "COUNT") return "(count(" + (e.star ? std::string("*") : distinct + arg(0)) + ") * 1000000)";
        if (f == "NVL") return "coalesce(" + Convert(*e.args[0], e.type) + ", " + Convert(*e.args[1], e.type) + ")";
        if (f == "DECODE") return EmitDecode(e);
        // The first argument is the LOB kind, numbered as in LobKindNumber. The zeros stand where
        // LobColumn would put object, column position and rowid, as an empty LOB belongs to no
        // table row.
        if (f == "EMPTY_BLOB") return "ora_lob_column(1, 0, 0, 0, X'')";
        if (f == "EMPTY_CLOB") return "ora_lob_column(2, 0, 0, 0, '')";
        if (f == "TO_CHAR") {
            if (e.args.size() == 1 && e.args[0]->type == OraType::Varchar2) return arg(0);
            if (e.args.size() == 1 && IsLobType(e.args[0]->type)) return text(0);
            if (IsTemporalType(e.args[0]->type))
                return "ora_temporal_text(" + arg(0) + (e.args.size() > 1 ? ", " + text(1) : "") + ")";
            return "ora_to_char(" + arg(0) + (e.args.size() > 1 ? ", " + text(1) : "") + ")";
        }
        if (f == "TO_NUMBER") return e.args[0]->type == OraType::Number ? arg(0) : "ora_to_number(" + arg(0) + ")";
        if (f == "TO_DATE") {
            if (e.args.size() == 1 && e.args[0]->type == OraType::Date) return arg(0);
            return "ora_to_date(" + text(0) + (e.args.size() > 1 ? ", " + text(1) : "") + ")";
        }
        if (f == "TO_TIMESTAMP") {
            if (e.args.size() == 1 && e.args[0]->type == OraType::Timestamp) return arg(0);
            // A DATE keeps all its fields on the way.
            if (e.args[0]->type == OraType::Date)
                return "ora_to_timestamp(ora_to_char(" + arg(0) + ", 'YYYY-MM-DD HH24:MI:SS'), 'YYYY-MM-DD HH24:MI:SS')";
            // Without a model in the call the default one is passed explicitly, so the function
            // gets two arguments either way.
            return "ora_to_timestamp(" + text(0) + ", " +
                   (e.args.size() > 1 ? text(1) : StringLiteral(std::string(kDefaultTimestampModel))) + ")";
        }
        if (f == "SUBSTR")
            return "ora_substr(" + text(0) + ", " + number(1) + (e.args.size() > 2 ? ", " + number(2) : "") + ")";
        if (f == "TRIM") return "ora_trim(" + text(0) + ")";
        if (f == "REPLACE")
            return "ora_replace(" + text(0) + ", " + text(1) + (e.args.size() > 2 ? ", " + text(2) : "") + ")";
        if (f == "UPPER") return "ora_upper(" + text(0) + ")";
        if (f == "HEXTORAW") return "ora_hextoraw(" + arg(0) + ")";
        if (f == "RAWTOHEX") return "ora_rawtohex(" + arg(0) + ")";
        if (f == "CHR") return "ora_chr(" + number(0) + ")";
        if (f == "LENGTH") return "ora_length(" + text(0) + ")";
        if (f == "LENGTHB") return "ora_lengthb(" + text(0) + ")";
        if (f == "NLS_CHARSET_ID") return "ora_nls_charset_id(" + text(0) + ")";
        if (f == "SYS_CONTEXT") return "ora_sys_context(" + text(0) + ", " + text(1) + ")";
        // ResolveFunction accepts just the names handled above, so this is met when a name is
        // added there without a line here.
        RaiseInvalidIdentifier(QuoteName(f));
    }

    // DECODE matches NULL with NULL, compares in the type of the first search value and
    // answers in the type of the first result.
    std::string EmitDecode(const Expr& e) {
        const Expr& operand = *e.args[0];
        OraType searchType = e.args[1]->type != OraType::Null ? e.args[1]->type : operand.type;
        // Two different real types are accepted if one of them is text, since the operand can then
        // be converted. A NUMBER operand with a DATE as first search value is refused.
        if (operand.type != OraType::Null && searchType != OraType::Null && operand.type != searchType &&
            operand.type != OraType::Varchar2 && searchType != OraType::Varchar2)
            InconsistentTypes(searchType, operand.type);
        size_t n = e.args.size();
        // Searches that are all present literals let the operand be worked out once per row:
        // SQLite's CASE with an operand tests it with "=", which for a present search matches
        // as DECODE does.
        bool literals = true;
        // Searches stand at the odd places that have a result after them. An empty string is left
        // out because it is NULL, and an operand CASE tests with "=", which would never match it.
        for (size_t k = 1; k + 1 < n; k += 2)
            literals = literals && (e.args[k]->kind == ExprKind::NumberLiteral ||
                                    (e.args[k]->kind == ExprKind::StringLiteral && !e.args[k]->text.empty()));
        std::string s = literals ? "CASE " + Convert(operand, searchType) : "CASE";
        size_t k = 1;
        // For a number column A, DECODE(A, 1, 'x', 'y') becomes CASE "t0"."A" WHEN 1000000 THEN
        // 'x' ELSE 'y' END. With a NULL among the searches the other form is used, and IS lets
        // NULL match NULL.
        for (; k + 1 < n; k += 2)
            s += (literals ? " WHEN " : " WHEN " + Convert(operand, searchType) + " IS ") +
                 Convert(*e.args[k], searchType) + " THEN " + Convert(*e.args[k + 1], e.type);
        // An argument left over after the pairs is the default: six arguments make two pairs and a
        // default, five make two pairs and none. Without it the CASE yields NULL.
        if (k < n) s += " ELSE " + Convert(*e.args[k], e.type);
        return s + " END";
    }

    // Held by reference, like the bind types and the parameter list below, so all three must
    // outlive the translator.
    const CatalogView& catalog_;
    std::string userSchema_;
    const std::map<std::string, OraType>& bindTypes_;
    SelectStatement st_;
    // Indexed by the tableIndex of column expressions, so entries must not be reordered or removed
    // once resolution has begun.
    std::vector<Source> sources_;
    // Runs parallel to st_.orderBy; -1 marks a sort key that is not in the select list.
    std::vector<int> orderTargets_;
    // Shared with the translators of nested queries and branches. If each had its own list, two of
    // them would both hand out ?1 for different names.
    std::vector<std::string>& bindOrder_;
    // Owns the descriptions made for queries in FROM. They end with this translator, so no pointer
    // into them may reach the result.
    std::vector<std::unique_ptr<TableInfo>> derived_;
};

}  // namespace

TranslatedQuery TranslateSelect(const std::string& sql, const CatalogView& catalog, const std::string& userSchema,
                                const std::map<std::string, OraType>& bindTypes) {
    // The list lives for this call alone; Run copies it into the result, which therefore does not
    // depend on it.
    std::vector<std::string> bindOrder;
    return Translator(catalog, userSchema, bindTypes, bindOrder).Run(ParseSelect(sql));
}

// For a caller that has already parsed the statement. It is taken by value and moved on, as
// translation changes the tree: stars are expanded and sequence references rewritten.
TranslatedQuery TranslateSelect(SelectStatement statement, const CatalogView& catalog, const std::string& userSchema,
                                const std::map<std::string, OraType>& bindTypes) {
    std::vector<std::string> bindOrder;
    return Translator(catalog, userSchema, bindTypes, bindOrder).Run(std::move(statement));
}
