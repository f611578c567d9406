// The I/O handler's client registration and free notification, the failures of its base
// operations, and the equality of the HTTP and proxy options that pooled connections use.

#include "dataaccess/core/CRVio.h"

#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A handler that implements only Connect, so every other channel operation is the base's.
class TBareIOHandler : public TCRIOHandler {
    QV_CLASS(TBareIOHandler, TCRIOHandler)
    using TCRIOHandler::TCRIOHandler;
    // Opens nothing and hands back the handler itself as the handle, so a test can recognise the
    // result by its address.
    TCRIOHandle Connect(const String&, Integer, THttpOptions*, TProxyOptions*) override { return this; }
};

// A client component that remembers the removals it is told of.
class TClientComponent : public TComponent {
    QV_CLASS(TClientComponent, TComponent)
    using TComponent::TComponent;
    // Holds addresses for comparison only. The components may already be freed, so the entries
    // must not be dereferenced.
    std::vector<TComponent*> Removed;

protected:
    // Records removals only, then passes the call on so that the base class can still drop its own
    // references to the component.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        if (Operation == opRemove) Removed.push_back(AComponent);
        inherited::Notification(AComponent, Operation);
    }
};

// Reads the list through the public index access, so the result also shows the order of
// registration.
std::vector<TObject*> ClientsOf(const TCRIOHandler& h) {
    std::vector<TObject*> out;
    for (Integer i = 0; i < h.ClientCount(); ++i) out.push_back(h.Clients(i));
    return out;
}

TEST(CRIOHandlerTest, ClientsRegisterOnceAndUnregister) {
    TBareIOHandler handler(nullptr);
    // Declared after the handler and so destroyed before it. As b is still registered at the end
    // of the test, its destruction has to take it off the list of a living handler.
    TClientComponent a(nullptr), b(nullptr);
    // A client need not be a component; a plain object can be registered too.
    TObject plain;
    TCRIOHandlerUtils::RegisterClient(&handler, &a);
    TCRIOHandlerUtils::RegisterClient(&handler, &plain);
    TCRIOHandlerUtils::RegisterClient(&handler, &a);
    TCRIOHandlerUtils::RegisterClient(&handler, &b);
    TCRIOHandlerUtils::RegisterClient(&handler, nullptr);
    // The second registration of a and the null client have left no entry, and the others keep the
    // order in which they came.
    EXPECT_EQ(ClientsOf(handler), (std::vector<TObject*>{&a, &plain, &b}));
    TCRIOHandlerUtils::UnRegisterClient(&handler, &plain);
    TCRIOHandlerUtils::UnRegisterClient(&handler, &plain);  // not registered: nothing happens
    TCRIOHandlerUtils::UnRegisterClient(&handler, &a);
    EXPECT_EQ(ClientsOf(handler), (std::vector<TObject*>{&b}));
    TCRIOHandlerUtils::RegisterClient(nullptr, &a);  // no handler: nothing to do
    // Only b is left by now, so 0 is the one valid index.
    EXPECT_THROW((void)handler.Clients(1), EListError);
    EXPECT_THROW((void)handler.Clients(-1), EListError);
}

// Covers both directions of the free notification. Without the first the handler would keep a
// pointer to a freed client, and without the second a client would keep one to a freed handler.
TEST(CRIOHandlerTest, FreedClientLeavesTheListAndFreedHandlerTellsItsClients) {
    auto* handler = new TBareIOHandler(nullptr);
    auto* gone = new TClientComponent(nullptr);
    TClientComponent stays(nullptr);
    TCRIOHandlerUtils::RegisterClient(handler, gone);
    TCRIOHandlerUtils::RegisterClient(handler, &stays);
    gone->Free();
    EXPECT_EQ(ClientsOf(*handler), (std::vector<TObject*>{&stays}));
    handler->Free();
    // The handler is gone here and only its address is compared. Exactly one entry also means that
    // the client was told once.
    EXPECT_EQ(stays.Removed, (std::vector<TComponent*>{handler}));

    // Clients owned by the same owner as the handler hear of it through their owner.
    TComponent owner(nullptr);
    // The owner frees this handler when it goes out of scope, so the test does not free it; the
    // client is freed early to trigger the notification.
    auto* sibling = new TBareIOHandler(&owner);
    auto* client = new TClientComponent(&owner);
    TCRIOHandlerUtils::RegisterClient(sibling, client);
    client->Free();
    EXPECT_EQ(sibling->ClientCount(), 0);
}

TEST(CRIOHandlerTest, BaseOperationsFailUntilOverridden) {
    TBareIOHandler handler(nullptr);
    Byte buffer[4] = {};
    // The lambdas hold the handler and the buffer by reference and run further down, while both
    // are still alive. The qualified call to Disconnect picks the base's body directly, without
    // virtual dispatch.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Disconnect", [&] { handler.TCRIOHandler::Disconnect(&handler); }},
        {"ReadNoWait", [&] { handler.ReadNoWait(&handler, buffer, 0, 4); }},
        {"Read", [&] { handler.Read(&handler, buffer, 0, 4); }},
        {"Write", [&] { handler.Write(&handler, buffer, 0, 4); }},
        {"GetTimeout", [&] { handler.GetTimeout(&handler); }},
        {"SetTimeout", [&] { handler.SetTimeout(&handler, 30); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const EAssertionFailed& e) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix and leaves room for text that follows it.
            EXPECT_EQ(e.Message().rfind(u"Not overriden in an inherited class", 0), 0u);
        }
    }
    // Unlike the channel operations, these members have usable defaults: not secure, an empty type
    // name, and hooks around the connection that do not throw.
    EXPECT_FALSE(handler.IsSecure());
    EXPECT_EQ(handler.HandlerType(), u"");
    EXPECT_NO_THROW(handler.BeforeConnect(&handler));
    EXPECT_NO_THROW(handler.AfterDisconnect(&handler));
    EXPECT_EQ(handler.Connect(u"host", 1521, nullptr, nullptr), &handler);
    EXPECT_TRUE(handler.InheritsFrom(TCRIOHandler::StaticClass()));
}

// Gives each value that the equality test changes a known, non-empty start, so that two filled
// objects are equal until one of them is altered.
void Fill(THttpOptions& o) {
    o.SetUrl(u"http://gate/tunnel.php");
    o.SetUsername(u"user");
    o.SetPassword(u"secret");
    o.ProxyOptions()->SetHostname(u"proxy");
    o.ProxyOptions()->SetPort(3128);
    o.ProxyOptions()->SetUsername(u"puser");
    o.ProxyOptions()->SetPassword(u"ppass");
}

TEST(HttpOptionsTest, EqualityComparesEveryValueExactly) {
    // Each entry changes a single value, so an Equals that skipped that value would fail under its
    // name. "USER" against "user" shows that case counts.
    const std::vector<std::pair<const char*, std::function<void(THttpOptions&)>>> changes = {
        {"url", [](THttpOptions& o) { o.SetUrl(u"http://gate/other.php"); }},
        {"user name case", [](THttpOptions& o) { o.SetUsername(u"USER"); }},
        {"password", [](THttpOptions& o) { o.SetPassword(u"secreT"); }},
        {"proxy host", [](THttpOptions& o) { o.ProxyOptions()->SetHostname(u"proxy2"); }},
        {"proxy port", [](THttpOptions& o) { o.ProxyOptions()->SetPort(8080); }},
        {"proxy user name", [](THttpOptions& o) { o.ProxyOptions()->SetUsername(u"other"); }},
        {"proxy password only", [](THttpOptions& o) { o.ProxyOptions()->SetPassword(u"ppass2"); }},
    };
    THttpOptions base;
    Fill(base);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        THttpOptions other;
        Fill(other);
        // Checked before the change, so that the inequality below can come only from that one
        // value.
        EXPECT_TRUE(base.Equals(&other));
        change(other);
        EXPECT_FALSE(base.Equals(&other));
        // Asked from the other side as well, because the answer must not depend on which object is
        // the argument.
        EXPECT_FALSE(other.Equals(&base));
    }
    EXPECT_FALSE(base.Equals(nullptr));
    EXPECT_FALSE(THttpOptions().Equals(&base));
    THttpOptions empty1, empty2;
    EXPECT_TRUE(empty1.Equals(&empty2));
}

TEST(HttpOptionsTest, AssignAndProxySetterCopyValues) {
    THttpOptions source;
    Fill(source);
    THttpOptions copy;
    // Kept to show that Assign and the setter copy values into the existing proxy object instead
    // of replacing it, so pointers to it stay usable.
    TProxyOptions* ownProxy = copy.ProxyOptions();
    copy.Assign(&source);
    EXPECT_TRUE(copy.Equals(&source));
    EXPECT_EQ(copy.ProxyOptions(), ownProxy) << "the proxy options stay the copy's own";

    TProxyOptions proxy;
    proxy.SetHostname(u"p");
    proxy.SetPort(1);
    copy.SetProxyOptions(&proxy);
    EXPECT_EQ(copy.ProxyOptions(), ownProxy);
    EXPECT_TRUE(copy.ProxyOptions()->Equals(&proxy));
    // The user name "puser" copied earlier is gone, so the setter also takes over empty values and
    // does not merge the two objects.
    EXPECT_EQ(copy.ProxyOptions()->Username(), u"");
    // Null is accepted and leaves the proxy values as they were.
    copy.SetProxyOptions(nullptr);
    EXPECT_TRUE(copy.ProxyOptions()->Equals(&proxy));

    TProxyOptions assigned;
    assigned.Assign(source.ProxyOptions());
    EXPECT_TRUE(assigned.Equals(source.ProxyOptions()));
    // The two option classes cannot be assigned to each other, and the attempt raises an error in
    // either direction.
    EXPECT_THROW(assigned.Assign(&source), EConvertError);
    EXPECT_THROW(source.Assign(&assigned), EConvertError);
}

// Reaches the properties by name through run-time type information and checks that the accessors
// see the same values.
TEST(HttpOptionsTest, PublishedProperties) {
    THttpOptions o;
    SetStrProp(&o, u"Url", u"http://x");
    EXPECT_EQ(o.Url(), u"http://x");
    // The property gives the nested object itself and not a copy, which is why Port can be set
    // through it below.
    EXPECT_EQ(GetObjectProp(&o, u"ProxyOptions"), o.ProxyOptions());
    SetOrdProp(o.ProxyOptions(), u"Port", 80);
    EXPECT_EQ(o.ProxyOptions()->Port(), 80);
    for (const char16_t* name : {u"Username", u"Password"}) {
        EXPECT_TRUE(IsPublishedProp(&o, name));
        EXPECT_TRUE(IsPublishedProp(o.ProxyOptions(), name));
    }
    EXPECT_TRUE(IsPublishedProp(o.ProxyOptions(), u"Hostname"));
}

}  // namespace
