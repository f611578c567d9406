#pragma once
// The transport a connection may route its traffic through (TCRIOHandler, an abstract
// component that descendants fill with a real channel), and the HTTP-tunnelling and proxy
// settings that travel with a connection and decide, through their equality, whether a
// pooled connection may be reused.

#include "platform/rtl/Component.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <vector>

// What a descendant's Connect answers and its other operations take back: its own record of
// one open channel.
using TCRIOHandle = Pointer;

class TProxyOptions;
class THttpOptions;

class TCRIOHandler : public TComponent {
    QV_CLASS(TCRIOHandler, TComponent)
    friend class TCRIOHandlerUtils;

    explicit TCRIOHandler(TComponent* AOwner);
    ~TCRIOHandler() override;

    // Hooks around a client's use of the handler; nothing to do in the base.
    virtual void BeforeConnect(TObject* Client);
    virtual void AfterDisconnect(TObject* Client);
    // Whether the channel encrypts what it carries; false in the base.
    virtual bool IsSecure();
    // A short text naming the kind of transport; empty in the base.
    virtual String HandlerType();

    // Opens a channel to Server:Port, through the HTTP tunnel and proxy when given.
    virtual TCRIOHandle Connect(const String& Server, Integer Port, THttpOptions* HttpOptions,
                                TProxyOptions* ProxyOptions) = 0;
    // The channel operations. The base fails each with the assertion "Not overriden in an
    // inherited class": a descendant that forgets one must not appear to work.
    virtual void Disconnect(TCRIOHandle Handle);
    // Reads what has arrived, without waiting; answers the bytes read.
    virtual Integer ReadNoWait(TCRIOHandle Handle, Byte* Buffer, Integer Offset, Integer Count);
    // Reads up to Count bytes into Buffer + Offset; answers the bytes read.
    virtual Integer Read(TCRIOHandle Handle, Byte* Buffer, Integer Offset, Integer Count);
    // Writes Count bytes from Buffer + Offset; answers the bytes written.
    virtual Integer Write(TCRIOHandle Handle, const Byte* Buffer, Integer Offset, Integer Count);
    // Seconds a read may wait.
    virtual Integer GetTimeout(TCRIOHandle Handle);
    virtual void SetTimeout(TCRIOHandle Handle, Integer Value);

    // The registered clients, in registration order.
    Integer ClientCount() const { return static_cast<Integer>(FClients.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    TObject* Clients(Integer Index) const;

protected:
    // Reached through TCRIOHandlerUtils. A client is held once; a component client is
    // forgotten when it is freed, so the list never names a freed object.
    virtual void RegisterClient(TObject* Client);
    virtual void UnRegisterClient(TObject* Client);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void RemoveClient(TObject* Client);

    std::vector<TObject*> FClients;
};

// Class-level access to a handler's client registration, for the connections that use it.
class TCRIOHandlerUtils {
public:
    static void RegisterClient(TCRIOHandler* Obj, TObject* Client);
    static void UnRegisterClient(TCRIOHandler* Obj, TObject* Client);
};

class TProxyOptions : public TPersistent {
    QV_CLASS(TProxyOptions, TPersistent)

    TProxyOptions() = default;

    const String& Hostname() const { return FHostname; }
    void SetHostname(const String& Value) { FHostname = Value; }
    Integer Port() const { return FPort; }
    void SetPort(Integer Value) { FPort = Value; }
    const String& Username() const { return FUsername; }
    void SetUsername(const String& Value) { FUsername = Value; }
    const String& Password() const { return FPassword; }
    void SetPassword(const String& Value) { FPassword = Value; }

    void Assign(TPersistent* Source) override;
    // All four values equal, strings exactly; false for null.
    bool Equals(const TProxyOptions* ProxyOptions) const;

private:
    String FHostname;
    Integer FPort = 0;
    String FUsername;
    String FPassword;
};

class THttpOptions : public TPersistent {
    QV_CLASS(THttpOptions, TPersistent)

    THttpOptions();
    ~THttpOptions() override;

    const String& Url() const { return FUrl; }
    void SetUrl(const String& Value) { FUrl = Value; }
    const String& Username() const { return FUsername; }
    void SetUsername(const String& Value) { FUsername = Value; }
    const String& Password() const { return FPassword; }
    void SetPassword(const String& Value) { FPassword = Value; }
    // Owned; setting copies the values of Value (null changes nothing).
    TProxyOptions* ProxyOptions() const { return FProxyOptions; }
    void SetProxyOptions(TProxyOptions* Value);

    void Assign(TPersistent* Source) override;
    // URL, user name, password and the four proxy values all equal, strings exactly (as
    // pooled connections are matched); false for null.
    bool Equals(const THttpOptions* HttpOptions) const;

private:
    String FUrl;
    String FUsername;
    String FPassword;
    TProxyOptions* FProxyOptions;
};
