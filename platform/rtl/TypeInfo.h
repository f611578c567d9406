#pragma once
// Published properties: the run-time description of the properties a class stores in form
// streams and lets others reach by name.
//
// A class publishes its properties once, in its .cpp, with a static registration:
//
//     static const bool published = PublishProperties(TMyButton::StaticClass(), {
//         PublishedProperty(u"Caption", &TMyButton::Caption, &TMyButton::SetCaption),
//         PublishedProperty(u"Width", &TMyButton::Width, &TMyButton::SetWidth).Default(75),
//         PublishedProperty(u"Kind", &TMyButton::Kind, &TMyButton::SetKind).Default(bkCustom),
//         PublishedProperty(u"Items", &TMyButton::Items, &TMyButton::SetItems),
//     });
//
// The kind follows the getter's type: integers up to 32 bits are tkInteger, 64-bit ones
// tkInt64, bool and enumerations tkEnumeration, TSet tkSet, floating types tkFloat, String
// tkUString, Variant tkVariant, pointers to TObject descendants tkClass. Enumerations (and the elements of sets)
// name their values with QV_ENUM_NAMES so streams can store them as identifiers.
//
// A base class may describe properties without publishing them (DeclareProperties); each
// descendant then publishes the ones it shows by name (PublishInherited), possibly with a
// default of its own, and may stop publishing what an ancestor publishes (UnpublishInherited):
//
//     DeclareProperties(TControl::StaticClass(), {PublishedPropertyOf<TControl>(u"Align", ...)});
//     PublishInherited(TMyEdit::StaticClass(), {u"Align", TInheritedProperty(u"TabStop").Default(true)});
//
// Storage rules, as form streams expect: an ordinal is written when it differs from its
// default (or always, without a default); a string when not empty; a float when not zero; a
// variant when assigned (Null included); an object when not null. Stored(false) or a stored-test member narrows that further. A
// descendant may publish a property again under the same name to change its default.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

#include <any>
#include <functional>
#include <initializer_list>
#include <typeindex>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString
};

// The names of an enumeration's values, in ordinal order.
struct TEnumInfo {
    String TypeName;
    std::vector<String> Names;
};

// Specialised by QV_ENUM_NAMES for each enumeration that is published.
template <typename E>
const TEnumInfo* QvEnumInfoOf() {
    return nullptr;
}

// At namespace scope, after the enumeration: QV_ENUM_NAMES(TAlignment, u"taLeftJustify", ...)
#define QV_ENUM_NAMES(Enum, ...)                                            \
    template <>                                                             \
    inline const TEnumInfo* QvEnumInfoOf<Enum>() {                          \
        static const TEnumInfo info{u## #Enum, {__VA_ARGS__}};              \
        return &info;                                                       \
    }

// The alignment of Types.h, which controls and dataset fields alike publish.
QV_ENUM_NAMES(TAlignment, u"taLeftJustify", u"taRightJustify", u"taCenter")

const TEnumInfo* BooleanEnumInfo();

// The name of an ordinal value (empty when out of range) and the value of a name, compared
// without case (-1 when unknown).
String GetEnumName(const TEnumInfo* info, Int64 value);
Integer GetEnumValue(const TEnumInfo* info, const String& name);

template <typename C>
C* QvPropTarget(TObject* obj) {
    C* c = dynamic_cast<C*>(obj);
    if (!c) RaiseInvalidCast();
    return c;
}

// An event handler as streams name it: the object whose published method handles the event
// and that method's name (empty when the event is not assigned, or assigned something that
// is not a published method, which no stream can name).
struct TMethod {
    TObject* Data = nullptr;
    String Name;
    bool Assigned() const { return Data != nullptr && !Name.empty(); }
    bool operator==(const TMethod&) const = default;
};

// A published method bound to its object, as an event holds it: the event keeps the object
// and the name, so the stream can write it back.
template <typename Event>
struct TBoundMethod {
    TObject* Data;
    String Name;
    Event Call;
    template <typename... A>
    auto operator()(A&&... a) const {
        return Call(std::forward<A>(a)...);
    }
};

// A method a class publishes for streams: its name, the event type it fits and how to bind
// it to an object of the class.
struct TMethodInfo {
    String Name;
    std::type_index EventType = typeid(void);
    std::function<std::any(TObject*)> Bind;
};

// Publishes methods of a class; answers true so it can initialise a static.
bool PublishMethods(TClass cls, std::initializer_list<TMethodInfo> methods);
// The published method of that name of the class or an ancestor (compared without case).
const TMethodInfo* FindPublishedMethod(TClass cls, const String& name);
// The published methods of the class and its ancestors, the class's own first.
std::vector<const TMethodInfo*> GetMethodList(TClass cls);

// Describes a method for events of type Event (a std::function whose arguments the member
// takes): PublishedMethod<TNotifyEvent>(u"SaveClick", &TMainForm::SaveClick).
template <typename Event, typename C, typename M>
TMethodInfo PublishedMethod(const String& name, M C::*method) {
    TMethodInfo info;
    info.Name = name;
    info.EventType = typeid(Event);
    info.Bind = [name, method](TObject* o) -> std::any {
        C* target = QvPropTarget<C>(o);
        return Event(TBoundMethod<Event>{o, name, [target, method](auto&&... a) {
                                               return (target->*method)(std::forward<decltype(a)>(a)...);
                                           }});
    };
    return info;
}

// The event that runs Data's published method Name; an empty TMethod gives an empty event.
// EPropertyError "Invalid property value" when Data publishes no such method for Event.
template <typename Event>
Event BindMethod(const TMethod& m);
// The object and name behind an event (empty unless it holds a published method).
template <typename Event>
TMethod MethodOfEvent(const Event& e) {
    if (const auto* bound = e.template target<TBoundMethod<Event>>()) return {bound->Data, bound->Name};
    return {};
}
// The event for Data's published method Name, for code that assigns handlers by name.
template <typename Event>
Event MethodOf(TObject* Data, const String& Name) {
    return BindMethod<Event>(TMethod{Data, Name});
}

struct TPropInfo {
    String Name;
    TTypeKind Kind = tkUnknown;
    const TEnumInfo* EnumType = nullptr;  // enumerations and set elements
    TClass PropClass = nullptr;           // tkClass
    std::optional<Int64> DefaultValue;    // ordinals; none: always stored
    // The range an integer property's type holds; streams refuse values outside it.
    Int64 MinValue = std::numeric_limits<Int64>::min();
    Int64 MaxValue = std::numeric_limits<Int64>::max();

    // Accessors by kind; a missing setter makes the property read-only.
    std::function<Int64(TObject*)> GetOrd;
    std::function<void(TObject*, Int64)> SetOrd;
    std::function<String(TObject*)> GetStr;
    std::function<void(TObject*, const String&)> SetStr;
    std::function<Extended(TObject*)> GetFloat;
    std::function<void(TObject*, Extended)> SetFloat;
    std::function<TObject*(TObject*)> GetObj;
    std::function<void(TObject*, TObject*)> SetObj;
    std::function<Variant(TObject*)> GetVariant;  // tkVariant
    std::function<void(TObject*, const Variant&)> SetVariant;
    std::function<TMethod(TObject*)> GetMethod;  // tkMethod (events)
    std::function<void(TObject*, const TMethod&)> SetMethod;
    std::function<bool(TObject*)> StoredFunc;  // empty: stored
    bool StoredFlag = true;

    bool IsReadOnly() const { return !SetOrd && !SetStr && !SetFloat && !SetObj && !SetMethod && !SetVariant; }
    bool IsOrdinal() const { return GetOrd != nullptr; }

    TPropInfo& Default(Int64 value) {
        DefaultValue = value;
        return *this;
    }
    template <typename E>
        requires std::is_enum_v<E>
    TPropInfo& Default(E value) {
        return Default(static_cast<Int64>(value));
    }
    TPropInfo& NoDefault() {
        DefaultValue.reset();
        return *this;
    }
    TPropInfo& Stored(bool value) {
        StoredFlag = value;
        return *this;
    }
    template <typename C>
    TPropInfo& Stored(bool (C::*test)() const);
};

using TPropList = std::vector<const TPropInfo*>;

// Publishes the properties of a class. Answers true so it can initialise a static.
bool PublishProperties(TClass cls, std::initializer_list<TPropInfo> props);

// Describes properties of a class without publishing them: the class and its descendants do
// not stream them until a descendant publishes them by name with PublishInherited. A base
// control describes what it can store; each control shows the subset it means to.
bool DeclareProperties(TClass cls, std::initializer_list<TPropInfo> props);

// One property a class publishes from its ancestors' descriptions, by name, optionally with
// a default or storage of its own: PublishInherited(cls, {u"Align", TInheritedProperty(u"TabStop").Default(true)}).
struct TInheritedProperty {
    String Name;
    std::optional<Int64> DefaultValue;
    bool DropDefault = false;
    std::optional<bool> StoredFlag;

    TInheritedProperty(const Char* name) : Name(name) {}
    TInheritedProperty(String name) : Name(std::move(name)) {}
    TInheritedProperty& Default(Int64 value) {
        DefaultValue = value;
        DropDefault = false;
        return *this;
    }
    template <typename E>
        requires std::is_enum_v<E>
    TInheritedProperty& Default(E value) {
        return Default(static_cast<Int64>(value));
    }
    TInheritedProperty& NoDefault() {
        DefaultValue.reset();
        DropDefault = true;
        return *this;
    }
    TInheritedProperty& Stored(bool value) {
        StoredFlag = value;
        return *this;
    }
};

// Publishes on cls the properties of these names that cls or an ancestor declares (or an
// ancestor publishes). The descriptions are looked up when the class's properties are first
// asked for, so the ancestor may describe them in a unit initialised later. A name no
// ancestor describes makes every later look-up of the class raise EPropertyError
// "Property %s does not exist". Answers true so it can initialise a static.
bool PublishInherited(TClass cls, std::initializer_list<TInheritedProperty> names);
bool PublishInherited(TClass cls, const std::vector<TInheritedProperty>& names);

// Stops publishing, on cls and its descendants, properties an ancestor publishes; a
// descendant may publish them again. Answers true so it can initialise a static.
bool UnpublishInherited(TClass cls, std::initializer_list<String> names);

// The description of that name that cls or an ancestor declares or publishes (the most
// derived one), published or not; null when none does.
const TPropInfo* FindDeclaredProperty(TClass cls, const String& name);

// The published properties of a class and its ancestors, ancestors' first; a property
// published again by a descendant keeps its place and takes the descendant's description.
TPropList GetPropList(TClass cls);
TPropList GetPropList(TObject* obj);
// Null when there is no published property of that name (compared without case).
const TPropInfo* GetPropInfo(TClass cls, const String& name);
const TPropInfo* GetPropInfo(TObject* obj, const String& name);
bool IsPublishedProp(TObject* obj, const String& name);
// Whether the property is stored at all (its stored flag or test), not whether its value
// differs from the default.
bool IsStoredProp(TObject* obj, const TPropInfo* prop);
// Whether the property's current value is its default, as the writer decides.
bool IsDefaultPropValue(TObject* obj, const TPropInfo* prop);

// Typed access by name or description. Unknown names raise EPropertyError
// "Property %s does not exist"; the wrong kind "Invalid property type: %s"; writing a
// read-only property "Property is read-only".
Int64 GetOrdProp(TObject* obj, const TPropInfo* prop);
Int64 GetOrdProp(TObject* obj, const String& name);
void SetOrdProp(TObject* obj, const TPropInfo* prop, Int64 value);
void SetOrdProp(TObject* obj, const String& name, Int64 value);
String GetEnumProp(TObject* obj, const String& name);
// EPropertyError "Invalid property value" for a name the enumeration lacks.
void SetEnumProp(TObject* obj, const String& name, const String& value);
String GetStrProp(TObject* obj, const TPropInfo* prop);
String GetStrProp(TObject* obj, const String& name);
void SetStrProp(TObject* obj, const TPropInfo* prop, const String& value);
void SetStrProp(TObject* obj, const String& name, const String& value);
Extended GetFloatProp(TObject* obj, const TPropInfo* prop);
Extended GetFloatProp(TObject* obj, const String& name);
void SetFloatProp(TObject* obj, const TPropInfo* prop, Extended value);
void SetFloatProp(TObject* obj, const String& name, Extended value);
TObject* GetObjectProp(TObject* obj, const TPropInfo* prop);
TObject* GetObjectProp(TObject* obj, const String& name);
// EPropertyError "Invalid property value" when value is not of the property's class.
void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value);
void SetObjectProp(TObject* obj, const String& name, TObject* value);

// --- building descriptions ---

template <typename T>
struct QvIsSet : std::false_type {};
template <typename E, std::size_t N>
struct QvIsSet<TSet<E, N>> : std::true_type {
    using Element = E;
};

template <typename T>
struct QvIsEvent : std::false_type {};
template <typename R, typename... A>
struct QvIsEvent<std::function<R(A...)>> : std::true_type {};

// A published property written to a form exactly when AStored(the object of class C) says so,
// never left out as equal to a default.
template <typename C, typename F>
TPropInfo StoredWhen(TPropInfo AProp, F AStored);

// Describes one property from its getter and (optional, may be nullptr) setter members.
template <typename C, typename G, typename S = std::nullptr_t>
TPropInfo PublishedPropertyOf(const String& name, G getter, S setter = nullptr) {
    using V = std::remove_cvref_t<std::invoke_result_t<G, C*>>;
    constexpr bool hasSetter = !std::is_same_v<S, std::nullptr_t>;
    TPropInfo p;
    p.Name = name;
    auto get = [getter](TObject* o) -> V { return std::invoke(getter, QvPropTarget<C>(o)); };
    if constexpr (std::is_same_v<V, bool>) {
        p.Kind = tkEnumeration;
        p.EnumType = BooleanEnumInfo();
        p.GetOrd = [get](TObject* o) { return Int64(get(o) ? 1 : 0); };
        if constexpr (hasSetter) p.SetOrd = [setter](TObject* o, Int64 v) { std::invoke(setter, QvPropTarget<C>(o), v != 0); };
    } else if constexpr (std::is_enum_v<V>) {
        p.Kind = tkEnumeration;
        p.EnumType = QvEnumInfoOf<V>();
        p.GetOrd = [get](TObject* o) { return static_cast<Int64>(get(o)); };
        if constexpr (hasSetter)
            p.SetOrd = [setter](TObject* o, Int64 v) { std::invoke(setter, QvPropTarget<C>(o), static_cast<V>(v)); };
    } else if constexpr (QvIsSet<V>::value) {
        p.Kind = tkSet;
        p.EnumType = QvEnumInfoOf<typename QvIsSet<V>::Element>();
        p.GetOrd = [get](TObject* o) { return static_cast<Int64>(get(o).Bits()); };
        if constexpr (hasSetter)
            p.SetOrd = [setter](TObject* o, Int64 v) {
                std::invoke(setter, QvPropTarget<C>(o), V::FromBits(static_cast<UInt64>(v)));
            };
    } else if constexpr (std::is_integral_v<V>) {
        p.Kind = sizeof(V) <= 4 ? tkInteger : tkInt64;
        if constexpr (std::is_same_v<V, Char>) p.Kind = tkWChar;
        p.MinValue = static_cast<Int64>(std::numeric_limits<V>::min());
        if constexpr (sizeof(V) < 8 || std::is_signed_v<V>) p.MaxValue = static_cast<Int64>(std::numeric_limits<V>::max());
        p.GetOrd = [get](TObject* o) { return static_cast<Int64>(get(o)); };
        if constexpr (hasSetter)
            p.SetOrd = [setter](TObject* o, Int64 v) { std::invoke(setter, QvPropTarget<C>(o), static_cast<V>(v)); };
    } else if constexpr (std::is_floating_point_v<V>) {
        p.Kind = tkFloat;
        p.GetFloat = [get](TObject* o) { return static_cast<Extended>(get(o)); };
        if constexpr (hasSetter)
            p.SetFloat = [setter](TObject* o, Extended v) { std::invoke(setter, QvPropTarget<C>(o), static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, String>) {
        p.Kind = tkUString;
        p.GetStr = get;
        if constexpr (hasSetter) p.SetStr = [setter](TObject* o, const String& v) { std::invoke(setter, QvPropTarget<C>(o), v); };
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>) {
        using O = std::remove_cv_t<std::remove_pointer_t<V>>;
        p.Kind = tkClass;
        p.PropClass = O::StaticClass();
        p.GetObj = [get](TObject* o) -> TObject* { return const_cast<O*>(get(o)); };
        if constexpr (hasSetter)
            p.SetObj = [setter](TObject* o, TObject* v) {
                O* typed = nullptr;
                if (v) {
                    typed = dynamic_cast<O*>(v);
                    if (!typed) throw EPropertyError(u"Invalid property value");
                }
                std::invoke(setter, QvPropTarget<C>(o), typed);
            };
    } else if constexpr (std::is_same_v<V, Variant>) {
        p.Kind = tkVariant;
        p.GetVariant = get;
        if constexpr (hasSetter)
            p.SetVariant = [setter](TObject* o, const Variant& v) { std::invoke(setter, QvPropTarget<C>(o), v); };
    } else if constexpr (QvIsEvent<V>::value) {
        p.Kind = tkMethod;
        p.GetMethod = [get](TObject* o) { return MethodOfEvent<V>(get(o)); };
        if constexpr (hasSetter)
            p.SetMethod = [setter](TObject* o, const TMethod& m) { std::invoke(setter, QvPropTarget<C>(o), BindMethod<V>(m)); };
    } else {
        static_assert(sizeof(V) == 0, "property type cannot be published");
    }
    return p;
}

// Deduces the class from the getter member.
template <typename R, typename C, typename S = std::nullptr_t>
TPropInfo PublishedProperty(const String& name, R (C::*getter)() const, S setter = nullptr) {
    return PublishedPropertyOf<C>(name, getter, setter);
}
template <typename R, typename C, typename S = std::nullptr_t>
TPropInfo PublishedProperty(const String& name, R (C::*getter)(), S setter = nullptr) {
    return PublishedPropertyOf<C>(name, getter, setter);
}

template <typename C>
TPropInfo& TPropInfo::Stored(bool (C::*test)() const) {
    StoredFunc = [test](TObject* o) { return (QvPropTarget<C>(o)->*test)(); };
    return *this;
}

template <typename C, typename F>
TPropInfo StoredWhen(TPropInfo AProp, F AStored) {
    AProp.NoDefault();
    AProp.StoredFunc = [AStored](TObject* AObject) { return AStored(QvPropTarget<C>(AObject)); };
    return AProp;
}

template <typename Event>
Event BindMethod(const TMethod& m) {
    if (!m.Assigned()) return Event();
    const TMethodInfo* info = FindPublishedMethod(m.Data->ClassType(), m.Name);
    if (!info || info->EventType != std::type_index(typeid(Event))) throw EPropertyError(u"Invalid property value");
    return std::any_cast<Event>(info->Bind(m.Data));
}
