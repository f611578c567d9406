#pragma once
// Checks of what a streamable class stores in form streams, for the control suites.
//
// A table gives, per class, the published names and the stream defaults a class's
// description lists ("Name" or "Name=Default": True/False, an enumeration identifier, a set
// "[a,b]" or an integer). ExpectPublishes compares the class's published names with the
// table, naming every missing and every extra one, and checks that a new instance holds the
// listed defaults. SetAwayFromDefaults gives every writable published property (through
// nested objects, collections and string lists) a value other than its listed default (or,
// unlisted, other than its present value); Snapshot records every value by its dotted path,
// so a form written and read back into a fresh form can be compared path by path.

#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace PublishedCheck {

inline std::string Utf8(const String& s) { return StringToUtf8(s); }

// One class's list: names, with the default where the list gives one.
struct TClassList {
    TClass Class;
    std::vector<String> Entries;  // "Name" or "Name=Default"
};

inline std::pair<String, std::optional<String>> SplitEntry(const String& entry) {
    auto eq = entry.find(u'=');
    if (eq == String::npos) return {entry, std::nullopt};
    return {entry.substr(0, eq), entry.substr(eq + 1)};
}

// The ordinal a listed default names for the property; nullopt when it cannot be read.
inline std::optional<Int64> ParseDefault(const TPropInfo* prop, const String& text) {
    if (prop->Kind == tkSet) {
        if (text.size() < 2 || text.front() != u'[' || text.back() != u']') return std::nullopt;
        UInt64 bits = 0;
        String body = text.substr(1, text.size() - 2);
        std::size_t start = 0;
        while (start < body.size()) {
            std::size_t comma = body.find(u',', start);
            String ident = Trim(body.substr(start, comma == String::npos ? String::npos : comma - start));
            Integer v = GetEnumValue(prop->EnumType, ident);
            if (v < 0) return std::nullopt;
            bits |= UInt64(1) << v;
            if (comma == String::npos) break;
            start = comma + 1;
        }
        return static_cast<Int64>(bits);
    }
    if (prop->Kind == tkEnumeration) {
        Integer v = GetEnumValue(prop->EnumType, text);
        if (v < 0) return std::nullopt;
        return v;
    }
    try {
        return StrToInt64(text);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

inline const TClassList* FindList(const std::vector<TClassList>& lists, TClass cls) {
    for (const TClassList& l : lists)
        if (l.Class == cls) return &l;
    return nullptr;
}

// The listed default of a property of an object of that class, when the list gives one.
inline std::optional<Int64> ListedDefault(const std::vector<TClassList>& lists, TObject* obj, const TPropInfo* prop) {
    const TClassList* list = FindList(lists, obj->ClassType());
    if (!list || !prop->GetOrd) return std::nullopt;
    for (const String& entry : list->Entries) {
        auto [name, value] = SplitEntry(entry);
        if (SameText(name, prop->Name) && value) return ParseDefault(prop, *value);
    }
    return std::nullopt;
}

// The class publishes exactly the listed names; a new instance holds the listed defaults and
// the descriptions agree with them.
inline void ExpectPublishes(const TClassList& list, TObject* fresh) {
    const String className = list.Class->ClassName();
    std::set<String> listed;
    for (const String& entry : list.Entries) listed.insert(SplitEntry(entry).first);
    std::set<String> published;
    for (const TPropInfo* p : GetPropList(list.Class)) published.insert(p->Name);
    for (const String& name : listed)
        if (!published.count(name)) ADD_FAILURE() << Utf8(className) << " does not publish " << Utf8(name);
    for (const String& name : published)
        if (!listed.count(name)) ADD_FAILURE() << Utf8(className) << " publishes " << Utf8(name) << ", not in its list";
    for (const String& entry : list.Entries) {
        auto [name, text] = SplitEntry(entry);
        const TPropInfo* prop = GetPropInfo(list.Class, name);
        if (!prop || !text) continue;
        if (!prop->GetOrd) {
            ADD_FAILURE() << Utf8(className) << "." << Utf8(name) << " is not an ordinal, listed with a default";
            continue;
        }
        std::optional<Int64> value = ParseDefault(prop, *text);
        if (!value) {
            ADD_FAILURE() << Utf8(className) << "." << Utf8(name) << ": cannot read the listed default " << Utf8(*text);
            continue;
        }
        EXPECT_EQ(prop->GetOrd(fresh), *value) << Utf8(className) << "." << Utf8(name) << " of a new instance";
        if (prop->DefaultValue)
            EXPECT_EQ(*prop->DefaultValue, *value) << Utf8(className) << "." << Utf8(name) << " stream default";
    }
}

// The walk proves something only for values that left their defaults: every name the list
// gives is a property the walk could set (a listed name the class lacks fails here, though
// the walk, which follows what the class publishes, never met it), every property the list
// gives a default for holds another value in Changed, and so does every one of the nested
// objects of listed classes (paths the walk was told to skip aside).
inline void ExpectListedDefaultsLeft(const std::vector<TClassList>& lists, TPersistent* changed,
                                     const std::set<String>& skipped, const String& path = {}) {
    const TClassList* list = FindList(lists, changed->ClassType());
    if (list)
        for (const String& entry : list->Entries) {
            auto [name, text] = SplitEntry(entry);
            const TPropInfo* prop = GetPropInfo(changed, name);
            if (!prop) ADD_FAILURE() << Utf8(path + name) << " is listed but the class does not keep it";
            if (!text || !prop || !prop->GetOrd || skipped.count(path + name)) continue;
            std::optional<Int64> value = ParseDefault(prop, *text);
            if (value && prop->GetOrd(changed) == *value)
                ADD_FAILURE() << Utf8(path + name) << " still holds its default " << Utf8(*text);
        }
    for (const TPropInfo* p : GetPropList(changed)) {
        if (!p->GetObj) continue;
        TObject* value = p->GetObj(changed);
        if (auto* items = dynamic_cast<TCollection*>(value)) {
            for (Integer i = 0; i < items->Count(); ++i)
                if (FindList(lists, items->Items(i)->ClassType()))
                    ExpectListedDefaultsLeft(lists, items->Items(i), skipped, path + p->Name + u"[" + IntToStr(i) + u"].");
        } else if (auto* nested = dynamic_cast<TPersistent*>(value);
                   nested && !dynamic_cast<TComponent*>(nested) && FindList(lists, nested->ClassType())) {
            ExpectListedDefaultsLeft(lists, nested, skipped, path + p->Name + u".");
        }
    }
}

// A published handler that fits events of type Event and does nothing, so a round trip can
// assign every event a test form offers a handler for.
template <typename Event>
TMethodInfo AnyHandler(const String& name) {
    TMethodInfo info;
    info.Name = name;
    info.EventType = typeid(Event);
    info.Bind = [name](TObject* o) -> std::any {
        return Event(TBoundMethod<Event>{o, name, [](auto&&...) -> typename Event::result_type {
                                             if constexpr (!std::is_void_v<typename Event::result_type>) return {};
                                         }});
    };
    return info;
}

struct TContext {
    TComponent* Root = nullptr;
    const std::vector<TClassList>* Lists = nullptr;
    // Makes the component a reference property of this class points at (owned by the root);
    // null: the class is created as it is.
    std::function<TComponent*(TClass, TComponent*)> MakeComponent;
    // Values set by hand (the path's property is then left alone): for properties whose valid
    // values depend on others.
    std::map<String, std::function<void(TPersistent*)>> SetByHand;
    std::set<String> Skip;  // paths the walk leaves alone
    Integer Made = 0;
};

inline Int64 AwayFrom(const TPropInfo* prop, Int64 from) {
    if (prop->Kind == tkEnumeration) {
        Int64 count = prop->EnumType ? static_cast<Int64>(prop->EnumType->Names.size()) : 2;
        return (from + 1) % count;
    }
    if (prop->Kind == tkSet) {
        Int64 count = prop->EnumType ? static_cast<Int64>(prop->EnumType->Names.size()) : 1;
        return from ^ (Int64(1) << (count - 1));
    }
    if (prop->Kind == tkWChar) return from == u'A' ? u'B' : u'A';
    Int64 value = from + 3;
    return value > prop->MaxValue ? from - 3 : value;
}

inline void SetAwayFromDefaults(TPersistent* obj, TContext& ctx, const String& path = {});

inline void SetOne(TPersistent* obj, const TPropInfo* p, TContext& ctx, const String& path) {
    if (p->GetOrd && p->SetOrd) {
        std::optional<Int64> from = ctx.Lists ? ListedDefault(*ctx.Lists, obj, p) : std::nullopt;
        if (!from) from = p->DefaultValue ? *p->DefaultValue : p->GetOrd(obj);
        p->SetOrd(obj, AwayFrom(p, *from));
    } else if (p->GetStr && p->SetStr) {
        p->SetStr(obj, u"v" + p->Name);
    } else if (p->GetFloat && p->SetFloat) {
        p->SetFloat(obj, p->GetFloat(obj) + 2.5);
    } else if (p->GetVariant && p->SetVariant) {
        Variant current = p->GetVariant(obj);
        p->SetVariant(obj, VarType(current) == varInteger && current.AsInt64() == 7 ? Variant(8) : Variant(7));
    } else if (p->GetMethod && p->SetMethod) {
        // The first handler of the root whose event type fits.
        for (const TMethodInfo* m : GetMethodList(ctx.Root->ClassType())) {
            try {
                p->SetMethod(obj, {ctx.Root, m->Name});
                return;
            } catch (const EPropertyError&) {
            }
        }
        ADD_FAILURE() << Utf8(path) << ": the test form has no handler of its event type";
    } else if (p->GetObj) {
        TObject* value = p->GetObj(obj);
        auto* component = dynamic_cast<TComponent*>(value);
        bool reference = p->PropClass && p->PropClass->InheritsFrom(TComponent::StaticClass()) &&
                         !(component && component->ComponentStyle().Contains(csSubComponent));
        if (reference) {
            if (!p->SetObj) return;
            TComponent* made = ctx.MakeComponent ? ctx.MakeComponent(p->PropClass, ctx.Root) : nullptr;
            if (!made) made = p->PropClass->Create<TComponent>(ctx.Root);
            if (made->Name().empty()) made->SetName(u"Made" + IntToStr(++ctx.Made));
            p->SetObj(obj, made);
        } else if (auto* strings = dynamic_cast<TStrings*>(value)) {
            strings->Add(u"uno");
            strings->Add(u"dos");
        } else if (auto* coll = dynamic_cast<TCollection*>(value)) {
            // As a reader fills it: inside one update.
            coll->BeginUpdate();
            coll->Clear();
            TCollectionItem* item = coll->Add();
            coll->EndUpdate();
            SetAwayFromDefaults(item, ctx, path + u"[0].");
        } else if (auto* nested = dynamic_cast<TPersistent*>(value)) {
            SetAwayFromDefaults(nested, ctx, path + u".");
        }
    }
}

inline void SetAwayFromDefaults(TPersistent* obj, TContext& ctx, const String& path) {
    for (const TPropInfo* p : GetPropList(obj)) {
        const String here = path + p->Name;
        // Left alone only what the test says: a property the code never stores is set too, so
        // that one wrongly left unstored shows in the comparison of what is read back.
        if (ctx.Skip.count(here)) continue;
        if (auto hand = ctx.SetByHand.find(here); hand != ctx.SetByHand.end()) {
            hand->second(obj);
            continue;
        }
        try {
            SetOne(obj, p, ctx, here);
        } catch (const Exception& e) {
            ADD_FAILURE() << Utf8(here) << ": setting it raised " << Utf8(e.Message());
        }
    }
}

using TSnapshot = std::map<std::string, std::string>;

// Every published value by path, whether or not the code means to store it: what a form
// must bring back is decided by the test's rules, never by the stored tests under check;
// references by the referenced component's name.
inline void Snapshot(TPersistent* obj, TSnapshot& out, const String& path = {}, int depth = 0) {
    if (!obj || depth > 6) return;
    for (const TPropInfo* p : GetPropList(obj)) {
        const std::string here = Utf8(path + p->Name);
        if (p->GetOrd)
            out[here] = std::to_string(p->GetOrd(obj));
        else if (p->GetStr)
            out[here] = Utf8(p->GetStr(obj));
        else if (p->GetFloat)
            out[here] = std::to_string(static_cast<double>(p->GetFloat(obj)));
        else if (p->GetMethod)
            out[here] = Utf8(p->GetMethod(obj).Name);
        else if (p->GetVariant) {
            Variant value = p->GetVariant(obj);
            out[here] = "type " + std::to_string(VarType(value)) + " " + Utf8(VarToStr(value));
        }
        else if (p->GetObj) {
            TObject* value = p->GetObj(obj);
            if (!value)
                out[here] = "nil";
            else if (auto* strings = dynamic_cast<TStrings*>(value))
                out[here] = Utf8(strings->Text());
            else if (auto* coll = dynamic_cast<TCollection*>(value)) {
                out[here] = "count " + std::to_string(coll->Count());
                for (Integer i = 0; i < coll->Count(); ++i)
                    Snapshot(coll->Items(i), out, path + p->Name + u"[" + IntToStr(i) + u"].",
                             depth + 1);
            } else if (auto* comp = dynamic_cast<TComponent*>(value);
                       comp && !comp->ComponentStyle().Contains(csSubComponent))
                out[here] = "-> " + Utf8(comp->Name());
            else if (auto* nested = dynamic_cast<TPersistent*>(value))
                Snapshot(nested, out, path + p->Name + u".", depth + 1);
        }
    }
}

// What a test's rules say a form does not hold for an object: values by path, which the copy
// read back need not hold, and bits of an ordinal value by path (elements of a set, or a
// switch as bit 1) that come back clear, as an assigned-values set comes back made of the
// values the form held. Written from the rules of the classes under test, never from their
// stored tests.
struct TNotWritten {
    std::set<std::string> Paths;
    std::map<std::string, Int64> ClearedBits;
};

// The paths of a whose values b lacks or holds otherwise ("path: a's / b's"), but for what
// notWritten leaves out.
inline std::vector<std::string> Differences(const TSnapshot& a, const TSnapshot& b, const TNotWritten& notWritten = {}) {
    std::vector<std::string> result;
    for (auto& [path, value] : a) {
        if (notWritten.Paths.count(path)) continue;
        auto other = b.find(path);
        if (other == b.end()) {
            result.push_back(path + " (missing)");
            continue;
        }
        std::string expected = value;
        if (auto cleared = notWritten.ClearedBits.find(path); cleared != notWritten.ClearedBits.end())
            expected = std::to_string(std::stoll(value) & ~cleared->second);
        if (other->second != expected) result.push_back(path + ": " + expected + " / " + other->second);
    }
    return result;
}

inline TBytes StoreForm(TComponent* root) {
    TBytesStream s;
    WriteComponentToStream(s, root);
    TBytes b = s.Bytes();
    b.resize(static_cast<std::size_t>(s.Size()));
    return b;
}

// The control AName of the form read back holds every published value of the written form's
// control AName (but for what notWritten leaves out, by paths below the control), and that
// control left each listed default it was meant to leave (the round trip proves something
// only for values that left their defaults).
inline void ExpectControlReadBackEqual(const std::vector<TClassList>& lists, TComponent* written,
                                       TComponent* read, const String& name, const std::set<String>& skipped,
                                       const TNotWritten& notWritten = {}) {
    SCOPED_TRACE(Utf8(name));
    TComponent* source = written->FindComponent(name);
    TComponent* copy = read->FindComponent(name);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    TSnapshot before, after;
    Snapshot(source, before);
    Snapshot(copy, after);
    for (const std::string& difference : Differences(before, after, notWritten)) ADD_FAILURE() << difference;
    ExpectListedDefaultsLeft(lists, source, skipped, name + u".");
}

}  // namespace PublishedCheck
