// LOB locators of the direct client through the function table: values the locator carries
// itself, read through buffers of every size, and locators that lie about their length.
#include "StatementSupport.h"

#include "dataaccess/oranet/NetLob.h"

#include <cstring>
#include <memory>

namespace {

// A locator that holds its value: the length at bytes 94-95, the flag at 101, the data from
// byte 102 on; extra bytes follow the value.
TBytes InlineLocator(const std::string& value, Word announced, std::size_t extra = 0) {
    TBytes b(102 + value.size() + extra, 0);
    b[0] = Byte((b.size() - 2) >> 8);
    b[1] = Byte((b.size() - 2) & 0xFF);
    b[5] = 1;
    b[94] = Byte(announced >> 8);
    b[95] = Byte(announced & 0xFF);
    b[101] = 1;
    std::memcpy(b.data() + 102, value.data(), value.size());
    return b;
}

TEST_F(StatementTest, InlineValuesReadThroughAnyBuffer) {
    TDirectSession s;
    Open(s);
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
    auto* locator = NetHandleAs<TNetLobLocator>(lob);
    struct Case {
        ub4 offset, amount, buffer;
        sword status;
        std::string read;
    };
    const Case cases[] = {
        {1, 10, 10, 0, "ABCDEFGHIJ"},  // the first and the last byte
        {3, 4, 10, 0, "CDEF"},
        {8, 10, 10, 0, "HIJ"},
        {10, 1, 1, 0, "J"},
        {1, 10, 4, 0, "ABCD"},  // no more than the buffer holds
        {11, 1, 10, -1, ""},
        {0, 1, 10, -1, ""},
    };
    for (const Case& c : cases) {
        locator->Locator = InlineLocator("ABCDEFGHIJ", 10, 3);
        locator->DataType = 113;
        auto buffer = std::make_unique<char[]>(c.buffer);
        ub4 amount = c.amount;
        EXPECT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, c.offset, buffer.get(), c.buffer, nullptr, nullptr, 0, 0),
                  c.status)
            << c.offset;
        if (c.status == 0) {
            EXPECT_EQ(amount, c.read.size()) << c.offset;
            EXPECT_EQ(std::string(buffer.get(), amount), c.read) << c.offset;
        } else
            EXPECT_EQ(s.Message(), u"NET: Unknown error 1");
    }
    // A length that runs past the locator is refused, not read beyond it.
    locator->Locator = InlineLocator("ABCDEFGHIJ", 200);
    char buffer[256];
    ub4 amount = 200;
    EXPECT_EQ(OCILobRead(s.Context, s.Error, lob, &amount, 1, buffer, sizeof buffer, nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(s.Message(), u"NET: Unknown error 1");

    boolean flag = 7;
    EXPECT_EQ(OCILobLocatorIsInit(GlobalOCIEnv, s.Error, lob, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(OCILobIsTemporary(GlobalOCIEnv, s.Error, lob, &flag), 0);
    EXPECT_EQ(flag, 0);
    ub1 form = 0;
    EXPECT_EQ(OCILobCharSetForm(GlobalOCIEnv, s.Error, lob, &form), 0);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(OCIDescriptorFree(lob, 50), 0);
}

}  // namespace
