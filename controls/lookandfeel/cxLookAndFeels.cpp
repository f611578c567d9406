// Process-wide look-and-feel values and the system-palette listener.

#include "controls/lookandfeel/cxLookAndFeels.h"

#include "controls/lookandfeel/dxOffice11.h"

#include "platform/rtl/Lists.h"
#include "platform/ui/Controls.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <memory>
#include <vector>

bool RootTouchMode = false;
bool SkinsEnabled = true;
TdxSkinImageSet SkinImageSetMode = imsDefault;

namespace {


// One per process while notifiers exist: holds a reference on the Office 2003 colours (so their
// brushes live as long as it does) and a hidden window that hears colour changes.
class TcxSystemPaletteChangedListener {
public:
    TcxSystemPaletteChangedListener() {
        AddOffice11ColorsRef();
        FWindowHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    }
    ~TcxSystemPaletteChangedListener() {
        DeallocateHWnd(FWindowHandle);
        ReleaseOffice11ColorsRef();
    }

    void AddNotifier(TcxSystemPaletteChangedNotifier* ANotifier, bool AIsPrimary) {
        (AIsPrimary ? FPrimaryNotifierList : FNotifierList).push_back(ANotifier);
    }
    void RemoveNotifier(TcxSystemPaletteChangedNotifier* ANotifier, bool AIsPrimary) {
        auto& list = AIsPrimary ? FPrimaryNotifierList : FNotifierList;
        list.erase(std::remove(list.begin(), list.end(), ANotifier), list.end());
    }
    bool Empty() const { return FNotifierList.empty() && FPrimaryNotifierList.empty(); }

private:
    void WndProc(TMessage& Message) {
        // The default processing runs whatever a notifier does.
        struct TDefault {
            HWND window;
            TMessage& message;
            ~TDefault() { message.Result = DefWindowProc(window, message.Msg, message.WParam, message.LParam); }
        } defaultProcessing{FWindowHandle, Message};
        if (Message.Msg != WM_SYSCOLORCHANGE) return;
        RefreshOffice11Colors();
        NotifyFromTheLast(FPrimaryNotifierList);
        NotifyFromTheLast(FNotifierList);
    }
    // A notifier may go while it is told; the ones still listed are told.
    void NotifyFromTheLast(const std::vector<TcxSystemPaletteChangedNotifier*>& AList) {
        const auto snapshot = AList;
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
            if (std::find(AList.begin(), AList.end(), *it) != AList.end()) (*it)->PaletteChanged();
    }

    std::vector<TcxSystemPaletteChangedNotifier*> FNotifierList, FPrimaryNotifierList;
    HWND FWindowHandle = nullptr;
};

std::unique_ptr<TcxSystemPaletteChangedListener> listener;

}  // namespace

TcxSystemPaletteChangedNotifier::TcxSystemPaletteChangedNotifier(bool AIsPrimary) : FIsPrimary(AIsPrimary) {
    if (!listener) listener = std::make_unique<TcxSystemPaletteChangedListener>();
    listener->AddNotifier(this, FIsPrimary);
}

TcxSystemPaletteChangedNotifier::~TcxSystemPaletteChangedNotifier() {
    if (!listener) return;
    listener->RemoveNotifier(this, FIsPrimary);
    if (listener->Empty()) listener.reset();
}

void TcxSystemPaletteChangedNotifier::PaletteChanged() {
    if (FOnSystemPaletteChanged) FOnSystemPaletteChanged();
}

bool SystemPaletteChangedListenerExists() { return listener != nullptr; }
