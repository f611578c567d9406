// Dataset component: the provider interface of the host framework.
#include "dataaccess/core/MemUtils.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// --- provider support -------------------------------------------------------------------------------

Integer TCustomDADataSet::ProviderExecuteStatement(const String& ASQL, TParams* AParams, TDataSet** ResultSet) {
    // The statement arrives with positional markers, which are rewritten to numbered parameters:
    // "a = ? and b = ?" becomes "a = :1 and b = :2".
    std::unique_ptr<TSQLParser> parser(Macros()->ParserClass()->Create<TSQLParser>());
    parser->SetText(ASQL);
    parser->SetOmitBlank(false);
    parser->SetOmitComment(false);
    parser->SetQuotedString(true);
    parser->ToBegin();
    String text;
    std::size_t from = 0;
    Integer number = 0;
    while (parser->ToLexem(u"?")) {
        // Text between markers is copied from ASQL by position, so only the marker itself changes.
        const auto at = static_cast<std::size_t>(parser->LexemPos());
        text.append(ASQL, from, at - from);
        text += u":" + IntToStr(++number);
        from = std::min(static_cast<std::size_t>(parser->CurrPos()), ASQL.size());
    }
    if (from < ASQL.size()) text.append(ASQL, from, String::npos);

    // A dataset of this same class runs the statement, on this dataset's connection and update
    // transaction. The smart pointer frees it if Execute throws or the caller wants no result set.
    std::unique_ptr<TCustomDADataSet> statement(ClassType()->Create<TCustomDADataSet>(nullptr));
    statement->SetConnection(UsedConnection());
    statement->SetTransaction(UsedUpdateTransaction());
    statement->SetDebug(FDebug);
    statement->SQL()->SetText(text);
    // Parameters pair up by position, and the shorter list ends the loop. A null AParams binds
    // nothing.
    for (Integer i = 0; AParams && i < AParams->Count() && i < statement->Params()->Count(); ++i) {
        TParam* source = AParams->Items(i);
        TDAParam* target = statement->Params()->Items(i);
        target->Assign(source);
        // Assign may bring the source's name along, so the number is set again to match the marker
        // in the text.
        target->SetName(IntToStr(i + 1));
        if (target->ParamType() == ptUnknown) target->SetParamType(ptInput);
    }
    statement->Execute();
    const Integer rows = statement->RowsAffected();
    // From here the caller owns the dataset. The row count is read before, since release leaves
    // statement empty.
    if (ResultSet) *ResultSet = statement.release();
    return rows;
}

bool TCustomDADataSet::ProviderInTransaction() {
    TDATransaction* transaction = UsedUpdateTransaction();
    return transaction && transaction->Active();
}

// Starts a transaction only if dataset and connection both commit automatically; otherwise
// transactions are left to the application. ProviderEndTransaction applies the same test.
void TCustomDADataSet::ProviderStartTransaction() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection || !FAutoCommit || !connection->AutoCommit()) return;
    if (TDATransaction* transaction = UsedUpdateTransaction()) transaction->StartTransaction();
}

void TCustomDADataSet::ProviderEndTransaction(bool Commit) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection || !FAutoCommit || !connection->AutoCommit()) return;
    TDATransaction* transaction = UsedUpdateTransaction();
    if (!transaction || !transaction->Active()) return;
    if (Commit)
        transaction->Commit();
    else
        transaction->Rollback();
}

// A null or empty list leaves the present parameters as they are.
void TCustomDADataSet::ProviderSetParams(TParams* AParams) {
    if (AParams && AParams->Count() > 0) Params()->Assign(AParams);
}

void TCustomDADataSet::ProviderSetCommandText(const String& CommandText) {
    if (!CommandText.empty()) SQL()->SetText(CommandText);
}

// Reopening runs the query again with the current text and parameters; a closed dataset stays
// closed.
void TCustomDADataSet::ProviderReset() {
    TMemDataSet::ProviderReset();
    if (!Active()) return;
    Close();
    Open();
}
