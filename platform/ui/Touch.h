#pragma once
// Touch input as controls see it: the interactive gestures a control takes and how, and the
// record of a gesture event that CM_GESTURE carries (LParam points at it; a handled gesture
// answers 1).

#include "platform/rtl/Component.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Types.h"
#include "platform/win/WinTypes.h"

// Gesture identifiers of the gesture event: the system's identifier + 256.
constexpr Integer igiFirst = 256;
constexpr Integer igiBegin = 257;
constexpr Integer igiEnd = 258;
constexpr Integer igiZoom = 259;
constexpr Integer igiPan = 260;
constexpr Integer igiRotate = 261;
constexpr Integer igiTwoFingerTap = 262;
constexpr Integer igiPressAndTap = 263;
constexpr Integer igiLast = 263;

enum TInteractiveGesture { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
QV_ENUM_NAMES(TInteractiveGesture, u"igZoom", u"igPan", u"igRotate", u"igTwoFingerTap", u"igPressAndTap")
using TInteractiveGestures = TSet<TInteractiveGesture>;

enum TInteractiveGestureOption {
    igoPanSingleFingerHorizontal,
    igoPanSingleFingerVertical,
    igoPanInertia,
    igoPanGutter,
    igoParentPassthrough
};
QV_ENUM_NAMES(TInteractiveGestureOption, u"igoPanSingleFingerHorizontal", u"igoPanSingleFingerVertical",
              u"igoPanInertia", u"igoPanGutter", u"igoParentPassthrough")
using TInteractiveGestureOptions = TSet<TInteractiveGestureOption>;

enum TInteractiveGestureFlag { gfBegin, gfInertia, gfEnd };
using TInteractiveGestureFlags = TSet<TInteractiveGestureFlag>;

// The direction of a scroll bar, and of a pan.
enum TScrollBarKind { sbHorizontal, sbVertical };

struct TSmallPoint {
    SmallInt x = 0;
    SmallInt y = 0;
    constexpr bool operator==(const TSmallPoint&) const = default;
};

struct TGestureEventInfo {
    Integer GestureID = 0;
    TPoint Location;
    TInteractiveGestureFlags Flags;
    Double Angle = 0;
    TSmallPoint InertiaVector;
    Integer Distance = 0;
    TSmallPoint TapLocation;
};

// The touch settings a form stream may keep, asked one by one of the control.
enum TTouchProperty { tpInteractiveGestures, tpInteractiveGestureOptions };

class TControl;

// A control's touch settings. By default a control takes every gesture and passes nothing on
// to its parent. The control decides which settings a form stream keeps.
class TTouchManager : public TPersistent {
    QV_CLASS(TTouchManager, TPersistent)
    explicit TTouchManager(TControl* AControl = nullptr) : control_(AControl) {}

    // The settings a new manager holds.
    static constexpr TInteractiveGestures DefaultInteractiveGestures{igZoom, igPan, igRotate, igTwoFingerTap,
                                                                     igPressAndTap};
    static constexpr TInteractiveGestureOptions DefaultInteractiveGestureOptions{
        igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia, igoPanGutter};

    TControl* Control() const { return control_; }
    // The component that recognises the control's custom gestures, or none. A change is told
    // to the control (CM_GESTUREMANAGERCHANGED); a freed manager is dropped.
    TComponent* GestureManager() const { return gestureManager_; }
    void SetGestureManager(TComponent* Value);
    TInteractiveGestures InteractiveGestures() const { return gestures_; }
    void SetInteractiveGestures(TInteractiveGestures Value) { gestures_ = Value; }
    TInteractiveGestureOptions InteractiveGestureOptions() const { return options_; }
    void SetInteractiveGestureOptions(TInteractiveGestureOptions Value) { options_ = Value; }
    void Assign(TPersistent* Source) override;

private:
    TControl* control_;
    TComponent* gestureManager_ = nullptr;
    TInteractiveGestures gestures_ = DefaultInteractiveGestures;
    TInteractiveGestureOptions options_ = DefaultInteractiveGestureOptions;
};
