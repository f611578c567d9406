#pragma once
// OLE data transfer and drag and drop within the process: data objects carrying global
// memory blocks, drop targets registered per window, and DoDragDrop's modal loop, which
// follows the pointer and the keys and talks to the target under the pointer.
//
// DoDragDrop reads the pointer position and the button and key states (as the input
// functions report them) each time the source's QueryContinueDrag has been asked; between
// rounds it dispatches the queue's other messages and waits for the next input.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/win/ComBase.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Messages.h"
#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

using CLIPFORMAT = Word;

inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;
inline constexpr DWORD DROPEFFECT_SCROLL = 0x80000000u;

inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);
inline constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;

inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD DATADIR_GET = 1;

// The key state's Alt bit (the others are the mouse messages' MK_* bits).
inline constexpr DWORD MK_ALT = 0x20;

inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

struct POINTL {
    LONG x = 0;
    LONG y = 0;
};

struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

// Only global memory travels here; pUnkForRelease null means the receiver frees the block.
struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    HGLOBAL hGlobal = nullptr;
    IUnknown* pUnkForRelease = nullptr;
};
void ReleaseStgMedium(STGMEDIUM* medium);

class IEnumFORMATETC : public virtual IInterface {
    QV_INTERFACE(IEnumFORMATETC, "{00000103-0000-0000-C000-000000000046}")
public:
    virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;
};

class IDataObject : public virtual IInterface {
    QV_INTERFACE(IDataObject, "{0000010E-0000-0000-C000-000000000046}")
public:
    // The medium holds a copy the caller releases.
    virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
    // With fRelease the object owns the medium from then on, else it keeps a copy.
    virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
    virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
    virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IUnknown* pAdvSink, DWORD* pdwConnection) = 0;
    virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
    virtual HRESULT EnumDAdvise(IUnknown** ppenumAdvise) = 0;
};

class IDropSource : public virtual IInterface {
    QV_INTERFACE(IDropSource, "{00000121-0000-0000-C000-000000000046}")
public:
    // S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL ends without dropping.
    virtual HRESULT QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) = 0;
    virtual HRESULT GiveFeedback(DWORD dwEffect) = 0;
};

class IDropTarget : public virtual IInterface {
    QV_INTERFACE(IDropTarget, "{00000122-0000-0000-C000-000000000046}")
public:
    // Points are in screen coordinates; the effect comes in as what the source allows and
    // goes back as what the target would do.
    virtual HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    virtual HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};

// The failure of an OLE call raised as an exception: "OLE error XXXXXXXX" with the code in hex.
class EOleSysError : public Exception {
public:
    explicit EOleSysError(HRESULT errorCode);
    HRESULT ErrorCode() const { return errorCode_; }
    String ClassName() const override { return u"EOleSysError"; }

private:
    HRESULT errorCode_;
};
// Raises EOleSysError for a failing result and answers a successful one.
HRESULT OleCheck(HRESULT result);

// Counted per thread like CoInitialize, which they call.
HRESULT OleInitialize(void* pvReserved);
void OleUninitialize();
HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);

// CO_E_NOTINITIALIZED before OleInitialize; the window holds a reference to the target until
// it is revoked or destroyed.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
HRESULT RevokeDragDrop(HWND hwnd);
HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect);

// A data object of our own holding whatever is set on it (global memory per format).
IDataObject* NewDataObject();

// Drags that cross into other programs' windows, through the display that shows ours. A drag
// from another program over our windows is fed in with the pointer at screen coordinates;
// the drop targets registered here see it as any drag. Effects are DROPEFFECT_* values.
DWORD OutsideDragOver(IDataObject* data, TPoint screen, DWORD keys, DWORD allowed);
void OutsideDragLeave();
DWORD OutsideDrop(IDataObject* data, TPoint screen, DWORD keys, DWORD allowed);

// A drag of ours that leaves our windows: DoDragDrop asks the link about the other
// program's window under the pointer, and lets it bring in the display's input on each
// round of its loop.
class TOutsideDragLink {
public:
    virtual ~TOutsideDragLink() = default;
    virtual void Pump() = 0;
    // The effect the window under the screen point would take; DROPEFFECT_NONE for none.
    virtual DWORD Over(IDataObject* data, TPoint screen, DWORD allowed) = 0;
    virtual void Leave() = 0;
    // Drops on the window last passed over; answers the effect it took.
    virtual DWORD Drop(IDataObject* data, DWORD allowed) = 0;
};
// Null ends it.
void SetOutsideDragLink(TOutsideDragLink* link);

// Dropped files: a DROPFILES header followed by the zero-terminated wide names and one more
// zero. DragQueryFileW with index 0xFFFFFFFF counts them; otherwise it copies name iFile (at
// most cch - 1 characters; a null buffer asks for the length). A block whose offsets or names
// run past its end counts no files.
using HDROP = HGLOBAL;
struct DROPFILES {
    DWORD pFiles = sizeof(DROPFILES);
    TPoint pt;
    BOOL fNC = FALSE;
    BOOL fWide = TRUE;
};
HGLOBAL NewDropFiles(const std::vector<String>& paths);
UINT DragQueryFileW(HDROP hDrop, UINT iFile, Char* lpszFile, UINT cch);
