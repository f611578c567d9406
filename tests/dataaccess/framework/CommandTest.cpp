// The driver command: parameter markers, SQL text handling, property codes, and the
// parameter descriptors it owns.
#include "TestDriver.h"

#include <memory>

namespace {

using TCmd = std::unique_ptr<TTestCommand, TFreeDeleter>;
// The pointer type carries its own deleter, so the command is released at the end of a test even
// when an ASSERT leaves it early.
TCmd MakeCommand() { return TCmd(new TTestCommand); }

// Lists the names in descriptor order, which is the order of the markers in the text, so one
// comparison covers count, order and spelling.
std::vector<String> ParamNames(TCRCommand& cmd) {
    std::vector<String> names;
    for (Integer i = 0; i < cmd.GetParamCount(); ++i) names.push_back(cmd.GetParam(i)->GetName());
    return names;
}

// Sql is the text as given, Sent is the text expected for the server, and Names holds one entry
// for each marker replaced, repeats included.
struct TScanCase {
    const char16_t* Sql;
    const char16_t* Sent;
    std::vector<String> Names;
};

TEST(ParamScan, MarkersBecomeDescriptorsAndQuestionMarks) {
    const std::vector<TScanCase> cases = {
        {u"SELECT * FROM T WHERE A = :A AND B = :\"my param\"", u"SELECT * FROM T WHERE A = ? AND B = ?",
         {u"A", u"my param"}},
        // Assignment, a colon in a string and one in a comment stay as written.
        {u"BEGIN :x := 1; y := ':no'; /* :none */ END;", u"BEGIN ? := 1; y := ':no'; /* :none */ END;", {u"x"}},
        {u"SELECT 1 FROM DUAL -- :gone\nWHERE X = :v", u"SELECT 1 FROM DUAL -- :gone\nWHERE X = ?", {u"v"}},
        {u"INSERT INTO T VALUES (:@p, :1)", u"INSERT INTO T VALUES (?, ?)", {u"@p", u"1"}},
        // A keyword arrives upper-cased; the same name twice gives two descriptors.
        {u"UPDATE T SET A = :from, B = :x, C = :x", u"UPDATE T SET A = ?, B = ?, C = ?", {u"FROM", u"x", u"x"}},
        {u"SELECT A::int, B : C FROM T", u"SELECT A::int, B : C FROM T", {}},
        {u"SELECT :", u"SELECT :", {}},
        {u"", u"", {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TScanCase& c = cases[i];
        // A new command for each case, so no descriptors or earlier text can influence the scan.
        TCmd cmd = MakeCommand();
        cmd->SetSQL(c.Sql);
        EXPECT_EQ(cmd->SQL(), String(c.Sent)) << "case " << i;
        EXPECT_EQ(ParamNames(*cmd), c.Names) << "case " << i;
        // The text as given stays available next to the rewritten one.
        EXPECT_EQ(cmd->UserSQL(), String(c.Sql));
    }
}

TEST(ParamScan, RenamingAndLiteralCopies) {
    TCmd cmd = MakeCommand();
    // With a prefix, each marker is replaced by the prefix and its name instead of a question
    // mark. The quotes are dropped, so :"b c" becomes p_b c, while the @ stays part of the name.
    // No list is needed for this.
    EXPECT_EQ(cmd->ParseSQL(u"SELECT :a, :\"b c\", :@d FROM T", nullptr, true, u"p_"),
              u"SELECT p_a, p_b c, p_@d FROM T");
    // Neither list nor prefix: the text comes back as written, keyword case included.
    EXPECT_EQ(cmd->ParseSQL(u"SELECT :select, :@x FROM T", nullptr, true, u""), u"SELECT :select, :@x FROM T");
    // A given list is emptied first.
    TParamDescs params;
    cmd->ParseSQL(u"SELECT :a FROM T", &params, true, u"");
    // The same list is passed a second time; it ends with b alone, not with a and b.
    cmd->ParseSQL(u"SELECT :b FROM T", &params, true, u"");
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Items(0)->GetName(), u"b");
}

TEST(CommandSQL, SameTextIsNotRescannedAndDisabledScanKeepsText) {
    TCmd cmd = MakeCommand();
    cmd->SetSQL(u"SELECT :a FROM T");
    // Kept to compare identity: setting an equal text must leave this very descriptor in place,
    // with whatever was stored in it.
    TParamDesc* first = cmd->GetParam(0);
    cmd->SetSQL(u"SELECT :a FROM T");
    EXPECT_EQ(cmd->GetParam(0), first);  // the same descriptor: no new scan

    // From here on a new text is stored untouched and the descriptors are left as they are. The
    // one for a therefore remains, although the new text mentions only b and c.
    cmd->SetProp(prDisableParamScan, true);
    cmd->SetSQL(u"SELECT :b, :c FROM T");
    EXPECT_EQ(cmd->SQL(), u"SELECT :b, :c FROM T");
    ASSERT_EQ(cmd->GetParamCount(), 1);
    EXPECT_EQ(cmd->GetParam(0)->GetName(), u"a");
}

TEST(CommandSQL, ParamCheckOnRescans) {
    TCmd cmd = MakeCommand();
    cmd->SetProp(prParamCheck, false);
    EXPECT_FALSE(cmd->ScanParams());
    cmd->SetProp(prDisableParamScan, true);
    cmd->SetSQL(u"SELECT :a FROM T");
    EXPECT_EQ(cmd->GetParamCount(), 0);
    // Switching the check on scans the text already held, with no further SetSQL, even though
    // prDisableParamScan was last set to true.
    cmd->SetProp(prParamCheck, true);
    EXPECT_EQ(cmd->SQL(), u"SELECT ? FROM T");
    EXPECT_EQ(ParamNames(*cmd), std::vector<String>{u"a"});
}

TEST(CommandProps, CodesAndUnknownOnes) {
    TCmd cmd = MakeCommand();
    cmd->SetProp(prAutoCommit, true);
    cmd->SetProp(prQuoteNames, true);
    cmd->SetProp(prEnableBCD, true);
    cmd->SetProp(prEnableFMTBCD, true);
    // The mode travels as a plain integer in the property value, hence the conversion.
    cmd->SetProp(prCompressBlobMode, Integer(cbClientServer));
    EXPECT_TRUE(cmd->AutoCommit());
    EXPECT_TRUE(cmd->QuoteNames());
    EXPECT_TRUE(cmd->EnableBCD());
    EXPECT_TRUE(cmd->EnableFMTBCD());
    EXPECT_EQ(cmd->CompressBlob(), cbClientServer);
    // A value outside the accepted modes raises an assertion, and the mode set before it must
    // still be in place afterwards.
    EXPECT_THROW(cmd->SetProp(prCompressBlobMode, 4), EAssertionFailed);
    EXPECT_EQ(cmd->CompressBlob(), cbClientServer);
    // These codes are accepted, and SetProp reports that by returning true; no effect is checked
    // for them.
    for (Integer code : {33, 43, 45}) EXPECT_TRUE(cmd->SetProp(code, true));

    Variant v;
    cmd->GetProp(prExecuting, v);
    EXPECT_FALSE(v.AsBoolean());
    cmd->SetExecuting(true);
    cmd->GetProp(prExecuting, v);
    EXPECT_TRUE(v.AsBoolean());
    // Reported as ready even though the command is marked as executing at this point.
    cmd->GetProp(prOutParamsReady, v);
    EXPECT_TRUE(v.AsBoolean());
    cmd->GetProp(prHasRowsAffected, v);
    EXPECT_FALSE(v.AsBoolean());
    cmd->GetProp(prParamsDescribed, v);
    EXPECT_FALSE(v.AsBoolean());

    // Codes that are not known must be reported with their number. Setting and getting have
    // separate lists, since a code may be known in one direction only; 12 and 13 are refused in
    // both.
    for (Integer code : {1, 12, 13, 24, 46, 50, 54}) EXPECT_UNKNOWN_PROP(cmd->SetProp(code, true), code);
    for (Integer code : {5, 11, 12, 13, 30, 32}) EXPECT_UNKNOWN_PROP(cmd->GetProp(code, v), code);
}

TEST(CommandBase, DefaultsAndMisuse) {
    // Goes past the parser class of the test driver and back to the answer of the base command,
    // which is not enough to scan a text.
    struct TNoParser : TTestCommand {
        TClass GetParserClass() override { return TCRCommand::GetParserClass(); }
    };
    std::unique_ptr<TNoParser, TFreeDeleter> bare(new TNoParser);
    EXPECT_THROW(bare->SetSQL(u"SELECT :a FROM T"), EAssertionFailed);

    TCmd cmd = MakeCommand();
    // Written as a try block because the message is checked too, not only the fact that something
    // is thrown.
    try {
        cmd->SetCursor(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Operation is not supported by the database");
    }
    EXPECT_EQ(cmd->GetCursor(), nullptr);
    EXPECT_EQ(cmd->GetTableInfoClass(), TCRTableInfo::StaticClass());
    EXPECT_TRUE(cmd->SQLInfo()->InheritsFrom(TSQLInfo::StaticClass()));
    EXPECT_EQ(cmd->SQLInfo()->GetCommand(), cmd.get());
    cmd->Prepare();
    EXPECT_EQ(cmd->GetCursorState(), csPrepared);
    cmd->Unprepare();
    EXPECT_EQ(cmd->GetCursorState(), csInactive);
    // The order of the enumerators is relied on here: a command still executing or fetching all
    // rows must compare as less than csFetched.
    EXPECT_LT(csExecuting, csFetched);
    EXPECT_LT(csFetchingAll, csFetched);

    cmd->SetSQL(u"SELECT :a, :b, :c FROM T");
    // The descriptors after the deleted one move up, so c goes from index 2 to index 1, where the
    // lookup below finds it regardless of case.
    cmd->DeleteParam(1);
    EXPECT_EQ(ParamNames(*cmd), (std::vector<String>{u"a", u"c"}));
    EXPECT_EQ(cmd->FindParam(u"C"), cmd->GetParam(1));
    cmd->ClearParams();
    EXPECT_EQ(cmd->GetParamCount(), 0);
}

// --- Parameter descriptors ---------------------------------------------------------------------

TEST(ParamDesc, NullsAndValues) {
    // A new descriptor has no known type but already counts as bound.
    TParamDesc p;
    EXPECT_EQ(p.GetDataType(), dcUnknown);
    EXPECT_TRUE(p.GetIsBound());
    p.SetValue(Null());
    EXPECT_TRUE(p.GetNull());
    p.SetValue(42);
    EXPECT_FALSE(p.GetNull());
    // An unassigned value counts as null, just as an explicit Null does.
    p.SetValue(Unassigned());
    EXPECT_TRUE(p.GetNull());

    p.SetValue(7);
    // Clearing the null flag also discards the 7. The descriptor is then not null and yet holds an
    // empty value, so the flag cannot be worked out from the value alone.
    p.SetNull(false);
    EXPECT_FALSE(p.GetNull());
    EXPECT_TRUE(VarIsEmpty(p.GetValue()));
    EXPECT_EQ(p.GetObject(), nullptr);

    p.SetDataType(dcInt32);
    p.Clear();
    EXPECT_EQ(p.GetDataType(), dcUnknown);
    p.SetValue(String(u"text"));
    EXPECT_THROW(p.GetObject(), EAssertionFailed);  // a plain value is no object
}

TEST(ParamDesc, ObjectSurvivesNull) {
    // The object starts with one reference, which belongs to the test. SetObject adds none, so the
    // test must release it and the object has to stay alive for as long as the descriptor is used.
    auto* obj = new TSharedObject;
    TParamDesc p;
    p.SetObject(obj);
    EXPECT_EQ(p.GetObject(), obj);
    // Unlike a plain value, an object stays attached when the descriptor is set to null.
    p.SetNull(true);
    EXPECT_TRUE(p.GetNull());
    EXPECT_EQ(p.GetObject(), obj);
    EXPECT_EQ(obj->RefCount(), 1);  // the descriptor refers, it does not count
    obj->Release();
}

TEST(ParamDescs, FindFirstOfEqualNamesCaseInsensitive) {
    TParamDescs list;
    // The entries a and A are equal when case is ignored, so the search for A shows that the first
    // one wins, index 0 and not 2. The name with Ñ shows that case is ignored beyond ASCII as
    // well.
    for (const char16_t* name : {u"a", u"Ñu", u"A", u"b"}) {
        auto* p = new TParamDesc;
        p->SetName(name);
        list.Add(p);
    }
    EXPECT_EQ(list.FindParam(u"A"), list.Items(0));
    EXPECT_EQ(list.FindParam(u"ñU"), list.Items(1));
    EXPECT_EQ(list.FindParam(u"z"), nullptr);
    EXPECT_EQ(list.ParamByName(u"B"), list.Items(3));
    // A missing name gives nullptr from FindParam but an assertion from ParamByName, so the latter
    // is for names that must exist.
    EXPECT_THROW(list.ParamByName(u"z"), EAssertionFailed);
}

}  // namespace
