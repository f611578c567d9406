/*
 * Exercises parameter objects and the base connection class through small in-memory fixtures, with
 * no database server behind them. The parameter tests push values in through typed setters,
 * variants, raw buffers, fields and parsed SQL, then read back type, text and value. The
 * connection tests derive a connection whose state is one boolean and have it, its event handlers
 * and its clients append to a shared string log. Comparing that log with an expected list checks
 * the order of calls as well as their presence.
 */
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// All cases run on the same parameter, so each setter has to replace the type left by the one
// before it. SetValue differs: it picks a type only while none is set, which the end of the test
// checks.
TEST(Params, TypedSettersFixTheDataType) {
    TParams params;
    TParam* p = params.CreateParam(ftUnknown, u"P", ptInput);
    struct Case {
        std::function<void(TParam*)> set;
        TFieldType type;
        const char16_t* text;
    } cases[] = {
        {[](TParam* x) { x->SetAsString(u"abc"); }, ftString, u"abc"},
        {[](TParam* x) { x->SetAsWideString(u"ñ€"); }, ftWideString, u"ñ€"},
        {[](TParam* x) { x->SetAsInteger(-7); }, ftInteger, u"-7"},
        {[](TParam* x) { x->SetAsSmallInt(3); }, ftSmallint, u"3"},
        {[](TParam* x) { x->SetAsWord(65535); }, ftWord, u"65535"},
        {[](TParam* x) { x->SetAsLargeInt(9000000000LL); }, ftLargeint, u"9000000000"},
        {[](TParam* x) { x->SetAsFloat(2.5); }, ftFloat, u"2.5"},
        {[](TParam* x) { x->SetAsCurrency(Currency(3005.06)); }, ftCurrency, u"3005.06"},
        {[](TParam* x) { x->SetAsBCD(Currency(1.5)); }, ftBCD, u"1.5"},
        {[](TParam* x) { x->SetAsBoolean(true); }, ftBoolean, u"True"},
        {[](TParam* x) { x->SetAsDate(EncodeDate(2015, 1, 2)); }, ftDate, u"1/2/2015"},
        {[](TParam* x) { x->SetAsMemo(u"long"); }, ftMemo, u"long"},
    };
    // The format settings are shared state, and the expected texts "2.5" and "1/2/2015" depend on
    // them. They are saved here and put back after the loop so that other tests see them
    // unchanged.
    TFormatSettings saved = FormatSettings();
    FormatSettings() = TFormatSettings::Create(u"en-US");
    for (const Case& c : cases) {
        c.set(p);
        EXPECT_EQ(p->DataType(), c.type);
        EXPECT_EQ(p->AsString(), c.text);
        EXPECT_TRUE(p->Bound());
        EXPECT_FALSE(p->IsNull());
    }
    FormatSettings() = saved;
    p->Clear();
    // A cleared parameter is null, yet reading it as an integer gives 0 instead of throwing.
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->AsInteger(), 0);
    // A parameter without a type takes it from its first value.
    TParam* q = params.CreateParam(ftUnknown, u"Q", ptInput);
    q->SetValue(Variant(1.25));
    EXPECT_EQ(q->DataType(), ftFloat);
    q->SetValue(Variant(7));  // the type stays once set
    EXPECT_EQ(q->DataType(), ftFloat);
}

TEST(Params, DateTimeBuffersThatNameNoTimeStampAreRefused) {
    TParams params;
    TParam* p = params.CreateParam(ftDateTime, u"D", ptInput);
    // None of these fits a millisecond count: NaN and infinity are not numbers of anything, and
    // 1e19 in either sign lies beyond a signed 64-bit integer, which ends near 9.22e18.
    for (Double stored : {std::numeric_limits<Double>::quiet_NaN(), std::numeric_limits<Double>::infinity(), 1e19,
                          -1e19}) {
        SCOPED_TRACE(stored);
        EXPECT_THROW(p->SetData(&stored), Exception);
    }
    // The buffer form of a date-time is a Double counting milliseconds, not days, hence the
    // conversion. Adding 0.5 day to the date gives noon.
    const Double noon = static_cast<Double>(TimeStampToMSecs(DateTimeToTimeStamp(EncodeDate(2015, 1, 2) + 0.5)));
    p->SetData(&noon);
    EXPECT_EQ(p->AsDateTime(), EncodeDate(2015, 1, 2) + 0.5);
}

TEST(Params, ParseSQLReplacesMarkersOutsideQuotes) {
    TParams params;
    String sql = params.ParseSQL(
        u"SELECT * FROM T WHERE A = :A AND B=:B_1 AND C = ':notparam' AND D = \"x:y\" AND E::text = :\"F G\" "
        u"AND H := 1",
        true);
    // Three markers become "?". Text inside single or double quotes is untouched, "::" shrinks to
    // one colon, and ":=" stays. In :"F G" the quotes delimit a name containing a space and are
    // not part of it.
    EXPECT_EQ(sql, u"SELECT * FROM T WHERE A = ? AND B=? AND C = ':notparam' AND D = \"x:y\" AND E:text = ? AND H := 1");
    ASSERT_EQ(params.Count(), 3);
    EXPECT_EQ(params[0]->Name(), u"A");
    EXPECT_EQ(params[1]->Name(), u"B_1");
    EXPECT_EQ(params[2]->Name(), u"F G");
    EXPECT_EQ(params[2]->ParamType(), ptInput);
    TParams none;
    // With false the text is still rewritten, but no parameter is created.
    EXPECT_EQ(none.ParseSQL(u"X = :Y", false), u"X = ?");
    EXPECT_EQ(none.Count(), 0);
}

TEST(Params, ParamByNameAndAssignValues) {
    TComponent owner(nullptr);
    owner.SetName(u"Q_CONSULTA");
    TParams params(&owner);
    params.CreateParam(ftInteger, u"EJERCICIO", ptInput)->SetAsInteger(2015);
    params.CreateParam(ftString, u"EMPRESA", ptInput);
    // The lookup ignores case.
    EXPECT_EQ(params.ParamByName(u"ejercicio")->AsInteger(), 2015);
    // Caught by hand so the message can be compared: it starts with the owner's name. FAIL ends
    // the test if nothing is thrown.
    try {
        params.ParamByName(u"MES");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Q_CONSULTA: Parameter 'MES' not found");
    }
    EXPECT_EQ(params.FindParam(u"MES"), nullptr);
    TParams other;
    other.CreateParam(ftString, u"EMPRESA", ptInput)->SetAsString(u"001");
    other.CreateParam(ftString, u"UNKNOWN", ptInput)->SetAsString(u"z");
    // Values are matched by name. UNKNOWN has no counterpart and is not added, while EJERCICIO,
    // absent from the source, keeps 2015.
    params.AssignValues(&other);
    EXPECT_EQ(params.ParamByName(u"EMPRESA")->AsString(), u"001");
    EXPECT_EQ(params.ParamByName(u"EJERCICIO")->AsInteger(), 2015);
    EXPECT_EQ(params.Count(), 2);
    // A semicolon-separated list of names pairs with an array of values by position, and reading
    // the list returns an array in the same order.
    params.SetParamValues(u"EJERCICIO;EMPRESA", VarArrayOf({Variant(2016), Variant(u"002")}));
    Variant both = params.ParamValues(u"EJERCICIO;EMPRESA");
    EXPECT_EQ(both[0].AsInteger(), 2016);
    EXPECT_EQ(both[1].AsString(), u"002");
}

TEST(Params, FieldValuesAndBuffersRoundTrip) {
    TArrayDataSet ds;
    ds.FieldDefs()->Add(u"N", ftFixedChar, 4);
    ds.FieldDefs()->Add(u"D", ftDateTime);
    ds.Open();
    ds.AppendRecord({Variant(u"ab"), VarFromDateTime(EncodeDateTime(2015, 6, 1, 12, 0, 0, 0))});
    TParams params;
    TParam* p = params.AddParameter();
    p->AssignField(ds.FieldByName(u"N"));
    EXPECT_EQ(p->Name(), u"N");
    // A fixed-length character field yields a plain string parameter.
    EXPECT_EQ(p->DataType(), ftString);
    EXPECT_EQ(p->AsString(), u"ab");
    TParam* d = params.AddParameter();
    d->AssignField(ds.FieldByName(u"D"));
    // Must stop the test on failure, because GetData then writes into a buffer of exactly 8 bytes.
    ASSERT_EQ(d->GetDataSize(), 8);
    Byte buf[8];
    d->GetData(buf);
    TParam* back = params.AddParameter();
    // The raw bytes carry no type, so it is set before they are loaded.
    back->SetDataType(ftDateTime);
    back->SetData(buf);
    EXPECT_DOUBLE_EQ(back->AsDateTime(), EncodeDateTime(2015, 6, 1, 12, 0, 0, 0));
    TParam* copy = params.AddParameter();
    copy->Assign(d);
    EXPECT_TRUE(copy->IsEqual(d));
}

// A connection whose server is a flag.
class TFlagConnection : public TCustomConnection {
public:
    using TCustomConnection::TCustomConnection;
    // Used without a null check, so a test must set it before opening the connection.
    std::vector<std::string>* log = nullptr;
    bool up = false;

protected:
    void DoConnect() override {
        log->push_back("DoConnect");
        up = true;
    }
    void DoDisconnect() override {
        log->push_back("DoDisconnect");
        up = false;
    }
    // The base class learns the state from here, so the flag must change inside DoConnect and
    // DoDisconnect.
    bool GetConnected() override { return up; }
};

// A dataset that logs connection changes, where a nonzero Info means connecting. Every event is
// still passed on to the base class.
class TClientDataSet : public TArrayDataSet {
public:
    std::vector<std::string>* log = nullptr;
    void DataEvent(TDataEvent Event, NativeInt Info) override {
        if (Event == deConnectChange) log->push_back(Info ? "DataSet(connect)" : "DataSet(disconnect)");
        TArrayDataSet::DataEvent(Event, Info);
    }
};

// Clients hear of a connection after it is made and of a disconnection before it happens, so they
// are told while the link is up both times. They are notified in registration order in both
// directions.
TEST(Connection, EventsAndClientsInTheHostsOrder) {
    std::vector<std::string> log;
    TFlagConnection conn(nullptr);
    conn.log = &log;
    conn.SetBeforeConnect([&](TObject*) { log.push_back("BeforeConnect"); });
    conn.SetAfterConnect([&](TObject*) { log.push_back("AfterConnect"); });
    conn.SetBeforeDisconnect([&](TObject*) { log.push_back("BeforeDisconnect"); });
    conn.SetAfterDisconnect([&](TObject*) { log.push_back("AfterDisconnect"); });
    TClientDataSet ds;
    ds.log = &log;
    conn.RegisterClient(&ds);
    TObject other;
    conn.RegisterClient(&other, [&](TObject*, bool connecting) { log.push_back(connecting ? "Other(on)" : "Other(off)"); });
    // Two clients are registered, but only the dataset counts here; the plain object takes part
    // through its callback.
    EXPECT_EQ(conn.DataSetCount(), 1);
    EXPECT_EQ(conn.DataSets(0), &ds);
    conn.Open();
    conn.Open();  // already connected: nothing happens
    EXPECT_TRUE(conn.Connected());
    conn.Close();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeConnect", "DoConnect", "DataSet(connect)", "Other(on)",
                                             "AfterConnect", "BeforeDisconnect", "DataSet(disconnect)", "Other(off)",
                                             "DoDisconnect", "AfterDisconnect"}));
    conn.UnRegisterClient(&ds);
    EXPECT_EQ(conn.DataSetCount(), 0);
    EXPECT_THROW(conn.DataSets(0), EListError);
}

TEST(Connection, ConnectedReadFromAStreamWaitsForLoaded) {
    std::vector<std::string> log;
    struct TLoadable : TFlagConnection {
        using TFlagConnection::TFlagConnection;
        // Gives the test a public way to call Loaded, standing in for the end of streaming.
        void FinishLoading() { Loaded(); }
    } conn(nullptr);
    conn.log = &log;
    conn.SetComponentStateFlag(csReading, true);
    // While csReading is set the request is only remembered; Loaded carries it out once the flag
    // is cleared. The log holds a single DoConnect, so the connection is opened once.
    conn.SetConnected(true);
    EXPECT_FALSE(conn.Connected());
    conn.SetComponentStateFlag(csReading, false);
    conn.FinishLoading();
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(log, (std::vector<std::string>{"DoConnect"}));
}

}  // namespace
