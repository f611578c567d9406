/*
 * Adapts the dataset service to Oracle: it picks field classes, recognises ROWID columns, counts
 * rows, writes rowset XML and looks up columns in the data dictionary. Counting takes the final
 * SQL without its ordering and locking clauses and runs it in a separate query on the dataset's
 * connection. The dictionary lookup alternates between columns and synonyms, rewriting the table
 * entries in place until the columns are found or no synonym is left to follow. Its steps share
 * one helper query and the flag bits in the table entries, which tell what to describe and what
 * the current round has already taken.
 */
#include "dataaccess/oracle/OraDataSetService.h"

#include "dataaccess/core/CRXml.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoService.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraParser.h"
#include "dataaccess/oracle/OraSQLGenerator.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/Strings.h"

#include <map>

namespace {


// Writes two upper-case digits per byte, high half first: 0x3F gives 3 (0x3F >> 4) and then F
// (0x3F & 15). Empty input gives an empty string.
String OraHexBytes(const TBytes& Bytes) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    String text;
    text.reserve(Bytes.size() * 2);
    for (Byte b : Bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

// Cuts the text before the first top-level FOR (a FOR UPDATE clause).
String OraCutBeforeFor(const String& SQL) {
    TOraParser parser(SQL);
    parser.SetOmitBlank(false);
    parser.SetOmitComment(false);
    Integer depth = 0;
    Integer code;
    String lexem;
    while ((code = parser.GetNext(lexem)) != lcEnd) {
        // The bracket depth keeps a FOR that belongs to an inner construct. In PIVOT (SUM(x) FOR y
        // IN (1, 2)) the word is met at depth 1 and passed over, while a closing FOR UPDATE is met
        // at depth 0 and ends the text.
        if (lexem == u"(") ++depth;
        else if (lexem == u")") --depth;
        else if (depth == 0 && code == lxFOR) return SQL.substr(0, static_cast<std::size_t>(parser.PrevPos()));
    }
    return SQL;
}

// The text is a query: its first word is SELECT or WITH.
bool OraReturnsRows(const String& SQL) {
    TOraParser parser(SQL);
    // Blanks and comments have to be skipped here, as otherwise a leading one would be taken for
    // the first word.
    parser.SetOmitBlank(true);
    parser.SetOmitComment(true);
    String lexem;
    // Opening brackets are stepped over, so (SELECT a FROM t) UNION ... still counts as a query.
    // Text with no word at all falls through to false.
    while (parser.GetNext(lexem) != lcEnd)
        if (lexem != u"(") return AnsiSameText(lexem, u"SELECT") || AnsiSameText(lexem, u"WITH");
    return false;
}

// The flags are bits packed into the first character of the Flag string. An empty string means
// that no flag is set.
bool OraTableFlagged(const TExtTableInfo& Table, Char Flag) {
    return !Table.Flag.empty() && (Table.Flag[0] & Flag) != 0;
}

// Changes one bit and leaves the others as they were. An entry without flags first gets a zero
// character to hold them.
void OraSetTableFlag(TExtTableInfo& Table, Char Flag, bool On) {
    if (Table.Flag.empty()) Table.Flag = String(1, u'\0');
    Table.Flag[0] = On ? static_cast<Char>(Table.Flag[0] | Flag) : static_cast<Char>(Table.Flag[0] & ~Flag);
}

// The tables to describe that share the DB link of the first one not yet taken, marked as
// taken; Link is set to that link. Empty when every table was taken.
std::vector<std::size_t> OraNextLinkGroup(TExtTablesInfo& Tables, String& Link) {
    // For tables with links "", "X", "" the first call returns 0 and 2, the second returns 1 and
    // the third returns nothing. Grouping matters because one catalogue query can address one
    // link. Callers must clear OraDescribeLater on the tables before the first call of a round, or
    // tables taken earlier are left out.
    std::vector<std::size_t> group;
    for (std::size_t i = 0; i < Tables.size(); ++i) {
        const TExtTableInfo& table = Tables[i];
        if (!OraTableFlagged(table, OraDescribeTable) || OraTableFlagged(table, OraDescribeLater)) continue;
        // The first free table fixes the link for the whole group. Links are compared exactly, so
        // names differing in case end up in separate groups.
        if (group.empty()) Link = table.DBLink;
        else if (table.DBLink != Link) continue;
        group.push_back(i);
    }
    for (std::size_t i : group) OraSetTableFlag(Tables[i], OraDescribeLater, true);
    return group;
}

// The rows of a catalogue query, every column as text (Null as empty); nothing when the query
// cannot be opened.
std::vector<std::vector<String>> OraCatalogueRows(TCustomDADataSet* Aux, const String& SQL) {
    std::vector<std::vector<String>> rows;
    // The same helper query serves many statements in turn, so the previous one is closed before
    // its text is replaced.
    Aux->Close();
    Aux->SQL()->SetText(SQL);
    // A failure to open looks to callers like a query without rows, so an unreachable catalogue
    // leaves columns undescribed instead of stopping the dataset. Errors raised later, while rows
    // are read, still reach the caller.
    try {
        Aux->Open();
    } catch (const Exception&) {
        return rows;
    }
    while (!Aux->Eof()) {
        std::vector<String> row;
        for (Integer i = 0; i < Aux->FieldCount(); ++i) row.push_back(Aux->Fields()->Fields(i)->AsString());
        rows.push_back(std::move(row));
        Aux->Next();
    }
    Aux->Close();
    return rows;
}

}  // namespace

// Doubles each quote inside the value, as SQL literals require: O'NEIL becomes 'O''NEIL'. The
// catalogue queries build their conditions from names passed through here.
String OraQuotedLiteral(const String& Value) {
    String text = u"'";
    for (Char c : Value) {
        if (c == u'\'') text += u'\'';
        text += c;
    }
    return text + u"'";
}

// Gives null when the service works for a dataset of another class, so callers have to test the
// result.
TOraDataSet* TCustomOraDataSetService::OraDataSet() const { return dynamic_cast<TOraDataSet*>(DADataSet()); }

TDADataSetUpdater* TCustomOraDataSetService::CreateUpdater() { return new TCustomOraDataSetUpdater(this); }

void TCustomOraDataSetService::WriteDataSetUpdater(TDataSetUpdater* Value) {
    TDADataSetService::WriteDataSetUpdater(Value);
    // The typed pointer follows the updater that the base class was given. It becomes null for an
    // updater of another class, so it does not keep pointing to the previous one.
    FOraUpdater = dynamic_cast<TCustomOraDataSetUpdater*>(Value);
}

void TCustomOraDataSetService::CreateSQLGenerator() { SetSQLGenerator(new TCustomOraSQLGenerator(this)); }

// A CLOB becomes a wide memo when the connection reports Unicode use. Without a command or a
// connection, or when the property cannot be read, the plain memo class is the fallback.
TClass TCustomOraDataSetService::GetFieldClass(TFieldType FieldType) {
    if (FieldType != ftOraClob) return TDADataSetService::GetFieldClass(FieldType);
    Variant unicode;
    TCRCommand* command = DADataSet()->ICommand();
    TCRConnection* connection = command ? command->GetConnection() : nullptr;
    const bool wide = connection && connection->GetProp(prUseUnicode, unicode) && unicode.AsBoolean();
    return wide ? TWideMemoField::StaticClass() : TMemoField::StaticClass();
}

// Three properties are held in this class and the rest go to the base class. GetProp has to list
// the same three, or a value stored here could not be read back.
bool TCustomOraDataSetService::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prKeySequence: FKeySequence = VarToStr(Value); return true;
        case prSequenceMode: FSequenceMode = Value.AsInteger(); return true;
        case prScrollableCursor: FScrollableCursor = Value.AsBoolean(); return true;
        default: return TDADataSetService::SetProp(Prop, Value);
    }
}

bool TCustomOraDataSetService::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prKeySequence: Value = FKeySequence; return true;
        case prSequenceMode: Value = FSequenceMode; return true;
        case prScrollableCursor: Value = FScrollableCursor; return true;
        default: return TDADataSetService::GetProp(Prop, Value);
    }
}

// --- Identity, key generator, hidden and writable fields -----------------------------------------

TCRFieldDesc* TCustomOraDataSetService::DetectIdentityField() {
    TCRRecordSet* recordSet = DADataSet()->IRecordSet();
    // Without a table to update there is no row to identify, and a negative index must not reach
    // the table list below.
    const Integer updating = UpdatingTableInfoIdx();
    if (!recordSet || updating < 0) return nullptr;
    TCRTableInfo* table = recordSet->TablesInfo()->Items(updating);
    for (Integer i = 0; i < recordSet->Fields().Count(); ++i) {
        auto* desc = dynamic_cast<TCRFieldDesc*>(recordSet->Fields().Items(i));
        // The table is compared as well as the name, so in a join that selects ROWID from two
        // tables the one of the updated table is chosen.
        if (desc && AnsiSameText(desc->ActualName(), u"ROWID") && desc->TableInfo() == table) return desc;
    }
    return nullptr;
}

TField* TCustomOraDataSetService::DetectKeyGeneratorField() {
    const String keys = Trim(DADataSet()->KeyFields());
    // A generated key needs both a sequence and a key field. Text made of blanks counts as missing
    // in either place.
    if (Trim(FKeySequence).empty() || keys.empty()) return nullptr;
    // The sequence fills the first key field: "ID;LINE" gives ID. With no separator the search
    // returns npos and substr keeps the whole list.
    const String first = Trim(keys.substr(0, keys.find_first_of(u";,")));
    return DADataSet()->FindField(first);
}

std::vector<TField*> TCustomOraDataSetService::GetHiddenFields() {
    std::vector<TField*> hidden;
    TCustomDADataSet* dataSet = DADataSet();
    // Where the locale compares plain names by their letters, a plain column name whose key
    // differs from ROWID's is another name, and the collator is spared for it.
    static const std::uint64_t rowIdKey = PlainNameKey(u"ROWID");
    const bool byKey = PlainNamesCollateByLetters();
    for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()->Fields(i);
        TFieldDesc* desc = dataSet->GetFieldDesc(field);
        // The name in the field descriptor takes precedence, and the field's own name serves when
        // there is no descriptor.
        const String& column = desc ? desc->ActualName() : field->FieldName();
        if (byKey) {
            const std::uint64_t key = PlainNameKey(column);
            // A key of 0 decides nothing, so such a name goes on to the full comparison, as does
            // one whose key equals that of ROWID.
            if (key != 0 && key != rowIdKey) continue;
        }
        if (AnsiSameText(column, u"ROWID")) hidden.push_back(field);
    }
    return hidden;
}

bool TCustomOraDataSetService::IsWritable() {
    // This test comes before the base class is asked, so a scrollable cursor is read-only even
    // where the base class would allow changes.
    if (FScrollableCursor) return false;
    if (TDADataSetService::IsWritable()) return true;
    TCustomDADataSet* dataSet = DADataSet();
    if (dataSet->ReadOnly() || !IsAnyFieldCanBeModified()) return false;
    // With a statement hook present, the dataset is writable if at least one of the insert, update
    // and delete statements has text. Without a hook, a modifiable field is enough.
    if (!StatementHook()) return true;
    for (TStatementType type : {stInsert, stUpdate, stDelete})
        if (!Trim(dataSet->UpdateSQL(type)->Text()).empty()) return true;
    return false;
}

// --- Record count and the next result ------------------------------------------------------------

String TCustomOraDataSetService::RecordCountSQL(const String& SQL) {
    // Ordering does not change a count, and Oracle rejects FOR UPDATE inside a subquery, so both
    // go before the text is wrapped. SELECT a FROM t ORDER BY a FOR UPDATE is counted as the rows
    // of SELECT a FROM t.
    const String withoutOrder = SetOrderByClause(SQL, String(), TOraParser::StaticClass());
    return u"SELECT Count(*) FROM (\r" + OraCutBeforeFor(withoutOrder) + u"\r" + u")";
}

Integer TCustomOraDataSetService::GetRecCount() {
    TCustomDADataSet* dataSet = DADataSet();
    const String sql = RecordCountSQL(dataSet->FinalSQL());
    // The connection has to be begun before CountRecords, which takes the connection and
    // transaction in use from the dataset. EndConnection balances this call.
    dataSet->BeginConnection(true);
    // Letting go of a connection opened for the count closes it, which tells the session's
    // listeners and may meet the server.
    return ThenClosing([&] { return CountRecords(sql); }, [dataSet] { dataSet->EndConnection(); });
}

Integer TCustomOraDataSetService::CountRecords(const String& SQL) {
    TCustomDADataSet* dataSet = DADataSet();
    std::unique_ptr<TOraQuery> count(new TOraQuery(nullptr));
    // Sharing the dataset's connection and transaction makes the count include changes that this
    // transaction has not yet committed.
    count->SetConnection(dataSet->UsedConnection());
    count->SetTransaction(dataSet->UsedTransaction());
    count->SetLockDebug(true);
    count->SQL()->SetText(SQL);
    // Values are matched by name, not by position. A parameter that stood in the removed ORDER BY
    // has no counterpart in the count and is skipped.
    for (Integer i = 0; i < dataSet->Params()->Count(); ++i)
        if (TDAParam* target = count->FindParam(dataSet->Params()->Items(i)->Name()))
            target->Assign(dataSet->Params()->Items(i));
    // A statement that returns no rows has nothing to count; the stand-in and the direct client
    // would refuse to parse it inside the count.
    if (!OraReturnsRows(dataSet->FinalSQL())) return 0;
    count->Prepare();
    if (count->SQLType() != SQL_SELECT) return 0;
    TCustomDAConnection* connection = dataSet->UsedConnection();
    const TClass monitor = TREZevivoUtils::SQLMonitorClass(connection);
    const bool trace = TCustomDASQLMonitor::HasMonitor(monitor) || dataSet->Debug();
    // One message number is passed to the calls before and after Open, tying them together. Both
    // name the dataset as the sender, not the helper query. If Open throws, the second call is not
    // made.
    Integer messageID = 0;
    if (trace)
        TCustomDASQLMonitor::SQLExecute(monitor, dataSet, SQL, count->Params(), u"Get RecordCount", messageID, true);
    count->Open();
    if (trace)
        TCustomDASQLMonitor::SQLExecute(monitor, dataSet, SQL, count->Params(), u"Get RecordCount", messageID, false);
    return count->Eof() ? 0 : count->Fields()->Fields(0)->AsInteger();
}

// True means that this call opened a closed dataset. A further call gives false for as long as the
// dataset stays open.
bool TCustomOraDataSetService::OpenNext() {
    TCustomDADataSet* dataSet = DADataSet();
    if (!dataSet->Active()) {
        dataSet->Open();
        return true;
    }
    // The driver's commands return one cursor per statement: an open dataset has no next one.
    return false;
}

String TCustomOraDataSetService::GetCurrentSchema() {
    auto* session = dynamic_cast<TOraSession*>(DADataSet()->UsedConnection());
    // The double quotes keep the exact case of the schema name. Without an Oracle session the
    // result is just the pair of quotes, not an empty string.
    return u"\"" + (session ? session->Schema() : String()) + u"\"";
}

// Reports success even when no key fields are set, so a caller has to check the text for emptiness
// itself.
bool TCustomOraDataSetService::GetPSKeyFields(String& KeyFields) {
    KeyFields = DADataSet()->KeyFields();
    return true;
}

// The lookup belongs to the Oracle dataset class. For another dataset class the list is empty.
String TCustomOraDataSetService::GetDBKeyList(const String& TableName) {
    TOraDataSet* dataSet = OraDataSet();
    return dataSet ? dataSet->GetKeyList(TableName) : String();
}

// --- XML rowset ----------------------------------------------------------------------------------

void TCustomOraDataSetService::WriteFieldXMLDataType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                                     const String& AliasName) {
    // The declared type has to agree with the text that GetFieldXMLValue produces: binary types
    // are announced as bin.hex and written there as hex digits.
    const Word type = FieldDesc->DataType();
    auto attr = [&](const Char* name, const String& value) { Writer->WriteAttributeString(name, value); };
    switch (type) {
        case dcOraBlob:
        case dcOraBFile:
            attr(u"dt:type", u"bin.hex");
            attr(u"dt:maxLength", u"2147483647");
            attr(u"rs:long", u"true");
            break;
        case dcOraClob:
        case dcOraCFile:
        case dcOraXML:
        case dcOraWideClob:
            attr(u"dt:type", u"string");
            attr(u"dt:maxLength", u"2147483647");
            if (type != dcOraWideClob) attr(u"rs:dbtype", u"str");
            attr(u"rs:long", u"true");
            break;
        case dcOraTimeStamp:
        case dcOraTimeStampTZ:
        case dcOraTimeStampLTZ:
        case dcOraIntervalYM:
        case dcOraIntervalDS:
            attr(u"dt:type", u"string");
            attr(u"dt:maxLength", u"50");
            attr(u"rs:dbtype", u"str");
            break;
        case dcOraNumber:
            attr(u"dt:type", u"string");
            // A number with decimals needs one more character for the point: length 10 with scale
            // 2 gives 11, while scale 0 leaves 10.
            attr(u"dt:maxLength", IntToStr(Integer(FieldDesc->Length() + (FieldDesc->Scale() > 0 ? 1 : 0))));
            attr(u"rs:dbtype", u"str");
            break;
        // Returns at once because the base class writes the complete set of attributes. Going on
        // to the check below could write rs:maybenull twice.
        default: TDADataSetService::WriteFieldXMLDataType(Field, FieldDesc, Writer, AliasName); return;
    }
    if (Field->Required() && !Field->ReadOnly()) attr(u"rs:maybenull", u"false");
}

// Large objects are read through their blob, and a field without one gives an empty string. XML
// columns are declared as long strings above, but their value comes from the base class.
String TCustomOraDataSetService::GetFieldXMLValue(TField* Field, TFieldDesc* FieldDesc) {
    const Word type = FieldDesc->DataType();
    if (type == dcOraBlob || type == dcOraBFile) {
        TBlob* blob = DataSet()->GetBlob(Field);
        if (!blob) return String();
        TBytes bytes(blob->Size());
        // An empty blob skips the read and yields an empty hex string.
        if (!bytes.empty()) blob->Read(0, static_cast<Cardinal>(bytes.size()), bytes.data());
        return OraHexBytes(bytes);
    }
    if (type == dcOraClob || type == dcOraCFile || type == dcOraWideClob) {
        TBlob* blob = DataSet()->GetBlob(Field);
        return blob ? blob->AsWideString() : String();
    }
    return TDADataSetService::GetFieldXMLValue(Field, FieldDesc);
}

// --- Catalogue description -----------------------------------------------------------------------

void TCustomOraDataSetService::RequestFieldsInfo(TExtTablesInfo& ExtTablesInfo, TColumnsInfo* ColumnsInfo) {
    DescribeColumns(ExtTablesInfo, ColumnsInfo);
}

// Runs rounds of column lookup and synonym lookup over the same table entries. If EMP is a synonym
// for HR.STAFF, the first round finds no table EMP, the synonym step rewrites the entry to
// HR.STAFF, and the second round finds its columns. Nothing is described without an Oracle
// session.
void TCustomOraDataSetService::DescribeColumns(TExtTablesInfo& Tables, TColumnsInfo* Columns) {
    TCustomDADataSet* dataSet = DADataSet();
    auto* session = dynamic_cast<TOraSession*>(dataSet->UsedConnection());
    if (!session) return;
    const String schema = session->Schema();
    const Integer updating = UpdatingTableInfoIdx();
    for (std::size_t i = 0; i < Tables.size(); ++i) {
        // The catalogue conditions compare the owner as well as the name, so a table written
        // without a schema gets the session's one.
        if (Tables[i].Schema.empty()) Tables[i].Schema = schema;
        // With FieldsOrigin set, all tables are looked up. Otherwise the work is limited to the
        // table being updated.
        if (dataSet->Options()->FieldsOrigin() || static_cast<Integer>(i) == updating)
            OraSetTableFlag(Tables[i], OraDescribeTable, true);
    }
    std::unique_ptr<TOraQuery> aux(new TOraQuery(nullptr));
    aux->SetConnection(session);
    aux->SetTransaction(dataSet->UsedTransaction());
    aux->SetLockDebug(true);
    ResolveLinkOwners(aux.get(), Tables);
    // The order matters: synonyms are tried after the columns were not found, and a synonym that
    // leads over a link may leave the owner empty, which must be filled before the next column
    // query. The loop also ends when a synonym step changed nothing, as repeating the same query
    // would not help.
    while (DescribeColumnsPass(aux.get(), Tables, Columns)) {
        if (!SynonymPass(aux.get(), Tables)) break;
        ResolveLinkOwners(aux.get(), Tables);
    }
}

bool TCustomOraDataSetService::DescribeColumnsPass(TCustomDADataSet* Aux, TExtTablesInfo& Tables,
                                                   TColumnsInfo* Columns) {
    TCustomDADataSet* dataSet = DADataSet();
    const bool defaults = dataSet->Options()->DefaultValues();
    const bool origins = dataSet->Options()->FieldsOrigin();
    const Integer updating = UpdatingTableInfoIdx();
    bool missing = false;
    // The marks of the preceding round are still set, and without clearing them no table would be
    // picked up.
    for (auto& table : Tables) OraSetTableFlag(table, OraDescribeLater, false);
    for (;;) {
        String link;
        const std::vector<std::size_t> pass = OraNextLinkGroup(Tables, link);
        if (pass.empty()) break;
        String where;
        for (std::size_t i : pass) {
            if (!where.empty()) where += u" OR";
            where += u" (table_name = " + OraQuotedLiteral(Tables[i].Table) + u" and owner = " +
                     OraQuotedLiteral(Tables[i].Schema) + u")";
        }
        // The code below reads the columns by position: 0 owner, 1 table, 2 column and, when
        // defaults are wanted, 3 the default expression. A change to this list must keep those
        // places.
        String sql = u"SELECT owner, table_name, column_name";
        if (defaults) sql += u", data_default, data_type";
        sql += u" FROM all_tab_columns";
        if (!link.empty()) sql += u"@" + link;
        // Sorting by column_id makes a star expand in the order of the table's definition.
        sql += u" WHERE " + where + u" ORDER BY owner, table_name, column_id";
        const auto rows = OraCatalogueRows(Aux, sql);
        auto tableIndexOf = [&](const String& owner, const String& name) -> Integer {
            for (std::size_t i : pass)
                if (Tables[i].Schema == owner && Tables[i].Table == name) return static_cast<Integer>(i);
            return -1;
        };
        // A table with no row at all is what makes a synonym worth looking for. It may also be one
        // whose query could not be opened.
        for (std::size_t i : pass) {
            bool found = false;
            for (const auto& row : rows) found = found || (row[0] == Tables[i].Schema && row[1] == Tables[i].Table);
            if (!found) missing = true;
        }
        for (Integer c = 0; c < Columns->Count(); ++c) {
            TColumnInfo* column = Columns->Items(c);
            if (column->Described) continue;
            // A negative TableIndex means that the column's table is not yet known. Such columns
            // are still tried, since they may turn out to belong to the updated table.
            if (column->TableIndex >= 0 && !origins && column->TableIndex != updating) continue;
            // The star stays in the list and its columns are inserted behind it. A star at index 2
            // with three matching rows puts them at 3, 4 and 5, and c moves to 5 so that the loop
            // goes on at 6. A star bound to one table takes that table's rows alone.
            if (column->Name == u"*") {
                Integer inserted = 0;
                for (const auto& row : rows) {
                    const Integer table = tableIndexOf(row[0], row[1]);
                    if (table < 0 || (column->TableIndex >= 0 && column->TableIndex != table)) continue;
                    auto* added = new TColumnInfo;
                    added->Name = row[2];
                    added->Alias = row[2];
                    added->TableIndex = table;
                    added->Described = true;
                    if (defaults && table == updating && row.size() > 3) added->Expr = Trim(row[3]);
                    Columns->Insert(c + 1 + inserted, added);
                    ++inserted;
                }
                // A star whose table was not found waits for the synonym pass.
                column->Described = inserted > 0;
                c += inserted;
                continue;
            }
            // ROWID is a pseudocolumn that ALL_TAB_COLUMNS does not list, and an expression
            // without a name has nothing to match.
            if (AnsiSameText(column->Name, u"ROWID") || column->Name.empty()) continue;
            // The first matching row wins. For a column without a known table this also settles
            // its TableIndex, following the owner and table order of the query.
            for (const auto& row : rows) {
                const Integer table = tableIndexOf(row[0], row[1]);
                if (table < 0 || !AnsiSameText(row[2], column->Name)) continue;
                if (column->TableIndex >= 0 && column->TableIndex != table) continue;
                if (column->TableIndex < 0) column->TableIndex = table;
                if (defaults && table == updating && row.size() > 3) column->Expr = Trim(row[3]);
                column->Described = true;
                break;
            }
        }
    }
    // Another round is asked for when a table was missing and some column is still undescribed.
    // Either condition alone is no reason to query synonyms.
    if (!missing) return false;
    for (Integer c = 0; c < Columns->Count(); ++c)
        if (!Columns->Items(c)->Described) return true;
    return false;
}

bool TCustomOraDataSetService::SynonymPass(TCustomDADataSet* Aux, TExtTablesInfo& Tables) {
    bool changed = false;
    for (auto& table : Tables) OraSetTableFlag(table, OraDescribeLater, false);
    for (;;) {
        String link;
        const std::vector<std::size_t> pass = OraNextLinkGroup(Tables, link);
        if (pass.empty()) break;
        String where;
        for (std::size_t i : pass) {
            const TExtTableInfo& table = Tables[i];
            if (!where.empty()) where += u" OR";
            where += u" (synonym_name = " + OraQuotedLiteral(table.Table);
            // Once a synonym has been followed, its target's owner is exact, so PUBLIC is no
            // longer searched. Otherwise a public synonym named like its own target would be found
            // again in each round.
            if (OraTableFlagged(table, OraOwnerFixed))
                where += u" AND owner = " + OraQuotedLiteral(table.Schema) + u")";
            else
                where += u" AND owner IN (" + OraQuotedLiteral(table.Schema) + u",'PUBLIC') )";
        }
        String sql = u"SELECT synonym_name, table_owner, table_name, db_link FROM all_synonyms";
        if (!link.empty()) sql += u"@" + link;
        // The decode sorts PUBLIC last (1 after 0). As the loop below stops at the first row with
        // the name, a private synonym takes precedence over a public one.
        sql += u" WHERE " + where + u" ORDER BY decode(owner, 'PUBLIC', 1, 0)";
        const auto rows = OraCatalogueRows(Aux, sql);
        for (std::size_t i : pass) {
            TExtTableInfo& table = Tables[i];
            const std::vector<String>* found = nullptr;
            for (const auto& row : rows)
                if (row[0] == table.Table) {
                    found = &row;
                    break;
                }
            // A table without a synonym is dropped from further rounds, since asking again would
            // give the same answer. The same happens when a synonym read over a link leads over
            // yet another link.
            if (!found || (!link.empty() && !(*found)[3].empty())) {
                OraSetTableFlag(table, OraDescribeTable, false);
                continue;
            }
            // The old name has to be saved before Table is overwritten, because it is the name by
            // which the statement refers to the table.
            table.Synonym = table.Table;
            table.Table = (*found)[2];
            table.DBLink = (*found)[3];
            table.Schema = (*found)[1];
            OraSetTableFlag(table, OraOwnerFixed, true);
            changed = true;
        }
    }
    return changed;
}

// Fills in the owner of tables reached over a DB link in two steps: first with the user name
// stored in the link, then with the login user where that gave nothing or CURRENT_USER. The second
// loop relies on the results of the first.
void TCustomOraDataSetService::ResolveLinkOwners(TCustomDADataSet* Aux, TExtTablesInfo& Tables) {
    auto* session = dynamic_cast<TOraSession*>(DADataSet()->UsedConnection());
    const String schema = session ? session->Schema() : String();
    // One owner query per link, asked once: a single query with one condition per link could
    // match no row.
    std::map<String, String> owners;
    for (auto& table : Tables) {
        if (!OraTableFlagged(table, OraDescribeTable) || table.DBLink.empty() || !table.Schema.empty()) continue;
        // The cache key ignores case, so two tables on "remote" and "REMOTE" cost one query. An
        // empty answer is cached too, which keeps a failed lookup from being repeated.
        const String link = AnsiUpperCase(table.DBLink);
        auto known = owners.find(link);
        if (known == owners.end()) {
            const String sql = u"SELECT username, db_link FROM all_db_links WHERE owner IN (" +
                               OraQuotedLiteral(schema) + u", 'PUBLIC') " + u" AND db_link = " +
                               OraQuotedLiteral(table.DBLink) + u" ORDER BY decode(owner, 'PUBLIC', 1, 0) ";
            String owner;
            for (const auto& row : OraCatalogueRows(Aux, sql))
                if (AnsiSameText(row[1], table.DBLink)) {
                    owner = row[0];
                    break;
                }
            known = owners.emplace(link, owner).first;
        }
        table.Schema = known->second;
    }
    for (auto& table : Tables) {
        if (!OraTableFlagged(table, OraDescribeTable) || table.DBLink.empty()) continue;
        // CURRENT_USER marks a link that connects as whoever is using it, so it is not a schema
        // name and has to be replaced by a real user.
        if (!table.Schema.empty() && !AnsiSameText(table.Schema, u"CURRENT_USER")) continue;
        String user = session ? AnsiUpperCase(session->Username()) : String();
        // A session opened without a stated user name has to ask the server who is logged in. If
        // that query gives no row, the owner stays empty.
        if (user.empty()) {
            const auto rows = OraCatalogueRows(Aux, u"SELECT sys_context('USERENV', 'SESSION_USER') FROM dual");
            if (!rows.empty()) user = rows.front()[0];
        }
        table.Schema = user;
    }
}
