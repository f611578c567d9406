#pragma once
// The shared objects of all data grids: the drawing style, the behaviour object that takes
// clicks on cells and the indicator title, the indicator title and its menu items.

#include "grid/DBGridEhFind.h"
#include "grid/DBGridEhTypes.h"
#include "platform/rtl/Collection.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"

#include <functional>
#include <vector>

class TColumnEh;
class TCustomDBGridEh;

// The grids registered with a shared object for its change notification, in
// registration order.
class TDBGridEhGridListEh {
public:
    void Add(TCustomDBGridEh* Grid);
    void Remove(TCustomDBGridEh* Grid);
    bool Contains(TCustomDBGridEh* Grid) const;
    // A copy: a notified grid may unregister itself.
    std::vector<TCustomDBGridEh*> Snapshot() const { return FGrids; }
    // The last grid, or null: unregistering goes from the last to the first.
    TCustomDBGridEh* Last() const { return FGrids.empty() ? nullptr : FGrids.back(); }

private:
    std::vector<TCustomDBGridEh*> FGrids;
};

// The process-wide drawing style: colours of selected and highlighted cells.
class TDBGridEhStyle : public TPersistent {
    QV_CLASS(TDBGridEhStyle, TPersistent)
    TDBGridEhStyle();
    ~TDBGridEhStyle() override;

    void AddChangeNotification(TCustomDBGridEh* Grid);
    void RemoveChangeNotification(TCustomDBGridEh* Grid);
    bool GridInChangeNotification(TCustomDBGridEh* Grid) const;
    // Every registered grid lays itself out again.
    void Changed();
    // Half way to GlassColor, then 60 % of the way to 225 (and with Ungray a step
    // away from mid-grey), per channel, rounded halves to even, at most 255.
    TColor LightenColor(TColor AColor, TColor GlassColor, bool Ungray);
    virtual bool HighlightDataCellColor(TCustomDBGridEh* Grid, Integer ACol, Integer ARow, Integer DataCol,
                                        Integer DataRow, TFont* AFont, TColor& Background, TGridDrawState State);
    // Colours of a selected cell outside the data cells' own rules: fixed-looking
    // cells turn dark grey, the others take the selection colour; false when not selected.
    virtual bool GetSelectedCellColors(TCustomDBGridEh* Grid, TFont* AFont, TColor& Background, bool Selected,
                                       const TCellAreaEh& Area);
    bool LuminateSelection() const { return FLuminateSelection; }
    void SetLuminateSelection(bool Value);
    bool IsDrawFocusRect() const { return FIsDrawFocusRect; }
    void SetIsDrawFocusRect(bool Value) { FIsDrawFocusRect = Value; }
    virtual void ReadScreenColors();
    // The colour count the screen reports (-1: more than 256); tests pin it.
    Integer ScreenNumColors() const { return FScreenNumColors; }
    void SetScreenNumColorsForTest(Integer Value) { FScreenNumColors = Value; }
    // The hidden window that hears of system colour changes.
    HWND WindowHandle() const { return FWindowHandle; }

protected:
    virtual void WindowProcedure(TMessage& Message);

private:
    bool TrueColorScreen() const { return FScreenNumColors < 0 || FScreenNumColors > 256; }
    TDBGridEhGridListEh FGrids;
    bool FLuminateSelection = true;
    Integer FScreenNumColors = -1;
    HWND FWindowHandle = nullptr;
    bool FIsDrawFocusRect = true;
};

// The indicator column's title cell (DBGridEhDefValues.cpp): a button that pops a menu up
// under itself, else a press that selects all or nothing.
class TDBGridEhIndicatorTitle : public TPersistent {
    QV_CLASS(TDBGridEhIndicatorTitle, TPersistent)
    explicit TDBGridEhIndicatorTitle(TCustomDBGridEh* Grid = nullptr) : FGrid(Grid) {}
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TCustomDBGridEh* Grid() const { return FGrid; }
    // Pressed: drawn down while its menu is up or the press is tracked.
    bool Down() const { return FDown; }
    void SetDown(bool Value) { FDown = Value; }
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    // Repaints the indicator title cell when it changes.
    bool ShowDropDownSign() const { return FShowDropDownSign; }
    void SetShowDropDownSign(bool Value);
    bool TitleButton() const { return FTitleButton; }
    void SetTitleButton(bool Value) { FTitleButton = Value; }
    bool UseGlobalMenu() const { return FUseGlobalMenu; }
    void SetUseGlobalMenu(bool Value) { FUseGlobalMenu = Value; }
    // The drop-down menu is being freed: forgotten.
    void MenuFreed(TComponent* AComponent) {
        if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
    }

private:
    TCustomDBGridEh* FGrid;
    bool FDown = false;
    TPopupMenu* FDropdownMenu = nullptr;
    bool FShowDropDownSign = false;
    bool FTitleButton = false;
    bool FUseGlobalMenu = true;
};

// An item of the indicator title's menu that toggles one column.
class TColumnEhMenuItem : public TMenuItem {
    QV_CLASS(TColumnEhMenuItem, TMenuItem)
    using TMenuItem::TMenuItem;
    TColumnEh* ColumnEh = nullptr;
};

// A shared item of the indicator title's menu, bound to a grid while the menu is built.
class TDBGridEhMenuItem : public TMenuItem {
    QV_CLASS(TDBGridEhMenuItem, TMenuItem)
    using TMenuItem::TMenuItem;
    TCustomDBGridEh* Grid = nullptr;
    TDBGridEhStyleIndicatorTitleMenuEh TitleMenu = itmVisibleColumnsEh;
};

using TDBGridEhBuildIndicatorTitleMenu = std::function<void(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu)>;

// The process-wide behaviour object: clicks on cells and the indicator title.
class TDBGridEhCenter : public TPersistent {
    QV_CLASS(TDBGridEhCenter, TPersistent)
    TDBGridEhCenter();
    ~TDBGridEhCenter() override;

    void AddChangeNotification(TCustomDBGridEh* Grid);
    void RemoveChangeNotification(TCustomDBGridEh* Grid);
    bool GridInChangeNotification(TCustomDBGridEh* Grid) const;
    void Changed() {}
    void CellMouseClick(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift, Integer X,
                        Integer Y);
    virtual void DefaultCellMouseClick(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                       TShiftState Shift, Integer X, Integer Y);
    void BuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu);
    // The shared popup menu: the global items the grid's indicator title allows,
    // then a copy of the title's own drop-down menu.
    virtual void DefaultBuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu);
    const TDBGridEhBuildIndicatorTitleMenu& OnBuildIndicatorTitleMenu() const { return FOnBuildIndicatorTitleMenu; }
    void SetOnBuildIndicatorTitleMenu(TDBGridEhBuildIndicatorTitleMenu Value) {
        FOnBuildIndicatorTitleMenu = std::move(Value);
    }
    TDBGridEhStyleIndicatorTitleMenusEh IndicatorTitleMenus() const { return FIndicatorTitleMenus; }
    void SetIndicatorTitleMenus(TDBGridEhStyleIndicatorTitleMenusEh Value) { FIndicatorTitleMenus = Value; }
    const TGridEhCellMouseEvent& OnCellMouseClick() const { return FOnCellMouseClick; }
    void SetOnCellMouseClick(TGridEhCellMouseEvent Value) { FOnCellMouseClick = std::move(Value); }
    // A press on the indicator column's title: the event, else the grid's own handling.
    void IndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift,
                                 Integer X, Integer Y);
    virtual void DefaultIndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                                TShiftState Shift, Integer X, Integer Y);
    const TGridEhCellMouseEvent& OnIndicatorTitleMouseDown() const { return FOnIndicatorTitleMouseDown; }
    void SetOnIndicatorTitleMouseDown(TGridEhCellMouseEvent Value) { FOnIndicatorTitleMouseDown = std::move(Value); }
    // Sorting and filtering belong to the dataset: no dataset here offers them, so
    // the defaults leave the dataset as it is; the events replace them.
    virtual void ApplySorting(TCustomDBGridEh* Grid);
    virtual void ApplyFilter(TCustomDBGridEh* Grid);
    virtual void DefaultApplySorting(TCustomDBGridEh*) {}
    virtual void DefaultApplyFilter(TCustomDBGridEh*) {}
    const TNotifyEvent& OnApplySorting() const { return FOnApplySorting; }
    void SetOnApplySorting(TNotifyEvent Value) { FOnApplySorting = std::move(Value); }
    const TNotifyEvent& OnApplyFilter() const { return FOnApplyFilter; }
    void SetOnApplyFilter(TNotifyEvent Value) { FOnApplyFilter = std::move(Value); }
    // Moving records is a dataset feature too: without it nothing moves (false).
    virtual bool MoveRecords(TCustomDBGridEh* Grid, const std::vector<TBookmark>& Bookmarks, bool CheckOnly,
                             Integer ToIndex) {
        return DefaultMoveRecords(Grid, Bookmarks, CheckOnly, ToIndex);
    }
    virtual bool DefaultMoveRecords(TCustomDBGridEh*, const std::vector<TBookmark>&, bool, Integer) { return false; }
    // The event, else DefaultLocateText: a registered dataset's own search, else the
    // library's (LocateTextInGridEh).
    bool LocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text, TLocateTextOptionsEh Options,
                    TLocateTextDirectionEh Direction, TLocateTextMatchingEh Matching,
                    TLocateTextTreeFindRangeEh TreeFindRange);
    virtual bool DefaultLocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                                   TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                   TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange);
    const TLocateTextEventEh& OnLocateText() const { return FOnLocateText; }
    void SetOnLocateText(TLocateTextEventEh Value) { FOnLocateText = std::move(Value); }
    // Opens the unit-wide find dialog when one is installed.
    virtual void ShowFindDialog(TCustomDBGridEh* Grid, const String& Text, bool Modal, const String& ColumnFieldName);
    bool FilterEditCloseUpApplyFilter() const { return FFilterEditCloseUpApplyFilter; }
    void SetFilterEditCloseUpApplyFilter(bool Value) { FFilterEditCloseUpApplyFilter = Value; }

private:
    bool FFilterEditCloseUpApplyFilter = false;
    TDBGridEhGridListEh FGrids;
    TDBGridEhStyleIndicatorTitleMenusEh FIndicatorTitleMenus{itmVisibleColumnsEh, itmCut, itmCopy,
                                                               itmPaste, itmDelete, itmSelectAll};
    TGridEhCellMouseEvent FOnCellMouseClick;
    TDBGridEhBuildIndicatorTitleMenu FOnBuildIndicatorTitleMenu;
    TGridEhCellMouseEvent FOnIndicatorTitleMouseDown;
    TNotifyEvent FOnApplySorting;
    TNotifyEvent FOnApplyFilter;
    TLocateTextEventEh FOnLocateText;
};
