/*
 * Tests how a parameter's data type, value and reference-counted object change together, and how
 * parameters travel between lists, fields, streams and datasets. The first tests work on single
 * parameters: typed setters, memo and blob objects, assignment and loading from a stream. The
 * later ones write a component with its parameters to a stream and read it back, feed detail
 * parameters from a master table, and read a cursor field. Blobs are shared by reference, so
 * several checks compare pointers and reference counts, and the order of AddRef, Release and type
 * changes matters in them.
 */
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/VirtualTable.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A component holding parameters, as a command or dataset component does.
class TParamHolder : public TComponent {
    QV_CLASS(TParamHolder, TComponent)

    explicit TParamHolder(TComponent* AOwner = nullptr) : TComponent(AOwner), FParams(this) {}

    TDAParams* Params() { return &FParams; }

    // The ancestor's parameters are handed on for comparison. The cast gives null when the filer
    // has no ancestor or one of another class, and then null is passed in place of a list.
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        auto* ancestor = dynamic_cast<TParamHolder*>(Filer->Ancestor());
        DefineParamDataProperty(Filer, &FParams, ancestor ? ancestor->Params() : nullptr);
    }

private:
    // Held by value and constructed with the holder as its owner, so the list lives exactly as
    // long as the component.
    TDAParams FParams;
};

// Registers the class during static initialisation, before a test streams it. The comma expression
// only turns the call into an initial value, and the variable is never read.
[[maybe_unused]] const bool holderRegistered = (RegisterClass(TParamHolder::StaticClass()), true);

// Makes a parameter whose type and direction are both unknown, so that a test can see what the
// call under test fills in. The list keeps the parameter, and no test deletes one.
TDAParam* NewParam(TDAParams& Params, const String& Name) {
    return Params.CreateParam(ftUnknown, Name, ptUnknown);
}

}  // namespace

TEST(DAParam, TypedSettersFixTheTypeOfAnUnknownParameter) {
    // One setter, the type it should leave behind, and the text the value should read back as.
    struct Case {
        const char* what;
        std::function<void(TDAParam*)> set;
        TFieldType type;
        String text;
    };
    // The values are picked to show a loss: "01" would drop its zero if it were taken as a number,
    // and 5000000000 does not fit in 32 bits.
    const Case cases[] = {
        {"string", [](TDAParam* p) { p->SetAsString(u"01"); }, ftWideString, u"01"},
        {"ansi", [](TDAParam* p) { p->SetAsAnsiString("S"); }, ftString, u"S"},
        {"integer", [](TDAParam* p) { p->SetAsInteger(2023); }, ftInteger, u"2023"},
        {"smallint", [](TDAParam* p) { p->SetAsSmallInt(12); }, ftSmallint, u"12"},
        {"float", [](TDAParam* p) { p->SetAsFloat(0.5); }, ftFloat, u"0.5"},
        {"largeint", [](TDAParam* p) { p->SetAsLargeInt(5000000000LL); }, ftLargeint, u"5000000000"},
        {"blob", [](TDAParam* p) { p->SetAsBlob("ab"); }, ftBlob, u"ab"},
        {"memo", [](TDAParam* p) { p->SetAsMemo(u"nota"); }, ftMemo, u"nota"},
    };
    for (const Case& c : cases) {
        // A new list for each case, so that the setter meets a parameter of unknown type and not
        // one fixed by the case before.
        TDAParams params;
        TDAParam* p = NewParam(params, u"P");
        // Bound and null are separate states: a new parameter is bound although it has no value
        // yet.
        EXPECT_TRUE(p->Bound()) << c.what;
        EXPECT_TRUE(p->IsNull()) << c.what;
        c.set(p);
        EXPECT_EQ(p->DataType(), c.type) << c.what;
        EXPECT_FALSE(p->IsNull()) << c.what;
        EXPECT_TRUE(p->Bound()) << c.what;
        EXPECT_EQ(p->AsString(), c.text) << c.what;
    }
}

TEST(DAParam, FixedAndWideTextKindsSurviveTextSetters) {
    TDAParams params;
    // On an unknown parameter SetAsString would choose ftWideString, but a fixed wide type that is
    // already set has to stay.
    TDAParam* fixedWide = params.CreateParam(ftFixedWideChar, u"A", ptInput);
    fixedWide->SetAsString(u"x");
    EXPECT_EQ(fixedWide->DataType(), ftFixedWideChar);
    TDAParam* fixed = params.CreateParam(ftFixedChar, u"B", ptInput);
    fixed->SetAsAnsiString("y");
    EXPECT_EQ(fixed->DataType(), ftFixedChar);
    // 8-bit text written to a wide parameter is converted and keeps the wide type.
    TDAParam* wide = params.CreateParam(ftWideString, u"C", ptInput);
    wide->SetAsAnsiString("\xF1");  // n with tilde in the ANSI code page
    EXPECT_EQ(wide->DataType(), ftWideString);
    EXPECT_EQ(wide->AsString(), u"\u00F1");
    // The mask removes the flag bits of the variant type, such as array or by-reference, and
    // leaves the plain type.
    EXPECT_EQ(VarType(wide->Value()) & varTypeMask, varUString);
    // A date parameter reads as text through the default date-time format.
    TDAParam* date = params.CreateParam(ftDate, u"D", ptInput);
    // The qualified call runs the base class's setter directly, without any version of it in
    // TDAParam.
    date->TParam::SetValue(VarFromDateTime(EncodeDate(2023, 12, 31)));
    // The expected text is made by the same conversion, so the check holds under any date format
    // setting.
    EXPECT_EQ(date->AsAnsiString(), StringToAnsi(DateTimeToStr(EncodeDate(2023, 12, 31))));
}

TEST(DAParam, MemoTypeKeepsItsValueInABlob) {
    TDAParams params;
    TDAParam* p = NewParam(params, u"NOTA");
    EXPECT_EQ(p->GetParamObject(), nullptr);
    // An unknown parameter has no object. Setting the memo type creates an empty blob at once, and
    // an empty blob counts as null.
    p->SetDataType(ftMemo);
    auto* blob = dynamic_cast<TBlob*>(p->GetParamObject());
    ASSERT_NE(blob, nullptr);
    EXPECT_FALSE(blob->IsUnicode());
    EXPECT_TRUE(p->IsNull());
    EXPECT_TRUE(VarIsNull(p->Value()));
    EXPECT_EQ(p->AsString(), u"");

    p->SetAsString(u"texto largo");
    EXPECT_EQ(p->DataType(), ftMemo);
    // The pointer taken before the setter still shows the new text, so the setter writes into the
    // existing blob and does not replace it.
    EXPECT_EQ(blob->AsString(), u"texto largo");
    EXPECT_EQ(VarToStr(p->Value()), u"texto largo");
    EXPECT_FALSE(p->IsNull());

    // Someone else holding the blob sees the parameter let go of it on a type change.
    blob->AddRef();
    // One reference belongs to the parameter and one to this test. The type change gives up the
    // parameter's, and the test's own Release below ends the last.
    EXPECT_EQ(blob->RefCount(), 2);
    p->SetDataType(ftString);
    EXPECT_EQ(blob->RefCount(), 1);
    EXPECT_EQ(p->GetParamObject(), nullptr);
    blob->Release();

    p->SetDataType(ftWideMemo);
    auto* wide = dynamic_cast<TBlob*>(p->GetParamObject());
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(wide->IsUnicode());
    p->Clear();
    EXPECT_TRUE(p->IsNull());
    // Clear empties the blob but keeps the object, so a pointer to it stays valid.
    EXPECT_EQ(p->GetParamObject(), wide);
}

TEST(DAParam, ObjectMarkerDoesNotLeakIntoATextParameter) {
    TDAParams params;
    TDAParam* p = NewParam(params, u"P");
    // A new blob starts with one reference, which belongs to the test. SetParamObject adds the
    // parameter's own, so the test must release its reference or the blob would outlive the list.
    auto* blob = new TBlob(false);
    blob->SetAsString(u"x");
    p->SetParamObject(blob);
    blob->Release();  // the parameter holds the only reference now
    EXPECT_EQ(blob->RefCount(), 1);
    EXPECT_FALSE(p->IsNull());
    // Handing over an object does not set a type, so the parameter has a value while its type is
    // still unknown.
    EXPECT_EQ(p->DataType(), ftUnknown);
    p->SetDataType(ftMemo);  // unknown kept no object, so the given blob stays
    EXPECT_EQ(p->GetParamObject(), blob);
    EXPECT_EQ(p->AsString(), u"x");
    // The parameter drops the last reference here, so blob must not be used after this line. The
    // text parameter then has to be null, with nothing left over in its value that stood for the
    // object.
    p->SetDataType(ftString);
    EXPECT_EQ(p->GetParamObject(), nullptr);
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->AsString(), u"");
}

TEST(DAParam, BlobAndMemoReferencesAreShared) {
    TDAParams params;
    TDAParam* a = NewParam(params, u"A");
    // Asking an unknown parameter for its blob changes it: a blob is created and the type becomes
    // ftBlob.
    TBlob* made = a->AsBlobRef();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(a->DataType(), ftBlob);

    auto* unicode = new TBlob(true);
    TDAParam* b = NewParam(params, u"B");
    // The type follows the blob: a Unicode one gives ftWideMemo, and the plain one further below
    // gives ftMemo.
    b->SetAsMemoRef(unicode);
    EXPECT_EQ(b->DataType(), ftWideMemo);
    EXPECT_EQ(b->AsMemoRef(), unicode);
    EXPECT_EQ(unicode->RefCount(), 2);
    // The text is changed through the test's pointer and seen through the parameter, as both refer
    // to one object.
    unicode->SetAsString(u"compartido");
    EXPECT_EQ(b->AsString(), u"compartido");
    unicode->Release();

    auto* plain = new TBlob(false);
    TDAParam* c = NewParam(params, u"C");
    c->SetAsMemoRef(plain);
    EXPECT_EQ(c->DataType(), ftMemo);
    plain->Release();

    TDAParam* d = params.CreateParam(ftInteger, u"D", ptInput);
    // Only an unknown type is turned into a blob on request. A parameter already typed as integer
    // answers null.
    EXPECT_EQ(d->AsBlobRef(), nullptr);
    TDAParam* e = NewParam(params, u"E");
    // The same request for a cursor fixes the type to ftCursor, though there is no cursor to
    // return yet.
    EXPECT_EQ(e->AsCursor(), nullptr);
    EXPECT_EQ(e->DataType(), ftCursor);
}

TEST(DAParam, AssignFromParametersFieldsAndStrings) {
    TDAParams params;
    TDAParam* src = params.CreateParam(ftMemo, u"SRC", ptOutput);
    src->SetAsString(u"memo");
    src->SetSize(40);
    src->SetSubDataType(7);
    src->SetNational(true);

    TDAParam* dst = params.CreateParam(ftUnknown, u"DST", ptInput);
    // Assign takes over the name, type, size, subtype and national flag. The direction is copied
    // only where the target's own is ptUnknown, as the next target shows.
    dst->Assign(src);
    EXPECT_EQ(dst->Name(), u"SRC");
    EXPECT_EQ(dst->DataType(), ftMemo);
    EXPECT_EQ(dst->ParamType(), ptInput);  // its own direction was known
    EXPECT_EQ(dst->Size(), 40);
    EXPECT_EQ(dst->SubDataType(), 7);
    EXPECT_TRUE(dst->National());
    EXPECT_EQ(dst->GetParamObject(), src->GetParamObject());
    // The blob is shared and not copied: one reference for src and one for dst.
    EXPECT_EQ(src->GetParamObject()->RefCount(), 2);
    EXPECT_EQ(dst->AsString(), u"memo");

    TDAParam* unknownDir = NewParam(params, u"U");
    unknownDir->Assign(src);
    EXPECT_EQ(unknownDir->ParamType(), ptOutput);

    // A plain value over a former blob parameter drops the shared object.
    TDAParam* num = params.CreateParam(ftInteger, u"N", ptInput);
    num->SetAsInteger(5);
    dst->Assign(num);
    EXPECT_EQ(dst->GetParamObject(), nullptr);
    EXPECT_EQ(dst->AsInteger(), 5);
    // Still 2 although dst has let go: unknownDir took a third reference when it was assigned, so
    // 3 - 1 leaves src and unknownDir.
    EXPECT_EQ(src->GetParamObject()->RefCount(), 2);

    // The source here is a plain TParam from a plain list, which Assign has to accept as well.
    TParams host;
    TParam* h = host.CreateParam(ftInteger, u"H", ptInputOutput);
    h->SetAsInteger(9);
    TDAParam* fromHost = NewParam(params, u"X");
    fromHost->Assign(h);
    EXPECT_EQ(fromHost->Name(), u"H");
    EXPECT_EQ(fromHost->DataType(), ftInteger);
    EXPECT_EQ(fromHost->AsInteger(), 9);
    EXPECT_EQ(fromHost->ParamType(), ptInputOutput);

    TStringList lines;
    lines.Add(u"uno");
    lines.Add(u"dos");
    TDAParam* fromLines = NewParam(params, u"L");
    // A string list arrives as one memo holding its whole Text, line ends included.
    fromLines->Assign(&lines);
    EXPECT_EQ(fromLines->DataType(), ftMemo);
    EXPECT_EQ(fromLines->AsString(), lines.Text());
}

TEST(DAParam, FieldTypesAreAdjustedWhenAssigned) {
    TVirtualTable t;
    t.AddField(u"FIX", ftString, 5);
    t.AddField(u"TXT", ftString, 5);
    t.AddField(u"WFIX", ftWideString, 5);
    t.AddField(u"BIGMEMO", ftMemo, 300);
    t.AddField(u"BIGWMEMO", ftWideMemo, 256);
    t.AddField(u"SMALLMEMO", ftMemo, 100);
    t.AddField(u"NUM", ftInteger);
    t.Open();
    // Fixed length is a flag of the field and not a type of its own, so FIX and TXT are both
    // ftString. Only the assignment to a parameter turns the flag into ftFixedChar or
    // ftFixedWideChar.
    static_cast<TStringField*>(t.FieldByName(u"FIX"))->SetFixedChar(true);
    static_cast<TStringField*>(t.FieldByName(u"WFIX"))->SetFixedChar(true);
    t.Append();
    t.FieldByName(u"FIX")->SetAsString(u"ab");
    t.FieldByName(u"BIGMEMO")->SetAsString(u"larga");
    t.FieldByName(u"SMALLMEMO")->SetAsString(u"corta");
    t.Post();

    // Memo fields are judged by their declared size: those of 300 and 256 become string
    // parameters, while the one of 100 stays a memo. The limit therefore lies above 100 and not
    // above 256.
    const struct {
        const char16_t* field;
        TFieldType type;
    } cases[] = {{u"FIX", ftFixedChar},     {u"TXT", ftString},        {u"WFIX", ftFixedWideChar},
                 {u"BIGMEMO", ftString},    {u"BIGWMEMO", ftWideString}, {u"SMALLMEMO", ftMemo},
                 {u"NUM", ftInteger}};
    TDAParams params;
    for (const auto& c : cases) {
        // Each parameter starts as "P" and takes the field's name from the assignment, which is
        // why FindParam can look them up by field name after the loop.
        TDAParam* p = NewParam(params, u"P");
        p->AssignField(t.FieldByName(c.field));
        EXPECT_EQ(p->DataType(), c.type) << StringToAnsi(c.field);
        EXPECT_EQ(p->Name(), String(c.field));
    }
    EXPECT_EQ(params.FindParam(u"BIGMEMO")->AsString(), u"larga");
    EXPECT_EQ(params.FindParam(u"SMALLMEMO")->AsString(), u"corta");
    // A null field value leaves the parameter bound to Null, not unbound.
    TDAParam* num = params.FindParam(u"NUM");
    EXPECT_TRUE(num->IsNull());
    EXPECT_TRUE(num->Bound());

    // And back: a field receives the parameter's value.
    t.Edit();
    TDAParam* source = NewParam(params, u"S");
    source->SetAsInteger(77);
    t.FieldByName(u"NUM")->Assign(source);
    EXPECT_EQ(t.FieldByName(u"NUM")->AsInteger(), 77);
    // Throws away the 77, as the check needed the record only in edit state.
    t.Cancel();
}

TEST(DAParam, LoadFromStreamAcceptsOnlyLargeValueTypes) {
    TDAParams params;
    TDAParam* p = NewParam(params, u"P");
    TMemoryStream s;
    s.WriteBuffer("hola", 4);
    try {
        p->LoadFromStream(&s, ftString);
        // FAIL leaves the test at once, since the checks after it make no sense if the load was
        // accepted.
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Data type is not supported");
    }
    // The type is refused before anything is changed, so the parameter is still as it was created.
    EXPECT_EQ(p->DataType(), ftUnknown);
    // The stream stands at 4, behind the written bytes. Without the rewind this load and the next
    // one would read nothing.
    p->LoadFromStream(&s, ftMemo);  // rewinds first
    EXPECT_EQ(p->DataType(), ftMemo);
    EXPECT_EQ(p->AsString(), u"hola");
    p->LoadFromStream(&s, ftBlob);
    EXPECT_EQ(p->DataType(), ftBlob);
    EXPECT_EQ(p->AsBlob(), "hola");

    TDAParam* raw = NewParam(params, u"R");
    // The zero in the middle shows that the given length of 3 counts. Treated as a C string, the
    // data would end after the first byte.
    const char bytes[] = {'a', '\0', 'b'};
    raw->SetBlobData(bytes, 3);
    EXPECT_EQ(raw->AsBlob(), AnsiString(bytes, bytes + 3));
    TDAParam* text = NewParam(params, u"T");
    text->SetBlobData("zeta");
    EXPECT_EQ(text->DataType(), ftBlob);
    EXPECT_EQ(text->AsBlob(), "zeta");
}

TEST(DAParams, CreateDisconnectAndSilenceUpdates) {
    TDAParams params;
    TDAParam* memo = params.CreateParam(ftMemo, u"M", ptInput);
    EXPECT_NE(memo->GetParamObject(), nullptr);
    // Names are matched without regard to case, so "m" finds "M".
    EXPECT_EQ(params.ParamByName(u"m"), memo);
    EXPECT_EQ(params.FindParam(u"none"), nullptr);
    // FindParam answers null for an unknown name, while ParamByName raises.
    EXPECT_THROW(params.ParamByName(u"none"), EDatabaseError);
    params.DisconnectObjects();  // the base blob has no server link; must not fail
    EXPECT_TRUE(params.NeedsUpdateItem());
}

TEST(DAParams, ParamDataStreamsThroughTheForm) {
    TParamHolder source;
    source.SetName(u"Q_CONSULTA");
    TDAParams* p = source.Params();
    NewParam(*p, u"CODEMP")->SetAsString(u"0001");
    NewParam(*p, u"PERIODO")->SetAsInteger(2023);
    NewParam(*p, u"IMPORTE")->SetAsFloat(3005.06);
    p->CreateParam(ftMemo, u"NOTA", ptInput)->SetAsString(u"nota");
    // This parameter is explicitly unbound, while NULO below is bound but never given a value. The
    // two cases go through the stream side by side.
    TDAParam* unbound = p->CreateParam(ftInteger, u"LIBRE", ptOutput);
    unbound->SetBound(false);
    p->CreateParam(ftWideString, u"NULO", ptInput);
    // A type given as a bare number has to come back as that number, together with its size.
    TDAParam* ext = p->CreateParam(static_cast<TFieldType>(105), u"EXT", ptInput);
    ext->SetSize(12);
    TDAParam* date = p->CreateParam(ftDateTime, u"FECHA", ptInput);
    // In a date-time value the whole part counts days and the fraction is the time of day, so .5
    // is noon.
    date->TParam::SetValue(VarFromDateTime(45000.5));

    TMemoryStream stream;
    WriteComponentToStream(stream, &source);
    TParamHolder target;
    // Writing leaves the position at the end, so the stream must be rewound before it is read.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &target);

    TDAParams* q = target.Params();
    // All eight parameters arrive in the order of creation, and the checks below rely on that by
    // using indexes.
    ASSERT_EQ(q->Count(), 8);
    EXPECT_EQ(q->Items(0)->Name(), u"CODEMP");
    EXPECT_EQ(q->Items(0)->DataType(), ftWideString);
    EXPECT_EQ(q->Items(0)->AsString(), u"0001");
    EXPECT_EQ(q->Items(1)->DataType(), ftInteger);
    EXPECT_EQ(q->Items(1)->AsInteger(), 2023);
    EXPECT_DOUBLE_EQ(q->Items(2)->AsFloat(), 3005.06);
    EXPECT_EQ(q->Items(3)->DataType(), ftMemo);
    EXPECT_EQ(q->Items(3)->AsString(), u"nota");
    EXPECT_EQ(q->Items(4)->ParamType(), ptOutput);
    EXPECT_TRUE(q->Items(4)->IsNull());
    EXPECT_TRUE(q->Items(5)->IsNull());
    EXPECT_TRUE(q->Items(5)->Bound());
    EXPECT_EQ(q->Items(6)->DataType(), static_cast<TFieldType>(105));
    EXPECT_EQ(q->Items(6)->Size(), 12);
    // The type is checked besides the number, as a value that came back as a plain float would
    // also equal 45000.5.
    EXPECT_EQ(VarType(q->Items(7)->Value()) & varTypeMask, varDate);
    EXPECT_DOUBLE_EQ(q->Items(7)->TParam::AsDateTime(), 45000.5);

    // Without parameters nothing is written, so existing ones stay.
    TParamHolder empty;
    TMemoryStream small;
    WriteComponentToStream(small, &empty);
    TParamHolder back;
    NewParam(*back.Params(), u"KEEP");
    small.SetPosition(0);
    ReadComponentFromStream(small, &back);
    EXPECT_EQ(back.Params()->Count(), 1);
}

// --- master/detail ---------------------------------------------------------------------------

namespace {

// The fixture itself acts as the detail dataset's interface, so a test can pass this to a link and
// count the calls it gets.
class MasterDetailTest : public ::testing::Test, public IDADetailDataSet {
protected:
    // The master gets the keys A, A, B: the first move keeps the key and the second changes it.
    // First then returns to the first A, where each test begins, and the detail gets one record
    // for the edit test.
    void SetUp() override {
        master.AddField(u"CODIGO", ftString, 10);
        master.AddField(u"NOTA", ftMemo);
        master.Open();
        AddMaster(u"A");
        AddMaster(u"A");
        AddMaster(u"B");
        master.First();
        detail.AddField(u"CODIGO", ftString, 10);
        detail.AddField(u"VALOR", ftInteger);
        detail.Open();
        detail.Append();
        detail.FieldByName(u"CODIGO")->SetAsString(u"A");
        detail.Post();
    }
    void AddMaster(const String& code) {
        master.Append();
        master.FieldByName(u"CODIGO")->SetAsString(code);
        master.Post();
    }
    // Counts the calls only. Tests compare the count before and after a step.
    void MasterChanged() override { ++changes; }

    TVirtualTable master;
    TVirtualTable detail;
    TDAParams params;
    Integer changes = 0;
};

}  // namespace

TEST_F(MasterDetailTest, MasterValuesReachDetailParametersOnlyWhenTheyChange) {
    TDAParam* code = NewParam(params, u"CODIGO");
    NewParam(params, u"OTRO");
    // The last argument tells whether the detail is open, and the result says whether the detail
    // has values to take over.
    EXPECT_TRUE(SetDAMasterParams(&params, &master, false));
    EXPECT_EQ(code->AsString(), u"A");
    EXPECT_EQ(code->DataType(), ftString);
    EXPECT_EQ(code->ParamType(), ptInput);
    // OTRO matches no master field, so it is left alone, while CODIGO got its type from the field
    // and became an input parameter.
    EXPECT_EQ(params.FindParam(u"OTRO")->ParamType(), ptUnknown);

    // Same key on the next record: no change while the detail is open.
    master.Next();
    EXPECT_FALSE(SetDAMasterParams(&params, &master, true));
    // A closed detail always takes the values.
    EXPECT_TRUE(SetDAMasterParams(&params, &master, false));
    master.Next();
    EXPECT_TRUE(SetDAMasterParams(&params, &master, true));
    EXPECT_EQ(code->AsString(), u"B");

    // A null master value over a null parameter is no change while the master has records.
    AddMaster(u"");
    // The record just added is still the current one, so the edit clears its key and not that of
    // B.
    master.Edit();
    master.FieldByName(u"CODIGO")->Clear();
    master.Post();
    // Going from B to null is a change, and only the repeated call meets null over null.
    EXPECT_TRUE(SetDAMasterParams(&params, &master, true));
    EXPECT_TRUE(code->IsNull());
    EXPECT_FALSE(SetDAMasterParams(&params, &master, true));

    master.Close();
    // A closed master has nothing to give, so the answer is false even for a closed detail.
    EXPECT_FALSE(SetDAMasterParams(&params, &master, false));
}

TEST_F(MasterDetailTest, BlobMasterFieldsHandOverTheRecordsBlob) {
    master.Edit();
    master.FieldByName(u"NOTA")->SetAsString(u"nota del maestro");
    master.Post();
    TDAParam* nota = NewParam(params, u"NOTA");
    EXPECT_TRUE(SetDAMasterParams(&params, &master, true));
    EXPECT_EQ(nota->DataType(), ftMemo);
    // Compares pointers: the parameter holds the record's own blob and not a copy of its text.
    EXPECT_EQ(nota->GetParamObject(), master.GetBlob(u"NOTA"));
    EXPECT_EQ(nota->AsString(), u"nota del maestro");
    EXPECT_FALSE(SetDAMasterParams(&params, &master, true));
    master.Next();
    // The next record has the same key A but another blob. NOTA is the only parameter in the list,
    // so the change reported here comes from the blob alone.
    EXPECT_TRUE(SetDAMasterParams(&params, &master, true));
    EXPECT_EQ(nota->GetParamObject(), master.GetBlob(u"NOTA"));
}

TEST_F(MasterDetailTest, DetailLinkReportsMasterMovesAndPostsPendingEdits) {
    TDataSource source(nullptr);
    source.SetDataSet(&master);
    // Declared after the source, so it is destroyed before it. The fixture takes the calls through
    // this.
    TDADetailDataLink link(&detail, this);
    EXPECT_EQ(link.GetDetailDataSet(), &detail);
    EXPECT_EQ(link.DetailDataSet(), &detail);
    link.SetDataSource(&source);
    // Linking may report more than once, so the test keeps the count reached and asks only whether
    // later steps raise it.
    const Integer afterLink = changes;
    EXPECT_GE(afterLink, 1);  // the link became active over an active detail

    master.Next();
    EXPECT_GT(changes, afterLink);

    // Edits in the detail are posted before the master moves.
    detail.Edit();
    detail.FieldByName(u"VALOR")->SetAsInteger(5);
    master.Prior();
    EXPECT_EQ(detail.State(), dsBrowse);
    EXPECT_EQ(detail.FieldByName(u"VALOR")->AsInteger(), 5);

    // A closed detail hears nothing.
    detail.Close();
    // Taken after Close, so that only the master's move could raise the count.
    const Integer closed = changes;
    master.Next();
    EXPECT_EQ(changes, closed);
    // Unhooks the link while the source still exists.
    link.SetDataSource(nullptr);
}

namespace {

// A dataset with one cursor column, over a record set laid out by hand.
class TCursorTable : public TMemDataSet {
public:
    TCursorTable() {
        auto* data = new TMemData;
        // Automatic field setup is off because the single field is described by hand below, and
        // InitFields runs only after it was added.
        data->SetAutoInitFields(false);
        auto* desc = new TFieldDesc;
        desc->SetName(u"C");
        desc->SetDataType(dcCursor);
        // The record keeps just the cursor's address, so the column is one pointer wide.
        desc->SetSize(sizeof(Pointer));
        desc->SetFieldNo(1);
        data->Fields().Add(desc);
        data->InitFields();
        SetData(data);
    }
    // Closes while this class is still whole. Once its destructor has ended, a virtual call would
    // no longer reach GetFieldClass below.
    ~TCursorTable() override { Close(); }
    // Only the cursor type gets the field class under test, and other types are left to the base
    // class.
    TClass GetFieldClass(TFieldType FieldType) override {
        return FieldType == ftCursor ? TDACursorField::StaticClass() : TMemDataSet::GetFieldClass(FieldType);
    }
};

class TTestCursor : public TCRCursor {
public:
    bool CanFetch() override { return false; }
};

TEST(DACursorField, AnswersTheCursorOfTheRecordOrNil) {
    // Declared before the table, so it is destroyed after it and the stored address stays valid
    // for the table's whole life.
    TTestCursor cursor;
    TCursorTable t;
    t.Open();
    auto* field = dynamic_cast<TDACursorField*>(t.FieldByName(u"C"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->DataType(), ftCursor);
    EXPECT_EQ(field->DataSize(), Integer(sizeof(Pointer)));
    t.Append();
    Pointer held = &cursor;
    // SetData is given the address of the value to store. The value is itself a pointer, so it
    // needs the variable held and cannot take &cursor directly.
    field->SetData(&held);
    t.Post();
    // The second record is posted without a cursor, which has to read as null and not as the first
    // record's cursor.
    t.Append();
    t.Post();
    t.First();
    EXPECT_EQ(field->AsCursor(), &cursor);
    EXPECT_FALSE(field->IsNull());
    t.Next();
    EXPECT_EQ(field->AsCursor(), nullptr);
    EXPECT_TRUE(field->IsNull());
}

}  // namespace
