#pragma once
// The option and root classes of the shell list and tree views.

#include "controls/shell/cxShellCommon.h"

class TcxShellListViewOptions : public TcxShellOptions {
    QV_CLASS(TcxShellListViewOptions, TcxShellOptions)

    using TcxShellOptions::TcxShellOptions;
    void Assign(TPersistent* Source) override;

    // Double click or Enter on a file opens it.
    bool AutoExecute() const { return FAutoExecute; }
    void SetAutoExecute(bool Value) { FAutoExecute = Value; }
    // Double click or Enter on a folder opens it; Backspace goes to the parent.
    bool AutoNavigate() const { return FAutoNavigate; }
    void SetAutoNavigate(bool Value) { FAutoNavigate = Value; }

private:
    bool FAutoExecute = true;
    bool FAutoNavigate = true;
};

class TcxShellListRoot : public TcxCustomShellRoot {
    QV_CLASS(TcxShellListRoot, TcxCustomShellRoot)
    using TcxCustomShellRoot::TcxCustomShellRoot;
};

class TcxShellTreeRoot : public TcxCustomShellRoot {
    QV_CLASS(TcxShellTreeRoot, TcxCustomShellRoot)
    using TcxCustomShellRoot::TcxCustomShellRoot;
};

// ---- Change notification and linked views

// One view's registration: the handle (0 when none stands) and its own copy of the folder's
// list, kept after a failed registration so the same folder is not tried again.
struct TcxShellChangeNotifierData {
    ULONG Handle = 0;
    PItemIDList PIDL = nullptr;
};

inline constexpr int ShellChangeNotifySources = SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery;
inline constexpr LONG ShellChangeNotifyEvents = SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE | SHCNE_MKDIR | SHCNE_RMDIR |
                                                SHCNE_ATTRIBUTES | SHCNE_UPDATEDIR | SHCNE_UPDATEITEM |
                                                SHCNE_UPDATEIMAGE | SHCNE_RENAMEFOLDER;

// Registers the window for changes in the folder (and below it when recursive); asking again
// for the folder already registered leaves the registration as it stands.
void RegisterShellChangeNotify(LPCITEMIDLIST APidl, HWND AWindow, UINT AMessage, TcxShellChangeNotifierData& AData,
                               bool ARecursive);
void UnregisterShellChangeNotify(TcxShellChangeNotifierData& AData);
// Reads the change a WM_CXSHELL_CHANGENOTIFY message carries: copies of its two lists (freed
// by the caller with PidlFree). False when the message holds no pending change.
bool ReadShellChangeNotification(const TMessage& AMessage, LONG& AEvent, PItemIDList& APidl1, PItemIDList& APidl2);

class TcxShellDependedControls;

// What a linkable view offers its partners: its root, and the views that follow it.
class IcxShellRoot : public virtual IInterface {
    QV_INTERFACE(IcxShellRoot, "{C819D99E-4368-400C-B4C4-0021E6B5C260}")
public:
    virtual TcxCustomShellRoot* GetRoot() = 0;
};

class IcxShellDependedControls : public virtual IInterface {
    QV_INTERFACE(IcxShellDependedControls, "{93CE18BE-90F7-4CD1-B6DF-B578E2776DCA}")
public:
    virtual TcxShellDependedControls* GetDependedControls() = 0;
};

// The views that follow a view, borrowed, in the order they were added.
class TcxShellDependedControls : public TList {
    QV_CLASS(TcxShellDependedControls, TList)

    void Add(TWinControl* AControl) { TList::Add(AControl); }
    // Removes the first occurrence; a control not in the list is no error.
    void Remove(TWinControl* AControl) { TList::Remove(AControl); }
    TWinControl* Controls(Integer AIndex) const { return static_cast<TWinControl*>(Items(AIndex)); }
    // Every dependent with a parent shows the folder (its window made when it has none).
    void Navigate(LPCITEMIDLIST AItem);
    // Every dependent with a window takes the root's settings.
    void SynchronizeRoot(TcxCustomShellRoot* ARoot);
};

// Links a view to a new partner (nil unlinks): the two drop each other from their dependents
// and free notifications, then the new pair add each other and the view's dependents take its
// root. Nothing happens when the partner is the current one.
void ChangeLinkedShellView(TWinControl* AView, TWinControl*& APartner, TWinControl* ANewPartner);
