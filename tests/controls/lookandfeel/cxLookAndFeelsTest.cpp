// Look-and-feel settings: values resolved through masters and the root, change notification,
// the painter of the resolved style, streaming, the controller and the refused master cycle.
#include "PainterTestSupport.h"

#include "controls/core/dxThemeManager.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TValues = TcxLookAndFeelValues;

// The letters come out in the fixed order K, N, S whatever order the set was built in, so a log
// entry can be compared as a whole string. Kind plus skin name gives "KS", and an empty set gives
// an empty string.
std::string ValuesText(TValues AValues) {
    std::string text;
    if (AValues.Contains(lfvKind)) text += "K";
    if (AValues.Contains(lfvNativeStyle)) text += "N";
    if (AValues.Contains(lfvSkinName)) text += "S";
    return text;
}

// A look-and-feel that writes down what it is told and what it reports.
class TRecordedLookAndFeel : public TcxLookAndFeel {
public:
    std::vector<std::string>* log;
    std::string name;
    // The base starts without a given master, and AMaster is set only once log and name are ready,
    // because setting it may already reach the override below. The change handler is attached
    // last, so a change caused by taking the master is not logged as "changed". The log is held by
    // pointer and must outlive this object.
    TRecordedLookAndFeel(std::vector<std::string>& ALog, std::string AName, TcxLookAndFeel* AMaster = nullptr)
        : TcxLookAndFeel(nullptr), log(&ALog), name(std::move(AName)) {
        if (AMaster) SetMasterLookAndFeel(AMaster);
        SetOnChanged(
            [this](TcxLookAndFeel*, TValues AValues) { log->push_back(name + " changed " + ValuesText(AValues)); });
    }
    void MasterChanged(TcxLookAndFeel* Sender, TValues AValues) override {
        // Written before the base call, since the base passes the news on to children and reports
        // this object's own change. The log therefore shows "told" on the way down and "changed"
        // on the way back up.
        log->push_back(name + " told " + ValuesText(AValues));
        TcxLookAndFeel::MasterChanged(Sender, AValues);
    }
};

// A listener that is no look-and-feel; it may leave while it is told.
class TLeavingListener : public TInterfacedObject, public IcxLookAndFeelChangeListener {
public:
    std::vector<std::string>& log;
    std::string name;
    // Null means the listener stays. When set, the listener removes itself from that look-and-feel
    // on the first change it hears.
    TcxLookAndFeel* leaveFrom = nullptr;
    TLeavingListener(std::vector<std::string>& ALog, std::string AName) : log(ALog), name(std::move(AName)) {}
    TObject* GetInstance() override { return this; }
    void MasterChanged(TcxLookAndFeel*, TValues AValues) override {
        log.push_back(name + " told " + ValuesText(AValues));
        // This runs while the sender is still walking its listeners, so the list shrinks in the
        // middle of the walk.
        if (leaveFrom) leaveFrom->RemoveChangeListener(this);
    }
    void MasterDestroying(TcxLookAndFeel*) override { log.push_back(name + " master gone"); }
};

// A painter with nothing but a name and the skin style, enough to be registered and then found
// through a skin name. The spelling given here is the one the manager compares when another
// painter wants the same name.
class TSettingsSkinPainter : public TcxCustomLookAndFeelPainter {
public:
    String name;
    explicit TSettingsSkinPainter(String AName) : name(std::move(AName)) {}
    String LookAndFeelName() override { return name; }
    TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsSkin; }
};

// Returns the manager's own instance for the style. The tests compare painters by address, so they
// check that the shared painter is used and not merely one that looks alike.
TcxCustomLookAndFeelPainter* StylePainter(TcxLookAndFeelStyle AStyle) {
    return cxLookAndFeelPaintersManager->GetPainter(AStyle);
}

// Every test starts and ends with the root at its defaults.
class LookAndFeelSettings : public ::testing::Test {
protected:
    // Read again for each test, because gtest builds a new fixture every time. The pointer must
    // not be kept across tests: one test in this program destroys the root and creates another.
    TcxLookAndFeel* root = GetRootLookAndFeel();
    std::vector<std::string> log;
    void SetUp() override {
        ASSERT_NE(root, nullptr);
        root->Reset();
        // A fresh root's first change also carries the skin name; settle that before counting.
        root->Refresh();
    }
    void TearDown() override {
        // The handler goes first, so that a change caused by Reset cannot call a lambda whose
        // captured locals ended with the test body.
        root->SetOnChanged(nullptr);
        root->Reset();
    }
};

}  // namespace

TEST_F(LookAndFeelSettings, ANewLookAndFeelFollowsTheRootsDefaults) {
    EXPECT_TRUE(root->IsRootLookAndFeel());
    EXPECT_EQ(root->MasterLookAndFeel(), nullptr);
    EXPECT_EQ(root->Painter(), StylePainter(lfsUltraFlat)) << "the root resolves its painter at start-up";
    TcxLookAndFeel lookAndFeel(nullptr);
    EXPECT_EQ(lookAndFeel.MasterLookAndFeel(), root);
    EXPECT_EQ(lookAndFeel.Kind(), lfUltraFlat);
    EXPECT_FALSE(lookAndFeel.NativeStyle());
    EXPECT_EQ(lookAndFeel.SkinName(), u"");
    EXPECT_TRUE(lookAndFeel.AssignedValues().Empty());
    EXPECT_EQ(lookAndFeel.ActiveStyle(), lfsUltraFlat);
    ASSERT_NE(lookAndFeel.Painter(), nullptr);
    EXPECT_EQ(lookAndFeel.Painter(), StylePainter(lfsUltraFlat));
}

// A plain TEST and not one of the fixture, since it destroys the root and the fixture's stored
// pointer would be left dangling. It puts a new root in place before it ends, which the other
// tests rely on.
TEST(LookAndFeelRoot, AFreshRootResolvesItsPainterAndItsFirstChangeCarriesTheSkinName) {
    cxLookAndFeelsFinalization();
    EXPECT_EQ(GetRootLookAndFeel(), nullptr);
    {
        // Lives only while there is no root. With neither a master nor an assigned value, the kind
        // falls back to lfUltraFlat and still yields a painter.
        TcxLookAndFeel orphan(nullptr);
        EXPECT_EQ(orphan.MasterLookAndFeel(), nullptr) << "no root to follow";
        EXPECT_EQ(orphan.Kind(), lfUltraFlat);
        EXPECT_EQ(orphan.Painter(), StylePainter(lfsUltraFlat));
    }
    cxLookAndFeelsInitialization();
    TcxLookAndFeel* root = GetRootLookAndFeel();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Painter(), StylePainter(lfsUltraFlat));
    std::vector<std::string> told;
    root->SetOnChanged([&](TcxLookAndFeel*, TValues AValues) { told.push_back(ValuesText(AValues)); });
    root->SetKind(lfFlat);
    root->SetKind(lfStandard);
    // The first SetKind reports "KS" although only the kind was set; the second reports "K". This
    // is why SetUp calls Refresh, as otherwise the first logged change of a test could carry an
    // extra S.
    EXPECT_EQ(told, (std::vector<std::string>{"KS", "K"}));
    // The handler captures the local vector by reference, so it has to be gone before Reset can
    // trigger it and before the vector ends.
    root->SetOnChanged(nullptr);
    root->Reset();
}

TEST_F(LookAndFeelSettings, TheRootsKindReachesEveryUnassignedLookAndFeel) {
    TRecordedLookAndFeel follower(log, "follower");
    TRecordedLookAndFeel own(log, "own");
    own.SetKind(lfFlat);
    TRecordedLookAndFeel grandchild(log, "grandchild", &follower);
    TRecordedLookAndFeel underOwn(log, "underOwn", &own);
    // Drops what the preparation logged, such as the change from own.SetKind, so the next
    // comparison holds only the effects of the root's change.
    log.clear();
    // The news travels depth first. The follower hands it to the grandchild before reporting its
    // own change, and only then is the next child of the root told. There, the assigned lfFlat
    // stops it, so underOwn does not appear in the log at all.
    root->SetKind(lfOffice11);
    EXPECT_EQ(log, (std::vector<std::string>{"follower told K", "grandchild told K", "grandchild changed K",
                                             "follower changed K", "own told K"}))
        << "a child with its own kind is told, reports nothing and tells nobody";
    EXPECT_EQ(follower.Kind(), lfOffice11);
    EXPECT_EQ(grandchild.Kind(), lfOffice11);
    EXPECT_EQ(own.Kind(), lfFlat);
    EXPECT_EQ(underOwn.Kind(), lfFlat);
    EXPECT_EQ(own.Painter(), StylePainter(lfsFlat));
    EXPECT_EQ(follower.ActiveStyle(), lfsOffice11);
    EXPECT_EQ(follower.Painter(), StylePainter(lfsOffice11));
}

TEST_F(LookAndFeelSettings, SettingAValueAssignsItAndReportsOnlyARealChange) {
    TRecordedLookAndFeel lookAndFeel(log, "laf");
    // These three values equal what the root already supplies. Setting them marks them as assigned
    // but changes no resolved value, so no report follows.
    lookAndFeel.SetKind(lfUltraFlat);
    lookAndFeel.SetNativeStyle(false);
    lookAndFeel.SetSkinName(u"");
    EXPECT_EQ(lookAndFeel.AssignedValues(), (TValues{lfvKind, lfvNativeStyle, lfvSkinName}));
    EXPECT_TRUE(log.empty()) << "the resolved values stayed the same";
    // Assigned values no longer follow the root.
    root->SetKind(lfStandard);
    EXPECT_EQ(lookAndFeel.Kind(), lfUltraFlat);
    // Leaves the kind out of the set, so it resolves through the root again and goes from
    // lfUltraFlat to lfStandard.
    lookAndFeel.SetAssignedValues({lfvNativeStyle, lfvSkinName});
    EXPECT_EQ(lookAndFeel.Kind(), lfStandard);
    EXPECT_EQ(log.back(), "laf changed K") << "taking the kind from the master again is a change";
    // Skin names compare with case.
    lookAndFeel.SetSkinName(u"a");
    lookAndFeel.SetSkinName(u"A");
    // The first entry is from root->SetKind: the object was told, but its assigned kind hid the
    // change. The last two come from "a" and "A", which count as different names here even though
    // the painter lookup ignores case.
    EXPECT_EQ(log, (std::vector<std::string>{"laf told K", "laf changed K", "laf changed S", "laf changed S"}));
}

TEST_F(LookAndFeelSettings, UpdatesInsideALockFireOnceWithTheirUnion) {
    TRecordedLookAndFeel lookAndFeel(log, "laf");
    TRecordedLookAndFeel child(log, "child", &lookAndFeel);
    lookAndFeel.BeginUpdate();
    // Locks nest, so two EndUpdate calls are needed. The first only undoes the inner one and must
    // report nothing.
    lookAndFeel.BeginUpdate();
    lookAndFeel.SetKind(lfFlat);
    lookAndFeel.SetSkinName(u"NoSuchSkin");
    lookAndFeel.SetKind(lfStandard);
    EXPECT_EQ(lookAndFeel.Kind(), lfStandard) << "the state follows at once";
    EXPECT_EQ(lookAndFeel.Painter(), StylePainter(lfsStandard));
    lookAndFeel.EndUpdate();
    EXPECT_TRUE(log.empty());
    lookAndFeel.EndUpdate();
    // Three setter calls give one report. The kind went from lfUltraFlat over lfFlat to lfStandard
    // and the skin name from empty to "NoSuchSkin", which joins to "KS". The child reports before
    // its master, as it does without a lock.
    EXPECT_EQ(log, (std::vector<std::string>{"child told KS", "child changed KS", "laf changed KS"}));
    lookAndFeel.EndUpdate();
    EXPECT_EQ(log.size(), 3u) << "an unbalanced end changes nothing";
}

TEST_F(LookAndFeelSettings, SetStyleAssignsNativeStyleAndTheKindThatDrawsLikeIt) {
    struct Case {
        TcxLookAndFeelStyle style;
        bool native;
        TcxLookAndFeelKind kind;
        TValues assigned;
    };
    const Case cases[] = {
        {lfsNative, true, lfOffice11, {lfvNativeStyle}},  // the kind is left alone
        {lfsSkin, false, lfUltraFlat, {lfvNativeStyle, lfvKind}},
        {lfsFlat, false, lfFlat, {lfvNativeStyle, lfvKind}},
        {lfsStandard, false, lfStandard, {lfvNativeStyle, lfvKind}},
        {lfsOffice11, false, lfOffice11, {lfvNativeStyle, lfvKind}},
        {lfsUltraFlat, false, lfUltraFlat, {lfvNativeStyle, lfvKind}},
    };
    // Gives the root a kind other than the default. In the native row, lfOffice11 can then only
    // have come from the root, which shows that SetStyle left the kind unassigned. The skin row
    // ends at lfUltraFlat in spite of the root, because there the kind is assigned.
    root->SetKind(lfOffice11);
    for (const Case& c : cases) {
        // A new object for each row, so the assigned set starts empty and holds only what SetStyle
        // put there.
        TcxLookAndFeel lookAndFeel(nullptr);
        lookAndFeel.SetStyle(c.style);
        EXPECT_EQ(lookAndFeel.NativeStyle(), c.native) << c.style;
        EXPECT_EQ(lookAndFeel.Kind(), c.kind) << c.style;
        EXPECT_EQ(lookAndFeel.AssignedValues(), c.assigned) << c.style;
    }
}

TEST_F(LookAndFeelSettings, NativeStyleWithoutVisualStylesDrawsByTheKind) {
    // The expectations below hold only where visual styles are missing, so the test stops here if
    // the platform offers them.
    ASSERT_FALSE(AreVisualStylesAvailable());
    TcxLookAndFeel lookAndFeel(nullptr);
    lookAndFeel.SetKind(lfFlat);
    lookAndFeel.SetNativeStyle(true);
    // "Standard" is the name of a registered painter. A null SkinPainter therefore shows that
    // native style suppresses the lookup, not that the name was unknown.
    lookAndFeel.SetSkinName(u"Standard");
    EXPECT_EQ(lookAndFeel.SkinPainter(), nullptr) << "native style looks for no skin";
    EXPECT_EQ(lookAndFeel.ActiveStyle(), lfsFlat);
    EXPECT_EQ(lookAndFeel.Painter(), StylePainter(lfsFlat));
    EXPECT_EQ(lookAndFeel.GetAvailablePainter(totButton), StylePainter(lfsFlat));
}

TEST_F(LookAndFeelSettings, ASkinNameSelectsTheRegisteredPainterOfThatNameInAnyCase) {
    // Goes through the built-in style painters as well. Chosen by name, even those give lfsSkin as
    // the active style, and the name wins over the assigned lfOffice11.
    for (Integer i = 0; i < cxLookAndFeelPaintersManager->Count(); ++i) {
        TcxCustomLookAndFeelPainter* painter = cxLookAndFeelPaintersManager->Items(i);
        const String name = painter->LookAndFeelName();
        for (const String& spelt : {name, UpperCase(name), LowerCase(name)}) {
            TcxLookAndFeel lookAndFeel(nullptr);
            lookAndFeel.SetKind(lfOffice11);
            lookAndFeel.SetSkinName(spelt);
            EXPECT_EQ(lookAndFeel.SkinPainter(), painter) << StringToUtf8(spelt);
            EXPECT_EQ(lookAndFeel.ActiveStyle(), lfsSkin) << StringToUtf8(spelt);
            EXPECT_EQ(lookAndFeel.Painter(), painter) << StringToUtf8(spelt);
        }
    }
    TcxLookAndFeel unknown(nullptr);
    unknown.SetKind(lfStandard);
    unknown.SetSkinName(u"NoSuchSkin");
    EXPECT_EQ(unknown.SkinPainter(), nullptr);
    EXPECT_EQ(unknown.ActiveStyle(), lfsStandard);
    EXPECT_EQ(unknown.Painter(), StylePainter(lfsStandard));
    // A skin name on the root reaches its followers; with skins off nobody finds one.
    root->SetSkinName(u"Flat");
    TcxLookAndFeel follower(nullptr);
    EXPECT_EQ(follower.SkinPainter(), StylePainter(lfsFlat));
    TValueScope<bool> skinsOff(SkinsEnabled, false);
    // Makes the follower resolve its painter again now that the flag has changed. "Flat" is still
    // the inherited name, but the painter falls back to the root's kind, lfUltraFlat.
    follower.Refresh();
    EXPECT_EQ(follower.SkinPainter(), nullptr);
    EXPECT_EQ(follower.Painter(), StylePainter(lfsUltraFlat));
}

TEST_F(LookAndFeelSettings, PaintersRegisteredLaterRefreshEveryLookAndFeel) {
    // The name is set before a painter of that name exists. It is kept unresolved, and the later
    // registration is what makes it take effect.
    root->SetSkinName(u"SettingsTestSkin");
    TRecordedLookAndFeel follower(log, "follower");
    EXPECT_EQ(follower.SkinPainter(), nullptr);
    auto* skin = new TSettingsSkinPainter(u"SettingsTestSkin");
    ASSERT_TRUE(cxLookAndFeelPaintersManager->Register(skin));
    EXPECT_EQ(root->Painter(), skin);
    EXPECT_EQ(follower.Painter(), skin);
    EXPECT_EQ(follower.ActiveStyle(), lfsSkin);
    log.clear();
    // Differs from the registered name only in case, so it counts as a duplicate and Register
    // returns false.
    EXPECT_FALSE(cxLookAndFeelPaintersManager->Register(new TSettingsSkinPainter(u"settingstestskin")));
    EXPECT_TRUE(log.empty()) << "a refused registration refreshes nothing";
    // Look-and-feels that assign every value hear nothing from the root, yet draw with the skin.
    TRecordedLookAndFeel ownSkin(log, "ownSkin");
    ownSkin.SetNativeStyle(false);
    ownSkin.SetKind(lfStandard);
    ownSkin.SetSkinName(u"settingsTESTskin");
    TRecordedLookAndFeel underOwnSkin(log, "underOwnSkin", &ownSkin);
    // The kind counts as assigned here without SetKind, so the object's own lfUltraFlat applies
    // and not the master's lfStandard. The skin name stays unassigned and comes from ownSkin. That
    // is why, once the skin is gone, this object falls back to lfUltraFlat and its master to
    // lfStandard.
    underOwnSkin.SetAssignedValues({lfvKind, lfvNativeStyle});
    EXPECT_EQ(ownSkin.Painter(), skin);
    EXPECT_EQ(underOwnSkin.Painter(), skin);
    log.clear();
    ASSERT_TRUE(cxLookAndFeelPaintersManager->Unregister(u"SettingsTestSkin"));
    EXPECT_EQ(ownSkin.SkinPainter(), nullptr);
    EXPECT_EQ(ownSkin.Painter(), StylePainter(lfsStandard));
    EXPECT_EQ(underOwnSkin.Painter(), StylePainter(lfsUltraFlat));
    // None of the three values changed, only the painter behind them. The refresh names all three
    // so that listeners react whichever value they watch. The entry is searched for because others
    // are logged around it.
    EXPECT_NE(std::find(log.begin(), log.end(), "ownSkin changed KNS"), log.end()) << "its controls repaint";
    EXPECT_EQ(follower.SkinPainter(), nullptr);
    EXPECT_EQ(follower.Painter(), StylePainter(lfsUltraFlat)) << "nobody keeps the freed painter";
    EXPECT_EQ(root->Painter(), StylePainter(lfsUltraFlat));
}

TEST_F(LookAndFeelSettings, OnlyAssignedValuesAreStreamedAndAnEmptySkinNameSurvives) {
    struct Case {
        const char* what;
        std::function<void(TcxLookAndFeel&)> assign;
    };
    const Case cases[] = {
        {"nothing", [](TcxLookAndFeel&) {}},
        {"empty skin name", [](TcxLookAndFeel& l) { l.SetSkinName(u""); }},
        {"all",
         [](TcxLookAndFeel& l) {
             // Kind and native style equal what the root supplies. They are stored because they
             // are assigned, not because they differ, and the comparison of AssignedValues below
             // would show it if they were dropped.
             l.SetKind(lfUltraFlat);
             l.SetNativeStyle(false);
             l.SetSkinName(u"Flat");
         }},
        {"kind and empty skin name",
         [](TcxLookAndFeel& l) {
             l.SetKind(lfStandard);
             l.SetSkinName(u"");
         }},
    };
    root->SetSkinName(u"Standard");  // what an unassigned skin name would read back
    for (const Case& c : cases) {
        TcxLookAndFeel source(nullptr);
        c.assign(source);
        TMemoryStream stream;
        {
            // The inner scope ends the writer before the stream is rewound and read.
            TWriter writer(&stream);
            writer.WriteProperties(&source);
        }
        stream.SetPosition(0);
        TcxLookAndFeel target(nullptr);
        {
            TReader reader(&stream);
            while (!reader.EndOfList()) reader.ReadProperty(&target);
            reader.ReadListEnd();
        }
        EXPECT_EQ(target.AssignedValues(), source.AssignedValues()) << c.what;
        EXPECT_EQ(target.Kind(), source.Kind()) << c.what;
        EXPECT_EQ(target.NativeStyle(), source.NativeStyle()) << c.what;
        EXPECT_EQ(target.SkinName(), source.SkinName()) << c.what;
    }
}

TEST_F(LookAndFeelSettings, AssignCopiesValuesAssignmentsAndMaster) {
    TcxLookAndFeel master(nullptr);
    master.SetKind(lfFlat);
    TcxLookAndFeel source(nullptr);
    source.SetMasterLookAndFeel(&master);
    source.SetSkinName(u"Standard");
    TRecordedLookAndFeel target(log, "target");
    target.SetNativeStyle(true);
    log.clear();
    target.Assign(&source);
    EXPECT_EQ(target.MasterLookAndFeel(), &master);
    // The target's own native style is no longer assigned: Assign replaces the assigned set and
    // does not merge the two.
    EXPECT_EQ(target.AssignedValues(), TValues{lfvSkinName});
    EXPECT_EQ(target.Kind(), lfFlat);
    EXPECT_FALSE(target.NativeStyle());
    EXPECT_EQ(target.SkinPainter(), StylePainter(lfsStandard));
    ASSERT_FALSE(log.empty());
    // One report covers all three: the kind goes from lfUltraFlat to the new master's lfFlat,
    // native style from true to false, and the skin name from empty to "Standard".
    EXPECT_EQ(log.back(), "target changed KNS");
    // A source without a master of its own gives the root.
    TcxLookAndFeel plain(nullptr);
    target.Assign(&plain);
    EXPECT_EQ(target.MasterLookAndFeel(), root);
    EXPECT_EQ(target.Kind(), lfUltraFlat);
}

TEST_F(LookAndFeelSettings, AMasterCycleIsRefusedAndValuesStillResolve) {
    TcxLookAndFeel a(nullptr), b(nullptr), c(nullptr);
    b.SetMasterLookAndFeel(&a);
    c.SetMasterLookAndFeel(&b);
    // This and the next two calls would each close a loop, through two links, one link and none.
    // Each is ignored without an error, and a keeps the root as its master.
    a.SetMasterLookAndFeel(&c);  // c follows b, which follows a
    a.SetMasterLookAndFeel(&b);
    a.SetMasterLookAndFeel(&a);
    EXPECT_EQ(a.MasterLookAndFeel(), root);
    root->SetMasterLookAndFeel(&a);
    EXPECT_EQ(root->MasterLookAndFeel(), nullptr) << "the root follows nobody";
    a.SetKind(lfStandard);
    EXPECT_EQ(c.Kind(), lfStandard);
    root->SetKind(lfFlat);
    // The lookup goes from c to b to a and ends there, because a has its own kind. The root's
    // lfFlat is never reached.
    EXPECT_EQ(c.Kind(), lfStandard);
    // Leaving the chain frees the way.
    c.SetMasterLookAndFeel(nullptr);
    // The same call as refused above. With c no longer under b, the chain is b, a, c, root and has
    // no loop. The kind assigned to a still decides for b.
    a.SetMasterLookAndFeel(&c);
    EXPECT_EQ(a.MasterLookAndFeel(), &c);
    EXPECT_EQ(b.Kind(), lfStandard);
}

TEST_F(LookAndFeelSettings, ADestroyedMasterLeavesItsChildrenWithTheRoot) {
    // Held by pointer so that the master can be destroyed in the middle of the test, while its
    // child and the watcher live on.
    auto master = std::make_unique<TRecordedLookAndFeel>(log, "master");
    master->SetKind(lfStandard);
    TRecordedLookAndFeel child(log, "child", master.get());
    TLeavingListener watcher(log, "watcher");
    master->AddChangeListener(&watcher);
    EXPECT_EQ(child.Kind(), lfStandard);
    log.clear();
    master.reset();
    EXPECT_EQ(child.MasterLookAndFeel(), root);
    EXPECT_EQ(child.Kind(), lfUltraFlat);
    // The child moves to the root and reports the change from lfStandard to lfUltraFlat without
    // being told of one. A listener that is no look-and-feel only hears that the master is gone.
    // The order is that in which the two joined.
    EXPECT_EQ(log, (std::vector<std::string>{"child changed K", "watcher master gone"}));
    // The child listens to the root now.
    root->SetKind(lfFlat);
    EXPECT_EQ(child.Kind(), lfFlat);
}

TEST_F(LookAndFeelSettings, AListenerThatLeavesWhileToldDoesNotHideTheNext) {
    // Declared before the master and so destroyed after it. One of them is still listed when the
    // master goes and must be alive to be told.
    TLeavingListener leaving(log, "leaving"), next(log, "next");
    TcxLookAndFeel master(nullptr);
    leaving.leaveFrom = &master;
    master.AddChangeListener(&leaving);
    master.AddChangeListener(&leaving);
    master.AddChangeListener(&next);
    master.AddChangeListener(nullptr);
    TObject notAListener;
    master.AddChangeListener(&notAListener);
    EXPECT_EQ(master.ChangeListenerCount(), 2) << "listed once; others ignored";
    master.SetKind(lfFlat);
    // If the master simply counted through its list, removing entry 0 would move the next listener
    // into that place and the walk would pass it by. Both entries show that this does not happen.
    EXPECT_EQ(log, (std::vector<std::string>{"leaving told K", "next told K"}));
    EXPECT_EQ(master.ChangeListenerCount(), 1);
}

TEST_F(LookAndFeelSettings, AColourChangeIsANativeStyleChange) {
    TRecordedLookAndFeel lookAndFeel(log, "laf");
    lookAndFeel.SetKind(lfFlat);
    {
        // The face colour is not a look-and-feel setting, and this object is not in native style,
        // yet the change reaches it as N. The earlier SetKind has also logged an entry, hence the
        // search.
        TSysColorsScope face({{COLOR_BTNFACE, RGB(0x10, 0x20, 0x30)}});
        EXPECT_NE(std::find(log.begin(), log.end(), "laf changed N"), log.end());
    }
}

// ---- The controller

TEST_F(LookAndFeelSettings, ControllersSetTheRootAndTheLastOneResetsIt) {
    // The reset at the end depends on the number of live controllers, so one left over from
    // another test would spoil the result.
    ASSERT_EQ(cxLookAndFeelControllerCount(), 0);
    TRecordedLookAndFeel follower(log, "follower");
    auto first = std::make_unique<TcxLookAndFeelController>(nullptr);
    auto second = std::make_unique<TcxLookAndFeelController>(nullptr);
    EXPECT_EQ(cxLookAndFeelControllerCount(), 2);
    EXPECT_EQ(first->Kind(), lfUltraFlat);
    // A controller passes its settings on to the root, which is why the second controller reads
    // the same kind straight away.
    first->SetKind(lfStandard);
    first->SetSkinName(u"Flat");
    EXPECT_EQ(root->AssignedValues(), (TValues{lfvKind, lfvSkinName}));
    EXPECT_EQ(second->Kind(), lfStandard);
    EXPECT_EQ(follower.Painter(), StylePainter(lfsFlat));
    log.clear();
    first->SetTouchMode(true);
    EXPECT_TRUE(RootTouchMode);
    EXPECT_TRUE(second->TouchMode());
    EXPECT_EQ(log, (std::vector<std::string>{"follower told KNS", "follower changed KNS"}))
        << "touch mode refreshes everybody";
    first->SetTouchMode(true);
    EXPECT_EQ(log.size(), 2u) << "the same mode again refreshes nothing";
    first.reset();
    EXPECT_EQ(root->Kind(), lfStandard) << "another controller still holds the settings";
    // Set directly, not through a controller, to show that the last controller resets this global
    // along with the root.
    SkinImageSetMode = imsAlternate;
    second.reset();
    EXPECT_EQ(cxLookAndFeelControllerCount(), 0);
    EXPECT_TRUE(root->AssignedValues().Empty());
    EXPECT_FALSE(RootTouchMode);
    EXPECT_EQ(SkinImageSetMode, imsDefault);
    EXPECT_EQ(follower.Painter(), StylePainter(lfsUltraFlat));
}

TEST_F(LookAndFeelSettings, AControllerListensOnlyToTheRoot) {
    TcxLookAndFeel lookAndFeel(nullptr);
    TcxLookAndFeelController controller(nullptr);
    lookAndFeel.AddChangeListener(&controller);
    // The controller was not added. It has been on the root's list since its construction, which
    // the count of 1 below reflects.
    EXPECT_EQ(lookAndFeel.ChangeListenerCount(), 0);
    EXPECT_EQ(cxLookAndFeelControllerCount(), 1);
    root->AddChangeListener(&controller);
    EXPECT_EQ(cxLookAndFeelControllerCount(), 1) << "listed once, counted once";
    // Removing it from a look-and-feel it never listened to must not lower the count, since the
    // count decides when the root is reset.
    lookAndFeel.RemoveChangeListener(&controller);
    EXPECT_EQ(cxLookAndFeelControllerCount(), 1);
}

TEST_F(LookAndFeelSettings, AControllerStreamsTheRootsSettingsAndTheTouchMode) {
    TMemoryStream stream;
    {
        // The controller ends with this scope, and as the last one it resets the root. What the
        // second controller finds afterwards can then only have come from the stream.
        TcxLookAndFeelController controller(nullptr);
        controller.SetKind(lfFlat);
        controller.SetSkinName(u"Standard");
        controller.SetTouchMode(true);
        WriteComponentToStream(stream, &controller);
    }
    EXPECT_TRUE(root->AssignedValues().Empty()) << "the last controller gone";
    EXPECT_FALSE(RootTouchMode);
    stream.SetPosition(0);
    TcxLookAndFeelController controller(nullptr);
    ReadComponentFromStream(stream, &controller);
    EXPECT_EQ(root->Kind(), lfFlat);
    EXPECT_EQ(root->SkinName(), u"Standard");
    // Native style was never assigned, so reading the stream leaves it at the root's default.
    EXPECT_FALSE(root->NativeStyle());
    EXPECT_TRUE(controller.TouchMode());
}
