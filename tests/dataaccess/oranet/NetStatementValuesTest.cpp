// Bind and define values of direct statements through the function table against the
// stand-in: each client type bound into a query and defined back, nulls, LONG pieces through
// callbacks, integer overflow of small buffers, and arrays of structures.
#include "StatementSupport.h"

#include "dataaccess/oranet/NetDateTime.h"

#include <cstring>

namespace {

// One round trip: bindValue goes in as bindType and must come back as expected in a buffer of
// defineSize bytes. Where expected carries a terminating zero, length does not count it: "abc"
// with its zero has length 3.
struct TValueCase {
    const char* what;
    ub2 bindType;
    TBytes bindValue;
    ub2 defineType;
    sb4 defineSize;
    TBytes expected;  // the define buffer's first bytes after the fetch
    Word length;      // the define's length
};

// Takes the value's bytes in the machine's own order, which is how a client program hands over
// integers and floating point numbers. T must be trivially copyable.
template <typename T>
TBytes BytesOf(T value) {
    TBytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

// The zero is added for types 5 and 97, whose text ends at it; types 1 and 96 go by their size
// alone.
TBytes Text(const std::string& s, bool zero = false) {
    TBytes b(s.begin(), s.end());
    if (zero)
        b.push_back(0);
    return b;
}

TEST_F(StatementTest, ValuesRoundTripThroughAQuery) {
    TDirectSession s;
    Open(s);
    const TBytes date = {120, 124, 2, 29, 14, 31, 1};  // 2024-02-29 13:30:00
    const TValueCase cases[] = {
        {"VARCHAR2", 1, Text("abc"), 1, 10, Text("abc"), 3},
        {"STRING to STRING", 5, Text("h\xe9llo", true), 5, 10, Text("h\xe9llo", true), 5},
        {"CHAR", 96, Text("xyz"), 96, 10, Text("xyz"), 3},
        {"CHARZ", 97, Text("pq", true), 97, 10, Text("pq", true), 2},
        {"STRING cut to its buffer", 5, Text("abcdefgh", true), 5, 4, Text("abc", true), 3},
        {"1-byte integer", 3, BytesOf<ShortInt>(-1), 3, 1, BytesOf<ShortInt>(-1), 1},
        {"2-byte integer", 3, BytesOf<SmallInt>(-300), 3, 2, BytesOf<SmallInt>(-300), 2},
        {"4-byte integer", 3, BytesOf<Integer>(123456), 3, 4, BytesOf<Integer>(123456), 4},
        {"8-byte integer", 3, BytesOf<Int64>(1234567890123), 3, 8, BytesOf<Int64>(1234567890123), 8},
        {"double", 4, BytesOf<Double>(1.5), 4, 8, BytesOf<Double>(1.5), 8},
        {"single", 4, BytesOf<Single>(2.25f), 4, 4, BytesOf<Single>(2.25f), 4},
        {"integer into text", 3, BytesOf<Integer>(42), 5, 10, Text("42", true), 2},
        {"DATE", 12, date, 12, 7, date, 7},
        {"RAW", 23, {0x01, 0x7E, 0x41}, 23, 8, {0x01, 0x7E, 0x41}, 3},
        {"LONG RAW into RAW", 24, Text("raw"), 23, 8, Text("raw"), 3},
    };
    for (const TValueCase& c : cases) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT :V FROM DUAL"), 0);
        // A writable copy, because the bind takes a non-const pointer. It has to stay alive until
        // Execute has read it.
        TBytes in = c.bindValue;
        ASSERT_EQ(st.BindPos(1, in.data(), sb4(in.size()), c.bindType), 0);
        ASSERT_EQ(st.Execute(), 0) << c.what << " " << StringToAnsi(s.Message());
        // Four bytes more than the define is told of, all set to 0xCC, so a write just past the
        // buffer shows in out[defineSize].
        TBytes out(std::size_t(c.defineSize) + 4, 0xCC);
        // Starts at 7, which no case expects, so an indicator that was not written fails the check
        // below.
        SmallInt indicator = 7;
        Word length = 0;
        st.Define(1, out.data(), c.defineSize, c.defineType, &indicator, &length);
        // The status 100 (no more data) comes with the last row: the row has been delivered, and
        // its buffers are checked afterwards.
        ASSERT_EQ(st.Fetch(1), 100) << c.what << " " << StringToAnsi(s.Message());
        EXPECT_EQ(TBytes(out.begin(), out.begin() + std::ptrdiff_t(c.expected.size())), c.expected) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        // Nothing is written past the define's buffer.
        EXPECT_EQ(out[std::size_t(c.defineSize)], 0xCC) << c.what;
        // The server cuts what the define cannot hold and says so.
        EXPECT_EQ(indicator, c.bindValue.size() > std::size_t(c.defineSize) && c.defineType == 5 ? 1406 : 0) << c.what;
    }
}

TEST_F(StatementTest, UTF16TextAndTimestamps) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("SELECT :T, :D FROM DUAL"), 0);
    String text = u"se\u00f1or \u20ac";
    text.push_back(u'\0');
    // The size is in bytes and includes the zero: 7 characters and the zero make 8 units, so 16
    // bytes.
    ASSERT_EQ(st.BindPos(1, text.data(), sb4(text.size() * 2), 5), 0);
    ub4 utf16 = 1000;
    // Attribute 31 is the character set id and 1000 means UTF-16. The bind handle exists once
    // BindPos has made it, and the id must be set before Execute turns the text into bytes for the
    // server.
    ASSERT_EQ(OCIAttrSet1(st.Object().Bind(0)->AsHandle(), 5, &utf16, 0, 31, s.Error), 0);
    void* stamp = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &stamp, 68, 0, nullptr), 0);
    // Century and year are stored plus 100, and hour, minute and second plus 1, so these bytes are
    // 2024-12-24 18:00:00.
    const TBytes eve = {120, 124, 12, 24, 19, 1, 1};
    NetHandleAs<TNetDateTimeDescriptor>(stamp)->Value.SetValue(eve);
    // A descriptor is bound through the address of the variable that holds it, so the size is that
    // of a pointer.
    ASSERT_EQ(st.BindPos(2, &stamp, sizeof stamp, 187), 0);
    ASSERT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
    Char back[16] = {};
    Word length = 0;
    void* define = st.Define(1, back, sizeof back, 5, nullptr, &length);
    // Set between Define and Fetch, because the character set decides how the fetched text is
    // written into the buffer.
    ASSERT_EQ(OCIAttrSet1(define, 6, &utf16, 0, 31, s.Error), 0);
    void* fetched = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &fetched, 68, 0, nullptr), 0);
    st.Define(2, &fetched, sizeof fetched, 187);
    ASSERT_EQ(st.Fetch(1), 100) << StringToAnsi(s.Message());
    EXPECT_EQ(String(back), u"se\u00f1or \u20ac");
    // The define's length is in bytes, not characters, and leaves out the zero: 7 units of 2
    // bytes.
    EXPECT_EQ(length, 2 * 7);
    const TBytes value = NetHandleAs<TNetDateTimeDescriptor>(fetched)->Value.Value();
    EXPECT_EQ(TBytes(value.begin(), value.begin() + 7), (TBytes{120, 124, 12, 24, 19, 1, 1}));
    OCIDescriptorFree(stamp, 68);
    OCIDescriptorFree(fetched, 68);
}

// Timestamps and intervals in their descriptors: binds, defines and describes of each kind,
// with a fraction, a zone, and the session's zone placing local times.
TEST_F(StatementTest, TimestampsAndIntervalsThroughTheirDescriptors) {
    TDirectSession s;
    Open(s);
    // Both must run before the insert: the second sets the zone by which the LTZ value, bound
    // without one, is placed in time.
    for (const char* sql :
         {"CREATE TABLE TI (ID NUMBER, TS TIMESTAMP, TZ TIMESTAMP WITH TIME ZONE, LTZ TIMESTAMP WITH LOCAL TIME ZONE, "
          "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY TO SECOND)",
          "ALTER SESSION SET TIME_ZONE = '+02:00'"}) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(sql), 0);
        ASSERT_EQ(st.Execute(1), 0) << sql << " " << StringToAnsi(s.Message());
    }
    // The entries stand in the order of the table's columns after ID, since the insert binds
    // kinds[k] at position k + 1. Fractions are nanoseconds in four bytes: 0x075BCDE8 is
    // 123457000, so .123457. Zone bytes are hours plus 20 and minutes plus 60. Interval years,
    // days and fractions have 0x80000000 added and the smaller fields 60, so YM is 1 year 2 months
    // and DS is 3 days 04:05:06.5.
    struct Kind {
        const char* column;
        ub4 descriptor;
        ub2 type, size;
        TBytes value;
    } kinds[] = {
        // 24-Dec-2024 18:00:00.123457.
        {"TS", 68, 187, 11, {120, 124, 12, 24, 19, 1, 1, 0x07, 0x5B, 0xCD, 0xE8}},
        // 16:00 UTC, shown at +02:00.
        {"TZ", 69, 188, 13, {120, 124, 12, 24, 17, 1, 1, 0, 0, 0, 0, 22, 60}},
        // 18:00 on the session's clock.
        {"LTZ", 70, 232, 11, {120, 124, 12, 24, 19, 1, 1}},
        {"YM", 62, 189, 5, {0x80, 0, 0, 1, 62}},
        {"DS", 63, 190, 11, {0x80, 0, 0, 3, 64, 65, 66, 0x9D, 0xCD, 0x65, 0x00}},
    };
    // An empty value gives a blank descriptor to fetch into. The type picks the class to cast to:
    // 62 and 63 are intervals, the rest date-times. The allocation is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    auto alloc = [](ub4 type, const TBytes& value) {
        void* d = nullptr;
        EXPECT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &d, type, 0, nullptr), 0);
        if (!value.empty()) {
            if (type == 62 || type == 63)
                NetHandleAs<TNetIntervalDescriptor>(d)->Value().SetValue(value);
            else
                NetHandleAs<TNetDateTimeDescriptor>(d)->Value.SetValue(value);
        }
        return d;
    };
    // The type must be the one the descriptor was allocated with, as the cast relies on it.
    auto bytesOf = [](ub4 type, void* d) {
        return type == 62 || type == 63 ? NetHandleAs<TNetIntervalDescriptor>(d)->Value().Value()
                                        : NetHandleAs<TNetDateTimeDescriptor>(d)->Value.Value();
    };
    {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("INSERT INTO TI VALUES (1, :TS, :TZ, :LTZ, :YM, :DS)"), 0);
        std::vector<void*> handles;
        // All handles are in the vector before the first bind takes the address of an element; a
        // later push_back could move the elements and leave the binds pointing at freed memory.
        for (const Kind& k : kinds)
            handles.push_back(alloc(k.descriptor, k.value));
        for (ub4 k = 0; k < 5; ++k)
            ASSERT_EQ(st.BindPos(k + 1, &handles[k], sizeof(void*), kinds[k].type), 0);
        ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
        // Freed after Execute, which reads the values through these descriptors.
        for (ub4 k = 0; k < 5; ++k)
            OCIDescriptorFree(handles[k], kinds[k].descriptor);
    }
    for (const Kind& k : kinds) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(std::string("SELECT ") + k.column + " FROM TI WHERE ID = 1"), 0);
        // Mode 0x10 is describe only: the select list becomes known without fetching. The
        // statement is executed again below to get its row.
        ASSERT_EQ(st.Execute(0, 0x10), 0) << k.column << " " << StringToAnsi(s.Message());
        void* param = nullptr;
        // Columns are numbered from 1. Of the parameter, attribute 2 is the data type and
        // attribute 1 the size.
        ASSERT_EQ(OCIParamGet(st.Handle, 4, s.Error, &param, 1), 0);
        ub4 type = 0, size = 0;
        OCIAttrGet1(param, 53, &type, nullptr, 2, s.Error);
        OCIAttrGet1(param, 53, &size, nullptr, 1, s.Error);
        EXPECT_EQ(type, k.type) << k.column;  // the server's type, as the client names it
        // This is the most the column can take, not the length of the stored value: LTZ is
        // described with 11 bytes, yet its value without a fraction comes back as 7.
        EXPECT_EQ(size, k.size) << k.column;
        ASSERT_EQ(st.Execute(), 0);
        // Blank, so the bytes compared below can come from nowhere but the fetch.
        void* fetched = alloc(k.descriptor, {});
        SmallInt indicator = 5;
        st.Define(1, &fetched, sizeof fetched, k.type, &indicator);
        ASSERT_EQ(st.Fetch(1), 100) << k.column << " " << StringToAnsi(s.Message());
        EXPECT_EQ(indicator, 0) << k.column;
        EXPECT_EQ(bytesOf(k.descriptor, fetched), k.value) << k.column;
        OCIDescriptorFree(fetched, k.descriptor);
    }
    // The local time read with its zone: the same instant, 16:00 UTC at +02:00; and as text in
    // the session's formats.
    TDirectStmt st(s);
    // The first column goes into a descriptor of another kind than its own; the other three become
    // text at positions 2 to 4, hence k + 2.
    ASSERT_EQ(st.Prepare("SELECT LTZ, TS, TZ, DS FROM TI"), 0);
    ASSERT_EQ(st.Execute(), 0);
    void* zoned = alloc(69, {});
    st.Define(1, &zoned, sizeof zoned, 188);
    char text[3][40] = {};
    for (ub4 k = 0; k < 3; ++k)
        st.Define(k + 2, text[k], sizeof text[k], 5);
    ASSERT_EQ(st.Fetch(1), 100) << StringToAnsi(s.Message());
    // The hour byte 17 is 16:00 UTC, and 22, 60 is the zone +02:00, which together give the 18:00
    // that was bound.
    EXPECT_EQ(bytesOf(69, zoned), (TBytes{120, 124, 12, 24, 17, 1, 1, 0, 0, 0, 0, 22, 60}));
    EXPECT_STREQ(text[0], "24-DEC-24 06.00.00.123457 PM");
    EXPECT_STREQ(text[1], "24-DEC-24 06.00.00.000000 PM +02:00");
    EXPECT_STREQ(text[2], "+03 04:05:06.500000");
    OCIDescriptorFree(zoned, 69);
}

TEST_F(StatementTest, NullOfEachType) {
    TDirectSession s;
    Open(s);
    // These are the types whose values lie directly in the caller's buffer, without a descriptor.
    for (const ub2 type : {1, 5, 96, 97, 3, 4, 12, 23}) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT :V FROM DUAL"), 0);
        Byte in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        SmallInt nullIndicator = -1;
        // The indicator of -1 alone makes the value NULL. The bytes in the buffer are neither a
        // valid date nor text with a zero, so they must not be looked at.
        ASSERT_EQ(st.BindPos(1, in, type == 12 ? 7 : type == 3 || type == 4 ? 8 : 4, type, &nullIndicator), 0);
        ASSERT_EQ(st.Execute(), 0) << type << " " << StringToAnsi(s.Message());
        Byte out[8];
        std::memset(out, 0xCC, sizeof out);
        // Indicator and length start at values other than the expected -1 and 0.
        SmallInt indicator = 0;
        Word length = 9;
        st.Define(1, out, type == 12 ? 7 : 8, type, &indicator, &length);
        ASSERT_EQ(st.Fetch(1), 100) << type;
        EXPECT_EQ(indicator, -1) << type;
        EXPECT_EQ(length, 0) << type;
        // A NULL leaves the caller's buffer as it was.
        EXPECT_EQ(out[0], 0xCC) << type;
    }
}

TEST_F(StatementTest, OneByteIntegerDefineRange) {
    TDirectSession s;
    Open(s);
    struct Case {
        const char* sql;
        sword status;
        ShortInt value;
    };
    // Both ends of the signed byte fit and return 100; a value outside returns -1 and leaves the
    // caller's byte at 0.
    const Case cases[] = {{"SELECT 127 FROM DUAL", 100, 127}, {"SELECT -128 FROM DUAL", 100, -128},
                          {"SELECT 200 FROM DUAL", -1, 0}, {"SELECT -129 FROM DUAL", -1, 0}};
    for (const Case& c : cases) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(c.sql), 0);
        ASSERT_EQ(st.Execute(), 0) << c.sql << StringToAnsi(s.Message());
        ShortInt value = 0;
        st.Define(1, &value, 1, 3);
        EXPECT_EQ(st.Fetch(1), c.status) << c.sql;
        EXPECT_EQ(value, c.value) << c.sql;
        if (c.status == -1) {
            EXPECT_EQ(s.Message(), u"ORA-01455: converting column overflows integer datatype");
        }
    }
    // An in/out -1 through a 1-byte bind comes back as -1, not as 255.
    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("SELECT :V FROM DUAL"), 0);
    // As a byte this is 0xFF, which gives 255 if either direction takes it as unsigned.
    ShortInt in = -1, out = 0;
    ASSERT_EQ(st.BindPos(1, &in, 1, 3), 0);
    ASSERT_EQ(st.Execute(), 0);
    st.Define(1, &out, 1, 3);
    EXPECT_EQ(st.Fetch(1), 100) << StringToAnsi(s.Message());
    EXPECT_EQ(out, -1);
}

// LONG pieces: the bind's callback hands out three pieces, the define's takes them in
// pieces of 5 bytes.
struct TLongPieces {
    // 18 bytes in all, split at other places than the 5-byte pieces they are fetched in.
    std::vector<std::string> in{"first ", "second ", "third"};
    std::size_t next = 0;
    std::string out;
    char buffer[5];
    // Used in both directions: Out sets it to the room in buffer, and the fetch replaces it with
    // the number of bytes it put there.
    Cardinal length = 0;
    SmallInt indicator = 0;
    Word code = 0;
    int calls = 0;

    // Hands out one string a call and marks the third as the last; it must not be called after
    // that, since next is then past the end. The caller gets pointers into the strings, so this
    // object has to outlive the Execute.
    static Integer In(void* context, void*, Cardinal, Cardinal, void** buffer, Cardinal* length, Byte* piece,
                      void** indicator) {
        auto* self = static_cast<TLongPieces*>(context);
        const std::string& part = self->in[self->next];
        *buffer = const_cast<char*>(part.data());
        *length = Cardinal(part.size());
        *indicator = nullptr;
        *piece = ++self->next == self->in.size() ? OCI_LAST_PIECE : OCI_NEXT_PIECE;
        return 0;
    }
    static Integer Out(void* context, void*, Cardinal, void** buffer, Cardinal** length, Byte*, void** indicator,
                       Word** code) {
        auto* self = static_cast<TLongPieces*>(context);
        // A new call means the piece before it has been filled, so that one is collected now. On
        // the first call there is none. The final piece gets no call after it and is left in
        // buffer for the test to collect.
        if (self->calls++ > 0)
            self->out.append(self->buffer, self->length);
        self->length = sizeof self->buffer;
        *buffer = self->buffer;
        *length = &self->length;
        *indicator = &self->indicator;
        *code = &self->code;
        return 0;
    }
};

TEST_F(StatementTest, LongThroughCallbacks) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("SELECT :L FROM DUAL"), 0);
    TLongPieces pieces;
    // No buffer: the bytes come from the callback, which must be registered before Execute asks
    // for them.
    ASSERT_EQ(st.BindPos(1, nullptr, 100, 8), 0);
    ASSERT_EQ(OCIBindDynamic(st.Object().Bind(0)->AsHandle(), s.Error, &pieces,
                             reinterpret_cast<void*>(&TLongPieces::In), nullptr, nullptr),
              0);
    ASSERT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
    void* define = st.Define(1, nullptr, 100, 8);
    ASSERT_EQ(OCIDefineDynamic(define, s.Error, &pieces, reinterpret_cast<void*>(&TLongPieces::Out)), 0);
    ASSERT_EQ(st.Fetch(1), 100) << StringToAnsi(s.Message());
    // Picks up the final piece, for which Out was not called again.
    pieces.out.append(pieces.buffer, pieces.length);
    EXPECT_EQ(pieces.out, "first second third");
    // 18 bytes in pieces of 5, 5, 5 and 3.
    EXPECT_EQ(pieces.calls, 4);
}

TEST_F(StatementTest, ArraysOfStructures) {
    TDirectSession s;
    Open(s);
    // Column values lie between other fields here, so a wrong step from row to row overwrites a
    // neighbour. guard comes last and is no target of a define.
    struct Row {
        Integer number;
        char text[21];
        SmallInt indicator;
        Word length;
        Byte guard;
    };
    // 60 rows in fetches of 25 come as 25, 25 and 10; the last, partly filled fetch returns 100.
    constexpr ub4 k = 25;
    std::vector<Row> rows(k);
    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("SELECT N, TXT FROM NUMS WHERE N <= 60 ORDER BY N"), 0);
    ASSERT_EQ(st.Execute(), 0);
    void* n = st.Define(1, &rows[0].number, 4, 3);
    void* t = st.Define(2, rows[0].text, 21, 5, &rows[0].indicator, &rows[0].length);
    // The steps are for value, indicator, length and return code, in that order. With sizeof(Row)
    // the value of row j lands in rows[j]; this define has no indicator or length, so those steps
    // are 0.
    ASSERT_EQ(OCIDefineArrayOfStruct(n, s.Error, sizeof(Row), 0, 0, 0), 0);
    ASSERT_EQ(OCIDefineArrayOfStruct(t, s.Error, sizeof(Row), sizeof(Row), sizeof(Row), 0), 0);
    int seen = 0;
    // The loop stops on 100, but the rows that came with that status are still checked first.
    for (sword status = 0; status == 0;) {
        for (Row& r : rows)
            r.guard = 0xAB;
        status = st.Fetch(k);
        ASSERT_TRUE(status == 0 || status == 100);
        // Attribute 9 counts the rows fetched since Execute, so the rows of this fetch are the
        // difference: 60 - 50 = 10 in the last one. Entries beyond that still hold rows of the
        // fetch before.
        const int got = int(st.Attr(9)) - seen;
        for (int j = 0; j < got; ++j) {
            const std::string text = "row " + std::to_string(seen + j + 1);
            EXPECT_EQ(rows[j].number, seen + j + 1);
            EXPECT_EQ(std::string(rows[j].text), text);
            EXPECT_EQ(rows[j].length, text.size());
            EXPECT_EQ(rows[j].indicator, 0);
            EXPECT_EQ(rows[j].guard, 0xAB);
        }
        seen += got;
    }
    EXPECT_EQ(seen, 60);
}

}  // namespace
