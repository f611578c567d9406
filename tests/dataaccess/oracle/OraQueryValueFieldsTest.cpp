// BFILE and XMLTYPE columns through the Oracle query on the client-library double (the direct
// client has neither file locators nor object types): the BFILE field's names, null state and
// existence, the typed accessors, the blob stream over cached and uncached files, and names
// written while editing; the XML field's text and what it refuses.
#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraFields.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraSession.h"

#include <fstream>

namespace {

using TBFileSessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;
using TBFileQueryPtr = std::unique_ptr<TOraQuery, TFreeDeleter>;

constexpr int BFileColumn = 114;

class OraBFileFieldTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        const fs::path folder = dir / "files";
        fs::create_directories(folder);
        std::ofstream(folder / "report.txt", std::ios::binary) << Report();
        std::ofstream(folder / "other.txt", std::ios::binary) << "other contents";
        Double().AddDirectory("DOCS", folder.string().c_str());
        session.reset(NewDoubleSession<TOraSession>());
        session->Connect();
        Double().AddColumn("DOC", BFileColumn, 530, 0, 0, 1, 0, 0, 0);
        // A file, an alias without a name, a null and a file the folder does not have.
        Double().AddFileValue(1, "DOCS", "report.txt");
        Double().AddFileValue(1, "DOCS", "");
        Double().AddFileValue(1, nullptr, nullptr);
        Double().AddFileValue(1, "DOCS", "absent.txt");
        Double().QueueFetchAnswer(OCI_NO_DATA, 4);
        q.reset(new TOraQuery(nullptr));
        q->SetSession(session.get());
        q->SQL()->SetText(u"SELECT DOC FROM FILES");
    }
    void TearDown() override {
        q.reset();
        session.reset();
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    TBFileField* Doc() { return dynamic_cast<TBFileField*>(q->FieldByName(u"DOC")); }

    static std::string Report() {
        std::string s(2500, '\0');
        for (std::size_t k = 0; k < s.size(); ++k) s[k] = char('a' + k % 26);
        return s;
    }
    // What the query's blob stream of the field reads, and the class of the stream.
    std::string Streamed(bool* fileStream = nullptr) {
        std::unique_ptr<TStream> stream(q->CreateBlobStream(Doc(), bmRead));
        if (fileStream) *fileStream = dynamic_cast<TBFileStream*>(stream.get()) != nullptr;
        std::string bytes(std::size_t(stream->Size()), '\0');
        bytes.resize(std::size_t(stream->Read(bytes.data(), Integer(bytes.size()))));
        return bytes;
    }

    TBFileSessionPtr session;
    TBFileQueryPtr q;
};

// Each row's names, null state, existence and contents, with the contents cached at fetch and
// with them read through the stream; only the stream over an uncached file opens and closes it.
TEST_F(OraBFileFieldTest, RowsShowTheirNamesAndReadTheirFilesThroughTheStream) {
    struct Row {
        const char16_t* dir;
        const char16_t* name;
        bool isNull, exists;
        const char16_t* text;
        std::string contents;
    };
    const Row rows[] = {
        {u"DOCS", u"report.txt", false, true, u"(BFILE)", Report()},
        {u"DOCS", u"", false, false, u"(BFILE)", ""},
        {u"", u"", true, false, u"(BFile)", ""},
        {u"DOCS", u"absent.txt", false, false, u"(BFILE)", ""},
    };
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "uncached");
        if (!cached) Double().QueueFetchAnswer(OCI_NO_DATA, 4);
        q->Options()->SetCacheLobs(cached);
        q->Open();
        ASSERT_NE(Doc(), nullptr);
        EXPECT_EQ(Doc()->DataType(), ftBFile);
        EXPECT_FALSE(Doc()->CanModify());
        std::size_t k = 0;
        for (q->First(); !q->Eof(); q->Next(), ++k) {
            ASSERT_LT(k, std::size(rows));
            const Row& row = rows[k];
            SCOPED_TRACE(k);
            EXPECT_EQ(Doc()->FileDir(), row.dir);
            EXPECT_EQ(Doc()->FileName(), row.name);
            EXPECT_EQ(Doc()->IsNull(), row.isNull);
            EXPECT_EQ(Doc()->Exists(), row.exists);
            EXPECT_EQ(Doc()->Text(), row.text);
            EXPECT_EQ(q->GetFile(u"DOC"), Doc()->AsFile());
            EXPECT_EQ(q->GetLob(u"DOC"), Doc()->AsFile());
            Double().ClearCallLog();
            bool fileStream = false;
            EXPECT_EQ(Streamed(&fileStream), row.contents);
            EXPECT_TRUE(fileStream);
            const bool opens = !cached && row.exists;
            EXPECT_EQ(Double().LogCount("OCILobFileOpen 1"), opens ? 1 : 0) << Double().CallLog();
            EXPECT_EQ(Double().LogCount("OCILobFileClose"), opens ? 1 : 0) << Double().CallLog();
            if (opens) {
                EXPECT_TRUE(Double().LogHasInOrder({"OCILobFileOpen 1", "OCILobRead2 1", "OCILobFileClose"}))
                    << Double().CallLog();
            }
        }
        EXPECT_EQ(k, std::size(rows));
        q->Close();
    }
}

// The names change only while the record is edited; the new file is read at once, and
// cancelling puts the old names and contents back.
TEST_F(OraBFileFieldTest, NamesAreWrittenOnlyWhileEditing) {
    q->SetLocalUpdate(true);
    q->Open();
    try {
        Doc()->SetFileName(u"other.txt");
        ADD_FAILURE() << "written while browsing";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Dataset not in edit or insert mode");
    }
    EXPECT_EQ(Doc()->FileName(), u"report.txt");

    q->Edit();
    Doc()->SetFileName(u"other.txt");
    EXPECT_EQ(Doc()->FileName(), u"other.txt");
    EXPECT_EQ(Streamed(), "other contents");
    q->Cancel();
    EXPECT_EQ(Doc()->FileName(), u"report.txt");
    EXPECT_EQ(Streamed(), Report());

    // A directory alias is upper-cased; a record with only an alias is not null.
    q->Next();
    q->Next();
    ASSERT_TRUE(Doc()->IsNull());
    q->Edit();
    Doc()->SetFileDir(u"docs");
    EXPECT_EQ(Doc()->FileDir(), u"DOCS");
    EXPECT_FALSE(Doc()->IsNull());
    EXPECT_FALSE(Doc()->Exists());
    q->Cancel();
}

// Typed accessors of other kinds refuse a BFILE field.
TEST_F(OraBFileFieldTest, OtherTypedAccessorsRefuseTheField) {
    q->Open();
    const struct {
        std::function<void()> call;
        const char16_t* message;
    } cases[] = {
        {[&] { q->GetObject(u"DOC"); }, u"Field type should be Object"},
        {[&] { q->GetTimeStamp(u"DOC"); }, u"Field type should be TimeStamp"},
        {[&] { q->GetNumber(u"DOC"); }, u"Field type should be Number"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << StringToUtf8(c.message);
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Without a current record the accessor answers nothing.
    q->Close();
    Double().QueueFetchAnswer(OCI_NO_DATA, 0);
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_EQ(q->GetFile(u"DOC"), nullptr);
}

// An XMLTYPE column: the field answers the document's text as its value and display text, a
// null document as Null, and describes its class as "(OraXML)"; the text is changed through AsString while editing, never as Text,
// and only from a string.
class OraXMLFieldTest : public OraClientTest {};

TEST_F(OraXMLFieldTest, ShowsTheDocumentsTextAndRefusesOtherWrites) {
    InitDouble(10, 2, 0, 1);
    {
        TOCIDouble& d = TOCIDouble::Instance();
        TBFileSessionPtr session(NewDoubleSession<TOraSession>());
        session->Connect();
        auto* type = new TOraType(session->OCIConnection()->GetSvcCtx(), u"SYS.XMLTYPE");
        TValuePtr<TOraXML> doc(new TOraXML(type));
        type->Release();
        doc->SetAsString(u"<a>1</a>");
        doc->AllocObject();
        d.AddNamedColumn("DOC", 108, "SYS", "XMLTYPE");
        d.AddColumnValue(1, doc->Instance());
        d.QueueFetchAnswer(OCI_NO_DATA, 2);
        TBFileQueryPtr q(new TOraQuery(nullptr));
        q->SetSession(session.get());
        q->SetLocalUpdate(true);
        q->SQL()->SetText(u"SELECT DOC FROM DOCS");
        q->Open();
        auto* field = dynamic_cast<TOraXMLField*>(q->FieldByName(u"DOC"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->DataType(), ftXML);
        EXPECT_TRUE(field->IsBlob());
        EXPECT_FALSE(field->IsNull());
        EXPECT_EQ(field->AsString(), u"<a>1</a>");
        EXPECT_EQ(field->Text(), u"<a>1</a>");
        EXPECT_TRUE(VarIsStr(field->AsVariant()));
        EXPECT_EQ(VarToStr(field->AsVariant()), u"<a>1</a>");
        EXPECT_EQ(field->AsXML()->AsString(), u"<a>1</a>");
        EXPECT_EQ(field->ClassDesc(), u"(ORAXML)");

        q->Edit();
        try {
            field->SetText(u"<b/>");
            ADD_FAILURE() << "written as text";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), u"Cannot access field 'DOC' as type Text");
        }
        try {
            field->SetAsVariant(Variant(Integer(1)));
            ADD_FAILURE() << "written from a number";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Cannot convert type");
        }
        field->SetAsString(u"<b>2</b>");
        EXPECT_EQ(field->AsString(), u"<b>2</b>");
        field->Clear();
        EXPECT_TRUE(field->IsNull());
        EXPECT_TRUE(VarIsNull(field->AsVariant()));
        q->Cancel();

        q->Next();
        EXPECT_TRUE(field->IsNull());
        EXPECT_EQ(field->ClassDesc(), u"(OraXML)");
        EXPECT_EQ(field->AsString(), u"");
        EXPECT_TRUE(VarIsNull(field->AsVariant()));
        q->Close();
    }
}

}  // namespace
