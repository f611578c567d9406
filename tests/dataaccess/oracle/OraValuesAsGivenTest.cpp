// What the user gives is what the server stores, in direct mode against the stand-in: a NULL
// written after a LOB or LONG value, texts of every length sent whole, NUMBER texts at the
// limits of the type, and the command's properties read back as they were set.
#include "OCIDoubleSupport.h"
#include "OraDirectSupport.h"

#include "platform/rtl/Strings.h"

#include <string>

namespace {

class OraValuesAsGivenTest : public OraDirectTest {
protected:
    // A table made anew: the suite's tests share the server.
    void CreateTableAfresh(TOCIConnection* c, const String& name, const String& columns) {
        try {
            NewCommand(c, u"DROP TABLE " + name)->Execute(1);
        } catch (const EOraError&) {
            // Not made yet by an earlier test.
        }
        NewCommand(c, u"CREATE TABLE " + name + u" " + columns)->Execute(1);
    }
    // The one integer a query gives.
    Integer QueryInteger(TOCIConnection* c, const String& sql) {
        TCommandPtr cmd = NewCommand(c, sql);
        cmd->Prepare();
        cmd->Execute(1);
        Integer value = -1;
        sb2 indicator = 0;
        cmd->DefineData(1, dcInt32, dcUnknown, 4, &value, &indicator);
        EXPECT_EQ(cmd->InternalFetch(1), 1) << StringToUtf8(sql);
        return indicator < 0 ? -1 : value;
    }
};

TBlob* BlobWith(TOraParamDesc* p, Word dataType, const std::string& value) {
    TBlob* blob = dataType == dcOraBlob || dataType == dcOraClob ? new TOraLob() : new TBlob();
    blob->Write(0, Cardinal(value.size()), value.data());
    p->SetObject(blob);
    blob->Release();
    return blob;
}

}  // namespace

// One prepared INSERT run for two rows, the second given NULL: the second row holds NULL, not
// the first row's contents again, and the parameter reads null as soon as it is set so.
TEST_F(OraValuesAsGivenTest, NullAfterALobOrLongValueStoresNull) {
    StartListener();
    TOCIConnection* c = Connected();
    const struct Case {
        const char16_t* column;
        Word dataType;
    } cases[] = {
        {u"BLOB", dcOraBlob},
        {u"CLOB", dcOraClob},
        {u"LONG", dcMemo},
        {u"LONG RAW", dcBlob},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.column));
        CreateTableAfresh(c, u"NULL_AFTER", u"(ID NUMBER(4), V " + String(k.column) + u")");
        TCommandPtr insert = NewCommand(c, u"INSERT INTO NULL_AFTER (ID, V) VALUES (:ID, :V)");
        insert->SetProp(prTemporaryLobUpdate, true);
        TOraParamDesc* id = Param(insert.get(), u"ID", dcInt32, pdInput);
        TOraParamDesc* v = Param(insert.get(), u"V", k.dataType, pdInput);
        insert->Prepare();
        id->SetItemAsInteger(1, 1);
        BlobWith(v, k.dataType, "the first row's contents");
        EXPECT_FALSE(v->GetNull());
        insert->Execute(1);
        id->SetItemAsInteger(1, 2);
        v->SetNull(true);
        EXPECT_TRUE(v->GetNull()) << "read back right after it was set";
        insert->Execute(1);
        EXPECT_EQ(QueryInteger(c, u"SELECT COUNT(*) FROM NULL_AFTER WHERE V IS NULL"), 1);
        EXPECT_EQ(QueryInteger(c, u"SELECT ID FROM NULL_AFTER WHERE V IS NULL"), 2);
        // And a value after the NULL is sent again.
        id->SetItemAsInteger(1, 3);
        BlobWith(v, k.dataType, "a third");
        v->SetNull(false);
        EXPECT_FALSE(v->GetNull());
        insert->Execute(1);
        EXPECT_EQ(QueryInteger(c, u"SELECT COUNT(*) FROM NULL_AFTER WHERE V IS NULL"), 1);
    }
}

// A text is sent as long as it is: one that fits its VARCHAR2(4000) column is stored with every
// character, a longer one is refused by the server, never cut to fit.
TEST_F(OraValuesAsGivenTest, TextBindsAreSentWholeOrRefused) {
    const struct Session {
        const char* name;
        int charsetId;
        Integer charLength;
    } sessions[] = {
        {"WE8MSWIN1252", 178, 1},
        {"AL32UTF8", 873, 2},
    };
    const struct Case {
        std::size_t length;
        bool stored;
    } cases[] = {
        {3999, true},
        {4000, true},
        {4001, false},
        {4500, false},
    };
    for (const Session& s : sessions) {
        OraServerOptions options;
        options.charsetId = s.charsetId;
        StartListener(options);
        TOCIConnection* c = Connected();
        c->SetProp(prCharLength, s.charLength);
        ASSERT_EQ(c->GetMaxStringSize(), 4000);
        CreateTableAfresh(c, u"TEXTS", u"(ID NUMBER(6), S VARCHAR2(4000))");
        Integer id = 0;
        for (const Word dataType : {dcAnsiString, dcWideString}) {
            for (const Case& k : cases) {
                SCOPED_TRACE(std::string(s.name) + " " + (dataType == dcWideString ? "wide " : "") +
                             std::to_string(k.length));
                ++id;
                TCommandPtr insert = NewCommand(c, u"INSERT INTO TEXTS (ID, S) VALUES (:ID, :S)");
                Param(insert.get(), u"ID", dcInt32, pdInput)->SetItemAsInteger(1, id);
                TOraParamDesc* text = Param(insert.get(), u"S", dataType, pdInput, 5000);
                if (dataType == dcWideString) text->SetItemAsWideString(1, String(k.length, u'x'));
                else text->SetItemAsAnsiString(1, AnsiString(k.length, 'x'));
                Integer code = 0;
                try {
                    insert->Execute(1);
                } catch (const EOraError& e) {
                    code = e.ErrorCode();
                }
                if (k.stored) {
                    EXPECT_EQ(code, 0);
                    EXPECT_EQ(QueryInteger(c, u"SELECT LENGTHB(S) FROM TEXTS WHERE ID = " + IntToStr(id)),
                              Integer(k.length));
                } else {
                    EXPECT_TRUE(code == 12899 || code == 1461) << code;
                    EXPECT_EQ(QueryInteger(c, u"SELECT COUNT(*) FROM TEXTS WHERE ID = " + IntToStr(id)), 0);
                }
            }
        }
        connections.clear();
        listener.reset();
    }
}

// Every NUMBER the type holds reads and writes as text in direct mode, from the smallest
// magnitude to the largest and with 38 digits; beyond 64 characters the text takes the
// scientific form. Through the server the same limits are bound, stored and read back.
TEST_F(OraValuesAsGivenTest, NumberTextsAtTheLimitsBothWays) {
    StartListener();
    TOCIConnection* c = Connected();
    const struct Case {
        const char16_t* text;
        const char16_t* reads;
    } cases[] = {
        {u"1E-130", u"1E-130"},
        {u"-1E-130", u"-1E-130"},
        {u"9.99E+125", u"9.99E+125"},
        {u"-9.99E+125", u"-9.99E+125"},
        {u"1e70", u"1E+70"},
        {u"12345678901234567890123456789012345678", u"12345678901234567890123456789012345678"},
        {u"-0.12345678901234567890123456789012345678", u"-0.12345678901234567890123456789012345678"},
        {u"1.2345678901234567890123456789012345678E-100", u"1.2345678901234567890123456789012345678E-100"},
        // 64 characters stay plain, 65 do not.
        {u"1E63", u"1000000000000000000000000000000000000000000000000000000000000000"},
        {u"1E64", u"1E+64"},
        {u"-0.5", u"-0.5"},
        {u"0", u"0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.text));
        TValuePtr<TOraNumber> number(new TOraNumber());
        number->SetAsString(k.text);
        EXPECT_EQ(number->AsString(), String(k.reads));
        TValuePtr<TOraNumber> again(new TOraNumber());
        again->SetAsString(number->AsString());
        EXPECT_EQ(again->Compare(number.get()), 0);
    }

    // Through the server: the value bound, stored and read back.
    CreateTableAfresh(c, u"NUMS", u"(ID NUMBER(4), N NUMBER)");
    TLocaleGuard comma(u',', u'.');
    const struct Stored {
        const char16_t* text;
        const char16_t* reads;
    } stored[] = {
        {u"1,5E+10", u"15000000000"},
        {u"-1234,5", u"-1234,5"},
        {u"0,25", u"0,25"},
        {u"1.234,56", u"1234,56"},
        {u"1E-130", u"1E-130"},
        {u"-1E-130", u"-1E-130"},
        {u"9,99E+125", u"9,99E+125"},
        {u"-9,99E+125", u"-9,99E+125"},
        {u"1e70", u"1E+70"},
        {u"12345678901234567890123456789012345678", u"12345678901234567890123456789012345678"},
        {u"-0,12345678901234567890123456789012345678", u"-0,12345678901234567890123456789012345678"},
        {u"1,2345678901234567890123456789012345678E-100", u"1,2345678901234567890123456789012345678E-100"},
        {u"0,1234567", u"0,1234567"},
    };
    Integer id = 0;
    for (const Stored& k : stored) {
        SCOPED_TRACE(StringToUtf8(k.text));
        ++id;
        TCommandPtr insert = NewCommand(c, u"INSERT INTO NUMS (ID, N) VALUES (:ID, :N)");
        Param(insert.get(), u"ID", dcInt32, pdInput)->SetItemAsInteger(1, id);
        TOraParamDesc* n = Param(insert.get(), u"N", dcOraNumber, pdInput);
        auto* value = new TOraNumber();
        value->SetAsString(k.text);
        n->SetObject(value);
        value->Release();
        insert->Execute(1);
        TCommandPtr select =
            NewCommand(c, u"begin SELECT N INTO :N FROM NUMS WHERE ID = " + IntToStr(id) + u"; end;");
        TOraParamDesc* out = Param(select.get(), u"N", dcOraNumber, pdOutput);
        out->SetObject(new TOraNumber());
        out->GetObject()->Release();
        select->Execute(1);
        ASSERT_NE(out->GetAsNumber(), nullptr);
        EXPECT_EQ(out->GetAsNumber()->AsString(), String(k.reads));
    }
}

// A text the conversion refuses leaves the value it was given before, null or not.
TEST_F(OraValuesAsGivenTest, RefusedNumberTextKeepsTheOldValue) {
    StartListener();
    Connected();
    const struct Case {
        const char16_t* before;
        const char16_t* refused;
    } cases[] = {
        {u"42.5", u"not a number"},
        {u"-7", u"1E+200"},
        {u"123456", u"12..5"},
        {u"", u"1E"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.refused));
        TValuePtr<TOraNumber> number(new TOraNumber());
        number->SetAsString(k.before);
        EXPECT_ANY_THROW(number->SetAsString(k.refused));
        EXPECT_EQ(number->IsNull(), String(k.before).empty());
        EXPECT_EQ(number->AsString(), String(k.before));
    }
}

// The rows a fetch asks the server for in advance read back as they were set.
TEST_F(OraValuesAsGivenTest, CommandPropertiesReadBackAsSet) {
    StartListener();
    TOCIConnection* c = Connected();
    TCommandPtr cmd = NewCommand(c, u"SELECT DEPTNO FROM DEPT");
    for (const Integer rows : {0, 1, 250}) {
        ASSERT_TRUE(cmd->SetProp(prPrefetchRows, rows));
        Variant back;
        ASSERT_TRUE(cmd->GetProp(prPrefetchRows, back));
        EXPECT_EQ(back.AsInteger(), rows);
    }
}
