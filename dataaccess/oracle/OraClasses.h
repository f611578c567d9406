#pragma once
// Oracle value conversions and the value objects the Oracle layer exchanges with the client
// library: the 7-byte DATE, NUMBER to BCD, SQL time stamps, object names and connect strings;
// TOraTimeStamp, TOraInterval and TOraNumber, each wrapping a client-library value with its null
// indicator. Every client call works on the process-wide GlobalOCIEnv and GlobalOCIError and
// passes its status to CheckOCIStatus.

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OraCall.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/SqlTimeStamp.h"
#include "platform/rtl/Types.h"

// Internal data types of the Oracle values held here.
constexpr Word dcOraTimeStamp = 109;
constexpr Word dcOraTimeStampTZ = 110;
constexpr Word dcOraTimeStampLTZ = 111;
constexpr Word dcOraIntervalYM = 112;
constexpr Word dcOraIntervalDS = 113;

constexpr ub4 OCI_DTYPE_INTERVAL_YM = 62;
constexpr ub4 OCI_DTYPE_INTERVAL_DS = 63;
constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;
constexpr ub4 OCI_DTYPE_TIMESTAMP_TZ = 69;
constexpr ub4 OCI_DTYPE_TIMESTAMP_LTZ = 70;

enum TConnectMode : Byte { cmNormal, cmSysOper, cmSysDBA, cmSysASM };

// TIMESTAMP WITH LOCAL TIME ZONE values get their own descriptor kind only when an application
// turns this on.
extern bool UseTimeStampLTZ;

// --- Conversions --------------------------------------------------------------------------------

// DATE bytes: century + 100, year of century + 100, month, day, hour + 1, minute + 1, second + 1.
// Years before 1 raise EConvertError.
TDateTime OraDateToDateTime(const Byte* Bytes);
// Milliseconds are dropped.
void DateTimeToOraDate(Byte* Bytes, TDateTime DateTime);
// The same through the host's millisecond time stamp.
Double OraDateToMSecs(const Byte* Bytes);
void MSecsToOraDate(Byte* Bytes, Double MSecs);

// NUMBER bytes (exponent byte, then base-100 digits) to an exact BCD. Infinities and values of
// more than 64 digits raise "Cannot convert to Number to BCD".
void OraNumberToBcd(const Byte* Bytes, Integer Length, TBcd& Bcd);
// The client's 22-byte form, whose first byte is the length of the rest.
TBcd OraNumberVarToBcd(const Byte* Number);

class TOraTimeStamp;
// A null value gives the null SQL time stamp; fractions are milliseconds.
void OraTimeStampToSQLTimeStamp(TOraTimeStamp* TimeStamp, TSQLTimeStamp& Record);
// The all-zero record makes the value null.
void SQLTimeStampToOraTimeStamp(TOraTimeStamp* TimeStamp, const TSQLTimeStamp& Record);

// "p" or "p, s" with blanks around each part; a part that is no number raises EConvertError.
void ParsePrecision(const String& Text, Integer& Precision, Integer& Scale);

String QuoteObjectName(const String& Name);
bool IsQuoted(const String& Name);
String NormalizeObjectName(const String& Name);

// user/password@server AS mode. Password and server lose their quotes, the user keeps them;
// a mode word other than SYSDBA, SYSOPER and SYSASM raises "Invalid connect string".
void ParseConnectString(const String& Text, String& User, String& Password, String& Server, TConnectMode& ConnectMode);

// The thread locale's time format that timestamp texts are derived from (read on first use).
const String& LocaleTimeFormat();
void SetLocaleTimeFormat(const String& Value);
// Reads it again from the thread locale, the host's long time format by default.
void LoadLocaleTimeFormat();

// The client-library mask for a short date format and a time format (see TOraTimeStamp::Format).
String DeriveTimeStampFormat(const String& ShortDateFormat, const String& TimeFormat, Char DecimalSeparator,
                             ub4 DescriptorType);

// --- Timestamps ---------------------------------------------------------------------------------

class TOraTimeStamp : public TSharedObject {
    QV_CLASS(TOraTimeStamp, TSharedObject)

    // DataType is dcOraTimeStamp, dcSQLTimeStamp, dcOraTimeStampTZ or dcOraTimeStampLTZ.
    explicit TOraTimeStamp(Word DataType = dcOraTimeStamp);
    ~TOraTimeStamp() override;

    ub4 DescriptorType() const { return FDescriptorType; }
    void SetDescriptorType(ub4 Value);
    // Reading allocates the descriptor when there is none.
    pOCIDateTime OCIDateTime();
    // Adopts a descriptor owned elsewhere.
    void SetOCIDateTime(pOCIDateTime Value);
    pOCIDateTime* OCIDateTimePtr();
    const String& Format() const { return FFormat; }
    // An empty text derives the mask from the locale.
    void SetFormat(const String& Value);
    Byte Precision() const { return FPrecision; }
    void SetPrecision(Byte Value) { FPrecision = Value; }
    String TimeZone();
    // An empty text when null or when the client cannot write the value with the mask.
    String AsString();
    // An empty text only makes the value null; a failed write keeps the old value.
    void SetAsString(const String& Value);
    // Read gives 0 for null; dates outside the host's range raise EConvertError.
    TDateTime AsDateTime();
    void SetAsDateTime(TDateTime Value);
    bool IsNull() const { return *FIndicator == -1; }
    void SetIsNull(bool Value) { *FIndicator = Value ? -1 : 0; }
    sb2* IndicatorPtr() const { return FIndicator; }

    void Disconnect() override { FreeDateTime(); }
    void AllocDateTime();
    void FreeDateTime();
    void AssignTo(TOraTimeStamp* Dest);
    Integer Compare(TOraTimeStamp* Dest);
    // FSec in nanoseconds; an empty zone passes none.
    void Construct(SmallInt Year, Byte Month, Byte Day, Byte Hour, Byte Min, Byte Sec, Cardinal FSec,
                   const String& TimeZone);
    void GetDate(SmallInt& Year, Byte& Month, Byte& Day);
    void SetDate(SmallInt Year, Byte Month, Byte Day);
    void GetTime(Byte& Hour, Byte& Min, Byte& Sec, Cardinal& FSec);
    void SetTime(Byte Hour, Byte Min, Byte Sec, Cardinal FSec);
    void GetTimeZoneOffset(ShortInt& Hour, ShortInt& Min);
    void SetTimeZoneOffset(ShortInt TZHour, ShortInt TZMin);

private:
    void CheckValid();
    const String& MaskForText();

    pOCIDateTime* phOCIDateTime;
    ub4 FDescriptorType = OCI_DTYPE_TIMESTAMP;
    Byte FPrecision = 6;
    String FFormat;
    bool FNativeHandle = false;
    sb2* FIndicator;
};

// --- Intervals ----------------------------------------------------------------------------------

class TOraInterval : public TSharedObject {
    QV_CLASS(TOraInterval, TSharedObject)

    // DataType is dcOraIntervalYM or dcOraIntervalDS.
    explicit TOraInterval(Word DataType = dcOraIntervalYM);
    ~TOraInterval() override;

    ub4 DescriptorType() const { return FDescriptorType; }
    void SetDescriptorType(ub4 Value);
    pOCIInterval OCIInterval();
    void SetOCIInterval(pOCIInterval Value);
    pOCIInterval* OCIIntervalPtr();
    Byte LeadPrecision() const { return FLeadPrecision; }
    void SetLeadPrecision(Byte Value) { FLeadPrecision = Value; }
    Byte FracPrecision() const { return FFracPrecision; }
    void SetFracPrecision(Byte Value) { FFracPrecision = Value; }
    String AsString();
    // Text the client accepts but its check rejects raises "Invalid interval.".
    void SetAsString(const String& Value);
    bool IsNull() const { return *FIndicator == -1; }
    void SetIsNull(bool Value) { *FIndicator = Value ? -1 : 0; }
    sb2* IndicatorPtr() const { return FIndicator; }

    void Disconnect() override { FreeInterval(); }
    void AllocInterval();
    void FreeInterval();
    void AssignTo(TOraInterval* Dest);
    Integer Compare(TOraInterval* Dest);
    void GetYearMonth(Integer& Year, Integer& Month);
    void SetYearMonth(Integer Year, Integer Month);
    void GetDaySecond(Integer& Day, Integer& Hour, Integer& Min, Integer& Sec, Integer& FSec);
    void SetDaySecond(Integer Day, Integer Hour, Integer Min, Integer Sec, Integer FSec);

private:
    void SetZero();

    pOCIInterval* phOCIInterval;
    ub4 FDescriptorType = OCI_DTYPE_INTERVAL_YM;
    bool FNativeHandle = false;
    Byte FFracPrecision = 6;
    Byte FLeadPrecision = 2;
    sb2* FIndicator;
};

// --- Numbers ------------------------------------------------------------------------------------

class TOraNumber : public TSharedObject {
    QV_CLASS(TOraNumber, TSharedObject)

    TOraNumber();
    ~TOraNumber() override;

    // The 22 bytes; writing makes the value not null.
    ::OCINumber OCINumber() const { return *phOCINumber; }
    void SetOCINumber(const ::OCINumber& Value);
    ::OCINumber* OCINumberPtr() const { return phOCINumber; }
    // Adopts a buffer owned elsewhere; the value is not null afterwards.
    void SetOCINumberPtr(::OCINumber* Value);
    String AsString();
    void SetAsString(const String& Value);
    // Values outside 32 bits raise EOraError 1455.
    Integer AsInteger();
    void SetAsInteger(Integer Value) { SetAsLargeInt(Value); }
    Int64 AsLargeInt();
    void SetAsLargeInt(Int64 Value);
    Double AsFloat();
    void SetAsFloat(Double Value);
    TBcd AsBCD();
    void SetAsBCD(const TBcd& Value);
    bool IsNull() const { return *FIndicator == -1; }
    void SetIsNull(bool Value) { *FIndicator = Value ? -1 : 0; }
    sb2* IndicatorPtr() const { return FIndicator; }

    void AssignTo(TOraNumber* Dest);
    Integer Compare(TOraNumber* Dest);

private:
    ::OCINumber* phOCINumber;
    sb2* FIndicator;
    bool FNativeHandle = true;
};

// The mask the client reads a number text with: S, 9, D and G by position, or the exponent mask.
String NumberTextMask(const String& Text, Char DecimalSeparator, Char ThousandSeparator);
// NLS_NUMERIC_CHARACTERS with the two separators, a quote among them doubled.
String NumericCharactersParam(Char DecimalSeparator, Char ThousandSeparator);
