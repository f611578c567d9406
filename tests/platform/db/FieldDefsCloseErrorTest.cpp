// Reading the field definitions of a closed dataset opens its cursor for the definitions only
// and closes it again. Closing may fail (the connection it releases is gone): that error
// reaches the caller, and a failure reading the definitions stays the one told.
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

namespace {

class FailingCloseDataSet : public TArrayDataSet {
public:
    bool DefinitionsFail = false;
    bool CloseFails = false;
    int Closes = 0;

protected:
    void InternalInitFieldDefs() override {
        TArrayDataSet::InternalInitFieldDefs();
        if (DefinitionsFail) DatabaseError(u"definitions unreadable");
    }
    void InternalClose() override {
        ++Closes;
        TArrayDataSet::InternalClose();
        if (CloseFails) DatabaseError(u"close lost its connection");
    }
};

struct CloseCase {
    const char* Name;
    bool DefinitionsFail;
    bool CloseFails;
    const Char* Error;  // empty: none
};

TEST(FieldDefsCloseError, CloseErrorReachesTheCallerAndTheDefinitionsErrorWins) {
    const CloseCase cases[] = {
        {"both go through", false, false, u""},
        {"close fails", false, true, u"close lost its connection"},
        {"definitions fail", true, false, u"definitions unreadable"},
        {"both fail", true, true, u"definitions unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FailingCloseDataSet ds;
        ds.DefinitionsFail = c.DefinitionsFail;
        ds.CloseFails = c.CloseFails;
        String error;
        try {
            ds.FieldDefs()->Update();
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, String(c.Error));
        EXPECT_EQ(ds.Closes, 1);  // the cursor opened for the definitions is closed however it went
        EXPECT_FALSE(ds.Active());
        ds.CloseFails = false;
    }
}

}  // namespace
