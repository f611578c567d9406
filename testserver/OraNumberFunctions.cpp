#include "testserver/OraNumberFunctions.h"

#include "testserver/OraError.h"
#include "testserver/OraFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The NUMBER an argument holds (a text is read as one, as the server converts it); false for
// NULL. The scaled form is read without allocation.
bool ReadNumber(sqlite3_value* value, OraNumber& n) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL: return false;
        case SQLITE_INTEGER: n = OraNumber::FromScaled(sqlite3_value_int64(value)); return true;
        case SQLITE_BLOB:
            if (OraNumber::FromWideCell(sqlite3_value_blob(value), size_t(sqlite3_value_bytes(value)), n)) return true;
            break;
        default: break;
    }
    const OraValue other = ValueFromSqlite(value);
    if (other.Type() == OraType::Varchar2) {
        n = OraNumber::Parse(other.AsString());
        return true;
    }
    RaiseInconsistentTypes(OraType::Number, other.Type());
}

void ResultNumber(sqlite3_context* context, const OraNumber& n) {
    if (!n.IsWide()) {
        sqlite3_result_int64(context, n.Scaled());
        return;
    }
    const std::string cell = n.WideCell();
    sqlite3_result_blob(context, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
}

// -1, 0 or 1 for two present values; two scaled values are compared as they are.
int CompareValues(sqlite3_value* a, sqlite3_value* b, bool& null) {
    if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
        const Int64 x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
        null = false;
        return (x > y) - (x < y);
    }
    OraNumber x, y;
    null = !ReadNumber(a, x) || !ReadNumber(b, y);
    if (null) return 0;
    const auto order = x <=> y;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void Compare(sqlite3_context* context, int, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] {
        bool null = false;
        const int order = CompareValues(argv[0], argv[1], null);
        if (null) sqlite3_result_null(context);
        else sqlite3_result_int(context, order);
    });
}

// The whole millionths at or below x, and whether x lies above them; false when they pass
// 64 bits.
bool WholeMillionths(const OraNumber& x, Int64& whole, bool& above) {
    char digits[OraNumber::kMaxDigits];
    int leading = 0;
    const int count = x.SignificantDigits(digits, leading);
    // Digits of the millionths at or above their units: the first one is worth 10^(leading + 6).
    const int wholeDigits = leading + OraNumber::kScale + 1;
    if (wholeDigits > 19) return false;
    __int128 value = 0;
    for (int k = 0; k < wholeDigits; ++k) value = value * 10 + (k < count ? digits[k] - '0' : 0);
    const bool fraction = count > std::max(wholeDigits, 0);
    if (x.Sign() < 0) value = fraction ? -value - 1 : -value;
    if (value > std::numeric_limits<Int64>::max() || value < std::numeric_limits<Int64>::min()) return false;
    whole = Int64(value);
    above = fraction;
    return true;
}

// A scaled value (stored as an INTEGER, or read) is its own answer and an unreadable one null:
// both are set as the result and answer false. A wide value is left in x for the caller.
bool TakeWideNumber(sqlite3_context* context, sqlite3_value* value, OraNumber& x) {
    if (sqlite3_value_type(value) == SQLITE_INTEGER) {
        sqlite3_result_int64(context, sqlite3_value_int64(value));
        return false;
    }
    if (!ReadNumber(value, x)) {
        sqlite3_result_null(context);
        return false;
    }
    if (!x.IsWide()) {
        sqlite3_result_int64(context, x.Scaled());
        return false;
    }
    return true;
}

// ora_index_bound(x, direction): a scaled whole number (or a REAL beyond them) past which no
// value the comparison with x keeps can lie, so a column of scaled numbers is compared with it
// directly and an index on the column narrows the rows: a scaled x is its own bound.
// Direction -1 bounds from below (for > and >=), 1 from above (for < and <=). A wide x, which a
// scaled number cannot hold, is bounded by the whole millionths at or below it, or the next.
void IndexBound(sqlite3_context* context, int, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] {
        OraNumber x;
        if (!TakeWideNumber(context, argv[0], x)) return;
        const int direction = sqlite3_value_int(argv[1]) < 0 ? -1 : 1;
        Int64 whole = 0;
        bool above = false;
        if (!WholeMillionths(x, whole, above) || (direction > 0 && whole == std::numeric_limits<Int64>::max())) {
            sqlite3_result_double(context, x.Sign() * 1e300);
            return;
        }
        sqlite3_result_int64(context, direction < 0 ? whole : whole + 1);
    });
}

// Both bounds are compared; a false one decides, else an unknown one leaves the answer
// unknown.
void Between(sqlite3_context* context, int, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] {
        bool lowNull = false, highNull = false;
        const bool aboveLow = CompareValues(argv[0], argv[1], lowNull) >= 0;
        const bool belowHigh = CompareValues(argv[0], argv[2], highNull) <= 0;
        if ((!lowNull && !aboveLow) || (!highNull && !belowHigh)) sqlite3_result_int(context, 0);
        else if (lowNull || highNull) sqlite3_result_null(context);
        else sqlite3_result_int(context, 1);
    });
}

// ORDER BY on numbers. A scaled value sorts as itself, so SQLite orders a column of amounts
// with its own comparison; only a wide value goes through these two keys. ora_sort_whole is
// the whole number of millionths at or below it (an INTEGER, which SQLite sets among the
// scaled values exactly) or, beyond 64 bits, a REAL past them all; ora_sort_rest orders what
// the first ties, all of it at or above the scaled value it may tie with: a byte (1 when the
// value equals those millionths, 2 when above; beyond 64 bits 0 below every other, 2 above),
// then the value's own key.
void SortWhole(sqlite3_context* context, int, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] {
        OraNumber x;
        if (!TakeWideNumber(context, argv[0], x)) return;
        Int64 whole = 0;
        bool above = false;
        if (WholeMillionths(x, whole, above)) sqlite3_result_int64(context, whole);
        else sqlite3_result_double(context, x.Sign() * 1e300);
    });
}

void SortRest(sqlite3_context* context, int, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] {
        OraNumber x;
        if (!ReadNumber(argv[0], x)) {
            sqlite3_result_null(context);
            return;
        }
        unsigned char own[kOraNumberKeyMax];
        const size_t size = OraNumberKey(x, own);
        unsigned char key[1 + kOraNumberKeyMax];
        Int64 whole = 0;
        bool above = false;
        if (!x.IsWide()) key[0] = 1;
        else if (WholeMillionths(x, whole, above)) key[0] = above ? 2 : 1;
        else key[0] = x.Sign() < 0 ? 0 : 2;
        std::memcpy(key + 1, own, size);
        sqlite3_result_blob(context, key, int(1 + size), SQLITE_TRANSIENT);
    });
}

// ---- aggregates ----

// A sum of amounts adds up in 64 bits; what passes that range, and every wide value, is
// carried in a NUMBER of the type's digits.
struct SumState {
    bool started;
    bool any;
    Int64 scaled;
    OraNumber wide;
};

void SumStep(sqlite3_context* context, int, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] {
        auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, sizeof(SumState)));
        if (!state) {
            sqlite3_result_error_nomem(context);
            return;
        }
        if (!state->started) new (state) SumState{true, false, 0, OraNumber()};
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
            const Int64 value = sqlite3_value_int64(argv[0]);
            state->any = true;
            Int64 sum = 0;
            if (!__builtin_add_overflow(state->scaled, value, &sum)) {
                state->scaled = sum;
                return;
            }
            state->wide = state->wide + OraNumber::FromScaled(state->scaled);
            state->scaled = value;
            return;
        }
        OraNumber n;
        if (!ReadNumber(argv[0], n)) return;
        state->any = true;
        state->wide = state->wide + n;
    });
}

void SumFinal(sqlite3_context* context) {
    GuardedSqlCall(context, [&] {
        auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, 0));
        if (!state || !state->any) {
            sqlite3_result_null(context);
            return;
        }
        ResultNumber(context, state->wide + OraNumber::FromScaled(state->scaled));
    });
}

// The least (Direction -1) or greatest (1) value so far.
struct ExtremeState {
    bool any;
    OraNumber best;
};

template <int Direction>
void ExtremeStep(sqlite3_context* context, int, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
        auto* state = static_cast<ExtremeState*>(sqlite3_aggregate_context(context, sizeof(ExtremeState)));
        if (!state) {
            sqlite3_result_error_nomem(context);
            return;
        }
        if (!state->any) {
            new (state) ExtremeState{true, OraNumber()};
            ReadNumber(argv[0], state->best);
            return;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && !state->best.IsWide()) {
            const Int64 value = sqlite3_value_int64(argv[0]);
            if (Direction < 0 ? value < state->best.Scaled() : value > state->best.Scaled())
                state->best = OraNumber::FromScaled(value);
            return;
        }
        OraNumber n;
        ReadNumber(argv[0], n);
        if (Direction < 0 ? n < state->best : n > state->best) state->best = n;
    });
}

void ExtremeFinal(sqlite3_context* context) {
    GuardedSqlCall(context, [&] {
        auto* state = static_cast<ExtremeState*>(sqlite3_aggregate_context(context, 0));
        if (!state || !state->any) sqlite3_result_null(context);
        else ResultNumber(context, state->best);
    });
}

void RegisterScalar(sqlite3* db, const char* name, int argc, void (*f)(sqlite3_context*, int, sqlite3_value**)) {
    if (sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        RaiseOra(kOraInternalError, std::string("cannot register ") + name);
}

void RegisterAggregate(sqlite3* db, const char* name, void (*step)(sqlite3_context*, int, sqlite3_value**),
                       void (*final)(sqlite3_context*)) {
    if (sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, step, final,
                                   nullptr) != SQLITE_OK)
        RaiseOra(kOraInternalError, std::string("cannot register ") + name);
}

}  // namespace

// Sign classes 0 (negative), 1 (zero) and 2 (positive); then the power of ten of the first
// digit, biased, and the digits. A negative value writes both complemented, and ends with a
// byte above every complemented digit, so that -5 sorts after -5.1 as 5 sorts before 5.1.
size_t OraNumberKey(const OraNumber& n, unsigned char (&out)[kOraNumberKeyMax]) {
    const int sign = n.Sign();
    if (sign == 0) {
        out[0] = 1;
        return 1;
    }
    char digits[OraNumber::kMaxDigits];
    int leading = 0;
    const int count = n.SignificantDigits(digits, leading);
    const unsigned biased = unsigned(leading + 1000);
    const bool negative = sign < 0;
    size_t size = 0;
    out[size++] = negative ? 0 : 2;
    out[size++] = static_cast<unsigned char>(negative ? ~(biased >> 8) : biased >> 8);
    out[size++] = static_cast<unsigned char>(negative ? ~biased : biased);
    for (int k = 0; k < count; ++k) {
        const int digit = digits[k] - '0';
        out[size++] = static_cast<unsigned char>(negative ? 9 - digit : digit);
    }
    if (negative) out[size++] = 0xFF;
    return size;
}

void RegisterOraNumberFunctions(sqlite3* db) {
    RegisterScalar(db, "ora_compare", 2, Compare);
    RegisterScalar(db, "ora_between", 3, Between);
    RegisterScalar(db, "ora_index_bound", 2, IndexBound);
    RegisterScalar(db, "ora_sort_whole", 1, SortWhole);
    RegisterScalar(db, "ora_sort_rest", 1, SortRest);
    RegisterAggregate(db, "ora_sum", SumStep, SumFinal);
    RegisterAggregate(db, "ora_min", ExtremeStep<-1>, ExtremeFinal);
    RegisterAggregate(db, "ora_max", ExtremeStep<1>, ExtremeFinal);
}
