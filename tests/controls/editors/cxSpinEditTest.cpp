// The spin editor on a form: stepping by keys, wheel and held buttons on the test clock with
// the change events in order, the bounds with clamping and circular wrap (the type range's
// ends included), values written from outside, typed text that is not a number, and the
// buttons as drawn.

#include "controls/editors/cxSpinEdit.h"
#include "controls/core/dxCore.h"
#include "platform/rtl/Filer.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr Int64 kMaxInt64 = std::numeric_limits<Int64>::max();
constexpr Int64 kMinInt64 = std::numeric_limits<Int64>::min();

// Shared fixture: the tests add editors to a form, show it, give one the focus and then drive it
// with injected input. Bounds and values are set before the focus moves in, so the change events a
// test collects come from its own input and not from its setup.
class cxSpinEditTest : public TTextEditFormTest {
protected:
    // AMin and AMax both 0 mean that no bounds are set, which leaves the editor on its type's
    // whole range. AddSpin(10, 1, 12) gives a 1 to 12 box at height 10.
    TcxSpinEdit* AddSpin(Integer ATop, Double AMin = 0, Double AMax = 0) {
        auto* edit = AddEdit<TcxSpinEdit>(ATop);
        // The setter takes the maximum first, the reverse of this helper's own order. Swapping the
        // two would set a maximum below the minimum, and such bounds count as none.
        if (AMin != 0 || AMax != 0) edit->Properties()->SetMinMaxValues(AMax, AMin);
        return edit;
    }
    // Logs each change with the text it left.
    void WatchText(TcxSpinEdit* AEdit) {
        // The handler reads the text when the change fires, so an entry such as "change 6" is the
        // text that step left and not the final one. AEdit is held as a raw pointer and has to
        // outlive the events it watches.
        AEdit->Properties()->SetOnChange(
            [this, AEdit](TObject*) { events.push_back("change " + ToUtf8(AEdit->Text())); });
    }
    // Narrows each UTF-16 unit to one char, so the result is right for ASCII only. The digits,
    // commas and messages compared here stay within that.
    static std::string ToUtf8(const String& AText) { return std::string(AText.begin(), AText.end()); }
    // The client centre of a button of the editor's view info (by button index).
    static TPoint ButtonCentre(TcxCustomEdit* AEdit, Integer AButtonIndex) {
        // Searches by ButtonIndex because a button's place in the view info's list need not equal
        // its index. The editor has to be laid out first, so callers show the form before asking.
        // A miss records a failure and returns the point 0,0, and the test goes on from there.
        TcxCustomEditViewInfo* viewInfo = AEdit->ViewInfo();
        for (Integer i = 0; i < viewInfo->ButtonCount(); ++i)
            if (viewInfo->Buttons(i)->ButtonIndex == AButtonIndex) {
                const TRect& r = viewInfo->Buttons(i)->Bounds;
                return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
            }
        ADD_FAILURE() << "no such button";
        return TPoint{};
    }
    // ADelta is in wheel units, WHEEL_DELTA being one notch and a negative value turning it down.
    // The point lies inside the editor, and the pump lets the injected message arrive before the
    // caller looks at the result.
    void Wheel(TcxCustomEdit* AEdit, Integer ADelta) {
        InjectMouseWheel(ADelta, AEdit->ClientToScreen({20, 10}));
        Pump();
    }

    // Makes the comma the decimal separator for as long as the fixture lives. The float tests
    // depend on it: they expect "2,25" on screen and type amounts such as "1,7E308".
    TScopedFormatSettings locale{u"es-ES"};
    // Captured windows kept across the steps of a test. The fixture does not delete them, so a
    // test that adds a bitmap here also has to call DeleteObject on it.
    std::vector<HBITMAP> shots;
};

// ---- Keys and wheel

struct TSpinKeyRow {
    // Used as the test's name suffix, for which GoogleTest accepts only letters, digits and
    // underscores, with no duplicates within a suite.
    const char* name;
    bool useCtrlIncrement;
    WORD key;
    bool ctrl;
    const char16_t* text;
    // The number of change events the one stroke may cause. A 0 separates a key that did nothing
    // from one that stepped away and came back to the same text.
    Integer changes;
};

class cxSpinEditKeyTest : public cxSpinEditTest, public ::testing::WithParamInterface<TSpinKeyRow> {};

// Sends one stroke to an editor holding 50 and checks the text, the number of events and that no
// button is left pressed. Watching starts after the focus has moved in, so only the stroke is
// counted.
TEST_P(cxSpinEditKeyTest, AKeyStepsOrMovesTheCaret) {
    const TSpinKeyRow& row = GetParam();
    TcxSpinEdit* edit = AddSpin(10);
    edit->Properties()->SetUseCtrlIncrement(row.useCtrlIncrement);
    edit->SetValue(Variant(Int64(50)));
    ShowForm();
    Focus(edit);
    Watch(edit);
    Stroke(row.key, row.ctrl ? TShiftState{ssCtrl} : TShiftState{});
    EXPECT_EQ(edit->Text(), String(row.text));
    EXPECT_EQ(Count("change"), row.changes);
    EXPECT_EQ(edit->PressedState(), epsNone) << "the key's release ends the keyboard spin";
}

// The default steps are 1 and 10, so from 50 Up gives 51 and PageUp gives 60. With
// UseCtrlIncrement the plain keys no longer step and Ctrl has to be held; without it Ctrl makes no
// difference to Up.
const TSpinKeyRow spinKeyRows[] = {
    {"Up", false, VK_UP, false, u"51", 1},
    {"Down", false, VK_DOWN, false, u"49", 1},
    {"PageUp", false, VK_PRIOR, false, u"60", 1},
    {"PageDown", false, VK_NEXT, false, u"40", 1},
    {"CtrlUpWithoutTheOption", false, VK_UP, true, u"51", 1},
    {"UpWithCtrlIncrementMovesTheCaret", true, VK_UP, false, u"50", 0},
    {"PageDownWithCtrlIncrementIsNoStep", true, VK_NEXT, false, u"50", 0},
    {"CtrlUpWithCtrlIncrement", true, VK_UP, true, u"51", 1},
    {"CtrlPageDownWithCtrlIncrement", true, VK_NEXT, true, u"40", 1},
};
INSTANTIATE_TEST_SUITE_P(Keys, cxSpinEditKeyTest, ::testing::ValuesIn(spinKeyRows),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// Injects the key's press and release separately, because the pressed state exists only between
// the two and a whole stroke would be over before it could be read.
TEST_F(cxSpinEditTest, KeyStepsShowTheButtonPressedUntilTheKeyIsReleased) {
    TcxSpinEdit* edit = AddSpin(10, 1, 12);
    edit->SetValue(Variant(Int64(5)));
    ShowForm();
    Focus(edit);
    WatchText(edit);
    InjectKey(VK_UP, true);
    Pump();
    EXPECT_EQ(edit->PressedState(), epsUp);
    // PressedButton is -1 when nothing is pressed, so this has to hold before it is used as an
    // index on the next line.
    ASSERT_GE(edit->ViewInfo()->PressedButton, 0);
    EXPECT_EQ(edit->ViewInfo()->Buttons(edit->ViewInfo()->PressedButton)->ButtonIndex, sebForward);
    InjectKey(VK_UP, false);
    Pump();
    EXPECT_EQ(edit->PressedState(), epsNone);
    EXPECT_EQ(edit->ViewInfo()->PressedButton, -1);
    // PageDown takes 10 from 6, which gives -4, and the minimum of 1 catches it. Down then starts
    // at the bound itself.
    Stroke(VK_NEXT);
    Stroke(VK_DOWN);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"change 6", "change 1"}))
        << "PageDown clamps at the minimum; Down there changes nothing and reports nothing";
    // The bounds are held as Double, yet an integer editor's value has to stay an Int64 after
    // stepping and clamping.
    EXPECT_EQ(VarType(edit->Value()), varInt64);
    EXPECT_EQ(edit->Value().AsInt64(), 1);
}

// No value is set, so the editor counts from 0: two notches up show 1 and 2, and one notch down
// returns to 1.
TEST_F(cxSpinEditTest, TheWheelStepsOnePerNotch) {
    TcxSpinEdit* edit = AddSpin(10);
    ShowForm();
    Focus(edit);
    WatchText(edit);
    Wheel(edit, WHEEL_DELTA);
    Wheel(edit, WHEEL_DELTA);
    Wheel(edit, -WHEEL_DELTA);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"change 1", "change 2", "change 1"}));
}

// ---- Held buttons on the test clock

enum class TStopBy { Release, FocusLoss, OtherKey };

// The parameter is the way the repeat is brought to an end. The stepping before it is the same in
// each run.
class cxSpinEditHoldTest : public cxSpinEditTest, public ::testing::WithParamInterface<TStopBy> {};

// Presses a button, moves the test clock by hand and records each step with its time. Then it ends
// the repeat in one of three ways and checks that more time brings no further step.
TEST_P(cxSpinEditHoldTest, AHeldButtonRepeatsAfter400msThenEvery100msUntilStopped) {
    TcxSpinEdit* edit = AddSpin(10);
    TcxSpinEdit* other = AddSpin(40);
    ShowForm();
    Focus(edit);
    std::vector<std::string> steps;
    // The test's own copy of the clock in milliseconds. The handler captures it by reference, so a
    // step is labelled with the time it happened at.
    UInt64 now = 0;
    edit->Properties()->SetOnChange(
        [&](TObject*) { steps.push_back(std::to_string(now) + "ms " + ToUtf8(edit->Text())); });
    const TPoint up = ButtonCentre(edit, sebForward);
    Press(edit, up);
    EXPECT_TRUE(edit->IsAutoRepeating());
    // 399 and 450 are the probes between the expected steps: one shows that the first delay is not
    // shorter than 400 ms, the other that no step falls between two repeats.
    for (UInt64 t : {100, 200, 300, 399, 400, 450, 500, 600}) {
        // Tick takes a span and not a point in time, so the step is the distance from the last
        // stop, for example 1 between 399 and 400.
        const UInt64 step = t - now;
        // Has to move before the tick, since the handler runs inside Tick and would otherwise
        // label the step with the previous time.
        now = t;
        Tick(step);
    }
    // The press itself steps at once, which is the entry at 0 ms. The others come from the timer.
    EXPECT_EQ(steps, (std::vector<std::string>{"0ms 1", "400ms 2", "500ms 3", "600ms 4"}));
    // Once the first delay has passed, the interval is the shorter one between repeats.
    EXPECT_EQ(edit->AutoRepeatInterval(), 100u);
    switch (GetParam()) {
        case TStopBy::Release: Release(edit, up); break;
        // The mouse button is still down when the focus moves away, so it is the loss of focus
        // that has to end the repeat. The release afterwards only puts the injected mouse back in
        // its resting state.
        case TStopBy::FocusLoss:
            Focus(other);
            Release(edit, up);
            break;
        case TStopBy::OtherKey:
            // Left moves the caret and is no step key, so it can stop the repeat without changing
            // the value. The mouse button stays down for the second run of the clock and is
            // released near the end of the test.
            Stroke(VK_LEFT);
            break;
    }
    EXPECT_FALSE(edit->IsAutoRepeating());
    steps.clear();
    // 700 and 800 are the times at which the next repeats would have come. 1200 lies more than 400
    // ms later than the stop, so a repeat that had merely started over with its first delay would
    // show up too.
    for (UInt64 t : {700, 800, 1200}) {
        const UInt64 step = t - now;
        now = t;
        Tick(step);
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(steps.empty()) << steps.front();
    if (GetParam() == TStopBy::OtherKey) Release(edit, up);
    // The last step came at 600 ms and left 4. Neither the stop nor the late release of the mouse
    // button may add another.
    EXPECT_EQ(edit->Value().AsInt64(), 4);
}

INSTANTIATE_TEST_SUITE_P(Stops, cxSpinEditHoldTest,
                         ::testing::Values(TStopBy::Release, TStopBy::FocusLoss, TStopBy::OtherKey),
                         [](const auto& AInfo) {
                             switch (AInfo.param) {
                                 case TStopBy::Release: return std::string("Release");
                                 case TStopBy::FocusLoss: return std::string("FocusLoss");
                                 default: return std::string("OtherKey");
                             }
                         });

// ---- Bounds, wrap and steps

struct TSpinStepRow {
    const char* name;
    TcxSpinEditValueType type;
    // Kept apart from the value because a bound of 0 is a real bound. When this is false the
    // setter is not called at all.
    bool minAssigned;
    Double minValue;
    bool maxAssigned;
    Double maxValue;
    bool circular;
    Double increment;
    Double start;
    Integer button;
    // The expected result of Increment. It is false both when a bound stops the step and when a
    // wrap lands on the number it started from.
    bool changed;
    Double expected;
    // Comes last and has a default, so that only the rows about large steps have to give it.
    Double largeIncrement = 10;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name and not
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& AStream, const TSpinStepRow& ARow) { return AStream << ARow.name; }

class cxSpinEditStepTest : public cxSpinEditTest, public ::testing::WithParamInterface<TSpinStepRow> {};

// Sets up the type, bounds, wrap and increments from the row, takes one step through Increment and
// checks its result, the value's type and the value itself.
TEST_P(cxSpinEditStepTest, OneStepFromAValue) {
    const TSpinStepRow& row = GetParam();
    TcxSpinEdit* edit = AddSpin(10);
    TcxSpinEditProperties* properties = edit->Properties();
    properties->SetValueType(row.type);
    // A maximum that is not above the minimum switches both bounds off: with 5 and 3 assigned, a
    // step up from 100 gives 101. A maximum alone still limits steps up, while steps down run on
    // below 0.
    if (row.minAssigned) properties->SetMinValue(row.minValue);
    if (row.maxAssigned) properties->SetMaxValue(row.maxValue);
    properties->SetCircular(row.circular);
    // The increment is a Double even for an integer editor, which rounds it half to even: 2.5
    // steps by 2 and 3.5 by 4. A float editor adds 2.5 as it is.
    properties->SetIncrement(row.increment);
    properties->SetLargeIncrement(row.largeIncrement);
    // Set from outside, as a data binding would, so that values out of bounds stay.
    edit->SetEditValue(row.type == vtInt ? Variant(Int64(row.start)) : Variant(row.start));
    ShowForm();
    Focus(edit);
    // Taken after the focus has moved in, so that the text before and after the step are both
    // those of the focused editor.
    const String before = edit->Text();
    // A start outside 1 to 12 returns to the range in the direction of the step: 15 down gives 12
    // and -3 up gives 1. A step further out wraps if circular, so 15 up gives 1; without wrapping
    // 15 stays and the result is false.
    EXPECT_EQ(edit->Increment(row.button), row.changed);
    if (row.type == vtInt) {
        EXPECT_EQ(VarType(edit->Value()), varInt64);
        EXPECT_EQ(edit->Value().AsInt64(), Int64(row.expected));
    } else {
        EXPECT_EQ(VarType(edit->Value()), varDouble);
        EXPECT_DOUBLE_EQ(edit->Value().AsDouble(), row.expected);
    }
    if (!row.changed) {
        EXPECT_EQ(edit->Text(), before);
    }
}

// An integer wrap counts the values of the range and takes the remainder. In 1 to 5, 4 is at
// offset 3; 8 more make 11, which modulo 5 is 1, so the value is 2. From 2, seven back give offset
// -6, which modulo 5 is 4, so 5. A float wrap does not carry the rest over: 11.5 plus 1 passes 12
// and stops at 1.
const TSpinStepRow spinStepRows[] = {
    {"UpAtTheMaximumClamps", vtInt, true, 1, true, 12, false, 1, 12, sebForward, false, 12},
    {"UpAtTheMaximumWraps", vtInt, true, 1, true, 12, true, 1, 12, sebForward, true, 1},
    {"DownAtTheMinimumWraps", vtInt, true, 1, true, 12, true, 1, 1, sebBackward, true, 12},
    {"NoBoundsGoesNegative", vtInt, false, 0, false, 0, false, 1, 0, sebBackward, true, -1},
    {"OnlyTheMaximumAssigned", vtInt, false, 0, true, 10, false, 1, 0, sebBackward, true, -1},
    {"OnlyTheMaximumAssignedClampsUp", vtInt, false, 0, true, 10, false, 1, 10, sebForward, false, 10},
    {"MaxNotAboveMinMeansNoBounds", vtInt, true, 5, true, 3, false, 1, 100, sebForward, true, 101},
    {"IntIncrementRoundsHalfToEven", vtInt, false, 0, false, 0, false, 2.5, 0, sebForward, true, 2},
    {"IntIncrementRoundsHalfToEvenUp", vtInt, false, 0, false, 0, false, 3.5, 0, sebForward, true, 4},
    {"FloatIncrementIsExact", vtFloat, false, 0, false, 0, false, 2.5, 0, sebForward, true, 2.5},
    {"AboveTheRangeDownGivesTheMaximum", vtInt, true, 1, true, 12, false, 1, 15, sebBackward, true, 12},
    {"AboveTheRangeUpWraps", vtInt, true, 1, true, 12, true, 1, 15, sebForward, true, 1},
    {"AboveTheRangeUpClampedIsNoChange", vtInt, true, 1, true, 12, false, 1, 15, sebForward, false, 15},
    {"BelowTheRangeUpGivesTheMinimum", vtInt, true, 1, true, 12, false, 1, -3, sebForward, true, 1},
    {"BelowTheRangeDownWraps", vtInt, true, 1, true, 12, true, 1, -3, sebBackward, true, 12},
    {"FastStepClampsAtTheMaximum", vtInt, true, 1, true, 12, false, 1, 8, sebFastForward, true, 12},
    // Wrapping stays inside the range however large the step.
    // (a step of the range's count lands where it started, so the text does not change)
    {"WrapModuloTheRangeCount", vtInt, true, 1, true, 5, true, 1, 5, sebFastForward, false, 5, 10},
    {"WrapModuloTheRangeCountFromThree", vtInt, true, 1, true, 5, true, 1, 3, sebFastForward, false, 3, 10},
    {"WrapModuloBackward", vtInt, true, 1, true, 5, true, 1, 2, sebFastBackward, false, 2, 10},
    {"WrapModuloEightForward", vtInt, true, 1, true, 5, true, 1, 4, sebFastForward, true, 2, 8},
    {"WrapModuloSevenBack", vtInt, true, 1, true, 5, true, 1, 2, sebFastBackward, true, 5, 7},
    {"FloatWrapStopsAtTheBoundItWrappedTo", vtFloat, true, 1, true, 12, true, 1, 11.5, sebForward, true, 1},
    {"FloatWrapBackStopsAtTheMaximum", vtFloat, true, 1, true, 12, true, 1, 1.5, sebBackward, true, 12},
    {"FloatWrapInsideTheRange", vtFloat, true, 1, true, 12, true, 1, 12, sebForward, true, 1},
    {"FloatStepInside", vtFloat, true, 1, true, 12, true, 1, 10.5, sebForward, true, 11.5},
};
INSTANTIATE_TEST_SUITE_P(Steps, cxSpinEditStepTest, ::testing::ValuesIn(spinStepRows),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// The integer range's ends: clamped without bounds, wrapped to the other end when circular,
// with no signed overflow (the sanitizer halts on one).
struct TSpinEndRow {
    const char* name;
    bool circular;
    // An Int64 and not a Double as in the table above: a Double has 53 bits of precision, so the
    // largest Int64 less 1 would be rounded to another number before the test began.
    Int64 start;
    Integer button;
    bool changed;
    Int64 expected;
};

std::ostream& operator<<(std::ostream& AStream, const TSpinEndRow& ARow) { return AStream << ARow.name; }

// Runs the steps with no bounds assigned, so the limits met are those of the Int64 type itself.
class cxSpinEditTypeEndTest : public cxSpinEditTest, public ::testing::WithParamInterface<TSpinEndRow> {};

// Takes one step at or near an end of the Int64 range and compares the value exactly as an Int64.
TEST_P(cxSpinEditTypeEndTest, StepsAtTheIntegerRangesEnds) {
    const TSpinEndRow& row = GetParam();
    TcxSpinEdit* edit = AddSpin(10);
    edit->Properties()->SetCircular(row.circular);
    edit->SetValue(Variant(row.start));
    ShowForm();
    Focus(edit);
    // Near the ends a 15-digit focused text may not change with the value; the value must.
    const bool changed = edit->Increment(row.button);
    // The returned flag is checked only where no change is expected. In the other rows the value
    // alone decides, since the flag follows the text.
    if (!row.changed) {
        EXPECT_FALSE(changed);
    }
    EXPECT_EQ(edit->Value().AsInt64(), row.expected);
}

// The fast rows count through the end. From the maximum less 3, a step of 10 uses 3 to reach the
// maximum and 1 to pass to the minimum, and the 6 left over give the minimum plus 6. Going down
// mirrors this.
const TSpinEndRow spinEndRows[] = {
    {"UpToTheMaximum", false, kMaxInt64 - 1, sebForward, true, kMaxInt64},
    {"UpAtTheMaximumStays", false, kMaxInt64, sebForward, false, kMaxInt64},
    {"FastUpClampsAtTheMaximum", false, kMaxInt64 - 3, sebFastForward, true, kMaxInt64},
    {"DownAtTheMinimumStays", false, kMinInt64, sebBackward, false, kMinInt64},
    {"FastDownClampsAtTheMinimum", false, kMinInt64 + 3, sebFastBackward, true, kMinInt64},
    {"CircularUpWrapsToTheMinimum", true, kMaxInt64, sebForward, true, kMinInt64},
    {"CircularDownWrapsToTheMaximum", true, kMinInt64, sebBackward, true, kMaxInt64},
    {"CircularFastUpWrapsPastTheEnd", true, kMaxInt64 - 3, sebFastForward, true, kMinInt64 + 6},
    {"CircularFastDownWrapsPastTheEnd", true, kMinInt64 + 3, sebFastBackward, true, kMaxInt64 - 6},
};
INSTANTIATE_TEST_SUITE_P(Ends, cxSpinEditTypeEndTest, ::testing::ValuesIn(spinEndRows),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// The increment lies far outside Int64, so it cannot simply be converted and added.
TEST_F(cxSpinEditTest, AHugeIncrementOnAnIntegerEditorStopsAtTheRangesEnd) {
    TcxSpinEdit* edit = AddSpin(10);
    edit->Properties()->SetIncrement(1e300);
    ShowForm();
    Focus(edit);
    EXPECT_TRUE(edit->Increment(sebForward));
    EXPECT_EQ(edit->Value().AsInt64(), kMaxInt64);
    // From the maximum, one step down has to reach the minimum. An increment first cut to the
    // largest Int64 would only get to 0, so this also checks that the step is not shortened that
    // way.
    EXPECT_TRUE(edit->Increment(sebBackward));
    EXPECT_EQ(edit->Value().AsInt64(), kMinInt64) << "a step below the whole range clamps at its minimum";
}

// ---- Values written from outside

struct TSpinWriteRow {
    const char* name;
    TcxSpinEditValueType type;
    // The Variant's own type is part of the case: an int, a Double with a fraction and a Double
    // with more digits than the text shows go through the same call.
    Variant written;
    TVarType expectedType;
    // A Double serves both value types, since the integers in the table are small enough to be
    // exact in it.
    Double expected;
};

std::ostream& operator<<(std::ostream& AStream, const TSpinWriteRow& ARow) { return AStream << ARow.name; }

class cxSpinEditWriteTest : public cxSpinEditTest, public ::testing::WithParamInterface<TSpinWriteRow> {};

// Writes the same number into an unfocused and into a focused editor. While focused, the value can
// come from the text being edited, so the two states may take different paths and have to agree.
TEST_P(cxSpinEditWriteTest, AWrittenNumberIsTakenInTheValueType) {
    const TSpinWriteRow& row = GetParam();
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "unfocused");
        TcxSpinEdit* edit = AddSpin(focused ? 40 : 10);
        edit->Properties()->SetValueType(row.type);
        ShowForm();
        if (focused) Focus(edit);
        edit->SetValue(row.written);
        const Variant value = edit->Value();
        EXPECT_EQ(VarType(value), row.expectedType);
        // Compares for exact equality on purpose. A value read back from a shortened text would be
        // close to the written one but not the same, and a tolerant comparison would hide that.
        EXPECT_EQ(value.AsDouble(), row.expected);
    }
}

// An integer editor rounds halves to the even neighbour, on the negative side too: 2.5 gives 2,
// 3.5 gives 4 and -2.5 gives -2. An int comes back as varInt64 from an integer editor and as
// varDouble from a float one.
const TSpinWriteRow spinWriteRows[] = {
    {"HalfRoundsDownToEven", vtInt, Variant(2.5), varInt64, 2},
    {"HalfRoundsUpToEven", vtInt, Variant(3.5), varInt64, 4},
    {"NegativeHalf", vtInt, Variant(-2.5), varInt64, -2},
    {"IntegerStays", vtInt, Variant(7), varInt64, 7},
    {"FloatKeepsEveryDigit", vtFloat, Variant(0.1234567890123456789), varDouble, 0.1234567890123456789},
    {"FloatFromInteger", vtFloat, Variant(7), varDouble, 7},
    {"FloatKeepsAHalf", vtFloat, Variant(2.5), varDouble, 2.5},
};
INSTANTIATE_TEST_SUITE_P(Writes, cxSpinEditWriteTest, ::testing::ValuesIn(spinWriteRows),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// None of the three later writes may replace the 5: a string even though its text is a number, a
// null, and a number too large for an Int64. They are ignored without an exception, which would
// fail the test.
TEST_F(cxSpinEditTest, StringsNullAndUnrepresentableNumbersAreNotWritten) {
    TcxSpinEdit* edit = AddSpin(10);
    edit->SetValue(Variant(Int64(5)));
    edit->SetValue(Variant(String(u"9")));
    edit->SetValue(Null());
    edit->SetValue(Variant(1e300));
    EXPECT_EQ(edit->Value().AsInt64(), 5);
}

// ---- Bad input

TEST_F(cxSpinEditTest, AnUnknownButtonIsReportedAsAnError) {
    TcxSpinEdit* edit = AddSpin(10);
    ShowForm();
    Focus(edit);
    // Caught by hand and not with EXPECT_THROW because the text of the message is checked as well.
    try {
        // The spin buttons have the indexes 0 to 3, so 4 is the first one past the end. The -1
        // further down covers the other side.
        edit->Properties()->GetButtonIncrement(4);
        ADD_FAILURE() << "no error";
    } catch (const EdxException& E) {
        EXPECT_EQ(E.Message(), String(u"TcxCustomSpinEditProperties.GetIncrement fails"));
    }
    EXPECT_THROW(edit->Increment(-1), EdxException);
    // The failed step has to leave the editor as it was, at its starting 0.
    EXPECT_EQ(edit->Text(), String(u"0"));
}

TEST_F(cxSpinEditTest, LettersAreRefusedWithABeepAndDigitsTaken) {
    TcxSpinEdit* edit = AddSpin(10, 1, 12);
    edit->SetValue(Variant(Int64(1)));
    TcxSpinEdit* other = AddSpin(40);
    ShowForm();
    Focus(edit);
    edit->SelectAll();
    // With the whole text selected an accepted character would replace it, so the "1" that remains
    // shows that a refused one does not even delete the selection. Each of the three letters beeps
    // once.
    Type(u"abc");
    EXPECT_EQ(TextEditTesting::beeps, 3);
    EXPECT_EQ(edit->Text(), String(u"1"));
    // Selects again so that the 7 replaces the 1; typed beside it, the text would be 17 or 71.
    edit->SelectAll();
    Type(u"7");
    EXPECT_EQ(edit->Value().AsInt64(), 7) << "typed text is the value while focused";
    Focus(other);
    // EditValue is the stored value, checked once the focus has gone. Value already followed the
    // typed text before that.
    EXPECT_EQ(edit->EditValue().AsInt64(), 7);
    EXPECT_TRUE(reported.empty());
}

// A paste does not arrive as single key presses, so it needs a check of its own. The whole text is
// selected first, which means that a paste let through would have replaced the 4.
TEST_F(cxSpinEditTest, PastedLettersAreRefusedAsTypedOnesAre) {
    TcxSpinEdit* edit = AddSpin(10, 1, 12);
    edit->SetValue(Variant(Int64(4)));
    ShowForm();
    Focus(edit);
    edit->SelectAll();
    PutClipboard(u"abc");
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), String(u"4"));
    EXPECT_EQ(edit->Value().AsInt64(), 4);
}

// "1e3" passes the character test of an integer editor but is no integer: the value falls
// back to the last good one, silently or with the error the properties ask for.
TEST_F(cxSpinEditTest, TextThatIsNoNumberIsRefusedOrReportedOnLeaving) {
    struct Case {
        const char* name;
        // Chooses the specific message about the number or the bounds over the generic one, and
        // turns a typed 20 from something to clamp into an error.
        bool exceptionOnInvalidInput;
        const char16_t* typed;
        // A null pointer means that nothing may be reported for the case.
        const char16_t* message;
        const char16_t* textAfter;
        // When false, the validation options are cleared, and the same bad text is then dropped
        // without a message.
        bool raise = true;
    };
    for (const Case& c : {Case{"generic", false, u"1e3", u"Invalid input value. Use escape key to abandon changes", u"1e3"},
                          Case{"invalid", true, u"1e3", u"Invalid numeric value", u"1e3"},
                          Case{"outOfBounds", true, u"20", u"Value out of bounds", u"20"},
                          Case{"silent", false, u"1e3", nullptr, u"1e3", false}}) {
        SCOPED_TRACE(c.name);
        // The list of reported errors is shared by the whole test, so an entry left from the case
        // before would be taken for this one's.
        reported.clear();
        TcxSpinEdit* edit = AddSpin(10, 1, 12);
        edit->Properties()->SetExceptionOnInvalidInput(c.exceptionOnInvalidInput);
        if (!c.raise) edit->Properties()->SetValidationOptions({});
        edit->SetValue(Variant(Int64(4)));
        TcxSpinEdit* other = AddSpin(40);
        ShowForm();
        Focus(edit);
        edit->SelectAll();
        Type(c.typed);
        // The text now comes from the user and not from the value, and the two may differ until
        // the editor is left.
        EXPECT_TRUE(edit->IsCustomText());
        if (!c.exceptionOnInvalidInput) {
            EXPECT_EQ(edit->Value().AsInt64(), 4) << "the last good value while the text is no number";
        }
        // Moving the focus is what runs the validation. Its error ends up in the list of reported
        // errors and does not reach the test as an exception.
        Focus(other);
        if (c.message) {
            // Has to stop the test here, because the next line reads the first entry.
            ASSERT_FALSE(reported.empty());
            EXPECT_EQ(reported.front(), String(c.message));
        } else {
            EXPECT_TRUE(reported.empty()) << (reported.empty() ? std::string() : ToUtf8(reported.front()));
        }
        // The refused text stays on show while the stored value remains 4, so after a failed
        // validation the text and the value disagree on purpose.
        EXPECT_EQ(edit->EditValue().AsInt64(), 4) << "the value is kept";
        EXPECT_EQ(edit->Text(), String(c.textAfter));
        // The next case puts its own pair of editors in the same places, so this pair goes first.
        // The pump then lets messages still waiting be handled before new editors are made.
        edit->Free();
        other->Free();
        Pump();
    }
}

// With the default settings 20 in a 1 to 12 box is corrected to 12 without any message. The same
// text is reported and kept on show when ExceptionOnInvalidInput is set.
TEST_F(cxSpinEditTest, AValueTypedOutOfBoundsIsClampedOnLeaving) {
    TcxSpinEdit* edit = AddSpin(10, 1, 12);
    TcxSpinEdit* other = AddSpin(40);
    edit->SetValue(Variant(Int64(3)));
    ShowForm();
    Focus(edit);
    edit->SelectAll();
    Type(u"20");
    Focus(other);
    EXPECT_EQ(edit->Text(), String(u"12"));
    EXPECT_EQ(edit->EditValue().AsInt64(), 12);
    EXPECT_TRUE(reported.empty());
}

// CanEdit set to false blocks changes to the text through typing and Delete, but not stepping: a
// typed 5 beeps and leaves 3, while Up still gives 4.
TEST_F(cxSpinEditTest, WithoutCanEditTypingBeepsButKeysStillStep) {
    TcxSpinEdit* edit = AddSpin(10, 1, 12);
    edit->Properties()->SetCanEdit(false);
    edit->SetValue(Variant(Int64(3)));
    std::vector<WORD> keyDowns;
    // The handler gets the key by reference and could change it. It only records it here, so what
    // happens to the key afterwards is the editor's doing.
    edit->SetOnKeyDown([&](TObject*, Word& Key, TShiftState) { keyDowns.push_back(Key); });
    ShowForm();
    Focus(edit);
    Type(u"5");
    EXPECT_EQ(TextEditTesting::beeps, 1);
    EXPECT_EQ(edit->Text(), String(u"3"));
    Stroke(VK_UP);
    EXPECT_EQ(edit->Text(), String(u"4"));
    // Drops the earlier keys so that the check at the end can only be met by Delete.
    keyDowns.clear();
    Stroke(VK_DELETE);
    EXPECT_EQ(edit->Text(), String(u"4"));
    EXPECT_FALSE(keyDowns.empty()) << "OnKeyDown fires before Delete is swallowed";
}

// The typed point is turned into the locale's comma, so the text reads "2,25" and parses as 2.25.
// The step then adds exactly 1 and keeps the fraction, giving "3,25".
TEST_F(cxSpinEditTest, FloatEditorsTakeThePointAsTheDecimalSeparator) {
    TcxSpinEdit* edit = AddSpin(10);
    edit->Properties()->SetValueType(vtFloat);
    ShowForm();
    Focus(edit);
    edit->SelectAll();
    Type(u"2.25");
    EXPECT_EQ(edit->Text(), String(u"2,25"));
    EXPECT_DOUBLE_EQ(edit->Value().AsDouble(), 2.25);
    Stroke(VK_UP);
    EXPECT_EQ(edit->Text(), String(u"3,25"));
}

// The float editor's range is its type's, both ends included: the largest amount a user may
// type is taken, one past it is refused and the value kept.
TEST_F(cxSpinEditTest, AFloatEditorTakesItsInclusiveBoundAndRefusesPastIt) {
    struct Row {
        const char16_t* typed;
        bool taken;
        Double value;
    };
    // The largest finite Double is about 1.798E308, so 1,7E308 fits on both sides of zero while
    // 1,8E308 and 1E309 do not. A refused row expects the 5 that is written at the start of each
    // pass.
    const Row rows[] = {
        {u"1,7E308", true, 1.7E308},
        {u"-1,7E308", true, -1.7E308},
        {u"1,8E308", false, 5},
        {u"1E309", false, 5},
    };
    TcxSpinEdit* edit = AddSpin(10);
    edit->Properties()->SetValueType(vtFloat);
    // Without validation options a refused text is dropped silently, which is why the list of
    // reported errors can be expected to stay empty.
    edit->Properties()->SetValidationOptions({});
    TcxSpinEdit* other = AddSpin(40);
    ShowForm();
    for (const Row& row : rows) {
        SCOPED_TRACE(ToUtf8(row.typed));
        // Resets the value for each row; without it a refused amount would appear to keep the
        // amount accepted by the row before.
        edit->SetValue(Variant(5.0));
        Variant parsed;
        // Checks the parser by itself before the same text is typed, so a failure shows whether
        // the parsing or the handling on leaving is at fault.
        EXPECT_EQ(edit->Properties()->ParseValueText(row.typed, parsed), row.taken);
        Focus(edit);
        edit->SelectAll();
        Type(row.typed);
        Focus(other);
        EXPECT_EQ(edit->Value().AsDouble(), row.value);
    }
    EXPECT_TRUE(reported.empty());
}

// A step that is no finite number is refused where it is set, so no step ever adds one.
TEST_F(cxSpinEditTest, ANonFiniteIncrementIsRefusedAndTheStepKept) {
    const Double nonFinite[] = {std::numeric_limits<Double>::quiet_NaN(), std::numeric_limits<Double>::infinity(),
                                -std::numeric_limits<Double>::infinity()};
    for (TcxSpinEditValueType type : {vtInt, vtFloat}) {
        TcxSpinEdit* edit = AddSpin(type == vtInt ? 10 : 40);
        edit->Properties()->SetValueType(type);
        // Values other than the defaults 1 and 10, so that a refused setter which reset the step
        // would be told apart from one that kept it.
        edit->Properties()->SetIncrement(2);
        edit->Properties()->SetLargeIncrement(20);
        ShowForm();
        Focus(edit);
        for (Double step : nonFinite) {
            SCOPED_TRACE(step);
            // The setter has to throw before it stores anything, as the getters below still have
            // to return 2 and 20.
            EXPECT_THROW(edit->Properties()->SetIncrement(step), EcxEditError);
            EXPECT_THROW(edit->Properties()->SetLargeIncrement(step), EcxEditError);
            EXPECT_EQ(edit->Properties()->Increment(), 2);
            EXPECT_EQ(edit->Properties()->LargeIncrement(), 20);
        }
        // Shows that the kept steps are the ones in use: 1 plus 2 gives 3, and 3 less the large
        // step of 20 gives -17. AsDouble reads the result for both value types.
        edit->SetValue(Variant(Int64(1)));
        EXPECT_TRUE(edit->Increment(sebForward));
        EXPECT_EQ(edit->Value().AsDouble(), 3);
        EXPECT_TRUE(edit->Increment(sebFastBackward));
        EXPECT_EQ(edit->Value().AsDouble(), -17);
    }
}

// Characters are tested one at a time, and "e" passes without a beep; the parser then refuses the
// text as a whole. The focus stays in the editor, so Value falls back to 8 without any validation
// having run.
TEST_F(cxSpinEditTest, AnIntegerEditorTakesTheExponentCharacterButNotItsText) {
    TcxSpinEdit* edit = AddSpin(10);
    edit->SetValue(Variant(Int64(8)));
    ShowForm();
    Focus(edit);
    edit->SelectAll();
    Type(u"1e3");
    EXPECT_EQ(edit->Text(), String(u"1e3"));
    EXPECT_EQ(TextEditTesting::beeps, 0);
    Variant parsed;
    EXPECT_FALSE(edit->Properties()->ParseValueText(u"1e3", parsed));
    EXPECT_EQ(edit->Value().AsInt64(), 8);
}

// Validation turns an empty text into 0 clamped to the bounds, so leaving an emptied editor
// shows and stores the nearest bound; a null edit value set from outside reads the same.
TEST_F(cxSpinEditTest, AnEmptiedEditorTakesTheNearestBoundOnLeaving) {
    TcxSpinEdit* edit = AddSpin(10, 1, 12);
    TcxSpinEdit* other = AddSpin(40);
    edit->SetValue(Variant(Int64(6)));
    ShowForm();
    Focus(edit);
    edit->SelectAll();
    Stroke(VK_DELETE);
    ASSERT_EQ(edit->Text(), String());
    EXPECT_EQ(edit->Value().AsInt64(), 1) << "an empty text reads as 0 clamped";
    Focus(other);
    EXPECT_EQ(edit->Text(), String(u"1"));
    EXPECT_EQ(edit->EditValue().AsInt64(), 1);
    EXPECT_TRUE(reported.empty());
    // SetEditValue lets a null through, unlike SetValue, which ignores it. Reading Value then
    // gives an integer within the bounds and no null.
    edit->SetEditValue(Null());
    EXPECT_EQ(edit->Value().AsInt64(), 1);
    EXPECT_EQ(VarType(edit->Value()), varInt64);
}

// ---- The application's month editors

TEST_F(cxSpinEditTest, TheMonthEditorsStepWithinOneToTwelve) {
    TcxSpinEdit* first = AddSpin(10, 1, 12);
    TcxSpinEdit* last = AddSpin(40, 1, 12);
    for (TcxSpinEdit* edit : {first, last}) {
        // Right-aligned at rest and while editing: the second setting keeps the text from moving
        // to the left when the box takes the focus.
        edit->Properties()->Alignment()->SetHorz(taRightJustify);
        edit->Properties()->SetUseLeftAlignmentOnEditing(false);
    }
    first->SetValue(Variant(1));
    last->SetValue(Variant(12));
    ShowForm();
    EXPECT_EQ(first->Text(), String(u"1"));
    EXPECT_EQ(last->Text(), String(u"12"));
    Focus(last);
    Stroke(VK_UP);
    EXPECT_EQ(last->Text(), String(u"12"));
    Focus(first);
    // Down at 1 does nothing, and the two strokes up then give 2 and 3. Had Down wrapped to 12 or
    // gone to 0, the result would not be 3.
    Stroke(VK_DOWN);
    Stroke(VK_UP);
    Stroke(VK_UP);
    // Takes the focus from the first box, so the 3 read next is the value that outlasted the
    // editing.
    Focus(last);
    EXPECT_EQ(first->Value().AsInt64(), 3);
    EXPECT_EQ(last->Value().AsInt64(), 12);
    EXPECT_EQ(VarType(first->Value()), varInt64);
}

// Esc on a month box as the application makes them (1 to 12, at 12): whatever stepped or typed
// since the box took the focus, Esc shows December again and the box's value is December, and
// leaving it by Tab stores December. The text shown is read from the window the user sees it
// in.
struct TSpinEscRow {
    const char* name;
    std::vector<std::string> steps;  // "Down", "Up", "Wheel-", "Button-", "Enter", or digits typed
};

std::ostream& operator<<(std::ostream& AStream, const TSpinEscRow& ARow) { return AStream << ARow.name; }

class cxSpinEditEscTest : public cxSpinEditTest, public ::testing::WithParamInterface<TSpinEscRow> {
protected:
    // The text of the window under the editor's text, as the platform draws it.
    static String ShownText(TcxCustomEdit* AEdit) {
        // Asks the platform which window lies at that point, so the text comes from the window on
        // top there and not from the editor's own record. The form has to be visible and
        // uncovered. The point is near the left edge, away from the buttons at the right.
        const HWND shown = WindowFromPoint(AEdit->ClientToScreen(TPoint{10, AEdit->Height() / 2}));
        Char buffer[64] = {};
        // The buffer holds 63 characters and the terminating zero; a longer text would be cut off.
        const int length = GetWindowText(shown, buffer, 64);
        // Keeps a negative length from turning into a huge unsigned size. An empty result is then
        // simply an empty string.
        return String(buffer, std::size_t(std::max(length, 0)));
    }
    // Turns one word of a row into input. Anything that matches no name is typed as text, so a
    // misspelt name would be typed letter by letter and not reported.
    void Step(TcxSpinEdit* AEdit, const std::string& AStep) {
        if (AStep == "Down") Stroke(VK_DOWN);
        else if (AStep == "Up") Stroke(VK_UP);
        else if (AStep == "PageDown") Stroke(VK_NEXT);
        else if (AStep == "Enter") Stroke(VK_RETURN);
        else if (AStep == "Wheel-") Wheel(AEdit, -WHEEL_DELTA);
        else if (AStep == "Button-") {
            // Pressed and released at the same point with no clock tick between, so the button
            // steps once and does not start to repeat.
            const TPoint down = ButtonCentre(AEdit, sebBackward);
            Press(AEdit, down);
            Release(AEdit, down);
        } else Type(Utf8ToString(AStep));
    }
};

TEST_P(cxSpinEditEscTest, EscShowsAndKeepsTheValueTheBoxHadOnEntry) {
    TcxSpinEdit* month = AddSpin(10, 1, 12);
    month->Properties()->Alignment()->SetHorz(taRightJustify);
    month->SetValue(Variant(12));
    // Gives Tab another control to move to; with a single box on the form the focus could not
    // leave it.
    AddSpin(40, 1, 12);
    ShowForm();
    Focus(month);
    for (const std::string& step : GetParam().steps) Step(month, step);
    // Without this the checks after Esc would prove nothing, since a box that never changed would
    // show 12 anyway.
    ASSERT_NE(ShownText(month), String(u"12")) << "the steps changed the box";
    Stroke(VK_ESCAPE);
    EXPECT_EQ(ShownText(month), String(u"12"));
    EXPECT_EQ(month->Value().AsInt64(), 12) << "the value the box shows";
    // Leaving the box validates and stores, so a leftover of the abandoned edit would come back
    // here even if Esc had restored the display.
    Stroke(VK_TAB);
    ASSERT_FALSE(month->Focused());
    EXPECT_EQ(ShownText(month), String(u"12")) << "left as Esc put it";
    EXPECT_EQ(month->Value().AsInt64(), 12);
    EXPECT_EQ(month->EditValue().AsInt64(), 12) << "the value stored on leaving";
}

// The rows with Enter matter most: accepting a value in the middle does not move the point that
// Esc returns to. After 3, Enter and 1, it is still the 12 from when the box took the focus.
const TSpinEscRow spinEscRows[] = {
    {"Down", {"Down"}},
    {"DownTwice", {"Down", "Down"}},
    {"PageDown", {"PageDown"}},
    {"Wheel", {"Wheel-"}},
    {"SpinButton", {"Button-"}},
    {"TypedThenStepped", {"5", "Up"}},
    {"SteppedThenTyped", {"Down", "7"}},
    {"TypedEnteredTypedAgain", {"3", "Enter", "1"}},
    {"SteppedEnteredSteppedAgain", {"Down", "Enter", "Down"}},
};
INSTANTIATE_TEST_SUITE_P(Sequences, cxSpinEditEscTest, ::testing::ValuesIn(spinEscRows),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// ---- Layout and pixels

TEST_F(cxSpinEditTest, ButtonsArePlacedByPosition) {
    struct Case {
        TcxSpinEditButtonsPosition position;
        bool fast;
        Integer count;
    };
    for (const Case& c : {Case{sbpVert, false, 2}, Case{sbpVert, true, 4}, Case{sbpHorzRight, true, 4},
                          Case{sbpHorzLeftRight, true, 4}}) {
        TcxSpinEdit* edit = AddSpin(10);
        edit->Properties()->SpinButtons()->SetPosition(c.position);
        edit->Properties()->SpinButtons()->SetShowFastButtons(c.fast);
        ShowForm();
        TcxCustomEditViewInfo* viewInfo = edit->ViewInfo();
        // Has to stop the test on a mismatch, because the count bounds the loop that fills the
        // array of four below.
        ASSERT_EQ(viewInfo->ButtonCount(), c.count);
        TRect byIndex[4];
        // Rearranges the rectangles from list order to button index. Without fast buttons their
        // two slots are not filled, so the checks below read them only when the case has them.
        for (Integer i = 0; i < c.count; ++i) byIndex[viewInfo->Buttons(i)->ButtonIndex] = viewInfo->Buttons(i)->Bounds;
        const TRect& backward = byIndex[sebBackward];
        const TRect& forward = byIndex[sebForward];
        if (c.position == sbpVert) {
            EXPECT_EQ(forward.Left, backward.Left);
            EXPECT_EQ(forward.Right, backward.Right);
            EXPECT_EQ(forward.Bottom, backward.Top) << "forward above backward";
        } else {
            // Side by side the two share a top edge. With both at the right they also touch, while
            // the split arrangement leaves the text between them.
            EXPECT_EQ(forward.Top, backward.Top);
            if (c.position == sbpHorzRight)
                EXPECT_EQ(backward.Right, forward.Left);
            else
                EXPECT_LT(backward.Right, forward.Left) << "backward at the left edge";
        }
        if (c.fast) {
            EXPECT_GT(byIndex[sebFastForward].Left, forward.Left) << "fast forward at the right edge";
            EXPECT_GT(byIndex[sebFastForward].Width(), 0);
        }
        // Picks the edge the text must end at. With all four buttons in a row at the right, the
        // fast backward button is the limit; in the other arrangements without an override below
        // it is the forward button.
        const Integer rightmostLeft = c.position == sbpHorzRight && c.fast ? byIndex[sebFastBackward].Left : forward.Left;
        EXPECT_LE(edit->InnerEditControl()->BoundsRect().Right, c.fast && c.position == sbpVert
                                                                     ? byIndex[sebFastBackward].Left
                                                                     : rightmostLeft);
        // In the split arrangement the text has a limit at its left side as well, the end of the
        // backward button.
        if (c.position == sbpHorzLeftRight) {
            EXPECT_GE(edit->InnerEditControl()->BoundsRect().Left, backward.Right);
        }
        edit->Free();
    }
}

// Draws five states on one form and compares the whole window with a stored picture, so the
// positions, the values and the size of the form are all part of the expected result.
TEST_F(cxSpinEditTest, SpinButtonsAsDrawn) {
    TcxSpinEdit* vertical = AddSpin(8);
    TcxSpinEdit* fast = AddSpin(38);
    fast->Properties()->SpinButtons()->SetShowFastButtons(true);
    fast->Properties()->SpinButtons()->SetPosition(sbpHorzRight);
    TcxSpinEdit* pressed = AddSpin(68);
    TcxSpinEdit* disabled = AddSpin(98);
    disabled->SetEnabled(false);
    TcxSpinEdit* leftRight = AddSpin(128);
    leftRight->Properties()->SpinButtons()->SetPosition(sbpHorzLeftRight);
    leftRight->Properties()->SpinButtons()->SetShowFastButtons(true);
    for (TcxSpinEdit* edit : {vertical, fast, pressed, disabled, leftRight}) edit->SetValue(Variant(7));
    form->SetBounds(100, 100, 220, 160);
    ShowForm();
    // No editor is hot: the cursor is off the form.
    InjectMouseMove(TPoint{0, 0});
    Pump();
    Focus(pressed);
    // The key is held and not stroked, because the button is drawn pressed only while it is down.
    // The press also steps the value from 7 to 6, which is what the picture has to show.
    InjectKey(VK_DOWN, true);
    Pump();
    ASSERT_EQ(pressed->PressedState(), epsDown);
    Focus(pressed);
    form->Repaint();
    Pump();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "controls/editors/references/spin-buttons.png"));
    DeleteObject(shot);
    // Released only after the capture, so that the key does not stay down for whatever runs next.
    InjectKey(VK_DOWN, false);
    Pump();
}

// The flat styles frame each button by the sides it shares with its neighbours; the held
// key shows its button pressed.
TEST_F(cxSpinEditTest, FlatStyleSpinButtonsAsDrawn) {
    struct Cell {
        TcxEditButtonStyle style;
        TcxSpinEditButtonsPosition position;
        bool fast;
    };
    const Cell cells[] = {{btsHotFlat, sbpVert, false},       {btsHotFlat, sbpHorzRight, true},
                          {btsUltraFlat, sbpVert, true},       {btsUltraFlat, sbpHorzLeftRight, true},
                          {btsHotFlat, sbpVert, false},        {btsUltraFlat, sbpHorzRight, false}};
    std::vector<TcxSpinEdit*> edits;
    Integer top = 8;
    for (const Cell& cell : cells) {
        TcxSpinEdit* edit = AddSpin(top);
        edit->Style()->SetButtonStyle(cell.style);
        edit->Properties()->SpinButtons()->SetPosition(cell.position);
        edit->Properties()->SpinButtons()->SetShowFastButtons(cell.fast);
        edit->SetValue(Variant(7));
        edits.push_back(edit);
        // One row for each editor. The height of the form is worked out from the final value, so a
        // new cell makes the form taller and needs new pictures.
        top += 30;
    }
    form->SetBounds(100, 100, 220, top + 4);
    ShowForm();
    InjectMouseMove(TPoint{0, 0});
    Pump();
    // Hot-flat pressed (the fifth) and ultra-flat pressed with an outer border (the last).
    for (TcxSpinEdit* pressed : {edits[4], edits[5]}) {
        Focus(pressed);
        InjectKey(VK_UP, true);
        Pump();
        ASSERT_EQ(pressed->PressedState(), epsUp);
        if (pressed == edits[4]) {
            // Keep the hot-flat button's look while the other key is held: draw it now.
            form->Repaint();
            Pump();
            shots.push_back(CaptureWindow(form->Handle()));
        }
        // Let go before the focus moves on, so that the next editor gets a press of its own and
        // not a key already held.
        InjectKey(VK_UP, false);
        Pump();
    }
    ASSERT_EQ(shots.size(), 1u);
    Focus(edits[5]);
    InjectKey(VK_UP, true);
    Pump();
    form->Repaint();
    Pump();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shots.front(), "controls/editors/references/spin-buttons-hotflat-pressed.png"));
    EXPECT_TRUE(MatchesReference(shot, "controls/editors/references/spin-buttons-flat.png"));
    InjectKey(VK_UP, false);
    Pump();
    DeleteObject(shot);
    for (HBITMAP s : shots) DeleteObject(s);
}

// A skin that fills each editor button with one colour and notes the glyphs it is asked for.
class TSpinTestSkinPainter : public TcxStandardLookAndFeelPainter {
public:
    // Used both for painting and for the pixel check, so the two cannot drift apart.
    static constexpr TColor Fill = TColor(0x00336699);
    // Grows with each paint of each editor using the skin. A test has to clear it before the paint
    // it wants to look at.
    std::vector<std::string> Glyphs;
    // The name under which the painter is selected and later unregistered; the strings in the test
    // have to match it.
    String LookAndFeelName() override { return u"SpinTestSkin"; }
    TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsSkin; }
    void DrawEditorButton(TcxCanvas* ACanvas, const TRect& ARect, TcxEditBtnKind, TcxButtonState,
                          TcxEditBtnPosition) override {
        // Covers the button completely. The glyph override paints nothing, so a pixel of another
        // colour inside a button must have been drawn by someone else.
        ACanvas->FillRect(ARect, Fill);
    }
    void DrawEditorButtonGlyph(TcxCanvas*, const TRect&, TcxEditBtnKind AKind, TcxButtonState,
                               TcxEditBtnPosition APosition) override {
        // Records the request and draws nothing. Every position other than left is noted as right,
        // so a middle position would not be told apart.
        Glyphs.push_back(KindName(AKind) + (APosition == cxbpLeft ? " at left" : " at right"));
    }
    static std::string KindName(TcxEditBtnKind AKind) {
        switch (AKind) {
            case cxbkSpinUpBtn: return "spin up";
            case cxbkSpinDownBtn: return "spin down";
            case cxbkSpinLeftBtn: return "spin left";
            case cxbkSpinRightBtn: return "spin right";
            // Keeps the number of an unexpected kind in the text, so that a failed comparison
            // shows which one was asked for.
            default: return "other " + std::to_string(AKind);
        }
    }
};

// The skin draws a spin button's arrow as its glyph, and the editor adds no arrow of its own.
TEST_F(cxSpinEditTest, ASkinDrawsTheSpinGlyphsAndTheEditorNoArrows) {
    auto* painter = new TSpinTestSkinPainter;
    ASSERT_TRUE(cxLookAndFeelPaintersManager->Register(painter));
    // Runs when the test ends, also when an assertion returns early, so the skin does not stay
    // registered for later tests.
    TScopeGuard unregister([] { cxLookAndFeelPaintersManager->Unregister(u"SpinTestSkin"); });
    struct TCase {
        TcxSpinEditButtonsPosition position;
        bool fast;
        std::vector<std::string> glyphs;  // sorted
    };
    // The fast buttons ask for the same kind of glyph as the plain ones, so with them shown each
    // entry appears twice. The vertical layout uses up and down, the horizontal ones left and
    // right.
    const TCase cases[] = {
        {sbpVert, false, {"spin down at right", "spin up at right"}},
        {sbpVert, true, {"spin down at right", "spin down at right", "spin up at right", "spin up at right"}},
        {sbpHorzRight, true, {"spin left at right", "spin left at right", "spin right at right", "spin right at right"}},
        {sbpHorzLeftRight, true, {"spin left at left", "spin left at left", "spin right at right", "spin right at right"}},
    };
    std::vector<TcxSpinEdit*> edits;
    Integer top = 8;
    for (const TCase& c : cases) {
        TcxSpinEdit* edit = AddSpin(top);
        edit->Style()->LookAndFeel()->SetSkinName(u"SpinTestSkin");
        edit->Properties()->SpinButtons()->SetPosition(c.position);
        edit->Properties()->SpinButtons()->SetShowFastButtons(c.fast);
        edit->SetValue(Variant(7));
        edits.push_back(edit);
        top += 30;
    }
    form->SetBounds(100, 100, 220, top + 4);
    ShowForm();
    // Moves the cursor off the form so that no button is drawn as hot.
    InjectMouseMove(TPoint{0, 0});
    Pump();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TcxSpinEdit* edit = edits[i];
        TcxCustomEditViewInfo* viewInfo = edit->ViewInfo();
        // Without the skin in effect the painter would not be asked for anything, and the checks
        // below would fail for a misleading reason.
        ASSERT_TRUE(viewInfo->UseSkins);
        // Showing the form has already added glyphs from all four editors. Clearing right before
        // the repaint leaves those of this editor alone.
        painter->Glyphs.clear();
        edit->Repaint();
        Pump();
        std::vector<std::string> glyphs = painter->Glyphs;
        // Sorted like the expected lists, so the order in which the buttons are drawn does not
        // matter.
        std::sort(glyphs.begin(), glyphs.end());
        EXPECT_EQ(glyphs, cases[i].glyphs);
        // Every pixel of every button is the skin's fill: no arrow drawn over it.
        HDC dc = GetDC(edit->Handle());
        // Counts the pixels that differ and checks the total once, which gives one failure for
        // each editor and not one for each pixel.
        Integer foreign = 0;
        for (Integer b = 0; b < viewInfo->ButtonCount(); ++b) {
            const TRect r = viewInfo->Buttons(b)->VisibleBounds;
            // The right and bottom edges are not part of the rectangle, so both loops stop before
            // them; going one further would read pixels outside the button.
            for (Integer y = r.Top; y < r.Bottom; ++y)
                for (Integer x = r.Left; x < r.Right; ++x)
                    if (GetPixel(dc, x, y) != static_cast<COLORREF>(ColorToRGB(TSpinTestSkinPainter::Fill))) ++foreign;
        }
        ReleaseDC(edit->Handle(), dc);
        EXPECT_EQ(foreign, 0);
    }
}

}  // namespace

namespace {

// Spin properties kept in a repository item, as forms store them.
class TSpinItem : public TcxEditRepositoryItem {
    QV_CLASS(TSpinItem, TcxEditRepositoryItem)
    explicit TSpinItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
    // Names the class of the properties this item holds. The unchecked cast in SpinProperties
    // relies on it, so the two have to change together.
    TClass GetEditPropertiesClass() override { return TcxSpinEditProperties::StaticClass(); }
    TcxSpinEditProperties* SpinProperties() const { return static_cast<TcxSpinEditProperties*>(Properties()); }
};

// Writes an item with changed settings, looks for the names in the bytes and reads the stream into
// a second item. Looking at the bytes as well shows that a setting was really stored and did not
// just match a default.
TEST(cxSpinEditPropertiesStreamTest, ZeroIncrementsAndTheSettingsGoThroughAFormStream) {
    TMemoryStream stream;
    {
        TSpinItem source(nullptr);
        TcxSpinEditProperties* properties = source.SpinProperties();
        // Zero needs an entry of its own in the stream, ZeroIncrement. If nothing were stored, the
        // reader would keep the default of 1 and the setting would be lost.
        properties->SetIncrement(0);
        properties->SetLargeIncrement(0);
        properties->SetValueType(vtFloat);
        properties->SetMinMaxValues(12, 1);
        properties->SpinButtons()->SetShowFastButtons(true);
        properties->SetUseCtrlIncrement(true);
        WriteComponentToStream(stream, &source);
    }
    // Taken after the source item has gone out of scope, so what is checked from here on comes
    // from the stream alone.
    const std::string bytes = FormStreamBytes(stream);
    for (const char* stored : {"Properties.ZeroIncrement", "Properties.ZeroLargeIncrement", "Properties.ValueType",
                               "Properties.MaxValue", "Properties.MinValue", "Properties.SpinButtons.ShowFastButtons",
                               "Properties.UseCtrlIncrement"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    // Settings left at their defaults must not appear, which keeps the stored form small and shows
    // that the writer compares with the defaults.
    for (const char* defaulted : {"Properties.CanEdit", "Properties.SpinButtons.Position"})
        EXPECT_EQ(bytes.find(FormStreamName(defaulted)), std::string::npos) << defaulted;
    // Writing leaves the position at the end, so reading without this would find nothing.
    stream.SetPosition(0);
    TSpinItem copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    TcxSpinEditProperties* properties = copy.SpinProperties();
    EXPECT_EQ(properties->Increment(), 0.0) << "not the default 1";
    EXPECT_EQ(properties->LargeIncrement(), 0.0);
    EXPECT_EQ(properties->ValueType(), vtFloat);
    EXPECT_EQ(properties->MinValue(), 1.0);
    EXPECT_EQ(properties->MaxValue(), 12.0);
    EXPECT_TRUE(properties->SpinButtons()->ShowFastButtons());
    // The number of buttons follows from the fast-button setting, so four of them show that
    // reading it also rebuilt the collection.
    EXPECT_EQ(properties->Buttons()->Count(), 4);
    EXPECT_TRUE(properties->UseCtrlIncrement());
}

// The counterpart for an untouched item: neither the increments nor the zero entry may be written,
// since a ZeroIncrement stored by mistake would turn the default step of 1 into 0 on reading.
TEST(cxSpinEditPropertiesStreamTest, DefaultIncrementsAreNotStored) {
    TMemoryStream stream;
    TSpinItem source(nullptr);
    WriteComponentToStream(stream, &source);
    const std::string bytes = FormStreamBytes(stream);
    for (const char* name : {"Properties.Increment", "Properties.LargeIncrement", "Properties.ZeroIncrement",
                             "Properties.ValueType"})
        EXPECT_EQ(bytes.find(FormStreamName(name)), std::string::npos) << name;
}

}  // namespace
