// Variant arrays: creation, bounds, element access, locking and resizing.

#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantImpl.h"

#include <cstring>
#include <limits>

namespace {

// Upper limit on an array's memory (the host's arrays never exceeded 2 GB), so that a bad bound
// from outside is refused instead of exhausting memory.
constexpr std::size_t MaxArrayBytes = 0x7FFFFFFF;

// Gives the routines below one place to reject a variant that holds no array. The reference points
// into the variant's own array object, so it must not be used after that variant is reassigned or
// destroyed.
TVarArray& ArrayOf(const Variant& a) {
    TVarArray* array = VarImpl::Array(a);
    if (!array) VarInvalidArgError();
    return *array;
}

// The offset counts elements of T, not bytes, so sizeof(T) has to equal ElementSize for the
// array's element type. Copying through memcpy lets 64-bit words hold values of other types
// without breaking the aliasing rules.
template <typename T>
T Load(const UInt64* base, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const Byte*>(base) + offset * sizeof(T), sizeof(T));
    return value;
}

// Mirror of Load. T is deduced from the argument, so the caller must pass a value of exactly the
// stored width; Put casts its Boolean to SmallInt for this reason.
template <typename T>
void Store(UInt64* base, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<Byte*>(base) + offset * sizeof(T), &value, sizeof(T));
}

}  // namespace

// Of the string kinds only varOleStr is accepted, so an array asked for with varString or
// varUString is refused by the constructor.
bool VarTypeIsValidArrayType(TVarType type) {
    switch (type) {
        case varSmallint:
        case varInteger:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate:
        case varOleStr:
        case varDispatch:
        case varError:
        case varBoolean:
        case varVariant:
        case varUnknown:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varUInt64: return true;
        default: return false;
    }
}

// Decides which of the two stores is in use: items_ for these kinds, raw_ for the rest. Creation,
// reads, writes, resizing and Data all have to ask this same question, or they would touch the
// store that is empty.
bool TVarArray::HoldsVariants(TVarType t) {
    return t == varVariant || t == varOleStr || t == varDispatch || t == varUnknown;
}

// Meaningful only for kinds kept in raw_. The default of 8 serves Double, Currency, Date and the
// two 64-bit integers; kinds held as variants would also land there, which is why callers test
// HoldsVariants first.
std::size_t TVarArray::ElementSize(TVarType t) {
    switch (t) {
        case varShortInt:
        case varByte: return 1;
        case varSmallint:
        case varWord:
        case varBoolean: return 2;  // stored as the host's 16-bit Boolean (-1 or 0)
        case varInteger:
        case varSingle:
        case varLongWord:
        case varError: return 4;
        default: return 8;
    }
}

// Multiplies the dimensions together and checks the memory limit after each one. With 4-byte
// elements the largest count is 536870911. A dimension of zero elements is allowed and makes the
// whole count zero.
std::size_t TVarArray::CountOf(const std::vector<TVarArrayBound>& bounds, TVarType elementType) {
    std::size_t size = HoldsVariants(elementType) ? sizeof(Variant) : ElementSize(elementType);
    std::size_t count = 1;
    for (const auto& b : bounds) {
        if (b.ElementCount < 0) VarArrayCreateError();
        count *= static_cast<std::size_t>(b.ElementCount);
        // Checking inside the loop keeps a 64-bit product from wrapping: what was accepted so far
        // is below 2^31 bytes and the next factor is below 2^31, so the result stays under 2^62
        // before it is compared.
        if (count * size > MaxArrayBytes) VarArrayCreateError();
    }
    return count;
}

TVarArray::TVarArray(TVarType elementType, std::vector<TVarArrayBound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)) {
    // The member bounds_ is tested, not the parameter, which has already been moved from.
    if (!VarTypeIsValidArrayType(elementType_) || bounds_.empty()) VarArrayCreateError();
    count_ = CountOf(bounds_, elementType_);
    Allocate();
}

// Copies the elements of both stores but starts unlocked, because a lock protects a pointer into
// the original's storage and nobody holds one into the copy.
TVarArray::TVarArray(const TVarArray& other)
    : elementType_(other.elementType_),
      bounds_(other.bounds_),
      count_(other.count_),
      lockCount_(0),
      raw_(other.raw_),
      items_(other.items_) {}

void TVarArray::Allocate() {
    if (HoldsVariants(elementType_)) {
        items_.resize(count_);
    } else {
        // Rounds the byte size up to whole 64-bit words: three SmallInts need 6 bytes, and (6 + 7)
        // / 8 gives one word. Zero elements give no words.
        raw_.assign((count_ * ElementSize(elementType_) + 7) / 8, 0);
    }
}

void TVarArray::Unlock() {
    // Unlocking an array that is not locked is the caller's fault, never a silent no-op.
    if (lockCount_ == 0) throw EVariantUnexpectedError(u"Unexpected variant error");
    --lockCount_;
}

// Turns one index per dimension into a flat position, the first dimension varying fastest. With
// bounds 0..2 and 1..4, indices (2, 3) give 2 + (3 - 1) * 3 = 8. Get and Put do no range check of
// their own, so this is where indices are validated.
std::size_t TVarArray::Offset(const Integer* indices, std::size_t count) const {
    if (count != bounds_.size()) VarBadIndexError();
    std::size_t offset = 0, stride = 1;
    for (std::size_t d = 0; d < count; ++d) {
        // Widened to 64 bits because an index far from the low bound could overflow a 32-bit
        // subtraction. In a dimension without elements every index fails the next test.
        Int64 rel = Int64(indices[d]) - bounds_[d].LowBound;
        if (rel < 0 || rel >= bounds_[d].ElementCount) VarBadIndexError();
        offset += static_cast<std::size_t>(rel) * stride;
        stride *= static_cast<std::size_t>(bounds_[d].ElementCount);
    }
    return offset;
}

// Rebuilds a variant of the element kind from the raw bytes. Date and Error go through named
// factories because their storage is a plain Double or Integer, which the ordinary constructors
// would label as such.
Variant TVarArray::Get(std::size_t offset) const {
    if (HoldsVariants(elementType_)) return items_[offset];
    const UInt64* p = raw_.data();
    switch (elementType_) {
        case varSmallint: return Variant(Load<SmallInt>(p, offset));
        case varInteger: return Variant(Load<Integer>(p, offset));
        case varSingle: return Variant(Load<Single>(p, offset));
        case varDouble: return Variant(Load<Double>(p, offset));
        case varCurrency: return Variant(Currency::FromRaw(Load<Int64>(p, offset)));
        case varDate: return Variant::FromDate(Load<Double>(p, offset));
        case varError: return Variant::FromError(Load<Integer>(p, offset));
        case varBoolean: return Variant(Load<SmallInt>(p, offset) != 0);
        case varShortInt: return Variant(Load<ShortInt>(p, offset));
        case varByte: return Variant(Load<Byte>(p, offset));
        case varWord: return Variant(Load<Word>(p, offset));
        case varLongWord: return Variant(Load<LongWord>(p, offset));
        case varInt64: return Variant(Load<Int64>(p, offset));
        case varUInt64: return Variant(Load<UInt64>(p, offset));
        default: VarBadTypeError();
    }
}

void TVarArray::Put(std::size_t offset, const Variant& value) {
    // An array of variants keeps each value with its own kind, so nothing is converted here and
    // even Null can be stored.
    if (elementType_ == varVariant) {
        items_[offset] = value;
        return;
    }
    // Converted first, so a failed conversion leaves the element as it was.
    Variant v = VarAsType(value, elementType_);
    if (HoldsVariants(elementType_)) {
        items_[offset] = std::move(v);
        return;
    }
    UInt64* p = raw_.data();
    const auto& s = VarImpl::S(v);
    switch (elementType_) {
        case varSmallint: Store(p, offset, s.i16); break;
        case varInteger:
        case varError: Store(p, offset, s.i32); break;
        case varSingle: Store(p, offset, s.f32); break;
        case varDouble:
        case varDate: Store(p, offset, s.f64); break;
        case varCurrency:
        case varInt64: Store(p, offset, s.i64); break;
        // The in-memory form is 16 bits wide with -1 for True, which code reading through the
        // pointer from Data will see; Get accepts any nonzero value as True.
        case varBoolean: Store(p, offset, SmallInt(s.b ? -1 : 0)); break;
        case varShortInt: Store(p, offset, s.i8); break;
        case varByte: Store(p, offset, s.u8); break;
        case varWord: Store(p, offset, s.u16); break;
        case varLongWord: Store(p, offset, s.u32); break;
        case varUInt64: Store(p, offset, s.u64); break;
        default: VarBadTypeError();
    }
}

// What the pointer addresses depends on the element kind: Variant objects for the kinds in
// HoldsVariants, strings and interfaces included, and packed values for all others.
Pointer TVarArray::Data() {
    if (HoldsVariants(elementType_)) return items_.data();
    return raw_.data();
}

// Changes only the high bound of the last dimension and keeps the elements that still fit. A
// locked array is refused because resizing may move the storage and leave the pointer given out by
// VarArrayLock dangling.
void TVarArray::RedimLast(Integer highBound) {
    if (lockCount_ > 0) VarArrayLockedError();
    auto bounds = bounds_;
    // A high bound one below the low bound gives a count of zero and empties the array; anything
    // lower is an error.
    Int64 newCount = Int64(highBound) - bounds.back().LowBound + 1;
    if (newCount < 0 || newCount > std::numeric_limits<Integer>::max()) VarArrayCreateError();
    bounds.back().ElementCount = static_cast<Integer>(newCount);
    // The new size is worked out on a copy of the bounds, so a refusal here leaves the array
    // untouched.
    std::size_t count = CountOf(bounds, elementType_);
    // The last dimension varies slowest, so its elements are whole blocks at the end.
    if (HoldsVariants(elementType_))
        items_.resize(count);
    else
        raw_.resize((count * ElementSize(elementType_) + 7) / 8, 0);
    if (!HoldsVariants(elementType_) && count < count_) {
        // Zero the bytes of the partially used last word so a later growth starts clear.
        std::size_t used = count * ElementSize(elementType_);
        // Shrinking a Byte array from 16 to 10 elements keeps two words; bytes 10 to 15 are
        // cleared here, since resize sets only newly added words to zero.
        std::memset(reinterpret_cast<Byte*>(raw_.data()) + used, 0, raw_.size() * 8 - used);
    }
    // Committed last, after the storage has been resized, so bounds and count never describe
    // elements that could not be allocated.
    bounds_ = std::move(bounds);
    count_ = count;
}

// ---- public routines ----------------------------------------------------------------------

Variant VarArrayCreate(const std::vector<Integer>& bounds, TVarType elementType) {
    // Bounds come as low, high pairs: {0, 2, 1, 3} describes two dimensions of three elements
    // each, so an odd number of values cannot be valid.
    if (bounds.empty() || bounds.size() % 2 != 0) VarArrayCreateError();
    std::vector<TVarArrayBound> dims;
    for (std::size_t i = 0; i < bounds.size(); i += 2) {
        Int64 count = Int64(bounds[i + 1]) - bounds[i] + 1;
        if (count < 0 || count > std::numeric_limits<Integer>::max()) VarArrayCreateError();
        dims.push_back({static_cast<Integer>(count), bounds[i]});
    }
    return VarImpl::MakeArray(TVarArrayPtr(new TVarArray(elementType, std::move(dims))));
}

Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType elementType) {
    return VarArrayCreate(std::vector<Integer>(bounds), elementType);
}

Variant VarArrayOf(const std::vector<Variant>& values) {
    // An empty list asks for bounds 0 to -1, which VarArrayCreate accepts as an array without
    // elements.
    Variant a = VarArrayCreate({0, static_cast<Integer>(values.size()) - 1}, varVariant);
    auto& array = ArrayOf(a);
    // The list position can serve as the flat offset because the array has one dimension.
    for (std::size_t i = 0; i < values.size(); ++i) array.Put(i, values[i]);
    return a;
}

Variant VarArrayOf(std::initializer_list<Variant> values) { return VarArrayOf(std::vector<Variant>(values)); }

// Answers 0 for a variant that is not an array, where the other queries raise an error.
Integer VarArrayDimCount(const Variant& a) {
    TVarArray* array = VarImpl::Array(a);
    return array ? static_cast<Integer>(array->Bounds().size()) : 0;
}

Integer VarArrayLowBound(const Variant& a, Integer dim) {
    const auto& bounds = ArrayOf(a).Bounds();
    // Dimensions are numbered from 1, hence the dim - 1 when the bounds are read.
    if (dim < 1 || dim > static_cast<Integer>(bounds.size())) VarBadIndexError();
    return bounds[dim - 1].LowBound;
}

Integer VarArrayHighBound(const Variant& a, Integer dim) {
    const auto& bounds = ArrayOf(a).Bounds();
    if (dim < 1 || dim > static_cast<Integer>(bounds.size())) VarBadIndexError();
    return bounds[dim - 1].LowBound + bounds[dim - 1].ElementCount - 1;
}

TVarType VarArrayElementType(const Variant& a) { return ArrayOf(a).ElementType(); }

// The pointer stays usable while the lock is held, as RedimLast refuses a locked array. Pair each
// call with VarArrayUnlock; an extra unlock raises an error.
Pointer VarArrayLock(Variant& a) {
    auto& array = ArrayOf(a);
    array.Lock();
    return array.Data();
}

void VarArrayUnlock(Variant& a) { ArrayOf(a).Unlock(); }

void VarArrayRedim(Variant& a, Integer highBound) { ArrayOf(a).RedimLast(highBound); }

Variant VarArrayGet(const Variant& a, std::initializer_list<Integer> indices) {
    const auto& array = ArrayOf(a);
    return array.Get(array.Offset(indices.begin(), indices.size()));
}

void VarArrayPut(Variant& a, const Variant& value, std::initializer_list<Integer> indices) {
    auto& array = ArrayOf(a);
    array.Put(array.Offset(indices.begin(), indices.size()), value);
}

Variant VarArrayFromBytes(const TBytes& bytes) {
    Variant a = VarArrayCreate({0, static_cast<Integer>(bytes.size()) - 1}, varByte);
    // Byte elements are packed without gaps, so one block copy fills the array.
    if (!bytes.empty()) std::memcpy(ArrayOf(a).Data(), bytes.data(), bytes.size());
    return a;
}

// Null and empty variants give no bytes; anything else must be a one-dimensional array. Its low
// bound is not carried over, so the first element always becomes byte 0.
TBytes VarArrayToBytes(const Variant& a) {
    if (VarIsNullOrEmpty(a)) return {};
    TVarArray* array = VarImpl::Array(a);
    if (!array || array->Bounds().size() != 1) VarCastError(a.VType(), varArray | varByte);
    if (array->ElementType() == varByte) return TBytes(array->Bytes(), array->Bytes() + array->Count());
    TBytes result(array->Count());
    // Converting to varByte first applies the range check: an element of 300 raises an overflow
    // instead of being cut to 44.
    for (std::size_t i = 0; i < array->Count(); ++i) result[i] = static_cast<Byte>(VarAsType(array->Get(i), varByte).AsInteger());
    return result;
}
