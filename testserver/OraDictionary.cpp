/*
 * Builds the rows of the server's dictionary views from the engine's live catalog, so a client
 * that asks about tables, keys, arguments or its own session gets answers in the server's shape.
 * DictionaryViews pairs the columns of a view with the function that fills them; the engine makes
 * a catalog entry of the columns and calls the function when the view is read. Rows are
 * positional: a value's place in the row literal decides its column, so the two must change
 * together. Views that go by owner walk the schemas with SYS first, while the session views read
 * the asking session and are empty without one.
 */
#include "testserver/OraDictionary.h"

#include "testserver/OraEngine.h"
#include "testserver/OraTemporal.h"

#include <cstdio>

namespace {

// The default of 30 equals the longest name the engine accepts in IsPlainName, so columns that
// hold names leave the size out and the others pass their own.
ColumnDef Text(const char* name, int size = 30) { return ColumnDef{name, OraType::Varchar2, size}; }
ColumnDef Number(const char* name) { return ColumnDef{name, OraType::Number}; }
ColumnDef Date(const char* name) { return ColumnDef{name, OraType::Date}; }

// One-letter helpers keep the row literals below short enough to compare with their column lists.
// An empty {} in such a literal is a default OraValue, which reads as NULL.
OraValue S(const std::string& text) { return OraValue::String(text); }
OraValue N(Int64 value) { return OraValue::Integer(value); }
OraValue D(OraDate date) { return OraValue::Date(date); }

// Every schema the dictionary describes, SYS included.
std::vector<std::string> AllSchemas(const OraEngine& engine) {
    // SchemaNames leaves SYS out, so it is put in front here. That place matters: AllUsers numbers
    // the schemas in this order, which gives SYS the id 0.
    std::vector<std::string> schemas = engine.SchemaNames();
    schemas.insert(schemas.begin(), kDictionarySchema);
    return schemas;
}

// Temporal types are named first because their names depend on the column's precision. CHAR has no
// type of its own in OraType: it is a Varchar2 with fixedChar set, so the default branch tells the
// two apart.
std::string TypeName(const ColumnDef& c) {
    if (IsTemporalType(c.type)) return TemporalTypeName(c);
    switch (c.type) {
        case OraType::Number: return "NUMBER";
        case OraType::Date: return "DATE";
        case OraType::Raw: return "RAW";
        case OraType::Long: return "LONG";
        case OraType::LongRaw: return "LONG RAW";
        case OraType::Blob: return "BLOB";
        case OraType::Clob: return "CLOB";
        case OraType::NClob: return "NCLOB";
        default: return c.fixedChar ? "CHAR" : "VARCHAR2";
    }
}

// The length in bytes that DATA_LENGTH reports. Types with a fixed width give that width whatever
// the column declares, so NUMBER(5,2) gives 22 and its 5 and 2 appear as precision and scale; text
// and RAW give their declared size, so VARCHAR2(20) gives 20.
Int64 DataLength(const ColumnDef& c) {
    switch (c.type) {
        case OraType::Number: return 22;
        case OraType::Date: return 7;
        case OraType::Long:
        case OraType::LongRaw: return 0;
        case OraType::Blob:
        case OraType::Clob:
        case OraType::NClob: return 4000;
        case OraType::Timestamp:
        case OraType::TimestampLtz:
        case OraType::IntervalDS: return 11;
        case OraType::TimestampTz: return 13;
        case OraType::IntervalYM: return 5;
        default: return c.size;
    }
}

OraRows AllUsers(const OraDictionaryContext& x) {
    OraRows rows;
    Int64 id = 0;
    // The id is the schema's place in the list, counted anew on each read: SYS is 0 and the schema
    // after it 1. It is not stored, so adding a schema can shift the ids behind it.
    for (const std::string& schema : AllSchemas(x.engine)) rows.push_back({S(schema), N(id++), D(x.engine.SchemaCreated(schema))});
    return rows;
}

OraRows AllObjects(const OraDictionaryContext& x) {
    OraRows rows;
    // Numbers for objects that carry no object number of their own: views, sequences, indexes and
    // synonyms. It is raised before use, so the first one is 100001, and the numbers follow the
    // listing order of this one read.
    Int64 otherId = 100000;
    // One row in the column order of ALL_OBJECTS. The object number fills both id columns, and the
    // creation date also serves as the last DDL time and, as text, as the timestamp.
    auto add = [&](const std::string& owner, const std::string& name, Int64 id, const char* type, OraDate created) {
        rows.push_back({S(owner), S(name), {}, N(id), N(id), S(type), D(created), D(created),
                        S(FormatDate(created, "YYYY-MM-DD:HH24:MI:SS")), S("VALID"), S("N"), S("N"), S("N")});
    };
    for (const std::string& schema : AllSchemas(x.engine)) {
        for (const TableInfo* t : x.engine.Tables(schema))
            add(schema, t->def.name, t->view ? ++otherId : Int64(t->objectId), t->view ? "VIEW" : "TABLE", t->created);
        for (const auto& q : x.engine.Sequences(schema)) add(schema, q.name, ++otherId, "SEQUENCE", q.created);
        for (const auto& i : x.engine.Indexes(schema)) add(schema, i.name, ++otherId, "INDEX", i.created);
        // A package is one object however many procedures it has, and so is an overloaded name.
        // With procedures A and B in package P, A inserts P and adds the row; for B the insert
        // reports P as present and the loop moves on.
        std::set<std::string> listed;
        for (const ProcedureDef* p : x.engine.Procedures(schema)) {
            const std::string& name = p->package.empty() ? p->name : p->package;
            if (!listed.insert(name).second) continue;
            // A function is known by its result, which is listed as an argument at position 0 and
            // has to come first in the list for this test to see it. Inside a package the test has
            // no effect, since the row says PACKAGE.
            const bool function = !p->arguments.empty() && p->arguments[0].position == 0;
            add(schema, name, p->objectId, !p->package.empty() ? "PACKAGE" : function ? "FUNCTION" : "PROCEDURE",
                p->created);
        }
    }
    // A synonym has no date of its own, so it shows the creation date of the schema it points
    // into; target is the pair of schema and object name.
    for (const auto& [name, target] : x.engine.PublicSynonyms())
        add("PUBLIC", name, ++otherId, "SYNONYM", x.engine.SchemaCreated(target.first));
    return rows;
}

// The codes are those ProcedureArgument::dataType holds. A code without a name here still gives a
// row, with the type UNDEFINED, so a new argument type needs its case in this switch.
const char* ArgumentTypeName(int dataType) {
    switch (dataType) {
        case 1: return "VARCHAR2";
        case 2: return "NUMBER";
        case 3: return "BINARY_INTEGER";
        case 12: return "DATE";
        case 23: return "RAW";
        case 96: return "CHAR";
        case 102: return "REF CURSOR";
        case 112: return "CLOB";
        case 113: return "BLOB";
        case 180: return "TIMESTAMP";
        case 251: return "PL/SQL TABLE";
        case 252: return "PL/SQL BOOLEAN";
        default: return "UNDEFINED";
    }
}

// One row an argument; a procedure without arguments still has one row, without a type.
OraRows AllArguments(const OraDictionaryContext& x) {
    static const char* const modes[] = {"IN", "OUT", "IN/OUT"};
    OraRows rows;
    for (const std::string& schema : AllSchemas(x.engine)) {
        for (const ProcedureDef* p : x.engine.Procedures(schema)) {
            // Puts the five leading columns (owner, name, package, object number, overload) before
            // the 18 values a caller passes, which makes the 23 columns of ALL_ARGUMENTS. Both
            // callers must pass all 18, or later values land under the wrong heading. Overload 0
            // means the name is not overloaded and shows as NULL.
            auto common = [&](std::vector<OraValue> rest) {
                std::vector<OraValue> row{S(schema), S(p->name), S(p->package), N(p->objectId),
                                          p->overload ? S(std::to_string(p->overload)) : OraValue()};
                row.insert(row.end(), rest.begin(), rest.end());
                rows.push_back(std::move(row));
            };
            if (p->arguments.empty()) {
                common({{}, N(1), N(0), N(0), {}, {}, {}, S("IN"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
                continue;
            }
            // SEQUENCE counts the rows of one procedure from 1 across all levels, while POSITION
            // comes from the definition. A function with one argument gives positions 0 and 1 but
            // sequences 1 and 2.
            Int64 sequence = 0;
            for (const ProcedureArgument& a : p->arguments) {
                const bool number = a.dataType == 2;
                // The mode is clamped to 0..2 before it indexes the three names, so an odd value
                // cannot read past the array. Precision, scale and radix belong to numbers, and a
                // precision of 0 counts as unset: it leaves both precision and scale NULL, so that
                // they do not show as 0.
                common({S(a.name), N(a.position), N(++sequence), N(a.level), S(ArgumentTypeName(a.dataType)),
                        S(a.defaultText), a.defaultText.empty() ? OraValue() : N(Int64(a.defaultText.size())),
                        S(modes[std::clamp(a.mode, 0, 2)]), a.length ? N(a.length) : OraValue(),
                        number && a.precision ? N(a.precision) : OraValue(), number && a.precision ? N(a.scale) : OraValue(),
                        number ? N(10) : OraValue(), a.dataType == 1 || a.dataType == 96 ? S("CHAR_CS") : OraValue(), {},
                        {}, {}, {}, S(ArgumentTypeName(a.dataType))});
            }
        }
    }
    return rows;
}

OraRows AllTabColumns(const OraDictionaryContext& x) {
    OraRows rows;
    for (const std::string& schema : AllSchemas(x.engine)) {
        for (const TableInfo* t : x.engine.Tables(schema)) {
            Int64 id = 0;
            for (const ColumnDef& c : t->def.columns) {
                OraValue length = N(DataLength(c));
                // A timestamp's scale is its fractional precision; an interval's precision is
                // that of its leading field.
                OraValue precision = (c.type == OraType::Number && c.size > 0) || IsIntervalType(c.type) ? N(c.size)
                                                                                                          : OraValue();
                // Worked cases for precision and scale: NUMBER(5,2) gives 5 and 2, plain NUMBER
                // gives NULL for both, TIMESTAMP(6) gives NULL and 6, INTERVAL YEAR(2) TO MONTH
                // gives 2 and NULL, and INTERVAL DAY(2) TO SECOND(6) gives 2 and 6.
                OraValue scale = (c.type == OraType::Number && c.size > 0) ||
                                         (IsTemporalType(c.type) && c.type != OraType::IntervalYM)
                                     ? N(c.scale)
                                     : OraValue();
                // CHAR columns count here too, because they are Varchar2 with fixedChar set; types
                // that are not text report 0 and not NULL.
                OraValue charLength = c.type == OraType::Varchar2 ? N(c.size) : N(0);
                rows.push_back({S(schema), S(t->def.name), S(c.name), S(TypeName(c)), {}, {}, length, precision, scale,
                                S(c.notNull ? "N" : "Y"), N(++id), S(c.defaultText), charLength});
            }
        }
    }
    return rows;
}

OraRows AllIndexes(const OraDictionaryContext& x) {
    OraRows rows;
    // Indexes also returns those behind primary and unique keys, so a key shows up here as a
    // UNIQUE index under its constraint's name.
    for (const std::string& schema : AllSchemas(x.engine))
        for (const auto& i : x.engine.Indexes(schema))
            rows.push_back({S(schema), S(i.name), S("NORMAL"), S(schema), S(i.table), S("TABLE"),
                            S(i.unique ? "UNIQUE" : "NONUNIQUE"), S("VALID")});
    return rows;
}

OraRows AllIndColumns(const OraDictionaryContext& x) {
    OraRows rows;
    for (const std::string& schema : AllSchemas(x.engine)) {
        for (const auto& i : x.engine.Indexes(schema)) {
            const TableInfo* table = x.engine.FindTable(schema, i.table);
            Int64 position = 0;
            for (const std::string& column : i.columns) {
                // The table or the column may not be found, and then the lengths fall back to 0 so
                // that the index still lists its column.
                const ColumnDef* c = table ? table->FindColumn(column) : nullptr;
                Int64 length = c ? DataLength(*c) : 0;
                rows.push_back({S(schema), S(i.name), S(schema), S(i.table), S(column), N(++position), N(length),
                                N(c && c->type == OraType::Varchar2 ? c->size : 0), S("ASC")});
            }
        }
    }
    return rows;
}

OraRows AllConstraints(const OraDictionaryContext& x) {
    OraRows rows;
    for (const std::string& schema : AllSchemas(x.engine))
        for (const TableInfo* t : x.engine.Tables(schema))
            for (const ConstraintDef& c : t->def.constraints)
                rows.push_back({S(schema), S(c.name), S(std::string(1, c.kind)), S(t->def.name), S(c.condition), {}, {},
                                {}, S("ENABLED"), S("NOT DEFERRABLE"), S("IMMEDIATE"), S("VALIDATED"),
                                S(c.name.rfind("SYS_C", 0) == 0 ? "GENERATED NAME" : "USER NAME"),
                                c.kind == 'C' ? OraValue() : S(schema), c.kind == 'C' ? OraValue() : S(c.name)});
    return rows;
}

OraRows AllConsColumns(const OraDictionaryContext& x) {
    OraRows rows;
    for (const std::string& schema : AllSchemas(x.engine))
        for (const TableInfo* t : x.engine.Tables(schema))
            for (const ConstraintDef& c : t->def.constraints)
                for (std::size_t k = 0; k < c.columns.size(); ++k)
                    rows.push_back({S(schema), S(c.name), S(t->def.name), S(c.columns[k]),
                                    c.kind == 'C' ? OraValue() : N(static_cast<Int64>(k + 1))});
    return rows;
}

// The public synonyms, local and behind database links; the stand-in has no private ones.
OraRows AllSynonyms(const OraDictionaryContext& x) {
    OraRows rows;
    for (const auto& [name, target] : x.engine.PublicSynonyms())
        rows.push_back({S("PUBLIC"), S(name), S(target.first), S(target.second), {}});
    // A synonym behind a database link may be given without an owner; that shows as NULL here, and
    // the link column, NULL for the local ones above, tells the two kinds apart.
    for (const OraEngine::RemoteSynonymDef& r : x.engine.RemoteSynonyms())
        rows.push_back({S("PUBLIC"), S(r.name), r.owner.empty() ? OraValue() : S(r.owner), S(r.object), S(r.link)});
    return rows;
}

OraRows AllDbLinks(const OraDictionaryContext& x) {
    OraRows rows;
    for (const OraEngine::DbLinkDef& l : x.engine.DbLinks()) rows.push_back({S(l.owner), S(l.name), S(l.username), {}, {}});
    return rows;
}

OraRows AllTypes(const OraDictionaryContext&) {
    static const char* const names[] = {
        "BFILE", "BINARY ROWID", "BLOB", "CANONICAL", "CFILE", "CHAR", "CLOB", "CONTIGUOUS ARRAY", "DATE", "DECIMAL",
        "DOUBLE PRECISION", "FLOAT", "INTEGER", "INTERVAL DAY TO SECOND", "INTERVAL YEAR TO MONTH", "LOB POINTER",
        "NAMED COLLECTION", "NAMED OBJECT", "NUMBER", "OCTET", "OID", "POINTER", "RAW", "REAL", "REF",
        "SIGNED BINARY INTEGER", "SMALLINT", "TABLE", "TIME", "TIME WITH TZ", "TIMESTAMP", "TIMESTAMP WITH LOCAL TZ",
        "TIMESTAMP WITH TZ", "UNSIGNED BINARY INTEGER", "UROWID", "VARCHAR", "VARCHAR2", "VARRAY", "VARYING ARRAY"};
    OraRows rows;
    // The list is fixed and needs no engine, so the context goes unused. Built-in types belong to
    // nobody, hence the NULL owner.
    for (const char* name : names) rows.push_back({{}, S(name), S(name), N(0), N(0), S("YES")});
    return rows;
}

OraRows NlsSessionParameters(const OraDictionaryContext& x) {
    OraRows rows;
    if (!x.session) return rows;
    for (const auto& [name, value] : x.session->NlsParameters()) rows.push_back({S(name), S(value)});
    return rows;
}

// The process and session views show the session that asks: the stand-in keeps no list of the
// others. A session's address is its id in the hexadecimal form the server prints.
OraValue SessionAddress(int session, char kind) {
    // Room for the kind letter, 15 hexadecimal digits and the closing zero. Session 10 with the
    // kind S gives S00000000000000A, 16 characters, which is the declared size of the address
    // columns.
    char text[17];
    std::snprintf(text, sizeof text, "%c%015X", kind, static_cast<unsigned>(session));
    return S(text);
}

OraRows VProcess(const OraDictionaryContext& x) {
    if (!x.session) return {};
    const int id = x.session->Id();
    return {{SessionAddress(id, 'P'), N(id + 1), S(std::to_string(x.engine.ProcessIdOf(id)))}};
}

OraRows VSession(const OraDictionaryContext& x) {
    if (!x.session) return {};
    const int id = x.session->Id();
    // The fourth value is built exactly as VProcess builds its first, so a join of V$SESSION.PADDR
    // with V$PROCESS.ADDR finds the session's process.
    return {{SessionAddress(id, 'S'), N(id), N(id), SessionAddress(id, 'P'), S(x.session->User())}};
}

OraRows VParameter(const OraDictionaryContext& x) {
    OraRows rows;
    if (!x.session) return rows;
    for (const auto& [name, value] : x.session->ParameterRows()) rows.push_back({S(name), S(value)});
    return rows;
}

}  // namespace

const std::vector<OraDictionaryView>& DictionaryViews() {
    // Built once, on the first call, and handed out by reference. The trailing true marks views
    // whose rows depend on the asking session; an entry without it may have its rows stored in a
    // table that serves all sessions until the catalog changes, so a new view that reads the
    // session must set it.
    static const std::vector<OraDictionaryView> views = {
        {"ALL_USERS", {Text("USERNAME"), Number("USER_ID"), Date("CREATED")}, AllUsers},
        {"ALL_OBJECTS",
         {Text("OWNER"), Text("OBJECT_NAME"), Text("SUBOBJECT_NAME"), Number("OBJECT_ID"), Number("DATA_OBJECT_ID"),
          Text("OBJECT_TYPE", 18), Date("CREATED"), Date("LAST_DDL_TIME"), Text("TIMESTAMP", 19), Text("STATUS", 7),
          Text("TEMPORARY", 1), Text("GENERATED", 1), Text("SECONDARY", 1)},
         AllObjects},
        {"ALL_TAB_COLUMNS",
         {Text("OWNER"), Text("TABLE_NAME"), Text("COLUMN_NAME"), Text("DATA_TYPE", 106), Text("DATA_TYPE_MOD", 3),
          Text("DATA_TYPE_OWNER"), Number("DATA_LENGTH"), Number("DATA_PRECISION"), Number("DATA_SCALE"),
          Text("NULLABLE", 1), Number("COLUMN_ID"), Text("DATA_DEFAULT", 4000), Number("CHAR_LENGTH")},
         AllTabColumns},
        {"ALL_INDEXES",
         {Text("OWNER"), Text("INDEX_NAME"), Text("INDEX_TYPE", 27), Text("TABLE_OWNER"), Text("TABLE_NAME"),
          Text("TABLE_TYPE", 11), Text("UNIQUENESS", 9), Text("STATUS", 8)},
         AllIndexes},
        {"ALL_IND_COLUMNS",
         {Text("INDEX_OWNER"), Text("INDEX_NAME"), Text("TABLE_OWNER"), Text("TABLE_NAME"), Text("COLUMN_NAME", 4000),
          Number("COLUMN_POSITION"), Number("COLUMN_LENGTH"), Number("CHAR_LENGTH"), Text("DESCEND", 4)},
         AllIndColumns},
        {"ALL_CONSTRAINTS",
         {Text("OWNER"), Text("CONSTRAINT_NAME"), Text("CONSTRAINT_TYPE", 1), Text("TABLE_NAME"),
          Text("SEARCH_CONDITION", 4000), Text("R_OWNER"), Text("R_CONSTRAINT_NAME"), Text("DELETE_RULE", 9),
          Text("STATUS", 8), Text("DEFERRABLE", 14), Text("DEFERRED", 9), Text("VALIDATED", 13), Text("GENERATED", 14),
          Text("INDEX_OWNER"), Text("INDEX_NAME")},
         AllConstraints},
        {"ALL_CONS_COLUMNS",
         {Text("OWNER"), Text("CONSTRAINT_NAME"), Text("TABLE_NAME"), Text("COLUMN_NAME", 4000), Number("POSITION")},
         AllConsColumns},
        {"ALL_SYNONYMS", {Text("OWNER"), Text("SYNONYM_NAME"), Text("TABLE_OWNER"), Text("TABLE_NAME"), Text("DB_LINK", 128)},
         AllSynonyms},
        {"ALL_DB_LINKS", {Text("OWNER"), Text("DB_LINK", 128), Text("USERNAME"), Text("HOST", 2000), Date("CREATED")},
         AllDbLinks},
        {"ALL_TYPES",
         {Text("OWNER"), Text("TYPE_NAME"), Text("TYPECODE"), Number("ATTRIBUTES"), Number("METHODS"),
          Text("PREDEFINED", 3)},
         AllTypes},
        {"ALL_ARGUMENTS",
         {Text("OWNER"), Text("OBJECT_NAME"), Text("PACKAGE_NAME"), Number("OBJECT_ID"), Text("OVERLOAD", 40),
          Text("ARGUMENT_NAME"), Number("POSITION"), Number("SEQUENCE"), Number("DATA_LEVEL"), Text("DATA_TYPE"),
          Text("DEFAULT_VALUE", 4000), Number("DEFAULT_LENGTH"), Text("IN_OUT", 9), Number("DATA_LENGTH"),
          Number("DATA_PRECISION"), Number("DATA_SCALE"), Number("RADIX"), Text("CHARACTER_SET_NAME", 44),
          Text("TYPE_OWNER"), Text("TYPE_NAME"), Text("TYPE_SUBNAME"), Text("TYPE_LINK", 128), Text("PLS_TYPE")},
         AllArguments},
        {"NLS_SESSION_PARAMETERS", {Text("PARAMETER"), Text("VALUE", 40)}, NlsSessionParameters, true},
        {"V$PROCESS", {Text("ADDR", 16), Number("PID"), Text("SPID", 24)}, VProcess, true},
        {"V$SESSION", {Text("SADDR", 16), Number("SID"), Number("AUDSID"), Text("PADDR", 16), Text("USERNAME")},
         VSession, true},
        {"V$PARAMETER", {Text("NAME", 80), Text("VALUE", 512)}, VParameter, true},
    };
    return views;
}
