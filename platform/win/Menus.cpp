// Menu handles and their items: creation and destruction, inserting, reading and changing
// items by position or by command id (searched through the submenus too).

#include "platform/win/MenusInternal.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <unordered_map>

namespace MenuInternal {

namespace {

// Keys are the handle numbers themselves. They are handed out upwards from 0x10000 and not used
// again, so a handle whose menu has been destroyed finds no entry instead of reaching a newer
// menu.
struct TMenuTable {
    std::unordered_map<NativeUInt, PMenu> menus;
    NativeUInt next = 0x10000;
};

TMenuTable& MenuTable() {
    static auto& table = *new TMenuTable;  // never destroyed: exit handlers may still use it
    return table;
}

}  // namespace

// The shared pointer it answers keeps the items alive even when the entry is erased while the
// caller still works on them, which DestroyMenuTree relies on. A null handle fails like a stale
// one, because no entry has the number 0.
PMenu MenuOf(HMENU menu) {
    auto& table = MenuTable();
    auto it = table.menus.find(reinterpret_cast<NativeUInt>(menu));
    if (it == table.menus.end()) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
        return nullptr;
    }
    return it->second;
}

String LabelOf(const TItem& item) {
    auto tab = item.text.find(u'\t');
    return tab == String::npos ? item.text : item.text.substr(0, tab);
}

// Splits at the first tab, as LabelOf does: "Cut", a tab and "Ctrl+X" gives the label "Cut" and
// the shortcut "Ctrl+X". Further tabs stay in the shortcut, and a text without a tab has an empty
// one.
String ShortcutOf(const TItem& item) {
    auto tab = item.text.find(u'\t');
    return tab == String::npos ? String() : item.text.substr(tab + 1);
}

Char MnemonicOf(const TItem& item) {
    String label = LabelOf(item);
    // The bound i + 1 < size leaves out a lone '&' at the end and copes with an empty label, where
    // size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != u'&') continue;
        // A doubled '&' stands for the character itself, so both are stepped over: "Cut && &Paste"
        // answers 'p', not '&' or a space.
        if (label[i + 1] == u'&') {
            ++i;
            continue;
        }
        Char c = label[i + 1];
        // Just A to Z are folded to lower case; other letters come back as written, so a caller
        // comparing typed keys has to fold in the same way.
        return (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c;
    }
    return 0;
}

}  // namespace MenuInternal

using namespace MenuInternal;

namespace {

HMENU NewMenu(bool popup) {
    auto& table = MenuTable();
    auto menu = std::make_shared<TMenu>();
    menu->handle = reinterpret_cast<HMENU>(table.next++);
    menu->popup = popup;
    table.menus[reinterpret_cast<NativeUInt>(menu->handle)] = menu;
    return menu->handle;
}

// The item by position, or by command id in this menu and then its submenus.
TItem* FindMenuItem(const PMenu& menu, UINT item, bool byPosition, PMenu* holder = nullptr, int* position = nullptr) {
    // Accepting null lets callers pass MenuOf's answer straight in. The pointer answered points
    // into the menu's vector, so it is good only until items are inserted or erased there or the
    // menu is destroyed; holder and position are written only when an item is found.
    if (!menu) return nullptr;
    if (byPosition) {
        if (item >= menu->items.size()) return nullptr;
        if (holder) *holder = menu;
        if (position) *position = static_cast<int>(item);
        return &menu->items[item];
    }
    // Searching by id tries the menu's own plain items before going down, so with duplicate ids
    // the outer item wins over one in a submenu, and the first wins within a menu. An item that
    // opens a submenu is not matched by its id.
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        TItem& it = menu->items[i];
        if (!it.sub && it.id == item) {
            if (holder) *holder = menu;
            if (position) *position = static_cast<int>(i);
            return &it;
        }
    }
    // Submenus are held as handles, so one that was destroyed on its own gives a null menu here
    // and the search moves on to the next item.
    for (TItem& it : menu->items)
        if (it.sub && it.sub != menu->handle)
            if (TItem* found = FindMenuItem(MenuOf(it.sub), item, false, holder, position)) return found;
    return nullptr;
}

// A submenu may not contain the menu it is put into (the loop would never end).
bool Contains(HMENU outer, HMENU inner, int depth = 0) {
    // A menu counts as containing itself, so putting a menu directly into itself is refused by the
    // same test as a longer loop.
    if (outer == inner) return true;
    PMenu menu = MenuOf(outer);
    if (!menu || depth > 64) return false;
    for (const TItem& it : menu->items)
        if (it.sub && Contains(it.sub, inner, depth + 1)) return true;
    return false;
}

bool ApplyInfo(TItem& item, const MENUITEMINFO& info, HMENU owner) {
    UINT mask = info.fMask;
    // This test comes before the first assignment, so a refused call leaves the item as it was.
    // The owner must be the menu that really holds the item, which may be a submenu of the one the
    // caller named. A null hSubMenu passes and later detaches the submenu.
    if ((mask & MIIM_SUBMENU) && info.hSubMenu) {
        if (!MenuOf(info.hSubMenu) || Contains(info.hSubMenu, owner)) return false;
    }
    if (mask & MIIM_TYPE) {
        // The old mask sets the type and, for text items, the text together.
        item.type = info.fType;
        if (!(info.fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)))
            item.text = info.dwTypeData ? String(info.dwTypeData) : String();
    }
    // The newer masks come after MIIM_TYPE, so when both are given MIIM_FTYPE and MIIM_STRING
    // decide. State and type are replaced as a whole, not merged with the old bits.
    if (mask & MIIM_FTYPE) item.type = info.fType;
    if (mask & MIIM_STRING) item.text = info.dwTypeData ? String(info.dwTypeData) : String();
    if (mask & MIIM_STATE) item.state = info.fState;
    if (mask & MIIM_ID) item.id = info.wID;
    if (mask & MIIM_SUBMENU) item.sub = info.hSubMenu;
    if (mask & MIIM_CHECKMARKS) {
        item.checked = info.hbmpChecked;
        item.unchecked = info.hbmpUnchecked;
    }
    if (mask & MIIM_DATA) item.data = info.dwItemData;
    if (mask & MIIM_BITMAP) item.bitmap = info.hbmpItem;
    return true;
}

// Turns the older flag style into the structure that InsertMenuItem takes. The MF_ and MFT_/MFS_
// constants share their values, so masking is enough: MF_GRAYED | MF_CHECKED with id 7 gives type
// 0, state 9 and wID 7.
MENUITEMINFO InfoOfFlags(UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.fType = flags & (MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR);
    info.fState = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // One parameter carries either a submenu handle or an id; the field not chosen keeps its
    // default, so a submenu's item has id 0.
    if (flags & MF_POPUP) info.hSubMenu = reinterpret_cast<HMENU>(idOrSubMenu);
    else info.wID = static_cast<UINT>(idOrSubMenu);
    // For an owner-drawn item the text pointer is the caller's own data. It is stored as a number
    // and must not be read as a string, hence MIIM_STRING is taken out.
    if (flags & MF_OWNERDRAW) {
        info.fMask |= MIIM_DATA;
        info.dwItemData = reinterpret_cast<ULONG_PTR>(text);
        info.fMask &= ~MIIM_STRING;
    } else if (!(flags & (MF_SEPARATOR | MF_BITMAP))) {
        info.dwTypeData = const_cast<LPWSTR>(text);
    } else {
        info.fMask &= ~MIIM_STRING;
    }
    return info;
}

void DestroyMenuTree(HMENU handle, int depth) {
    PMenu menu = MenuOf(handle);
    if (!menu) return;
    // The entry goes before the submenus are visited, so a submenu reached twice is found missing
    // the second time and the walk ends there. The local shared pointer keeps the items readable
    // for the loop below.
    MenuTable().menus.erase(reinterpret_cast<NativeUInt>(handle));
    if (depth > 64) return;
    for (const TItem& it : menu->items)
        if (it.sub) DestroyMenuTree(it.sub, depth + 1);
}

}  // namespace

HMENU CreatePopupMenu() { return NewMenu(true); }

HMENU CreateMenu() { return NewMenu(false); }

BOOL DestroyMenu(HMENU menu) {
    if (!MenuOf(menu)) return FALSE;
    DestroyMenuTree(menu, 0);
    return TRUE;
}

// Asks the table directly rather than through MenuOf, so a "no" does not change the last error.
BOOL IsMenu(HMENU menu) {
    auto& table = MenuTable();
    return table.menus.count(reinterpret_cast<NativeUInt>(menu)) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu) {
    PMenu m = MenuOf(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    PMenu m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
    const TItem& item = m->items[static_cast<std::size_t>(position)];
    return item.sub ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    PMenu m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
    return m->items[static_cast<std::size_t>(position)].sub;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
    PMenu m = MenuOf(menu);
    if (!m) return FALSE;
    if (!info || info->cbSize != sizeof(MENUITEMINFO)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    // The default is the end of the named menu, which also serves an id of -1 and an id that is
    // not found. A position is cut to the item count: 7 in a menu of three items becomes 3, and
    // AppendMenu's -1 appends in the same way.
    std::size_t at = m->items.size();
    if (byPosition) {
        at = std::min<std::size_t>(item, m->items.size());
    } else if (item != static_cast<UINT>(-1)) {
        PMenu holder;
        int position = 0;
        if (FindMenuItem(m, item, false, &holder, &position)) {
            // The new item goes before the one found, in the menu that holds it. Switching m here
            // also makes the loop check below run against that menu.
            m = holder;
            at = static_cast<std::size_t>(position);
        }
    }
    // The item is completed apart from the menu, so a refused submenu leaves the items unchanged.
    TItem fresh;
    if (!ApplyInfo(fresh, *info, m->handle)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    MENUITEMINFO info = InfoOfFlags(flags, idOrSubMenu, text);
    return InsertMenuItem(menu, static_cast<UINT>(-1), TRUE, &info);
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    MENUITEMINFO info = InfoOfFlags(flags, idOrSubMenu, text);
    return InsertMenuItem(menu, position, (flags & MF_BYPOSITION) ? TRUE : FALSE, &info);
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info) {
    PMenu m = MenuOf(menu);
    if (!m) return FALSE;
    if (!info || info->cbSize != sizeof(MENUITEMINFO)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    const TItem* it = FindMenuItem(m, item, byPosition != FALSE);
    if (!it) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
        return FALSE;
    }
    UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
    if (mask & MIIM_STATE) info->fState = it->state;
    if (mask & MIIM_ID) info->wID = it->id;
    if (mask & MIIM_SUBMENU) info->hSubMenu = it->sub;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it->checked;
        info->hbmpUnchecked = it->unchecked;
    }
    if (mask & MIIM_DATA) info->dwItemData = it->data;
    if (mask & MIIM_BITMAP) info->hbmpItem = it->bitmap;
    if (mask & (MIIM_STRING | MIIM_TYPE)) {
        // The room is read before cch is overwritten with the full length. With cch 4 and the text
        // "Paste" the buffer gets "Pas" and a terminator, and cch becomes 5, which tells the
        // caller that the text was cut. A cch of 0 must skip the copy, since room - 1 would wrap.
        UINT room = info->cch;
        if (info->dwTypeData && room > 0) {
            std::size_t n = std::min<std::size_t>(it->text.size(), room - 1);
            std::copy_n(it->text.begin(), n, info->dwTypeData);
            info->dwTypeData[n] = 0;
        }
        info->cch = static_cast<UINT>(it->text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
    PMenu m = MenuOf(menu);
    if (!m) return FALSE;
    if (!info || info->cbSize != sizeof(MENUITEMINFO)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    PMenu holder;
    TItem* it = FindMenuItem(m, item, byPosition != FALSE, &holder);
    if (!it) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
        return FALSE;
    }
    // Changes are made on a copy and moved back once ApplyInfo has accepted them. The pointer
    // stays good meanwhile, because ApplyInfo looks menus up but does not insert or erase items.
    TItem changed = *it;
    if (!ApplyInfo(changed, *info, holder->handle)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    *it = std::move(changed);
    return TRUE;
}

namespace {

BOOL RemoveFromMenu(HMENU menu, UINT item, UINT flags, bool destroy) {
    PMenu m = MenuOf(menu);
    if (!m) return FALSE;
    PMenu holder;
    int position = 0;
    TItem* it = FindMenuItem(m, item, (flags & MF_BYPOSITION) != 0, &holder, &position);
    if (!it) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
        return FALSE;
    }
    // The handle is read before the erase, which ends the life of what the pointer refers to. The
    // submenu is destroyed last, when the item no longer names it.
    HMENU sub = it->sub;
    holder->items.erase(holder->items.begin() + position);
    if (destroy && sub) DestroyMenu(sub);
    return TRUE;
}

}  // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveFromMenu(menu, position, flags, false); }

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveFromMenu(menu, position, flags, true); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    TItem* it = FindMenuItem(MenuOf(menu), item, (flags & MF_BYPOSITION) != 0);
    if (!it) return static_cast<UINT>(-1);
    UINT previous = it->state & MFS_GRAYED;
    // MFS_GRAYED covers both the grayed and the disabled bit, so MF_ENABLED, being 0, clears the
    // two together. Other state bits stay: a checked item (8) that gets MF_GRAYED becomes 9, and
    // the answer is 0.
    it->state = (it->state & ~MFS_GRAYED) | (flags & MFS_GRAYED);
    return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    TItem* it = FindMenuItem(MenuOf(menu), item, (flags & MF_BYPOSITION) != 0);
    if (!it) return static_cast<DWORD>(-1);
    DWORD previous = it->state & MFS_CHECKED;
    it->state = (it->state & ~MFS_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
    const TItem* it = FindMenuItem(MenuOf(menu), item, (flags & MF_BYPOSITION) != 0);
    if (!it) return 0;
    // Without a buffer the answer is the full length, terminator not counted, so a caller can ask
    // first and then allocate one character more.
    if (!buffer || maxCount <= 0) return static_cast<int>(it->text.size());
    std::size_t n = std::min<std::size_t>(it->text.size(), static_cast<std::size_t>(maxCount - 1));
    std::copy_n(it->text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    const TItem* it = FindMenuItem(MenuOf(menu), item, (flags & MF_BYPOSITION) != 0);
    if (!it) return static_cast<UINT>(-1);
    UINT state = it->state | it->type;
    if (it->sub) {
        // A submenu's item answers its count in the high byte and MF_POPUP.
        int count = GetMenuItemCount(it->sub);
        // The type bits from 0x100 up are masked off, since the count takes their place. A grayed
        // item with a submenu of three items answers 0x01 | 0x10 | 0x300 = 0x311. A destroyed
        // submenu counts -1, which is raised to 0 so it does not fill the upper bits.
        state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(std::max(count, 0)) << 8);
    }
    return state;
}
