// Direct mode's installation, its handles and attribute protocol, and the entries that copy
// text out, called through the function table.
#include "DirectSupport.h"

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetHandles.h"
#include "dataaccess/oranet/NetValues.h"

#include <cstring>
#include <memory>

namespace {

// Runs f and returns the message of the exception it raised. The marker at the end matches no
// expected message, so a call that returns normally fails the comparison.
String Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"(nothing raised)";
}

// Stands in for a client library's entry. Its signature is that of OCIPing, because it is called
// through that slot, and 42 cannot be mistaken for the OCI success code 0.
sword FakeEntry(pOCISvcCtx, pOCIError, ub4) { return 42; }

// The first half relies on the fixture having installed direct mode already; nothing in the body
// does it. The second half checks that uninstalling resets the version, style and mode flags and
// clears both global handles.
TEST_F(DirectTest, InstallAndUninstallSetTheProcessState) {
    EXPECT_EQ(OCIVersion, 9200);
    EXPECT_EQ(OCICallStyle, OCI80);
    EXPECT_EQ(PossibleOCICallStyles, TOCICallStyleSet{OCI80});
    EXPECT_EQ(OCIModeFlags, OCIModeDirect);
    EXPECT_TRUE(IsDirectMode());
    EXPECT_TRUE(OCIEnvironmentReady);
    EXPECT_NE(NetHandleAs<TNetEnvHandle>(GlobalOCIEnv), nullptr);
    EXPECT_NE(NetHandleAs<TNetErrorHandle>(GlobalOCIError), nullptr);
    UninstallDirectOCI();
    EXPECT_EQ(OCIVersion, 0);
    EXPECT_EQ(OCICallStyle, None);
    EXPECT_EQ(OCIModeFlags, 0);
    EXPECT_EQ(GlobalOCIEnv, nullptr);
    EXPECT_EQ(GlobalOCIError, nullptr);
    EXPECT_FALSE(OCIEnvironmentReady);
}

TEST_F(DirectTest, TheModeSwitchReachesTheInstaller) {
    // Starts from the uninstalled state, so that direct mode being on afterwards can only come
    // from ApplyDirectMode. The style is passed as None and must be filled in by the call.
    UninstallDirectOCI();
    TOCICallStyle style = None;
    ApplyDirectMode(true, u"", style);
    EXPECT_EQ(style, OCI80);
    EXPECT_TRUE(IsDirectMode());
    ApplyDirectMode(false, OracleHomeName, style);
    EXPECT_FALSE(IsDirectMode());
}

TEST_F(DirectTest, HandleTypesAndInvalidHandles) {
    void* h = nullptr;
    // Bind and define handles only come from the bind and define entries.
    EXPECT_EQ(OCIHandleAlloc(GlobalOCIEnv, &h, 5, 0, nullptr), -2);
    // -2 is OCI_INVALID_HANDLE. A refused allocation must also leave the caller's pointer alone,
    // so h is still null after both attempts.
    EXPECT_EQ(OCIHandleAlloc(GlobalOCIEnv, &h, 6, 0, nullptr), -2);
    EXPECT_EQ(h, nullptr);
    // Something that is no handle of the emulation is refused, not read as one.
    auto notAHandle = std::make_unique<Byte[]>(64);
    // Real memory with a non-zero pattern, so the refusal has to come from looking at the contents
    // and not from a null pointer.
    std::memset(notAHandle.get(), 0x5A, 64);
    ub1 flag = 0;
    EXPECT_EQ(OCIAttrGet1(notAHandle.get(), 1, &flag, nullptr, 209, GlobalOCIError), -2);
    EXPECT_EQ(OCIHandleFree(notAHandle.get(), 2), -2);
    // The handle is genuine but passed with type 3, which is not its own: the type argument is
    // checked against the handle as well.
    EXPECT_EQ(OCIErrorGet(GlobalOCIError, 1, nullptr, nullptr, nullptr, 0, 3), -2);
    // An attribute no class answers.
    Cardinal value = 0;
    EXPECT_EQ(OCIAttrGet1(GlobalOCIEnv, 1, &value, nullptr, 4242, GlobalOCIError), -2);
}

TEST_F(DirectTest, AttributeOfThirtyTwoBitsComesThroughTheFallback) {
    // The handle objects can live on the stack here; AsHandle gives the pointer the entries
    // expect, and nothing has to be freed through OCI.
    TNetBindHandle bind;
    bind.DataType = 96;
    bind.DataSize = 300;
    // Preset to all ones, so 96 comes out only if the full 32 bits are written; a one-byte write
    // would leave the upper bytes set.
    Cardinal value = 0xFFFFFFFF;
    ub4 size = 0;
    // The bind keeps its type only as a 32-bit value: the buffer entry falls back to it.
    EXPECT_EQ(OCIAttrGet1(bind.AsHandle(), 5, &value, &size, 2, GlobalOCIError), 0);
    EXPECT_EQ(value, 96u);
    // The other form of the getter fills an Integer directly. 300 does not fit in one byte, so a
    // value cut short would show.
    Integer direct = 0;
    EXPECT_EQ(OCIAttrGet2(bind.AsHandle(), 5, &direct, &size, 1, GlobalOCIError), 0);
    EXPECT_EQ(direct, 300);
    Integer form = 2;
    EXPECT_EQ(OCIAttrSet1(bind.AsHandle(), 5, &form, 0, 32, GlobalOCIError), 0);
    EXPECT_EQ(bind.CharsetForm, 2);
    // The environment's UTF-16 flag travels as one byte through the buffer.
    ub1 flag = 7;
    EXPECT_EQ(OCIAttrGet1(GlobalOCIEnv, 1, &flag, nullptr, 209, GlobalOCIError), 0);
    EXPECT_EQ(flag, 0);
}

// These two are never called. They supply addresses with the exact callback signatures, so that
// the pointers kept in the handles can be compared with them.
Integer InPiece(void*, void*, Cardinal, Cardinal, void**, Cardinal*, Byte*, void**) { return 0; }
Integer OutPiece(void*, void*, Cardinal, void**, Cardinal**, Byte*, void**, Word**) { return 0; }

TEST_F(DirectTest, ArraysOfStructuresAndDynamicValuesAreKeptInTheHandles) {
    TNetBindHandle bind;
    TNetDefineHandle define;
    int context = 0;
    // The skips are all different, so storing one in another's field would be noticed.
    EXPECT_EQ(OCIBindArrayOfStruct(bind.AsHandle(), GlobalOCIError, 24, 8, 4, 2), 0);
    EXPECT_EQ(bind.ValueSkip, 24u);
    EXPECT_EQ(bind.IndicatorSkip, 8u);
    EXPECT_EQ(bind.LengthSkip, 4u);
    EXPECT_EQ(OCIDefineArrayOfStruct(define.AsHandle(), GlobalOCIError, 16, 6, 2, 2), 0);
    EXPECT_EQ(define.ValueSkip, 16u);
    EXPECT_EQ(define.LengthSkip, 2u);
    // The entry takes the callbacks as plain pointers, while the handle keeps them typed; the
    // comparison below shows that they survive both casts.
    EXPECT_EQ(OCIBindDynamic(bind.AsHandle(), GlobalOCIError, &context, reinterpret_cast<void*>(&InPiece), &context,
                             reinterpret_cast<void*>(&OutPiece)),
              0);
    EXPECT_EQ(bind.InCallback, &InPiece);
    EXPECT_EQ(bind.OutContext, &context);
    EXPECT_EQ(OCIDefineDynamic(define.AsHandle(), GlobalOCIError, &context, reinterpret_cast<void*>(&OutPiece)), 0);
    EXPECT_EQ(define.OutCallback, &OutPiece);
    // A define is no bind, and the other way round.
    EXPECT_EQ(OCIBindArrayOfStruct(define.AsHandle(), GlobalOCIError, 1, 1, 1, 1), -2);
    EXPECT_EQ(OCIDefineDynamic(bind.AsHandle(), GlobalOCIError, nullptr, nullptr), -2);
}

TEST_F(DirectTest, ServiceContextHandsOutItsEnvironmentAtPointerSize) {
    void* svc = nullptr;
    // ASSERT, since the calls below would otherwise work on a null service context.
    ASSERT_EQ(OCIHandleAlloc(GlobalOCIEnv, &svc, 3, 0, nullptr), 0);
    void* env = nullptr;
    ub4 size = 0;
    // The attribute is itself a handle, so what is written is a pointer, and the reported size
    // must be that of a pointer, not of a 32-bit value.
    EXPECT_EQ(OCIAttrGet1(svc, 3, &env, &size, 5, GlobalOCIError), 0);
    EXPECT_EQ(env, GlobalOCIEnv);
    EXPECT_EQ(size, sizeof(void*));
    EXPECT_EQ(OCIHandleFree(svc, 3), 0);
}

TEST_F(DirectTest, DescriptorFreeOfAParameterLeavesIt) {
    void* ts = nullptr;
    // A timestamp descriptor, type 68, is then freed under the parameter type 53. The call reports
    // success but must release nothing, which the construct and read-back that follow depend on.
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &ts, 68, 0, nullptr), 0);
    EXPECT_EQ(OCIDescriptorFree(ts, 53), 0);
    // Still alive: the statement that owns a parameter frees it.
    EXPECT_EQ(OCIDateTimeConstruct(GlobalOCIEnv, GlobalOCIError, ts, 2024, 5, 17, 10, 30, 0, 0, nullptr, 0), 0);
    sb2 year = 0;
    ub1 month = 0, day = 0;
    EXPECT_EQ(OCIDateTimeGetDate(GlobalOCIEnv, GlobalOCIError, ts, &year, &month, &day), 0);
    EXPECT_EQ(year, 2024);
    // Freed under its own type, this time for real. The last call shows that an unknown descriptor
    // type is refused with the same -2 as a wrong handle.
    EXPECT_EQ(OCIDescriptorFree(ts, 68), 0);
    void* other = nullptr;
    EXPECT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &other, 99, 0, nullptr), -2);
}

TEST_F(DirectTest, UnsupportedAndUnfilledEntries) {
    // Two kinds of entry raise different messages: these exist in direct mode but are not
    // supported, while a slot that direct mode leaves empty reports that it is not linked.
    EXPECT_EQ(Raised([] { OCILobCopy(nullptr, nullptr, nullptr, nullptr, 0, 0, 0); }), u"Function is not supported");
    EXPECT_EQ(Raised([] { OCIPasswordChange(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0); }),
              u"Function is not supported");
    // A slot a client library filled before is no longer reachable once direct mode is in.
    UninstallDirectOCI();
    // Slots are found by name in the entry table. The string_view compares the characters, where
    // comparing the two pointers would not be reliable.
    for (const TOCIEntry& e : OCIEntries())
        if (std::string_view(e.Name) == "OCIPing")
            e.Bind(reinterpret_cast<void*>(&FakeEntry));
    // Proves that the fake really is in the slot; without this the error after the install could
    // come from a slot that had been empty all along.
    ASSERT_EQ(OCIPing(nullptr, nullptr, 0), 42);
    InstallDirectOCI();
    EXPECT_EQ(Raised([] { OCIPing(nullptr, nullptr, 0); }), u"OCI function is not linked");
}

// --- Text out ---------------------------------------------------------------------------

TEST(CopyTextOut, EightBitBuffers) {
    const String text = u"abcdefghijklmnopqrst";  // 20 characters
    struct Case {
        Cardinal size;
        Cardinal length;
    };
    // The size counts the closing zero and the returned length does not: 10 bytes hold 9
    // characters, 21 hold all 20, 20 lose the last one, and 1 holds only the zero.
    const Case cases[] = {{10, 9}, {21, 20}, {20, 19}, {40, 20}, {1, 0}};
    for (const Case& c : cases) {
        auto buffer = std::make_unique<char[]>(c.size);
        EXPECT_EQ(CopyTextOut(text, buffer.get(), c.size, false), c.length) << c.size;
        EXPECT_EQ(std::string(buffer.get()), StringToAnsi(text.substr(0, c.length))) << c.size;
    }
    // With no buffer and size 0 there is not even room for the zero, so the call must return 0
    // without writing.
    EXPECT_EQ(CopyTextOut(text, nullptr, 0, false), 0u);
}

TEST(CopyTextOut, UTF16Buffers) {
    // Sizes and lengths are bytes, so the whole text is 18 and needs 20 with its two-byte zero. A
    // size of 9 leaves 7 after the zero, rounded down to 6, which is three characters.
    const String text = u"a\u00F1o\u20AC12345";  // 9 characters, two beyond ASCII
    struct Case {
        Cardinal size;
        Cardinal length;
    };
    // Odd sizes lose their last byte: never half a character, and the zero always fits.
    const Case cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 2}, {9, 6}, {10, 8}, {20, 18}, {21, 18}, {64, 18}};
    for (const Case& c : cases) {
        auto buffer = std::make_unique<Byte[]>(c.size);
        // The fill makes untouched bytes visible, and shows that the zeros checked below were
        // written and not there before.
        std::memset(buffer.get(), 0xEE, c.size);
        EXPECT_EQ(CopyTextOut(text, buffer.get(), c.size, true), c.length) << c.size;
        // One byte cannot hold a UTF-16 zero, so the buffer must stay exactly as it was.
        if (c.size < 2) {
            EXPECT_EQ(buffer[0], 0xEE);
            continue;
        }
        EXPECT_EQ(String(reinterpret_cast<const Char*>(buffer.get()), c.length / 2), text.substr(0, c.length / 2));
        EXPECT_EQ(buffer[c.length], 0);
        EXPECT_EQ(buffer[c.length + 1], 0);
    }
}

TEST_F(DirectTest, ErrorGetBuffers) {
    auto* error = NetHandleAs<TNetErrorHandle>(GlobalOCIError);
    ASSERT_NE(error, nullptr);
    sb4 code = 0;
    Byte unused[4] = {};
    // While the handle holds no error the result is 100, OCI_NO_DATA, and the code is 0.
    EXPECT_EQ(OCIErrorGet(GlobalOCIError, 1, nullptr, &code, unused, 4, 2), 100);
    EXPECT_EQ(code, 0);
    error->Code = -1;
    error->Text = u"NET: 20 characters!";
    ASSERT_EQ(error->Text.size(), 19u);
    error->Text += u"x";
    {
        // Ten bytes take nine characters and the zero. A message cut short still counts as
        // success, unlike a number that does not fit its buffer.
        auto buffer = std::make_unique<char[]>(10);
        EXPECT_EQ(OCIErrorGet(GlobalOCIError, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer.get()), 10, 2), 0);
        EXPECT_EQ(code, -1);
        EXPECT_EQ(std::string(buffer.get()), "NET: 20 c");
    }
}

TEST_F(DirectTest, ErrorGetInAUTF16EnvironmentCountsTheConvertedText) {
    // The flag is set between uninstalling and installing because the new environment takes its
    // character form from it when it is created.
    UninstallDirectOCI();
    OCIUnicode = true;
    InstallDirectOCI();
    auto* error = NetHandleAs<TNetErrorHandle>(GlobalOCIError);
    ASSERT_NE(error, nullptr);
    error->Code = 1017;
    error->Text = u"ORA-01017: a\u00F1o \u20AC";  // 17 characters, 3 bytes in UTF-8 for the last
    const Cardinal sizes[] = {1, 2, 7, 10, 35, 36, 37, 200};
    for (Cardinal size : sizes) {
        auto buffer = std::make_unique<Byte[]>(size);
        std::memset(buffer.get(), 0xEE, size);
        sb4 code = 0;
        // Reading does not use the error up: each pass through the loop gets the same code and
        // text again.
        EXPECT_EQ(OCIErrorGet(GlobalOCIError, 1, nullptr, &code, buffer.get(), size, 2), 0);
        EXPECT_EQ(code, 1017);
        if (size < 2) {
            EXPECT_EQ(buffer[0], 0xEE);
            continue;
        }
        // Two bytes are kept for the zero and the rest is rounded down to whole characters: size 7
        // gives (7 - 2) & ~1 = 4 bytes, two characters. In a large buffer the text's own length is
        // the limit.
        const Cardinal bytes = std::min<Cardinal>((size - 2) & ~1u, Cardinal(error->Text.size() * 2));
        EXPECT_EQ(String(reinterpret_cast<const Char*>(buffer.get()), bytes / 2), error->Text.substr(0, bytes / 2))
            << size;
        EXPECT_EQ(buffer[bytes], 0);
        EXPECT_EQ(buffer[bytes + 1], 0);
    }
}

// --- NUMBER entries -----------------------------------------------------------------------

TEST_F(DirectTest, NumberFromTextFollowsTheMaskAndTheNumericCharacters) {
    struct Case {
        const char* text;
        const char* mask;
        const char* nls;
        double value;
    };
    // The first of the NLS characters is the decimal sign and the second the group separator. With
    // ',.' the D in the mask matches a comma and the G a dot, so "1.234,56" is 1234.56. Empty mask
    // and NLS text read a plain number.
    const Case cases[] = {
        {"1.234,56", "9G999D99", "NLS_NUMERIC_CHARACTERS=',.'", 1234.56},
        {"1,234.5", "9G999D9", "NLS_NUMERIC_CHARACTERS='.,'", 1234.5},
        {"-12,5", "S99D9", "NLS_NUMERIC_CHARACTERS=',.'", -12.5},
        {"42", "", "", 42},
    };
    for (const Case& c : cases) {
        OCINumber n{};
        auto text = [](const char* s) { return reinterpret_cast<const OraText*>(s); };
        ASSERT_EQ(OCINumberFromText(GlobalOCIError, text(c.text), ub4(std::strlen(c.text)), text(c.mask),
                                    ub4(std::strlen(c.mask)), text(c.nls), ub4(std::strlen(c.nls)), &n),
                  0)
            << c.text;
        double value = 0;
        // Reading the number back as a double checks the stored value without depending on its
        // bytes.
        EXPECT_EQ(OCINumberToReal(GlobalOCIError, &n, sizeof value, &value), 0);
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    // Separators the mask does not mark stay what they are: no number.
    OCINumber n{};
    const char* bad = "1.234,56";
    const char* mask = "9999D99";
    const char* nls = "NLS_NUMERIC_CHARACTERS=',.'";
    // The lengths 8 and 7 are those of the two strings. The mask has no G, so the dot in the text
    // has nothing to match, and the entry raises instead of returning an error status.
    EXPECT_THROW(OCINumberFromText(GlobalOCIError, reinterpret_cast<const OraText*>(bad), 8,
                                   reinterpret_cast<const OraText*>(mask), 7, reinterpret_cast<const OraText*>(nls),
                                   ub4(std::strlen(nls)), &n),
                 Exception);
}

TEST_F(DirectTest, NumberEntriesRoundTrip) {
    OCINumber a{}, b{};
    // Thirteen digits need more than 32 bits, so a conversion that dropped the upper half would
    // not round-trip.
    const Int64 big = 1234567890123LL;
    EXPECT_EQ(OCINumberFromInt(GlobalOCIError, &big, 8, 2, &a), 0);
    EXPECT_EQ(OCINumberAssign(GlobalOCIError, &a, &b), 0);
    // Preset to 9, so a result of 0 must have been written by the comparison.
    sword order = 9;
    EXPECT_EQ(OCINumberCmp(GlobalOCIError, &a, &b, &order), 0);
    EXPECT_EQ(order, 0);
    Int64 back = 0;
    EXPECT_EQ(OCINumberToInt(GlobalOCIError, &b, 8, 2, &back), 0);
    EXPECT_EQ(back, big);
    // Text out: a buffer with room for the text and its zero takes it whole; one a byte short
    // is refused, never given a shortened number.
    ub4 size = 14;
    auto buffer = std::make_unique<char[]>(size);
    // size goes in as the room in the buffer and comes out as the length without the zero: 14 in,
    // 13 out for thirteen digits.
    EXPECT_EQ(OCINumberToText(GlobalOCIError, &a, nullptr, 0, nullptr, 0, &size,
                              reinterpret_cast<OraText*>(buffer.get())),
              0);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(std::string(buffer.get()), "1234567890123");
    size = 13;
    EXPECT_THROW(OCINumberToText(GlobalOCIError, &a, nullptr, 0, nullptr, 0, &size,
                                 reinterpret_cast<OraText*>(buffer.get())),
                 Exception);
    // A length byte beyond the form is refused, not read past.
    OCINumber broken{};
    // The first byte is the length of the number. 200 is far more than the structure holds, so it
    // has to be checked before the digits are read.
    broken.OCINumberPart[0] = 200;
    EXPECT_THROW(OCINumberToInt(GlobalOCIError, &broken, 8, 2, &back), Exception);
}

}  // namespace
