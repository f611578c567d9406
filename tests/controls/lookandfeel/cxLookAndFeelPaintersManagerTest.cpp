// The painters registry: sorted by name, one painter per name whatever the case, listeners told
// from the last to the first, and painters freed by whoever ends up owning them.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the painters alive so that a test sees which were freed.
class TNamedPainter : public TcxCustomLookAndFeelPainter {
public:
    // The counter is held by reference and changed again in the destructor, so it has to outlive
    // every painter made with it.
    TNamedPainter(String AName, TcxLookAndFeelStyle AStyle, Integer& AAlive)
        : FName(std::move(AName)), FStyle(AStyle), FAlive(AAlive) {
        ++FAlive;
    }
    ~TNamedPainter() override { --FAlive; }
    String LookAndFeelName() override { return FName; }
    TcxLookAndFeelStyle LookAndFeelStyle() override { return FStyle; }

private:
    String FName;
    TcxLookAndFeelStyle FStyle;
    Integer& FAlive;
};

class TRecordingListener : public TInterfacedObject, public IcxLookAndFeelPainterListener {
public:
    TRecordingListener(std::string AName, std::vector<std::string>& ALog, bool ARaises = false)
        : FName(std::move(AName)), FLog(ALog), FRaises(ARaises) {}
    void PainterAdded(TcxCustomLookAndFeelPainter* APainter) override { Record("added", APainter); }
    void PainterRemoved(TcxCustomLookAndFeelPainter* APainter) override { Record("removed", APainter); }

private:
    // The entry is logged before the throw, so a raising listener still leaves its trace. Reading
    // the name needs a live painter, which means PainterRemoved must be called before the manager
    // frees it.
    void Record(const char* AWhat, TcxCustomLookAndFeelPainter* APainter) {
        FLog.push_back(FName + " " + AWhat + " " + StringToUtf8(APainter->LookAndFeelName()));
        if (FRaises) throw std::runtime_error("listener failed");
    }
    std::string FName;
    std::vector<std::string>& FLog;
    bool FRaises;
};

// Walks the manager by index without sorting, so the result shows the order the manager itself
// keeps.
std::vector<std::string> Names(const TcxLookAndFeelPaintersManager& AManager) {
    std::vector<std::string> names;
    for (Integer i = 0; i < AManager.Count(); ++i) names.push_back(StringToUtf8(AManager.Items(i)->LookAndFeelName()));
    return names;
}

struct PaintersManager : ::testing::Test {
    // Members are destroyed in reverse order, so the manager goes first and its painters can still
    // count down here. Moving this below the manager would make them write to a dead counter.
    Integer alive = 0;
    std::vector<std::string> log;
    TcxLookAndFeelPaintersManager manager;

    // Hands out a bare pointer that the caller must pass to Register, which takes ownership even
    // when it refuses the painter.
    TNamedPainter* Painter(const char16_t* AName, TcxLookAndFeelStyle AStyle) {
        return new TNamedPainter(AName, AStyle, alive);
    }
    // Native is registered last but sorts second, so plain insertion order would not pass the
    // sorting test.
    void RegisterBuiltInNames() {
        // In the order the start-up registers them.
        manager.Register(Painter(u"Flat", lfsFlat));
        manager.Register(Painter(u"Office11", lfsOffice11));
        manager.Register(Painter(u"Standard", lfsStandard));
        manager.Register(Painter(u"UltraFlat", lfsUltraFlat));
        manager.Register(Painter(u"Native", lfsNative));
    }
};

TEST_F(PaintersManager, KeepsThePaintersSortedByName) {
    RegisterBuiltInNames();
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"Flat", "Native", "Office11", "Standard", "UltraFlat"}));
    EXPECT_EQ(alive, 5);
}

TEST_F(PaintersManager, ADuplicateNameInAnyCaseFreesTheNewcomerAndKeepsTheFirst) {
    RegisterBuiltInNames();
    TInterfacePtr<IcxLookAndFeelPainterListener> listener(new TRecordingListener("l", log));
    // Added after the five registrations, so the log starts empty and could be filled only by the
    // duplicate.
    manager.AddListener(listener.Get());
    TcxCustomLookAndFeelPainter* first = manager.GetPainter(u"Standard");
    // The newcomer brings lfsSkin, a style none of the five has. Looking that style up afterwards
    // shows whether any part of the duplicate was kept.
    EXPECT_FALSE(manager.Register(Painter(u"STANDARD", lfsSkin)));
    EXPECT_EQ(alive, 5) << "the duplicate is freed";
    EXPECT_EQ(manager.Count(), 5);
    EXPECT_EQ(manager.GetPainter(u"standard"), first);
    EXPECT_EQ(manager.GetPainter(lfsSkin), nullptr);
    EXPECT_TRUE(log.empty()) << "nobody is told of a refused painter";
}

TEST_F(PaintersManager, FindsByStyleAndByNameIgnoringCase) {
    RegisterBuiltInNames();
    TcxCustomLookAndFeelPainter* painter = nullptr;
    EXPECT_FALSE(manager.GetPainter(lfsSkin, painter));
    EXPECT_EQ(painter, nullptr);
    ASSERT_TRUE(manager.GetPainter(u"native", painter));
    EXPECT_EQ(painter->LookAndFeelStyle(), lfsNative);
    EXPECT_EQ(manager.GetPainter(lfsOffice11)->LookAndFeelName(), u"Office11");
    // Names must match in full; a leading part of one is not enough.
    EXPECT_FALSE(manager.GetPainter(u"Nativ", painter));
    // Two painters of one style: the first in name order answers.
    manager.Register(Painter(u"Another", lfsFlat));
    // Another sorts before Flat, so it answers for lfsFlat although it was registered later.
    EXPECT_EQ(manager.GetPainter(lfsFlat)->LookAndFeelName(), u"Another");
}

TEST_F(PaintersManager, ListenersHearFromTheLastToTheFirstAndOnlyOnce) {
    TInterfacePtr<IcxLookAndFeelPainterListener> first(new TRecordingListener("first", log));
    TInterfacePtr<IcxLookAndFeelPainterListener> second(new TRecordingListener("second", log));
    TInterfacePtr<IcxLookAndFeelPainterListener> gone(new TRecordingListener("gone", log));
    manager.AddListener(first.Get());
    manager.AddListener(second.Get());
    // Adding a listener twice must not make it hear twice or move it behind the second one; the
    // expected log would show either.
    manager.AddListener(first.Get());
    manager.AddListener(gone.Get());
    manager.RemoveListener(gone.Get());
    EXPECT_TRUE(manager.Register(Painter(u"Office11", lfsOffice11)));
    // The lower-case name also finds the painter, and the log still shows the painter's own
    // spelling.
    EXPECT_TRUE(manager.Unregister(u"office11"));
    EXPECT_EQ(log, (std::vector<std::string>{"second added Office11", "first added Office11",
                                             "second removed Office11", "first removed Office11"}));
    EXPECT_EQ(alive, 0) << "an unregistered painter is freed";
    EXPECT_FALSE(manager.Unregister(u"Office11"));
    // Two listeners and two events make four entries, so the failed second Unregister told nobody.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(PaintersManager, ARaisingListenerStillLetsTheUnregisteredPainterGo) {
    RegisterBuiltInNames();
    TInterfacePtr<IcxLookAndFeelPainterListener> raising(new TRecordingListener("raising", log, true));
    manager.AddListener(raising.Get());
    // The listener's exception reaches the caller, but only after the painter has left the list
    // and been freed: 5 - 1 = 4 in both counts.
    EXPECT_THROW(manager.Unregister(u"Flat"), std::runtime_error);
    EXPECT_EQ(alive, 4);
    EXPECT_EQ(manager.GetPainter(u"Flat"), nullptr);
    EXPECT_EQ(manager.Count(), 4);
}

TEST(PaintersManagerLifetime, DestroyingTheManagerFreesItsPainters) {
    // Declared outside the inner block so that it can still be read once the manager is gone.
    Integer alive = 0;
    {
        TcxLookAndFeelPaintersManager manager;
        manager.Register(new TNamedPainter(u"One", lfsFlat, alive));
        manager.Register(new TNamedPainter(u"Two", lfsStandard, alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST(PaintersManagerLifetime, TheGlobalManagerLivesFromStartUpToShutDown) {
    ASSERT_NE(cxLookAndFeelPaintersManager, nullptr);
    EXPECT_EQ(cxLookAndFeelPaintersManager->Count(), 5);
    EXPECT_EQ(Names(*cxLookAndFeelPaintersManager),
              (std::vector<std::string>{"Flat", "Native", "Office11", "Standard", "UltraFlat"}))
        << "the built-in painters, in name order";
    EXPECT_EQ(cxLookAndFeelPaintersManager->GetPainter(lfsNative)->LookAndFeelName(), u"Native");
    EXPECT_EQ(cxLookAndFeelPaintersManager->GetPainter(lfsOffice11)->LookAndFeelName(), u"Office11");
    EXPECT_EQ(cxLookAndFeelPaintersManager->GetPainter(lfsStandard)->LookAndFeelName(), u"Standard");
    // Tears down process-wide state that other tests use as well. The checks from here on are
    // non-fatal, so a failure among them still lets the initialization below run.
    cxLookAndFeelPaintersFinalization();
    EXPECT_EQ(cxLookAndFeelPaintersManager, nullptr);
    // The shut-down also drops the shared radio button images, and asking through this function
    // does not create them again.
    EXPECT_EQ(RadioButtonImageListIfCreated(), nullptr);
    {
        // Kept in its own block so that it is gone before the manager is built again.
        TcxLookAndFeel orphan(nullptr);
        EXPECT_EQ(orphan.Painter(), nullptr) << "no manager, no painter";
    }
    // Puts the global manager back for whatever runs later in this process.
    cxLookAndFeelPaintersInitialization();
    EXPECT_NE(cxLookAndFeelPaintersManager, nullptr);
    // The registrations refreshed the root, which found its painter again.
    EXPECT_EQ(GetRootLookAndFeel()->Painter(), cxLookAndFeelPaintersManager->GetPainter(lfsUltraFlat));
}

}  // namespace
