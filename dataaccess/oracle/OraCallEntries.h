#pragma once
// The entry points of the Oracle Call Interface that the function table holds, in table order,
// with their published prototypes. Included by OraCall.h and OraCallTable.cpp only.
//
// QV_OCI_ENTRY(group, slot, export, result, (parameters)) names the slot variable, the export it
// is bound from and its type. OCIAttrGet and OCIAttrSet have two slots each, one per typed
// prototype their callers use: the first takes the attribute as an untyped buffer, the second as
// a 32-bit integer cell.

// clang-format off
#define QV_OCI_ENTRIES(X) \
    /* OCI 7 */ \
    X(ogOCI73, obindps, "obindps", sword, (pCda cursor, ub1 opcode, OraText* sqlvar, sb4 sqlvl, ub1* pvctx, sb4 progvl, sword ftype, sword scale, sb2* indp, ub2* alen, ub2* arcode, sb4 pv_skip, sb4 ind_skip, sb4 alen_skip, sb4 rc_skip, ub4 maxsiz, ub4* cursiz, OraText* fmt, sb4 fmtl, sword fmtt)) \
    X(ogOCI73, obndra, "obndra", sword, (pCda cursor, OraText* sqlvar, sword sqlvl, ub1* progv, sword progvl, sword ftype, sword scale, sb2* indp, ub2* alen, ub2* arcode, ub4 maxsiz, ub4* cursiz, OraText* fmt, sword fmtl, sword fmtt)) \
    X(ogOCI73, obndrn, "obndrn", sword, (pCda cursor, sword sqlvn, ub1* progv, sword progvl, sword ftype, sword scale, sb2* indp, OraText* fmt, sword fmtl, sword fmtt)) \
    X(ogOCI73, obndrv, "obndrv", sword, (pCda cursor, OraText* sqlvar, sword sqlvl, ub1* progv, sword progvl, sword ftype, sword scale, sb2* indp, OraText* fmt, sword fmtl, sword fmtt)) \
    X(ogOCI73, obreak, "obreak", sword, (pLda lda)) \
    X(ogOCI73, ocan, "ocan", sword, (pCda cursor)) \
    X(ogOCI73, oclose, "oclose", sword, (pCda cursor)) \
    X(ogOCI73, ocof, "ocof", sword, (pLda lda)) \
    X(ogOCI73, ocom, "ocom", sword, (pLda lda)) \
    X(ogOCI73, ocon, "ocon", sword, (pLda lda)) \
    X(ogOCI73, odefin, "odefin", sword, (pCda cursor, sword pos, ub1* buf, sword bufl, sword ftype, sword scale, sb2* indp, OraText* fmt, sword fmtl, sword fmtt, ub2* rlen, ub2* rcode)) \
    X(ogOCI73, odefinps, "odefinps", sword, (pCda cursor, ub1 opcode, sword pos, ub1* bufctx, sb4 bufl, sword ftype, sword scale, sb2* indp, OraText* fmt, sb4 fmtl, sword fmtt, ub2* rlen, ub2* rcode, sb4 pv_skip, sb4 ind_skip, sb4 alen_skip, sb4 rc_skip)) \
    X(ogOCI73, odescr, "odescr", sword, (pCda cursor, sword pos, sb4* dbsize, sb2* dbtype, sb1* cbuf, sb4* cbufl, sb4* dsize, sb2* prec, sb2* scale, sb2* nullok)) \
    X(ogOCI73, odessp, "odessp", sword, (pLda lda, OraText* objnam, size_t onlen, ub1* rsv1, size_t rsv1ln, ub1* rsv2, size_t rsv2ln, ub2* ovrld, ub2* pos, ub2* level, OraText** argnam, ub2* arnlen, ub2* dtype, ub1* defsup, ub1* mode, ub4* dtsiz, sb2* prec, sb2* scale, ub1* radix, ub4* spare, ub4* arrsiz)) \
    X(ogOCI73, oerhms, "oerhms", sword, (pLda lda, sb2 rcode, OraText* buf, sword bufsiz)) \
    X(ogOCI73, oermsg, "oermsg", sword, (sb2 rcode, OraText* buf)) \
    X(ogOCI73, oexec, "oexec", sword, (pCda cursor)) \
    X(ogOCI73, oexfet, "oexfet", sword, (pCda cursor, ub4 nrows, sword cancel, sword exact)) \
    X(ogOCI73, oexn, "oexn", sword, (pCda cursor, sword iters, sword rowoff)) \
    X(ogOCI73, ofen, "ofen", sword, (pCda cursor, sword nrows)) \
    X(ogOCI73, ofetch, "ofetch", sword, (pCda cursor)) \
    X(ogOCI73, oflng, "oflng", sword, (pCda cursor, sword pos, ub1* buf, sb4 bufl, sword dtype, ub4* retl, sb4 offset)) \
    X(ogOCI73, ognfd, "ognfd", sword, (pLda lda, void* fdp)) \
    X(ogOCI73, olog, "olog", sword, (pLda lda, ub1* hda, OraText* uid, sword uidl, OraText* pswd, sword pswdl, OraText* conn, sword connl, ub4 mode)) \
    X(ogOCI73, ologof, "ologof", sword, (pLda lda)) \
    X(ogOCI73, onbclr, "onbclr", sword, (pLda lda)) \
    X(ogOCI73, onbset, "onbset", sword, (pLda lda)) \
    X(ogOCI73, onbtst, "onbtst", sword, (pLda lda)) \
    X(ogOCI73, oopen, "oopen", sword, (pCda cursor, pLda lda, OraText* dbn, sword dbnl, sword arsize, OraText* uid, sword uidl)) \
    X(ogOCI73, oopt, "oopt", sword, (pCda cursor, sword rbopt, sword waitopt)) \
    X(ogOCI73, oparse, "oparse", sword, (pCda cursor, OraText* sqlstm, sb4 sqllen, sword defflg, ub4 lngflg)) \
    X(ogOCI73, opinit, "opinit", sword, (ub4 mode)) \
    X(ogOCI73, orol, "orol", sword, (pLda lda)) \
    X(ogOCI73, ogetpi, "ogetpi", sword, (pCda cursor, ub1* piecep, void** ctxpp, ub4* iterp, ub4* indexp)) \
    X(ogOCI73, osetpi, "osetpi", sword, (pCda cursor, ub1 piece, void* bufp, ub4* lenp)) \
    X(ogOCI73, sqllda, "sqllda", sword, (pLda lda)) \
    X(ogOCI73, sqlld2, "sqlld2", sword, (pLda lda, OraText* cname, sb4* cnlen)) \
    /* OCI 8 core */ \
    X(ogOCI80, OCIAttrGet1, "OCIAttrGet", sword, (const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, pOCIError errhp)) \
    X(ogOCI80, OCIAttrGet2, "OCIAttrGet", sword, (const void* trgthndlp, ub4 trghndltyp, Integer* attributep, ub4* sizep, ub4 attrtype, pOCIError errhp)) \
    X(ogOCI80, OCIAttrSet1, "OCIAttrSet", sword, (void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, pOCIError errhp)) \
    X(ogOCI80, OCIAttrSet2, "OCIAttrSet", sword, (void* trgthndlp, ub4 trghndltyp, Integer* attributep, ub4 size, ub4 attrtype, pOCIError errhp)) \
    X(ogOCI80, OCIBindArrayOfStruct, "OCIBindArrayOfStruct", sword, (pOCIBind bindp, pOCIError errhp, ub4 pvskip, ub4 indskip, ub4 alskip, ub4 rcskip)) \
    X(ogOCI80, OCIBindByName, "OCIBindByName", sword, (pOCIStmt stmtp, pOCIBind* bindpp, pOCIError errhp, const OraText* placeholder, sb4 placeh_len, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode)) \
    X(ogOCI80, OCIBindByPos, "OCIBindByPos", sword, (pOCIStmt stmtp, pOCIBind* bindpp, pOCIError errhp, ub4 position, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode)) \
    X(ogOCI80, OCIBindDynamic, "OCIBindDynamic", sword, (pOCIBind bindp, pOCIError errhp, void* ictxp, void* icbfp, void* octxp, void* ocbfp)) \
    X(ogOCI80, OCIBindObject, "OCIBindObject", sword, (pOCIBind bindp, pOCIError errhp, const pOCIType type, void** pgvpp, ub4* pvszsp, void** indpp, ub4* indszp)) \
    X(ogOCI80, OCIBreak, "OCIBreak", sword, (void* hndlp, pOCIError errhp)) \
    X(ogOCI80, OCIDefineArrayOfStruct, "OCIDefineArrayOfStruct", sword, (pOCIDefine defnp, pOCIError errhp, ub4 pvskip, ub4 indskip, ub4 rlskip, ub4 rcskip)) \
    X(ogOCI80, OCIDefineByPos, "OCIDefineByPos", sword, (pOCIStmt stmtp, pOCIDefine* defnpp, pOCIError errhp, ub4 position, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode)) \
    X(ogOCI80, OCIDefineDynamic, "OCIDefineDynamic", sword, (pOCIDefine defnp, pOCIError errhp, void* octxp, void* ocbfp)) \
    X(ogOCI80, OCIDefineObject, "OCIDefineObject", sword, (pOCIDefine defnp, pOCIError errhp, const pOCIType type, void** pgvpp, ub4* pvszsp, void** indpp, ub4* indszp)) \
    X(ogOCI80, OCIDescribeAny, "OCIDescribeAny", sword, (pOCISvcCtx svchp, pOCIError errhp, void* objptr, ub4 objnm_len, ub1 objptr_typ, ub1 info_level, ub1 objtyp, pOCIDescribe dschp)) \
    X(ogOCI80, OCIDescriptorAlloc, "OCIDescriptorAlloc", sword, (const void* parenth, void** descpp, ub4 type, size_t xtramem_sz, void** usrmempp)) \
    X(ogOCI80, OCIDescriptorFree, "OCIDescriptorFree", sword, (void* descp, ub4 type)) \
    X(ogOCI80, OCIEnvInit, "OCIEnvInit", sword, (pOCIEnv* envp, ub4 mode, size_t xtramem_sz, void** usrmempp)) \
    X(ogOCI80, OCIErrorGet, "OCIErrorGet", sword, (void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type)) \
    X(ogOCI80, OCIHandleAlloc, "OCIHandleAlloc", sword, (const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp)) \
    X(ogOCI80, OCIHandleFree, "OCIHandleFree", sword, (void* hndlp, ub4 type)) \
    X(ogOCI80, OCIInitialize, "OCIInitialize", sword, (ub4 mode, void* ctxp, void* malocfp, void* ralocfp, void* mfreefp)) \
    X(ogOCI80, OCILdaToSvcCtx, "OCILdaToSvcCtx", sword, (pOCISvcCtx* svchpp, pOCIError errhp, pLda ldap)) \
    X(ogOCI80, OCIParamGet, "OCIParamGet", sword, (const void* hndlp, ub4 htype, pOCIError errhp, void** parmdpp, ub4 pos)) \
    X(ogOCI80, OCIPasswordChange, "OCIPasswordChange", sword, (pOCISvcCtx svchp, pOCIError errhp, const OraText* user_name, ub4 usernm_len, const OraText* opasswd, ub4 opasswd_len, const OraText* npasswd, ub4 npasswd_len, ub4 mode)) \
    X(ogOCI80, OCIServerAttach, "OCIServerAttach", sword, (pOCIServer srvhp, pOCIError errhp, const OraText* dblink, sb4 dblink_len, ub4 mode)) \
    X(ogOCI80, OCIServerDetach, "OCIServerDetach", sword, (pOCIServer srvhp, pOCIError errhp, ub4 mode)) \
    X(ogOCI80, OCIServerVersion, "OCIServerVersion", sword, (void* hndlp, pOCIError errhp, OraText* bufp, ub4 bufsz, ub1 hndltype)) \
    X(ogOCI80, OCISessionBegin, "OCISessionBegin", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCISession usrhp, ub4 credt, ub4 mode)) \
    X(ogOCI80, OCISessionEnd, "OCISessionEnd", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCISession usrhp, ub4 mode)) \
    X(ogOCI80, OCISessionGet, "OCISessionGet", sword, (pOCIEnv envhp, pOCIError errhp, pOCISvcCtx* svchp, pOCIAuthInfo authhp, OraText* poolName, ub4 poolName_len, const OraText* tagInfo, ub4 tagInfo_len, OraText** retTagInfo, ub4* retTagInfo_len, boolean* found, ub4 mode)) \
    X(ogOCI80, OCISessionRelease, "OCISessionRelease", sword, (pOCISvcCtx svchp, pOCIError errhp, OraText* tag, ub4 tag_len, ub4 mode)) \
    X(ogOCI80, OCISessionPoolCreate, "OCISessionPoolCreate", sword, (pOCIEnv envhp, pOCIError errhp, pOCISPool spoolhp, OraText** poolName, ub4* poolNameLen, const OraText* connStr, ub4 connStrLen, ub4 sessMin, ub4 sessMax, ub4 sessIncr, OraText* userid, ub4 useridLen, OraText* password, ub4 passwordLen, ub4 mode)) \
    X(ogOCI80, OCISessionPoolDestroy, "OCISessionPoolDestroy", sword, (pOCISPool spoolhp, pOCIError errhp, ub4 mode)) \
    X(ogOCI80, OCITransStart, "OCITransStart", sword, (pOCISvcCtx svchp, pOCIError errhp, uword timeout, ub4 flags)) \
    X(ogOCI80, OCITransRollback, "OCITransRollback", sword, (pOCISvcCtx svchp, pOCIError errhp, ub4 flags)) \
    X(ogOCI80, OCITransCommit, "OCITransCommit", sword, (pOCISvcCtx svchp, pOCIError errhp, ub4 flags)) \
    X(ogOCI80, OCITransDetach, "OCITransDetach", sword, (pOCISvcCtx svchp, pOCIError errhp, ub4 flags)) \
    X(ogOCI80, OCITransPrepare, "OCITransPrepare", sword, (pOCISvcCtx svchp, pOCIError errhp, ub4 flags)) \
    X(ogOCI80, OCITransForget, "OCITransForget", sword, (pOCISvcCtx svchp, pOCIError errhp, ub4 flags)) \
    X(ogOCI80, OCIStmtExecute, "OCIStmtExecute", sword, (pOCISvcCtx svchp, pOCIStmt stmtp, pOCIError errhp, ub4 iters, ub4 rowoff, const void* snap_in, void* snap_out, ub4 mode)) \
    X(ogOCI80, OCIStmtFetch, "OCIStmtFetch", sword, (pOCIStmt stmtp, pOCIError errhp, ub4 nrows, ub2 orientation, ub4 mode)) \
    X(ogOCI80, OCIStmtFetch2, "OCIStmtFetch2", sword, (pOCIStmt stmtp, pOCIError errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode)) \
    X(ogOCI80, OCIStmtGetPieceInfo, "OCIStmtGetPieceInfo", sword, (pOCIStmt stmtp, pOCIError errhp, void** hndlpp, ub4* typep, ub1* in_outp, ub4* iterp, ub4* idxp, ub1* piecep)) \
    X(ogOCI80, OCIStmtPrepare, "OCIStmtPrepare", sword, (pOCIStmt stmtp, pOCIError errhp, const OraText* stmt, ub4 stmt_len, ub4 language, ub4 mode)) \
    X(ogOCI80, OCIStmtSetPieceInfo, "OCIStmtSetPieceInfo", sword, (void* hndlp, ub4 type, pOCIError errhp, const void* bufp, ub4* alenp, ub1 piece, const void* indp, ub2* rcodep)) \
    X(ogOCI80, OCISvcCtxToLda, "OCISvcCtxToLda", sword, (pOCISvcCtx svchp, pOCIError errhp, pLda ldap)) \
    /* LOBs and files */ \
    X(ogLob, OCILobAppend, "OCILobAppend", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator dst_locp, pOCILobLocator src_locp)) \
    X(ogLob, OCILobAssign, "OCILobAssign", sword, (pOCIEnv envhp, pOCIError errhp, const pOCILobLocator src_locp, pOCILobLocator* dst_locpp)) \
    X(ogLob, OCILobCharSetForm, "OCILobCharSetForm", sword, (pOCIEnv envhp, pOCIError errhp, const pOCILobLocator locp, ub1* csfrm)) \
    X(ogLob, OCILobCharSetId, "OCILobCharSetId", sword, (pOCIEnv envhp, pOCIError errhp, const pOCILobLocator locp, ub2* csid)) \
    X(ogLob, OCILobCopy, "OCILobCopy", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator dst_locp, pOCILobLocator src_locp, ub4 amount, ub4 dst_offset, ub4 src_offset)) \
    X(ogLob, OCILobCreateTemporary, "OCILobCreateTemporary", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub2 csid, ub1 csfrm, ub1 lobtype, boolean cache, ub2 duration)) \
    X(ogLob, OCILobFreeTemporary, "OCILobFreeTemporary", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp)) \
    X(ogLob, OCILobIsTemporary, "OCILobIsTemporary", sword, (pOCIEnv envhp, pOCIError errhp, pOCILobLocator locp, boolean* is_temporary)) \
    X(ogLob, OCILobDisableBuffering, "OCILobDisableBuffering", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp)) \
    X(ogLob, OCILobEnableBuffering, "OCILobEnableBuffering", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp)) \
    X(ogLob, OCILobErase, "OCILobErase", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4* amount, ub4 offset)) \
    X(ogLob, OCILobFileClose, "OCILobFileClose", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator filep)) \
    X(ogLob, OCILobFileExists, "OCILobFileExists", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator filep, boolean* flag)) \
    X(ogLob, OCILobFileGetName, "OCILobFileGetName", sword, (pOCIEnv envhp, pOCIError errhp, const pOCILobLocator filep, OraText* dir_alias, ub2* d_length, OraText* filename, ub2* f_length)) \
    X(ogLob, OCILobFileIsOpen, "OCILobFileIsOpen", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator filep, boolean* flag)) \
    X(ogLob, OCILobFileOpen, "OCILobFileOpen", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator filep, ub1 mode)) \
    X(ogLob, OCILobFileSetName, "OCILobFileSetName", sword, (pOCIEnv envhp, pOCIError errhp, pOCILobLocator* filepp, const OraText* dir_alias, ub2 d_length, const OraText* filename, ub2 f_length)) \
    X(ogLob, OCILobFlushBuffer, "OCILobFlushBuffer", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4 flag)) \
    X(ogLob, OCILobGetLength, "OCILobGetLength", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4* lenp)) \
    X(ogLob, OCILobIsEqual, "OCILobIsEqual", sword, (pOCIEnv envhp, const pOCILobLocator x, const pOCILobLocator y, boolean* is_equal)) \
    X(ogLob, OCILobLoadFromFile, "OCILobLoadFromFile", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator dst_locp, pOCILobLocator src_filep, ub4 amount, ub4 dst_offset, ub4 src_offset)) \
    X(ogLob, OCILobLocatorIsInit, "OCILobLocatorIsInit", sword, (pOCIEnv envhp, pOCIError errhp, const pOCILobLocator locp, boolean* is_initialized)) \
    X(ogLob, OCILobRead, "OCILobRead", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4* amtp, ub4 offset, void* bufp, ub4 bufl, void* ctxp, void* cbfp, ub2 csid, ub1 csfrm)) \
    X(ogLob, OCILobTrim, "OCILobTrim", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4 newlen)) \
    X(ogLob, OCILobWrite, "OCILobWrite", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub4* amtp, ub4 offset, void* bufp, ub4 buflen, ub1 piece, void* ctxp, void* cbfp, ub2 csid, ub1 csfrm)) \
    /* External procedures */ \
    X(ogExtProc, ociepgoe, "ociepgoe", sword, (void* with_context, pOCIEnv* envhpp, pOCISvcCtx* svchpp, pOCIError* errhpp)) \
    X(ogExtProc, ociepacm, "ociepacm", void*, (void* with_context, size_t amount)) \
    X(ogExtProc, ociepmsg, "ociepmsg", sword, (void* with_context, Integer error_number, OraText* error_message)) \
    /* Subscriptions */ \
    X(ogSubscription, OCISubscriptionRegister, "OCISubscriptionRegister", sword, (pOCISvcCtx svchp, pOCISubscription* subscrhpp, ub2 count, pOCIError errhp, ub4 mode)) \
    X(ogSubscription, OCISubscriptionUnRegister, "OCISubscriptionUnRegister", sword, (pOCISvcCtx svchp, pOCISubscription subscrhp, pOCIError errhp, ub4 mode)) \
    X(ogSubscription, OCISubscriptionEnable, "OCISubscriptionEnable", sword, (pOCISubscription subscrhp, pOCIError errhp, ub4 mode)) \
    X(ogSubscription, OCISubscriptionDisable, "OCISubscriptionDisable", sword, (pOCISubscription subscrhp, pOCIError errhp, ub4 mode)) \
    /* Objects, cache, collections, dates, numbers, refs, strings, tables */ \
    X(ogObjects, OCICacheFlush, "OCICacheFlush", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc, void* context, void* get, pOCIRef* ref)) \
    X(ogObjects, OCICacheFree, "OCICacheFree", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc)) \
    X(ogObjects, OCICacheRefresh, "OCICacheRefresh", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc, ub2 option, void* context, void* get, pOCIRef* ref)) \
    X(ogObjects, OCICacheUnmark, "OCICacheUnmark", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc)) \
    X(ogObjects, OCICacheUnpin, "OCICacheUnpin", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc)) \
    X(ogObjects, OCIObjectCopy, "OCIObjectCopy", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc, void* source, void* null_source, void* target, void* null_target, pOCIType tdo, ub2 duration, ub1 option)) \
    X(ogObjects, OCIObjectExists, "OCIObjectExists", sword, (pOCIEnv env, pOCIError err, void* ins, boolean* exist)) \
    X(ogObjects, OCIObjectFlush, "OCIObjectFlush", sword, (pOCIEnv env, pOCIError err, void* object)) \
    X(ogObjects, OCIObjectFree, "OCIObjectFree", sword, (pOCIEnv env, pOCIError err, void* instance, ub2 flags)) \
    X(ogObjects, OCIObjectGetAttr, "OCIObjectGetAttr", sword, (pOCIEnv env, pOCIError err, void* instance, void* null_struct, pOCIType tdo, const OraText** names, const ub4* lengths, const ub4 name_count, const ub4* indexes, const ub4 index_count, sb2* attr_null_status, void** attr_null_struct, void** attr_value, pOCIType* attr_tdo)) \
    X(ogObjects, OCIObjectGetInd, "OCIObjectGetInd", sword, (pOCIEnv env, pOCIError err, void* instance, void** null_struct)) \
    X(ogObjects, OCIObjectGetObjectRef, "OCIObjectGetObjectRef", sword, (pOCIEnv env, pOCIError err, void* object, pOCIRef object_ref)) \
    X(ogObjects, OCIObjectGetProperty, "OCIObjectGetProperty", sword, (pOCIEnv envh, pOCIError errh, const void* obj, ub4 propertyId, void* property, ub4* size)) \
    X(ogObjects, OCIObjectGetTypeRef, "OCIObjectGetTypeRef", sword, (pOCIEnv env, pOCIError err, void* instance, pOCIRef type_ref)) \
    X(ogObjects, OCIObjectIsDirty, "OCIObjectIsDirty", sword, (pOCIEnv env, pOCIError err, void* ins, boolean* dirty)) \
    X(ogObjects, OCIObjectIsLocked, "OCIObjectIsLocked", sword, (pOCIEnv env, pOCIError err, void* ins, boolean* lock)) \
    X(ogObjects, OCIObjectLock, "OCIObjectLock", sword, (pOCIEnv env, pOCIError err, void* object)) \
    X(ogObjects, OCIObjectMarkDelete, "OCIObjectMarkDelete", sword, (pOCIEnv env, pOCIError err, void* instance)) \
    X(ogObjects, OCIObjectMarkDeleteByRef, "OCIObjectMarkDeleteByRef", sword, (pOCIEnv env, pOCIError err, pOCIRef object_ref)) \
    X(ogObjects, OCIObjectMarkUpdate, "OCIObjectMarkUpdate", sword, (pOCIEnv env, pOCIError err, void* object)) \
    X(ogObjects, OCIObjectNew, "OCIObjectNew", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc, ub2 typecode, pOCIType tdo, void* table, ub2 duration, boolean value, void** instance)) \
    X(ogObjects, OCIObjectPin, "OCIObjectPin", sword, (pOCIEnv env, pOCIError err, pOCIRef object_ref, void* corhdl, Integer pin_option, ub2 pin_duration, Integer lock_option, void** object)) \
    X(ogObjects, OCIObjectPinCountReset, "OCIObjectPinCountReset", sword, (pOCIEnv env, pOCIError err, void* object)) \
    X(ogObjects, OCIObjectPinTable, "OCIObjectPinTable", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc, const OraText* schema_name, ub4 s_n_length, const OraText* object_name, ub4 o_n_length, const pOCIRef scope_obj_ref, ub2 pin_duration, void** object)) \
    X(ogObjects, OCIObjectRefresh, "OCIObjectRefresh", sword, (pOCIEnv env, pOCIError err, void* object)) \
    X(ogObjects, OCIObjectSetAttr, "OCIObjectSetAttr", sword, (pOCIEnv env, pOCIError err, void* instance, void* null_struct, pOCIType tdo, const OraText** names, const ub4* lengths, const ub4 name_count, const ub4* indexes, const ub4 index_count, const sb2 null_status, const void* attr_null_struct, const void* attr_value)) \
    X(ogObjects, OCIObjectUnmark, "OCIObjectUnmark", sword, (pOCIEnv env, pOCIError err, void* object)) \
    X(ogObjects, OCIObjectUnmarkByRef, "OCIObjectUnmarkByRef", sword, (pOCIEnv env, pOCIError err, pOCIRef ref)) \
    X(ogObjects, OCIObjectUnpin, "OCIObjectUnpin", sword, (pOCIEnv env, pOCIError err, void* object)) \
    X(ogObjects, OCITypeByName, "OCITypeByName", sword, (pOCIEnv env, pOCIError err, const pOCISvcCtx svc, const OraText* schema_name, ub4 s_length, const OraText* type_name, ub4 t_length, const OraText* version_name, ub4 v_length, ub2 pin_duration, Integer get_option, pOCIType* tdo)) \
    X(ogObjects, OCITypeByRef, "OCITypeByRef", sword, (pOCIEnv env, pOCIError err, const pOCIRef type_ref, ub2 pin_duration, Integer get_option, pOCIType* tdo)) \
    X(ogObjects, OCICollAppend, "OCICollAppend", sword, (pOCIEnv env, pOCIError err, const void* elem, const void* elemind, pOCIColl coll)) \
    X(ogObjects, OCICollAssign, "OCICollAssign", sword, (pOCIEnv env, pOCIError err, const pOCIColl rhs, pOCIColl lhs)) \
    X(ogObjects, OCICollAssignElem, "OCICollAssignElem", sword, (pOCIEnv env, pOCIError err, sb4 index, const void* elem, const void* elemind, pOCIColl coll)) \
    X(ogObjects, OCICollGetElem, "OCICollGetElem", sword, (pOCIEnv env, pOCIError err, const pOCIColl coll, sb4 index, boolean* exists, void** elem, void** elemind)) \
    X(ogObjects, OCICollMax, "OCICollMax", sb4, (pOCIEnv env, const pOCIColl coll)) \
    X(ogObjects, OCICollSize, "OCICollSize", sword, (pOCIEnv env, pOCIError err, const pOCIColl coll, sb4* size)) \
    X(ogObjects, OCICollTrim, "OCICollTrim", sword, (pOCIEnv env, pOCIError err, sb4 trim_num, pOCIColl coll)) \
    X(ogObjects, OCIDateAssign, "OCIDateAssign", sword, (pOCIError err, const OCIDate* from, OCIDate* to)) \
    X(ogObjects, OCIDateFromText, "OCIDateFromText", sword, (pOCIError err, const OraText* date_str, ub4 d_str_length, const OraText* fmt, ub1 fmt_length, const OraText* lang_name, ub4 lang_length, OCIDate* date)) \
    X(ogObjects, OCIDateGetDate, "OCIDateGetDate", void, (const OCIDate* date, sb2* year, ub1* month, ub1* day)) \
    X(ogObjects, OCIDateGetTime, "OCIDateGetTime", void, (const OCIDate* date, ub1* hour, ub1* min, ub1* sec)) \
    X(ogObjects, OCIDateSetDate, "OCIDateSetDate", void, (OCIDate* date, sb2 year, ub1 month, ub1 day)) \
    X(ogObjects, OCIDateSetTime, "OCIDateSetTime", void, (OCIDate* date, ub1 hour, ub1 min, ub1 sec)) \
    X(ogObjects, OCIDateToText, "OCIDateToText", sword, (pOCIError err, const OCIDate* date, const OraText* fmt, ub1 fmt_length, const OraText* lang_name, ub4 lang_length, ub4* buf_size, OraText* buf)) \
    X(ogObjects, OCINumberAssign, "OCINumberAssign", sword, (pOCIError err, const OCINumber* from, OCINumber* to)) \
    X(ogObjects, OCINumberCmp, "OCINumberCmp", sword, (pOCIError err, const OCINumber* number1, const OCINumber* number2, sword* result)) \
    X(ogObjects, OCINumberFromInt, "OCINumberFromInt", sword, (pOCIError err, const void* inum, uword inum_length, uword inum_s_flag, OCINumber* number)) \
    X(ogObjects, OCINumberFromReal, "OCINumberFromReal", sword, (pOCIError err, const void* rnum, uword rnum_length, OCINumber* number)) \
    X(ogObjects, OCINumberFromText, "OCINumberFromText", sword, (pOCIError err, const OraText* str, ub4 str_length, const OraText* fmt, ub4 fmt_length, const OraText* nls_params, ub4 nls_p_length, OCINumber* number)) \
    X(ogObjects, OCINumberToInt, "OCINumberToInt", sword, (pOCIError err, const OCINumber* number, uword rsl_length, uword rsl_flag, void* rsl)) \
    X(ogObjects, OCINumberToReal, "OCINumberToReal", sword, (pOCIError err, const OCINumber* number, uword rsl_length, void* rsl)) \
    X(ogObjects, OCINumberToText, "OCINumberToText", sword, (pOCIError err, const OCINumber* number, const OraText* fmt, ub4 fmt_length, const OraText* nls_params, ub4 nls_p_length, ub4* buf_size, OraText* buf)) \
    X(ogObjects, OCIRefAssign, "OCIRefAssign", sword, (pOCIEnv env, pOCIError err, const pOCIRef source, pOCIRef* target)) \
    X(ogObjects, OCIRefClear, "OCIRefClear", void, (pOCIEnv env, pOCIRef ref)) \
    X(ogObjects, OCIRefIsEqual, "OCIRefIsEqual", boolean, (pOCIEnv env, const pOCIRef x, const pOCIRef y)) \
    X(ogObjects, OCIRefIsNull, "OCIRefIsNull", boolean, (pOCIEnv env, const pOCIRef ref)) \
    X(ogObjects, OCIRefToHex, "OCIRefToHex", sword, (pOCIEnv env, pOCIError err, const pOCIRef ref, OraText* hex, ub4* hex_length)) \
    X(ogObjects, OCIStringAllocSize, "OCIStringAllocSize", sword, (pOCIEnv env, pOCIError err, const pOCIString vs, ub4* allocsize)) \
    X(ogObjects, OCIStringAssign, "OCIStringAssign", sword, (pOCIEnv env, pOCIError err, const pOCIString rhs, pOCIString* lhs)) \
    X(ogObjects, OCIStringAssignText, "OCIStringAssignText", sword, (pOCIEnv env, pOCIError err, const OraText* rhs, ub4 rhs_len, pOCIString* lhs)) \
    X(ogObjects, OCIStringPtr, "OCIStringPtr", OraText*, (pOCIEnv env, const pOCIString vs)) \
    X(ogObjects, OCIStringResize, "OCIStringResize", sword, (pOCIEnv env, pOCIError err, ub4 new_size, pOCIString* str)) \
    X(ogObjects, OCIStringSize, "OCIStringSize", ub4, (pOCIEnv env, const pOCIString vs)) \
    X(ogObjects, OCITableDelete, "OCITableDelete", sword, (pOCIEnv env, pOCIError err, sb4 index, pOCIColl tbl)) \
    X(ogObjects, OCITableExists, "OCITableExists", sword, (pOCIEnv env, pOCIError err, const pOCIColl tbl, sb4 index, boolean* exists)) \
    X(ogObjects, OCITableFirst, "OCITableFirst", sword, (pOCIEnv env, pOCIError err, const pOCIColl tbl, sb4* index)) \
    X(ogObjects, OCITableLast, "OCITableLast", sword, (pOCIEnv env, pOCIError err, const pOCIColl tbl, sb4* index)) \
    X(ogObjects, OCITableNext, "OCITableNext", sword, (pOCIEnv env, pOCIError err, sb4 index, const pOCIColl tbl, sb4* next_index, boolean* exists)) \
    X(ogObjects, OCITablePrev, "OCITablePrev", sword, (pOCIEnv env, pOCIError err, sb4 index, const pOCIColl tbl, sb4* prev_index, boolean* exists)) \
    X(ogObjects, OCITableSize, "OCITableSize", sword, (pOCIEnv env, pOCIError err, const pOCIColl tbl, sb4* size)) \
    /* Oracle 8i */ \
    X(og8i, OCIEnvCreate, "OCIEnvCreate", sword, (pOCIEnv* envhpp, ub4 mode, void* ctxp, void* malocfp, void* ralocfp, void* mfreefp, size_t xtramemsz, void** usrmempp)) \
    X(og8i, OCIDirPathAbort, "OCIDirPathAbort", sword, (pOCIDirPathCtx dpctx, pOCIError errhp)) \
    X(og8i, OCIDirPathColArrayEntryGet, "OCIDirPathColArrayEntryGet", sword, (pOCIDirPathColArray dpca, pOCIError errhp, ub4 rownum, ub2 colIdx, ub1** cvalpp, ub4* clenp, ub1* cflgp)) \
    X(og8i, OCIDirPathColArrayEntrySet, "OCIDirPathColArrayEntrySet", sword, (pOCIDirPathColArray dpca, pOCIError errhp, ub4 rownum, ub2 colIdx, ub1* cvalp, ub4 clen, ub1 cflg)) \
    X(og8i, OCIDirPathColArrayRowGet, "OCIDirPathColArrayRowGet", sword, (pOCIDirPathColArray dpca, pOCIError errhp, ub4 rownum, ub1*** cvalppp, ub4** clenpp, ub1** cflgpp)) \
    X(og8i, OCIDirPathColArrayReset, "OCIDirPathColArrayReset", sword, (pOCIDirPathColArray dpca, pOCIError errhp)) \
    X(og8i, OCIDirPathColArrayToStream, "OCIDirPathColArrayToStream", sword, (pOCIDirPathColArray dpca, const pOCIDirPathCtx dpctx, pOCIDirPathStream dpstr, pOCIError errhp, ub4 rowcnt, ub4 rowoff)) \
    X(og8i, OCIDirPathFinish, "OCIDirPathFinish", sword, (pOCIDirPathCtx dpctx, pOCIError errhp)) \
    X(og8i, OCIDirPathLoadStream, "OCIDirPathLoadStream", sword, (pOCIDirPathCtx dpctx, pOCIDirPathStream dpstr, pOCIError errhp)) \
    X(og8i, OCIDirPathPrepare, "OCIDirPathPrepare", sword, (pOCIDirPathCtx dpctx, pOCISvcCtx svchp, pOCIError errhp)) \
    X(og8i, OCIDirPathStreamReset, "OCIDirPathStreamReset", sword, (pOCIDirPathStream dpstr, pOCIError errhp)) \
    /* Oracle 9 */ \
    X(og9, OCIDateTimeConstruct, "OCIDateTimeConstruct", sword, (void* hndl, pOCIError err, pOCIDateTime datetime, sb2 year, ub1 month, ub1 day, ub1 hour, ub1 min, ub1 sec, ub4 fsec, const OraText* timezone, size_t timezone_length)) \
    X(og9, OCIDateTimeCheck, "OCIDateTimeCheck", sword, (void* hndl, pOCIError err, const pOCIDateTime date, ub4* valid)) \
    X(og9, OCIDateTimeFromText, "OCIDateTimeFromText", sword, (void* hndl, pOCIError err, const OraText* date_str, size_t dstr_length, const OraText* fmt, ub1 fmt_length, const OraText* lang_name, size_t lang_length, pOCIDateTime datetime)) \
    X(og9, OCIDateTimeToText, "OCIDateTimeToText", sword, (void* hndl, pOCIError err, const pOCIDateTime date, const OraText* fmt, ub1 fmt_length, ub1 fsprec, const OraText* lang_name, size_t lang_length, ub4* buf_size, OraText* buf)) \
    X(og9, OCIDateTimeGetDate, "OCIDateTimeGetDate", sword, (void* hndl, pOCIError err, const pOCIDateTime date, sb2* year, ub1* month, ub1* day)) \
    X(og9, OCIDateTimeGetTime, "OCIDateTimeGetTime", sword, (void* hndl, pOCIError err, pOCIDateTime datetime, ub1* hour, ub1* min, ub1* sec, ub4* fsec)) \
    X(og9, OCIDateTimeGetTimeZoneOffset, "OCIDateTimeGetTimeZoneOffset", sword, (void* hndl, pOCIError err, const pOCIDateTime datetime, sb1* hour, sb1* min)) \
    X(og9, OCIDateTimeGetTimeZoneName, "OCIDateTimeGetTimeZoneName", sword, (void* hndl, pOCIError err, const pOCIDateTime datetime, ub1* buf, ub4* buflen)) \
    X(og9, OCIDateTimeAssign, "OCIDateTimeAssign", sword, (void* hndl, pOCIError err, const pOCIDateTime from, pOCIDateTime to)) \
    X(og9, OCIDateTimeCompare, "OCIDateTimeCompare", sword, (void* hndl, pOCIError err, const pOCIDateTime date1, const pOCIDateTime date2, sword* result)) \
    X(og9, OCIIntervalFromText, "OCIIntervalFromText", sword, (void* hndl, pOCIError err, const OraText* inpstring, size_t str_len, pOCIInterval result)) \
    X(og9, OCIIntervalToText, "OCIIntervalToText", sword, (void* hndl, pOCIError err, const pOCIInterval interval, ub1 lfprec, ub1 fsprec, OraText* buffer, size_t buflen, size_t* resultlen)) \
    X(og9, OCIIntervalCheck, "OCIIntervalCheck", sword, (void* hndl, pOCIError err, const pOCIInterval interval, ub4* valid)) \
    X(og9, OCIIntervalAssign, "OCIIntervalAssign", sword, (void* hndl, pOCIError err, const pOCIInterval inpinter, pOCIInterval outinter)) \
    X(og9, OCIIntervalCompare, "OCIIntervalCompare", sword, (void* hndl, pOCIError err, pOCIInterval inter1, pOCIInterval inter2, sword* result)) \
    X(og9, OCIIntervalSetYearMonth, "OCIIntervalSetYearMonth", sword, (void* hndl, pOCIError err, sb4 yr, sb4 mnth, pOCIInterval result)) \
    X(og9, OCIIntervalGetYearMonth, "OCIIntervalGetYearMonth", sword, (void* hndl, pOCIError err, sb4* yr, sb4* mnth, const pOCIInterval result)) \
    X(og9, OCIIntervalSetDaySecond, "OCIIntervalSetDaySecond", sword, (void* hndl, pOCIError err, sb4 dy, sb4 hr, sb4 mm, sb4 ss, sb4 fsec, pOCIInterval result)) \
    X(og9, OCIIntervalGetDaySecond, "OCIIntervalGetDaySecond", sword, (void* hndl, pOCIError err, sb4* dy, sb4* hr, sb4* mm, sb4* ss, sb4* fsec, const pOCIInterval result)) \
    X(og9, OCIIntervalFromNumber, "OCIIntervalFromNumber", sword, (void* hndl, pOCIError err, pOCIInterval inter, OCINumber* number)) \
    X(og9, OCIPing, "OCIPing", sword, (pOCISvcCtx svchp, pOCIError errhp, ub4 mode)) \
    X(og9, OCIXMLTypeNew, "OCIXMLTypeNew", sword, (pOCISvcCtx svchp, pOCIError errhp, ub2 dur, OraText* elname, ub4 elname_Len, OraText* schemaURL, ub4 schemaURL_Len, pOCIXMLType* retInstance)) \
    X(og9, OCIXMLTypeCreateFromSrc, "OCIXMLTypeCreateFromSrc", sword, (pOCISvcCtx svchp, pOCIError errhp, ub2 dur, ub1 src_type, void* src_ptr, sb4 ind, pOCIXMLType* retInstance)) \
    X(og9, OCIXMLTypeExtract, "OCIXMLTypeExtract", sword, (pOCIError errhp, pOCIXMLType doc, ub2 dur, OraText* xpathexpr, ub4 xpathexpr_Len, OraText* nsmap, ub4 nsmap_Len, pOCIXMLType* retDoc)) \
    X(og9, OCIXMLTypeTransform, "OCIXMLTypeTransform", sword, (pOCIError errhp, ub2 dur, pOCIXMLType doc, pOCIXMLType xsldoc, pOCIXMLType* retDoc)) \
    X(og9, OCIXMLTypeExists, "OCIXMLTypeExists", sword, (pOCIError errhp, pOCIXMLType doc, OraText* xpathexpr, ub4 xpathexpr_Len, OraText* nsmap, ub4 nsmap_Len, boolean* retval)) \
    X(og9, OCIXMLTypeIsSchemaBased, "OCIXMLTypeIsSchemaBased", sword, (pOCIError errhp, pOCIXMLType doc, boolean* retval)) \
    X(og9, OCIXMLTypeGetSchema, "OCIXMLTypeGetSchema", sword, (pOCIError errhp, pOCIXMLType doc, pOCIXMLType* schemadoc, OraText** schemaURL, ub4* schemaURL_Len, OraText** rootelem, ub4* rootelem_Len)) \
    X(og9, OCIXMLTypeValidate, "OCIXMLTypeValidate", sword, (pOCIError errhp, pOCIXMLType doc, OraText* schemaURL, ub4 schemaURL_Len, boolean* retval)) \
    X(og9, OCIXMLTypeGetDOM, "OCIXMLTypeGetDOM", sword, (pOCIError errhp, pOCIXMLType doc, ub2 dur, pOCIDOMDocument* retDom)) \
    X(og9, OCIXMLTypeGetFromDOM, "OCIXMLTypeGetFromDOM", sword, (pOCIError errhp, pOCIDOMDocument domdoc, pOCIXMLType* retXMLType)) \
    X(og9, OCIDOMFree, "OCIDOMFree", sword, (pOCIError errhp, pOCIDOMDocument domelem)) \
    X(og9, OCIRowidToChar, "OCIRowidToChar", sword, (pOCIRowid rowidDesc, OraText* outbfp, ub2* outbflp, pOCIError errhp)) \
    X(og9Second, OCIPStreamFromXMLType, "OCIPStreamFromXMLType", sword, (pOCIError errhp, void* phOCIDescriptor, pOCIXMLType doc, ub4 flags)) \
    X(og9Second, OCIPStreamRead, "OCIPStreamRead", sword, (pOCIError errhp, void* phOCIDescriptor, void* bufp, Int64* len, ub4 flags)) \
    X(og9Second, OCIPStreamClose, "OCIPStreamClose", sword, (pOCIError errhp, void* phOCIDescriptor)) \
    X(og9, OCIStmtPrepare2, "OCIStmtPrepare2", sword, (pOCISvcCtx svchp, pOCIStmt* stmtp, pOCIError errhp, const OraText* stmt, ub4 stmt_len, const OraText* key, ub4 key_len, ub4 language, ub4 mode)) \
    X(og9, OCIStmtRelease, "OCIStmtRelease", sword, (pOCIStmt stmtp, pOCIError errhp, const OraText* key, ub4 key_len, ub4 mode)) \
    /* Oracle 10 */ \
    X(og10, OCILobRead2, "OCILobRead2", sword, (pOCISvcCtx svchp, pOCIError errhp, pOCILobLocator locp, ub8* byte_amtp, ub8* char_amtp, ub8 offset, void* bufp, ub8 bufl, ub1 piece, void* ctxp, void* cbfp, ub2 csid, ub1 csfrm))
// clang-format on
