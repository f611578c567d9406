#pragma once
// Menus as components: TMenuItem trees, TPopupMenu shown through the system's popup menus,
// and shortcuts (a virtual key in the low byte with scShift, scCtrl and scAlt) with their
// text. A popup menu is built from its items each time it pops up; the chosen item's OnClick
// runs before Popup returns. An item's shortcut clicks it while the menu's control or one of
// its children has the focus.

#include "platform/ui/ActnList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

#include <vector>

class TBitmap;
class TCustomImageList;

constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(Word Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);
// "Shift+Ctrl+Alt+" before the key's name ("A", "F5", "Del", "PgUp", ...); "" for none.
String ShortCutToText(TShortCut ShortCut);
// The reverse, without case; 0 for text that names no shortcut.
TShortCut TextToShortCut(const String& Text);
// The caption without its '&' marks ("&&" stays one '&').
String StripHotkey(const String& Text);

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
enum TMenuItemAutoFlag { maAutomatic, maManual, maParent };
enum TPopupAlignment { paLeft, paRight, paCenter };
QV_ENUM_NAMES(TPopupAlignment, u"paLeft", u"paRight", u"paCenter")
enum TTrackButton { tbRightButton, tbLeftButton };
QV_ENUM_NAMES(TTrackButton, u"tbRightButton", u"tbLeftButton")

class TMenuItem;
class TMenu;

using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, Integer& Width, Integer& Height)>;

class TMenuItem : public TComponent {
    QV_CLASS(TMenuItem, TComponent)
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    // "-" makes a separator.
    const String& Caption() const { return caption_; }
    void SetCaption(const String& Value) { caption_ = Value; }
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool Value) { autoCheck_ = Value; }
    TMenuItemAutoFlag AutoHotkeys() const { return autoHotkeys_; }
    void SetAutoHotkeys(TMenuItemAutoFlag Value) { autoHotkeys_ = Value; }
    TMenuItemAutoFlag AutoLineReduction() const { return autoLineReduction_; }
    void SetAutoLineReduction(TMenuItemAutoFlag Value) { autoLineReduction_ = Value; }
    // Drawn left of the caption (not owned: the caller keeps it alive).
    TBitmap* Bitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* Value) { bitmap_ = Value; }
    TMenuBreak Break() const { return break_; }
    void SetBreak(TMenuBreak Value) { break_ = Value; }
    // Checking a radio item clears the other radio items of its group among its siblings.
    bool Checked() const { return checked_; }
    void SetChecked(bool Value);
    TCustomImageList* SubMenuImages() const { return subMenuImages_; }
    void SetSubMenuImages(TCustomImageList* Value) { subMenuImages_ = Value; }
    bool Default() const { return default_; }
    void SetDefault(bool Value) { default_ = Value; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value) { enabled_ = Value; }
    Byte GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(Byte Value) { groupIndex_ = Value; }
    Integer HelpContext() const { return helpContext_; }
    void SetHelpContext(Integer Value) { helpContext_ = Value; }
    const String& Hint() const { return hint_; }
    void SetHint(const String& Value) { hint_ = Value; }
    Integer ImageIndex() const { return imageIndex_; }
    void SetImageIndex(Integer Value) { imageIndex_ = Value; }
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool Value) { radioItem_ = Value; }
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut Value) { shortCut_ = Value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool Value) { visible_ = Value; }
    bool IsLine() const { return caption_ == u"-"; }

    const TNotifyEvent& OnClick() const { return onClick_; }
    void SetOnClick(TNotifyEvent Value) { onClick_ = std::move(Value); }
    const TMenuDrawItemEvent& OnDrawItem() const { return onDrawItem_; }
    void SetOnDrawItem(TMenuDrawItemEvent Value) { onDrawItem_ = std::move(Value); }
    const TAdvancedMenuDrawItemEvent& OnAdvancedDrawItem() const { return onAdvancedDrawItem_; }
    void SetOnAdvancedDrawItem(TAdvancedMenuDrawItemEvent Value) { onAdvancedDrawItem_ = std::move(Value); }
    const TMenuMeasureItemEvent& OnMeasureItem() const { return onMeasureItem_; }
    void SetOnMeasureItem(TMenuMeasureItemEvent Value) { onMeasureItem_ = std::move(Value); }

    // The subitems. Items given to Add and Insert belong to this item from then on (freed with
    // it) unless another component owns them.
    Integer Count() const { return static_cast<Integer>(items_.size()); }
    // EMenuError "Menu index out of range" for a bad index.
    TMenuItem* Items(Integer Index) const;
    TMenuItem* Parent() const { return parent_; }
    // The index among the parent's items; -1 without a parent.
    Integer MenuIndex() const;
    void Add(TMenuItem* Item);
    void Insert(Integer Index, TMenuItem* Item);
    void Delete(Integer Index);
    void Remove(TMenuItem* Item);
    // Frees every subitem, as the host does; an item another component owns leaves its owner
    // as it is freed.
    void Clear();
    Integer IndexOf(TMenuItem* Item) const;
    TMenuItem* Find(const String& ACaption) const;
    // The menu the item tree belongs to (null for a loose item).
    TMenu* GetParentMenu() const;

    // With an action, the item shows the action's properties and a click without an OnClick
    // of its own executes the action.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    TBasicActionLink* ActionLink() const { return actionLink_.get(); }
    // Lets the action update itself (OnUpdate) before the item is offered.
    virtual void InitiateAction();

    virtual void Click();
    // The item's size in the menu: OnMeasureItem when assigned, else the caption's width.
    virtual void MeasureItem(TCanvas* ACanvas, Integer& Width, Integer& Height);

protected:
    friend class TMenu;
    friend class TPopupMenu;
    // Takes the action's properties; with CheckDefaults only into properties still at their
    // defaults.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State);
    bool HasOwnerDraw() const { return onDrawItem_ || onAdvancedDrawItem_ || onMeasureItem_; }

private:
    void Detach(TMenuItem* Item);

    String caption_;
    bool autoCheck_ = false;
    TMenuItemAutoFlag autoHotkeys_ = maParent;
    TMenuItemAutoFlag autoLineReduction_ = maParent;
    TBitmap* bitmap_ = nullptr;
    TMenuBreak break_ = mbNone;
    bool checked_ = false;
    TCustomImageList* subMenuImages_ = nullptr;
    bool default_ = false;
    bool enabled_ = true;
    Byte groupIndex_ = 0;
    Integer helpContext_ = 0;
    String hint_;
    Integer imageIndex_ = -1;
    bool radioItem_ = false;
    TShortCut shortCut_ = 0;
    bool visible_ = true;
    TNotifyEvent onClick_;
    TMenuDrawItemEvent onDrawItem_;
    TAdvancedMenuDrawItemEvent onAdvancedDrawItem_;
    TMenuMeasureItemEvent onMeasureItem_;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr;  // set on a menu's root item
    std::unique_ptr<TBasicActionLink> actionLink_;
};

class TMenu : public TComponent {
    QV_CLASS(TMenu, TComponent)
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;

    TMenuItem* Items() const { return items_; }
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* Value) { images_ = Value; }
    // Every item is drawn by its events (OnDrawItem, OnMeasureItem) or the menu's canvas.
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool Value) { ownerDraw_ = Value; }
    TMenuItemAutoFlag AutoHotkeys() const { return autoHotkeys_; }
    void SetAutoHotkeys(TMenuItemAutoFlag Value) { autoHotkeys_ = Value; }

    // Clicks the enabled, visible item (searched through the subitems) whose shortcut the key
    // message makes with the keyboard's shift state; answers whether there was one.
    virtual bool IsShortCut(const TMessage& Message);
    TMenuItem* FindItem(TShortCut Value) const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The system menu of the items, made anew; its handle is the caller's to destroy.
    HMENU BuildHandle();
    // The item of a command id of the last built handle; null for others.
    TMenuItem* CommandItem(UINT Id) const;
    TMenuItem* ItemOfHandle(HMENU Menu) const;

private:
    HMENU BuildLevel(TMenuItem* Parent);

    TMenuItem* items_;
    TCustomImageList* images_ = nullptr;
    bool ownerDraw_ = false;
    TMenuItemAutoFlag autoHotkeys_ = maAutomatic;
    std::vector<TMenuItem*> commands_;                        // id - 1 -> item
    std::vector<std::pair<HMENU, TMenuItem*>> submenus_;  // of the last built handle
};

// The menu of a form (its Menu): its items' shortcuts are the form's while it is attached.
class TMainMenu : public TMenu {
    QV_CLASS(TMainMenu, TMenu)
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

class TPopupMenu : public TMenu {
    QV_CLASS(TPopupMenu, TMenu)
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // Right clicks and Shift+F10 on a control whose PopupMenu this is show it.
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool Value) { autoPopup_ = Value; }
    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment Value) { alignment_ = Value; }
    TTrackButton TrackButton() const { return trackButton_; }
    void SetTrackButton(TTrackButton Value) { trackButton_ = Value; }
    // The control the menu was last shown for.
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* Value);
    TPoint PopupPoint() const { return popupPoint_; }

    // Shows the menu at a screen point and runs it; the chosen item is clicked before it
    // returns.
    virtual void Popup(Integer X, Integer Y);
    // The canvas owner-drawn items draw on while the menu is open.
    TCanvas* Canvas() const { return canvas_.get(); }

    const TNotifyEvent& OnPopup() const { return onPopup_; }
    void SetOnPopup(TNotifyEvent Value) { onPopup_ = std::move(Value); }
    const TNotifyEvent& OnClose() const { return onClose_; }
    void SetOnClose(TNotifyEvent Value) { onClose_ = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DoPopup(TObject* Sender);
    // The menu window's owner hears the loop's messages.
    virtual LRESULT OwnerMessage(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled);

private:
    static LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    bool autoPopup_ = true;
    TPopupAlignment alignment_ = paLeft;
    TTrackButton trackButton_ = tbRightButton;
    TComponent* popupComponent_ = nullptr;
    TPoint popupPoint_{};
    std::unique_ptr<TCanvas> canvas_;
    TNotifyEvent onPopup_;
    TNotifyEvent onClose_;
};

QV_DECLARE_EXCEPTION(EMenuError, Exception);

// A menu item's link to its action: a property the item still shares with the action follows
// the action's changes.
class TMenuActionLink : public TActionLink {
    QV_CLASS(TMenuActionLink, TActionLink)
    explicit TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), item_(AClient) {}

    bool IsCaptionLinked() override;
    bool IsCheckedLinked() override;
    bool IsEnabledLinked() override;
    bool IsGroupIndexLinked() override;
    bool IsHelpContextLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsShortCutLinked() override;
    bool IsVisibleLinked() override;
    bool IsAutoCheckLinked() override;
    void SetCaption(const String& Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetGroupIndex(Integer Value) override;
    void SetHelpContext(Integer Value) override;
    void SetHint(const String& Value) override;
    void SetImageIndex(Integer Value) override;
    void SetShortCut(TShortCut Value) override;
    void SetVisible(bool Value) override;
    void SetAutoCheck(bool Value) override;

private:
    TMenuItem* item_;
};
