/*
 * The button owns its helpers through unique_ptr, and those built on TcxButtonCustomPersistent
 * point back to it with a raw pointer. Input changes a set of internal flags, CalculateButtonState
 * yields a single visual state, and the view info keeps that state with the rectangles, colours
 * and fonts that painting reads. The view info must be calculated before it is drawn, because its
 * rectangles start out empty. Shortcut setters on the button forward to the option objects, so
 * both routes obey the same rules. Glyph images sit in lists shared between buttons, so a glyph
 * must give back the slots it takes.
 */
#pragma once
// The library's push button: a host button window created owner-drawn and painted through the
// look-and-feel painters. Five kinds (plain, whole-button drop-down, split drop-down, command
// link, office drop-down), per-state colours, a glyph from a bitmap or an image list whose
// per-state images live in image lists shared by every button of the process, speed-button
// behaviour (groups, Down, AllowAllUp, flat, transparent, not focusable), hot tracking, a
// drop-down menu under the button and draw-parameter and custom-draw events.
//
// Drawing is two steps: TcxButtonViewInfo::Calculate fixes state, colours, fonts and every
// rectangle with a layout calculator chosen by the kind, and Draw paints them through
// TcxButtonPainter, which hands faces, arrows and the focus rectangle to the look-and-feel
// painter.

#include "controls/core/cxGraphics.h"
#include "controls/core/cxImageList.h"
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/lookandfeel/dxFading.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <array>
#include <memory>
#include <vector>

// The order matters: the name list further down gives the names in the same order, so a new kind
// must be added at the same place in both. A new kind also needs a layout calculator, since
// BuildLayoutCalculator chooses by this value.
enum TcxButtonKind { cxbkStandard, cxbkDropDown, cxbkDropDownButton, cxbkCommandLink, cxbkOfficeDropDown };
enum TcxButtonPaintStyle { bpsDefault, bpsCaption, bpsGlyph };
// The values serve directly as indexes into TcxButtonColors::FColors. Each fill colour is followed
// by its text colour, so fills are even and texts odd: cxbcHot is 4 and cxbcHotText is 5. A new
// entry needs a larger array there and a name in the list below.
enum TcxButtonAssignedColor {
    cxbcDefault, cxbcDefaultText, cxbcDisabled, cxbcDisabledText, cxbcHot, cxbcHotText, cxbcNormal, cxbcNormalText,
    cxbcPressed, cxbcPressedText
};
using TcxButtonAssignedColors = TSet<TcxButtonAssignedColor>;
QV_ENUM_NAMES(TcxButtonKind, u"cxbkStandard", u"cxbkDropDown", u"cxbkDropDownButton", u"cxbkCommandLink",
              u"cxbkOfficeDropDown")
QV_ENUM_NAMES(TcxButtonPaintStyle, u"bpsDefault", u"bpsCaption", u"bpsGlyph")
QV_ENUM_NAMES(TcxButtonAssignedColor, u"cxbcDefault", u"cxbcDefaultText", u"cxbcDisabled", u"cxbcDisabledText",
              u"cxbcHot", u"cxbcHotText", u"cxbcNormal", u"cxbcNormalText", u"cxbcPressed", u"cxbcPressedText")
enum TcxButtonInternalStateItem { bisDown, bisHot, bisPressed, bisMenuButtonPressed, bisMenuVisible, bisAccelExecute };
using TcxButtonInternalState = TSet<TcxButtonInternalStateItem>;

// Private messages the button posts to itself: show the drop-down menu, and its end.
constexpr UINT DXM_DROPDOWNPOPUPMENU = 0x8098;
// Both numbers lie in the range from WM_APP (0x8000) to 0xBFFF that Windows leaves to
// applications, so they cannot clash with system messages. They can still clash with another
// private message sent to the same window, so a new one needs a number of its own.
constexpr UINT DXM_CLOSEUPPOPUPMENU = 0x8099;
// The width of the arrow part of a split button.
constexpr Integer cxDropDownButtonWidth = 15;

// The event types below name these classes before they are defined. Pointers to them are enough
// there, so the declarations can stay incomplete.
class TcxCustomButton;
class TcxButtonViewInfo;
class TcxButtonPainter;

using TcxButtonDropDownMenuPopupEvent = std::function<void(TObject* Sender, TPopupMenu*& APopupMenu, bool& AHandled)>;
using TcxButtonDropDownMenuPopupExEvent =
    std::function<void(TObject* Sender, TComponent*& APopupMenu, bool& AHandled)>;
using TcxButtonGetDrawParamsEvent =
    std::function<void(TcxCustomButton* Sender, TcxButtonState AState, TColor& AColor, TFont* AFont)>;
using TcxButtonCustomDrawEvent =
    std::function<void(TObject* Sender, TcxCanvas* ACanvas, TcxButtonViewInfo* AViewInfo, bool& AHandled)>;

// The base of the button's helper objects: it only keeps the owning button.
class TcxButtonCustomPersistent : public TPersistent {
    QV_CLASS(TcxButtonCustomPersistent, TPersistent)
    explicit TcxButtonCustomPersistent(TcxCustomButton* AOwner) : FButton(AOwner) {}
    TcxCustomButton* Button() const { return FButton; }

protected:
    // Not owned. The button holds its helpers in unique_ptr members, so the helper goes with the
    // button and must not be kept by other code beyond the button's life.
    TcxCustomButton* FButton;
};

// Ten colour slots plus a set that records which of them were assigned. The set is needed because
// a slot's value alone does not say whether the user chose it.
class TcxButtonColors : public TcxButtonCustomPersistent {
    QV_CLASS(TcxButtonColors, TcxButtonCustomPersistent)
    explicit TcxButtonColors(TcxCustomButton* AOwner);

    void Assign(TPersistent* Source) override;
    // Gives the raw slot without any fallback. To learn what a state is painted with, use
    // GetColorByState or GetTextColorByState.
    TColor Colors(TcxButtonAssignedColor AIndex) const { return FColors[AIndex]; }
    // clNone and clDefault unassign the colour.
    void SetColors(TcxButtonAssignedColor AIndex, TColor Value);
    // Returned by value, so changing the result does not assign or unassign anything.
    TcxButtonAssignedColors AssignedColors() const { return FAssignedColors; }
    // Effective only at design time.
    void SetAssignedColors(TcxButtonAssignedColors Value);
    // The fill and text colours for a visual state (either may be clDefault).
    TColor GetColorByState(TcxButtonState AState) const;
    TColor GetTextColorByState(TcxButtonState AState) const;
    // True as soon as one colour is assigned, and false when the set is empty.
    bool IsStored() const { return !FAssignedColors.Empty(); }

    // These pairs are named views of the slots. The getters read the array directly, while the
    // setters go through SetColors, so SetHot(clNone) unassigns the hot colour just as
    // SetColors(cxbcHot, clNone) does.
    TColor Default() const { return FColors[cxbcDefault]; }
    void SetDefault(TColor V) { SetColors(cxbcDefault, V); }
    TColor DefaultText() const { return FColors[cxbcDefaultText]; }
    void SetDefaultText(TColor V) { SetColors(cxbcDefaultText, V); }
    TColor Normal() const { return FColors[cxbcNormal]; }
    void SetNormal(TColor V) { SetColors(cxbcNormal, V); }
    TColor NormalText() const { return FColors[cxbcNormalText]; }
    void SetNormalText(TColor V) { SetColors(cxbcNormalText, V); }
    TColor Hot() const { return FColors[cxbcHot]; }
    void SetHot(TColor V) { SetColors(cxbcHot, V); }
    TColor HotText() const { return FColors[cxbcHotText]; }
    void SetHotText(TColor V) { SetColors(cxbcHotText, V); }
    TColor Pressed() const { return FColors[cxbcPressed]; }
    void SetPressed(TColor V) { SetColors(cxbcPressed, V); }
    TColor PressedText() const { return FColors[cxbcPressedText]; }
    void SetPressedText(TColor V) { SetColors(cxbcPressedText, V); }
    TColor Disabled() const { return FColors[cxbcDisabled]; }
    void SetDisabled(TColor V) { SetColors(cxbcDisabled, V); }
    TColor DisabledText() const { return FColors[cxbcDisabledText]; }
    void SetDisabledText(TColor V) { SetColors(cxbcDisabledText, V); }

private:
    TColor GetColor(TcxButtonAssignedColor ASlot, bool AText) const;
    // Indexed by TcxButtonAssignedColor, whose values run from 0 to 9, hence ten entries. The
    // array has no initializer, so the constructor must fill it before anything reads a colour.
    std::array<TColor, 10> FColors;
    // Must change together with FColors: IsStored looks at this set alone, so a colour written to
    // the array without its flag would not count as assigned.
    TcxButtonAssignedColors FAssignedColors;
};

// An image list whose slots are reused: a deleted image's slot is taken by the next image.
class TcxGlyphList : public TcxImageList {
    QV_CLASS(TcxGlyphList, TcxImageList)
    TcxGlyphList(Integer AWidth, Integer AHeight);

    // Returns the slot the image was put in. The caller must keep that number, as it is the handle
    // for drawing the image and for DeleteGlyph.
    Integer AddGlyph(TBitmap* AImage, TBitmap* AMask);
    Integer AddGlyphMasked(TBitmap* AImage, TColor AMaskColor);
    // Gives the slot back for reuse while the other images keep their indexes. Removing the image
    // from the list outright would shift the later ones and spoil the indexes that other buttons
    // have cached.
    void DeleteGlyph(Integer AIndex);
    // The slots in use.
    Integer UsedCount() const { return FCount; }

private:
    Integer AllocateSlot();
    // One flag per slot, true while a glyph uses it. With the flags true, false, true the free
    // slot is 1, and the next image goes there instead of making the list longer.
    std::vector<bool> FUsed;
    // Counts the used slots, not the length of the list: the flags true, false, true mean a count
    // of 2. It has to reach 0 before ReturnList may free the list, so it must stay in step with
    // FUsed.
    Integer FCount = 0;
};

// The glyph lists of every button of the process, one per image size.
class TcxGlyphCache : public TObject {
    QV_CLASS(TcxGlyphCache, TObject)
    TcxGlyphCache() = default;
    ~TcxGlyphCache() override;

    // Buttons that ask for the same size get the same list, so a caller must not delete it. A
    // caller that is done deletes its own slots first and then hands the list to ReturnList.
    TcxGlyphList* GetList(Integer AWidth, Integer AHeight);
    // Frees the list when no slot of it is used any more.
    void ReturnList(TcxGlyphList* AList);
    // Counts lists, which means distinct image sizes, and not images or buttons.
    Integer ListCount() const { return static_cast<Integer>(FGlyphLists.size()); }

private:
    // Raw pointers, so dropping an entry from the vector frees nothing by itself. A freed list
    // must also leave the vector, or a later GetList could find a dangling pointer.
    std::vector<TcxGlyphList*> FGlyphLists;
};

// The process's glyph cache, or null when no button glyph exists.
TcxGlyphCache* cxGlyphCache();

// The picture comes either from the glyph's own bitmap, which may be a strip with several images,
// or from an outside image list and an index. The images for the states are built from it and kept
// in a shared list, so that repainting need not prepare them again.
class TcxButtonGlyph : public TcxButtonCustomPersistent {
    QV_CLASS(TcxButtonGlyph, TcxButtonCustomPersistent)
    explicit TcxButtonGlyph(TcxCustomButton* AOwner);
    // The slots belong to a list that can outlive this glyph. They have to be given back here,
    // because a slot left in use would keep the whole list from being freed.
    ~TcxButtonGlyph() override;

    TBitmap* Glyph() const { return FGlyph.get(); }
    // Copies the bitmap; NumGlyphs follows the strip's proportions.
    void SetGlyph(TBitmap* Value);
    // The list the glyph draws from, which can be the action's list and so differ from
    // OptionsImage->Images().
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    Integer NumGlyphs() const { return FNumGlyphs; }
    // Kept to 1..4.
    void SetNumGlyphs(Integer Value);
    TSize ImageSize();
    TColor TransparentColor();
    bool IsImageAssigned();
    // Takes the drawing state, while the cache is indexed by the host's button state;
    // ButtonStateOf translates between the two.
    void DrawButtonGlyph(TcxCanvas* ACanvas, const TPoint& AGlyphPos, TcxButtonState AState);
    // The cached image index for a host button state, -1 when not built.
    Integer CachedIndex(TButtonState AState) const { return FIndexs[AState]; }
    // Null until an image has been built, so check it before use. An index from CachedIndex has
    // meaning only within this list.
    TcxGlyphList* GlyphList() const { return FGlyphList; }
    // Builds the image of a visual state now (handle creation builds the first one).
    void BuildImage(TcxButtonState AState);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    // Several drawing states may have to share an image, since the cache has room for just four
    // host states.
    TButtonState ButtonStateOf(TcxButtonState AState) const;
    void Invalidate();
    void GlyphChanged(TObject* Sender);

    std::unique_ptr<TBitmap> FGlyph;
    TCustomImageList* FImages = nullptr;
    Integer FImageIndex = -1;
    // A change link is how a host image list tells its users that its pictures changed. Without it
    // the glyph would go on showing images built from the old pictures.
    std::unique_ptr<TChangeLink> FImageChangeLink;
    Integer FNumGlyphs = 1;
    // One slot index for each TButtonState, with -1 for an image that is not built. These indexes
    // belong to FGlyphList, so when that list is given back they must return to -1 as well, or
    // they would point at another button's images.
    std::array<Integer, 4> FIndexs{{-1, -1, -1, -1}};
    TcxGlyphList* FGlyphList = nullptr;
    bool FChanging = false;
    TNotifyEvent FOnChange;
};

// Holds the user's settings, while TcxButtonGlyph holds what is drawn. The bitmap and NumGlyphs
// have no field here, as the glyph keeps them; the image list and index exist in both places, and
// Changed brings the glyph into line with these.
class TcxButtonImageOptions : public TcxButtonCustomPersistent {
    QV_CLASS(TcxButtonImageOptions, TcxButtonCustomPersistent)
    explicit TcxButtonImageOptions(TcxCustomButton* AOwner) : TcxButtonCustomPersistent(AOwner) {}

    void Assign(TPersistent* Source) override;
    TBitmap* Glyph() const;
    void SetGlyph(TBitmap* Value);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    // The list set on the button itself. Null does not mean that there is no picture, since the
    // glyph may then use the list of the action or show its own bitmap.
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // Only -1 (centred) or more; anything lower is refused.
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer Value);
    Integer NumGlyphs() const;
    void SetNumGlyphs(Integer Value);
    Integer Spacing() const { return FSpacing; }
    void SetSpacing(Integer Value);
    // Re-links the glyph to the images (its own, else its action list's) and index.
    void Changed();

private:
    Integer FImageIndex = -1;
    // Not owned. The list can be freed before the button, so this pointer has to be cleared when
    // that happens.
    TCustomImageList* FImages = nullptr;
    TButtonLayout FLayout = blGlyphLeft;
    // The default of -1 centres the content; 0 or more is a distance from the edge.
    Integer FMargin = -1;
    Integer FSpacing = 4;
};

class TcxSpeedButtonOptions : public TcxButtonCustomPersistent {
    QV_CLASS(TcxSpeedButtonOptions, TcxButtonCustomPersistent)
    explicit TcxSpeedButtonOptions(TcxCustomButton* AOwner) : TcxButtonCustomPersistent(AOwner) {}

    void Assign(TPersistent* Source) override;
    bool Active() const;
    // Locks nest by counting: after two calls to BeginUpdate and one to CancelUpdate the count is
    // 1 and Locked is still true.
    void BeginUpdate() { ++FLockCount; }
    // Lowers the count and does nothing more. It must match an earlier BeginUpdate: a surplus call
    // takes the count from 0 to -1, and the next BeginUpdate then reaches only 0, which does not
    // lock.
    void CancelUpdate() { --FLockCount; }
    void EndUpdate();
    bool Locked() const { return FLockCount > 0; }

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool CanBeFocused() const;
    void SetCanBeFocused(bool Value);
    // There is no field for this here; the button's internal state has the bisDown flag, and the
    // button's GetChecked reads the same value through Down.
    bool Down() const;
    void SetDown(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    Integer GroupIndex() const;
    void SetGroupIndex(Integer Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

private:
    friend class TcxCustomButton;
    // Tells the other buttons of the group (through the parent) of this one's settings.
    void UpdateGroup();

    // By the host's convention for speed buttons, 0 means that the button belongs to no group.
    Integer FGroupIndex = 0;
    bool FCanBeFocused = true;
    bool FAllowAllUp = false;
    bool FFlat = false;
    bool FTransparent = false;
    // Above 0 while an update is open. It starts at 0, so an untouched object is not locked.
    Integer FLockCount = 0;
};

// Links the action's image index to OptionsImage.
class TcxButtonActionLink : public TButtonActionLink {
    QV_CLASS(TcxButtonActionLink, TButtonActionLink)
    explicit TcxButtonActionLink(TObject* AClient);
    ~TcxButtonActionLink() override;

    // A host action passes a new value on only while the link reports the property as still
    // linked. The image index lives in OptionsImage, so the comparison has to be made against
    // that.
    bool IsImageIndexLinked() override;
    void SetImageIndex(Integer Value) override;

private:
    // The client as a button, kept because the constructor receives it as a plain TObject. Not
    // owned.
    TcxCustomButton* FButton;
};

// The drawing methods are virtual, so a derived painter can replace single parts;
// TcxButtonViewInfo::BuildPainter is the place to supply one.
class TcxButtonPainter : public TcxButtonCustomPersistent {
    QV_CLASS(TcxButtonPainter, TcxButtonCustomPersistent)
    TcxButtonPainter(TcxCustomButton* AOwner, TcxButtonViewInfo* AViewInfo)
        : TcxButtonCustomPersistent(AOwner), FViewInfo(AViewInfo) {}

    virtual void DrawButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, TColor AColor);
    virtual void DrawDropDownArrow(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState);
    virtual void DrawFocusRect(TcxCanvas* ACanvas, const TRect& R);
    virtual void DrawParentBackground(TcxCanvas* ACanvas, const TRect& R);
    // The same 15 pixels as the arrow part of a split button. The layout can ask for this before
    // anything is drawn, so an override must agree with what DrawDropDownArrow paints.
    virtual Integer GetDropDownArrowSize() { return cxDropDownButtonWidth; }
    // This overload has no state, while the next one takes the button state. A derived class that
    // overrides just one of them hides the other from calls made through its own type, unless it
    // adds a using declaration.
    virtual void DrawText(TcxCanvas* ACanvas, const String& AText, const TRect& R, UINT ADrawTextFlags);
    virtual void DrawText(TcxCanvas* ACanvas, const String& AText, const TRect& R, TcxButtonState AState,
                          UINT ADrawTextFlags);
    virtual TColor GetDescriptionTextColor(TcxButtonState AState, TColor ADefaultColor);
    virtual Integer GetPressedTextShift();
    // ADefaultColor is the colour to fall back on, so an override can leave the choice to its
    // caller by returning it unchanged.
    virtual TColor GetTextColor(TcxButtonState AState, TColor ADefaultColor);
    virtual void DrawCommandLinkButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, TColor AColor);
    virtual TSize GetCommandLinkGlyphSize();
    virtual TRect GetCommandLinkMargins();
    // R is passed by value, so the method can shrink its copy part by part without touching the
    // caller's rectangle.
    virtual void DrawSpeedButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, TColor AColor);
    UINT GetBiDiFlags();

    TcxCustomLookAndFeelPainter* LookAndFeelPainter();
    // Asks for the painter on each call, so a change of look and feel is seen at once. The painter
    // is used without a null check and must exist.
    TcxLookAndFeelStyle LookAndFeelStyle() { return LookAndFeelPainter()->LookAndFeelStyle(); }
    TcxButtonViewInfo* ViewInfo() const { return FViewInfo; }

private:
    // Not owned. The view info owns this painter through FPainter, so an owning pointer here would
    // form a cycle.
    TcxButtonViewInfo* FViewInfo;
};

class TcxButtonViewInfo;

// Computes a layout and writes the result to the view info. The view info has no field for a
// calculator, so anything that painting needs later must be stored in the view info and not in the
// calculator.
class TcxButtonCustomLayoutCalculator : public TcxButtonCustomPersistent {
    QV_CLASS(TcxButtonCustomLayoutCalculator, TcxButtonCustomPersistent)
    explicit TcxButtonCustomLayoutCalculator(TcxButtonViewInfo* AViewInfo);

    virtual void Calculate() = 0;
    TcxButtonImageOptions* OptionsImage() const;
    TcxButtonPainter* Painter() const;
    TcxButtonViewInfo* ViewInfo() const { return FViewInfo; }

protected:
    TcxButtonViewInfo* FViewInfo;
};

// Calculate is the entry point, and the protected virtual methods are its steps. A derived layout
// can replace one step and inherit the others.
class TcxButtonStandardLayoutCalculator : public TcxButtonCustomLayoutCalculator {
    QV_CLASS(TcxButtonStandardLayoutCalculator, TcxButtonCustomLayoutCalculator)
    using TcxButtonCustomLayoutCalculator::TcxButtonCustomLayoutCalculator;

    void Calculate() override;
    Integer Margin() const { return FMargin; }
    Integer Spacing() const { return FSpacing; }
    TSize TextAreaSize() const { return FTextAreaSize; }
    TPoint GlyphPos() const;
    TSize GlyphSize() const;
    TButtonLayout Layout() const;

protected:
    virtual void CalculateDropDownArrowRect();
    virtual void CalculateGlyphPosition(const TRect& R);
    // R is a working copy, so the method may cut areas off it, such as the arrow part, without
    // changing the caller's rectangle.
    virtual void CalculateLayout(TRect R);
    // The results go out through the two references, which lets a calculated margin differ from
    // the -1 in OptionsImage without overwriting the user's setting.
    virtual void CalculateMarginAndSpacing(const TRect& R, Integer& AMargin, Integer& ASpacing);
    virtual void CalculateTextRect(const TRect& R, TRect& T);
    // A separate step so that a kind with more than one text can decide how the text area is
    // shared out.
    virtual void SetCaptionRect(const TRect& T);
    virtual void CalculateTextAreaSize(const TRect& R);
    virtual TRect GetTextOffsets();
    // The rectangle text is measured in (offsets applied, narrowed beside a glyph).
    TRect MeasuringRect(const TRect& R);

    // Working values for one layout pass. They start with the same defaults as
    // TcxButtonImageOptions, -1 and 4, and the user's settings stay untouched there.
    Integer FMargin = -1;
    Integer FSpacing = 4;
    TSize FTextAreaSize{0, 0};
};

// Keeps the standard sequence and replaces the steps for the arrow, the layout and the text.
class TcxButtonOfficeDropDownLayoutCalculator : public TcxButtonStandardLayoutCalculator {
    QV_CLASS(TcxButtonOfficeDropDownLayoutCalculator, TcxButtonStandardLayoutCalculator)
    using TcxButtonStandardLayoutCalculator::TcxButtonStandardLayoutCalculator;

protected:
    void CalculateDropDownArrowRect() override;
    void CalculateLayout(TRect R) override;
    void SetCaptionRect(const TRect& T) override;
    void CalculateTextAreaSize(const TRect& R) override;
    TRect GetTextOffsets() override;

    // The caption and the description are measured apart, because the text area has to hold both
    // and SetCaptionRect needs each size to place them.
    TSize FCaptionSize{0, 0};
    TSize FDescriptionSize{0, 0};
};

// Replaces the entry point instead of single steps. A change to the standard Calculate therefore
// affects command links only as far as this override calls it, so test this kind separately.
class TcxButtonCommandLinkLayoutCalculator : public TcxButtonStandardLayoutCalculator {
    QV_CLASS(TcxButtonCommandLinkLayoutCalculator, TcxButtonStandardLayoutCalculator)
    using TcxButtonStandardLayoutCalculator::TcxButtonStandardLayoutCalculator;

    void Calculate() override;

protected:
    virtual void CalculateCommandLinkLayout(const TRect& R, Integer AMargin, Integer ASpacing);
};

class TcxButtonViewInfo : public TcxButtonCustomPersistent {
    QV_CLASS(TcxButtonViewInfo, TcxButtonCustomPersistent)
    explicit TcxButtonViewInfo(TcxCustomButton* AOwner);
    ~TcxButtonViewInfo() override;

    // Must run before Draw and again after any change to the size, state, text, font or glyph,
    // since the getters below return stored results and calculate nothing.
    virtual void Calculate(const TRect& ABounds);
    virtual void Draw(TcxCanvas* ACanvas);
    virtual void DrawBackground(TcxCanvas* ACanvas);

    // The rectangles are returned by value, so a custom-draw handler can change its copies without
    // moving anything in the stored layout.
    TRect Bounds() const { return FBounds; }
    TRect ButtonRect() const { return FButtonRect; }
    TRect DropDownButtonRect() const { return FDropDownButtonRect; }
    TRect DropDownArrowRect() const { return FDropDownArrowRect; }
    TRect CaptionRect() const { return FCaptionRect; }
    TRect DescriptionRect() const { return FDescriptionRect; }
    TPoint GlyphPos() const { return FGlyphPos; }
    TcxButtonState State() const { return FState; }
    TButtonLayout Layout() const { return FLayout; }
    TColor Color() const { return FColor; }
    // Both fonts belong to the view info. Callers may use them while the view info lives but must
    // not delete them.
    TFont* Font() const { return FFont.get(); }
    TFont* DescriptionFont() const { return FDescriptionFont.get(); }
    TcxButtonPainter* Painter() const { return FPainter.get(); }

    TcxButtonGlyph* ButtonGlyph() const;
    String Caption() const;
    String Description() const;
    // The arrow part has a state of its own, so that a split button can show the arrow pressed
    // while the main part is not.
    TcxButtonState DropDownButtonState() const;
    bool HasDropDownButton() const;
    // A public, non-virtual front for ReadIsDrawFocusRect. Derived classes change the answer by
    // overriding that method, not this one.
    bool IsDrawFocusRect() { return ReadIsDrawFocusRect(); }
    bool IsDrawOnGlass() const;
    TcxButtonKind Kind() const;

    virtual bool IsTextVisible() const;
    virtual bool IsGlyphVisible() const;
    virtual TRect GetButtonContentRect(TcxButtonState AState);
    virtual UINT GetCaptionDrawTextFlags();
    virtual UINT GetDescriptionDrawTextFlags();

protected:
    // The calculators write straight into the protected fields. Friendship is not inherited, so a
    // new calculator class needs its own line here or has to work through the inherited steps.
    friend class TcxButtonStandardLayoutCalculator;
    friend class TcxButtonOfficeDropDownLayoutCalculator;
    friend class TcxButtonCommandLinkLayoutCalculator;
    friend class TcxCustomButton;

    virtual void CalculateButtonParts();
    virtual void CalculateContent();
    // The caller receives ownership, and the calculator ends with the pass that asked for it.
    // Nothing may keep a pointer to it afterwards.
    virtual std::unique_ptr<TcxButtonCustomLayoutCalculator> BuildLayoutCalculator(TcxButtonKind AKind);
    virtual std::unique_ptr<TcxButtonPainter> BuildPainter();
    // Changes the layout in place, so the caller should pass a copy and not the user's setting;
    // mirroring the setting itself would flip it back on the next pass.
    virtual void MirrorLayout(TButtonLayout& ALayout);
    virtual void DrawContent(TcxCanvas* ACanvas);
    virtual void CalculateColorsAndFonts();
    virtual bool ReadIsDrawFocusRect();

    // All start empty, so a part that is absent or not yet calculated has a zero rectangle at the
    // origin.
    TRect FBounds{}, FButtonRect{}, FDropDownButtonRect{}, FDropDownArrowRect{}, FCaptionRect{}, FDescriptionRect{};
    TPoint FGlyphPos{0, 0};
    TcxButtonState FState = cxbsNormal;
    TButtonLayout FLayout = blGlyphLeft;
    TColor FColor = clDefault;
    std::unique_ptr<TFont> FFont, FDescriptionFont;
    // Owned here, while the painter points back to this object, so both end together.
    std::unique_ptr<TcxButtonPainter> FPainter;
};

// The two interfaces let outside services call back: the mouse tracker when the pointer leaves,
// and the fader when it needs images or a repaint.
class TcxCustomButton : public TCustomButton, public IcxMouseTrackingCaller, public IdxFadingObject {
    QV_CLASS(TcxCustomButton, TCustomButton)
    explicit TcxCustomButton(TComponent* AOwner);
    ~TcxCustomButton() override;

    // The host calls this before any destructor runs, so virtual methods still reach the derived
    // class here, which they no longer do inside ~TcxCustomButton.
    void BeforeDestruction() override;

    // ---- Properties
    TcxButtonKind Kind() const { return FKind; }
    void SetKind(TcxButtonKind Value);
    TcxButtonColors* Colors() const { return FColors.get(); }
    // Copies the values into the button's own object, as the setters for LookAndFeel, OptionsImage
    // and SpeedButtonOptions do. The caller keeps ownership of what it passes, and pointers taken
    // earlier from the getter stay valid.
    void SetColors(TcxButtonColors* Value) { FColors->Assign(Value); }
    const String& Description() const { return FDescription; }
    void SetDescription(const String& Value);
    const String& CommandLinkHint() const { return FDescription; }
    // A second name for the description. Both share one field, so setting either changes both.
    void SetCommandLinkHint(const String& Value) { SetDescription(Value); }
    TComponent* DropDownMenu() const { return FDropDownMenu; }
    // Typed as a component because both host and library menus are accepted. The button does not
    // own the menu.
    void SetDropDownMenu(TComponent* Value);
    // The context menu: a host popup menu or a library one (nil for anything else).
    TComponent* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent* Value);
    TPopupAlignment PopupAlignment() const { return FPopupAlignment; }
    // Only stored, with no repaint, because the alignment has no effect on how the button itself
    // looks.
    void SetPopupAlignment(TPopupAlignment Value) { FPopupAlignment = Value; }
    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
    TcxButtonImageOptions* OptionsImage() const { return FOptionsImage.get(); }
    void SetOptionsImage(TcxButtonImageOptions* Value) { FOptionsImage->Assign(Value); }
    TcxSpeedButtonOptions* SpeedButtonOptions() const { return FSpeedButtonOptions.get(); }
    void SetSpeedButtonOptions(TcxSpeedButtonOptions* Value) { FSpeedButtonOptions->Assign(Value); }
    TcxButtonPaintStyle PaintStyle() const { return FPaintStyle; }
    void SetPaintStyle(TcxButtonPaintStyle Value);
    bool UseSystemPaint() const { return FUseSystemPaint; }
    void SetUseSystemPaint(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool ShowFocusRect() const { return FShowFocusRect; }
    void SetShowFocusRect(bool Value);

    // Shortcuts into OptionsImage and SpeedButtonOptions.
    TBitmap* Glyph() const { return FOptionsImage->Glyph(); }
    // The shortcuts hold no values of their own, so the checks in the option objects apply here
    // too: SetMargin(-2) is refused on the button just as it is on OptionsImage.
    void SetGlyph(TBitmap* Value) { FOptionsImage->SetGlyph(Value); }
    TButtonLayout Layout() const { return FOptionsImage->Layout(); }
    void SetLayout(TButtonLayout Value) { FOptionsImage->SetLayout(Value); }
    Integer Margin() const { return FOptionsImage->Margin(); }
    void SetMargin(Integer Value) { FOptionsImage->SetMargin(Value); }
    Integer NumGlyphs() const { return FOptionsImage->NumGlyphs(); }
    void SetNumGlyphs(Integer Value) { FOptionsImage->SetNumGlyphs(Value); }
    Integer Spacing() const { return FOptionsImage->Spacing(); }
    void SetSpacing(Integer Value) { FOptionsImage->SetSpacing(Value); }
    bool CanBeFocused() const { return FSpeedButtonOptions->CanBeFocused(); }
    void SetCanBeFocused(bool Value) { FSpeedButtonOptions->SetCanBeFocused(Value); }
    Integer GroupIndex() const { return FSpeedButtonOptions->GroupIndex(); }
    void SetGroupIndex(Integer Value) { FSpeedButtonOptions->SetGroupIndex(Value); }
    bool Down() const { return FSpeedButtonOptions->Down(); }
    void SetDown(bool Value) { FSpeedButtonOptions->SetDown(Value); }
    bool AllowAllUp() const { return FSpeedButtonOptions->AllowAllUp(); }
    void SetAllowAllUp(bool Value) { FSpeedButtonOptions->SetAllowAllUp(Value); }

    TcxButtonViewInfo* ViewInfo() const { return FViewInfo.get(); }
    TcxButtonGlyph* ButtonGlyph() const { return FGlyph.get(); }
    // Returned by value; changing the copy does not change the button.
    TcxButtonInternalState InternalState() const { return FInternalState; }
    bool IsFocusedFlag() const { return FIsFocused; }
    bool IsDropDownMenuClosing() const { return FIsDropDownMenuClosing; }

    // ---- Events
    const TcxButtonDropDownMenuPopupEvent& OnDropDownMenuPopup() const { return FOnDropDownMenuPopup; }
    // The two popup events differ in the menu type: this one offers a host TPopupMenu, the Ex
    // version any component. The menu is passed by reference, so a handler can put another in its
    // place, and AHandled lets it report that it did the work itself.
    void SetOnDropDownMenuPopup(TcxButtonDropDownMenuPopupEvent V) { FOnDropDownMenuPopup = std::move(V); }
    const TcxButtonDropDownMenuPopupExEvent& OnDropDownMenuPopupEx() const { return FOnDropDownMenuPopupEx; }
    void SetOnDropDownMenuPopupEx(TcxButtonDropDownMenuPopupExEvent V) { FOnDropDownMenuPopupEx = std::move(V); }
    const TcxButtonGetDrawParamsEvent& OnGetDrawParams() const { return FOnGetDrawParams; }
    void SetOnGetDrawParams(TcxButtonGetDrawParamsEvent V) { FOnGetDrawParams = std::move(V); }
    const TcxButtonCustomDrawEvent& OnCustomDraw() const { return FOnCustomDraw; }
    void SetOnCustomDraw(TcxButtonCustomDrawEvent V) { FOnCustomDraw = std::move(V); }

    // ---- Operations
    void Click() override;
    // Overridden because a speed button with CanBeFocused off must refuse the focus even when it
    // is visible and enabled.
    bool CanFocus() override;
    virtual TSize GetOptimalSize();
    // Posts the request to show the drop-down menu (nothing while it is visible or closing).
    void ShowDropDownMenu();
    // Several internal flags can be set at once, but the painters take a single state, so this has
    // to settle which one wins.
    TcxButtonState CalculateButtonState();
    bool IsHotTrackAllowed();
    // Speed-button parts are drawn: not focusable and flat or transparent.
    bool IsSpeedButtonPaint();
    // The 15 pixels at the right for a split button, the whole client otherwise; empty for plain.
    TRect GetMenuButtonBounds();
    TcxCustomLookAndFeelPainter* GetPainter();

    // IcxMouseTrackingCaller
    void MouseLeftArea() override { DoMouseLeave(); }
    // IdxFadingObject
    bool IsFadingAllowed() override { return CanFadeButton(); }
    // Repaints at each change of the fade image, which is what makes the fade visible.
    void FadeImageChanged() override { Invalidate(); }
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override {
        GetButtonFadingImages(AImage1, AImage2);
    }

protected:
    friend class TcxButtonColors;
    friend class TcxButtonImageOptions;
    friend class TcxSpeedButtonOptions;
    friend class TcxButtonGlyph;
    friend class TcxButtonActionLink;
    friend class TcxButtonViewInfo;

    // A derived class replaces the view info here. A call from the TcxCustomButton constructor
    // would not reach that override, since C++ does not yet dispatch to the derived class at that
    // point.
    virtual std::unique_ptr<TcxButtonViewInfo> CreateViewInfo();
    virtual void DoGetDrawParams(TcxButtonState AState, TColor& AColor, TFont* AFont);
    virtual bool DoDropDownMenuPopup(TComponent*& AMenu);
    virtual bool DoOnDropDownMenuPopup(TPopupMenu*& AMenu);
    virtual bool DoOnDropDownMenuPopupEx(TComponent*& AMenu);
    virtual bool ShowPopupMenu(TComponent* AMenu, Integer X, Integer Y);
    // Command links are the one kind left out, so group, flat and similar settings are not
    // supported for them.
    virtual bool SupportsSpeedButtonOptions() { return FKind != cxbkCommandLink; }
    virtual TClass GetGlyphClass();
    // False unless a derived class overrides it, and independent of the UseSystemPaint property.
    virtual bool IsSystemPaint() { return false; }
    virtual bool CanFadeButton();
    virtual void GetButtonFadingImages(TcxBitmap32*& AFadeOutImage, TcxBitmap32*& AFadeInImage);

    // The host calls this when another component is freed. The menus and the image list are raw
    // pointers, so this is the chance to clear them before they dangle.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    // Handlers such as CNDrawItem and CMButtonPressed are not overrides of host methods, so their
    // messages reach them only if this class routes them itself. A new message of this sort needs
    // a route here as well.
    void Dispatch(TMessage& Message) override;
    // Windows treats the button types as exclusive, so owner-draw cannot be combined with the
    // default-push-button style. Setting that style would end the custom painting, and so the
    // default look must be remembered and painted instead.
    void SetButtonStyle(bool ADefault) override;
    // An action's Checked state and the speed button's Down are one value, so this getter and the
    // setter below must stay a pair.
    bool GetChecked() override { return Down(); }
    void SetCheckedValue(bool Value) override { SetDown(Value); }
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TClass GetActionLinkClass() override;
    using TCustomButton::UpdateAction;
    // The using line above is needed: without it this declaration would hide the UpdateAction
    // inherited from the base.
    void UpdateAction();
    // Windows turns the second of two quick presses into a double-click, so a button that is
    // clicked fast needs it handled to avoid losing presses.
    void DblClick() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void CNCommand(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;

private:
    void SetInternalState(TcxButtonInternalState Value);
    // Include and Exclude change one flag and leave the others alone, so a press, for example,
    // does not drop the hot state.
    void Include(TcxButtonInternalStateItem AItem);
    void Exclude(TcxButtonInternalStateItem AItem);
    void DoMouseEnter();
    void DoMouseLeave();
    void CNDrawItem(TMessage& Message);
    void PaintButton(HDC DC, const TRect& R);
    void DoDropDownMenu();
    void CloseUpDropDownMenu();
    void CMButtonPressed(TMessage& Message);
    void WMContextMenu(TMessage& Message) override;
    void PressLogic(Integer X, Integer Y);
    void CheckAutoSize();
    bool IsRealPress() const;

    TcxButtonKind FKind = cxbkStandard;
    // Starts empty: not hot, not pressed, not down and with no menu. Change it through
    // SetInternalState, Include or Exclude, so that the change is not missed by the code that
    // reacts to it.
    TcxButtonInternalState FInternalState;
    bool FIsFocused = false;
    // Stands in for the default-button window style, which an owner-drawn button cannot carry.
    bool FIsPaintDefault = false;
    bool FIsPaintPressed = false;
    // Covers the time between the menu's end and the handling of the posted close-up message.
    // ShowDropDownMenu does nothing meanwhile, so the click that closes the menu does not open it
    // again.
    bool FIsDropDownMenuClosing = false;
    bool FShowFocusRect = true;
    bool FAutoSize = false;
    bool FWordWrap = false;
    TcxButtonPaintStyle FPaintStyle = bpsDefault;
    TPopupAlignment FPopupAlignment = paLeft;
    String FDescription;
    // Neither menu is owned; both pointers must be cleared when the menu component is freed first.
    TComponent* FDropDownMenu = nullptr;
    TComponent* FPopupMenu = nullptr;
    // Members are destroyed in reverse order, so unless the destructor resets them earlier, the
    // view info goes before the options, the glyph and the colours that it reads. Keep the order
    // when adding a helper.
    std::unique_ptr<TcxButtonColors> FColors;
    std::unique_ptr<TcxButtonGlyph> FGlyph;
    std::unique_ptr<TcxButtonImageOptions> FOptionsImage;
    std::unique_ptr<TcxSpeedButtonOptions> FSpeedButtonOptions;
    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    std::unique_ptr<TcxButtonViewInfo> FViewInfo;
    std::unique_ptr<TControlCanvas> FControlCanvas;
    // Declared after FControlCanvas and so destroyed before it, which matters as long as this
    // canvas draws on that one.
    std::unique_ptr<TcxCanvas> FCanvas;
    bool FUseSystemPaint = false;
    bool FDestroying = false;
    TcxButtonDropDownMenuPopupEvent FOnDropDownMenuPopup;
    TcxButtonDropDownMenuPopupExEvent FOnDropDownMenuPopupEx;
    TcxButtonGetDrawParamsEvent FOnGetDrawParams;
    TcxButtonCustomDrawEvent FOnCustomDraw;
};

// Adds no behaviour of its own; it is the class to place on forms, while TcxCustomButton is the
// base for variants.
class TcxButton : public TcxCustomButton {
    QV_CLASS(TcxButton, TcxCustomButton)
    explicit TcxButton(TComponent* AOwner) : TcxCustomButton(AOwner) {}
};

// Registers the button for form streams, and unregisters it.
void cxButtonsInitialization();
// Call it once for each cxButtonsInitialization, after the last form that streams the button.
void cxButtonsFinalization();
