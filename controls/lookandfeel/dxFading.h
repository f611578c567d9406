#pragma once
// Hot-state fading: when the mouse enters or leaves an element whose hot look differs, the
// element shows for a short time a blend moving from one look to the other. One process-wide
// fader keeps the running animations, blends their frames on one timer and tells each object
// to repaint; the object then asks the fader to draw the current frame.

#include "controls/core/cxClasses.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/dxGDIPlusClasses.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "platform/ui/ExtCtrls.h"

#include <memory>

enum TdxFaderAnimationState { fasDefault, fasEnabled, fasDisabled };
enum TdxFadingState { fsFadeIn, fsFadeOut };

class TdxFadingOptions;

class IdxFadingObject : public virtual IInterface {
    QV_INTERFACE(IdxFadingObject, "{6E2C4B1A-83D5-4F7E-9A60-1B2C3D4E5F71}")
public:
    virtual bool IsFadingAllowed() = 0;
    // The frame to show changed, or the animation ended.
    virtual void FadeImageChanged() = 0;
    // The normal look, then the hot look; the caller owns both.
    virtual void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) = 0;
};

class IdxFadingOptionsProvider : public virtual IInterface {
    QV_INTERFACE(IdxFadingOptionsProvider, "{9D41A7C3-2E6B-4C58-B0F1-7A8E6D5C4B32}")
public:
    virtual TdxFadingOptions* GetFadingOptions() = 0;
};

class TdxFadingOptions : public TPersistent {
    QV_CLASS(TdxFadingOptions, TPersistent)
    TdxFadingOptions() = default;
    void Assign(TPersistent* Source) override;

    Integer FadeInFrameCount() const { return FFadeInFrameCount; }
    void SetFadeInFrameCount(Integer Value);
    Integer FadeInFrameDelay() const { return FFadeInFrameDelay; }
    void SetFadeInFrameDelay(Integer Value);
    Integer FadeOutFrameCount() const { return FFadeOutFrameCount; }
    void SetFadeOutFrameCount(Integer Value);
    Integer FadeOutFrameDelay() const { return FFadeOutFrameDelay; }
    void SetFadeOutFrameDelay(Integer Value);

private:
    Integer FFadeInFrameCount = 4;
    Integer FFadeInFrameDelay = 15;
    Integer FFadeOutFrameCount = 12;
    Integer FFadeOutFrameDelay = 20;
};

class TdxFader;

// One running animation.
class TdxFadingElement : public TcxIUnknownObject {
    QV_CLASS(TdxFadingElement, TcxIUnknownObject)
    TdxFadingElement(TdxFader* AOwner, TObject* AElement);
    ~TdxFadingElement() override;

    bool DrawImage(HDC DC, const TRect& R);
    // Tells the object once more (no frame) and frees the element.
    void Finalize();

    Integer AnimationFrameCount() const { return FAnimationFrameCount; }
    Integer AnimationFrameDelay() const { return FAnimationFrameDelay; }
    Integer DelayCount() const { return FDelayCount; }
    TObject* Element() const { return FElement; }
    Integer Stage() const { return FStage; }
    void SetStage(Integer Value) { FStage = Value; }
    TdxGPImage* WorkImage() const { return FWorkImage.get(); }
    void SetWorkImage(std::unique_ptr<TdxGPImage> AImage);
    TSize ImageSize() const { return FImageSize; }

private:
    friend class TdxFader;
    void SetFrameSettings(Integer AFrameCount, Integer AFrameDelay);
    void LoadImages(TcxBitmap32* AImage1, TcxBitmap32* AImage2);
    void BuildWorkImage();
    // The shown frame as a bitmap, from which a reversed animation starts.
    std::unique_ptr<TcxBitmap32> WorkImageCopy() const;
    // True when the element ended (and was freed).
    bool Tick();

    TdxFader* FOwner;
    TObject* FElement;
    TInterfacePtr<IdxFadingObject> FFadingObject;
    Integer FAnimationFrameCount = 1;
    Integer FAnimationFrameDelay = 1;
    Integer FDelayCount = 1;
    Integer FDelayIndex = 0;
    Integer FStage = 0;
    TSize FImageSize{0, 0};
    TRGBColors FImage1Colors, FImage2Colors, FWorkColors;
    std::unique_ptr<TdxGPImage> FWorkImage;
};

class TdxFader : public TObject {
    QV_CLASS(TdxFader, TObject)
    TdxFader();
    ~TdxFader() override;

    // Frees every element without telling the objects.
    void Clear();
    bool Find(TObject* AObject, TdxFadingElement*& AFadingElement) const;
    bool Contains(TObject* AObject) const;
    bool DrawFadeImage(TObject* AObject, HDC DC, const TRect& R);
    void FadeIn(TObject* AObject) { Fade(AObject, fsFadeIn); }
    void FadeOut(TObject* AObject) { Fade(AObject, fsFadeOut); }
    void Fade(TObject* AObject, TdxFadingState AState);
    // Owns both pictures whatever happens.
    void Fade(TObject* AObject, TcxBitmap32* AImage1, TcxBitmap32* AImage2, Integer AAnimationFrameCount,
              Integer AAnimationFrameDelay);
    void Remove(TObject* AObject, bool ADestroying);

    bool Active() const;
    bool IsReady() const;
    Integer MaxAnimationCount() const { return FMaxAnimationCount; }
    void SetMaxAnimationCount(Integer Value);
    TdxFaderAnimationState State() const { return FState; }
    void SetState(TdxFaderAnimationState Value) { FState = Value; }
    Integer Count() const { return Integer(FList.size()); }
    TdxFadingElement* Items(Integer AIndex) const { return FList[std::size_t(AIndex)]; }
    bool TimerEnabled() const { return FTimer->Enabled(); }

private:
    friend class TdxFadingElement;
    bool CanFade(TObject* AObject) const;
    void Add(TdxFadingElement* AElement);
    void Detach(TdxFadingElement* AElement);
    void Trim();
    void DoTimer();

    std::vector<TdxFadingElement*> FList;
    Integer FMaxAnimationCount = 10;
    TdxFaderAnimationState FState = fasDefault;
    std::unique_ptr<TTimer> FTimer;
};

// Stands for one animated part of another object: derive and answer the three operations.
class TdxFadingObjectHelper : public TcxIUnknownObject, public IdxFadingObject {
    QV_CLASS(TdxFadingObjectHelper, TcxIUnknownObject)
    TdxFadingObjectHelper() = default;
    ~TdxFadingObjectHelper() override;

    bool IsFadingAllowed() override { return false; }
    void FadeImageChanged() override {}
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override;

    void CheckStartFading(TcxButtonState APrevState, TcxButtonState AState);
    bool DrawImage(HDC DC, const TRect& R);
    void FadeIn();
    void FadeOut();
    void StopFading();
    bool Active() const;
};

// Null before start-up.
TdxFader* GetFader();
// The screen's colour depth; a test may put another in its place.
extern Integer (*dxFaderScreenBitsPerPixel)();
void dxFadingInitialization();
void dxFadingFinalization();
