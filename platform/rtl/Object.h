#pragma once
// The root of the class model: TObject, class references and the process-wide registry of
// classes that streams may name.
//
// Every class that is created through a class reference, named in a stream or asked for its
// class name carries one static class-information object (TClassInfo), reached through a
// TClass pointer. A class declares it with one line at the top of its body:
//
//     class TMyComponent : public TComponent {
//         QV_CLASS(TMyComponent, TComponent)
//     private:
//         ...
//     };
//
// QV_CLASS leaves the access at "public". It gives the class StaticClass(), overrides
// ClassType() and defines "inherited" as the parent. The creating function is chosen from the
// constructors: a class whose hierarchy declares "using TCreateArg = X;" is built with
// "new T(X*)" (TComponent declares its owner, TCollectionItem its collection); otherwise the
// default constructor is used. Abstract classes and classes with neither form still get
// class information, but creating them raises EInvalidOperation.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <type_traits>


class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;

// The event type of the host: the sender is the object that raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The static information of one class.
struct TClassInfo {
    using TCreateFunc = TObject* (*)(TObject* Arg);

    TClassInfo(const Char* name, TClass parent, TCreateFunc create)
        : Name(name), Parent(parent), CreateFunc(create) {}
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const Char* Name;
    TClass Parent;
    TCreateFunc CreateFunc;

    String ClassName() const { return Name; }
    TClass ClassParent() const { return Parent; }
    // True when this class is cls or one of its descendants.
    bool InheritsFrom(TClass cls) const;
    // Case-insensitive, as the host compares class names.
    bool ClassNameIs(const String& name) const;

    // The virtual constructor: builds an instance of this class. Arg is the constructor's
    // argument (the owner of a component, the collection of an item) and must be of the type
    // the class expects, or null.
    TObject* Create(TObject* Arg = nullptr) const;
    // The same, checked to give a T (EInvalidCast when this class does not descend from T).
    template <typename T>
    T* Create(TObject* Arg = nullptr) const;
};

// Builds a T for its class information; see the header comment.
template <typename T>
TObject* QvCreateInstance(TObject* arg);

#define QV_CLASS(Cls, ParentCls)                                                              \
public:                                                                                       \
    using inherited = ParentCls;                                                              \
    using QvDeclaredClass = Cls;                                                              \
    static TClass StaticClass() {                                                             \
        static const TClassInfo info(u## #Cls, ParentCls::StaticClass(), &QvCreateInstance<Cls>); \
        return &info;                                                                         \
    }                                                                                         \
    TClass ClassType() const override { return StaticClass(); }                               \
                                                                                              \
public:

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    // The class of this instance (the nearest class that declared class information).
    virtual TClass ClassType() const;
    TClass ClassInfo() const { return ClassType(); }
    String ClassName() const { return ClassType()->ClassName(); }
    TClass ClassParent() const { return ClassType()->ClassParent(); }
    bool InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }
    bool ClassNameIs(const String& name) const { return ClassType()->ClassNameIs(name); }

    // Runs BeforeDestruction and destroys the object: the host's way of freeing, which lets
    // a class act while its whole instance is still alive.
    void Free();
    virtual void BeforeDestruction() {}
};

// Frees the object and clears the reference first, so nothing can see a freed object
// through it.
template <typename T>
void FreeAndNil(T*& obj) {
    T* p = obj;
    obj = nullptr;
    if (p) p->Free();
}

// The process-wide class registry that streams use to find classes by name.
// Registering a class twice does nothing; registering a different class under a name already
// taken raises EFilerError "A class named %s already exists".
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass cls);
void UnRegisterClasses(std::initializer_list<TClass> classes);
// Null when no class of that name is registered.
TClass GetClass(const String& className);
// EClassNotFound "Class %s not found" when no class of that name is registered.
TClass FindClass(const String& className);

// Raises EInvalidCast "Invalid class typecast".
[[noreturn]] void RaiseInvalidCast();

// True when T declares its own class information (an undeclared class answers with its
// ancestor's, which other descendants share) and a TObject* can be turned into a T* by a
// static cast: T descends from TObject once and not virtually.
template <typename T>
concept QvStaticCastFromObject = std::is_same_v<typename T::QvDeclaredClass, T> &&
                                 requires(TObject* obj) { static_cast<T*>(obj); };

// The object as a T, or null when it is not one. Every class's information names its true
// parent (QvCreateInstance checks it), so the class chain answers what a dynamic_cast would,
// without walking the type information of a deep hierarchy.
template <typename T>
T* QvObjectAs(TObject* obj) {
    if constexpr (QvStaticCastFromObject<T>)
        return obj && obj->InheritsFrom(T::StaticClass()) ? static_cast<T*>(obj) : nullptr;
    else
        return dynamic_cast<T*>(obj);
}

template <typename T>
TObject* QvCreateInstance(TObject* arg) {
    if constexpr (requires { typename T::inherited; })
        static_assert(std::is_base_of_v<typename T::inherited, T>, "QV_CLASS must name the class's own parent");
    if constexpr (std::is_abstract_v<T>) {
        (void)arg;
        throw EInvalidOperation(u"Cannot create an instance of an abstract class");
    } else if constexpr (requires { typename T::TCreateArg; }) {
        using A = typename T::TCreateArg;
        A* typed = nullptr;
        if (arg) {
            typed = QvObjectAs<A>(arg);
            if (!typed) RaiseInvalidCast();
        }
        if constexpr (std::is_constructible_v<T, A*>)
            return new T(typed);
        else
            throw EInvalidOperation(u"Class cannot be created through a class reference");
    } else if constexpr (std::is_default_constructible_v<T>) {
        (void)arg;
        return new T();
    } else {
        (void)arg;
        throw EInvalidOperation(u"Class cannot be created through a class reference");
    }
}

template <typename T>
T* TClassInfo::Create(TObject* Arg) const {
    if (!InheritsFrom(T::StaticClass())) RaiseInvalidCast();
    TObject* obj = Create(Arg);
    T* typed = QvObjectAs<T>(obj);
    if (!typed) {
        delete obj;
        RaiseInvalidCast();
    }
    return typed;
}
