// The grid library's platform pieces: the growing memory stream's capacities and the
// property-interceptor registry with the form interceptor.

#include "grid/MemoryStreamEh.h"
#include "grid/PlatformEh.h"
#include "grid/PropFilerEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Capacity is the size rounded up to a multiple of twice the half step. With 4096 the step is
// 8192: 8192 bytes fit exactly, and one more byte needs 16384.
TEST(MemoryStreamEhTest, CapacityFollowsTheGrowthStep) {
    struct Case {
        Integer halfDelta;
        Integer bytes;
        NativeInt capacity;
    };
    const Case cases[] = {
        {4096, 1, 8192},
        {4096, 8192, 8192},
        {4096, 8193, 16384},
        {0x10000, 1, 0x20000},
        // Steps that are no power of two still give at least the request.
        {3, 7, 12},
        {1500, 3001, 6000},
        {1, 5, 6},
    };
    for (const Case& c : cases) {
        // A fresh stream for each case keeps an earlier, larger capacity from hiding a wrong one.
        TMemoryStreamEh stream;
        stream.SetHalfMemoryDelta(c.halfDelta);
        std::vector<Byte> bytes(static_cast<std::size_t>(c.bytes), 0x5A);
        ASSERT_EQ(stream.Write(bytes.data(), c.bytes), c.bytes);
        EXPECT_EQ(stream.Capacity(), c.capacity) << c.halfDelta << " / " << c.bytes;
        EXPECT_EQ(stream.Size(), c.bytes);
    }
}

TEST(MemoryStreamEhTest, OddStepsNeverUnderAllocateAndSizeZeroFrees) {
    // Under ASan, any block smaller than the size would be caught by the write.
    for (Integer halfDelta : {3, 5, 7, 1000, 1500, 4097}) {
        TMemoryStreamEh stream;
        stream.SetHalfMemoryDelta(halfDelta);
        std::vector<Byte> chunk(777, 0x11);
        // Twenty writes of 777 bytes make 15540, so the block has to grow repeatedly and keep its
        // earlier contents. At a half step of 1000 the end is 16000.
        for (int i = 0; i < 20; ++i) stream.Write(chunk.data(), static_cast<Integer>(chunk.size()));
        EXPECT_GE(stream.Capacity(), stream.Size());
        EXPECT_EQ(stream.Capacity() % (2 * halfDelta), 0);
        std::vector<Byte> back(chunk.size() * 20);
        // Writing left the position at the end, so it is put back before the whole content is
        // read.
        stream.SetPosition(0);
        ASSERT_EQ(stream.Read(back.data(), static_cast<Integer>(back.size())), static_cast<Integer>(back.size()));
        EXPECT_EQ(back, std::vector<Byte>(back.size(), 0x11));
        stream.SetSize(0);
        EXPECT_EQ(stream.Capacity(), 0);
        EXPECT_EQ(stream.Memory(), nullptr);
    }
}

TEST(MemoryStreamEhTest, AStepBelowOneIsRefused) {
    TMemoryStreamEh stream;
    EXPECT_EQ(stream.HalfMemoryDelta(), 4096);
    // The setter throws before taking the value over: the last check still finds the initial 4096.
    EXPECT_THROW(stream.SetHalfMemoryDelta(0), EStreamError);
    EXPECT_THROW(stream.SetHalfMemoryDelta(-8), EStreamError);
    EXPECT_EQ(stream.HalfMemoryDelta(), 4096);
}

// Adds no behaviour; it only supplies a second class reference that the registry can tell from the
// base interceptor.
class TOtherInterceptor : public TStoragePropertyInterceptor {
    QV_CLASS(TOtherInterceptor, TStoragePropertyInterceptor)
    using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};

TEST(PropFilerEhTest, RegistryKeepsOneInterceptorPerComponentClass) {
    // Counting the entries as well as looking one up matters, because the lookup stops at the
    // first match and would not notice a duplicate.
    auto countFor = [](TClass component) {
        int n = 0;
        for (auto& entry : RegisteredPropertyInterceptors()) n += entry.first == component;
        return n;
    };
    auto interceptorOf = [](TClass component) -> TClass {
        for (auto& entry : RegisteredPropertyInterceptors())
            if (entry.first == component) return entry.second;
        return nullptr;
    };
    // The library registers the form interceptor itself.
    EXPECT_EQ(interceptorOf(TCustomForm::StaticClass()), TFormStoragePropertyInterceptor::StaticClass());

    // The second registration for the same component class replaces the first instead of adding to
    // it.
    RegisterPropertyInterceptorClass(TComponent::StaticClass(), TStoragePropertyInterceptor::StaticClass());
    RegisterPropertyInterceptorClass(TComponent::StaticClass(), TOtherInterceptor::StaticClass());
    EXPECT_EQ(countFor(TComponent::StaticClass()), 1);
    EXPECT_EQ(interceptorOf(TComponent::StaticClass()), TOtherInterceptor::StaticClass());

    // Unregistering needs both classes to match.
    UnregisterPropertyInterceptorClass(TComponent::StaticClass(), TStoragePropertyInterceptor::StaticClass());
    EXPECT_EQ(countFor(TComponent::StaticClass()), 1);
    // The registry is shared by the whole process, so the test also removes its own entry here,
    // leaving the form's in place.
    UnregisterPropertyInterceptorClass(TComponent::StaticClass(), TOtherInterceptor::StaticClass());
    EXPECT_EQ(countFor(TComponent::StaticClass()), 0);
    EXPECT_EQ(interceptorOf(TCustomForm::StaticClass()), TFormStoragePropertyInterceptor::StaticClass());

    // Made through the class reference, with the target as the argument.
    TObject target;
    // The class reference returns a plain TObject that the caller owns; the cast below proves that
    // the interceptor class was really built.
    std::unique_ptr<TObject> made(TOtherInterceptor::StaticClass()->Create(&target));
    auto* interceptor = dynamic_cast<TStoragePropertyInterceptor*>(made.get());
    ASSERT_NE(interceptor, nullptr);
    EXPECT_EQ(interceptor->Target(), &target);
    EXPECT_TRUE(interceptor->NeedIntercept());
}

class FormInterceptorTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The form goes before the window system is reset, since its window belongs to that
        // system.
        delete form;
        ResetWindowSystem();
    }
    TForm* form = new TForm(nullptr);
};

TEST_F(FormInterceptorTest, ReadsNormalBoundsAndGivesThemBack) {
    form->SetBounds(50, 60, 300, 200);
    form->Show();
    form->SetWindowState(wsMaximized);
    TFormStoragePropertyInterceptor interceptor(form);
    // While maximised the stored bounds are the restored ones.
    EXPECT_EQ(interceptor.Left(), 50);
    EXPECT_EQ(interceptor.Top(), 60);
    EXPECT_EQ(interceptor.Width(), 300);
    EXPECT_EQ(interceptor.Height(), 200);
    EXPECT_EQ(interceptor.WindowState(), wsMaximized);

    // Read back as a layout stored at 192 pixels per inch, for a normal window.
    interceptor.SetLeft(200);
    interceptor.SetTop(100);
    interceptor.SetWidth(800);
    interceptor.SetHeight(401);
    // The stored layout has twice the pixel density, so its values are halved: 200, 100, 800 and
    // 401 become 100, 50, 400 and 201, the half pixel of 200.5 being rounded up. The right edge is
    // then 100 + 400 = 500 and the bottom 50 + 201 = 251.
    interceptor.SetPixelsPerInch(192);
    interceptor.SetWindowState(wsNormal);
    form->SetPosition(poScreenCenter);
    // Called once the single values have been handed over, as it applies them to the form
    // together. The read position has to hold in spite of the centred placement set just above.
    interceptor.Readed();
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(form->BoundsRect(), (TRect{100, 50, 500, 251}));
    EXPECT_EQ(form->DefaultMonitor(), dmDesktop);
}

TEST_F(FormInterceptorTest, AMaximisedFormKeepsTheReadBoundsForItsRestore) {
    form->SetBounds(10, 10, 100, 100);
    form->Show();
    TFormStoragePropertyInterceptor interceptor(form);
    interceptor.SetWindowState(wsMaximized);
    // Only the size is read, without a position or a density. The form therefore keeps its corner
    // at 10, 10 and the size is not scaled, which gives 330 and 250 as the restored right and
    // bottom edges.
    interceptor.SetWidth(320);
    interceptor.SetHeight(240);
    interceptor.Readed();
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(form->DefaultMonitor(), dmActiveForm);  // no position was read
    // The read size cannot be seen while the form is maximised, so it is restored to show which
    // bounds were kept.
    form->SetWindowState(wsNormal);
    EXPECT_EQ(form->BoundsRect(), (TRect{10, 10, 330, 250}));
}

// A target that is no form is allowed: the getters give 0 and the final call passes if it simply
// returns.
TEST(FormInterceptorNoFormTest, AnotherTargetReadsZeroBounds) {
    TObject target;
    TFormStoragePropertyInterceptor interceptor(&target);
    EXPECT_EQ(interceptor.Left(), 0);
    EXPECT_EQ(interceptor.Width(), 0);
    interceptor.Readed();  // nothing to apply to
}

TEST(PlatformEhTest, WideCharInSetIgnoresCharactersAbove255) {
    TCharSetEh set;
    set.set('a');
    set.set(0xF1);
    EXPECT_TRUE(WideCharInSet(u'a', set));
    EXPECT_TRUE(WideCharInSet(u'\u00f1', set));
    EXPECT_FALSE(WideCharInSet(u'b', set));
    // 0x161 shares its low byte with the letter a, which is in the set, so a test that cut the
    // character to eight bits would wrongly find it.
    EXPECT_FALSE(WideCharInSet(static_cast<Char>(0x100 + 'a'), set));
}

}  // namespace
