// BCD values carried by variants: a custom kind that converts to and from the standard kinds
// exactly where it can.

#include "platform/rtl/Bcd.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantImpl.h"

namespace {

// Payload that a variant of the BCD kind carries. Clone builds a second object with its own copy
// of the value, so the two can be destroyed independently.
class TBcdData : public TCustomVarData {
public:
    explicit TBcdData(const TBcd& value) : Value(value) {}
    std::unique_ptr<TCustomVarData> Clone() const override { return std::make_unique<TBcdData>(Value); }
    TBcd Value;
};

// The cast is unchecked: the caller must already know that the variant is of the BCD kind and has
// its payload. The reference lives only as long as that variant.
const TBcd& BcdOf(const Variant& v) { return static_cast<const TBcdData*>(v.CustomData())->Value; }

// Connects BCD to the general variant machinery. VarAsType calls CastTo when the source is of this
// kind and Cast when only the target is, while Compare and BinaryOp read both operands with BcdOf
// and so need them converted beforehand. Results that stay decimal are wrapped again by Make.
class TFMTBcdVariantType : public TCustomVariantType {
public:
    TFMTBcdVariantType() : TCustomVariantType(u"FMTBcdVariantType", CFirstUserType) {}

    Variant Make(const TBcd& value) const { return Variant::FromCustom(*this, std::make_unique<TBcdData>(value)); }

    Variant Cast(const Variant& source) const override {
        TVarType from = source.VType();
        if (from == varEmpty) return Make(IntegerToBcd(0));
        // Text is parsed directly to decimal, without a detour through Double that would lose
        // digits.
        if (VarTypeIsStr(from)) {
            TBcd bcd;
            if (!TryStrToBcd(source.AsString(), bcd)) VarCastError(from, VarType());
            return Make(bcd);
        }
        try {
            switch (from) {
                case varSmallint:
                case varInteger:
                case varShortInt:
                case varByte:
                case varWord:
                case varLongWord:
                case varInt64:
                // True arrives as -1, the integer value that AsInt64 gives for a Boolean.
                case varBoolean: return Make(Int64ToBcd(source.AsInt64()));
                // Goes through text because values above 9223372036854775807 do not fit the signed
                // integer that Int64ToBcd takes.
                case varUInt64: return Make(StrToBcd(UIntToStr(source.AsUInt64())));
                case varSingle:
                case varDouble:
                case varDate: return Make(DoubleToBcd(source.AsDouble()));
                case varCurrency: {
                    TBcd bcd;
                    if (!CurrToBCD(source.AsCurrency(), bcd)) VarOverflowError(from, VarType());
                    return Make(bcd);
                }
                default: break;
            }
        } catch (const EBcdOverflowException&) {
            VarOverflowError(from, VarType());
        } catch (const EConvertError&) {
            // Infinities and NaN have no decimal form.
            VarCastError(from, VarType());
        }
        VarCastError(from, VarType());
    }

    Variant CastTo(const Variant& source, TVarType target) const override {
        const TBcd& bcd = BcdOf(source);
        switch (target) {
            case varSingle:
            case varDouble:
            // The inner VarAsType starts from a plain Double, so it applies the usual Single range
            // check and labels a date as varDate without coming back to this class.
            case varDate: return VarAsType(Variant(BcdToDouble(bcd)), target);
            case varCurrency: {
                Currency c;
                if (!BCDToCurr(bcd, c)) VarOverflowError(source.VType(), target);
                return Variant(c);
            }
            case varBoolean: return Variant(BcdCompare(bcd, IntegerToBcd(0)) != 0);
            case varOleStr:
            case varUString:
            case varString: return VarAsType(Variant(BcdToStr(bcd)), target);
            case varUInt64: {
                // Beyond Int64: the integer text of the rounded value, read digit by digit.
                TBcd whole;
                // Rounds to scale 0 first, so that the text read below contains no fraction
                // digits.
                if (IsBcdNegative(bcd) || !NormalizeBcd(bcd, whole, 64, 0)) VarOverflowError(source.VType(), target);
                UInt64 value = 0;
                for (Char c : BcdToStr(whole)) {
                    if (c < u'0' || c > u'9') continue;
                    // Both steps are checked because either can pass the limit: for
                    // 18446744073709551616 the last multiplication still fits, and adding the
                    // final 6 overflows.
                    if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, UInt64(c - u'0'), &value))
                        VarOverflowError(source.VType(), target);
                }
                return Variant(static_cast<unsigned long long>(value));
            }
            default: break;
        }
        // The remaining integer kinds share one path: first to Int64, then VarAsType narrows with
        // the range check of the target.
        if (VarTypeIsIntegral(target)) {
            Int64 value;
            try {
                value = BcdToInt64(bcd);
            } catch (const EBcdOverflowException&) {
                VarOverflowError(source.VType(), target);
            }
            try {
                return VarAsType(Variant(static_cast<long long>(value)), target);
            } catch (const EVariantOverflowError&) {
                // Raised anew so that the error names the BCD kind as the source and not the
                // intermediate varInt64.
                VarOverflowError(source.VType(), target);
            }
        }
        VarCastError(source.VType(), target);
    }

    int Compare(const Variant& left, const Variant& right) const override {
        return BcdCompare(BcdOf(left), BcdOf(right));
    }

    // The four arithmetic operations stay in decimal and return a BCD variant. The others return
    // whatever VarBinaryOp yields for two Int64 operands, and an operand outside the Int64 range
    // fails in the conversion.
    Variant BinaryOp(const Variant& left, const Variant& right, TVarOp op) const override {
        TBcd result;
        switch (op) {
            case opAdd: BcdAdd(BcdOf(left), BcdOf(right), result); break;
            case opSubtract: BcdSubtract(BcdOf(left), BcdOf(right), result); break;
            case opMultiply: BcdMultiply(BcdOf(left), BcdOf(right), result); break;
            case opDivide: BcdDivide(BcdOf(left), BcdOf(right), result); break;
            default:
                // Integer division, remainder and bit operations work on the integer values.
                return VarBinaryOp(VarAsType(left, varInt64), VarAsType(right, varInt64), op);
        }
        return Make(result);
    }

    Variant UnaryOp(const Variant& operand, TVarOp op) const override {
        if (op == opNegate) {
            TBcd result;
            // Negation is computed as zero minus the operand.
            BcdSubtract(IntegerToBcd(0), BcdOf(operand), result);
            return Make(result);
        }
        // Every operation other than negation is handled as Not on the Int64 value, so the result
        // is no longer BCD.
        return VarNot(VarAsType(operand, varInt64));
    }
};

// A function-local static is built on the first call and then shared, so all BCD variants carry
// the same type code and the reference that Make hands to FromCustom refers to an object with
// static lifetime.
const TFMTBcdVariantType& BcdKind() {
    static const TFMTBcdVariantType kind;
    return kind;
}

// Fits a value to the requested precision and scale, and turns NormalizeBcd's false result into an
// exception so the two creating routines below need no check of their own.
TBcd Shaped(const TBcd& value, Word precision, Word scale) {
    TBcd out;
    if (!NormalizeBcd(value, out, precision, scale)) throw EBcdOverflowException(u"BCD overflow");
    return out;
}

}  // namespace

TVarType VarFMTBcd() { return BcdKind().VarType(); }

Variant VarFMTBcdCreate(const TBcd& value) { return BcdKind().Make(value); }

Variant VarFMTBcdCreate(const String& value, Word precision, Word scale) {
    return BcdKind().Make(Shaped(StrToBcd(value), precision, scale));
}

Variant VarFMTBcdCreate(Double value, Word precision, Word scale) {
    return BcdKind().Make(Shaped(DoubleToBcd(value), precision, scale));
}

// Tests the payload as well as the type code, since BcdOf dereferences it.
bool VarIsFMTBcd(const Variant& v) { return v.VType() == VarFMTBcd() && v.CustomData(); }

TBcd VarToBcd(const Variant& v) {
    if (VarIsFMTBcd(v)) return BcdOf(v);
    // The converted variant is a temporary that dies at the end of this statement; returning by
    // value copies the number out in time, so the return type must not become a reference.
    return BcdOf(VarAsType(v, VarFMTBcd()));
}
