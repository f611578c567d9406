// Editor properties of every kind tell the changes of one update once, as it ends. An
// application's handler that refuses that change has its error reach the caller, and the
// update is over by then, so that the next change is told again.

#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TMakeProperties = std::function<std::unique_ptr<TcxCustomEditProperties>()>;
using TPropertiesStep = std::function<void(TcxCustomEditProperties&)>;

// Properties of kind T, given ASetUp before anyone listens to them.
template <typename T>
TMakeProperties Made(std::function<void(T&)> ASetUp = nullptr) {
    // The set-up is captured by value because this lambda outlives the call to Made. Each run
    // builds a new object, so no case sees properties changed by another.
    return [ASetUp] {
        auto properties = std::make_unique<T>(nullptr);
        // Without a set-up the function is empty, and calling an empty std::function would throw
        // std::bad_function_call.
        if (ASetUp) ASetUp(*properties);
        return std::unique_ptr<TcxCustomEditProperties>(std::move(properties));
    };
}

template <typename T>
TPropertiesStep On(std::function<void(T&)> AStep) {
    // The cast is unchecked, so a case must name in On the kind it names in Made, or a base of it.
    // The typed reference also lets the steps be written as generic lambdas.
    return [AStep](TcxCustomEditProperties& AProperties) { AStep(static_cast<T&>(AProperties)); };
}

// The set-up inside make runs before the handler is attached and is not counted. The step runs
// after and must lead to exactly one notification.
struct TUpdateCase {
    const char* name;
    TMakeProperties make;
    TPropertiesStep step;
};

TcxCustomFilterEditHelper* CheckBoxFilterHelper() {
    return TcxFilterEditsController::HelperOf(
        GetFilterEditsController()->FindHelper(TcxCheckBoxProperties::StaticClass()));
}

TEST(cxEditPropertiesUpdateTest, AHandlerRefusingTheChangeAnUpdateTellsReachesTheCallerAndLaterChangesAreTold) {
    const TUpdateCase cases[] = {
        {"copy", Made<TcxCustomEditProperties>(), On<TcxCustomEditProperties>([](auto& p) {
             TcxCustomEditProperties source(nullptr);
             // The source has to differ from the target, as the case needs a change to tell:
             // without one the handler would not throw.
             source.SetReadOnly(true);
             p.Assign(&source);
         })},
        {"restore defaults", Made<TcxCustomEditProperties>([](auto& p) { p.SetReadOnly(true); }),
         On<TcxCustomEditProperties>([](auto& p) { p.RestoreDefaults(); })},
        {"copy of the assigned values", Made<TcxCustomEditProperties>(), On<TcxCustomEditProperties>([](auto& p) {
             TcxCustomEditProperties source(nullptr);
             source.SetReadOnly(true);
             p.AssignedValues()->Assign(source.AssignedValues());
         })},
        {"copy of a button", Made<TcxCustomEditProperties>([](auto& p) { p.Buttons()->Add(); }),
         On<TcxCustomEditProperties>([](auto& p) {
             // The target's button was added in the set-up, so Items(0) exists and its adding is
             // not counted; the step tells the copy alone.
             TcxCustomEditProperties source(nullptr);
             source.Buttons()->Add()->SetCaption(u"...");
             p.Buttons()->Items(0)->Assign(source.Buttons()->Items(0));
         })},
        {"text: copy of the assigned values", Made<TcxTextEditProperties>(), On<TcxTextEditProperties>([](auto& p) {
             TcxTextEditProperties source(nullptr);
             source.SetMaxLength(5);
             p.AssignedValues()->Assign(source.AssignedValues());
         })},
        {"text: assigned values to defaults", Made<TcxTextEditProperties>([](auto& p) { p.SetMaxLength(5); }),
         On<TcxTextEditProperties>([](auto& p) { p.AssignedValues()->RestoreDefaults(); })},
        {"text: alignment changed", Made<TcxTextEditProperties>(),
         On<TcxTextEditProperties>([](auto& p) { p.Alignment()->SetHorz(taRightJustify); })},
        {"text: alignment written", Made<TcxTextEditProperties>(), On<TcxTextEditProperties>([](auto& p) {
             // Here a whole alignment object is written through the setter, where the case above
             // changes one field of the alignment in place.
             TcxTextEditProperties source(nullptr);
             source.Alignment()->SetHorz(taCenter);
             p.SetAlignment(source.Alignment());
         })},
        {"text: view style", Made<TcxTextEditProperties>(),
         On<TcxTextEditProperties>([](auto& p) { p.SetViewStyle(vsButtonsOnly); })},
        {"mask: length under a mask", Made<TcxMaskEditProperties>([](auto& p) { p.SetEditMask(u"000"); }),
         On<TcxMaskEditProperties>([](auto& p) { p.SetMaxLength(5); })},
        {"spin: copy of the buttons", Made<TcxSpinEditProperties>(), On<TcxSpinEditProperties>([](auto& p) {
             TcxSpinEditProperties source(nullptr);
             source.SpinButtons()->SetPosition(sbpHorzLeftRight);
             p.SpinButtons()->Assign(source.SpinButtons());
         })},
        {"spin: copy of the assigned values", Made<TcxSpinEditProperties>(), On<TcxSpinEditProperties>([](auto& p) {
             TcxSpinEditProperties source(nullptr);
             source.SetValueType(vtFloat);
             p.AssignedValues()->Assign(source.AssignedValues());
         })},
        {"spin: value type", Made<TcxSpinEditProperties>(),
         On<TcxSpinEditProperties>([](auto& p) { p.SetValueType(vtFloat); })},
        {"currency: copy of the assigned values", Made<TcxCurrencyEditProperties>(),
         On<TcxCurrencyEditProperties>([](auto& p) {
             TcxCurrencyEditProperties source(nullptr);
             source.SetDecimalPlaces(4);
             p.AssignedValues()->Assign(source.AssignedValues());
         })},
        {"currency: assigned values to defaults",
         Made<TcxCurrencyEditProperties>([](auto& p) { p.SetDecimalPlaces(4); }),
         On<TcxCurrencyEditProperties>([](auto& p) { p.AssignedValues()->RestoreDefaults(); })},
        {"currency: decimal places", Made<TcxCurrencyEditProperties>(),
         On<TcxCurrencyEditProperties>([](auto& p) { p.SetDecimalPlaces(4); })},
        {"check box filter list", Made<TcxComboBoxProperties>(), On<TcxComboBoxProperties>([](auto& p) {
             // The check box properties only serve as the source; the combo box properties are the
             // ones filled and listened to.
             TcxCheckBoxProperties checkBox(nullptr);
             CheckBoxFilterHelper()->InitializeProperties(&p, &checkBox, false);
         })},
    };
    for (const TUpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both locals are declared before the properties, whose handler refers to them, so they
        // outlive the properties at the end of each pass.
        Integer changes = 0;
        bool refuse = true;
        std::unique_ptr<TcxCustomEditProperties> properties = c.make();
        properties->SetOnPropertiesChanged([&](TObject*) {
            // Counting comes before the throw, so the refused notification is counted too.
            ++changes;
            if (!refuse) return;
            // Cleared before the throw, so only the first notification is refused and the later
            // one passes.
            refuse = false;
            throw Exception(u"refused by the application");
        });
        // The step itself must let the error out; an update that swallowed it would fail here.
        EXPECT_THROW(c.step(*properties), Exception);
        EXPECT_EQ(changes, 1);
        // A lock left behind by the unwinding would keep later changes silent.
        EXPECT_FALSE(properties->ChangedLocked());
        // The value is flipped rather than set to a constant because some steps alter ReadOnly
        // themselves; flipping is a real change whatever the step left.
        properties->SetReadOnly(!properties->ReadOnly());
        // One refused notification plus one for the flip makes 2; a count still at 1 would mean
        // the flip was never told.
        EXPECT_EQ(changes, 2);
    }
}

}  // namespace
