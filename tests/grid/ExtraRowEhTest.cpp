// The special row's cell texts, notifications and defaults, and the variant comparison its
// key lookup uses.

#include "grid/DataSetRoutinesEh.h"
#include "grid/ExtraRowEh.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Cell texts are split into parts through a string list and compared with a table, as are pairs of
// variants. The row tests then change a special row's properties and count its notifications: one
// per real change, one per update block, and none lost after a handler has thrown. The last tests
// give the row an owner and check when its colour and font come from that owner and when they are
// its own.
std::vector<String> Split(const String& text) {
    TStringList list;
    SplitCellsText(&list, text);
    std::vector<String> parts;
    for (Integer i = 0; i < list.Count(); ++i) parts.push_back(list.Strings(i));
    return parts;
}

TEST(SplitCellsTextTest, Table) {
    struct Case {
        String text;
        std::vector<String> parts;
    };
    // A quote counts only as the very first character of a part; there it protects semicolons, and
    // a doubled quote inside stands for one. An empty part between two semicolons is kept, but a
    // semicolon at the end opens no further part, so "a;" gives one. Line breaks before a
    // semicolon are dropped, and a null character ends the text: the three characters x, null, y
    // give only x.
    const Case cases[] = {
        {u"a;\"b;c\";d", {u"a", u"b;c", u"d"}},
        {u"a; b", {u"a", u" b"}},                       // spaces after a semicolon belong to the next part
        {u"a; \"x\";y", {u"a", u" \"x\"", u"y"}},       // a blank first: no quoted string
        {u"  \t lead;trail  ", {u"lead", u"trail  "}},  // leading blanks skipped, trailing kept
        {u"\"say \"\"hi\"\"\";z", {u"say \"hi\"", u"z"}},
        {u"a\r\n;b", {u"a", u"b"}},
        {u"a;;b", {u"a", u"", u"b"}},
        {u"a;", {u"a"}},
        {u"\"open", {u"open"}},  // an unterminated quote ends with the text
        {u"", {}},
        {String(u"x\0y", 3), {u"x"}},
    };
    for (const Case& c : cases) EXPECT_TRUE(Split(c.text) == c.parts) << StringToUtf8(c.text);
}

// A change handler that refuses the first change it hears after being armed; the step's
// own changes are told once, as its update ends.
TEST(SplitCellsTextTest, AListHandlerRaisingAsTheUpdateEndsReachesTheCallerAndTheListTellsLaterChanges) {
    TStringList list;
    bool armed = true;
    int told = 0;
    list.SetOnChange([&](TObject*) {
        ++told;
        // The call is counted before the handler can throw, so the refused notification is
        // included in told.
        if (!armed) return;
        armed = false;
        throw Exception(u"refused by the application");
    });
    EXPECT_THROW(SplitCellsText(&list, u"a;b"), Exception);
    EXPECT_EQ(told, 1);
    // The update must be closed even though the handler threw. A count left above zero would keep
    // the list silent, and the Add below would go untold.
    EXPECT_EQ(list.UpdateCount(), 0);
    EXPECT_EQ(list.Count(), 2);
    list.Add(u"c");
    EXPECT_EQ(told, 2);
}

TEST(VariantsEqualEhTest, Table) {
    struct Case {
        Variant a, b;
        bool equal;
    };
    // An unassigned variant and Null are different values here, each equal only to its own kind.
    // Numbers compare by value across types, so 3 equals 3.0, while an array never equals a plain
    // value, even its only element.
    const Case cases[] = {
        {Variant(), Null(), false},
        {Null(), Null(), true},
        {Variant(), Variant(), true},
        {VarArrayOf({1}), VarArrayOf({1}), true},
        {VarArrayOf({1, u"x"}), VarArrayOf({1, u"y"}), false},
        {VarArrayOf({1}), VarArrayOf({1, 2}), false},  // other bounds
        {VarArrayOf({1}), Variant(1), false},
        {Variant(3), Variant(3.0), true},
        {Variant(u"abc"), Variant(u"abc"), true},
        {Variant(u"abc"), Variant(4), false},  // cannot be compared: not equal
    };
    for (const Case& c : cases) EXPECT_EQ(VariantsEqualEh(c.a, c.b), c.equal) << StringToUtf8(VarToStr(c.a)) << " / " << StringToUtf8(VarToStr(c.b));
}

TEST(ExtraRowTest, NotifiesOnChangesOnlyAndOnceAfterAnUpdate) {
    TSpecRowEh row(nullptr);
    int notified = 0;
    row.SetOnChanged([&](TObject*) { ++notified; });
    EXPECT_EQ(row.ShortCut(), 32814);
    EXPECT_TRUE(row.ShowIfNotInKeyList());
    EXPECT_FALSE(row.Visible());
    EXPECT_TRUE(VarIsNull(row.Value()));
    row.SetCellsText(u"(ninguno);-");
    // The same text again is no change, so the count stays at 1.
    row.SetCellsText(u"(ninguno);-");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(row.CellText(0), u"(ninguno)");
    EXPECT_EQ(row.CellText(1), u"-");
    // Indexes past the last part and below zero give an empty text rather than an exception.
    EXPECT_EQ(row.CellText(2), u"");
    EXPECT_EQ(row.CellText(-1), u"");

    // The three changes inside the block are held back and told as one when it ends, which takes
    // the count from 1 to 2.
    row.BeginUpdate();
    row.SetVisible(true);
    row.SetValue(0);
    row.SetShortCut(0);
    EXPECT_EQ(notified, 1);
    row.EndUpdate();
    EXPECT_EQ(notified, 2);

    EXPECT_TRUE(row.LocateKey(0));
    EXPECT_FALSE(row.LocateKey(Null()));
    // A hidden row matches no key, not even its own value.
    row.SetVisible(false);
    EXPECT_FALSE(row.LocateKey(0));
}

TEST(ExtraRowTest, AHandlerRaisingAsAnAssignEndsReachesTheCallerAndTheRowTellsLaterChanges) {
    TSpecRowEh source(nullptr);
    source.SetCellsText(u"(todos);*");
    source.SetVisible(true);
    TSpecRowEh row(nullptr);
    bool armed = true;
    int told = 0;
    row.SetOnChanged([&](TObject*) {
        ++told;
        if (!armed) return;
        armed = false;
        throw Exception(u"refused by the application");
    });
    EXPECT_THROW(row.Assign(&source), Exception);
    // Assign changes both the texts and the visibility, yet tells it once, so it works as a single
    // update. The exception comes after the values are in place.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(row.UpdateCount(), 0);
    EXPECT_EQ(row.CellText(0), u"(todos)");
    EXPECT_TRUE(row.Visible());
    row.SetVisible(false);
    EXPECT_EQ(told, 2);
}

TEST(ExtraRowTest, FollowsItsOwnersFontAndColourUntilAssigned) {
    // The rows live in the inner block so that they are gone before the panel they follow is
    // freed.
    auto* owner = new TPanel(nullptr);  // a custom control: its colour is the default
    {
        TSpecRowEh row(owner);
        // The owner changes after the row was made, so a colour copied at construction would fail
        // here.
        owner->SetColor(clYellow);
        owner->Font()->SetName(u"Arial");
        EXPECT_EQ(row.Color(), clYellow);
        EXPECT_EQ(row.Font()->Name(), u"Arial");
        EXPECT_FALSE(row.FontAssigned());
        owner->Font()->SetSize(14);
        EXPECT_EQ(row.Font()->Size(), 14);  // a later change of the owner's font is followed

        int notified = 0;
        row.SetOnChanged([&](TObject*) { ++notified; });
        // Changing the row's font directly makes it the row's own: it is reported once, and the
        // owner's later size 20 no longer reaches it.
        row.Font()->SetSize(9);
        EXPECT_TRUE(row.FontAssigned());
        EXPECT_EQ(notified, 1);
        owner->Font()->SetSize(20);
        EXPECT_EQ(row.Font()->Size(), 9);
        row.SetColor(clRed);
        owner->SetColor(clBlue);
        EXPECT_EQ(row.Color(), clRed);

        TSpecRowEh copy(owner);
        row.SetCellsText(u"a;b");
        row.SetValue(u"k");
        // The copy has the same owner, now blue with size 20, but must take the source's own red
        // and size 9.
        copy.Assign(&row);
        EXPECT_EQ(copy.CellText(1), u"b");
        EXPECT_EQ(copy.Color(), clRed);
        EXPECT_EQ(copy.Font()->Size(), 9);
        EXPECT_EQ(VarToStr(copy.Value()), u"k");
    }
    owner->Free();
    ResetWindowSystem();
}

}  // namespace

namespace {
TEST(ExtraRowTest, AnOwnerThatIsNoControlLeavesTheRowsOwnColourAndFont) {
    TStringList owner;
    TSpecRowEh row(&owner);
    EXPECT_EQ(row.Color(), clWindow);
    // With no control to take a font from, the default is the row's own font object, so the two
    // pointers are equal.
    EXPECT_EQ(row.DefaultFont(), row.Font());
    EXPECT_FALSE(row.FontAssigned());
}
}  // namespace
