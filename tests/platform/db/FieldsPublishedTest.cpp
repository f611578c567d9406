// What a persistent field stores in a form stream, against the host's published list for its
// fields: the name it binds to, how it shows and edits its value, how it is kept and looked
// up, and its events. A field set away from every default comes back equal from a form.

#include "platform/db/DB.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "tests/support/PublishedTables.h"
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A data module of a kind: the fields' owner, with a handler for each field event and a
// dataset a lookup field reads.
class TFieldsModule : public TComponent {
    QV_CLASS(TFieldsModule, TComponent)
    explicit TFieldsModule(TComponent* AOwner) : TComponent(AOwner) {
        SetName(u"Datos");
        (new TArrayDataSet(this))->SetName(u"Provincias");
    }
    TQvAnyHandler AnyHandler;
};

const bool fieldsModuleReady = [] {
    PublishMethods(TFieldsModule::StaticClass(),
                   {QV_ANY_HANDLER_FOR(TFieldsModule, TField, OnChange, u"FieldChanged"),
                    QV_ANY_HANDLER_FOR(TFieldsModule, TField, OnGetText, u"FieldGetText"),
                    QV_ANY_HANDLER_FOR(TFieldsModule, TField, OnSetText, u"FieldSetText")});
    RegisterClasses({TStringField::StaticClass(), TArrayDataSet::StaticClass()});
    return true;
}();

// The host field's published list (a stored test keeps the index, which is the field's place,
// and the lookup switch, which its kind says, out of the stream).
std::vector<TPublishedCase> FieldCases() {
    return {
        {"Alignment", "taLeftJustify", "taRightJustify"},
        {"AutoGenerateValue", "arNone", "arDefault"},
        {"ConstraintErrorMessage", "", "Fecha fuera del ejercicio"},
        {"CustomConstraint", "", "FECHA >= 2015"},
        {"DefaultExpression", "", "SYSDATE"},
        {"FieldName", "", "FECHA_ALTA"},
        {"DisplayLabel", std::nullopt, "Fecha de alta"},
        {"DisplayWidth", std::nullopt, "19"},
        {"FieldKind", "fkData", "fkLookup"},
        {"KeyFields", "", "PROVINCIA"},
        {"LookupCache", "False", "True"},
        {"LookupDataSet", "", "Provincias"},
        {"LookupKeyFields", "", "CODIGO"},
        {"LookupResultField", "", "NOMBRE"},
        {"Origin", "", "TERCEROS.FECHA_ALTA"},
        {"ProviderFlags", "[pfInUpdate,pfInWhere]", "[pfInKey]"},
        {"ReadOnly", "False", "True"},
        {"Required", "False", "True"},
        {"Visible", "True", "False"},
        {"OnChange", "", "FieldChanged"},
        {"OnGetText", "", "FieldGetText"},
        {"OnSetText", "", "FieldSetText"},
        {"OnValidate", "", "FieldChanged"},
    };
}

TEST(FieldsPublishedTest, AFieldPublishesTheHostsFieldSettings) {
    std::vector<std::string> names = QvTopNames(FieldCases());
    names.insert(names.end(), {"Index", "Lookup"});
    EXPECT_TRUE(QvPublishesExactly(TField::StaticClass(), names));
    TStringField fresh(nullptr);
    QvExpectDefaults(&fresh, FieldCases());
    EXPECT_FALSE(IsStoredProp(&fresh, GetPropInfo(&fresh, u"DisplayLabel"))) << "the name it shows in its place";
}

// A persistent field read back from its module binds to its column again and shows its label.
TEST(FieldsPublishedTest, APersistentFieldComesBackWithEverySetting) {
    TMemoryStream stream;
    {
        TFieldsModule written(nullptr);
        auto* field = new TStringField(&written);
        field->SetName(u"Q_TERCEROSFECHA_ALTA");
        QvSetValues(field, FieldCases(), &written);
        WriteComponentToStream(stream, &written);
    }
    TFieldsModule read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* back = dynamic_cast<TStringField*>(read.FindComponent(u"Q_TERCEROSFECHA_ALTA"));
    ASSERT_NE(back, nullptr);
    QvExpectValues(back, FieldCases());
    EXPECT_EQ(back->FieldName(), u"FECHA_ALTA");
    EXPECT_EQ(back->DisplayLabel(), u"Fecha de alta");
}

// Every class of the platform that streams may name here has a table: a field class
// registered without one fails, naming it. The string field reads the field's table back; the
// array dataset is the tests' own.
TEST(FieldsPublishedTest, EveryRegisteredPlatformClassHasATable) {
    const std::set<TClass> tabled = {TStringField::StaticClass()};
    for (TClass cls : QvRegisteredPlatformClasses({"TArrayDataSet"}))
        EXPECT_TRUE(tabled.count(cls)) << QvAsText(cls->ClassName()) << " is registered without a table";
}

}  // namespace
