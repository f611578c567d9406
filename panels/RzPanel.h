/*
 * Keeps the look of a panel in private fields that inline getters read, while most setters are
 * virtual so that a descendant can react to a change. Painting is split into overridable steps:
 * colour and border hooks supply values through reference parameters, and the grid and caption
 * have drawing methods of their own. The dock manager works on a panel it is given, wrapping its
 * window procedure and reading its caption flag at paint time, so that panel has to outlive it.
 * The status bar reuses the same hooks and overrides the border setters, client rectangle and
 * gradient colours.
 */
#pragma once
// The library's panel: its own border from two frame styles, a border width and chosen sides,
// a client area filled with a colour or a gradient, transparency over the parent, a dot or
// line grid, an aligned and wrapped caption, and children that keep their enabled state while
// the panel is disabled. TRzStatusBar makes it a bottom-aligned status bar with a size grip
// and a simple-status mode.

#include "panels/CustomPanel.h"
#include "panels/RzCommon.h"
#include "platform/rtl/StringList.h"

// Besides being a control, the panel is a client of a frame controller, whose settings reach it
// through ApplyFrameController. The field initialisers below give the defaults for a new panel.
class TRzCustomPanel : public TCustomPanel, public IRzFrameControllerClient {
    QV_CLASS(TRzCustomPanel, TCustomPanel)
    explicit TRzCustomPanel(TComponent* AOwner);
    ~TRzCustomPanel() override;

    TAlignmentVertical AlignmentVertical() const { return alignmentVertical_; }
    virtual void SetAlignmentVertical(TAlignmentVertical Value);
    TColor BorderColor() const { return borderColor_; }
    virtual void SetBorderColor(TColor Value);
    TFrameStyleEx BorderInner() const { return borderInner_; }
    virtual void SetBorderInner(TFrameStyleEx Value);
    TFrameStyleEx BorderOuter() const { return borderOuter_; }
    virtual void SetBorderOuter(TFrameStyleEx Value);
    TSides BorderSides() const { return borderSides_; }
    virtual void SetBorderSides(TSides Value);
    TColor BorderHighlight() const { return borderHighlight_; }
    virtual void SetBorderHighlight(TColor Value);
    TColor BorderShadow() const { return borderShadow_; }
    virtual void SetBorderShadow(TColor Value);
    TColor FlatColor() const { return flatColor_; }
    virtual void SetFlatColor(TColor Value);
    Integer FlatColorAdjustment() const { return flatColorAdjustment_; }
    virtual void SetFlatColorAdjustment(Integer Value);
    TRzFrameController* FrameController() const { return frameController_; }
    virtual void SetFrameController(TRzFrameController* Value);
    TRzFrameControllerNotifications FrameControllerNotifications() const { return frameControllerNotifications_; }
    // Only stores the set; nothing is reapplied from the controller here.
    void SetFrameControllerNotifications(TRzFrameControllerNotifications Value) {
        frameControllerNotifications_ = Value;
    }
    TRzGradientColorStyle GradientColorStyle() const { return gradientColorStyle_; }
    virtual void SetGradientColorStyle(TRzGradientColorStyle Value);
    TColor GradientColorStart() const { return gradientColorStart_; }
    virtual void SetGradientColorStart(TColor Value);
    TColor GradientColorStop() const { return gradientColorStop_; }
    virtual void SetGradientColorStop(TColor Value);
    TGradientDirection GradientDirection() const { return gradientDirection_; }
    virtual void SetGradientDirection(TGradientDirection Value);
    TColor GridColor() const { return gridColor_; }
    virtual void SetGridColor(TColor Value);
    TRzGridStyle GridStyle() const { return gridStyle_; }
    virtual void SetGridStyle(TRzGridStyle Value);
    Word GridXSize() const { return gridXSize_; }
    virtual void SetGridXSize(Word Value);
    Word GridYSize() const { return gridYSize_; }
    virtual void SetGridYSize(Word Value);
    // Both sizes are Word, so they range from 0 to 65535, and a negative argument would wrap to a
    // large spacing.
    void SetGridSize(Word XSize, Word YSize);
    bool PaintClientArea() const { return paintClientArea_; }
    virtual void SetPaintClientArea(bool Value);
    bool ShowGrid() const { return showGrid_; }
    virtual void SetShowGrid(bool Value);
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool Value);
    Integer TextMargin() const { return textMargin_; }
    virtual void SetTextMargin(Integer Value);
    Integer TextMarginVertical() const { return textMarginVertical_; }
    virtual void SetTextMarginVertical(Integer Value);
    bool WordWrap() const { return wordWrap_; }
    virtual void SetWordWrap(bool Value);
    TRzVisualStyle VisualStyle() const { return visualStyle_; }
    virtual void SetVisualStyle(TRzVisualStyle Value);
    bool ShowDockClientCaptions() const { return showDockClientCaptions_; }
    // Only stores the flag and requests no repaint. TRzPanelDockManager::PaintDockFrame reads it
    // each time it draws, so a change shows at the next paint of the dock site.
    void SetShowDockClientCaptions(bool Value) { showDockClientCaptions_ = Value; }
    const TNotifyEvent& OnPaint() const { return onPaint_; }
    // Takes the handler by value and moves it into the field, replacing the previous one; there is
    // a single handler, not a list.
    void SetOnPaint(TNotifyEvent Value) { onPaint_ = std::move(Value); }

    TRect ClientRect() override;
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void DefineProperties(TFiler* Filer) override;
    void ApplyFrameController() override;
    // A dock site with a dock manager gets captioned grabbers and paints double-buffered.
    IDockManager* CreateDockManager() override;
    // The remembered enabled states (text "1"/"0", the child as object) while disabled.
    TStringList* EnabledList() const { return enabledList_.get(); }

    virtual TPoint GetCursorPosition();
    // Changes Rect in place, so a caller that still needs the outer rectangle must keep its own
    // copy. IncludeBorderWidth chooses whether the border width counts as well as the frame
    // styles.
    virtual void AdjustRectForBorders(TRect& Rect, bool IncludeBorderWidth);
    virtual TRect GetControlRect();
    virtual TPoint GetEdgeStripSize() { return {1, 1}; }
    // Both colours are results passed back by reference. TRzStatusBar overrides this, so code that
    // needs the gradient should ask here and not read the two stored colours.
    virtual void GetGradientPanelColors(TColor& StartColor, TColor& StopColor);
    virtual void GetFlatColors(TColor& Color, Integer& Adjustment);

protected:
    // The VCL alignment code calls this to learn the area left for aligned children, so it affects
    // child layout and not only painting.
    void AdjustClientRect(TRect& Rect) override;
    // Rect comes by value, so an override can shrink or shift it for margins without disturbing
    // the caller's rectangle.
    virtual void DrawCaption(TRect Rect);
    virtual void DrawGrid(const TRect& Rect);
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    // The VCL calls this with opRemove when a linked component is being freed, which matters here
    // because frameController_ is a raw pointer that would otherwise dangle.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WMWindowPosChanged(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;

private:
    TFrameStyleEx borderOuter_ = fsRaised;
    TFrameStyleEx borderInner_ = fsNone;
    TSides borderSides_ = sdAllSides;
    TColor borderColor_ = clBtnFace;
    TColor borderHighlight_ = clBtnHighlight;
    TColor borderShadow_ = clBtnShadow;
    TColor flatColor_ = clBtnShadow;
    Integer flatColorAdjustment_ = 30;
    TAlignmentVertical alignmentVertical_ = avCenter;
    TRzVisualStyle visualStyle_ = vsWinXP;
    TRzGradientColorStyle gradientColorStyle_ = gcsSystem;
    TColor gradientColorStart_ = clWhite;
    TColor gradientColorStop_ = clBtnFace;
    TGradientDirection gradientDirection_ = gdHorizontalEnd;
    bool paintClientArea_ = true;
    bool transparent_ = false;
    bool showGrid_ = false;
    TRzGridStyle gridStyle_ = gsDots;
    TColor gridColor_ = clBtnShadow;
    // Grid spacing in pixels, separate for the two directions: with 8 and 8, neighbouring grid
    // positions lie 8 pixels apart both ways.
    Word gridXSize_ = 8, gridYSize_ = 8;
    Integer textMargin_ = 0, textMarginVertical_ = 0;
    bool wordWrap_ = true;
    bool showDockClientCaptions_ = true;
    // Owned here. EnabledList() hands out a borrowed pointer, which is null while no list is held,
    // so callers must test it and must not delete it.
    std::unique_ptr<TStringList> enabledList_;
    TNotifyEvent onPaint_;
    TRzFrameController* frameController_ = nullptr;
    TRzFrameControllerNotifications frameControllerNotifications_ = fcpAllNotifications;
};

// The panel's dock manager: 14-pixel grabbers drawn as caption bars with the client's text and
// a close glyph, on top of each client, or at its left in a panel aligned to the top or bottom.
class TRzPanelDockManager : public TDockTree {
    QV_CLASS(TRzPanelDockManager, TDockTree)
    using TCreateArg = TRzCustomPanel;
    // DockSite must not be null: the constructor reads its component state at once.
    explicit TRzPanelDockManager(TRzCustomPanel* DockSite);
    ~TRzPanelDockManager() override;

    // The site given to the constructor; it stays the same for the manager's whole life.
    TRzCustomPanel* Panel() const { return FPanel; }
    // Owned by the manager. Name and size can be changed and count from the next paint, but a
    // colour set here has no effect, since painting picks the caption text colour itself.
    TFont* Font() const { return FFont.get(); }
    // The close mark is the letter "r" drawn in this font, and it looks like a cross only in a
    // symbol font such as Marlett. An ordinary typeface would show a plain r.
    TFont* CloseFont() const { return FCloseFont.get(); }

protected:
    void AdjustDockRect(TControl* Control, TRect& ARect) override;
    void PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) override;
    // A caption grabber: the band filled in the caption colour, the client's text (turned 90
    // degrees in a left band) and the close glyph in CloseRect.
    void PaintCaptionGrabber(TCanvas* Canvas, TControl* Control, const TRect& Band, const TRect& CloseRect,
                             bool LeftBand);

private:
    // Stands in for the panel's window procedure while hooked, so every message of the site passes
    // through it and must be handed on.
    void SiteWndProc(TMessage& Message);

    TRzCustomPanel* FPanel;
    // The procedure the panel had before the hook. It may be empty, in which case SiteWndProc
    // falls back to the panel's own WndProc.
    TWndMethod FOldWndProc;
    // Kept apart from FOldWndProc because an empty saved procedure is a valid state: the
    // destructor must still remove the hook then.
    bool FHooked = false;
    std::unique_ptr<TFont> FFont, FCloseFont;
};

// Adds no behaviour of its own; it gives the custom panel a concrete class name to create and
// register.
class TRzPanel : public TRzCustomPanel {
    QV_CLASS(TRzPanel, TRzCustomPanel)
    explicit TRzPanel(TComponent* AOwner) : TRzCustomPanel(AOwner) {}
};

class TRzStatusBar : public TRzCustomPanel {
    QV_CLASS(TRzStatusBar, TRzCustomPanel)
    explicit TRzStatusBar(TComponent* AOwner);
    ~TRzStatusBar() override;

    bool AutoStyle() const { return autoStyle_; }
    // Only stores the flag; ApplyAutoStyle is not called from here.
    void SetAutoStyle(bool Value) { autoStyle_ = Value; }
    bool ShowSizeGrip() const { return showSizeGrip_; }
    virtual void SetShowSizeGrip(bool Value);
    bool SimpleStatus() const { return simpleStatus_; }
    virtual void SetSimpleStatus(bool Value);
    const String& SimpleCaption() const { return simpleCaption_; }
    virtual void SetSimpleCaption(const String& Value);
    TFrameStyle SimpleFrameStyle() const { return simpleFrameStyle_; }
    virtual void SetSimpleFrameStyle(TFrameStyle Value);
    bool AutoScalePanes() const { return autoScalePanes_; }
    void SetAutoScalePanes(bool Value) { autoScalePanes_ = Value; }
    // Whether the grip is offered: a sizeable parent form that is not maximised.
    bool SizeGripValid() const { return sizeGripValid_; }

    // The three border setters are virtual in the base, so a change made through a TRzCustomPanel
    // pointer also arrives here.
    void SetBorderInner(TFrameStyleEx Value) override;
    void SetBorderOuter(TFrameStyleEx Value) override;
    void SetBorderSides(TSides Value) override;
    TRect ClientRect() override;
    void Loaded() override;
    void GetGradientPanelColors(TColor& StartColor, TColor& StopColor) override;

protected:
    virtual void DrawSimpleFrame(TRect Rect);
    virtual void ApplyAutoStyle();
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void Resize() override;
    // The VCL may run this more than once in a control's life, as the window is created again
    // whenever its handle is recreated.
    void CreateWnd() override;

private:
    void UpdateSizeGripValid();
    // Covers the rightmost 13 pixels over the full height, with the right and bottom edges
    // excluded. In a bar 200 wide, X from 187 to 199 hits; a bar narrower than 13 is grip
    // throughout. It tests position only, so callers must check showSizeGrip_ and sizeGripValid_
    // themselves.
    bool InSizeGrip(TPoint P) const { return P.X >= Width() - 13 && P.X < Width() && P.Y >= 0 && P.Y < Height(); }
    void DrawSizeGrip();

    bool autoStyle_ = true;
    bool showSizeGrip_ = true;
    bool simpleStatus_ = false;
    String simpleCaption_;
    TFrameStyle simpleFrameStyle_ = fsFlat;
    bool autoScalePanes_ = false;
    std::unique_ptr<TControlCanvas> sizeGripCanvas_;
    // Starts false, so no grip is offered until the parent form has been examined.
    bool sizeGripValid_ = false;
    bool first_ = true;
    Integer delta_ = 0, lastWidth_ = 0;
};
