/*
 * Exercises a string list through its public calls: indexing, sorted insertion, name and value
 * pairs, text and delimited forms, attached objects, change events and files. Most tests edit the
 * fixture's list and compare its items, joined by bars, with the expected text. Collation locale
 * and ANSI code page are process-wide state that sorting and file encoding depend on, so the
 * fixture sets the locale before each test and resets both afterwards.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Collation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// An empty list and a list holding one empty item both give an empty string, so tests that care
// also check Count.
String Joined(const TStrings& list) {
    String out;
    for (Integer i = 0; i < list.Count(); ++i) out += (i ? u"|" : u"") + list.Get(i);
    return out;
}

// Sorting expectations rely on Spanish collation, where ñ is a letter between n and o. TearDown
// runs after failed assertions too, so a code page changed by a test does not leak into the next
// one.
class StringListTest : public ::testing::Test {
protected:
    void SetUp() override { SetCollationLocale(u"es-ES"); }
    void TearDown() override {
        SetCollationLocale(u"");
        SetACP(1252);
    }
    TStringList list;
};

TEST_F(StringListTest, IndexErrorsCarryTheIndex) {
    list.Add(u"a");
    // The index field is the number the message must name; for Exchange(0, 7) that is 7, the
    // position out of range, and not 0.
    struct Op { const char* name; std::function<void()> run; Integer index; };
    const Op ops[] = {
        {"Get", [&] { list.Get(1); }, 1},
        {"Get-", [&] { list.Get(-1); }, -1},
        {"Put", [&] { list.SetStrings(5, u"x"); }, 5},
        {"Delete", [&] { list.Delete(1); }, 1},
        {"Insert", [&] { list.Insert(2, u"x"); }, 2},
        {"Objects", [&] { list.SetObjects(3, nullptr); }, 3},
        {"Exchange", [&] { list.Exchange(0, 7); }, 7},
    };
    for (const auto& op : ops) {
        try {
            op.run();
            ADD_FAILURE() << op.name << " did not fail";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), u"List index out of bounds (" + IntToStr(op.index) + u")") << op.name;
        }
    }
    // Every refused call must leave the single item untouched.
    EXPECT_EQ(Joined(list), u"a");
}

TEST_F(StringListTest, SortedListsPlaceItemsAndHandleDuplicates) {
    // Sorting is on before the first Add, so each item is placed in order as it arrives.
    list.SetSorted(true);
    for (auto s : {u"pera", u"Ñu", u"nube", u"oso", u"Árbol", u"banco"}) list.Add(s);
    EXPECT_EQ(Joined(list), u"Árbol|banco|nube|Ñu|oso|pera");  // Spanish order: n < ñ < o

    EXPECT_EQ(list.Add(u"OSO"), 4);  // dupIgnore: the existing index, nothing added
    EXPECT_EQ(list.Count(), 6);
    list.SetDuplicates(dupError);
    try {
        list.Add(u"Pera");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
    }
    list.SetDuplicates(dupAccept);
    list.Add(u"Oso");
    EXPECT_EQ(list.Count(), 7);

    // On a miss, Find returns false and sets index to the place where the text would go: "casa"
    // belongs after "banco" at 1, so it gives 2.
    Integer index = -1;
    EXPECT_TRUE(list.Find(u"BANCO", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(u"casa", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.IndexOf(u"ñu"), 3);
    // Calls that choose a position themselves are refused while the list is sorted, since they
    // could break its order.
    EXPECT_THROW(list.Insert(0, u"x"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, u"x"), EStringListError);
    EXPECT_THROW(list.Move(0, 2), EStringListError);
    EXPECT_EQ(list.Count(), 7);  // a refused move loses nothing
}

TEST_F(StringListTest, CaseSensitivityChangesSearchAndSort) {
    list.AddStrings(std::vector<String>{u"b", u"B", u"a"});
    EXPECT_EQ(list.IndexOf(u"A"), 2);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(u"A"), -1);
    list.SetSorted(true);
    EXPECT_EQ(Joined(list), u"a|b|B");  // lower case first within a letter
    list.SetDuplicates(dupError);
    // With case sensitivity on, "A" is not a duplicate of "a", so even dupError accepts it.
    EXPECT_NO_THROW(list.Add(u"A"));
}

TEST_F(StringListTest, NamesAndValues) {
    // A name ends at the first separator, so "Clave=x=y" has the value "x=y". "Vacio=" has a name
    // and an empty value, unlike the line without a separator, whose name is empty.
    list.SetText(u"Servidor=ora1\r\nClave=x=y\r\nsin separador\r\nVacio=");
    EXPECT_EQ(list.Names(0), u"Servidor");
    EXPECT_EQ(list.Names(2), u"");
    EXPECT_EQ(list.Values(u"clave"), u"x=y");
    EXPECT_EQ(list.ValueFromIndex(2), u"");  // no separator: no value, nothing cut off
    EXPECT_EQ(list.Values(u"nada"), u"");
    EXPECT_EQ(list.IndexOfName(u"VACIO"), 3);

    // An unknown name is appended as a new item. A known one is found ignoring case and its item
    // rewritten with the caller's spelling, while an empty value deletes the item.
    list.SetValues(u"Esquema", u"ERP");
    EXPECT_EQ(list.Get(4), u"Esquema=ERP");
    list.SetValues(u"servidor", u"ora2");
    EXPECT_EQ(list.Get(0), u"servidor=ora2");
    list.SetValues(u"Clave", u"");
    EXPECT_EQ(list.IndexOfName(u"Clave"), -1);
    list.SetValueFromIndex(0, u"ora3");
    EXPECT_EQ(list.Get(0), u"servidor=ora3");

    list.SetNameValueSeparator(u':');
    list.Add(u"a:b");
    EXPECT_EQ(list.Values(u"A"), u"b");
}

TEST_F(StringListTest, TextJoinsWithCrLfAndSplitsEveryBreak) {
    // CR, LF and CRLF each count as one break, so the doubled CRLF yields one empty item. Text
    // ends every item with CRLF, including the last, and a final break adds no item when read
    // back.
    list.SetText(u"a\rb\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(Joined(list), u"a|b|c|d||e");
    EXPECT_EQ(list.Text(), u"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    list.SetText(u"x\r\n");
    EXPECT_EQ(list.Count(), 1);
    list.SetText(u"");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), u"");
}

TEST_F(StringListTest, CommaTextQuotesWhatNeedsIt) {
    list.AddStrings(std::vector<String>{u"plain", u"two words", u"say \"hi\"", u"a,b", u""});
    // Blanks, commas and quotes force quoting, and inner quotes are doubled. The empty last item
    // appears as nothing after the final comma.
    EXPECT_EQ(list.CommaText(), u"plain,\"two words\",\"say \"\"hi\"\"\",\"a,b\",");
    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(Joined(back), Joined(list));

    // The count tells no items from one empty item, which join to the same text. Views with
    // explicit lengths are needed because a plain literal would stop at the embedded zero.
    struct Case { std::u16string_view text, items; Integer count; };
    const Case cases[] = {
        {u"a b,c", u"a|b|c", 3},  // blanks separate items outside quotes
        {u"  a ,  b  ", u"a|b", 2},
        {u"a,,b", u"a||b", 3},
        {u"a,", u"a|", 2},
        {u"\"x,y\" z", u"x,y|z", 2},
        {u"\"open", u"open", 1},
        {u"", u"", 0},
        {u"\"\"", u"", 1},
        {std::u16string_view(u"a,b\0c,d", 7), u"a|b", 2},  // an unquoted zero ends the text
        {std::u16string_view(u"\0", 1), u"", 0},
        {std::u16string_view(u"\"x\0y\",z", 7), std::u16string_view(u"x\0y|z", 5), 2},
    };
    for (const auto& c : cases) {
        back.SetCommaText(String(c.text));
        EXPECT_EQ(back.Count(), c.count) << StringToUtf8(c.text);
        EXPECT_EQ(Joined(back), c.items) << StringToUtf8(c.text);
    }
    // Written bare, a single empty item would read back as no items.
    back.SetCommaText(u"\"\"");
    EXPECT_EQ(back.CommaText(), u"\"\"");  // one empty item stays visible
}

TEST_F(StringListTest, DelimitedTextWithStrictDelimiter) {
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    // Without the strict setting a blank separates items as well as the semicolon, so "a b"
    // becomes two items while the quoted "c;d" stays whole.
    list.SetDelimitedText(u"a b;'c;d';e");
    EXPECT_EQ(Joined(list), u"a|b|c;d|e");
    list.SetStrictDelimiter(true);
    list.SetDelimitedText(u" a b ;c");
    EXPECT_EQ(Joined(list), u" a b |c");
    EXPECT_EQ(list.DelimitedText(), u" a b ;c");  // blanks need no quotes when strict
    list.SetStrictDelimiter(false);
    EXPECT_EQ(list.DelimitedText(), u"' a b ';c");
    // CommaText keeps its own rules whatever the delimited settings are.
    EXPECT_EQ(list.CommaText(), u"\" a b \",c");
    EXPECT_EQ(list.Delimiter(), u';');
}

TEST_F(StringListTest, ObjectsFollowTheirItems) {
    // These objects live on the stack, so the list must not own them.
    TObject a, b;
    list.AddObject(u"x", &a);
    list.AddObject(u"y", &b);
    list.Add(u"z");
    EXPECT_EQ(list.IndexOfObject(&b), 1);
    list.Exchange(0, 1);
    EXPECT_EQ(list.Objects(0), &b);
    // The exchange left y, x, z; taking y out and placing it at 2 gives x, z, y, with its object
    // still attached.
    list.Move(0, 2);
    EXPECT_EQ(Joined(list), u"x|z|y");
    EXPECT_EQ(list.Objects(2), &b);
    list.SetSorted(true);
    EXPECT_EQ(list.Objects(list.IndexOf(u"x")), &a);
    // Searching for null finds "z", the item added without an object, now last in sorted order.
    EXPECT_EQ(list.IndexOfObject(nullptr), 2);
}

TEST_F(StringListTest, OwningListFreesItsObjects) {
    // Counts live instances through a reference to the caller's counter, so each free shows as a
    // drop.
    struct Tracked : TObject {
        explicit Tracked(int& n) : count(n) { ++count; }
        ~Tracked() override { --count; }
        int& count;
    };
    int alive = 0;
    {
        TStringList owning(true);
        for (int i = 0; i < 3; ++i) owning.AddObject(u"o", new Tracked(alive));
        owning.Move(0, 2);  // moving must not free
        EXPECT_EQ(alive, 3);
        // Delete frees one object; the other two go when the list leaves the scope.
        owning.Delete(0);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST_F(StringListTest, CustomSortIsStableAndAssignCopiesSettings) {
    list.AddStrings(std::vector<String>{u"bb", u"a", u"cc", u"d", u"ee"});
    // The comparator receives indexes, not strings, and compares lengths. Equal lengths return 0
    // and must keep their order, so bb, cc and ee stay in sequence.
    list.CustomSort([](TStringList* l, Integer x, Integer y) {
        return static_cast<Integer>(l->Get(x).size()) - static_cast<Integer>(l->Get(y).size());
    });
    EXPECT_EQ(Joined(list), u"a|d|bb|cc|ee");

    list.SetSorted(true);
    list.SetDuplicates(dupError);
    list.SetDelimiter(u';');
    TStringList copy;
    copy.Assign(&list);
    EXPECT_EQ(Joined(copy), Joined(list));
    EXPECT_TRUE(copy.Sorted());
    EXPECT_EQ(copy.Duplicates(), dupError);
    EXPECT_EQ(copy.Delimiter(), u';');
    EXPECT_TRUE(copy.Equals(&list));
    EXPECT_THROW(list.AddStrings(&list), EStringListError);  // its own items are duplicates
    EXPECT_EQ(list.Count(), 5);
}

TEST_F(StringListTest, ChangeEventsAreBatched) {
    int changing = 0, changed = 0;
    list.SetOnChanging([&](TObject*) { ++changing; });
    list.SetOnChange([&](TObject*) { ++changed; });
    list.Add(u"a");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // Updates nest: the inner EndUpdate reports nothing, and the outer one reports both additions
    // as a single change.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(u"b");
    list.Add(u"c");
    list.EndUpdate();
    EXPECT_EQ(changed, 1);
    list.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    list.SetText(u"x\ny");  // one batch
    EXPECT_EQ(changed, 3);
}

TEST_F(StringListTest, FilesAreAnsiUnlessMarked) {
    // The process id keeps test runs in parallel from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("qv_sl_" + std::to_string(getpid()) + ".txt");
    String name = Utf8ToString(path.string());
    auto cleanup = Finally([&] { std::filesystem::remove(path); });
    list.AddStrings(std::vector<String>{u"Año", u"€ 5"});
    list.SaveToFile(name);
    {
        // Reads the raw bytes to prove the encoding: ñ is F1 and € is 80 in the ANSI page. The
        // scope closes the file before it is loaded again.
        TFileStream in(name, fmOpenRead);
        std::string bytes(static_cast<std::size_t>(in.Size()), '\0');
        in.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
        EXPECT_EQ(bytes, "A\xF1o\r\n\x80 5\r\n");
    }
    TStringList back;
    back.LoadFromFile(name);
    EXPECT_EQ(Joined(back), u"Año|€ 5");

    list.SaveToFile(name, CP_UTF8);  // with its mark, read back whatever the ANSI page is
    // Under this Cyrillic page the bytes would decode to other letters, so the text survives only
    // if the mark is honoured.
    SetACP(1251);
    back.LoadFromFile(name);
    EXPECT_EQ(Joined(back), u"Año|€ 5");
    list.SaveToFile(name, CP_UTF16LE);
    back.LoadFromFile(name);
    EXPECT_EQ(Joined(back), u"Año|€ 5");
    EXPECT_THROW(back.LoadFromFile(name + u".missing"), EFOpenError);
}

}  // namespace
