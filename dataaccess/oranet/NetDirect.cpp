/*
 * Serves OCI calls inside the program itself, by objects behind opaque handles, and puts these
 * functions into the global OCI entry slots through which the rest of the program calls. The
 * handle entries share one path: the pointer is turned into a typed object, a pointer that does
 * not convert gives OCI_INVALID_HANDLE, and otherwise the object's method does the work and its
 * status goes back. The NUMBER entries work on the caller's bytes instead and report bad input by
 * exception. InstallDirectOCI must fill the slots before it creates the global environment and
 * error handles, because it creates them through those slots; UninstallDirectOCI deletes both
 * handles and clears the shared state.
 */
#include "dataaccess/oranet/NetDirect.h"

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetHandles.h"
#include "dataaccess/oranet/NetLob.h"
#include "dataaccess/oranet/NetNumber.h"
#include "dataaccess/oranet/NetSession.h"
#include "dataaccess/oranet/NetStatement.h"
#include "dataaccess/oranet/NetValues.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

// These values belong to the OCI interface: callers pass them as type or mode arguments, so they
// cannot be renumbered here.
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_ROWID = 54;
constexpr ub4 OCI_DTYPE_FILE = 56;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;

// One stub per slot type for the entries direct mode does not offer: an exception, not a
// status, so the caller cannot take it for an answer of the server.
template <typename F>
struct TNotSupported;
// Taking the slot's function pointer type apart gives Call exactly the signature of the slot. The
// primary template is only declared, so a slot that is not a plain function pointer fails to
// compile.
template <typename R, typename... A>
struct TNotSupported<R (*)(A...)> {
    static R Call(A...) { throw Exception(u"Function is not supported"); }
};

// F is deduced from the slot itself, so a stub cannot be put into a slot of another signature.
template <typename F>
void Unsupported(F& slot) {
    slot = &TNotSupported<F>::Call;
}

// Null when errhp is not an error handle. NetErrorGet and ErrorUTF16 test for that; the other
// entries hand the result on as it is.
TNetErrorHandle* ErrorOf(const void* errhp) { return NetHandleAs<TNetErrorHandle>(errhp); }

// Text the caller passes, as the host's text.
template <typename T, typename Work>
sword OnHandle(const void* handle, Work work) {
    // With T = TNetHandle this accepts a handle of whatever kind, which the attribute entries rely
    // on; a derived T also demands the right kind.
    T* object = NetHandleAs<T>(handle);
    if (!object)
        return OCI_INVALID_HANDLE;
    // The work gets a reference and needs no null check of its own handle. Nothing is caught here,
    // so an exception from the work reaches the caller of the entry.
    return work(*object);
}

// --- Handles, errors and attributes ------------------------------------------------------

sword NetEnvCreate(pOCIEnv* envhpp, ub4, void*, void*, void*, void*, size_t, void**) {
    // The mode, the memory callbacks and the user memory are ignored. The new object belongs to
    // the caller, who gives it back through NetHandleFree or, for the global one,
    // UninstallDirectOCI.
    if (!envhpp)
        return OCI_INVALID_HANDLE;
    *envhpp = (new TNetEnvHandle())->AsHandle();
    return OCI_SUCCESS;
}

sword NetHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
    TNetHandle* parent = TNetHandle::FromHandle(parenth);
    // A null parent is allowed, but a non-null pointer that is no handle is refused before
    // anything is created.
    if ((parenth && !parent) || !hndlpp)
        return OCI_INVALID_HANDLE;
    TNetHandle* handle = nullptr;
    switch (type) {
        case OCI_HTYPE_ERROR: handle = new TNetErrorHandle(parent); break;
        case OCI_HTYPE_SVCCTX: handle = new TNetSvcCtxHandle(parent); break;
        case OCI_HTYPE_STMT: handle = new TNetStmtHandle(parent); break;
        case OCI_HTYPE_SERVER: handle = new TNetServerHandle(parent); break;
        case OCI_HTYPE_SESSION: handle = new TNetSessionHandle(parent); break;
        // An unknown type returns before the output is touched, so *hndlpp keeps its old value.
        default: return OCI_INVALID_HANDLE;
    }
    *hndlpp = handle->AsHandle();
    return OCI_SUCCESS;
}

// The type argument is ignored: the object is found from the pointer and deleted through its base
// class.
sword NetHandleFree(void* hndlp, ub4) {
    TNetHandle* handle = TNetHandle::FromHandle(hndlp);
    if (!handle)
        return OCI_INVALID_HANDLE;
    delete handle;
    return OCI_SUCCESS;
}

sword NetDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t, void**) {
    if (!descpp || (parenth && !TNetHandle::FromHandle(parenth)))
        return OCI_INVALID_HANDLE;
    TNetHandle* descriptor = nullptr;
    switch (type) {
        case OCI_DTYPE_LOB:
        // Both locator kinds use one class, and a null parent is passed on as null.
        case OCI_DTYPE_FILE: descriptor = new TNetLobLocator(TNetHandle::FromHandle(parenth)); break;
        case OCI_DTYPE_ROWID: descriptor = new TNetRowidDescriptor(); break;
        case OCI_DTYPE_INTERVAL_YM:
        // One class serves both interval kinds, so the type number has to go with it to tell them
        // apart; the three timestamp kinds below work the same way.
        case OCI_DTYPE_INTERVAL_DS: descriptor = new TNetIntervalDescriptor(Integer(type)); break;
        case OCI_DTYPE_TIMESTAMP:
        case OCI_DTYPE_TIMESTAMP_TZ:
        case OCI_DTYPE_TIMESTAMP_LTZ: descriptor = new TNetDateTimeDescriptor(Integer(type)); break;
        default: return OCI_INVALID_HANDLE;
    }
    *descpp = descriptor->AsHandle();
    return OCI_SUCCESS;
}

sword NetDescriptorFree(void* descp, ub4 type) {
    TNetHandle* descriptor = TNetHandle::FromHandle(descp);
    if (!descriptor)
        return OCI_INVALID_HANDLE;
    // A describe parameter belongs to its statement, which frees it.
    if (type != OCI_DTYPE_PARAM)
        delete descriptor;
    return OCI_SUCCESS;
}

sword NetErrorGet(void* hndlp, ub4, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type) {
    if (type != OCI_HTYPE_ERROR)
        return OCI_INVALID_HANDLE;
    TNetErrorHandle* error = ErrorOf(hndlp);
    if (!error)
        return OCI_INVALID_HANDLE;
    // The code is written before the test for 0, so a caller that gets OCI_NO_DATA also finds 0 in
    // *errcodep and not a value from an earlier call.
    if (errcodep)
        *errcodep = error->Code;
    if (error->Code == 0)
        return OCI_NO_DATA;
    // The text form follows the error handle, and CopyTextOut cuts the text to bufsiz bytes
    // including the terminator.
    if (bufp)
        CopyTextOut(error->Text, bufp, bufsiz, error->UTF16());
    return OCI_SUCCESS;
}

sword NetAttrGet(const void* trgthndlp, ub4, void* attributep, ub4* sizep, ub4 attrtype, pOCIError errhp) {
    return OnHandle<TNetHandle>(trgthndlp, [&](TNetHandle& h) {
        // The buffer form is tried first. Here OCI_INVALID_HANDLE does not mean a bad handle but
        // that GetAttrBuffer does not know the attribute; every other status, errors included, is
        // final.
        const Integer status = h.GetAttrBuffer(attributep, sizep, ErrorOf(errhp), Integer(attrtype));
        if (status != OCI_INVALID_HANDLE)
            return status;
        // An attribute the handle keeps only as a 32-bit value.
        Cardinal value = 0;
        // Four bytes are read here and four written below, so attributep must have room for a
        // whole Cardinal. memcpy is used because the caller's pointer need not be aligned for one.
        if (attributep)
            std::memcpy(&value, attributep, sizeof value);
        const Integer result = h.GetAttr(value, sizep, ErrorOf(errhp), Integer(attrtype));
        // The value is copied back whatever the status is, so after a failure the caller sees what
        // GetAttr left in it.
        if (attributep)
            std::memcpy(attributep, &value, sizeof value);
        return result;
    });
}

// The form for plain integers goes straight to GetAttr without trying the buffer form. The sign
// survives the trip through Cardinal: -1 goes in as 4294967295 and comes back as -1.
sword NetAttrGetInt(const void* trgthndlp, ub4, Integer* attributep, ub4* sizep, ub4 attrtype, pOCIError errhp) {
    return OnHandle<TNetHandle>(trgthndlp, [&](TNetHandle& h) {
        Cardinal value = attributep ? Cardinal(*attributep) : 0;
        const Integer result = h.GetAttr(value, sizep, ErrorOf(errhp), Integer(attrtype));
        if (attributep)
            *attributep = Integer(value);
        return result;
    });
}

sword NetAttrSet(void* trgthndlp, ub4, void* attributep, ub4 size, ub4 attrtype, pOCIError errhp) {
    return OnHandle<TNetHandle>(trgthndlp, [&](TNetHandle& h) {
        const Integer status = h.SetAttrBuffer(attributep, size, ErrorOf(errhp), Integer(attrtype));
        // As in NetAttrGet, OCI_INVALID_HANDLE from the buffer form only leads on to the 32-bit
        // form.
        if (status != OCI_INVALID_HANDLE)
            return status;
        Cardinal value = 0;
        if (attributep)
            std::memcpy(&value, attributep, sizeof value);
        const Integer result = h.SetAttr(value, size, ErrorOf(errhp), Integer(attrtype));
        // The four bytes are written back after a set as well, so attributep must point to
        // writable memory and not to a constant.
        if (attributep)
            std::memcpy(attributep, &value, sizeof value);
        return result;
    });
}

sword NetAttrSetInt(void* trgthndlp, ub4, Integer* attributep, ub4 size, ub4 attrtype, pOCIError errhp) {
    return OnHandle<TNetHandle>(trgthndlp, [&](TNetHandle& h) {
        // A null pointer sets the value 0. Unlike NetAttrSet, nothing is written back.
        return h.SetAttr(attributep ? Cardinal(*attributep) : 0, size, ErrorOf(errhp), Integer(attrtype));
    });
}

sword NetParamGet(const void* hndlp, ub4, pOCIError errhp, void** parmdpp, ub4 pos) {
    return OnHandle<TNetHandle>(hndlp, [&](TNetHandle& h) {
        TNetHandle* param = nullptr;
        const Integer status = h.GetParam(param, ErrorOf(errhp), Integer(pos));
        // The output is written even when GetParam fails, and is then null if no parameter was
        // found. The caller does not own the parameter: NetDescriptorFree leaves such a descriptor
        // alone.
        if (parmdpp)
            *parmdpp = param ? param->AsHandle() : nullptr;
        return status;
    });
}

// --- Bind and define handles ------------------------------------------------------------

sword NetBindArrayOfStruct(pOCIBind bindp, pOCIError, ub4 pvskip, ub4 indskip, ub4 alskip, ub4) {
    // A skip is the distance in bytes from one row's item to the next. For an array of 40-byte
    // records that hold value, indicator and length together, all three skips are 40. The skip for
    // return codes is ignored.
    return OnHandle<TNetBindHandle>(bindp, [&](TNetBindHandle& bind) {
        bind.ValueSkip = pvskip;
        bind.IndicatorSkip = indskip;
        bind.LengthSkip = alskip;
        return OCI_SUCCESS;
    });
}

sword NetDefineArrayOfStruct(pOCIDefine defnp, pOCIError, ub4 pvskip, ub4 indskip, ub4 rlskip, ub4) {
    return OnHandle<TNetDefineHandle>(defnp, [&](TNetDefineHandle& define) {
        define.ValueSkip = pvskip;
        define.IndicatorSkip = indskip;
        define.LengthSkip = rlskip;
        return OCI_SUCCESS;
    });
}

// The callbacks arrive as untyped pointers and are only stored here. They must really have the
// signatures of TNetInCallback and TNetOutCallback, since the cast checks nothing, and they and
// their contexts must stay valid for as long as the bind may use them.
sword NetBindDynamic(pOCIBind bindp, pOCIError, void* ictxp, void* icbfp, void* octxp, void* ocbfp) {
    return OnHandle<TNetBindHandle>(bindp, [&](TNetBindHandle& bind) {
        bind.InContext = ictxp;
        bind.InCallback = reinterpret_cast<TNetInCallback>(icbfp);
        bind.OutContext = octxp;
        bind.OutCallback = reinterpret_cast<TNetOutCallback>(ocbfp);
        return OCI_SUCCESS;
    });
}

// A define only delivers data, so it has just the output callback; the conditions on signature and
// lifetime are those of NetBindDynamic.
sword NetDefineDynamic(pOCIDefine defnp, pOCIError, void* octxp, void* ocbfp) {
    return OnHandle<TNetDefineHandle>(defnp, [&](TNetDefineHandle& define) {
        define.OutContext = octxp;
        define.OutCallback = reinterpret_cast<TNetOutCallback>(ocbfp);
        return OCI_SUCCESS;
    });
}


// --- Statements --------------------------------------------------------------------------

// The statement text without the blanks and control characters that end it.
AnsiString StatementText(const OraText* stmt, ub4 length, bool utf16) {
    AnsiString text = NetTextIn(stmt, length, utf16);
    // The cast to Byte matters where char is signed: without it a character from 128 up would be
    // negative, count as below the blank and be cut off. "SELECT 1 FROM DUAL" followed by a blank
    // and a line end loses just those; a final semicolon stays, and a text of blanks becomes
    // empty.
    while (!text.empty() && Byte(text.back()) <= ' ')
        text.pop_back();
    return text;
}

sword NetStmtPrepare(pOCIStmt stmtp, pOCIError errhp, const OraText* stmt, ub4 stmt_len, ub4, ub4) {
    return OnHandle<TNetStmtHandle>(stmtp, [&](TNetStmtHandle& s) {
        // The text form is asked of the statement itself, while NetStmtPrepare2 asks the
        // connection the statement holds.
        return s.Prepare(ErrorOf(errhp), StatementText(stmt, stmt_len, s.UTF16()));
    });
}

sword NetStmtPrepare2(pOCISvcCtx, pOCIStmt* stmtp, pOCIError errhp, const OraText* stmt, ub4 stmt_len, const OraText*,
                      ub4, ub4, ub4) {
    // *stmtp is read and not written: the statement handle must exist before the call. A null
    // stmtp is turned into a null handle, so it ends as OCI_INVALID_HANDLE and is not
    // dereferenced.
    return OnHandle<TNetStmtHandle>(stmtp ? *stmtp : nullptr, [&](TNetStmtHandle& s) {
        // The text form is the one of the connection the statement holds.
        return s.Prepare(ErrorOf(errhp), StatementText(stmt, stmt_len, s.HeldConnection().UTF16()));
    });
}

sword NetStmtExecute(pOCISvcCtx svchp, pOCIStmt stmtp, pOCIError errhp, ub4 iters, ub4, const void*, void*, ub4 mode) {
    return OnHandle<TNetStmtHandle>(stmtp, [&](TNetStmtHandle& s) {
        auto* svc = NetHandleAs<TNetSvcCtxHandle>(svchp);
        if (!svc)
            return OCI_INVALID_HANDLE;
        // The service context is set before the mode is looked at, so describing and executing
        // both work with the one passed in this call.
        s.SetServiceContext(svc);
        // The flag is tested as a bit because mode can carry others. A describe ignores iters and
        // does not reach Execute.
        if (mode & OCI_DESCRIBE_ONLY)
            return s.DescribeOnly(ErrorOf(errhp));
        return s.Execute(ErrorOf(errhp), iters, mode);
    });
}

sword NetStmtFetch(pOCIStmt stmtp, pOCIError errhp, ub4 nrows, ub2, ub4) {
    // The orientation and mode arguments are dropped; only the row count reaches the statement.
    return OnHandle<TNetStmtHandle>(stmtp, [&](TNetStmtHandle& s) { return s.Fetch(ErrorOf(errhp), nrows); });
}

sword NetBindByName(pOCIStmt stmtp, pOCIBind* bindpp, pOCIError errhp, const OraText* placeholder, sb4 placeh_len,
                    void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2*, ub4 maxarr_len, ub4* curelep,
                    ub4) {
    return OnHandle<TNetStmtHandle>(stmtp, [&](TNetStmtHandle& s) {
        TNetBindHandle* bind = nullptr;
        // A negative length counts as 0. Cast directly, -1 would become 4294967295 and be taken as
        // the length of the name.
        const AnsiString name = NetTextIn(placeholder, Cardinal(std::max<sb4>(placeh_len, 0)), s.UTF16());
        const sword status =
            s.BindByName(bind, ErrorOf(errhp), name, valuep, value_sz, dty, indp, alenp, maxarr_len, curelep);
        // The output is written on failure too, as null when no bind was made, so the caller never
        // keeps a stale handle. NetBindByPos and NetDefineByPos do the same.
        if (bindpp)
            *bindpp = bind ? bind->AsHandle() : nullptr;
        return status;
    });
}

// Differs from NetBindByName only in how the placeholder is found. Neither entry uses the return
// code array, so nothing is written to it.
sword NetBindByPos(pOCIStmt stmtp, pOCIBind* bindpp, pOCIError errhp, ub4 position, void* valuep, sb4 value_sz,
                   ub2 dty, void* indp, ub2* alenp, ub2*, ub4 maxarr_len, ub4* curelep, ub4) {
    return OnHandle<TNetStmtHandle>(stmtp, [&](TNetStmtHandle& s) {
        TNetBindHandle* bind = nullptr;
        const sword status =
            s.BindByPos(bind, ErrorOf(errhp), position, valuep, value_sz, dty, indp, alenp, maxarr_len, curelep);
        if (bindpp)
            *bindpp = bind ? bind->AsHandle() : nullptr;
        return status;
    });
}

sword NetDefineByPos(pOCIStmt stmtp, pOCIDefine* defnpp, pOCIError errhp, ub4 position, void* valuep, sb4 value_sz,
                     ub2 dty, void* indp, ub2* rlenp, ub2*, ub4) {
    return OnHandle<TNetStmtHandle>(stmtp, [&](TNetStmtHandle& s) {
        TNetDefineHandle* define = nullptr;
        const sword status = s.DefineByPos(define, ErrorOf(errhp), position, valuep, value_sz, dty, indp, rlenp);
        if (defnpp)
            *defnpp = define ? define->AsHandle() : nullptr;
        return status;
    });
}

sword NetRowidToChar(pOCIRowid rowidDesc, OraText* outbfp, ub2* outbflp, pOCIError) {
    return OnHandle<TNetRowidDescriptor>(rowidDesc, [&](TNetRowidDescriptor& rowid) {
        // *outbflp is the buffer size on entry and the copied length, without terminator, on
        // return. An 18-character ROWID needs a size of at least 19; with 18 only 17 characters
        // are copied. With a null outbflp the size is 0 and nothing is copied.
        const Cardinal length =
            CopyTextOut(AnsiToString(rowid.ToString()), outbfp, outbflp ? *outbflp : 0, false);
        if (outbflp)
            *outbflp = ub2(length);
        return OCI_SUCCESS;
    });
}

// --- LOBs ----------------------------------------------------------------------------------

template <typename Work>
sword OnLob(pOCISvcCtx svchp, pOCILobLocator locp, Work work) {
    // LOB calls need a connection as well as a locator, so both pointers are checked before the
    // work runs, and either one failing gives OCI_INVALID_HANDLE.
    auto* svc = NetHandleAs<TNetSvcCtxHandle>(svchp);
    auto* lob = NetHandleAs<TNetLobLocator>(locp);
    if (!svc || !lob)
        return OCI_INVALID_HANDLE;
    return work(*svc, *lob);
}

sword NetLobLocatorIsInit(pOCIEnv, pOCIError, const pOCILobLocator locp, boolean* is_initialized) {
    return OnHandle<TNetLobLocator>(locp, [&](TNetLobLocator& lob) {
        // A locator counts as initialised as soon as it holds bytes; the server is not asked.
        if (is_initialized)
            *is_initialized = lob.Locator.empty() ? 0 : 1;
        return OCI_SUCCESS;
    });
}

sword NetLobCharSetForm(pOCIEnv, pOCIError, const pOCILobLocator locp, ub1* csfrm) {
    return OnHandle<TNetLobLocator>(locp, [&](TNetLobLocator& lob) {
        if (csfrm)
            *csfrm = lob.CharsetForm;
        return OCI_SUCCESS;
    });
}

sword NetLobIsTemporary(pOCIEnv, pOCIError, pOCILobLocator locp, boolean* is_temporary) {
    return OnHandle<TNetLobLocator>(locp, [&](TNetLobLocator& lob) {
        // True has all bits set here, whereas NetLobLocatorIsInit gives 1, so results should be
        // tested against 0 and not compared with 1.
        if (is_temporary)
            *is_temporary = lob.Temporary ? ~boolean(0) : 0;
        return OCI_SUCCESS;
    });
}

sword NetLobGetLength(pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4* lenp) {
    return OnLob(svchp, locp, [&](TNetSvcCtxHandle& svc, TNetLobLocator& lob) {
        Cardinal length = 0;
        const sword status = lob.GetLength(svc, ErrorOf(errhp), length);
        // The length is written only on success; otherwise *lenp keeps its old value, unlike the
        // amounts of NetLobRead and NetLobWrite.
        if (lenp && status == OCI_SUCCESS)
            *lenp = length;
        return status;
    });
}

sword NetLobRead(pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4* amtp, ub4 offset, void* bufp, ub4 bufl,
                 void*, void*, ub2 csid, ub1 csfrm) {
    return OnLob(svchp, locp, [&](TNetSvcCtxHandle& svc, TNetLobLocator& lob) {
        // The amount goes both ways: the requested amount in, and whatever Read leaves in it out,
        // also when the status is not success. A null amtp asks for 0. The callback arguments are
        // ignored.
        Cardinal amount = amtp ? *amtp : 0;
        const sword status = lob.Read(svc, ErrorOf(errhp), amount, offset, bufp, bufl, csid, csfrm);
        if (amtp)
            *amtp = amount;
        return status;
    });
}

sword NetLobWrite(pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4* amtp, ub4 offset, void* bufp,
                  ub4 buflen, ub1, void*, void*, ub2 csid, ub1 csfrm) {
    // The piece and callback arguments are ignored, so each call passes its buffer on as a write
    // of its own. The amount goes both ways as in NetLobRead.
    return OnLob(svchp, locp, [&](TNetSvcCtxHandle& svc, TNetLobLocator& lob) {
        Cardinal amount = amtp ? *amtp : 0;
        const sword status = lob.Write(svc, ErrorOf(errhp), amount, offset, bufp, buflen, csid, csfrm);
        if (amtp)
            *amtp = amount;
        return status;
    });
}

sword NetLobTrim(pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4 newlen) {
    return OnLob(svchp, locp,
                 [&](TNetSvcCtxHandle& svc, TNetLobLocator& lob) { return lob.Trim(svc, ErrorOf(errhp), newlen); });
}

sword NetLobCreateTemporary(pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub2 csid, ub1 csfrm, ub1 lobtype,
                            boolean, ub2) {
    // The locator must have been allocated beforehand. The cache and duration arguments are
    // ignored.
    return OnLob(svchp, locp, [&](TNetSvcCtxHandle& svc, TNetLobLocator& lob) {
        return lob.CreateTemporary(svc, ErrorOf(errhp), csid, csfrm, lobtype);
    });
}

sword NetLobFreeTemporary(pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp) {
    return OnLob(svchp, locp, [&](TNetSvcCtxHandle& svc, TNetLobLocator& lob) {
        return lob.OCILobFreeTemporary(svc, ErrorOf(errhp));
    });
}

// --- Sessions and transactions ---------------------------------------------------------

sword NetServerAttach(pOCIServer srvhp, pOCIError, const OraText* dblink, sb4 dblink_len, ub4) {
    return OnHandle<TNetServerHandle>(srvhp, [&](TNetServerHandle& server) {
        // No connection is opened here. The text is only kept in the server handle, so a wrong
        // connect text cannot show up before NetSessionBegin calls Connect. A negative length
        // counts as 0.
        server.ConnectText = NetTextIn(dblink, Cardinal(std::max<sb4>(dblink_len, 0)), server.UTF16());
        return OCI_SUCCESS;
    });
}

// Attaching opened nothing, so there is nothing to close; the session ends through Logoff in
// NetSessionEnd.
sword NetServerDetach(pOCIServer, pOCIError, ub4) { return OCI_SUCCESS; }

sword NetSessionBegin(pOCISvcCtx svchp, pOCIError errhp, pOCISession usrhp, ub4 credt, ub4 mode) {
    return OnHandle<TNetSvcCtxHandle>(svchp, [&](TNetSvcCtxHandle& svc) {
        auto* session = NetHandleAs<TNetSessionHandle>(usrhp);
        if (!session)
            return OCI_INVALID_HANDLE;
        // The session has to be set first, because Connect gets no session argument and can find
        // it only through the service context. It stays set when Connect fails.
        svc.SetSession(session);
        return svc.Connect(ErrorOf(errhp), credt, mode);
    });
}

sword NetSessionEnd(pOCISvcCtx svchp, pOCIError errhp, pOCISession, ub4) {
    // The session argument is ignored; the service context logs off by itself.
    return OnHandle<TNetSvcCtxHandle>(svchp, [&](TNetSvcCtxHandle& svc) { return svc.Logoff(ErrorOf(errhp)); });
}

sword NetServerVersion(void* hndlp, pOCIError errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) {
    // For other handle types the call succeeds without touching bufp.
    if (hndltype != OCI_HTYPE_SVCCTX)
        return OCI_SUCCESS;
    return OnHandle<TNetSvcCtxHandle>(hndlp, [&](TNetSvcCtxHandle& svc) {
        return svc.ServerVersionText(ErrorOf(errhp), bufp, bufsz);
    });
}

sword NetBreak(void* hndlp, pOCIError errhp) {
    // Only a service context is accepted; a server handle gives OCI_INVALID_HANDLE.
    return OnHandle<TNetSvcCtxHandle>(hndlp, [&](TNetSvcCtxHandle& svc) { return svc.Break(ErrorOf(errhp)); });
}

sword NetTransCommit(pOCISvcCtx svchp, pOCIError errhp, ub4) {
    return OnHandle<TNetSvcCtxHandle>(svchp, [&](TNetSvcCtxHandle& svc) { return svc.Commit(ErrorOf(errhp)); });
}

sword NetTransRollback(pOCISvcCtx svchp, pOCIError errhp, ub4) {
    return OnHandle<TNetSvcCtxHandle>(svchp, [&](TNetSvcCtxHandle& svc) { return svc.Rollback(ErrorOf(errhp)); });
}

// --- NUMBER values ---------------------------------------------------------------------

std::span<const Byte> NumberBytes(const OCINumber* number) {
    if (!number)
        throw EArgumentException(u"No NUMBER value");
    // The first byte holds the length and the value follows it: the number 1 is kept as 2, 193, 2,
    // and the result covers 193, 2. The span points into the caller's number and is not a copy, so
    // it must not outlive that number or a change to it.
    const std::size_t length = number->OCINumberPart[0];
    // The length byte could say up to 255, so it is checked before the span is made; otherwise
    // readers would run past the structure.
    if (length > TNetNumber::MaxLength)
        throw EConvertError(u"NUMBER value longer than 21 bytes");
    return {number->OCINumberPart + 1, length};
}

void StoreNumber(OCINumber* number, const TBytes& bytes) {
    if (!number)
        throw EArgumentException(u"No NUMBER value");
    if (bytes.size() > TNetNumber::MaxLength)
        throw EConvertError(u"NUMBER value longer than 21 bytes");
    // Clearing first removes the tail of a longer earlier value, so equal numbers stored here are
    // equal in all their bytes. An empty value is stored as length 0.
    std::memset(number->OCINumberPart, 0, sizeof number->OCINumberPart);
    number->OCINumberPart[0] = Byte(bytes.size());
    std::copy(bytes.begin(), bytes.end(), number->OCINumberPart + 1);
}

bool ErrorUTF16(pOCIError err) {
    TNetErrorHandle* error = ErrorOf(err);
    // Without an error handle there is no connection to ask, so the global OCIUnicode decides the
    // text form.
    return error ? error->UTF16() : OCIUnicode;
}

sword NetNumberAssign(pOCIError, const OCINumber* from, OCINumber* to) {
    const std::span<const Byte> bytes = NumberBytes(from);
    // The copy into a TBytes is needed when from and to are the same number: StoreNumber clears
    // the target first and would wipe the bytes the span points to.
    StoreNumber(to, TBytes(bytes.begin(), bytes.end()));
    return OCI_SUCCESS;
}

sword NetNumberCmp(pOCIError, const OCINumber* number1, const OCINumber* number2, sword* result) {
    // The comparison runs even when result is null, so a malformed number still raises its
    // exception.
    const Integer order = TNetNumber::Compare(NumberBytes(number1), NumberBytes(number2));
    if (result)
        *result = order;
    return OCI_SUCCESS;
}

sword NetNumberFromInt(pOCIError, const void* inum, uword, uword, OCINumber* number) {
    // The size and sign arguments are ignored: inum must point to a signed 64-bit integer, as
    // eight bytes are read. A null inum stores 0.
    Int64 value = 0;
    if (inum)
        std::memcpy(&value, inum, sizeof value);
    StoreNumber(number, TNetNumber::FromInt(value));
    return OCI_SUCCESS;
}

sword NetNumberFromReal(pOCIError, const void* rnum, uword, OCINumber* number) {
    // As with integers, the size argument is ignored and rnum must point to an eight-byte Double;
    // null stores 0.
    Double value = 0;
    if (rnum)
        std::memcpy(&value, rnum, sizeof value);
    StoreNumber(number, TNetNumber::FromReal(value));
    return OCI_SUCCESS;
}

// The decimal and group separators an NLS_NUMERIC_CHARACTERS='dg' text names; false when
// the text names none.
bool NumericCharacters(const String& nls, Char& decimal, Char& group) {
    const std::size_t quote = nls.find(u'\'');
    // At least two characters must follow the quote. On false both outputs are untouched, so the
    // defaults the caller put there remain in force.
    if (quote == String::npos || quote + 2 >= nls.size())
        return false;
    // NLS_NUMERIC_CHARACTERS=',.' gives the comma as decimal and the point as group separator.
    decimal = nls[quote + 1];
    group = nls[quote + 2];
    // A quote among the separators is written doubled.
    if (decimal == u'\'' && quote + 3 < nls.size()) {
        // For the quoted part '''.' the first quote opens the text and the next two stand for one
        // quote, the decimal separator. The group separator is therefore one place further on, and
        // the point is found there.
        group = nls[quote + 3];
        if (group == u'\'' && quote + 4 < nls.size())
            group = nls[quote + 4];
    } else if (group == u'\'' && quote + 3 < nls.size() && nls[quote + 3] == u'\'')
        group = u'\'';
    return true;
}

sword NetNumberFromText(pOCIError err, const OraText* str, ub4 str_length, const OraText* fmt, ub4 fmt_length,
                        const OraText* nls_params, ub4 nls_p_length, OCINumber* number) {
    const bool utf16 = ErrorUTF16(err);
    String text = NetText(str, str_length, utf16);
    const String mask = NetText(fmt, fmt_length, utf16);
    const String nls = NetText(nls_params, nls_p_length, utf16);
    Char decimal = u'.', group = u',';
    // Without named separators the mask itself drives the parsing. With them, the mask serves only
    // to find the group separators, and the settings below do the rest.
    if (!NumericCharacters(nls, decimal, group)) {
        StoreNumber(number, TNetNumber::Parse(StringToAnsi(text), StringToAnsi(mask)));
        return OCI_SUCCESS;
    }
    // Group separators where the mask has G are layout, not part of the number.
    const bool grouped = mask.find_first_of(u"Gg") != String::npos;
    if (grouped) {
        // With equal lengths, text and mask match place by place. For text 1.234,50, mask 9G999D99
        // and separators ',.', the point at index 1 stands under G and is dropped, leaving
        // 1234,50. With different lengths the places cannot be matched, so every group separator
        // is removed.
        if (mask.size() == text.size()) {
            String kept;
            for (std::size_t k = 0; k < text.size(); ++k)
                if (!(text[k] == group && (mask[k] == u'G' || mask[k] == u'g')))
                    kept.push_back(text[k]);
            text = kept;
        } else
            text.erase(std::remove(text.begin(), text.end(), group), text.end());
    }
    // Starting from the invariant settings keeps the machine's locale out of the result; only the
    // two separators come from the caller.
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = decimal;
    settings.ThousandSeparator = group;
    StoreNumber(number, TNetNumber::Parse(StringToAnsi(text), settings));
    return OCI_SUCCESS;
}

sword NetNumberToInt(pOCIError, const OCINumber* number, uword, uword, void* rsl) {
    // The conversion comes before the test of rsl, so its exceptions appear even without a target.
    // rsl must have room for eight bytes, whatever size the caller named.
    const Int64 value = TNetNumber::ToInt(NumberBytes(number));
    if (rsl)
        std::memcpy(rsl, &value, sizeof value);
    return OCI_SUCCESS;
}

sword NetNumberToReal(pOCIError, const OCINumber* number, uword, void* rsl) {
    const Double value = TNetNumber::ToReal(NumberBytes(number));
    if (rsl)
        std::memcpy(rsl, &value, sizeof value);
    return OCI_SUCCESS;
}

// The text-minimum form: plain decimals up to 64 characters, the scientific form beyond, with
// the decimal separator the parameters name. A buffer too small for the whole text is refused,
// never filled with a shortened number.
sword NetNumberToText(pOCIError err, const OCINumber* number, const OraText*, ub4, const OraText* nls_params,
                      ub4 nls_p_length, ub4* buf_size, OraText* buf) {
    const bool utf16 = ErrorUTF16(err);
    // The current settings supply the decimal separator when the parameters name none. The group
    // separator is read but not used, and the format mask is ignored.
    TFormatSettings settings = FormatSettings();
    Char decimal = u'.', group = u',';
    if (NumericCharacters(NetText(nls_params, nls_p_length, utf16), decimal, group))
        settings.DecimalSeparator = decimal;
    const String text = AnsiToString(TNetNumber::ToMinimalText(NumberBytes(number), settings));
    // The terminator is counted too: 12.5 needs 5 bytes, or 10 in UTF-16.
    const std::size_t needed = (text.size() + 1) * (utf16 ? 2 : 1);
    if (buf && buf_size && *buf_size < needed)
        throw EConvertError(u"NET: The buffer is too small for the NUMBER text " + text);
    // After the check above the text fits if a size was given. A null buf_size means size 0, so
    // nothing is written to buf.
    const Cardinal length = CopyTextOut(text, buf, buf_size ? *buf_size : 0, utf16);
    // The returned size is in bytes and leaves out the terminator: 4 for 12.5, or 8 in UTF-16.
    if (buf_size)
        *buf_size = length;
    return OCI_SUCCESS;
}

}  // namespace

// Date-time and interval entries live in NetDirectValues.cpp.
void InstallDirectValueEntries();

// Copies as much of the text as fits, adds a terminator and returns the bytes copied without it. A
// result of 0 can mean an empty text, a null buffer or one too small for the terminator; in the
// last two cases nothing is written.
Cardinal CopyTextOut(const String& text, void* buffer, Cardinal bufferLength, bool utf16) {
    if (!buffer)
        return 0;
    if (utf16) {
        if (bufferLength < 2)
            return 0;
        // Two bytes are kept for the terminator and the rest is rounded down to whole UTF-16
        // units. For a buffer of 9 bytes and a text of 10 characters, 9 - 2 = 7 becomes 6, so 3
        // characters are copied and the terminator takes bytes 6 and 7.
        const std::size_t bytes = std::min<std::size_t>(text.size() * 2, (bufferLength - 2) & ~Cardinal(1));
        std::memcpy(buffer, text.data(), bytes);
        std::memset(static_cast<Byte*>(buffer) + bytes, 0, 2);
        return Cardinal(bytes);
    }
    if (bufferLength < 1)
        return 0;
    // The conversion comes before the cut because the limit counts bytes of the converted text,
    // whose length can differ from the number of characters.
    const AnsiString ansi = StringToAnsi(text);
    const std::size_t n = std::min<std::size_t>(ansi.size(), bufferLength - 1);
    std::memcpy(buffer, ansi.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
    return Cardinal(n);
}

void InstallDirectOCI() {
    // The reset must come first; after the assignments it would undo them.
    ResetOCIEntries();
    OCIEnvCreate = &NetEnvCreate;
    OCIHandleAlloc = &NetHandleAlloc;
    OCIHandleFree = &NetHandleFree;
    OCIDescriptorAlloc = &NetDescriptorAlloc;
    OCIDescriptorFree = &NetDescriptorFree;
    OCIErrorGet = &NetErrorGet;
    // The attribute calls have two slots each, one for untyped buffers and one for plain integers,
    // and both must be filled.
    OCIAttrGet1 = &NetAttrGet;
    OCIAttrGet2 = &NetAttrGetInt;
    OCIAttrSet1 = &NetAttrSet;
    OCIAttrSet2 = &NetAttrSetInt;
    OCIParamGet = &NetParamGet;
    OCIBindArrayOfStruct = &NetBindArrayOfStruct;
    OCIDefineArrayOfStruct = &NetDefineArrayOfStruct;
    OCIBindDynamic = &NetBindDynamic;
    OCIDefineDynamic = &NetDefineDynamic;

    OCIStmtPrepare = &NetStmtPrepare;
    OCIStmtPrepare2 = &NetStmtPrepare2;
    OCIStmtExecute = &NetStmtExecute;
    OCIStmtFetch = &NetStmtFetch;
    OCIBindByName = &NetBindByName;
    OCIBindByPos = &NetBindByPos;
    OCIDefineByPos = &NetDefineByPos;
    OCIRowidToChar = &NetRowidToChar;
    OCILobLocatorIsInit = &NetLobLocatorIsInit;
    OCILobCharSetForm = &NetLobCharSetForm;
    OCILobIsTemporary = &NetLobIsTemporary;
    OCILobGetLength = &NetLobGetLength;
    OCILobRead = &NetLobRead;
    OCILobWrite = &NetLobWrite;
    OCILobTrim = &NetLobTrim;
    OCILobCreateTemporary = &NetLobCreateTemporary;
    OCILobFreeTemporary = &NetLobFreeTemporary;

    OCIServerAttach = &NetServerAttach;
    OCIServerDetach = &NetServerDetach;
    OCISessionBegin = &NetSessionBegin;
    OCISessionEnd = &NetSessionEnd;
    OCIServerVersion = &NetServerVersion;
    OCIBreak = &NetBreak;
    OCITransCommit = &NetTransCommit;
    OCITransRollback = &NetTransRollback;

    OCINumberAssign = &NetNumberAssign;
    OCINumberCmp = &NetNumberCmp;
    OCINumberFromInt = &NetNumberFromInt;
    OCINumberFromReal = &NetNumberFromReal;
    OCINumberFromText = &NetNumberFromText;
    OCINumberToInt = &NetNumberToInt;
    OCINumberToReal = &NetNumberToReal;
    OCINumberToText = &NetNumberToText;

    // Has to run after the reset above, for the same reason as the assignments here.
    InstallDirectValueEntries();

    // From here on the slots get a stub that throws, so a call to one of them ends in a clear
    // exception. An entry that gains an implementation has to leave this list, or the stub would
    // overwrite it.
    Unsupported(OCIBindObject);
    Unsupported(OCIDefineObject);
    Unsupported(OCIDescribeAny);
    Unsupported(OCIEnvInit);
    Unsupported(OCIInitialize);
    Unsupported(OCILdaToSvcCtx);
    Unsupported(OCIPasswordChange);
    Unsupported(OCIStmtFetch2);
    Unsupported(OCIStmtGetPieceInfo);
    Unsupported(OCIStmtSetPieceInfo);
    Unsupported(OCISvcCtxToLda);
    Unsupported(OCILobAppend);
    Unsupported(OCILobAssign);
    Unsupported(OCILobCharSetId);
    Unsupported(OCILobCopy);
    Unsupported(OCILobDisableBuffering);
    Unsupported(OCILobEnableBuffering);
    Unsupported(OCILobErase);
    Unsupported(OCILobFileClose);
    Unsupported(OCILobFileExists);
    Unsupported(OCILobFileGetName);
    Unsupported(OCILobFileIsOpen);
    Unsupported(OCILobFileOpen);
    Unsupported(OCILobFileSetName);
    Unsupported(OCILobFlushBuffer);
    Unsupported(OCILobIsEqual);
    Unsupported(OCILobLoadFromFile);

    OCIVersion = 9200;
    OCICallStyle = OCI80;
    // This exact set is also what UninstallDirectOCI looks for before it deletes the global error
    // handle.
    PossibleOCICallStyles = {OCI80};
    OCIModeFlags = OCIModeDirect;

    ub4 mode = OCI_OBJECT;
    if (OCIThreadedMode)
        mode |= OCI_THREADED;
    if (OCISharedMode)
        mode |= OCI_SHARED;
    if (OCIEventsMode)
        mode |= OCI_EVENTS;
    // The flag is added only in threaded mode with the environment mutex switched off.
    if (OCIThreadedMode && !OCIEnvironmentMutex)
        mode |= OCI_ENV_NO_MUTEX;
    GlobalOCIEnv = nullptr;
    GlobalOCIError = nullptr;
    // These calls go through the slots filled above and so reach NetEnvCreate and NetHandleAlloc.
    // The environment comes first because it is the parent of the error handle.
    if (OCIEnvCreate(&GlobalOCIEnv, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr) != OCI_SUCCESS)
        RaiseNetMessage("Can't initialize Net client");
    if (OCIHandleAlloc(GlobalOCIEnv, &GlobalOCIError, OCI_HTYPE_ERROR, 0, nullptr) != OCI_SUCCESS)
        RaiseNetMessage("Can't initialize Net client");
    // Set last, so that the flag does not go up before the global handles have been requested.
    OCIEnvironmentReady = true;
}

void UninstallDirectOCI() {
    OCIVersion = 0;
    OCICallStyle = None;
    // The call styles are tested before they are cleared below. The error handle goes before the
    // environment, which is its parent.
    if (PossibleOCICallStyles == TOCICallStyleSet{OCI80} && GlobalOCIError)
        delete TNetHandle::FromHandle(GlobalOCIError);
    if (GlobalOCIEnv)
        delete TNetHandle::FromHandle(GlobalOCIEnv);
    // With both pointers cleared, a second call finds nothing to delete.
    GlobalOCIError = nullptr;
    GlobalOCIEnv = nullptr;
    PossibleOCICallStyles = {};
    OCIModeFlags = 0;
    OCIEnvironmentReady = false;
}

// Hands over both functions as pointers, so the holder of the registration can switch this client
// on and off without knowing it.
void RegisterDirectOCIClient() { RegisterDirectOCI(&InstallDirectOCI, &UninstallDirectOCI); }
