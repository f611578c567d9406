/*
 * Keeps a Variant's type code and payload in step through construction, copying, moving and
 * clearing, and maps type codes to names and custom handlers. Scalars sit in a union; strings,
 * arrays, custom data and interfaces sit in the std::variant member, and the type code tells how
 * to read either. Custom handlers enter one mutex-guarded registry from their constructors, and
 * lookups by code serve the type names and the clear test. Failed conversions and bad operations
 * leave as exceptions through the small helpers at the top.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/VariantImpl.h"

#include <mutex>

// ---- errors -------------------------------------------------------------------------------

void VarCastError(TVarType source, TVarType target) {
    // For varNull and varInteger this reads "Could not convert variant of type (Null) into type
    // (Integer)".
    throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(source) +
                                u") into type (" + VarTypeAsText(target) + u")");
}

void VarOverflowError(TVarType source, TVarType target) {
    throw EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(source) +
                                u") into type (" + VarTypeAsText(target) + u")");
}

void VarOverflowError() { throw EVariantOverflowError(u"Variant overflow"); }
void VarInvalidOp() { throw EVariantInvalidOpError(u"Invalid variant operation"); }
void VarBadTypeError() { throw EVariantBadVarTypeError(u"Invalid variant type"); }
void VarBadIndexError() { throw EVariantBadIndexError(u"Variant or safe array index out of bounds"); }
void VarArrayLockedError() { throw EVariantArrayLockedError(u"Variant or safe array is locked"); }
void VarArrayCreateError() { throw EVariantArrayCreateError(u"Error creating variant or safe array"); }
void VarInvalidArgError() { throw EVariantInvalidArgError(u"Invalid argument"); }

// ---- custom kinds -------------------------------------------------------------------------

namespace {

// Holds plain pointers it does not own, and no entry is taken out again, so a handler must live as
// long as its code can be looked up. A null slot is a code not yet taken.
struct TCustomTypeRegistry {
    std::mutex lock;
    std::vector<const TCustomVariantType*> types;  // index = code - CFirstUserType
};

TCustomTypeRegistry& CustomTypes() {
    // Local to the function so that it is built on first use: a handler that is a global of
    // another unit may register before this unit's own globals exist.
    static TCustomTypeRegistry registry;
    return registry;
}

void Register(const TCustomVariantType* kind, TVarType code) {
    auto& reg = CustomTypes();
    std::lock_guard guard(reg.lock);
    std::size_t index = code - CFirstUserType;
    // Codes may arrive out of order: 0x0110 coming first gives index 1, so the list grows to two
    // and slot 0 stays null for 0x010F.
    if (reg.types.size() <= index) reg.types.resize(index + 1, nullptr);
    // Takes the occupant's name directly. VarTypeAsText would look the code up and lock the same
    // mutex, which is not recursive.
    if (reg.types[index]) throw EVariantError(u"Custom variant type already used by " + reg.types[index]->Name());
    reg.types[index] = kind;
}

// The library's own kinds take the first codes whatever registers first, so their codes never
// depend on the order in which units start.
void EnsureBuiltinKinds() {
    // The static's initialiser runs once, and other threads wait for it. Nothing it calls may come
    // back here, since re-entering a static's initialisation is undefined; the constructor with a
    // fixed code therefore does not call this function.
    static const bool done = [] {
        VarFMTBcd();
        VarSQLTimeStamp();
        return true;
    }();
    (void)done;
}

}  // namespace

TCustomVariantType::TCustomVariantType(String name, TVarType code) : name_(std::move(name)), varType_(code) {
    // The upper limit keeps a kind's code clear of the varArray and varByRef bits, which are
    // combined with it.
    if (code < CFirstUserType || code > varTypeMask) VarBadTypeError();
    Register(this, code);
}

TCustomVariantType::TCustomVariantType(String name) : name_(std::move(name)) {
    // Must come before the lock is taken, because registering the built-in kinds locks the same
    // mutex.
    EnsureBuiltinKinds();
    auto& reg = CustomTypes();
    std::lock_guard guard(reg.lock);
    // Takes the lowest free slot. With 0x010F and 0x0110 in use, the index is 2 and the code
    // becomes 0x0111.
    std::size_t index = 0;
    while (index < reg.types.size() && reg.types[index]) ++index;
    if (CFirstUserType + index > varTypeMask)
        throw EVariantError(u"Too many custom variant types have been registered");
    varType_ = static_cast<TVarType>(CFirstUserType + index);
    if (index == reg.types.size()) reg.types.push_back(nullptr);
    reg.types[index] = this;
}

const TCustomVariantType* FindCustomVariantType(TVarType code) {
    // The system's own types are never custom: answered without the registry's lock, as the
    // null and clear tests of every value ask.
    if (code < CFirstUserType) return nullptr;
    EnsureBuiltinKinds();
    auto& reg = CustomTypes();
    // Registration may reallocate the list, so reading it needs the lock too. The pointer given
    // back outlives a reallocation, as the list holds only addresses.
    std::lock_guard guard(reg.lock);
    if (code < CFirstUserType || code - CFirstUserType >= static_cast<int>(reg.types.size())) return nullptr;
    return reg.types[code - CFirstUserType];
}

bool TCustomVariantType::IsClear(const Variant&) const { return false; }

// The defaults from here on refuse by raising, so a kind overrides just the operations it
// supports. The helpers do not return, hence no return statement.
Variant TCustomVariantType::Cast(const Variant& source) const { VarCastError(source.VType(), VarType()); }

Variant TCustomVariantType::CastTo(const Variant& source, TVarType target) const {
    VarCastError(source.VType(), target);
}

int TCustomVariantType::Compare(const Variant&, const Variant&) const { VarInvalidOp(); }

Variant TCustomVariantType::BinaryOp(const Variant&, const Variant&, TVarOp) const { VarInvalidOp(); }

Variant TCustomVariantType::UnaryOp(const Variant&, TVarOp) const { VarInvalidOp(); }

// ---- type names ---------------------------------------------------------------------------

String VarTypeAsText(TVarType type) {
    // Indexed by type code, 0x0000 to 0x0015, so the order is fixed; "$000F" fills the place of a
    // code without a name.
    static const char16_t* const names[] = {
        u"Empty",    u"Null",     u"Smallint", u"Integer", u"Single", u"Double",   u"Currency", u"Date",
        u"OleStr",   u"Dispatch", u"Error",    u"Boolean", u"Variant", u"Unknown", u"Decimal",  u"$000F",
        u"ShortInt", u"Byte",     u"Word",     u"LongWord", u"Int64", u"UInt64"};
    // The flags are cut off for the lookup and come back as prefixes below: 0x6011 has base 0x0011
    // and gives "ByRef Array Byte".
    TVarType base = type & varTypeMask;
    String result;
    if (base < std::size(names)) {
        result = names[base];
    } else if (base == varString) {
        result = u"String";
    } else if (base == 0x0101) {
        result = u"Any";
    } else if (base == varUString) {
        result = u"UnicodeString";
    } else if (const TCustomVariantType* custom = FindCustomVariantType(base)) {
        result = custom->Name();
    } else {
        static const char16_t digits[] = u"0123456789ABCDEF";
        result = u"$";
        // Four hexadecimal digits from the highest down, so an unregistered 0x0FFF reads "$0FFF".
        for (int shift = 12; shift >= 0; shift -= 4) result += digits[(base >> shift) & 0xF];
    }
    if (type & varArray) result = u"Array " + result;
    if (type & varByRef) result = u"ByRef " + result;
    return result;
}

// ---- storage ------------------------------------------------------------------------------

void TVarArrayDeleter::operator()(TVarArray* p) const noexcept { delete p; }

Variant VarImpl::MakeArray(TVarArrayPtr array) {
    Variant v;
    // The element type is read before the move on the next line, which leaves the array pointer
    // null.
    v.vt_ = static_cast<TVarType>(varArray | array->ElementType());
    v.h_ = std::move(array);
    return v;
}

Variant::Variant(const Variant& other) : vt_(other.vt_), s_(other.s_) {
    // The case numbers are the positions of the alternatives in h_'s declaration, so a change
    // there must be matched here. Arrays and custom data are held by unique_ptr and need a new
    // object for the copy; an interface copy shares the object.
    switch (other.h_.index()) {
        case 0: break;
        case 1: h_ = std::get<1>(other.h_); break;
        case 2: h_ = std::get<2>(other.h_); break;
        case 3: h_ = TVarArrayPtr(new TVarArray(*std::get<3>(other.h_))); break;  // arrays copy deeply
        case 4: h_ = std::get<4>(other.h_)->Clone(); break;
        case 5: h_ = std::get<5>(other.h_); break;
    }
}

Variant::Variant(Variant&& other) noexcept : vt_(other.vt_), s_(other.s_), h_(std::move(other.h_)) {
    // A moved-from unique_ptr is null but still the active alternative, and copying such a value
    // would dereference it. Resetting both members leaves a proper Empty.
    other.vt_ = varEmpty;
    other.h_ = std::monostate{};
}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // The copy is finished before the target is touched, so a failure while copying leaves the
        // old value in place.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) {
    if (this != &other) {
        // Comes before any change, so a refusal leaves both values as they were. This check is why
        // move assignment, unlike move construction, is not noexcept.
        CheckNotLocked();
        vt_ = other.vt_;
        s_ = other.s_;
        h_ = std::move(other.h_);
        other.vt_ = varEmpty;
        other.h_ = std::monostate{};
    }
    return *this;
}

Variant::~Variant() = default;

void Variant::CheckNotLocked() const {
    // A lock means that raw element memory has been handed out; replacing the value would free it
    // under its user.
    if (auto* a = VarImpl::Array(*this); a && a->LockCount() > 0) VarArrayLockedError();
}

void Variant::Clear() {
    CheckNotLocked();
    vt_ = varEmpty;
    s_.i64 = 0;
    h_ = std::monostate{};
}

Variant::Variant(bool value) noexcept : vt_(varBoolean) { s_.b = value; }
Variant::Variant(signed char value) noexcept : vt_(varShortInt) { s_.i8 = value; }
Variant::Variant(unsigned char value) noexcept : vt_(varByte) { s_.u8 = value; }
Variant::Variant(short value) noexcept : vt_(varSmallint) { s_.i16 = value; }
Variant::Variant(unsigned short value) noexcept : vt_(varWord) { s_.u16 = value; }
Variant::Variant(int value) noexcept : vt_(varInteger) { s_.i32 = value; }
Variant::Variant(unsigned int value) noexcept : vt_(varLongWord) { s_.u32 = value; }
// long goes to the 64-bit kinds even where it is 32 bits wide, so the type code does not vary with
// the platform.
Variant::Variant(long value) noexcept : vt_(varInt64) { s_.i64 = value; }
Variant::Variant(unsigned long value) noexcept : vt_(varUInt64) { s_.u64 = value; }
Variant::Variant(long long value) noexcept : vt_(varInt64) { s_.i64 = value; }
Variant::Variant(unsigned long long value) noexcept : vt_(varUInt64) { s_.u64 = value; }
Variant::Variant(float value) noexcept : vt_(varSingle) { s_.f32 = value; }
Variant::Variant(double value) noexcept : vt_(varDouble) { s_.f64 = value; }
Variant::Variant(long double value) noexcept : vt_(varDouble) { s_.f64 = static_cast<double>(value); }
// Kept as the raw integer, not as a floating-point value, so no digits are lost.
Variant::Variant(Currency value) noexcept : vt_(varCurrency) { s_.i64 = value.Raw(); }
Variant::Variant(const String& value) : vt_(varUString), h_(value) {}
Variant::Variant(String&& value) noexcept : vt_(varUString), h_(std::move(value)) {}
// A null pointer gives an empty string of kind varUString, not an Empty value.
Variant::Variant(const char16_t* value) : vt_(varUString), h_(String(value ? value : u"")) {}
Variant::Variant(const AnsiString& value) : vt_(varString), h_(value) {}
Variant::Variant(AnsiString&& value) noexcept : vt_(varString), h_(std::move(value)) {}
Variant::Variant(const char* value) : vt_(varString), h_(AnsiString(value ? value : "")) {}
Variant::Variant(const TBytes& value) : Variant(VarArrayFromBytes(value)) {}
Variant::Variant(const TInterfacePtr<IInterface>& value) : vt_(varUnknown), h_(value) {}

Variant Variant::FromDate(Double value) noexcept {
    Variant v(value);
    // Only the code changes, as a date shares the Double payload. FromOleStr and FromError retag a
    // string and an Integer in the same way.
    v.vt_ = varDate;
    return v;
}

Variant Variant::FromOleStr(String value) noexcept {
    Variant v(std::move(value));
    v.vt_ = varOleStr;
    return v;
}

Variant Variant::FromError(Integer code) noexcept {
    Variant v(code);
    v.vt_ = varError;
    return v;
}

Variant Variant::FromDispatch(TInterfacePtr<IInterface> value) noexcept {
    Variant v;
    v.vt_ = varDispatch;
    v.h_ = std::move(value);
    return v;
}

Variant Variant::FromCustom(const TCustomVariantType& kind, std::unique_ptr<TCustomVarData> data) {
    // Refusing null here lets the copy constructor call Clone unchecked, and lets VarIsCustom take
    // a null CustomData to mean another kind.
    if (!data) VarInvalidArgError();
    Variant v;
    v.vt_ = kind.VarType();
    v.h_ = std::move(data);
    return v;
}

Variant Variant::FromByRef(Pointer p) noexcept {
    Variant v;
    v.vt_ = varByRef;
    v.s_.ptr = p;
    return v;
}

const TCustomVarData* Variant::CustomData() const noexcept {
    auto* p = std::get_if<std::unique_ptr<TCustomVarData>>(&h_);
    return p ? p->get() : nullptr;
}

TCustomVarData* Variant::CustomData() noexcept {
    auto* p = std::get_if<std::unique_ptr<TCustomVarData>>(&h_);
    return p ? p->get() : nullptr;
}

TInterfacePtr<IInterface> Variant::AsInterface() const {
    // Empty gives a nil interface, but Null falls through to the cast error.
    if (vt_ == varEmpty) return nullptr;
    if (vt_ == varUnknown || vt_ == varDispatch) return std::get<TInterfacePtr<IInterface>>(h_);
    VarCastError(vt_, varUnknown);
}

Variant Variant::operator[](Integer index) const { return VarArrayGet(*this, {index}); }

// The result is complete before the assignment, so an operator that raises leaves the left side
// unchanged, and v += v works.
Variant& Variant::operator+=(const Variant& r) { return *this = *this + r; }
Variant& Variant::operator-=(const Variant& r) { return *this = *this - r; }
Variant& Variant::operator*=(const Variant& r) { return *this = *this * r; }
Variant& Variant::operator/=(const Variant& r) { return *this = *this / r; }

// ---- creators and tests -------------------------------------------------------------------

Variant Unassigned() { return Variant(); }

Variant Null() {
    Variant v;
    VarImpl::SetType(v, varNull);
    return v;
}

Variant VarFromDateTime(Double dateTime) { return Variant::FromDate(dateTime); }
Variant VarFromOleStr(const String& text) { return Variant::FromOleStr(text); }
Variant VarByRefCreate(Pointer p) { return Variant::FromByRef(p); }

Pointer VarByRefPointer(const Variant& v) {
    if (!(v.VType() & varByRef)) VarCastError(v.VType(), varByRef);
    return VarImpl::S(v).ptr;
}

// Compares the whole code, so an array of varByte (0x2011) is not integral. varBoolean is left out
// here and added by VarIsOrdinal.
bool VarTypeIsIntegral(TVarType t) {
    switch (t) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varUInt64: return true;
        default: return false;
    }
}

bool VarTypeIsStr(TVarType t) { return t == varOleStr || t == varString || t == varUString; }

bool VarIsEmpty(const Variant& v) { return v.VType() == varEmpty; }
bool VarIsNull(const Variant& v) { return v.VType() == varNull; }
bool VarIsNullOrEmpty(const Variant& v) { return v.VType() == varEmpty || v.VType() == varNull; }

bool VarIsClear(const Variant& v) {
    TVarType t = v.VType();
    if (t == varEmpty) return true;
    // A nil interface counts as clear. Null does not: it matches no test here and ends at false.
    if (t == varUnknown || t == varDispatch) return !v.AsInterface();
    if (const TCustomVariantType* custom = FindCustomVariantType(t)) return custom->IsClear(v);
    return false;
}

bool VarIsStr(const Variant& v) { return VarTypeIsStr(v.VType()); }
bool VarIsOrdinal(const Variant& v) { return VarTypeIsIntegral(v.VType()) || v.VType() == varBoolean; }

bool VarIsFloat(const Variant& v) {
    TVarType t = v.VType();
    // Currency counts although its payload is an integer. varDate does not, so VarIsNumeric is
    // false for dates, as it is for custom kinds such as BCD.
    return t == varSingle || t == varDouble || t == varCurrency;
}

bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }
bool VarIsArray(const Variant& v) { return (v.VType() & varArray) != 0; }
bool VarIsByRef(const Variant& v) { return (v.VType() & varByRef) != 0; }
bool VarIsCustom(const Variant& v) { return v.CustomData() != nullptr; }
// An exact match, flags included: a byte array is of type varArray or-ed with varByte, not
// varByte.
bool VarIsType(const Variant& v, TVarType type) { return v.VType() == type; }

bool VarIsType(const Variant& v, std::initializer_list<TVarType> types) {
    for (TVarType t : types)
        if (v.VType() == t) return true;
    return false;
}
