/*
 * Checks how Oracle failures become codes and texts, first on the exception class alone, then on
 * the functions that translate a call's status. Those tests plant an error in the client-library
 * double, run the translation and compare what comes out. The double has to be initialised before
 * any status is translated, which the OraErrorStatus fixture does in its set-up and the last test
 * does midway.
 */
#include "dataaccess/oracle/OraError.h"

#include "OCIDoubleSupport.h"

namespace {

TEST(OraErrorClass, FatalCodesAndKeyViolation) {
    // Code 3115 is neither fatal nor a key violation although 3113 is fatal, so a test by range
    // would fail here.
    const struct {
        Integer code;
        bool fatal, key;
    } cases[] = {{3113, true, false}, {28, true, false},  {12571, true, false},
                 {1, false, true},    {1403, false, false}, {3115, false, false}};
    for (const auto& c : cases) {
        EOraError e(c.code, u"text");
        EXPECT_EQ(e.IsFatalError(), c.fatal) << c.code;
        EXPECT_EQ(e.IsKeyViolation(), c.key) << c.code;
        EXPECT_EQ(e.ErrorCode(), c.code);
    }
    // The typed null selects the constructor that takes a sender.
    TComponent* owner = nullptr;
    EOraError e(1, owner, u"ORA-00001: unique constraint");
    EXPECT_EQ(e.Sender(), nullptr);
    EXPECT_EQ(e.Message(), u"ORA-00001: unique constraint");
}

class OraErrorStatus : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1, 0);
    }
};

TEST_F(OraErrorStatus, TextAndCodeForEachStatus) {
    const int none = 1000;  // the handle's own record
    // getResult is what the double returns when asked for the error record, apart from the status
    // being translated. When that lookup itself answers 1 or 100, the message names the lookup's
    // result while the code still comes from the record, here 5. An empty text is built from the
    // code, so 28 gives ORA-28.
    const struct {
        sword status;
        int getResult, getCode;
        const char16_t* getText;
        Integer code;
        const char16_t* message;
    } cases[] = {
        {OCI_SUCCESS, none, 0, u"", 0, u"untouched"},
        {OCI_NO_DATA, none, 0, u"", 100, u"OCI_NO_DATA"},
        {OCI_ERROR, -1, 1403, u"ORA-01403: no data found", 1403, u"ORA-01403: no data found"},
        {OCI_ERROR, -1, 77, u"ORA-x1403 unreadable number", 77, u"ORA-x1403 unreadable number"},
        {OCI_ERROR, 0, 28, u"", 28, u"ORA-28"},
        // The direct client's own failures: -1 with its text, the number only in an ORA- text.
        {OCI_ERROR, 0, -1, u"NET: Service unavailable", 0, u"NET: Service unavailable"},
        {OCI_ERROR, 0, -1, u"ORA-01455: converting column overflows integer datatype", 1455,
         u"ORA-01455: converting column overflows integer datatype"},
        {OCI_ERROR, 0, -12571, u"ORA-12571", 12571, u"ORA-12571"},
        {OCI_SUCCESS_WITH_INFO, 0, 24347, u"ORA-24347: Warning of a NULL column", 24347,
         u"ORA-24347: Warning of a NULL column"},
        {OCI_ERROR, 1, 5, u"x", 5, u"OCI_SUCCESS_WITH_INFO"},
        {OCI_ERROR, 100, 5, u"x", 5, u"OCI_NO_DATA"},
        {OCI_NEED_DATA, none, 0, u"", 99, u"OCI_NEED_DATA"},
        {OCI_INVALID_HANDLE, none, 0, u"", 2, u"OCI_INVALID_HANDLE"},
        {-7, none, 0, u"", 7, u"Unknown error: ORA--7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.message));
        TOCIDouble::Instance().SetErrorRecord(c.getResult, c.getCode, c.getText);
        // The preset text shows that a success status leaves the caller's string alone.
        String message = u"untouched";
        EXPECT_EQ(GetOCIErrorText(c.status, false, message), c.code);
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(OraErrorStatus, RaisingTrimsTheTextAndLetsInformationPass) {
    TOCIDouble::Instance().SetHandleError(GlobalOCIError, 1017, u"ORA-01017: invalid username/password \r\n");
    // An error is already planted, yet neither call may raise: the status decides, not the record.
    RaiseOCIError(OCI_SUCCESS_WITH_INFO, false);
    CheckOCIStatus(OCI_SUCCESS);
    try {
        CheckOCIStatus(OCI_ERROR);
        ADD_FAILURE() << "no error";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017);
        EXPECT_EQ(e.Message(), u"ORA-01017: invalid username/password");
        EXPECT_EQ(e.Component(), nullptr);
    }
    String message;
    // The planted error can still be read after the exception was raised from it.
    EXPECT_EQ(GetOCIHandleErrorText(false, message), 1017);
    EXPECT_EQ(GetOCIErrorCode(OCI_ERROR, false), 1017);
}

TEST_F(OraErrorStatus, LongTextsAreCutToTheMessageSize) {
    // The prefix has 11 characters, so the whole text has 3011.
    const String longText = u"ORA-06550: " + String(3000, u'x');
    TOCIDouble::Instance().SetErrorRecord(-1, 6550, longText.c_str());
    String message;
    EXPECT_EQ(GetOCIErrorText(OCI_ERROR, false, message), 6550);
    EXPECT_EQ(message.size(), std::size_t(OCIErrorMessageSize - 1));
}

TEST_F(OraClientTest, UnicodeEnvironmentTextAndCallStyleGuard) {
    // The double is not initialised yet, so the translation throws.
    EXPECT_THROW(
        {
            String m;
            GetOCIErrorText(OCI_ERROR, false, m);
        },
        Exception);
    // Set before InitDouble, so that the environment is initialised with Unicode already on.
    OCIUnicode = true;
    InitDouble(10, 2, 0, 1, 0);
    TOCIDouble::Instance().SetHandleError(GlobalOCIError, 12899, u"ORA-12899: valor demasiado grande (año)");
    try {
        CheckOCIStatus(OCI_ERROR);
        ADD_FAILURE() << "no error";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.Message(), u"ORA-12899: valor demasiado grande (año)");
    }
}

}  // namespace
