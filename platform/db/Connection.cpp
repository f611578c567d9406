// TCustomConnection: connected state, its events and the clients that hear of it.

#include "platform/db/DB.h"

#include <algorithm>

TCustomConnection::TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}

TCustomConnection::~TCustomConnection() {
    // Clients outliving the connection must not call back into it.
    clients_.clear();
    dataSets_.clear();
}

void TCustomConnection::SetConnected(bool Value) {
    if (ComponentState().Contains(csReading) && Value) {
        streamedConnected_ = true;
        return;
    }
    // Asking for the present state raises no events.
    if (Value == GetConnected()) return;
    if (Value) {
        if (beforeConnect_) beforeConnect_(this);
        // If this throws, neither the clients nor afterConnect_ hear of a connection.
        DoConnect();
        SendConnectEvent(true);
        if (afterConnect_) afterConnect_(this);
    } else {
        if (beforeDisconnect_) beforeDisconnect_(this);
        // Clients are told before DoDisconnect, while the connection is still up.
        SendConnectEvent(false);
        DoDisconnect();
        if (afterDisconnect_) afterDisconnect_(this);
    }
}

void TCustomConnection::Loaded() {
    TComponent::Loaded();
    if (streamedConnected_) {
        // Cleared first, so a connect that throws leaves no request behind.
        streamedConnected_ = false;
        SetConnected(true);
    }
}

TDataSet* TCustomConnection::DataSets(Integer Index) {
    if (Index < 0 || Index >= static_cast<Integer>(dataSets_.size()))
        throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return dataSets_[static_cast<size_t>(Index)];
}

// Does not check for duplicates: a client registered twice is held twice and told twice, and each
// UnRegisterClient call removes one entry. An unknown client is ignored there.
void TCustomConnection::RegisterClient(TObject* Client, TConnectChangeEvent Event) {
    clients_.push_back(Client_{Client, std::move(Event)});
    if (auto* ds = dynamic_cast<TDataSet*>(Client)) dataSets_.push_back(ds);
}

void TCustomConnection::UnRegisterClient(TObject* Client) {
    // The cast works only while Client is still a whole TDataSet; called from a base class
    // destructor it yields null and the dataSets_ entry would stay.
    if (auto* ds = dynamic_cast<TDataSet*>(Client)) {
        auto it = std::find(dataSets_.begin(), dataSets_.end(), ds);
        if (it != dataSets_.end()) dataSets_.erase(it);
    }
    auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client_& c) { return c.object == Client; });
    if (it != clients_.end()) clients_.erase(it);
}

void TCustomConnection::SendConnectEvent(bool Connecting) {
    // A client may unregister itself while it is told: walk over a copy.
    std::vector<Client_> clients = clients_;
    for (const Client_& c : clients) {
        // Compares pointers without touching the object, which an earlier handler may have
        // unregistered and destroyed. Clients added during the walk are not told.
        bool still = std::any_of(clients_.begin(), clients_.end(), [&](const Client_& x) { return x.object == c.object; });
        if (!still) continue;
        if (c.event) c.event(this, Connecting);
        if (auto* ds = dynamic_cast<TDataSet*>(c.object)) ds->DataEvent(deConnectChange, Connecting ? 1 : 0);
    }
}
