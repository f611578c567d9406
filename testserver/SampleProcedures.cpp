/*
 * Registers a fixed set of small procedures in one schema of the engine, so clients have something
 * predictable to describe and call. Each definition pairs an argument list with a body run on a
 * call, and the two must agree on names, because the body refers to its arguments by them. The
 * bodies work only on their arguments, so results can be worked out by hand.
 */
#include "testserver/SampleProcedures.h"

namespace {

constexpr int kVarchar2 = 1;
constexpr int kNumber = 2;
constexpr int kDate = 12;
constexpr int kPlsqlTable = 251;
constexpr int kBoolean = 252;
constexpr int kIn = 0, kOut = 1, kInOut = 2;

ProcedureArgument Argument(const char* name, int position, int dataType, int mode, const char* defaultText = "") {
    ProcedureArgument a;
    a.name = name;
    a.position = position;
    a.dataType = dataType;
    a.mode = mode;
    a.defaultText = defaultText;
    return a;
}

// Position 0 with no name marks a function's return value; the body assigns it as RESULT.
ProcedureArgument Result(int dataType) {
    ProcedureArgument a;
    a.position = 0;
    a.dataType = dataType;
    a.mode = kOut;
    return a;
}

}  // namespace

void CreateSampleProcedures(OraEngine& engine, const std::string& schema) {
    // An empty package means a standalone procedure, and overload 0 a name with a single form;
    // FIND numbers its two forms from 1.
    auto add = [&](const char* package, const char* name, int overload, std::vector<ProcedureArgument> arguments,
                   const char* body) {
        ProcedureDef p;
        p.package = package;
        p.name = name;
        p.overload = overload;
        p.arguments = std::move(arguments);
        p.body = body;
        engine.CreateProcedure(schema, p);
    };
    add("", "RATES_SET", 0,
        {Argument("P_CODE", 1, kVarchar2, kIn), Argument("P_RATE", 2, kNumber, kIn, "21"),
         Argument("P_OLD", 3, kNumber, kOut)},
        "P_OLD := P_RATE;");
    add("", "RATE_OF", 0, {Result(kNumber), Argument("P_CODE", 1, kVarchar2, kIn)},
        "IF P_CODE = 'IVA' THEN RESULT := 21; ELSE RESULT := 0; END IF;");
    add("", "BUMP", 0, {Argument("P_VALUE", 1, kNumber, kInOut), Argument("P_STEP", 2, kNumber, kIn, "1")},
        "P_VALUE := P_VALUE + P_STEP;");
    // A BOOLEAN is 1, 0 or NULL inside the stand-in.
    add("", "FLAG_CHECK", 0, {Argument("P_FLAG", 1, kBoolean, kIn), Argument("P_SEEN", 2, kBoolean, kOut)},
        "P_SEEN := 1 - P_FLAG;");
    add("", "NEXT_DAY_OF", 0, {Result(kDate), Argument("P_DAY", 1, kDate, kIn)}, "RESULT := P_DAY + 1;");
    add("", "TOUCH", 0, {}, "NULL;");
    add("EMP_API", "FIND", 1, {Argument("P_ID", 1, kNumber, kIn), Argument("P_NAME", 2, kVarchar2, kOut)},
        "P_NAME := 'EMP ' || P_ID;");
    // Reverses the first overload for 7 alone: 7 gives 'EMP 7', which gives 7 back. Other names
    // leave P_ID unassigned.
    add("EMP_API", "FIND", 2, {Argument("P_NAME", 1, kVarchar2, kIn), Argument("P_ID", 2, kNumber, kOut)},
        "IF P_NAME = 'EMP 7' THEN P_ID := 7; END IF;");
    // PL/SQL tables of codes: one filled, one read.
    auto codesTable = [](int position, int mode) {
        ProcedureArgument table = Argument("P_CODES", position, kPlsqlTable, mode);
        // The element follows its table, unnamed, at the same position but one level deeper.
        ProcedureArgument element = Argument("", position, kVarchar2, mode);
        element.level = 1;
        element.length = 10;
        return std::vector<ProcedureArgument>{table, element};
    };
    // COUNT is 2 when the third assignment runs, so 'RE' lands at subscript 3.
    add("EMP_API", "CODES", 0, codesTable(1, kOut),
        "P_CODES(1) := 'IVA'; P_CODES(2) := 'IRPF'; P_CODES(P_CODES.COUNT + 1) := 'RE';");
    std::vector<ProcedureArgument> lastCode = codesTable(1, kIn);
    lastCode.push_back(Argument("P_COUNT", 2, kNumber, kOut));
    lastCode.push_back(Argument("P_LAST", 3, kVarchar2, kOut));
    // Taking COUNT as the last subscript needs codes numbered from 1 without gaps; the list from
    // CODES gives 3 and 'RE'.
    add("EMP_API", "LAST_CODE", 0, lastCode, "P_COUNT := P_CODES.COUNT; P_LAST := P_CODES(P_COUNT);");
    engine.CreatePublicSynonym("EMPLOYEES", schema, "EMP_API");
}
