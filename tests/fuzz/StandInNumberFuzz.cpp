// NUMBER text as the stand-in reads it from a client's statement or bind, and the decimal
// arithmetic on what it read. Every value it accepts must survive its plain text, its
// server text, its table cell and its wire form, and two values must order and add
// consistently; a text out of the type's range may only raise the server's error.
#include "tests/fuzz/FuzzSupport.h"

#include "testserver/OraError.h"
#include "testserver/OraValue.h"
#include "testserver/OraWireNumber.h"

namespace {

bool ParsedOrRefused(std::string_view text, OraNumber& n) {
    try {
        return OraNumber::TryParse(text, n);
    } catch (const EOraServerError& e) {
        FuzzCheck(e.Code() == kOraNumericOverflow, "a NUMBER text refused with another error than overflow");
        return false;
    }
}

void CheckSurvives(const OraNumber& n) {
    FuzzCheck(OraNumber::Parse(n.PlainText()) == n, "a NUMBER does not survive its plain text");
    FuzzCheck(OraNumber::Parse(n.ToString()) == n, "a NUMBER does not survive its server text");
    if (n.IsWide()) {
        const std::string cell = n.WideCell();
        OraNumber back;
        FuzzCheck(OraNumber::FromWideCell(cell.data(), cell.size(), back) && back == n,
                  "a NUMBER does not survive its table cell");
    }
    const std::vector<Byte> wire = OraWireNumberFromText(n.PlainText());
    FuzzCheck(OraNumber::Parse(OraWireNumberToText(wire)) == n, "a NUMBER does not survive its wire form");
}

// An operation that may overflow or divide by zero, as the server's error.
template <typename Op>
bool Computed(Op op, OraNumber& result) {
    try {
        result = op();
        return true;
    } catch (const EOraServerError& e) {
        FuzzCheck(e.Code() == kOraNumericOverflow || e.Code() == kOraDivisorZero, "arithmetic raised an unexpected error");
        return false;
    }
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = all.find('|');
    OraNumber a, b;
    if (!ParsedOrRefused(all.substr(0, split), a)) return;
    CheckSurvives(a);
    if (split == std::string_view::npos || !ParsedOrRefused(all.substr(split + 1), b)) return;
    CheckSurvives(b);
    FuzzCheck((a < b) == (b > a) && (a == b) == (b == a), "NUMBER ordering is not consistent");
    OraNumber r, s;
    if (Computed([&] { return a + b; }, r)) {
        CheckSurvives(r);
        FuzzCheck(Computed([&] { return b + a; }, s) && r == s, "NUMBER addition does not commute");
    }
    if (Computed([&] { return a * b; }, r)) CheckSurvives(r);
    if (Computed([&] { return a / b; }, r)) CheckSurvives(r);
    FuzzCheck((a - a) == OraNumber(), "a NUMBER minus itself is not zero");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (const char* t : {"3005.06|2005.04", "1e-130|-9.99e125", "12345678901234567890123456789012345678|3",
                          "-0.1234567|0.0000001", "9223372036854.775807|1", " 1,5|2"})
        seeds.push_back(FuzzBytes(std::string_view(t)));
    return seeds;
}
