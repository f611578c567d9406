// The process-wide registry of painters and the listeners told of its changes.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "platform/rtl/Strings.h"

// Null until a manager is assigned, so code that may run early or late, such as NativeFlatPainter,
// tests it before use.
TcxLookAndFeelPaintersManager* cxLookAndFeelPaintersManager = nullptr;

// The true passed to the painter list makes it own its items, so a painter still registered when
// the list goes is freed with it.
TcxLookAndFeelPaintersManager::TcxLookAndFeelPaintersManager()
    : FListeners(std::make_unique<TInterfaceList>()), FPainters(std::make_unique<TcxObjectList>(true)) {}

TcxLookAndFeelPaintersManager::~TcxLookAndFeelPaintersManager() {
    // The listeners go first and the painters after them; no removal notice is sent for painters
    // freed here.
    FListeners.reset();
    FPainters.reset();
}

// A listener already in the list is not added again, so each one hears of a change once however
// often it asks.
void TcxLookAndFeelPaintersManager::AddListener(IcxLookAndFeelPainterListener* AListener) {
    if (FListeners->IndexOf(AListener) < 0) FListeners->Add(AListener);
}

void TcxLookAndFeelPaintersManager::RemoveListener(IcxLookAndFeelPainterListener* AListener) {
    FListeners->Remove(AListener);
}

TcxCustomLookAndFeelPainter* TcxLookAndFeelPaintersManager::Items(Integer AIndex) const {
    return static_cast<TcxCustomLookAndFeelPainter*>(FPainters->Items(AIndex));
}

// Scans in name order and stops at the first match. Register checks names but not styles, so where
// two painters share a style the one sorted first wins. A failed search sets APainter to null.
bool TcxLookAndFeelPaintersManager::GetPainter(TcxLookAndFeelStyle AStyle,
                                               TcxCustomLookAndFeelPainter*& APainter) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->LookAndFeelStyle() == AStyle) {
            APainter = Items(i);
            return true;
        }
    APainter = nullptr;
    return false;
}

// SameText ignores case, so "native" finds the painter named "Native".
bool TcxLookAndFeelPaintersManager::GetPainter(const String& AName, TcxCustomLookAndFeelPainter*& APainter) const {
    for (Integer i = 0; i < Count(); ++i)
        if (SameText(Items(i)->LookAndFeelName(), AName)) {
            APainter = Items(i);
            return true;
        }
    APainter = nullptr;
    return false;
}

TcxCustomLookAndFeelPainter* TcxLookAndFeelPaintersManager::GetPainter(TcxLookAndFeelStyle AStyle) const {
    TcxCustomLookAndFeelPainter* painter = nullptr;
    // The result can be dropped because a failed search leaves painter null.
    GetPainter(AStyle, painter);
    return painter;
}

TcxCustomLookAndFeelPainter* TcxLookAndFeelPaintersManager::GetPainter(const String& AName) const {
    TcxCustomLookAndFeelPainter* painter = nullptr;
    GetPainter(AName, painter);
    return painter;
}

// Takes ownership on entry. When the name is already taken the new painter is destroyed and false
// returned, so the caller must not use its pointer after a false.
bool TcxLookAndFeelPaintersManager::Register(TcxCustomLookAndFeelPainter* APainter) {
    std::unique_ptr<TcxCustomLookAndFeelPainter> owned(APainter);
    if (GetPainter(APainter->LookAndFeelName())) return false;
    FPainters->Add(owned.release());
    // Sorting after each addition keeps the list in name order rather than order of registration,
    // so an index held from before may now point at another painter. The comparison is
    // case-sensitive, unlike the lookup by name.
    FPainters->Sort([](Pointer AItem1, Pointer AItem2) {
        return AnsiCompareStr(static_cast<TcxCustomLookAndFeelPainter*>(AItem1)->LookAndFeelName(),
                              static_cast<TcxCustomLookAndFeelPainter*>(AItem2)->LookAndFeelName());
    });
    // Sent once the painter is in the list, so a listener that looks it up by name finds it.
    NotifyPainterChanged(APainter, true);
    return true;
}

bool TcxLookAndFeelPaintersManager::Unregister(const String& AName) {
    TcxCustomLookAndFeelPainter* painter = GetPainter(AName);
    if (!painter) return false;
    // Freed however the listeners fare.
    std::unique_ptr<TcxCustomLookAndFeelPainter> owned(painter);
    // Extract takes the painter out of the owning list without freeing it. It must come before the
    // notice: code that then looks for a painter can no longer pick this one, while the object
    // itself stays alive until the method returns.
    FPainters->Extract(painter);
    NotifyPainterChanged(painter, false);
    return true;
}

// Runs in a fixed order: the root look-and-feel refreshes, a removed painter is reported to
// cxLookAndFeelsPainterRemoved, and the registered listeners are called last.
void TcxLookAndFeelPaintersManager::NotifyPainterChanged(TcxCustomLookAndFeelPainter* APainter, bool AAdded) {
    // Every look-and-feel re-resolves its painter through the root's listeners.
    if (TcxLookAndFeel* root = GetRootLookAndFeel()) root->Refresh();
    if (!AAdded) cxLookAndFeelsPainterRemoved(APainter);
    // Counting down lets a listener remove itself inside its own callback: with three listeners,
    // if the one at 2 leaves, 1 and 0 keep their places and are still called.
    for (Integer i = FListeners->Count() - 1; i >= 0; --i) {
        // The list holds general interfaces, so an entry that does not offer the listener
        // interface is skipped.
        auto* listener = dynamic_cast<IcxLookAndFeelPainterListener*>(FListeners->Items(i));
        if (!listener) continue;
        if (AAdded)
            listener->PainterAdded(APainter);
        else
            listener->PainterRemoved(APainter);
    }
}
