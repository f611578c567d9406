/*
 * Keeps one process-wide table of the properties and methods that classes publish, and reads and
 * writes properties through it by name or description. Registration calls only add to the table;
 * names taken from ancestors are queued and become real descriptions at a property look-up.
 * Look-ups walk from a class up through its parents under one lock and hand out pointers into the
 * table. The typed accessors check that such a description has the getter or setter they need,
 * then call the property's own functions after the lock is released.
 */
#include "platform/rtl/TypeInfo.h"

#include "platform/rtl/Strings.h"
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {


// Descriptions live as long as the process; classes publish from static initialisers in
// any translation unit, so the table is built on first use. Each description is allocated
// once so the pointers handed out stay valid while more classes publish.
using TPropInfos = std::vector<std::unique_ptr<TPropInfo>>;

// One lock guards all the maps. std::mutex is not recursive, so the helpers that take a
// TPublishedTable expect the caller to hold it and must not call the public look-ups.
struct TPublishedTable {
    std::mutex lock;
    // Holds what a class publishes itself, plus the copies ResolveInherited makes for it.
    std::map<TClass, TPropInfos> byClass;
    // Kept apart from byClass so that GetPropList and GetPropInfo do not see a property that is
    // merely declared.
    std::map<TClass, TPropInfos> declaredByClass;
    // Names published from ancestors' descriptions, not yet looked up.
    std::map<TClass, std::vector<TInheritedProperty>> pendingInherited;
    // Names hidden from the class downwards; they affect published look-ups, not
    // FindDeclaredProperty.
    std::map<TClass, std::vector<String>> hiddenByClass;
    std::map<TClass, std::vector<std::unique_ptr<TMethodInfo>>> methodsByClass;
};

TPublishedTable& PublishedTable() {
    static TPublishedTable table;
    return table;
}

// Looks at the class's own entry only, so null says nothing about its ancestors.
const TPropInfo* FindIn(const std::map<TClass, TPropInfos>& table, TClass cls, const String& name) {
    auto found = table.find(cls);
    if (found == table.end()) return nullptr;
    for (auto& p : found->second)
        if (SameText(p->Name, name)) return p.get();
    return nullptr;
}

bool Hides(const TPublishedTable& t, TClass cls, const String& name) {
    auto found = t.hiddenByClass.find(cls);
    if (found == t.hiddenByClass.end()) return false;
    for (const String& hidden : found->second)
        if (SameText(hidden, name)) return true;
    return false;
}

// Adds or replaces descriptions in a class's list; replaced descriptions keep their address.
void Store(TPropInfos& list, const TPropInfo& p) {
    for (auto& existing : list)
        if (SameText(existing->Name, p.Name)) {
            *existing = p;
            return;
        }
    list.push_back(std::make_unique<TPropInfo>(p));
}

// The most derived description of the name from cls up, declared or published.
const TPropInfo* FindDescription(const TPublishedTable& t, TClass cls, const String& name) {
    // Within one class a published description wins over a declared one, and both win over
    // anything from a parent.
    for (TClass c = cls; c; c = c->ClassParent()) {
        if (const TPropInfo* p = FindIn(t.byClass, c, name)) return p;
        if (const TPropInfo* p = FindIn(t.declaredByClass, c, name)) return p;
    }
    return nullptr;
}

[[noreturn]] void RaiseUnknown(const String& name);

// Counts the ancestors: 0 for a root class, 2 for a class with a parent and a grandparent. The
// class must not be null.
Integer Depth(TClass cls) {
    Integer depth = 0;
    for (TClass c = cls->ClassParent(); c; c = c->ClassParent()) ++depth;
    return depth;
}

// Turns the names classes publish from their ancestors into descriptions of their own. A
// property the class publishes itself keeps that description. Ancestors go first, so a
// descendant copies the default an ancestor gave the property when it published it.
void ResolveInherited(TPublishedTable& t) {
    if (t.pendingInherited.empty()) return;
    // The keys are copied first because the loop below erases entries from the map.
    std::vector<TClass> classes;
    for (auto& entry : t.pendingInherited) classes.push_back(entry.first);
    // Two classes of equal depth cannot be ancestor and descendant, so their relative order does
    // not affect the result.
    std::stable_sort(classes.begin(), classes.end(), [](TClass a, TClass b) { return Depth(a) < Depth(b); });
    for (TClass cls : classes) {
        auto& pending = t.pendingInherited[cls];
        std::vector<TInheritedProperty> unresolved;
        for (const TInheritedProperty& entry : pending) {
            // Also drops repeats: once the first entry for a name has been stored, later entries
            // for it on the same class are ignored.
            if (FindIn(t.byClass, cls, entry.Name)) continue;
            const TPropInfo* source = FindDescription(t, cls, entry.Name);
            if (!source) {
                // Kept for the next look-up, since the ancestor's static initialiser may not have
                // run yet.
                unresolved.push_back(entry);
                continue;
            }
            // Works on a copy so that the overrides below leave the ancestor's description as it
            // was. If a parent publishes TabStop with default 1 and a child lists it without one,
            // the child's copy also gets 1.
            TPropInfo copy = *source;
            if (entry.DefaultValue) copy.DefaultValue = entry.DefaultValue;
            // Without a default, IsDefaultPropValue answers false for an ordinal, so its value is
            // not left out as a default.
            if (entry.DropDefault) copy.DefaultValue.reset();
            if (entry.StoredFlag) copy.StoredFlag = *entry.StoredFlag;
            Store(t.byClass[cls], copy);
        }
        if (unresolved.empty())
            t.pendingInherited.erase(cls);
        else
            pending = std::move(unresolved);
    }
}

// A class (or ancestor) that publishes a name none of its ancestors describes cannot say
// what it stores: looking it up fails rather than silently dropping the property.
void RequireResolved(TPublishedTable& t, TClass cls) {
    ResolveInherited(t);
    for (TClass c = cls; c; c = c->ClassParent()) {
        auto found = t.pendingInherited.find(c);
        // ResolveInherited erases lists that end up empty, so front() has an element here. Only
        // this class's chain is checked; an unresolved name on an unrelated class does not matter.
        if (found != t.pendingInherited.end()) RaiseUnknown(found->second.front().Name);
    }
}

void RaiseUnknown(const String& name) { throw EPropertyError(u"Property " + name + u" does not exist"); }
[[noreturn]] void RaiseBadType(const TPropInfo* prop) { throw EPropertyError(u"Invalid property type: " + prop->Name); }
[[noreturn]] void RaiseReadOnly() { throw EPropertyError(u"Property is read-only"); }

const TPropInfo* Require(TObject* obj, const String& name) {
    // A null object is reported like an unknown name. Properties that are declared but not
    // published are unknown here too.
    const TPropInfo* p = obj ? GetPropInfo(obj, name) : nullptr;
    if (!p) RaiseUnknown(name);
    return p;
}

}  // namespace

const TEnumInfo* BooleanEnumInfo() {
    static const TEnumInfo info{u"Boolean", {u"False", u"True"}};
    return &info;
}

String GetEnumName(const TEnumInfo* info, Int64 value) {
    // The negative test must come before the cast to an unsigned index. For Boolean, 1 gives True,
    // while 2 and -1 give an empty string.
    if (!info || value < 0 || value >= static_cast<Int64>(info->Names.size())) return {};
    return info->Names[static_cast<std::size_t>(value)];
}

Integer GetEnumValue(const TEnumInfo* info, const String& name) {
    if (!info) return -1;
    for (std::size_t i = 0; i < info->Names.size(); ++i)
        if (SameText(info->Names[i], name)) return static_cast<Integer>(i);
    return -1;
}

bool PublishProperties(TClass cls, std::initializer_list<TPropInfo> props) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    auto& list = t.byClass[cls];
    // Publishing the same name twice on one class overwrites the first description in place.
    for (const TPropInfo& p : props) Store(list, p);
    return true;
}

bool DeclareProperties(TClass cls, std::initializer_list<TPropInfo> props) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    auto& list = t.declaredByClass[cls];
    for (const TPropInfo& p : props) Store(list, p);
    return true;
}

bool PublishInherited(TClass cls, std::initializer_list<TInheritedProperty> names) {
    // Takes no lock here, because the overload it calls locks the same mutex.
    return PublishInherited(cls, std::vector<TInheritedProperty>(names));
}

bool PublishInherited(TClass cls, const std::vector<TInheritedProperty>& names) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    auto& pending = t.pendingInherited[cls];
    // Names are not checked at this point; a misspelt one shows up at the first property look-up.
    pending.insert(pending.end(), names.begin(), names.end());
    return true;
}

bool UnpublishInherited(TClass cls, std::initializer_list<String> names) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    auto& hidden = t.hiddenByClass[cls];
    hidden.insert(hidden.end(), names.begin(), names.end());
    return true;
}

const TPropInfo* FindDeclaredProperty(TClass cls, const String& name) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    // May raise while the lock is held; the guard releases it as the exception leaves.
    RequireResolved(t, cls);
    return FindDescription(t, cls, name);
}

bool PublishMethods(TClass cls, std::initializer_list<TMethodInfo> methods) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    auto& list = t.methodsByClass[cls];
    // Unlike properties, a repeated name is appended rather than replaced, and FindPublishedMethod
    // returns the earlier one.
    for (const TMethodInfo& m : methods) list.push_back(std::make_unique<TMethodInfo>(m));
    return true;
}

const TMethodInfo* FindPublishedMethod(TClass cls, const String& name) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    for (TClass c = cls; c; c = c->ClassParent()) {
        auto found = t.methodsByClass.find(c);
        if (found == t.methodsByClass.end()) continue;
        for (auto& m : found->second)
            if (SameText(m->Name, name)) return m.get();
    }
    return nullptr;
}

std::vector<const TMethodInfo*> GetMethodList(TClass cls) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    std::vector<const TMethodInfo*> result;
    for (TClass c = cls; c; c = c->ClassParent()) {
        auto found = t.methodsByClass.find(c);
        if (found == t.methodsByClass.end()) continue;
        // A name published by both a class and its ancestor appears twice, with the descendant's
        // entry first.
        for (auto& m : found->second) result.push_back(m.get());
    }
    return result;
}

TPropList GetPropList(TClass cls) {
    std::vector<TClass> chain;
    for (TClass c = cls; c; c = c->ClassParent()) chain.push_back(c);
    TPropList result;
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    RequireResolved(t, cls);
    // Goes from the root down to cls, so ancestors' properties come first and a descendant can
    // replace or remove them.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Hiding runs before the class's own properties are added, so a class that hides and
        // publishes the same name still shows it, now at the end of the list.
        if (t.hiddenByClass.count(*it))
            std::erase_if(result, [&](const TPropInfo* p) { return Hides(t, *it, p->Name); });
        auto found = t.byClass.find(*it);
        if (found == t.byClass.end()) continue;
        for (auto& p : found->second) {
            bool replaced = false;
            for (auto& r : result)
                if (SameText(r->Name, p->Name)) {
                    // Replaces in place to keep the order: a parent with Caption and Width and a
                    // child that publishes Width again give Caption, then the child's Width.
                    r = p.get();
                    replaced = true;
                }
            if (!replaced) result.push_back(p.get());
        }
    }
    return result;
}

TPropList GetPropList(TObject* obj) { return obj ? GetPropList(obj->ClassType()) : TPropList{}; }

const TPropInfo* GetPropInfo(TClass cls, const String& name) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    RequireResolved(t, cls);
    // The most derived description wins; a class that stops publishing the name hides the
    // ancestors' descriptions.
    for (TClass c = cls; c; c = c->ClassParent()) {
        // Tested before Hides, so a class's own description beats its own hiding, as in
        // GetPropList.
        if (const TPropInfo* p = FindIn(t.byClass, c, name)) return p;
        if (Hides(t, c, name)) return nullptr;
    }
    return nullptr;
}

const TPropInfo* GetPropInfo(TObject* obj, const String& name) {
    return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}

bool IsPublishedProp(TObject* obj, const String& name) { return GetPropInfo(obj, name) != nullptr; }

bool IsStoredProp(TObject* obj, const TPropInfo* prop) {
    // A false flag settles the answer without running the stored test.
    if (!prop->StoredFlag) return false;
    return !prop->StoredFunc || prop->StoredFunc(obj);
}

bool IsDefaultPropValue(TObject* obj, const TPropInfo* prop) {
    // The getter that is present selects the rule. DefaultValue counts for ordinals only; the
    // other kinds compare with their empty or zero value.
    if (prop->GetOrd) return prop->DefaultValue && prop->GetOrd(obj) == *prop->DefaultValue;
    if (prop->GetStr) return prop->GetStr(obj).empty();
    if (prop->GetFloat) return prop->GetFloat(obj) == 0;
    if (prop->GetObj) return prop->GetObj(obj) == nullptr;
    if (prop->GetVariant) return VarIsEmpty(prop->GetVariant(obj));
    // An event whose handler is not a published method has no name, so it counts as default.
    if (prop->GetMethod) return !prop->GetMethod(obj).Assigned();
    return true;
}

Int64 GetOrdProp(TObject* obj, const TPropInfo* prop) {
    if (!prop->GetOrd) RaiseBadType(prop);
    return prop->GetOrd(obj);
}
Int64 GetOrdProp(TObject* obj, const String& name) { return GetOrdProp(obj, Require(obj, name)); }

void SetOrdProp(TObject* obj, const TPropInfo* prop, Int64 value) {
    // The getter identifies the kind, so a wrong kind is reported as such before a missing setter
    // is reported as read-only.
    if (!prop->GetOrd) RaiseBadType(prop);
    if (!prop->SetOrd) RaiseReadOnly();
    prop->SetOrd(obj, value);
}
void SetOrdProp(TObject* obj, const String& name, Int64 value) { SetOrdProp(obj, Require(obj, name), value); }

String GetEnumProp(TObject* obj, const String& name) {
    const TPropInfo* p = Require(obj, name);
    // Integers and sets have GetOrd as well, so the kind has to be tested explicitly.
    if (p->Kind != tkEnumeration) RaiseBadType(p);
    return GetEnumName(p->EnumType, GetOrdProp(obj, p));
}

void SetEnumProp(TObject* obj, const String& name, const String& value) {
    const TPropInfo* p = Require(obj, name);
    if (p->Kind != tkEnumeration) RaiseBadType(p);
    Integer v = GetEnumValue(p->EnumType, value);
    // An enumeration without registered names also ends here, since GetEnumValue gives -1 for a
    // null description.
    if (v < 0) throw EPropertyError(u"Invalid property value");
    SetOrdProp(obj, p, v);
}

String GetStrProp(TObject* obj, const TPropInfo* prop) {
    if (!prop->GetStr) RaiseBadType(prop);
    return prop->GetStr(obj);
}
String GetStrProp(TObject* obj, const String& name) { return GetStrProp(obj, Require(obj, name)); }

void SetStrProp(TObject* obj, const TPropInfo* prop, const String& value) {
    if (!prop->GetStr) RaiseBadType(prop);
    if (!prop->SetStr) RaiseReadOnly();
    prop->SetStr(obj, value);
}
void SetStrProp(TObject* obj, const String& name, const String& value) { SetStrProp(obj, Require(obj, name), value); }

Extended GetFloatProp(TObject* obj, const TPropInfo* prop) {
    if (!prop->GetFloat) RaiseBadType(prop);
    return prop->GetFloat(obj);
}
Extended GetFloatProp(TObject* obj, const String& name) { return GetFloatProp(obj, Require(obj, name)); }

void SetFloatProp(TObject* obj, const TPropInfo* prop, Extended value) {
    if (!prop->GetFloat) RaiseBadType(prop);
    if (!prop->SetFloat) RaiseReadOnly();
    // Setters built by PublishedPropertyOf cast to the property's own type, so a float property
    // may round the value.
    prop->SetFloat(obj, value);
}
void SetFloatProp(TObject* obj, const String& name, Extended value) { SetFloatProp(obj, Require(obj, name), value); }

TObject* GetObjectProp(TObject* obj, const TPropInfo* prop) {
    if (!prop->GetObj) RaiseBadType(prop);
    return prop->GetObj(obj);
}
TObject* GetObjectProp(TObject* obj, const String& name) { return GetObjectProp(obj, Require(obj, name)); }

void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value) {
    if (!prop->GetObj) RaiseBadType(prop);
    if (!prop->SetObj) RaiseReadOnly();
    // Setters built by PublishedPropertyOf accept null and raise EPropertyError for an object of
    // another class.
    prop->SetObj(obj, value);
}
void SetObjectProp(TObject* obj, const String& name, TObject* value) { SetObjectProp(obj, Require(obj, name), value); }
