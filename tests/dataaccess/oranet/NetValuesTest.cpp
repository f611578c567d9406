/*
 * Checks, byte for byte, how bound values and their descriptors are written to the connection and
 * how rows are read from it into a caller's buffers. The write tests fill in handles, send them
 * through a connection over an in-memory transport and compare the flushed bytes; the read tests
 * feed packets to that transport, run ReadRowData and look at the buffers, indicators and lengths.
 * Both work through a value context that holds the connection, the character sets and the row
 * counters. ReadRowData moves the row index on, so a test that reads again into the same buffer
 * first sets it back to 0.
 */
#include "MemoryTransport.h"

#include "dataaccess/oranet/NetDateTime.h"
#include "dataaccess/oranet/NetValues.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A set of one byte per character, so text between two sides that both use it keeps its length.
constexpr Integer WE8MSWIN1252 = 178;

// The context points to the fixture's connection without owning it, so it is usable as long as
// this object lives. 2000 is UTF-16 with the high byte first, the set national text is sent in.
struct Wire : TConnectedFixture {
    TNetValueContext Ctx;
    Wire() {
        Late(*C);
        Ctx.Connection = C.get();
        Ctx.ClientCharsetId = WE8MSWIN1252;
        Ctx.ServerCharsetId = WE8MSWIN1252;
        Ctx.ServerNCharsetId = 2000;
    }
    // With these flags integers travel in variable form, a count byte and then the bytes needed:
    // 300 is 2, 0x01, 0x2C. ResetRepresentationFlags brings back the fixed form.
    static void Late(TTNSConnection& c) {
        c.SetRepresentationFlag(1, 1);
        c.SetRepresentationFlag(2, 1);
        c.SetRepresentationFlag(4, 2);
    }
};

// Writes the same handle on two separate connections and returns the bytes of the first. The setup
// is applied to both contexts, as it may change the connection as well as the context. The second
// write also shows that a handle described once gives the same bytes again.
TBytes Descriptor(TNetValueHandle& h, const std::function<void(TNetValueContext&)>& setup = {}) {
    Wire w;
    if (setup)
        setup(w.Ctx);
    WriteValueDescriptor(w.Ctx, h);
    const TBytes alone = w.Flushed();
    // Inside a message already begun, as in a call, it is written in place: the same bytes.
    Wire m;
    if (setup)
        setup(m.Ctx);
    // One byte of another item starts the message; it is dropped again before the comparison.
    m.C->WriteUB1(0x5A);
    WriteValueDescriptor(m.Ctx, h);
    const TBytes inMessage = m.Flushed();
    EXPECT_EQ(TBytes(inMessage.begin() + 1, inMessage.end()), alone) << "in a message";
    return alone;
}

// Joins the part that differs by type with the usual ending, whose last two bytes are character
// set id 0 and form 1. National text ends in 2, 0x07, 0xD0, 2 instead: id 2000 in variable form,
// then form 2.
TBytes Tail(std::initializer_list<Byte> head, std::initializer_list<Byte> tail = {0, 0, 0, 1}) {
    TBytes b(head);
    b.insert(b.end(), tail);
    return b;
}

TEST(NetValueDescriptor, ByDataType) {
    struct Case {
        Word type;
        Integer valueSize;
        TBytes bytes;
    };
    // The first byte is the type on the wire and the second its flags; after two zeros comes the
    // maximum length. Integers, doubles and numbers all go as type 2 with 22 bytes, whatever the
    // size of the caller's variable. Types held through a pointer announce the length of the
    // server's value, not the 8 bytes of the pointer: 187 goes as 180 with 11.
    const Case cases[] = {
        {3, 4, Tail({2, 1, 0, 0, 1, 22, 0, 0})},
        {4, 8, Tail({2, 1, 0, 0, 1, 22, 0, 0})},
        {2, 22, Tail({2, 1, 0, 0, 1, 22, 0, 0})},
        {0, 7, Tail({0, 128, 0, 0, 1, 7, 0, 0})},
        {23, 300, Tail({23, 3, 0, 0, 2, 1, 0x2C, 0, 0})},
        {96, 20, Tail({96, 33, 0, 0, 1, 20, 0, 0})},
        {102, 8, Tail({102, 1, 0, 0, 1, 1, 0, 0})},
        {116, 8, Tail({102, 1, 0, 0, 1, 1, 0, 0})},
        {113, 8, Tail({113, 1, 0, 0, 1, 4, 0, 0})},
        {187, 8, Tail({180, 1, 0, 0, 1, 11, 0, 0})},
        {188, 8, Tail({181, 1, 0, 0, 1, 13, 0, 0})},
        {189, 8, Tail({182, 1, 0, 0, 1, 5, 0, 0})},
        {190, 8, Tail({183, 1, 0, 0, 1, 11, 0, 0})},
        {232, 8, Tail({231, 1, 0, 0, 1, 11, 0, 0})},
        {12, 7, Tail({12, 1, 0, 0, 1, 7, 0, 0})},
    };
    for (const Case& c : cases) {
        TNetBindHandle h;
        h.DataType = c.type;
        h.ValueSize = c.valueSize;
        EXPECT_EQ(Descriptor(h), c.bytes) << c.type;
    }
}

TEST(NetValueDescriptor, ArraysFormsAndOldServers) {
    TNetBindHandle a;
    a.DataType = 3;
    a.ValueSize = 4;
    // An array sets 0x40 in the flags, giving 0x41, and puts the number of elements, 1, 5, where a
    // single value has a 0.
    a.MaxArrayLength = 5;
    EXPECT_EQ(Descriptor(a), Tail({2, 0x41, 0, 0, 1, 22, 1, 5, 0}));

    TNetBindHandle n;
    n.DataType = 1;
    n.ValueSize = 40;
    // Form 2 selects the server's national set, so its id 2000 appears as 2, 0x07, 0xD0 before the
    // form.
    n.CharsetForm = 2;
    EXPECT_EQ(Descriptor(n), Tail({1, 1, 0, 0, 1, 40, 0, 0}, {0, 0, 2, 0x07, 0xD0, 2}));

    TNetBindHandle lob;
    lob.DataType = 112;
    lob.ValueSize = 8;
    // A LOB carries the form but keeps character set id 0, unlike the text above.
    lob.CharsetForm = 2;
    EXPECT_EQ(Descriptor(lob), Tail({112, 1, 0, 0, 1, 4, 0, 0}, {0, 0, 0, 2}));

    TNetBindHandle old;
    old.DataType = 3;
    old.ValueSize = 4;
    // For this server version the descriptor ends after its first eight bytes, without the
    // character set fields.
    EXPECT_EQ(Descriptor(old, [](TNetValueContext& c) { c.ServerVersionNumber = 7230; }),
              (TBytes{2, 1, 0, 0, 1, 22, 0, 0}));
}

// Wherever a descriptor falls in the packets of a message, and in either integer form, it is
// the bytes it has when written alone.
TEST(NetValueDescriptor, SameBytesAtPacketEndsAndInBothIntegerForms) {
    // The sizes are chosen to need several bytes: 300 and 2000 take two and 70000 (0x011170) takes
    // three, so a packet can also end inside an integer.
    TNetBindHandle h;
    h.DataType = 23;
    h.ValueSize = 300;
    h.MaxArrayLength = 70000;
    h.CharsetForm = 2;
    for (bool variable : {true, false}) {
        auto forms = [variable](TTNSConnection& c) {
            // Wire has already switched the variable form on, so the fixed form has to be set back
            // on each new connection.
            if (!variable) c.ResetRepresentationFlags();
        };
        Wire w;
        forms(*w.C);
        WriteValueDescriptor(w.Ctx, h);
        const TBytes alone = w.Flushed();
        // Makes sure the descriptor is long enough for the leads below to split it in many places.
        ASSERT_GT(alone.size(), 15u);
        const Integer room = w.C->SendPacketSize() - 10;
        // The lead grows from 32 bytes short of the room to 2 bytes past it. The descriptor moves
        // from lying before the packet's end, through each split, to lying wholly after it.
        for (Integer lead = room - 32; lead <= room + 2; ++lead) {
            Wire m;
            forms(*m.C);
            // Counting bytes as filler, so that bytes lost or moved at the packet's end do not go
            // unnoticed.
            for (Integer k = 0; k < lead; ++k) m.C->WriteUB1(Byte(k));
            WriteValueDescriptor(m.Ctx, h);
            const TBytes all = m.Flushed();
            ASSERT_EQ(TBytes(all.begin() + lead, all.end()), alone) << lead << (variable ? "" : " fixed");
        }
    }
}

// A handle described again after any of the things its descriptor is worked out from changed
// gets the descriptor a handle described for the first time gets, not the one it had.
TEST(NetValueDescriptor, AHandleDescribedAgainAfterAChangeGetsItsNewDescriptor) {
    // Bits, so that one change can name both kinds of handle.
    enum : int { Bind = 1, Define = 2, Both = 3 };
    struct Change {
        const char* what;
        // Either function may be empty: some changes touch the handle, others the server or
        // connection, and some both.
        std::function<void(TNetValueHandle&)> handle;
        std::function<void(TNetValueContext&)> context;
        int shows;  // the kinds of handle whose descriptor the change alters
    };
    // A text bind takes its maximum from the data size and a define from the value size. So a
    // value size of 51 shows in the define alone (300 becomes 50), and a data size of 40 in the
    // bind alone (299 becomes 39).
    const Change changes[] = {
        {"value size", [](TNetValueHandle& h) { h.ValueSize = 51; }, {}, Define},
        {"bind data size", [](TNetValueHandle& h) { h.DataSize = 40; }, {}, Bind},
        {"data type", [](TNetValueHandle& h) { h.DataType = 23; }, {}, Both},
        {"national form", [](TNetValueHandle& h) { h.CharsetForm = 2; }, {}, Both},
        {"UTF-16 buffer", [](TNetValueHandle& h) { h.CharsetId = 1000; }, [](TNetValueContext& c) { c.ClientCharsetId = 871; },
         Both},
        {"array", [](TNetValueHandle& h) { h.MaxArrayLength = 20; }, {}, Both},
        {"server's national set", [](TNetValueHandle& h) { h.CharsetForm = 2; },
         [](TNetValueContext& c) { c.ServerNCharsetId = 871; }, Both},
        {"UTF-8 server", {}, [](TNetValueContext& c) { c.ServerCharsetId = 871; c.MaxStringSize = 150; }, Bind},
        {"older server", {}, [](TNetValueContext& c) { c.ServerVersionNumber = 7300; }, Both},
        {"fixed integers", {}, [](TNetValueContext& c) { c.Connection->ResetRepresentationFlags(); }, Both},
    };
    // Text with its zero: the define starts with a maximum of 300 and the bind with 299.
    const auto configure = [](TNetValueHandle& h) {
        h.DataType = 5;
        h.ValueSize = 301;
        h.DataSize = 300;
    };
    for (bool define : {false, true}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.what) + (define ? ", define" : ", bind"));
            TNetBindHandle b, freshBind;
            TNetDefineHandle d, freshDefine;
            // Bind and define share the steps below through their base class; the pair not chosen
            // stays unused.
            TNetValueHandle& h = define ? static_cast<TNetValueHandle&>(d) : b;
            TNetValueHandle& fresh = define ? static_cast<TNetValueHandle&>(freshDefine) : freshBind;
            configure(h);
            configure(fresh);
            // This first description matters beyond its bytes: whatever the handle keeps from it
            // must not survive the change.
            const TBytes before = Descriptor(h);
            if (change.handle) {
                change.handle(h);
                // The fresh handle gets the same change but has not been described yet, so its
                // bytes are the right answer.
                change.handle(fresh);
            }
            const TBytes again = Descriptor(h, change.context);
            EXPECT_EQ(again, Descriptor(fresh, change.context));
            // Without this check a change that alters nothing would pass unnoticed, since both
            // handles would agree anyway.
            if (change.shows & (define ? Define : Bind)) EXPECT_NE(again, before);
        }
    }
}

TEST(NetValueDescriptor, CharacterMaximumLengths) {
    struct Case {
        Word type;
        bool define;
        Word dataSize;
        Integer valueSize;
        Word charsetId;
        Byte form;
        Integer client, server;
        Cardinal maxLength;
    };
    // For UTF-16 the maximum is counted in characters first: 202 bytes are 101 units, less the
    // zero 100, times 3 bytes of UTF-8 is 300. 3000 bytes give 1499 x 3 = 4497, cut to 4000, while
    // 9999 characters stay at 29997. Towards a UTF-8 server from another client set the limit is
    // 4000 / 3 = 1333, and one less for type 97.
    const Case cases[] = {
        {5, false, 11, 100, 0, 0, WE8MSWIN1252, WE8MSWIN1252, 10},      // bind: data size less its zero
        {5, true, 11, 101, 0, 0, WE8MSWIN1252, WE8MSWIN1252, 100},      // define: value size less its zero
        {5, false, 1, 1, 0, 0, WE8MSWIN1252, WE8MSWIN1252, 1},          // nothing to take off
        {97, false, 202, 202, 1000, 0, 871, 871, 300},                  // 100 characters x 3
        {5, false, 3000, 3000, 1000, 0, 871, 871, 4000},                // 1499 x 3 capped at 4000
        {5, false, 20000, 20000, 1000, 0, 871, 871, 29997},             // over 4000 characters: not capped
        {5, false, 11, 11, 0, 2, WE8MSWIN1252, WE8MSWIN1252, 30},       // national UTF-8: 10 x 3
        {97, false, 2001, 2001, 0, 0, WE8MSWIN1252, 871, 1332},         // UTF-8 server, other client
        {5, false, 2001, 2001, 0, 0, WE8MSWIN1252, 871, 1333},
        {5, false, 2001, 2001, 0, 0, 871, 871, 2000},                   // same set: no limit
    };
    for (const Case& c : cases) {
        TNetBindHandle b;
        TNetDefineHandle d;
        TNetValueHandle& h = c.define ? static_cast<TNetValueHandle&>(d) : b;
        h.DataType = c.type;
        h.DataSize = c.dataSize;
        h.ValueSize = c.valueSize;
        h.CharsetId = c.charsetId;
        h.CharsetForm = c.form;
        // No connection is set: the type, flags and maximum are worked out without writing
        // anything.
        TNetValueContext ctx;
        ctx.ClientCharsetId = c.client;
        ctx.ServerCharsetId = c.server;
        ctx.ServerNCharsetId = 871;
        Byte wire = 0, flags = 0;
        Cardinal max = 0;
        ValueDescriptorOf(ctx, h, wire, flags, max);
        // The types that end in a zero go out as their plain relatives: 5 as 1, and 97 as 96.
        EXPECT_EQ(wire, c.type == 5 ? 1 : 96);
        EXPECT_EQ(max, c.maxLength) << c.dataSize << " " << c.charsetId;
    }
}

template <typename T>
void SetBytes(TBytes& buf, const T& v) {
    buf.resize(sizeof v);
    std::memcpy(buf.data(), &v, sizeof v);
}

// Writes one row on a new connection and returns the whole message, whose first byte is 7. An
// empty io sends each bind; otherwise it holds one byte per bind, and those with 0x20 are sent.
TBytes RowData(std::vector<TNetValueHandle*> binds, const std::function<void(TNetValueContext&)>& setup = {},
               std::vector<Byte> io = {}) {
    Wire w;
    if (setup)
        setup(w.Ctx);
    WriteRowData(w.Ctx, binds, io);
    return w.Flushed();
}

TEST(NetRowData, ScalarBinds) {
    // In the number format the first byte holds the power of 100 and each digit pair is stored
    // plus 1: 300 is 0xC2, 0x04 and 1.5 is 0xC1, 0x02, 0x33. A negative number has its first byte
    // inverted, its digits taken from 101, and 0x66 at the end: -5 is 0x3E, 0x60, 0x66.
    Integer i300 = 300;
    Double d15 = 1.5;
    ShortInt s8 = -1;  // signed, as a 1-byte define reads it back
    SmallInt s16 = -5;
    // Bound with 6 bytes as both type 5 and type 1; either way the text stops at the zero inside
    // it and "zz" is not sent.
    char text[] = "abc\0zz";
    // A VARNUM brings its own length in its first byte, here 2, so 0xFF is not part of the number.
    Byte varnum[] = {2, 0xC1, 0x02, 0xFF};
    Byte raw[] = {9, 8, 7, 6};
    // The length given by the caller wins over the value size of 4, so three of the raw bytes go
    // out.
    Word rawLen = 3;

    // The handle just points at the caller's variable, so the variables above must live until the
    // row is written.
    auto bind = [](Word type, void* value, Integer size) {
        auto h = std::make_unique<TNetBindHandle>();
        h->DataType = type;
        h->ValuePointer = static_cast<Byte*>(value);
        h->ValueSize = size;
        return h;
    };
    auto b1 = bind(3, &i300, 4), b2 = bind(4, &d15, 8), b3 = bind(3, &s8, 1), b4 = bind(3, &s16, 2);
    auto b5 = bind(5, text, 6), b6 = bind(1, text, 6), b7 = bind(6, varnum, 4), b8 = bind(23, raw, 4);
    b8->LengthPointer = &rawLen;
    // After the 7 each value is a length byte and its bytes, with nothing between one bind and the
    // next.
    EXPECT_EQ(RowData({b1.get(), b2.get(), b3.get(), b4.get(), b5.get(), b6.get(), b7.get(), b8.get()}),
              (TBytes{7, 2, 0xC2, 0x04, 3, 0xC1, 0x02, 0x33, 3, 0x3E, 0x64, 0x66, 3, 0x3E, 0x60, 0x66, 3, 'a', 'b', 'c',
                      3, 'a', 'b', 'c', 2, 0xC1, 0x02, 3, 9, 8, 7}));
}

TEST(NetRowData, NullsSizesAndVector) {
    Integer v = 1;
    SmallInt nullInd = -1;
    TNetBindHandle a, b;
    a.DataType = 3;
    a.ValuePointer = reinterpret_cast<Byte*>(&v);
    a.ValueSize = 4;
    // With an indicator of -1 the value is a lone length byte of 0, although the variable holds a
    // 1.
    a.IndicatorPointer = &nullInd;
    b.DataType = 3;
    b.ValuePointer = reinterpret_cast<Byte*>(&v);
    b.ValueSize = 4;
    EXPECT_EQ(RowData({&a, &b}), (TBytes{7, 0, 2, 0xC1, 0x02}));
    // Only binds the server asks for (0x20) are sent.
    EXPECT_EQ(RowData({&a, &b}, {}, {0x10, 0x20}), (TBytes{7, 2, 0xC1, 0x02}));
    b.ValueSize = 3;  // no integer of three bytes
    EXPECT_THROW(RowData({&b}), Exception);
    Byte badVarnum[] = {9, 1, 2};  // length byte beyond the buffer
    TNetBindHandle c;
    c.DataType = 6;
    c.ValuePointer = badVarnum;
    c.ValueSize = 3;
    // The length byte claims 9 bytes where the buffer has 3 in all; the write must throw rather
    // than read on past the buffer.
    EXPECT_THROW(RowData({&c}), Exception);
}

TEST(NetRowData, Characters) {
    // Four units, 8 bytes: the x after the zero is inside the value size and must still be left
    // out.
    Char wide[] = u"h\u00e9\0x";
    TNetBindHandle w;
    w.DataType = 1;
    w.ValuePointer = reinterpret_cast<Byte*>(wide);
    w.ValueSize = 8;
    w.CharsetId = 1000;
    // UTF-16 caller text in the system code page, up to its zero character.
    EXPECT_EQ(RowData({&w}), (TBytes{7, 2, 'h', 0xE9}));
    // To a UTF-8 client set, as UTF-8.
    EXPECT_EQ(RowData({&w}, [](TNetValueContext& c) { c.ClientCharsetId = 871; }), (TBytes{7, 3, 'h', 0xC3, 0xA9}));
    // The byte 0xE9 is an accented e in the system code page. For a UTF-8 client set it has to
    // become 0xC3, 0xA9.
    char ansi[] = "\xe9t\0";
    TNetBindHandle a;
    a.DataType = 5;
    a.ValuePointer = reinterpret_cast<Byte*>(ansi);
    a.ValueSize = 4;
    EXPECT_EQ(RowData({&a}, [](TNetValueContext& c) { c.ClientCharsetId = 871; }), (TBytes{7, 3, 0xC3, 0xA9, 't'}));
    // National form: the server's national set (UTF-16, high byte first).
    a.CharsetForm = 2;
    EXPECT_EQ(RowData({&a}), (TBytes{7, 4, 0x00, 0xE9, 0x00, 't'}));
    // 8-bit text without a zero stops at the value size.
    char full[] = {'x', 'y', 'z'};
    TNetBindHandle f;
    f.DataType = 5;
    f.ValuePointer = reinterpret_cast<Byte*>(full);
    // One less than the array, so a read past the value size would send the z.
    f.ValueSize = 2;
    EXPECT_EQ(RowData({&f}), (TBytes{7, 2, 'x', 'y'}));
}

TEST(NetRowData, ArraysCursorsDescriptorsAndIteration) {
    // The number 100 is 0xC2, 0x02. The third element is NULL through its own indicator, so it
    // goes as a single 0 and still counts as an element.
    Integer values[3] = {1, 100, 0};
    SmallInt inds[3] = {0, 0, -1};
    TNetBindHandle arr;
    arr.DataType = 3;
    arr.ValuePointer = reinterpret_cast<Byte*>(values);
    arr.ValueSize = 4;
    arr.IndicatorPointer = inds;
    arr.MaxArrayLength = 3;

    Integer cursorTarget = 0;
    // The bind's buffer holds a pointer to the statement, as a client's variable does, so the
    // writer has to follow it once before asking for the cursor number.
    void* stmt = &cursorTarget;
    TNetBindHandle cur;
    cur.DataType = 116;
    cur.ValuePointer = reinterpret_cast<Byte*>(&stmt);
    cur.ValueSize = sizeof stmt;

    TNetDateTimeDescriptor tsd(OCI_DTYPE_TIMESTAMP);
    TNetDateTime& ts = tsd.Value;
    // 2024-05-17 10:30:00, with no fraction, so 7 bytes.
    ts.SetValue(TBytes{120, 124, 5, 17, 11, 31, 1});
    void* tsp = tsd.AsHandle();
    TNetBindHandle dt;
    dt.DataType = 187;
    dt.ValuePointer = reinterpret_cast<Byte*>(&tsp);
    dt.ValueSize = sizeof tsp;

    Wire wire;
    // Gives 300 for the statement alone; had the writer passed the address of the variable
    // instead, the row would carry -1.
    wire.Ctx.CursorOf = [&](void* s) { return s == stmt ? 300 : -1; };
    TNetValueHandle* binds[] = {&arr, &cur, &dt};
    WriteRowData(wire.Ctx, binds);
    // Writing a row moves the iteration on by itself, ready for the next row of an array execute.
    EXPECT_EQ(wire.Ctx.BindIteration, 1u);
    // The array is its count, 1, 3, followed by the elements. The cursor is a value of 3 bytes
    // that holds 300 in variable form: 3, then 2, 0x01, 0x2C.
    EXPECT_EQ(wire.Flushed(), (TBytes{7, 1, 3, 2, 0xC1, 0x02, 2, 0xC2, 0x02, 0, 3, 2, 0x01, 0x2C, 7, 120, 124, 5,
                                      17, 11, 31, 1}));
}

// Lives outside the callback so the test can check it; it must be set to 0 before each write that
// uses ThreePieces.
Integer PieceCalls = 0;
Integer ThreePieces(void*, void*, Cardinal, Cardinal, void** buffer, Cardinal* length, Byte* piece, void** indicator) {
    // Static, because the writer reads the piece after the callback has returned.
    static char chunk[30];
    static SmallInt skip = -1;
    ++PieceCalls;
    // The writer tells the callback which piece it wants: the first, then next ones, until the
    // callback answers with the last.
    EXPECT_EQ(*piece, PieceCalls == 1 ? OCI_FIRST_PIECE : OCI_NEXT_PIECE);
    // The calls produce 'b', 'c' and 'd', so the output shows which pieces were sent.
    std::memset(chunk, 'a' + PieceCalls, sizeof chunk);
    *buffer = chunk;
    *length = 30;
    *indicator = PieceCalls == 2 ? &skip : nullptr;  // the second piece is marked null
    if (PieceCalls == 3)
        *piece = OCI_LAST_PIECE;
    return 0;
}

TEST(NetRowData, LongPieces) {
    Integer v = 1;
    TNetBindHandle first, longBind, last;
    first.DataType = 3;
    first.ValuePointer = reinterpret_cast<Byte*>(&v);
    first.ValueSize = 4;
    last.DataType = 3;
    last.ValuePointer = reinterpret_cast<Byte*>(&v);
    last.ValueSize = 4;
    longBind.DataType = 8;
    longBind.ValueSize = 100000;  // above the maximum string size: sent after the others
    // No ValuePointer is set: all bytes come from the callback.
    longBind.InCallback = ThreePieces;
    PieceCalls = 0;
    // Both numbers precede the long value, although it was bound between them. 254 announces
    // chunks; the first and third pieces are gathered into one chunk of 60 bytes, the null piece
    // is left out, and a 0 ends the value.
    TBytes want = {7, 2, 0xC1, 0x02, 2, 0xC1, 0x02, 254, 60};
    want.insert(want.end(), 30, 'b');
    want.insert(want.end(), 30, 'd');
    want.push_back(0);
    EXPECT_EQ(RowData({&first, &longBind, &last}), want);
    EXPECT_EQ(PieceCalls, 3);

    // Without a callback, a LONG bound to a buffer sends the buffer; an empty one a zero byte.
    char text[70];
    std::memset(text, 'q', sizeof text);
    TNetBindHandle plain;
    plain.DataType = 8;
    plain.ValuePointer = reinterpret_cast<Byte*>(text);
    plain.ValueSize = 70;
    // 70 bytes go out as a chunk of 64, a chunk of 6 and the closing 0.
    TBytes want2 = {7, 254, 64};
    want2.insert(want2.end(), 64, 'q');
    want2.push_back(6);
    want2.insert(want2.end(), 6, 'q');
    want2.push_back(0);
    EXPECT_EQ(RowData({&plain}), want2);
    TNetBindHandle none;
    none.DataType = 24;
    EXPECT_EQ(RowData({&none}), (TBytes{7, 0}));
}

// --- Reading rows ----------------------------------------------------------------------------

struct Row : Wire {
    // The bytes become one data packet and start directly with the first value; the message's
    // leading 7 is not part of them.
    explicit Row(const TBytes& bytes) { T->Feed(TnsData(bytes)); }
    // What is left in the current packet. Zero after a read shows that the values and their return
    // codes were used up exactly.
    Integer Unread() const { return C->PacketLength() - C->ReadPosition(); }
};

// A define of one value of the type into buf, with its indicator and length.
void DefineInto(TNetDefineHandle& d, Word type, char* buf, Integer size, SmallInt& ind, Word& len) {
    // The handle keeps the addresses, so the buffer, indicator and length must outlive the reads.
    d.DataType = type;
    d.ValuePointer = reinterpret_cast<Byte*>(buf);
    d.ValueSize = size;
    d.IndicatorPointer = &ind;
    d.LengthPointer = &len;
}

TEST(NetReadRow, TextDefines) {
    char buf[10];
    std::memset(buf, '#', sizeof buf);
    SmallInt ind = 7;
    Word len = 99;
    TNetDefineHandle d;
    DefineInto(d, 5, buf, 6, ind, len);
    TNetValueHandle* hs[] = {&d};
    {
        // Each value is a length byte, its bytes and a return code, here 0. The second word has 8
        // letters for a buffer of 6.
        Row r({5, 'h', 'e', 'l', 'l', 'o', 0, 8, 'l', 'o', 'n', 'g', 'e', 'r', 'o', 'n', 0});
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(std::string(buf, 6), std::string("hello\0", 6));
        EXPECT_EQ(ind, 0);
        EXPECT_EQ(len, 5);
        EXPECT_EQ(r.Ctx.RowIndex, 1u);
        // The next row into the same single-row buffer.
        r.Ctx.RowIndex = 0;
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(std::string(buf, 6), std::string("longe\0", 6));  // cut to leave room for the zero
        // The length reports what was stored after the cut, 5, not the 8 bytes sent.
        EXPECT_EQ(len, 5);
        // The letters that did not fit were still read off the connection; otherwise the next
        // value would start in the middle of this one.
        EXPECT_EQ(r.Unread(), 0);
    }
    {
        std::memset(buf, '#', sizeof buf);
        Row r({0, 0});  // NULL
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(ind, -1);
        EXPECT_EQ(len, 0);
        // A NULL shows in the indicator and length alone; the buffer keeps its old content.
        EXPECT_EQ(std::string(buf, 10), std::string(10, '#'));
    }
    {
        // A buffer too small for even the zero gets nothing written.
        std::memset(buf, '#', sizeof buf);
        d.ValueSize = 0;
        Row r({2, 'a', 'b', 0});
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(buf[0], '#');
        EXPECT_EQ(len, 0);
        d.ValueSize = 6;
    }
}

// The rows of one reply are read through one buffer: each value holds its own bytes only,
// whatever a longer value before it left there, in the plain and the chunked form alike.
TEST(NetReadRow, EachValueOfAReplyHoldsItsOwnBytes) {
    struct Case {
        const char* what;
        TBytes wire;  // the value and its return code
        std::string text;
        SmallInt indicator;
    };
    // 254 starts the chunked form: a chunk of 2, a chunk of 1, a 0 that ends the chunks, and then
    // the return code.
    const TBytes chunked = {254, 2, 'x', 'y', 1, 'z', 0, 0};
    // The order matters: the long value comes first, so that leftovers from it would show in the
    // shorter ones that follow.
    const Case cases[] = {
        {"a long value", {12, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 0}, "abcdefghijkl", 0},
        {"a shorter one", {2, 'm', 'n', 0}, "mn", 0},
        {"a chunked one", chunked, "xyz", 0},
        {"a NULL", {0, 0}, "", -1},
        {"one byte", {1, 'q', 0}, "q", 0},
    };
    char buf[20];
    SmallInt ind = 7;
    Word len = 99;
    TNetDefineHandle d;
    // Type 1 writes no terminating zero, so the byte after the text tells whether anything more
    // was copied.
    DefineInto(d, 1, buf, sizeof buf, ind, len);
    TNetValueHandle* hs[] = {&d};
    TBytes reply;
    for (const Case& c : cases) reply.insert(reply.end(), c.wire.begin(), c.wire.end());
    // All five values lie in one packet and are read through the same connection one after
    // another.
    Row r(reply);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(buf, '#', sizeof buf);
        r.Ctx.RowIndex = 0;
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(ind, c.indicator);
        EXPECT_EQ(len, Word(c.text.size()));
        EXPECT_EQ(std::string(buf, c.text.size()), c.text);
        // This byte was reset to '#' before the read, so any other content is a leftover or a zero
        // that does not belong here.
        EXPECT_EQ(buf[c.text.size()], '#');
    }
    EXPECT_EQ(r.Unread(), 0);
}

// A value and its return code are read alike whether one packet holds them both or a packet
// ends anywhere inside them.
TEST(NetReadRow, TextReadsTheSameWherePacketsEnd) {
    struct Case {
        const char* what;
        TBytes wire;       // the value and its return code
        const char* want;  // the buffer afterwards, which starts as all '#'
        SmallInt indicator;
        Word length;
    };
    // The return code is an integer in variable form: 0, or a count and bytes, so 2, 0x05, 0x7E is
    // 1406. It lands in the indicator. In the last case the code is 0, so the indicator stays 0
    // although the text is cut to 7 characters and a zero.
    const Case cases[] = {
        {"text", {5, 'h', 'e', 'l', 'l', 'o', 0}, "hello\0##", 0, 5},
        {"a NULL", {0, 0}, "########", -1, 0},
        {"a NULL as 255", {255, 0}, "########", -1, 0},
        {"empty, not NULL", {0, 2, 0x0C, 0x21}, "\0#######", 3105, 0},
        {"a one-byte code", {3, 'a', 'b', 'c', 1, 25}, "abc\0####", 25, 3},
        {"a two-byte code", {2, 'm', 'n', 2, 0x05, 0x7E}, "mn\0#####", 1406, 2},
        {"chunked", {254, 2, 'x', 'y', 1, 'z', 0, 0}, "xyz\0####", 0, 3},
        {"cut to the buffer", {9, '1', '2', '3', '4', '5', '6', '7', '8', '9', 0}, "1234567\0", 0, 7},
    };
    for (const Case& c : cases) {
        // A value that starts the reply (and its first packet), the value of the case, then a
        // byte that must be the next one read.
        TBytes reply = {1, 'z', 0};
        // The case starts behind a 3-byte value, so that the reader is already inside a packet
        // when it reaches it.
        const std::size_t lead = reply.size();
        reply.insert(reply.end(), c.wire.begin(), c.wire.end());
        // Read last: one byte too many or too few taken for the value or its code would yield
        // something else here.
        reply.push_back(0x55);
        // The first round, with split equal to lead, sends all in one packet. The following rounds
        // end the first packet after each later byte, up to the one before the 0x55.
        for (std::size_t split = lead; split < reply.size(); ++split) {
            SCOPED_TRACE(std::string(c.what) + ", packet ends after byte " + std::to_string(split));
            char buf[8];
            SmallInt ind = 7;
            Word len = 99;
            TNetDefineHandle d;
            DefineInto(d, 5, buf, sizeof buf, ind, len);
            TNetValueHandle* hs[] = {&d};
            Wire w;
            if (split == lead) {
                w.T->Feed(TnsData(reply));
            } else {
                w.T->Feed(TnsData(TBytes(reply.begin(), reply.begin() + std::ptrdiff_t(split))));
                w.T->Feed(TnsData(TBytes(reply.begin() + std::ptrdiff_t(split), reply.end())));
            }
            // Takes the leading value. Buffer, indicator, length and row index are then set back
            // so that they show the second read alone.
            ReadRowData(w.Ctx, hs);
            ASSERT_EQ(std::string(buf, 2), std::string("z\0", 2));
            std::memset(buf, '#', sizeof buf);
            ind = 7;
            len = 99;
            w.Ctx.RowIndex = 0;
            ReadRowData(w.Ctx, hs);
            // Compared by size, since the expected text has zeros inside it.
            EXPECT_EQ(std::string(buf, sizeof buf), std::string(c.want, sizeof buf));
            EXPECT_EQ(ind, c.indicator);
            EXPECT_EQ(len, c.length);
            EXPECT_EQ(w.C->ReadUB1(), 0x55);
        }
    }
}

TEST(NetReadRow, WideAndNationalText) {
    // 8 units, 16 bytes; the define's size is given in bytes.
    Char buf[8] = {};
    Word len = 0;
    TNetDefineHandle d;
    d.DataType = 5;
    d.ValuePointer = reinterpret_cast<Byte*>(buf);
    d.ValueSize = sizeof buf;
    d.CharsetId = 1000;
    d.LengthPointer = &len;
    TNetValueHandle* hs[] = {&d};
    {
        Row r({3, 'h', 0xC3, 0xA9, 0, 0});  // UTF-8 from a UTF-8 client set
        r.Ctx.ClientCharsetId = 871;
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(String(buf), u"h\u00e9");
        // Bytes of UTF-16: two characters, though 3 bytes of UTF-8 came in.
        EXPECT_EQ(len, 4);
    }
    {
        Row r({4, 0x00, 'N', 0x20, 0xAC, 0, 0});  // national set: UTF-16 high byte first
        // Form 2 makes the reader take the bytes as the server's national set: 0x20, 0xAC is the
        // euro sign.
        d.CharsetForm = 2;
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(String(buf), u"N\u20ac");
    }
    {
        // 8-bit define of national text: into the system code page.
        char abuf[4] = {};
        TNetDefineHandle a;
        a.DataType = 96;
        a.ValuePointer = reinterpret_cast<Byte*>(abuf);
        a.ValueSize = 4;
        a.CharsetForm = 2;
        TNetValueHandle* one[] = {&a};
        Row r({4, 0x00, 'N', 0x00, 0xE9, 0, 0});
        ReadRowData(r.Ctx, one);
        EXPECT_EQ(std::string(abuf, 2), "N\xe9");
    }
}

TEST(NetReadRow, Numbers) {
    struct Case {
        Word type;
        Integer size;
        TBytes number;
        Int64 value;  // -9999 when ENetError 1455 is expected
    };
    // 0xC2, 0x02, 0x1C is 1 x 100 + 27 = 127, the largest a signed byte holds, and 0xC2, 0x03 is
    // 200. 0xC3, 0x05 is 40000, beyond 32767, and 0xC6, 0x02 is 10 to the 10th, which needs 8
    // bytes. The last number is just 1: there the size of 3 is refused, with the same error.
    const Case cases[] = {
        {3, 1, {0xC2, 0x02, 0x1C}, 127},  {3, 1, {0xC2, 0x03}, -9999},
        {3, 1, {0x3E, 0x60, 0x66}, -5},   {3, 2, {0xC3, 0x04}, 30000},
        {3, 2, {0xC3, 0x05}, -9999},      {3, 4, {0xC3, 0x04}, 30000},
        {3, 8, {0xC6, 0x02}, 10000000000}, {3, 4, {0xC6, 0x02}, -9999},
        {3, 3, {0xC1, 0x02}, -9999},
    };
    for (const Case& c : cases) {
        Byte buf[8] = {};
        TNetDefineHandle d;
        d.DataType = c.type;
        d.ValuePointer = buf;
        d.ValueSize = c.size;
        TNetValueHandle* hs[] = {&d};
        TBytes in = {Byte(c.number.size())};
        in.insert(in.end(), c.number.begin(), c.number.end());
        in.insert(in.end(), {0});
        Row r(in);
        if (c.value == -9999) {
            try {
                ReadRowData(r.Ctx, hs);
                // Reached if the read did not throw; without it a value that wrongly fits would
                // pass in silence.
                ADD_FAILURE() << c.size;
            } catch (const ENetError& e) {
                EXPECT_EQ(e.Code(), 1455);
            }
            continue;
        }
        ReadRowData(r.Ctx, hs);
        Int64 got = 0;
        // Each width goes through a signed variable of its own size, so that a negative value
        // keeps its sign when widened. The copies avoid reading a byte array as a wider type.
        switch (c.size) {
            case 1: got = static_cast<ShortInt>(buf[0]); break;
            case 2: { SmallInt s; std::memcpy(&s, buf, 2); got = s; break; }
            case 4: { Integer s; std::memcpy(&s, buf, 4); got = s; break; }
            default: std::memcpy(&got, buf, 8);
        }
        EXPECT_EQ(got, c.value) << c.size;
    }
    Double dv = 0;
    TNetDefineHandle d;
    d.DataType = 4;
    d.ValuePointer = reinterpret_cast<Byte*>(&dv);
    d.ValueSize = 8;
    TNetValueHandle* hs[] = {&d};
    Row r({3, 0xC1, 0x02, 0x33, 0});
    ReadRowData(r.Ctx, hs);
    EXPECT_DOUBLE_EQ(dv, 1.5);
}

TEST(NetReadRow, RawVarnumCursorLobAndDescriptor) {
    Byte raw[3] = {};
    Byte varnum[3] = {};
    Word rawLen = 0, varLen = 0;
    TNetDefineHandle r1, v1;
    r1.DataType = 23;
    r1.ValuePointer = raw;
    r1.ValueSize = 3;
    r1.LengthPointer = &rawLen;
    v1.DataType = 6;
    v1.ValuePointer = varnum;
    // The number has 3 bytes and needs a length byte too, so in 3 bytes there is room for the
    // length and two of them.
    v1.ValueSize = 3;
    v1.LengthPointer = &varLen;

    Integer stmtObj = 0;
    // Just an address to recognise: the define holds a pointer to the statement, and the callback
    // must receive that pointer itself.
    void* stmt = &stmtObj;
    SmallInt curInd = 5;
    TNetDefineHandle cur;
    cur.DataType = 116;
    cur.ValuePointer = reinterpret_cast<Byte*>(&stmt);
    cur.ValueSize = sizeof stmt;
    cur.IndicatorPointer = &curInd;

    Integer locObj = 0;
    void* loc = &locObj;
    SmallInt lobInd = 5;
    TNetDefineHandle lob;
    lob.DataType = 113;
    lob.ValuePointer = reinterpret_cast<Byte*>(&loc);
    lob.ValueSize = sizeof loc;
    lob.IndicatorPointer = &lobInd;

    TNetDateTimeDescriptor tsd(OCI_DTYPE_TIMESTAMP);
    TNetDateTime& ts = tsd.Value;
    void* tsp = tsd.AsHandle();
    TNetDefineHandle dt;
    dt.DataType = 187;
    dt.ValuePointer = reinterpret_cast<Byte*>(&tsp);
    dt.ValueSize = sizeof tsp;

    TNetValueHandle* hs[] = {&r1, &v1, &cur, &lob, &dt};
    // One value for each define, in their order. The cursor's 3 bytes hold 300 in variable form,
    // and the locator is handed over whole, including its first two bytes.
    Row r({4, 1, 2, 3, 4, 0,                 // raw cut to 3 bytes
           3, 0xC2, 0x02, 0x1C, 0,           // VARNUM: length byte then as many as fit
           3, 2, 0x01, 0x2C, 0,              // cursor 300
           1, 5, 6, 0, 4, 0, 0, 1, 2, 0,     // LOB: locator of 6 bytes, first two say 4
           7, 120, 124, 5, 17, 11, 31, 1, 0});
    Integer gotCursor = -1;
    TBytes gotLocator;
    Word gotType = 0;
    Byte gotForm = 0;
    // The reader does not store the cursor number itself but passes it on together with the
    // statement it belongs to.
    r.Ctx.SetCursor = [&](void* s, Integer n) {
        EXPECT_EQ(s, stmt);
        gotCursor = n;
    };
    r.Ctx.SetLocator = [&](void* l, const TBytes& b, Word t, Byte f) {
        EXPECT_EQ(l, loc);
        gotLocator = b;
        gotType = t;
        gotForm = f;
    };
    ReadRowData(r.Ctx, hs);
    EXPECT_EQ(TBytes(raw, raw + 3), (TBytes{1, 2, 3}));
    EXPECT_EQ(rawLen, 3);
    // The length byte counts the bytes that were stored, 2, not the 3 that were sent; the define's
    // length of 3 includes that byte.
    EXPECT_EQ(TBytes(varnum, varnum + 3), (TBytes{2, 0xC2, 0x02}));
    EXPECT_EQ(varLen, 3);
    EXPECT_EQ(gotCursor, 300);
    EXPECT_EQ(curInd, 0);
    EXPECT_EQ(gotLocator, (TBytes{0, 4, 0, 0, 1, 2}));
    EXPECT_EQ(gotType, 113);
    // Form 1 is reported although the define sets no form.
    EXPECT_EQ(gotForm, 1);
    EXPECT_EQ(lobInd, 0);
    EXPECT_EQ(ts.Value(), (TBytes{120, 124, 5, 17, 11, 31, 1}));
    EXPECT_EQ(r.Unread(), 0);

    // A LOB whose bytes are all zero from the fourth on, and a null cursor.
    TNetValueHandle* two[] = {&cur, &lob};
    // The cursor is the single byte 0, and the locator is 4 bytes, all zero.
    Row z({1, 0, 0, 1, 4, 4, 0, 0, 0, 0, 0});
    z.Ctx.SetCursor = r.Ctx.SetCursor;
    z.Ctx.SetLocator = r.Ctx.SetLocator;
    ReadRowData(z.Ctx, two);
    // It was 300 from the row before, so SetCursor was called for the null cursor too, with 0.
    EXPECT_EQ(gotCursor, 0);
    EXPECT_EQ(curInd, -1);
    EXPECT_EQ(lobInd, -1);
    // A cursor value of another form.
    TNetValueHandle* one[] = {&cur};
    // Two bytes that are not a count followed by that many bytes; the value is refused instead of
    // yielding some cursor number.
    Row bad({2, 3, 1, 0});
    bad.Ctx.SetCursor = r.Ctx.SetCursor;
    EXPECT_THROW(ReadRowData(bad.Ctx, one), Exception);
    // A timestamp of a length no timestamp has.
    TNetValueHandle* dts[] = {&dt};
    // The fetch must fail rather than leave a descriptor with three bytes of a date in it.
    Row badTs({3, 1, 2, 3, 0});
    EXPECT_THROW(ReadRowData(badTs.Ctx, dts), EConvertError);
}

// A value of no bytes whose return code (3105) says it is not NULL reaches the caller's buffer
// as an empty value: the reader has no bytes, and no buffer, to copy from (memcpy with a null
// source is undefined even for zero bytes; the sanitizers stop here if it is done).
TEST(NetReadRow, EmptyValueThatIsNotNull) {
    struct Case {
        Word type;
        TBytes want;  // the define's buffer afterwards, which starts as all '#'
        Word length;
    };
    const Case cases[] = {
        {23, {'#', '#', '#', '#'}, 0},  // RAW: nothing written
        {6, {0, '#', '#', '#'}, 1},     // VARNUM: only its length byte, zero
        {1, {'#', '#', '#', '#'}, 0},   // VARCHAR2: nothing written
        {5, {0, '#', '#', '#'}, 0},     // STRING: only its terminating zero
    };
    for (const Case& c : cases) {
        Byte buf[4];
        std::memset(buf, '#', sizeof buf);
        SmallInt ind = 7;
        Word len = 99;
        TNetDefineHandle d;
        d.DataType = c.type;
        d.ValuePointer = buf;
        d.ValueSize = sizeof buf;
        d.IndicatorPointer = &ind;
        d.LengthPointer = &len;
        TNetValueHandle* hs[] = {&d};
        // 0x0C21 is 3105. With a return code of 0 the same empty value would be a NULL.
        Row r({0, 2, 0x0C, 0x21, 0x55});  // no bytes, return code 3105, then the next item
        ReadRowData(r.Ctx, hs);
        EXPECT_EQ(TBytes(buf, buf + 4), c.want) << c.type;
        EXPECT_EQ(len, c.length) << c.type;
        // The caller sees the return code itself, not -1, and can so tell an empty value from a
        // NULL.
        EXPECT_EQ(ind, 3105) << c.type;
        EXPECT_EQ(r.C->ReadUB1(), 0x55) << c.type;  // the stream stays in step
    }
}

// The same handle serves three replies; the flag byte per bind decides whether the reply holds a
// value for it.
TEST(NetReadRow, ArrayOutBinds) {
    Integer values[2] = {};
    SmallInt inds[2] = {5, 5};
    Cardinal count = 99;
    TNetBindHandle b;
    b.DataType = 3;
    b.ValuePointer = reinterpret_cast<Byte*>(values);
    b.ValueSize = 4;
    b.IndicatorPointer = inds;
    b.MaxArrayLength = 2;
    b.CurrentCountPointer = &count;
    TNetValueHandle* hs[] = {&b};
    {
        // The count, 1, 2, comes first. The elements follow, each with its own return code: 0xC1,
        // 0x08 is 7, and the second is NULL.
        Row r({1, 2, 2, 0xC1, 0x08, 0, 0, 0});
        // When reading, 0x10 marks a bind the server returns; when writing, 0x20 marks one it asks
        // for.
        ReadRowData(r.Ctx, hs, std::vector<Byte>{0x10});
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(values[0], 7);
        EXPECT_EQ(inds[0], 0);
        EXPECT_EQ(inds[1], -1);
    }
    {
        // More elements than the arrays hold.
        Row r({1, 3, 2, 0xC1, 0x08, 0, 0, 0, 0, 0});
        // The caller's arrays have room for MaxArrayLength elements, so a count of 3 has to be
        // refused before a third one is stored.
        EXPECT_THROW(ReadRowData(r.Ctx, hs), ENetUnknownError);
    }
    {
        // Not returned by the server: nothing read.
        Row r({0x55});
        ReadRowData(r.Ctx, hs, std::vector<Byte>{0x20});
        EXPECT_EQ(r.C->ReadUB1(), 0x55);
    }
}

// Each call of TakeFour gets a buffer and length of its own, so the test can look at the pieces
// after the read.
char Chunks[8][4];
Cardinal ChunkLens[8];
Integer DeliverCalls = 0;
Integer TakeFour(void*, void*, Cardinal index, void** buffer, Cardinal** length, Byte* piece, void** indicator,
                 Word** rcode) {
    static SmallInt ind;
    static Word rc;
    EXPECT_LT(DeliverCalls, 8);
    // The row number reaches the callback as its index; the test sets RowIndex to 2 for this.
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(*piece, DeliverCalls == 0 ? OCI_FIRST_PIECE : OCI_NEXT_PIECE);
    // Goes in as the room offered, 4, and is replaced by the reader with the number of bytes it
    // stored.
    ChunkLens[DeliverCalls] = 4;
    *buffer = Chunks[DeliverCalls];
    *length = &ChunkLens[DeliverCalls];
    *indicator = &ind;
    *rcode = &rc;
    ++DeliverCalls;
    return 0;
}

TEST(NetReadRow, LongThroughCallback) {
    TNetDefineHandle d;
    d.DataType = 8;
    d.OutCallback = TakeFour;
    TNetValueHandle* hs[] = {&d};
    // Chunks of 3 and 7 bytes go into pieces of 4, so pieces are filled across the chunks'
    // borders. The two zeros are the end of the value and its return code; 9 is the next item.
    Row r({254, 3, 'a', 'b', 'c', 7, 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0, 0, 9});
    r.Ctx.RowIndex = 2;
    DeliverCalls = 0;
    ReadRowData(r.Ctx, hs);
    // Ten bytes in pieces of 4, 4 and 2.
    ASSERT_EQ(DeliverCalls, 3);
    std::string got;
    for (Integer i = 0; i < DeliverCalls; ++i)
        got.append(Chunks[i], ChunkLens[i]);
    EXPECT_EQ(got, "abcdefghij");
    EXPECT_EQ(ChunkLens[2], 2u);
    EXPECT_EQ(r.C->ReadUB1(), 9);
}

// Takes every piece into one scratch buffer.
Integer TakeAll(void*, void*, Cardinal, void** buffer, Cardinal** length, Byte*, void** indicator, Word** rcode) {
    // Each piece overwrites the one before, so a value of any length needs no more memory here.
    static char scratch[4096];
    static Cardinal size;
    static SmallInt ind;
    static Word rc;
    // Set again on each call, because the reader stores the length of the last piece in it.
    size = sizeof scratch;
    *buffer = scratch;
    *length = &size;
    *indicator = &ind;
    *rcode = &rc;
    return 0;
}

// A value announced as chunks that go on beyond anything the define could hold ends in a
// protocol error once past its bound, not in a buffer that grows with whatever the server sends.
TEST(NetReadRow, ValueBeyondWhatTheDefineHoldsIsRefused) {
    struct Case {
        const char* name;
        Word dataType;
        Integer valueSize;
        bool pieces;
        std::size_t chunks;  // 64-byte chunks sent
        bool refused;
    };
    // For the text the bound is 4000 x 4 = 16000 bytes, exactly 250 chunks of 64; one chunk more
    // is refused. The raw has a larger buffer, and 100000 x 4 bytes are exactly 6250 chunks, so
    // 6251 are too many. The LONG into a buffer sends 1 MiB for 20 bytes, and the one in pieces
    // goes just past NetMaxPiecewiseValue.
    const Case cases[] = {
        {"a text the longest column holds", 5, 6, false, 4000 * 4 / 64, false},
        {"a text past the longest column", 5, 6, false, 4000 * 4 / 64 + 1, true},
        {"a raw past a large buffer", 23, 100000, false, 100000 * 4 / 64 + 1, true},
        {"a LONG into a buffer, endless", 8, 20, false, 1 << 14, true},
        {"a LONG in pieces, endless", 8, 0, true, (std::size_t(NetMaxPiecewiseValue) / 64) + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buffer(std::size_t(std::max(c.valueSize, 1)));
        TNetDefineHandle d;
        d.DataType = c.dataType;
        d.ValuePointer = reinterpret_cast<Byte*>(buffer.data());
        d.ValueSize = c.valueSize;
        // Without a buffer there is no size to derive a bound from, so a fixed limit applies.
        if (c.pieces) {
            d.ValuePointer = nullptr;
            d.OutCallback = TakeAll;
        }
        TNetValueHandle* hs[] = {&d};
        // The 254 that announces chunks travels in a packet of its own; the chunks follow in later
        // packets.
        Row r({254});
        // Chunks in packets of up to 30 chunks, then the end of the value and its return code.
        TBytes payload;
        for (std::size_t k = 0; k < c.chunks; ++k) {
            payload.push_back(64);
            payload.insert(payload.end(), 64, 'x');
            // A chunk is 65 bytes with its length byte, so a packet is sent at 1950 bytes.
            if (payload.size() >= 30 * 65) {
                r.T->Feed(TnsData(payload));
                payload.clear();
            }
        }
        // Each value is properly ended, so a refusal is due to its size and not to missing data.
        payload.insert(payload.end(), {0, 0});
        r.T->Feed(TnsData(payload));
        if (c.refused) {
            try {
                ReadRowData(r.Ctx, hs);
                ADD_FAILURE() << "the value was taken";
            } catch (const ENetError& e) {
                EXPECT_EQ(e.Code(), 3106);
            }
        } else {
            EXPECT_NO_THROW(ReadRowData(r.Ctx, hs));
            // All 16000 bytes were read, and the define kept 5 of them and its zero.
            EXPECT_EQ(std::string(buffer.data(), 6), std::string("xxxxx\0", 6));
        }
    }
}

TEST(NetValueHandle, Attributes) {
    TNetDefineHandle d;
    d.DataType = 2;
    d.DataSize = 22;
    d.Precision = 10;
    d.Scale = 2;
    d.Nullable = 1;
    d.FractionalPrecision = 6;
    d.Name = "IMPORTE";
    Cardinal v = 0;
    // Attributes 1 and 286 both give the data size; the rest are type, precision, scale,
    // nullability, fractional precision and character set form.
    const std::pair<Integer, Cardinal> attrs[] = {{1, 22}, {286, 22}, {2, 2}, {5, 10}, {6, 2}, {7, 1}, {16, 6}, {32, 0}};
    for (auto [a, want] : attrs) {
        EXPECT_EQ(d.GetAttr(v, nullptr, nullptr, a), 0);
        EXPECT_EQ(v, want) << a;
    }
    // An attribute the handle does not know is answered with -2, not with an exception.
    EXPECT_EQ(d.GetAttr(v, nullptr, nullptr, 99), -2);
    EXPECT_EQ(d.SetAttr(1000, 2, nullptr, 31), 0);
    EXPECT_EQ(d.SetAttr(2, 1, nullptr, 32), 0);
    EXPECT_EQ(d.CharsetId, 1000);
    EXPECT_EQ(d.CharsetForm, 2);
    // The data type can be read as attribute 2 but not set through it.
    EXPECT_EQ(d.SetAttr(1, 1, nullptr, 2), -2);

    const void* p = nullptr;
    Cardinal size = 0;
    // Attribute 4 is the name. It is handed out as a pointer and a size in bytes, so the text is
    // built with that size and not up to a zero.
    EXPECT_EQ(d.GetAttrBuffer(&p, &size, nullptr, 4), 0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(std::string(static_cast<const char*>(p), size), "IMPORTE");
    d.UTF16 = true;
    d.Name = "A\xc3\xb1o";  // kept UTF-8, handed out as UTF-16
    // Asked again after the change, as the earlier pointer belongs to the old name. The 4 bytes of
    // UTF-8 are 3 characters, so 6 bytes of UTF-16.
    EXPECT_EQ(d.GetAttrBuffer(&p, &size, nullptr, 4), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(String(static_cast<const Char*>(p), 3), u"A\u00f1o");
}

}  // namespace
