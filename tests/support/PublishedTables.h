#pragma once
// Checks of what a class keeps in form streams, driven by tables written from its published
// list: the names it publishes (no more, no fewer), each property's default on a fresh
// object, and every property read back from a stream with the value it was written with.
//
// A table row names a property by path ("TitleFont.Size" reaches into an owned object) and
// gives, as text, its default (none where the list gives none to check) and a value other
// than the default. Values are written as a form stream would name them: integers in decimal,
// enumerations and Booleans by identifier, sets as "[a,b]", strings as they are, string lists
// as lines joined by "|", components by name (empty for none) and events by the name of the
// root's published method that handles them.

#include "platform/rtl/Component.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TPublishedCase {
    std::string Path;
    std::optional<std::string> Default;  // none: not checked
    std::string Value;
};

inline String QvAsString(const std::string& AText) { return String(AText.begin(), AText.end()); }

inline std::string QvAsText(const String& AText) {
    std::string result;
    for (Char c : AText) result += c < 128 ? char(c) : '?';
    return result;
}

// The published names of a class (and its ancestors).
inline std::set<std::string> QvPublishedNames(TClass AClass) {
    std::set<std::string> names;
    for (const TPropInfo* prop : GetPropList(AClass)) names.insert(QvAsText(prop->Name));
    return names;
}

// Success when AClass publishes exactly the names listed; otherwise the extra and the missing
// names.
inline ::testing::AssertionResult QvPublishesExactly(TClass AClass, const std::vector<std::string>& AExpected) {
    const std::set<std::string> actual = QvPublishedNames(AClass);
    const std::set<std::string> expected(AExpected.begin(), AExpected.end());
    std::string extra, missing;
    for (const std::string& name : actual)
        if (!expected.count(name)) extra += " " + name;
    for (const std::string& name : expected)
        if (!actual.count(name)) missing += " " + name;
    if (extra.empty() && missing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QvAsText(AClass->ClassName()) << " publishes" << (extra.empty() ? "" : " extra:")
                                         << extra << (missing.empty() ? "" : "; lacks:") << missing;
}

// The names of a table's rows up to the first dot: what the class itself publishes.
inline std::vector<std::string> QvTopNames(const std::vector<TPublishedCase>& ACases) {
    std::set<std::string> names;
    for (const TPublishedCase& c : ACases) {
        names.insert(c.Path.substr(0, c.Path.find('.')));
    }
    return {names.begin(), names.end()};
}

// The object that holds the last step of a dotted path, and that step's description.
inline TObject* QvPropOwner(TObject* AObject, const std::string& APath, const TPropInfo*& AProp) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = APath.find('.', start);
        AProp = GetPropInfo(AObject, QvAsString(APath.substr(start, dot - start)));
        if (!AProp) throw EPropertyError(QvAsString("Property " + APath + " does not exist"));
        if (dot == std::string::npos) return AObject;
        AObject = GetObjectProp(AObject, AProp);
        start = dot + 1;
    }
}

inline std::string QvPropText(TObject* AObject, const std::string& APath) {
    const TPropInfo* prop = nullptr;
    TObject* owner = QvPropOwner(AObject, APath, prop);
    switch (prop->Kind) {
    case tkEnumeration:
        return QvAsText(GetEnumName(prop->EnumType, GetOrdProp(owner, prop)));
    case tkSet: {
        std::string text;
        const auto bits = static_cast<UInt64>(GetOrdProp(owner, prop));
        for (int i = 0; i < 64; ++i)
            if ((bits >> i) & 1) text += (text.empty() ? "" : ",") + QvAsText(GetEnumName(prop->EnumType, i));
        return "[" + text + "]";
    }
    case tkUString:
        return QvAsText(GetStrProp(owner, prop));
    case tkFloat: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.6Lg", GetFloatProp(owner, prop));
        return buffer;
    }
    case tkClass: {
        TObject* value = GetObjectProp(owner, prop);
        if (auto* lines = dynamic_cast<TStrings*>(value)) {
            std::string text;
            for (Integer i = 0; i < lines->Count(); ++i) text += (i ? "|" : "") + QvAsText(lines->Get(i));
            return text;
        }
        if (auto* component = dynamic_cast<TComponent*>(value)) return QvAsText(component->Name());
        return value ? "(object)" : "";
    }
    case tkMethod:
        return QvAsText(prop->GetMethod(owner).Name);
    case tkVariant: {
        // Null and Unassigned apart from an empty text; integers by value, since a stream
        // keeps an integer in the smallest form that holds it, as the host's writer does.
        const Variant value = prop->GetVariant(owner);
        if (VarIsNull(value)) return "(null)";
        if (VarIsEmpty(value)) return "(unassigned)";
        return QvAsText(VarToStr(value));
    }
    default:
        return std::to_string(GetOrdProp(owner, prop));
    }
}

// A colour (or any integer) as the tables write it.
inline std::string QvInt(Int64 AValue) { return std::to_string(AValue); }

// Sets a property from its text; components are looked up among ARoot's, events bound to
// ARoot's published methods.
inline void QvSetPropText(TObject* AObject, const std::string& APath, const std::string& AText, TComponent* ARoot) {
    const TPropInfo* prop = nullptr;
    TObject* owner = QvPropOwner(AObject, APath, prop);
    switch (prop->Kind) {
    case tkEnumeration: {
        const Integer value = GetEnumValue(prop->EnumType, QvAsString(AText));
        if (value < 0) throw EPropertyError(QvAsString("no value " + AText + " for " + APath));
        SetOrdProp(owner, prop, value);
        return;
    }
    case tkSet: {
        UInt64 bits = 0;
        std::string items = AText.substr(1, AText.size() - 2);
        std::size_t start = 0;
        while (start < items.size()) {
            std::size_t comma = items.find(',', start);
            if (comma == std::string::npos) comma = items.size();
            const Integer value = GetEnumValue(prop->EnumType, QvAsString(items.substr(start, comma - start)));
            if (value < 0) throw EPropertyError(QvAsString("no member " + items + " for " + APath));
            bits |= UInt64(1) << value;
            start = comma + 1;
        }
        SetOrdProp(owner, prop, static_cast<Int64>(bits));
        return;
    }
    case tkUString:
        SetStrProp(owner, prop, QvAsString(AText));
        return;
    case tkFloat:
        SetFloatProp(owner, prop, std::stold(AText));
        return;
    case tkClass: {
        if (auto* lines = dynamic_cast<TStrings*>(GetObjectProp(owner, prop))) {
            lines->Clear();
            std::size_t start = 0;
            while (start <= AText.size()) {
                std::size_t bar = AText.find('|', start);
                if (bar == std::string::npos) bar = AText.size();
                lines->Add(QvAsString(AText.substr(start, bar - start)));
                start = bar + 1;
            }
            return;
        }
        TComponent* value = AText.empty() ? nullptr : ARoot->FindComponent(QvAsString(AText));
        if (!AText.empty() && !value) throw EPropertyError(QvAsString("no component " + AText));
        SetObjectProp(owner, prop, value);
        return;
    }
    case tkMethod:
        prop->SetMethod(owner, TMethod{AText.empty() ? nullptr : ARoot, QvAsString(AText)});
        return;
    default:
        SetOrdProp(owner, prop, std::stoll(AText));
        return;
    }
}

// Every row's default read on a fresh object.
inline void QvExpectDefaults(TObject* AObject, const std::vector<TPublishedCase>& ACases) {
    for (const TPublishedCase& c : ACases)
        if (c.Default) EXPECT_EQ(QvPropText(AObject, c.Path), *c.Default) << c.Path << " on a fresh object";
}

inline void QvSetValues(TObject* AObject, const std::vector<TPublishedCase>& ACases, TComponent* ARoot) {
    for (const TPublishedCase& c : ACases) {
        SCOPED_TRACE(c.Path);
        if (c.Default) ASSERT_NE(*c.Default, c.Value) << "a value other than the default";
        QvSetPropText(AObject, c.Path, c.Value, ARoot);
        ASSERT_EQ(QvPropText(AObject, c.Path), c.Value) << c.Path << " as set";
    }
}

inline void QvExpectValues(TObject* AObject, const std::vector<TPublishedCase>& ACases) {
    for (const TPublishedCase& c : ACases) EXPECT_EQ(QvPropText(AObject, c.Path), c.Value) << c.Path << " read back";
}

// The rows of several tables, in order.
inline std::vector<TPublishedCase> QvJoined(std::initializer_list<std::vector<TPublishedCase>> AParts) {
    std::vector<TPublishedCase> all;
    for (const auto& part : AParts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Whether a form stream holds a property of that name: names are stored as a 16-bit count
// followed by UTF-16 code units, so the count keeps "Color" from matching "FooterColor".
inline bool QvStreamHoldsName(TMemoryStream& AStream, const std::string& AName) {
    std::string needle;
    needle += char(AName.size() & 0xFF);
    needle += char(AName.size() >> 8);
    for (char c : AName) needle += {c, '\0'};
    const std::string bytes(static_cast<const char*>(AStream.Memory()), std::size_t(AStream.Size()));
    return bytes.find(needle) != std::string::npos;
}

// A fresh control on AForm reads every row's default and the form's stream holds none of them,
// but for the names in AAlwaysWritten (the bounds every control stores).
inline void QvExpectDefaultsNotWritten(TComponent* AForm, TObject* AControl, const std::vector<TPublishedCase>& ACases,
                                       const std::vector<std::string>& AAlwaysWritten = {}) {
    QvExpectDefaults(AControl, ACases);
    TMemoryStream stream;
    WriteComponentToStream(stream, AForm);
    for (const TPublishedCase& row : ACases) {
        const bool always = std::find(AAlwaysWritten.begin(), AAlwaysWritten.end(), row.Path) != AAlwaysWritten.end();
        if (row.Default && !always)
            EXPECT_FALSE(QvStreamHoldsName(stream, row.Path)) << row.Path << " written at its default";
    }
}

// Reads the form written to AStream into the fresh AForm and answers its control AName, which
// must have been made from its registered class AClass (null, with the failure, when not).
inline TControl* QvReadBackControl(TMemoryStream& AStream, TComponent* AForm, const String& AName, TClass AClass) {
    AStream.SetPosition(0);
    ReadComponentFromStream(AStream, AForm);
    auto* back = dynamic_cast<TControl*>(AForm->FindComponent(AName));
    EXPECT_NE(back, nullptr) << "made from its registered class";
    if (!back) return nullptr;
    EXPECT_EQ(back->ClassType(), AClass);
    return back;
}

// A control of class C named AName, placed on AForm.
template <typename C>
C* QvAddControl(TWinControl* AForm, const String& AName) {
    auto* control = new C(AForm);
    control->SetName(AName);
    control->SetParent(AForm);
    return control;
}

// The settings, set on the control AAdd places on a fresh form of type F, come back on the
// control named AName of another fresh F that reads the first one's stream, made from its
// registered class AClass.
template <typename F>
void QvExpectSettingsComeBack(const std::function<TControl*(F&)>& AAdd, TClass AClass,
                              const std::vector<TPublishedCase>& ASettings, const String& AName = u"Control") {
    TMemoryStream stream;
    {
        F written(nullptr);
        QvSetValues(AAdd(written), ASettings, &written);
        WriteComponentToStream(stream, &written);
    }
    F read(nullptr);
    TControl* back = QvReadBackControl(stream, &read, AName, AClass);
    ASSERT_NE(back, nullptr);
    QvExpectValues(back, ASettings);
}

// Every published value of two objects of one class, compared as a stream keeps them: owned
// objects and collection items property by property, lists by their lines, components by
// name, events by handler name. A mismatch names its path.
inline void QvExpectSameProperties(TObject* AExpected, TObject* AActual, const std::string& APath = "") {
    for (const TPropInfo* prop : GetPropList(AExpected)) {
        const std::string path = APath + QvAsText(prop->Name);
        if (prop->Kind == tkClass) {
            TObject* expected = GetObjectProp(AExpected, prop);
            TObject* actual = GetObjectProp(AActual, prop);
            // Components, lists and empty references compare by their text.
            if (!expected || dynamic_cast<TComponent*>(expected) || dynamic_cast<TStrings*>(expected)) {
                EXPECT_EQ(QvPropText(AExpected, QvAsText(prop->Name)), QvPropText(AActual, QvAsText(prop->Name))) << path;
            } else if (auto* items = dynamic_cast<TCollection*>(expected)) {
                auto* actualItems = dynamic_cast<TCollection*>(actual);
                ASSERT_NE(actualItems, nullptr) << path;
                ASSERT_EQ(items->Count(), actualItems->Count()) << path;
                for (Integer i = 0; i < items->Count(); ++i)
                    QvExpectSameProperties(items->Items(i), actualItems->Items(i), path + "[" + std::to_string(i) + "].");
            } else {
                ASSERT_NE(actual, nullptr) << path;
                QvExpectSameProperties(expected, actual, path + ".");
            }
            continue;
        }
        EXPECT_EQ(QvPropText(AExpected, QvAsText(prop->Name)), QvPropText(AActual, QvAsText(prop->Name))) << path;
    }
}

// The classes registered now that are the platform's own: not a library's (their names begin
// with Tcx, Tdx or TRz, or end in Eh) nor one of AFixtures, the test binary's own classes.
inline std::vector<TClass> QvRegisteredPlatformClasses(const std::set<std::string>& AFixtures) {
    std::vector<TClass> classes;
    for (TClass cls : RegisteredClasses()) {
        const std::string name = QvAsText(cls->ClassName());
        const bool library = name.rfind("Tcx", 0) == 0 || name.rfind("Tdx", 0) == 0 || name.rfind("TRz", 0) == 0 ||
                             (name.size() > 2 && name.compare(name.size() - 2, 2, "Eh") == 0);
        if (!library && !AFixtures.count(name)) classes.push_back(cls);
    }
    return classes;
}

// A handler for every event type, for forms that publish one method per event they stream:
// it accepts any arguments and answers the default of whatever the event returns.
struct TQvAnyHandler {
    struct TResult {
        template <typename T>
        operator T() const {
            return T{};
        }
    };
    template <typename... A>
    TResult operator()(A&&...) const {
        return {};
    }
};

// PublishedMethod for an event property of class C reached through Getter, named AName.
#define QV_ANY_HANDLER_FOR(Form, C, Getter, AName)                                                       \
    PublishedMethod<std::remove_cvref_t<decltype(std::declval<C&>().Getter())>>(AName, &Form::AnyHandler)
