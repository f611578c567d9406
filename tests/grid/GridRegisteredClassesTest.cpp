// Every class the grid library lets a stream name has a published list written by hand: the
// classes the grid and data-aware control tables do not hold have their rows here, and a class
// registered without a row anywhere fails, naming it.

#include "grid/CalculatorEh.h"
#include "grid/DBCtrlsEh.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhColumns.h"
#include "grid/EditButtonsEh.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace PublishedCheck;

// What every control stores: its bounds, cursor, hint and help settings.
#define QV_HOST_CONTROL u"Left", u"Top", u"Width", u"Height", u"Cursor", u"Hint", u"HelpType", u"HelpKeyword", \
                        u"HelpContext=0"
// The mouse, click and menu events every host control publishes.
#define QV_HOST_CONTROL_EVENTS u"OnClick", u"OnDblClick", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp", \
                               u"OnMouseEnter", u"OnMouseLeave", u"OnResize", u"OnContextPopup"

// The settings a standard control shows, windowed or not.
#define QV_HOST_SHOWN_SETTINGS                                                                                \
    u"Align", u"Anchors", u"BiDiMode", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"Enabled",  \
        u"Font", u"ParentBiDiMode", u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"Touch",  \
        u"Visible", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnGesture", u"OnStartDock",  \
        u"OnStartDrag"

const std::vector<TClassList>& Lists() {
    static const std::vector<TClassList> lists = {
        // The columns file's root: the one property it writes the collection through.
        {TColumnsWrapper::StaticClass(), {u"Columns"}},
        // The calculator's button: the host speed button's settings, and the two its editors'
        // buttons add.
        {TSpeedButtonEh::StaticClass(),
         {QV_HOST_CONTROL, QV_HOST_CONTROL_EVENTS, u"Tag=0", u"AllowAllUp=False", u"GroupIndex=0", u"Down=False",
          u"Caption", u"Flat=False", u"Glyph", u"Layout", u"Margin=-1", u"NumGlyphs=1", u"Spacing=4", u"Action",
          u"Align", u"Anchors", u"BiDiMode", u"Constraints", u"Enabled", u"Font", u"ParentFont", u"ParentShowHint",
          u"ParentBiDiMode", u"PopupMenu", u"ShowHint", u"Visible", u"OnMouseActivate", u"Active=False",
          u"Style=ebsDropDownEh"}},
        // The host panel and label the calculator registers to read its description: the host's
        // own lists, the control settings each shows among them.
        {TPanel::StaticClass(),
         {QV_HOST_CONTROL, QV_HOST_CONTROL_EVENTS, QV_HOST_SHOWN_SETTINGS, u"OnEnter", u"OnExit", u"OnKeyDown",
          u"OnKeyPress", u"OnKeyUp", u"OnMouseActivate", u"BevelOuter", u"BorderWidth", u"Caption", u"Color",
          u"DoubleBuffered", u"ImeMode", u"ImeName", u"ParentColor", u"TabOrder", u"TabStop=False"}},
        {TLabel::StaticClass(), {QV_HOST_CONTROL, QV_HOST_CONTROL_EVENTS, QV_HOST_SHOWN_SETTINGS, u"Alignment",
                                 u"AutoSize", u"Caption", u"Color", u"Layout"}},
    };
    return lists;
}

// Classes whose lists the grid's table (DBGridEhPublishedTest) and the data-aware controls'
// table (DBCtrlsEhPublishedTest) hold, name by name.
const std::set<String> tabledBeside = {u"TDBGridEh", u"TDBEditEh", u"TDBComboBoxEh", u"TDBCheckBoxEh"};
// The menu and the action are registered here only for the parts' references to them.
const std::set<String> registeredForReferences = {u"TPopupMenu", u"TAction"};

TEST(GridRegisteredClasses, EachClassPublishesExactlyItsList) {
    for (const TClassList& list : Lists()) {
        SCOPED_TRACE(Utf8(list.Class->ClassName()));
        std::unique_ptr<TComponent> fresh(list.Class->Create<TComponent>(nullptr));
        ExpectPublishes(list, fresh.get());
    }
}

TEST(GridRegisteredClasses, EveryRegisteredClassHasARow) {
    // The calculator registers the classes of its description when the first one is made.
    { TCalculatorEh calculator(nullptr); }
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        const String name = cls->ClassName();
        ++checked;
        EXPECT_TRUE(FindList(Lists(), cls) || tabledBeside.count(name) || registeredForReferences.count(name))
            << Utf8(name) << " is registered without a row";
    }
    EXPECT_GE(checked, 8) << "the grid, its columns file, the three data-aware controls and the calculator's parts";
}

// A form with a handler for every event type the calculator's parts publish.
class TCalculatorPartsForm : public TForm {
    QV_CLASS(TCalculatorPartsForm, TForm)
    explicit TCalculatorPartsForm(TComponent* AOwner) : TForm(AOwner) {}
};

// Read into an existing form, it needs no registration (which the check above would take for
// a library class without a row).
const bool calculatorPartsFormReady =
    PublishMethods(TCalculatorPartsForm::StaticClass(),
                   {AnyHandler<TNotifyEvent>(u"OnNotify"), AnyHandler<TContextPopupEvent>(u"OnPopup"),
                    AnyHandler<TKeyEvent>(u"OnKey"), AnyHandler<TKeyPressEvent>(u"OnKeyChar"),
                    AnyHandler<TMouseEvent>(u"OnButton"), AnyHandler<TMouseMoveEvent>(u"OnMove"),
                    AnyHandler<TDragDropEvent>(u"OnDrop"), AnyHandler<TDragOverEvent>(u"OnOver"),
                    AnyHandler<TEndDragEvent>(u"OnEnd"), AnyHandler<TStartDockEvent>(u"OnDockStart"),
                    AnyHandler<TStartDragEvent>(u"OnDragStart"), AnyHandler<TGestureEvent>(u"OnTouchGesture"),
                    AnyHandler<TMouseActivateEvent>(u"OnActivateByMouse")}) &&
    (RegisterClasses({TPopupMenu::StaticClass(), TAction::StaticClass()}), true);

// A form holding one of each of the calculator's parts, every published property away from its
// listed default, written and read into a fresh form: every value equal.
TEST(GridRegisteredClasses, AFormOfTheCalculatorsPartsReadsBackEqual) {
    { TCalculatorEh calculator(nullptr); }  // registers the parts
    const std::vector<std::pair<TClass, String>> parts = {
        {TPanel::StaticClass(), u"Panel"}, {TLabel::StaticClass(), u"Label"}, {TSpeedButtonEh::StaticClass(), u"Button"}};
    TCalculatorPartsForm written(nullptr);
    written.SetName(u"Parts");
    TContext ctx;
    ctx.Root = &written;
    ctx.Lists = &Lists();
    ctx.MakeComponent = [](TClass cls, TComponent* root) -> TComponent* {
        return cls->InheritsFrom(TBasicAction::StaticClass()) ? new TAction(root) : nullptr;
    };
    for (const auto& [cls, name] : parts) {
        auto* control = cls->Create<TControl>(&written);
        control->SetName(name);
        control->SetParent(&written);
        SetAwayFromDefaults(control, ctx, name + u".");
    }
    TBytes bytes = StoreForm(&written);

    TCalculatorPartsForm read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    for (const auto& part : parts) ExpectControlReadBackEqual(Lists(), &written, &read, part.second, ctx.Skip);
}

}  // namespace
