#pragma once
// What the tests that lose the stand-in's connection at a chosen reply share: the safety net
// of one run (TServerSafetyNet), and how a run ended.

#include "OraApplicationErrors.h"
#include "OraDirectSupport.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"
#include "tests/support/ServerSafetyNet.h"

#include <gtest/gtest.h>

#include <functional>

// A run that ends neither in its result nor in an Oracle error.
inline constexpr Integer OtherFailure = -1;

// Runs Run and answers how it ended: 0 when it went through, the Oracle code of its error
// (raised, or reported to the application by a worker), or OtherFailure; with Text, the
// error's text, for the failure that shows an unexpected end.
inline Integer RunOutcome(const std::function<void()>& Run, String* Text = nullptr) {
    TApplicationErrors errors;
    Integer code = 0;
    String text;
    try {
        Run();
    } catch (const EOraError& e) {
        code = e.ErrorCode();
        text = e.Message();
    } catch (const Exception& e) {
        ADD_FAILURE() << StringToUtf8(e.Message());
        code = OtherFailure;
        text = e.Message();
    }
    ProcessOraUtilMessages();
    if (code == 0 && !errors.codes.empty()) {
        code = errors.codes.front();
        if (!errors.texts.empty()) text = errors.texts.front();
    }
    if (Text) *Text = text;
    return code;
}
