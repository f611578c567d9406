// Check-state values in their four stored forms: what each form writes, what it reads back,
// and what it makes of stored texts that are damaged or name what the items lack.

#include "controls/editors/cxCheckBox.h"

#include "platform/rtl/Component.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Item list handed to the encoder and decoder in place of a control: both reach the items only
// through GetCaption and GetCount, so a test can shape any list with a plain vector. It has no
// owner and lives on the test's stack.
class TCaptions : public TComponent, public IcxCaptionItemList {
    QV_CLASS(TCaptions, TComponent)
    TCaptions(std::initializer_list<String> ACaptions) : TComponent(nullptr), captions(ACaptions) {}
    // Generates "item0", "item1" and so on. Write it with parentheses, as in seventy(70), because
    // braces would consider the initializer-list constructor first.
    explicit TCaptions(Integer ACount) : TComponent(nullptr) {
        for (Integer i = 0; i < ACount; ++i) captions.push_back(u"item" + Utf8ToString(std::to_string(i)));
    }
    // The bounds-checked at() throws for an index past the end, and a negative index turns into a
    // huge unsigned one and throws too, so a codec asking for an item that is not there fails the
    // test instead of reading stray memory.
    String GetCaption(Integer AIndex) override { return captions.at(static_cast<std::size_t>(AIndex)); }
    Integer GetCount() override { return static_cast<Integer>(captions.size()); }
    std::vector<String> captions;
};

// One-letter states let a pattern be read in item order: {C, G, C} is checked, grayed, checked.
constexpr TcxCheckBoxState U = cbsUnchecked, C = cbsChecked, G = cbsGrayed;

// The name is looked up by the numeric value of the enumerator, so the array has to follow the
// order of the enumeration; a format added there needs its name here at the same position.
const char* FormatName(TcxCheckStatesValueFormat AFormat) {
    static const char* const names[] = {"cvfCaptions", "cvfIndices", "cvfInteger", "cvfStatesString", "cvfCustom"};
    return names[AFormat];
}

// Gives one letter per item in item order, so a mismatch prints as "CGC" against "CUC". Whatever
// is neither checked nor grayed shows as U.
std::string Shown(const TcxCheckStates& AStates) {
    std::string text;
    for (TcxCheckBoxState s : AStates) text += s == C ? 'C' : s == G ? 'G' : 'U';
    return text;
}

// In the captions and indices forms the grayed items come first, then ';', then the checked ones.
// The ';' is written whenever something is checked, even with nothing grayed before it
// (";4:Kiwi"), and left out when nothing is checked ("5:Apple"). Caption entries need no
// separator, since the length before ':' tells where each one ends.
TEST(cxCheckStatesValueFormatsTest, EachFormWritesGrayedThenCheckedItems) {
    TCaptions fruit{u"Apple", u"Fig", u"Kiwi"};
    struct TCase {
        const char* what;
        TcxCheckStates states;
        TcxCheckStatesValueFormat format;
        Variant expected;
    };
    // For {C, G, C} the integer is 1 + 4 = 5: bits 0 and 2 are the checked items, and the grayed
    // one leaves no trace. The states form has one digit per item, 0 unchecked, 1 checked, 2
    // grayed, hence "121"; states missing at the end count as unchecked, so {G} over three items
    // gives "200".
    const TCase cases[] = {
        {"captions", {C, G, C}, cvfCaptions, Variant(u"3:Fig;5:Apple4:Kiwi")},
        {"indices", {C, G, C}, cvfIndices, Variant(u"1;0,2")},
        {"bits", {C, G, C}, cvfInteger, Variant(Int64{5})},
        {"states", {C, G, C}, cvfStatesString, Variant(u"121")},
        {"captions, checked only", {U, U, C}, cvfCaptions, Variant(u";4:Kiwi")},
        {"indices, checked only", {C, U, C}, cvfIndices, Variant(u";0,2")},
        {"captions, grayed only", {G, U, U}, cvfCaptions, Variant(u"5:Apple")},
        {"captions, none", {U, U, U}, cvfCaptions, Variant(u"")},
        {"indices, none", {U, U, U}, cvfIndices, Variant(u"")},
        {"states shorter than the items", {G}, cvfStatesString, Variant(u"200")},
        {"custom is not written here", {C, C, C}, cvfCustom, Null()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Variant value = EncodeCheckStates(c.states, &fruit, c.format);
        // The type is compared first because equal texts could hide a wrong type, for example "5"
        // as text where an Int64 is due. For Null this is the whole check.
        EXPECT_EQ(VarType(value), VarType(c.expected));
        if (!VarIsNull(c.expected)) {
            EXPECT_EQ(value.AsString(), c.expected.AsString());
        }
    }
}

TEST(cxCheckStatesValueFormatsTest, WhatIsWrittenReadsBackInEveryForm) {
    // Captions picked to upset a careless parser: two that differ only in case, an empty one, one
    // holding the captions form's own ';' and ':', and one that looks like a list of indices. They
    // survive because an entry is read by its length, not by searching for a delimiter.
    TCaptions items{u"Apple", u"apple", u"Fig", u"", u"Kiwi;5:x", u"12,3"};
    const TcxCheckStates patterns[] = {
        {C, G, C, U, G, C}, {U, U, U, U, U, U}, {G, G, G, G, G, G}, {C, C, C, C, C, C}, {U, C, U, G, U, U}};
    // cvfInteger is left out of this loop because it cannot give grayed items back; it has its own
    // check below.
    for (TcxCheckStatesValueFormat format : {cvfCaptions, cvfIndices, cvfStatesString}) {
        for (const TcxCheckStates& states : patterns) {
            SCOPED_TRACE(std::string(FormatName(format)) + " " + Shown(states));
            TcxCheckStates read;
            EXPECT_TRUE(DecodeCheckStates(EncodeCheckStates(states, &items, format), &items, format, read));
            EXPECT_EQ(Shown(read), Shown(states));
        }
    }
    // The integer form keeps only the checked items.
    TcxCheckStates read;
    // Items 0, 2 and 5 are checked, so the value is 1 + 4 + 32 = 37; the grayed items 1 and 4 come
    // back unchecked.
    EXPECT_TRUE(DecodeCheckStates(EncodeCheckStates({C, G, C, U, G, C}, &items, cvfInteger), &items, cvfInteger, read));
    EXPECT_EQ(Shown(read), "CUCUUC");
}

// One stored value, the captions it is decoded against and the outcome. The states text has a
// letter for every item even where ok is false, since a failed decode still sizes the result to
// the items.
struct TDecodeCase {
    const char* what;
    std::vector<String> captions;
    TcxCheckStatesValueFormat format;
    Variant value;
    bool ok;
    std::string states;
};

void ExpectDecodes(const TDecodeCase& c) {
    SCOPED_TRACE(c.what);
    // Without a default constructor, empty braces choose the initializer-list constructor with an
    // empty list; the captions of the case are copied in afterwards.
    TCaptions items{};
    items.captions = c.captions;
    TcxCheckStates states{C, C};  // whatever the caller held is replaced
    EXPECT_EQ(DecodeCheckStates(c.value, &items, c.format, states), c.ok);
    EXPECT_EQ(Shown(states), c.states);
}

TEST(cxCheckStatesValueFormatsTest, DecodingMatchesCaptionsIndicesBitsAndCharacters) {
    const std::vector<String> fruit{u"Apple", u"Fig", u"Kiwi"};
    const std::vector<String> twoApples{u"Apple", u"Apple"};
    const std::vector<String> five{u"a", u"b", u"c", u"d", u"e"};
    // An entry is used up by the first item it matches: one "5:Apple" over two Apples gives "GU",
    // two entries give "GG". In "4;1,2" item 4 is grayed and items 1 and 2 are checked, hence
    // "UCCUG". 0b10110 has bits 1, 2 and 4 set, "17" is 16 + 1, and 3.0 is bits 0 and 1. In the
    // states form only as many characters are read as there are items, so the 'x' of "2x" does no
    // harm to a single item.
    const TDecodeCase cases[] = {
        {"captions example", fruit, cvfCaptions, Variant(u"3:Fig;5:Apple4:Kiwi"), true, "CGC"},
        {"a caption no item has", fruit, cvfCaptions, Variant(u"4:Pear"), false, "UUU"},
        {"two entries gray both twins", twoApples, cvfCaptions, Variant(u"5:Apple5:Apple"), true, "GG"},
        {"one entry serves one twin", twoApples, cvfCaptions, Variant(u"5:Apple"), true, "GU"},
        {"case ignored when nothing else matches", fruit, cvfCaptions, Variant(u";5:APPLE"), true, "CUU"},
        {"captions: Null is all unchecked", fruit, cvfCaptions, Null(), true, "UUU"},
        {"indices with a trailing comma", five, cvfIndices, Variant(u"0,1,"), true, "GGUUU"},
        {"indices: a second ';'", five, cvfIndices, Variant(u"0;;1"), false, "UUUUU"},
        {"indices: index past the items", five, cvfIndices, Variant(u"7"), false, "UUUUU"},
        {"indices: grayed and checked", five, cvfIndices, Variant(u"4;1,2"), true, "UCCUG"},
        {"states: short text", {u"a", u"b", u"c", u"d"}, cvfStatesString, Variant(u"12"), true, "CGUU"},
        {"states: a '3'", {u"a", u"b", u"c", u"d"}, cvfStatesString, Variant(u"13"), false, "UUUU"},
        {"states: text past the items is not read", {u"a"}, cvfStatesString, Variant(u"2x"), true, "G"},
        {"bits from an integer", five, cvfInteger, Variant(Integer{0b10110}), true, "UCCUC"},
        {"bits from a text", five, cvfInteger, Variant(u"17"), true, "CUUUC"},
        {"bits from a float", five, cvfInteger, Variant(3.0), true, "CCUUU"},
        {"bits from Null", five, cvfInteger, Null(), true, "UUUUU"},
    };
    for (const TDecodeCase& c : cases) ExpectDecodes(c);
}

// Empty text is a valid value and succeeds, unlike an Empty variant, which the malformed cases
// expect to be refused.
TEST(cxCheckStatesValueFormatsTest, EmptyTextIsAllUncheckedInEveryTextForm) {
    for (TcxCheckStatesValueFormat format : {cvfCaptions, cvfIndices, cvfStatesString})
        ExpectDecodes({FormatName(format), {u"a", u"b"}, format, Variant(u""), true, "UU"});
}

// Captions that differ only in case keep their own states: the exact spelling is matched
// before case is ignored.
TEST(cxCheckStatesValueFormatsTest, CaptionsDifferingInCaseKeepTheirOwnStates) {
    TCaptions items{u"Apple", u"apple", u"APPLE"};
    // In {U, G, C} the first item has no entry. A decoder that ignored case while going item by
    // item would hand it the entry of "apple" and shift the states, so exact matches have to be
    // settled for the whole list first.
    const TcxCheckStates patterns[] = {{C, G, U}, {G, C, U}, {U, G, C}, {C, U, G}};
    for (const TcxCheckStates& states : patterns) {
        SCOPED_TRACE(Shown(states));
        const Variant value = EncodeCheckStates(states, &items, cvfCaptions);
        TcxCheckStates read;
        EXPECT_TRUE(DecodeCheckStates(value, &items, cvfCaptions, read));
        EXPECT_EQ(Shown(read), Shown(states)) << value.AsString().size();
    }
    // An item without its exact spelling among the entries still takes one by case, after the
    // items that have theirs: «apple» takes «APPLE» once «Apple» has its own.
    ExpectDecodes({"exact first, then by case", {u"apple", u"Apple"}, cvfCaptions, Variant(u"5:APPLE;5:Apple"),
                   true, "GC"});
}

// With all seventy items checked, bits 0 to 63 are set, which a signed 64-bit integer shows as -1.
// Items 64 to 69 have no bit: encoding drops them without an error and decoding leaves them
// unchecked.
TEST(cxCheckStatesValueFormatsTest, IntegerFormHoldsOnlyTheFirstSixtyFourItems) {
    TCaptions seventy(70);
    const TcxCheckStates allChecked(70, C);
    const Variant value = EncodeCheckStates(allChecked, &seventy, cvfInteger);
    EXPECT_EQ(VarType(value), varInt64);
    EXPECT_EQ(value.AsInt64(), -1) << "bits 0 to 63";
    TcxCheckStates read;
    EXPECT_TRUE(DecodeCheckStates(value, &seventy, cvfInteger, read));
    EXPECT_EQ(Shown(read), std::string(64, 'C') + std::string(6, 'U'));
    // Only the sign bit is set, so the number is negative; it still has to be read as a bit
    // pattern, in which item 63 alone is checked.
    EXPECT_TRUE(DecodeCheckStates(Variant(Int64{1} << 63), &seventy, cvfInteger, read));
    EXPECT_EQ(Shown(read), std::string(63, 'U') + "C" + std::string(6, 'U'));
}

// Stored text is outside input: whatever is wrong with it, the answer is False with every
// item unchecked, and nothing is read beyond the text (the sanitizers watch that).
TEST(cxCheckStatesValueFormatsTest, MalformedValuesGiveFalseAndAllUnchecked) {
    const std::vector<String> fruit{u"Apple", u"Fig", u"Kiwi"};
    // Several cases start with a good part, such as "3:Fig4:" or "1;2147483647": what was already
    // matched must not remain in the result. The values around 2147483647 sit at the edge of a
    // 32-bit integer, where adding a length to a position could overflow, and 1e30 does not fit
    // the 64-bit integer it would have to become.
    const TDecodeCase cases[] = {
        {"caption length past the end", fruit, cvfCaptions, Variant(u"9:Apple"), false, "UUU"},
        {"largest length past the end", fruit, cvfCaptions, Variant(u"2147483647:Apple"), false, "UUU"},
        {"length above 2147483647", fruit, cvfCaptions, Variant(u"2147483648:Apple"), false, "UUU"},
        {"length far above the limit", fruit, cvfCaptions, Variant(u"99999999999999999999:A"), false, "UUU"},
        {"no ':' after the length", fruit, cvfCaptions, Variant(u"5Apple"), false, "UUU"},
        {"text ends after the length", fruit, cvfCaptions, Variant(u"5"), false, "UUU"},
        {"text ends after ':'", fruit, cvfCaptions, Variant(u"3:Fig4:"), false, "UUU"},
        {"no length", fruit, cvfCaptions, Variant(u":Fig"), false, "UUU"},
        {"stray character between entries", fruit, cvfCaptions, Variant(u"3:Fig 5:Apple"), false, "UUU"},
        {"a second ';'", fruit, cvfCaptions, Variant(u"3:Fig;;5:Apple"), false, "UUU"},
        {"';' alone", fruit, cvfCaptions, Variant(u";"), false, "UUU"},
        {"negative length", fruit, cvfCaptions, Variant(u"-3:Fig"), false, "UUU"},
        {"captions from a number", fruit, cvfCaptions, Variant(Integer{5}), false, "UUU"},
        {"captions from Empty", fruit, cvfCaptions, Variant(), false, "UUU"},
        {"index above 2147483647", fruit, cvfIndices, Variant(u"2147483648"), false, "UUU"},
        {"largest index", fruit, cvfIndices, Variant(u"1;2147483647"), false, "UUU"},
        {"stray letter in indices", fruit, cvfIndices, Variant(u"0,a"), false, "UUU"},
        {"blank before an index", fruit, cvfIndices, Variant(u" 1"), false, "UUU"},
        {"two commas", fruit, cvfIndices, Variant(u"0,,1"), false, "UUU"},
        {"indices end in ';'", fruit, cvfIndices, Variant(u"0;"), false, "UUU"},
        {"indices from a number", fruit, cvfIndices, Variant(Integer{1}), false, "UUU"},
        {"bits from words", fruit, cvfInteger, Variant(u"five"), false, "UUU"},
        {"bits from a number with a tail", fruit, cvfInteger, Variant(u"5x"), false, "UUU"},
        {"bits beyond 64-bit", fruit, cvfInteger, Variant(u"99999999999999999999"), false, "UUU"},
        {"bits from a float beyond 64-bit", fruit, cvfInteger, Variant(1e30), false, "UUU"},
        {"bits from Empty", fruit, cvfInteger, Variant(), false, "UUU"},
        {"state character after good ones", fruit, cvfStatesString, Variant(u"12x"), false, "UUU"},
        {"states from a number", fruit, cvfStatesString, Variant(Integer{12}), false, "UUU"},
        {"custom form", fruit, cvfCustom, Variant(u"1"), false, "UUU"},
    };
    for (const TDecodeCase& c : cases) ExpectDecodes(c);
}

// A null item list counts as a list of no items. Empty text then succeeds and clears the state the
// caller held, index 0 names nothing and fails, and encoding two given states still writes an
// empty text.
TEST(cxCheckStatesValueFormatsTest, NoItemsGiveNoStates) {
    TcxCheckStates states{C};
    EXPECT_TRUE(DecodeCheckStates(Variant(u""), nullptr, cvfCaptions, states));
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(DecodeCheckStates(Variant(u"0"), nullptr, cvfIndices, states));
    EXPECT_EQ(EncodeCheckStates({C, G}, nullptr, cvfStatesString).AsString(), u"");
}

}  // namespace
