// Large objects in direct mode against the stand-in: temporaries written and read back in
// pieces, lazy reads, sizes without reading, the caller's piece, the text rules, and the file
// entries the direct client does not offer.
#include "OraDirectSupport.h"

#include "platform/rtl/Strings.h"

#include <cstring>
#include <string>

namespace {

using TLobPtr = std::unique_ptr<TOraLob, TFreeDeleter>;
using TFilePtr = std::unique_ptr<TOraFile, TFreeDeleter>;

class OraLobTest : public OraDirectTest {
protected:
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        connection = Connected();
    }

    TLobPtr Temporary(TLobType type, bool unicode = false) {
        TLobPtr lob(new TOraLob(connection->GetSvcCtx()));
        lob->SetIsUnicode(unicode);
        lob->CreateTemporary(type);
        return lob;
    }

    static std::string Pattern(std::size_t size) {
        std::string s(size, '\0');
        for (std::size_t k = 0; k < size; ++k) s[k] = char('A' + k % 26);
        return s;
    }

    static std::string LocalBytes(TOraLob& lob) {
        std::string s(lob.Size(), '\0');
        lob.Read(0, Cardinal(s.size()), s.data());
        return s;
    }

    static Integer PieceCount(TOraLob& lob) {
        Integer n = 0;
        for (PPieceHeader p = lob.FirstPiece(); p; p = p->Next) ++n;
        return n;
    }

    // A table made anew: the suite's tests share the server.
    void CreateTableAfresh(const String& name, const String& columns) {
        try {
            NewCommand(connection, u"DROP TABLE " + name)->Execute(1);
        } catch (const EOraError&) {
            // Not made yet by an earlier test.
        }
        NewCommand(connection, u"CREATE TABLE " + name + u" " + columns)->Execute(1);
    }

    TOCIConnection* connection = nullptr;
};

// A value written from pieces comes back whole after a re-read, in pieces of the value's
// size with the last one shrunk to what it holds.
TEST_F(OraLobTest, TemporaryBlobWrittenAndReadBackInPieces) {
    struct Case {
        std::size_t size;
        Cardinal pieceSize;
        Integer pieces;
    };
    const Case cases[] = {
        {10, 1000, 1},    // one small piece, shrunk
        {2500, 1000, 3},  // two full pieces and a half-empty one
        {3000, 1000, 3},  // pieces exactly full
        {1000, 1000, 1},
    };
    for (const Case& c : cases) {
        TLobPtr lob = Temporary(ltBlob);
        EXPECT_TRUE(lob->IsTemporary());
        lob->SetPieceSize(c.pieceSize);
        const std::string data = Pattern(c.size);
        lob->Write(0, Cardinal(data.size()), data.data());
        lob->WriteLob();
        EXPECT_EQ(lob->LengthLob(), c.size);

        lob->SetCached(false);  // drops the local pieces: the next access reads the server value
        EXPECT_EQ(lob->FirstPiece(), nullptr);
        EXPECT_TRUE(lob->NeedReadLob());
        lob->SetCached(true);
        EXPECT_EQ(LocalBytes(*lob), data) << c.size;
        EXPECT_FALSE(lob->NeedReadLob());
        EXPECT_EQ(PieceCount(*lob), c.pieces) << c.size;
        for (PPieceHeader p = lob->FirstPiece(); p; p = p->Next)
            EXPECT_GE(p->Used, p->Size / 2) << "a piece less than half full was kept at " << p->Size;
    }
}

// Without Cached a read goes to the server at the given position, not through the pieces.
TEST_F(OraLobTest, UncachedReadGoesToTheServerAtThePosition) {
    TLobPtr lob = Temporary(ltBlob);
    const std::string data = Pattern(100);
    lob->Write(0, Cardinal(data.size()), data.data());
    lob->WriteLob();
    lob->SetCached(false);
    char buffer[10] = {};
    EXPECT_EQ(lob->Read(20, 10, buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), data.substr(20, 10));
    EXPECT_EQ(lob->FirstPiece(), nullptr);
}

TEST_F(OraLobTest, EmptyServerValueReadsAsNoPiece) {
    TLobPtr lob = Temporary(ltBlob);
    lob->SetNeedReadLob(true);
    EXPECT_EQ(lob->LengthLob(), 0u);
    EXPECT_FALSE(lob->NeedReadLob()) << "a zero length needs no read";

    lob->SetNeedReadLob(true);
    lob->ReadLob();
    EXPECT_EQ(lob->FirstPiece(), nullptr);
    EXPECT_FALSE(lob->NeedReadLob());
    EXPECT_EQ(lob->Size(), 0u);
}

// The record set hands over the piece it fetched into: kept by the blob when at least half
// full, copied to an exact piece otherwise so the caller keeps its buffer.
TEST_F(OraLobTest, CallersPieceTakenOverOnlyWhenHalfFull) {
    struct Case {
        std::size_t size;
        bool takenOver;
    };
    const Case cases[] = {{99, false}, {100, true}, {200, true}, {1, false}};
    for (const Case& c : cases) {
        TLobPtr lob = Temporary(ltBlob);
        const std::string data = Pattern(c.size);
        lob->Write(0, Cardinal(data.size()), data.data());
        lob->WriteLob();
        lob->Clear();

        PPieceHeader piece = nullptr;
        lob->AllocPiece(piece, 200);
        const PPieceHeader mine = piece;
        lob->ReadLobPieces(piece);
        EXPECT_EQ(LocalBytes(*lob), data) << c.size;
        ASSERT_NE(lob->FirstPiece(), nullptr);
        if (c.takenOver) {
            EXPECT_EQ(piece, nullptr) << c.size;
            EXPECT_EQ(lob->FirstPiece(), mine) << c.size;
        } else {
            EXPECT_EQ(piece, mine) << c.size;
            EXPECT_NE(lob->FirstPiece(), mine) << c.size;
            EXPECT_EQ(lob->FirstPiece()->Size, c.size) << c.size;
            lob->FreePiece(piece);
        }
    }
}

// Text rules: every byte of an 8-bit value is written, a zero byte ending a piece (the last
// one or an inner one) included; UTF-16 values count characters.
TEST_F(OraLobTest, ClobTextRulesInDirectMode) {
    const struct Case {
        std::string text;
        Cardinal pieceSize;
    } cases[] = {
        {std::string("abc\0", 4), 1000},
        {std::string("hello\0", 6), 1000},
        {std::string("ab\0cd\0", 6), 3},  // each piece ends in a zero
        {std::string("\0", 1), 1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.size());
        TLobPtr clob = Temporary(ltClob);
        clob->SetPieceSize(k.pieceSize);
        clob->Write(0, Cardinal(k.text.size()), k.text.data());
        clob->WriteLob();
        EXPECT_EQ(clob->LengthLob(), Cardinal(k.text.size()));
        clob->SetCached(false);
        clob->SetCached(true);
        EXPECT_EQ(LocalBytes(*clob), k.text);
    }

    TLobPtr wide = Temporary(ltClob, true);
    wide->SetAsWideString(u"h\u00e9llo w\u00f6rld");
    wide->WriteLob();
    EXPECT_EQ(wide->LengthLob(), 11u);
    wide->SetCached(false);
    EXPECT_EQ(wide->Size(), 22u) << "two bytes a character, from the length alone";
    EXPECT_TRUE(wide->NeedReadLob());
    EXPECT_EQ(wide->GetSizeAnsi(), 11u);
    EXPECT_TRUE(wide->NeedReadLob());
    wide->SetCached(true);
    EXPECT_EQ(wide->AsWideString(), u"h\u00e9llo w\u00f6rld");
}

// In a far-east locale 8-bit sizes cannot be derived from characters: the value is read.
TEST_F(OraLobTest, AnsiSizeOfAnUnreadValueInAFarEastLocale) {
    ASSERT_TRUE(IsValidCodePage(932));
    TLobPtr wide = Temporary(ltClob, true);
    wide->SetAsWideString(u"ab\u00e9\u00e8");
    wide->WriteLob();
    wide->SetCached(false);
    wide->SetCached(true);
    SetACP(932);
    const Cardinal size = wide->GetSizeAnsi();
    TBlob local(true);
    local.SetAsWideString(wide->AsWideString());
    const Cardinal expected = local.GetSizeAnsi();
    const bool read = !wide->NeedReadLob();
    SetACP(CP_ACP);
    EXPECT_EQ(size, expected) << "the size of the contents read";
    EXPECT_TRUE(read);
}

// Truncating reads the value first, so the cut keeps the server's leading bytes.
TEST_F(OraLobTest, TruncateOfAnUnreadValueKeepsItsHead) {
    TLobPtr lob = Temporary(ltBlob);
    lob->SetAsAnsiString("0123456789");
    lob->WriteLob();
    lob->SetCached(false);
    lob->SetCached(true);
    lob->Truncate(4);
    EXPECT_EQ(lob->AsAnsiString(), "0123");
    lob->WriteLob();
    EXPECT_EQ(lob->LengthLob(), 4u);

    lob->SetCached(false);
    lob->SetCached(true);
    lob->Truncate(0);
    EXPECT_FALSE(lob->NeedReadLob());
    EXPECT_EQ(lob->Size(), 0u);
}

TEST_F(OraLobTest, TemporaryFreedWithTheValue) {
    TLobPtr lob = Temporary(ltClob);
    EXPECT_TRUE(lob->IsTemporary());
    lob->SetAsAnsiString("abc");
    lob->FreeTemporary();
    EXPECT_THROW(lob->IsInit(), Exception) << "the locator went with the temporary";
    EXPECT_EQ(lob->AsAnsiString(), "abc") << "the local pieces stay";
}

TEST_F(OraLobTest, MissingHandlesAndUninitialisedLocatorsRefused) {
    auto message = [](const std::function<void()>& f) -> String {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return u"<none>";
    };
    TLobPtr bare(new TOraLob(connection->GetSvcCtx()));
    EXPECT_EQ(message([&] { bare->IsInit(); }), u"Lob is not allocated");
    bare->AllocLob();
    EXPECT_FALSE(bare->IsInit());
    EXPECT_EQ(message([&] { bare->WriteLob(); }), u"Lob locator should be inited");
    bare->SetNeedReadLob(true);
    bare->ReadLob();
    EXPECT_FALSE(bare->NeedReadLob()) << "an uninitialised locator reads as empty";
    EXPECT_EQ(bare->Size(), 0u);

    TLobPtr detached(new TOraLob(nullptr));
    detached->AllocLob();
    EXPECT_EQ(message([&] { detached->LengthLob(); }), u"OCISvcCtx is not defined");
    EXPECT_EQ(message([&] { detached->ReadLob(); }), u"OCISvcCtx is not defined");
}

TEST_F(OraLobTest, FileEntriesAreNotOfferedInDirectMode) {
    TFilePtr file(new TOraFile(connection->GetSvcCtx()));
    file->AllocLob();
    EXPECT_EQ(file->FileName(), u"") << "an uninitialised locator has no name and asks nothing";
    EXPECT_FALSE(file->Exists());
    try {
        file->SetFileName(u"a.txt");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Function is not supported");
    }
}

}  // namespace

namespace {

// In a UTF-16 environment text values must be kept as UTF-16 to be written.
TEST_F(OraDirectTest, ClobInUnicodeEnvironmentNeedsUnicodeValue) {
    OCIUnicode = true;
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prUseUnicode, true);
    c->Connect(String());
    std::unique_ptr<TOraLob, TFreeDeleter> lob(new TOraLob(c->GetSvcCtx()));
    lob->CreateTemporary(ltClob);
    lob->SetAsAnsiString("abc");
    try {
        lob->WriteLob();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"IsUnicode must be set to True for CLOB in Unicode OCI environment");
    }
    std::unique_ptr<TOraLob, TFreeDeleter> wide(new TOraLob(c->GetSvcCtx()));
    wide->SetIsUnicode(true);
    wide->CreateTemporary(ltClob);
    wide->SetAsWideString(u"abc\u00e9");
    wide->WriteLob();
    EXPECT_EQ(wide->LengthLob(), 4u);
    std::unique_ptr<TOraLob, TFreeDeleter> blob(new TOraLob(c->GetSvcCtx()));
    blob->CreateTemporary(ltBlob);
    blob->SetAsAnsiString("abc");
    blob->WriteLob();
    EXPECT_EQ(blob->LengthLob(), 3u) << "binary values are not text";
}

}  // namespace

namespace {

// LOB parameters through the command: an input value is written to the locator the statement
// returns, and the auto-commit comes after that write; an output value is read back.
TEST_F(OraLobTest, LobParametersRoundTripThroughTheCommand) {
    CreateTableAfresh(u"LOB_P", u"(ID NUMBER(6), B BLOB, C CLOB)");
    connection->SetProp(prAutoCommit, true);
    const std::string bytes = Pattern(70000);
    const std::string text = "a character value";
    TCommandPtr insert = NewCommand(connection, u"begin INSERT INTO LOB_P (ID, B, C) VALUES (1, EMPTY_BLOB(), "
                                                u"EMPTY_CLOB()) RETURNING B, C INTO :B, :C; end;");
    TOraParamDesc* b = Param(insert.get(), u"B", dcOraBlob, pdInput);
    TOraParamDesc* c = Param(insert.get(), u"C", dcOraClob, pdInput);
    auto* blob = new TOraLob();
    blob->Write(0, Cardinal(bytes.size()), bytes.data());
    b->SetObject(blob);
    blob->Release();
    auto* clob = new TOraLob();
    clob->Write(0, Cardinal(text.size()), text.data());
    c->SetObject(clob);
    clob->Release();
    insert->Execute(1);
    // Committed after the write: a rollback now keeps both values.
    connection->GetInternalTransaction()->Rollback();
    TCommandPtr select =
        NewCommand(connection, u"begin SELECT B, C INTO :B, :C FROM LOB_P WHERE ID = 1; end;");
    TOraParamDesc* outB = Param(select.get(), u"B", dcOraBlob, pdOutput);
    TOraParamDesc* outC = Param(select.get(), u"C", dcOraClob, pdOutput);
    select->Execute(1);
    ASSERT_NE(outB->GetAsOraBlob(), nullptr);
    EXPECT_TRUE(LocalBytes(*outB->GetAsOraBlob()) == bytes) << outB->GetAsOraBlob()->Size();
    EXPECT_EQ(LocalBytes(*outC->GetAsOraBlob()), text);
    // An input-output LOB has no locator to write to.
    TCommandPtr both = NewCommand(connection, u"begin SELECT B INTO :B FROM LOB_P WHERE ID = 1; end;");
    Param(both.get(), u"B", dcOraBlob, pdInputOutput)->SetObject(new TOraLob());
    both->FindParam(u"B")->GetObject()->Release();
    try {
        both->Execute(1);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Lob parameter should be Input or Output");
    }
}

// With temporary-LOB update each input LOB goes into a temporary LOB before the execute, so a
// plain INSERT takes it as a value (the NCLOB's temporary made through SQL in the national
// form), the execute commits on success, and an input-output LOB is read back afterwards.
TEST_F(OraLobTest, TemporaryLobUpdateBindsInputLobsAsTemporaries) {
    CreateTableAfresh(u"LOB_T", u"(ID NUMBER(6), B BLOB, C CLOB, N NCLOB)");
    connection->SetProp(prAutoCommit, true);
    const std::string bytes = Pattern(70000) + std::string("\0\xff", 2);
    const std::string text = "a character value";
    const std::string national = "\xf1" "and\xfa";  // in the 8-bit code page
    TCommandPtr insert = NewCommand(connection, u"INSERT INTO LOB_T (ID, B, C, N) VALUES (1, :B, :C, :N)");
    insert->SetProp(prTemporaryLobUpdate, true);
    auto bindLob = [](TOraParamDesc* param, const std::string& value) {
        auto* lob = new TOraLob();
        lob->Write(0, Cardinal(value.size()), value.data());
        param->SetObject(lob);
        lob->Release();
    };
    bindLob(Param(insert.get(), u"B", dcOraBlob, pdInput), bytes);
    bindLob(Param(insert.get(), u"C", dcOraClob, pdInput), text);
    TOraParamDesc* n = Param(insert.get(), u"N", dcOraClob, pdInput);
    n->SetNational(true);
    bindLob(n, national);
    insert->Execute(1);
    EXPECT_TRUE(Sent("begin dbms_lob.createtemporary(:TempClob, False); end;"));
    EXPECT_TRUE(insert->FindParam(u"B")->GetAsOraBlob()->IsTemporary());
    // Committed by the execute itself: a rollback now keeps the row.
    connection->GetInternalTransaction()->Rollback();

    TCommandPtr select =
        NewCommand(connection, u"begin SELECT B, C, N INTO :B, :C, :N FROM LOB_T WHERE ID = 1; end;");
    TOraParamDesc* outB = Param(select.get(), u"B", dcOraBlob, pdOutput);
    TOraParamDesc* outC = Param(select.get(), u"C", dcOraClob, pdOutput);
    TOraParamDesc* outN = Param(select.get(), u"N", dcOraClob, pdOutput);
    outN->SetNational(true);
    select->Execute(1);
    EXPECT_TRUE(LocalBytes(*outB->GetAsOraBlob()) == bytes) << outB->GetAsOraBlob()->Size();
    EXPECT_EQ(LocalBytes(*outC->GetAsOraBlob()), text);
    EXPECT_EQ(LocalBytes(*outN->GetAsOraBlob()), national);

    TCommandPtr both = NewCommand(connection, u"begin SELECT C INTO :C FROM LOB_T WHERE ID = 1; end;");
    both->SetProp(prTemporaryLobUpdate, true);
    TOraParamDesc* inOut = Param(both.get(), u"C", dcOraClob, pdInputOutput);
    bindLob(inOut, "replaced by the row's value");
    both->Execute(1);
    EXPECT_EQ(LocalBytes(*inOut->GetAsOraBlob()), text);
}

// A national temporary is made through SQL when the value knows its connection, and holds
// national text; without the connection the client makes it.
TEST_F(OraLobTest, NationalTemporaryThroughSqlHoldsNationalText) {
    TLobPtr lob(new TOraLob(connection->GetSvcCtx()));
    lob->SetConnection(connection);
    lob->CreateTemporary(ltNClob);
    EXPECT_TRUE(Sent("begin dbms_lob.createtemporary(:TempClob, False); end;"));
    EXPECT_EQ(lob->LobType(), ltNClob);
    // The server's temporary: freeing it below is asked of the server.
    EXPECT_TRUE(lob->IsTemporary());
    const std::string national = "\xf1" "and\xfa \xe9t\xe9";
    lob->Write(0, Cardinal(national.size()), national.data());
    lob->WriteLob();
    EXPECT_EQ(lob->LengthLob(), national.size());
    lob->ReadLob();
    EXPECT_EQ(LocalBytes(*lob), national);
    lob->FreeTemporary();
    EXPECT_THROW(lob->IsInit(), Exception) << "the temporary went with its locator";
}

// A parameter holding a LOB shows it through the LOB view, a file through both views.
TEST(OraLobParamView, LobAndFileViewsOfAParameter) {
    struct Case {
        Word dataType;
        bool file;
    };
    for (const Case& c : {Case{dcOraBlob, false}, Case{dcOraClob, false}, Case{dcOraBFile, true}}) {
        TOraParamDesc p;
        p.SetDataType(c.dataType);
        TOraLob* value = c.file ? new TOraFile(nullptr) : new TOraLob(nullptr);
        p.SetObject(value);
        value->Release();
        EXPECT_EQ(p.GetAsOraBlob(), value) << c.dataType;
        EXPECT_EQ(p.GetAsBFile(), c.file ? value : nullptr) << c.dataType;
        EXPECT_EQ(p.GetAsNumber(), nullptr);
    }
}

}  // namespace

// The command's blob compression mode: modes 2 and 3 write a BLOB compressed (so the server
// holds the compressed layout), modes 1 and 3 keep a BLOB read back compressed in memory; the
// value the caller reads is the one it wrote either way.
TEST_F(OraLobTest, BlobCompressionModeOfTheCommand) {
    CreateTableAfresh(u"LOB_Z", u"(ID NUMBER(6), B BLOB)");
    const std::string bytes = std::string(20000, 'z') + Pattern(100);
    const struct Case {
        TCompressBlobMode mode;
        bool storedCompressed;
        bool heldCompressed;
    } cases[] = {
        {cbNone, false, false},
        {cbClient, false, true},
        {cbServer, true, false},
        {cbClientServer, true, true},
    };
    Integer id = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(Integer(k.mode));
        ++id;
        TCommandPtr insert = NewCommand(connection, u"INSERT INTO LOB_Z (ID, B) VALUES (:ID, :B)");
        insert->SetProp(prTemporaryLobUpdate, true);
        insert->SetProp(prCompressBlobMode, Integer(k.mode));
        Param(insert.get(), u"ID", dcInt32, pdInput)->SetItemAsInteger(1, id);
        TOraParamDesc* b = Param(insert.get(), u"B", dcOraBlob, pdInput);
        auto* lob = new TOraLob();
        lob->Write(0, Cardinal(bytes.size()), bytes.data());
        b->SetObject(lob);
        lob->Release();
        insert->Execute(1);
        EXPECT_EQ(b->GetAsOraBlob()->Compressed(), k.storedCompressed);

        // What the server holds: the compressed layout is shorter, and any blob of the store
        // reads it as the value.
        const String select = u"begin SELECT B INTO :B FROM LOB_Z WHERE ID = " + IntToStr(id) + u"; end;";
        TCommandPtr plain = NewCommand(connection, select);
        TOraParamDesc* stored = Param(plain.get(), u"B", dcOraBlob, pdOutput);
        plain->Execute(1);
        EXPECT_EQ(stored->GetAsOraBlob()->LengthLob() < bytes.size(), k.storedCompressed)
            << stored->GetAsOraBlob()->LengthLob();
        EXPECT_TRUE(LocalBytes(*stored->GetAsOraBlob()) == bytes);

        // Read back under the same mode.
        TCommandPtr again = NewCommand(connection, select);
        again->SetProp(prCompressBlobMode, Integer(k.mode));
        TOraParamDesc* out = Param(again.get(), u"B", dcOraBlob, pdOutput);
        again->Execute(1);
        TOraLob* read = out->GetAsOraBlob();
        EXPECT_EQ(read->Compressed(), k.heldCompressed || k.storedCompressed);
        EXPECT_TRUE(LocalBytes(*read) == bytes);
    }
}
