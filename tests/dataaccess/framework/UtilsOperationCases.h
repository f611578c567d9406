/*
 * Builds a table of named checks as a template over a driver's set of components, so that
 * different drivers run the same assertions against their own classes. A row pairs a label with a
 * callback, which calls the access class and mostly compares its answer with what the component
 * itself reports. The callbacks change what they are given: they disconnect, open, swap
 * transactions and replace SQL text. A row therefore counts on newly built components, and the
 * caller has to construct a set for each row instead of passing one along the table.
 */
#pragma once
// The rows of the access class's operations table that hold for every driver. A driver's test
// runs them over its own components, C, which give:
//   Connection, DataSet, Command, Transaction: connected connection, a dataset over Table
//     whose key is Key and whose other columns include DataField, holding RowCount rows,
//     a stand-alone command and a transaction of their own;
//   static TClass RecordSetClass(), CommandClass(), ParamsClass(): the driver's classes;
//   static constexpr TLockMode OtherLockMode: a lock mode the dataset does not start with.
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

template <class C>
struct TUtilsCaseOf {
    // Held as a bare pointer, so the text must outlive the row; the string literals used below do.
    const char* Operations;
    // Takes the components by non-const reference because the checks alter them. A failed ASSERT
    // inside returns from the callback only, so a caller looping over the table still reaches the
    // later rows.
    std::function<void(C&)> Check;
};

// The rows are returned by value, so a caller can append its own. The callbacks capture nothing
// and work only on the C they are passed; a driver whose C lacks a member or constant used here
// fails to compile.
template <class C>
std::vector<TUtilsCaseOf<C>> SharedUtilsCases() {
    using U = TREZevivoUtils;
    return {
        // Connection.
        {"GetCommand, GetSQLs", [](C& c) {
             EXPECT_EQ(U::GetCommand(c.Connection), c.Connection->InternalCommand());
             // Rules out that the comparison above passed merely because both sides were null.
             ASSERT_NE(U::GetCommand(c.Connection), nullptr);
             const auto& commands = U::GetSQLs(c.Connection);
             EXPECT_NE(std::find(commands.begin(), commands.end(), c.Command), commands.end());
         }},
        // Dataset.
        {"UsedConnection, CheckConnection, CheckIRecordSet (dataset)", [](C& c) {
             EXPECT_EQ(U::UsedConnection(c.DataSet), c.Connection);
             // The connection arrives open, so it is closed first; otherwise the check for
             // Connected below would pass even if CheckConnection did nothing.
             c.Connection->Disconnect();
             U::CheckConnection(c.DataSet);
             EXPECT_TRUE(c.Connection->Connected());
             // The dataset is not opened in this row, so the record set found afterwards does not
             // depend on an Open.
             U::CheckIRecordSet(c.DataSet);
             ASSERT_NE(c.DataSet->IRecordSet(), nullptr);
             EXPECT_TRUE(c.DataSet->IRecordSet()->InheritsFrom(C::RecordSetClass()));
         }},
        {"UsedTransaction, GetTransaction, SetTransaction, GetFTransaction (dataset)", [](C& c) {
             EXPECT_EQ(U::UsedTransaction(c.DataSet), c.Connection->UsedTransaction());
             EXPECT_EQ(U::GetTransaction(c.DataSet), c.Connection->UsedTransaction());
             // Reads only what was assigned to the dataset itself: null here, although the two
             // calls above already answer with the connection's transaction. After SetTransaction
             // it gives the assigned one.
             EXPECT_EQ(U::GetFTransaction(c.DataSet), nullptr);
             U::SetTransaction(c.DataSet, c.Transaction);
             EXPECT_EQ(c.DataSet->Transaction(), c.Transaction);
             EXPECT_EQ(U::GetFTransaction(c.DataSet), c.Transaction);
         }},
        {"GetTablesInfo, GetSQLInfo, GetIRecordSet, GetICommand (dataset)", [](C& c) {
             c.DataSet->Open();
             EXPECT_EQ(c.DataSet->RecordCount(), C::RowCount);
             // The null check comes before the comparison, since two null pointers would also be
             // equal.
             ASSERT_NE(U::GetTablesInfo(c.DataSet), nullptr);
             EXPECT_EQ(U::GetTablesInfo(c.DataSet), c.DataSet->IRecordSet()->TablesInfo());
             EXPECT_NE(U::GetSQLInfo(c.DataSet), nullptr);
             EXPECT_EQ(U::GetSQLInfo(c.DataSet), c.DataSet->ICommand()->SQLInfo());
             EXPECT_EQ(U::GetIRecordSet(c.DataSet), c.DataSet->IRecordSet());
             ASSERT_NE(U::GetICommand(c.DataSet), nullptr);
             EXPECT_TRUE(U::GetICommand(c.DataSet)->InheritsFrom(C::CommandClass()));
         }},
        {"GetUpdatingTable, SetUpdatingTable, GetKeyFields, SetKeyFields", [](C& c) {
             U::SetUpdatingTable(c.DataSet, C::Table);
             // The setter is checked through the component and then the getter through the same
             // value, so a getter and setter that agree only with each other would not pass.
             EXPECT_EQ(c.DataSet->UpdatingTable(), C::Table);
             EXPECT_EQ(U::GetUpdatingTable(c.DataSet), C::Table);
             U::SetKeyFields(c.DataSet, C::Key);
             EXPECT_EQ(c.DataSet->KeyFields(), C::Key);
             EXPECT_EQ(U::GetKeyFields(c.DataSet), C::Key);
         }},
        {"GetFetchAll, SetFetchAll, GetLockMode, SetLockMode, GetCursor", [](C& c) {
             U::SetFetchAll(c.DataSet, true);
             EXPECT_TRUE(c.DataSet->FetchAll());
             EXPECT_TRUE(U::GetFetchAll(c.DataSet));
             U::SetLockMode(c.DataSet, C::OtherLockMode);
             EXPECT_EQ(c.DataSet->LockMode(), C::OtherLockMode);
             EXPECT_EQ(U::GetLockMode(c.DataSet), C::OtherLockMode);
             // Only the agreement of the two calls is checked, on a dataset this row has not
             // opened; no particular cursor is expected.
             EXPECT_EQ(U::GetCursor(c.DataSet), c.DataSet->GetCursor());
         }},
        {"QuickOpen, Restore", [](C& c) {
             // Both settings are given values that QuickOpen replaces, 10 rows against 1 and debug
             // on against off, so that the change and its undoing can both be seen.
             c.DataSet->SetFetchRows(10);
             c.DataSet->SetDebug(true);
             TQuickOpenInfo info;
             U::QuickOpen(c.DataSet, info);
             EXPECT_TRUE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->FetchRows(), 1);
             EXPECT_FALSE(c.DataSet->Debug());
             EXPECT_NE(c.DataSet->FindField(C::DataField), nullptr);
             // The info record carries the earlier state to Restore: OldActive is false, so the
             // dataset is closed again, and OldFetchRows is 10, so the fetch size goes from 1 back
             // to 10.
             EXPECT_FALSE(info.OldActive);
             EXPECT_EQ(info.OldFetchRows, 10);
             U::Restore(c.DataSet, info);
             EXPECT_FALSE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->FetchRows(), 10);
             EXPECT_TRUE(c.DataSet->Debug());
         }},
        {"GetUpdatingTableIdx, GetIdentityField, GetKeyAndDataFields", [](C& c) {
             // Set before opening, so that the split into key and data fields further down has
             // C::Key as its single key.
             c.DataSet->SetKeyFields(C::Key);
             c.DataSet->Open();
             EXPECT_EQ(U::GetUpdatingTableIdx(c.DataSet), c.DataSet->DADataSetService()->UpdatingTableInfoIdx());
             // The comparison above shows only that the call forwards; this one pins the answer to
             // the first table, the only one in the query.
             EXPECT_EQ(U::GetUpdatingTableIdx(c.DataSet), 0);
             EXPECT_EQ(U::GetIdentityField(c.DataSet), c.DataSet->DADataSetService()->GetIdentityField());
             TKeyAndDataFields fields;
             U::GetKeyAndDataFields(c.DataSet, fields, false);
             ASSERT_EQ(fields.KeyFieldDescs.size(), 1u);
             EXPECT_EQ(fields.KeyFieldDescs[0]->Name(), C::Key);
             std::vector<String> data;
             for (auto* desc : fields.DataFieldDescs) data.push_back(desc->Name());
             // Searched for instead of comparing the whole list, because a driver's table may have
             // more data columns.
             EXPECT_NE(std::find(data.begin(), data.end(), String(C::DataField)), data.end());
         }},
        // Command.
        {"UsedConnection, CheckConnection, GetICommand (command)", [](C& c) {
             EXPECT_EQ(U::UsedConnection(c.Command), c.Connection);
             c.Connection->Disconnect();
             U::CheckConnection(c.Command);
             EXPECT_TRUE(c.Connection->Connected());
             ASSERT_NE(U::GetICommand(c.Command), nullptr);
             EXPECT_EQ(U::GetICommand(c.Command), c.Command->ICommand());
             EXPECT_TRUE(U::GetICommand(c.Command)->InheritsFrom(C::CommandClass()));
         }},
        {"GetAutoCommit, SetAutoCommit (command, dataset)", [](C& c) {
             U::SetAutoCommit(c.Command, true);
             EXPECT_TRUE(c.Command->AutoCommit());
             EXPECT_TRUE(U::GetAutoCommit(c.Command));
             // The dataset gets the opposite value from the command, so both true and false pass
             // through the overloads.
             U::SetAutoCommit(c.DataSet, false);
             EXPECT_FALSE(c.DataSet->AutoCommit());
             EXPECT_FALSE(U::GetAutoCommit(c.DataSet));
         }},
        {"UsedTransaction, GetTransaction, SetTransaction, GetFTransaction (command)", [](C& c) {
             EXPECT_EQ(U::UsedTransaction(c.Command), c.Connection->UsedTransaction());
             EXPECT_EQ(U::GetTransaction(c.Command), c.Connection->UsedTransaction());
             U::SetTransaction(c.Command, c.Transaction);
             EXPECT_EQ(c.Command->Transaction(), c.Transaction);
             EXPECT_EQ(U::GetFTransaction(c.Command), c.Transaction);
         }},
        {"Disconnect", [](C& c) {
             c.Command->Prepare();
             ASSERT_TRUE(c.Command->Prepared());
             // For a command this undoes the preparation only; the connection it uses stays open,
             // as the last check shows.
             U::Disconnect(c.Command);
             EXPECT_FALSE(c.Command->Prepared());
             EXPECT_TRUE(c.Connection->Connected());
         }},
        {"CreateParamsObject", [](C& c) {
             // The caller owns the returned list. It must not be the command's own list, which the
             // unique_ptr would then delete under the command; the last check of the row guards
             // this.
             std::unique_ptr<TDAParams> params(U::CreateParamsObject(c.Command));
             ASSERT_NE(params, nullptr);
             EXPECT_TRUE(params->InheritsFrom(C::ParamsClass()));
             EXPECT_EQ(params->Count(), 0);
             EXPECT_NE(params.get(), c.Command->Params()) << "a new list";
         }},
        {"ParseSQL", [](C& c) {
             U::CheckConnection(c.Command);  // the driver command parses
             std::unique_ptr<TDAParams> params(U::CreateParamsObject(c.Command));
             String result;
             // The names are collected in the order they occur and without the colon, so :A, :B
             // gives items A and B in the list passed in. The rewritten text in result is not
             // examined.
             U::ParseSQL(c.Command, String(u"SELECT :A, :B FROM ") + C::Table, result, u"", params.get());
             ASSERT_EQ(params->Count(), 2);
             EXPECT_EQ(params->Items(0)->Name(), u"A");
             EXPECT_EQ(params->Items(1)->Name(), u"B");
         }},
        // Command or dataset.
        {"SetSQL", [](C& c) {
             // Opened first, because whether the dataset stays active is what tells an ignored
             // assignment from a real one.
             c.DataSet->Open();
             TStringList same;
             // A separate list with equal text, so the comparison has to be by content and not by
             // object.
             same.SetText(c.DataSet->SQL()->Text());
             U::SetSQL(c.DataSet, &same);
             EXPECT_TRUE(c.DataSet->Active()) << "the same text changes nothing";
             TStringList other;
             // With key ID and table T this gives SELECT ID FROM T, which differs from the
             // dataset's text and so closes it.
             other.SetText(String(u"SELECT ") + C::Key + u" FROM " + C::Table);
             U::SetSQL(c.DataSet, &other);
             EXPECT_FALSE(c.DataSet->Active());
             EXPECT_EQ(U::GetSQL(c.DataSet)->Text(), other.Text());
             U::SetSQL(c.Command, &other);
             EXPECT_EQ(c.Command->SQL()->Text(), other.Text());
         }},
        {"Open, GetLockDebug, SetLockDebug", [](C& c) {
             U::SetLockDebug(c.DataSet, true);
             EXPECT_TRUE(U::GetLockDebug(c.DataSet));
             U::SetLockDebug(c.Command, true);
             EXPECT_TRUE(U::GetLockDebug(c.Command));
             U::Open(c.DataSet);
             EXPECT_TRUE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->RecordCount(), C::RowCount);
         }},
    };
}
