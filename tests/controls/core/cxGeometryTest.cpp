/*
 * Checks rectangle arithmetic on plain TRect values, then the objects that wrap a rectangle, a
 * size and a margin. The object tests count change callbacks to show that setting an equal value
 * stays quiet, and they pass values through memory streams as raw 4-byte integers. The margin test
 * sends a whole component through a form stream, which needs a published property and a registered
 * class.
 */
#include "controls/core/cxGeometry.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

#include <climits>

TEST(GeometryRoutines, RectangleTable) {
    TRect r;
    // Right and bottom edges lie outside a rectangle, so two that meet at x = 10 share nothing and
    // the result is reset to the empty rectangle. The same rule puts (0, 9) inside below and (10,
    // 5) outside.
    EXPECT_FALSE(IntersectRects(r, {0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_EQ(r, cxEmptyRect);
    EXPECT_TRUE(IntersectRects(r, {0, 0, 10, 10}, {5, -5, 20, 7}));
    EXPECT_EQ(r, (TRect{5, 0, 10, 7}));
    EXPECT_TRUE(PointInRectXY({0, 0, 10, 10}, 0, 9));
    EXPECT_FALSE(PointInRectXY({0, 0, 10, 10}, 10, 5));
    EXPECT_FALSE(PointInRectXY({0, 0, 10, 10}, 5, 10));
    EXPECT_EQ(InflateRectSides({10, 10, 20, 20}, 1, 2, 3, 4), (TRect{9, 8, 23, 24}));
    EXPECT_EQ(OffsetRectBy({1, 2, 3, 4}, 10, 20, false), (TRect{-9, -18, -7, -16}));
    EXPECT_EQ(TransposeRect({1, 2, 3, 4}), (TRect{2, 1, 4, 3}));
    EXPECT_EQ(RectWithLeftWidth({1, 2, 3, 4}, 5, 6), (TRect{5, 2, 11, 4}));
    EXPECT_EQ(RectWithTopHeight({1, 2, 3, 4}, 5, 6), (TRect{1, 5, 3, 11}));
    struct Case {
        TRect r;
        Integer w, h;
        TRect expected;
    } cases[] = {
        {{0, 0, 10, 10}, 7, 7, {1, 1, 8, 8}},
        {{0, 0, 10, 10}, 12, 4, {-1, 3, 11, 7}},
        {{-10, -10, -1, -1}, 4, 3, {-8, -7, -4, -4}},
        {{0, 0, 5, 5}, 2, 2, {1, 1, 3, 3}},
    };
    // The third case pins the rounding for negative coordinates: half the spare width, (9 - 4) / 2
    // = 2, is added to Left, giving -8. Halving the sum of the edges with truncation, (-10 - 1 -
    // 4) / 2, would give -7.
    for (const auto& c : cases) EXPECT_EQ(CenterRectOfSize(c.r, c.w, c.h), c.expected);
}

TEST(GeometryObjects, RectNotifiesOnlyRealChangesAndStreams) {
    TcxRect r(nullptr);
    int changes = 0;
    r.SetOnChange([&](TObject*) { ++changes; });
    r.SetRect({1, 2, 11, 22});
    r.SetRect({1, 2, 11, 22});
    EXPECT_EQ(changes, 1);
    r.SetWidth(5);
    EXPECT_EQ(r.Right(), 6);
    r.SetBottomRight({7, 8});
    EXPECT_EQ(r.Rect(), (TRect{1, 2, 7, 8}));
    EXPECT_EQ(r.GetValue(9), 8);
    TMemoryStream stream;
    r.SaveToStream(&stream);
    ASSERT_EQ(stream.Size(), 16);
    const Byte* bytes = static_cast<const Byte*>(stream.Memory());
    // Little-endian fields in the order Left, Top, Right, Bottom, so the low byte of Bottom sits
    // at offset 12.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[12], 8);
    stream.SetPosition(0);
    TcxRect copy(nullptr);
    copy.LoadFromStream(&stream);
    EXPECT_TRUE(copy.IsEqual(&r));
    TcxRect assigned(nullptr);
    assigned.Assign(&r);
    EXPECT_EQ(assigned.Rect(), r.Rect());
    EXPECT_NE(GetClass(u"TcxRect"), nullptr);
}

TEST(GeometryObjects, RectFromAStreamMeasuresWithoutOverflow) {
    struct Case {
        TRect r;
        Integer width, height;
    } cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
        {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, INT_MIN, INT_MIN},
        {{-1, -2, INT_MAX - 1, INT_MAX - 2}, INT_MAX, INT_MAX},
        {{10, 20, 5, 25}, -5, 5},
    };
    // Differences that do not fit an Integer stop at its limits: INT_MAX - INT_MIN reads as
    // INT_MAX. The third case lands exactly on INT_MAX, and the last shows a reversed rectangle
    // keeping its negative width, 5 - 10 = -5.
    for (const auto& c : cases) {
        TMemoryStream stream;
        for (Integer v : {c.r.Left, c.r.Top, c.r.Right, c.r.Bottom}) stream.WriteBuffer(&v, 4);
        stream.SetPosition(0);
        TcxRect r(nullptr);
        r.LoadFromStream(&stream);
        EXPECT_EQ(r.Rect(), c.r);
        EXPECT_EQ(r.Width(), c.width) << c.r.Left << ".." << c.r.Right;
        EXPECT_EQ(r.Height(), c.height) << c.r.Top << ".." << c.r.Bottom;
    }
    TcxRect r(nullptr);
    r.SetRect({INT_MAX - 1, INT_MIN + 1, 0, 0});
    r.SetWidth(10);
    r.SetHeight(-10);
    EXPECT_EQ(r.Rect(), (TRect{INT_MAX - 1, INT_MIN + 1, INT_MAX, INT_MIN}));
}

TEST(GeometryObjects, SizeClampsAndReportsOnce) {
    TcxSize s(nullptr);
    int changes = 0;
    s.SetOnChange([&](TObject*) { ++changes; });
    // -5 clamps to 0, the width it already has, so no change is reported.
    s.SetWidth(-5);
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(changes, 0);
    s.SetSize({3, 4});
    s.SetSize({3, 4});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(s.IsHeightStored());
    s.SetHeight(0);
    EXPECT_FALSE(s.IsHeightStored());
    TMemoryStream stream;
    s.SaveToStream(&stream);
    EXPECT_EQ(stream.Size(), 8);
}

namespace {
// Owns its margin for life. The setter copies through Assign and keeps the pointer, so a caller's
// object is not adopted and the destructor frees what the constructor made.
class TMarginHolder : public TComponent {
    QV_CLASS(TMarginHolder, TComponent)
    explicit TMarginHolder(TComponent* AOwner) : TComponent(AOwner), margin_(new TcxMargin(this, 2)) {}
    ~TMarginHolder() override { delete margin_; }
    TcxMargin* Margin() const { return margin_; }
    void SetMargin(TcxMargin* Value) { margin_->Assign(Value); }

private:
    TcxMargin* margin_;
};
// Initialised before the tests run, so the streaming test finds Margin among the published
// properties.
const bool holderPublished = PublishProperties(TMarginHolder::StaticClass(), {
    PublishedProperty(u"Margin", &TMarginHolder::Margin, &TMarginHolder::SetMargin),
});
}  // namespace

TEST(GeometryObjects, MarginStoresAllOrItsSides) {
    TcxMargin m(nullptr, 2);
    EXPECT_EQ(m.All(), 2);
    EXPECT_FALSE(m.IsAllStored());
    EXPECT_FALSE(m.IsSideStored());
    m.SetMargin({1, 2, 3, 4});
    EXPECT_EQ(m.All(), -1);
    EXPECT_TRUE(m.IsAllStored());
    EXPECT_TRUE(m.IsSideStored());
    // -1 is what All reads while the sides differ, so writing it then changes nothing.
    m.SetAll(-1);
    EXPECT_EQ(m.Margin(), (TRect{1, 2, 3, 4}));
    m.SetAll(5);
    m.SetAll(-1);
    EXPECT_EQ(m.Margin(), (TRect{-1, -1, -1, -1}));

    // Through a form stream: All = -1 first, then the four sides.
    RegisterClass(TMarginHolder::StaticClass());
    TMarginHolder source(nullptr);
    source.Margin()->SetMargin({1, 2, 3, 4});
    TMemoryStream stream;
    WriteComponentToStream(stream, &source);
    stream.SetPosition(0);
    TMarginHolder target(nullptr);
    std::vector<TRect> seen;
    target.Margin()->SetOnChange([&](TObject*) { seen.push_back(target.Margin()->Margin()); });
    ReadComponentFromStream(stream, &target);
    // The target starts with four equal sides, so All = -1 is taken as a real value and makes the
    // first change. The four sides then change one at a time, which makes five.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], (TRect{-1, -1, -1, -1}));
    EXPECT_EQ(seen.back(), (TRect{1, 2, 3, 4}));
    UnRegisterClass(TMarginHolder::StaticClass());
}
