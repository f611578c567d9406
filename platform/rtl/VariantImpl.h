#pragma once
// Internals shared by the Variant sources (storage access, array storage, conversion helpers
// and error raisers). Not for use outside Variant*.cpp.

#include "platform/rtl/Variant.h"

#include <cmath>
#include <optional>

// Storage of a variant array. Scalar element types live in raw memory, so a locked byte
// array is plain bytes; element types that need construction live as Variant objects.
class TVarArray {
public:
    TVarArray(TVarType elementType, std::vector<TVarArrayBound> bounds);
    TVarArray(const TVarArray& other);
    TVarArray& operator=(const TVarArray&) = delete;

    static bool HoldsVariants(TVarType elementType);
    static std::size_t ElementSize(TVarType elementType);

    TVarType ElementType() const { return elementType_; }
    const std::vector<TVarArrayBound>& Bounds() const { return bounds_; }
    std::size_t Count() const { return count_; }
    Integer LockCount() const { return lockCount_; }
    void Lock() { ++lockCount_; }
    void Unlock();

    // Flat position of a set of indices (first index varying fastest); raises
    // EVariantBadIndexError when an index is outside its dimension or the count is wrong.
    std::size_t Offset(const Integer* indices, std::size_t count) const;
    Variant Get(std::size_t offset) const;
    void Put(std::size_t offset, const Variant& value);
    Pointer Data();
    const Byte* Bytes() const { return reinterpret_cast<const Byte*>(raw_.data()); }
    void RedimLast(Integer highBound);

private:
    static std::size_t CountOf(const std::vector<TVarArrayBound>& bounds, TVarType elementType);
    void Allocate();

    TVarType elementType_;
    std::vector<TVarArrayBound> bounds_;
    std::size_t count_ = 0;
    Integer lockCount_ = 0;
    std::vector<UInt64> raw_;       // scalar elements, 8-byte aligned
    std::vector<Variant> items_;    // varVariant, varOleStr, varDispatch, varUnknown
};

struct VarImpl {
    static Variant::Scalar& S(Variant& v) { return v.s_; }
    static const Variant::Scalar& S(const Variant& v) { return v.s_; }
    static void SetType(Variant& v, TVarType t) { v.vt_ = t; }
    static const String& Str(const Variant& v) { return std::get<String>(v.h_); }
    static const AnsiString& AStr(const Variant& v) { return std::get<AnsiString>(v.h_); }
    static TVarArray* Array(const Variant& v) {
        auto* p = std::get_if<TVarArrayPtr>(&v.h_);
        return p ? p->get() : nullptr;
    }
    static Variant MakeArray(TVarArrayPtr array);
};

// Error raisers with the host's texts.
[[noreturn]] void VarCastError(TVarType source, TVarType target);
[[noreturn]] void VarOverflowError(TVarType source, TVarType target);
[[noreturn]] void VarOverflowError();
[[noreturn]] void VarInvalidOp();
[[noreturn]] void VarBadTypeError();
[[noreturn]] void VarBadIndexError();
[[noreturn]] void VarArrayLockedError();
[[noreturn]] void VarArrayCreateError();
[[noreturn]] void VarInvalidArgError();

// Classification used by conversion and operators.
bool VarTypeIsIntegral(TVarType t);  // signed/unsigned integer kinds, not Boolean
bool VarTypeIsStr(TVarType t);

// Text conversions of numbers and dates in the process's settings.
String VarFloatToText(Double value);
String VarCurrencyToText(Int64 scaled);
String VarDateToText(Double value);
bool VarTextToFloat(const String& text, Double& value);
bool VarTextToDate(const String& text, Double& value);
bool VarTextToInt64(const String& text, Int64& value);
// "True"/"False" in any case.
std::optional<bool> VarTextToBool(const String& text);
String VarBoolToText(bool value);

// Rounding of the host: halves to even.
Double VarRoundHalfEven(Double value);
