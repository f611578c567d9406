#pragma once
// The structured-storage stream interface, IStream, and TStreamAdapter, which serves it over a
// host stream so that code written against the interface (image codecs) reads and writes our
// streams.

#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Streams.h"

#include <memory>

inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_CANTSAVE = static_cast<HRESULT>(0x80030103u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

// Seek origins.
inline constexpr Cardinal STREAM_SEEK_SET = 0;
inline constexpr Cardinal STREAM_SEEK_CUR = 1;
inline constexpr Cardinal STREAM_SEEK_END = 2;
// Stat flags and element types.
inline constexpr Cardinal STATFLAG_DEFAULT = 0;
inline constexpr Cardinal STATFLAG_NONAME = 1;
inline constexpr Cardinal STGTY_STREAM = 2;

struct TFileTime {
    Cardinal dwLowDateTime = 0;
    Cardinal dwHighDateTime = 0;
};

// The statistics record; its size follows the pointer width (the name is a pointer).
struct STATSTG {
    Char* pwcsName = nullptr;
    Cardinal dwType = 0;
    UInt64 cbSize = 0;
    TFileTime mtime;
    TFileTime ctime;
    TFileTime atime;
    Cardinal grfMode = 0;
    Cardinal grfLocksSupported = 0;
    TGUID clsid;
    Cardinal grfStateBits = 0;
    Cardinal reserved = 0;
};

class ISequentialStream : public virtual IInterface {
    QV_INTERFACE(ISequentialStream, "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}")
public:
    virtual HRESULT Read(void* pv, Cardinal cb, Cardinal* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, Cardinal cb, Cardinal* pcbWritten) = 0;
};

class IStream : public ISequentialStream {
    QV_INTERFACE(IStream, "{0000000C-0000-0000-C000-000000000046}")
public:
    virtual HRESULT Seek(Int64 dlibMove, Cardinal dwOrigin, UInt64* plibNewPosition) = 0;
    virtual HRESULT SetSize(UInt64 libNewSize) = 0;
    virtual HRESULT CopyTo(IStream* stm, UInt64 cb, UInt64* cbRead, UInt64* cbWritten) = 0;
    virtual HRESULT Commit(Cardinal grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(UInt64 libOffset, UInt64 cb, Cardinal dwLockType) = 0;
    virtual HRESULT UnlockRegion(UInt64 libOffset, UInt64 cb, Cardinal dwLockType) = 0;
    virtual HRESULT Stat(STATSTG* statstg, Cardinal grfStatFlag) = 0;
    virtual HRESULT Clone(IStream** stm) = 0;
};

enum TStreamOwnership { soReference, soOwned };

// Counted: the last release frees the adapter (and the stream when it owns it). Errors of the
// host stream come back as failure codes, never as exceptions.
class TStreamAdapter : public TInterfacedObject, public IStream {
    QV_CLASS(TStreamAdapter, TInterfacedObject)

    explicit TStreamAdapter(TStream* Stream, TStreamOwnership Ownership = soReference);
    ~TStreamAdapter() override;

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT Read(void* pv, Cardinal cb, Cardinal* pcbRead) override;
    HRESULT Write(const void* pv, Cardinal cb, Cardinal* pcbWritten) override;
    HRESULT Seek(Int64 dlibMove, Cardinal dwOrigin, UInt64* plibNewPosition) override;
    HRESULT SetSize(UInt64 libNewSize) override;
    HRESULT CopyTo(IStream* stm, UInt64 cb, UInt64* cbRead, UInt64* cbWritten) override;
    HRESULT Commit(Cardinal grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(UInt64 libOffset, UInt64 cb, Cardinal dwLockType) override;
    HRESULT UnlockRegion(UInt64 libOffset, UInt64 cb, Cardinal dwLockType) override;
    // Type STGTY_STREAM and the stream's size; STG_E_INVALIDPOINTER without a record.
    HRESULT Stat(STATSTG* statstg, Cardinal grfStatFlag) override;
    HRESULT Clone(IStream** stm) override;

    TStream* Stream() const { return stream_; }
    TStreamOwnership StreamOwnership() const { return ownership_; }

private:
    TStream* stream_;
    TStreamOwnership ownership_;
};
