// BLOB, CLOB and NCLOB values: what the LOB operations do to a value, the locators the
// server hands out and takes back, and LOB columns in the engine's statements, locks,
// rollbacks, temporaries and PL/SQL.
#include "testserver/OraEngine.h"
#include "testserver/OraLob.h"
#include "testserver/OraPlsql.h"

#include "tests/testserver/ServerErrorSupport.h"

#include <gtest/gtest.h>

namespace {

// Offsets start at 1. The LOB kind alone picks the unit, so the same string gives different
// answers as CLOB and as BLOB.
TEST(OraLobValue, OperationsCountCharactersOfClobsAndBytesOfBlobs) {
    // The literal is split after each multi-byte character because b and c are hexadecimal digits,
    // and a \x escape would otherwise swallow them.
    const std::string text = "a\xC3\xB1" "b\xE2\x82\xAC" "c";  // a ñ b € c: 5 characters, 8 bytes
    EXPECT_EQ(LobLength(OraType::Clob, text), 5);
    EXPECT_EQ(LobLength(OraType::Blob, text), 8);
    // Reading past the end cuts the result short and raises nothing: character 5 with amount 10
    // gives "c", and character 6, one past the last, gives an empty string. For a BLOB the same
    // edge lies at byte 9. Bytes 2 and 3 together are the two halves of ñ.
    struct Slice {
        OraType kind;
        Int64 offset, amount;
        std::string expected;
    } slices[] = {
        {OraType::Clob, 1, 5, text},
        {OraType::Clob, 2, 3, "\xC3\xB1" "b\xE2\x82\xAC"},  // whole characters, never half of one
        {OraType::Clob, 5, 10, "c"},
        {OraType::Clob, 6, 1, ""},
        {OraType::Blob, 2, 2, "\xC3\xB1"},
        {OraType::Blob, 8, 4, "c"},
        {OraType::Blob, 9, 4, ""},
        {OraType::Blob, 1, 0, ""},
    };
    for (const Slice& s : slices) EXPECT_EQ(LobSlice(s.kind, text, s.offset, s.amount), s.expected) << s.offset;
    // Offset 0 lies before the first position and is refused, unlike an offset past the end.
    EXPECT_EQ(CodeOf([&] { LobSlice(OraType::Blob, text, 0, 1); }), 21560);

    // A write lays the piece over the value, keeps what follows it and extends the value when
    // needed. In "axy" the x takes the place of ñ and the y lands past the old end, so four bytes
    // become three. Writing at 5 into "ab" leaves positions 3 and 4 as the gap. The strings with a
    // zero byte are given a length, since a plain literal would end at that byte.
    struct Write {
        OraType kind;
        std::string data;
        Int64 offset;
        std::string piece, expected;
    } writes[] = {
        {OraType::Clob, "abc", 2, "\xC3\xB1", "a\xC3\xB1" "c"},
        {OraType::Clob, "a\xC3\xB1" "c", 2, "xy", "axy"},        // a two-byte character replaced by one byte
        {OraType::Clob, "ab", 5, "z", "ab  z"},                    // a gap in text fills with blanks
        {OraType::Blob, std::string("ab"), 4, "z", std::string("ab\0z", 4)},  // a gap in bytes with zeros
        {OraType::Blob, "abcdef", 3, "XY", "abXYef"},
        {OraType::Blob, "", 1, "new", "new"},
    };
    for (const Write& w : writes) EXPECT_EQ(LobWritten(w.kind, w.data, w.offset, w.piece), w.expected) << w.piece;

    EXPECT_EQ(LobTrimmed(OraType::Clob, text, 2), "a\xC3\xB1");
    // Two bytes keep the a and the first half of ñ: a BLOB has no characters to protect.
    EXPECT_EQ(LobTrimmed(OraType::Blob, text, 2), "a\xC3");
    EXPECT_EQ(LobTrimmed(OraType::Blob, text, 0), "");
    // Trimming can't lengthen a value. Six is one more than the five characters, although it would
    // fit within the eight bytes.
    EXPECT_EQ(CodeOf([&] { LobTrimmed(OraType::Clob, text, 6); }), 22926);
}

// Locators of a row's LOB and of a temporary must survive a round trip, and then each altered copy
// must be refused by the parser.
TEST(OraLobValue, LocatorsAreCheckedBeforeTheyAreBelieved) {
    // A reference names either a row's place, by object, rowid and column, or a temporary, by its
    // number and session.
    OraLobRef row;
    row.objectId = 73001;
    row.rowid = 0x1234567890;
    row.column = 2;
    OraLobRef temporary;
    temporary.temporary = 7;
    temporary.session = 3;

    std::vector<Byte> locator = MakeLobLocator(OraType::Clob, row);
    ASSERT_EQ(locator.size(), kLobLocatorSize);
    // The first two bytes hold the length, high byte first, and don't count themselves, hence the
    // 2 added here.
    EXPECT_EQ(locator[0] * 256 + locator[1] + 2, int(locator.size()));
    OraLobLocator parsed = ParseLobLocator(locator);
    EXPECT_EQ(parsed.kind, OraType::Clob);
    EXPECT_EQ(parsed.where, row);
    EXPECT_FALSE(parsed.holdsValue);
    EXPECT_EQ(ParseLobLocator(MakeLobLocator(OraType::Blob, temporary)).where, temporary);

    const std::vector<Byte> value = {'a', 'b', 'c'};
    std::vector<Byte> inlined = MakeInlineLobLocator(OraType::Blob, row, value);
    ASSERT_EQ(inlined.size(), kLobInlineHeader + 3);
    // Byte 101 flags that a value follows the header, and bytes 94 and 95 hold that value's
    // length, high byte first.
    EXPECT_EQ(inlined[101], 1);
    EXPECT_EQ(inlined[94] * 256 + inlined[95], 3);
    parsed = ParseLobLocator(inlined);
    EXPECT_TRUE(parsed.holdsValue);
    EXPECT_EQ(parsed.value, value);
    // With no bytes to carry, the result has the size of a plain locator.
    EXPECT_EQ(MakeInlineLobLocator(OraType::Blob, row, {}).size(), kLobLocatorSize);

    struct Tamper {
        const char* name;
        std::vector<Byte> bytes;
    };
    // The vector is taken by value, so each change starts from an intact locator and spoils just
    // one thing.
    auto changed = [](std::vector<Byte> b, size_t at, Byte v) {
        b[at] = v;
        return b;
    };
    // The length bytes are left as they were, so they now promise one byte more than there is.
    std::vector<Byte> shorter(locator.begin(), locator.end() - 1);
    std::vector<Byte> longer = locator;
    longer.push_back(0);
    // The length is raised along with the extra byte, so the two agree and the parser has to
    // notice that no inline value accounts for the addition.
    longer[1] += 1;
    // The two inline cases break the agreement between flag, length and bytes: one claims four
    // bytes where three follow, the other clears the flag while the three bytes stay.
    const Tamper tampered[] = {
        {"empty", {}},
        {"length that disagrees", changed(locator, 1, 80)},
        {"cut short", shorter},
        {"longer without a value", longer},
        {"foreign marker", changed(locator, 3, 0x77)},
        {"unknown kind", changed(locator, 4, 9)},
        {"temporary flag on a row's LOB", changed(locator, 5, 1)},
        {"inline length past the end", changed(inlined, 95, 4)},
        {"inline flag missing", changed(inlined, 101, 0)},
    };
    for (const Tamper& t : tampered) EXPECT_EQ(CodeOf([&] { ParseLobLocator(t.bytes); }), 22275) << t.name;
}

// Two sessions of the same account share one engine, so a test can set one transaction against the
// other. Row 1 holds empty LOBs, row 2 nulls and row 3 real data. SetUp commits these rows, so a
// rollback in a test returns to them.
class LobEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        first.Logon("SCOTT", "tiger");
        second.Logon("SCOTT", "tiger");
        first.Run("CREATE TABLE DOCS (ID NUMBER PRIMARY KEY, B BLOB, C CLOB, N NCLOB)");
        first.Run("INSERT INTO DOCS VALUES (1, EMPTY_BLOB(), EMPTY_CLOB(), EMPTY_CLOB())");
        first.Run("INSERT INTO DOCS (ID) VALUES (2)");
        first.Run("INSERT INTO DOCS VALUES (3, HEXTORAW('00FF10'), 'se\xC3\xB1or', 'caf\xC3\xA9')");
        first.Commit();
    }
    // The values come back in the order B, C, N, at indexes 0 to 2. If the row is missing, the
    // check records a failure and three default values keep the callers' indexes valid.
    std::vector<OraValue> Row(OraServerSession& s, Int64 id) {
        auto rows = s.Execute("SELECT B, C, N FROM DOCS WHERE ID = :I", {{"I", OraValue::Integer(id)}})->FetchAll();
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? std::vector<OraValue>(3) : rows[0];
    }

    // The engine is declared before the sessions that refer to it, so it is built first and
    // destroyed last.
    OraEngine engine;
    OraServerSession first{engine};
    OraServerSession second{engine};
};

TEST_F(LobEngineTest, ColumnsKeepEmptyApartFromNullAndKnowWhereTheyLive) {
    const TableInfo* table = engine.FindTable("SCOTT", "DOCS");
    ASSERT_NE(table, nullptr);
    std::vector<OraValue> empty = Row(first, 1);
    const OraType kinds[] = {OraType::Blob, OraType::Clob, OraType::NClob};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(empty[size_t(k)].Type(), kinds[k]);
        EXPECT_EQ(empty[size_t(k)].LobData(), "");
        EXPECT_EQ(empty[size_t(k)].LobRef().objectId, table->objectId);
        // Columns count from 0 with ID first, so B, C and N are 1, 2 and 3.
        EXPECT_EQ(empty[size_t(k)].LobRef().column, k + 1);
    }
    for (const OraValue& v : Row(first, 2)) EXPECT_TRUE(v.IsNull());
    std::vector<OraValue> filled = Row(first, 3);
    EXPECT_EQ(filled[0].LobData(), std::string("\x00\xFF\x10", 3));
    EXPECT_EQ(filled[1].LobData(), "se\xC3\xB1or");
    EXPECT_EQ(filled[2].LobData(), "caf\xC3\xA9");
    // The place a value names leads back to it.
    EXPECT_EQ(first.LoadLob(OraValue::Lob(OraType::Clob, {}, filled[1].LobRef(), false)).LobData(), "se\xC3\xB1or");

    auto count = [&](const std::string& where) {
        return first.Execute("SELECT COUNT(*) FROM DOCS WHERE " + where)->FetchAll()[0][0].ToText();
    };
    // Only row 2 has a null B. C is not null in rows 1 and 3, because an empty CLOB still counts
    // as a value.
    EXPECT_EQ(count("B IS NULL"), "1");
    EXPECT_EQ(count("C IS NOT NULL"), "2");
    EXPECT_EQ(count("C LIKE 'se%'"), "1");
    auto dictionary = first.Execute("SELECT COLUMN_NAME, DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'DOCS' "
                                    "ORDER BY COLUMN_ID")
                          ->FetchAll();
    ASSERT_EQ(dictionary.size(), 4u);
    EXPECT_EQ(dictionary[1][1].AsString(), "BLOB");
    EXPECT_EQ(dictionary[2][1].AsString(), "CLOB");
    EXPECT_EQ(dictionary[3][1].AsString(), "NCLOB");
}

TEST_F(LobEngineTest, LobsAreRefusedWhereValuesAreComparedSortedOrComputed) {
    // Code 0 stands for success. COUNT(B) gives 2 because it skips the null of row 2 but counts
    // the empty BLOB of row 1.
    struct Case {
        const char* sql;
        int code;
        const char* first;  // the first row's first value, when it succeeds
    } cases[] = {
        {"SELECT TO_CHAR(C) FROM DOCS WHERE ID = 3", 0, "se\xC3\xB1or"},
        {"SELECT SUBSTR(C, 2, 3) FROM DOCS WHERE ID = 3", 0, "e\xC3\xB1o"},
        {"SELECT UPPER(N) FROM DOCS WHERE ID = 3", 0, "CAF\xC3\x89"},
        {"SELECT COUNT(B) FROM DOCS", 0, "2"},
        {"SELECT ID FROM DOCS WHERE C = 'x'", 932, nullptr},
        {"SELECT ID FROM DOCS WHERE B = HEXTORAW('00')", 932, nullptr},
        {"SELECT ID FROM DOCS ORDER BY C", 932, nullptr},
        {"SELECT DISTINCT B FROM DOCS", 932, nullptr},
        {"SELECT B + 1 FROM DOCS", 932, nullptr},
        {"SELECT SUBSTR(B, 1, 2) FROM DOCS", 932, nullptr},
        {"SELECT NVL(C, 'x') FROM DOCS", 932, nullptr},
        {"SELECT EMPTY_BLOB(1) FROM DUAL", 939, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<OraValue>> rows;
        // Fetching belongs inside the guarded call, so an error counts whether it comes from
        // executing or from reading rows. On an error the rows stay empty and no value is
        // compared.
        EXPECT_EQ(CodeOf([&] { rows = first.Execute(c.sql)->FetchAll(); }), c.code) << c.sql;
        if (c.code == 0 && !rows.empty()) {
            EXPECT_EQ(rows[0][0].ToText(), c.first) << c.sql;
        }
    }
    // Text going into a BLOB is read as hexadecimal, so 'XY' fails on its digits while the number
    // 42 fails on its type. A number going into a CLOB is stored as its text.
    struct Insert {
        const char* sql;
        int code;
    } inserts[] = {
        {"INSERT INTO DOCS (ID, B) VALUES (10, 42)", 932},
        {"INSERT INTO DOCS (ID, B) VALUES (11, 'XY')", 1465},
        {"INSERT INTO DOCS (ID, C) VALUES (12, EMPTY_BLOB())", 932},
        {"INSERT INTO DOCS (ID, B) VALUES (13, EMPTY_CLOB())", 932},
        {"INSERT INTO DOCS (ID, C) VALUES (14, 12.5)", 0},
        {"INSERT INTO DOCS (ID, N, C) SELECT 15, C, N FROM DOCS WHERE ID = 3", 0},
    };
    for (const Insert& i : inserts) EXPECT_EQ(CodeOf([&] { first.Run(i.sql); }), i.code) << i.sql;
    EXPECT_EQ(Row(first, 14)[1].LobData(), "12.5");
    // Row 15 was inserted with C and N swapped, so each now holds what the other has in row 3.
    EXPECT_EQ(Row(first, 15)[1].LobData(), "caf\xC3\xA9");
    EXPECT_EQ(Row(first, 15)[2].LobData(), "se\xC3\xB1or");
}

TEST_F(LobEngineTest, WritesNeedTheRowsLockAndRollBackWithTheTransaction) {
    // A plain SELECT yields the reference but takes no lock, so the write that follows is refused.
    const OraLobRef blob = Row(first, 3)[0].LobRef();
    EXPECT_EQ(CodeOf([&] { first.WriteLob(blob, OraType::Blob, "unlocked"); }), 22920);

    first.Execute("SELECT B FROM DOCS WHERE ID = 3 FOR UPDATE")->FetchAll();
    // The lock belongs to the first session. Holding the same reference doesn't let the second one
    // write.
    EXPECT_EQ(CodeOf([&] { second.WriteLob(blob, OraType::Blob, "not mine"); }), 22920);
    first.WriteLob(blob, OraType::Blob, "written");
    EXPECT_EQ(Row(first, 3)[0].LobData(), "written");
    first.Rollback();
    EXPECT_EQ(Row(first, 3)[0].LobData(), std::string("\x00\xFF\x10", 3));

    // Row 2 starts with a null, which has no place to write to. The update gives the column an
    // empty LOB and also locks the row, so no FOR UPDATE is needed before WriteLob.
    first.Run("UPDATE DOCS SET C = EMPTY_CLOB() WHERE ID = 2");
    const OraLobRef clob = Row(first, 2)[1].LobRef();
    first.WriteLob(clob, OraType::Clob, "kept");
    first.Commit();
    EXPECT_EQ(Row(second, 2)[1].LobData(), "kept");

    first.Run("DELETE FROM DOCS WHERE ID = 2");
    // The reference outlives the row it names. Loading and writing through it both report 22922,
    // not the missing lock's 22920.
    EXPECT_EQ(CodeOf([&] { first.LoadLob(OraValue::Lob(OraType::Clob, {}, clob, false)); }), 22922);
    EXPECT_EQ(CodeOf([&] { first.WriteLob(clob, OraType::Clob, "gone"); }), 22922);
    first.Rollback();
}

// A stored LOB's bytes are read out of the table once: every fetch and every load of it, in
// any session, shares them until its row changes, and a write makes new bytes while the
// values already read keep theirs.
TEST_F(LobEngineTest, ReadsShareTheStoredBytesAndChangesMakeNewOnes) {
    const OraValue fetched = Row(first, 3)[1];
    const OraLobRef where = fetched.LobRef();
    // The value built here has no data, only the reference, so LoadLob has to find the bytes
    // itself.
    const auto load = [&](OraServerSession& s) { return s.LoadLob(OraValue::Lob(OraType::Clob, {}, where, false)); };
    const OraValue loaded = load(first), again = load(second), fetchedAgain = Row(second, 3)[1];
    // Addresses are compared, not contents: equal text in two separate copies would fail here.
    EXPECT_EQ(&loaded.LobData(), &fetched.LobData());
    EXPECT_EQ(&again.LobData(), &fetched.LobData());
    EXPECT_EQ(&fetchedAgain.LobData(), &fetched.LobData());
    // The engine's read counter must stand still while a LOB that has already been read is loaded
    // three more times.
    const Int64 reads = engine.LobReads();
    for (int k = 0; k < 3; ++k) load(first);
    EXPECT_EQ(engine.LobReads(), reads);

    first.Execute("SELECT C FROM DOCS WHERE ID = 3 FOR UPDATE")->FetchAll();
    first.WriteLob(where, OraType::Clob, "escrito");
    const OraValue written = load(first);
    EXPECT_EQ(written.LobData(), "escrito");
    // Values already held are snapshots. The fetched one keeps its text through the write, and the
    // written one keeps "escrito" after the rollback takes it out of the table.
    EXPECT_EQ(fetched.LobData(), "se\xC3\xB1or");
    first.Rollback();
    EXPECT_EQ(load(first).LobData(), "se\xC3\xB1or");
    EXPECT_EQ(written.LobData(), "escrito");

    // Changes made by statements, and a row deleted and inserted again in its place.
    first.Run("UPDATE DOCS SET C = 'otro' WHERE ID = 3");
    EXPECT_EQ(Row(first, 3)[1].LobData(), "otro");
    EXPECT_EQ(load(second).LobData(), "otro");
    first.Run("DELETE FROM DOCS WHERE ID = 3");
    first.Run("INSERT INTO DOCS (ID, C) VALUES (3, 'nuevo')");
    const OraValue replaced = Row(first, 3)[1];
    EXPECT_EQ(replaced.LobData(), "nuevo");
    // The new row may or may not land where the deleted one was. Only if it does can the old
    // reference be expected to lead to the new value.
    if (replaced.LobRef() == where) EXPECT_EQ(load(first).LobData(), "nuevo");
    // One rollback undoes the update, the delete and the insert together.
    first.Rollback();
    EXPECT_EQ(Row(first, 3)[1].LobData(), "se\xC3\xB1or");
    EXPECT_EQ(fetched.LobData(), "se\xC3\xB1or");
}

TEST_F(LobEngineTest, TemporariesBelongToTheSessionThatMadeThem) {
    OraValue lob = first.CreateTemporaryLob(OraType::Clob);
    ASSERT_TRUE(lob.LobRef().IsTemporary());
    first.WriteLob(lob.LobRef(), OraType::Clob, "draft");
    // Only the reference is kept here, so each load below must look the temporary up in the
    // session that asks.
    const OraValue unloaded = OraValue::Lob(OraType::Clob, {}, lob.LobRef(), false);
    EXPECT_EQ(first.LoadLob(unloaded).LobData(), "draft");
    EXPECT_EQ(CodeOf([&] { second.LoadLob(unloaded); }), 22922);
    EXPECT_EQ(CodeOf([&] { second.FreeTemporaryLob(lob.LobRef()); }), 22922);

    // A temporary stored into a row is copied there; the row's value lives on its own.
    first.Run("INSERT INTO DOCS (ID, C) VALUES (4, :L)", {{"L", unloaded}});
    first.FreeTemporaryLob(lob.LobRef());
    // After being freed, the temporary is unknown even to the session that made it.
    EXPECT_EQ(CodeOf([&] { first.LoadLob(unloaded); }), 22922);
    EXPECT_EQ(Row(first, 4)[1].LobData(), "draft");
    EXPECT_EQ(Row(first, 4)[1].LobRef().objectId, engine.FindTable("SCOTT", "DOCS")->objectId);
}

TEST_F(LobEngineTest, PlsqlTrimsAndCreatesTemporaries) {
    first.Execute("SELECT C FROM DOCS WHERE ID = 3 FOR UPDATE")->FetchAll();
    OraValue clob = Row(first, 3)[1];
    // Binds are keyed by the name after the colon, and "1" carries a reference without data.
    std::map<std::string, OraValue> binds{{"1", OraValue::Lob(OraType::Clob, {}, clob.LobRef(), false)},
                                          {"2", OraValue::Integer(3)}};
    OraPlsqlBlock trim("begin dbms_lob.trim(:1,:2); end;");
    ASSERT_EQ(trim.Binds().size(), 2u);
    // The locator goes in and comes back, so it is both in and out, while the new length is only
    // read.
    EXPECT_TRUE(trim.Binds()[0].in && trim.Binds()[0].out);
    EXPECT_TRUE(trim.Binds()[1].in && !trim.Binds()[1].out);
    trim.Run(first, binds);
    // Three characters remain, which take four bytes. The caller's bind is refreshed as well as
    // the row.
    EXPECT_EQ(Row(first, 3)[1].LobData(), "se\xC3\xB1");
    EXPECT_EQ(binds["1"].LobData(), "se\xC3\xB1");

    // Nine exceeds the three characters left. The length 1 used next would be valid, so the second
    // session can fail only for want of the row's lock.
    binds["2"] = OraValue::Integer(9);
    EXPECT_EQ(CodeOf([&] { trim.Run(first, binds); }), 22926);
    binds["2"] = OraValue::Integer(1);
    EXPECT_EQ(CodeOf([&] { trim.Run(second, binds); }), 22920);

    OraPlsqlBlock create("BEGIN DBMS_LOB.CREATETEMPORARY(lob_loc => :L, cache => TRUE); END;");
    OraPlsqlHost host;
    // Nothing in the block says whether :L is a BLOB or a CLOB, so the host supplies the type.
    host.lobBinds["L"] = OraType::Blob;
    std::map<std::string, OraValue> out;
    create.Run(first, out, host);
    ASSERT_EQ(out["L"].Type(), OraType::Blob);
    EXPECT_TRUE(out["L"].LobRef().IsTemporary());
    OraPlsqlBlock free("begin dbms_lob.freetemporary(:L); end;");
    free.Run(first, out, host);
    // Freeing also sets the caller's bind to null, so no reference to the freed LOB is left in it.
    EXPECT_TRUE(out["L"].IsNull());

    // These are refused while the block is being constructed, before any session is involved: too
    // few arguments, a positional argument after a named one, an unknown parameter name, and a
    // routine the block doesn't accept.
    struct Refused {
        const char* block;
        int code;
    } refused[] = {
        {"begin dbms_lob.trim(:1); end;", 6550},
        {"begin dbms_lob.trim(newlen => 1, :1); end;", 6550},
        {"begin dbms_lob.trim(lob_loc => :1, size => 1); end;", 6550},
        {"begin dbms_lob.getlength(:1); end;", 6550},
    };
    for (const Refused& r : refused) EXPECT_EQ(CodeOf([&] { OraPlsqlBlock block(r.block); }), r.code) << r.block;
    // CREATETEMPORARY needs to know the LOB type the client bound.
    std::map<std::string, OraValue> none;
    // The same block ran above with a host. Without one it parses but can't run.
    EXPECT_EQ(CodeOf([&] { create.Run(first, none); }), 6550);
}

}  // namespace
