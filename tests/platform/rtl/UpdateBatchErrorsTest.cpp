// A string list tells its listeners when a batch of changes ends; a listener that raises there
// must reach the caller of the batch, with the list out of its update and the batch's changes
// all made. The same holds for the library calls that fill a caller's list in one batch.

#include "TestFiles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/StringList.h"
#include "tests/support/RaisingStringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Refused {};

// The plainest list: every batch runs through TStrings' own steps (a stored list does some of
// them its own way). It tells the end of a batch as a stored list does.
class TPlainStrings : public TStrings {
public:
    Integer Count() const override { return static_cast<Integer>(items_.size()); }
    String Get(Integer Index) const override { return items_.at(static_cast<std::size_t>(Index)); }
    void Insert(Integer Index, const String& S) override { items_.insert(items_.begin() + Index, S); }
    void Delete(Integer Index) override { items_.erase(items_.begin() + Index); }
    void Clear() override { items_.clear(); }

    std::function<void()> OnBatchEnd;

protected:
    void SetUpdateState(bool Updating) override {
        if (!Updating && OnBatchEnd) OnBatchEnd();
    }

private:
    std::vector<String> items_;
};

String Joined(const TStrings& list) {
    String out;
    for (Integer i = 0; i < list.Count(); ++i) out += (i ? u"|" : u"") + list.Get(i);
    return out;
}

// A list of one kind whose end-of-batch listener raises while armed and counts its calls.
struct ListUnderTest {
    std::unique_ptr<TStrings> list;
    bool refuse = false;
    int told = 0;

    explicit ListUnderTest(bool plain) {
        auto tell = [this] {
            ++told;
            if (refuse) throw Refused{};
        };
        if (plain) {
            auto* p = new TPlainStrings;
            p->OnBatchEnd = tell;
            list.reset(p);
        } else {
            auto* s = new TStringList;
            s->SetOnChange([tell](TObject*) { tell(); });
            list.reset(s);
        }
    }
};

TEST(StringListBatchErrors, AListenerThatRaisesAtTheEndOfABatchReachesTheCallerAndTheListGoesOn) {
    TStringList source;
    source.SetCommaText(u"x,y");
    struct Op {
        const char* name;
        std::function<void(TStrings&)> run;
        const char16_t* after;
    };
    const Op ops[] = {
        {"Put", [](TStrings& l) { l.SetStrings(1, u"B"); }, u"a|B|c"},
        {"AddStrings list", [&](TStrings& l) { l.AddStrings(&source); }, u"a|b|c|x|y"},
        {"AddStrings vector", [](TStrings& l) { l.AddStrings(std::vector<String>{u"x", u"y"}); }, u"a|b|c|x|y"},
        {"Assign", [&](TStrings& l) { l.Assign(&source); }, u"x|y"},
        {"Exchange", [](TStrings& l) { l.Exchange(0, 2); }, u"c|b|a"},
        {"Move", [](TStrings& l) { l.Move(0, 2); }, u"b|c|a"},
        {"SetText", [](TStrings& l) { l.SetText(u"p\r\nq"); }, u"p|q"},
        {"SetCommaText", [](TStrings& l) { l.SetCommaText(u"p,\"q r\""); }, u"p|q r"},
        {"SetDelimitedText", [](TStrings& l) { l.SetDelimitedText(u"p,q"); }, u"p|q"},
    };
    for (bool plain : {true, false}) {
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(op.name) + (plain ? " (plain list)" : " (stored list)"));
            ListUnderTest t(plain);
            t.list->SetCommaText(u"a,b,c");
            t.refuse = true;
            EXPECT_THROW(op.run(*t.list), Refused);
            EXPECT_EQ(t.list->UpdateCount(), 0);
            EXPECT_EQ(Joined(*t.list), op.after);  // the batch's changes are all made
            t.refuse = false;
            t.told = 0;
            t.list->AddStrings(std::vector<String>{u"z"});  // the next batch is told again
            EXPECT_EQ(t.told, 1);
        }
    }
}

TEST(StringListBatchErrors, AListenerThatRefusesTheStartOfABatchLeavesTheListOutOfIt) {
    TStringList list;
    int changes = 0;
    list.SetOnChanging([](TObject*) { throw Refused{}; });
    list.SetOnChange([&](TObject*) { ++changes; });
    EXPECT_THROW(list.SetCommaText(u"a,b"), Refused);
    EXPECT_EQ(list.UpdateCount(), 0);
    EXPECT_EQ(list.Count(), 0);
    list.SetOnChanging(nullptr);
    list.Add(u"z");
    EXPECT_EQ(changes, 1);
}

class ListFillerErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshTestFolder("qv_fill_");
        SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString((dir / "user.reg").string()));
    }
    void TearDown() override {
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(ListFillerErrorsTest, AListFilledInOneBatchTellsItsListenerOnceAndItsErrorReachesTheCaller) {
    TMemIniFile mem(Utf8ToString((dir / "settings.ini").string()));
    mem.WriteString(u"Options", u"Size", u"10");
    TRegIniFile reg(u"Software\\Fill");
    reg.WriteString(u"Options", u"Size", u"10");
    struct Op {
        const char* name;
        std::function<void(TStrings*)> run;
        const char16_t* after;
    };
    const Op ops[] = {
        {"TMemIniFile::GetStrings", [&](TStrings* l) { mem.GetStrings(l); }, u"[Options]|Size=10|"},
        {"TMemIniFile::ReadSection", [&](TStrings* l) { mem.ReadSection(u"Options", l); }, u"Size"},
        {"TMemIniFile::ReadSections", [&](TStrings* l) { mem.ReadSections(l); }, u"Options"},
        {"TMemIniFile::ReadSectionValues", [&](TStrings* l) { mem.ReadSectionValues(u"Options", l); }, u"Size=10"},
        {"TRegIniFile::ReadSection", [&](TStrings* l) { reg.ReadSection(u"Options", l); }, u"Size"},
        {"TRegIniFile::ReadSections", [&](TStrings* l) { reg.ReadSections(l); }, u"Options"},
        {"TRegIniFile::ReadSectionValues", [&](TStrings* l) { reg.ReadSectionValues(u"Options", l); }, u"Size=10"},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        TRaisingStringList list([] { throw Refused{}; });
        EXPECT_THROW(op.run(&list), Refused);
        EXPECT_EQ(list.Told, 1);
        EXPECT_EQ(list.UpdateCount(), 0);
        EXPECT_EQ(Joined(list), op.after);
        list.Refuse = false;
        list.Add(u"z");
        EXPECT_EQ(list.Told, 2);
    }
}

}  // namespace
