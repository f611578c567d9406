/*
 * Wraps one Oracle interval descriptor, year-month or day-second, with a null indicator of -1 for
 * null and 0 for a value. The descriptor is allocated on first use: methods that need it go
 * through OCIInterval(), which fills an empty slot. FNativeHandle records whether the descriptor
 * belongs to the object or was lent by a caller, and only an owned one is freed. Setters change
 * the descriptor first and clear the null indicator last.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"

#include <vector>

namespace {

ub4 IntervalDescriptorType(Word dataType) {
    switch (dataType) {
        case dcOraIntervalYM: return OCI_DTYPE_INTERVAL_YM;
        case dcOraIntervalDS: return OCI_DTYPE_INTERVAL_DS;
        default: Assert(false, u"Invalid interval data type"); return OCI_DTYPE_INTERVAL_YM;
    }
}

}  // namespace

TOraInterval::TOraInterval(Word DataType) : FDescriptorType(IntervalDescriptorType(DataType)) {
    // Allocated once the data type is known to be valid, so a refused type leaves nothing behind.
    phOCIInterval = new pOCIInterval(nullptr);
    FIndicator = new sb2(-1);
}

TOraInterval::~TOraInterval() {
    try {
        FreeInterval();
    } catch (const Exception&) {
        // A library already unloaded took its descriptors with it.
    }
    delete phOCIInterval;
    delete FIndicator;
}

void TOraInterval::SetDescriptorType(ub4 Value) {
    // The same type keeps descriptor and value. Another type must free the descriptor before
    // FDescriptorType changes, because OCIDescriptorFree needs the type it was allocated with.
    if (Value == FDescriptorType) return;
    FreeInterval();
    FDescriptorType = Value;
}

void TOraInterval::AllocInterval() {
    if (*phOCIInterval) return;
    if (!OCIEnvironmentReady) EnsureOCIInitialized();
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDescriptorAlloc(GlobalOCIEnv, phOCIInterval, FDescriptorType, 0, nullptr), error);
    FNativeHandle = true;
}

void TOraInterval::FreeInterval() {
    if (!*phOCIInterval) return;
    // The fields are reset before the OCI call, so the object is already empty and null if freeing
    // raises.
    pOCIInterval descriptor = *phOCIInterval;
    const bool owned = FNativeHandle;
    *phOCIInterval = nullptr;
    *FIndicator = -1;
    FNativeHandle = false;
    if (owned) OCIDescriptorFree(descriptor, FDescriptorType);
}

pOCIInterval TOraInterval::OCIInterval() {
    AllocInterval();
    return *phOCIInterval;
}

// The caller's descriptor is borrowed: with FNativeHandle false, FreeInterval forgets it without
// freeing it.
void TOraInterval::SetOCIInterval(pOCIInterval Value) {
    FreeInterval();
    *phOCIInterval = Value;
    FNativeHandle = false;
    if (Value) *FIndicator = 0;
}

pOCIInterval* TOraInterval::OCIIntervalPtr() {
    AllocInterval();
    return phOCIInterval;
}

void TOraInterval::AssignTo(TOraInterval* Dest) {
    Dest->SetDescriptorType(FDescriptorType);
    Dest->AllocInterval();
    Dest->FLeadPrecision = FLeadPrecision;
    Dest->FFracPrecision = FFracPrecision;
    *Dest->FIndicator = *FIndicator;
    // A null source gives only its type, precisions and indicator; the contents of the
    // destination's descriptor then mean nothing.
    if (IsNull()) return;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIIntervalAssign(GlobalOCIEnv, error, OCIInterval(), Dest->OCIInterval()), error);
}

// Negative, zero or positive as this interval is shorter than, equal to or longer than Dest. The
// indicators play no part.
Integer TOraInterval::Compare(TOraInterval* Dest) {
    sword result = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIIntervalCompare(GlobalOCIEnv, error, OCIInterval(), Dest->OCIInterval(), &result), error);
    return result;
}

String TOraInterval::AsString() {
    if (IsNull()) return {};
    const Integer charSize = OCICharSize(OCIUnicode);
    // Room for 255 characters: at 2 bytes each, 510 bytes.
    std::vector<Byte> buffer(std::size_t(255 * charSize), 0);
    size_t length = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIIntervalToText(GlobalOCIEnv, error, OCIInterval(), FLeadPrecision, FFracPrecision,
                                     buffer.data(), buffer.size(), &length), error);
    return OCITextToStringLen(buffer.data(), Integer(std::min(length, buffer.size())), OCIUnicode);
}

void TOraInterval::SetAsString(const String& Value) {
    if (Value.empty()) {
        *FIndicator = -1;
        return;
    }
    pOCIInterval descriptor = OCIInterval();
    const TOCICallErrorHandle error;
    // The status is checked only after the block, so the converted text is already released when
    // the check raises.
    sword status;
    {
        TOCIText text(Value, OCIUnicode);
        status = OCIIntervalFromText(GlobalOCIEnv, error, text.Data(), size_t(text.Length()), descriptor);
    }
    CheckOCIStatus(status, error);
    // OCIIntervalCheck can succeed as a call and still report bad fields through the flags, hence
    // the second test. The indicator is cleared after both, so refused text leaves it as it was.
    ub4 flags = 0;
    CheckOCIStatus(OCIIntervalCheck(GlobalOCIEnv, error, descriptor, &flags), error);
    if (flags != 0) throw Exception(u"Invalid interval.");
    *FIndicator = 0;
}

void TOraInterval::GetYearMonth(Integer& Year, Integer& Month) {
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIIntervalGetYearMonth(GlobalOCIEnv, error, &Year, &Month, OCIInterval()), error);
}

void TOraInterval::GetDaySecond(Integer& Day, Integer& Hour, Integer& Min, Integer& Sec, Integer& FSec) {
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIIntervalGetDaySecond(GlobalOCIEnv, error, &Day, &Hour, &Min, &Sec, &FSec, OCIInterval()), error);
}

// Gives the descriptor a valid value of zero but leaves the indicator alone; the setters below
// clear it once their own call has succeeded.
void TOraInterval::SetZero() {
    ::OCINumber zero{};
    const Int64 value = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCINumberFromInt(error, &value, sizeof(value), OCI_NUMBER_UNSIGNED, &zero), error);
    CheckOCIStatus(OCIIntervalFromNumber(GlobalOCIEnv, error, OCIInterval(), &zero), error);
}

void TOraInterval::SetYearMonth(Integer Year, Integer Month) {
    SetZero();
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIIntervalSetYearMonth(GlobalOCIEnv, error, Year, Month, OCIInterval()), error);
    *FIndicator = 0;
}

void TOraInterval::SetDaySecond(Integer Day, Integer Hour, Integer Min, Integer Sec, Integer FSec) {
    SetZero();
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIIntervalSetDaySecond(GlobalOCIEnv, error, Day, Hour, Min, Sec, FSec, OCIInterval()), error);
    *FIndicator = 0;
}
