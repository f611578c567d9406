// Comparison and arithmetic of variants, with the host's type promotion.

#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantImpl.h"

#include <cmath>
#include <limits>

namespace {

// Kinds as the operators see them, in increasing order of promotion among the numbers.
enum TBase { bEmpty, bNull, bBool, bInt, bI64, bU64, bFlt, bCur, bDat, bStr, bCustom, bErr };

// Sorts the type codes into the few kinds that the operators branch on. A LongWord joins the
// 64-bit group because its upper half does not fit a signed type of the same size. A code not
// listed counts as custom only if the variant carries custom data. Otherwise it becomes bErr,
// which Compare, Binary and the unary operators turn into an invalid operation.
TBase BaseOf(const Variant& v) {
    switch (v.VType()) {
        case varEmpty: return bEmpty;
        case varNull: return bNull;
        case varBoolean: return bBool;
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord: return bInt;
        case varLongWord:
        case varInt64: return bI64;
        case varUInt64: return bU64;
        case varSingle:
        case varDouble: return bFlt;
        case varCurrency: return bCur;
        case varDate: return bDat;
        case varOleStr:
        case varUString:
        case varString: return bStr;
        default: return v.CustomData() ? bCustom : bErr;
    }
}

// The zero of another value's kind, standing in for Empty.
Variant ZeroLike(const Variant& other) {
    // The result is not Empty for the listed kinds, so Compare and Binary can call themselves once
    // more with it and end. Both deal with bErr and Null before they come here, which leaves only
    // plain numbers for the default case.
    switch (BaseOf(other)) {
        case bStr: return Variant(String());
        case bBool: return Variant(false);
        case bDat: return Variant::FromDate(0);
        case bCur: return Variant(Currency());
        // The custom kind builds its own zero from the integer 0, not from Empty, so its Cast
        // takes the number path.
        case bCustom: return FindCustomVariantType(other.VType())->Cast(Variant(0));
        default: return Variant(0);
    }
}

// Compares instead of subtracting, since a difference of two Int64 values can overflow.
int Sign(Int64 a, Int64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

int SignD(Double a, Double b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareText(const Variant& a, const Variant& b) {
    String x = a.AsString(), y = b.AsString();
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Two numbers of any numeric kind (Boolean counting as -1 or 0).
int CompareNumbers(const Variant& a, TBase ba, const Variant& b, TBase bb) {
    // A real or a date on either side moves the whole comparison to Double, where integers beyond
    // 2^53 may be rounded. The branches below stay in integers.
    if (ba == bFlt || ba == bDat || bb == bFlt || bb == bDat) return SignD(a.AsDouble(), b.AsDouble());
    if (ba == bCur || bb == bCur) {
        // Brings both sides to the currency scale of 1/10000. Currency 1.5 is held as 15000 and
        // the integer 2 becomes 20000, so the result is -1. The product needs 128 bits because a
        // large Int64 times 10000 no longer fits 64.
        auto scaled = [](const Variant& v, TBase k) -> __int128 {
            if (k == bCur) return VarImpl::S(v).i64;
            if (k == bU64) return static_cast<__int128>(VarImpl::S(v).u64) * 10000;
            return static_cast<__int128>(v.AsInt64()) * 10000;
        };
        __int128 x = scaled(a, ba), y = scaled(b, bb);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ba == bU64 || bb == bU64) {
        // Neither 64-bit type holds both a negative number and the top half of UInt64. In 128
        // bits, -1 stays below 18446744073709551615 instead of wrapping round to equal it.
        auto wide = [](const Variant& v, TBase k) -> __int128 {
            return k == bU64 ? static_cast<__int128>(VarImpl::S(v).u64) : static_cast<__int128>(v.AsInt64());
        };
        __int128 x = wide(a, ba), y = wide(b, bb);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return Sign(a.AsInt64(), b.AsInt64());
}

// A text compared with a value of another kind is read as a value of that kind.
int CompareTextWith(const Variant& text, const Variant& other, TBase bo) {
    // The text is always the left side here. Compare swaps the operands and negates the result
    // when the text was on the right.
    switch (bo) {
        case bBool: return Sign(text.AsBoolean() ? 1 : 0, other.AsBoolean() ? 1 : 0);
        case bDat: return SignD(VarToDateTime(text), other.AsDouble());
        case bCur: return CompareNumbers(Variant(text.AsCurrency()), bCur, other, bo);
        case bInt:
        case bI64:
        case bU64: {
            Int64 i;
            // Whole numbers are tried first so that long ones compare exactly. A text such as
            // "2.5" fails this parse and is compared as a real, so it sorts above the integer 2.
            // The variable i is read only after a successful parse.
            if (VarTextToInt64(text.AsString(), i)) return CompareNumbers(Variant(i), bI64, other, bo);
            return SignD(text.AsDouble(), other.AsDouble());
        }
        default: return SignD(text.AsDouble(), other.AsDouble());
    }
}

// Three-way comparison by the operators' rules: Null equals only Null and sorts first.
int Compare(const Variant& a, const Variant& b) {
    // The order of the tests matters. An unsupported kind raises even against Null, Null is
    // settled before Empty so that it sorts below it, and Empty is replaced before the custom,
    // text and number rules, which do not expect it.
    TBase ba = BaseOf(a), bb = BaseOf(b);
    if (ba == bErr || bb == bErr) VarInvalidOp();
    if (ba == bNull || bb == bNull) return ba == bb ? 0 : (ba == bNull ? -1 : 1);
    if (ba == bEmpty && bb == bEmpty) return 0;
    if (ba == bEmpty) return Compare(ZeroLike(b), b);
    if (bb == bEmpty) return Compare(a, ZeroLike(a));
    if (ba == bCustom || bb == bCustom) {
        // Two different custom kinds are refused, as nothing here decides which of them should
        // convert the other.
        if (ba == bCustom && bb == bCustom && a.VType() != b.VType()) VarInvalidOp();
        const TCustomVariantType* kind = FindCustomVariantType(ba == bCustom ? a.VType() : b.VType());
        // The plain operand is cast to the custom kind first, so the kind's Compare receives two
        // values of its own type and may read their data directly. The sides keep their order,
        // which keeps the sign right.
        if (ba != bCustom) return kind->Compare(kind->Cast(a), b);
        if (bb != bCustom) return kind->Compare(a, kind->Cast(b));
        return kind->Compare(a, b);
    }
    if (ba == bStr && bb == bStr) return CompareText(a, b);
    if (ba == bStr) return CompareTextWith(a, b, bb);
    // CompareTextWith answers for the text against the value, so the sign is turned round to
    // answer for a against b.
    if (bb == bStr) return -CompareTextWith(b, a, ba);
    // Between two Booleans True counts as 1 and sorts after False. Against a number,
    // CompareNumbers takes True as -1 instead.
    if (ba == bBool && bb == bBool) return Sign(a.AsBoolean() ? 1 : 0, b.AsBoolean() ? 1 : 0);
    return CompareNumbers(a, ba, b, bb);
}

// ---- arithmetic ---------------------------------------------------------------------------

Variant IntResult(Int64 r, bool wide) {
    // Narrow operands keep an Integer result while it fits. One past the highest Integer comes
    // back as Int64 instead of wrapping. With wide set, even a small result is Int64.
    if (!wide && r >= std::numeric_limits<Integer>::min() && r <= std::numeric_limits<Integer>::max())
        return Variant(static_cast<Integer>(r));
    return Variant(static_cast<long long>(r));
}

// Works in Int64 and raises on overflow instead of wrapping. Division truncates toward zero, so -7
// and 2 give quotient -3 and remainder -1. Real division is not accepted here; Binary sends it to
// FloatOp.
Int64 CheckedInt(TVarOp op, Int64 x, Int64 y) {
    Int64 r = 0;
    bool overflow = false;
    switch (op) {
        case opAdd: overflow = __builtin_add_overflow(x, y, &r); break;
        case opSubtract: overflow = __builtin_sub_overflow(x, y, &r); break;
        case opMultiply: overflow = __builtin_mul_overflow(x, y, &r); break;
        case opIntDivide:
        case opModulus:
            if (y == 0) throw EDivByZero(u"Division by zero");
            // The quotient would be 2^63, one more than Int64 holds, and C++ leaves both / and %
            // undefined for this pair. The remainder is mathematically 0, so only the division
            // raises.
            if (x == std::numeric_limits<Int64>::min() && y == -1) {
                if (op == opModulus) return 0;
                VarOverflowError();
            }
            r = op == opIntDivide ? x / y : x % y;
            break;
        case opAnd: r = x & y; break;
        case opOr: r = x | y; break;
        case opXor: r = x ^ y; break;
        default: VarInvalidOp();
    }
    if (overflow) VarOverflowError();
    return r;
}

UInt64 CheckedUInt(TVarOp op, UInt64 x, UInt64 y) {
    UInt64 r = 0;
    bool overflow = false;
    switch (op) {
        case opAdd: overflow = __builtin_add_overflow(x, y, &r); break;
        // A result below zero counts as overflow: 3 - 5 raises, it does not wrap to a huge number.
        case opSubtract: overflow = __builtin_sub_overflow(x, y, &r); break;
        case opMultiply: overflow = __builtin_mul_overflow(x, y, &r); break;
        case opIntDivide:
        case opModulus:
            if (y == 0) throw EDivByZero(u"Division by zero");
            r = op == opIntDivide ? x / y : x % y;
            break;
        case opAnd: r = x & y; break;
        case opOr: r = x | y; break;
        case opXor: r = x ^ y; break;
        default: VarInvalidOp();
    }
    if (overflow) VarOverflowError();
    return r;
}

Double FloatOp(TVarOp op, Double x, Double y) {
    switch (op) {
        case opAdd: return x + y;
        case opSubtract: return x - y;
        case opMultiply: return x * y;
        case opDivide:
            // Tested by hand because IEEE division would quietly return infinity or NaN. Zero or
            // NaN over zero is an invalid operation, while any other value over zero is a division
            // by zero.
            if (y == 0) {
                if (x == 0 || std::isnan(x)) throw EInvalidOp(u"Invalid floating point operation");
                throw EZeroDivide(u"Floating point division by zero");
            }
            return x / y;
        default: VarInvalidOp();
    }
}

// Takes an amount already multiplied by 10000. In the default rounding mode a half goes to the
// even neighbour, so 2.5 units become 2 and 3.5 become 4.
Variant MoneyResult(long double scaled) {
    long double r = std::nearbyintl(scaled);
    // The test is written as a negated range so that NaN, which fails every comparison, also
    // raises instead of reaching the cast. The upper bound is excluded because 2^63 itself does
    // not fit Int64.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) VarOverflowError();
    return Variant(Currency::FromRaw(static_cast<Int64>(r)));
}

Variant MoneyOp(TVarOp op, const Variant& a, TBase ba, const Variant& b, TBase bb) {
    // Exact for currency and integer operands; a floating operand is applied in extended
    // precision and the result rounded once, halves to even.
    bool exact = ba != bFlt && bb != bFlt;
    // Both operands carry the factor 10000, which sums and differences keep. A product carries it
    // twice and is divided once: 1.5 * 2 is 15000 * 20000 / 10000 = 30000, or 3. A quotient loses
    // it and is multiplied again: 15000 / 20000 * 10000 = 7500, or 0.75.
    long double x = exact ? static_cast<long double>(a.AsCurrency().Raw()) : a.AsDouble() * 10000.0L;
    long double y = exact ? static_cast<long double>(b.AsCurrency().Raw()) : b.AsDouble() * 10000.0L;
    switch (op) {
        case opAdd: return MoneyResult(x + y);
        case opSubtract: return MoneyResult(x - y);
        case opMultiply: return MoneyResult(x * y / 10000.0L);
        case opDivide:
            if (y == 0) {
                if (x == 0) throw EInvalidOp(u"Invalid floating point operation");
                throw EZeroDivide(u"Floating point division by zero");
            }
            return MoneyResult(x / y * 10000.0L);
        default: VarInvalidOp();
    }
}

bool IsLogical(TVarOp op) { return op == opAnd || op == opOr || op == opXor; }

Variant IntegerOp(TVarOp op, const Variant& a, TBase ba, const Variant& b, TBase bb) {
    // Only two UInt64 operands are worked unsigned, read straight from storage so that values
    // above the Int64 range survive. A UInt64 paired with any other kind goes through AsInt64
    // below.
    if (ba == bU64 && bb == bU64) return Variant(static_cast<unsigned long long>(CheckedUInt(op, VarImpl::S(a).u64, VarImpl::S(b).u64)));
    auto narrow = [](TBase k) { return k == bBool || k == bInt; };
    // Only Boolean and the small integer kinds can give an Integer. Texts, reals, currencies and
    // dates also reach this method for div, mod and the logical operators, and they give Int64.
    bool wide = !(narrow(ba) && narrow(bb));
    return IntResult(CheckedInt(op, a.AsInt64(), b.AsInt64()), wide);
}

// Takes operands through the special kinds first and the numeric promotion last. Null wins over
// everything except an unsupported kind, so Null divided by 0 is Null and raises nothing.
Variant Binary(const Variant& a, const Variant& b, TVarOp op) {
    TBase ba = BaseOf(a), bb = BaseOf(b);
    if (ba == bErr || bb == bErr) VarInvalidOp();
    if (ba == bNull || bb == bNull) return Null();
    // Two Empty operands give Empty without performing the operation, so no division by zero
    // arises here.
    if (ba == bEmpty && bb == bEmpty) return Variant();
    // With a number on the other side, Empty - 5 is worked as 0 - 5. With a text, Empty counts as
    // the empty text, so adding it leaves the characters unchanged.
    if (ba == bEmpty) return Binary(ZeroLike(b), b, op);
    if (bb == bEmpty) return Binary(a, ZeroLike(a), op);

    if (ba == bCustom || bb == bCustom) {
        if (ba == bCustom && bb == bCustom && a.VType() != b.VType()) VarInvalidOp();
        const TCustomVariantType* kind = FindCustomVariantType(ba == bCustom ? a.VType() : b.VType());
        // As in Compare, the kind's BinaryOp is handed two values of its own type, in their
        // original order.
        if (ba != bCustom) return kind->BinaryOp(kind->Cast(a), b, op);
        if (bb != bCustom) return kind->BinaryOp(a, kind->Cast(b), op);
        return kind->BinaryOp(a, b, op);
    }

    // Only + joins texts: "1" + "2" is "12", whereas "3" - "1" goes on to the arithmetic below and
    // gives the real 2. The result keeps the operands' string type if both are varString or both
    // varOleStr; other mixtures give a String.
    if (ba == bStr && bb == bStr && op == opAdd) {
        if (a.VType() == varString && b.VType() == varString) return Variant(a.AsAnsiString() + b.AsAnsiString());
        String s = a.AsString() + b.AsString();
        if (a.VType() == varOleStr && b.VType() == varOleStr) return Variant::FromOleStr(std::move(s));
        return Variant(std::move(s));
    }

    if (IsLogical(op)) {
        // Two truth values (texts read as "True"/"False") stay truth values; anything else
        // works on the bits of integers.
        auto truth = [](const Variant& v, TBase k) {
            return k == bBool || (k == bStr && VarTextToBool(v.AsString()).has_value());
        };
        // At least one side must be a real Boolean. True xor "True" gives the Boolean False, while
        // True and 6 works on bits, -1 and 6, and gives the integer 6.
        if (truth(a, ba) && truth(b, bb) && (ba == bBool || bb == bBool)) {
            bool x = a.AsBoolean(), y = b.AsBoolean();
            return Variant(op == opAnd ? (x && y) : op == opOr ? (x || y) : (x != y));
        }
        return IntegerOp(op, a, ba, b, bb);
    }
    // Decided before texts are given a numeric kind, because these two operators take every
    // operand as an integer whatever its kind.
    if (op == opIntDivide || op == opModulus) return IntegerOp(op, a, ba, b, bb);

    // Texts in arithmetic are read as numbers of the other side's kind, or as reals.
    if (ba == bStr) ba = (bb == bCur || bb == bDat) ? bb : bFlt;
    // Sees the kind that the line above may just have changed, so two texts both end up as reals.
    // A text beside a currency is tagged bCur, which makes MoneyOp read it with AsCurrency.
    if (bb == bStr) bb = (ba == bCur || ba == bDat) ? ba : bFlt;
    // Relies on the order of the TBase constants; moving one changes the promotion. Only bBool to
    // bDat can occur at this point, so a Double with a Currency gives Currency, and a date
    // outranks both.
    TBase k = std::max(ba, bb);

    if (k == bDat) {
        // A date moved by days stays a date; the distance between two dates is a number.
        Double r = FloatOp(op, a.AsDouble(), b.AsDouble());
        // Adding always yields a date, and subtracting does unless both sides are dates: date 10
        // minus date 3 is the Double 7. A product or quotient is a plain number.
        bool shift = (op == opAdd || (op == opSubtract && !(ba == bDat && bb == bDat)));
        return shift ? Variant::FromDate(r) : Variant(r);
    }
    if (k == bCur) return MoneyOp(op, a, ba, b, bb);
    // Real division applies to integers too, so 7 / 2 is 3.5; VarIntDiv gives 3.
    if (k == bFlt || op == opDivide) return Variant(FloatOp(op, a.AsDouble(), b.AsDouble()));
    return IntegerOp(op, a, ba, b, bb);
}

}  // namespace

// Lets only the two-operand operators through. Others are refused before Binary runs, where a Null
// operand would otherwise return Null without looking at the operator.
Variant VarBinaryOp(const Variant& a, const Variant& b, TVarOp op) {
    switch (op) {
        case opAdd:
        case opSubtract:
        case opMultiply:
        case opDivide:
        case opIntDivide:
        case opModulus:
        case opAnd:
        case opOr:
        case opXor: return Binary(a, b, op);
        default: VarInvalidOp();
    }
}

Variant operator+(const Variant& a, const Variant& b) { return Binary(a, b, opAdd); }
Variant operator-(const Variant& a, const Variant& b) { return Binary(a, b, opSubtract); }
Variant operator*(const Variant& a, const Variant& b) { return Binary(a, b, opMultiply); }
Variant operator/(const Variant& a, const Variant& b) { return Binary(a, b, opDivide); }
Variant operator%(const Variant& a, const Variant& b) { return Binary(a, b, opModulus); }
Variant operator&(const Variant& a, const Variant& b) { return Binary(a, b, opAnd); }
Variant operator|(const Variant& a, const Variant& b) { return Binary(a, b, opOr); }
Variant operator^(const Variant& a, const Variant& b) { return Binary(a, b, opXor); }
Variant VarIntDiv(const Variant& a, const Variant& b) { return Binary(a, b, opIntDivide); }
Variant VarMod(const Variant& a, const Variant& b) { return Binary(a, b, opModulus); }

Variant operator-(const Variant& a) {
    switch (BaseOf(a)) {
        case bNull:
        case bEmpty: return a;
        case bBool:
        // The value is negated in 64 bits, so the lowest Integer does not overflow; IntResult then
        // widens it to Int64. True counts as -1 and becomes 1.
        case bInt: return IntResult(-a.AsInt64(), false);
        case bI64:
        // Subtracting from 0 with the check raises for the lowest Int64, which has no positive
        // counterpart.
        case bU64: return IntResult(CheckedInt(opSubtract, 0, a.AsInt64()), true);
        case bFlt:
        case bStr: return Variant(-a.AsDouble());
        case bDat: return Variant::FromDate(-a.AsDouble());
        case bCur: {
            Int64 raw = a.AsCurrency().Raw();
            // Negating this raw value directly would be undefined, as its positive does not fit
            // Int64.
            if (raw == std::numeric_limits<Int64>::min()) VarOverflowError();
            return Variant(Currency::FromRaw(-raw));
        }
        case bCustom: return FindCustomVariantType(a.VType())->UnaryOp(a, opNegate);
        default: VarInvalidOp();
    }
}

Variant VarNot(const Variant& a) {
    switch (BaseOf(a)) {
        case bNull:
        case bEmpty: return a;
        case bBool: return Variant(!a.AsBoolean());
        case bStr:
            // A truth word is negated as a Boolean, so "True" gives False. Any other text is read
            // as an integer and its bits are inverted: "5" gives -6.
            if (auto b = VarTextToBool(a.AsString())) return Variant(!*b);
            return IntResult(~a.AsInt64(), true);
        case bInt: return IntResult(~a.AsInt64(), false);
        // Read and returned unsigned, so the inverse of 0 is 18446744073709551615 and not -1.
        case bU64: return Variant(static_cast<unsigned long long>(~VarImpl::S(a).u64));
        case bI64:
        case bFlt:
        case bCur:
        case bDat: return IntResult(~a.AsInt64(), true);
        case bCustom: return FindCustomVariantType(a.VType())->UnaryOp(a, opNot);
        default: VarInvalidOp();
    }
}

Variant operator~(const Variant& a) { return VarNot(a); }

// All six operators rest on Compare, so Null equals Null, Null is less than 1, and Empty equals 0.
// Operands that Compare cannot handle raise here as well.
bool operator==(const Variant& a, const Variant& b) { return Compare(a, b) == 0; }
bool operator!=(const Variant& a, const Variant& b) { return Compare(a, b) != 0; }
bool operator<(const Variant& a, const Variant& b) { return Compare(a, b) < 0; }
bool operator<=(const Variant& a, const Variant& b) { return Compare(a, b) <= 0; }
bool operator>(const Variant& a, const Variant& b) { return Compare(a, b) > 0; }
bool operator>=(const Variant& a, const Variant& b) { return Compare(a, b) >= 0; }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
    TVarType ta = a.VType(), tb = b.VType();
    // Empty and Null are settled by type code before Compare can treat Empty as zero or sort Null
    // first. Empty against 0 is therefore vrNotEqual, although == calls them equal, and Null is
    // never reported as less or greater.
    if (ta == varEmpty) return tb == varEmpty ? vrEqual : vrNotEqual;
    if (ta == varNull) return tb == varNull ? vrEqual : vrNotEqual;
    if (tb == varEmpty || tb == varNull) return vrNotEqual;
    int c = Compare(a, b);
    return c == 0 ? vrEqual : (c < 0 ? vrLessThan : vrGreaterThan);
}

bool VarSameValue(const Variant& a, const Variant& b) {
    TVarType ta = a.VType(), tb = b.VType();
    // Follows the same rules as VarCompareValue: Empty and Null match only themselves, and no zero
    // stands in for them.
    if (ta == varEmpty) return tb == varEmpty;
    if (ta == varNull) return tb == varNull;
    if (tb == varEmpty || tb == varNull) return false;
    return Compare(a, b) == 0;
}
