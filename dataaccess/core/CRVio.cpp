// The abstract I/O handler and the HTTP-tunnelling and proxy options.

#include "dataaccess/core/CRVio.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/TypeInfo.h"

#include <algorithm>

namespace {

// Shared by the assertion and the throw behind it, so both carry the same text.
const String NotOverridden = u"Not overriden in an inherited class";

// Marked noreturn so that the base operations with an Integer result can consist of this call
// alone, with no return value to invent. The throw keeps that promise on every path through the
// function.
[[noreturn]] void NotOverriddenFailure() {
    Assert(false, NotOverridden);
    throw EAssertionFailed(NotOverridden);  // not reached: Assert(false) raises
}

// The bool exists only so that its initialiser runs PublishProperties during static
// initialisation. Default(0) agrees with the initial value of FPort in the class, so the two have
// to change together.
[[maybe_unused]] const bool proxyPublished = PublishProperties(TProxyOptions::StaticClass(), {
    PublishedProperty(u"Hostname", &TProxyOptions::Hostname, &TProxyOptions::SetHostname),
    PublishedProperty(u"Port", &TProxyOptions::Port, &TProxyOptions::SetPort).Default(0),
    PublishedProperty(u"Username", &TProxyOptions::Username, &TProxyOptions::SetUsername),
    PublishedProperty(u"Password", &TProxyOptions::Password, &TProxyOptions::SetPassword),
});

// ProxyOptions is published with SetProxyOptions, which copies values, so writing the property
// never replaces the nested object that the options own.
[[maybe_unused]] const bool httpPublished = PublishProperties(THttpOptions::StaticClass(), {
    PublishedProperty(u"Url", &THttpOptions::Url, &THttpOptions::SetUrl),
    PublishedProperty(u"Username", &THttpOptions::Username, &THttpOptions::SetUsername),
    PublishedProperty(u"Password", &THttpOptions::Password, &THttpOptions::SetPassword),
    PublishedProperty(u"ProxyOptions", &THttpOptions::ProxyOptions, &THttpOptions::SetProxyOptions),
});

}  // namespace

// --- TCRIOHandler ----------------------------------------------------------------------------

TCRIOHandler::TCRIOHandler(TComponent* AOwner) : TComponent(AOwner) {}

TCRIOHandler::~TCRIOHandler() = default;

void TCRIOHandler::BeforeConnect(TObject*) {}

void TCRIOHandler::AfterDisconnect(TObject*) {}

bool TCRIOHandler::IsSecure() { return false; }

String TCRIOHandler::HandlerType() { return String(); }

void TCRIOHandler::Disconnect(TCRIOHandle) { NotOverriddenFailure(); }

Integer TCRIOHandler::ReadNoWait(TCRIOHandle, Byte*, Integer, Integer) { NotOverriddenFailure(); }

Integer TCRIOHandler::Read(TCRIOHandle, Byte*, Integer, Integer) { NotOverriddenFailure(); }

Integer TCRIOHandler::Write(TCRIOHandle, const Byte*, Integer, Integer) { NotOverriddenFailure(); }

Integer TCRIOHandler::GetTimeout(TCRIOHandle) { NotOverriddenFailure(); }

void TCRIOHandler::SetTimeout(TCRIOHandle, Integer) { NotOverriddenFailure(); }

// Valid indexes run from 0 to ClientCount() - 1. With two clients, -1 and 2 both raise, and the
// cast to an unsigned index is reached only by a value that has passed the check.
TObject* TCRIOHandler::Clients(Integer Index) const {
    if (Index < 0 || Index >= ClientCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FClients[static_cast<std::size_t>(Index)];
}

// Null and an already held client are ignored without an error. Registrations are therefore not
// counted: after two calls for one client, a single UnRegisterClient removes it.
void TCRIOHandler::RegisterClient(TObject* Client) {
    if (!Client || std::find(FClients.begin(), FClients.end(), Client) != FClients.end()) return;
    FClients.push_back(Client);
    // Only a component can announce its own end, which arrives in Notification as opRemove. A
    // client of another kind gets no such link and must unregister before it is freed.
    if (auto* component = dynamic_cast<TComponent*>(Client)) FreeNotification(component);
}

// The free-notification link stays: it is mutual, and the client may rely on it to hear of
// this handler's end. Its only effect here is a notice that RemoveClient ignores.
void TCRIOHandler::UnRegisterClient(TObject* Client) { RemoveClient(Client); }

// Serves both the explicit unregistering and the free notice, so a client that is not in the list
// has to be accepted quietly. Erasing keeps the others in registration order.
void TCRIOHandler::RemoveClient(TObject* Client) {
    const auto at = std::find(FClients.begin(), FClients.end(), Client);
    if (at != FClients.end()) FClients.erase(at);
}

// The component may be on its way to destruction here, so its pointer is only compared with the
// list and never followed.
void TCRIOHandler::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove) RemoveClient(AComponent);
    inherited::Notification(AComponent, Operation);
}

// --- TCRIOHandlerUtils -----------------------------------------------------------------------

void TCRIOHandlerUtils::RegisterClient(TCRIOHandler* Obj, TObject* Client) {
    // A null handler is accepted, so a connection without one can call this unconditionally.
    if (Obj) Obj->RegisterClient(Client);
}

void TCRIOHandlerUtils::UnRegisterClient(TCRIOHandler* Obj, TObject* Client) {
    if (Obj) Obj->UnRegisterClient(Client);
}

// --- TProxyOptions ---------------------------------------------------------------------------

void TProxyOptions::Assign(TPersistent* Source) {
    // A null Source or one of another type fails the cast and goes to the inherited Assign.
    if (auto* src = dynamic_cast<TProxyOptions*>(Source)) {
        FHostname = src->FHostname;
        FPort = src->FPort;
        FUsername = src->FUsername;
        FPassword = src->FPassword;
        return;
    }
    inherited::Assign(Source);
}

// The null test comes first because the comparisons after it read through the pointer.
bool TProxyOptions::Equals(const TProxyOptions* ProxyOptions) const {
    return ProxyOptions && FHostname == ProxyOptions->FHostname && FPort == ProxyOptions->FPort &&
           FUsername == ProxyOptions->FUsername && FPassword == ProxyOptions->FPassword;
}

// --- THttpOptions ----------------------------------------------------------------------------

THttpOptions::THttpOptions() : FProxyOptions(new TProxyOptions()) {}

THttpOptions::~THttpOptions() { delete FProxyOptions; }

// The passed object is neither kept nor freed; it stays with the caller. Passing the object
// already held changes nothing.
void THttpOptions::SetProxyOptions(TProxyOptions* Value) {
    if (Value && Value != FProxyOptions) FProxyOptions->Assign(Value);
}

void THttpOptions::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<THttpOptions*>(Source)) {
        FUrl = src->FUrl;
        FUsername = src->FUsername;
        FPassword = src->FPassword;
        // Copies into the proxy object already owned here. Taking over the pointer instead would
        // leave two options objects deleting the same one.
        FProxyOptions->Assign(src->FProxyOptions);
        return;
    }
    inherited::Assign(Source);
}

// FProxyOptions is created in the constructor and never replaced, so it can be used without a null
// test on either side.
bool THttpOptions::Equals(const THttpOptions* HttpOptions) const {
    return HttpOptions && FUrl == HttpOptions->FUrl && FUsername == HttpOptions->FUsername &&
           FPassword == HttpOptions->FPassword && FProxyOptions->Equals(HttpOptions->FProxyOptions);
}
