// The base control in the framework's drag and drop, with real input between two controls: the
// wait for the pointer to leave the pressed square, the control's own drag object and its copy
// cursor, refusing a drag, drag images and scrolling under a drag.

#include "ControlsTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts kept outside the objects they describe, because drag objects and image lists are already
// destroyed when a test checks them. SetUp resets the counts for each test.
struct TFrameworkDragLog {
    int objectsMade = 0, objectsFreed = 0, imageListsFreed = 0, hides = 0, shows = 0;
};
TFrameworkDragLog frameworkDragLog;

// Counts its own making and freeing. The hide and show overrides don't call the base class, so
// they record the request and leave any real drag image alone.
class TCountedDragObject : public TcxDragControlObject {
    QV_CLASS(TCountedDragObject, TcxDragControlObject)
    explicit TCountedDragObject(TControl* AControl) : TcxDragControlObject(AControl) { ++frameworkDragLog.objectsMade; }
    ~TCountedDragObject() override { ++frameworkDragLog.objectsFreed; }
    void HideDragImage() override { ++frameworkDragLog.hides; }
    void ShowDragImage() override { ++frameworkDragLog.shows; }
};

class TCountedDragImageList : public TcxDragImageList {
    QV_CLASS(TCountedDragImageList, TcxDragImageList)
    using TcxDragImageList::TcxDragImageList;
    ~TCountedDragImageList() override { ++frameworkDragLog.imageListsFreed; }
};

// A control whose answers to the drag framework are plain fields. A test sets allowStart,
// withImages and imageSize before the press, or before asking for the images, and reads
// imagesDrawn afterwards.
class TFrameworkDragControl : public TcxControl {
    QV_CLASS(TFrameworkDragControl, TcxControl)
    explicit TFrameworkDragControl(TComponent* AOwner) : TcxControl(AOwner) {}
    bool allowStart = true, withImages = false;
    TSize imageSize{16, 16};
    int imagesDrawn = 0;

protected:
    // Naming the counted classes here makes the control create them for its drags, which is how
    // the log gets its numbers.
    TClass ReadDragObjectClass() override { return TCountedDragObject::StaticClass(); }
    TClass ReadDragImagesClass() override { return TCountedDragImageList::StaticClass(); }
    bool StartDrag(TDragObject*) override { return allowStart; }
    bool HasDragImages() override { return withImages; }
    void ReadDragImagesSize(TSize& ASize) override { ASize = imageSize; }
    void DrawDragImage(TcxCanvas* ACanvas, const TRect& R) override {
        ++imagesDrawn;
        ACanvas->FillRect(R, clRed);
    }
};

// Two controls side by side on one form: a starts drags by itself when pressed, b accepts whatever
// is dragged over it. Their handlers only record what they receive, so the tests compare counts,
// targets and points.
class cxControlFrameworkDragTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        frameworkDragLog = TFrameworkDragLog();
        // Fixes the distance the tests' coordinates rely on: moves of 10 pixels start a drag,
        // while those of 4 don't.
        Mouse()->SetDragThreshold(5);
        a = Child<TFrameworkDragControl>(form, Bounds(10, 10, 100, 80));
        b = Child<TFrameworkDragControl>(form, Bounds(150, 10, 100, 80));
        a->SetDragMode(dmAutomatic);
        a->SetOnStartDrag([this](TObject*, TDragObject*&) { ++starts; });
        a->SetOnEndDrag([this](TObject*, TObject* target, Integer, Integer) { endTargets.push_back(target); });
        a->SetOnClick([this](TObject*) { ++clicks; });
        b->SetOnDragOver([this](TObject*, TObject* source, Integer x, Integer y, TDragState, bool& accept) {
            overSources.push_back(source);
            overPoints.push_back({x, y});
            accept = true;
        });
        b->SetOnDragDrop([this](TObject*, TObject*, Integer x, Integer y) { drops.push_back({x, y}); });
        ShowForm();
        a->SetFocus();
    }
    // Cancels a drag and lifts a Ctrl key that a test may leave behind when an ASSERT ends it
    // early. The balance of made and freed objects is checked last, after the base class has torn
    // down the form.
    void TearDown() override {
        CancelDrag();
        InjectKey(VK_CONTROL, false);
        TControlsFormTest::TearDown();
        EXPECT_EQ(frameworkDragLog.objectsMade, frameworkDragLog.objectsFreed) << "every drag object frees itself";
    }
    // The press waits in its own loop, so what follows it is queued first.
    void PressAndMove(TPoint press, TPoint move) {
        InjectMouseMove(ScreenPoint(a, press));
        InjectMouseButton(VK_LBUTTON, true, ScreenPoint(a, press));
        InjectMouseMove(ScreenPoint(a, move));
        Pump();
    }

    // Runs the step from inside the loop that waits for the drag to begin.
    void WhileWaiting(const std::function<void()>& step) {
        // The step is captured by reference and runs from this window's handler, so both must last
        // until Pump returns. Callers queue the press before calling.
        HWND helper = AllocateHWnd([&step](TMessage& m) {
            if (m.Msg == WM_USER) step();
        });
        // Posted, not sent: SendMessage would run the step at once, before the queued press had
        // been handled.
        PostMessage(helper, WM_USER, 0, 0);
        Pump();
        DeallocateHWnd(helper);
    }

    TFrameworkDragControl* a = nullptr;
    TFrameworkDragControl* b = nullptr;
    int starts = 0, clicks = 0;
    std::vector<TObject*> endTargets, overSources;
    std::vector<TPoint> overPoints, drops;
};

TEST_F(cxControlFrameworkDragTest, AClickStartsNoDrag) {
    InjectMouseMove(ScreenPoint(a, {50, 50}));
    InjectMouseButton(VK_LBUTTON, true, ScreenPoint(a, {50, 50}));
    // The release is queued before pumping, since the press doesn't return from its wait until
    // something ends it.
    InjectMouseButton(VK_LBUTTON, false, ScreenPoint(a, {50, 50}));
    Pump();
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(clicks, 1) << "the release ending the wait still reaches the control";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(a->Dragging());
}

// With a threshold of 5 the square includes its left and top edges but not its right and bottom
// ones: from x = 50, a move to 45 still waits while 55 starts the drag. Leaving the control also
// counts, so going from x = 2 to -1 starts a drag after only 3 pixels.
TEST_F(cxControlFrameworkDragTest, TheDragBeginsOnlyOutsideThePressedSquare) {
    struct Case {
        TPoint press, move;
        bool starts;
    } cases[] = {
        {{50, 50}, {54, 46}, false}, {{50, 50}, {55, 50}, true},  {{50, 50}, {45, 50}, false},
        {{50, 50}, {50, 44}, true},  {{2, 50}, {-1, 50}, true},   {{50, 2}, {50, -1}, true},
    };
    for (const Case& c : cases) {
        starts = 0;
        endTargets.clear();
        Tick(1000);  // no double click with the case before
        InjectMouseMove(ScreenPoint(a, c.press));
        InjectMouseButton(VK_LBUTTON, true, ScreenPoint(a, c.press));
        // The move comes while the control holds the capture; Escape then ends the wait, or
        // else the drag that began.
        WhileWaiting([&] {
            InjectMouseMove(ScreenPoint(a, c.move));
            InjectKeyStroke(VK_ESCAPE);
        });
        EXPECT_EQ(starts == 1, c.starts) << c.move.X << "," << c.move.Y;
        // A drag that began and was cancelled still reports its end once; a wait that was
        // cancelled reports nothing.
        EXPECT_EQ(endTargets.size(), c.starts ? 1u : 0u);
        EXPECT_FALSE(a->Dragging());
        EXPECT_EQ(GetCapture(), nullptr);
        // Lifts the button so that the next case begins with a new press.
        InjectMouseButton(VK_LBUTTON, false, ScreenPoint(a, c.move));
        Pump();
    }
}

TEST_F(cxControlFrameworkDragTest, TheControlsDragObjectReachesTheTargetAndFreesItself) {
    PressAndMove({50, 50}, {60, 50});
    ASSERT_TRUE(a->Dragging());
    // Kept to compare addresses only. The object is freed during the release, so it must not be
    // dereferenced after that.
    TDragObject* object = ActiveDragObject();
    ASSERT_NE(dynamic_cast<TcxDragControlObject*>(object), nullptr);
    MoveTo(b, {30, 20});
    EXPECT_EQ(GetDragObject(), object) << "the object over a library control is known";
    EXPECT_EQ(GetCursor(), Screen->Cursors(crDrag));
    Release(b, {30, 20});
    ASSERT_FALSE(overSources.empty());
    for (TObject* source : overSources) EXPECT_EQ(source, object) << "handlers see the control's own drag object";
    // The drop point arrives in b's own client coordinates, the same ones given to Release.
    EXPECT_EQ(drops, std::vector<TPoint>{Point(30, 20)});
    EXPECT_EQ(endTargets, std::vector<TObject*>{b});
    EXPECT_EQ(GetDragObject(), nullptr);
    EXPECT_EQ(frameworkDragLog.objectsFreed, 1);
}

TEST_F(cxControlFrameworkDragTest, CtrlOverAnAcceptingTargetShowsTheCopyCursor) {
    PressAndMove({50, 50}, {60, 50});
    MoveTo(b, {30, 20});
    // If both cursors were the same, the checks below could not tell a copy from a move.
    ASSERT_NE(Screen->Cursors(crcxDragCopy), Screen->Cursors(crDrag));
    InjectKey(VK_CONTROL, true);
    Pump();
    EXPECT_EQ(GetCursor(), Screen->Cursors(crcxDragCopy));
    // The source has no drag-over handler, so it refuses the drag even with Ctrl held.
    MoveTo(a, {50, 50});
    EXPECT_EQ(GetCursor(), Screen->Cursors(crNoDrop)) << "a target that refuses shows no copy";
    InjectKey(VK_CONTROL, false);
    // Ctrl is up again, so returning to the accepting control must bring back the plain drag
    // cursor.
    MoveTo(b, {31, 20});
    EXPECT_EQ(GetCursor(), Screen->Cursors(crDrag));
    Release(b, {31, 20});
}

TEST_F(cxControlFrameworkDragTest, EscapeWhileWaitingCancels) {
    InjectMouseMove(ScreenPoint(a, {50, 50}));
    InjectMouseButton(VK_LBUTTON, true, ScreenPoint(a, {50, 50}));
    InjectKey(VK_ESCAPE, true);
    // This move of 20 pixels is well outside the square and would start a drag if Escape had not
    // ended the wait.
    InjectMouseMove(ScreenPoint(a, {70, 50}));
    Pump();
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(a->Dragging());
    InjectKey(VK_ESCAPE, false);
    InjectMouseButton(VK_LBUTTON, false, ScreenPoint(a, {70, 50}));
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
}

// The press that a drag or the Escape key ends is over for the control, though the release then
// goes to the drag or to another control.
TEST_F(cxControlFrameworkDragTest, APressTakenByADragOrEscapeLeavesTheButtonUnpressed) {
    PressAndMove({50, 50}, {60, 50});
    ASSERT_TRUE(a->Dragging());
    EXPECT_FALSE(a->MouseButtonPressed()) << "the drag has the press";
    MoveTo(b, {30, 20});
    Release(b, {30, 20});
    EXPECT_FALSE(a->MouseButtonPressed());

    Tick(1000);  // no double click
    InjectMouseMove(ScreenPoint(a, {50, 50}));
    InjectMouseButton(VK_LBUTTON, true, ScreenPoint(a, {50, 50}));
    InjectKeyStroke(VK_ESCAPE);
    Pump();
    // The one start counted is that of the first drag above.
    EXPECT_EQ(starts, 1) << "Escape while waiting starts no drag";
    EXPECT_FALSE(a->MouseButtonPressed()) << "nor keeps the press";
    MoveTo(b, {30, 20});
    // The release goes to b, so a can't learn from it that the button came up; its pressed state
    // must have been cleared earlier.
    Release(b, {30, 20});
    EXPECT_FALSE(a->MouseButtonPressed());
}

// The start handler runs and the drag object is made before StartDrag refuses, so both counts are
// 1. The refusal must then free that object and leave neither an active drag nor a capture window.
TEST_F(cxControlFrameworkDragTest, ARefusedStartFreesTheObjectAndCancels) {
    a->allowStart = false;
    PressAndMove({50, 50}, {60, 50});
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(a->Dragging());
    EXPECT_EQ(ActiveDragObject(), nullptr);
    EXPECT_EQ(frameworkDragLog.objectsMade, 1);
    EXPECT_EQ(frameworkDragLog.objectsFreed, 1);
    EXPECT_EQ(DragCaptureWindow(), nullptr);
    Release(a, {60, 50});
}

TEST_F(cxControlFrameworkDragTest, DragImagesComeOnlyFromAControlThatHasThem) {
    struct Case {
        bool withImages;
        TSize size;
        bool expected;
    } cases[] = {{false, {16, 16}, false}, {true, {16, 16}, true}, {true, {0, 16}, false}, {true, {16, 0}, false}};
    for (const Case& c : cases) {
        auto* control = new TFrameworkDragControl(form);
        control->withImages = c.withImages;
        control->imageSize = c.size;
        control->SetBounds(10, 100, 50, 50);
        control->SetParent(form);
        ASSERT_TRUE(control->HandleAllocated());
        // The style follows withImages alone: a control with a zero-sized image still has it,
        // though it gets no image list.
        EXPECT_EQ(control->ControlStyle().Contains(csDisplayDragImage), c.withImages);
        TDragImageList* images = control->GetDragImages();
        EXPECT_EQ(images != nullptr, c.expected) << c.withImages << " " << c.size.cx << "x" << c.size.cy;
        if (images) {
            EXPECT_EQ(images->Count(), 1);
            EXPECT_EQ(images->Width(), 16);
            EXPECT_EQ(control->GetDragImages(), images) << "made once";
        }
        // GetDragImages was called twice where a list exists, yet the image is drawn once, because
        // the second call answers the same list.
        EXPECT_EQ(control->imagesDrawn, c.expected ? 1 : 0);
        control->Free();
    }
}

TEST_F(cxControlFrameworkDragTest, TheImagesFollowTheDragAndGoWithIt) {
    // Must be set before the press, as the drag starts inside PressAndMove.
    a->withImages = true;
    PressAndMove({50, 50}, {60, 50});
    TDragImageList* images = a->GetDragImages();
    ASSERT_NE(images, nullptr);
    EXPECT_TRUE(images->Dragging());
    MoveTo(b, {30, 20});
    Release(b, {30, 20});
    // From here images points to a freed list, so only the log can be checked.
    EXPECT_EQ(frameworkDragLog.imageListsFreed, 1) << "the list goes when the drag ends";
}

TEST_F(cxControlFrameworkDragTest, ScrollingUnderARunningDragHidesItsImage) {
    PressAndMove({50, 50}, {60, 50});
    MoveTo(b, {30, 20});
    // Scrolling b during the drag must hide the image and show it again exactly once, although b
    // is the target and not the source.
    b->ScrollWindow(0, 5, Rect(0, 0, 100, 80));
    EXPECT_EQ(frameworkDragLog.hides, 1);
    EXPECT_EQ(frameworkDragLog.shows, 1);
    Release(b, {30, 20});
    // The same scroll after the drop must leave the count at 1, since the drag object no longer
    // exists.
    b->ScrollWindow(0, 5, Rect(0, 0, 100, 80));
    EXPECT_EQ(frameworkDragLog.hides, 1) << "nothing of a finished drag is touched";
}

}  // namespace
