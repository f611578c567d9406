/*
 * Sets out the messages, flags and structures that a program and the tree view control exchange,
 * with the values of the Windows common controls. A program calls RegisterTreeViewClass, creates a
 * window of the class and sends it TVM_ messages, passing structures such as TVITEMW,
 * TVINSERTSTRUCTW or TVHITTESTINFO. The control speaks to its parent in TVN_ codes, carried by the
 * NMHDR that opens the notification structures. The numbers and the field order are the contract
 * between both sides, so neither can change alone.
 */
#pragma once
// The tree view control ("SysTreeView32"): items in a hierarchy that expand and collapse,
// one selected, with images, lines and buttons, label editing in an "Edit" child, and the
// notifications of each step (vetoable ones before, reports after) through WM_NOTIFY.
//
// Item handles are numbers checked against the control's items, so a stale handle is refused.

#include "platform/win/CommonControls.h"
#include "platform/win/ImageList.h"
#include "platform/win/Messages.h"

constexpr Char WC_TREEVIEWW[] = u"SysTreeView32";

// An empty tag type, so a tree item handle does not convert silently to another kind of handle.
// The pointer is never a real address: TTreeState::Find turns it back into a number and looks that
// up.
struct HTREEITEM__ {};
using HTREEITEM = HTREEITEM__*;

inline HTREEITEM TreeItemHandle(NativeInt value) { return reinterpret_cast<HTREEITEM>(value); }
// Built at run time because reinterpret_cast is not allowed in a constexpr. The values are
// negative, which keeps them apart from item numbers, whose counter starts at 0x100. TVI_ROOT
// stands for a parent, the other three for a place among siblings in hInsertAfter.
inline const HTREEITEM TVI_ROOT = TreeItemHandle(-0x10000);
inline const HTREEITEM TVI_FIRST = TreeItemHandle(-0x0FFFF);
inline const HTREEITEM TVI_LAST = TreeItemHandle(-0x0FFFE);
inline const HTREEITEM TVI_SORT = TreeItemHandle(-0x0FFFD);

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_INFOTIP = 0x0800;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOHSCROLL = 0x8000;  // no scrolling sideways

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
// Colours of the background and of the labels; (COLORREF)-1 is the system's. Setting answers
// the former colour.
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;
constexpr UINT TVM_EDITLABELW = TV_FIRST + 65;

// Notification codes are negative numbers held in an unsigned field: -400 becomes 0xFFFFFE70, and
// the codes below count downwards from it, so TVN_SELCHANGEDW is -451.
constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_GETINFOTIPW = TVN_FIRST - 14;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFOW = TVN_FIRST - 52;
constexpr UINT TVN_SETDISPINFOW = TVN_FIRST - 53;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_BEGINDRAGW = TVN_FIRST - 56;
constexpr UINT TVN_BEGINRDRAGW = TVN_FIRST - 57;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_BEGINLABELEDITW = TVN_FIRST - 59;
constexpr UINT TVN_ENDLABELEDITW = TVN_FIRST - 60;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
// Set by the parent in its answer to TVN_GETDISPINFOW to have the answer stored in the item.
constexpr UINT TVIF_DI_SETITEM = 0x1000;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
// The overlay image's index sits in bits 8 to 11, where the image list's draw flags expect it too,
// so painting passes these bits on unshifted.
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
// The state image's index sits in bits 12 to 15, so 0x2000 means image 2 and 0 means no state
// image.
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND, so the action has to be compared as a whole value; testing the
// single bits would take a toggle for either one.
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_COLLAPSERESET = 0x8000;

constexpr UINT TVC_UNKNOWN = 0;
constexpr UINT TVC_BYMOUSE = 1;
constexpr UINT TVC_BYKEYBOARD = 2;

constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_FIRSTVISIBLE = 0x5;
constexpr UINT TVGN_NEXTVISIBLE = 0x6;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x7;
constexpr UINT TVGN_DROPHILITE = 0x8;
constexpr UINT TVGN_CARET = 0x9;
constexpr UINT TVGN_LASTVISIBLE = 0xA;

constexpr WPARAM TVSIL_NORMAL = 0;
constexpr WPARAM TVSIL_STATE = 2;

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// Indent, button and the space right of the label do not count as being on the item.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// Given in cChildren, it leaves the question to the parent; HasChildren asks only while the item
// has no inserted children.
constexpr int I_CHILDRENCALLBACK = -1;

// mask tells which of the other fields count, and stateMask which bits of state. When text is
// fetched, pszText is the caller's buffer and cchTextMax its size in characters.
struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVITEMEXW : TVITEMW {
    int iIntegral = 0;
    UINT uStateEx = 0;
    HWND hwnd = nullptr;
    int iExpandedImage = 0;
    int iReserved = 0;
};

struct TVINSERTSTRUCTW {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEMEXW itemex;
};

// hdr has to stay the first field: a WM_NOTIFY handler receives a pointer to NMHDR and casts it to
// this type once it knows the code.
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action = 0;
    TVITEMW itemOld;
    TVITEMW itemNew;
    TPoint ptDrag;
};

struct NMTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
};

struct NMTVGETINFOTIPW {
    NMHDR hdr;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    HTREEITEM hItem = nullptr;
    LPARAM lParam = 0;
};

// The caller fills pt in client coordinates; TVM_HITTEST fills flags and hItem.
struct TVHITTESTINFO {
    TPoint pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

void RegisterTreeViewClass();
