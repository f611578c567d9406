// A data grid scrolling an Oracle query whose server goes away in the middle of the rows: the
// user sees the lost connection's error, and the grid stays usable once the session is back.
#include "OraApplicationErrors.h"
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "grid/DBGridEh.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

namespace {

constexpr int GridTableRows = 60;

class OraGridLostConnectionTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"SCROLLED", {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}}});
        OraTableWriter w(*engine, "SCOTT", "SCROLLED");
        for (int n = 1; n <= GridTableRows; ++n)
            w.Append({OraValue::Integer(n), OraValue::String("row " + std::to_string(n))});
    }
    static void TearDownTestSuite() {
        engine->DropTable("SCOTT", "SCROLLED");
        OraQueryTest::TearDownTestSuite();
    }
    void SetUp() override {
        OraQueryTest::SetUp();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 600, 400);
        source = new TDataSource(form);
        grid = new TDBGridEh(form);
        grid->SetBounds(0, 0, 500, 300);
        grid->SetParent(form);
        form->Show();
        Pump();
    }
    void TearDown() override {
        // The window system is not reset: the session layer's utility window, which later
        // tests' worker completions go through, lives on.
        form->Free();
        UseSystemClock();
        OraQueryTest::TearDown();
    }
    void Pump() { Application->ProcessMessages(); }
    void Down() {
        InjectKeyStroke(VK_DOWN);
        Pump();
    }

    TForm* form = nullptr;
    TDataSource* source = nullptr;
    TDBGridEh* grid = nullptr;
    // The errors shown to the user.
    TApplicationErrors shown;
};

TEST_F(OraGridLostConnectionTest, ScrollingPastTheLostConnectionShowsItsErrorAndTheGridGoesOn) {
    TOraQuery* q = Query(u"SELECT ID, NAME FROM SCROLLED ORDER BY ID");
    q->SetFetchRows(10);
    OraFaults faults;
    faults.closeAfterRows = 35;
    listener->SetFaults(faults);
    source->SetDataSet(q);
    q->Open();
    grid->SetDataSource(source);
    grid->SetFocus();
    Pump();
    // Every row arrow moves one row down until the fetch of rows 31 to 40 fails; a few more
    // than the rows there are end the walk should the error never come.
    for (int k = 0; k < GridTableRows && shown.codes.empty(); ++k) Down();
    ASSERT_EQ(shown.codes.size(), 1u) << "the lost connection's error never reached the user";
    EXPECT_TRUE(EOraError(shown.codes.front(), u"").IsFatalError()) << shown.codes.front();
    EXPECT_FALSE(q->Active());
    // The closed query leaves the grid empty and alive: more keys and a repaint do nothing
    // harmful and show no further error.
    Down();
    grid->Repaint();
    Pump();
    EXPECT_EQ(shown.codes.size(), 1u);
    // With the session back the grid scrolls the whole query.
    listener->SetFaults({});
    session->Connect();
    q->Open();
    grid->SetFocus();
    Pump();
    for (int k = 1; k < GridTableRows; ++k) Down();
    EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), GridTableRows);
    EXPECT_EQ(shown.codes.size(), 1u);
}

}  // namespace
