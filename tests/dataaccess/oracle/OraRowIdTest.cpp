// Row id texts: extended, restricted and universal forms.
#include "dataaccess/oracle/OraClasses.h"

#include <gtest/gtest.h>

TEST(OraRowId, TextForms) {
    // Arguments and text both run block, row, file, in hexadecimal padded to 8, 4 and 4 digits.
    EXPECT_EQ(RowIdRestricted(0x41, 2, 5), u"00000041.0002.0005");
    EXPECT_EQ(RowIdExtended(1, 1, 1, 0), u"AAAAABAABAAAAABAAA");
    EXPECT_EQ(RowIdExtended(0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFF), u"D/////P//D/////P//");
    // Base 64 digits in groups of 6, 3, 6 and 3: object 73001 is 17*4096 + 52*64 + 41, hence
    // AAAR0p, and block 130 is 2*64 + 2, hence AAAACC.
    EXPECT_EQ(RowIdExtended(73001, 4, 130, 7), u"AAAR0pAAEAAAACCAAH");
}

TEST(OraRowId, FromServerBytes) {
    // First byte 1, then object, file, block and row big-endian.
    const Byte extended[] = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(RowIdBytesToString(extended, sizeof extended), u"AAAAABAABAAAAABAAA");
    // With object number 0 the same 13-byte layout gives the restricted text.
    const Byte restricted[] = {1, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0x41, 0, 2};
    EXPECT_EQ(RowIdBytesToString(restricted, sizeof restricted), u"00000041.0002.0005");
    const Byte universal[] = {2, 0xFF, 0x00, 0x10};
    EXPECT_EQ(RowIdBytesToString(universal, sizeof universal), u"*/wAQ");
    // 0xFC leaves two bits over after the first digit; they are filled up with zeros to an A, and
    // no = padding follows.
    const Byte shortUniversal[] = {2, 0xFC};
    EXPECT_EQ(RowIdBytesToString(shortUniversal, sizeof shortUniversal), u"*/A");
}

TEST(OraRowId, ShortBytesAreRefused) {
    // The bytes stop after the file number, so block and row are missing.
    const Byte truncated[] = {1, 0, 0, 0, 1, 0, 1};
    EXPECT_THROW(RowIdBytesToString(truncated, sizeof truncated), Exception);
    EXPECT_THROW(RowIdBytesToString(nullptr, 0), Exception);
}

TEST(OraRowId, NormalizedParts) {
    // A value with an empty low byte moves down by one byte; 0x41 already uses its low byte and
    // stays.
    EXPECT_EQ(NormalizeRowIdPart(0x4100), 0x41u);
    EXPECT_EQ(NormalizeRowIdPart(0x41), 0x41u);
    EXPECT_EQ(NormalizeRowIdPart(0), 0u);
}

TEST(OraCursor, NewCursorIsNotFetchable) {
    TOraCursor* cursor = new TOraCursor();
    EXPECT_FALSE(cursor->CanFetch());
    cursor->SetState(csExecuted);
    EXPECT_TRUE(cursor->CanFetch());
    cursor->SetState(csFetched);
    EXPECT_FALSE(cursor->CanFetch());
    cursor->Release();
}
