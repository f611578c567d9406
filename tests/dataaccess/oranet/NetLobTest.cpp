// LOB locators of the direct client through the function table: values the locator carries
// itself, read through buffers of every size, and locators that lie about their length.
#include "StatementSupport.h"

#include "dataaccess/oranet/NetLob.h"

#include <cstring>
#include <memory>

namespace {

// A locator that holds its value: the length at bytes 94-95, the flag at 101, the data from
// byte 102 on; extra bytes follow the value.
TBytes InlineLocator(const std::string& value, Word announced, std::size_t extra = 0) {
    // The announced length is passed apart from the value so that a test can make the two
    // disagree. Numbers are big-endian, and bytes 0-1 count what follows them: ten characters with
    // three extra bytes make a vector of 115 bytes and a field of 113. A read that went by the
    // size of the locator and not by the announced length would hand out those extra zeros after
    // the J.
    TBytes b(102 + value.size() + extra, 0);
    b[0] = Byte((b.size() - 2) >> 8);
    b[1] = Byte((b.size() - 2) & 0xFF);
    b[5] = 1;
    b[94] = Byte(announced >> 8);
    b[95] = Byte(announced & 0xFF);
    b[101] = 1;
    std::memcpy(b.data() + 102, value.data(), value.size());
    return b;
}

TEST_F(StatementTest, InlineValuesReadThroughAnyBuffer) {
    TDirectSession s;
    Open(s);
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    auto* locator = NetHandleAs<TNetLobLocator>(lob);
    struct Case {
        ub4 offset, amount, buffer;
        sword status;
        std::string read;
    };
    // Offsets count from 1. Asking for 10 from offset 8 succeeds with the 3 bytes that are left,
    // but offset 11, just past the end, and offset 0 with a nonzero amount are errors. Offset 0 is
    // valid in the streaming reads further down, where the amount is zero as well.
    const Case cases[] = {
        {1, 10, 10, 0, "ABCDEFGHIJ"},  // the first and the last byte
        {3, 4, 10, 0, "CDEF"},
        {8, 10, 10, 0, "HIJ"},
        {10, 1, 1, 0, "J"},
        {1, 10, 4, 0, "ABCD"},  // no more than the buffer holds
        {11, 1, 10, -1, ""},
        {0, 1, 10, -1, ""},
    };
    for (const Case& c : cases) {
        locator->Locator = InlineLocator("ABCDEFGHIJ", 10, 3);
        locator->DataType = 113;
        // The buffer has exactly the size passed to the call, so a memory checker sees a write of
        // even one byte too many.
        auto buffer = std::make_unique<char[]>(c.buffer);
        ub4 amount = c.amount;
        EXPECT_EQ(
            OCILobRead(s.Context, s.Error, lob, &amount, c.offset, buffer.get(), c.buffer, nullptr, nullptr, 0, 0),
            c.status)
            << c.offset;
        if (c.status == 0) {
            EXPECT_EQ(amount, c.read.size()) << c.offset;
            EXPECT_EQ(std::string(buffer.get(), amount), c.read) << c.offset;
        } else
            EXPECT_EQ(s.Message(), u"NET: Unknown error 1");
    }
    // A length that runs past the locator is refused, not read beyond it.
    locator->Locator = InlineLocator("ABCDEFGHIJ", 200);
    // This buffer has room for all 200 bytes, so the refusal has to come from the locator: the
    // value would end at 102 + 200 = 302, and the locator has 112 bytes.
    char buffer[256];
    ub4 amount = 200;
    EXPECT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 1, buffer, sizeof buffer, nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(s.Message(), u"NET: Unknown error 1");

    // The flag starts at 7, which is neither answer, so a call that returns 0 without writing it
    // fails the check.
    boolean flag = 7;
    EXPECT_EQ(OCILobLocatorIsInit(GlobalOCIEnv, s.Error, lob, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(OCILobIsTemporary(GlobalOCIEnv, s.Error, lob, &flag), 0);
    EXPECT_EQ(flag, 0);
    ub1 form = 0;
    EXPECT_EQ(OCILobCharSetForm(GlobalOCIEnv, s.Error, lob, &form), 0);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(OCIDescriptorFree(lob, 50), 0);
}

}  // namespace

namespace {

class LobTest : public StatementTest {
protected:
    // A locator of the row's column, selected for update so it can be written.
    void SelectLocator(TDirectSession& s, const std::string& column, Integer id, void* lob, ub2 type) {
        // The locator is fetched into a descriptor that the caller allocated and must free. The
        // statement ends with this method while the locator stays usable. To write through it the
        // caller must stay in the same transaction, because a commit gives up the row lock that
        // FOR UPDATE took.
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT " + column + " FROM LOB_T WHERE ID = :ID FOR UPDATE"), 0);
        ASSERT_EQ(st.BindPos(1, &id, 4, 3), 0);
        ASSERT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
        // Define gets the address of this variable and the fetch reaches the descriptor through
        // it, so it has to live until Fetch returns. The fetch answers 100, OCI's no-data code,
        // although the one row did arrive: the indicator, started at 5, must have turned to 0.
        void* handle = lob;
        SmallInt indicator = 5;
        st.Define(1, &handle, sizeof handle, type, &indicator);
        ASSERT_EQ(st.Fetch(1), 100) << StringToAnsi(s.Message());
        ASSERT_EQ(indicator, 0);
    }
    // The table of the LOB tests, made afresh: two rows with empty LOBs.
    void CreateTable(TDirectSession& s) {
        {
            // Left by an earlier test of the suite, which shares the engine.
            TDirectStmt drop(s);
            // Neither result is checked, because the drop fails when no earlier test has made the
            // table.
            drop.Prepare("DROP TABLE LOB_T");
            drop.Execute(1);
        }
        for (const char* sql : {"CREATE TABLE LOB_T (ID NUMBER(6), B BLOB, C CLOB)",
                                "INSERT INTO LOB_T VALUES (1, EMPTY_BLOB(), EMPTY_CLOB())",
                                "INSERT INTO LOB_T VALUES (2, EMPTY_BLOB(), EMPTY_CLOB())"}) {
            TDirectStmt st(s);
            ASSERT_EQ(st.Prepare(sql), 0);
            ASSERT_EQ(st.Execute(1), 0) << sql << " " << StringToAnsi(s.Message());
        }
    }
};

TEST_F(LobTest, BlobWrittenInPiecesReadInStreamsAndTrimmed) {
    TDirectSession s;
    Open(s);
    // A failed ASSERT inside CreateTable leaves just that method; the wrapper makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    SelectLocator(s, "B", 1, lob, 113);
    // The pattern repeats every 251 bytes, which does not divide 4096, so the pieces start
    // differently: byte 0 is 0 and byte 4096 is 4096 * 7 % 251 = 58. A piece written twice or in
    // the wrong place therefore changes the data read back.
    std::string data(10000, '\0');
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = char(k * 7 % 251);
    // The pieces start at 1, 4097 and 8193, and the last has 10000 - 8193 + 1 = 1808 bytes. The
    // amount is both input and output, so the wanted count is kept in a second variable to compare
    // with what the call reports.
    for (ub4 offset = 1; offset <= data.size(); offset += 4096) {
        ub4 amount = std::min<ub4>(4096, ub4(data.size()) - offset + 1);
        const ub4 asked = amount;
        ASSERT_EQ(OCILobWrite(s.Context, s.Error, lob, &amount, offset, data.data() + offset - 1, asked, 0, nullptr,
                              nullptr, 0, 0),
                  0)
            << StringToAnsi(s.Message());
        EXPECT_EQ(amount, asked);
    }
    ub4 length = 0;
    ASSERT_EQ(OCILobGetLength(s.Context, s.Error, lob, &length), 0);
    EXPECT_EQ(length, 10000u);

    std::string read;
    // A zero amount with a zero offset asks for the whole value as a stream. The position is kept
    // between calls, which therefore have to follow one another on the same locator. Status 99,
    // OCI's need-data code, says that more is to come and 0 ends the stream: 4096 + 4096 + 1808 =
    // 10000.
    const std::pair<sword, ub4> expected[] = {{99, 4096}, {99, 4096}, {0, 1808}};
    for (const auto& [status, count] : expected) {
        auto buffer = std::make_unique<char[]>(4096);
        ub4 amount = 0;
        EXPECT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 0, buffer.get(), 4096, nullptr, nullptr, 0, 0), status)
            << StringToAnsi(s.Message());
        EXPECT_EQ(amount, count);
        // A failed EXPECT does not stop the loop, so the count is capped to keep a wrong amount
        // from reading past the buffer.
        read.append(buffer.get(), std::min<ub4>(amount, 4096));
    }
    EXPECT_EQ(read, data);

    ASSERT_EQ(OCILobTrim(s.Context, s.Error, lob, 5000), 0);
    ASSERT_EQ(OCILobGetLength(s.Context, s.Error, lob, &length), 0);
    EXPECT_EQ(length, 5000u);
    ASSERT_EQ(OCITransCommit(s.Context, s.Error, 0), 0);
    OCIDescriptorFree(lob, 50);
}

TEST_F(LobTest, ReadNeverAsksOrReportsMoreThanTheBufferHolds) {
    TDirectSession s;
    Open(s);
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    SelectLocator(s, "B", 1, lob, 113);
    // The values run from 1 to 30 and none equals the filler 0xEE, so a byte written past the
    // eighth is recognised.
    Byte data[30];
    for (int k = 0; k < 30; ++k)
        data[k] = Byte(k + 1);
    ub4 amount = sizeof data;
    ASSERT_EQ(OCILobWrite(s.Context, s.Error, lob, &amount, 1, data, sizeof data, 0, nullptr, nullptr, 0, 0), 0)
        << StringToAnsi(s.Message());
    // Without a value in the locator the read has to fetch the bytes from the server, unlike the
    // hand-built locators above.
    ASSERT_FALSE(NetHandleAs<TNetLobLocator>(lob)->HoldsValue());
    // Thirty bytes asked for through an 8-byte buffer: the bytes past it stay untouched and the
    // amount says what the buffer got.
    Byte back[16];
    std::memset(back, 0xEE, sizeof back);
    amount = 30;
    EXPECT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 1, back, 8, nullptr, nullptr, 0, 0), 0)
        << StringToAnsi(s.Message());
    EXPECT_EQ(amount, 8u);
    EXPECT_EQ(std::memcmp(back, data, 8), 0);
    for (int k = 8; k < 16; ++k)
        EXPECT_EQ(back[k], 0xEE) << k;
    // The next read from where that one ended goes on with the ninth byte.
    amount = 30;
    EXPECT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 9, back, 8, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(amount, 8u);
    EXPECT_EQ(std::memcmp(back, data + 8, 8), 0);
    OCIDescriptorFree(lob, 50);
}

TEST_F(LobTest, TrimOfAnEmptyLobSendsNothing) {
    TDirectSession s;
    Open(s);
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    SelectLocator(s, "B", 2, lob, 113);
    ASSERT_EQ(OCILobTrim(s.Context, s.Error, lob, 0), 0);
    // The listener records the statements of each session. Row 2 still has its empty LOB, so a
    // trim to 0 has nothing to cut and must succeed without a dbms_lob.trim among them.
    const std::vector<OraSessionRecord> sessions = listener->Sessions();
    for (const std::string& sql : sessions.at(0).statements)
        EXPECT_EQ(sql.find("dbms_lob.trim"), std::string::npos);
    OCIDescriptorFree(lob, 50);
}

TEST_F(LobTest, ClobInUTF16CountsCharacters) {
    TDirectSession s;
    Open(s);
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    SelectLocator(s, "C", 1, lob, 112);
    // The text has 16 characters, which are 32 bytes in UTF-16 and 19 in UTF-8. With character set
    // 1000, OCI's UTF-16 id, the amount counts characters in both directions while the buffer size
    // stays in bytes, hence size() * 2 beside size(). An amount of 19 or 32 would be a byte count
    // that leaked out.
    const String text = u"se\u00f1or \u00e1rbol caf\u00e9";
    ub4 amount = ub4(text.size());
    ASSERT_EQ(OCILobWrite(s.Context, s.Error, lob, &amount, 1, const_cast<Char*>(text.data()), ub4(text.size() * 2), 0,
                          nullptr, nullptr, 1000, 1),
              0)
        << StringToAnsi(s.Message());
    EXPECT_EQ(amount, text.size());
    Char back[64] = {};
    amount = ub4(text.size());
    ASSERT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 1, back, sizeof back, nullptr, nullptr, 1000, 1), 0)
        << StringToAnsi(s.Message());
    EXPECT_EQ(amount, text.size());
    EXPECT_EQ(String(back, amount), text);
    OCIDescriptorFree(lob, 50);
}

TEST_F(LobTest, InlineAndLocatorClobReadsGiveTheSameUTF16) {
    TDirectSession s;
    OraServerOptions options;
    // The limit lets the server put values this short into the locator. It has to be set before
    // Open, which takes the options.
    options.inlineLobLimit = 100;
    Open(s, options);
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    const String text = u"se\u00f1or \u00e1rbol caf\u00e9";
    // Written through the locator of the empty CLOB, which holds no value.
    void* written = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &written, 50, 0, nullptr), 0);
    SelectLocator(s, "C", 1, written, 112);
    ASSERT_FALSE(NetHandleAs<TNetLobLocator>(written)->HoldsValue());
    ub4 amount = ub4(text.size());
    ASSERT_EQ(OCILobWrite(s.Context, s.Error, written, &amount, 1, const_cast<Char*>(text.data()),
                          ub4(text.size() * 2), 0, nullptr, nullptr, 1000, 1),
              0)
        << StringToAnsi(s.Message());
    // Selected again, the short value travels inside its locator.
    void* carried = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &carried, 50, 0, nullptr), 0);
    SelectLocator(s, "C", 1, carried, 112);
    ASSERT_TRUE(NetHandleAs<TNetLobLocator>(carried)->HoldsValue());
    for (void* lob : {written, carried}) {
        SCOPED_TRACE(lob == written ? "locator" : "inline");
        Char back[64] = {};
        amount = ub4(text.size());
        ASSERT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 1, back, sizeof back, nullptr, nullptr, 1000, 1), 0)
            << StringToAnsi(s.Message());
        EXPECT_EQ(amount, text.size());
        EXPECT_EQ(String(back, amount), text);
        // From the fifth character on, through a buffer of three.
        Char part[3] = {};
        // Six bytes of buffer hold three characters, so the ten asked for shrink to 3. Offset 5 is
        // index 4 of the string, since offsets count from 1.
        amount = 10;
        ASSERT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 5, part, sizeof part, nullptr, nullptr, 1000, 1), 0);
        EXPECT_EQ(String(part, amount), text.substr(4, 3));
    }
    OCIDescriptorFree(written, 50);
    OCIDescriptorFree(carried, 50);
}

TEST_F(LobTest, TemporaryCreatedUsedAndFreed) {
    TDirectSession s;
    Open(s);
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    ASSERT_EQ(OCILobCreateTemporary(s.Context, s.Error, lob, 0, 1, 1, 0, 10), 0) << StringToAnsi(s.Message());
    boolean flag = 0;
    EXPECT_EQ(OCILobIsTemporary(GlobalOCIEnv, s.Error, lob, &flag), 0);
    EXPECT_NE(flag, 0);
    char data[] = "temporary bytes";
    ub4 amount = sizeof data - 1;
    ASSERT_EQ(OCILobWrite(s.Context, s.Error, lob, &amount, 1, data, amount, 0, nullptr, nullptr, 0, 0), 0)
        << StringToAnsi(s.Message());
    char back[32] = {};
    amount = sizeof data - 1;
    ASSERT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 1, back, sizeof back, nullptr, nullptr, 0, 0), 0);
    EXPECT_STREQ(back, data);
    // Freeing the temporary LOB clears the locator, which then counts as neither initialised nor
    // temporary. The descriptor itself stays allocated and still needs OCIDescriptorFree.
    ASSERT_EQ(OCILobFreeTemporary(s.Context, s.Error, lob), 0);
    EXPECT_EQ(OCILobLocatorIsInit(GlobalOCIEnv, s.Error, lob, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(OCILobIsTemporary(GlobalOCIEnv, s.Error, lob, &flag), 0);
    EXPECT_EQ(flag, 0);
    OCIDescriptorFree(lob, 50);
}

TEST_F(LobTest, InlineOptionReadThroughASmallBuffer) {
    TDirectSession s;
    OraServerOptions options;
    options.inlineLobLimit = 100;
    Open(s, options);
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    std::string bytes;
    // k * 9 + 1 runs up to 253 and wraps to 6 for the last byte, so values above 127 are covered.
    // The hex loop takes them as unsigned char, since a negative char shifted right would index
    // before the start of the digits.
    for (int k = 0; k < 30; ++k)
        bytes += char(k * 9 + 1);
    const std::string text = "inline text of thirty-one chars";
    {
        TDirectStmt st(s);
        std::string hex;
        for (unsigned char b : bytes) {
            static const char digits[] = "0123456789ABCDEF";
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        ASSERT_EQ(st.Prepare("INSERT INTO LOB_T VALUES (3, HEXTORAW('" + hex + "'), '" + text + "')"), 0);
        ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    }
    struct Case {
        const char* column;
        ub2 type;
        std::string value;
    } cases[] = {{"B", 113, bytes}, {"C", 112, text}};
    for (const Case& c : cases) {
        void* lob = nullptr;
        ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
        SelectLocator(s, c.column, 3, lob, c.type);
        auto* locator = NetHandleAs<TNetLobLocator>(lob);
        EXPECT_TRUE(locator->HoldsValue()) << c.column;
        // Streaming through a 7-byte buffer: 99 until the last piece, which answers 0.
        std::string read;
        // Thirty bytes come as four pieces of 7 and one of 2, the 31 characters as four pieces and
        // one of 3. The limit of 20 calls ends the loop if the status stays 99.
        sword status = 99;
        for (int calls = 0; status == 99 && calls < 20; ++calls) {
            char buffer[7];
            ub4 amount = 0;
            status = OCILobRead(s.Context, s.Error, lob, &amount, 0, buffer, sizeof buffer, nullptr, nullptr, 0, 1);
            ASSERT_LE(amount, sizeof buffer);
            read.append(buffer, amount);
        }
        EXPECT_EQ(status, 0) << StringToAnsi(s.Message());
        EXPECT_EQ(read, c.value) << c.column;
        // The server measures a locator that holds its value as any other.
        ub4 length = 0;
        ASSERT_EQ(OCILobGetLength(s.Context, s.Error, lob, &length), 0);
        EXPECT_EQ(length, c.value.size());
        OCIDescriptorFree(lob, 50);
    }
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    SelectLocator(s, "B", 1, lob, 113);
    EXPECT_FALSE(NetHandleAs<TNetLobLocator>(lob)->HoldsValue()) << "an empty LOB";
    OCIDescriptorFree(lob, 50);
}

TEST_F(LobTest, LocatorBindsCarryLobsIntoAndOutOfStatements) {
    TDirectSession s;
    Open(s);
    ASSERT_NO_FATAL_FAILURE(CreateTable(s));
    // A temporary LOB bound into an INSERT: the row gets its value.
    void* temporary = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &temporary, 50, 0, nullptr), 0);
    ASSERT_EQ(OCILobCreateTemporary(s.Context, s.Error, temporary, 0, 1, 1, 0, 10), 0) << StringToAnsi(s.Message());
    char data[] = "bound through a locator";
    ub4 amount = sizeof data - 1;
    ASSERT_EQ(OCILobWrite(s.Context, s.Error, temporary, &amount, 1, data, amount, 0, nullptr, nullptr, 0, 0), 0);
    {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("INSERT INTO LOB_T (ID, B) VALUES (5, :B)"), 0);
        void* handle = temporary;
        ASSERT_EQ(st.BindPos(1, &handle, sizeof handle, 113), 0);
        ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    }
    // The INSERT gave the row its own copy, so the temporary LOB may go before the row is read.
    // The check of row 5 at the end depends on that.
    ASSERT_EQ(OCILobFreeTemporary(s.Context, s.Error, temporary), 0);
    OCIDescriptorFree(temporary, 50);

    // A locator returned by a block's INSERT ... RETURNING is written while the row is locked.
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("begin INSERT INTO LOB_T (ID, B, C) VALUES (6, EMPTY_BLOB(), EMPTY_CLOB()) "
                             "RETURNING C INTO :C; end;"),
                  0);
        // RETURNING fills the descriptor through this variable, so it and the indicator must live
        // until Execute returns. The INSERT locks the new row itself, and no SELECT ... FOR UPDATE
        // is needed before the write.
        void* handle = lob;
        SmallInt indicator = 5;
        ASSERT_EQ(st.BindPos(1, &handle, sizeof handle, 112, &indicator), 0);
        ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
        EXPECT_EQ(indicator, 0);
    }
    char text[] = "returned and written";
    amount = sizeof text - 1;
    ASSERT_EQ(OCILobWrite(s.Context, s.Error, lob, &amount, 1, text, amount, 0, nullptr, nullptr, 0, 1), 0)
        << StringToAnsi(s.Message());
    ASSERT_EQ(OCITransCommit(s.Context, s.Error, 0), 0);
    OCIDescriptorFree(lob, 50);

    // Both values read back through fresh locators; after the commit the rows are no longer
    // locked, so a write is refused.
    struct Case {
        const char* column;
        Integer id;
        ub2 type;
        std::string expected;
    } cases[] = {{"B", 5, 113, data}, {"C", 6, 112, text}};
    for (const Case& c : cases) {
        ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
        {
            TDirectStmt st(s);
            ASSERT_EQ(st.Prepare(std::string("SELECT ") + c.column + " FROM LOB_T WHERE ID = :ID"), 0);
            Integer id = c.id;
            ASSERT_EQ(st.BindPos(1, &id, 4, 3), 0);
            ASSERT_EQ(st.Execute(), 0);
            void* handle = lob;
            st.Define(1, &handle, sizeof handle, c.type);
            ASSERT_EQ(st.Fetch(1), 100);
        }
        char back[64] = {};
        amount = ub4(c.expected.size());
        ASSERT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 1, back, sizeof back, nullptr, nullptr, 0, 1), 0);
        EXPECT_EQ(std::string(back, amount), c.expected);
        amount = 1;
        // The locator came from a SELECT without FOR UPDATE, which is enough for reading. Writing
        // needs the lock and fails with ORA-22920.
        EXPECT_EQ(OCILobWrite(s.Context, s.Error, lob, &amount, 1, back, 1, 0, nullptr, nullptr, 0, 1), -1);
        EXPECT_EQ(s.Code(), 22920);
        OCIDescriptorFree(lob, 50);
    }
}

}  // namespace
