#pragma once
// Edit buttons: the small buttons at the right edge of the library's editors (drop-down arrow,
// ellipsis, spin pair, plus, minus, or a glyph of their own), the control that shows one, and
// the face painter shared with grid cells and check boxes. Faces are painted for every
// visible cell that has a button, so each distinct look is drawn once into a cached bitmap
// and stretched onto its place afterwards.

#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/rtl/Collection.h"

#include <memory>
#include <vector>

enum TEditButtonStyleEh { ebsDropDownEh, ebsEllipsisEh, ebsGlyphEh, ebsUpDownEh, ebsPlusEh, ebsMinusEh };
QV_ENUM_NAMES(TEditButtonStyleEh, u"ebsDropDownEh", u"ebsEllipsisEh", u"ebsGlyphEh", u"ebsUpDownEh", u"ebsPlusEh",
              u"ebsMinusEh")
enum TDrawButtonControlStyleEh : Byte {
    bcsDropDownEh, bcsEllipsisEh, bcsUpDownEh, bcsCheckboxEh, bcsPlusEh, bcsMinusEh
};

// The face style that draws an edit-button style (ebsGlyphEh has none: its glyph is painted).
TDrawButtonControlStyleEh EditButtonStyleToDrawStyle(TEditButtonStyleEh Style);

// The key of a cached face; equal keys share one bitmap.
struct TButtonBitmapInfoEh {
    TPoint Size;
    TDrawButtonControlStyleEh BitmapType = bcsDropDownEh;
    bool Flat = false;
    bool Pressed = false;
    bool Active = false;
    bool Enabled = true;
    bool DownDirect = false;  // spin halves: false the up arrow, true the down arrow
    TCheckBoxState CheckState = cbUnchecked;
    bool operator==(const TButtonBitmapInfoEh&) const = default;
};

class TButtonBitmapInfoBitmapEh : public TObject {
    QV_CLASS(TButtonBitmapInfoBitmapEh, TObject)
    TButtonBitmapInfoEh BitmapInfo;
    std::unique_ptr<TBitmap> Bitmap;
};

// The faces drawn so far, in order of creation; never evicted, only flushed.
class TButtonsBitmapCache : public TObject {
    QV_CLASS(TButtonsBitmapCache, TObject)
    // The face of the key, drawn on a miss. Negative sizes count as 0.
    TBitmap* GetButtonBitmap(TButtonBitmapInfoEh ButtonBitmapInfo);
    void Clear();
    Integer Count() const { return static_cast<Integer>(entries_.size()); }

private:
    std::vector<std::unique_ptr<TButtonBitmapInfoBitmapEh>> entries_;
};

// The process's cache.
TButtonsBitmapCache& ButtonsBitmapCache();
void FlushButtonBitmapCache();

// The default edit-button width: two thirds of the system font's height made odd, at most
// the width of a vertical scroll bar.
Integer CalcFlatButtonWidth();
Integer CalcEditButtonHeight(Integer Width, bool Flat);
// Computed once, on first use.
Integer FlatButtonWidth();

// Paints one face. Color is the editor's colour (flat frames and the spin separator);
// DownButton is 0 (nothing pressed), 1 (the button or the upper spin half) or 2 (the lower).
void DrawEditButtonFace(HDC DC, const TRect& ARect, TColor Color, TDrawButtonControlStyleEh Style, Integer DownButton,
                        bool Flat, bool Active, bool Enabled, TCheckBoxState CheckState);

// ---- The control that shows a button inside an editor

using TButtonClickEventEh = std::function<void(TObject* Sender, bool& Handled)>;
using TButtonDownEventEh = std::function<void(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)>;

class TEditButtonControlEh : public TSpeedButton {
    QV_CLASS(TEditButtonControlEh, TSpeedButton)
    explicit TEditButtonControlEh(TComponent* AOwner);
    ~TEditButtonControlEh() override;

    void SetState(TButtonState NewState, bool IsActive, Integer ButtonNum);
    void EditButtonDown(bool TopButton, bool& AutoRepeat);
    void SetWidthNoNotify(Integer AWidth);
    void Click() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool AlwaysDown() const { return FAlwaysDown; }
    void SetAlwaysDown(bool Value);
    TEditButtonStyleEh Style() const { return FStyle; }
    void SetStyle(TEditButtonStyleEh Value);
    // 0 none, 1 the whole button or the upper spin half, 2 the lower half.
    Integer ButtonNum() const { return FButtonNum; }
    const TButtonDownEventEh& OnDown() const { return FOnDown; }
    void SetOnDown(TButtonDownEventEh Value) { FOnDown = std::move(Value); }
    // The auto-repeat timer, once a press has made it (tests look at its interval).
    TTimer* RepeatTimer() const { return FTimer.get(); }

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Paint() override;

private:
    void UpdateDownButton(Integer X, Integer Y);
    void ResetTimer(Cardinal Interval);
    void StopTimer();
    void TimerEvent(TObject* Sender);

    bool FActive = false;
    bool FAlwaysDown = false;
    Integer FButtonNum = 0;
    bool FNoDoClick = false;
    TButtonDownEventEh FOnDown;
    TEditButtonStyleEh FStyle = ebsDropDownEh;
    std::unique_ptr<TTimer> FTimer;
};

// The same control with its look and style meant to be set from a form description.
class TSpeedButtonEh : public TEditButtonControlEh {
    QV_CLASS(TSpeedButtonEh, TEditButtonControlEh)
    explicit TSpeedButtonEh(TComponent* AOwner) : TEditButtonControlEh(AOwner) {}
};

// ---- Button descriptions

class TPopupMenu;
class TEditButtonEh;

class TEditButtonActionLinkEh : public TActionLink {
    QV_CLASS(TEditButtonActionLinkEh, TActionLink)
    // The client must be an edit button (EInvalidCast otherwise).
    explicit TEditButtonActionLinkEh(TObject* AClient);

    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsShortCutLinked() override;
    bool IsVisibleLinked() override;
    void SetEnabled(bool Value) override;
    void SetHint(const String& Value) override;
    void SetShortCut(TShortCut Value) override;
    void SetVisible(bool Value) override;

private:
    TEditButtonEh* FClient;
};

class TEditButtonEh : public TCollectionItem {
    QV_CLASS(TEditButtonEh, TCollectionItem)
    explicit TEditButtonEh(TCollection* Collection);
    explicit TEditButtonEh(TWinControl* EditControl);
    ~TEditButtonEh() override;

    void Assign(TPersistent* Source) override;
    void Click(TObject* Sender, bool& Handled);
    void InitiateAction();
    virtual TClass GetActionLinkClass();
    // A button control owned and parented by the edit control.
    virtual TEditButtonControlEh* CreateEditButtonControl();

    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value);
    String Hint() const { return FHint; }
    void SetHint(const String& Value);
    // 1 to 4; anything else is clamped.
    Integer NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(Integer Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    TEditButtonStyleEh Style() const { return FStyle; }
    void SetStyle(TEditButtonStyleEh Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);
    const TButtonClickEventEh& OnClick() const { return FOnClick; }
    void SetOnClick(TButtonClickEventEh Value) { FOnClick = std::move(Value); }
    const TButtonDownEventEh& OnDown() const { return FOnDown; }
    void SetOnDown(TButtonDownEventEh Value) { FOnDown = std::move(Value); }
    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }

    TWinControl* EditControl() const { return FEditControl; }
    TEditButtonActionLinkEh* ActionLink() const { return FActionLink.get(); }
    // Whether a linked property is left out of the stored form.
    bool IsEnabledStored();
    bool IsHintStored();
    bool IsShortCutStored();
    bool IsVisibleStored();

protected:
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    void DoChanged();

    bool FVisible = false;
    TShortCut FShortCut = 0;

private:
    void DoActionChange(TObject* Sender);

    std::unique_ptr<TEditButtonActionLinkEh> FActionLink;
    TPopupMenu* FDropdownMenu = nullptr;
    TWinControl* FEditControl = nullptr;
    bool FEnabled = true;
    std::unique_ptr<TBitmap> FGlyph;
    String FHint;
    Integer FNumGlyphs = 1;
    TEditButtonStyleEh FStyle = ebsDropDownEh;
    Integer FWidth = 0;
    TButtonClickEventEh FOnClick;
    TButtonDownEventEh FOnDown;
    TNotifyEvent FOnChanged;
};

// The editor's main button: visible, opened by Alt+Down.
class TVisibleEditButtonEh : public TEditButtonEh {
    QV_CLASS(TVisibleEditButtonEh, TEditButtonEh)
    explicit TVisibleEditButtonEh(TCollection* Collection);
    explicit TVisibleEditButtonEh(TWinControl* EditControl);
};

class TEditButtonsEh : public TCollection {
    QV_CLASS(TEditButtonsEh, TCollection)
    TEditButtonsEh(TPersistent* Owner, TClass EditButtonClass);

    TEditButtonEh* Add() override { return static_cast<TEditButtonEh*>(TCollection::Add()); }
    TEditButtonEh* Items(Integer Index) const { return static_cast<TEditButtonEh*>(TCollection::Items(Index)); }
    TPersistent* GetOwner() override { return FOwner; }
    // Fired with the changed item (null when all may have changed).
    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }

protected:
    void Update(TCollectionItem* Item) override;

private:
    TPersistent* FOwner;
    TNotifyEvent FOnChanged;
};
