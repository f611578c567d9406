#pragma once
// Process-wide look-and-feel values, and the system-palette notification: one hidden window
// per process hears WM_SYSCOLORCHANGE, recomputes the Office 2003 colours and tells the
// notifiers, the primary ones first.

#include "platform/rtl/Object.h"
#include "platform/ui/Graphics.h"
#include "platform/win/Gdi.h"

#include <functional>
#include <memory>
#include <vector>

enum TdxSkinImageSet { imsDefault, imsOriginal, imsAlternate };
enum TcxLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };
// Shared by the painters and the skin elements, whose text colours follow it.
enum TcxButtonState { cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled };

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

// ---- Solid brushes shared by colour

// System colours answer the system's own brushes; other colours are kept in a bounded cache,
// sorted by colour, whose least-asked entry makes room for a new one. A returned brush is used
// at once and never deleted by the caller; the cache forgets every brush on a palette change.
class TcxSolidBrushCache : public TObject {
    QV_CLASS(TcxSolidBrushCache, TObject)
    explicit TcxSolidBrushCache(Integer AMaxDepth = 128);
    ~TcxSolidBrushCache() override;

    void Clear();
    HBRUSH GetBrush(TColor ABrushColor);
    Integer Depth() const { return FDepth; }
    Integer MaxDepth() const { return FMaxDepth; }

protected:
    virtual void SystemPaletteChanged();

private:
    Integer FindPosition(TColor AColor, bool& AFound) const;
    HBRUSH AddEntry(Integer APosition, TColor AColor);
    void EvictRarest(Integer& APosition);

    Integer FMaxDepth;
    Integer FDepth = 0;
    std::vector<TColor> FBrushColors;
    std::vector<HBRUSH> FBrushes;
    std::vector<Cardinal> FCounts;
    std::unique_ptr<TcxSystemPaletteChangedNotifier> FSystemPaletteChangedNotifier;
};

// The process-wide cache's brush of that colour; null before start-up.
HBRUSH GetCachedSolidBrush(TColor ABrushColor);
TcxSolidBrushCache* cxSolidBrushCache();
void cxSolidBrushCacheInitialization();
void cxSolidBrushCacheFinalization();
