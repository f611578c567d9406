// What a persistent field stores in a form stream, against the host's published list for its
// fields: the name it binds to, how it shows and edits its value, how it is kept and looked
// up, and its events. A field set away from every default comes back equal from a form.

#include "platform/db/DB.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "tests/support/PublishedTables.h"
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    RegisterClasses({TStringField::StaticClass(),     TWideStringField::StaticClass(), TGuidField::StaticClass(),
                     TIntegerField::StaticClass(),    TSmallintField::StaticClass(),   TShortintField::StaticClass(),
                     TByteField::StaticClass(),       TWordField::StaticClass(),       TLongWordField::StaticClass(),
                     TAutoIncField::StaticClass(),    TLargeintField::StaticClass(),   TFloatField::StaticClass(),
                     TCurrencyField::StaticClass(),   TBCDField::StaticClass(),        TFMTBCDField::StaticClass(),
                     TBooleanField::StaticClass(),    TDateTimeField::StaticClass(),   TDateField::StaticClass(),
                     TTimeField::StaticClass(),       TSQLTimeStampField::StaticClass(), TBytesField::StaticClass(),
                     TVarBytesField::StaticClass(),   TBlobField::StaticClass(),       TMemoField::StaticClass(),
                     TWideMemoField::StaticClass(),   TGraphicField::StaticClass(),    TVariantField::StaticClass(),
                     TArrayDataSet::StaticClass()});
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

// The rows of ABase with ARows put in: a row of a path ABase has takes its place (a kind that
// publishes a setting again with a default of its own), the others follow.
std::vector<TPublishedCase> WithRows(std::vector<TPublishedCase> ABase, const std::vector<TPublishedCase>& ARows) {
    for (const TPublishedCase& row : ARows) {
        auto same = std::find_if(ABase.begin(), ABase.end(), [&](const TPublishedCase& c) { return c.Path == row.Path; });
        if (same != ABase.end()) *same = row;
        else ABase.push_back(row);
    }
    return ABase;
}

// What each field kind publishes besides the field's settings, as the host's kind of that name
// does, with the host's stream defaults.
std::vector<TPublishedCase> StringFieldCases() {
    return {
        {"EditMask", "", "!>LL-0000;1;_"},
        {"FixedChar", "False", "True"},
        {"Size", "20", "9"},
        {"Transliterate", "True", "False"},
    };
}

// A GUID is always 38 characters: its size is written (away from the string field's 20) and
// cannot be set to anything else.
std::vector<TPublishedCase> GuidFieldCases() { return WithRows(StringFieldCases(), {{"Size", std::nullopt, "38"}}); }

// Numbers align right unless told otherwise, so a left-aligned one must be written.
std::vector<TPublishedCase> NumericFieldCases() {
    return {
        {"Alignment", "taRightJustify", "taLeftJustify"},
        {"DisplayFormat", "", "#,##0.00"},
        {"EditFormat", "", "0.00"},
    };
}

std::vector<TPublishedCase> IntegerFieldCases() {
    return WithRows(NumericFieldCases(), {{"MaxValue", "0", "120"}, {"MinValue", "0", "-3"}});
}

// A server-numbered field starts numbered by the server: that is its default, and a field set
// back to no numbering must say so on the form.
std::vector<TPublishedCase> AutoIncFieldCases() {
    return WithRows(IntegerFieldCases(), {{"AutoGenerateValue", "arAutoInc", "arNone"}});
}

// Limits beyond 32 bits.
std::vector<TPublishedCase> LargeintFieldCases() {
    return WithRows(NumericFieldCases(), {{"MaxValue", "0", "9000000000"}, {"MinValue", "0", "-9000000000"}});
}

std::vector<TPublishedCase> FloatFieldCases() {
    return WithRows(NumericFieldCases(), {
                                             {"Currency", "False", "True"},
                                             {"MaxValue", "0", "5000.5"},
                                             {"MinValue", "0", "-250.25"},
                                             {"Precision", "15", "9"},
                                         });
}

// A currency field shows money unless told otherwise.
std::vector<TPublishedCase> CurrencyFieldCases() { return WithRows(FloatFieldCases(), {{"Currency", "True", "False"}}); }

std::vector<TPublishedCase> BCDFieldCases() {
    return WithRows(NumericFieldCases(), {
                                             {"Currency", "False", "True"},
                                             {"MaxValue", "0", "9999.75"},
                                             {"MinValue", "0", "-12.5"},
                                             {"Precision", "0", "12"},
                                             {"Size", "4", "2"},
                                         });
}

std::vector<TPublishedCase> FMTBCDFieldCases() {
    return WithRows(NumericFieldCases(), {
                                             {"Currency", "False", "True"},
                                             {"MaxValue", "", "99999999999999999999.99"},
                                             {"MinValue", "", "-0.01"},
                                             {"Precision", "15", "30"},
                                             {"Size", "8", "2"},
                                         });
}

std::vector<TPublishedCase> BooleanFieldCases() { return {{"DisplayValues", "", "S;N"}}; }

std::vector<TPublishedCase> DateTimeFieldCases() {
    return {{"DisplayFormat", "", "dd/mm/yyyy hh:nn"}, {"EditMask", "", "!99/99/0000;1;_"}};
}

std::vector<TPublishedCase> BinaryFieldCases() { return {{"Size", "16", "32"}}; }

std::vector<TPublishedCase> BlobFieldCases(const std::string& ABlobType, const std::string& AOther) {
    return {{"BlobType", ABlobType, AOther}, {"Size", "0", "240"}};
}

// Each field class streams may name, with the rows it publishes besides the field's.
struct TFieldKindTable {
    TClass Class;
    std::vector<TPublishedCase> Rows;
};

const std::vector<TFieldKindTable>& FieldKindTables() {
    static const std::vector<TFieldKindTable> tables = {
        {TStringField::StaticClass(), StringFieldCases()},
        {TWideStringField::StaticClass(), StringFieldCases()},
        {TGuidField::StaticClass(), GuidFieldCases()},
        {TIntegerField::StaticClass(), IntegerFieldCases()},
        {TSmallintField::StaticClass(), IntegerFieldCases()},
        {TShortintField::StaticClass(), IntegerFieldCases()},
        {TByteField::StaticClass(), IntegerFieldCases()},
        {TWordField::StaticClass(), IntegerFieldCases()},
        {TLongWordField::StaticClass(), IntegerFieldCases()},
        {TAutoIncField::StaticClass(), AutoIncFieldCases()},
        {TLargeintField::StaticClass(), LargeintFieldCases()},
        {TFloatField::StaticClass(), FloatFieldCases()},
        {TCurrencyField::StaticClass(), CurrencyFieldCases()},
        {TBCDField::StaticClass(), BCDFieldCases()},
        {TFMTBCDField::StaticClass(), FMTBCDFieldCases()},
        {TBooleanField::StaticClass(), BooleanFieldCases()},
        {TDateTimeField::StaticClass(), DateTimeFieldCases()},
        {TDateField::StaticClass(), DateTimeFieldCases()},
        {TTimeField::StaticClass(), DateTimeFieldCases()},
        {TSQLTimeStampField::StaticClass(), DateTimeFieldCases()},
        {TBytesField::StaticClass(), BinaryFieldCases()},
        {TVarBytesField::StaticClass(), BinaryFieldCases()},
        {TBlobField::StaticClass(), BlobFieldCases("ftBlob", "ftGraphic")},
        {TMemoField::StaticClass(), BlobFieldCases("ftMemo", "ftFmtMemo")},
        {TWideMemoField::StaticClass(), BlobFieldCases("ftWideMemo", "ftMemo")},
        {TGraphicField::StaticClass(), BlobFieldCases("ftGraphic", "ftBlob")},
        {TVariantField::StaticClass(), {}},
    };
    return tables;
}

// The field's rows, with those of the kind in their places.
std::vector<TPublishedCase> KindCases(const TFieldKindTable& ATable) { return WithRows(FieldCases(), ATable.Rows); }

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

// Each kind publishes the field's settings and its own, no more, and a fresh field of the kind
// holds the kind's defaults and writes none of them.
TEST(FieldsPublishedTest, EachFieldKindPublishesItsOwnSettingsWithTheirDefaults) {
    for (const TFieldKindTable& table : FieldKindTables()) {
        SCOPED_TRACE(QvAsText(table.Class->ClassName()));
        std::vector<std::string> names = QvTopNames(KindCases(table));
        names.insert(names.end(), {"Index", "Lookup"});
        EXPECT_TRUE(QvPublishesExactly(table.Class, names));
        TFieldsModule module(nullptr);
        QvExpectDefaultsNotWritten(&module, table.Class->Create<TField>(&module), table.Rows);
    }
}

// A module holding one persistent field of each kind, every setting away from its default,
// reads back every field with its class and every published value.
TEST(FieldsPublishedTest, PersistentFieldsOfEveryKindComeBackWithTheirSettings) {
    TMemoryStream stream;
    TFieldsModule written(nullptr);
    for (const TFieldKindTable& table : FieldKindTables()) {
        SCOPED_TRACE(QvAsText(table.Class->ClassName()));
        auto* field = table.Class->Create<TField>(&written);
        field->SetName(u"Q_" + table.Class->ClassName());
        QvSetValues(field, KindCases(table), &written);
    }
    WriteComponentToStream(stream, &written);
    TFieldsModule read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    for (const TFieldKindTable& table : FieldKindTables()) {
        SCOPED_TRACE(QvAsText(table.Class->ClassName()));
        const String name = u"Q_" + table.Class->ClassName();
        TComponent* back = read.FindComponent(name);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->ClassType(), table.Class);
        QvExpectValues(back, KindCases(table));
        QvExpectSameProperties(written.FindComponent(name), back);
    }
}

// Every class of the platform that streams may name here has a table: a field class
// registered without one fails, naming it. The array dataset is the tests' own.
TEST(FieldsPublishedTest, EveryRegisteredPlatformClassHasATable) {
    std::set<TClass> tabled;
    for (const TFieldKindTable& table : FieldKindTables()) tabled.insert(table.Class);
    for (TClass cls : QvRegisteredPlatformClasses({"TArrayDataSet"}))
        EXPECT_TRUE(tabled.count(cls)) << QvAsText(cls->ClassName()) << " is registered without a table";
}

}  // namespace
