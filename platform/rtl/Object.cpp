/*
 * Implements the class information of the root object and a process-wide table from class names to
 * class pointers. Names are folded to ASCII upper case before they serve as keys, so registration,
 * removal and lookup agree on what counts as the same name. Each table operation holds the
 * registry's mutex for its own duration, while the list forms lock once per class and are
 * therefore not atomic as a whole. GetClass reports a miss as null, and FindClass builds on it to
 * raise instead.
 */
#include "platform/rtl/Object.h"

#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Strings.h"

#include <mutex>
#include <unordered_map>

namespace {

Char FoldAscii(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }

// "TEdit" and "tedit" both give the key "TEDIT". Letters outside a-z pass through unchanged, so
// accented letters still tell names apart.
String FoldName(std::u16string_view name) {
    String key(name);
    for (auto& c : key) c = FoldAscii(c);
    return key;
}

// Classes register at start-up from many translation units and may be looked up from
// threads that read streams, so the registry is built on first use and locked.
struct TClassRegistry {
    std::mutex lock;
    std::unordered_map<String, TClass> byName;
};

TClassRegistry& ClassRegistry() {
    static TClassRegistry registry;
    return registry;
}

}  // namespace

bool TClassInfo::InheritsFrom(TClass cls) const {
    // The walk starts at this class, so a class inherits from itself. A null cls gives false,
    // because the loop ends before null is compared.
    for (TClass c = this; c; c = c->Parent)
        if (c == cls) return true;
    return false;
}

bool TClassInfo::ClassNameIs(const String& name) const { return SameText(Name, name); }

TObject* TClassInfo::Create(TObject* Arg) const { return CreateFunc(Arg); }

TClass TObject::StaticClass() {
    static const TClassInfo info(u"TObject", nullptr, &QvCreateInstance<TObject>);
    return &info;
}

TClass TObject::ClassType() const { return StaticClass(); }

void TObject::Free() {
    // Must come before delete: once the destructors run, a virtual call no longer reaches the
    // overrides of derived classes.
    BeforeDestruction();
    delete this;
}

void RaiseInvalidCast() { throw EInvalidCast(u"Invalid class typecast"); }

void RegisterClass(TClass cls) {
    if (!cls) return;
    auto& reg = ClassRegistry();
    std::lock_guard guard(reg.lock);
    String key = FoldName(cls->Name);
    auto it = reg.byName.find(key);
    if (it != reg.byName.end()) {
        if (it->second == cls) return;
        throw EFilerError(u"A class named " + cls->ClassName() + u" already exists");
    }
    reg.byName.emplace(std::move(key), cls);
}

void RegisterClasses(std::initializer_list<TClass> classes) {
    // A name clash throws part-way and leaves the classes before it registered.
    for (TClass cls : classes) RegisterClass(cls);
}

void UnRegisterClass(TClass cls) {
    if (!cls) return;
    auto& reg = ClassRegistry();
    std::lock_guard guard(reg.lock);
    auto it = reg.byName.find(FoldName(cls->Name));
    // The pointer is compared too, so a different class registered under the same name stays.
    if (it != reg.byName.end() && it->second == cls) reg.byName.erase(it);
}

void UnRegisterClasses(std::initializer_list<TClass> classes) {
    for (TClass cls : classes) UnRegisterClass(cls);
}

TClass GetClass(const String& className) {
    auto& reg = ClassRegistry();
    std::lock_guard guard(reg.lock);
    auto it = reg.byName.find(FoldName(className));
    return it == reg.byName.end() ? nullptr : it->second;
}

std::vector<TClass> RegisteredClasses() {
    auto& reg = ClassRegistry();
    std::lock_guard guard(reg.lock);
    std::vector<TClass> classes;
    classes.reserve(reg.byName.size());
    for (const auto& entry : reg.byName) classes.push_back(entry.second);
    return classes;
}

TClass FindClass(const String& className) {
    TClass cls = GetClass(className);
    if (!cls) throw EClassNotFound(u"Class " + className + u" not found");
    return cls;
}
