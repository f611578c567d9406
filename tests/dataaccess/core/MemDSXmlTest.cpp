// The dataset updater's operations, and the dataset service's XML rowset: the document byte
// for byte, column types and values, aliases, and the dataset given back as it was.
#include "dataaccess/core/CRXml.h"
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/VirtualTable.h"

#include "dataaccess/core/CLRClasses.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

std::string SaveXml(TMemDataSet& ds) {
    TMemoryStream s;
    ds.DataSetService()->SaveToXML(&s);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// The line of the document that holds Needle (without its line break).
std::string LineWith(const std::string& doc, const std::string& needle) {
    const std::size_t at = doc.find(needle);
    if (at == std::string::npos) return "<missing " + needle + ">";
    const std::size_t begin = doc.rfind('\n', at) + 1;
    const std::size_t end = doc.find('\r', at);
    return doc.substr(begin, end - begin);
}

std::string Trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

TEST(RowsetExport, DocumentByteForByte) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger, 0, true);
    t.AddField(u"NAME", ftString, 12);
    t.Open();
    t.AppendRecord({Variant(1), Variant(u"a<b & 'q'")});
    t.AppendRecord({Variant(2), Null()});
    t.AppendRecord({Variant(3), Variant(u"")});
    const std::string expected =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\r\n"
        "  <s:Schema id='RowsetSchema'>\r\n"
        "    <s:ElementType name='row' content='eltOnly' rs:updatable='true'>\r\n"
        "      <s:AttributeType name='ID' rs:number='1' rs:writeunknown='true' rs:basecolumn='ID'>\r\n"
        "        <s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:maybenull='false' />\r\n"
        "      </s:AttributeType>\r\n"
        "      <s:AttributeType name='NAME' rs:number='2' rs:nullable='true' rs:writeunknown='true' "
        "rs:basecolumn='NAME'>\r\n"
        "        <s:datatype dt:type='string' dt:maxLength='12' rs:dbtype='str' />\r\n"
        "      </s:AttributeType>\r\n"
        "      <s:extends type='rs:rowbase' />\r\n"
        "    </s:ElementType>\r\n"
        "  </s:Schema>\r\n"
        "  <rs:data>\r\n"
        "    <z:row ID='1' NAME='a&#x3c;b &#x26; &#x27;q&#x27;' />\r\n"
        "    <z:row ID='2' />\r\n"
        "    <z:row ID='3' NAME='' />\r\n"
        "  </rs:data>\r\n"
        "</xml>";
    EXPECT_EQ(SaveXml(t), expected);
}

TEST(RowsetExport, DataTypeAttributesByColumnType) {
    struct Case {
        TFieldType type;
        Integer size;
        const char* datatype;
    };
    const Case cases[] = {
        {ftSmallint, 0, "dt:type='i2' dt:maxLength='2' rs:precision='5' rs:fixedlength='true'"},
        {ftInteger, 0, "dt:type='int' dt:maxLength='4' rs:precision='10'"},
        {ftWord, 0, "dt:type='ui2' dt:maxLength='2' rs:precision='0'"},
        {ftBoolean, 0, "dt:type='boolean' dt:maxLength='2'"},
        {ftLargeint, 0, "dt:type='i8' dt:maxLength='8' rs:precision='19'"},
        {ftFloat, 0, "dt:type='r4' dt:maxLength='4' rs:precision='0'"},
        {ftCurrency, 0, "dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='0'"},
        {ftBCD, 2, "dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='0'"},
        {ftFMTBcd, 3, "dt:type='number' rs:dbtype='numeric' dt:maxLength='34' rs:scale='3' rs:precision='0'"},
        {ftDate, 0, "dt:type='date' dt:maxLength='8' rs:scale='0' rs:precision='0'"},
        {ftTime, 0, "dt:type='time' dt:maxLength='8' rs:scale='0' rs:precision='0'"},
        {ftDateTime, 0, "dt:type='datetime' rs:dbtype='variantdate' dt:maxLength='8' rs:scale='0' rs:precision='0'"},
        {ftString, 7, "dt:type='string' dt:maxLength='7' rs:dbtype='str'"},
        {ftWideString, 5, "dt:type='string' dt:maxLength='5'"},
        {ftMemo, 0, "dt:type='string' dt:maxLength='2147483647' rs:dbtype='str' rs:long='true'"},
        {ftWideMemo, 0, "dt:type='string' dt:maxLength='2147483647' rs:long='true'"},
        {ftBlob, 0, "dt:type='bin.hex' dt:maxLength='2147483647' rs:long='true'"},
        {ftBytes, 3, "dt:type='bin.hex' dt:maxLength='3' rs:fixedlength='true'"},
        {ftVarBytes, 6, "dt:type='bin.hex' dt:maxLength='6'"},
        {ftGuid, 0, "dt:type='uuid' dt:maxLength='16' rs:fixedlength='true'"},
        {ftVariant, 0, "dt:type='string'"},
    };
    for (const auto& c : cases) {
        TVirtualTable t;
        t.AddField(u"F", c.type, c.size);
        if (c.type == ftSmallint) t.FieldDefs()->Items(0)->SetAttributes(TFieldAttributes{faFixed});
        const std::string doc = SaveXml(t);
        EXPECT_EQ(Trimmed(LineWith(doc, "<s:datatype")), std::string("<s:datatype ") + c.datatype + " />")
            << Integer(c.type);
    }
    // A narrow small integer still holds 16 bits; a required field says it cannot be null.
    TVirtualTable t;
    t.FieldDefs()->Add(u"N", ftSmallint, 0, true)->SetPrecision(3);
    EXPECT_EQ(Trimmed(LineWith(SaveXml(t), "<s:datatype")),
              "<s:datatype dt:type='i2' dt:maxLength='2' rs:precision='5' rs:maybenull='false' />");
    // Another dataset's GUID descriptor need not say it is fixed: the rowset says so anyway,
    // or the column would read back as a string.
    t.Open();
    TFieldDesc guid;
    guid.SetDataType(dcGuid);
    guid.SetSize(39);
    guid.SetLength(38);
    TMemoryStream s;
    {
        StreamWriter text(&s, Encoding::UTF8());
        XmlTextWriter xml(&text);
        xml.SetQuoteChar(u'\'');
        xml.WriteStartElement(u"s:datatype");
        t.DataSetService()->WriteFieldXMLDataType(t.FieldByName(u"N"), &guid, &xml, String());
        xml.WriteEndElement();
        xml.Close();
    }
    const std::string doc(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
    EXPECT_NE(doc.find("dt:type='uuid' dt:maxLength='16' rs:fixedlength='true'"), std::string::npos) << doc;
}

TEST(RowsetExport, ObjectColumnsAreNotSupported) {
    TVirtualTable t;
    t.AddField(u"F", ftInteger);
    t.Open();
    TFieldDesc desc;
    desc.SetDataType(dcObject);
    TMemoryStream s;
    StreamWriter text(&s, Encoding::UTF8());
    XmlTextWriter xml(&text);
    xml.WriteStartElement(u"s:datatype");
    for (Word type : {dcObject, dcReference, dcArray, dcTable, dcSQLTimeStamp, dcCursor}) {
        desc.SetDataType(type);
        try {
            t.DataSetService()->WriteFieldXMLDataType(t.FieldByName(u"F"), &desc, &xml, String());
            ADD_FAILURE() << type;
        } catch (EDatabaseError& e) {
            EXPECT_EQ(e.Message(), u"Data type is not supported");
        }
    }
}

TEST(RowsetExport, ValuesAsText) {
    const TFormatSettings saved = FormatSettings();
    auto restore = Finally([&] { FormatSettings() = saved; });
    FormatSettings().DecimalSeparator = u',';  // numbers still use "."
    FormatSettings().ThousandSeparator = u'.';
    TVirtualTable t;
    t.AddField(u"F", ftFloat);
    t.AddField(u"G", ftFloat);
    t.AddField(u"C", ftCurrency);
    t.AddField(u"D", ftDate);
    t.AddField(u"DT", ftDateTime);
    t.AddField(u"B", ftBoolean);
    t.AddField(u"BL", ftBlob);
    t.AddField(u"VB", ftVarBytes, 4);
    t.AddField(u"FB", ftFMTBcd, 2);
    t.AddField(u"L", ftLargeint);
    t.AddField(u"W", ftWideString, 10);
    t.Open();
    t.Append();
    t.FieldByName(u"F")->SetAsFloat(-1234.5);
    t.FieldByName(u"G")->SetAsFloat(0.1 + 0.2);
    t.FieldByName(u"C")->SetAsCurrency(Currency(12.5));
    t.FieldByName(u"D")->SetAsDateTime(EncodeDate(987, 6, 5));
    t.FieldByName(u"DT")->SetAsDateTime(EncodeDateTime(2015, 3, 31, 7, 8, 9, 600));
    t.FieldByName(u"B")->SetAsBoolean(true);
    t.FieldByName(u"BL")->SetAsAnsiString(AnsiString("\x00\xAB\x7f", 3));
    t.FieldByName(u"VB")->SetAsBytes(TBytes{0xFE, 0x01});
    t.FieldByName(u"FB")->SetAsBCD(StrToBcd(u"-12,34"));
    t.FieldByName(u"L")->SetAsLargeInt(-9000000000LL);
    t.FieldByName(u"W")->SetAsString(u"añoΩ");
    t.Post();
    const std::string row = Trimmed(LineWith(SaveXml(t), "<z:row"));
    EXPECT_EQ(row,
              "<z:row F='-1234.5' G='0.30000000000000004' C='12.5' D='0987-06-05T00:00:00' "
              "DT='2015-03-31T07:08:09' B='True' BL='00AB7F' VB='FE01' FB='-12.34' L='-9000000000' "
              "W='a\xC3\xB1o\xCE\xA9' />");
}

TEST(RowsetExport, AliasesForNamesThatAreNotAttributeNames) {
    TVirtualTable t;
    t.AddField(u"MY FIELD", ftInteger);
    t.AddField(u"c1", ftInteger);
    t.AddField(u"1ST", ftInteger);
    t.AddField(u"_ok9", ftInteger);
    t.Open();
    t.AppendRecord({Variant(1), Variant(2), Variant(3), Variant(4)});
    const std::string doc = SaveXml(t);
    // "c1" is taken by a column of that name, so the aliases go on from c2.
    EXPECT_NE(doc.find("<s:AttributeType name='c2' rs:name='MY FIELD' rs:number='1'"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<s:AttributeType name='c1' rs:number='2'"), std::string::npos);
    EXPECT_NE(doc.find("<s:AttributeType name='c3' rs:name='1ST' rs:number='3'"), std::string::npos);
    EXPECT_NE(doc.find("<s:AttributeType name='_ok9' rs:number='4'"), std::string::npos);
    EXPECT_EQ(Trimmed(LineWith(doc, "<z:row")), "<z:row c2='1' c1='2' c3='3' _ok9='4' />");

    TVirtualTable back;
    TBytesStream s(TBytes(doc.begin(), doc.end()));
    back.LoadFromStream(&s);
    back.Open();
    EXPECT_EQ(back.FieldByName(u"MY FIELD")->AsInteger(), 1);
    EXPECT_EQ(back.FieldByName(u"c1")->AsInteger(), 2);
    EXPECT_EQ(back.FieldByName(u"1ST")->AsInteger(), 3);
    EXPECT_EQ(back.FieldByName(u"_ok9")->AsInteger(), 4);
}

// The dataset's own export writes the service's document, to a stream or to a file that it
// creates or replaces.
TEST(RowsetExport, DatasetSavesToStreamAndFile) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    t.Open();
    t.AppendRecord({Variant(7)});
    TMemoryStream s;
    t.SaveToXML(&s);
    const std::string doc(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
    EXPECT_EQ(doc, SaveXml(t));
    const String path = u"/tmp/qv_rowset_" + IntToStr(Integer(getpid())) + u".xml";
    {
        TFileStream longer(path, fmCreate);
        const std::string filler(doc.size() + 100, 'x');
        longer.WriteBuffer(filler.data(), static_cast<Integer>(filler.size()));
    }
    t.SaveToXML(path);
    TVirtualTable back;
    back.LoadFromFile(path);
    back.Open();
    EXPECT_EQ(back.FieldByName(u"ID")->AsInteger(), 7);
    {
        TFileStream file(path, fmOpenRead);
        EXPECT_EQ(file.Size(), static_cast<Int64>(doc.size()));
    }
    std::remove(StringToAnsi(path).c_str());
    EXPECT_THROW(t.SaveToXML(u"/nonexistent-folder/rows.xml"), EFCreateError);
}

TEST(RowsetExport, DatasetIsGivenBackAsItWas) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    t.Open();
    for (Integer i = 1; i <= 4; ++i) t.AppendRecord({Variant(i)});
    t.SetRecNo(3);
    const std::string open = SaveXml(t);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 3);
    EXPECT_FALSE(t.ControlsDisabled());
    t.Close();
    EXPECT_EQ(SaveXml(t), open);  // opened for the export, all rows written
    EXPECT_FALSE(t.Active());

    // A failing export still closes what it opened and enables the controls.
    TVirtualTable u;
    u.AddField(u"ID", ftInteger);
    u.Open();
    u.AppendRecord({Variant(1)});
    u.Close();
    struct TFailingStream : TMemoryStream {
        Integer Write(const void*, Integer) override { throw EWriteError(u"Stream write error"); }
    } failing;
    EXPECT_THROW(u.DataSetService()->SaveToXML(&failing), EWriteError);
    EXPECT_FALSE(u.Active());
    EXPECT_FALSE(u.ControlsDisabled());
}

// --- the updater -----------------------------------------------------------------------------

struct TCountingUpdater : TDataSetUpdater {
    explicit TCountingUpdater(TDataSetService* owner) : TDataSetUpdater(owner) {}
    bool PerformAppend() override { return log("append"); }
    bool PerformDelete() override { return log("delete"); }
    bool PerformUpdate() override {
        if (failUpdate) DatabaseError(u"update refused");
        return log("update");
    }
    bool IsBatchUpdate() override { return batch; }
    bool CanFlushBatch() override { return false; }
    void FlushBatch() override { log("flush"); }
    bool log(const std::string& what) {
        calls += what + ";";
        return true;
    }
    std::string calls;
    bool failUpdate = false;
    bool batch = false;
};

// One stored record modified and one inserted, both waiting in the update cache.
void MakeCached(TVirtualTable& t, TCountingUpdater* updater) {
    t.Open();
    t.AppendRecord({Variant(1)});
    t.Close();
    t.SetCachedUpdates(true);
    t.Open();
    t.Edit();
    t.FieldByName(u"ID")->SetAsInteger(10);
    t.Post();
    t.AppendRecord({Variant(2)});
    updater->calls.clear();
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.AddField(u"ID", ftInteger);
        updater = new TCountingUpdater(t.DataSetService());
        t.DataSetService()->WriteDataSetUpdater(updater);
    }
    void Cached() { MakeCached(t, updater); }
    TVirtualTable t;
    TCountingUpdater* updater = nullptr;
};

TEST_F(UpdaterTest, EditsReachTheUpdaterUnlessLocal) {
    t.Open();
    t.AppendRecord({Variant(1)});
    t.Edit();
    t.FieldByName(u"ID")->SetAsInteger(2);
    t.Post();
    t.Delete();
    EXPECT_EQ(updater->calls, "append;update;delete;");
    EXPECT_FALSE(t.Modified());
    updater->calls.clear();
    t.SetLocalUpdate(true);
    t.AppendRecord({Variant(3)});
    t.Delete();
    EXPECT_EQ(updater->calls, "");
}

TEST(Updater, ApplyingCachedRecordsByHandlerAnswer) {
    struct Case {
        Integer answer;  // -1: no handler
        const char* calls;
        TUpdateAction result;
        bool pending;
    };
    const Case cases[] = {
        {-1, "update;append;", uaApplied, false},
        {uaSkip, "", uaSkip, true},
        {10, "update;append;", uaApplied, false},
        {uaApplied, "", uaApplied, false},
    };
    for (const auto& c : cases) {
        TVirtualTable t;
        t.AddField(u"ID", ftInteger);
        auto* updater = new TCountingUpdater(t.DataSetService());
        t.DataSetService()->WriteDataSetUpdater(updater);
        MakeCached(t, updater);
        if (c.answer >= 0)
            t.SetOnUpdateRecord([&](TDataSet*, TUpdateKind, TUpdateAction& a) { a = static_cast<TUpdateAction>(c.answer); });
        t.ApplyUpdates();
        EXPECT_EQ(updater->calls, c.calls) << c.answer;
        t.First();
        EXPECT_EQ(t.UpdateResult(), c.result) << c.answer;
        t.CommitUpdates();
        EXPECT_EQ(t.UpdatesPending(), c.pending) << c.answer;
    }
}

TEST_F(UpdaterTest, FailuresAndTheErrorHandler) {
    Cached();
    t.SetOnUpdateRecord([](TDataSet*, TUpdateKind, TUpdateAction& a) { a = uaFail; });
    try {
        t.ApplyUpdates();
        FAIL();
    } catch (EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Update failed");
    }
    t.SetOnUpdateRecord(nullptr);
    updater->failUpdate = true;
    EXPECT_THROW(t.ApplyUpdates(), EDatabaseError);  // no error handler: the error goes on
    String seen;
    t.SetOnUpdateError([&](TDataSet*, EDatabaseError& e, TUpdateKind, TUpdateAction& a) {
        seen = e.Message();
        a = uaSkip;
    });
    t.ApplyUpdates();
    EXPECT_EQ(seen, u"update refused");
    EXPECT_EQ(updater->calls, "append;");  // the inserted record still went
    EXPECT_TRUE(t.UpdatesPending());
}

TEST_F(UpdaterTest, BatchFlushesAtTheLastRecord) {
    Cached();
    updater->batch = true;
    t.ApplyUpdates();
    EXPECT_EQ(updater->calls, "update;append;flush;");  // one flush, at the last record
}

}  // namespace
