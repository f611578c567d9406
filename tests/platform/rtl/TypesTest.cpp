/*
 * Checks the small building blocks of the runtime: sets kept as bits, guards that run a closing
 * step, UTF-8 conversion and the assertion errors. The tests share no state, and counters in local
 * variables show how often a guard, a closing step or a message builder ran. Error cases look at
 * the message as well as the exception type, since callers see both.
 */
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <gtest/gtest.h>

namespace {

// Alpha is 63 so that the set tests reach the highest bit of a 64-bit word.
enum class TColorKind : Byte { Red, Green, Blue, Alpha = 63 };

TEST(TSetTest, BitNStandsForOrdinalN) {
    TSet<TColorKind> s{TColorKind::Green, TColorKind::Alpha};
    // The 1 is widened before the shift, because shifting a plain int by 63 places is undefined.
    // Green has ordinal 1 and Alpha 63, so exactly those two bits are set.
    EXPECT_EQ(s.Bits(), (UInt64(1) << 1) | (UInt64(1) << 63));
    EXPECT_TRUE(s.Contains(TColorKind::Green));
    EXPECT_FALSE(s.Contains(TColorKind::Red));
    EXPECT_EQ(TSet<TColorKind>::FromBits(s.Bits()), s);
    EXPECT_TRUE((s - TSet<TColorKind>{TColorKind::Green, TColorKind::Alpha}).Empty());
    // The operator tests for a subset: {Green} lies within s, but s also holds Alpha and so does
    // not lie within {Green}.
    EXPECT_TRUE(TSet<TColorKind>{TColorKind::Green} <= s);
    EXPECT_FALSE(s <= TSet<TColorKind>{TColorKind::Green});
}

TEST(TSetTest, WideSetsSpanSeveralWords) {
    // An enum with a fixed underlying type may hold any Byte value even without enumerators, so
    // TOrd(200) is valid.
    enum class TOrd : Byte {};
    TSet<TOrd, 256> s;
    s.Include(TOrd(200)).Include(TOrd(3));
    EXPECT_TRUE(s.Contains(TOrd(200)));
    EXPECT_FALSE(s.Contains(TOrd(199)));
    // Bits gives the first 64 ordinals alone: ordinal 3 shows as 1 << 3 = 8, and ordinal 200 lies
    // in a later word.
    EXPECT_EQ(s.Bits(), UInt64(8));
}

// The counter ends at 1: the first guard runs while the exception unwinds its scope, and the
// dismissed one adds nothing when its block ends.
TEST(ScopeGuardTest, RunsOnExceptionAndNotWhenDismissed) {
    int closed = 0;
    try {
        auto g = Finally([&] { ++closed; });
        throw EConvertError(u"x");
    } catch (const Exception&) {
    }
    {
        auto g = Finally([&] { ++closed; });
        g.Dismiss();
    }
    EXPECT_EQ(closed, 1);
}

// A closing step that raises reaches the caller after a body that went through, and gives way
// to the body's own error; either way it runs once, and a body's value comes back.
TEST(ThenClosingTest, ClosesOnceAndTellsTheRightError) {
    struct TCase {
        const char* name;
        bool bodyRaises;
        bool closingRaises;
        const char16_t* expectedError;  // nullptr: none
    };
    const TCase cases[] = {
        {"both go through", false, false, nullptr},
        {"the body raises", true, false, u"body"},
        {"the closing raises", false, true, u"closing"},
        {"both raise", true, true, u"body"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int closed = 0;
        String error;
        // Stays 0 when ThenClosing raises, because the assignment is then not reached. That tells
        // a lost result from a returned 347.
        int value = 0;
        try {
            value = ThenClosing(
                [&] {
                    if (c.bodyRaises) throw EConvertError(u"body");
                    return 347;
                },
                [&] {
                    ++closed;
                    if (c.closingRaises) throw EConvertError(u"closing");
                });
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(closed, 1);
        // The null check comes first because a String must not be built from a null pointer.
        EXPECT_EQ(error, c.expectedError ? String(c.expectedError) : String());
        EXPECT_EQ(value, c.expectedError ? 0 : 347);
    }
}

TEST(Utf8Test, RoundTripsAndReplacesMalformedSequences) {
    struct Case { std::string utf8; String text; };
    // In the last case the literal is split before the A. Written as one literal, the A would be
    // read as another hex digit of the \x82 escape.
    const Case cases[] = {
        {"a\xC3\xB1o", u"año"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC3", u"\uFFFD"},                 // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong encoding
        {"\xED\xA0\x80", u"\uFFFD"},          // encoded surrogate
        {"\x80x", u"\uFFFDx"},                // stray continuation byte
        {"\xE2\x82" "A", u"\uFFFDA"},         // continuation missing, next byte kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToString(c.utf8), c.text) << c.utf8;
    }
    EXPECT_EQ(StringToUtf8(u"año \U0001F600"), "a\xC3\xB1o \xF0\x9F\x98\x80");
    // A lone high surrogate has no UTF-8 form, so the three bytes of U+FFFD take its place.
    EXPECT_EQ(StringToUtf8(String(1, Char(0xD800))), "\xEF\xBF\xBD");
}

TEST(ExceptionTest, AssertCarriesFileAndLine) {
    try {
        Assert(false, u"bad state");
        FAIL();
    } catch (const EAssertionFailed& e) {
        // Searching backwards from position 0 can match at the start alone, so a result of 0 means
        // the message begins with this text.
        EXPECT_EQ(e.Message().rfind(u"bad state (", 0), 0u);
        EXPECT_NE(e.Message().find(u", line "), String::npos);
        EXPECT_EQ(e.ClassName(), u"EAssertionFailed");
    }
    EXPECT_THROW(Abort(), EAbort);
}

// A message built from names is made only when the check fails, and then says the same.
TEST(ExceptionTest, AnAssertMessageBuiltFromNamesIsMadeOnlyOnFailure) {
    int made = 0;
    const String name = u"CODIGO";
    // Counts its own calls, so the test can tell that a passing Assert does not build the text and
    // a failing one builds it once.
    auto message = [&] {
        ++made;
        return u"Heap text of field " + name + u" = nil";
    };
    Assert(true, message);
    EXPECT_EQ(made, 0);
    try {
        Assert(false, message);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind(u"Heap text of field CODIGO = nil (", 0), 0u);
        // The message names this test's source file, so the location comes from the caller and not
        // from inside Assert.
        EXPECT_NE(e.Message().find(u"TypesTest.cpp"), String::npos);
    }
    EXPECT_EQ(made, 1);
}

}  // namespace
