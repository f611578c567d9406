/*
 * Holds large object values behind OCI locators, with the contents cached as a chain of pieces in
 * FData. ReadPieces fills the chain from the server and WriteLob sends it back, while Read can
 * also fetch straight from the server when nothing is cached. FNeedReadLob marks contents still to
 * be fetched, FCached makes Read use the chain, and FNativeHandle tells an owned locator from a
 * borrowed one. Server calls need both a locator and a service context, which CheckSession tests.
 * The file variant adds directory and file names with rollback, and opens the file around each
 * load.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Not a failure here: ReadPieces takes it as the sign to fetch another piece, and Read accepts it
// when the buffer is full but the value goes on.
constexpr sword OraLobNeedData = 99;
constexpr ub2 OraLobUtf16CharsetId = 1000;
constexpr ub2 OraLobSessionDuration = 10;
constexpr ub4 OraLobAttrEmpty = 45;
constexpr ub4 OraLobAttrEnv = 5;
constexpr ub1 OraLobFirstPiece = 1;
constexpr ub1 OraLobNextPiece = 2;
constexpr ub1 OraLobOnePiece = 0;
constexpr Integer OraLobFileNameChars = 255;
constexpr Integer OraErrFileMissing = 22285;

void CheckOraLobStatus(sword status, bool unicodeEnv, pOCIError error) {
    if (status != OCI_SUCCESS) CheckOCIStatusEx(status, unicodeEnv, error);
}

}  // namespace

// --- Construction and handles -------------------------------------------------------------------

TOraLob::TOraLob(pOCISvcCtx ASvcCtx) : TCompressedBlob(false) {
    phLobLocator = new pOCILobLocator(nullptr);
    SetOCISvcCtx(ASvcCtx);
}

TOraLob::~TOraLob() {
    try {
        FreeLob();
    } catch (const Exception&) {
        // A session already gone took its locators with it.
    }
    delete phLobLocator;
}

void TOraLob::SetOCISvcCtx(pOCISvcCtx Value) {
    // Dropping the connection makes LobError fall back to the global error handle until
    // SetConnection stores a new one.
    FConnection = nullptr;
    FSvcCtx = Value;
    FUnicodeEnv = false;
    if (!Value) return;
    CheckOraLobStatus(OCIAttrGet1(Value, OCI_HTYPE_SVCCTX, &hOCIEnv, nullptr, OraLobAttrEnv, GlobalOCIError), false,
                      GlobalOCIError);
    FUnicodeEnv = IsUnicodeEnv(hOCIEnv, GlobalOCIError);
}

pOCIError TOraLob::LobError() const {
    return FConnection && FConnection->OCIError() ? FConnection->OCIError() : GlobalOCIError;
}

void TOraLob::SetConnection(TOCIConnection* Value) {
    // Must come before the assignment below, since SetOCISvcCtx resets FConnection to null.
    SetOCISvcCtx(Value ? Value->GetSvcCtx() : nullptr);
    FConnection = Value;
}

pOCILobLocator TOraLob::OCILobLocator() {
    AllocLob();
    return *phLobLocator;
}

void TOraLob::SetOCILobLocator(pOCILobLocator Value) {
    FreeLob();
    *phLobLocator = Value;
    // A borrowed locator: ReleaseLocator will clear the slot but not free the descriptor.
    FNativeHandle = false;
}

pOCILobLocator* TOraLob::OCILobLocatorPtr() {
    AllocLob();
    return phLobLocator;
}

void TOraLob::AllocLob() {
    if (*phLobLocator) return;
    EnsureOCIInitialized();
    // Without a session the locator comes from the global environment, so it can be allocated
    // before a connection is set.
    pOCIEnv env = hOCIEnv ? hOCIEnv : GlobalOCIEnv;
    CheckOraLobStatus(OCIDescriptorAlloc(env, reinterpret_cast<void**>(phLobLocator), DescriptorType(), 0, nullptr),
                      FUnicodeEnv, LobError());
    FNativeHandle = true;
}

void TOraLob::ReleaseLocator() {
    if (*phLobLocator && FNativeHandle) OCIDescriptorFree(*phLobLocator, DescriptorType());
    *phLobLocator = nullptr;
    // Zero means "not asked yet", so ReadCharsetForm queries the next locator afresh instead of
    // reusing the form of this one.
    FCharsetForm = 0;
    FNativeHandle = false;
    FIsTemporary = false;
    FMadeThroughSQL = false;
}

void TOraLob::FreeBlob() {
    // An owned temporary also takes up space on the server, so it goes through FreeTemporary while
    // a session is there to free it. Otherwise only the client's locator is released.
    if (FIsTemporary && FNativeHandle && *phLobLocator && FSvcCtx) {
        FreeTemporary();
        return;  // FreeTemporary ends with FreeLob
    }
    ReleaseLocator();
}

void TOraLob::CheckAlloc() const {
    if (!*phLobLocator) RaiseOraMessage(u"Lob is not allocated");
}

void TOraLob::CheckSession() const {
    CheckAlloc();
    if (!FSvcCtx) RaiseOraMessage(u"OCISvcCtx is not defined");
}

// Makes the locator stand for an empty LOB. This changes the descriptor alone, so an allocated
// locator is enough and no service context is required.
void TOraLob::Init() {
    TOCIBusyGuard busy(FConnection);
    CheckAlloc();
    ub4 empty = 0;
    CheckOraLobStatus(OCIAttrSet1(*phLobLocator, OCI_DTYPE_LOB, &empty, 0, OraLobAttrEmpty, LobError()),
                      FUnicodeEnv, LobError());
}

bool TOraLob::IsInit() {
    CheckAlloc();
    return IsLocatorInit();
}

// Leaves the null test to its callers, which either call CheckAlloc or CheckSession first or test
// the slot themselves.
bool TOraLob::IsLocatorInit() {
    TOCIBusyGuard busy(FConnection);
    boolean flag = 0;
    CheckOraLobStatus(OCILobLocatorIsInit(hOCIEnv, LobError(), *phLobLocator, &flag), FUnicodeEnv, LobError());
    return flag != 0;
}

// Counts characters for a character LOB and bytes for a binary one. An uninitialised locator
// counts as length 0 without asking the server, and a length of 0 also clears FNeedReadLob, as
// there is nothing to fetch.
Cardinal TOraLob::LengthLob() {
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    ub4 length = 0;
    if (IsLocatorInit())
        CheckOraLobStatus(OCILobGetLength(FSvcCtx, LobError(), *phLobLocator, &length), FUnicodeEnv, LobError());
    if (length == 0) FNeedReadLob = false;
    return length;
}

bool TOraLob::IsTemporary() {
    CheckAlloc();
    // A temporary made by the PL/SQL block is known to be one, so OCI is not asked.
    if (FMadeThroughSQL) return true;
    TOCIBusyGuard busy(FConnection);
    boolean flag = 0;
    CheckOraLobStatus(OCILobIsTemporary(hOCIEnv, LobError(), *phLobLocator, &flag), FUnicodeEnv, LobError());
    return flag != 0;
}

void TOraLob::EnableBuffering() {
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    CheckOraLobStatus(OCILobEnableBuffering(FSvcCtx, LobError(), *phLobLocator), FUnicodeEnv, LobError());
}

void TOraLob::DisableBuffering() {
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    CheckOraLobStatus(OCILobDisableBuffering(FSvcCtx, LobError(), *phLobLocator), FUnicodeEnv, LobError());
}

void TOraLob::ReadCharsetForm() {
    // Asked once per locator; the form then goes with each read and write. Form 2 is the national
    // character set and turns the type into ltNClob.
    if (FCharsetForm != 0) return;
    TOCIBusyGuard busy(FConnection);
    ub1 form = 0;
    CheckOraLobStatus(OCILobCharSetForm(hOCIEnv, LobError(), *phLobLocator, &form), FUnicodeEnv, LobError());
    FCharsetForm = form;
    if (form == 2) FLobType = ltNClob;
}

// --- Contents -----------------------------------------------------------------------------------

void TOraLob::ReadLob() { ReadPieces(nullptr); }

void TOraLob::ReadLobPieces(PPieceHeader& Piece) { ReadPieces(&Piece); }

// Loads the whole value into FData, fetching until the server reports the end. CallerPiece may
// offer a ready buffer for the first round. If that buffer ends up at least half full it joins the
// chain and the caller's pointer becomes null; otherwise its bytes are copied and the caller keeps
// it.
void TOraLob::ReadPieces(PPieceHeader* CallerPiece) {
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    FData->Clear();
    // An uninitialised locator reads as an empty value that is already cached, not as an error.
    if (!IsLocatorInit()) {
        FNeedReadLob = false;
        FCached = true;
        return;
    }
    ReadCharsetForm();
    const ub2 csid = FIsUnicode ? OraLobUtf16CharsetId : 0;
    ub1 pieceCode = OraLobFirstPiece;
    PPieceHeader piece = CallerPiece ? *CallerPiece : nullptr;
    if (!piece) AllocPiece(piece, PieceSize());
    for (;;) {
        // Can be true only in the first round, since later rounds use a piece allocated here. It
        // decides who frees the piece on an early exit.
        const bool callers = CallerPiece && piece == *CallerPiece;
        sword status;
        Cardinal used = 0;
        // Both branches pass zero amounts, which asks OCI for a polled read up to the end. The
        // offset therefore stays 1 in each round while OCI carries the position on. The older call
        // reports characters for text, hence the multiplication by CharSize(); the newer one
        // reports bytes.
        if (OCIVersion < 10000) {
            ub4 amount = 0;
            status = OCILobRead(FSvcCtx, LobError(), *phLobLocator, &amount, 1, PieceDataPtr(piece), piece->Size,
                                nullptr, nullptr, csid, ub1(FCharsetForm));
            used = Cardinal(CharSize()) * amount;
        } else {
            ub8 bytes = 0, chars = 0;
            status = OCILobRead2(FSvcCtx, LobError(), *phLobLocator, &bytes, &chars, 1, PieceDataPtr(piece),
                                 piece->Size, pieceCode, nullptr, nullptr, csid, ub1(FCharsetForm));
            pieceCode = OraLobNextPiece;
            used = Cardinal(bytes);
        }
        if (status != OCI_SUCCESS && status != OraLobNeedData) {
            // The piece is not in FData yet, so it would leak if the error left without freeing
            // it. A caller's piece stays with the caller.
            try {
                CheckOCIStatusEx(status, FUnicodeEnv, LobError());
            } catch (...) {
                if (!callers) FreePiece(piece);
                throw;
            }
        }
        if (used == 0) {
            if (!callers) FreePiece(piece);
            FNeedReadLob = false;
            return;
        }
        piece->Used = used;
        // Keeps sparsely filled buffers out of the chain. With a Size of 1000, 400 bytes from a
        // caller's piece are copied into a new piece of 400, while 600 bytes make the piece itself
        // join the chain.
        if (used < piece->Size / 2) {
            if (callers) {
                PPieceHeader copy = nullptr;
                AllocPiece(copy, used);
                std::memcpy(PieceDataPtr(copy), PieceDataPtr(piece), used);
                copy->Used = used;
                piece = copy;
            } else {
                CompressPiece(piece);
            }
        } else if (callers) {
            *CallerPiece = nullptr;
        }
        AppendPiece(piece);
        if (status != OraLobNeedData) break;
        // The last piece now belongs to the chain, so the next round needs a fresh one.
        piece = nullptr;
        AllocPiece(piece, PieceSize());
    }
    FNeedReadLob = false;
    FCached = true;
}

// Replaces the server's value with the cached pieces. The checks come before the trim, so a
// refused call leaves the stored value untouched; a failure after the trim can leave it empty or
// partly written.
void TOraLob::WriteLob() {
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    if (!IsLocatorInit()) RaiseOraMessage(u"Lob locator should be inited");
    ReadCharsetForm();
    const bool text = FLobType != ltBlob;
    if (text && !FIsUnicode && FUnicodeEnv)
        RaiseOraMessage(u"IsUnicode must be set to True for CLOB in Unicode OCI environment");
    // Cut to zero first, or a new value shorter than the old one would keep the old tail.
    CheckOraLobStatus(OCILobTrim(FSvcCtx, LobError(), *phLobLocator, 0), FUnicodeEnv, LobError());
    // Every byte the caller gave is written, a zero byte ending a piece included.
    ub4 offset = 1;
    for (PPieceHeader piece = FData->FirstPiece(); piece; piece = piece->Next) {
        const ub4 length = piece->Used;
        if (length == 0) continue;
        // The amount is in characters for UTF-16 text, while the buffer length stays in bytes:
        // 8000 bytes at a CharSize() of 2 are 4000 characters.
        ub4 amount = FIsUnicode ? length / ub4(CharSize()) : length;
        const ub2 csid = FIsUnicode ? OraLobUtf16CharsetId : 0;
        CheckOraLobStatus(OCILobWrite(FSvcCtx, LobError(), *phLobLocator, &amount, offset, PieceDataPtr(piece),
                                      length, OraLobOnePiece, nullptr, nullptr, csid, ub1(FCharsetForm)),
                          FUnicodeEnv, LobError());
        // OCI hands back the amount written in the same unit the offset uses, so after 4000
        // characters the offset moves from 1 to 4001.
        offset += amount;
    }
}

// Serves a cached value from the pieces and otherwise reads straight from the server without
// filling the cache. A Count of 0 asks for the whole length, so Dest must then have room for
// Size() bytes. Position starts at 0 and OCI offsets at 1, hence the + 1. The result is in bytes.
Cardinal TOraLob::Read(Cardinal Position, Cardinal Count, void* Dest) {
    if (FCached) return TCompressedBlob::Read(Position, Count, Dest);
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    if (!IsLocatorInit()) return 0;
    ub4 amount = Count ? Count : LengthLob();
    ReadCharsetForm();
    const ub4 bufferLength = Count ? Count : Size();
    const ub2 csid = FIsUnicode ? OraLobUtf16CharsetId : 0;
    sword status;
    Cardinal result;
    if (OCIVersion < 10000) {
        status = OCILobRead(FSvcCtx, LobError(), *phLobLocator, &amount, Position + 1, Dest, bufferLength, nullptr,
                            nullptr, csid, ub1(FCharsetForm));
        result = Cardinal(CharSize()) * amount;
    } else {
        ub8 bytes = amount, chars = amount;
        status = OCILobRead2(FSvcCtx, LobError(), *phLobLocator, &bytes, &chars, ub8(Position) + 1, Dest,
                             bufferLength, OraLobFirstPiece, nullptr, nullptr, csid, ub1(FCharsetForm));
        result = Cardinal(bytes);
    }
    if (status != OCI_SUCCESS && status != OraLobNeedData) CheckOCIStatusEx(status, FUnicodeEnv, LobError());
    return result;
}

void TOraLob::Write(Cardinal Position, Cardinal Count, const void* Source) {
    // From now on the pieces hold data the server may not have, so Read must use them.
    FCached = true;
    TCompressedBlob::Write(Position, Count, Source);
}

void TOraLob::Clear() {
    // Without this, CheckValue would later fetch the server's contents back into the cleared
    // value.
    FNeedReadLob = false;
    TCompressedBlob::Clear();
}

void TOraLob::Truncate(Cardinal NewSize) {
    // Shortening to a non-zero size needs the contents loaded first. Cutting to 0 keeps nothing,
    // so the fetch is skipped and cancelled.
    if (NewSize != 0) CheckValue();
    else FNeedReadLob = false;
    TCompressedBlob::Truncate(NewSize);
}

void TOraLob::SetCached(bool Value) {
    if (Value == FCached) return;
    FCached = Value;
    // Turning the cache off drops the pieces and marks the value for fetching again. Changes not
    // yet sent with WriteLob are lost with them.
    if (!Value && FData->FirstPiece()) {
        FData->Clear();
        FNeedReadLob = true;
    }
}

void TOraLob::CheckValue() {
    if (FNeedReadLob) ReadLob();
}

Cardinal TOraLob::Size() {
    // When a character may take several bytes in non-Unicode text, the server's character count
    // does not give a byte size, so the text is loaded and measured.
    if (FNeedReadLob && FCharLength > 1 && !FIsUnicode) ReadLob();
    // Found without loading the contents: 100 characters at a CharSize() of 2 give 200 bytes.
    if (FNeedReadLob) return Cardinal(CharSize()) * LengthLob();
    return TCompressedBlob::Size();
}

namespace {

// Locales whose 8-bit text takes more than one byte per character.
bool OraLobFarEastLocale() { return CodePageMaxCharSize(GetACP()) > 1; }

}  // namespace

// Size in bytes of the Unicode text once converted to the 8-bit code page. With one byte per
// character the server's length is the answer; in a multi-byte locale the text itself must be
// loaded.
Cardinal TOraLob::GetSizeAnsi() {
    Assert(FIsUnicode, u"Blob is not Unicode");
    if (FNeedReadLob) {
        if (!OraLobFarEastLocale()) return LengthLob();
        ReadLob();
    }
    return TCompressedBlob::GetSizeAnsi();
}

// --- Temporary LOBs -----------------------------------------------------------------------------

void TOraLob::CreateTemporary(TLobType Value) {
    CheckOCI81();
    FreeLob();
    // A national temporary is made through SQL, which needs a connection object. With only a
    // service context, the direct OCI call below is used for this type too.
    if (Value == ltNClob && FConnection) {
        CreateNationalTemporary();
    } else {
        AllocLob();
        // Comes after AllocLob because CheckSession also demands a locator.
        CheckSession();
        TOCIBusyGuard busy(FConnection);
        CheckOraLobStatus(OCILobCreateTemporary(FSvcCtx, LobError(), *phLobLocator, 0, 0, ub1(Value + 1), 0,
                                                OraLobSessionDuration),
                          FUnicodeEnv, LobError());
    }
    FLobType = Value;
    FIsTemporary = true;
    // Stored here so that ReadCharsetForm need not ask: 2 for national text, 1 for the rest.
    FCharsetForm = Value == ltNClob ? 2 : 1;
}

// Runs a PL/SQL block that creates the temporary in a helper object's locator, then takes that
// locator over. The caller has already emptied this object's slot with FreeLob, so nothing is
// overwritten.
void TOraLob::CreateNationalTemporary() {
    std::unique_ptr<TOCICommand, TFreeDeleter> command(FConnection->CreateCommand());
    command->SetProp(prAutoCommit, false);
    command->SetSQL(u"begin dbms_lob.createtemporary(:TempClob, False); end;");
    TOraParamDesc* param = command->GetParam(0);
    param->SetDataType(dcOraClob);
    param->SetParamType(pdInput);
    param->SetNational(true);
    auto* temporary = new TOraLob(nullptr);
    param->SetObject(temporary);
    // Drops the reference from construction. The object is still used below, so the parameter must
    // be holding its own reference until the command goes.
    temporary->Release();
    command->Execute(1);
    *phLobLocator = *temporary->phLobLocator;
    // Ownership moves with the pointer: the helper must no longer free the locator this object now
    // owns.
    temporary->FNativeHandle = false;
    FNativeHandle = true;
    FMadeThroughSQL = true;
}

void TOraLob::FreeTemporary() {
    // The locator goes also when the server refuses to free the temporary.
    auto release = Finally([this] {
        // Cleared before FreeLob so that FreeBlob goes to ReleaseLocator instead of entering
        // FreeTemporary again.
        FIsTemporary = false;
        FreeLob();
    });
    TOCIBusyGuard busy(FConnection);
    // The flag alone is not enough: OCI must also confirm that the locator is initialised and
    // still temporary before the server is asked to free it.
    if (FIsTemporary && *phLobLocator && FSvcCtx && IsTemporary() && IsLocatorInit())
        CheckOraLobStatus(OCILobFreeTemporary(FSvcCtx, LobError(), *phLobLocator), FUnicodeEnv, LobError());
}

// --- Files --------------------------------------------------------------------------------------

void TOraFile::AllocLob() { TOraLob::AllocLob(); }

// Skips the temporary LOB branch of the base class, so only the locator is released.
void TOraFile::FreeBlob() { ReleaseLocator(); }

void TOraFile::Open() {
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    // An uninitialised locator names no file, so opening does nothing and raises nothing; Close
    // treats it the same way.
    if (IsLocatorInit())
        CheckOraLobStatus(OCILobFileOpen(FSvcCtx, LobError(), *phLobLocator, 1), FUnicodeEnv, LobError());
}

void TOraFile::Close() {
    TOCIBusyGuard busy(FConnection);
    CheckSession();
    if (IsLocatorInit())
        CheckOraLobStatus(OCILobFileClose(FSvcCtx, LobError(), *phLobLocator), FUnicodeEnv, LobError());
}

bool TOraFile::IsOpen() {
    TOCIBusyGuard busy(FConnection);
    // Tested before CheckSession, so an object without a locator answers false instead of raising.
    if (!*phLobLocator || !IsLocatorInit()) return false;
    CheckSession();
    boolean flag = 0;
    CheckOraLobStatus(OCILobFileIsOpen(FSvcCtx, LobError(), *phLobLocator, &flag), FUnicodeEnv, LobError());
    return flag != 0;
}

bool TOraFile::Exists() {
    TOCIBusyGuard busy(FConnection);
    if (!*phLobLocator || !IsLocatorInit()) return false;
    CheckSession();
    // An empty name cannot match a file, so the server is not asked.
    if (FileName().empty()) return false;
    boolean flag = 0;
    const sword status = OCILobFileExists(FSvcCtx, LobError(), *phLobLocator, &flag);
    if (status == OCI_SUCCESS) return flag != 0;
    // The server's error for a missing file is an answer, not a failure; other errors are raised.
    if (GetOCIErrorCode(status, FUnicodeEnv, LobError()) == OraErrFileMissing) return false;
    CheckOCIStatusEx(status, FUnicodeEnv, LobError());
    return false;
}

// Fetches either the directory or the file name, handing OCI a buffer for just the one wanted.
// Without an initialised locator the result is empty.
String TOraFile::GetName(bool Directory) {
    TOCIBusyGuard busy(FConnection);
    if (!*phLobLocator || !IsLocatorInit()) return String();
    const Integer charSize = OCICharSize(FUnicodeEnv);
    // One character more than OCI is told about: at 2 bytes each, 512 bytes are allocated and 510
    // offered.
    std::vector<Byte> buffer(std::size_t(OraLobFileNameChars + 1) * charSize, 0);
    ub2 length = ub2(OraLobFileNameChars * charSize);
    const sword status =
        Directory ? OCILobFileGetName(hOCIEnv, LobError(), *phLobLocator, buffer.data(), &length, nullptr, nullptr)
                  : OCILobFileGetName(hOCIEnv, LobError(), *phLobLocator, nullptr, nullptr, buffer.data(), &length);
    CheckOraLobStatus(status, FUnicodeEnv, LobError());
    // The buffer holds what the client wrote and no more, whatever length it claims.
    if (length > OraLobFileNameChars * charSize) length = ub2(OraLobFileNameChars * charSize);
    const String name = OCITextToStringLen(buffer.data(), length, FUnicodeEnv);
    // A lone NUL is how SetNames stores an empty name, so it is turned back into an empty string.
    return name == String(1, Char(0)) ? String() : name;
}

String TOraFile::FileDir() { return GetName(true); }

String TOraFile::FileName() { return GetName(false); }

// OCI sets both names in one call, so each setter reads the other name back and passes it along.
// The directory is put in upper case; the file name is kept as given.
void TOraFile::SetFileDir(const String& Value) { SetNames(AnsiUpperCase(Value), FileName()); }

void TOraFile::SetFileName(const String& Value) { SetNames(FileDir(), Value); }

void TOraFile::SaveToRollback() {
    FRollbackFileDir = FileDir();
    FRollbackFileName = FileName();
    FCanRollback = true;
}

void TOraFile::SetNames(const String& Dir, const String& Name) {
    TOCIBusyGuard busy(FConnection);
    CheckAlloc();
    // The snapshot is taken before the first change only. Later changes find FCanRollback set and
    // keep it, so Cancel returns to the names from before them all.
    if (FNeedRollback && !FCanRollback) SaveToRollback();
    // The client refuses an empty name: it gets one NUL character instead.
    const String dirText = Dir.empty() ? String(1, Char(0)) : Dir;
    const String nameText = Name.empty() ? String(1, Char(0)) : Name;
    TOCIText dir(dirText, FUnicodeEnv);
    TOCIText name(nameText, FUnicodeEnv);
    // For an empty name the length covers the single NUL character sent in its place: 2 bytes when
    // a character takes 2.
    const ub2 dirLength = ub2(Dir.empty() ? OCICharSize(FUnicodeEnv) : dir.Length());
    const ub2 nameLength = ub2(Name.empty() ? OCICharSize(FUnicodeEnv) : name.Length());
    const sword status =
        OCILobFileSetName(hOCIEnv, LobError(), phLobLocator, dir.Data(), dirLength, name.Data(), nameLength);
    CheckOraLobStatus(status, FUnicodeEnv, LobError());
}

void TOraFile::Commit() {
    FCanRollback = false;
    FNeedRollback = false;
}

// Puts back the names saved by SaveToRollback and discards contents that belong to the abandoned
// ones. Without a snapshot only the flags are cleared.
void TOraFile::Cancel() {
    if (FCanRollback) {
        const String dir = FRollbackFileDir;
        const String name = FRollbackFileName;
        // Both flags go down before the setters run, or SetNames would take a new snapshot of the
        // names being abandoned.
        FCanRollback = false;
        FNeedRollback = false;
        SetFileName(name);
        SetFileDir(dir);
        // A cached value is loaded again at once; otherwise the pieces are dropped and the fetch
        // waits until the contents are needed.
        if (FCached) {
            Refresh();
        } else {
            FData->Clear();
            FNeedReadLob = true;
        }
    }
    FCanRollback = false;
    FNeedRollback = false;
}

// Opens the file just for the load and closes it whether ReadLob succeeds or raises. A missing
// file is no error: the pieces and FNeedReadLob stay as they are, so a pending fetch is tried
// again on the next access.
void TOraFile::ReadWhenExists() {
    if (!Exists()) return;
    Open();
    try {
        ReadLob();
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

void TOraFile::Refresh() {
    CheckSession();
    // Cleared before the existence test, so a file that has vanished leaves an empty value and not
    // the old contents.
    FData->Clear();
    ReadWhenExists();
}

// Replaces the base version, whose direct ReadLob would not open the file first.
void TOraFile::CheckValue() {
    if (FNeedReadLob) ReadWhenExists();
}
