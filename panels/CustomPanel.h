#pragma once
// The host framework's panel, which the panels library builds on: a windowed container with
// a caption, bevels, a border width and a full-repaint switch. The platform's control layer
// has no panel of its own, so the library carries this small one.

#include "platform/ui/Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
    QV_CLASS(TCustomPanel, TCustomControl)
    explicit TCustomPanel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut Value);
    Integer BevelWidth() const { return bevelWidth_; }
    // At least 1.
    void SetBevelWidth(Integer Value);
    Integer BorderWidth() const { return borderWidth_; }
    // Never negative.
    void SetBorderWidth(Integer Value);
    bool FullRepaint() const { return fullRepaint_; }
    void SetFullRepaint(bool Value) { fullRepaint_ = Value; }
    bool Locked() const { return locked_; }
    void SetLocked(bool Value) { locked_ = Value; }

protected:
    // Children are aligned inside the border width and the bevels.
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;

private:
    TAlignment alignment_ = taCenter;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    Integer bevelWidth_ = 1;
    Integer borderWidth_ = 0;
    bool fullRepaint_ = true;
    bool locked_ = false;
};
