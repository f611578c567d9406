// TMenuItem trees, their system menus and TPopupMenu's run of TrackPopupMenu; shortcuts and
// their text.

#include "platform/ui/Menus.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawText.h"
#include "platform/win/Input.h"
#include "platform/win/Menus.h"
#include "platform/win/SysColors.h"

#include <algorithm>
#include <array>

// ---- Shortcuts

namespace {

// The table serves both directions: KeyName looks a key up in it, and TextToShortCut compares its
// text with what KeyName gives for each key. A new entry is therefore both written and understood.
struct TKeyName {
    Word key;
    const Char* name;
};

// Keys other than letters, digits and F1..F24.
constexpr std::array<TKeyName, 18> KeyNames = {{
    {VK_BACK, u"BkSp"},   {VK_TAB, u"Tab"},     {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"}, {VK_SPACE, u"Space"},
    {VK_PRIOR, u"PgUp"},  {VK_NEXT, u"PgDn"},   {VK_END, u"End"},      {VK_HOME, u"Home"},  {VK_LEFT, u"Left"},
    {VK_UP, u"Up"},       {VK_RIGHT, u"Right"}, {VK_DOWN, u"Down"},    {VK_INSERT, u"Ins"}, {VK_DELETE, u"Del"},
    {VK_ADD, u"Num +"},   {VK_SUBTRACT, u"Num -"}, {VK_MULTIPLY, u"Num *"},
}};

// Letters and digits are their own names, function keys are counted from VK_F1 (VK_F1 + 4 gives
// "F5") and the rest come from the table. An empty result means the key has no name, which callers
// take as "no shortcut text".
String KeyName(Word key) {
    if ((key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9')) return String(1, static_cast<Char>(key));
    if (key >= VK_F1 && key <= VK_F1 + 23) return u"F" + IntToStr(key - VK_F1 + 1);
    for (const auto& k : KeyNames)
        if (k.key == key) return k.name;
    return String();
}

// The order here is the order in which ShortCutToText writes the prefixes, as in "Shift+Ctrl+A".
// Reading accepts them in any order.
constexpr std::array<std::pair<TShortCut, const Char*>, 3> Modifiers = {{
    {scShift, u"Shift+"}, {scCtrl, u"Ctrl+"}, {scAlt, u"Alt+"}}};

}  // namespace

// The key takes the low byte and the modifier flags are added above it. A key with bits in the
// high byte would mix with the flags, so it gives scNone.
TShortCut ShortCut(Word Key, TShiftState Shift) {
    if (Key & 0xFF00) return scNone;
    TShortCut result = Key;
    if (Shift.Contains(ssShift)) result |= scShift;
    if (Shift.Contains(ssCtrl)) result |= scCtrl;
    if (Shift.Contains(ssAlt)) result |= scAlt;
    return result;
}

// Takes apart what ShortCut put together; modifiers already in Shift are discarded.
void ShortCutToKey(TShortCut Value, Word& Key, TShiftState& Shift) {
    Key = Value & 0xFF;
    Shift = {};
    if (Value & scShift) Shift.Include(ssShift);
    if (Value & scCtrl) Shift.Include(ssCtrl);
    if (Value & scAlt) Shift.Include(ssAlt);
}

String ShortCutToText(TShortCut Value) {
    String name = KeyName(Value & 0xFF);
    // Without a key name the modifiers are dropped too, rather than leaving a bare "Ctrl+".
    if (name.empty()) return String();
    String text;
    for (const auto& [flag, prefix] : Modifiers)
        if (Value & flag) text += prefix;
    return text + name;
}

TShortCut TextToShortCut(const String& Text) {
    String rest = Text;
    TShortCut flags = 0;
    // Goes round until a pass finds no prefix, so the order does not matter. "Ctrl+Shift+S" loses
    // "Ctrl+" in the first pass and "Shift+" in the second, because the table lists Shift before
    // Ctrl; the third finds nothing and leaves "S".
    for (bool found = true; found;) {
        found = false;
        for (const auto& [flag, prefix] : Modifiers) {
            String p = prefix;
            // The size test demands something after the prefix, so "Ctrl+" alone is not stripped,
            // matches no key name and ends as scNone.
            if (rest.size() > p.size() && AnsiSameText(rest.substr(0, p.size()), p)) {
                flags |= flag;
                rest = rest.substr(p.size());
                found = true;
            }
        }
    }
    // Searches by generating the name of each one-byte key. If none fits, the modifiers found are
    // given up as well.
    for (Word key = 1; key < 256; ++key) {
        String name = KeyName(key);
        if (!name.empty() && AnsiSameText(name, rest)) return static_cast<TShortCut>(key | flags);
    }
    return scNone;
}

// Removes the '&' that marks a hotkey and turns "&&" into one '&': "Save && E&xit" gives "Save &
// Exit". A lone '&' at the end is dropped.
String StripHotkey(const String& Text) {
    String result;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Skips the marker and lets the character after it through unexamined, which is how the
        // second '&' of a pair survives.
        if (Text[i] == u'&' && i + 1 < Text.size()) ++i;
        else if (Text[i] == u'&') continue;
        result.push_back(Text[i]);
    }
    return result;
}

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// The link goes first, so the action has no way to reach a half-destroyed item. Then the item
// leaves its parent's list and frees its own children.
TMenuItem::~TMenuItem() {
    actionLink_.reset();
    if (parent_) parent_->Detach(this);
    Clear();
}

TBasicAction* TMenuItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* Value) {
    if (Action() == Value) return;
    // Undoes the registration made for the previous action, whose end no longer concerns this
    // item.
    if (TBasicAction* old = Action()) RemoveFreeNotification(old);
    if (!Value) {
        // Only the link goes: caption, state and the other values taken from the action stay on
        // the item.
        actionLink_.reset();
        return;
    }
    if (!actionLink_) actionLink_ = std::make_unique<TMenuActionLink>(this);
    actionLink_->SetAction(Value);
    actionLink_->SetOnChange([this](TObject* sender) {
        // Changes are taken over only while the sender is still the action linked at that moment.
        if (sender && sender == Action()) ActionChange(sender, false);
    });
    // An action still being loaded from a stream only fills values the item has not set itself;
    // otherwise all of its values are taken.
    ActionChange(Value, Value->ComponentState().Contains(csLoading));
    // Lets Notification drop the link when the action is freed before the item.
    FreeNotification(Value);
}

void TMenuItem::InitiateAction() {
    if (actionLink_) actionLink_->Update();
}

// With CheckDefaults a value is copied only where the item still has its default: an empty caption
// takes the action's, while a caption of "Open" stays. Without it the action's values overwrite
// the item's. Senders that are not a TCustomAction change nothing.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action) return;
    if (!CheckDefaults || !autoCheck_) autoCheck_ = action->AutoCheck();
    if (!CheckDefaults || caption_.empty()) caption_ = action->Caption();
    if (!CheckDefaults || !checked_) checked_ = action->Checked();
    // Enabled and visible start out true, so their tests run the other way round: an item already
    // set to false keeps it.
    if (!CheckDefaults || enabled_) enabled_ = action->Enabled();
    if (!CheckDefaults || helpContext_ == 0) helpContext_ = action->HelpContext();
    if (!CheckDefaults || hint_.empty()) hint_ = action->Hint();
    // The group matters to radio items alone, so other items keep their own number.
    if (radioItem_ && (!CheckDefaults || groupIndex_ == 0)) groupIndex_ = static_cast<Byte>(action->GroupIndex());
    if (!CheckDefaults || imageIndex_ == -1) imageIndex_ = action->ImageIndex();
    if (!CheckDefaults || shortCut_ == scNone) shortCut_ = action->ShortCut();
    if (!CheckDefaults || visible_) visible_ = action->Visible();
}

TMenuItem* TMenuItem::Items(Integer Index) const {
    if (Index < 0 || Index >= Count()) throw EMenuError(u"Menu index out of range");
    return items_[static_cast<std::size_t>(Index)];
}

// An item without a parent, such as a menu's root, answers -1. The cast only serves IndexOf, which
// takes a non-const pointer and does not change the item.
Integer TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

Integer TMenuItem::IndexOf(TMenuItem* Item) const {
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<Integer>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// A null item is ignored. Index may equal Count(), which appends. The checks come before the first
// change, so a refused insertion leaves both items as they were.
void TMenuItem::Insert(Integer Index, TMenuItem* Item) {
    if (!Item) return;
    if (Item->parent_) throw EMenuError(u"Menu inserted twice");
    if (Index < 0 || Index > Count()) throw EMenuError(u"Menu index out of range");
    // Walks from this item up to the root, refusing an item that would end up beneath itself. Such
    // a loop would never let GetParentMenu or the recursive walks over the tree finish.
    for (const TMenuItem* p = this; p; p = p->parent_)
        if (p == Item) throw EMenuError(u"Menu inserted twice");
    items_.insert(items_.begin() + Index, Item);
    Item->parent_ = this;
    // The parent frees its items: it hears when one is freed elsewhere.
    Item->FreeNotification(this);
}

// Undoes both halves of Insert, the list entry and the parent pointer, without freeing the item.
// An item that is not a child is ignored, so Notification can call it for any item.
void TMenuItem::Detach(TMenuItem* Item) {
    auto it = std::find(items_.begin(), items_.end(), Item);
    if (it == items_.end()) return;
    items_.erase(it);
    Item->parent_ = nullptr;
}

// Takes the item out without freeing it: from then on it belongs to the caller. Items raises for a
// bad index before anything changes.
void TMenuItem::Delete(Integer Index) {
    TMenuItem* item = Items(Index);
    Detach(item);
}

void TMenuItem::Remove(TMenuItem* Item) {
    Integer index = IndexOf(Item);
    if (index < 0) throw EMenuError(u"Sub-menu is not in menu");
    Delete(index);
}

// Unlike Delete, this frees the items. Each is detached first, so its destructor finds no parent
// to leave, and the list is read anew on each round because freeing an item can change it.
void TMenuItem::Clear() {
    while (!items_.empty()) {
        TMenuItem* item = items_.back();
        Detach(item);
        item->Free();
    }
}

// Looks at direct children only, comparing captions without their hotkey marks: "File" finds
// "&File". The first match wins.
TMenuItem* TMenuItem::Find(const String& ACaption) const {
    String wanted = StripHotkey(ACaption);
    for (TMenuItem* item : items_)
        if (AnsiSameText(StripHotkey(item->caption_), wanted)) return item;
    return nullptr;
}

// The menu pointer is set on the root item by TMenu's constructor, so the search climbs there
// first.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    return root->menu_;
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Dropping the link leaves the values the item took from the action.
    if (AComponent == Action()) actionLink_.reset();
    if (auto* item = dynamic_cast<TMenuItem*>(AComponent)) Detach(item);
}

// Checking a radio item unchecks its siblings with the same group number; unchecking one leaves
// them alone, so a group may have none checked. Siblings are changed through the field, which
// keeps this from calling itself in turn.
void TMenuItem::SetChecked(bool Value) {
    checked_ = Value;
    if (!Value || !radioItem_ || !parent_) return;
    for (TMenuItem* sibling : parent_->items_)
        if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) sibling->checked_ = false;
}

// A disabled item does nothing. The check mark changes before the handler runs, so OnClick sees
// the new state. When both an OnClick and an action are present, OnClick is called and the action
// is not executed here.
void TMenuItem::Click() {
    if (!enabled_) return;
    // A linked action checks itself (and so the item) when it runs.
    if (autoCheck_ && !actionLink_) SetChecked(!checked_);
    if (onClick_) onClick_(this);
    else if (actionLink_) actionLink_->Execute(this);
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, Integer& Width, Integer& Height) {
    if (onMeasureItem_) {
        onMeasureItem_(this, ACanvas, Width, Height);
        return;
    }
    // Only the width is set; the height stays as the caller passed it in. A caption 100 wide gives
    // 140, of which DrawItem uses 20 on the left and 8 on the right as margins.
    Width = ACanvas->TextWidth(StripHotkey(caption_)) + 40;
}

// The advanced handler takes precedence over the simple one, and either replaces the default
// drawing completely.
void TMenuItem::DrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State) {
    if (onAdvancedDrawItem_) {
        onAdvancedDrawItem_(this, ACanvas, ARect, State);
        return;
    }
    if (onDrawItem_) {
        onDrawItem_(this, ACanvas, ARect, State.Contains(odSelected));
        return;
    }
    bool selected = State.Contains(odSelected);
    ACanvas->Brush()->SetColor(selected ? clHighlight : clMenu);
    ACanvas->FillRect(ARect);
    // Being disabled outweighs being selected: such an item keeps gray text on the highlight.
    ACanvas->Font()->SetColor(!enabled_ ? clGrayText : selected ? clHighlightText : clMenuText);
    // A separator gets just its background in the default drawing.
    if (IsLine()) return;
    TRect text = ARect;
    text.Left += 20;
    text.Right -= 8;
    HDC dc = ACanvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    // Caption and shortcut text share one rectangle, the first aligned left and the second right.
    DrawText(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    String keys = ShortCutToText(shortCut_);
    if (!keys.empty())
        DrawText(dc, keys.c_str(), static_cast<int>(keys.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
}

// ---- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
    // The root is never shown itself; its children are the menu's top level. Its menu_ pointer is
    // what GetParentMenu finds from any depth.
    items_ = new TMenuItem(this);
    items_->menu_ = this;
}

// Freeing the root frees the whole tree, as each item clears its children in its destructor.
TMenu::~TMenu() { items_->Free(); }

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == reinterpret_cast<TComponent*>(images_)) images_ = nullptr;
    auto* item = dynamic_cast<TMenuItem*>(AComponent);
    // The entry is set to null, not erased: a command id is a position in this list plus one, so
    // erasing would give the later items wrong ids.
    std::replace(commands_.begin(), commands_.end(), item, static_cast<TMenuItem*>(nullptr));
    for (auto& entry : submenus_)
        if (entry.second == item) entry.second = nullptr;
}

// Ids and submenu handles are valid for one build, so both lists start empty. The caller owns the
// returned menu and has to destroy it.
HMENU TMenu::BuildHandle() {
    commands_.clear();
    submenus_.clear();
    return BuildLevel(items_);
}

HMENU TMenu::BuildLevel(TMenuItem* Parent) {
    HMENU menu = CreatePopupMenu();
    submenus_.emplace_back(menu, Parent);
    // Done for all items before the next loop reads them, because updating one action may change
    // whether another item is visible, enabled or checked.
    for (TMenuItem* item : Parent->items_) item->InitiateAction();
    for (TMenuItem* item : Parent->items_) {
        if (!item->visible_) continue;
        // Every item gets an id: owner-drawn and submenu items are found by it too.
        commands_.push_back(item);
        // Lets Notification clear the entry if the item is freed while the menu is up.
        FreeNotification(item);
        MENUITEMINFO info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
        // Taken after the push, so ids start at 1 and 0 stays free for "nothing chosen". Submenus
        // are numbered in passing: for A, B with a child B1, and C, the ids are 1, 2, 3 and 4.
        info.wID = static_cast<UINT>(commands_.size());
        if (item->IsLine()) {
            info.fType = MFT_SEPARATOR;
        } else {
            info.fMask |= MIIM_STRING;
            String text = item->caption_;
            // The tab makes the system set the shortcut in a column of its own.
            if (item->shortCut_) text += u"\t" + ShortCutToText(item->shortCut_);
            info.dwTypeData = text.data();
            if (item->radioItem_) info.fType |= MFT_RADIOCHECK;
            if (item->break_ == mbBreak) info.fType |= MFT_MENUBREAK;
            if (item->break_ == mbBarBreak) info.fType |= MFT_MENUBARBREAK;
            // Owner drawing applies when either the whole menu or this item asks for it.
            if (ownerDraw_ || item->HasOwnerDraw()) {
                info.fType |= MFT_OWNERDRAW;
                info.fMask |= MIIM_DATA;
                info.dwItemData = info.wID;
            }
            if (!item->enabled_) info.fState |= MFS_GRAYED;
            if (item->checked_) info.fState |= MFS_CHECKED;
            if (item->default_) info.fState |= MFS_DEFAULT;
            if (item->Count() > 0) {
                info.fMask |= MIIM_SUBMENU;
                // The submenu is complete before the entry that opens it is inserted. Once
                // attached, it is destroyed along with its parent menu.
                info.hSubMenu = BuildLevel(item);
            }
            // Inserted inside this branch because dwTypeData points into text, which ends with the
            // branch. Position -1 appends.
            InsertMenuItem(menu, static_cast<UINT>(-1), TRUE, &info);
            continue;
        }
        InsertMenuItem(menu, static_cast<UINT>(-1), TRUE, &info);
    }
    return menu;
}

// Answers null for 0, which TrackPopupMenu returns when the menu is dismissed, for ids outside the
// last build and for entries that were cleared.
TMenuItem* TMenu::CommandItem(UINT Id) const {
    if (Id == 0 || Id > commands_.size()) return nullptr;
    return commands_[Id - 1];
}

// The handle of the top level answers the root item; callers that want only real submenus must
// leave it out.
TMenuItem* TMenu::ItemOfHandle(HMENU Menu) const {
    for (const auto& [handle, item] : submenus_)
        if (handle == Menu) return item;
    return nullptr;
}

namespace {

// Searches depth first, so the earliest match in menu order wins. A hidden or disabled item also
// shuts off everything beneath it, and an item with children is not itself a match.
TMenuItem* FindShortCut(TMenuItem* parent, TShortCut value) {
    for (Integer i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible() || !item->Enabled()) continue;
        if (item->ShortCut() == value && item->Count() == 0) return item;
        if (TMenuItem* found = FindShortCut(item, value)) return found;
    }
    return nullptr;
}

}  // namespace

// Zero is refused up front, as it would match the first item without a shortcut.
TMenuItem* TMenu::FindItem(TShortCut Value) const { return Value ? FindShortCut(items_, Value) : nullptr; }

bool TMenu::IsShortCut(const TMessage& Message) {
    auto key = static_cast<Word>(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    // A negative GetKeyState means the key is down. Shift and Ctrl are asked for here and added to
    // what the message's key data yields.
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
    TMenuItem* item = FindItem(::ShortCut(key, shift));
    if (!item) return false;
    // The action may disable the item when asked now.
    item->InitiateAction();
    // The key is reported as not handled when the update has just disabled the item.
    if (!item->Enabled()) return false;
    item->Click();
    return true;
}

// ---- TPopupMenu

namespace {

// The menu whose loop is running, or null. The window procedure is static and finds its menu
// through this pointer, and Popup uses it to refuse a second loop.
TPopupMenu* popping = nullptr;

// The menu loop's owner: a hidden window that lives while the menu runs.
HWND CreateOwnerWindow(WNDPROC proc) {
    WNDCLASSEX wc;
    // The class is registered at the first pop-up and found again afterwards, so the procedure
    // given the first time stays in use.
    if (!GetClassInfoEx(nullptr, u"QvPopupMenuOwner", &wc)) {
        WNDCLASSEX fresh;
        fresh.lpfnWndProc = proc;
        fresh.lpszClassName = u"QvPopupMenuOwner";
        RegisterClassEx(&fresh);
    }
    // Has no size and is not created visible; it exists to receive the menu's messages.
    return CreateWindowEx(WS_EX_TOOLWINDOW, u"QvPopupMenuOwner", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                          nullptr);
}

}  // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), canvas_(std::make_unique<TCanvas>()) {}

TPopupMenu::~TPopupMenu() {
    // With the pointer cleared, OwnerProc hands later messages to DefWindowProc instead of a
    // destroyed menu.
    if (popping == this) popping = nullptr;
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == popupComponent_) popupComponent_ = nullptr;
}

// Registers for the component's end so that Notification can clear the pointer, and first
// withdraws from the previous one.
void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (popupComponent_) RemoveFreeNotification(popupComponent_);
    popupComponent_ = Value;
    if (Value) FreeNotification(Value);
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (onPopup_) onPopup_(Sender);
}

void TPopupMenu::Popup(Integer X, Integer Y) {
    if (popping) return;  // one menu loop at a time
    popupPoint_ = {X, Y};
    // OnPopup runs before the menu is built, so a handler can still add, hide or change items for
    // this opening.
    DoPopup(this);
    HWND owner = CreateOwnerWindow(OwnerProc);
    if (!owner) return;
    HMENU menu = BuildHandle();
    // Runs when Popup ends by any way out, an exception in a handler included, and therefore after
    // the chosen item's click.
    auto cleanup = Finally([menu, owner] {
        DestroyMenu(menu);
        DestroyWindow(owner);
    });
    // Indexed by the alignment value, so the order here must follow that of the enumeration.
    static constexpr UINT alignments[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the owner
    // window.
    UINT flags = alignments[alignment_] | TPM_RETURNCMD | (trackButton_ == tbRightButton ? TPM_RIGHTBUTTON : 0);
    popping = this;
    UINT chosen = 0;
    {
        // The inner scope ends before OnClose and the click run, so those handlers may open
        // another pop-up menu; while popping is set, Popup would return at once.
        auto done = Finally([this] {
            if (popping == this) popping = nullptr;
        });
        chosen = static_cast<UINT>(TrackPopupMenu(menu, flags, X, Y, 0, owner, nullptr));
    }
    if (onClose_) onClose_(this);
    // The click comes after OnClose. A dismissed menu gives id 0, hence no item and no click.
    if (TMenuItem* item = CommandItem(chosen)) item->Click();
}

LRESULT TPopupMenu::OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages sent while the window is created or destroyed arrive outside the loop, with no menu
    // to answer them.
    if (!popping) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = popping->OwnerMessage(msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}

// Handled comes in as true and only the default case clears it, which passes the message on to
// DefWindowProc.
LRESULT TPopupMenu::OwnerMessage(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
    switch (Msg) {
    case WM_INITMENUPOPUP:
        // A submenu's item hears of its opening as a click, so that it can fill itself.
        if (TMenuItem* item = ItemOfHandle(reinterpret_cast<HMENU>(WParam)); item && item != Items()) item->Click();
        return 0;
    case WM_MENUSELECT: {
        TMenuItem* item = nullptr;
        // For an entry that opens a submenu the low word is a position, not an id, and would find
        // the wrong item. A high word of 0xFFFF reports the menu closing. Both cases clear the
        // hint.
        if (HIWORD(WParam) != 0xFFFF && !(HIWORD(WParam) & MF_POPUP)) item = CommandItem(LOWORD(WParam));
        if (Application) Application->SetHint(item ? item->Hint() : String());
        return 0;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
        TMenuItem* item = mis && mis->CtlType == ODT_MENU ? CommandItem(mis->itemID) : nullptr;
        if (!item) return FALSE;
        HDC dc = GetDC(nullptr);
        canvas_->SetHandle(dc);
        // The canvas lets go of the device context before it is released, and does so even if a
        // measuring handler throws.
        auto release = Finally([&] {
            canvas_->SetHandle(nullptr);
            ReleaseDC(nullptr, dc);
        });
        if (Screen) canvas_->Font()->Assign(Screen->MenuFont());
        // The sizes in the message are the starting values, since the default measuring leaves the
        // height alone. Results are held to at least 0 wide and 1 high before the cast to
        // unsigned.
        Integer width = static_cast<Integer>(mis->itemWidth), height = static_cast<Integer>(mis->itemHeight);
        item->MeasureItem(canvas_.get(), width, height);
        mis->itemWidth = static_cast<UINT>(std::max(width, 0));
        mis->itemHeight = static_cast<UINT>(std::max(height, 1));
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(LParam);
        TMenuItem* item = dis && dis->CtlType == ODT_MENU ? CommandItem(dis->itemID) : nullptr;
        if (!item) return FALSE;
        canvas_->SetHandle(dis->hDC);
        // This device context belongs to the sender of the message, so the canvas is only detached
        // from it and nothing is released.
        auto release = Finally([this] { canvas_->SetHandle(nullptr); });
        if (Screen) canvas_->Font()->Assign(Screen->MenuFont());
        TOwnerDrawState state;
        if (dis->itemState & ODS_SELECTED) state.Include(odSelected);
        if (dis->itemState & ODS_GRAYED) state.Include(odGrayed);
        if (dis->itemState & ODS_DISABLED) state.Include(odDisabled);
        if (dis->itemState & ODS_CHECKED) state.Include(odChecked);
        item->DrawItem(canvas_.get(), dis->rcItem, state);
        return TRUE;
    }
    case WM_ENTERIDLE:
        // The menu's loop waits: the display's input must still come in.
        if (TDisplayLink* display = Application ? Application->Display() : nullptr) {
            display->ProcessEvents();
            display->Present();
        }
        return 0;
    default: Handled = false; return 0;
    }
}

// ---- TMenuActionLink: a property is linked while the item still shows the action's value.

bool TMenuActionLink::IsCaptionLinked() {
    return TActionLink::IsCaptionLinked() && item_->Caption() == CustomAction()->Caption();
}
bool TMenuActionLink::IsCheckedLinked() {
    return TActionLink::IsCheckedLinked() && item_->Checked() == CustomAction()->Checked();
}
bool TMenuActionLink::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && item_->Enabled() == CustomAction()->Enabled();
}
bool TMenuActionLink::IsGroupIndexLinked() {
    return TActionLink::IsGroupIndexLinked() && item_->GroupIndex() == CustomAction()->GroupIndex();
}
bool TMenuActionLink::IsHelpContextLinked() {
    return TActionLink::IsHelpContextLinked() && item_->HelpContext() == CustomAction()->HelpContext();
}
bool TMenuActionLink::IsHintLinked() {
    return TActionLink::IsHintLinked() && item_->Hint() == CustomAction()->Hint();
}
bool TMenuActionLink::IsImageIndexLinked() {
    return TActionLink::IsImageIndexLinked() && item_->ImageIndex() == CustomAction()->ImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() {
    return TActionLink::IsShortCutLinked() && item_->ShortCut() == CustomAction()->ShortCut();
}
bool TMenuActionLink::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && item_->Visible() == CustomAction()->Visible();
}
bool TMenuActionLink::IsAutoCheckLinked() {
    return TActionLink::IsAutoCheckLinked() && item_->AutoCheck() == CustomAction()->AutoCheck();
}

// The test compares the item with the action's present value, so it works while the action still
// holds the old one. If both say "Open", a new "Save" reaches the item; an item renamed to "Load"
// keeps its caption. The setters below follow the same pattern.
void TMenuActionLink::SetCaption(const String& Value) {
    if (IsCaptionLinked()) item_->SetCaption(Value);
}
void TMenuActionLink::SetChecked(bool Value) {
    // Goes through the item's setter, so checking a radio item also unchecks the others in its
    // group.
    if (IsCheckedLinked()) item_->SetChecked(Value);
}
void TMenuActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) item_->SetEnabled(Value);
}
void TMenuActionLink::SetGroupIndex(Integer Value) {
    if (IsGroupIndexLinked()) item_->SetGroupIndex(static_cast<Byte>(Value));
}
void TMenuActionLink::SetHelpContext(Integer Value) {
    if (IsHelpContextLinked()) item_->SetHelpContext(Value);
}
void TMenuActionLink::SetHint(const String& Value) {
    if (IsHintLinked()) item_->SetHint(Value);
}
void TMenuActionLink::SetImageIndex(Integer Value) {
    if (IsImageIndexLinked()) item_->SetImageIndex(Value);
}
void TMenuActionLink::SetShortCut(TShortCut Value) {
    if (IsShortCutLinked()) item_->SetShortCut(Value);
}
void TMenuActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) item_->SetVisible(Value);
}
void TMenuActionLink::SetAutoCheck(bool Value) {
    if (IsAutoCheckLinked()) item_->SetAutoCheck(Value);
}

namespace {

// What a form stream keeps of a menu: how its items are drawn and, for a pop-up menu, where
// and on which button it opens and what hears it.
const bool menuDeclared = DeclareProperties(TMenu::StaticClass(), {
    PublishedPropertyOf<TMenu>(u"OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw).Default(false),
});

// Initialised after menuDeclared, as both stand in this source in that order, so OwnerDraw is
// already declared on TMenu when the two descendants publish it. The constant serves to run this
// at program start.
const bool menusPublished = [] {
    PublishInherited(TMainMenu::StaticClass(), {u"OwnerDraw"});
    PublishInherited(TPopupMenu::StaticClass(), {u"OwnerDraw"});
    return PublishProperties(TPopupMenu::StaticClass(), {
        PublishedPropertyOf<TPopupMenu>(u"Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment)
            .Default(paLeft),
        PublishedPropertyOf<TPopupMenu>(u"AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup)
            .Default(true),
        PublishedPropertyOf<TPopupMenu>(u"TrackButton", &TPopupMenu::TrackButton, &TPopupMenu::SetTrackButton)
            .Default(tbRightButton),
        PublishedPropertyOf<TPopupMenu>(u"OnClose", &TPopupMenu::OnClose, &TPopupMenu::SetOnClose),
        PublishedPropertyOf<TPopupMenu>(u"OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::SetOnPopup),
    });
}();

}  // namespace
