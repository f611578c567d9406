// What the Oracle field classes a stream may name publish, against lists written by hand from
// their descriptions, each beside the host field's own settings, and a check that every
// registered field class has a row.
#include "dataaccess/oracle/OraFields.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Streams.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace PublishedCheck;

// The host field's settings: the name it binds to, how it shows and edits its value, how it is
// kept and looked up, and its events.
#define QV_HOST_FIELD                                                                                        \
    u"Alignment=taLeftJustify", u"AutoGenerateValue=arNone", u"ConstraintErrorMessage", u"CustomConstraint", \
        u"DefaultExpression", u"DisplayLabel", u"DisplayWidth", u"FieldKind=fkData", u"FieldName", u"Index",   \
        u"KeyFields", u"Lookup=False", u"LookupCache=False", u"LookupDataSet", u"LookupKeyFields",            \
        u"LookupResultField", u"Origin", u"ProviderFlags=[pfInUpdate,pfInWhere]", u"ReadOnly=False",          \
        u"Required=False", u"Visible=True", u"OnChange", u"OnGetText", u"OnSetText", u"OnValidate"

const std::vector<TClassList>& OraFieldLists() {
    static const std::vector<TClassList> lists = {
        {TCursorField::StaticClass(), {QV_HOST_FIELD}},
        // A file field is a blob field: it keeps the blob's settings, and its kind streams as a plain blob.
        {TBFileField::StaticClass(), {QV_HOST_FIELD, u"BlobType=ftBlob", u"Size=0", u"AutoRefresh=True"}},
        {TOraDataSetField::StaticClass(), {QV_HOST_FIELD}},
        {TOraReferenceField::StaticClass(), {QV_HOST_FIELD}},
        {TOraTimeStampField::StaticClass(), {QV_HOST_FIELD, u"Format"}},
        {TOraIntervalField::StaticClass(), {QV_HOST_FIELD, u"LeadPrecision=2", u"FracPrecision=6"}},
        {TOraNumberField::StaticClass(), {QV_HOST_FIELD}},
        {TOraXMLField::StaticClass(), {QV_HOST_FIELD}},
    };
    return lists;
}

TEST(OraFieldsPublished, EachFieldClassPublishesExactlyItsList) {
    for (const TClassList& list : OraFieldLists()) {
        SCOPED_TRACE(Utf8(list.Class->ClassName()));
        std::unique_ptr<TComponent> fresh(list.Class->Create<TComponent>(nullptr));
        ExpectPublishes(list, fresh.get());
    }
}

// A field class registered without a row fails, naming it.
TEST(OraFieldsPublished, EveryRegisteredFieldClassHasARow) {
    RegisterOraFieldClasses();
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        if (!cls->InheritsFrom(TField::StaticClass())) continue;
        ++checked;
        EXPECT_NE(FindList(OraFieldLists(), cls), nullptr) << Utf8(cls->ClassName()) << " is registered without a row";
    }
    EXPECT_GE(checked, 8) << "the cursor, file, nested table, reference, time stamp, interval, number and XML fields";
}

// A data module holding the persistent fields of its queries.
class TOraFieldsModule : public TComponent {
    QV_CLASS(TOraFieldsModule, TComponent)
    explicit TOraFieldsModule(TComponent* AOwner) : TComponent(AOwner) {}
};

// A persistent time-stamp field read back from its module binds to its column and shows its
// label and format.
TEST(OraFieldsPublished, ATimeStampFieldComesBackWithItsNameAndLabel) {
    RegisterOraFieldClasses();
    TMemoryStream stream;
    {
        TOraFieldsModule written(nullptr);
        written.SetName(u"DMEsquema");
        auto* field = new TOraTimeStampField(&written);
        field->SetName(u"Q_PERIODOSFECHA_INICIO");
        field->SetFieldName(u"FECHA_INICIO");
        field->SetDisplayLabel(u"Inicio del periodo");
        field->SetFormat(u"DD/MM/YYYY HH24:MI");
        WriteComponentToStream(stream, &written);
    }
    TOraFieldsModule read(nullptr);
    read.SetName(u"DMEsquema");
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* back = dynamic_cast<TOraTimeStampField*>(read.FindComponent(u"Q_PERIODOSFECHA_INICIO"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FieldName(), u"FECHA_INICIO");
    EXPECT_EQ(back->DisplayLabel(), u"Inicio del periodo");
    EXPECT_EQ(back->Format(), u"DD/MM/YYYY HH24:MI");
}

}  // namespace
