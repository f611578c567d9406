#pragma once
// The distributed-transaction coordinator's helper library, loaded by name on first use.
//
// Distributed transactions need one entry point of that library, DtcGetTransactionManagerEx.
// The library is loaded once per process through the module table; the entry point lives in
// a process-wide slot that raises "Function is not linked" whenever no loaded library
// supplies it. When the library supplies it, InstallDtcCoordinator fills the framework's
// coordinator slot (MTSCoordinator, CRAccess.h) so that TMTSTransaction can begin distributed
// work. Where the library is absent, distributed transactions are unavailable and nothing else
// depends on them.

#include "dataaccess/framework/CRAccess.h"
#include "platform/rtl/Interfaces.h"
#include "platform/win/WinTypes.h"

// --- The coordinator's published interfaces, as far as a distributed transaction uses them --

using ISOLEVEL = Integer;
constexpr ISOLEVEL ISOLATIONLEVEL_READUNCOMMITTED = 0x00000100;
constexpr ISOLEVEL ISOLATIONLEVEL_READCOMMITTED = 0x00001000;
constexpr ISOLEVEL ISOLATIONLEVEL_REPEATABLEREAD = 0x00010000;
constexpr ISOLEVEL ISOLATIONLEVEL_SERIALIZABLE = 0x00100000;

struct BOID {
    Byte rgb[16];
};
struct XACTTRANSINFO;
class ITransactionOptions;

class ITransaction : public virtual IInterface {
    QV_INTERFACE(ITransaction, "{0FB15084-AF41-11CE-BD2B-204C4F4F5020}")
public:
    virtual HRESULT Commit(BOOL fRetaining, DWORD grfTC, DWORD grfRM) = 0;
    virtual HRESULT Abort(BOID* pboidReason, BOOL fRetaining, BOOL fAsync) = 0;
    virtual HRESULT GetTransactionInfo(XACTTRANSINFO* pinfo) = 0;
};

class ITransactionDispenser : public virtual IInterface {
    QV_INTERFACE(ITransactionDispenser, "{3A6AD9E1-23B9-11CF-AD60-00AA00A74CCD}")
public:
    virtual HRESULT GetOptionsObject(ITransactionOptions** ppOptions) = 0;
    virtual HRESULT BeginTransaction(IInterface* punkOuter, ISOLEVEL isoLevel, ULONG isoFlags,
                                     ITransactionOptions* pOptions, ITransaction** ppTransaction) = 0;
};

// --- The loader --------------------------------------------------------------------------------

// The entry point's published signature. On success *o_ppvObject receives the requested
// interface with one reference added (an ITransactionDispenser* for its identifier).
using TDtcGetTransactionManagerEx = HRESULT (*)(char* i_pszHost, char* i_pszTmName, const TGUID& i_riid,
                                                DWORD i_grfOptions, void* i_pvConfigParams, void** o_ppvObject);

inline constexpr const Char* DtcHelperLibraryName = u"xolehlp.dll";
inline constexpr const Char* SDtcHelperNotFound = u"Can not find xolehlp.dll";
inline constexpr const Char* SFunctionNotLinked = u"Function is not linked";

// The process-wide slot. Read it after LoadDtcHelperLibrary, which publishes it under the lock.
extern TDtcGetTransactionManagerEx DtcGetTransactionManagerEx;

// Loads the library once (serialised; a loaded library is kept). Raises Exception
// SDtcHelperNotFound when the module cannot be loaded and stays unloaded, so a later call
// tries again. A library without the export counts as loaded and leaves the slot raising
// SFunctionNotLinked.
void LoadDtcHelperLibrary();
// Unloads a loaded library and puts the raising entry back in the slot, so nothing calls into
// a library that is gone; withdraws the coordinator InstallDtcCoordinator installed.
void FreeDtcHelperLibrary();
bool DtcHelperLibraryLoaded();

// The coordinator over the entry point. Each transaction asks the entry point for a fresh
// dispenser and begins one coordinator transaction; a failing result raises Exception
// "Distributed transaction coordinator error $XXXXXXXX".
TMTSCoordinator* DtcCoordinator();

// Fills an empty MTSCoordinator from the helper library: true when a coordinator is
// installed afterwards, false when the library or its entry point is missing.
bool InstallDtcCoordinator();
