// The plain data binding: its neutral answers, the read-only switch that tells the data-set
// listener once per change, and the visual control that is reported only when it changes.
#include "controls/editors/cxDataUtils.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts calls of the HandleVisualControlChanged hook, the only way the test can see when the base
// class decides that the visual control has changed.
class TCountingDataBinding : public TcxCustomDataBinding {
public:
    using TcxCustomDataBinding::TcxCustomDataBinding;
    int visualControlChanges = 0;

protected:
    void HandleVisualControlChanged() override { ++visualControlChanges; }
};

TEST(CustomDataBinding, AnswersNeutrallyAndFollowsReadOnly) {
    std::unique_ptr<TComponent> owner(new TComponent(nullptr)), data(new TComponent(nullptr));
    TCountingDataBinding binding(owner.get(), data.get());
    EXPECT_EQ(binding.GetOwner(), owner.get());
    EXPECT_EQ(binding.DataComponent(), data.get());
    EXPECT_FALSE(binding.Modified());
    EXPECT_TRUE(binding.IsDataSourceLive());
    EXPECT_FALSE(binding.IsDataStorage());
    EXPECT_FALSE(binding.ExecuteAction(nullptr));
    EXPECT_FALSE(binding.UpdateAction(nullptr));
    EXPECT_TRUE(VarIsNull(binding.GetStoredValue(evsText, true)));
    // The write is accepted but leaves nothing behind: after storing 5, the next read still
    // answers null.
    binding.SetStoredValue(evsValue, Variant(5));
    EXPECT_TRUE(VarIsNull(binding.GetStoredValue(evsValue, false)));

    int dataSetChanges = 0;
    binding.SetOnDataSetChange([&] { ++dataSetChanges; });
    struct TStep {
        bool readOnly;
        int changes;
    };
    // Each step pairs the value to set with the running total of notifications expected after it.
    // Setting true twice leaves the total at 1, so only a real change of the flag may reach the
    // listener.
    for (TStep step : {TStep{false, 0}, TStep{true, 1}, TStep{true, 1}, TStep{false, 2}, TStep{true, 3}}) {
        binding.SetReadOnly(step.readOnly);
        EXPECT_EQ(dataSetChanges, step.changes);
        EXPECT_EQ(binding.ReadOnly(), step.readOnly);
        EXPECT_EQ(binding.IsControlReadOnly(), step.readOnly);
        EXPECT_EQ(binding.CanModify(), !step.readOnly);
        EXPECT_EQ(binding.SetEditMode(), !step.readOnly);
    }

    std::unique_ptr<TComponent> control(new TComponent(nullptr));
    binding.SetVisualControl(control.get());
    binding.SetVisualControl(control.get());
    EXPECT_EQ(binding.VisualControl(), control.get());
    // Clearing the control counts as a change, so the total is 2: one for the first set, none for
    // the repeat, one for null. It also comes before control, declared after binding and so
    // destroyed first, goes away.
    binding.SetVisualControl(nullptr);
    EXPECT_EQ(binding.visualControlChanges, 2);
}

}  // namespace
