#include "platform/rtl/TypeInfo.h"

#include "platform/rtl/Strings.h"
#include <map>
#include <memory>
#include <mutex>

namespace {


// Descriptions live as long as the process; classes publish from static initialisers in
// any translation unit, so the table is built on first use. Each description is allocated
// once so the pointers handed out stay valid while more classes publish.
struct TPublishedTable {
    std::mutex lock;
    std::map<TClass, std::vector<std::unique_ptr<TPropInfo>>> byClass;
    std::map<TClass, std::vector<std::unique_ptr<TMethodInfo>>> methodsByClass;
};

TPublishedTable& PublishedTable() {
    static TPublishedTable table;
    return table;
}

[[noreturn]] void RaiseUnknown(const String& name) { throw EPropertyError(u"Property " + name + u" does not exist"); }
[[noreturn]] void RaiseBadType(const TPropInfo* prop) { throw EPropertyError(u"Invalid property type: " + prop->Name); }
[[noreturn]] void RaiseReadOnly() { throw EPropertyError(u"Property is read-only"); }

const TPropInfo* Require(TObject* obj, const String& name) {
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
    for (const TPropInfo& p : props) {
        bool replaced = false;
        for (auto& existing : list)
            if (SameText(existing->Name, p.Name)) {
                *existing = p;
                replaced = true;
            }
        if (!replaced) list.push_back(std::make_unique<TPropInfo>(p));
    }
    return true;
}

bool PublishMethods(TClass cls, std::initializer_list<TMethodInfo> methods) {
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    auto& list = t.methodsByClass[cls];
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

TPropList GetPropList(TClass cls) {
    std::vector<TClass> chain;
    for (TClass c = cls; c; c = c->ClassParent()) chain.push_back(c);
    TPropList result;
    auto& t = PublishedTable();
    std::lock_guard guard(t.lock);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto found = t.byClass.find(*it);
        if (found == t.byClass.end()) continue;
        for (auto& p : found->second) {
            bool replaced = false;
            for (auto& r : result)
                if (SameText(r->Name, p->Name)) {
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
    // The most derived description wins.
    for (TClass c = cls; c; c = c->ClassParent()) {
        auto found = t.byClass.find(c);
        if (found == t.byClass.end()) continue;
        for (auto& p : found->second)
            if (SameText(p->Name, name)) return p.get();
    }
    return nullptr;
}

const TPropInfo* GetPropInfo(TObject* obj, const String& name) {
    return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}

bool IsPublishedProp(TObject* obj, const String& name) { return GetPropInfo(obj, name) != nullptr; }

bool IsStoredProp(TObject* obj, const TPropInfo* prop) {
    if (!prop->StoredFlag) return false;
    return !prop->StoredFunc || prop->StoredFunc(obj);
}

bool IsDefaultPropValue(TObject* obj, const TPropInfo* prop) {
    if (prop->GetOrd) return prop->DefaultValue && prop->GetOrd(obj) == *prop->DefaultValue;
    if (prop->GetStr) return prop->GetStr(obj).empty();
    if (prop->GetFloat) return prop->GetFloat(obj) == 0;
    if (prop->GetObj) return prop->GetObj(obj) == nullptr;
    if (prop->GetMethod) return !prop->GetMethod(obj).Assigned();
    return true;
}

Int64 GetOrdProp(TObject* obj, const TPropInfo* prop) {
    if (!prop->GetOrd) RaiseBadType(prop);
    return prop->GetOrd(obj);
}
Int64 GetOrdProp(TObject* obj, const String& name) { return GetOrdProp(obj, Require(obj, name)); }

void SetOrdProp(TObject* obj, const TPropInfo* prop, Int64 value) {
    if (!prop->GetOrd) RaiseBadType(prop);
    if (!prop->SetOrd) RaiseReadOnly();
    prop->SetOrd(obj, value);
}
void SetOrdProp(TObject* obj, const String& name, Int64 value) { SetOrdProp(obj, Require(obj, name), value); }

String GetEnumProp(TObject* obj, const String& name) {
    const TPropInfo* p = Require(obj, name);
    if (p->Kind != tkEnumeration) RaiseBadType(p);
    return GetEnumName(p->EnumType, GetOrdProp(obj, p));
}

void SetEnumProp(TObject* obj, const String& name, const String& value) {
    const TPropInfo* p = Require(obj, name);
    if (p->Kind != tkEnumeration) RaiseBadType(p);
    Integer v = GetEnumValue(p->EnumType, value);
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
    prop->SetObj(obj, value);
}
void SetObjectProp(TObject* obj, const String& name, TObject* value) { SetObjectProp(obj, Require(obj, name), value); }
