/*
 * Serves a host stream through the IStream interface, turning each supported call into the
 * matching TStream call and its outcome into a result code. Calls into the host stream sit inside
 * catch-all blocks, so an exception becomes a code instead of crossing the interface. Position and
 * size live in the host stream alone, so moving it directly also moves what users of the adapter
 * see. Commit succeeds without doing anything, while Revert, region locking and Clone are refused.
 */
#include "platform/rtl/StreamAdapter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

TStreamAdapter::TStreamAdapter(TStream* Stream, TStreamOwnership Ownership) : stream_(Stream), ownership_(Ownership) {}

TStreamAdapter::~TStreamAdapter() {
    if (ownership_ == soOwned) delete stream_;
}

HRESULT TStreamAdapter::Read(void* pv, Cardinal cb, Cardinal* pcbRead) {
    if (!pv) return STG_E_INVALIDPOINTER;
    try {
        // The host stream counts in a signed Integer, so larger requests are cut to 0x7FFFFFFF. A
        // short read still answers S_OK; only *pcbRead tells the caller.
        Integer count = static_cast<Integer>(std::min<Cardinal>(cb, 0x7FFFFFFF));
        Integer read = stream_->Read(pv, count);
        if (pcbRead) *pcbRead = static_cast<Cardinal>(std::max(read, 0));
        return S_OK;
    } catch (...) {
        return S_FALSE;
    }
}

HRESULT TStreamAdapter::Write(const void* pv, Cardinal cb, Cardinal* pcbWritten) {
    if (!pv) return STG_E_INVALIDPOINTER;
    try {
        Integer count = static_cast<Integer>(std::min<Cardinal>(cb, 0x7FFFFFFF));
        Integer written = stream_->Write(pv, count);
        if (pcbWritten) *pcbWritten = static_cast<Cardinal>(std::max(written, 0));
        return written == count ? S_OK : STG_E_CANTSAVE;
    } catch (...) {
        return STG_E_CANTSAVE;
    }
}

HRESULT TStreamAdapter::Seek(Int64 dlibMove, Cardinal dwOrigin, UInt64* plibNewPosition) {
    // Origins 0 to 2 are passed on by number, so TSeekOrigin must keep the order of the
    // STREAM_SEEK constants.
    if (dwOrigin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    try {
        Int64 position = stream_->Seek(dlibMove, static_cast<TSeekOrigin>(dwOrigin));
        if (position < 0) return STG_E_INVALIDFUNCTION;
        if (plibNewPosition) *plibNewPosition = static_cast<UInt64>(position);
        return S_OK;
    } catch (...) {
        return STG_E_INVALIDPOINTER;
    }
}

HRESULT TStreamAdapter::SetSize(UInt64 libNewSize) {
    if (libNewSize > static_cast<UInt64>(INT64_MAX)) return E_INVALIDARG;
    try {
        stream_->SetSize(static_cast<Int64>(libNewSize));
        // A stream that cannot change its size may ignore the request silently, as
        // TStream::SetSize does, so the size is read back.
        return stream_->Size() == static_cast<Int64>(libNewSize) ? S_OK : E_FAIL;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TStreamAdapter::CopyTo(IStream* stm, UInt64 cb, UInt64* cbRead, UInt64* cbWritten) {
    if (!stm) return STG_E_INVALIDPOINTER;
    UInt64 totalRead = 0, totalWritten = 0;
    HRESULT result = S_OK;
    try {
        std::vector<Byte> buffer(0x10000);
        while (cb > 0) {
            Integer chunk = static_cast<Integer>(std::min<UInt64>(cb, buffer.size()));
            Integer read = stream_->Read(buffer.data(), chunk);
            // A source that ends before cb bytes is no error: the result stays S_OK and the totals
            // show the shortfall.
            if (read <= 0) break;
            totalRead += static_cast<UInt64>(read);
            Cardinal written = 0;
            result = stm->Write(buffer.data(), static_cast<Cardinal>(read), &written);
            totalWritten += written;
            if (result != S_OK) break;
            if (written != static_cast<Cardinal>(read)) {
                result = STG_E_MEDIUMFULL;
                break;
            }
            cb -= static_cast<UInt64>(read);
        }
    } catch (...) {
        result = E_UNEXPECTED;
    }
    // Filled in after a failure too, so the caller can tell how far the copy got.
    if (cbRead) *cbRead = totalRead;
    if (cbWritten) *cbWritten = totalWritten;
    return result;
}

HRESULT TStreamAdapter::Commit(Cardinal) { return S_OK; }

HRESULT TStreamAdapter::Revert() { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::LockRegion(UInt64, UInt64, Cardinal) { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::UnlockRegion(UInt64, UInt64, Cardinal) { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::Stat(STATSTG* statstg, Cardinal) {
    if (!statstg) return STG_E_INVALIDPOINTER;
    try {
        *statstg = STATSTG{};
        statstg->dwType = STGTY_STREAM;
        statstg->cbSize = static_cast<UInt64>(std::max<Int64>(stream_->Size(), 0));
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TStreamAdapter::Clone(IStream**) { return E_NOTIMPL; }
