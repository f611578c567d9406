// The dispatcher behind TApplicationEvents.

#include "platform/ui/AppEvnts.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TApplicationEvents*>& Listeners() {
    static std::vector<TApplicationEvents*> listeners;
    return listeners;
}

bool cancelled = false;

// Calls each listener (newest first) until one cancels; the list is copied so handlers may
// create or free components.
template <typename F>
void Dispatch(F call) {
    cancelled = false;
    auto listeners = Listeners();
    for (TApplicationEvents* l : listeners) {
        if (std::find(Listeners().begin(), Listeners().end(), l) == Listeners().end()) continue;
        call(l);
        if (cancelled) break;
    }
    cancelled = false;
}

// Put in place at every creation, so a handler someone assigned meanwhile is taken over too.
void InstallDispatcher() {
    if (!Application) return;
    Application->SetOnIdle([](TObject* Sender, bool& Done) {
        Dispatch([&](TApplicationEvents* l) {
            if (l->OnIdle()) l->OnIdle()(Sender, Done);
        });
    });
    Application->SetOnMessage([](MSG& Msg, bool& Handled) {
        Dispatch([&](TApplicationEvents* l) {
            if (l->OnMessage()) l->OnMessage()(Msg, Handled);
        });
    });
    Application->SetOnHint([](TObject* Sender) {
        Dispatch([&](TApplicationEvents* l) {
            if (l->OnHint()) l->OnHint()(Sender);
        });
    });
    Application->SetOnException([](TObject* Sender, const std::exception& E) {
        auto& listeners = Listeners();
        auto it = std::find_if(listeners.begin(), listeners.end(), [](TApplicationEvents* l) { return bool(l->OnException()); });
        if (it == listeners.end()) Application->ShowException(E);
        else (*it)->OnException()(Sender, E);
    });
}

}  // namespace

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
    InstallDispatcher();
    Listeners().insert(Listeners().begin(), this);
}

TApplicationEvents::~TApplicationEvents() { std::erase(Listeners(), this); }

void TApplicationEvents::Activate() {
    std::erase(Listeners(), this);
    Listeners().insert(Listeners().begin(), this);
}

void TApplicationEvents::CancelDispatch() { cancelled = true; }
