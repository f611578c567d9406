// Server files through the client library, on its test double whose file locators read from a
// folder per directory alias: names, existence, reads on both read entries, and names rolled
// back.
#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraError.h"

#include <fstream>

namespace {

using TFileConnectionPtr = std::unique_ptr<TOCIConnection, TFreeDeleter>;
using TOraFilePtr = std::unique_ptr<TOraFile, TFreeDeleter>;

class OraFileTest : public OraClientTest {
protected:
    void Open(int major, int minor) {
        InitDouble(major, minor, 0, 1);
        const fs::path folder = dir / "files";
        fs::create_directories(folder);
        std::ofstream(folder / "report.txt", std::ios::binary) << Report();
        std::ofstream(folder / "other.txt", std::ios::binary) << "other contents";
        Double().AddDirectory("DOCS", folder.string().c_str());
        Double().AddDirectory("EMPTY", (dir / "nothing").string().c_str());
        connection.reset(new TOCIConnection());
        connection->SetUsername(u"SCOTT");
        connection->SetPassword(u"tiger");
        connection->SetServer(u"srv");
        connection->Connect(String());
        Double().ClearCallLog();
    }
    void TearDown() override {
        file.reset();
        if (connection) connection->Disconnect();
        connection.reset();
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }

    static std::string Report() {
        std::string s(2500, '\0');
        for (std::size_t k = 0; k < s.size(); ++k) s[k] = char('a' + k % 26);
        return s;
    }
    TOraFile* NamedFile(const String& dirAlias, const String& name) {
        file.reset(new TOraFile(connection->GetSvcCtx()));
        file->AllocLob();
        file->SetFileDir(dirAlias);
        file->SetFileName(name);
        return file.get();
    }
    static std::string Contents(TOraFile& f) {
        std::string s(f.Size(), '\0');
        f.Read(0, Cardinal(s.size()), s.data());
        return s;
    }

    TFileConnectionPtr connection;
    TOraFilePtr file;
};

// The directory alias is upper-cased; an unread file answers its size from the length; the
// read opens, streams in pieces and closes, through either read entry of the client.
TEST_F(OraFileTest, NamedFileReadThroughEitherReadEntry) {
    struct Case {
        int major, minor;
        const char* readCall;
    };
    for (const Case& c : {Case{9, 2, "OCILobRead"}, Case{10, 2, "OCILobRead2 1"}}) {
        SCOPED_TRACE(c.major);
        Open(c.major, c.minor);
        TOraFile* f = NamedFile(u"docs", u"report.txt");
        EXPECT_EQ(f->FileDir(), u"DOCS");
        EXPECT_EQ(f->FileName(), u"report.txt");
        EXPECT_TRUE(f->Exists());
        f->SetPieceSize(1000);
        f->SetNeedReadLob(true);
        EXPECT_EQ(f->Size(), 2500u) << "the length of an unread file, in bytes";
        EXPECT_TRUE(f->NeedReadLob());
        EXPECT_EQ(Contents(*f), Report());
        EXPECT_FALSE(f->IsOpen());
        EXPECT_TRUE(Double().LogHasInOrder({"OCILobFileExists", "OCILobFileOpen 1", c.readCall, "OCILobFileClose"}))
            << Double().CallLog();
        // Read again after a change of mind about caching: the stream starts from the beginning.
        f->SetCached(false);
        f->SetCached(true);
        f->SetNeedReadLob(true);
        EXPECT_EQ(Contents(*f), Report());

        file.reset();
        connection->Disconnect();
        connection.reset();
        OraClientTest::TearDown();
        OraClientTest::SetUp();
    }
}

// An empty name goes to the client as one NUL character, which reads back as no name.
TEST_F(OraFileTest, EmptyNameIsOneNulAndReadsBackEmpty) {
    Open(10, 2);
    TOraFile* f = NamedFile(u"docs", u"");
    EXPECT_TRUE(Double().LogHasInOrder({"OCILobFileSetName 444F4353 00"})) << Double().CallLog();
    EXPECT_EQ(f->FileName(), u"");
    EXPECT_EQ(f->FileDir(), u"DOCS");
    Double().ClearCallLog();
    EXPECT_FALSE(f->Exists());
    EXPECT_EQ(Double().CallLog(), "") << "no name: the server is not asked";
}

// A missing directory (error 22285) or a missing file answers false; reading such a value
// leaves it empty.
TEST_F(OraFileTest, MissingDirectoryOrFileDoesNotExist) {
    Open(10, 2);
    for (const auto& [alias, name] : {std::pair{u"nowhere", u"report.txt"}, std::pair{u"docs", u"absent.txt"},
                                      std::pair{u"empty", u"report.txt"}}) {
        TOraFile* f = NamedFile(alias, name);
        EXPECT_FALSE(f->Exists()) << StringToUtf8(alias);
        f->SetNeedReadLob(true);
        f->CheckValue();
        EXPECT_EQ(f->FirstPiece(), nullptr);
    }
    TOraFile bare(connection->GetSvcCtx());
    EXPECT_FALSE(bare.Exists()) << "no locator";
    EXPECT_EQ(bare.FileName(), u"");
    try {
        bare.SetFileName(u"x");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Lob is not allocated");
    }
}

// Cancel puts the old names back and re-reads a cached value, or leaves an uncached one unread.
TEST_F(OraFileTest, CancelRestoresTheNames) {
    Open(10, 2);
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        TOraFile* f = NamedFile(u"docs", u"report.txt");
        f->Refresh();
        f->SetCached(cached);
        f->EnableRollback();
        f->SetFileName(u"other.txt");
        f->SetFileDir(u"empty");
        EXPECT_EQ(f->FileName(), u"other.txt");
        f->Cancel();
        EXPECT_EQ(f->FileDir(), u"DOCS");
        EXPECT_EQ(f->FileName(), u"report.txt");
        EXPECT_FALSE(f->CanRollback());
        EXPECT_EQ(f->NeedReadLob(), !cached);
        if (cached) EXPECT_EQ(Contents(*f), Report());
        else EXPECT_EQ(f->FirstPiece(), nullptr);

        // After Commit a change is kept by Cancel.
        f->EnableRollback();
        f->SetFileName(u"other.txt");
        f->Commit();
        f->Cancel();
        EXPECT_EQ(f->FileName(), u"other.txt");
    }
}

}  // namespace

namespace {

// A failing read raises the server's error and frees the piece it was reading into.
TEST_F(OraFileTest, FailedReadRaisesAndKeepsNothing) {
    Open(10, 2);
    TOraFile* f = NamedFile(u"docs", u"report.txt");
    try {
        f->ReadLob();  // not opened
        FAIL() << "no error";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 22289);
    }
    EXPECT_EQ(f->FirstPiece(), nullptr);
}

}  // namespace
