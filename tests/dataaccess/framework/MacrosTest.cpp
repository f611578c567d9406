/*
 * Checks the macro collection, which finds & references in SQL text and puts values in their
 * place. Most tests follow one path: Scan creates the entries from a text, values are set by name,
 * and Expand rewrites a text that is compared with the expected one. A bare collection is enough
 * for that; TMacroHolder stands in as the owning component where change notices, error texts or
 * form streaming matter. Some tests alter settings that live outside the collection, such as the
 * macro character, the collation locale or the format settings, and must put them back so that
 * later tests start from the same state.
 */
#include "dataaccess/framework/REZevivoMacros.h"
#include "dataaccess/oracle/OraParser.h"
#include "platform/db/DB.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Expand rewrites its argument in place, so the text is taken by value: the caller's constant
// survives and can be expanded again.
String Expanded(TMacros& Macros, String SQL) {
    Macros.Expand(SQL);
    return SQL;
}

// Keeps the collection's own order, so comparing the result checks the order of the entries as
// well as their names.
std::vector<String> Names(TMacros& Macros) {
    std::vector<String> names;
    for (Integer i = 0; i < Macros.Count(); ++i) names.push_back(Macros.Items(i)->Name());
    return names;
}

// A component holding macros, as a command or dataset component does.
class TMacroHolder : public TComponent, public IMacrosOwner {
    QV_CLASS(TMacroHolder, TComponent)

    explicit TMacroHolder(TComponent* AOwner = nullptr) : TComponent(AOwner), FMacros(this) {}

    // Hands out the member itself; the holder keeps ownership, and the pointer is good only as
    // long as the holder lives.
    TMacros* Macros() { return &FMacros; }
    // Copies the contents through Assign and never adopts the pointer, so the caller's collection
    // stays its own.
    void SetMacros(TMacros* Value) { FMacros.Assign(Value); }

    bool MacrosOwnerIsOpenDataSet() override { return IsOpenDataSet; }
    String MacrosOwnerSQLText() override { return SQLText; }
    // Counts the notices, so that a test can tell one notice from none or from several.
    void MacrosChanged() override { ++Changes; }

    // Runs for both writing and reading. The old property has a writer but no reader, and it is
    // defined only when LegacyData is filled. A holder that is being read into leaves LegacyData
    // empty, so old data must reach its macros by way of DefineMacroDataProperty.
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        auto* ancestor = dynamic_cast<TMacroHolder*>(Filer->Ancestor());
        // The cast gives null when there is no ancestor or it is of another class, and null is
        // then passed on as "nothing to compare with".
        DefineMacroDataProperty(Filer, &FMacros, ancestor ? ancestor->Macros() : nullptr);
        // Older forms kept the values in the collection's own binary property.
        if (!LegacyData.empty())
            Filer->DefineBinaryProperty(
                u"Macros.Data", nullptr,
                [this](TStream* Stream) { Stream->WriteBuffer(LegacyData.data(), static_cast<Integer>(LegacyData.size())); },
                true);
    }

    bool IsOpenDataSet = false;
    String SQLText;
    Integer Changes = 0;
    std::string LegacyData;

private:
    TMacros FMacros;
};

// The variable exists for its initializer, which registers the property before any test runs.
// Stored(false) keeps the collection out of the ordinary property stream; its contents travel
// through the data property defined in DefineProperties.
[[maybe_unused]] const bool holderPublished = PublishProperties(TMacroHolder::StaticClass(), {
    PublishedPropertyOf<TMacroHolder>(u"Macros", &TMacroHolder::Macros, &TMacroHolder::SetMacros).Stored(false),
});

// TABLA is also the start of TABLA_IVA and TABLA_FP, so a replacement that stopped at the shorter
// name would show. TABLA and TABLA_FP appear once more inside a literal and a comment, where they
// must stay as they are.
const String kAppQuery =
    u"SELECT F.NIF, SUM(F.BASE) FROM &PREF.&TABLA F, &TABLA_IVA I, &TABLA_FP P\r\n"
    u"WHERE F.TIPO IN (&TIPOS_IMPUESTOS) AND F.OBS <> '&TABLA' -- &TABLA_FP\r\n"
    u"GROUP BY F.NIF";

}  // namespace

TEST(Macros, ScanFindsApplicationMacrosInOrderOutsideStrings) {
    TMacros macros;
    macros.Scan(kAppQuery);
    // The texts inside the string literal and the comment are single lexems: no references.
    EXPECT_EQ(Names(macros), (std::vector<String>{u"PREF", u"TABLA", u"TABLA_IVA", u"TABLA_FP", u"TIPOS_IMPUESTOS"}));
    // Entries made by a scan start active with an empty value, so expanding before any value is
    // set would simply remove the references.
    for (Integer i = 0; i < macros.Count(); ++i) {
        EXPECT_TRUE(macros.Items(i)->Active());
        EXPECT_EQ(macros.Items(i)->Value(), u"");
    }
}

TEST(Macros, ExpandReplacesApplicationMacrosVerbatim) {
    TMacros macros;
    macros.Scan(kAppQuery);
    macros.MacroByName(u"PREF")->SetValue(u"SARV01");
    // The lookup ignores case: "tabla" finds the entry scanned as TABLA.
    macros.MacroByName(u"tabla")->SetValue(u"FACTURAS_347_TBL");
    macros.MacroByName(u"TABLA_IVA")->SetValue(u"TIPOS_IVA");
    macros.MacroByName(u"TABLA_FP")->SetValue(u"FORMAS_PAGO");
    // A value goes in exactly as it stands, quotes and commas included, so one macro can supply
    // the whole IN list.
    macros.MacroByName(u"TIPOS_IMPUESTOS")->SetValue(u"'IVA', 'IGIC'");
    EXPECT_EQ(Expanded(macros, kAppQuery),
              u"SELECT F.NIF, SUM(F.BASE) FROM SARV01.FACTURAS_347_TBL F, TIPOS_IVA I, FORMAS_PAGO P\r\n"
              u"WHERE F.TIPO IN ('IVA', 'IGIC') AND F.OBS <> '&TABLA' -- &TABLA_FP\r\n"
              u"GROUP BY F.NIF");
}

TEST(Macros, ExpandTable) {
    TMacros macros;
    macros.Scan(u"&T &PREF &X");
    macros.MacroByName(u"T")->SetValue(u"EMP");
    macros.MacroByName(u"PREF")->SetValue(u"S1");
    macros.MacroByName(u"X")->SetValue(u"DEPT");
    // An inactive macro keeps its value but expands to nothing: "FROM &X X" becomes "FROM  X",
    // with the spaces from both sides of the reference left in place.
    macros.MacroByName(u"X")->SetActive(false);
    // The rows share the three macros set above. A name that is not in the collection vanishes
    // like an inactive one, while a lone &, an & before a digit and a doubled && are not
    // references for the default lexer and stay in the text.
    struct Row {
        const char16_t* In;
        const char16_t* Out;
    } rows[] = {
        {u"SELECT * FROM &T WHERE A = '&X'", u"SELECT * FROM EMP WHERE A = '&X'"},
        {u"FROM &X X", u"FROM  X"},
        {u"&PREF.T1", u"S1.T1"},
        {u"a & b", u"a & b"},
        {u"a &1", u"a &1"},
        {u"&&T", u"&&T"},
        {u"x &UNKNOWN y", u"x  y"},
        {u"&t/*&T*/&T", u"EMP/*&T*/EMP"},
        {u"SELECT \"&T\" FROM dual", u"SELECT \"&T\" FROM dual"},
        {u"ends with &", u"ends with &"},
    };
    // The failure message shows the first three characters of the input, so a row's text must have
    // at least three; "&&T" just fits.
    for (const Row& r : rows) EXPECT_EQ(Expanded(macros, r.In), r.Out) << std::string(r.In, r.In + 3);
}

// A text expanded again after a change of a value, a state, a name, the macro character or
// the lexer gives the new expansion, never the one before.
TEST(Macros, ExpandingAgainFollowsEveryChange) {
    TMacros macros;
    macros.Scan(u"&T &W");
    macros.MacroByName(u"T")->SetValue(u"EMP");
    macros.MacroByName(u"W")->SetValue(u"WHERE 1 = 1");
    const Char macroChar = MacroChar;
    // MacroChar is shared by everything that expands macros, so the guard puts the old character
    // back however the test ends.
    auto restore = Finally([&] { MacroChar = macroChar; });
    const char16_t* const text = u"SELECT * FROM &T &W";
    // A change to make, followed by the text to expand and the result expected after it.
    struct Step {
        const char* what;
        std::function<void()> change;
        const char16_t* text;
        const char16_t* expected;
    };
    // The changes add up, so the order counts. Once W is inactive and T is renamed to "1", neither
    // reference in the text has a value and only the two spaces after FROM remain. Under '%' the &
    // is plain text. The renamed macro still holds DEPT, which appears as soon as the Oracle lexer
    // accepts a number as a name.
    const Step steps[] = {
        {"first", [] {}, text, u"SELECT * FROM EMP WHERE 1 = 1"},
        {"again", [] {}, text, u"SELECT * FROM EMP WHERE 1 = 1"},
        {"value", [&] { macros.MacroByName(u"T")->SetValue(u"DEPT"); }, text, u"SELECT * FROM DEPT WHERE 1 = 1"},
        {"state", [&] { macros.MacroByName(u"W")->SetActive(false); }, text, u"SELECT * FROM DEPT "},
        {"name", [&] { macros.MacroByName(u"T")->SetName(u"1"); }, text, u"SELECT * FROM  "},
        {"character", [&] { MacroChar = u'%'; }, text, u"SELECT * FROM &T &W"},
        {"text", [&] { MacroChar = macroChar; }, u"SELECT &1 FROM DUAL", u"SELECT &1 FROM DUAL"},
        {"lexer", [&] { macros.SetParserClass(TOraParser::StaticClass()); }, u"SELECT &1 FROM DUAL",
         u"SELECT DEPT FROM DUAL"},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(Expanded(macros, step.text), step.expected) << step.what;
    }
}

// A macro added or removed since the last expansion counts too, named in the text or not.
TEST(Macros, ExpandingAgainFollowsMacrosAddedAndRemoved) {
    TMacros macros;
    macros.Scan(u"&T");
    macros.MacroByName(u"T")->SetValue(u"EMP");
    const char16_t* const text = u"SELECT &T, &X FROM DUAL";
    struct Step {
        const char* what;
        std::function<void()> change;
        const char16_t* expected;
    };
    // Positions shift as the steps run: X is added at index 1 and deleted from there, Y then takes
    // index 1, and deleting index 0 removes T, which leaves only Y.
    const Step steps[] = {
        {"first", [] {}, u"SELECT EMP,  FROM DUAL"},
        {"one more",
         [&] {
             // Add returns an entry that already belongs to the collection, so it is filled in
             // afterwards and not freed here.
             TMacro* x = macros.Add();
             x->SetName(u"X");
             x->SetValue(u"1");
         },
         u"SELECT EMP, 1 FROM DUAL"},
        {"one fewer", [&] { macros.Delete(1); }, u"SELECT EMP,  FROM DUAL"},
        {"one not named",
         [&] {
             // The text has no &Y, so the result must equal that of the step before even though
             // the number of macros has changed.
             TMacro* y = macros.Add();
             y->SetName(u"Y");
             y->SetValue(u"2");
         },
         u"SELECT EMP,  FROM DUAL"},
        {"the first gone", [&] { macros.Delete(0); }, u"SELECT ,  FROM DUAL"},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(Expanded(macros, text), step.expected) << step.what;
    }
}

// Names match without regard to case under the collation locale's rules: after the locale
// changes, the same text expands as that locale finds its macros.
TEST(Macros, ExpandingAgainFollowsTheCollationLocale) {
    // The locale is set outside the collection and outlives it, so it is reset on every way out of
    // the test.
    auto restore = Finally([] { SetCollationLocale(u""); });
    TMacros macros;
    macros.Scan(u"&TABLA_IVA");
    macros.MacroByName(u"TABLA_IVA")->SetValue(u"IVA");
    const char16_t* const text = u"SELECT * FROM &tabla_iva";
    struct Step {
        const char* name;
        const char16_t* locale;
        const char16_t* expected;
    };
    // In Turkish the capital of i is a dotted capital, so "tabla_iva" names no macro there.
    const Step steps[] = {
        {"es-ES", u"es-ES", u"SELECT * FROM IVA"},
        {"tr-TR", u"tr-TR", u"SELECT * FROM "},
        {"es-ES again", u"es-ES", u"SELECT * FROM IVA"},
    };
    for (const Step& step : steps) {
        SetCollationLocale(step.locale);
        EXPECT_EQ(Expanded(macros, text), step.expected) << step.name;
    }
}

TEST(Macros, OracleLexerAcceptsNumericNames) {
    TMacros macros;
    macros.SetParserClass(TOraParser::StaticClass());
    // &1 occurs twice but makes one entry, placed where it is first seen.
    macros.Scan(u"SELECT &1, &2ND, &1 FROM &T");
    EXPECT_EQ(Names(macros), (std::vector<String>{u"1", u"2ND", u"T"}));
    macros.MacroByName(u"1")->SetValue(u"A");
    macros.MacroByName(u"2nd")->SetValue(u"B");
    macros.MacroByName(u"T")->SetValue(u"EMP");
    EXPECT_EQ(Expanded(macros, u"SELECT &1, &2ND, &1 FROM &T"), u"SELECT A, B, A FROM EMP");
    // A number followed by something other than a name: the number alone is the name and the
    // rest is read again, so a reference right after it still counts.
    EXPECT_EQ(Expanded(macros, u"&1&T"), u"AEMP");

    // The default lexer does not take a digit as the start of a name, so the same kind of text
    // yields T alone.
    TMacros plain;
    plain.Scan(u"SELECT &1 FROM &T");
    EXPECT_EQ(Names(plain), (std::vector<String>{u"T"}));
}

TEST(Macros, RescanKeepsValuesIdentitiesAndOrder) {
    TMacroHolder holder;
    TMacros& macros = *holder.Macros();
    macros.Scan(u"SELECT * FROM &TABLA, &TABLA_IVA");
    TMacro* tabla = macros.MacroByName(u"TABLA");
    tabla->SetValue(u"V19_FACT");
    macros.MacroByName(u"TABLA_IVA")->SetActive(false);
    // Taken after the edits above, so that any later rise comes from scanning.
    const Integer changes = holder.Changes;

    macros.Scan(u"SELECT * FROM &TABLA, &TABLA_IVA");
    // Compares addresses: a name that stays in the text keeps its very object, so pointers
    // obtained earlier remain usable after a rescan.
    EXPECT_EQ(macros.MacroByName(u"TABLA"), tabla);
    EXPECT_EQ(holder.Changes, changes);

    // A dropped name disappears, a new one is added, the order follows the text, values stay.
    macros.Scan(u"SELECT * FROM &TABLA_FP, &tabla, &TABLA_FP");
    // &tabla matches the existing entry, which keeps its first spelling TABLA, and the repeated
    // &TABLA_FP is listed once.
    EXPECT_EQ(Names(macros), (std::vector<String>{u"TABLA_FP", u"TABLA"}));
    EXPECT_EQ(macros.MacroByName(u"TABLA")->Value(), u"V19_FACT");
    EXPECT_GT(holder.Changes, changes);

    macros.Scan(u"SELECT 1 FROM dual");
    EXPECT_EQ(macros.Count(), 0);
}

// MacroByName raises for a missing name and puts the owner's component name in front of the
// message; FindMacro answers the same question with null.
TEST(Macros, MacroByNameRaisesForUnknownOnBehalfOfOwner) {
    TMacroHolder holder;
    holder.SetName(u"Q_CONSULTA");
    holder.Macros()->Scan(u"&TABLA");
    try {
        holder.Macros()->MacroByName(u"PREF");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Q_CONSULTA: Macro PREF not found");
    }
    EXPECT_EQ(holder.Macros()->FindMacro(u"pref"), nullptr);
}

TEST(Macros, OwnerIsToldOfRealChangesOnly) {
    TMacroHolder holder;
    TMacros& macros = *holder.Macros();
    macros.Scan(u"SELECT * FROM &T");
    TMacro* t = macros.Items(0);
    // Scanning reports changes too, so the counter is cleared before single edits are counted.
    holder.Changes = 0;
    t->SetValue(u"EMP");
    EXPECT_EQ(holder.Changes, 1);
    // Setting the value or state that is already there gives no notice, so the counter stays at 1.
    t->SetValue(u"EMP");
    t->SetActive(true);
    EXPECT_EQ(holder.Changes, 1);
    t->SetActive(false);
    EXPECT_EQ(holder.Changes, 2);
    // Notices are held back until EndUpdate. The next comparison takes a fresh count after that
    // call, so it does not depend on how many arrive then.
    macros.BeginUpdate();
    t->SetValue(u"DEPT");
    EXPECT_EQ(holder.Changes, 2);
    macros.EndUpdate();

    // An open dataset hears only of macros its text names, spelled as the text spells them.
    holder.IsOpenDataSet = true;
    holder.SQLText = u"SELECT * FROM &T";
    const Integer before = holder.Changes;
    // Lookups ignore case but this check does not: the text says &T, so a macro spelled "t" counts
    // as not named there, and its new value goes unreported.
    t->SetName(u"t");
    t->SetValue(u"X");
    EXPECT_EQ(holder.Changes, before);
    t->SetName(u"T");
    t->SetValue(u"Y");
    EXPECT_EQ(holder.Changes, before + 1);
}

TEST(Macros, TypedViews) {
    TMacros macros;
    TMacro* m = macros.Add();
    // Without a name the class name is shown instead.
    EXPECT_EQ(m->DisplayName(), u"TMacro");
    m->SetName(u"TABLA");
    EXPECT_EQ(m->DisplayName(), u"TABLA");
    // AsString trims the blanks around the value and then drops the enclosing apostrophes; a lone
    // apostrophe or nothing but blanks reads as empty text.
    m->SetValue(u"  'abc'  ");
    EXPECT_EQ(m->AsString(), u"abc");
    m->SetValue(u"'");
    EXPECT_EQ(m->AsString(), u"");
    m->SetValue(u"   ");
    EXPECT_EQ(m->AsString(), u"");
    // Text becomes one SQL literal, whatever apostrophes it holds, and reads back as it was.
    struct Case {
        const char16_t* Text;
        const char16_t* Literal;
    } cases[] = {
        {u"it's", u"'it''s'"},
        {u"O'Brien' OR '1'='1", u"'O''Brien'' OR ''1''=''1'"},
        {u"''", u"''''''"},
        {u"", u"''"},
    };
    // SetAsString doubles each apostrophe and encloses the whole in a pair, and AsString undoes
    // both: it's is stored as 'it''s' and comes back as it's.
    for (const Case& c : cases) {
        m->SetAsString(c.Text);
        EXPECT_EQ(m->Value(), c.Literal);
        EXPECT_EQ(m->AsString(), c.Text);
    }
    TMacros where;
    where.Scan(u"&N");
    where.MacroByName(u"N")->SetAsString(u"O'Brien");
    EXPECT_EQ(Expanded(where, u"SELECT * FROM T WHERE NAME = &N"), u"SELECT * FROM T WHERE NAME = 'O''Brien'");
    // A locale whose date text holds an apostrophe still gives one literal.
    const TFormatSettings saved = FormatSettings();
    // The settings are shared, so nothing before the restoring assignment may return early, or the
    // odd separator would leak into later tests.
    FormatSettings() = TFormatSettings::Create(u"es-ES");
    FormatSettings().DateSeparator = u'\'';
    const TDateTime day = EncodeDate(2015, 3, 31);
    // The date text is 31'03'2015; its two separators are doubled like any other apostrophe, which
    // gives '31''03''2015'.
    m->SetAsDateTime(day);
    EXPECT_EQ(m->Value(), u"'31''03''2015'");
    EXPECT_EQ(m->AsDateTime(), day);
    FormatSettings() = saved;
    m->SetAsInteger(-347);
    EXPECT_EQ(m->Value(), u"-347");
    EXPECT_EQ(m->AsInteger(), -347);
    // The whole value must be a number: the leading 12 is not taken on its own, and the conversion
    // raises.
    m->SetValue(u"12 ab");
    EXPECT_THROW(m->AsInteger(), EConvertError);
}

TEST(Macros, AssignValuesAndIsEqual) {
    TMacros a, b;
    a.Scan(u"&TABLA &PREF");
    b.Scan(u"&PREF &OTRA");
    b.MacroByName(u"PREF")->SetValue(u"S1");
    b.MacroByName(u"PREF")->SetActive(false);
    b.MacroByName(u"OTRA")->SetValue(u"X");
    // Copies value and state between entries of the same name, wherever they stand. PREF is second
    // in a and first in b; TABLA is left alone, and OTRA is not added.
    a.AssignValues(&b);
    EXPECT_EQ(a.MacroByName(u"PREF")->Value(), u"S1");
    EXPECT_FALSE(a.MacroByName(u"PREF")->Active());
    EXPECT_EQ(a.FindMacro(u"OTRA"), nullptr);
    EXPECT_EQ(a.Count(), 2);

    TMacros c;
    c.Assign(&a);
    EXPECT_TRUE(c.IsEqual(&a));
    c.Items(0)->SetValue(u"v");
    EXPECT_FALSE(c.IsEqual(&a));
    // The value is put back first, so the spelling of the name is the only difference left.
    // IsEqual treats TABLA and tabla as different, unlike the lookups.
    c.Items(0)->SetValue(u"");
    c.Items(0)->SetName(u"tabla");
    EXPECT_FALSE(c.IsEqual(&a));
}

TEST(Macros, MacroDataStreamsThroughTheForm) {
    TMacroHolder source;
    source.SetName(u"Q_CONSULTA");
    source.Macros()->Scan(u"SELECT * FROM &PREF.&TABLA");
    source.Macros()->MacroByName(u"PREF")->SetValue(u"SARV01");
    source.Macros()->MacroByName(u"TABLA")->SetValue(u"FACT");
    source.Macros()->MacroByName(u"TABLA")->SetActive(false);
    TMemoryStream stream;
    WriteComponentToStream(stream, &source);

    TMacroHolder target;
    // Writing leaves the position at the end, so the stream must be rewound before it is read. The
    // target has scanned nothing: its entries come from the stream.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &target);
    EXPECT_TRUE(target.Macros()->IsEqual(source.Macros()));

    // No macros: nothing written.
    TMacroHolder empty;
    TMemoryStream small;
    WriteComponentToStream(small, &empty);
    TMacroHolder back;
    // A macro is placed here beforehand to show that a stream without macro data leaves the
    // existing entries alone.
    back.Macros()->Scan(u"&KEEP");
    small.SetPosition(0);
    ReadComponentFromStream(small, &back);
    EXPECT_EQ(back.Macros()->Count(), 1);
}

TEST(Macros, OldBinaryDataFillsKnownMacros) {
    // Format 'd': an ignored byte, then name, value and active flag per macro.
    std::string data = "d";
    data += '\0';
    // A name has a one-byte length, a value a two-byte length with the low byte first: 6 and 0
    // stand before the six characters of SARV01. The zero bytes are appended as characters because
    // a string literal would end at them.
    data += char(4) + std::string("PREF") + char(6) + '\0' + "SARV01" + char(1);
    data += char(5) + std::string("TABLA") + char(4) + '\0' + "FACT" + char(0);
    TMacroHolder writer;
    writer.SetName(u"Q");
    writer.LegacyData = data;
    TMemoryStream stream;
    WriteComponentToStream(stream, &writer);

    TMacroHolder target;
    // Old data only fills entries that already exist, so the scan must come first. The order is
    // reversed on purpose: entries are found by name, not by position.
    target.Macros()->Scan(u"&TABLA &PREF");
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &target);
    EXPECT_EQ(target.Macros()->MacroByName(u"PREF")->Value(), u"SARV01");
    EXPECT_TRUE(target.Macros()->MacroByName(u"PREF")->Active());
    EXPECT_EQ(target.Macros()->MacroByName(u"TABLA")->Value(), u"FACT");
    EXPECT_FALSE(target.Macros()->MacroByName(u"TABLA")->Active());
}

TEST(Macros, OldBinaryDataLongValuesStayAlignedAndShortStreamsFail) {
    // Without 'd' there is no active byte. A value past 1000 bytes is read whole, so the next
    // entry is still found where it starts.
    const std::string longValue(1200, 'x');
    std::string data = "a";
    // 1200 is 0x04B0, so the length is stored as B0 then 04, and 4 * 256 + 176 gives 1200 again.
    data += char(1) + std::string("A") + char(1200 & 0xFF) + char(1200 >> 8) + longValue;
    data += char(1) + std::string("B") + char(2) + '\0' + "ok";
    TMacros macros;
    macros.Scan(u"&A &B");
    TBytesStream stream(TBytes(data.begin(), data.end()));
    macros.ReadBinaryData(&stream);
    EXPECT_EQ(macros.MacroByName(u"A")->Value().size(), 1200u);
    EXPECT_EQ(macros.MacroByName(u"B")->Value(), u"ok");

    TMacros unknown;
    unknown.Scan(u"&Z");
    // The first stream has been read to its end, so the same bytes are wrapped anew. A name the
    // collection lacks raises an error and is not skipped.
    TBytesStream again(TBytes(data.begin(), data.end()));
    EXPECT_THROW(unknown.ReadBinaryData(&again), EDatabaseError);

    // Ten bytes hold the leading byte, the name A with its length, the value's two length bytes
    // and only 5 of the 1200 characters, so the read must fail inside the value.
    std::string cut = data.substr(0, 10);
    TBytesStream shortStream(TBytes(cut.begin(), cut.end()));
    EXPECT_THROW(macros.ReadBinaryData(&shortStream), EReadError);
}
