#pragma once
// Variant: the tagged value that carries field values, parameters, properties and stream items
// between the layers. Type codes, type names in messages, conversion, comparison and
// arithmetic rules are the host's, since stored data and callers depend on them.

#include "platform/rtl/Bcd.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/SqlTimeStamp.h"
#include "platform/rtl/Types.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

using TVarType = Word;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
constexpr TVarType varString = 0x0100;
constexpr TVarType varUString = 0x0102;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// First code handed to a registered custom kind.
constexpr TVarType CFirstUserType = 0x010F;

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

enum TVarOp {
    opAdd,
    opSubtract,
    opMultiply,
    opDivide,
    opIntDivide,
    opModulus,
    opShiftLeft,
    opShiftRight,
    opAnd,
    opOr,
    opXor,
    opCompare,
    opNegate,
    opNot,
    opCmpEQ,
    opCmpNE,
    opCmpLT,
    opCmpLE,
    opCmpGT,
    opCmpGE
};

struct TVarArrayBound {
    Integer ElementCount = 0;
    Integer LowBound = 0;
};

class Variant;
class TVarArray;
class TCustomVariantType;

// The value of a custom kind; the kind's handler knows what it holds.
class TCustomVarData {
public:
    virtual ~TCustomVarData() = default;
    virtual std::unique_ptr<TCustomVarData> Clone() const = 0;
};

// Frees an array's storage; lets Variant hold it without its definition in view.
struct TVarArrayDeleter {
    void operator()(TVarArray* p) const noexcept;
};
using TVarArrayPtr = std::unique_ptr<TVarArray, TVarArrayDeleter>;

class Variant {
public:
    Variant() noexcept = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other);
    ~Variant();

    Variant(bool value) noexcept;
    Variant(signed char value) noexcept;         // varShortInt
    Variant(unsigned char value) noexcept;       // varByte
    Variant(short value) noexcept;               // varSmallint
    Variant(unsigned short value) noexcept;      // varWord
    Variant(int value) noexcept;                 // varInteger
    Variant(unsigned int value) noexcept;        // varLongWord
    Variant(long value) noexcept;                // varInt64
    Variant(unsigned long value) noexcept;       // varUInt64
    Variant(long long value) noexcept;           // varInt64
    Variant(unsigned long long value) noexcept;  // varUInt64
    Variant(float value) noexcept;               // varSingle
    Variant(double value) noexcept;              // varDouble
    Variant(long double value) noexcept;         // varDouble
    Variant(Currency value) noexcept;            // varCurrency
    Variant(const String& value);                // varUString
    Variant(String&& value) noexcept;
    Variant(const char16_t* value);
    Variant(const AnsiString& value);  // varString
    Variant(AnsiString&& value) noexcept;
    Variant(const char* value);
    Variant(const TBytes& value);  // one-dimensional array of varByte from 0
    // varUnknown holding a counted reference.
    Variant(const TInterfacePtr<IInterface>& value);
    template <typename I>
        requires(!std::is_same_v<I, IInterface> && std::is_convertible_v<I*, IInterface*>)
    Variant(const TInterfacePtr<I>& value) : Variant(TInterfacePtr<IInterface>(value)) {}

    // No silent conversions: a character is not a number, and a pointer is not a Boolean.
    Variant(char) = delete;
    Variant(char16_t) = delete;
    Variant(std::nullptr_t) = delete;
    template <typename T>
    Variant(T*) = delete;

    TVarType VType() const noexcept { return vt_; }

    // Conversions by the host's rules (see VarAsType). Null raises EVariantTypeCastError.
    Integer AsInteger() const;
    Int64 AsInt64() const;
    UInt64 AsUInt64() const;
    Double AsDouble() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;
    String AsString() const;
    AnsiString AsAnsiString() const;
    Double AsDateTime() const;
    // varUnknown and varDispatch (nil for Empty); other kinds raise EVariantTypeCastError.
    TInterfacePtr<IInterface> AsInterface() const;

    explicit operator Integer() const { return AsInteger(); }
    explicit operator Int64() const { return AsInt64(); }
    explicit operator Double() const { return AsDouble(); }
    explicit operator Currency() const { return AsCurrency(); }
    explicit operator bool() const { return AsBoolean(); }
    explicit operator String() const { return AsString(); }
    explicit operator AnsiString() const { return AsAnsiString(); }

    // Element of a one-dimensional array (EVariantBadIndexError outside the bounds).
    Variant operator[](Integer index) const;

    Variant& operator+=(const Variant& r);
    Variant& operator-=(const Variant& r);
    Variant& operator*=(const Variant& r);
    Variant& operator/=(const Variant& r);

    // Clears to Empty; a locked array refuses (EVariantArrayLockedError).
    void Clear();

    // Direct construction of a given kind from its payload, for the creators below.
    static Variant FromDate(Double value) noexcept;
    static Variant FromDispatch(TInterfacePtr<IInterface> value) noexcept;
    static Variant FromOleStr(String value) noexcept;
    static Variant FromError(Integer code) noexcept;
    static Variant FromCustom(const TCustomVariantType& kind, std::unique_ptr<TCustomVarData> data);
    static Variant FromByRef(Pointer p) noexcept;

    // The payload of a custom kind (nullptr for other kinds).
    const TCustomVarData* CustomData() const noexcept;
    TCustomVarData* CustomData() noexcept;

private:
    friend struct VarImpl;

    void CheckNotLocked() const;

    TVarType vt_ = varEmpty;
    union Scalar {
        SmallInt i16;
        Integer i32;
        Single f32;
        Double f64;
        Int64 i64;
        UInt64 u64;
        ShortInt i8;
        Byte u8;
        Word u16;
        LongWord u32;
        bool b;
        Pointer ptr;
    } s_{.i64 = 0};
    std::variant<std::monostate, String, AnsiString, TVarArrayPtr,
                 std::unique_ptr<TCustomVarData>, TInterfacePtr<IInterface>>
        h_;
};

// Custom kinds (BCD, SQL time stamps): one handler object per kind, registered once, whose
// code is handed out from CFirstUserType on.
class TCustomVariantType {
public:
    explicit TCustomVariantType(String name);
    // For the kinds of the run-time library itself, whose codes are fixed.
    TCustomVariantType(String name, TVarType code);
    virtual ~TCustomVariantType() = default;
    TCustomVariantType(const TCustomVariantType&) = delete;
    TCustomVariantType& operator=(const TCustomVariantType&) = delete;

    TVarType VarType() const { return varType_; }
    // The name used in conversion messages.
    const String& Name() const { return name_; }

    virtual bool IsClear(const Variant& v) const;
    // Converts a value of another kind into this kind.
    virtual Variant Cast(const Variant& source) const;
    // Converts a value of this kind into a standard kind.
    virtual Variant CastTo(const Variant& source, TVarType target) const;
    // Both of this kind: negative, zero or positive.
    virtual int Compare(const Variant& left, const Variant& right) const;
    // Both of this kind.
    virtual Variant BinaryOp(const Variant& left, const Variant& right, TVarOp op) const;
    virtual Variant UnaryOp(const Variant& operand, TVarOp op) const;

private:
    String name_;
    TVarType varType_;
};

const TCustomVariantType* FindCustomVariantType(TVarType code);

// Empty and Null.
Variant Unassigned();
Variant Null();

inline TVarType VarType(const Variant& v) { return v.VType(); }
String VarTypeAsText(TVarType type);

bool VarIsEmpty(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsClear(const Variant& v);
bool VarIsNullOrEmpty(const Variant& v);
bool VarIsStr(const Variant& v);
bool VarIsOrdinal(const Variant& v);
bool VarIsFloat(const Variant& v);
bool VarIsNumeric(const Variant& v);
bool VarIsArray(const Variant& v);
bool VarIsByRef(const Variant& v);
bool VarIsCustom(const Variant& v);
bool VarIsType(const Variant& v, TVarType type);
bool VarIsType(const Variant& v, std::initializer_list<TVarType> types);
bool VarTypeIsValidArrayType(TVarType type);

Variant VarFromDateTime(Double dateTime);
Variant VarFromOleStr(const String& text);
// A by-reference tag (code varByRef) holding a pointer the caller owns; copies share it.
Variant VarByRefCreate(Pointer p);
Pointer VarByRefPointer(const Variant& v);

// Conversion into another kind by the host's rules; EVariantTypeCastError when it cannot be
// done, EVariantOverflowError when the value does not fit.
Variant VarAsType(const Variant& v, TVarType type);
void VarCast(Variant& dest, const Variant& source, TVarType type);
// Text of any value; Null gives the empty text (or Default for VarToStrDef).
String VarToStr(const Variant& v);
String VarToStrDef(const Variant& v, const String& defaultValue);
WideString VarToWideStr(const Variant& v);
WideString VarToWideStrDef(const Variant& v, const WideString& defaultValue);
Double VarToDateTime(const Variant& v);

// Comparison. VarCompareValue: Empty only equals Empty, Null only equals Null, and either
// against a value answers vrNotEqual; otherwise by the operators' rules.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool VarSameValue(const Variant& a, const Variant& b);

bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator%(const Variant& a, const Variant& b);  // mod
Variant operator&(const Variant& a, const Variant& b);  // and
Variant operator|(const Variant& a, const Variant& b);  // or
Variant operator^(const Variant& a, const Variant& b);  // xor
Variant operator-(const Variant& a);                    // negation
Variant operator~(const Variant& a);                    // not
Variant VarIntDiv(const Variant& a, const Variant& b);  // div
Variant VarMod(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarBinaryOp(const Variant& a, const Variant& b, TVarOp op);

// Arrays. Bounds come in (low, high) pairs, one pair per dimension; the element type is one
// that VarTypeIsValidArrayType accepts.
Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType elementType);
Variant VarArrayCreate(const std::vector<Integer>& bounds, TVarType elementType);
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(const std::vector<Variant>& values);
Integer VarArrayDimCount(const Variant& a);
Integer VarArrayLowBound(const Variant& a, Integer dim);
Integer VarArrayHighBound(const Variant& a, Integer dim);
TVarType VarArrayElementType(const Variant& a);
// Raw element memory (elements of the array's type in column order; Variant objects for
// varVariant, varOleStr, varDispatch and varUnknown arrays) until the matching unlock.
Pointer VarArrayLock(Variant& a);
void VarArrayUnlock(Variant& a);
// New high bound of the last dimension; elements kept, new ones cleared.
void VarArrayRedim(Variant& a, Integer highBound);
Variant VarArrayGet(const Variant& a, std::initializer_list<Integer> indices);
void VarArrayPut(Variant& a, const Variant& value, std::initializer_list<Integer> indices);
// Byte arrays and TBytes.
Variant VarArrayFromBytes(const TBytes& bytes);
TBytes VarArrayToBytes(const Variant& a);

// BCD values as a custom kind (code 0x010F, named "FMTBcdVariantType").
TVarType VarFMTBcd();
Variant VarFMTBcdCreate(const TBcd& value);
// The value shaped to precision and scale (EBcdOverflowException "BCD overflow" when its
// integer part does not fit); text in the locale's form.
Variant VarFMTBcdCreate(const String& value, Word precision, Word scale);
Variant VarFMTBcdCreate(Double value, Word precision = 18, Word scale = 4);
bool VarIsFMTBcd(const Variant& v);
// Any numeric or text value as BCD; EVariantTypeCastError when it cannot be read as one.
TBcd VarToBcd(const Variant& v);

// SQL time stamps as a custom kind (code 0x0110, named "SQLTimeStampVariantType"). With
// numbers they work as dates: adding days gives a time stamp, the difference of two is days.
TVarType VarSQLTimeStamp();
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value);
Variant VarSQLTimeStampCreate(TDateTime value);
// Text as StrToDateTime reads it (EConvertError when it cannot).
Variant VarSQLTimeStampCreate(const String& value);
bool VarIsSQLTimeStamp(const Variant& v);
TSQLTimeStamp VarToSQLTimeStamp(const Variant& v);
