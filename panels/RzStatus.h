#pragma once
// Status panes: windowless fields of a status bar that show one line of text in a frame,
// placed left, right or centred, optionally as wide as their text, filled in the parent's
// colour or transparent, and able to blink on the library's shared blink timer.

#include "panels/RzPanel.h"

class TRzCustomStatusPane : public TGraphicControl, public IRzFrameControllerClient {
    QV_CLASS(TRzCustomStatusPane, TGraphicControl)
    explicit TRzCustomStatusPane(TComponent* AOwner);
    ~TRzCustomStatusPane() override;

    TAlignment Alignment() const { return alignment_; }
    virtual void SetAlignment(TAlignment Value);
    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool Value);
    bool AutoHint() const { return autoHint_; }
    void SetAutoHint(bool Value) { autoHint_ = Value; }
    Integer DefaultWidth() const { return defaultWidth_; }
    virtual void SetDefaultWidth(Integer Value);
    TColor BlinkColor() const { return blinkColor_; }
    virtual void SetBlinkColor(TColor Value);
    bool Blinking() const { return blinking_; }
    virtual void SetBlinking(bool Value);
    TBlinkState BlinkState() const { return blinkState_; }
    // The shared timer's phases: changing them on one pane changes them for all.
    Word BlinkIntervalOn() const;
    void SetBlinkIntervalOn(Word Value);
    Word BlinkIntervalOff() const;
    void SetBlinkIntervalOff(Word Value);
    Integer BorderWidth() const { return borderWidth_; }
    virtual void SetBorderWidth(Integer Value);
    // The caption is the control's text; writing it sends the text-changed notification.
    virtual void SetCaption(const String& Value) { SetText(Value); }
    Integer CaptionOffset() const { return captionOffset_; }
    virtual void SetCaptionOffset(Integer Value);
    TColor FillColor() const { return fillColor_; }
    virtual void SetFillColor(TColor Value);
    bool ParentFillColor() const { return parentFillColor_; }
    virtual void SetParentFillColor(bool Value);
    TColor FlatColor() const { return flatColor_; }
    virtual void SetFlatColor(TColor Value);
    Integer FlatColorAdjustment() const { return flatColorAdjustment_; }
    virtual void SetFlatColorAdjustment(Integer Value);
    TFrameStyle FrameStyle() const { return frameStyle_; }
    virtual void SetFrameStyle(TFrameStyle Value);
    TRzFrameController* FrameController() const { return frameController_; }
    virtual void SetFrameController(TRzFrameController* Value);
    TRzFrameControllerNotifications FrameControllerNotifications() const { return frameControllerNotifications_; }
    void SetFrameControllerNotifications(TRzFrameControllerNotifications Value) {
        frameControllerNotifications_ = Value;
    }
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool Value);
    // The colour the text is drawn in now.
    TColor CurrentColor() const { return currentColor_; }

    // A themed status bar would draw the pane; visual styles are absent on this platform.
    bool UseThemes() const;
    void ApplyFrameController() override;
    void Loaded() override;

    virtual Integer CalcAutoWidth();
    virtual void GetTextRect(TRect& Rect);

protected:
    virtual void DrawCaption(const String& Text);
    virtual void DrawPaneFrame();
    virtual void SetBlinkState(bool On);
    virtual bool IsAtStatusBarRightEdge();
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CMFontChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMParentColorChanged(TMessage& Message) override;
    void CMHitTest(TMessage& Message) override;

private:
    void AutoWidth();

    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = false;
    bool autoHint_ = false;
    Integer defaultWidth_ = 40;
    TColor blinkColor_ = clHighlight;
    bool blinking_ = false;
    TBlinkState blinkState_ = bsOff;
    TColor fontColor_ = clWindowText;
    TColor currentColor_ = clWindowText;
    Integer borderWidth_ = 1;
    Integer captionOffset_ = 2;
    bool parentFillColor_ = true;
    TColor fillColor_ = clBtnFace;
    TColor flatColor_ = clBtnShadow;
    Integer flatColorAdjustment_ = 30;
    TFrameStyle frameStyle_ = fsFlat;
    TRzFrameController* frameController_ = nullptr;
    TRzFrameControllerNotifications frameControllerNotifications_ = fcpAllNotifications;
    bool transparent_ = true;
};

class TRzStatusPane : public TRzCustomStatusPane {
    QV_CLASS(TRzStatusPane, TRzCustomStatusPane)
    explicit TRzStatusPane(TComponent* AOwner) : TRzCustomStatusPane(AOwner) {}
};
