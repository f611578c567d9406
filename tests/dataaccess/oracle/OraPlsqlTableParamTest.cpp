// PL/SQL-table parameters of the Oracle command in direct mode against the stand-in: tables
// going into stored procedures and blocks, coming back with their count, one-element tables,
// null elements, and a table coming back longer than its parameter.
#include "OraDirectSupport.h"

namespace {

TOraParamDesc* TableParam(TOCICommand* c, const String& name, Word dataType, TParamDirection direction,
                          Integer length, Integer size = 0) {
    TOraParamDesc* p = Param(c, name, dataType, direction, size);
    p->SetTable(true);
    p->SetLength(length);
    return p;
}

// The elements as text, "<null>" for a null one.
std::vector<std::string> Elements(TOraParamDesc* p, Integer count) {
    std::vector<std::string> out;
    for (Integer k = 1; k <= count; ++k)
        out.push_back(p->GetItemNull(k) ? std::string("<null>") : std::string(p->GetItemAsAnsiString(k)));
    return out;
}

}  // namespace

class OraPlsqlTableParamTest : public OraSampleProceduresTest {};

// Tables go into a procedure with every element, null ones included; a table of one element
// is still a table.
TEST_F(OraPlsqlTableParamTest, TablesIntoAProcedure) {
    struct Case {
        std::vector<std::string> codes;  // "" null
        Integer count;
        const char* last;
    } cases[] = {
        {{"A1", "B22", "C333"}, 3, "C333"},
        {{"only"}, 1, "only"},
        {{"A1", ""}, 2, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.codes.front());
        TCommandPtr cmd = NewCommand(c, u"begin EMP_API.LAST_CODE(:P_CODES, :P_COUNT, :P_LAST); end;");
        TOraParamDesc* codes = TableParam(cmd.get(), u"P_CODES", dcAnsiString, pdInput, Integer(k.codes.size()), 10);
        for (Integer e = 1; e <= Integer(k.codes.size()); ++e) {
            if (k.codes[std::size_t(e - 1)].empty()) codes->SetItemNull(e, true);
            else codes->SetItemAsAnsiString(e, k.codes[std::size_t(e - 1)]);
        }
        TOraParamDesc* count = Param(cmd.get(), u"P_COUNT", dcInt32, pdOutput);
        TOraParamDesc* last = Param(cmd.get(), u"P_LAST", dcAnsiString, pdOutput, 10);
        cmd->Execute(1);
        EXPECT_EQ(count->GetItemAsInteger(1), k.count);
        if (k.last) EXPECT_EQ(last->GetItemAsAnsiString(1), k.last);
        else EXPECT_TRUE(last->GetNull());
    }
}

// A table comes back from a procedure and from a block with its new count; elements the
// block changed, numbers as well as texts.
TEST_F(OraPlsqlTableParamTest, TablesBackWithTheirCount) {
    TCommandPtr codes = NewCommand(c, u"begin EMP_API.CODES(:P_CODES); end;");
    TOraParamDesc* out = TableParam(codes.get(), u"P_CODES", dcAnsiString, pdOutput, 6, 10);
    codes->Execute(1);
    ASSERT_EQ(*out->ActualLengthPtr(), 3u);
    EXPECT_EQ(Elements(out, 3), (std::vector<std::string>{"IVA", "IRPF", "RE"}));

    TCommandPtr block = NewCommand(
        c, u"begin :P_COUNT := :P_CODES.COUNT; :P_CODES(:P_COUNT) := :P_CODES(1) || '!'; :P_NUMS(2) := :P_NUMS(1) * 2; end;");
    TOraParamDesc* texts = TableParam(block.get(), u"P_CODES", dcAnsiString, pdInputOutput, 3, 10);
    TOraParamDesc* nums = TableParam(block.get(), u"P_NUMS", dcInt32, pdInputOutput, 2);
    const char* given[] = {"a", "b", "c"};
    for (Integer e = 1; e <= 3; ++e) texts->SetItemAsAnsiString(e, given[e - 1]);
    nums->SetItemAsInteger(1, 21);
    nums->SetItemNull(2, true);
    TOraParamDesc* count = Param(block.get(), u"P_COUNT", dcInt32, pdOutput);
    block->Execute(1);
    EXPECT_EQ(count->GetItemAsInteger(1), 3);
    ASSERT_EQ(*texts->ActualLengthPtr(), 3u);
    EXPECT_EQ(Elements(texts, 3), (std::vector<std::string>{"a", "b", "a!"}));
    ASSERT_EQ(*nums->ActualLengthPtr(), 2u);
    EXPECT_EQ(nums->GetItemAsInteger(1), 21);
    EXPECT_FALSE(nums->GetItemNull(2));
    EXPECT_EQ(nums->GetItemAsInteger(2), 42);
}

// A table longer than its parameter is the server's error; the parameter's elements stay as
// they were.
TEST_F(OraPlsqlTableParamTest, TableLongerThanItsParameterIsRefused) {
    TCommandPtr cmd = NewCommand(c, u"begin EMP_API.CODES(:P_CODES); end;");
    TOraParamDesc* out = TableParam(cmd.get(), u"P_CODES", dcAnsiString, pdOutput, 2, 10);
    out->SetItemAsAnsiString(1, "keep");
    out->SetItemAsAnsiString(2, "both");
    try {
        cmd->Execute(1);
        FAIL() << "three elements went into two";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 6513);
    }
    EXPECT_EQ(Elements(out, 2), (std::vector<std::string>{"keep", "both"}));
}

// Text elements longer than the session's longest string go whole into the block, or the
// server refuses them; never cut to that length on the way.
TEST_F(OraPlsqlTableParamTest, LongTextElementsGoWholeOrAreRefused) {
    for (const Integer length : {3999, 4000, 4001, 4500}) {
        SCOPED_TRACE(length);
        TCommandPtr cmd = NewCommand(c, u"begin :P_FIRST := :P_TEXTS(1); :P_SECOND := :P_TEXTS(2); end;");
        TOraParamDesc* texts = TableParam(cmd.get(), u"P_TEXTS", dcAnsiString, pdInput, 2, 5000);
        const AnsiString first(std::size_t(length), 'a');
        const AnsiString second = AnsiString(std::size_t(length - 1), 'b') + "z";
        texts->SetItemAsAnsiString(1, first);
        texts->SetItemAsAnsiString(2, second);
        TOraParamDesc* outFirst = Param(cmd.get(), u"P_FIRST", dcAnsiString, pdOutput, 5000);
        TOraParamDesc* outSecond = Param(cmd.get(), u"P_SECOND", dcAnsiString, pdOutput, 5000);
        try {
            cmd->Execute(1);
        } catch (const EOraError& e) {
            EXPECT_TRUE(e.ErrorCode() == 12899 || e.ErrorCode() == 1461 || e.ErrorCode() == 6502)
                << StringToUtf8(e.Message());
            continue;
        }
        EXPECT_EQ(outFirst->GetItemAsAnsiString(1), first);
        EXPECT_EQ(outSecond->GetItemAsAnsiString(1), second);
    }
}
