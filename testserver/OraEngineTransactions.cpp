// A session's transaction: the undo log, savepoints, row locks and the sequences' CURRVAL.
#include "testserver/OraEngine.h"

#include <algorithm>
#include <iterator>

void OraServerSession::Record(UndoEntry entry) {
    undo_.push_back(std::move(entry));
    inTransaction_ = true;
}

// Plays the log backwards down to mark. A table dropped meanwhile has nothing to restore.
void OraServerSession::UndoTo(size_t mark) {
    while (undo_.size() > mark) {
        UndoEntry e = std::move(undo_.back());
        undo_.pop_back();
        const TableInfo* table = engine_.FindTable(e.schema, e.table);
        if (!table) continue;
        switch (e.kind) {
            case UndoEntry::Inserted: engine_.DeleteRow(*table, e.rowid); break;
            case UndoEntry::Updated: engine_.UpdateRow(*table, e.rowid, e.before); break;
            case UndoEntry::Deleted: engine_.InsertRow(*table, e.before, e.rowid); break;
        }
    }
}

void OraServerSession::EndTransaction() {
    engine_.ReleaseLocks(id_, locks_);
    locks_.clear();
    undo_.clear();
    savepoints_.clear();
    inTransaction_ = false;
    transactionId_.clear();
}

void OraServerSession::Commit() { EndTransaction(); }

void OraServerSession::Rollback() {
    UndoTo(0);
    EndTransaction();
}

void OraServerSession::Savepoint(const std::string& name) {
    // A name used again moves the savepoint.
    std::erase_if(savepoints_, [&](const SavepointMark& s) { return s.name == name; });
    savepoints_.push_back({name, undo_.size(), locks_});
    inTransaction_ = true;
}

void OraServerSession::RollbackToSavepoint(const std::string& name) {
    auto it = std::find_if(savepoints_.rbegin(), savepoints_.rend(), [&](const SavepointMark& s) { return s.name == name; });
    if (it == savepoints_.rend()) RaiseOra(kOraSavepointNeverEstablished, "savepoint '" + name + "' never established");
    UndoTo(it->undo);
    // The row locks taken since the savepoint are let go, as the server does; the older ones
    // stay until the transaction ends.
    std::set<std::pair<Cardinal, Int64>> taken;
    std::set_difference(locks_.begin(), locks_.end(), it->locks.begin(), it->locks.end(),
                        std::inserter(taken, taken.end()));
    engine_.ReleaseLocks(id_, taken);
    locks_ = it->locks;
    // Savepoints set after it are gone; it stays.
    savepoints_.erase(it.base(), savepoints_.end());
}

void OraServerSession::SetTransaction() {
    if (inTransaction_) RaiseOra(kOraSetTransactionNotFirst);
    inTransaction_ = true;
}

std::string OraServerSession::LocalTransactionId(bool create) {
    if (!inTransaction_ && !create) return {};
    inTransaction_ = true;
    if (transactionId_.empty()) transactionId_ = std::to_string(id_) + "." + std::to_string(++transactions_) + ".1";
    return transactionId_;
}

Int64 OraServerSession::NextValue(const std::string& sequence) {
    Int64 value = engine_.NextSequenceValue(sequence);
    currentValues_[sequence] = value;
    return value;
}

Int64 OraServerSession::CurrentValue(const std::string& sequence) const {
    auto it = currentValues_.find(sequence);
    if (it == currentValues_.end()) {
        size_t dot = sequence.find('.');
        RaiseOra(kOraCurrvalNotDefined, "sequence " + sequence.substr(dot + 1) + ".CURRVAL is not yet defined in this session");
    }
    return it->second;
}
