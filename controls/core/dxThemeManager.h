#pragma once
// One open visual-styles handle per kind of themed object, opened on demand and cached, and the
// listeners told when the user switches the visual style or the system colours change. Without
// the visual-styles library every test answers false and nothing is opened.

#include "controls/core/dxUxTheme.h"
#include "platform/rtl/Object.h"
#include "platform/ui/Controls.h"

#include <functional>

enum TdxThemedObjectType {
    totButton, totClock, totComboBox, totEdit, totExplorerBar, totHeader, totListBox, totListView, totMenu, totPage,
    totProgress, totRebar, totScrollBar, totSpin, totStartPanel, totStatus, totTab, totTaskBand, totTaskBar, totToolBar,
    totToolTip, totTrackBar, totTrayNotify, totTreeview, totWindow, totNavigation
};
inline constexpr int dxThemedObjectTypeCount = totNavigation + 1;
using TdxThemedObjectTypes = TSet<TdxThemedObjectType>;

struct TdxThemeData {
    HTHEME Theme = nullptr;
    String ClassNameList;
};

// The default theme class name of a type.
String dxThemedObjectClassName(TdxThemedObjectType AType);
// The cached record of a type (what was opened, with which class list).
const TdxThemeData& dxThemeData(TdxThemedObjectType AType);

// An empty class list stands for "none given".
HTHEME OpenThemedObject(TdxThemedObjectType AType, const String& AClassList = String());
// The platform's result; 0 when nothing was open, 1 without visual styles.
HRESULT CloseThemedObject(TdxThemedObjectType AType);
// The class lists stay, so the next open uses them again.
void CloseAllThemedObjects();
bool AreVisualStylesAvailable(const TdxThemedObjectTypes& ATypes = TdxThemedObjectTypes());
bool AreVisualStylesAvailable(TdxThemedObjectType AType);
bool IsThemedTypeAvailable(TdxThemedObjectType AType);
// Whether the system uses visual styles, as last read from the library.
bool IsThemeActiveFlag();

class TdxThemeChangedNotificator;
using TdxThemeChangedEvent = std::function<void(TObject* Sender)>;

class TdxThemeChangedNotificator : public TObject {
    QV_CLASS(TdxThemeChangedNotificator, TObject)

    // Joins the notificator list when the library is loaded.
    TdxThemeChangedNotificator();
    ~TdxThemeChangedNotificator() override;

    const TdxThemeChangedEvent& OnThemeChanged() const { return onThemeChanged_; }
    void SetOnThemeChanged(TdxThemeChangedEvent Value) { onThemeChanged_ = std::move(Value); }

    virtual void DoThemeChanged();

private:
    TdxThemeChangedEvent onThemeChanged_;
};

// Owns the hidden window that hears theme and system-colour changes; one per process.
class TdxThemeChangedEventReceiver : public TObject {
    QV_CLASS(TdxThemeChangedEventReceiver, TObject)

    TdxThemeChangedEventReceiver();
    ~TdxThemeChangedEventReceiver() override;

    HWND Handle() const { return handle_; }

private:
    void WndProc(TMessage& Message);

    HWND handle_ = nullptr;
};

// The process-wide receiver, nil without the library.
TdxThemeChangedEventReceiver* dxThemeChangedEventReceiver();
// How many notificators are listed.
Integer dxThemeChangedNotificatorCount();

// The unit registers its start-up (the active flag, the receiver and the notificator list, only
// with the library loaded) and shut-down with the units loader.
void dxThemeManagerInitialization();
void dxThemeManagerFinalization();
