// What the control base and the scroll-bar control store in a form stream: exactly the
// published names their descriptions list, with the listed defaults, every one of them read
// back from a form written with all of them away from their defaults.
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxScrollBar.h"
#include "controls/lookandfeel/dxFading.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBar.h"
#include "platform/rtl/RegisteredClasses.h"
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

// Every control stores its bounds, cursor, hint and help settings, whatever its list says.
#define QV_BOUNDS u"Left", u"Top", u"Width", u"Height", u"Cursor", u"Hint", u"HelpType", u"HelpKeyword", u"HelpContext=0"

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
        // for every control (click, mouse, key and focus events) stays.
        {TPlainLibraryControl::StaticClass(),
         {QV_BOUNDS, u"Touch", u"OnGesture", u"OnClick", u"OnContextPopup", u"OnDblClick",
          u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseEnter",
          u"OnMouseLeave", u"OnMouseMove", u"OnMouseUp", u"OnResize"}},
    };
    return lists;
}

// The registered components that are not controls: a control's child component keeps
// nothing of its own in a stream.
const std::vector<TClassList>& ComponentLists() {
    static const std::vector<TClassList> lists = {{TcxControlChildComponent::StaticClass(), {}}};
    return lists;
}

// Every component of the control library that streams may name here has a row: a class
// registered without one fails, naming it.
TEST(cxPublishedProperties, EveryRegisteredLibraryComponentHasARow) {
    for (const TClassList& list : ComponentLists()) {
        std::unique_ptr<TComponent> fresh(list.Class->Create<TComponent>(nullptr));
        ExpectPublishes(list, fresh.get());
    }
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        const String name = cls->ClassName();
        if (!(name.starts_with(u"Tcx") || name.starts_with(u"Tdx")) || !cls->InheritsFrom(TComponent::StaticClass()))
            continue;
        ++checked;
        EXPECT_TRUE(FindList(Lists(), cls) || FindList(ComponentLists(), cls))
            << Utf8(name) << " is registered without a row";
    }
    EXPECT_GE(checked, 2) << "the scroll bar and the control's child component";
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

// A component that keeps fading settings, as a control that offers its own would.
class TFadingHolder : public TComponent {
    QV_CLASS(TFadingHolder, TComponent)
    explicit TFadingHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TdxFadingOptions* Fading() const { return &fading_; }
    void SetFading(TdxFadingOptions* Value) { fading_.Assign(Value); }

private:
    mutable TdxFadingOptions fading_;
};

const bool fadingHolderReady = PublishProperties(TFadingHolder::StaticClass(),
                                                 {PublishedProperty(u"Fading", &TFadingHolder::Fading,
                                                                    &TFadingHolder::SetFading)}) &&
                               (RegisterClass(TFadingHolder::StaticClass()), true);

// The fading settings publish their four values, each stored only away from its default.
TEST(cxPublishedProperties, FadingOptionsKeepTheirFourValues) {
    TdxFadingOptions fresh;
    ExpectPublishes({TdxFadingOptions::StaticClass(),
                     {u"FadeInFrameCount=4", u"FadeInFrameDelay=15", u"FadeOutFrameCount=12", u"FadeOutFrameDelay=20"}},
                     &fresh);
    TLookAndFeelStreamForm written(nullptr);
    written.SetName(u"Fades");
    auto* holder = new TFadingHolder(&written);
    holder->SetName(u"Holder");
    holder->Fading()->SetFadeInFrameCount(8);
    holder->Fading()->SetFadeInFrameDelay(40);
    holder->Fading()->SetFadeOutFrameCount(0);
    holder->Fading()->SetFadeOutFrameDelay(300);
    TBytes bytes = StoreForm(&written);

    TLookAndFeelStreamForm read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    auto* back = dynamic_cast<TFadingHolder*>(read.FindComponent(u"Holder"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Fading()->FadeInFrameCount(), 8);
    EXPECT_EQ(back->Fading()->FadeInFrameDelay(), 40);
    EXPECT_EQ(back->Fading()->FadeOutFrameCount(), 0);
    EXPECT_EQ(back->Fading()->FadeOutFrameDelay(), 300);
}

}  // namespace
