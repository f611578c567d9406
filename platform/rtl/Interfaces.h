#pragma once
// Reference-counted interfaces.
//
// An interface is a class of pure virtual operations deriving *virtually* from IInterface and
// naming its identifier with QV_INTERFACE:
//
//     class IMyListener : public virtual IInterface {
//         QV_INTERFACE(IMyListener, "{205538BF-F19E-4285-B11F-B182D9635881}")
//     public:
//         virtual void Changed() = 0;
//     };
//
// Because every interface shares one IInterface base, a class implements any number of them
// by deriving from TInterfacedObject (counted, freed by its last release) or from TComponent
// (not counted: the owner frees it) plus the interfaces, without repeating the three basic
// operations. QueryInterface answers every registered interface the object derives from.
// TInterfacePtr<I> is the intrusive pointer that adds and releases references.

#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <atomic>

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

struct TGUID {
    Cardinal D1 = 0;
    Word D2 = 0;
    Word D3 = 0;
    Byte D4[8] = {};

    constexpr bool operator==(const TGUID&) const = default;

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; in a constant expression a malformed
    // text is a compile error, at run time it raises EConvertError.
    static constexpr TGUID Parse(const char* text);
};

// The text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
String GUIDToString(const TGUID& guid);
// EConvertError "'%s' is not a valid GUID value" when the text is malformed.
TGUID StringToGUID(const String& text);
inline bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }

class IInterface {
public:
    static constexpr TGUID IID{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // On success *Obj receives a pointer to the requested interface type (cast it back to
    // that type) with one reference added.
    virtual HRESULT QueryInterface(const TGUID& IID, void** Obj) = 0;
    virtual Integer _AddRef() = 0;
    virtual Integer _Release() = 0;

protected:
    ~IInterface() = default;
};
using IUnknown = IInterface;

// Lets QueryInterface find an interface by its identifier. Called by QV_INTERFACE.
using TInterfaceCast = void* (*)(IInterface* obj);
bool RegisterInterface(const TGUID& iid, TInterfaceCast cast);
// The default QueryInterface: answers every registered interface the object derives from,
// adding a reference.
HRESULT QueryInterfaceOf(IInterface* obj, const TGUID& iid, void** result);

#define QV_INTERFACE(Intf, GuidText)                                                            \
public:                                                                                         \
    static constexpr TGUID IID = TGUID::Parse(GuidText);                                        \
                                                                                                \
private:                                                                                        \
    static void* QvCastTo(IInterface* obj) { return static_cast<void*>(dynamic_cast<Intf*>(obj)); } \
    inline static const bool qvRegistered_ = RegisterInterface(IID, &Intf::QvCastTo);          \
                                                                                                \
public:

// The intrusive pointer: adds a reference when it takes an interface, releases it when it
// lets go.
template <typename I>
class TInterfacePtr {
public:
    TInterfacePtr() = default;
    TInterfacePtr(std::nullptr_t) {}
    TInterfacePtr(I* p) : p_(p) {
        if (p_) p_->_AddRef();
    }
    TInterfacePtr(const TInterfacePtr& o) : TInterfacePtr(o.p_) {}
    TInterfacePtr(TInterfacePtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <typename J>
        requires std::is_convertible_v<J*, I*>
    TInterfacePtr(const TInterfacePtr<J>& o) : TInterfacePtr(static_cast<I*>(o.Get())) {}
    ~TInterfacePtr() { Reset(); }

    TInterfacePtr& operator=(TInterfacePtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    // Takes over a reference already added (the result of QueryInterface).
    static TInterfacePtr Adopt(I* p) {
        TInterfacePtr r;
        r.p_ = p;
        return r;
    }
    void Reset() {
        I* p = p_;
        p_ = nullptr;
        if (p) p->_Release();
    }

    I* Get() const { return p_; }
    I* operator->() const { return p_; }
    I& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const TInterfacePtr& o) const { return p_ == o.p_; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }

private:
    I* p_ = nullptr;
};

// Asks obj for interface I through QueryInterface; true and out set when it is supported.
template <typename I>
bool Supports(IInterface* obj, TInterfacePtr<I>& out) {
    out.Reset();
    if (!obj) return false;
    void* p = nullptr;
    if (obj->QueryInterface(I::IID, &p) != S_OK || !p) return false;
    out = TInterfacePtr<I>::Adopt(static_cast<I*>(p));
    return true;
}
template <typename I>
bool Supports(IInterface* obj) {
    TInterfacePtr<I> unused;
    return Supports<I>(obj, unused);
}
// For objects that may or may not implement interfaces at all.
template <typename I>
bool Supports(TObject* obj, TInterfacePtr<I>& out) {
    return Supports<I>(dynamic_cast<IInterface*>(obj), out);
}

// An object freed by the release of its last reference. Create it with new and hand it to a
// TInterfacePtr at once.
class TInterfacedObject : public TObject, public virtual IInterface {
    QV_CLASS(TInterfacedObject, TObject)

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaceOf(this, IID, Obj); }
    Integer _AddRef() override { return ++refCount_; }
    Integer _Release() override;
    Integer RefCount() const { return refCount_; }

private:
    std::atomic<Integer> refCount_{0};
};

constexpr TGUID TGUID::Parse(const char* text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Positions of the 32 hex digits in the braced text form.
    constexpr int digitPos[32] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 15, 16, 17, 18,
                                  20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    int len = 0;
    while (text[len] && len < 40) ++len;
    if (len != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
        text[24] != '-' || text[37] != '}')
        throw EConvertError(u"Invalid GUID text");
    int nibbles[32] = {};
    for (int i = 0; i < 32; ++i) {
        int v = hex(text[digitPos[i]]);
        if (v < 0) throw EConvertError(u"Invalid GUID text");
        nibbles[i] = v;
    }
    TGUID g;
    for (int i = 0; i < 8; ++i) g.D1 = (g.D1 << 4) | Cardinal(nibbles[i]);
    for (int i = 8; i < 12; ++i) g.D2 = Word((g.D2 << 4) | nibbles[i]);
    for (int i = 12; i < 16; ++i) g.D3 = Word((g.D3 << 4) | nibbles[i]);
    for (int i = 0; i < 8; ++i) g.D4[i] = Byte((nibbles[16 + 2 * i] << 4) | nibbles[17 + 2 * i]);
    return g;
}
