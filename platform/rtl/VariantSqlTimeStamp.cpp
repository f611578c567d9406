// SQL time stamps carried by variants: a custom kind that converts through TDateTime.

#include "platform/rtl/SqlTimeStamp.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantImpl.h"

#include <tuple>

namespace {

class TSQLTimeStampData : public TCustomVarData {
public:
    explicit TSQLTimeStampData(const TSQLTimeStamp& value) : Value(value) {}
    // The copy has its own stamp and its own owner, so variants holding clones do not share data.
    std::unique_ptr<TCustomVarData> Clone() const override { return std::make_unique<TSQLTimeStampData>(Value); }
    TSQLTimeStamp Value;
};

// The cast is unchecked, so the variant must already hold a time stamp. The reference points into
// the variant's data and must not outlive it.
const TSQLTimeStamp& StampOf(const Variant& v) { return static_cast<const TSQLTimeStampData*>(v.CustomData())->Value; }

class TSQLTimeStampVariantType : public TCustomVariantType {
public:
    // The type code is what FindCustomVariantType looks a kind up by, so no other custom kind may
    // use the same one.
    TSQLTimeStampVariantType() : TCustomVariantType(u"SQLTimeStampVariantType", CFirstUserType + 1) {}

    Variant Make(const TSQLTimeStamp& value) const {
        return Variant::FromCustom(*this, std::make_unique<TSQLTimeStampData>(value));
    }

    Variant Cast(const Variant& source) const override {
        TVarType from = source.VType();
        // Only a direct cast of Empty gives the null stamp. In the operators Empty arrives here as
        // the integer 0 and becomes the stamp of date zero.
        if (from == varEmpty) return Make(NullSQLTimeStamp);
        try {
            if (VarTypeIsStr(from)) {
                TSQLTimeStamp stamp;
                if (!TryStrToSQLTimeStamp(source.AsString(), stamp)) VarCastError(from, VarType());
                return Make(stamp);
            }
            // Numbers are taken as date values. Kinds not listed, Boolean among them, fall through
            // to the cast error at the end.
            if (VarTypeIsIntegral(from) || from == varSingle || from == varDouble || from == varDate ||
                from == varCurrency)
                return Make(DateTimeToSQLTimeStamp(source.AsDouble()));
        } catch (const EConvertError&) {
            VarCastError(from, VarType());
        }
        VarCastError(from, VarType());
    }

    Variant CastTo(const Variant& source, TVarType target) const override {
        const TSQLTimeStamp& stamp = StampOf(source);
        // Text is made from the stamp itself, without the step through TDateTime that the other
        // targets take.
        if (VarTypeIsStr(target)) return VarAsType(Variant(SQLTimeStampToStr(String(), stamp)), target);
        TDateTime value;
        try {
            value = SQLTimeStampToDateTime(stamp);
        } catch (const EConvertError&) {
            VarCastError(source.VType(), target);
        }
        try {
            // The inner conversion starts from a date, so its errors are caught and raised again
            // with the time stamp's type as the source.
            return VarAsType(Variant::FromDate(value), target);
        } catch (const EVariantTypeCastError&) {
            VarCastError(source.VType(), target);
        } catch (const EVariantOverflowError&) {
            VarOverflowError(source.VType(), target);
        }
    }

    int Compare(const Variant& left, const Variant& right) const override {
        const TSQLTimeStamp& a = StampOf(left);
        const TSQLTimeStamp& b = StampOf(right);
        auto key = [](const TSQLTimeStamp& s) {
            // Compares field by field from the year down, and the first difference decides: month
            // 1, day 31 comes before month 2, day 1 of the same year. The tuple holds references,
            // which stay valid because both stamps outlive it.
            return std::tie(s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second, s.Fractions);
        };
        return key(a) < key(b) ? -1 : (key(b) < key(a) ? 1 : 0);
    }

    // Both operands must be time stamps, which Binary ensures by casting. Turning them into dates
    // also keeps VarBinaryOp from dispatching back to this method.
    Variant BinaryOp(const Variant& left, const Variant& right, TVarOp op) const override {
        // Worked as dates: a date result becomes a time stamp again, a number stays a number.
        Variant r = VarBinaryOp(VarAsType(left, varDate), VarAsType(right, varDate), op);
        return r.VType() == varDate ? Cast(r) : r;
    }
};

const TSQLTimeStampVariantType& StampKind() {
    // Built on the first call, so the kind is ready even when another static initializer needs it,
    // and every stamp shares this one object.
    static const TSQLTimeStampVariantType kind;
    return kind;
}

}  // namespace

TVarType VarSQLTimeStamp() { return StampKind().VarType(); }

Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value) { return StampKind().Make(value); }
Variant VarSQLTimeStampCreate(TDateTime value) { return StampKind().Make(DateTimeToSQLTimeStamp(value)); }
// Unlike Cast, this lets an error from StrToSQLTimeStamp reach the caller unchanged.
Variant VarSQLTimeStampCreate(const String& value) { return StampKind().Make(StrToSQLTimeStamp(value)); }

bool VarIsSQLTimeStamp(const Variant& v) { return v.VType() == VarSQLTimeStamp() && v.CustomData(); }

TSQLTimeStamp VarToSQLTimeStamp(const Variant& v) {
    if (VarIsSQLTimeStamp(v)) return StampOf(v);
    // The converted variant is a temporary, but the stamp is returned by value and so is copied
    // before the temporary goes away.
    return StampOf(VarAsType(v, VarSQLTimeStamp()));
}
