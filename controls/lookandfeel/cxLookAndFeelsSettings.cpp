// Look-and-feel settings: values resolved through the master chain, the painter they select,
// the controller that sets the root from a form, and the root's life.

#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"

#include "platform/rtl/Filer.h"

#include <algorithm>
#include <vector>

namespace {

// Set by cxLookAndFeelsInitialization and cleared by the root's own destructor, so it does not
// outlive the object.
TcxLookAndFeel* rootLookAndFeel = nullptr;
Integer lookAndFeelControllerCount = 0;

// Every look-and-feel alive, so none keeps a painter that is freed.
std::vector<TcxLookAndFeel*>& LiveLookAndFeels() {
    static std::vector<TcxLookAndFeel*> live;
    return live;
}

// Compares addresses without touching the object, so it may be asked about one that is already
// freed.
bool IsLiveLookAndFeel(TcxLookAndFeel* ALookAndFeel) {
    const auto& live = LiveLookAndFeels();
    return std::find(live.begin(), live.end(), ALookAndFeel) != live.end();
}

bool IsLookAndFeelController(IcxLookAndFeelChangeListener* AListener) {
    return dynamic_cast<TcxLookAndFeelController*>(AListener->GetInstance()) != nullptr;
}

// A value is streamed only when the object assigns it itself.
TPropInfo StoredWhenAssigned(TPropInfo AProp, TcxLookAndFeelValue AValue) {
    // With no default to compare against, the stored function decides, so an assigned value is
    // written even when it equals what the master gives.
    AProp.NoDefault();
    AProp.StoredFunc = [AValue](TObject* AObject) {
        return QvPropTarget<TcxLookAndFeel>(AObject)->AssignedValues().Contains(AValue);
    };
    return AProp;
}

// AssignedValues itself is not streamed: the setters of the other three properties include their
// own flag, so reading the stored values rebuilds the set.
[[maybe_unused]] const bool lookAndFeelPublished = PublishProperties(
    TcxLookAndFeel::StaticClass(),
    {PublishedProperty(u"AssignedValues", &TcxLookAndFeel::AssignedValues, &TcxLookAndFeel::SetAssignedValues)
         .Stored(false),
     StoredWhenAssigned(PublishedProperty(u"Kind", &TcxLookAndFeel::Kind, &TcxLookAndFeel::SetKind), lfvKind),
     StoredWhenAssigned(
         PublishedProperty(u"NativeStyle", &TcxLookAndFeel::NativeStyle, &TcxLookAndFeel::SetNativeStyle),
         lfvNativeStyle),
     StoredWhenAssigned(PublishedProperty(u"SkinName", &TcxLookAndFeel::SkinName, &TcxLookAndFeel::SetSkinName),
                        lfvSkinName)});

// The defaults match what the root resolves to with nothing assigned: lfUltraFlat and not native.
[[maybe_unused]] const bool lookAndFeelControllerPublished = PublishProperties(
    TcxLookAndFeelController::StaticClass(),
    {PublishedProperty(u"Kind", &TcxLookAndFeelController::Kind, &TcxLookAndFeelController::SetKind)
         .Default(lfUltraFlat),
     PublishedProperty(u"NativeStyle", &TcxLookAndFeelController::NativeStyle,
                       &TcxLookAndFeelController::SetNativeStyle)
         .Default(0),
     PublishedProperty(u"SkinName", &TcxLookAndFeelController::SkinName, &TcxLookAndFeelController::SetSkinName),
     PublishedProperty(u"TouchMode", &TcxLookAndFeelController::TouchMode, &TcxLookAndFeelController::SetTouchMode)
         .Default(0)});

}  // namespace

TcxLookAndFeel* GetRootLookAndFeel() { return rootLookAndFeel; }
Integer cxLookAndFeelControllerCount() { return lookAndFeelControllerCount; }

// ---- TcxLookAndFeel

TcxLookAndFeel::TcxLookAndFeel(TPersistent* AOwner)
    : TcxInterfacedPersistent(AOwner), FChangeListenerList(std::make_unique<TcxObjectList>(false)) {
    LiveLookAndFeels().push_back(this);
    FCurrentState = FData;
    FSystemPaletteChangedNotifier = std::make_unique<TcxSystemPaletteChangedNotifier>(false);
    FSystemPaletteChangedNotifier->SetOnSystemPaletteChanged([this] { SystemPaletteChanged(); });
    // The root is built while this pointer is still null, so it does not listen to itself and
    // starts from the defaults in FData. Any later object takes its values from the root here.
    // Overrides in derived classes are not reached by the virtual calls made from this
    // constructor.
    if (rootLookAndFeel) {
        rootLookAndFeel->AddChangeListener(this);
        UpdateCurrentState();
    }
    UpdatePainter();
}

// Leaves the live list first, so cxLookAndFeelsPainterRemoved no longer finds it. Followers are
// then told while this object can still answer them: a look-and-feel that had it as explicit
// master falls back to the root. FIsDestruction keeps the listener list from shrinking under the
// index loop and stops Changed from notifying.
TcxLookAndFeel::~TcxLookAndFeel() {
    auto& live = LiveLookAndFeels();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    FSystemPaletteChangedNotifier.reset();
    FIsDestruction = true;
    for (Integer i = 0; i < FChangeListenerList->Count(); ++i)
        if (auto* listener =
                dynamic_cast<IcxLookAndFeelChangeListener*>(static_cast<TObject*>(FChangeListenerList->Items(i))))
            listener->MasterDestroying(this);
    FIsDestruction = false;
    FChangeListenerList.reset();
    if (TcxLookAndFeel* master = MasterLookAndFeel()) master->RemoveChangeListener(this);
    if (FIsRootLookAndFeel) rootLookAndFeel = nullptr;
}

// Copies the stored values, the assigned flags and the master. When the source is the root its
// master is null, which makes this object follow the root.
void TcxLookAndFeel::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxLookAndFeel*>(Source);
    if (!source) {
        TcxInterfacedPersistent::Assign(Source);
        return;
    }
    SavePrevState();
    FData = source->FData;
    FAssignedValues = source->FAssignedValues;
    SetMasterLookAndFeel(source->MasterLookAndFeel());
    // Still needed after the master switch, because SetMasterLookAndFeel returns early when the
    // master stays the same or is refused, and the copied values would then go unnoticed.
    ApplyStateChanges();
}

void TcxLookAndFeel::DefineProperties(TFiler* Filer) {
    TcxInterfacedPersistent::DefineProperties(Filer);
    // The published value skips an empty text; an assigned empty skin name must survive too.
    Filer->DefineProperty(
        u"SkinName", [this](TReader* AReader) { SetSkinName(AReader->ReadString()); },
        [this](TWriter* AWriter) { AWriter->WriteString(FData.SkinName); }, IsSkinNameEmptyAndAssigned());
}

// Looks at the object's own value, not the resolved one, so an empty name that comes from the
// master is not written.
bool TcxLookAndFeel::IsSkinNameEmptyAndAssigned() const {
    return FAssignedValues.Contains(lfvSkinName) && FData.SkinName.empty();
}

// ---- Values

void TcxLookAndFeel::SetAssignedValues(TcxLookAndFeelValues Value) {
    if (Value == FAssignedValues) return;
    // Dropping a flag leaves the value in FData. After SetKind(lfFlat), clearing the flags returns
    // to the master's kind, and including lfvKind again brings lfFlat back.
    SavePrevState();
    FAssignedValues = Value;
    ApplyStateChanges();
}

// Assigning pins the value even when nothing visible changes. If the master already gives lfFlat,
// SetKind(lfFlat) notifies nobody, but a later change of the master's kind no longer reaches this
// object. The other two setters work the same way.
void TcxLookAndFeel::SetKind(TcxLookAndFeelKind Value) {
    const TcxLookAndFeelKind previous = Kind();
    FAssignedValues.Include(lfvKind);
    FData.Kind = Value;
    if (ResolveKind() != previous) Changed({lfvKind});
}

void TcxLookAndFeel::SetNativeStyle(bool Value) {
    const bool previous = NativeStyle();
    FAssignedValues.Include(lfvNativeStyle);
    FData.NativeStyle = Value;
    if (ResolveNativeStyle() != previous) Changed({lfvNativeStyle});
}

void TcxLookAndFeel::SetSkinName(const String& Value) {
    const String previous = SkinName();
    FAssignedValues.Include(lfvSkinName);
    FData.SkinName = Value;
    if (ResolveSkinName() != previous) Changed({lfvSkinName});
}

// Native wins over a skin, and a skin over the kind. Native style without visual styles available
// falls through to the later tests.
TcxLookAndFeelStyle TcxLookAndFeel::ActiveStyle() const {
    if (NativeStyle() && AreVisualStylesAvailable(TdxThemedObjectTypes())) return lfsNative;
    if (FSkinPainter) return lfsSkin;
    switch (Kind()) {
        case lfFlat: return lfsFlat;
        case lfStandard: return lfsStandard;
        case lfOffice11: return lfsOffice11;
        case lfUltraFlat: break;
    }
    return lfsUltraFlat;
}

void TcxLookAndFeel::SetStyle(TcxLookAndFeelStyle Value) {
    SetNativeStyle(Value == lfsNative);
    if (NativeStyle()) return;
    // Indexed by TcxLookAndFeelStyle, so the order must follow that enum. The lfsNative entry just
    // holds its place; lfsSkin selects lfUltraFlat and assigns no skin name.
    static constexpr TcxLookAndFeelKind kindOfStyle[] = {lfFlat,     lfStandard, lfUltraFlat,
                                                         lfStandard, lfOffice11, lfUltraFlat};
    SetKind(kindOfStyle[Value]);
}

// ---- Master chain

TcxLookAndFeel* TcxLookAndFeel::MasterLookAndFeel() const {
    if (FIsRootLookAndFeel) return nullptr;
    return FMasterLookAndFeel ? FMasterLookAndFeel : rootLookAndFeel;
}

// The walk starts at AMaster itself, so an object is also refused as its own master. It ends at
// the root, whose master is null; a null AMaster gives false.
bool TcxLookAndFeel::ChainLeadsTo(TcxLookAndFeel* AMaster) const {
    for (const TcxLookAndFeel* p = AMaster; p; p = p->MasterLookAndFeel())
        if (p == this) return true;
    return false;
}

void TcxLookAndFeel::SetMasterLookAndFeel(TcxLookAndFeel* Value) {
    // The comparison uses the effective master: passing the root to an object that already follows
    // it by default changes nothing, and FMasterLookAndFeel stays null.
    if (FIsRootLookAndFeel || Value == MasterLookAndFeel()) return;
    // A master that follows this object would make every resolution recurse without end.
    if (ChainLeadsTo(Value)) return;
    SavePrevState();
    // The old master must be left before the field changes, since MasterLookAndFeel answers the
    // new one afterwards. A null field means the root, so this object then listens there.
    if (TcxLookAndFeel* master = MasterLookAndFeel()) master->RemoveChangeListener(this);
    FMasterLookAndFeel = Value;
    if (TcxLookAndFeel* master = MasterLookAndFeel()) master->AddChangeListener(this);
    ApplyStateChanges();
}

void TcxLookAndFeel::MasterChanged(TcxLookAndFeel* /*Sender*/, TcxLookAndFeelValues AChangedValues) {
    // Values assigned here hide the master's change: {lfvKind, lfvSkinName} from the master with
    // lfvKind assigned leaves {lfvSkinName}. If nothing is left, Changed normally stops and
    // followers further down are not told.
    Changed(AChangedValues - FAssignedValues);
}

void TcxLookAndFeel::MasterDestroying(TcxLookAndFeel* /*Sender*/) { SetMasterLookAndFeel(nullptr); }

// ---- Resolution

TcxLookAndFeelKind TcxLookAndFeel::ResolveKind() {
    // Reads the master's already resolved state rather than walking the chain, which is why
    // Changed updates a master's state before telling its listeners. Without a master, as on the
    // root, the fixed default applies.
    if (FAssignedValues.Contains(lfvKind)) return FData.Kind;
    const TcxLookAndFeel* master = MasterLookAndFeel();
    return master ? master->Kind() : lfUltraFlat;
}

bool TcxLookAndFeel::ResolveNativeStyle() {
    if (FAssignedValues.Contains(lfvNativeStyle)) return FData.NativeStyle;
    const TcxLookAndFeel* master = MasterLookAndFeel();
    return master ? master->NativeStyle() : false;
}

String TcxLookAndFeel::ResolveSkinName() {
    if (FAssignedValues.Contains(lfvSkinName)) return FData.SkinName;
    const TcxLookAndFeel* master = MasterLookAndFeel();
    return master ? master->SkinName() : String();
}

TcxCustomLookAndFeelPainter* TcxLookAndFeel::ResolveSkinPainter() {
    // An assigned empty name yields null, so a control can opt out of the skin its master uses.
    // Otherwise the master's own virtual lookup is asked, so an override there also serves its
    // followers.
    if (FAssignedValues.Contains(lfvSkinName)) return FindSkinPainter(FData.SkinName);
    TcxLookAndFeel* master = MasterLookAndFeel();
    return master ? master->FindSkinPainter(master->SkinName()) : nullptr;
}

TcxCustomLookAndFeelPainter* TcxLookAndFeel::FindSkinPainter(const String& AName) {
    if (!SkinsEnabled || AName.empty() || !cxLookAndFeelPaintersManager) return nullptr;
    return cxLookAndFeelPaintersManager->GetPainter(AName);
}

void TcxLookAndFeel::UpdateCurrentState() {
    // The initializers follow the field order of TcxLookAndFeelData. Native style drops the skin
    // painter but keeps the resolved skin name. This must run before UpdatePainter, which reads
    // both the state and FSkinPainter.
    FCurrentState = TcxLookAndFeelData{ResolveKind(), ResolveNativeStyle(), ResolveSkinName(), SkinsEnabled};
    FSkinPainter = FCurrentState.NativeStyle ? nullptr : ResolveSkinPainter();
}

void TcxLookAndFeel::UpdatePainter() { FPainter = GetAvailablePainter(TdxThemedObjectTypes()); }

TcxCustomLookAndFeelPainter* TcxLookAndFeel::GetAvailablePainter(TdxThemedObjectTypes ANeededThemedObjectTypes) {
    // Without a painters manager the painter is null, so callers of Painter() can meet null.
    if (!cxLookAndFeelPaintersManager) return nullptr;
    if (FCurrentState.NativeStyle && AreVisualStylesAvailable(ANeededThemedObjectTypes))
        return cxLookAndFeelPaintersManager->GetPainter(lfsNative);
    if (FSkinPainter) return FSkinPainter;
    return cxLookAndFeelPaintersManager->GetPainter(ActiveStyle());
}

TcxCustomLookAndFeelPainter* TcxLookAndFeel::GetAvailablePainter(TdxThemedObjectType ANeededThemedObjectType) {
    return GetAvailablePainter(TdxThemedObjectTypes{ANeededThemedObjectType});
}

// ---- Changes

void TcxLookAndFeel::SavePrevState() {
    // Keeps the resolved values, taken before an edit, for ApplyStateChanges to compare with.
    // UseSkins is left out because Changed checks that flag against the current state itself.
    FPrevState.Kind = Kind();
    FPrevState.NativeStyle = NativeStyle();
    FPrevState.SkinName = SkinName();
}

void TcxLookAndFeel::ApplyStateChanges() {
    // Reports a value only when its result differs. Clearing lfvKind on an object whose own kind
    // is lfFlat, under a master that is lfFlat too, reports nothing.
    TcxLookAndFeelValues changed;
    if (ResolveKind() != FPrevState.Kind) changed.Include(lfvKind);
    if (ResolveNativeStyle() != FPrevState.NativeStyle) changed.Include(lfvNativeStyle);
    if (ResolveSkinName() != FPrevState.SkinName) changed.Include(lfvSkinName);
    Changed(changed);
}

// The setters, master changes, palette changes and refreshes all end here. The object's own state
// and painter are renewed first, then its listeners are told, since they resolve from that state,
// and the event comes last, when the followers have been told.
void TcxLookAndFeel::Changed(TcxLookAndFeelValues AChangedValues) {
    if (FIsDestruction) return;
    // UseSkins holds the flag as of the last resolution. The root's constructor does not resolve,
    // so there it is still false and the root's first change also reports the skin name while
    // skins are enabled.
    if (FCurrentState.UseSkins != SkinsEnabled) AChangedValues.Include(lfvSkinName);
    if (AChangedValues.Empty()) return;
    // State and painter follow at once, also while updates are locked.
    UpdateCurrentState();
    UpdatePainter();
    // Under a lock the change is only collected; followers keep their old values until the
    // outermost EndUpdate.
    if (FUpdateLockCount > 0) {
        FChangedValues += AChangedValues;
        return;
    }
    NotifyListeners(AChangedValues);
    if (FOnChanged) FOnChanged(this, AChangedValues);
}

void TcxLookAndFeel::NotifyListeners(TcxLookAndFeelValues AChangedValues) {
    // A listener that leaves while it is told must not make the walk skip its successor.
    Integer i = 0;
    while (i < FChangeListenerList->Count()) {
        const Integer count = FChangeListenerList->Count();
        if (auto* listener =
                dynamic_cast<IcxLookAndFeelChangeListener*>(static_cast<TObject*>(FChangeListenerList->Items(i))))
            listener->MasterChanged(this, AChangedValues);
        // With listeners A, B and C, A leaving during its call drops the count from 3 to 2; i
        // stays 0, where B now stands.
        if (FChangeListenerList->Count() == count) ++i;
    }
}

void TcxLookAndFeel::BeginUpdate() { ++FUpdateLockCount; }

// An unmatched call is ignored and an inner one just counts down. The outermost sends one
// notification for everything collected: changing kind and skin name under a lock reports
// {lfvKind, lfvSkinName} once.
void TcxLookAndFeel::EndUpdate() {
    if (FUpdateLockCount == 0) return;
    if (--FUpdateLockCount > 0) return;
    Changed(FChangedValues);
    FChangedValues = TcxLookAndFeelValues();
}

// Naming all three values forces a new resolution and notification even when no value differs.
void TcxLookAndFeel::Refresh() { Changed({lfvKind, lfvNativeStyle, lfvSkinName}); }

void TcxLookAndFeel::Reset() {
    SetAssignedValues(TcxLookAndFeelValues());
    if (!FIsRootLookAndFeel) return;
    SkinImageSetMode = imsDefault;
    SkinsEnabled = true;
    RootTouchMode = false;
}

// No value has changed, but a non-empty set is needed to get past the early return in Changed and
// choose the painter again.
void TcxLookAndFeel::SystemPaletteChanged() { Changed({lfvNativeStyle}); }

// ---- Listeners

void TcxLookAndFeel::AddChangeListener(TObject* AListener) {
    auto* listener = dynamic_cast<IcxLookAndFeelChangeListener*>(AListener);
    if (!listener) return;
    const bool isController = IsLookAndFeelController(listener);
    if (isController && !FIsRootLookAndFeel) return;
    // A listener is listed once, and the controller count goes up only after this test, so a
    // repeated call cannot count a controller twice. Listeners must take themselves out before
    // they are destroyed, as both classes here do.
    if (FChangeListenerList->IndexOf(AListener) >= 0) return;
    if (isController) ++lookAndFeelControllerCount;
    FChangeListenerList->Add(AListener);
}

void TcxLookAndFeel::RemoveChangeListener(TObject* AListener) {
    auto* listener = dynamic_cast<IcxLookAndFeelChangeListener*>(AListener);
    if (!listener) return;
    const Integer index = FChangeListenerList->IndexOf(AListener);
    if (index < 0) return;
    // During destruction the entry stays, because the destructor is walking the list by index.
    if (!FIsDestruction) FChangeListenerList->Delete(index);
    if (!FIsRootLookAndFeel || !IsLookAndFeelController(listener)) return;
    // The last controller gone returns the whole application to the defaults.
    if (--lookAndFeelControllerCount == 0) Reset();
}

// Refresh asks the painters manager again, so the manager must have stopped answering APainter
// before this call, or the same pointer would be picked up once more. Objects already moved on by
// an earlier refresh in the loop fail the painter test and are skipped.
void cxLookAndFeelsPainterRemoved(TcxCustomLookAndFeelPainter* APainter) {
    // A refresh may create or free others: walk a copy and skip the ones gone.
    const std::vector<TcxLookAndFeel*> snapshot = LiveLookAndFeels();
    for (TcxLookAndFeel* lookAndFeel : snapshot)
        if (IsLiveLookAndFeel(lookAndFeel) &&
            (lookAndFeel->Painter() == APainter || lookAndFeel->SkinPainter() == APainter))
            lookAndFeel->Refresh();
}

// ---- TcxLookAndFeelController

TcxLookAndFeelController::TcxLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {
    if (rootLookAndFeel) rootLookAndFeel->AddChangeListener(this);
}

TcxLookAndFeelController::~TcxLookAndFeelController() {
    // Must happen in this destructor: the root recognises a controller by a dynamic cast, which
    // would no longer succeed once only the base part is left.
    if (rootLookAndFeel) rootLookAndFeel->RemoveChangeListener(this);
}

// The lock is the root's, shared by all controllers, so their calls nest with one another.
void TcxLookAndFeelController::BeginUpdate() {
    if (rootLookAndFeel) rootLookAndFeel->BeginUpdate();
}

void TcxLookAndFeelController::EndUpdate() {
    if (rootLookAndFeel) rootLookAndFeel->EndUpdate();
}

// Also returns touch mode, skins and the image set to their defaults, for the whole process.
void TcxLookAndFeelController::Reset() {
    if (rootLookAndFeel) rootLookAndFeel->Reset();
}

TcxLookAndFeelKind TcxLookAndFeelController::Kind() const {
    return rootLookAndFeel ? rootLookAndFeel->Kind() : lfUltraFlat;
}

void TcxLookAndFeelController::SetKind(TcxLookAndFeelKind Value) {
    if (rootLookAndFeel) rootLookAndFeel->SetKind(Value);
}

bool TcxLookAndFeelController::NativeStyle() const { return rootLookAndFeel && rootLookAndFeel->NativeStyle(); }

void TcxLookAndFeelController::SetNativeStyle(bool Value) {
    if (rootLookAndFeel) rootLookAndFeel->SetNativeStyle(Value);
}

String TcxLookAndFeelController::SkinName() const { return rootLookAndFeel ? rootLookAndFeel->SkinName() : String(); }

void TcxLookAndFeelController::SetSkinName(const String& Value) {
    if (rootLookAndFeel) rootLookAndFeel->SetSkinName(Value);
}

void TcxLookAndFeelController::SetTouchMode(bool Value) {
    if (Value == RootTouchMode) return;
    // The flag is a plain global that notifies nobody, so the refresh is what makes followers
    // react. Without a root the flag is still stored.
    RootTouchMode = Value;
    if (rootLookAndFeel) rootLookAndFeel->Refresh();
}

// The designer's modified mark has no meaning in a running program.
void TcxLookAndFeelController::MasterChanged(TcxLookAndFeel* /*Sender*/, TcxLookAndFeelValues /*AChangedValues*/) {}
// Nothing to release: the controller keeps no pointer of its own and looks up rootLookAndFeel on
// each call.
void TcxLookAndFeelController::MasterDestroying(TcxLookAndFeel* /*Sender*/) {}

// ---- Start-up

void cxLookAndFeelsInitialization() {
    if (rootLookAndFeel) return;
    auto* root = new TcxLookAndFeel(nullptr);
    // Marked before it is published, so that MasterLookAndFeel on the root answers null and not
    // the root itself.
    root->FIsRootLookAndFeel = true;
    rootLookAndFeel = root;
}

// The destructor clears the pointer, so a second call deletes null and does nothing.
void cxLookAndFeelsFinalization() { delete rootLookAndFeel; }
