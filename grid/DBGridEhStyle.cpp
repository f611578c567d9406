/*
 * Supplies what grids share: a style that picks the colours of selected cells, and a centre that
 * takes over clicks, sorting, filtering, the find dialog and the menu of the indicator title.
 * Grids register with both, so a changed style can tell them, and a dying style or centre can make
 * them let go. Most centre calls go to an event when one is set and to a default method otherwise.
 * One popup menu and its standard items are shared by all grids and refilled on each default
 * build, for the grid at hand.
 */
#include "grid/DBGridEhStyle.h"

#include "grid/DBGridEh.h"
#include "platform/ui/Forms.h"
#include "platform/win/GdiBlt.h"

#include <algorithm>
#include <cmath>

namespace {

TDBGridEhStyle* gDBGridEhStyle = nullptr;
TPopupMenu* gIndicatorTitlePopupMenu = nullptr;
// Indexed by the menu kind and filled on demand by SharedIndicatorTitleItem; an entry stays null
// until its kind is first shown.
TDBGridEhMenuItem* gIndicatorTitleItems[6] = {};
void DetachSharedIndicatorTitleItems();
TDBGridEhCenter* gDBGridEhCenter = nullptr;

// One channel of LightenColor, halves to even as the platform's float-to-int store.
Integer LightenChannel(Integer A, Integer G, bool Ungray) {
    // Goes halfway from A to G, then 60 percent of the way to 225. A = 255 and G = 0 give 127.5,
    // then 186. Ungray pushes the result away from 122, here to 202. With A and G both 255 it
    // would reach 266, hence the cap; the lowest result is 135, so no lower bound is needed.
    double c = A + (G - A) * 0.5;
    c = c + (225 - c) * 0.6;
    if (Ungray) c = c - (122 - c) * 0.25;
    return std::min(255, static_cast<Integer>(std::nearbyint(c)));
}

TColor NearestScreenColor(TColor Color) {
    const HDC dc = GetDC(nullptr);
    // System colours such as clBtnShadow are indexes and not RGB values, so they are resolved
    // before GDI sees them.
    const COLORREF nearest = GetNearestColor(dc, static_cast<COLORREF>(ColorToRGB(Color)));
    ReleaseDC(nullptr, dc);
    return static_cast<TColor>(nearest);
}

}  // namespace

TDBGridEhStyle* DBGridEhDefaultStyle() { return gDBGridEhStyle; }
TDBGridEhCenter* DBGridEhDefaultCenter() { return gDBGridEhCenter; }
// The default is held by plain pointer: setting another one does not free the old one, and grids
// are not told.
void SetDBGridEhDefaultStyle(TDBGridEhStyle* Value) { gDBGridEhStyle = Value; }
void SetDBGridEhDefaultCenter(TDBGridEhCenter* Value) { gDBGridEhCenter = Value; }

// --- TDBGridEhGridListEh ---

void TDBGridEhGridListEh::Add(TCustomDBGridEh* Grid) {
    // A grid is listed once however often it registers, so a single Remove is enough.
    if (!Contains(Grid)) FGrids.push_back(Grid);
}

void TDBGridEhGridListEh::Remove(TCustomDBGridEh* Grid) { std::erase(FGrids, Grid); }

bool TDBGridEhGridListEh::Contains(TCustomDBGridEh* Grid) const {
    return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

// --- TDBGridEhStyle -------------------------------------------------------------------------

TDBGridEhStyle::TDBGridEhStyle() {
    // The window exists to hear of system colour changes, which Windows sends to top-level
    // windows, so a style needs no grid or form for it.
    FWindowHandle = AllocateHWnd([this](TMessage& Message) { WindowProcedure(Message); });
    ReadScreenColors();
}

// The window goes first so that no message reaches a half-destroyed style. The default pointer is
// cleared before the grids let go, so a grid looking for the default meanwhile does not find this
// object. SetStyle(nullptr) must take the grid off the list, or the loop would not end.
TDBGridEhStyle::~TDBGridEhStyle() {
    if (FWindowHandle) DeallocateHWnd(FWindowHandle);
    if (gDBGridEhStyle == this) gDBGridEhStyle = nullptr;
    while (TCustomDBGridEh* grid = FGrids.Last()) grid->SetStyle(nullptr);
}

void TDBGridEhStyle::AddChangeNotification(TCustomDBGridEh* Grid) { FGrids.Add(Grid); }

void TDBGridEhStyle::RemoveChangeNotification(TCustomDBGridEh* Grid) { FGrids.Remove(Grid); }

bool TDBGridEhStyle::GridInChangeNotification(TCustomDBGridEh* Grid) const { return FGrids.Contains(Grid); }

void TDBGridEhStyle::Changed() {
    // Walks a copy, so a grid may register or leave while it is being told.
    for (TCustomDBGridEh* grid : FGrids.Snapshot()) grid->StyleChanged();
}

void TDBGridEhStyle::SetLuminateSelection(bool Value) {
    if (FLuminateSelection == Value) return;
    // Stored before Changed, because grids that repaint in response read the new value.
    FLuminateSelection = Value;
    Changed();
}

// A failed re-read must not take the window's message loop down with it.
void TDBGridEhStyle::WindowProcedure(TMessage& Message) {
    if (Message.Msg != WM_SYSCOLORCHANGE) {
        Message.Result = DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    try {
        ReadScreenColors();
    } catch (...) {
        Application->HandleException(this);
    }
}

void TDBGridEhStyle::ReadScreenColors() {
    const HDC dc = GetDC(nullptr);
    // Read once here and again on a system colour change, so drawing a cell needs no device query.
    FScreenNumColors = GetDeviceCaps(dc, NUMCOLORS);
    ReleaseDC(nullptr, dc);
}

TColor TDBGridEhStyle::LightenColor(TColor AColor, TColor GlassColor, bool Ungray) {
    // Both colours are resolved to RGB first, as the channels of a system colour index mean
    // nothing. Each channel is then mixed on its own: white over black glass with Ungray gives 202
    // in all three.
    const Integer a = ColorToRGB(AColor);
    const Integer g = ColorToRGB(GlassColor);
    const Integer r = LightenChannel(GetRValue(a), GetRValue(g), Ungray);
    const Integer gr = LightenChannel(GetGValue(a), GetGValue(g), Ungray);
    const Integer b = LightenChannel(GetBValue(a), GetBValue(g), Ungray);
    return static_cast<TColor>(RGB(r, gr, b));
}

// Returns false and leaves the colours alone when the cell is not to be shown as selected.
// Otherwise Background and, in some cases, the font colour are changed in place. State is a copy,
// so the flag added to it below stays in here.
bool TDBGridEhStyle::HighlightDataCellColor(TCustomDBGridEh* Grid, Integer ACol, Integer ARow, Integer DataCol,
                                            Integer /*DataRow*/, TFont* AFont, TColor& Background,
                                            TGridDrawState State) {
    const TDBGridOptions options = Grid->Options();
    const bool currentRow = ARow == Grid->Row();
    // With dgRowSelect, every cell of the current row counts as the current cell.
    const bool currentCell = currentRow && (ACol == Grid->Col() || options.Contains(dgRowSelect));
    const bool focused = Grid->GridOrEditorFocused() && Grid->OptionsEh().Contains(dghHighlightFocus);
    // The order of the tests matters: the bookmark is asked for only when the data link is active
    // and something is selected.
    bool selected = Grid->DataLink()->Active() && Grid->Selection()->SelectionType() != gstNon &&
                    Grid->IsDataCellSelected(ACol, ARow, Grid->DataLink()->DataSet()->Bookmark(), DataCol);
    if (!selected) {
        // Row highlighting marks the other cells of the current row, but gives way as soon as
        // there is a real selection.
        if (Grid->OptionsEh().Contains(dghRowHighlight) && currentRow && ACol != Grid->Col() &&
            Grid->Selection()->SelectionType() == gstNon && (focused || options.Contains(dgAlwaysShowSelection)))
            State.Include(gdSelected);
        selected = State.Contains(gdSelected) || (currentRow && options.Contains(dgRowSelect));
        // While updates are locked, whole-row selection is shown whatever the focus, and a single
        // selected cell is not shown.
        if (Grid->UpdateLock() > 0)
            selected = selected && options.Contains(dgRowSelect);
        else
            selected = selected && (options.Contains(dgAlwaysShowSelection) || focused);
    }
    if (!selected) return false;

    // Without focus, the current cell gets the shadow colour if the selection is to stay visible.
    // Other selected cells are just tinted and keep their font colour, or turn clBtnFace where the
    // screen lacks the colours for a tint.
    if (!Grid->GridOrEditorFocused()) {
        if (currentCell && (focused || options.Contains(dgAlwaysShowSelection))) {
            Background = clBtnShadow;
            AFont->SetColor(clHighlightText);
        } else {
            Background = TrueColorScreen() ? NearestScreenColor(LightenColor(Background, clBtnShadow, false)) : clBtnFace;
        }
        return true;
    }
    // In luminate mode only the current cell gets the full highlight. The rest are tinted from
    // their own background, so differing cell colours still show through.
    if (FLuminateSelection && TrueColorScreen()) {
        if (currentCell) {
            Background = clHighlight;
            AFont->SetColor(clHighlightText);
        } else {
            Background = NearestScreenColor(LightenColor(Background, clHighlight, true));
        }
    } else {
        Background = clHighlight;
        AFont->SetColor(clHighlightText);
    }
    return true;
}

bool TDBGridEhStyle::GetSelectedCellColors(TCustomDBGridEh* Grid, TFont* AFont, TColor& Background, bool Selected,
                                           const TCellAreaEh& Area) {
    if (!Selected) return false;
    // Title-like areas, and a footer in the fixed colour, are shown as selected in dark grey with
    // white text, whatever the focus. A footer with its own colour is treated like a data cell.
    const bool fixedLooking = Area.ColArea == 0 || Area.RowArea == 0 || Area.RowArea == 1 ||
                              (Area.RowArea == 4 && Grid->FooterColor() == Grid->FixedColor());
    if (fixedLooking) {
        Background = static_cast<TColor>(RGB(64, 64, 64));
        AFont->SetColor(clWhite);
    } else if (Grid->GridOrEditorFocused()) {
        if (FLuminateSelection && TrueColorScreen()) {
            // The tint leaves the font colour as it was; only the full highlight below needs the
            // matching text colour.
            Background = LightenColor(Background, clHighlight, true);
        } else {
            Background = clHighlight;
            AFont->SetColor(clHighlightText);
        }
    } else {
        Background = TrueColorScreen() ? LightenColor(Background, clBtnShadow, false) : clBtnFace;
    }
    return true;
}

// --- TDBGridEhCenter ------------------------------------------------------------------------

TDBGridEhCenter::TDBGridEhCenter() = default;

TDBGridEhCenter::~TDBGridEhCenter() {
    // Cleared before the grids let go: a grid without a centre of its own falls back on the
    // default one when it applies sorting, and must not find this object there.
    if (gDBGridEhCenter == this) gDBGridEhCenter = nullptr;
    while (TCustomDBGridEh* grid = FGrids.Last()) grid->SetCenter(nullptr);
}

void TDBGridEhCenter::AddChangeNotification(TCustomDBGridEh* Grid) { FGrids.Add(Grid); }

void TDBGridEhCenter::RemoveChangeNotification(TCustomDBGridEh* Grid) { FGrids.Remove(Grid); }

bool TDBGridEhCenter::GridInChangeNotification(TCustomDBGridEh* Grid) const { return FGrids.Contains(Grid); }

void TDBGridEhCenter::CellMouseClick(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift,
                                     Integer X, Integer Y) {
    if (FOnCellMouseClick)
        FOnCellMouseClick(Grid, Cell, Button, Shift, X, Y);
    else
        DefaultCellMouseClick(Grid, Cell, Button, Shift, X, Y);
}

// Does nothing, so a cell click has no effect here unless the event is set.
void TDBGridEhCenter::DefaultCellMouseClick(TCustomDBGridEh*, TGridCoord, TMouseButton, TShiftState, Integer, Integer) {}

void TDBGridEhCenter::IndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                              TShiftState Shift, Integer X, Integer Y) {
    if (FOnIndicatorTitleMouseDown)
        FOnIndicatorTitleMouseDown(Grid, Cell, Button, Shift, X, Y);
    else
        DefaultIndicatorTitleMouseDown(Grid, Cell, Button, Shift, X, Y);
}

void TDBGridEhCenter::DefaultIndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                                     TShiftState Shift, Integer X, Integer Y) {
    // The centre's event was asked first. Then comes the grid's own event, and last the grid's
    // built-in handling, so a mouse press is answered by one of the three.
    if (Grid->OnIndicatorTitleMouseDown())
        Grid->OnIndicatorTitleMouseDown()(Grid, Cell, Button, Shift, X, Y);
    else
        Grid->DefaultIndicatorTitleMouseDown(Cell, Button, Shift, X, Y);
}

// Reached from the grid's DefaultApplySorting, that is, when the grid has no sort marking event of
// its own.
void TDBGridEhCenter::ApplySorting(TCustomDBGridEh* Grid) {
    if (FOnApplySorting)
        FOnApplySorting(Grid);
    else
        DefaultApplySorting(Grid);
}

void TDBGridEhCenter::ApplyFilter(TCustomDBGridEh* Grid) {
    if (FOnApplyFilter)
        FOnApplyFilter(Grid);
    else
        DefaultApplyFilter(Grid);
}

TShowFindDialogProcEh& DBGridEhShowFindDialogProc() {
    // Created at the first call, so code that runs during start-up can register a dialog whatever
    // the order in which units are initialised.
    static TShowFindDialogProcEh proc;
    return proc;
}

void TDBGridEhCenter::ShowFindDialog(TCustomDBGridEh* Grid, const String& Text, bool Modal,
                                     const String& ColumnFieldName) {
    // With no dialog registered the request is dropped silently. The procedure takes the column's
    // field name before the modal flag, the reverse of this method.
    if (const TShowFindDialogProcEh& proc = DBGridEhShowFindDialogProc()) proc(Grid, Text, ColumnFieldName, Modal);
}

// --- the indicator title's menu -------------------------------------------------------------

TPopupMenu* DBGridEhIndicatorTitlePopupMenu() { return gIndicatorTitlePopupMenu; }

// A menu item frees its subitems when cleared; the shared items outlive every
// build of the menu, so they leave it first.
namespace {

void DetachSharedIndicatorTitleItems() {
    // Kinds not built yet are null, and items not in the menu at present have no parent; both are
    // passed over.
    for (TDBGridEhMenuItem* item : gIndicatorTitleItems)
        if (item && item->Parent()) item->Parent()->Remove(item);
}

}  // namespace

void FreeDBGridEhIndicatorTitleMenus() {
    // Detaching comes first, or deleting the menu could free items already deleted here. The
    // pointers are reset, so a later build makes the items and the menu afresh.
    DetachSharedIndicatorTitleItems();
    for (TDBGridEhMenuItem*& item : gIndicatorTitleItems) {
        delete item;
        item = nullptr;
    }
    delete gIndicatorTitlePopupMenu;
    gIndicatorTitlePopupMenu = nullptr;
}

void TDBGridEhCenter::BuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu) {
    // The event receives the menu by reference and can put another one in its place.
    if (FOnBuildIndicatorTitleMenu)
        FOnBuildIndicatorTitleMenu(Grid, PopupMenu);
    else
        DefaultBuildIndicatorTitleMenu(Grid, PopupMenu);
}

namespace {

// Read with the menu kind as index, so the order must match the enum.
const Char* const kIndicatorTitleMenuCaptions[] = {u"Visible columns", u"Cut", u"Copy", u"Paste", u"Delete",
                                                   u"Select All"};

// The menu's edit items run the grid's edit commands, checked again at the click.
void RunIndicatorTitleCommand(TDBGridEhMenuItem* Item) {
    // The item is shared, so it acts on the grid that the menu was last built for.
    TCustomDBGridEh* grid = Item->Grid;
    if (!grid) return;
    TDBGridEhEditAction command = geaCopyEh;
    switch (Item->TitleMenu) {
    case itmCut: command = geaCutEh; break;
    case itmCopy: command = geaCopyEh; break;
    case itmPaste: command = geaPasteEh; break;
    case itmDelete: command = geaDeleteEh; break;
    case itmSelectAll: command = geaSelectAllEh; break;
    case itmVisibleColumnsEh: return;
    }
    if (grid->EditActions().Contains(command) && grid->EditCommandAllowed(command)) grid->RunEditCommand(command);
}

TDBGridEhMenuItem* SharedIndicatorTitleItem(TDBGridEhStyleIndicatorTitleMenuEh Kind) {
    // A reference to the table's slot, so that the new item is kept for later builds.
    TDBGridEhMenuItem*& item = gIndicatorTitleItems[Kind];
    if (!item) {
        item = new TDBGridEhMenuItem(Screen);
        item->SetCaption(kIndicatorTitleMenuCaptions[Kind]);
        item->TitleMenu = Kind;
        // The closure copies the pointer itself, not the reference to the slot. The visible
        // columns item gets no handler, since it merely opens its list.
        if (Kind != itmVisibleColumnsEh) item->SetOnClick([item](TObject*) { RunIndicatorTitleCommand(item); });
    }
    return item;
}

bool IndicatorTitleActionEnabled(TCustomDBGridEh* Grid, TDBGridEhStyleIndicatorTitleMenuEh Kind) {
    // An item is enabled when its command is among the grid's allowed edit actions and the grid
    // can also carry it out at this moment.
    const TDBGridEhEditActions actions = Grid->EditActions();
    switch (Kind) {
        case itmCut: return Grid->CheckCutAction() && actions.Contains(geaCutEh);
        case itmCopy: return Grid->CheckCopyAction() && actions.Contains(geaCopyEh);
        case itmPaste: return Grid->CheckPasteAction() && actions.Contains(geaPasteEh);
        case itmDelete: return Grid->CheckDeleteAction() && actions.Contains(geaDeleteEh);
        case itmSelectAll: return Grid->CheckSelectAllAction() && actions.Contains(geaSelectAllEh);
        case itmVisibleColumnsEh: return true;
    }
    return false;
}

void FillVisibleColumnsItem(TDBGridEhMenuItem* Item, TCustomDBGridEh* Grid, TPopupMenu* Owner) {
    // Frees the entries of the previous build, which may belong to another grid or to columns that
    // have since gone.
    Item->Clear();
    for (Integer i = 0; i < Grid->Columns()->Count(); ++i) {
        TColumnEh* column = Grid->Columns()->Items(i);
        const String caption = column->Title()->Caption();
        // A column without a caption would make a blank entry, so it cannot be toggled from here.
        if (caption.empty()) continue;
        auto* sub = new TColumnEhMenuItem(Owner);
        sub->ColumnEh = column;
        sub->SetCaption(caption);
        sub->SetChecked(column->Visible());
        // The entry points straight at the column, so it is good only while that column lives. The
        // click flips the visibility found at that moment, not the one shown by the check mark.
        sub->SetOnClick([sub](TObject*) { sub->ColumnEh->SetVisible(!sub->ColumnEh->Visible()); });
        Item->Add(sub);
    }
}

// Everything the user set on the drop-down item, its drawing handlers and help topic too: the
// copy is what the menu shows and runs in its place.
void CopyDropdownItem(TMenuItem* From, TMenuItem* To) {
    // Goes first because an item takes over its action's caption, state and the like when the
    // action is assigned; the values set after it then win.
    To->SetAction(From->Action());
    To->SetAutoCheck(From->AutoCheck());
    To->SetAutoHotkeys(From->AutoHotkeys());
    To->SetAutoLineReduction(From->AutoLineReduction());
    To->SetBitmap(From->Bitmap());
    To->SetBreak(From->Break());
    To->SetCaption(From->Caption());
    To->SetChecked(From->Checked());
    To->SetSubMenuImages(From->SubMenuImages());
    To->SetDefault(From->Default());
    To->SetEnabled(From->Enabled());
    To->SetGroupIndex(From->GroupIndex());
    To->SetHelpContext(From->HelpContext());
    To->SetHint(From->Hint());
    To->SetImageIndex(From->ImageIndex());
    To->SetRadioItem(From->RadioItem());
    To->SetShortCut(From->ShortCut());
    To->SetVisible(From->Visible());
    To->SetOnClick(From->OnClick());
    To->SetOnDrawItem(From->OnDrawItem());
    To->SetOnAdvancedDrawItem(From->OnAdvancedDrawItem());
    To->SetOnMeasureItem(From->OnMeasureItem());
}

}  // namespace

void TDBGridEhCenter::DefaultBuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu) {
    // Made once and kept, so its contents belong to the latest build and not to a particular grid.
    if (!gIndicatorTitlePopupMenu) {
        gIndicatorTitlePopupMenu = new TPopupMenu(Screen);
        gIndicatorTitlePopupMenu->SetName(u"DBGridEhIndicatorTitlePopupMenu");
    }
    TPopupMenu* menu = gIndicatorTitlePopupMenu;
    // Must come before Clear, which would otherwise free the shared items while the table still
    // points at them.
    DetachSharedIndicatorTitleItems();
    menu->Items()->Clear();
    PopupMenu = menu;
    TDBGridEhIndicatorTitle* title = Grid->IndicatorTitle();
    if (title->UseGlobalMenu()) {
        for (Integer k = itmVisibleColumnsEh; k <= itmSelectAll; ++k) {
            const auto kind = static_cast<TDBGridEhStyleIndicatorTitleMenuEh>(k);
            // The centre chooses which standard items are offered; the enum's order sets their
            // order in the menu.
            if (!FIndicatorTitleMenus.Contains(kind)) continue;
            TDBGridEhMenuItem* item = SharedIndicatorTitleItem(kind);
            // Set on each build, because the same item served another grid before, and the click
            // handler reads it.
            item->Grid = Grid;
            if (kind == itmVisibleColumnsEh)
                FillVisibleColumnsItem(item, Grid, menu);
            else
                item->SetEnabled(IndicatorTitleActionEnabled(Grid, kind));
            menu->Items()->Add(item);
        }
    }
    if (TPopupMenu* dropdown = title->DropdownMenu()) {
        // The separator is added only if standard items stand above it, so a menu with nothing but
        // the user's items does not start with a line.
        if (menu->Items()->Count() > 0) {
            auto* separator = new TMenuItem(menu);
            separator->SetCaption(u"-");
            menu->Items()->Add(separator);
        }
        for (Integer i = 0; i < dropdown->Items()->Count(); ++i) {
            // The user's items are copied and not moved, so their own menu stays whole. The copies
            // hang in the shared menu and are freed by Clear at the next build.
            auto* copy = new TMenuItem(menu);
            CopyDropdownItem(dropdown->Items()->Items(i), copy);
            menu->Items()->Add(copy);
        }
    }
}
