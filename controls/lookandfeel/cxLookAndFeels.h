#pragma once
// Process-wide look-and-feel values, and the system-palette notification: one hidden window
// per process hears WM_SYSCOLORCHANGE, recomputes the Office 2003 colours and tells the
// notifiers, the primary ones first.

#include "platform/rtl/Object.h"

#include <functional>

enum TdxSkinImageSet { imsDefault, imsOriginal, imsAlternate };
enum TcxLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };

// Read by the painters to enlarge elements for touch.
extern bool RootTouchMode;
// Nothing in the system turns skins off.
extern bool SkinsEnabled;
// Which image set skin elements draw with.
extern TdxSkinImageSet SkinImageSetMode;

using TcxSystemPaletteChangedEvent = std::function<void()>;

class TcxSystemPaletteChangedNotifier : public TObject {
    QV_CLASS(TcxSystemPaletteChangedNotifier, TObject)
    explicit TcxSystemPaletteChangedNotifier(bool AIsPrimary = false);
    ~TcxSystemPaletteChangedNotifier() override;

    bool IsPrimary() const { return FIsPrimary; }
    const TcxSystemPaletteChangedEvent& OnSystemPaletteChanged() const { return FOnSystemPaletteChanged; }
    void SetOnSystemPaletteChanged(TcxSystemPaletteChangedEvent Value) { FOnSystemPaletteChanged = std::move(Value); }

    // Calls the event when there is one.
    virtual void PaletteChanged();

private:
    bool FIsPrimary;
    TcxSystemPaletteChangedEvent FOnSystemPaletteChanged;
};

// Whether the process-wide listener exists (while a notifier does).
bool SystemPaletteChangedListenerExists();
