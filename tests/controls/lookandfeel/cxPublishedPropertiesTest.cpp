// What the control base and the scroll-bar control store in a form stream: exactly the
// published names their descriptions list, with the listed defaults, every one of them read
// back from a form written with all of them away from their defaults.
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxScrollBar.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBar.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace PublishedCheck;

// A form with a handler for every event type the classes here publish.
class TLookAndFeelStreamForm : public TForm {
    QV_CLASS(TLookAndFeelStreamForm, TForm)
    explicit TLookAndFeelStreamForm(TComponent* AOwner) : TForm(AOwner) {}
};

// A library control as its descendants are: the control base adds nothing to publish but its
// touch settings and gesture event.
class TPlainLibraryControl : public TcxControl {
    QV_CLASS(TPlainLibraryControl, TcxControl)
    explicit TPlainLibraryControl(TComponent* AOwner) : TcxControl(AOwner) {}
};

const bool formReady = [] {
    PublishMethods(TLookAndFeelStreamForm::StaticClass(),
                   {AnyHandler<TNotifyEvent>(u"OnNotify"), AnyHandler<TScrollEvent>(u"OnScrollBar"),
                    AnyHandler<TContextPopupEvent>(u"OnPopup"), AnyHandler<TDragDropEvent>(u"OnDrop"),
                    AnyHandler<TDragOverEvent>(u"OnOver"), AnyHandler<TEndDragEvent>(u"OnEnd"),
                    AnyHandler<TStartDockEvent>(u"OnDockStart"), AnyHandler<TStartDragEvent>(u"OnDragStart"),
                    AnyHandler<TKeyEvent>(u"OnKey"), AnyHandler<TKeyPressEvent>(u"OnKeyChar"),
                    AnyHandler<TMouseWheelEvent>(u"OnWheel"), AnyHandler<TMouseWheelUpDownEvent>(u"OnWheelStep"),
                    AnyHandler<TMouseEvent>(u"OnButton"), AnyHandler<TMouseMoveEvent>(u"OnMove"),
                    AnyHandler<TGestureEvent>(u"OnTouchGesture")});
    RegisterClasses({TLookAndFeelStreamForm::StaticClass(), TPlainLibraryControl::StaticClass(),
                     TPopupMenu::StaticClass()});
    return true;
}();

// Every control stores its bounds, whatever its list says.
#define QV_BOUNDS u"Left", u"Top", u"Width", u"Height"

const std::vector<TClassList>& Lists() {
    static const std::vector<TClassList> lists = {
        {TcxScrollBar::StaticClass(),
         {QV_BOUNDS, u"Align", u"Anchors", u"Constraints", u"Ctl3D", u"DragCursor", u"DragKind", u"DragMode",
          u"Enabled", u"Kind=sbHorizontal", u"LargeChange=1", u"LookAndFeel", u"Max=100", u"Min=0", u"PageSize",
          u"ParentCtl3D", u"ParentShowHint", u"PopupMenu", u"Position=0", u"ShowHint", u"SmallChange=1",
          u"UnlimitedTracking=False", u"Visible", u"OnChange", u"OnContextPopup", u"OnDragDrop", u"OnDragOver",
          u"OnEndDock", u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp",
          u"OnMouseEnter", u"OnMouseLeave", u"OnMouseWheel", u"OnMouseWheelDown", u"OnMouseWheelUp", u"OnScroll",
          u"OnStartDock", u"OnStartDrag"}},
        // The control base publishes Touch and OnGesture; what the windowed control publishes
        // for every control (bounds, click, mouse, key and focus events, help topic) stays.
        {TPlainLibraryControl::StaticClass(),
         {QV_BOUNDS, u"Touch", u"OnGesture", u"HelpContext", u"OnClick", u"OnContextPopup", u"OnDblClick",
          u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseEnter",
          u"OnMouseLeave", u"OnMouseMove", u"OnMouseUp", u"OnResize"}},
    };
    return lists;
}

TEST(cxPublishedProperties, EachClassPublishesExactlyItsList) {
    TLookAndFeelStreamForm form(nullptr);
    for (const TClassList& list : Lists()) {
        SCOPED_TRACE(Utf8(list.Class->ClassName()));
        auto* fresh = list.Class->Create<TControl>(&form);
        fresh->SetParent(&form);
        ExpectPublishes(list, fresh);
    }
}

// Makes a form holding one control of each class, every published property away from its
// default.
std::unique_ptr<TLookAndFeelStreamForm> MakeChangedForm(TContext& ctx) {
    auto form = std::make_unique<TLookAndFeelStreamForm>(nullptr);
    form->SetName(u"Changed");
    ctx.Root = form.get();
    ctx.Lists = &Lists();
    // A range is set as a whole, so every value fits the others.
    ctx.SetByHand[u"Bar.Min"] = [](TPersistent* o) { static_cast<TcxScrollBar*>(o)->SetScrollParams(5, 90, 20, 7); };
    for (const String& held : {u"Bar.Max", u"Bar.Position", u"Bar.PageSize"})
        ctx.SetByHand[held] = [](TPersistent*) {};
    for (const TClassList& list : Lists()) {
        auto* control = list.Class->Create<TControl>(form.get());
        const String name = list.Class == TcxScrollBar::StaticClass() ? u"Bar" : u"Plain";
        control->SetName(name);
        control->SetParent(form.get());
        SetAwayFromDefaults(control, ctx, name + u".");
    }
    return form;
}

TEST(cxPublishedProperties, AFormOfEveryControlAwayFromItsDefaultsReadsBackEqual) {
    TContext ctx;
    auto written = MakeChangedForm(ctx);
    TBytes bytes = StoreForm(written.get());

    TLookAndFeelStreamForm read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    for (const TClassList& list : Lists()) {
        const String name = list.Class == TcxScrollBar::StaticClass() ? u"Bar" : u"Plain";
        ExpectControlReadBackEqual(Lists(), written.get(), &read, name, ctx.Skip);
    }
}

TEST(cxPublishedProperties, TouchSettingsAreStoredOnlyWhenTheyLeaveTheControlsDefaults) {
    TLookAndFeelStreamForm form(nullptr);
    form.SetName(u"Touching");
    auto* control = new TPlainLibraryControl(&form);
    control->SetName(u"Control");
    control->SetParent(&form);
    // The control base's own defaults (pan and press-and-tap, passed on to the parent) are
    // not the touch manager's.
    EXPECT_FALSE(control->IsTouchPropertyStored(tpInteractiveGestures));
    EXPECT_FALSE(control->IsTouchPropertyStored(tpInteractiveGestureOptions));
    auto stored = [&] {
        TBytes bytes = StoreForm(&form);
        const std::string raw(bytes.begin(), bytes.end());
        std::string name;
        for (char c : std::string("InteractiveGestures")) name += {c, '\0'};
        return raw.find(name) != std::string::npos;
    };
    EXPECT_FALSE(stored());
    control->Touch()->SetInteractiveGestures({igZoom});
    EXPECT_TRUE(control->IsTouchPropertyStored(tpInteractiveGestures));
    EXPECT_FALSE(control->IsTouchPropertyStored(tpInteractiveGestureOptions));
    EXPECT_TRUE(stored());

    TBytes bytes = StoreForm(&form);
    TLookAndFeelStreamForm read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    auto* copy = dynamic_cast<TPlainLibraryControl*>(read.FindComponent(u"Control"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Touch()->InteractiveGestures(), TInteractiveGestures{igZoom});
    EXPECT_EQ(copy->Touch()->InteractiveGestureOptions(), control->Touch()->InteractiveGestureOptions());
}

}  // namespace
