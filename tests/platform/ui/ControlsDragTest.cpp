// Dragging controls with real input: the threshold, the targets hearing enter, move and leave,
// the drop, Escape, a lost capture, the cursor, drag objects handed over and drag images.

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A control that can be dragged with images. It hands out whatever list the test assigned without
// owning it; null means a drag without images.
class TDragPad : public TCustomControl {
    QV_CLASS(TDragPad, TCustomControl)
    explicit TDragPad(TComponent* AOwner) : TCustomControl(AOwner) {}
    TDragImageList* images = nullptr;
    TDragImageList* GetDragImages() override { return images; }
};

// A drag object of the test's own: it reports its end and is not freed by the drag.
class TTestDragObject : public TDragObject {
    QV_CLASS(TTestDragObject, TDragObject)
    TTestDragObject() = default;
    int finished = 0;
    TObject* target = nullptr;
    bool accepted = false;
    // Records the end of the drag for the test to read: a count, to catch a second call, and the
    // last target and result.
    void Finished(TObject* Target, Integer, Integer, bool Accepted) override {
        ++finished;
        target = Target;
        accepted = Accepted;
    }
};

const char* StateName(TDragState State) {
    switch (State) {
    case dsDragEnter: return "enter";
    case dsDragLeave: return "leave";
    case dsDragMove: return "move";
    }
    // Reached only by a value outside the enumeration, since each named state returns above.
    return "?";
}

class ControlsDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        // With immediate dragging off, a press begins a drag that stays pending until the pointer
        // has moved five pixels.
        Mouse()->SetDragThreshold(5);
        Mouse()->SetDragImmediate(false);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        // The pads lie side by side with 80 pixels of form between them: a covers x from 20 to 120
        // and b from 200 to 300.
        a = Pad(Bounds(20, 20, 100, 100));
        b = Pad(Bounds(200, 20, 100, 100));
        a->SetDragMode(dmAutomatic);
        a->SetOnEndDrag([this](TObject*, TObject* target, Integer x, Integer y) {
            ends.push_back({target, {x, y}});
        });
        // Only b logs what it hears. The points are in its own client coordinates, and bAccepts
        // decides whether it would take the drop.
        b->SetOnDragOver([this](TObject*, TObject* source, Integer x, Integer y, TDragState state, bool& accept) {
            log.push_back(std::string(StateName(state)) + " " + std::to_string(x) + "," + std::to_string(y));
            sources.push_back(source);
            accept = bAccepts;
        });
        b->SetOnDragDrop([this](TObject*, TObject* source, Integer x, Integer y) {
            log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
            sources.push_back(source);
        });
        form->Show();
        Pump();
    }
    void TearDown() override {
        // A test that stopped at a failed assertion may leave a drag running; it has to end before
        // the controls it refers to are freed.
        CancelDrag();
        form->Free();
        // Checked before the reset, which would hide a window left behind, such as the one holding
        // the drag's capture.
        EXPECT_EQ(WindowCount(), 0u);
        Mouse()->SetDragImmediate(true);
        ResetWindowSystem();
        UseSystemClock();
    }
    TDragPad* Pad(TRect r) {
        auto* c = new TDragPad(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetParent(form);
        return c;
    }
    void Pump() { Application->ProcessMessages(); }
    // Client points of a control, on screen.
    TPoint At(TControl* c, TPoint p) { return c->ClientToScreen(p); }
    // Pumps after each move, so the drag has seen one position before the test checks it or sends
    // the next.
    void Move(TPoint screen) {
        InjectMouseMove(screen);
        Pump();
    }
    // Moves first, so the button goes down with the pointer already over the control.
    void Press(TPoint screen) {
        InjectMouseMove(screen);
        InjectMouseButton(VK_LBUTTON, true, screen);
        Pump();
    }
    void Release(TPoint screen) {
        InjectMouseButton(VK_LBUTTON, false, screen);
        Pump();
    }

    struct End {
        TObject* target;
        TPoint pos;
    };
    TForm* form = nullptr;
    TDragPad* a = nullptr;
    TDragPad* b = nullptr;
    bool bAccepts = true;
    std::vector<std::string> log;
    std::vector<TObject*> sources;
    std::vector<End> ends;
};

TEST_F(ControlsDragTest, AnAutomaticDragCrossesTheThresholdAndDropsOnTheTarget) {
    int downs = 0;
    a->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    Press(At(a, {50, 50}));
    EXPECT_EQ(downs, 0) << "the press starts the drag instead of reaching the control";
    EXPECT_TRUE(a->Dragging());
    ASSERT_NE(DragCaptureWindow(), nullptr);
    EXPECT_EQ(GetCapture(), DragCaptureWindow());

    // From 50,50 this is four pixels on each axis, one short of the threshold of five.
    Move(At(a, {54, 46}));
    EXPECT_EQ(ActiveDragObject()->DragTarget(), nullptr) << "inside the threshold nothing is dragged over";
    Move(At(b, {10, 12}));
    Move(At(b, {30, 40}));
    EXPECT_EQ(ActiveDragObject()->DragTarget(), b);
    EXPECT_EQ(ActiveDragObject()->DragTargetPos(), Point(30, 40));
    Release(At(b, {30, 40}));

    // Arriving gives an enter and then a move at the same point. On release the target hears the
    // leave before the drop.
    std::vector<std::string> expected{"enter 10,12", "move 10,12", "move 30,40", "leave 30,40", "drop 30,40"};
    EXPECT_EQ(log, expected);
    for (TObject* source : sources) EXPECT_EQ(source, a) << "the drag's own object stands for the control";
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, b);
    EXPECT_EQ(ends[0].pos, Point(30, 40));
    EXPECT_FALSE(a->Dragging());
    EXPECT_EQ(ActiveDragObject(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsDragTest, TheThresholdCountsOnEitherAxis) {
    // Each axis is compared by itself and five pixels are enough. Moving by 4,4 covers about 5.7
    // pixels diagonally and still starts nothing, while 5,0 does.
    struct Case {
        TPoint offset;
        bool starts;
    } cases[] = {{{4, 4}, false}, {{5, 0}, true}, {{0, -5}, true}, {{-4, 3}, false}};
    for (const Case& c : cases) {
        Press(At(a, {50, 50}));
        Move(At(a, {50 + c.offset.X, 50 + c.offset.Y}));
        // The offsets stay inside a, so once the threshold is crossed a itself becomes the target;
        // before that there is none.
        EXPECT_EQ(ActiveDragObject()->DragTarget() == a, c.starts) << c.offset.X << "," << c.offset.Y;
        Release(At(a, {50 + c.offset.X, 50 + c.offset.Y}));
        EXPECT_FALSE(a->Dragging());
    }
}

TEST_F(ControlsDragTest, AReleaseBeforeTheThresholdEndsWithoutTarget) {
    Press(At(a, {50, 50}));
    Move(At(a, {52, 51}));
    Release(At(a, {52, 51}));
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, nullptr);
    // Without a target the end reports 0,0 and not the point of release.
    EXPECT_EQ(ends[0].pos, Point(0, 0));
}

TEST_F(ControlsDragTest, AnImmediateDragOfAClickEndsOnItsOwnControlUntaken) {
    Mouse()->SetDragImmediate(true);
    int clicks = 0;
    a->SetOnClick([&](TObject*) { ++clicks; });
    Press(At(a, {50, 50}));
    // No move is needed: the press alone makes the control under the pointer the target. The press
    // and release then count as a drag, so no click follows.
    EXPECT_EQ(ActiveDragObject()->DragTarget(), a);
    Release(At(a, {50, 50}));
    EXPECT_EQ(clicks, 0);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, nullptr) << "a has no OnDragOver, so it does not take the drop";
}

TEST_F(ControlsDragTest, EscapeAndALostCaptureCancelAndTheTargetHearsTheLeave) {
    struct Case {
        const char* name;
        bool escape;
    } cases[] = {{"escape", true}, {"capture", false}};
    for (const Case& c : cases) {
        log.clear();
        ends.clear();
        // Escape arrives as a keystroke, so the form's window needs the focus before the drag
        // begins.
        a->SetFocus();
        Press(At(a, {50, 50}));
        Move(At(b, {20, 20}));
        if (c.escape) {
            InjectKeyStroke(VK_ESCAPE);
            Pump();
        } else {
            // Giving the capture to another window takes it from the drag, which must cancel. The
            // form then releases it, so the button release that follows is not caught there.
            SetCapture(form->Handle());
            Pump();
            ReleaseCapture();
        }
        EXPECT_FALSE(a->Dragging()) << c.name;
        // The drag is over by now, so this release must add neither a drop to the log nor a second
        // end.
        Release(At(b, {20, 20}));
        std::vector<std::string> expected{"enter 20,20", "move 20,20", "leave 20,20"};
        EXPECT_EQ(log, expected) << c.name;
        ASSERT_EQ(ends.size(), 1u) << c.name;
        EXPECT_EQ(ends[0].target, nullptr) << c.name;
    }
}

TEST_F(ControlsDragTest, TheCursorShowsWhetherTheTargetAcceptsAndFollowsCtrl) {
    a->SetDragCursor(crHandPoint);
    b->SetOnDragOver([](TObject*, TObject*, Integer, Integer, TDragState, bool& accept) {
        // GetKeyState is negative while the key is down. This handler replaces the logging one, so
        // the answer depends on Ctrl alone.
        accept = GetKeyState(VK_CONTROL) < 0;
    });
    Press(At(a, {50, 50}));
    Move(At(b, {20, 20}));
    EXPECT_EQ(GetCursor(), Screen->Cursors(crNoDrop));
    InjectKey(VK_CONTROL, true);
    Pump();
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint)) << "Ctrl asks the target again without a move";
    // Ctrl goes up before the button, so the target's last answer is a refusal and the release
    // ends without a target.
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(GetCursor(), Screen->Cursors(crNoDrop));
    Release(At(b, {20, 20}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, nullptr) << "released without Ctrl: not taken";
}

TEST_F(ControlsDragTest, AHandedOverDragObjectIsTheSourceAndOutlivesTheDrag) {
    // The test owns the object and reads it after the drag, so the drag must not free it.
    auto object = std::make_unique<TTestDragObject>();
    a->SetDragMode(dmManual);
    // The start event receives the pointer by reference, and assigning to it replaces the drag
    // object the control would otherwise use.
    a->SetOnStartDrag([&](TObject*, TDragObject*& dragObject) { dragObject = object.get(); });
    // In manual mode the control has to begin the drag itself; false makes it wait for the
    // threshold as an automatic one does.
    a->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { a->BeginDrag(false); });
    Press(At(a, {50, 50}));
    EXPECT_TRUE(a->Dragging());
    EXPECT_EQ(ActiveDragObject(), object.get());
    Move(At(b, {40, 30}));
    Release(At(b, {40, 30}));
    ASSERT_FALSE(sources.empty());
    for (TObject* source : sources) EXPECT_EQ(source, object.get());
    EXPECT_EQ(object->finished, 1);
    EXPECT_EQ(object->target, b);
    EXPECT_TRUE(object->accepted);
    EXPECT_TRUE(ends.empty()) << "only the control's own drag object reports to OnEndDrag";
}

TEST_F(ControlsDragTest, ASecondBeginAndACancelWhileStartingAreHarmless) {
    a->SetDragMode(dmManual);
    // Cancels from inside the start event, before BeginDrag has finished. Neither a drag nor a
    // capture window may remain afterwards.
    a->SetOnStartDrag([&](TObject*, TDragObject*&) { CancelDrag(); });
    a->BeginDrag(true);
    EXPECT_FALSE(a->Dragging());
    EXPECT_EQ(DragCaptureWindow(), nullptr);

    a->SetOnStartDrag(nullptr);
    a->BeginDrag(false);
    TDragObject* first = ActiveDragObject();
    // While one drag is active another control's BeginDrag does nothing, even when asked to start
    // at once.
    b->BeginDrag(true);
    EXPECT_EQ(ActiveDragObject(), first);
    EXPECT_FALSE(b->Dragging());
    a->EndDrag(false);
    // The two drags begun on a give a single OnEndDrag between them.
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(ControlsDragTest, ATargetThatGoesDuringTheDragIsForgotten) {
    Press(At(a, {50, 50}));
    Move(At(b, {20, 20}));
    ASSERT_EQ(ActiveDragObject()->DragTarget(), b);
    b->Free();
    b = nullptr;
    // The target is dropped as soon as the control is freed, with no move needed to notice it.
    EXPECT_EQ(ActiveDragObject()->DragTarget(), nullptr);
    // The point lies where b used to be, so the form itself is now under the pointer, and it does
    // not take the drop.
    Move(At(form, {250, 60}));
    Release(At(form, {250, 60}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, nullptr);
}

TEST_F(ControlsDragTest, ADraggedControlThatGoesEndsItsDrag) {
    Press(At(a, {50, 50}));
    Move(At(b, {20, 20}));
    // Freeing the dragged control ends the drag at once: the capture is released, OnEndDrag still
    // fires and b hears its leave. The later button release adds nothing to the log.
    a->Free();
    a = nullptr;
    EXPECT_EQ(ActiveDragObject(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ends.size(), 1u);
    Release(At(b, {20, 20}));
    EXPECT_EQ(log.back(), "leave 20,20");
}

TEST_F(ControlsDragTest, DragImagesFollowThePointerOverTargetsThatShowThem) {
    // The list has no owner and lives on the stack, so the test must finish the drag before
    // returning.
    TDragImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(Rect(0, 0, 16, 16));
    images.Add(&picture, nullptr);
    a->images = &images;
    // The images appear only over targets with this style, so b has to be given it before the drag
    // reaches it.
    b->SetControlStyle(b->ControlStyle() + TControlStyle{csDisplayDragImage});
    Press(At(a, {50, 50}));
    EXPECT_FALSE(images.Dragging()) << "the images wait for the threshold as well";
    Move(At(b, {20, 20}));
    EXPECT_TRUE(images.Dragging());
    EXPECT_EQ(ActiveDragObject()->GetDragImages(), &images);
    Release(At(b, {20, 20}));
    EXPECT_FALSE(images.Dragging());
}

}  // namespace
