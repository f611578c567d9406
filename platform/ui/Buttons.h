#pragma once
// TSpeedButton: a windowless button that may stay down. Buttons of one parent with the same
// non-zero GroupIndex act as a group: pressing one raises the others; with AllowAllUp the
// pressed one may come up again. A flat button shows its edge only under the mouse.

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
using TNumGlyphs = Integer;


class TSpeedButton : public TGraphicControl {
    QV_CLASS(TSpeedButton, TGraphicControl)
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool Value);
    bool Down() const { return down_; }
    void SetDown(bool Value);
    bool Flat() const { return flat_; }
    void SetFlat(bool Value);
    Integer GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(Integer Value);
    // The glyph strip: NumGlyphs images side by side for up, disabled, down and stays-down.
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    TNumGlyphs NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(TNumGlyphs Value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout Value);
    // Pixels from the edge to the glyph; -1 centres glyph and caption together.
    Integer Margin() const { return margin_; }
    void SetMargin(Integer Value);
    // Pixels between glyph and caption.
    Integer Spacing() const { return spacing_; }
    void SetSpacing(Integer Value);
    TButtonState State() const { return state_; }

    void Click() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    virtual void CMButtonPressed(TMessage& Message);
    // For buttons that decide their pressed look themselves (parts of a button, for instance).
    void SetButtonState(TButtonState Value) { state_ = Value; }
    bool MouseInControl() const { return mouseInControl_; }

private:
    void UpdateExclusive();
    void DrawGlyphAndCaption(TCanvas* c, TRect r, bool pressed);

    std::unique_ptr<TBitmap> glyph_;
    TNumGlyphs numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    Integer margin_ = -1;
    Integer spacing_ = 4;
    Integer groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool flat_ = false;
    bool dragging_ = false;
    bool mouseInControl_ = false;
    TButtonState state_ = bsUp;
};
