// Hot-state fading on the test clock: stages and ticks, a reversal from the shown frame, the
// animation limit, pictures that cannot fade, and the alpha rule of the pictures.
#include "controls/lookandfeel/dxFading.h"

#include "PainterTestSupport.h"

#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Every probe picture and the surface it is drawn on share this size, so a read at (1, 1) always
// falls inside the picture.
constexpr Integer ProbeWidth = 4, ProbeHeight = 2;

// A part whose normal look is one colour and hot look another; it counts how often it was told
// to repaint.
class TFadingProbe : public TdxFadingObjectHelper, public IdxFadingOptionsProvider {
public:
    TColor normal = TColor(0x000000FF), hot = TColor(0x00FF0000);
    Integer changes = 0;
    std::unique_ptr<TdxFadingOptions> options;

    bool IsFadingAllowed() override { return true; }
    void FadeImageChanged() override { ++changes; }
    // Makes two new pictures on each call and keeps no pointer to them, so freeing them is up to
    // the receiver.
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override {
        AImage1 = Picture(normal);
        AImage2 = Picture(hot);
    }
    // Null until a test fills in options. Fades then run on the built-in values, which for a
    // fade-in are 4 stages of one tick each.
    TdxFadingOptions* GetFadingOptions() override { return options.get(); }

    static TcxBitmap32* Picture(TColor AColor, Integer AWidth = ProbeWidth) {
        auto* picture = new TcxBitmap32(AWidth, ProbeHeight);
        picture->cxCanvas()->FillRect(picture->ClientRect(), AColor);
        return picture;
    }
    // Looks this probe up in the shared fader. The pointer starts as null so that a probe without
    // a running fade yields null, and it should not be kept past the end of the fade.
    TdxFadingElement* Element() {
        TdxFadingElement* element = nullptr;
        GetFader()->Find(this, element);
        return element;
    }
    // The frame shown now, drawn on white.
    TColor Shown() {
        // The surface starts out white, so a white result means that DrawImage painted nothing at
        // that pixel.
        TPainterSurface surface(ProbeWidth, ProbeHeight);
        DrawImage(surface.bitmap.Canvas()->Handle(), TRect{0, 0, ProbeWidth, ProbeHeight});
        return surface.At(1, 1);
    }
};

// The fader is one object shared by the tests, so TearDown has to undo everything a test may have
// set: running fades, state, limit and clock.
struct Fading : ::testing::Test {
    TdxFader* fader = GetFader();
    void SetUp() override {
        UseTestClock(1000);
        fader->SetState(fasEnabled);
    }
    void TearDown() override {
        fader->Clear();
        fader->SetState(fasDefault);
        fader->SetMaxAnimationCount(10);
        UseSystemClock();
    }
    // Moves the clock one timer step at a time and pumps messages after each, so that every step
    // is handled on its own. One jump of 10 * ACount would not prove one stage per tick.
    void Tick(Integer ACount = 1) {
        for (Integer i = 0; i < ACount; ++i) {
            AdvanceTestClock(10);
            Application->ProcessMessages();
        }
    }
};

// Repaint count: 1 for stage 0 at the start, 4 for stages 1 to 4, and 1 when the fifth tick ends
// the fade, 6 in total.
TEST_F(Fading, AFadeInShowsStageZeroAtOnceThenOneStagePerTickAndEndsAStepAfterTheLast) {
    TFadingProbe probe;
    probe.FadeIn();
    ASSERT_TRUE(probe.Active());
    EXPECT_EQ(probe.changes, 1);
    EXPECT_EQ(probe.Shown(), probe.normal);
    EXPECT_TRUE(fader->TimerEnabled());
    for (Integer stage = 1; stage <= 4; ++stage) {
        Tick();
        EXPECT_EQ(probe.Element()->Stage(), stage);
        EXPECT_EQ(probe.changes, 1 + stage);
    }
    EXPECT_EQ(probe.Shown(), probe.hot);
    Tick();
    EXPECT_FALSE(probe.Active());
    EXPECT_EQ(probe.changes, 6) << "told once more to paint its plain state";
    EXPECT_FALSE(fader->TimerEnabled());
    // With no fade running, DrawImage reports false, which tells the part to paint itself; the
    // null handle is acceptable here for that reason.
    EXPECT_FALSE(probe.DrawImage(nullptr, TRect{}));
}

TEST_F(Fading, AFadeOutDuringAFadeInStartsFromTheShownBlend) {
    TFadingProbe probe;
    probe.FadeIn();
    // Two of four stages in, the frame is a true mixture, so it differs from both end colours.
    Tick(2);
    const TColor shown = probe.Shown();
    EXPECT_NE(shown, probe.normal);
    EXPECT_NE(shown, probe.hot);
    probe.FadeOut();
    TdxFadingElement* element = probe.Element();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Stage(), 0);
    // The default fade-out has 12 frames with a delay of 20. At 10 per tick that makes two ticks a
    // stage: 24 ticks reach stage 12 and two more end the fade.
    EXPECT_EQ(element->AnimationFrameCount(), 12);
    EXPECT_EQ(element->DelayCount(), 2);
    EXPECT_EQ(probe.Shown(), shown);
    Tick();
    EXPECT_EQ(element->Stage(), 0) << "two ticks a stage";
    Tick();
    EXPECT_EQ(element->Stage(), 1);
    Tick(22);
    EXPECT_EQ(element->Stage(), 12);
    EXPECT_EQ(probe.Shown(), probe.normal);
    // The element is not read after this point, because the fade it belongs to is over; the probe
    // is asked instead.
    Tick(2);
    EXPECT_FALSE(probe.Active());
}

TEST_F(Fading, TheEleventhAnimationEndsTheOldest) {
    // The fader finds a part by its address, so the probes are held by pointer and stay put while
    // the vector grows.
    std::vector<std::unique_ptr<TFadingProbe>> probes;
    for (Integer i = 0; i < 11; ++i) {
        probes.push_back(std::make_unique<TFadingProbe>());
        probes.back()->FadeIn();
    }
    EXPECT_EQ(fader->Count(), 10);
    EXPECT_FALSE(probes.front()->Active());
    EXPECT_EQ(probes.front()->changes, 2) << "the oldest is told to repaint";
    EXPECT_TRUE(probes.back()->Active());
    probes.back().reset();  // a destroyed part leaves without being told
    EXPECT_EQ(fader->Count(), 9);
}

// 25 is cut to 20 and -1 is raised to 0. Lowering the limit to 0 also ends the fade already
// running, hence the second repaint, and keeps new ones from starting.
TEST_F(Fading, TheLimitIsKeptBetweenZeroAndTwenty) {
    TFadingProbe probe;
    probe.FadeIn();
    fader->SetMaxAnimationCount(25);
    EXPECT_EQ(fader->MaxAnimationCount(), 20);
    fader->SetMaxAnimationCount(-1);
    EXPECT_EQ(fader->MaxAnimationCount(), 0);
    EXPECT_FALSE(probe.Active());
    EXPECT_EQ(probe.changes, 2);
    EXPECT_FALSE(fader->IsReady());
    probe.FadeIn();
    EXPECT_FALSE(probe.Active());
}

TEST_F(Fading, PicturesThatCannotFadeStartNothingAndAreFreed) {
    TFadingProbe probe;
    struct TCase {
        const char* name;
        TcxBitmap32* first;
        TcxBitmap32* second;
        Integer frames;
    };
    // Fade takes over both pictures even when it refuses them, so nothing is deleted here.
    const TCase cases[] = {
        {"different widths", TFadingProbe::Picture(clRed), TFadingProbe::Picture(clRed, 3), 4},
        {"an empty picture", new TcxBitmap32(), new TcxBitmap32(), 4},
        {"one missing", TFadingProbe::Picture(clRed), nullptr, 4},
        {"no frames", TFadingProbe::Picture(clRed), TFadingProbe::Picture(clBlue), 0},
    };
    for (const TCase& c : cases) {
        fader->Fade(&probe, c.first, c.second, c.frames, 15);
        EXPECT_FALSE(probe.Active()) << c.name;
    }
    // A refused fade does not ask for a repaint either.
    EXPECT_EQ(probe.changes, 0);
    // The pictures are fit to fade this time; only the frame count stops it.
    probe.options = std::make_unique<TdxFadingOptions>();
    probe.options->SetFadeInFrameCount(0);
    probe.FadeIn();
    EXPECT_FALSE(probe.Active()) << "a frame count of 0 through the options";
}

TEST_F(Fading, PixelsWithoutAlphaBecomeOpaqueButBlackTransparentOnesStaySo) {
    TFadingProbe probe;
    auto* first = new TcxBitmap32(2, 1);
    // TRGBQuad lists blue first, so {10, 20, 30} reads back as RGB(30, 20, 10). Both pixels have
    // alpha 0, but only the all-zero one stays transparent and lets the white surface through.
    // Using the same pixels in both pictures keeps the blend out of the result.
    TRGBColors pixels{TRGBQuad{0, 0, 0, 0}, TRGBQuad{10, 20, 30, 0}};
    first->SetBitmapColors(pixels);
    auto* second = new TcxBitmap32(2, 1);
    second->SetBitmapColors(pixels);
    fader->Fade(&probe, first, second, 4, 15);
    ASSERT_TRUE(probe.Active());
    TPainterSurface surface(2, 1);
    probe.DrawImage(surface.bitmap.Canvas()->Handle(), TRect{0, 0, 2, 1});
    EXPECT_EQ(surface.At(0, 0), clWhite);
    EXPECT_EQ(surface.At(1, 0), TColor(RGB(30, 20, 10)));
}

TEST_F(Fading, ReadinessFollowsTheStateTheSystemSettingAndTheScreen) {
    fader->SetState(fasDefault);
    EXPECT_FALSE(fader->Active()) << "menu animation is off here";
    fader->SetState(fasDisabled);
    EXPECT_FALSE(fader->IsReady());
    fader->SetState(fasEnabled);
    EXPECT_TRUE(fader->IsReady());
    // Stands in for the real colour depth until the test ends. At 16 bits per pixel even an
    // enabled fader is not ready.
    TValueScope<Integer (*)()> screen(dxFaderScreenBitsPerPixel, [] { return Integer(16); });
    EXPECT_FALSE(fader->IsReady());
    TFadingProbe probe;
    probe.FadeIn();
    EXPECT_FALSE(probe.Active());
}

TEST_F(Fading, ButtonStateChangesStartOrStopTheFade) {
    struct TCase {
        TcxButtonState from, to;
        bool running;
    };
    // Only moves between hot and normal or default start a fade. The last case changes nothing and
    // must leave a running fade alone, so the loop starts one for it first.
    const TCase cases[] = {{cxbsNormal, cxbsHot, true}, {cxbsDefault, cxbsHot, true},  {cxbsHot, cxbsNormal, true},
                           {cxbsHot, cxbsPressed, false}, {cxbsPressed, cxbsHot, false}, {cxbsHot, cxbsHot, true}};
    for (const TCase& c : cases) {
        TFadingProbe probe;
        if (c.from == c.to) probe.FadeIn();
        probe.CheckStartFading(c.from, c.to);
        EXPECT_EQ(probe.Active(), c.running) << c.from << " to " << c.to;
    }
    TFadingProbe stopped;
    stopped.FadeIn();
    stopped.CheckStartFading(cxbsHot, cxbsDisabled);
    EXPECT_FALSE(stopped.Active());
    EXPECT_EQ(stopped.changes, 2) << "stopping repaints the plain state";
}

// Frame counts are held to 0..32 and delays to 10..300: 40 becomes 32, 5 becomes 10, -3 becomes 0
// and 400 becomes 300. Reading them from a copy checks Assign as well.
TEST(FadingOptions, SettersKeepTheirRanges) {
    TdxFadingOptions options;
    EXPECT_EQ(options.FadeInFrameCount(), 4);
    EXPECT_EQ(options.FadeOutFrameDelay(), 20);
    options.SetFadeInFrameCount(40);
    options.SetFadeInFrameDelay(5);
    options.SetFadeOutFrameCount(-3);
    options.SetFadeOutFrameDelay(400);
    TdxFadingOptions copy;
    copy.Assign(&options);
    EXPECT_EQ(copy.FadeInFrameCount(), 32);
    EXPECT_EQ(copy.FadeInFrameDelay(), 10);
    EXPECT_EQ(copy.FadeOutFrameCount(), 0);
    EXPECT_EQ(copy.FadeOutFrameDelay(), 300);
}

}  // namespace
