#pragma once
// Oracle value conversions and the value objects the Oracle layer exchanges with the client
// library: the 7-byte DATE, NUMBER to BCD, SQL time stamps, object names and connect strings;
// TOraTimeStamp, TOraInterval and TOraNumber, each wrapping a client-library value with its null
// indicator. Every client call of these works on the process-wide GlobalOCIEnv with an error
// handle of its own (TOCICallErrorHandle) and passes its status to CheckOCIStatus.
//
// Server access: TOCIConnection (one session through the client library or the direct client),
// TOCITransaction (local and distributed), TOCICommand (prepare, bind, execute, define, fetch,
// stored-procedure calls), TOraCursor, TOraParamDesc, TOCISQLInfo, worker threads for
// non-blocking execution and change notification. Sources: OraClasses<Topic>.cpp.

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
// An unconstrained NUMBER (no scale) may become an integer or BCD field only when this is on.
extern bool NumberNoScaleAsScaleZero;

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
class TOraType;
class TOraObject;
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

// --- Large objects and files --------------------------------------------------------------------

class TOCIConnection;
class TOCIRecordSet;

constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_FILE = 56;

enum TLobType : Byte { ltBlob, ltClob, ltNClob };

// A CLOB, NCLOB or BLOB: the server's locator and a local copy of the contents in blob pieces,
// read on first access and written back by WriteLob. Sizes are bytes; a Unicode value keeps
// UTF-16 text.
class TOraLob : public TCompressedBlob {
    QV_CLASS(TOraLob, TCompressedBlob)

    explicit TOraLob(pOCISvcCtx ASvcCtx = nullptr);
    ~TOraLob() override;

    pOCISvcCtx OCISvcCtx() const { return FSvcCtx; }
    void SetOCISvcCtx(pOCISvcCtx Value);
    TOCIConnection* Connection() const { return FConnection; }
    void SetConnection(TOCIConnection* Value);
    // Reading allocates a locator when there is none.
    pOCILobLocator OCILobLocator();
    // Installs a locator owned elsewhere.
    void SetOCILobLocator(pOCILobLocator Value);
    pOCILobLocator* OCILobLocatorPtr();
    bool Cached() const { return FCached; }
    void SetCached(bool Value);
    TLobType LobType() const { return FLobType; }
    void SetLobType(TLobType Value) { FLobType = Value; }
    Byte CharLength() const { return FCharLength; }
    void SetCharLength(Byte Value) { FCharLength = Value; }
    bool NeedReadLob() const { return FNeedReadLob; }
    // An owner that fetched only the locator marks the value unread.
    void SetNeedReadLob(bool Value) { FNeedReadLob = Value; }

    void Disconnect() override { FreeBlob(); }
    void CheckValue() override;
    Cardinal Size() override;
    Cardinal GetSizeAnsi() override;
    void FreeBlob() override;
    Cardinal Read(Cardinal Position, Cardinal Count, void* Dest) override;
    void Write(Cardinal Position, Cardinal Count, const void* Source) override;
    void Clear() override;
    void Truncate(Cardinal NewSize) override;
    virtual Integer CharSize() const { return FIsUnicode ? 2 : 1; }
    virtual void AllocLob();

    void FreeLob() { FreeBlob(); }
    // Makes the locator an empty LOB.
    void Init();
    bool IsInit();
    Cardinal LengthLob();
    bool IsTemporary();
    void EnableBuffering();
    void DisableBuffering();
    void ReadLob();
    // Piece: a first piece of the caller's; it is taken over (and set to null) when at least
    // half full, copied otherwise.
    void ReadLobPieces(PPieceHeader& Piece);
    void WriteLob();
    void CreateTemporary(TLobType Value);
    void FreeTemporary();
    // A statement wrote another locator into this value (an input-output parameter): what it
    // held before is gone.
    void LocatorReplaced() { FMadeThroughSQL = false; }

protected:
    void CheckAlloc() const;
    void CheckSession() const;
    void ReadCharsetForm();
    bool IsLocatorInit();
    void ReadPieces(PPieceHeader* CallerPiece);
    virtual ub4 DescriptorType() const { return OCI_DTYPE_LOB; }
    void ReleaseLocator();

    // The error handle of the LOB's session: the connection's when the LOB knows it.
    pOCIError LobError() const;
    TOCIConnection* FConnection = nullptr;
    pOCISvcCtx FSvcCtx = nullptr;
    pOCILobLocator* phLobLocator;
    pOCIEnv hOCIEnv = nullptr;
    bool FUnicodeEnv = false;
    bool FNativeHandle = false;
    bool FCached = true;
    Integer FCharsetForm = 0;
    TLobType FLobType = ltClob;
    Byte FCharLength = 0;
    bool FIsTemporary = false;
    bool FNeedReadLob = false;

private:
    // The locator is a temporary the server made for this value in a PL/SQL block (a national
    // one): the direct client cannot tell it from a column's locator.
    bool FMadeThroughSQL = false;
    void CreateNationalTemporary();
};

// A BFILE or CFILE: a read-only file on the server named by a directory alias and a file name.
class TOraFile : public TOraLob {
    QV_CLASS(TOraFile, TOraLob)

    explicit TOraFile(pOCISvcCtx ASvcCtx = nullptr) : TOraLob(ASvcCtx) {}

    String FileDir();
    // Upper-cased with the locale.
    void SetFileDir(const String& Value);
    String FileName();
    void SetFileName(const String& Value);
    bool CanRollback() const { return FCanRollback; }

    void CheckValue() override;
    void SaveToRollback() override;
    void FreeBlob() override;
    void Commit() override;
    void Cancel() override;
    Integer CharSize() const override { return 1; }
    void AllocLob() override;

    void Open();
    void Close();
    bool IsOpen();
    bool Exists();
    void Refresh();

protected:
    ub4 DescriptorType() const override { return OCI_DTYPE_FILE; }

private:
    String GetName(bool Directory);
    void SetNames(const String& Dir, const String& Name);
    void ReadWhenExists();

    String FRollbackFileDir;
    String FRollbackFileName;
    bool FCanRollback = false;
};

// ================================================================================================
// Server access: cursors, parameters, connection, transaction and command
// ================================================================================================

#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/Threads.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class EOraError;
class TOCICommand;
class TOCIConnection;

// Oracle data types and sub data types, after the framework's codes.
constexpr Word dcOraRowId = 100;
constexpr Word dcOraBlob = 102;
constexpr Word dcOraClob = 103;
constexpr Word dcOraBFile = 104;
constexpr Word dcOraCFile = 105;
constexpr Word dcOraLabel = 106;
constexpr Word dcFixedChar = 107;
constexpr Word dcOraUndefined = 108;
constexpr Word dcOraURowId = 114;
constexpr Word dcOraNumber = 115;
constexpr Word dcOraXML = 116;
constexpr Word dcFixedWideChar = 117;
constexpr Word dcOraBinaryFloat = 118;
constexpr Word dcOraBinaryDouble = 119;
constexpr Word dcOraNChar = 120;
constexpr Word dcOraNWideChar = 121;
constexpr Word dcOraNClob = 122;
constexpr Word dcOraWideClob = 123;

// Handle and descriptor types, attributes and modes of the client library used here.
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_DESCRIBE = 7;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_HTYPE_AUTHINFO = 9;
constexpr ub4 OCI_HTYPE_TRANS = 10;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_ROWID = 54;

constexpr ub4 OCI_ATTR_ENV = 5;
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_TRANS = 8;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_SQLFNCODE = 10;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_PREFETCH_MEMORY = 13;
constexpr ub4 OCI_ATTR_ROWID = 19;
constexpr ub4 OCI_ATTR_CHARSET = 20;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_STMT_STATE = 182;
constexpr ub4 OCI_STMT_STATE_EXECUTED = 2;
constexpr ub4 OCI_ATTR_INTERNAL_NAME = 25;
constexpr ub4 OCI_ATTR_XID = 27;
constexpr ub4 OCI_ATTR_TRANS_NAME = 29;
constexpr ub4 OCI_ATTR_CHARSET_ID = 31;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_MAXDATA_SIZE = 33;
constexpr ub4 OCI_ATTR_FOCBK = 43;
constexpr ub4 OCI_ATTR_PROXY_CREDENTIALS = 99;
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
constexpr ub4 OCI_ATTR_STMTCACHESIZE = 176;
constexpr ub4 OCI_ATTR_CLIENT_IDENTIFIER = 278;
constexpr ub4 OCI_ATTR_MAXCHAR_SIZE = 164;
constexpr ub4 OCI_ATTR_CONNECT_TIMEOUT = 10001;
constexpr ub4 OCI_ATTR_CALL_TIMEOUT = 531;

constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_CRED_EXT = 2;
constexpr ub4 OCI_CRED_PROXY = 3;
constexpr ub4 OCI_SYSDBA = 2;
constexpr ub4 OCI_SYSOPER = 4;
constexpr ub4 OCI_SYSASM = 0x8000;
constexpr ub4 OCI_STMT_CACHE = 0x40;
constexpr ub4 OCI_AUTH = 8;
constexpr ub4 OCI_DATA_AT_EXEC = 2;
constexpr ub4 OCI_DYNAMIC_FETCH = 2;
constexpr ub4 OCI_STMT_SCROLLABLE_READONLY = 8;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub2 OCI_FETCH_NEXT = 2;
constexpr ub2 OCI_FETCH_LAST = 8;
constexpr ub2 OCI_FETCH_ABSOLUTE = 32;
constexpr ub4 OCI_TRANS_NEW = 1;
constexpr ub4 OCI_TRANS_RESUME = 4;
constexpr ub4 OCI_TRANS_READONLY = 0x100;
constexpr ub4 OCI_TRANS_READWRITE = 0x200;
constexpr ub4 OCI_TRANS_SERIALIZABLE = 0x400;
constexpr ub4 OCI_TRANS_TWOPHASE = 0x1000000;
constexpr sword OCI_FO_RETRY = 25410;

// The server version a text names, folded like the client's (9.2.0.1.0 gives 9201).
inline Word OracleVersionOf(const String& VersionText) { return VersionStrToWord(VersionText); }

// --- Statement text ---------------------------------------------------------------------------

// The text sent for an SQL text: trailing blanks removed, CR LF and lone CR turned into LF
// (a CR inside a literal is kept unless ConvertLiteralLineBreaks is on), literals and
// comments tracked until a WRAPPED unit starts. SourceOffsets maps each position of the sent
// text (and its end) to the matching position of the text as given.
struct TOraStatementText {
    String Text;
    std::vector<Integer> SourceOffsets;
    // The position in the given text for a position in the sent text; positions past the
    // end map to the end.
    Integer SourcePosition(Integer SentPosition) const;
};
extern bool ConvertLiteralLineBreaks;
// Stored procedures are described through the server's describe package even where the
// client library's object describe is available.
extern bool UseArrayProcDescribe;
// AppendBlankAfterN: the trailing "n" rule of UTF-16 environments with clients 10200-10999.
TOraStatementText MakeStatementText(const String& SQL, bool AppendBlankAfterN);

// --- Row ids ----------------------------------------------------------------------------------

// The 18-character extended form.
String RowIdExtended(Cardinal ObjectNo, Word FileNo, Cardinal BlockNo, Word RowNo);
// block.row.file in hexadecimal.
String RowIdRestricted(Cardinal BlockNo, Word RowNo, Word FileNo);
// "*" and the base-64 of the bytes.
String RowIdUniversal(const Byte* Bytes, Integer Length);
// A non-zero value whose lowest byte is 0 loses that byte.
Cardinal NormalizeRowIdPart(Cardinal Value);
// The server's row id bytes (first byte, then the numbers big-endian, or a universal id):
// extended, restricted or universal text. Too few bytes raise "Invalid row id".
String RowIdBytesToString(const Byte* Bytes, Integer Length);

// --- Cursor -----------------------------------------------------------------------------------

class TOraCursor : public TCRCursor {
    QV_CLASS(TOraCursor, TCRCursor)

    TOraCursor();
    ~TOraCursor() override;

    void Disconnect() override { FreeCursor(); }
    bool CanFetch() override { return FState >= csExecuted && FState <= csFetchingAll; }

    void AllocCursor(bool StatementCache = false);
    void FreeCursor();
    pCda CDA();
    pOCIStmt OCIStmt();
    // The handle cell the client writes a returned cursor into.
    pOCIStmt* OCIStmtPtr();
    // Takes a handle placed into the cell (a returned cursor, a cached statement).
    void StoreOCIStmt(pOCIStmt Value);
    bool HasStatement() const { return *phOCIStmt != nullptr; }

    TCursorState State() const { return FState; }
    void SetState(TCursorState Value) { FState = Value; }
    TOCICallStyle OCICallStyle() const { return FOCICallStyle; }
    void SetOCICallStyle(TOCICallStyle Value);
    Integer PrefetchRows() const { return FPrefetchRows; }
    void SetPrefetchRows(Integer Value);
    void WritePrefetchRows(Integer Value);
    // The scrollable cursor option.
    bool Scrollable() const { return FScrollable; }
    void SetScrollable(bool Value) { FScrollable = Value; }
    // The server moves the cursor both ways. The direct client reads forwards only: there a
    // scrollable query is read forwards like any other, its record set keeping every row.
    bool ScrollsOnServer() const { return FScrollable && !IsDirectMode(); }
    bool StatementCache() const { return FStatementCache; }

    pOCIError hOCIError = nullptr;
    pOCIEnv hOCIEnv = nullptr;
    bool FUnicodeEnv = false;
    // Takes the environment, error handle and busy lock of the connection whose session the
    // statement is (or will be) opened on.
    void TakeConnection(TOCIConnection* Connection);

private:
    friend class TOCIBusyGuard;
    void Check(sword Status);

    // The busy lock of the connection the statement belongs to: freeing a statement the server
    // holds open is a call on that connection, even when the last holder of a REF CURSOR lets
    // it go after its command (or the connection object) has gone. Taken whether or not the
    // connection was thread-safe when the statement was opened: nobody else holds it while the
    // connection is not, so the free then takes it at once.
    std::shared_ptr<std::recursive_timed_mutex> FBusy;
    std::unique_ptr<Byte[]> FCDA;
    // Pointer-sized: the client writes a handle into it.
    pOCIStmt* phOCIStmt;
    // Read by the user-interface thread while a worker executes or fetches.
    std::atomic<TCursorState> FState{csInactive};
    TOCICallStyle FOCICallStyle;
    bool FScrollable = false;
    bool FStatementCache = false;
    Integer FPrefetchRows = 0;
};

// --- Parameter descriptor ---------------------------------------------------------------------

class TOraParamDesc : public TParamDesc {
    QV_CLASS(TOraParamDesc, TParamDesc)

    TOraParamDesc();
    ~TOraParamDesc() override;

    void SetDataType(Word Value) override;
    void SetSize(Integer Value) override;
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;
    TSharedObject* GetObject() override;
    void SetObject(TSharedObject* Value) override;
    bool GetNull() override { return GetItemNull(1); }
    void SetNull(bool Value) override { SetItemNull(1, Value); }

    void* ValuePtr() { return FValue; }
    Integer GetValueSize() const { return FValueSize; }
    void SetValuePtr(const void* Source);
    sb2* IndicatorPtr() { return FIndicator; }
    ub4* ActualLengthPtr() { return FActualLengthPtr.get(); }
    void SyncIndicator();
    sb2 GetIndicator(Integer Index);
    void SetIndicator(Integer Index, sb2 Value);
    bool GetTable() const { return FTable; }
    void SetTable(bool Value) { FTable = Value; }
    Integer GetLength() const { return FLength; }
    void SetLength(Integer Value);
    bool GetHasDefault() const { return FHasDefault; }
    void SetHasDefault(bool Value) { FHasDefault = Value; }
    bool GetIsResult() const { return FIsResult; }
    void SetIsResult(bool Value) { FIsResult = Value; }
    bool QuotedName() const { return FQuotedName; }
    void SetQuotedName(bool Value) { FQuotedName = Value; }
    Integer Len() const { return FLen; }
    TOCICommand* Owner() const { return FOwner; }
    void SetOwner(TOCICommand* Value) { FOwner = Value; }

    TDateTime GetItemAsDateTime(Integer Index);
    void SetItemAsDateTime(Integer Index, TDateTime Value);
    Double GetItemAsFloat(Integer Index);
    void SetItemAsFloat(Integer Index, Double Value);
    Integer GetItemAsInteger(Integer Index);
    void SetItemAsInteger(Integer Index, Integer Value);
    bool GetItemAsBoolean(Integer Index);
    void SetItemAsBoolean(Integer Index, bool Value);
    Int64 GetItemAsLargeInt(Integer Index);
    void SetItemAsLargeInt(Integer Index, Int64 Value);
    TBcd GetItemAsBcd(Integer Index);
    void SetItemAsBcd(Integer Index, const TBcd& Value);
    AnsiString GetItemAsAnsiString(Integer Index);
    void SetItemAsAnsiString(Integer Index, const AnsiString& Value);
    String GetItemAsWideString(Integer Index);
    void SetItemAsWideString(Integer Index, const String& Value);
    TBytes GetItemAsBytes(Integer Index);
    void SetItemAsBytes(Integer Index, const TBytes& Value);
    TSharedObject* GetItemAsObject(Integer Index);
    void SetItemAsObject(Integer Index, TSharedObject* Value);
    Variant GetItemAsVariant(Integer Index);
    void SetItemAsVariant(Integer Index, const Variant& Value);
    bool GetItemNull(Integer Index);
    void SetItemNull(Integer Index, bool Value);

    TOraCursor* GetAsCursor();
    TOraTimeStamp* GetAsTimeStamp();
    TOraInterval* GetAsInterval();
    TOraNumber* GetAsNumber();
    TOraLob* GetAsOraBlob();
    TOraFile* GetAsBFile();

    void AllocBuffer();
    void FreeBuffer();
    void ClearBindData() {
        FHandle = nullptr;
        FBindBufferSize = 0;
    }
    // The element's bytes; the index is checked.
    Byte* ItemPtr(Integer Index);

    pOCIBind FHandle = nullptr;
    Integer FBindBufferSize = 0;
    Integer FBlobPiece = 0;
    // The LONG piece the in-bind callback hands out next.
    PPieceHeader FCurrentPiece = nullptr;

private:
    void CheckIndex(Integer Index) const;
    Integer ElementSize() const;
    bool IsTableValue() const { return FLength > 1; }
    // The object that carries element Index of an object-held kind.
    TSharedObject* ItemObject(Integer Index);
    void CheckType(Word DataType);

    Byte* FValue = nullptr;
    Integer FValueSize = 0;
    std::unique_ptr<ub4> FActualLengthPtr;
    std::unique_ptr<sb2> FDefIndicator;
    sb2* FIndicator;
    bool FTable = false;
    Integer FLength = 1;
    bool FQuotedName = false;
    Integer FLen = 0;
    std::vector<sb2> FTableIndicator;
    std::vector<TSharedObject*> FItemObjects;
    bool FHasDefault = false;
    bool FBufferAllocated = false;
    bool FIsResult = false;
    TOCICommand* FOwner = nullptr;
};

// --- Non-blocking execution -------------------------------------------------------------------

// What a worker runs and what it calls back on the user-interface thread.
struct TMethodDesc {
    std::function<void()> RunMethod;
    std::function<void(std::exception_ptr)> EndMethod;
    void* hWindow = nullptr;
};

// A worker thread. Its completion reaches the utility window as WM_USER naming the worker
// by a handle of the process-wide table, so a completion for a worker that was stopped (and
// dropped from the table) is recognised and ignored.
class TExecThread : public TThread {
    QV_CLASS(TExecThread, TThread)

    TExecThread(std::unique_ptr<TMethodDesc> MethodDesc, bool CreateSuspended);
    ~TExecThread() override;

    std::exception_ptr Exception() const { return FException; }
    Cardinal GCHandle() const { return FGCHandle; }
    TMethodDesc* MethodDesc() const { return FMethodDesc.get(); }
    // The thread of a completion message; null once it was stopped or completed.
    static TExecThread* FromHandle(Cardinal Handle);

protected:
    void Execute() override;

private:
    friend class TOCIConnection;
    std::unique_ptr<TMethodDesc> FMethodDesc;
    std::exception_ptr FException;
    Cardinal FGCHandle = 0;
};

// The executions of worker threads still inside a command's call. A command and its
// connection each hold one and every worker holds them too, so a worker given up by
// HardBreak can still say it left after whoever waits on them has gone; freeing a command
// or disconnecting waits here for the calls that still use its handles.
class TOraCallsInside {
public:
    void Enter();
    void Leave();
    bool Any();
    void WaitNone();
    // Up while a disconnect waits for the calls inside: a worker that has yet to get the
    // session's busy lock gives up instead, since the waiting thread may hold that lock.
    void SetEnding(bool Value) { FEnding = Value; }
    bool Ending() const { return FEnding; }

private:
    std::mutex FLock;
    std::condition_variable FLeft;
    Integer FCount = 0;
    std::atomic<bool> FEnding{false};
};

// The hidden window of the process that completions, after-fetch and change notifications
// reach the user-interface thread through; made on first need.
void* OraUtilWindow();
// Runs the messages waiting for the utility window (the user-interface loop does this too).
void ProcessOraUtilMessages();
// The objects of one kind that callbacks and posted messages may name, by number, never by
// address: a message arriving after its object went finds nothing.
template <typename T, typename TLock = std::mutex>
struct TOraHandleTable {
    TLock Lock;
    std::map<Cardinal, T*> Objects;
    Cardinal Last = 0;

    static TOraHandleTable& Instance() {
        static TOraHandleTable table;
        return table;
    }
};

// Waits for a worker to end and runs its completion at once, ahead of other messages.
void CompleteOraWorkerNow(TExecThread* Thread, bool ReportFailure = true);
// Waits on the user-interface thread while Running holds for the worker Thread, as a call waits
// on its socket: woken by Wake, it serves the thread's blocking hook meanwhile, so that the user
// interface stays alive and the user's stop (a break of Connection) reaches the worker's call; each
// cancel of the wait runs StopFetching, when given, and breaks Connection. The worker's completion
// waits for the wait's end.
void AwaitOraWorker(TExecThread* Thread, TEvent& Wake, TOCIConnection* Connection,
                    const std::function<bool()>& Running, const std::function<void()>& StopFetching = {});
// True on a worker thread of a non-blocking call. Its errors go to the session's handler only
// through the worker's end step on the user-interface thread: a handler that disconnects waits
// for the calls inside the session, and the worker is one of them.
bool OnOraWorkerThread();
// Takes a busy lock; on a worker, gives up with ORA-03114 once its session's disconnect waits
// for it.
void HoldOraBusyLock(std::recursive_timed_mutex& Lock);
constexpr Cardinal WM_ORA_AFTERFETCH = 1028;
constexpr Cardinal WM_ORA_CHANGENOTIFY = 1029;

// --- Change notification ----------------------------------------------------------------------

enum TChangeNotifyOperation : Byte { cnoInsert, cnoUpdate, cnoDelete, cnoAllRows, cnoAlter, cnoDrop };
using TChangeNotifyOperations = TSet<TChangeNotifyOperation, 6>;
using TChangeNotifyDMLOperations = TSet<TChangeNotifyOperation, 6>;
enum TChangeNotifyEventType : Byte {
    cneNone,
    cneStartup,
    cneShutdown,
    cneShutdownAny,
    cneDropDB,
    cneDereg,
    cneObjChange
};

class TNotifyRowChange {
public:
    String RowId;
    TChangeNotifyOperations Operations;
};

class TNotifyRowChanges {
public:
    Integer Count() const { return Integer(FItems.size()); }
    TNotifyRowChange* Items(Integer Index) const { return FItems.at(std::size_t(Index)).get(); }
    std::vector<std::unique_ptr<TNotifyRowChange>> FItems;
};

class TNotifyTableChange {
public:
    String TableName;
    TChangeNotifyOperations Operations;
    // None when the change covers all rows.
    std::unique_ptr<TNotifyRowChanges> RowChanges;
};

class TNotifyTableChanges {
public:
    Integer Count() const { return Integer(FItems.size()); }
    TNotifyTableChange* Items(Integer Index) const { return FItems.at(std::size_t(Index)).get(); }
    std::vector<std::unique_ptr<TNotifyTableChange>> FItems;
};

class TNotifyChange {
public:
    TChangeNotifyEventType NotifyType = cneNone;
    std::unique_ptr<TNotifyTableChanges> TableChanges;
};

using TChangeNotifyCallback = std::function<void(TChangeNotifyEventType NotifyType, TNotifyTableChanges* TableChanges)>;

constexpr Integer prChangeNotifyEnabled = 1035;
constexpr Integer prChangeNotifyTimeOut = 1036;
constexpr Integer prChangeNotifyPersistent = 1037;
constexpr Integer prChangeNotifyOperations = 1038;

// One subscription to the server's change notification. The client library calls back on its
// own thread with the object's handle; the object is looked up in a process-wide table, so an
// event for an object already destroyed is dropped.
class TOCIChangeNotification : public TObject {
    QV_CLASS(TOCIChangeNotification, TObject)

    TOCIChangeNotification();
    ~TOCIChangeNotification() override;

    void Register(TOCIConnection* Connection);
    void Unregister(TOCIConnection* Connection);
    pOCISubscription GetSubscriptionHandle(TOCIConnection* Connection);
    bool IsActive();
    bool SetProp(Integer Prop, const Variant& Value);
    bool GetProp(Integer Prop, Variant& Value);
    bool Enabled() const { return FEnabled; }
    const TChangeNotifyCallback& OnChange() const { return FOnChange; }
    void SetOnChange(TChangeNotifyCallback Value) { FOnChange = std::move(Value); }
    Cardinal GCHandle() const { return FGCHandle; }

    // The entry the client library calls; never lets an exception out.
    static sb4 OCINotifyCallback(void* Context, pOCISubscription Subscription, void* Payload, ub4 PayloadLength,
                                 void* Descriptor, ub4 Mode);
    // Message 1029 of the utility window: runs OnChange, frees the change.
    static void Deliver(Cardinal Handle, TNotifyChange* Change);

private:
    void SetEnabled(bool Value);
    // Takes the handle out under the lock, so that the callback and Unregister free it once.
    pOCISubscription TakeHandle();
    // Joins the list of the connection registered through (null: leaves the current one).
    void LinkConnection(TOCIConnection* Connection);

    Cardinal FGCHandle = 0;
    bool FEnabled = true;
    bool FPersistent = false;
    Integer FTimeOut = 0;
    TChangeNotifyDMLOperations FOperations{cnoInsert, cnoUpdate, cnoDelete};
    TChangeNotifyCallback FOnChange;
    std::mutex FHandleLock;
    pOCISubscription hOCISubscription = nullptr;
    // The connection registered through; it drops the registration before it goes (see
    // TOCIConnection::UnregisterChangeNotifications), so this never names a freed one.
    TOCIConnection* FConnection = nullptr;
    friend class TOCIConnection;
};

// --- Connection -------------------------------------------------------------------------------

enum TConnectionType : Byte { ctDefault, ctOCIPooled, ctMTSPooled };
enum TOptimizerMode : Byte {
    omDefault,
    omFirstRows1000,
    omFirstRows100,
    omFirstRows10,
    omFirstRows1,
    omFirstRows,
    omAllRows,
    omChoose,
    omRule
};

struct TNlsSessionParam {
    String Name;
    String Value;
    bool IsUserDefined = false;
};
constexpr Integer nlsDateLanguage = 0;
constexpr Integer nlsDateFormat = 1;
constexpr Integer nlsNumericCharacters = 2;
constexpr Integer nlsTimeStampFormat = 3;
constexpr Integer nlsTimeStampTZFormat = 4;

// Event, type, var retry.
using TFailoverCallback = std::function<void(Cardinal FailoverState, Cardinal FailoverType, bool& Retry)>;
using TInfoMessageCallback = std::function<void(EOraError& Error)>;

// Connection property codes of the Oracle layer.
constexpr Integer prThreadSafety = 1002;
constexpr Integer prDateFormat = 1006;
constexpr Integer prConnectMode = 1008;
constexpr Integer prCharLength = 1009;
constexpr Integer prEnableIntegers = 1011;
constexpr Integer prInternalName = 1012;
constexpr Integer prCharset = 1015;
constexpr Integer prDateLanguage = 1016;
constexpr Integer prTimeStampFormat = 1017;
constexpr Integer prTimeStampTZFormat = 1018;
constexpr Integer prNumericCharacters = 1021;
constexpr Integer prEnableNumbers = 1022;
constexpr Integer prUseUnicode = 1023;
constexpr Integer prIntegerPrecision = 1024;
constexpr Integer prFloatPrecision = 1025;
constexpr Integer prDisconnectMode = 1027;
constexpr Integer prConnectionTimeout = 1031;
constexpr Integer prStatementCache = 1033;
constexpr Integer prStatementCacheSize = 1034;
constexpr Integer prHomeName = 1042;
constexpr Integer prDirect = 1043;
constexpr Integer prClientIdentifier = 1044;
constexpr Integer prOptimizerMode = 1045;
constexpr Integer prUseOCI7 = 1046;
constexpr Integer prSchema = 1047;
constexpr Integer prEnableSQLTimeStamp = 1048;
constexpr Integer prIntervalAsString = 1049;
constexpr Integer prSmallintPrecision = 1050;
constexpr Integer prLargeintPrecision = 1051;
constexpr Integer prBCDPrecision = 1052;
constexpr Integer prFmtBCDPrecision = 1053;
constexpr Integer prEnableLargeint = 1057;
constexpr Integer prUnicodeEnvironment = 1058;
constexpr Integer prEnableWideOraClob = 1060;

// Process-wide state of the connections: how many are connected (the mode and home checks
// read it) and the lock around that count and the checks.
extern std::atomic<Integer> ActiveConnectionCount;
std::recursive_mutex& ConnectionLock();

class TOCIConnection : public TCRConnection {
    QV_CLASS(TOCIConnection, TCRConnection)

    TOCIConnection();
    ~TOCIConnection() override;

    // Freeing closes the session; a session the server lost cannot be closed cleanly, and
    // freeing must not fail for it.
    void BeforeDestruction() override;
    void HandleError(Exception& E, bool& Fail) override;
    // Joins or leaves a transaction of the operating system's coordinator through the
    // transaction-server helper library.
    void Enlist(TMTSTransaction* Transaction) override;
    void UnEnlist(TMTSTransaction* Transaction) override;
    TClass GetTransactionClass() override;
    void Connect(const String& ConnectString) override;
    void Disconnect() override;
    void Assign(TCRConnection* Source) override;
    void AssignConnect(TCRConnection* Source) override;
    bool CheckIsValid() override;
    void ReturnToPool() override;
    // Ends the session's work before a pool keeps it, as a logoff would: committed, within the
    // logoff's wait.
    void CommitAsLogoff();
    String GetServerVersion() override;
    String GetServerVersionFull() override;
    String GetClientVersion() override;
    bool SetProp(Integer Prop, const Variant& Value) override;
    bool GetProp(Integer Prop, Variant& Value) override;
    virtual void RaiseMessage(const String& Msg);

    void CheckOCI();
    void CheckOCI73();
    void CheckOCI80();
    void Check(sword Status);
    // Raises the error of a status (or hands a warning to OnInfoMessage).
    void OraError(TOCICallStyle CallStyle, sword ErrorCode, TObject* Component, bool UseCallback);
    void SetConnectionType(TConnectionType Value);
    TConnectionType ConnectionType() const { return FConnectionType; }

    TOCICommand* CreateCommand();
    // The internal command, made on first use with auto-commit off.
    TOCICommand* GetCommand();
    // Runs a statement on the internal command.
    void ExecSQL(const String& SQL);
    // The unique keys (primary and unique constraints) of Owner.Name as the dictionary lists
    // them now, in constraint order, each key's columns joined with ";". Asked on every call;
    // only the statement is kept, prepared, until the session disconnects.
    std::vector<String> ReadKeyLists(const String& Owner, const String& Name, TCRTransaction* Transaction);

    Word GetOracleVersion();
    Word GetMaxStringSize();
    void SetCurrentSchema(String SchemaName);
    String GetCurrentSchema();
    String GetDefaultSchema();
    String GetCachedSchema();
    void GetTableFields(const String& TableName, TStringList* Fields);
    // May come from another thread than the one running the call. Its failure is raised to
    // its caller without the error handler: the handler's forced disconnect belongs to the
    // thread of the call, which meets the same loss.
    void BreakExec();
    void ChangePassword(const String& NewPassword);
    pLda GetLDA();
    void SetLDA(pLda Value);
    pOCISvcCtx GetSvcCtx();
    void SetSvcCtx(pOCISvcCtx Value);
    void GetSessionParameters();
    void SetSessionParameter(Integer Index);
    void SetOptimizerMode();
    void SetClientIdentifier();

    // Thread-safety mutex: Busy refuses at once with "ORA-03127a", BusyWait waits.
    void Busy();
    void BusyWait();
    void Release();
    void SetNonBlocking(bool Value);
    // Runs the work on a worker thread; EndMethod then runs on the user-interface thread.
    TExecThread* RunThread(std::function<void()> RunMethod, std::function<void(std::exception_ptr)> EndMethod);
    // Runs a call on this session's handles on a worker thread, as RunThread does. The session,
    // and Caller when given, count it until it has left, so a disconnect (or freeing the
    // caller) first ends it.
    TExecThread* RunCallInside(std::shared_ptr<TOraCallsInside> Caller, std::function<void()> RunMethod,
                               std::function<void(std::exception_ptr)> EndMethod);
    // A thread cannot be killed safely: the worker is detached, its results dropped and its
    // completion never delivered. With APeekMessage its completion message, when already
    // queued, is taken out of the window's queue (only its own). Thread is cleared.
    bool StopThread(TExecThread*& Thread, bool APeekMessage);

    TOCICallStyle GetOCICallStyle() const { return FOCICallStyle; }
    void SetOCICallStyle(TOCICallStyle Value);
    TOCICallStyle GetOCICallStyleCommand() const { return FOCICallStyleCommand; }
    Integer GetLastError() const { return FLastError; }
    void SetLastError(Integer Value) { FLastError = Value; }

    TOCIConnection* ProxyConnection() const { return FProxyConnection; }
    void SetProxyConnection(TOCIConnection* Value) { FProxyConnection = Value; }
    pOCIEnv OCIEnv() const { return hOCIEnv; }
    pOCIError OCIError() const { return hOCIError; }
    pOCIServer OCIServer() const { return hServer; }
    pOCISession OCISession() const { return hSession; }
    bool UnicodeEnv() const { return FUnicodeEnv; }
    bool UseUnicode() const { return FUseUnicode; }
    Word CharsetId() const { return FCharsetId; }
    Integer CharLength() const { return FCharLength; }
    bool StatementCache() const { return FStatementCache; }
    bool ThreadSafety() const { return FThreadSafety; }
    bool EnableIntegers() const { return FEnableIntegers; }
    bool EnableLargeint() const { return FEnableLargeint; }
    bool EnableNumbers() const { return FEnableNumbers; }
    bool EnableSQLTimeStamp() const { return FEnableSQLTimeStamp; }
    bool EnableWideOraClob() const { return FEnableWideOraClob; }
    bool IntervalAsString() const { return FIntervalAsString; }
    Integer SmallintPrecision() const { return FSmallintPrecision; }
    Integer IntegerPrecision() const { return FIntegerPrecision; }
    Integer LargeIntPrecision() const { return FLargeIntPrecision; }
    Integer FloatPrecision() const { return FFloatPrecision; }
    Integer BCDPrecision() const { return FBCDPrecision; }
    Integer BCDScale() const { return FBCDScale; }
    Integer FmtBCDPrecision() const { return FFmtBCDPrecision; }
    Integer FmtBCDScale() const { return FFmtBCDScale; }
    const TNlsSessionParam& NlsParam(Integer Index) const { return FNlsParams[Index]; }
    bool Counted() const { return FCounted; }

    const TFailoverCallback& OnFailover() const { return FOnFailover; }
    void SetOnFailover(TFailoverCallback Value) { FOnFailover = std::move(Value); }
    const TInfoMessageCallback& OnInfoMessage() const { return FOnInfoMessage; }
    void SetOnInfoMessage(TInfoMessageCallback Value) { FOnInfoMessage = std::move(Value); }

    // The failover entry the client library calls; never lets an exception out.
    static sb4 OCIFailoverCallback(void* SvcCtx, void* Env, void* Context, ub4 FailoverType, ub4 FailoverEvent);

private:
    void ConnectDefault();
    void ConnectOCIPool(const String& PoolName);
    void ConnectMTSPool();
    void ConnectOCI7();
    void CheckMTS(ub4 Status);
    void TakeGlobalEnvironment();
    void FreeSessionHandles(bool FreeServiceContext);
    void ClearCaches();
    void SetNlsParam(Integer Index, const String& Value);
    void SetStatementCacheSize();
    void SetFailoverCallback();
    bool CanUseOCI7() const { return PossibleOCICallStyles.Contains(OCI73); }
    void AllocHandle(void** Handle, ub4 Type);
    void SetAttr(void* Handle, ub4 HandleType, const void* Value, ub4 Size, ub4 Attribute);
    void SetTextAttr(void* Handle, ub4 HandleType, const String& Value, ub4 Attribute);
    void SetIntAttr(void* Handle, ub4 HandleType, Integer Value, ub4 Attribute);
    // Leaves direct or library mode for one connection fewer.
    void Uncount();

    bool FThreadSafety = true;
    Word FMaxStringSize = 0;
    TOCICallStyle FOCICallStyle = None;
    TOCICallStyle FOCICallStyleCommand = None;
    Integer FLastError = 0;
    TConnectMode FConnectMode = cmNormal;
    bool FEnableIntegers = true;
    bool FEnableLargeint = false;
    bool FEnableNumbers = false;
    bool FEnableWideOraClob = true;
    String FInternalName;
    std::unique_ptr<TOCICommand, TFreeDeleter> FCommand;
    // The dictionary query of ReadKeyLists: a lookup runs at every open of a query on a table,
    // so one statement is kept parsed and described for the session rather than made each
    // time. A lookup takes it out of its slot while it runs, and a lookup that finds the slot
    // empty (another thread's runs) makes one of its own: no lookup drives another's
    // statement, and a disconnect from inside a lookup (its error handler's) frees only the
    // statement kept, never the one under way.
    using TKeyListQueryPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;
    std::mutex FKeyListLock;
    TKeyListQueryPtr FKeyListQuery;
    // Counts the disconnects: a statement taken out during an earlier session is not kept.
    Cardinal FKeyListSession = 0;
    // The kept statement, or a new one; Session is the count it was taken in.
    TKeyListQueryPtr TakeKeyListQuery(Cardinal& Session);
    // Keeps the statement of a lookup that ended well, unless the session changed meanwhile
    // or another statement is kept already.
    void GiveBackKeyListQuery(TKeyListQueryPtr Query, Cardinal Session);
    // Lets the kept statement go with the session.
    void DropKeyListQuery();
    String FOracleVersionSt;
    String FOracleVersionFull;
    Word FOracleVersion = 0;
    TOCIConnection* FProxyConnection = nullptr;
    bool FDisconnectMode = false;
    Integer FConnectionTimeout = 0;
    String FOCIPoolName;
    bool FStatementCache = false;
    Integer FStatementCacheSize = 0;
    String FHomeName;
    bool FDirect = false;
    bool FUnicodeEnv = false;
    TConnectionType FConnectionType = ctDefault;
    String FClientIdentifier;
    TOptimizerMode FOptimizerMode = omDefault;
    String FSchema;
    String FCachedSchema;
    bool FEnableSQLTimeStamp = false;
    bool FIntervalAsString = false;
    Integer FSmallintPrecision = 0;
    Integer FIntegerPrecision = 9;
    Integer FLargeIntPrecision = 0;
    Integer FFloatPrecision = 15;
    Integer FBCDPrecision = 14;
    Integer FBCDScale = 4;
    Integer FFmtBCDPrecision = 38;
    Integer FFmtBCDScale = 38;
    String FCharset;
    Word FCharsetId = 0;
    Word FCharLength = 1;
    bool FQueryCharLength = false;
    bool FUseUnicode = false;
    TNlsSessionParam FNlsParams[5];
    // The login data area in use: this connection's own (FOwnLDA) or one adopted from another
    // connection or the caller, which stays its owner's and is never freed here.
    Byte* LDA = nullptr;
    std::unique_ptr<Byte[]> FOwnLDA;
    std::unique_ptr<Byte[]> HDA;
    void NewOwnLDA();
    void DropLDA();
    pOCISvcCtx hSvcCtx = nullptr;
    pOCIServer hServer = nullptr;
    pOCISession hSession = nullptr;
    pOCIError hOCIError = nullptr;
    // The error handle this connection allocated for its session (freed with it); adopted
    // sessions read theirs from the process-wide one.
    pOCIError hOwnOCIError = nullptr;
    pOCIEnv hOCIEnv = nullptr;
    pOCIAuthInfo hOCIAuthInfo = nullptr;
    // Shared with the statements opened on this connection (TOraCursor), which may outlive it.
    std::shared_ptr<std::recursive_timed_mutex> hBusy = std::make_shared<std::recursive_timed_mutex>();
    friend class TOCIBusyGuard;
    // The change notifications registered through this connection: each is unregistered
    // while the session is still there, and none is left naming the freed connection.
    std::vector<TOCIChangeNotification*> FChangeNotifications;
    void UnregisterChangeNotifications();
    friend class TOCIChangeNotification;
    // Calls on this session running on workers (commands' and record sets'); see TOraCallsInside.
    std::shared_ptr<TOraCallsInside> FCallsInside = std::make_shared<TOraCallsInside>();
    // Breaks the calls still running on workers and waits until they have left.
    void EndCallsInside();
    // Held by a break while it uses the session's handles, and by the disconnect while it
    // marks the session closed: a break either ends before the handles go or finds the
    // session closed.
    std::mutex FBreakLock;
    // From the moment the disconnect marks the session closed until its logoff has ended:
    // a break still reaches the logoff's call (under FBreakLock).
    bool FLoggingOff = false;
    // The logoff proper: the session's statements let go, then the session ended on the
    // server.
    void EndSession();
    friend class TOCICommand;
    friend class TOraCursor;
    pOCISvcCtx hMTSSvcCtx = nullptr;
    TFailoverCallback FOnFailover;
    TInfoMessageCallback FOnInfoMessage;
    // Whether Connect counted this connection in ActiveConnectionCount: adopted sessions
    // (SetLDA, SetSvcCtx, AssignConnect) are not counted and must not be uncounted.
    bool FCounted = false;
};

// Holds a thread-safe connection's busy lock while it lives. Every client call on the
// connection's handles (and the reads of the statement's attributes and of the error handle
// that belong to it) runs inside one, so threads sharing the connection take turns on its
// wire and its error handle. Without a connection, or without ThreadSafety, it does nothing;
// it remembers whether it locked, so switching ThreadSafety meanwhile cannot unbalance it.
// A cursor's guard is the busy lock of the connection the cursor took, thread-safe or not.
class TOCIBusyGuard {
public:
    explicit TOCIBusyGuard(TOCIConnection* Connection) {
        if (Connection && Connection->FThreadSafety) Hold(Connection->hBusy.get());
    }
    explicit TOCIBusyGuard(TOraCursor* Cursor) {
        if (Cursor) Hold(Cursor->FBusy.get());
    }
    ~TOCIBusyGuard() {
        if (FHeld) FHeld->unlock();
    }
    TOCIBusyGuard(const TOCIBusyGuard&) = delete;
    TOCIBusyGuard& operator=(const TOCIBusyGuard&) = delete;

private:
    void Hold(std::recursive_timed_mutex* Lock) {
        if (!Lock) return;
        HoldOraBusyLock(*Lock);
        FHeld = Lock;
    }

    std::recursive_timed_mutex* FHeld = nullptr;
};

// --- Transaction ------------------------------------------------------------------------------

enum TOraTransactionState : Byte { tsInactive, tsActive, tsPrepared, tsFinished };

struct TTransactionLink {
    TBytes BranchQualifier;
    TOraTransactionState State = tsInactive;
    void* OCITrans = nullptr;
};

constexpr Integer prInactiveTimeOut = 1028;
constexpr Integer prResumeTimeOut = 1029;
constexpr Integer prTransactionName = 1030;
constexpr Integer prTransactionResume = 1040;
constexpr Integer prRollbackSegment = 1041;

// The XA identifier: format id, the two lengths and 128 bytes of data.
constexpr Integer XIDSize = 140;
constexpr Integer MaxXIDPart = 64;

class TOCITransaction : public TCRTransaction {
    QV_CLASS(TOCITransaction, TCRTransaction)

    TOCITransaction() = default;
    ~TOCITransaction() override;

    bool SetProp(Integer Prop, const Variant& Value) override;
    bool GetProp(Integer Prop, Variant& Value) override;
    bool DetectInTransaction(bool CanActivate) override;
    void AssignConnect(TCRTransaction* Source) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void Savepoint(const String& Name) override;
    void RollbackToSavepoint(const String& Name) override;

    void SetTransactionId(const TBytes& Value) { FTransactionId = Value; }
    void SetBranchQualifier(Integer Index, const TBytes& Value);
    // The error is read from On's handle when the call was made on it.
    void Check(sword Status, TOCIConnection* On = nullptr);
    void OraError(sword& ErrorCode, bool UseCallback, pOCIError Error = GlobalOCIError);
    void Detach();
    String GetLocalTransactionId(bool Create);

    const String& LocalTransactionId() const { return FLocalTransactionId; }
    const std::vector<TTransactionLink>& TransactionLinks() const { return FTransactionLinks; }
    // The XID a branch is started with.
    const Byte* XID() const { return FXID.get(); }

private:
    TOCIConnection* Connection(Integer Index) const;
    bool IsLocal() const { return FConnections.Count() == 1 && FTransactionId.empty(); }
    void StartLocal();
    void StartDistributed();
    void CommitLocal();
    void RollbackLocal();
    void CommitDistributed();
    void RollbackDistributed();
    void EndDistributed();
    void FillXID(Integer Link);
    void ExecOnAll(const String& SQL);

    String FLocalTransactionId;
    String FTransactionName;
    String FRollbackSegment;
    std::vector<TTransactionLink> FTransactionLinks;
    Integer FInactiveTimeOut = 0;
    Integer FResumeTimeOut = 0;
    std::unique_ptr<Byte[]> FXID;
    TBytes FTransactionId;
    bool FResume = false;
};

// A name pasted into SQL: plain identifiers as written, others quoted with inner double
// quotes doubled.
String OraSQLIdentifier(const String& Name);
// A text pasted between single quotes, its quotes doubled.
String OraSQLLiteral(const String& Value);

// --- SQL info ---------------------------------------------------------------------------------

// Oracle's rules for names: upper-case identifiers, "schema.name@link" names, and the FROM list
// of a SELECT.
class TOCISQLInfo : public TSQLInfo {
    QV_CLASS(TOCISQLInfo, TSQLInfo)

    TOCISQLInfo() = default;

    TIdentCase IdentCase() override { return icUpper; }
    String NormalizeName(const String& Value, bool QuoteNames = false, bool UnQuoteNames = false) override;
    String NormalizeName(const String& Value, Char LeftQ, Char RightQ, bool QuoteNames, bool UnQuoteNames) override;
    void SplitObjectName(const String& Name, TExtTableInfo& Info) override;
    void ParseTablesInfo(const String& SQL, TCRTablesInfo* TablesInfo) override;
};

class TOCIFieldDesc : public TCRFieldDesc {
    QV_CLASS(TOCIFieldDesc, TCRFieldDesc)

    TOCIFieldDesc() = default;
    bool IsNational() override;
};

// --- Command ----------------------------------------------------------------------------------

// Statement kinds the command keeps.
constexpr Word SQL_UNKNOWN = 0;
constexpr Word SQL_INSERT = 3;
constexpr Word SQL_SELECT = 4;
constexpr Word SQL_UPDATE = 5;
constexpr Word SQL_DELETE = 9;
constexpr Word SQL_NOBIND = 27;
constexpr Word SQL_PLSQL = 34;

// Command property codes of the Oracle layer.
constexpr Integer prNonBlocking = 1001;
constexpr Integer prErrorOffset = 1004;
constexpr Integer prCacheLobs = 1010;
constexpr Integer prScrollableCursor = 1013;
constexpr Integer prStoreRowId = 1014;
constexpr Integer prRawAsString = 1019;
constexpr Integer prNumberAsString = 1020;
constexpr Integer prTemporaryLobUpdate = 1026;
constexpr Integer prPrefetchRows = 1039;
constexpr Integer prCheckParamHasDefault = 1054;
constexpr Integer prUseResultParams = 1055;
constexpr Integer prUseDefaultDataTypes = 1056;

// One row of the server's description of a stored procedure's arguments.
struct TProcArgumentRow {
    Word Overload = 0;
    Word Position = 0;
    Word Level = 0;
    String Name;
    Word DataType = 0;
    Byte Default = 0;
    Byte Mode = 0;  // 0 in, 1 out, 2 in-out
    Integer Length = 0;
    SmallInt Precision = 0;
    SmallInt Scale = 0;
};
constexpr Integer MaxProcArgumentRows = 150;

// Size of every LONG piece transfer and of a LONG define.
constexpr Integer LongMaxSize = 2147483647;

class TOCICommand : public TCRCommand {
    QV_CLASS(TOCICommand, TCRCommand)

    TOCICommand();
    ~TOCICommand() override;

    void Prepare() override;
    void Unprepare() override;
    bool GetPrepared() override { return GetCursorState() > csParsed; }
    void Execute(Integer Iters) override;
    void SetConnection(TCRConnection* Value) override;
    TCursorState GetCursorState() override;
    void SetCursorState(TCursorState Value) override;
    TClass GetParserClass() override;
    TClass GetSQLInfoClass() override { return TOCISQLInfo::StaticClass(); }
    String ParseSQL(const String& SQL, TParamDescs* Params, bool ReplaceAll, const String& RenamePrefix) override;
    String CreateProcCall(const String& Name, bool NeedDescribe, bool IsQuery) override;
    TClass GetParamDescType() override { return TOraParamDesc::StaticClass(); }
    TParamDesc* AddParam() override;
    TCRCursor* GetCursor() override { return FCursorRef; }
    void SetCursor(TCRCursor* Value) override;
    bool SetProp(Integer Prop, const Variant& Value) override;
    bool GetProp(Integer Prop, Variant& Value) override;
    void BreakExec() override;
    virtual void RaiseError(const String& Msg);

    void Finish();
    // Breaks the running call, waits up to 3 seconds for a non-blocking execution and stops
    // it when it does not end.
    void HardBreak();
    bool Executing() const { return FExecuting; }
    // The record set's execute-and-fetch marks the command busy for its whole run.
    void SetExecuting(bool Value) { FExecuting = Value; }
    bool NonBlocking() const { return FNonBlocking; }
    TExecThread* ExecThread() const { return hExecThread; }
    void InternalPrepare();
    void Exec();
    // Tells the connection what the statement that went through did to its transaction.
    void NoteSessionWork(bool Committed);
    sword InternalExecute(ub4 Mode, ub4 Rows = 0);
    void BindParams();
    void BindParam(TOraParamDesc* Param);
    // The LONG piece callbacks the client library calls during execute. They never let an
    // exception out: the first failure is kept and raised once the call has returned.
    static sb4 LongInBindCallback(void* Context, pOCIBind Bind, ub4 Iteration, ub4 Index, void** Buffer, ub4* Length,
                                  ub1* Piece, void** Indicator);
    static sb4 LongOutBindCallback(void* Context, pOCIBind Bind, ub4 Iteration, ub4 Index, void** Buffer,
                                   ub4** Length, ub1* Piece, void** Indicator, ub2** ReturnCode);
    // The subscription statements of this command register with (attached at prepare).
    void SetChangeNotification(TOCIChangeNotification* Value) { FChangeNotification = Value; }
    // Describes a stored procedure into the parameter list (the server's dbms_describe
    // package); Overload 0 or 1 is the first.
    void InitProcParams(const String& Name, Integer Overload);
    // The description rows of a stored procedure, package member or type method read through
    // the client library's object describe.
    std::vector<TProcArgumentRow> DescribeProcObject(const String& Name, Integer Overload);
    // The same rows through the OCI 7 describe entry on the session's login data area.
    std::vector<TProcArgumentRow> DescribeProcArrays7(const String& Name);
    // Rebuilds the parameter list from the description rows.
    void LoadProcParams(const std::vector<TProcArgumentRow>& Rows, Integer Overload);
    // The data type of an argument of the array describe; false for a PL/SQL record.
    void SetProcParamType(TOraParamDesc* Param, const TProcArgumentRow& Row);
    bool NeedBindParam(TOraParamDesc* Param);
    Word GetOraType(Word DataType, Word SubDataType);
    static Word GetOraType8(Word DataType, Word SubDataType, Word ClientVersion, Word ServerVersion);
    static Word GetOraType7(Word DataType, Word SubDataType);

    // Define and fetch of the query's columns (1-based positions).
    void DefineData(Integer Position, Word DataType, Word SubDataType, Integer Length, void* Buf, sb2* Ind,
                    ub2* Len = nullptr);
    void DefineArrayData(Integer Position, Word DataType, Word SubDataType, Integer Length, void* Buf, sb2* Ind,
                         ub2* Len, Integer IndSkip, Integer BufSkip);
    // The arguments of one DefineArrayData.
    struct TArrayDefine {
        Integer Position;
        Word DataType;
        Word SubDataType;
        Integer Length;
        void* Buf;
        sb2* Ind;
        ub2* Len;
        Integer IndSkip;
        Integer BufSkip;
    };
    // DefineArrayData for each column in turn, all in one turn on the connection.
    void DefineArrayColumns(std::span<const TArrayDefine> Columns);
    Integer InternalFetch(Integer Rows, ub2 Orientation = OCI_FETCH_NEXT, sb4 Offset = 0);
    void InternalCancel();
    Integer ColumnCount();
    // A LONG column fetched in pieces, and one row of such a fetch (status 0, or a piece wanted).
    void DefinePieceData(Integer Position, Word DataType, Word SubDataType, sb2* Ind);
    // A LONG column whose pieces the library hands to Proc with Owner as its context; the
    // define handle is returned for the caller to keep.
    pOCIDefine DefineDynamic(Integer Position, Word DataType, Word SubDataType, void* Owner, Integer CharsetId,
                             void* Proc);
    sword InternalFetchPiece(ub2 Orientation = OCI_FETCH_NEXT, sb4 Offset = 0);
    // The OCI 7 steps of prepare and the close of an OCI 7 cursor.
    void InternalOpen();
    void InternalParse();
    void InternalClose();
    // Which piece the library wants next (Direction 1 input, 2 output, else 0), and the piece
    // offered for it.
    sword GetPI(void*& Handle, ub1& Piece, ub1& Direction, ub4& Index, ub4& Iteration, void*& Buf);
    sword SetPI(void* Handle, ub4 HType, sb2* Ind, ub4* BufLen, void* Buf, ub1 Piece);

    // --- Describe of a query's columns (OraClassesDescribe.cpp) -----------------------------------
    // Describes column FieldNo (1-based) into Field by the call style; false when the query has
    // no such column. FlatBuffers keeps text and bytes inline at any size; without LongStrings
    // text of 256 characters or more is read as a memo.
    bool GetFieldDesc(Integer FieldNo, TFieldDesc* Field, bool FlatBuffers, bool LongStrings);
    bool DescribeField8(Integer FieldNo, TFieldDesc* Field, bool FlatBuffers, bool LongStrings);
    bool DescribeField7(Integer FieldNo, TFieldDesc* Field, bool FlatBuffers, bool LongStrings);
    // Lays Field out as text wide enough for the session's format of FormatIndex (nlsDateFormat,
    // nlsTimeStampFormat, nlsTimeStampTZFormat).
    void DateFieldTextSize(Integer FormatIndex, TFieldDesc* Field, bool Unicode);
    // The command's limit, or the connection's where the command's is -1.
    Integer GetSmallintPrecision() const;
    Integer GetIntegerPrecision() const;
    // 0 stands for 18 while the connection enables 64-bit integers.
    Integer GetLargeintPrecision() const;
    Integer GetFloatPrecision() const;
    Integer GetBCDPrecision() const;
    Integer GetBCDScale() const;
    Integer GetFmtBCDPrecision() const;
    Integer GetFmtBCDScale() const;

private:
    void DescribeText8(void* Param, Word OraType, Integer DataSize, TFieldDesc* Field, bool FlatBuffers,
                       bool LongStrings);
    void DescribeNumber8(Integer Precision, Integer Scale, TFieldDesc* Field);
    void DescribeDateTime8(void* Param, Word OraType, TFieldDesc* Field);
    // Named types and REFs (OraClassesRecordSetObjects.cpp).
    void DescribeNamedType8(void* Param, Word OraType, TFieldDesc* Field);
    TOraType* ColumnObjectType(void* Param);
    Cardinal ParamNumber(void* Param, ub4 Attribute);

public:
    // An object, collection, XML or REF column: the client puts each row's instance (or REF)
    // into InstanceCells, Skip bytes apart, and reads or fills the instance already there.
    void DefineObjectData(Integer Position, Word DataType, TOraType* Type, void* InstanceCells, Integer Skip);

public:
    TOraParamDesc* GetParam(Integer Index) const { return static_cast<TOraParamDesc*>(FParams.Items(Index)); }
    TOraParamDesc* FindParam(const String& Name) const {
        return static_cast<TOraParamDesc*>(FParams.FindParam(Name));
    }
    bool NativeCursor() const { return FCursorRef == FCursor; }
    bool RowsReturn();
    void CheckRowsReturn();
    Word GetSQLType() const { return FSQLType; }
    Word LastSQLType() const { return FLastSQLType; }
    Integer RowsProcessed() const { return FRowsProcessed; }
    Cardinal FetchedRows() const { return FFetchedRows; }
    Word ErrorOffset() const { return FErrorOffset; }
    String GetRowId();
    TOCICallStyle OCICallStyle() const { return FOCICallStyle; }
    void SetOCICallStyle(TOCICallStyle Value);
    TOCIConnection* Connection() const { return FConnection; }
    TOraCursor* Cursor() const { return FCursorRef; }
    const TOraStatementText& SentText() const { return FSentText; }
    // The scratch buffer a parameter without data type binds.
    Byte* NullBuffer() { return FNullBuffer; }

private:
    void CheckActive();
    void CheckSession();
    void CheckStyle();
    void Check(sword Status);
    void MapStatementType(ub2 StatementType);
    // The client's prepare and the statement type, under the connection's lock.
    void PrepareStatement(const TOCIText& text);
    void PostProcessParams();
    TOraLob* PrepareLobParam(TOraParamDesc* Param);
    void PostProcessLobParam(TOraParamDesc* Param);
    // Temporary-LOB update: each input LOB value goes to a temporary LOB of its own before
    // the execute, so the statement reads it like any bound value.
    // Where binary LOB values are kept compressed, by the command's blob compression mode:
    // written so to the server (modes 2 and 3), held so in memory once read (modes 1 and 3).
    bool BlobsCompressedOnServer() const;
    bool BlobsCompressedInCache() const;
    void WriteTemporaryLobParams();
    void SetCharsetAttrs(void* Handle, ub4 HandleType, Word DataType, Word SubDataType, bool National);
    void EndExecute(std::exception_ptr Error);
    void DoExecute();
    void BindParam7(TOraParamDesc* Param, Word OraType, Byte* Value, Integer Size, Integer ElementSize,
                    ub2* ActualLength);
    sword InternalExecute7();
    sword InternalExecute8(ub4 Mode, ub4 Rows);
    // The LONG values of an OCI 7 execute that asked for pieces; a mismatch between the LONG
    // parameters and the pieces asked for raises once the exchange is over.
    sword ExchangeLongPieces7(sword Status);
    sword SendLongPieces7(TOraParamDesc* Param);
    sword ReceiveLongPieces7(TOraParamDesc* Param);
    Integer Fetch7(Integer Rows);
    Integer Fetch8(Integer Rows, ub2 Orientation, sb4 Offset);
    void DefineData7(Integer Position, Word OraType, Integer Size, Byte* Value, sb2* Ind, ub2* Len, Integer IndSkip,
                     Integer BufSkip, bool SplitLength);
    String RowIdOfCDA();

    TOraCursor* FCursor;
    // Read by the user-interface thread (the cursor state a break or a close asks) while a
    // worker makes a PL/SQL block's REF CURSOR the cursor its rows come from.
    std::atomic<TOraCursor*> FCursorRef;
    TOCICallStyle FOCICallStyle;
    bool FNonBlocking = false;
    Word FSQLType = SQL_UNKNOWN;
    Word FLastSQLType = SQL_UNKNOWN;
    Integer FRowsProcessed = 0;
    Cardinal FFetchedRows = 0;
    Word FErrorOffset = 0;
    Integer FIterCount = 1;
    bool FFieldsAsString = false;
    bool FCacheLobs = true;
    bool FStoreRowId = false;
    String FRowId;
    bool FRawAsString = false;
    bool FNumberAsString = false;
    bool FUseDefaultDataTypes = false;
    Integer FSmallintPrecision = -1;
    Integer FIntegerPrecision = -1;
    Integer FLargeIntPrecision = -1;
    Integer FFloatPrecision = -1;
    Integer FBCDPrecision = -1;
    Integer FBCDScale = 0;
    Integer FFmtBCDPrecision = -1;
    Integer FFmtBCDScale = 0;
    bool FForceUnprepare = false;
    bool FTemporaryLobUpdate = false;
    bool FStatementCache = false;
    bool FCheckParamHasDefault = true;
    bool FUseResultParams = false;
    pOCIError hOCIError = nullptr;
    std::recursive_mutex hBusy;
    TExecThread* hExecThread = nullptr;
    // Whether this command's execution is still on a worker, also after HardBreak gave it up.
    std::shared_ptr<TOraCallsInside> FCallsInside = std::make_shared<TOraCallsInside>();
    // Breaks a call HardBreak gave up once more and waits until its worker has left it.
    void EndGivenUpCall();
    TOCIChangeNotification* FChangeNotification = nullptr;
    std::exception_ptr FCallbackError;
    ub2 FPieceReturnCode = 0;
    TOraParamDesc* ParamOfBind(pOCIBind Bind);
    TOCIConnection* FConnection = nullptr;
    TOraStatementText FSentText;
    Byte FNullBuffer[4] = {};
};

// --- Record set (OraClassesRecordSet.cpp, OraClassesFieldValues.cpp) ---------------------------

constexpr Integer prAutoClose = 1003;
constexpr Integer prDeferredLobRead = 1007;
constexpr Integer prHasObjectFields = 1032;

// The value object a record's slot holds; slots need not sit on a pointer's boundary.
template <typename T>
T* RecordValueAt(const void* At) {
    T* value;
    std::memcpy(&value, At, sizeof value);
    return value;
}
inline void StoreRecordValue(void* At, const void* Value) { std::memcpy(At, &Value, sizeof Value); }

// The rows of a query in the record cache. Plain columns are fetched in blocks of FetchRows
// straight into the records of a store block; heap text, long text read as text and numbers
// converted to 64-bit integers or BCD pass through a side buffer (the fetch block) and are
// converted after each fetch. Records keep a DATE as its 7 bytes and one 16-bit null
// indicator per field after the data.
class TOCIRecordSet : public TCRRecordSet {
    QV_CLASS(TOCIRecordSet, TCRRecordSet)

    TOCIRecordSet();
    ~TOCIRecordSet() override;

    void CreateCommand() override;
    void AttachCommand(TCRCommand* Command) override;
    void SetConnection(TCRConnection* Value) override;
    void ExecCommand() override;
    void ExecuteAndFetch(bool DisableInitFields) override;
    bool FetchRows(bool Backwards) override;
    // Fetches every remaining row; BreakFetch stops it before the next block, closing the
    // cursor and keeping the rows fetched.
    void FetchAll() override;
    void BreakFetch() override { FStopFetch = true; }
    bool FetchingAll() const { return FFetching; }
    // The user's stop of a wait for the fetch-all's rows: the worker stops before its next
    // block, and the fetch-all ends with the user's cancel.
    void StopFetchByUser();
    bool ReadEof() override;
    void SetToEnd() override;
    // A foreign cursor reopens whole; the own cursor executes again into the fields it has.
    bool IsFullReopen() override;
    void Reopen() override;
    // Scrollable cursors (OraClassesRecordSetScroll.cpp): the record set holds a window of
    // FetchRows rows, fetched one at a time; a bookmark keeps its row's server position, and
    // going to one outside the window fetches towards it or, when far, jumps there.
    bool CanFetchBack() override;
    void SetToBegin() override;
    void GetBookmark(TRecBookmark* Bookmark) override;
    void SetToBookmark(TRecBookmark* Bookmark) override;
    bool BookmarkValid(TRecBookmark* Bookmark) override;
    // Server rows FetchStart + 1 to FetchEnd are held.
    Integer FetchStart() const { return FFetchStart; }
    Integer FetchEnd() const { return FFetchEnd; }
    bool PieceFetch() const { return FPieceFetch; }
    // Both wait while a worker fetches: the filter and the order apply once it ends. A fetch-all
    // worker that leaves the verdicts to this thread has those given so far dropped at once, so
    // that the rows read meanwhile are judged against the filter as it stands now.
    void FilterUpdated() override;
    void SortItems() override;
    // An execute-and-fetch worker still runs.
    bool ExecuteFetching() const { return hExecFetchThread != nullptr; }
    // A worker still runs, or its end step has not yet run.
    bool WorkerRunning() const { return hExecFetchThread || hFetchAllThread; }
    // The after-fetch callback of the record set a worker posted it for, on the
    // user-interface thread; nothing when the record set is gone.
    static void DeliverAfterFetch(Cardinal Handle);
    bool RowsReturn() override;
    bool SetProp(Integer Prop, const Variant& Value) override;
    bool GetProp(Integer Prop, Variant& Value) override;
    TClass GetFieldDescType() override { return TOCIFieldDesc::StaticClass(); }
    // The client writes the 16-bit indicators in place: they start at an even offset.
    void InitFields() override;
    void ClearFields() override;

    // Field values.
    void GetFieldData(TFieldDesc* Field, void* FieldBuf, void* Dest) override;
    bool GetNullOf(Word FieldNo, TFieldDesc* field, void* RecBuf) override;
    void SetNull(Word FieldNo, void* RecBuf, bool Value) override;
    void GetFieldAsVariant(Word FieldNo, void* RecBuf, Variant& Value) override;
    // An Oracle number takes integers as they are, floats, currency and text through its text;
    // other variants raise EConvertError "Cannot convert type".
    void PutFieldAsVariant(Word FieldNo, void* RecBuf, const Variant& Value, bool IsDatabaseValue = false) override;
    void GetDateFromBuf(const void* Buf, TFieldDesc* Field, void* Date, TDateFormat Format) override;
    void PutDateToBuf(void* Buf, TFieldDesc* Field, const void* Date, TDateFormat Format) override;
    bool IsBlobFieldType(Word DataType) const override;
    bool IsComplexFieldType(Word DataType) const override;
    // Timestamps, intervals and numbers compare by their objects: null first, and a value of
    // another type is made into an object of the field's kind first.
    using TCRRecordSet::CompareFields;
    Integer CompareFields(void* RecBuf1, void* RecBuf2, TFieldDesc* Field, TCompareOptions Options) override;
    // Filters order these kinds through the same objects: a constant becomes a value of the
    // field's kind (text as written, dates and numbers as they are).
    bool CompareFieldWithVariant(TFieldDesc* Field, void* RecBuf, const Variant& Value, Integer& Order) override;
    Integer CompareFieldValue(const void* ValuePtr, Word ValueType, TFieldDesc* Field, void* RecBuf,
                              TCompareOptions Options) override;
    // LOBs, files, cursors, timestamps, intervals, numbers, objects, REFs, collections and
    // XML hold a value object in the record.
    void CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlob) override;
    bool CreatesComplexValue(Integer fieldIndex, bool withBlob) override;
    void FreeComplexFields(void* recBuf, bool withBlob) override;
    // Timestamps, intervals and numbers are copied by value into the destination's objects.
    void CopyComplexFields(void* source, void* dest, bool withBlob) override;

    TOCICommand* OraCommand() { return static_cast<TOCICommand*>(GetCommand()); }
    bool NoData() const { return FNoData; }
    bool AutoClose() const { return FAutoClose; }
    // Bytes of one row of the fetch block; 0 while there is none.
    Integer FetchBlockItemSize() const { return FFetchBlock ? FFetchBlockItemSize : 0; }
    bool HasConvertedFields() const { return FHasConvertedFields; }
    // The cursor rows are fetched from: the command's own, or a REF CURSOR parameter of a
    // PL/SQL block; null when a block has none left to fetch.
    TOraCursor* FetchCursor() const { return FFetchCursor; }

protected:
    void InternalPrepare() override;
    void InternalUnPrepare() override;
    void InternalOpen(bool DisableInitFields = false) override;
    void InternalClose() override;
    // A lost session's forced disconnect closes the record set from inside a fetch: the items
    // that fetch took go back before their blocks do, and the fetch finds none left to give back.
    void FreeData() override;
    void InternalInitFields() override;
    // The describe of InternalInitFields, and the cursors and state it puts back after.
    void DescribeFields(TCursorState Before, bool& ExecutedHere, bool& Switched);
    void EndDescribeFields(TCursorState Before, bool ExecutedHere, bool Switched);
    Integer GetIndicatorSize() override { return FieldCount() * 2; }
    // Held back while a worker fetches and applied when it ends.
    void WriteFilterText(const String& value) override;
    void WriteFilterFunc(TFilterFunc value) override;
    void WriteFilterMDFunc(TFilterFunc value) override;
    // While the fetch-all worker judges the rows it brings, this thread judges under the item
    // lock, which the worker holds while it links and judges a block.
    bool OmitSharedRecord(PItemHeader Item) override;
    // The user-interface thread's walks take the item lock for each step while the fetch-all
    // worker runs, and wait for its next block when they find no row shown yet.
    void StepOverSharedItems(const std::function<void()>& Step) override;
    bool SharedItemsMayGrow() override { return FFetching; }
    bool HoldsItemsTurn() override;
    // A non-blocking query sorts its rows once its workers have brought them all.
    bool InSortOrder() override { return !(FIndexFields.Count() > 0 && NonBlocking() && WorkerRunning()); }
    void AwaitSharedItems() override;

private:
    // Whether a column is fetched into the fetch block and converted afterwards.
    bool GoesThroughFetchBlock(TFieldDesc* Field) const;
    Integer FetchBlockBytes(TFieldDesc* Field) const;
    void LayOutFetchBlock();
    void FreeFetchBlock();
    bool FetchBlockRows();
    // A new block of Rows items taken off the free list, in order.
    // A fetch worker hands out and gives back items in turns with the application's thread,
    // whose changes hand out and free items too (StepOverSharedItems): held on a worker only.
    std::unique_lock<std::mutex> ItemsTurnOnWorker();
    std::vector<PItemHeader> TakeBlockItems(Integer Rows);
    void DefineBlock(Byte* FirstRecord);
    void ConvertRow(Byte* Record, Byte* FetchRow);
    // Trims the spare room of the last piece the LONG columns of a fetched row received.
    void CompactLongBlobs(Byte* Record);
    // Order numbers go on from the last item's, or start at FirstOrder.
    void LinkFetchedItems(const std::vector<PItemHeader>& Items, Integer Fetched, Integer FirstOrder = 1);
    sb2* Indicator(void* RecBuf, Integer FieldIndex) const {
        return reinterpret_cast<sb2*>(static_cast<Byte*>(RecBuf) + FDataSize + FieldIndex * 2);
    }
    // The first REF CURSOR parameter of a PL/SQL block not yet fetched to its end, or the
    // command's current cursor for anything else.
    TOraCursor* ChooseFetchCursor();
    void SetCommandType();
    // The client hands each piece of a LONG column of the block being filled to this; it
    // never lets an exception out, the first failure is raised once the fetch has returned.
    static sb4 LongPieceCallback(void* Context, pOCIDefine Define, ub4 Iteration, void** Buffer, ub4** Length,
                                 ub1* Piece, void** Indicator, ub2** ReturnCode);
    // Hands the command back its own cursor when it fetches from a REF CURSOR parameter.
    void ReleaseParamCursor();
    // Record bytes at any address.
    template <typename T>
    static T LoadAt(const void* At) {
        T value;
        std::memcpy(&value, At, sizeof value);
        return value;
    }
    template <typename T>
    static void StoreAt(void* At, T Value) {
        std::memcpy(At, &Value, sizeof Value);
    }

    bool FAutoClose = false;
    bool FDeferredLobRead = false;
    bool FNoData = false;
    bool FHasConvertedFields = false;
    bool FHasObjectFields = false;
    // Left unzeroed: the fetch writes every cell of a row it brings before anything reads it.
    std::unique_ptr<Byte[]> FFetchBlock;
    Integer FFetchBlockItemSize = 0;
    std::vector<Integer> FFetchBlockOffsets;
    // How a block is defined, one step per data column in field order.
    enum class TDefineKind : Byte { Array, NamedType, Unsupported, TrueLong };
    struct TDefineStep {
        TDefineKind Kind;
        // Array: the column's cell is in the fetch block, else in the record.
        bool InFetchBlock;
        Integer FieldIndex;
        // Array: Buf holds nothing; the cell's offset in its row is CellOffset.
        Integer CellOffset;
        TOCICommand::TArrayDefine Define;
    };
    // What a fetch does column by column, worked out once for the fields as they are laid out
    // (InitFields and ClearFields forget it): the fetch block's cells, the defines, the fields
    // that get a value object before the fetch, and those converted, completed or compacted
    // after it.
    struct TFetchPlan {
        bool Valid = false;
        bool SideBuffer = false;
        Integer FieldCount = 0;
        Integer RecordSize = 0;
        std::vector<TDefineStep> Defines;
        std::vector<Integer> ValueFields;
        std::vector<Integer> ConvertFields;
        std::vector<Integer> HandleFields;
        std::size_t SQLTimeStampsPerRow = 0;
        std::vector<Integer> CompleteFields;
        std::vector<Integer> LongFields;
    };
    TFetchPlan FFetchPlan;
    // The plan for the fields as they are now, worked out again when they changed.
    const TFetchPlan& FetchPlan(bool SideBuffer);
    void MakeFetchPlan(bool SideBuffer);
    TOraCursor* FFetchCursor = nullptr;
    // The command fetches from a REF CURSOR parameter in place of its own cursor.
    bool FOnParamCursor = false;
    bool NonBlocking();
    // The fetch-all loop, here or on the worker; the end step runs on this thread.
    void FetchAllRows();
    void EndFetchAll(std::exception_ptr Error);
    // The end step of a worker, which left the kept lookups of its rows to this thread: works
    // them out for every row and tells that the rows changed.
    void WorkOutLeftCachedFields();
    // Works out the kept calculated fields of the rows linked from First to Last, unless a
    // worker linked them and leaves them to its end step.
    void WorkOutCachedFieldsOf(PItemHeader First, PItemHeader Last);
    void StopFetchAllWorker();
    // Tells the user-interface thread of a fetched block when running on the worker.
    void AfterFetch();

    // Waits while a fetch-all worker runs and has linked no row after the current one.
    void WaitForFetchedRow();
    bool AtLastItem();
    // Execute and fetch of the first block, here or on the worker; the end step runs on this
    // thread.
    void ExecuteFetchStep();
    void EndExecuteFetch(std::exception_ptr Error);
    void StopExecFetchWorker();
    // Step here, then End with its error, which then goes on.
    static void RunStepThenEnd(const std::function<void()>& Step, const std::function<void(std::exception_ptr)>& End);
    // Step on the connection's worker, marked as this record set's, pulsing hEvent at its start
    // and setting it at its end; End follows on the user-interface thread.
    TExecThread* RunOnWorker(std::function<void()> Step, std::function<void(std::exception_ptr)> End,
                             bool ExecuteFetch);
    // Waits for the execute-and-fetch worker and runs its end step here.
    void FinishExecFetchWorker();
    // Wait on this thread while the execute-and-fetch worker runs, or while the fetch-all worker
    // fetches (see AwaitOraWorker).
    void AwaitExecFetchWorker();
    void AwaitFetchAllWorker();
    // Lets the workers end, the fetch-all at its next block, keeping the rows they brought.
    void EndWorkersKeepingRows();
    // A worker's EOraError goes to the connection's handler.
    void HandWorkerError(std::exception_ptr Error);
    // The filter in force is held while a worker fetches, and put back (and applied unless
    // told otherwise) when it ends, together with the text, record filter and master/detail
    // filter set meanwhile. SetAside takes the text and record filter out of force too (the
    // execute-and-fetch worker judges no rows); a worker already running may be judging its
    // rows with them, so a change made while one runs holds them without touching them.
    void HoldFilter(bool SetAside);
    void RestoreHeldFilter(bool Apply);
    // True when a worker runs: the filter in force is then held, and a new one waits in the
    // held slot until the worker ends.
    bool FilterWaitsForWorker();

    TExecThread* hExecFetchThread = nullptr;
    bool FDisableInitFields = false;
    bool FStoppingWorkers = false;
    bool FHoldingFilter = false;
    // Set by this thread before the fetch-all worker starts and cleared by its end step: the
    // worker then gives no verdict (they read other datasets) and its end step gives them all.
    bool FWorkerLeavesVerdicts = false;
    String FTempFilterText;
    TFilterFunc FTempFilterFunc;
    TFilterFunc FTempFilterMDFunc;

    Cardinal FGCHandle = 0;
    TExecThread* hFetchAllThread = nullptr;
    // Pulsed after every block a worker fetched, set when it ends.
    std::unique_ptr<TEvent> hEvent;
    // Held by the worker while it hands out, links and judges a block, by readers looking past
    // the last row, and by this thread's verdicts, counts and changes while the fetch-all worker
    // runs.
    std::mutex FItemsLock;
    // Up while this thread's walk holds FItemsLock for a step: its verdicts then need no turn
    // of their own. Read and written by that thread alone.
    bool FWalkHoldsItems = false;
    std::atomic<bool> FStopFetch{false};
    // Up when the stop came from the user's stop of a wait for the fetch-all: the fetch then
    // ends with the user's cancel, not as one that reached the end of its rows.
    std::atomic<bool> FStopFetchByUser{false};
    std::atomic<bool> FFetching{false};
    // Dynamic defines of the LONG columns by field index, and the items they fill.
    std::vector<pOCIDefine> FLongDefines;
    // The array defines of the block being defined, handed to the command together; the room
    // stays from block to block.
    std::vector<TOCICommand::TArrayDefine> FBlockDefines;
    std::vector<PItemHeader>* FFetchItems = nullptr;
    // Whether the last FetchIntoItems made value objects in its records before the fetch.
    bool FFetchMadeValues = false;
    std::exception_ptr FLongPieceError;
    ub2 FLongReturnCode = 0;
    // Value objects (OraClassesRecordSetValues.cpp).
    static bool IsValueObjectType(Word DataType);
    // A data field of its own whose record slot holds an object of this record set's kinds.
    static bool HoldsOwnValueObject(TFieldDesc* Field);
    // Columns the client fills through a handle or descriptor the fetch block holds.
    static bool IsFetchedAsHandle(Word DataType);
    TOraLob* NewLobValue(TFieldDesc* Field);
    // Puts each row's handles into the fetch block before a fetch.
    void FillHandleCells(const std::vector<PItemHeader>& Items);
    // Indicators into the objects, numbers and SQL timestamps converted, LOBs read unless
    // deferred; SharedPiece is the block's read piece, made when missing.
    void CompleteValueColumns(Byte* Record, const Byte* FetchRow, Integer Row, PPieceHeader& SharedPiece);
    void ReadFetchedLob(TOraLob* Lob, bool IsFile, PPieceHeader& SharedPiece);
    void FreeSQLTimeStamps();
    // The timestamps SQL timestamp columns are fetched into, row by row.
    std::vector<TOraTimeStamp*> FSQLTimeStamps;
    std::size_t FSQLTimeStampsPerRow = 0;
    // The piecewise road and the scrollable window (OraClassesRecordSetScroll.cpp).
    // Values made for Items, defined, fetched by Fetch (answering the rows that came) and
    // completed; on a failure every item goes back and the error goes on. Items the fetch
    // saw freed under it (FreeData) are answered as no rows.
    Integer FetchIntoItems(std::vector<PItemHeader>& Items, const std::function<Integer()>& Fetch);
    // The items from From on go back to the block manager, with the value objects in their
    // records unless FreeValues is false.
    void GiveBackItems(std::vector<PItemHeader>& Items, Integer From, bool FreeValues = true);
    // The items from From on that no row reached: they hold only what FetchIntoItems made.
    void GiveBackUnfilledItems(std::vector<PItemHeader>& Items, Integer From);
    bool FetchPieceRow(bool Backwards);
    // One row into Item; false when none came. EndOfRows tells that the server has no more
    // rows, which may come with the last row. LONG pieces of the OCI 7 road are asked for
    // column by column.
    bool FetchOnePiece(Byte* Record, ub2 Orientation, sb4 Offset, bool& EndOfRows);
    void FillLongPieces(Byte* Record, sword& Status);
    // A row just fetched: unmodified, nothing applied, not yet filtered.
    static void MarkFetchedItem(PItemHeader Item);
    void LinkItemInFront(PItemHeader Item);
    void DropWindowEnd(bool Last);
    // Every row held goes; the window is empty at Position.
    void DropWindow(Integer Position);
    void ScrollToLastRow();
    void ResetWindow();
    // Row by row for a scrollable cursor and for OCI 7 LONG columns, in blocks otherwise.
    void ChooseFetchRoad();
    bool FPieceFetch = false;
    bool FFetchAbsolute = false;
    Integer FFetchStart = 0;
    Integer FFetchEnd = 0;
    // Objects, REFs, collections and XML (OraClassesRecordSetObjects.cpp).
    static bool IsNamedTypeKind(Word DataType);
    TOraObject* NewNamedTypeValue(TFieldDesc* Field);
    void AddObjectChildFields(TFieldDesc* Field);
    void DefineNamedTypeColumn(TFieldDesc* Field, Byte* FirstCell);
    static void FillNamedTypeCell(TFieldDesc* Field, const Byte* Slot, Byte* Cell);
    void CopyNamedTypeValue(TOraObject* Source, TOraObject* Dest);
    // The REF a row's value holds goes back to the object cache with its last holder.
    static void FreeRowRef(TOraObject* Value);
    // Objects and collections answer for their own null flag: false for other columns.
    static bool ReadHolderNull(TFieldDesc* Field, const void* RecBuf, bool& IsNull);
    static void WriteHolderNull(TFieldDesc* Field, void* RecBuf, bool IsNull);
    void CompleteNamedTypeColumn(TFieldDesc* Field, Byte* Slot, const Byte* Cell, sb2* Indicator);

    TOCICommand* FOraCommand = nullptr;
    TOCIConnection* FOraConnection = nullptr;

    friend class TOraClassesUtils;
};

// The record set's own unprepare step for the session component, which has to drop the parsed
// statements of its datasets after a failover without touching their field descriptions.
class TOraClassesUtils {
public:
    // Finishes RecordSet's cursor and statement and leaves it not prepared, its fields and rows
    // as they are, so that its next execution parses the statement again.
    static void InternalUnPrepare(TOCIRecordSet* RecordSet);
};

// --- Metadata (OraClassesMetaData.cpp) -----------------------------------------------------------

// Catalogue answers from the SYS.ALL_ dictionary views: one query per kind built from the
// restrictions, run on an Oracle record set that describes whole catalogue numbers as
// integers, and handed back as that record set.
class TOCIMetaData : public TCRMetaData {
    QV_CLASS(TOCIMetaData, TCRMetaData)

    TOCIMetaData() = default;

    TCRRecordSet* CreateRecordSet() override;
    TData* GetMetaDataByKind(const String& MetaDataKind, TStrings* Restrictions) override;
    void FillMetaDataKindNames(TStrings* List) override;
    void FillRestrictionNames(TStrings* List, const String& MetaDataKind) override;
    TData* GetTables(TStrings* Restrictions) override;
    TData* GetColumns(TStrings* Restrictions) override;
    TData* GetProcedures(TStrings* Restrictions) override;
    TData* GetProcedureParameters(TStrings* Restrictions) override;
    TData* GetIndexes(TStrings* Restrictions) override;
    TData* GetIndexColumns(TStrings* Restrictions) override;
    TData* GetConstraints(TStrings* Restrictions) override;
    TData* GetDataTypes(TStrings* Restrictions) override;
    TData* GetUsers(TStrings* Restrictions) override;
    TData* GetUserDefinedTypes(TStrings* Restrictions) override;
    TData* GetPackages(TStrings* Restrictions) override;
    virtual TData* GetSequences(TStrings* Restrictions);

    // The text of the last catalogue query.
    const String& LastQuery() const { return FLastQuery; }

private:
    // The names matched by a list restriction, quoted and separated by ", " ('' for none).
    static String MatchedNamesList(const String& Value, const std::vector<String>& Names);
    // OWNER (or the column given) from the schema, or the current schema with SCOPE LOCAL.
    void AppendOwnerCondition(String& Where, const String& Column, TStrings* Restrictions,
                              const String& SchemaRestriction);
    TData* RunCatalogueQuery(const String& SQL);
    TOCIConnection* CatalogueConnection();

    String FLastQuery;
};
