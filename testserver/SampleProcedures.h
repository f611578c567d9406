#pragma once
// Stored procedures of a schema for the clients that describe and call them: an argument
// of every kind and direction, defaults, a function, BOOLEAN arguments, a PL/SQL table, an
// overloaded package member, a procedure without arguments, and a public synonym naming the
// package.
//
//   RATES_SET(P_CODE IN VARCHAR2, P_RATE IN NUMBER DEFAULT 21, P_OLD OUT NUMBER)
//   RATE_OF(P_CODE IN VARCHAR2) RETURN NUMBER
//   BUMP(P_VALUE IN OUT NUMBER, P_STEP IN NUMBER DEFAULT 1)
//   FLAG_CHECK(P_FLAG IN BOOLEAN, P_SEEN OUT BOOLEAN)
//   NEXT_DAY_OF(P_DAY IN DATE) RETURN DATE
//   TOUCH
//   EMP_API.FIND(P_ID IN NUMBER, P_NAME OUT VARCHAR2)          overload 1
//   EMP_API.FIND(P_NAME IN VARCHAR2, P_ID OUT NUMBER)          overload 2
//   EMP_API.CODES(P_CODES OUT a PL/SQL table of VARCHAR2(10))
//   public synonym EMPLOYEES for EMP_API

#include "testserver/OraEngine.h"

#include <string>

void CreateSampleProcedures(OraEngine& engine, const std::string& schema);
