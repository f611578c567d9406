#pragma once
// Look-and-feel settings: what a control is drawn like (kind, native style, skin name), taken
// from a master look-and-feel for every value the control does not assign itself and, at the
// top of every chain, from the one root look-and-feel, so that one change there reaches every
// control. Also the process-wide values, and the system-palette notification: one hidden window
// per process hears WM_SYSCOLORCHANGE, recomputes the Office 2003 colours and tells the
// notifiers, the primary ones first.

#include "controls/core/cxClasses.h"
#include "controls/core/dxThemeManager.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Graphics.h"
#include "platform/win/Gdi.h"

#include <functional>
#include <memory>
#include <vector>

enum TdxSkinImageSet { imsDefault, imsOriginal, imsAlternate };
enum TcxLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };
// Shared by the painters and the skin elements, whose text colours follow it.
enum TcxButtonState { cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled };
enum TcxLookAndFeelStyle { lfsFlat, lfsStandard, lfsUltraFlat, lfsNative, lfsOffice11, lfsSkin };
enum TcxLookAndFeelValue { lfvKind, lfvNativeStyle, lfvSkinName };
using TcxLookAndFeelValues = TSet<TcxLookAndFeelValue>;
using TdxSkinName = String;

QV_ENUM_NAMES(TcxLookAndFeelKind, u"lfFlat", u"lfStandard", u"lfUltraFlat", u"lfOffice11")
QV_ENUM_NAMES(TcxLookAndFeelValue, u"lfvKind", u"lfvNativeStyle", u"lfvSkinName")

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

// ---- Look-and-feel settings

class TcxCustomLookAndFeelPainter;
class TcxLookAndFeel;

// The four values that make up a state.
struct TcxLookAndFeelData {
    TcxLookAndFeelKind Kind = lfUltraFlat;
    bool NativeStyle = false;
    String SkinName;
    // The process-wide skins flag when the state was computed.
    bool UseSkins = false;
};

using TcxLookAndFeelChangedEvent = std::function<void(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues)>;

// Told by a look-and-feel of its changes and of its end.
class IcxLookAndFeelChangeListener : public virtual IInterface {
    QV_INTERFACE(IcxLookAndFeelChangeListener, "{205538BF-F19E-4285-B11F-B182D9635881}")
public:
    virtual TObject* GetInstance() = 0;
    virtual void MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) = 0;
    virtual void MasterDestroying(TcxLookAndFeel* Sender) = 0;
};

// Answered by a control to say whether a skin may draw it.
class IdxSkinSupport : public virtual IInterface {
    QV_INTERFACE(IdxSkinSupport, "{3A8E5F21-C74B-4D90-B6A2-1E9F0D7C5B38}")
public:
    virtual bool IsSkinnable() = 0;
};

// A control or component that holds the look-and-feel its parts follow.
class IcxLookAndFeelContainer : public virtual IInterface {
    QV_INTERFACE(IcxLookAndFeelContainer, "{6065B58B-C557-4464-A67D-64183FFDB6F2}")
public:
    virtual TcxLookAndFeel* GetLookAndFeel() = 0;
};

class TcxLookAndFeel : public TcxInterfacedPersistent, public IcxLookAndFeelChangeListener {
    QV_CLASS(TcxLookAndFeel, TcxInterfacedPersistent)
    explicit TcxLookAndFeel(TPersistent* AOwner);
    ~TcxLookAndFeel() override;

    void Assign(TPersistent* Source) override;

    TcxLookAndFeelValues AssignedValues() const { return FAssignedValues; }
    void SetAssignedValues(TcxLookAndFeelValues Value);
    TcxLookAndFeelKind Kind() const { return FCurrentState.Kind; }
    void SetKind(TcxLookAndFeelKind Value);
    bool NativeStyle() const { return FCurrentState.NativeStyle; }
    void SetNativeStyle(bool Value);
    String SkinName() const { return FCurrentState.SkinName; }
    void SetSkinName(const String& Value);

    TcxLookAndFeelStyle ActiveStyle() const;
    // Null on the root; else the explicit master, or the root.
    TcxLookAndFeel* MasterLookAndFeel() const;
    // Ignored on the root, for itself, and for a master whose chain leads back here.
    void SetMasterLookAndFeel(TcxLookAndFeel* Value);
    TcxCustomLookAndFeelPainter* Painter() const { return FPainter; }
    TcxCustomLookAndFeelPainter* SkinPainter() const { return FSkinPainter; }
    void SetSkinPainter(TcxCustomLookAndFeelPainter* Value) { FSkinPainter = Value; }
    const TcxLookAndFeelChangedEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TcxLookAndFeelChangedEvent Value) { FOnChanged = std::move(Value); }
    bool IsRootLookAndFeel() const { return FIsRootLookAndFeel; }

    // Assigns NativeStyle and, unless native, the kind that draws like the style.
    void SetStyle(TcxLookAndFeelStyle Value);
    virtual TcxCustomLookAndFeelPainter* GetAvailablePainter(TdxThemedObjectTypes ANeededThemedObjectTypes);
    TcxCustomLookAndFeelPainter* GetAvailablePainter(TdxThemedObjectType ANeededThemedObjectType);
    void BeginUpdate();
    void EndUpdate();
    void Refresh();
    // Every value from the master again; on the root also the process-wide values' defaults.
    void Reset();
    // An object that does not support IcxLookAndFeelChangeListener is ignored; a controller
    // only listens to the root.
    void AddChangeListener(TObject* AListener);
    void RemoveChangeListener(TObject* AListener);
    Integer ChangeListenerCount() const { return FChangeListenerList->Count(); }

    // IcxLookAndFeelChangeListener
    TObject* GetInstance() override { return this; }
    void MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;
    void MasterDestroying(TcxLookAndFeel* Sender) override;

protected:
    void DefineProperties(TFiler* Filer) override;
    virtual TcxCustomLookAndFeelPainter* FindSkinPainter(const String& AName);
    virtual void UpdateCurrentState();
    virtual void UpdatePainter();
    virtual TcxLookAndFeelKind ResolveKind();
    virtual bool ResolveNativeStyle();
    virtual String ResolveSkinName();
    virtual TcxCustomLookAndFeelPainter* ResolveSkinPainter();
    virtual void SystemPaletteChanged();

    void Changed(TcxLookAndFeelValues AChangedValues);

private:
    friend void cxLookAndFeelsInitialization();
    bool ChainLeadsTo(TcxLookAndFeel* AMaster) const;
    void SavePrevState();
    void ApplyStateChanges();
    void NotifyListeners(TcxLookAndFeelValues AChangedValues);
    bool IsSkinNameEmptyAndAssigned() const;

    TcxLookAndFeelValues FAssignedValues;
    TcxLookAndFeelValues FChangedValues;
    std::unique_ptr<TcxObjectList> FChangeListenerList;
    TcxLookAndFeelData FCurrentState;
    TcxLookAndFeelData FData;
    bool FIsDestruction = false;
    bool FIsRootLookAndFeel = false;
    TcxLookAndFeel* FMasterLookAndFeel = nullptr;
    TcxCustomLookAndFeelPainter* FPainter = nullptr;
    TcxCustomLookAndFeelPainter* FSkinPainter = nullptr;
    TcxLookAndFeelData FPrevState;
    std::unique_ptr<TcxSystemPaletteChangedNotifier> FSystemPaletteChangedNotifier;
    Integer FUpdateLockCount = 0;
    TcxLookAndFeelChangedEvent FOnChanged;
};

// Sets the root look-and-feel and the touch mode from a form. While at least one controller
// exists the root follows them; the last one to go returns the application to the defaults.
class TcxLookAndFeelController : public TComponent, public IcxLookAndFeelChangeListener {
    QV_CLASS(TcxLookAndFeelController, TComponent)
    explicit TcxLookAndFeelController(TComponent* AOwner);
    ~TcxLookAndFeelController() override;

    void BeginUpdate();
    void EndUpdate();
    void Reset();

    TcxLookAndFeelKind Kind() const;
    void SetKind(TcxLookAndFeelKind Value);
    bool NativeStyle() const;
    void SetNativeStyle(bool Value);
    String SkinName() const;
    void SetSkinName(const String& Value);
    bool TouchMode() const { return RootTouchMode; }
    void SetTouchMode(bool Value);

    // IcxLookAndFeelChangeListener: nothing happens at run time.
    TObject* GetInstance() override { return this; }
    void MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;
    void MasterDestroying(TcxLookAndFeel* Sender) override;
};

// The top of every master chain; null before start-up and after shut-down.
TcxLookAndFeel* GetRootLookAndFeel();
// Controllers listening to the root.
Integer cxLookAndFeelControllerCount();

// Refreshes every look-and-feel that still draws with APainter, which the painters manager is
// about to free: one that assigns all its values hears nothing from the root's refresh.
void cxLookAndFeelsPainterRemoved(TcxCustomLookAndFeelPainter* APainter);

// Run after the painters' start-up: creates the root, which resolves its painter at once.
void cxLookAndFeelsInitialization();
void cxLookAndFeelsFinalization();
