// A row inserted with cached updates and applied is the server's until the commit: a later edit
// or delete of it in the dataset has to reach the server with the next apply, whether the
// dataset commits each apply itself or the user holds the transaction. A second session reads
// what the server holds once all is committed.
#include "OraQuerySupport.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class OraCachedInsertChangesTest : public OraQueryTest {
protected:
    // NOTES: 1/10 and 2/20, committed.
    static void FillNotes() {
        DropNotes();
        engine->CreateTable("SCOTT", TableDef{"NOTES",
                                              {{"ID", OraType::Number, 6, 0}, {"QTY", OraType::Number, 10, 0}},
                                              {{"NOTES_PK", 'P', {"ID"}}}});
        OraTableWriter writer(*engine, "SCOTT", "NOTES");
        for (Integer id = 1; id <= 2; ++id) writer.Append({OraValue::Integer(id), OraValue::Integer(10 * id)});
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        DropNotes();
    }
    static void DropNotes() {
        try {
            engine->DropTable("SCOTT", "NOTES");
        } catch (const std::exception&) {
            // The first run finds none.
        }
    }
    // The rows as "ID/QTY", read by the fixture's own session.
    std::vector<String> OtherReads() {
        return QueryTexts(session->OCIConnection(), u"SELECT ID || '/' || QTY FROM NOTES ORDER BY ID");
    }
    static std::vector<String> Shown(TOraQuery* q) {
        std::vector<String> rows;
        for (q->First(); !q->Eof(); q->Next())
            rows.push_back(q->FieldByName(u"ID")->AsString() + u"/" + q->FieldByName(u"QTY")->AsString());
        return rows;
    }
};

TEST_F(OraCachedInsertChangesTest, AChangeOfAnAppliedInsertReachesTheServer) {
    enum class Then { Delete, Edit, DeleteReverted, EditReverted };
    const struct {
        const char* Name;
        Then Step;
        bool UserTransaction;
        std::vector<String> Server;
    } cases[] = {
        {"deleted, the dataset committing", Then::Delete, false, {u"1/10", u"2/20"}},
        {"deleted, in the user's transaction", Then::Delete, true, {u"1/10", u"2/20"}},
        {"edited, the dataset committing", Then::Edit, false, {u"1/10", u"2/20", u"3/33"}},
        {"edited, in the user's transaction", Then::Edit, true, {u"1/10", u"2/20", u"3/33"}},
        // A revert takes the dataset back to what the apply left, which the server holds.
        {"deleted and reverted", Then::DeleteReverted, false, {u"1/10", u"2/20", u"3/30"}},
        {"edited and reverted, in the user's transaction", Then::EditReverted, true, {u"1/10", u"2/20", u"3/30"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FillNotes();
        TOraSession* user = ConnectedSession();
        if (c.UserTransaction) user->StartTransaction();
        TOraQuery* q = Query(u"SELECT ID, QTY FROM NOTES ORDER BY ID", user);
        q->SetCachedUpdates(true);
        q->Open();
        q->Append();
        q->FieldByName(u"ID")->SetAsInteger(3);
        q->FieldByName(u"QTY")->SetAsInteger(30);
        q->Post();
        q->ApplyUpdates();
        ASSERT_TRUE(q->Locate(u"ID", Variant(3), TLocateOptions{}));
        if (c.Step == Then::Delete || c.Step == Then::DeleteReverted) {
            q->Delete();
        } else {
            q->Edit();
            q->FieldByName(u"QTY")->SetAsInteger(33);
            q->Post();
        }
        EXPECT_TRUE(q->UpdatesPending()) << "the change is not kept for the server";
        if (c.Step == Then::DeleteReverted || c.Step == Then::EditReverted) {
            // A deleted record shows only when asked for.
            q->SetUpdateRecordTypes(TUpdateRecordTypes{rtModified, rtInserted, rtDeleted, rtUnmodified});
            ASSERT_TRUE(q->Locate(u"ID", Variant(3), TLocateOptions{}));
            q->RevertRecord();
            EXPECT_FALSE(q->UpdatesPending());
        }
        q->ApplyUpdates();
        q->CommitUpdates();
        if (c.UserTransaction) user->Commit();
        EXPECT_FALSE(q->UpdatesPending());
        EXPECT_EQ(OtherReads(), c.Server);
        q->Close();
        q->SetUpdateRecordTypes(TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified});
        q->Open();
        EXPECT_EQ(Shown(q), c.Server);
        q->Close();
    }
}

}  // namespace
