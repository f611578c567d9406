/*
 * Orders and compares variants, tests their kinds and turns them into bytes or text.
 * VarCompareValues is the centre: the array comparison calls it back for pairs of elements, so
 * nested arrays work, and VarEqualValues and VarIsEqualEx build on it. The text conversions hand
 * strings straight through and take other values by way of VariantToAnsiBytes.
 */
#include "controls/core/cxVariants.h"

#include "controls/core/dxCore.h"
#include "platform/rtl/CodePage.h"

namespace {

Integer CompareArrays(const Variant& A, const Variant& B) {
    const Integer highA = VarArrayHighBound(A, 1);
    const Integer highB = VarArrayHighBound(B, 1);
    // Size decides before content: high bounds 1 and 2 give -1 without a look at the elements.
    if (highA != highB) return highA - highB;
    for (Integer i = 0; i <= highA; ++i) {
        const Integer result = VarCompareValues(VarArrayGet(A, {i}), VarArrayGet(B, {i}));
        if (result != 0) return result;
    }
    return 0;
}

}  // namespace

Integer VarCompareValues(const Variant& A, const Variant& B) {
    const bool arrayA = VarIsArray(A);
    const bool arrayB = VarIsArray(B);
    if (arrayA && arrayB) return CompareArrays(A, B);
    if (arrayA) return 1;
    if (arrayB) return -1;
    if (VarIsEmpty(A)) return VarIsEmpty(B) ? 0 : -1;
    if (VarIsEmpty(B)) return 1;
    try {
        if (A == B) return 0;
        if (VarIsNull(A)) return -1;
        if (VarIsNull(B)) return 1;
        return A >= B ? 1 : -1;
    } catch (const EVariantError&) {
        return -1;
    }
}

bool VarEqualValues(const Variant& A, const Variant& B) { return VarCompareValues(A, B) == 0; }

bool VarIsEqualEx(const Variant& A, const Variant& B) {
    const bool anyNull = VarIsNull(A) || VarIsNull(B);
    const bool anyBoolean = VarType(A) == varBoolean || VarType(B) == varBoolean;
    // A Null on either side keeps the ordinary comparison, so a Boolean is never matched against
    // the text form of Null.
    if (anyNull || !anyBoolean) return VarEqualValues(A, B);
    try {
        return VarToWideStr(A) == VarToWideStr(B);
    } catch (const EVariantError&) {
        return false;
    }
}

bool VarTypeHoldsDate(TVarType AVarType) { return AVarType == varDate || AVarType == VarSQLTimeStamp(); }
bool VarHoldsDate(const Variant& V) { return VarTypeHoldsDate(VarType(V)); }
bool VarHoldsNumber(const Variant& V) { return VarIsNumeric(V) || VarIsFMTBcd(V); }
bool VarIsNullOrEmptyText(const Variant& V) { return VarIsNull(V) || (VarIsStr(V) && V.AsString().empty()); }
bool VarIsBlobData(const Variant& V) { return VarIsStr(V) || (VarIsArray(V) && VarArrayDimCount(V) == 1); }

AnsiString VariantToAnsiBytes(const Variant& V) {
    if (VarIsArray(V) && VarArrayDimCount(V) == 1) {
        const Integer low = VarArrayLowBound(V, 1);
        const Integer high = VarArrayHighBound(V, 1);
        AnsiString bytes;
        // The subtraction runs in 64 bits so that bounds far apart cannot overflow it; an empty
        // array, its high bound one below the low, reserves 0.
        bytes.reserve(static_cast<std::size_t>(Int64(high) - low + 1));
        // Elements of a byte array are its bytes; wider elements give their lowest byte.
        for (Integer i = low; i <= high; ++i) bytes.push_back(static_cast<char>(VarArrayGet(V, {i}).AsInteger()));
        return bytes;
    }
    // Returned untouched, because a trip through UTF-16 and the system code page could change the
    // bytes.
    if (VarType(V) == varString) return V.AsAnsiString();
    return StringToAnsi(VarToStr(V));
}

String VariantToWideText(const Variant& V) {
    if (VarIsStr(V)) return V.AsString();
    // Array bytes are decoded as text here: 72 and 105 give "Hi".
    return AnsiToWideByCodePage(VariantToAnsiBytes(V), CP_ACP);
}

String VariantToUnicodeText(const Variant& V) { return VariantToWideText(V); }
