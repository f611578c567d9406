#pragma once
// The emulated statement handle of the direct client. It finds the statement's type and its
// placeholders on the client, keeps the bind and define handles the server-access layer sets
// up, and carries out parse, execute, fetch and describe as TTC calls on the connection its
// service context shares: open cursor (2), close cursor (8), the one call that parses, binds,
// executes and fetches (71), and describe (98, or 43 for servers below 8.0).
//
// Every operation answers a client-library status; failures inside become statuses through
// the service context's ReportError, with the error handle filled.

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetHandles.h"
#include "dataaccess/oranet/NetValues.h"
#include "dataaccess/oranet/TNSConnection.h"

#include "platform/rtl/Types.h"

#include <memory>
#include <vector>

class TNetSvcCtxHandle;

constexpr Byte TTC_DESCRIBE = 98;
constexpr Byte TTC_DESCRIBE_RANGE = 43;

// An Oracle select list has at most this many columns: a describe that announces more, or a
// negative count, is a protocol error rather than descriptions to hold.
constexpr Integer NetMaxSelectColumns = 1000;
// Row headers one reply may send before a row follows; more is a server that sends nothing else.
constexpr Integer NetMaxHeadersWithoutRow = 16;

// Statement types.
constexpr Word NetStmtUnknown = 0;
constexpr Word NetStmtQuery = 1;
constexpr Word NetStmtUpdate = 2;
constexpr Word NetStmtDelete = 3;
constexpr Word NetStmtInsert = 4;
constexpr Word NetStmtAlter = 7;
constexpr Word NetStmtBlock = 8;
constexpr Word NetStmtDeclare = 9;
constexpr Word NetStmtExplain = 10;

// Statement states.
constexpr Byte NetStmtInitialized = 1;
constexpr Byte NetStmtExecuted = 2;
constexpr Byte NetStmtEndOfFetch = 3;

// The client-library function code of an SQL command type; 0 beyond the table.
Word SqlCommandFunctionCode(Word sqlCommandType);

// What Prepare finds in a statement text: its type, the text that goes to the server (an
// UPDATE or INSERT with RETURNING is wrapped into a block) and the placeholder names.
struct TNetStatementScan {
    Word StatementType = NetStmtUnknown;
    String Text;
    std::vector<String> Placeholders;
};
TNetStatementScan ScanStatement(const String& sql);

class TNetStmtHandle : public TNetHandle {
public:
    explicit TNetStmtHandle(TNetHandle* parent);
    ~TNetStmtHandle() override;

    // 19: the last ROWID into the TNetRowidDescriptor passed as the buffer.
    Integer GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) override;
    // 9 row count, 10 function code, 18 column descriptions, 24 statement type, 129 parse
    // error offset, 182 state.
    Integer GetAttr(Cardinal& value, Cardinal* size, TNetErrorHandle* error, Integer attribute) override;
    // 11 and 13 (prefetch) are taken and not used.
    Integer SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) override;
    // The column description at a 1-based position; none and 100 beyond the list.
    Integer GetParam(TNetHandle*& param, TNetErrorHandle* error, Integer position) override;

    // sql is 8-bit: UTF-8 in a UTF-16 environment, else the system code page.
    Integer Prepare(TNetErrorHandle* error, const AnsiString& sql);
    Integer Execute(TNetErrorHandle* error, Cardinal iterations, Cardinal mode);
    Integer DescribeOnly(TNetErrorHandle* error);
    Integer Fetch(TNetErrorHandle* error, Cardinal rows);

    // The bind handles of a placeholder name (compared without case, a leading ':' ignored):
    // the first goes to bind, all of them take the value. 1036 in the error handle when no
    // placeholder has the name or the position.
    Integer BindByName(TNetBindHandle*& bind, TNetErrorHandle* error, const AnsiString& name, void* value,
                       Integer valueSize, Word dataType, void* indicator, Word* length, Cardinal maxArrayLength,
                       Cardinal* currentCount);
    Integer BindByPos(TNetBindHandle*& bind, TNetErrorHandle* error, Cardinal position, void* value,
                      Integer valueSize, Word dataType, void* indicator, Word* length, Cardinal maxArrayLength,
                      Cardinal* currentCount);
    Integer DefineByPos(TNetDefineHandle*& define, TNetErrorHandle* error, Cardinal position, void* value,
                        Integer valueSize, Word dataType, void* indicator, Word* length);

    // The connection the statement holds; ENetError 12571 before its first call.
    TTNSConnection& HeldConnection() { return Net(); }
    TNetSvcCtxHandle* ServiceContext() const { return svc_; }
    void SetServiceContext(TNetSvcCtxHandle* svc);
    // A cursor the server returned through a cursor value: its number (0 for none), the
    // service context whose connection it lives on, state 2 when it has one. A different
    // cursor the handle held is owed its close (OweCursorClose).
    void AdoptCursor(TNetSvcCtxHandle* svc, Integer cursor);

    Integer Cursor() const { return cursor_; }
    Word StatementType() const { return statementType_; }
    Word SqlCommandType() const { return call_.SqlCommandType; }
    Integer RowCount() const { return rowCount_; }
    Byte State() const { return state_; }
    const AnsiString& SqlText() const { return sql_; }
    std::size_t BindCount() const { return binds_.size(); }
    TNetBindHandle* Bind(std::size_t index) const { return binds_[index].get(); }
    std::size_t DescriptionCount() const { return describe_.size(); }
    TNetParamHandle* Description(std::size_t index) const { return describe_[index].get(); }
    const TNetCallStatus& LastCall() const { return call_; }

private:
    void FreeValueHandles();
    // Clears the service context once it has been freed.
    void ForgetFreedContext();
    void ShareConnection();
    TTNSConnection& Net();
    // The connection's character sets, versions and limits as a call reads values with them.
    void TakeConnectionSettings(TNetValueContext& c);
    TNetValueContext ValueContext();
    // The context a call reads and writes its values with: kept from call to call (its
    // callbacks made once, the room of its value buffer kept) and brought up to date with the
    // service context at each. A call made while another runs on this handle gets a context
    // of its own.
    TNetValueContext& CallContext(TNetValueContext& own);
    Integer Report(const std::exception& failure, TNetErrorHandle* error);
    Integer ReadStatus(TNetErrorHandle* error);
    Integer OpenCursor(TNetErrorHandle* error);
    // Every call of the statement starts with the closes owed on its connection
    // (::CloseOwedCursors).
    void CloseOwedCursors();
    // Leaves the close of the handle's cursor to the session's next call, when the cursor's
    // connection still stands: nothing here waits on the server.
    void OweCursorClose();
    // The server session the cursor was had in (TTNSConnection::SessionNumber).
    void NoteCursorSession();
    // A cursor had in an earlier session of the connection (lost, and connected again) is
    // none: its number may name another statement's cursor of the session now held.
    void ForgetCursorOfEarlierSession();
    Integer CallAll(TNetErrorHandle* error, Cardinal options, const AnsiString& sql, bool withBinds, bool withDefines);
    void SendAllHeader(Cardinal options, const AnsiString& sql, Cardinal defineCount, Cardinal bindCount);
    Integer ReadAllReply(TNetErrorHandle* error, TNetValueContext& context, bool withDefines, bool withBinds);
    void SizeCharacterBinds(Cardinal iterations);
    Integer Describe(TNetErrorHandle* error, const AnsiString& sql);
    void SendDescribe(const AnsiString& sql);
    Integer ReadDescribe(TNetErrorHandle* error);
    void SendDescribeRange(Cardinal position);
    Integer ReadDescribeRange(TNetErrorHandle* error, Cardinal& position);
    void ReadColumnDescription(TNetParamHandle& param);
    // A column count of a describe reply, checked against the descriptions already read.
    Integer ReadColumnCount(Integer described);
    AnsiString NameOf(const TBytes& bytes) const;
    Integer DescribeBoundCursors(TNetErrorHandle* error);
    Integer CommitAfter(TNetErrorHandle* error);
    // The handles as the value operations take them, kept alongside the owning lists so that
    // no call builds them anew.
    const std::vector<TNetValueHandle*>& BindList() const { return bindList_; }
    const std::vector<TNetValueHandle*>& DefineList() const { return defineList_; }

    TNetSvcCtxHandle* svc_ = nullptr;
    std::weak_ptr<const void> svcLifetime_;
    TTNSConnectionRef* connectionRef_;
    std::vector<std::unique_ptr<TNetDefineHandle>> defines_;
    std::vector<std::unique_ptr<TNetBindHandle>> binds_;
    std::vector<std::unique_ptr<TNetParamHandle>> describe_;
    std::vector<TNetValueHandle*> defineList_;
    std::vector<TNetValueHandle*> bindList_;
    AnsiString sql_;
    Integer cursor_ = 0;
    Cardinal cursorSession_ = 0;
    Word statementType_ = NetStmtUnknown;
    TNetCallStatus call_;
    Integer rowCount_ = 0;
    Cardinal fetchRows_ = 0;
    Cardinal iterations_ = 1;
    // Rows stored by the fetches since the last execute: the row count never claims more.
    Integer rowsStored_ = 0;
    TNetValueContext callContext_;
    bool callContextMade_ = false;
    bool inCall_ = false;
    bool parsed_ = false;
    Byte state_ = NetStmtInitialized;
    // The error handle for calls made without one: the 1403 of a fetch still has to be seen.
    TNetErrorHandle ownError_;
};
