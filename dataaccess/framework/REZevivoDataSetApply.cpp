// Dataset component: cached updates applied through the dataset or the connection, and the
// default values of a new record.
#include "dataaccess/core/MemUtils.h"
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <exception>

// --- cached updates ---------------------------------------------------------------------------------

void TCustomDADataSet::ApplyUpdates(TUpdateRecKinds UpdateRecKinds) {
    // A connection loss met while records are posted inside the apply is kept back and raised only
    // once the whole apply has returned. If this runs within a Post, Cancel or Delete of the same
    // dataset, that outer step does the telling.
    EndRecordTellingLoss([&] { ApplyUpdatesInTransaction(UpdateRecKinds); });
}

// Applies the cache under one commit where the connection supports several transactions and an
// update transaction is set. Otherwise FAutoCommit keeps its value during the apply and nothing is
// committed here.
void TCustomDADataSet::ApplyUpdatesInTransaction(TUpdateRecKinds UpdateRecKinds) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) DatabaseError(u"Connection is not defined", this);
    TDATransaction* transaction = UsedUpdateTransaction();
    const bool multiple = TREZevivoUtils::IsMultipleTransactionsSupported(connection);
    // With FAutoCommit on and multiple false, the flag stays on during the apply, so failover is
    // refused even if CanFailover() answers true. With either condition the other way round,
    // CanFailover() decides alone.
    const bool allow = connection->CanFailover() && (!FAutoCommit || multiple);
    RunFailoverOperation([&] { connection->BeginFailoverOperation(clApply, allow); },
                         [&] { connection->EndFailoverOperation(); }, RepeatOnCause(clApply),
                         [&] { connection->RestoreTransactionsAfterReconnect(); },
                         [&] {
                             // These locals belong to one pass: the body may run again after a
                             // reconnect, and each pass must look afresh at whether the
                             // transaction is active.
                             bool started = false;
                             const bool oldAutoCommit = FAutoCommit;
                             if (multiple && transaction) {
                                 started = !transaction->Active();
                                 if (started) transaction->StartTransaction();
                                 // Off while the records are applied, so that they wait for the
                                 // single commit below instead of being committed one by one.
                                 FAutoCommit = false;
                             }
                             {
                                 // The inner scope must close before FAutoCommit is tested below.
                                 // That test needs the restored value; with a wider scope it would
                                 // read the false set above and never commit.
                                 auto restore = Finally([&] { FAutoCommit = oldAutoCommit; });
                                 TMemDataSet::ApplyUpdates(UpdateRecKinds);
                             }
                             if (multiple && transaction && FAutoCommit) {
                                 // A transaction started in this pass is ended. One that was
                                 // already active belongs to the caller, so its work is stored but
                                 // the transaction stays open.
                                 if (started)
                                     transaction->Commit();
                                 else
                                     TREZevivoUtils::CommitRetaining(transaction);
                             }
                         });
}

// Applies several datasets as one unit: check owners, collect the distinct transactions, start
// them, apply every dataset, commit, and only then settle the caches. An error on the way rolls
// back what is still active and hands the updates back to the caches.
void TCustomDAConnection::ApplyUpdates(const std::vector<TCustomDADataSet*>& DataSets) {
    // The whole list is checked before anything is started, and before closed datasets are
    // filtered out, so even a closed dataset of another connection stops the call.
    for (TCustomDADataSet* dataSet : DataSets)
        if (dataSet->UsedConnection() != this)
            DatabaseError(Format(u"Cannot update, %s is not owned by %s", {dataSet->Name(), Name()}));
    std::vector<TDATransaction*> transactions;
    std::vector<TCustomDADataSet*> dataSets;
    for (TCustomDADataSet* dataSet : DataSets) {
        if (!dataSet->Active() || !dataSet->CachedUpdates()) continue;
        TDATransaction* transaction = dataSet->UsedUpdateTransaction();
        if (!transaction) DatabaseError(u"Transaction not assigned", dataSet);
        // Datasets may share a transaction, which must be started and ended once. With A and B on
        // T1 and C on T2, transactions holds T1, T2 while dataSets holds A, B, C.
        if (std::find(transactions.begin(), transactions.end(), transaction) == transactions.end())
            transactions.push_back(transaction);
        dataSets.push_back(dataSet);
    }
    const bool multiple = IsMultipleTransactionsSupported();
    std::vector<bool> startedHere;
    // The lost connection a commit's logoff met: the updates are stored and committed, so the
    // apply finishes (the caches are settled) before it is told.
    std::exception_ptr lostAtEnd;
    RunFailoverOperation([&] { BeginFailoverOperation(clConnectionApply, CanFailover()); },
                         [&] { EndFailoverOperation(); }, RepeatOnAnyCause,
                         [&] { RestoreTransactionsAfterReconnect(); },
                         [&] {
                             // Only the first pass records who started what. On a repeat a
                             // transaction may already be active because the reconnect restored
                             // it, and asking again would take it for the caller's own.
                             const bool firstPass = startedHere.empty();
                             // A loss noted by a pass that is then repeated must not be told after
                             // the repeat went through.
                             lostAtEnd = nullptr;
                             for (std::size_t i = 0; i < transactions.size(); ++i) {
                                 const bool start = !transactions[i]->Active();
                                 if (firstPass) startedHere.push_back(start);
                                 if (start) transactions[i]->StartTransaction();
                             }
                             // Tells whether transaction i is really ended or only retained. With
                             // multiple true, T1 active beforehand and T2 started here, T1 gets
                             // CommitRetaining or RollbackRetaining and T2 a full commit or
                             // rollback. Without multiple transactions each one is ended.
                             auto ends = [&](std::size_t i) { return !multiple || startedHere[i]; };
                             try {
                                 for (TCustomDADataSet* dataSet : dataSets) {
                                     const bool oldAutoCommit = dataSet->AutoCommit();
                                     // The dataset's own apply takes this false as its old value
                                     // and restores it, so its commit step is skipped and the
                                     // commit is left to the loop below.
                                     dataSet->SetAutoCommit(false);
                                     auto restore = Finally([&] { dataSet->SetAutoCommit(oldAutoCommit); });
                                     dataSet->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
                                 }
                                 // With the connection's AutoCommit off the transactions stay open
                                 // for the caller to end, yet the caches are still settled at the
                                 // end of this method.
                                 if (AutoCommit()) {
                                     for (std::size_t i = 0; i < transactions.size(); ++i) {
                                         if (!ends(i)) {
                                             transactions[i]->CommitRetaining();
                                             continue;
                                         }
                                         std::exception_ptr released =
                                             transactions[i]->EndTransactionAnsweringRelease(taCommit);
                                         // The first loss is kept and the loop goes on, so the
                                         // remaining transactions still get their commit.
                                         if (released && !lostAtEnd) lostAtEnd = released;
                                     }
                                 }
                             } catch (EFailOver&) {
                                 // Left to RunFailoverOperation, which decides on a repeat; the
                                 // rollback and the restoring of the caches below are for real
                                 // failures.
                                 throw;
                             } catch (...) {
                                 for (std::size_t i = 0; i < transactions.size(); ++i) {
                                     if (!transactions[i]->Active()) continue;
                                     // Each rollback has its own guard, so that one failing does
                                     // not keep the others from being rolled back.
                                     try {
                                         if (ends(i))
                                             transactions[i]->Rollback();
                                         else
                                             transactions[i]->RollbackRetaining();
                                     } catch (...) {
                                         // The failure that stopped the apply is the one reported.
                                     }
                                 }
                                 // What the datasets applied before the failure was rolled back
                                 // with it: their caches must apply it again on the next call.
                                 for (TCustomDADataSet* dataSet : dataSets) {
                                     try {
                                         dataSet->RestoreUpdates();
                                     } catch (...) {
                                         // As above.
                                     }
                                 }
                                 // The inner handlers have finished by now, so this rethrows the
                                 // error that stopped the apply, not one from a rollback or a
                                 // restore.
                                 throw;
                             }
                         });
    // Reached only when all datasets were applied and the commits raised nothing; settling earlier
    // would lose updates that a later failure has to restore.
    for (TCustomDADataSet* dataSet : dataSets) dataSet->CommitUpdates();
    if (lostAtEnd) std::rethrow_exception(lostAtEnd);
}

// Takes in the connection's datasets that are TCustomDADataSet and passes over other classes; the
// overload then drops those that are closed or not caching updates.
void TCustomDAConnection::ApplyUpdates() {
    std::vector<TCustomDADataSet*> dataSets;
    for (Integer i = 0; i < DataSetCount(); ++i)
        if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(DataSets(i))) dataSets.push_back(dataSet);
    ApplyUpdates(dataSets);
}

// --- default values of a new record -------------------------------------------------------------

namespace {

// A default expression that is one literal inside any number of balanced parentheses: a
// number, a quoted string, or true/false. Literal is its text (a string without quotes).
bool ParseDefaultLiteral(TSQLParser& Parser, const String& Expression, String& Literal, bool& IsNumber) {
    // Counts the opening parentheses, takes one literal, then demands as many closing ones and the
    // end of the text. "((0))" gives depth 2 and literal "0"; "(1) + 2" fails at the plus sign,
    // and "((5)" for want of a second closing parenthesis.
    Parser.SetText(Expression);
    Parser.ToBegin();
    Integer depth = 0;
    String lexem;
    Integer code = Parser.GetNext(lexem);
    while (code != lcEnd && lexem == u"(") {
        ++depth;
        code = Parser.GetNext(lexem);
    }
    if (code == lcNumber) {
        IsNumber = true;
    } else if (code == lcString || AnsiSameText(lexem, u"true") || AnsiSameText(lexem, u"false")) {
        IsNumber = false;
    } else {
        return false;
    }
    // Set before the closing parentheses are checked, so Literal and IsNumber count only when the
    // result is true.
    Literal = lexem;
    for (; depth > 0; --depth) {
        if (Parser.GetNext(lexem) == lcEnd || lexem != u")") return false;
    }
    return Parser.GetNext(lexem) == lcEnd;
}

// Picks the fields whose default is read as a number even when written as a quoted string, so that
// its decimal point is localised too.
bool IsNumericField(TField* Field) {
    switch (Field->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftLargeint:
        case ftAutoInc:
        case ftLongWord:
        case ftShortint:
        case ftByte:
        case ftExtended:
        case ftSingle: return true;
        default: return false;
    }
}

// Fields[i] takes the value of column i + 1 of the open query's first row, if it has one.
void SetFromFirstRow(TCRRecordSet* Query, const std::vector<TField*>& Fields) {
    void* buf = nullptr;
    Query->AllocRecBuf(buf);
    // Frees the buffer on each way out, including the early return for an empty result, which
    // leaves the fields untouched.
    auto freeBuf = Finally([&] { Query->FreeRecBuf(buf); });
    Query->SetToBegin();
    Query->GetNextRecord(buf);
    if (Query->Eof()) return;
    for (std::size_t i = 0; i < Fields.size() && static_cast<Integer>(i) < Query->Fields().Count(); ++i) {
        Variant value;
        Query->GetFieldAsVariant(static_cast<Word>(i + 1), buf, value);
        Fields[i]->SetValue(value);
    }
}

}  // namespace

// Tries the cheapest source first for each field: a literal is set directly, then the service may
// compute the value locally, and what remains goes to the server in a single query.
void TCustomDADataSet::ApplyDefaultExpressions() {
    std::unique_ptr<TSQLParser> parser(Macros()->ParserClass()->Create<TSQLParser>());
    parser->SetOmitBlank(true);
    parser->SetOmitComment(true);
    parser->SetQuotedString(false);
    // Default expressions are SQL text, where the decimal separator is a point whatever the
    // client's locale.
    parser->SetDecSeparator(u".");
    std::vector<TField*> serverFields;
    String expressions;
    for (Integer i = 0; i < FieldCount(); ++i) {
        TField* field = Fields()->Fields(i);
        const String expression = field->DefaultExpression();
        if (Trim(expression).empty()) continue;
        String literal;
        bool isNumber = false;
        if (ParseDefaultLiteral(*parser, expression, literal, isNumber)) {
            if (isNumber || IsNumericField(field)) {
                const std::size_t dot = literal.find(u'.');
                // The value is assigned as text, so it must carry the client's separator: with a
                // comma locale "1.5" becomes "1,5". A quoted '1.5' for a text field keeps its
                // point.
                if (dot != String::npos) literal.replace(dot, 1, 1, FormatSettings().DecimalSeparator);
            }
            if (field->DataType() == ftLargeint)
                field->SetAsString(literal);
            else
                field->SetValue(Variant(literal));
            continue;
        }
        if (DADataSetService()->ComputeDefaultLocally(field, expression)) continue;
        // The select list and serverFields grow together, which is what lets column 1 of the
        // answer go to serverFields[0], column 2 to serverFields[1], and so on.
        if (!expressions.empty()) expressions += u", ";
        expressions += expression;
        serverFields.push_back(field);
    }
    if (serverFields.empty()) return;
    // One query for all expressions the client cannot evaluate.
    BeginConnection(true);
    // The connection is given back even if the query fails, and after the query object, local to
    // the first step, has been closed and freed.
    ThenClosing(
        [&] {
            std::unique_ptr<TCRRecordSet, TFreeDeleter> query(CreateIRecordSet());
            TDATransaction* transaction = UsedTransaction();
            query->SetConnection(TREZevivoUtils::GetIConnection(UsedConnection()));
            query->SetTransaction(transaction ? transaction->ITransaction() : nullptr);
            // Only the first row is ever read.
            query->SetProp(prFetchRows, 1);
            const String sql = DADataSetService()->SelectValuesSQL(expressions);
            query->SetSQL(sql);
            Integer messageID = 0;
            if (CanTrace())
                TCustomDASQLMonitor::SQLExecute(TREZevivoUtils::SQLMonitorClass(UsedConnection()), this, sql, nullptr,
                                                u"Select default values", messageID, true);
            // Opened outside the inner ThenClosing, so Close is called only for a query that did
            // open.
            query->Open();
            ThenClosing(
                [&] {
                    SetFromFirstRow(query.get(), serverFields);
                    if (CanTrace())
                        TCustomDASQLMonitor::SQLExecute(TREZevivoUtils::SQLMonitorClass(UsedConnection()), this,
                                                        sql, nullptr, u"Select default values", messageID, false);
                },
                [&] { query->Close(); });
        },
        [this] { EndConnection(); });
}

