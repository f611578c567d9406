// LOBs of a session through their locators: reading the value where it lives, writing it
// back into its row (under the row's lock and the undo log) and the session's temporaries.
#include "testserver/OraEngine.h"

// Resolves LOB locators to their data and writes new data back. A locator leads either to a
// temporary in the session's own map or to a column of a table row, and reading and writing both
// branch on that first. Writing to a table row needs its lock taken beforehand, by DML or
// LockForUpdate, and leaves an undo entry; a temporary is replaced in place, outside the undo log.
OraValue OraServerSession::LoadLob(const OraValue& value) {
    if (!IsLobType(value.Type()) || value.LobLoaded()) return value;
    const OraLobRef& where = value.LobRef();
    if (where.IsTemporary()) return TemporaryLob(where, value.Type());
    const TableInfo* table = engine_.FindTableById(where.objectId);
    // The column number is signed, so it is tested for being negative before the cast that would
    // make it huge.
    if (!table || where.column < 0 || size_t(where.column) >= table->def.columns.size() ||
        table->def.columns[size_t(where.column)].type != value.Type())
        RaiseOra(kOraNonexistentLob);
    const std::vector<OraValue> row = LoadRowForLob(*table, where.rowid);
    const OraValue& stored = row[size_t(where.column)];
    if (stored.IsNull()) RaiseOra(kOraNonexistentLob);
    return stored;
}

const OraValue& OraServerSession::TemporaryLob(const OraLobRef& where, OraType kind) const {
    auto it = temporaryLobs_.find(where.temporary);
    if (!where.IsTemporary() || where.session != id_ || it == temporaryLobs_.end()) RaiseOra(kOraNonexistentLob);
    // Only binary against character is told apart; the character kinds may stand in for one
    // another.
    if ((it->second.Type() == OraType::Blob) != (kind == OraType::Blob)) RaiseOra(kOraInvalidLobLocator);
    return it->second;
}

void OraServerSession::WriteLob(const OraLobRef& where, OraType kind, std::string data) {
    if (where.IsTemporary()) {
        auto it = temporaryLobs_.find(where.temporary);
        if (where.session != id_ || it == temporaryLobs_.end()) RaiseOra(kOraNonexistentLob);
        // Keeps the type the temporary was created with, not the kind passed in.
        it->second = OraValue::Lob(it->second.Type(), std::move(data), where);
        return;
    }
    const TableInfo* table = engine_.FindTableById(where.objectId);
    if (!table || where.column < 0 || size_t(where.column) >= table->def.columns.size()) RaiseOra(kOraNonexistentLob);
    if (!locks_.count({table->objectId, where.rowid})) RaiseOra(kOraLobRowNotLocked);
    std::vector<OraValue> before = LoadRowForLob(*table, where.rowid);
    if (before[size_t(where.column)].IsNull()) RaiseOra(kOraNonexistentLob);
    std::vector<OraValue> after = before;
    after[size_t(where.column)] = OraValue::Lob(kind, std::move(data));
    after = engine_.ConvertRow(*table, after, true);
    engine_.UpdateRow(*table, where.rowid, after);
    Record({UndoEntry::Updated, table->schema, table->def.name, where.rowid, std::move(before)});
}

std::vector<OraValue> OraServerSession::LoadRowForLob(const TableInfo& table, Int64 rowid) {
    try {
        return engine_.ReadRow(table, rowid);
    } catch (const EOraServerError& e) {
        // A row that is gone raises an invalid rowid, which a LOB caller should see as a LOB that
        // no longer exists.
        if (e.Code() == kOraInvalidRowid) RaiseOra(kOraNonexistentLob);
        throw;
    }
}

OraValue OraServerSession::CreateTemporaryLob(OraType kind, std::string data) {
    if (!IsLobType(kind)) RaiseOra(kOraInvalidLobLocator);
    OraLobRef where;
    where.temporary = ++lastTemporaryLob_;
    where.session = id_;
    OraValue lob = OraValue::Lob(kind, std::move(data), where);
    temporaryLobs_[where.temporary] = lob;
    return lob;
}

void OraServerSession::FreeTemporaryLob(const OraLobRef& where) {
    // The erase comes last in the chain, so it runs only for this session's own temporaries;
    // freeing one twice erases nothing and raises.
    if (!where.IsTemporary() || where.session != id_ || !temporaryLobs_.erase(where.temporary))
        RaiseOra(kOraNonexistentLob);
}
