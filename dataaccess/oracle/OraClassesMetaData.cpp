// TOCIMetaData: catalogue queries over the SYS.ALL_ dictionary views, one per metadata kind.
#include "dataaccess/oracle/OraClasses.h"

#include "platform/rtl/Strings.h"

namespace {

// A missing list gives the same empty string as a blank value, so callers need no null check of
// their own. The trim makes a value of spaces count as blank too.
String CatalogueRestriction(TStrings* Restrictions, const Char* Name) {
    return Restrictions ? Trim(Restrictions->Values(Name)) : String();
}

// " AND " after conditions that a fixed one follows.
String ThenAnd(const String& Where) { return Where.empty() ? Where : Where + u" AND "; }

// For queries with no fixed condition of their own. With no restriction the WHERE keyword must
// vanish as well, or the ORDER BY that follows would make the statement invalid.
String AsWhereClause(const String& Where) { return Where.empty() ? Where : u"WHERE " + Where; }

}  // namespace

// The number mapping is set here, while the concrete type with its OraCommand() is at hand; the
// caller sees only the base type.
TCRRecordSet* TOCIMetaData::CreateRecordSet() {
    auto* rs = new TOCIRecordSet();
    // Whole catalogue numbers of up to 38 digits are integers, other numbers floats.
    rs->OraCommand()->SetProp(prIntegerPrecision, 38);
    rs->OraCommand()->SetProp(prUseDefaultDataTypes, true);
    return rs;
}

// Sequences are the one kind dispatched here; any other name goes to the base class with the same
// arguments. The comparison is exact, so the kind is expected in lower case, unlike the mixed-case
// names that FillMetaDataKindNames lists.
TData* TOCIMetaData::GetMetaDataByKind(const String& MetaDataKind, TStrings* Restrictions) {
    if (MetaDataKind == u"sequences") return GetSequences(Restrictions);
    return TCRMetaData::GetMetaDataByKind(MetaDataKind, Restrictions);
}

// A kind added here also needs a route through GetMetaDataByKind to its query and, if it takes
// restrictions, a branch in FillRestrictionNames. DataTypes has no such branch, so its restriction
// names are left to the base class.
void TOCIMetaData::FillMetaDataKindNames(TStrings* List) {
    TCRMetaData::FillMetaDataKindNames(List);
    for (const Char* name : {u"DataTypes", u"Users", u"UserDefinedTypes", u"Packages", u"Sequences"}) List->Add(name);
}

// Kinds with a branch here replace whatever the list held; other kinds are answered by the base
// class. The catalog names are offered, but the queries below read none of them and return '' in
// their catalog columns.
void TOCIMetaData::FillRestrictionNames(TStrings* List, const String& MetaDataKind) {
    const String& k = MetaDataKind;
    std::vector<const Char*> names;
    if (k == u"procedures")
        names = {u"PROCEDURE_CATALOG", u"PROCEDURE_SCHEMA", u"PROCEDURE_PACKAGE", u"PROCEDURE_NAME",
                 u"PROCEDURE_TYPE"};
    else if (k == u"procedureparameters")
        names = {u"PROCEDURE_CATALOG", u"PROCEDURE_SCHEMA", u"PROCEDURE_PACKAGE", u"PROCEDURE_NAME",
                 u"PARAMETER_NAME"};
    else if (k == u"packages")
        names = {u"PACKAGE_CATALOG", u"PACKAGE_SCHEMA", u"PACKAGE_NAME"};
    else if (k == u"users")
        names = {u"USER_NAME"};
    else if (k == u"userdefinedtypes")
        names = {u"TYPE_CATALOG", u"TYPE_SCHEMA", u"TYPE_NAME"};
    else if (k == u"sequences")
        names = {u"SEQUENCE_CATALOG", u"SEQUENCE_SCHEMA", u"SEQUENCE_NAME"};
    // Each branch above sets at least one name, so an empty vector means that no branch matched.
    // List is handed over untouched in that case.
    if (names.empty()) {
        TCRMetaData::FillRestrictionNames(List, MetaDataKind);
        return;
    }
    List->Clear();
    for (const Char* name : names) List->Add(name);
}

// --- Helpers ----------------------------------------------------------------------------------

String TOCIMetaData::MatchedNamesList(const String& Value, const std::vector<String>& Names) {
    // MatchNamesList reports one flag for each entry of Names, in the same order, so index k
    // serves both. If TABLE and VIEW match out of TABLE, VIEW and SYNONYM, the result is 'TABLE',
    // 'VIEW'. Only entries of Names are quoted into the SQL, not the text of Value.
    std::vector<bool> flags;
    MatchNamesList(Value, Names, flags);
    String list;
    for (std::size_t k = 0; k < Names.size(); ++k) {
        if (!flags[k]) continue;
        if (!list.empty()) list += u", ";
        list += u"'" + Names[k] + u"'";
    }
    // The callers put the result between the brackets of IN, which must not be empty. Oracle
    // treats '' as NULL, so IN ('') is true for no row and the query returns an empty set instead
    // of failing.
    return list.empty() ? String(u"''") : list;
}

// The cast is unchecked: the record set's command must already have a connection, and it must be a
// TOCIConnection. The callers dereference the result at once for the current schema or the server
// version.
TOCIConnection* TOCIMetaData::CatalogueConnection() {
    return static_cast<TOCIConnection*>(RecordSet()->GetCommand()->GetConnection());
}

// A SCOPE of LOCAL, in upper or lower case, takes the owner from the connection's current schema
// and overrides the schema restriction; with another SCOPE or none, the restriction named by
// SchemaRestriction is used. Tables, procedures and sequences come through here. The other kinds
// append their owner condition directly, so SCOPE has no effect on them.
void TOCIMetaData::AppendOwnerCondition(String& Where, const String& Column, TStrings* Restrictions,
                                        const String& SchemaRestriction) {
    const bool local = UpperCase(CatalogueRestriction(Restrictions, u"SCOPE")) == u"LOCAL";
    const String schema =
        local ? CatalogueConnection()->GetCurrentSchema() : CatalogueRestriction(Restrictions, SchemaRestriction.c_str());
    AppendRestrictionCondition(Where, Column, false, schema);
}

// Each query runs on the record set that RecordSet() gives, and that same object is returned.
// Asking for another kind therefore closes the previous result, which must be read before then.
// FLastQuery is set first, so it holds the statement even when opening it fails.
TData* TOCIMetaData::RunCatalogueQuery(const String& SQL) {
    FLastQuery = SQL;
    TCRRecordSet* rs = RecordSet();
    // The old cursor is closed and its statement unprepared before the text changes, so that Open
    // works on the new SQL and not on the earlier statement.
    rs->Close();
    rs->UnPrepare();
    rs->SetSQL(SQL);
    rs->Open();
    return rs;
}

// --- Kinds ------------------------------------------------------------------------------------

TData* TOCIMetaData::GetTables(TStrings* Restrictions) {
    String where;
    AppendOwnerCondition(where, u"OWNER", Restrictions, u"TABLE_SCHEMA");
    AppendRestrictionCondition(where, u"OBJECT_NAME", false, CatalogueRestriction(Restrictions, u"TABLE_NAME"));
    // ALL_OBJECTS holds far more than tables, so the type condition is present whatever the
    // restrictions are. That is why the statement has a fixed WHERE and joins the optional
    // conditions with ThenAnd.
    const String types =
        MatchedNamesList(CatalogueRestriction(Restrictions, u"TABLE_TYPE"), {u"TABLE", u"VIEW", u"SYNONYM"});
    return RunCatalogueQuery(u"SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, OBJECT_NAME TABLE_NAME, OBJECT_TYPE "
                             u"TABLE_TYPE, CREATED, LAST_DDL_TIME FROM SYS.ALL_OBJECTS WHERE " +
                             ThenAnd(where) + u" OBJECT_TYPE IN (" + types + u") ORDER BY OWNER, OBJECT_NAME ");
}

TData* TOCIMetaData::GetColumns(TStrings* Restrictions) {
    String where;
    AppendRestrictionCondition(where, u"OWNER", false, CatalogueRestriction(Restrictions, u"TABLE_SCHEMA"));
    AppendRestrictionCondition(where, u"TABLE_NAME", false, CatalogueRestriction(Restrictions, u"TABLE_NAME"));
    AppendRestrictionCondition(where, u"COLUMN_NAME", false, CatalogueRestriction(Restrictions, u"COLUMN_NAME"));
    // Without restrictions this lists the columns of all tables and views the user can see.
    // COLUMN_ID in the ordering keeps the columns of a table in their defined order, and NULLABLE
    // is turned from 'Y' or 'N' into 1 or 0.
    return RunCatalogueQuery(
        u"SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_ID POSITION, DATA_TYPE, "
        u"DATA_LENGTH, DATA_PRECISION, DATA_SCALE, DECODE(NULLABLE, 'Y', 1, 0) NULLABLE, DATA_TYPE_MOD, "
        u"DATA_TYPE_OWNER FROM SYS.ALL_TAB_COLUMNS " +
        AsWhereClause(where) + u" ORDER BY OWNER, TABLE_NAME, COLUMN_ID ");
}

TData* TOCIMetaData::GetProcedures(TStrings* Restrictions) {
    // These conditions serve both halves of the query, since ALL_OBJECTS and ALL_ARGUMENTS both
    // have OWNER and OBJECT_NAME. In ALL_ARGUMENTS the latter is the routine's name, not the
    // package's.
    String base;
    AppendOwnerCondition(base, u"OWNER", Restrictions, u"PROCEDURE_SCHEMA");
    AppendRestrictionCondition(base, u"OBJECT_NAME", false, CatalogueRestriction(Restrictions, u"PROCEDURE_NAME"));
    const String package = CatalogueRestriction(Restrictions, u"PROCEDURE_PACKAGE");
    const String type = CatalogueRestriction(Restrictions, u"PROCEDURE_TYPE");
    // A package of two double quotes names the stand-alone routines alone.
    const bool noPackage = package == u"\"\"";
    // An empty package restriction gives both SELECTs, two double quotes give only the first, and
    // a package name gives only the second. At least one part is thus always there for the final
    // ORDER BY.
    std::vector<String> parts;
    if (package.empty() || noPackage)
        parts.push_back(u"SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, OBJECT_NAME PROCEDURE_NAME, "
                        u"OBJECT_TYPE PROCEDURE_TYPE, '' PROCEDURE_PACKAGE, CREATED, LAST_DDL_TIME, STATUS FROM "
                        u"SYS.ALL_OBJECTS WHERE " +
                        ThenAnd(base) + u" OBJECT_TYPE IN (" + MatchedNamesList(type, {u"PROCEDURE", u"FUNCTION"}) +
                        u") ");
    if (!noPackage) {
        String where = base;
        // ALL_ARGUMENTS also has rows for stand-alone routines, with a null PACKAGE_NAME. The
        // first SELECT has already listed those, and UNION ALL does not remove duplicates, so they
        // are left out here.
        if (package.empty()) {
            if (!where.empty()) where += u" AND ";
            where += u"PACKAGE_NAME is not NULL";
        } else {
            AppendRestrictionCondition(where, u"PACKAGE_NAME", false, package);
        }
        // The kind of a packaged routine is known only after grouping, from MIN(POSITION), so the
        // filter goes on the outer query. A type that matches only FUNCTION gives WHERE POSITION =
        // 0. One that matches neither kind gives WHERE 1 = 0, which keeps the statement valid but
        // returns no rows.
        std::vector<bool> kinds;
        MatchNamesList(type, {u"PROCEDURE", u"FUNCTION"}, kinds);
        // A function's lowest argument position is its result's, 0.
        const String filter = !kinds[0] && !kinds[1] ? String(u"WHERE 1 = 0")
                              : kinds[0] && kinds[1] ? String()
                              : kinds[0]             ? String(u"WHERE POSITION = 1")
                                                     : String(u"WHERE POSITION = 0");
        // Grouping by OVERLOAD gives each overload a row of its own: the second overload of CALC
        // is named CALC:2, while a routine without overloads keeps its plain name. DATA_LEVEL = 0
        // leaves out the nested members of composite arguments. TO_DATE(NULL) gives the two date
        // columns the type they have in the first SELECT, as UNION ALL requires.
        parts.push_back(
            u"SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, DECODE(OVERLOAD, NULL, OBJECT_NAME, OBJECT_NAME || "
            u"':' || OVERLOAD) PROCEDURE_NAME, DECODE(POSITION, 0, 'FUNCTION', 'PROCEDURE') PROCEDURE_TYPE, "
            u"PACKAGE_NAME PROCEDURE_PACKAGE, TO_DATE(NULL) CREATED, TO_DATE(NULL) LAST_DDL_TIME, '' STATUS FROM ( "
            u"SELECT OWNER, PACKAGE_NAME, OBJECT_NAME, OVERLOAD, MIN(POSITION) POSITION FROM SYS.ALL_ARGUMENTS WHERE " +
            ThenAnd(where) + u" DATA_LEVEL = 0 GROUP BY OWNER, PACKAGE_NAME, OBJECT_NAME, OVERLOAD ) " + filter);
    }
    String sql;
    for (const String& part : parts) sql += (sql.empty() ? String() : String(u"\rUNION ALL\r")) + part;
    // The ordering applies to the whole union, so it uses the result names rather than OWNER or
    // OBJECT_NAME. UNION ALL pairs columns by position, so both SELECTs must keep the same columns
    // in the same order.
    return RunCatalogueQuery(sql + u"\rORDER BY PROCEDURE_SCHEMA, PROCEDURE_PACKAGE, PROCEDURE_NAME");
}

TData* TOCIMetaData::GetProcedureParameters(TStrings* Restrictions) {
    String where;
    AppendRestrictionCondition(where, u"OWNER", false, CatalogueRestriction(Restrictions, u"PROCEDURE_SCHEMA"));
    // This is the only condition in these queries passed true. The fixed text below starts with
    // AND and is added without ThenAnd, so the conditions gathered here must not come out empty.
    AppendRestrictionCondition(where, u"PACKAGE_NAME", true, CatalogueRestriction(Restrictions, u"PROCEDURE_PACKAGE"));
    AppendRestrictionCondition(where, u"OBJECT_NAME", false, CatalogueRestriction(Restrictions, u"PROCEDURE_NAME"));
    AppendRestrictionCondition(where, u"ARGUMENT_NAME", false, CatalogueRestriction(Restrictions, u"PARAMETER_NAME"));
    // A function's result has no argument name but has position 0, so the second half of the
    // bracket keeps it while other unnamed rows are dropped. OVERLOAD takes part in the ordering
    // but is not returned: the parameters of overloads follow one another under the same
    // PROCEDURE_NAME.
    return RunCatalogueQuery(
        u"SELECT '' PROCEDURE_CATALOG, OWNER PROCEDURE_SCHEMA, OBJECT_NAME PROCEDURE_NAME, ARGUMENT_NAME "
        u"PARAMETER_NAME, POSITION, IN_OUT DIRECTION, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, TYPE_OWNER, "
        u"TYPE_NAME, TYPE_SUBNAME, TYPE_LINK FROM SYS.ALL_ARGUMENTS WHERE " +
        where +
        u" AND DATA_LEVEL = 0 AND (ARGUMENT_NAME IS NOT NULL OR POSITION = 0) ORDER BY OWNER, OBJECT_NAME, OVERLOAD, "
        u"POSITION");
}

TData* TOCIMetaData::GetIndexes(TStrings* Restrictions) {
    // The conditions carry the I. prefix because the query joins two views that both have an OWNER
    // column; an unqualified name would be ambiguous.
    String where;
    AppendRestrictionCondition(where, u"I.OWNER", false, CatalogueRestriction(Restrictions, u"INDEX_SCHEMA"));
    AppendRestrictionCondition(where, u"I.TABLE_OWNER", false, CatalogueRestriction(Restrictions, u"TABLE_SCHEMA"));
    AppendRestrictionCondition(where, u"I.TABLE_NAME", false, CatalogueRestriction(Restrictions, u"TABLE_NAME"));
    AppendRestrictionCondition(where, u"I.INDEX_NAME", false, CatalogueRestriction(Restrictions, u"INDEX_NAME"));
    // ALL_OBJECTS is joined for the creation and DDL dates. An index may share its name with a
    // table of the same owner, so without the OBJECT_TYPE condition such an index would appear
    // twice. UNIQUE is a reserved word, hence the quotes around that result name.
    return RunCatalogueQuery(
        u"SELECT '' TABLE_CATALOG, I.TABLE_OWNER TABLE_SCHEMA, I.TABLE_NAME, '' INDEX_CATALOG, I.OWNER INDEX_SCHEMA, "
        u"I.INDEX_NAME, DECODE(I.UNIQUENESS, 'UNIQUE', 1, 0) \"UNIQUE\", I.INDEX_TYPE, O.CREATED, O.LAST_DDL_TIME, "
        u"I.STATUS FROM SYS.ALL_OBJECTS O, SYS.ALL_INDEXES I WHERE " +
        ThenAnd(where) +
        u" O.OBJECT_TYPE = 'INDEX' AND I.OWNER = O.OWNER AND I.INDEX_NAME = O.OBJECT_NAME ORDER BY I.OWNER, "
        u"I.TABLE_OWNER, I.TABLE_NAME, I.INDEX_NAME ");
}

TData* TOCIMetaData::GetIndexColumns(TStrings* Restrictions) {
    String where;
    AppendRestrictionCondition(where, u"IC.INDEX_OWNER", false, CatalogueRestriction(Restrictions, u"INDEX_SCHEMA"));
    AppendRestrictionCondition(where, u"IC.TABLE_OWNER", false, CatalogueRestriction(Restrictions, u"TABLE_SCHEMA"));
    AppendRestrictionCondition(where, u"IC.TABLE_NAME", false, CatalogueRestriction(Restrictions, u"TABLE_NAME"));
    AppendRestrictionCondition(where, u"IC.INDEX_NAME", false, CatalogueRestriction(Restrictions, u"INDEX_NAME"));
    // Versions are numbered so that 10.2 is 10200; above 8099 thus means 8.1 and later. For older
    // servers the DESCEND column is not mentioned at all and each column is reported as ascending,
    // with 0.
    const String descending =
        CatalogueConnection()->GetOracleVersion() > 8099 ? String(u"DECODE(IC.DESCEND, 'ASC', 0, 1)") : String(u"0");
    const String unique = CatalogueRestriction(Restrictions, u"UNIQUE");
    // Uniqueness is stored in ALL_INDEXES, so the join is made only when the restriction is
    // exactly 0 or 1. A value of 0 becomes a condition on NONUNIQUE. Any other text, an empty one
    // included, is ignored and the simpler query below runs.
    if (unique == u"0" || unique == u"1") {
        AppendRestrictionCondition(where, u"I.UNIQUENESS", false, unique == u"0" ? u"NONUNIQUE" : u"UNIQUE");
        return RunCatalogueQuery(
            u"SELECT '' TABLE_CATALOG, IC.TABLE_OWNER TABLE_SCHEMA, IC.TABLE_NAME, '' INDEX_CATALOG, IC.INDEX_OWNER "
            u"INDEX_SCHEMA, IC.INDEX_NAME, IC.COLUMN_NAME, IC.COLUMN_POSITION, " +
            descending + u" DESCENDING FROM SYS.ALL_IND_COLUMNS IC, SYS.ALL_INDEXES I WHERE " + ThenAnd(where) +
            u" I.OWNER = IC.INDEX_OWNER AND I.INDEX_NAME = IC.INDEX_NAME ORDER BY IC.INDEX_OWNER, IC.TABLE_OWNER, "
            u"IC.TABLE_NAME, IC.INDEX_NAME, IC.COLUMN_POSITION");
    }
    // With a single view the selected names need no prefix, but the alias IC must stay: the
    // conditions gathered above and the DESCEND expression refer to it.
    return RunCatalogueQuery(u"SELECT '' TABLE_CATALOG, TABLE_OWNER TABLE_SCHEMA, TABLE_NAME, '' INDEX_CATALOG, "
                             u"INDEX_OWNER INDEX_SCHEMA, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, " +
                             descending + u" DESCENDING FROM SYS.ALL_IND_COLUMNS IC " + AsWhereClause(where) +
                             u" ORDER BY INDEX_OWNER, TABLE_OWNER, TABLE_NAME, INDEX_NAME, COLUMN_POSITION");
}

TData* TOCIMetaData::GetConstraints(TStrings* Restrictions) {
    String where;
    AppendRestrictionCondition(where, u"OWNER", false, CatalogueRestriction(Restrictions, u"TABLE_SCHEMA"));
    AppendRestrictionCondition(where, u"TABLE_NAME", false, CatalogueRestriction(Restrictions, u"TABLE_NAME"));
    AppendRestrictionCondition(where, u"CONSTRAINT_NAME", false, CatalogueRestriction(Restrictions, u"CONSTRAINT_NAME"));
    const String type = CatalogueRestriction(Restrictions, u"CONSTRAINT_TYPE");
    if (!type.empty()) {
        std::vector<bool> flags;
        // The last flag, UNKNOWN, stands for every constraint code other than C, P, U and R, just
        // as in the DECODE of the result below.
        MatchNamesList(type, {u"CHECK", u"PRIMARY KEY", u"UNIQUE", u"FOREIGN KEY", u"UNKNOWN"}, flags);
        // When all five names match, every constraint qualifies and no condition is added.
        if (std::find(flags.begin(), flags.end(), false) != flags.end()) {
            // Codes whose match differs from UNKNOWN's: kept by IN, or dropped by NOT IN.
            const Char* codes[] = {u"'C'", u"'P'", u"'U'", u"'R'"};
            // If only PRIMARY KEY matches, P alone differs from UNKNOWN and the condition is
            // CONSTRAINT_TYPE IN ('P'). If CHECK and UNKNOWN match, then P, U and R differ, giving
            // NOT CONSTRAINT_TYPE IN ('P', 'U', 'R'), which also lets the unlisted codes through.
            // An empty list here can only mean that nothing matched, since the case of all
            // matching was excluded above; 0 = 1 then returns no rows.
            String list;
            for (std::size_t k = 0; k < 4; ++k)
                if (flags[k] != flags[4]) list += (list.empty() ? String() : String(u", ")) + codes[k];
            if (!where.empty()) where += u" AND ";
            where += list.empty() ? String(u"0 = 1")
                                  : (flags[4] ? String(u"NOT ") : String()) + u"CONSTRAINT_TYPE IN (" + list + u")";
        }
    }
    // Below version 9000 the three index columns are missing from the result, not merely empty,
    // and the columns after them move up. Readers should find columns by name and not by position.
    const bool modern = CatalogueConnection()->GetOracleVersion() >= 9000;
    return RunCatalogueQuery(
        u"SELECT '' TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, DECODE(CONSTRAINT_TYPE, 'C', "
        u"'CHECK', 'P', 'PRIMARY KEY', 'U', 'UNIQUE', 'R', 'FOREIGN KEY', 'UNKNOWN') CONSTRAINT_TYPE, " +
        String(modern ? u"'' INDEX_CATALOG, INDEX_OWNER INDEX_SCHEMA, INDEX_NAME, " : u"") +
        u"R_OWNER REFERRED_TABLE_OWNER, R_CONSTRAINT_NAME REFERRED_CONSTRAINT_NAME, DECODE(STATUS, 'ENABLED', 1, 0) "
        u"ENABLED FROM SYS.ALL_CONSTRAINTS " +
        AsWhereClause(where) + u" ORDER BY OWNER, TABLE_NAME, CONSTRAINT_NAME");
}

// Restrictions are ignored. In ALL_TYPES the predefined types are those without an owner; types
// made by users are listed by GetUserDefinedTypes.
TData* TOCIMetaData::GetDataTypes(TStrings*) {
    return RunCatalogueQuery(u"SELECT TYPE_NAME FROM SYS.ALL_TYPES WHERE OWNER IS NULL ORDER BY TYPE_NAME");
}

TData* TOCIMetaData::GetUsers(TStrings* Restrictions) {
    String where;
    // The view calls the column USERNAME, while the restriction and the result column are both
    // USER_NAME.
    AppendRestrictionCondition(where, u"USERNAME", false, CatalogueRestriction(Restrictions, u"USER_NAME"));
    return RunCatalogueQuery(u"SELECT USERNAME USER_NAME, CREATED FROM SYS.ALL_USERS " + AsWhereClause(where) +
                             u" ORDER BY USERNAME");
}

TData* TOCIMetaData::GetPackages(TStrings* Restrictions) {
    String where;
    AppendRestrictionCondition(where, u"OWNER", false, CatalogueRestriction(Restrictions, u"PACKAGE_SCHEMA"));
    AppendRestrictionCondition(where, u"OBJECT_NAME", false, CatalogueRestriction(Restrictions, u"PACKAGE_NAME"));
    // A package body is a separate object of type PACKAGE BODY. Matching PACKAGE exactly gives one
    // row for each package, with the dates and status of its specification.
    return RunCatalogueQuery(u"SELECT '' PACKAGE_CATALOG, OWNER PACKAGE_SCHEMA, OBJECT_NAME PACKAGE_NAME, CREATED, "
                             u"LAST_DDL_TIME, STATUS FROM SYS.ALL_OBJECTS WHERE " +
                             ThenAnd(where) + u" OBJECT_TYPE = 'PACKAGE' ORDER BY OWNER, OBJECT_NAME");
}

TData* TOCIMetaData::GetUserDefinedTypes(TStrings* Restrictions) {
    String where;
    AppendRestrictionCondition(where, u"OWNER", false, CatalogueRestriction(Restrictions, u"TYPE_SCHEMA"));
    AppendRestrictionCondition(where, u"OBJECT_NAME", false, CatalogueRestriction(Restrictions, u"TYPE_NAME"));
    // As with packages, a type's body is an object of its own, TYPE BODY, and is not listed. The
    // dates and status are those of the type's specification.
    return RunCatalogueQuery(u"SELECT '' TYPE_CATALOG, OWNER TYPE_SCHEMA, OBJECT_NAME TYPE_NAME, CREATED, "
                             u"LAST_DDL_TIME, STATUS FROM SYS.ALL_OBJECTS WHERE " +
                             ThenAnd(where) + u" OBJECT_TYPE = 'TYPE' ORDER BY OWNER, OBJECT_NAME");
}

TData* TOCIMetaData::GetSequences(TStrings* Restrictions) {
    String where;
    // The owner goes through AppendOwnerCondition, so a SCOPE of LOCAL limits the list to the
    // current schema.
    AppendOwnerCondition(where, u"OWNER", Restrictions, u"SEQUENCE_SCHEMA");
    AppendRestrictionCondition(where, u"OBJECT_NAME", false, CatalogueRestriction(Restrictions, u"SEQUENCE_NAME"));
    return RunCatalogueQuery(u"SELECT '' SEQUENCE_CATALOG, OWNER SEQUENCE_SCHEMA, OBJECT_NAME SEQUENCE_NAME, CREATED, "
                             u"LAST_DDL_TIME FROM SYS.ALL_OBJECTS WHERE " +
                             ThenAnd(where) + u" OBJECT_TYPE IN ('SEQUENCE') ORDER BY OWNER, OBJECT_NAME ");
}
