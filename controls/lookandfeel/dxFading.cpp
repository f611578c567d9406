// The fader, its animations and the frame blending.
#include "controls/lookandfeel/dxFading.h"

#include "controls/core/dxGDIPlusAPI.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

// Cross-fades an object's picture between two states in timed steps. A single process-wide fader
// keeps the running animations in a list, oldest first, and its timer ticks each of them; a tick
// may blend the next frame and tell the object, which then paints it through DrawFadeImage. An
// animation deletes itself when it ends, and its destructor takes it off the list, which also
// stops the timer once the list is empty. Until dxFadingInitialization has run, and again after
// dxFadingFinalization, GetFader returns null and the object helper's calls do nothing.
std::unique_ptr<TdxFader>& FaderInstance() {
    static std::unique_ptr<TdxFader> fader;
    return fader;
}

Integer ScreenBitsPerPixelOfSystem() {
    HDC dc = GetDC(nullptr);
    const Integer bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
    return bits;
}

// Top-down pixels; a pixel drawn without alpha becomes opaque, a black transparent one stays so.
TRGBColors FadingPixelsOf(TcxBitmap32* ABitmap) {
    TRGBColors bottomUp;
    ABitmap->GetBitmapColors(bottomUp);
    const auto width = std::size_t(ABitmap->Width()), height = std::size_t(ABitmap->Height());
    TRGBColors pixels(bottomUp.size());
    // Turns the row order round: with three rows, row 0 is read from row 2, row 1 from itself and
    // row 2 from row 0. With no rows the loop is skipped, so height - 1 cannot wrap.
    for (std::size_t row = 0; row < height; ++row)
        std::copy_n(bottomUp.begin() + std::ptrdiff_t((height - 1 - row) * width), width,
                    pixels.begin() + std::ptrdiff_t(row * width));
    // Plain GDI drawing leaves alpha at zero, which would make coloured pixels vanish in the
    // blend. The colour sum is computed as an integer, so it cannot wrap to zero.
    for (TRGBQuad& pixel : pixels)
        if (pixel.rgbReserved == 0 && pixel.rgbBlue + pixel.rgbGreen + pixel.rgbRed != 0) pixel.rgbReserved = 255;
    return pixels;
}

// The weights are not negative and add up to one, so the rounded result stays within 0 to 255 and
// fits the byte.
Byte BlendFadingByte(float AFirstWeight, Byte AFirst, float ASecondWeight, Byte ASecond) {
    return Byte(std::nearbyint(AFirstWeight * float(AFirst) + ASecondWeight * float(ASecond)));
}

}  // namespace

// IsReady calls through this pointer, so another depth source can be put in its place, but it must
// not be null.
Integer (*dxFaderScreenBitsPerPixel)() = ScreenBitsPerPixelOfSystem;

// ---- TdxFadingOptions

void TdxFadingOptions::Assign(TPersistent* Source) {
    // Copies through the setters, so the limits apply here too. A null source or one of another
    // class goes to the base Assign.
    if (auto* options = dynamic_cast<TdxFadingOptions*>(Source)) {
        SetFadeInFrameCount(options->FadeInFrameCount());
        SetFadeInFrameDelay(options->FadeInFrameDelay());
        SetFadeOutFrameCount(options->FadeOutFrameCount());
        SetFadeOutFrameDelay(options->FadeOutFrameDelay());
    } else
        TPersistent::Assign(Source);
}

// Zero is allowed and means no animation: Fade turns down a frame count that is not above zero.
void TdxFadingOptions::SetFadeInFrameCount(Integer Value) { FFadeInFrameCount = std::clamp<Integer>(Value, 0, 32); }
void TdxFadingOptions::SetFadeInFrameDelay(Integer Value) { FFadeInFrameDelay = std::clamp<Integer>(Value, 10, 300); }
void TdxFadingOptions::SetFadeOutFrameCount(Integer Value) { FFadeOutFrameCount = std::clamp<Integer>(Value, 0, 32); }
void TdxFadingOptions::SetFadeOutFrameDelay(Integer Value) { FFadeOutFrameDelay = std::clamp<Integer>(Value, 10, 300); }

namespace {

using TOptions = TdxFadingOptions;

[[maybe_unused]] const bool fadingOptionsPublished = PublishProperties(
    TdxFadingOptions::StaticClass(),
    {PublishedProperty(u"FadeInFrameCount", &TOptions::FadeInFrameCount, &TOptions::SetFadeInFrameCount).Default(4),
     PublishedProperty(u"FadeInFrameDelay", &TOptions::FadeInFrameDelay, &TOptions::SetFadeInFrameDelay).Default(15),
     PublishedProperty(u"FadeOutFrameCount", &TOptions::FadeOutFrameCount, &TOptions::SetFadeOutFrameCount)
         .Default(12),
     PublishedProperty(u"FadeOutFrameDelay", &TOptions::FadeOutFrameDelay, &TOptions::SetFadeOutFrameDelay)
         .Default(20)});

}  // namespace

// ---- TdxFadingElement

TdxFadingElement::TdxFadingElement(TdxFader* AOwner, TObject* AElement)
    : FOwner(AOwner), FElement(AElement), FFadingObject(dynamic_cast<IdxFadingObject*>(AElement)) {}

// Leaves the owner's list first, so neither the timer nor Find can reach a half-destroyed element.
// The object is not told here; Finalize does that before it deletes.
TdxFadingElement::~TdxFadingElement() {
    FOwner->Detach(this);
    FFadingObject = nullptr;
    FWorkImage.reset();
}

void TdxFadingElement::SetFrameSettings(Integer AFrameCount, Integer AFrameDelay) {
    // At least one frame, because BuildWorkImage divides by this count.
    FAnimationFrameCount = std::clamp<Integer>(AFrameCount, 1, 32);
    FAnimationFrameDelay = std::clamp<Integer>(AFrameDelay, 1, 300);
    // Whole timer ticks per frame, rounded down: a delay of 15 gives 1 tick, 20 gives 2, and 5
    // gives 0, which is raised to 1 so that the modulo in Tick never divides by zero.
    FDelayCount = std::max<Integer>(FAnimationFrameDelay / 10, 1);
    FDelayIndex = 0;
}

// Copies the pixels, so the bitmaps may be freed afterwards. Both must have the same size, since
// BuildWorkImage walks the second with the first one's count; Fade checks this.
void TdxFadingElement::LoadImages(TcxBitmap32* AImage1, TcxBitmap32* AImage2) {
    FImage1Colors = FadingPixelsOf(AImage1);
    FImage2Colors = FadingPixelsOf(AImage2);
    FImageSize = TSize{AImage1->Width(), AImage1->Height()};
}

void TdxFadingElement::BuildWorkImage() {
    // The share of the second image on a scale of 255. With 4 frames, stage 0 gives 0 and shows
    // the first image, stage 1 gives 64 or about a quarter, and stage 4 gives 255, exactly the
    // second image.
    const Integer weight = MulDiv(FStage, 255, FAnimationFrameCount);
    const float w = float(weight) / 255.0f, v = 1.0f - w;
    FWorkColors.resize(FImage1Colors.size());
    for (std::size_t i = 0; i < FImage1Colors.size(); ++i) {
        const TRGBQuad& a = FImage1Colors[i];
        const TRGBQuad& b = FImage2Colors[i];
        FWorkColors[i] = TRGBQuad{BlendFadingByte(v, a.rgbBlue, w, b.rgbBlue), BlendFadingByte(v, a.rgbGreen, w, b.rgbGreen),
                                  BlendFadingByte(v, a.rgbRed, w, b.rgbRed),
                                  BlendFadingByte(v, a.rgbReserved, w, b.rgbReserved)};
    }
    SetWorkImage(std::make_unique<TdxGPImage>(FImageSize.cx, FImageSize.cy, FWorkColors, true));
}

// Hands out the frame now on show as a bitmap, turning the rows back to bottom-up, the order
// FadingPixelsOf expects when the copy is loaded again.
std::unique_ptr<TcxBitmap32> TdxFadingElement::WorkImageCopy() const {
    auto copy = std::make_unique<TcxBitmap32>(FImageSize.cx, FImageSize.cy);
    const auto width = std::size_t(FImageSize.cx), height = std::size_t(FImageSize.cy);
    TRGBColors bottomUp(FWorkColors.size());
    for (std::size_t row = 0; row < height && !FWorkColors.empty(); ++row)
        std::copy_n(FWorkColors.begin() + std::ptrdiff_t(row * width), width,
                    bottomUp.begin() + std::ptrdiff_t((height - 1 - row) * width));
    if (!bottomUp.empty()) copy->SetBitmapColors(bottomUp);
    return copy;
}

void TdxFadingElement::SetWorkImage(std::unique_ptr<TdxGPImage> AImage) {
    // Equal only when both are null, so ending an element that has no frame sends no notice.
    if (AImage == FWorkImage) return;
    // The previous frame goes once the object was told, also when that raises.
    std::unique_ptr<TdxGPImage> previous = std::move(FWorkImage);
    FWorkImage = std::move(AImage);
    // Sent after the swap, so an object that paints from within this call already gets the new
    // frame.
    if (FFadingObject) FFadingObject->FadeImageChanged();
}

// False means there is no frame and the caller has to draw its ordinary picture.
bool TdxFadingElement::DrawImage(HDC DC, const TRect& R) {
    if (!FWorkImage) return false;
    FWorkImage->StretchDraw(DC, R, 255);
    return true;
}

// Deletes the element, even if the notice raises, so nothing may use it after this call. The
// object is told while the image is already null, so a repaint falls back to its ordinary picture.
void TdxFadingElement::Finalize() {
    std::unique_ptr<TdxFadingElement> self(this);
    SetWorkImage(nullptr);
}

// Returns true only when the animation has ended and the element is gone. With 4 frames, Fade
// builds stage 0, the next four steps build stages 1 to 4, and the fifth ends it, so the last
// frame stays up for one full delay.
bool TdxFadingElement::Tick() {
    FDelayIndex = (FDelayIndex + 1) % FDelayCount;
    if (FDelayIndex != 0) return false;
    if (FStage < FAnimationFrameCount) {
        ++FStage;
        BuildWorkImage();
        return false;
    }
    Finalize();
    return true;
}

// ---- TdxFader

TdxFader::TdxFader() : FTimer(std::make_unique<TTimer>(nullptr)) {
    FTimer->SetEnabled(false);
    // The tick length in milliseconds that SetFrameSettings divides frame delays by; the two must
    // change together.
    FTimer->SetInterval(10);
    FTimer->SetOnTimer([this](TObject*) { DoTimer(); });
}

TdxFader::~TdxFader() {
    // Goes before the timer's release, while the fader is still whole, because each deleted
    // element calls back into Detach.
    Clear();
    FTimer.reset();
}

// Each delete shortens the list through Detach, which is what ends the loop. The objects get no
// notice, unlike with Finalize.
void TdxFader::Clear() {
    while (!FList.empty()) delete FList.back();
    if (FTimer) FTimer->SetEnabled(false);
}

bool TdxFader::Find(TObject* AObject, TdxFadingElement*& AFadingElement) const {
    for (TdxFadingElement* element : FList)
        if (element->Element() == AObject) {
            AFadingElement = element;
            return true;
        }
    AFadingElement = nullptr;
    return false;
}

bool TdxFader::Contains(TObject* AObject) const {
    TdxFadingElement* element = nullptr;
    return Find(AObject, element);
}

bool TdxFader::DrawFadeImage(TObject* AObject, HDC DC, const TRect& R) {
    TdxFadingElement* element = nullptr;
    return Find(AObject, element) && element->DrawImage(DC, R);
}

bool TdxFader::Active() const {
    // An explicit state wins. By default the fader follows the Windows menu animation setting, and
    // a failed query counts as off.
    if (FState != fasDefault) return FState == fasEnabled;
    BOOL animation = FALSE;
    return SystemParametersInfo(SPI_GETMENUANIMATION, 0, &animation, 0) && animation;
}

bool TdxFader::IsReady() const {
    return Active() && FMaxAnimationCount > 0 && CheckGdiPlusLoaded() && dxFaderScreenBitsPerPixel() > 16;
}

// A null object, or one without the fading interface, yields false here, so callers need no test
// of their own.
bool TdxFader::CanFade(TObject* AObject) const {
    auto* fadingObject = dynamic_cast<IdxFadingObject*>(AObject);
    return IsReady() && fadingObject && fadingObject->IsFadingAllowed();
}

void TdxFader::Fade(TObject* AObject, TdxFadingState AState) {
    if (!CanFade(AObject)) return;
    TcxBitmap32* normal = nullptr;
    TcxBitmap32* hot = nullptr;
    // The object gives the two bitmaps away; the longer Fade takes ownership of them on either
    // path below.
    dynamic_cast<IdxFadingObject*>(AObject)->PrepareFadingImages(normal, hot);
    // Starts from the default options, which stay in force when the object provides none.
    TdxFadingOptions options;
    if (auto* provider = dynamic_cast<IdxFadingOptionsProvider*>(AObject))
        if (TdxFadingOptions* custom = provider->GetFadingOptions()) options.Assign(custom);
    if (AState == fsFadeIn)
        Fade(AObject, normal, hot, options.FadeInFrameCount(), options.FadeInFrameDelay());
    else
        Fade(AObject, hot, normal, options.FadeOutFrameCount(), options.FadeOutFrameDelay());
}

void TdxFader::Fade(TObject* AObject, TcxBitmap32* AImage1, TcxBitmap32* AImage2, Integer AAnimationFrameCount,
                    Integer AAnimationFrameDelay) {
    // Owned before the first check, so the bitmaps are freed on the early return as well. A
    // request turned down there leaves a running animation as it was.
    std::unique_ptr<TcxBitmap32> first(AImage1), second(AImage2);
    if (!CanFade(AObject) || !first || !second || first->Width() != second->Width() ||
        first->Height() != second->Height() || first->Empty() || second->Empty() || AAnimationFrameCount <= 0)
        return;
    TdxFadingElement* element = nullptr;
    if (Find(AObject, element)) {
        if (element->ImageSize() == TSize{first->Width(), first->Height()}) {
            // Starts again from the mixed frame on show instead of the image passed in. A fade-in
            // turned round halfway thus fades out from the half-lit picture without a jump.
            first = element->WorkImageCopy();
            element->SetFrameSettings(AAnimationFrameCount, AAnimationFrameDelay);
            element->SetStage(0);
        }
    } else {
        element = new TdxFadingElement(this, AObject);
        element->SetFrameSettings(AAnimationFrameCount, AAnimationFrameDelay);
        // CanFade required a maximum above zero and Trim removes from the front, so this element
        // at the back survives to be used below.
        Add(element);
        // Trimming may have pushed out an older animation, never this newest one.
    }
    element->LoadImages(first.get(), second.get());
    // Builds stage 0 at once, so the object has a frame to paint before the first tick.
    element->BuildWorkImage();
}

void TdxFader::Remove(TObject* AObject, bool ADestroying) {
    TdxFadingElement* element = nullptr;
    if (!Find(AObject, element)) return;
    // An object in its destructor must not be called back, so the element is deleted without a
    // notice. Otherwise Finalize lets the object repaint.
    if (ADestroying)
        delete element;
    else
        element->Finalize();
}

void TdxFader::SetMaxAnimationCount(Integer Value) {
    Value = std::clamp<Integer>(Value, 0, 20);
    if (Value == FMaxAnimationCount) return;
    FMaxAnimationCount = Value;
    // A lower limit takes effect at once: with five animations running and a new limit of three,
    // the two oldest end. Zero ends them all and makes IsReady false.
    Trim();
}

void TdxFader::Add(TdxFadingElement* AElement) {
    FList.push_back(AElement);
    Trim();
}

// Only drops the list entry, as the element's own destructor is the caller. An element no longer
// listed is ignored.
void TdxFader::Detach(TdxFadingElement* AElement) {
    const auto found = std::find(FList.begin(), FList.end(), AElement);
    if (found == FList.end()) return;
    FList.erase(found);
    Trim();
}

void TdxFader::Trim() {
    while (Integer(FList.size()) > FMaxAnimationCount) FList.front()->Finalize();
    // The one place that starts the timer, and it stops it too once the list is empty. Finalize
    // above re-enters this method through Detach, which is why the loop reads the size afresh each
    // time.
    if (FTimer) FTimer->SetEnabled(!FList.empty());
}

void TdxFader::DoTimer() {
    // Newest first; a finishing element leaves the list, so walk a copy.
    const std::vector<TdxFadingElement*> elements(FList.rbegin(), FList.rend());
    // An earlier tick's notice may have deleted a later element, so each pointer is looked up in
    // the live list before it is used; the lookup compares addresses only.
    for (TdxFadingElement* element : elements)
        if (std::find(FList.begin(), FList.end(), element) != FList.end()) element->Tick();
}

// ---- TdxFadingObjectHelper

TdxFadingObjectHelper::~TdxFadingObjectHelper() {
    // Removes the animation as destroying, since FadeImageChanged must not reach an object whose
    // derived part is already gone.
    if (TdxFader* fader = GetFader()) fader->Remove(this, true);
}

// Hands over no images, which makes Fade return without starting anything; a descendant that wants
// to fade has to supply both.
void TdxFadingObjectHelper::PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) {
    AImage1 = nullptr;
    AImage2 = nullptr;
}

// Only moves between a plain state and hot are animated: normal to hot fades in, and hot to
// default fades out. Any other change, even default to normal, stops a running fade so that no old
// frame covers the new state.
void TdxFadingObjectHelper::CheckStartFading(TcxButtonState APrevState, TcxButtonState AState) {
    if (APrevState == AState) return;
    const bool wasPlain = APrevState == cxbsDefault || APrevState == cxbsNormal;
    const bool isPlain = AState == cxbsDefault || AState == cxbsNormal;
    if (AState == cxbsHot && wasPlain)
        FadeIn();
    else if (isPlain && APrevState == cxbsHot)
        FadeOut();
    else
        StopFading();
}

bool TdxFadingObjectHelper::DrawImage(HDC DC, const TRect& R) {
    TdxFader* fader = GetFader();
    return fader && fader->DrawFadeImage(this, DC, R);
}

void TdxFadingObjectHelper::FadeIn() {
    if (TdxFader* fader = GetFader()) fader->FadeIn(this);
}

void TdxFadingObjectHelper::FadeOut() {
    if (TdxFader* fader = GetFader()) fader->FadeOut(this);
}

void TdxFadingObjectHelper::StopFading() {
    if (TdxFader* fader = GetFader()) fader->Remove(this, false);
}

bool TdxFadingObjectHelper::Active() const {
    TdxFader* fader = GetFader();
    // The cast is needed only for the parameter type; Contains compares the address and changes
    // nothing.
    return fader && fader->Contains(const_cast<TdxFadingObjectHelper*>(this));
}

// ---- Process-wide fader

TdxFader* GetFader() { return FaderInstance().get(); }
void dxFadingInitialization() { FaderInstance() = std::make_unique<TdxFader>(); }
// Animations still running are deleted along with the fader. They reach it through their own owner
// pointer, so it does not matter that GetFader already returns null by then.
void dxFadingFinalization() { FaderInstance().reset(); }
