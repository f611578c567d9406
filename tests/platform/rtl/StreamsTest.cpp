#include "platform/rtl/Streams.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "qvstreamXXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    String Path(const char* name) const { return Utf8ToString((std::filesystem::path(dir_) / name).string()); }
    std::string Slurp(const char* name) const {
        std::ifstream in(std::filesystem::path(dir_) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

std::string Contents(TCustomMemoryStream& s) {
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

}  // namespace

TEST(MemoryStreamTest, WriteReadSeekRoundTrip) {
    TMemoryStream s;
    s.WriteBuffer("hello world", 11);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.Seek(-5, soFromEnd), 6);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 5);  // only what is left
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(s.Seek(-5, soCurrent), 6);
    s.WriteBuffer("WORLD", 5);
    EXPECT_EQ(Contents(s), "hello WORLD");
    // Typed helpers move the value's bytes.
    s.SetPosition(0);
    Integer v = 0x01020304;
    s.WriteBufferData(v);
    s.SetPosition(0);
    Integer back = 0;
    s.ReadBufferData(back);
    EXPECT_EQ(back, v);
}

TEST(MemoryStreamTest, ShortReadRaisesReadError) {
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    s.SetPosition(1);
    char buf[4];
    try {
        s.ReadBuffer(buf, 3);
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Stream read error");
    }
    // Zero-length transfers never fail, even at the end.
    s.SetPosition(3);
    EXPECT_NO_THROW(s.ReadBuffer(buf, 0));
}

TEST(MemoryStreamTest, WriteBeyondEndZeroFillsGap) {
    TMemoryStream s;
    // Dirty the memory first so a missing fill would show.
    std::string junk(100, 'x');
    s.WriteBuffer(junk.data(), 100);
    s.SetSize(2);
    EXPECT_EQ(s.Seek(10, soBeginning), 10);
    char buf[1];
    EXPECT_EQ(s.Read(buf, 1), 0);  // past the end: nothing to read
    s.WriteBuffer("Z", 1);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(Contents(s), std::string("xx") + std::string(8, '\0') + "Z");
    // Growing through SetSize adds zeros too and keeps the position.
    s.SetPosition(1);
    s.SetSize(20);
    EXPECT_EQ(Contents(s).substr(11), std::string(9, '\0'));
    EXPECT_EQ(s.Position(), 1);
    // Shrinking below the position moves it to the new end.
    s.SetPosition(15);
    s.SetSize(4);
    EXPECT_EQ(s.Position(), 4);
}

TEST(MemoryStreamTest, NegativePositionOrCountMovesNothing) {
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    s.Seek(-10, soBeginning);
    char buf[3];
    EXPECT_EQ(s.Read(buf, 3), 0);
    EXPECT_EQ(s.Write("x", 1), 0);
    s.SetPosition(0);
    EXPECT_EQ(s.Read(buf, -1), 0);
    EXPECT_EQ(s.Write("x", -1), 0);
    EXPECT_EQ(Contents(s), "abc");
    EXPECT_THROW(s.SetSize(-1), EStreamError);
    // Offsets that would overflow the position are refused; the position stays.
    s.SetPosition(2);
    EXPECT_EQ(s.Seek(std::numeric_limits<Int64>::max(), soCurrent), -1);
    EXPECT_EQ(s.Position(), 2);
    // A position far beyond any memory cannot be written to: the growth fails cleanly.
    s.SetPosition(std::numeric_limits<Int64>::max() - 1);
    EXPECT_THROW(s.WriteBuffer("xyz", 3), EStreamError);
    EXPECT_EQ(Contents(s), "abc");
}

TEST(MemoryStreamTest, CapacityGrowsInStepsAndClearFrees) {
    TMemoryStream s;
    s.WriteBuffer("a", 1);
    EXPECT_EQ(s.Capacity(), 0x2000);
    std::string big(0x2001, 'b');
    s.WriteBuffer(big.data(), static_cast<Integer>(big.size()));
    EXPECT_EQ(s.Capacity(), 0x4000);
    s.Clear();
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(s.Memory(), nullptr);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

namespace {

// A descendant with its own allocator that keeps exactly the capacity asked for, as the
// image streams do.
class TExactStream : public TMemoryStream {
public:
    ~TExactStream() override { Clear(); }
    int allocations = 0;

protected:
    Pointer Realloc(NativeInt& newCapacity) override {
        if (newCapacity == Capacity()) return Memory();
        if (newCapacity == 0) {
            std::free(Memory());
            return nullptr;
        }
        ++allocations;
        return std::realloc(Memory(), static_cast<std::size_t>(newCapacity));
    }
};

}  // namespace

TEST(MemoryStreamTest, DescendantReallocDecidesCapacity) {
    TExactStream s;
    s.WriteBuffer("abc", 3);
    EXPECT_EQ(s.Capacity(), 3);
    s.WriteBuffer("de", 2);
    EXPECT_EQ(s.Capacity(), 5);
    EXPECT_EQ(s.allocations, 2);
    s.SetPosition(1);
    s.WriteBuffer("B", 1);  // inside the block: no new allocation
    EXPECT_EQ(s.allocations, 2);
    EXPECT_EQ(Contents(s), "aBcde");
}

TEST(MemoryStreamTest, CopyFromAndLoadSave) {
    TMemoryStream src;
    std::string data(70000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    src.WriteBuffer(data.data(), static_cast<Integer>(data.size()));

    // 0 copies the whole source from its beginning, whatever its position.
    TMemoryStream all;
    EXPECT_EQ(all.CopyFrom(src, 0), 70000);
    EXPECT_EQ(Contents(all), data);

    src.SetPosition(100);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(src, 10), 10);
    EXPECT_EQ(Contents(part), data.substr(100, 10));

    // Asking for more than the source holds raises the read error.
    src.SetPosition(69995);
    TMemoryStream tooMuch;
    EXPECT_THROW(tooMuch.CopyFrom(src, 10), EReadError);

    TMemoryStream loaded;
    src.SetPosition(500);
    loaded.LoadFromStream(src);
    EXPECT_EQ(Contents(loaded), data);
    EXPECT_EQ(loaded.Position(), 0);
}

TEST(BytesStreamTest, WrapsAndGrowsVector) {
    TBytesStream s(TBytes{1, 2, 3});
    EXPECT_EQ(s.Size(), 3);
    Byte b[3];
    s.ReadBuffer(b, 3);
    EXPECT_EQ(b[2], 3);
    s.WriteBuffer("\x04\x05", 2);
    EXPECT_EQ(s.Size(), 5);
    ASSERT_GE(s.Bytes().size(), 5u);
    EXPECT_EQ(TBytes(s.Bytes().begin(), s.Bytes().begin() + 5), (TBytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(s.Memory(), s.Bytes().data());
}

TEST(StringStreamTest, UnicodeAndAnsiForms) {
    TStringStream u(u"año €");
    EXPECT_EQ(u.Size(), 10);
    EXPECT_EQ(u.DataString(), u"año €");
    u.SetPosition(2);
    EXPECT_EQ(u.ReadString(2), u"ño");
    EXPECT_EQ(u.ReadString(100), u" €");  // stops at the end

    TStringStream a(AnsiString("a\xF1o \x80"));
    EXPECT_EQ(a.Encoding(), TStringStream::TEncodingKind::Ansi);
    EXPECT_EQ(a.DataString(), u"año €");
    a.SetPosition(a.Size());
    a.WriteString(u"–ü");
    EXPECT_EQ(a.AnsiDataString(), "a\xF1o \x80\x96\xFC");
}

// The 8-bit form holds text in the process ANSI code page, whichever is configured.
TEST(StringStreamTest, AnsiFormFollowsTheAnsiCodePage) {
    struct Case {
        Cardinal codePage;
        const char* bytes;
        const char16_t* text;
        const char16_t* foreign;    // a character the page cannot hold
    };
    const Case cases[] = {
        {1250, "\xE8\xF8\xB9 \xA3\xF3" "d\x9F", u"čřą Łódź", u"ñ"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет", u"ñ"},
    };
    const Cardinal previous = GetACP();
    TScopeGuard restore([previous] { SetACP(previous); });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
        SetACP(c.codePage);
        TStringStream in{AnsiString(c.bytes)};
        EXPECT_EQ(in.DataString(), c.text);
        EXPECT_EQ(in.ReadString(3), String(c.text).substr(0, 3));

        TStringStream out{AnsiString()};
        out.WriteString(c.text);
        EXPECT_EQ(out.AnsiDataString(), c.bytes);
        out.WriteString(c.foreign);
        EXPECT_EQ(out.AnsiDataString(), AnsiString(c.bytes) + "?");
    }
}

TEST_F(TempDirTest, FileStreamModes) {
    String name = Path("data.bin");
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("0123456789", 10);
        EXPECT_EQ(f.Size(), 10);
        EXPECT_EQ(f.FileName(), name);
    }
    {
        TFileStream f(name, fmOpenRead | fmShareDenyNone);
        char buf[4] = {};
        f.Seek(-3, soEnd);
        f.ReadBuffer(buf, 3);
        EXPECT_STREQ(buf, "789");
        // A read-only stream cannot write.
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
        // Reading past the end raises the read error.
        EXPECT_THROW(f.ReadBuffer(buf, 1), EReadError);
    }
    {
        TFileStream f(name, fmOpenReadWrite);
        f.SetPosition(12);  // beyond the end: the file grows with a hole of zeros
        f.WriteBuffer("AB", 2);
        f.SetSize(13);
        EXPECT_EQ(f.Position(), 13);
    }
    EXPECT_EQ(Slurp("data.bin"), std::string("0123456789\0\0A", 13));
    {
        TFileStream f(name, fmOpenWrite);
        f.WriteBuffer("xy", 2);  // opening for writing does not truncate
        char c;
        f.SetPosition(0);
        EXPECT_EQ(f.Read(&c, 1), 0);  // nor read
    }
    EXPECT_EQ(Slurp("data.bin").substr(0, 3), "xy2");
    // Creating again empties the file.
    { TFileStream f(name, fmCreate | fmShareExclusive); }
    EXPECT_EQ(Slurp("data.bin"), "");
}

TEST_F(TempDirTest, FileStreamFailuresCarryPathAndSystemText) {
    struct Case {
        const char* name;
        Word mode;
        bool create;
    };
    const Case cases[] = {
        {"missing/sub/new.txt", fmCreate, true},
        {"absent.txt", fmOpenRead, false},
        {"absent.txt", fmOpenReadWrite, false},
        {"", fmOpenRead, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        String name = *c.name ? Path(c.name) : String();
        try {
            TFileStream f(name, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const EStreamError& e) {
            EXPECT_EQ(dynamic_cast<const EFCreateError*>(&e) != nullptr, c.create);
            EXPECT_EQ(dynamic_cast<const EFOpenError*>(&e) != nullptr, !c.create);
            String expected = String(c.create ? u"Cannot create file \"" : u"Cannot open file \"") +
                              (*c.name ? name : String()) + u"\". " + SysErrorMessage(ENOENT);
            EXPECT_EQ(e.Message(), expected);
        }
    }
    // A folder is not a file, although the system would open it for reading.
    EXPECT_THROW(TFileStream(Utf8ToString(dir_), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(Path("x"), 3), EFOpenError);  // no such access mode
}

TEST_F(TempDirTest, MemoryStreamFileRoundTrip) {
    TMemoryStream s;
    s.WriteBuffer("persist", 7);
    s.SaveToFile(Path("m.bin"));
    TMemoryStream t;
    t.LoadFromFile(Path("m.bin"));
    EXPECT_EQ(Contents(t), "persist");
    EXPECT_THROW(t.LoadFromFile(Path("none.bin")), EFOpenError);
}

TEST(ResourceStreamTest, LookupIsCaseInsensitiveAndReadOnly) {
    RegisterResource(u"StreamTestImage", RT_RCDATA, TBytes{'P', 'N', 'G'});
    RegisterResource(ResourceIdName(42), u"DXSKINS", TBytes{9});
    TResourceStream r(0, u"STREAMTESTIMAGE", u"#10");
    EXPECT_EQ(r.Size(), 3);
    char buf[3];
    r.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "PNG");
    EXPECT_THROW(r.WriteBuffer("x", 1), EStreamError);

    TResourceStream byId(0, 42, u"dxskins");
    EXPECT_EQ(byId.Size(), 1);

    // Replacing a resource leaves open streams on the old bytes.
    RegisterResource(u"streamtestimage", RT_RCDATA, TBytes{'X'});
    EXPECT_EQ(r.Size(), 3);
    EXPECT_EQ(TResourceStream(0, u"StreamTestImage", RT_RCDATA).Size(), 1);

    try {
        TResourceStream missing(0, u"NoSuchThing", RT_BITMAP);
        FAIL() << "found";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), u"Resource NoSuchThing not found");
    }
    // The same name under another type is another resource.
    EXPECT_THROW(TResourceStream(0, u"StreamTestImage", RT_BITMAP), EResNotFound);
}

namespace {

// Many small writes must not reallocate for every few kilobytes: the capacity grows
// geometrically, so a megabyte of 16-byte writes reallocates a few dozen times at most.
class CountingMemoryStream : public TMemoryStream {
public:
    ~CountingMemoryStream() override { Clear(); }
    int Reallocations = 0;

protected:
    Pointer Realloc(NativeInt& newCapacity) override {
        NativeInt before = Capacity();
        Pointer after = TMemoryStream::Realloc(newCapacity);
        if (newCapacity != before) ++Reallocations;
        return after;
    }
};

TEST(MemoryStreamTest, SmallWritesGrowTheBufferGeometrically) {
    CountingMemoryStream stream;
    const Byte chunk[16] = {1, 2, 3};
    for (int i = 0; i < 65536; ++i) stream.WriteBuffer(chunk, sizeof chunk);
    EXPECT_EQ(stream.Size(), 65536 * 16);
    EXPECT_LT(stream.Reallocations, 60);
    EXPECT_EQ(static_cast<const Byte*>(stream.Memory())[16 * 1000 + 2], 3);
}

}  // namespace
