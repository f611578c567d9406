/*
 * Keeps one open visual-styles handle per themed object type, opened on request and reused until
 * the system theme changes. A hidden window receives the change messages: it closes the handles,
 * reads anew whether a theme is active and then tells the registered notificators. One static
 * state holds the handles, the active flag, the window and the listener list. Window and list are
 * created and freed by the two procedures handed to the units loader, and a notificator created
 * while there is no list is not registered.
 */
#include "controls/core/dxThemeManager.h"

#include "controls/core/dxCore.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// Indexed by the enum value, so the order must match TdxThemedObjectType.
const Char* const ThemedObjectClassNames[dxThemedObjectTypeCount] = {
    u"Button", u"Clock", u"ComboBox", u"Edit", u"ExplorerBar", u"Header", u"ListBox", u"ListView", u"Menu",
    u"Page", u"Progress", u"Rebar", u"ScrollBar", u"Spin", u"StartPanel", u"Status", u"Tab", u"TaskBand",
    u"TaskBar", u"ToolBar", u"ToolTip", u"TrackBar", u"TrayNotify", u"TreeView", u"Window", u"Navigation",
};

struct TThemeManager {
    std::array<TdxThemeData, dxThemedObjectTypeCount> themes;
    bool active = false;
    std::unique_ptr<TdxThemeChangedEventReceiver> receiver;
    std::unique_ptr<std::vector<TdxThemeChangedNotificator*>> notificators;
};

TThemeManager& Manager() {
    static TThemeManager manager;
    return manager;
}

TdxThemeData& Data(TdxThemedObjectType AType) { return Manager().themes[static_cast<std::size_t>(AType)]; }

// The visual-styles handle of a type with no class list given: the stored one, else the default.
HTHEME OpenWithStoredList(TdxThemedObjectType AType) { return OpenThemedObject(AType); }

}  // namespace

String dxThemedObjectClassName(TdxThemedObjectType AType) { return ThemedObjectClassNames[AType]; }

const TdxThemeData& dxThemeData(TdxThemedObjectType AType) { return Data(AType); }

bool IsThemeActiveFlag() { return Manager().active; }

HTHEME OpenThemedObject(TdxThemedObjectType AType, const String& AClassList) {
    // Asked without a type: with AType the check would go through OpenWithStoredList and come back
    // here.
    if (!AreVisualStylesAvailable()) return nullptr;
    TdxThemeData& data = Data(AType);
    if (data.Theme) {
        // Case does not count: asking for "button" while "Button" is open gives the stored handle.
        // A different list closes it and opens a new one.
        if (AClassList.empty() || AnsiUpperCase(AClassList) == AnsiUpperCase(data.ClassNameList)) return data.Theme;
        CloseThemedObject(AType);
    }
    String classList = AClassList;
    // The stored name survives CloseAllThemedObjects, so after a theme change an empty argument
    // reopens the class list used before. CloseThemedObject and a failed opening clear it, and the
    // type's default name is used next.
    if (classList.empty()) classList = data.ClassNameList.empty() ? dxThemedObjectClassName(AType) : data.ClassNameList;
    data.Theme = OpenThemeData(nullptr, classList.c_str());
    if (data.Theme)
        data.ClassNameList = classList;
    else
        data.ClassNameList.clear();
    return data.Theme;
}

HRESULT CloseThemedObject(TdxThemedObjectType AType) {
    if (!AreVisualStylesAvailable()) return 1;
    TdxThemeData& data = Data(AType);
    if (!data.Theme) return 0;
    HRESULT result = CloseThemeData(data.Theme);
    data.Theme = nullptr;
    data.ClassNameList.clear();
    return result;
}

// Goes by the handles and not by the active flag, because at shut-down the receiver's destructor
// has already cleared the flag and CloseThemedObject would return early. The class names stay for
// reopening.
void CloseAllThemedObjects() {
    for (TdxThemeData& data : Manager().themes) {
        if (!data.Theme) continue;
        CloseThemeData(data.Theme);
        data.Theme = nullptr;
    }
}

// More than a query: it opens the handle of each type in the set that has none yet, and answers
// false at the first that fails.
bool AreVisualStylesAvailable(const TdxThemedObjectTypes& ATypes) {
    if (!Manager().active || !IsVisualStylesLibraryLoaded()) return false;
    for (int i = 0; i < dxThemedObjectTypeCount; ++i) {
        auto type = static_cast<TdxThemedObjectType>(i);
        if (ATypes.Contains(type) && !OpenWithStoredList(type)) return false;
    }
    return true;
}

bool AreVisualStylesAvailable(TdxThemedObjectType AType) { return AreVisualStylesAvailable(TdxThemedObjectTypes{AType}); }

bool IsThemedTypeAvailable(TdxThemedObjectType AType) { return AreVisualStylesAvailable(AType); }

// ---- TdxThemeChangedNotificator

TdxThemeChangedNotificator::TdxThemeChangedNotificator() {
    if (IsVisualStylesLibraryLoaded() && Manager().notificators) Manager().notificators->push_back(this);
}

TdxThemeChangedNotificator::~TdxThemeChangedNotificator() {
    // The list may be freed before the last notificator; then there is nothing to erase.
    if (auto& list = Manager().notificators) std::erase(*list, this);
}

void TdxThemeChangedNotificator::DoThemeChanged() {
    if (onThemeChanged_) onThemeChanged_(this);
}

Integer dxThemeChangedNotificatorCount() {
    auto& list = Manager().notificators;
    return list ? static_cast<Integer>(list->size()) : 0;
}

// ---- TdxThemeChangedEventReceiver

TdxThemeChangedEventReceiver::TdxThemeChangedEventReceiver() {
    handle_ = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
}

TdxThemeChangedEventReceiver::~TdxThemeChangedEventReceiver() {
    Manager().active = false;
    if (handle_) DeallocateHWnd(handle_);
}

void TdxThemeChangedEventReceiver::WndProc(TMessage& Message) {
    if (Message.Msg != WM_THEMECHANGED && Message.Msg != WM_SYSCOLORCHANGE) {
        Message.Result = DefWindowProc(handle_, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    try {
        // The order matters: the old handles go first, the flag is refreshed next, and the
        // listeners come last, so that a handle they open belongs to the new theme.
        CloseAllThemedObjects();
        DefWindowProc(handle_, Message.Msg, Message.WParam, Message.LParam);
        Manager().active = IsThemeActive();
        if (auto& list = Manager().notificators) {
            // A listener may free itself or others while it is told; walk a copy and skip the gone.
            std::vector<TdxThemeChangedNotificator*> snapshot = *list;
            for (TdxThemeChangedNotificator* notificator : snapshot)
                if (std::find(list->begin(), list->end(), notificator) != list->end()) notificator->DoThemeChanged();
        }
        Message.Result = 0;
    } catch (...) {
        if (Application) Application->HandleException(this);
    }
}

TdxThemeChangedEventReceiver* dxThemeChangedEventReceiver() { return Manager().receiver.get(); }

namespace {

void ThemeManagerStartUp() {
    if (!IsVisualStylesLibraryLoaded()) return;
    TThemeManager& manager = Manager();
    manager.active = IsThemeActive();
    manager.receiver = std::make_unique<TdxThemeChangedEventReceiver>();
    manager.notificators = std::make_unique<std::vector<TdxThemeChangedNotificator*>>();
}

void ThemeManagerShutDown() {
    if (!IsVisualStylesLibraryLoaded()) return;
    TThemeManager& manager = Manager();
    // The window goes first, so no theme message arrives during the rest. Its destructor also
    // clears the active flag, which keeps OpenThemedObject from opening new handles.
    manager.receiver.reset();
    CloseAllThemedObjects();
    manager.notificators.reset();
}

}  // namespace

void dxThemeManagerInitialization() { GetUnitsLoader()->AddUnit(&ThemeManagerStartUp, &ThemeManagerShutDown); }

void dxThemeManagerFinalization() {
    GetUnitsLoader()->RemoveUnit(&ThemeManagerShutDown);
    // CloseAllThemedObjects leaves the names in place, so they are cleared here.
    for (TdxThemeData& data : Manager().themes) data.ClassNameList.clear();
}
