// OLE initialisation, data objects, dropped-file blocks and drag and drop in process.

#include "platform/shell/Ole.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Input.h"
#include "platform/win/Modules.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Successful OleInitialize calls not yet undone on this thread. RegisterDragDrop refuses while it
// is zero, although the table of targets is shared by all threads.
thread_local Integer oleCount = 0;

// --- global memory copies ---------------------------------------------------------------------

HGLOBAL CopyBlock(HGLOBAL source) {
    std::size_t size = GlobalSize(source);
    const void* from = GlobalLock(source);
    if (!from) return nullptr;
    // At least one byte is asked for, so an empty source still yields a real block and null keeps
    // meaning failure.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(size, 1));
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (to && size) std::memcpy(to, from, size);
    if (to) GlobalUnlock(copy);
    GlobalUnlock(source);
    return copy;
}

// --- data objects -------------------------------------------------------------------------------

class TEnumFormats : public TInterfacedObject, public IEnumFORMATETC {
public:
    // Takes the list by value: formats set on the data object later do not show up in a running
    // enumeration.
    explicit TEnumFormats(std::vector<FORMATETC> formats) : formats_(std::move(formats)) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    // S_FALSE means fewer than asked. With three formats and celt 2, the first call gives two and
    // S_OK, the second gives one and S_FALSE.
    HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
        if (!rgelt) return E_INVALIDARG;
        ULONG n = 0;
        while (n < celt && next_ < formats_.size()) rgelt[n++] = formats_[next_++];
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        next_ = std::min<std::size_t>(formats_.size(), next_ + celt);
        return next_ < formats_.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    // The copy goes on from the same position but moves independently afterwards. The reference
    // added here belongs to the caller.
    HRESULT Clone(IEnumFORMATETC** out) override {
        if (!out) return E_INVALIDARG;
        auto* copy = new TEnumFormats(formats_);
        copy->next_ = next_;
        copy->_AddRef();
        *out = copy;
        return S_OK;
    }

private:
    std::vector<FORMATETC> formats_;
    std::size_t next_ = 0;
};

// Holds one global memory block per clipboard format and owns them all until it is destroyed. Data
// goes in through SetData and comes out of GetData as fresh copies, so callers never get hold of
// the stored blocks.
class TDataObject : public TInterfacedObject, public IDataObject {
public:
    ~TDataObject() override {
        for (auto& [format, block] : blocks_) GlobalFree(block);
    }
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_INVALIDARG;
        // Must come before the lock below: QueryGetData locks the same mutex, which is not
        // recursive.
        HRESULT hr = QueryGetData(format);
        if (hr != S_OK) return hr;
        std::lock_guard guard(lock_);
        medium->tymed = TYMED_HGLOBAL;
        medium->pUnkForRelease = nullptr;
        // The format is still present, as formats are never removed. Copying under the lock keeps
        // SetData from freeing the block in the meantime.
        medium->hGlobal = CopyBlock(blocks_.at(format->cfFormat));
        return medium->hGlobal ? S_OK : E_OUTOFMEMORY_OLE;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override {
        if (!format) return E_INVALIDARG;
        if (format->dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
        // tymed is a set of bits, so a caller may offer several media as long as global memory is
        // among them.
        if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        std::lock_guard guard(lock_);
        return blocks_.count(format->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        if (!format || !medium) return E_INVALIDARG;
        if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) return DV_E_TYMED;
        // With release the block itself is taken over and the caller must not free it; otherwise
        // the caller's block stays untouched and a copy is stored.
        HGLOBAL block = release ? medium->hGlobal : CopyBlock(medium->hGlobal);
        if (!block) return E_OUTOFMEMORY_OLE;
        if (release && medium->pUnkForRelease) {
            // Someone else owns the block: keep a copy and let them free theirs.
            block = CopyBlock(medium->hGlobal);
            ReleaseStgMedium(medium);
            if (!block) return E_OUTOFMEMORY_OLE;
        }
        std::lock_guard guard(lock_);
        // emplace leaves an existing entry alone. In that case the old block is freed and
        // replaced, and the format keeps its place in the order.
        auto [it, added] = blocks_.emplace(format->cfFormat, block);
        if (!added) {
            GlobalFree(it->second);
            it->second = block;
        } else {
            order_.push_back(format->cfFormat);
        }
        return S_OK;
    }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        {
            // Only the list is copied under the lock; the enumerator is created after it is
            // released.
            std::lock_guard guard(lock_);
            for (CLIPFORMAT f : order_) formats.push_back(FORMATETC{f, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        }
        auto* e = new TEnumFormats(std::move(formats));
        e->_AddRef();
        *out = e;
        return S_OK;
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IUnknown*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IUnknown**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    static constexpr HRESULT E_OUTOFMEMORY_OLE = static_cast<HRESULT>(0x8007000Eu);
    std::mutex lock_;
    // Each block is owned by this map. The map sorts by format number, so the order of setting has
    // to be kept apart.
    std::map<CLIPFORMAT, HGLOBAL> blocks_;
    // Each format once, in the order first set, which is how EnumFormatEtc lists them. Its
    // contents must match the keys of the map.
    std::vector<CLIPFORMAT> order_;
};

// --- drop targets -------------------------------------------------------------------------------

std::mutex targetsLock;
// Each entry accounts for one reference on its target, added by RegisterDragDrop and given up by
// RevokeDragDrop or by TargetOf for a window that is gone.
std::map<HWND, IDropTarget*> targets;

// Finds the nearest registered target, starting at the window and climbing through its parents.
// The window that holds the registration goes back in the second parameter, as it may be an
// ancestor of the one asked about.
TInterfacePtr<IDropTarget> TargetOf(HWND hwnd, HWND& window) {
    std::lock_guard guard(targetsLock);
    while (hwnd) {
        if (auto it = targets.find(hwnd); it != targets.end()) {
            if (!IsWindow(hwnd)) {
                // The window went without revoking: its reference goes now.
                it->second->_Release();
                targets.erase(it);
                return nullptr;
            }
            window = hwnd;
            // The pointer is made while the lock is held, so a revoke on another thread cannot
            // drop the table's reference in between.
            return TInterfacePtr<IDropTarget>(it->second);
        }
        // Climbing ends at a window that is not a child: for a popup GetParent would answer its
        // owner, which does not contain it.
        if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) break;
        hwnd = GetParent(hwnd);
    }
    window = nullptr;
    return nullptr;
}

DWORD KeyState() {
    // Only the top bit means that the key is down now.
    auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    DWORD keys = 0;
    if (down(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (down(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (down(VK_SHIFT)) keys |= MK_SHIFT;
    if (down(VK_CONTROL)) keys |= MK_CONTROL;
    if (down(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (down(VK_MENU)) keys |= MK_ALT;
    return keys;
}

bool IsInput(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST);
}

// What the drag follows: the pointer, the buttons and keys, and Escape.
struct TInputState {
    TPoint cursor;
    DWORD keys = 0;
    bool escape = false;
    // Compares every field, which lets WaitForInput notice a change that brought no message.
    bool operator==(const TInputState&) const = default;
};

TInputState CurrentInput() {
    TInputState state;
    GetCursorPos(&state.cursor);
    state.keys = KeyState();
    state.escape = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
    return state;
}

// Borrowed, not owned: whoever set it must clear it with null before destroying the link. Null
// means drags stay within our windows.
TOutsideDragLink* outsideLink = nullptr;

void PumpOutside() {
    if (outsideLink) outsideLink->Pump();
}

// Runs the queue until input has come (the drag owns the pointer, so input is consumed here)
// or the input state differs from the one seen; false when the application is quitting.
bool WaitForInput(const TInputState& seen) {
    MSG msg;
    bool sawInput = false;
    // Lets the link bring in pending input before the queue is emptied and the state compared.
    PumpOutside();
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessage has taken the quit message off the queue. It is posted again so that the
            // application's own loop sees it after the drag ends.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        // The loop goes on after the first input message, so a burst of pointer moves makes one
        // round of the drag. Other messages are dispatched, which keeps windows painting and
        // timers running.
        if (IsInput(msg.message)) sawInput = true;
        else DispatchMessage(&msg);
    }
    // Keys pressed while no window has the focus change the state without a message.
    if (!sawInput && !(CurrentInput() == seen)) return true;
    while (!sawInput) {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        // Zero is the quit message, a negative value a failure. Both end the drag, but only a quit
        // is posted again.
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (IsInput(msg.message)) sawInput = true;
        else DispatchMessage(&msg);
        // A wake-up from the display: its input comes in as messages.
        if (!sawInput) PumpOutside();
    }
    return true;
}

// The target the drag is over, told of every change.
struct TDragTracker {
    TDragTracker(IDataObject* d, DWORD a) : data(d), allowed(a) {}
    // Borrowed for the length of the drag; no reference is taken.
    IDataObject* data;
    DWORD allowed;
    HWND window = nullptr;
    // Set only after DragEnter has answered S_OK, so a target here is one that still has a
    // DragLeave or a Drop to come.
    TInterfacePtr<IDropTarget> target;
    DWORD effect = DROPEFFECT_NONE;

    // Tells the target only if one was entered, so it may be called repeatedly. Code that is about
    // to call Drop resets target first, because a drop takes the place of DragLeave.
    void Leave() {
        if (target) target->DragLeave();
        target.Reset();
        window = nullptr;
        effect = DROPEFFECT_NONE;
    }

    void Track(DWORD keys) {
        TPoint cursor;
        GetCursorPos(&cursor);
        Track(keys, cursor);
    }

    // The same window and target get DragOver; any other case leaves the old target before the new
    // one is entered. A target that refuses DragEnter is not kept, so the next call offers it
    // DragEnter again.
    void Track(DWORD keys, TPoint cursor) {
        POINTL pt{cursor.X, cursor.Y};
        HWND under = WindowFromPoint(cursor), found = nullptr;
        TInterfacePtr<IDropTarget> now = under ? TargetOf(under, found) : nullptr;
        // The target receives the full set of allowed effects each time and overwrites it with its
        // choice.
        DWORD proposed = allowed;
        if (now && found == window && now == target) {
            if (target->DragOver(keys, pt, &proposed) != S_OK) proposed = DROPEFFECT_NONE;
        } else {
            Leave();
            if (now && now->DragEnter(data, keys, pt, &proposed) == S_OK) {
                target = now;
                window = found;
            } else {
                proposed = DROPEFFECT_NONE;
            }
        }
        // Cuts the answer to what the source allows, letting the scroll flag through. With copy
        // and move allowed (3), an answer of 0x80000005 becomes 0x80000001.
        effect = target ? (proposed & (allowed | DROPEFFECT_SCROLL)) : DROPEFFECT_NONE;
    }
};

// The drag another program makes over our windows.
std::unique_ptr<TDragTracker> outsideDrag;

}  // namespace

DWORD OutsideDragOver(IDataObject* data, TPoint screen, DWORD keys, DWORD allowed) {
    // A different data object or set of allowed effects counts as a new drag, so the old target is
    // left before a new tracker starts.
    if (!outsideDrag || outsideDrag->data != data || outsideDrag->allowed != allowed) {
        OutsideDragLeave();
        outsideDrag = std::make_unique<TDragTracker>(data, allowed);
    }
    outsideDrag->Track(keys, screen);
    // The scroll flag, which the tracker lets through, is dropped here unless the caller allowed
    // it.
    return outsideDrag->effect & allowed;
}

void OutsideDragLeave() {
    if (outsideDrag) outsideDrag->Leave();
    outsideDrag.reset();
}

DWORD OutsideDrop(IDataObject* data, TPoint screen, DWORD keys, DWORD allowed) {
    // A last move to the drop point, so the target has been entered there even if no move came
    // before. It also makes sure that a tracker exists for the next line.
    OutsideDragOver(data, screen, keys, allowed);
    // Takes the tracker out of the shared variable before the target's code runs, so the drag is
    // already over for any call made from inside Drop.
    std::unique_ptr<TDragTracker> drag = std::move(outsideDrag);
    if (!drag->target || drag->effect == DROPEFFECT_NONE) {
        drag->Leave();
        return DROPEFFECT_NONE;
    }
    TInterfacePtr<IDropTarget> target = drag->target;
    // The local pointer keeps the target for the Drop call, and the tracker forgets it.
    drag->target.Reset();
    DWORD effect = allowed;
    if (!Succeeded(target->Drop(data, keys, POINTL{screen.X, screen.Y}, &effect))) return DROPEFFECT_NONE;
    return effect & allowed;
}

void SetOutsideDragLink(TOutsideDragLink* link) { outsideLink = link; }

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    // With an owner given, the block is the owner's to free; freeing it here as well would free it
    // twice. The medium is cleared at the end, so a second call does nothing.
    if (medium->pUnkForRelease) medium->pUnkForRelease->_Release();
    else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) GlobalFree(medium->hGlobal);
    *medium = STGMEDIUM{};
}

// Going through the unsigned 32-bit type keeps the sign from spreading: 0x80070057 reads
// "80070057" and not sixteen digits starting with F.
EOleSysError::EOleSysError(HRESULT errorCode)
    : Exception(u"OLE error " + IntToHex(static_cast<Int64>(static_cast<Cardinal>(errorCode)), 8)), errorCode_(errorCode) {}

HRESULT OleCheck(HRESULT result) {
    if (!Succeeded(result)) throw EOleSysError(result);
    return result;
}

HRESULT OleInitialize(void*) {
    HRESULT hr = CoInitialize(nullptr);
    // Every success counts, including S_FALSE for a thread already initialised, and each needs its
    // own OleUninitialize.
    if (Succeeded(hr)) ++oleCount;
    return hr;
}

void OleUninitialize() {
    // A surplus call is ignored, so it cannot undo a CoInitialize made by someone else on this
    // thread.
    if (oleCount == 0) return;
    --oleCount;
    CoUninitialize();
}

// The threading mode is ignored; both modes initialise alike.
HRESULT CoInitializeEx(void* reserved, DWORD) { return CoInitialize(reserved); }

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget) {
    if (oleCount == 0) return CO_E_NOTINITIALIZED;
    if (!pDropTarget) return E_INVALIDARG;
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    std::lock_guard guard(targetsLock);
    // An existing registration stays as it is. The reference is added only after the entry went
    // in, so a refused target is not left with one too many.
    if (!targets.emplace(hwnd, pDropTarget).second) return DRAGDROP_E_ALREADYREGISTERED;
    pDropTarget->_AddRef();
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
    IDropTarget* target = nullptr;
    {
        std::lock_guard guard(targetsLock);
        auto it = targets.find(hwnd);
        if (it == targets.end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
        target = it->second;
        targets.erase(it);
    }
    // Released after the lock is gone: this may be the last reference, and a target's destructor
    // that registers or revokes would otherwise block on the same mutex.
    target->_Release();
    return S_OK;
}

namespace {

// Where the drag is when the pointer is over none of our drop targets: another program's
// window, through the link, or nowhere.
struct TOutsideTracker {
    IDataObject* data;
    DWORD allowed;
    // True while the link has been told of the pointer and not yet of its leaving, so that Leave
    // reaches it once.
    bool over = false;
    DWORD effect = DROPEFFECT_NONE;

    void Track(const TDragTracker& inside) {
        TPoint cursor;
        GetCursorPos(&cursor);
        // Needs all three: no target of ours took the drag, a link is set, and none of our windows
        // lies under the pointer. One of our windows without a target therefore does not count as
        // outside.
        const bool outside = !inside.target && outsideLink && !WindowFromPoint(cursor);
        if (!outside) {
            Leave();
            return;
        }
        over = true;
        effect = outsideLink->Over(data, cursor, allowed) & allowed;
    }
    void Leave() {
        if (over && outsideLink) outsideLink->Leave();
        over = false;
        effect = DROPEFFECT_NONE;
    }
};

}  // namespace

// Each round asks the source whether to go on, then waits for input and moves the trackers. The
// targets' and the source's methods are called from inside this loop, on the calling thread.
HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect) {
    if (!pDataObj || !pDropSource || !pdwEffect) return E_INVALIDARG;
    *pdwEffect = DROPEFFECT_NONE;
    TDragTracker tracker(pDataObj, dwOKEffects);
    TOutsideTracker outside{pDataObj, dwOKEffects};
    // The inner tracker moves first, because the outer one looks at whether it found a target. The
    // source then hears the effect of whichever side has the pointer.
    auto track = [&] {
        tracker.Track(KeyState());
        outside.Track(tracker);
        pDropSource->GiveFeedback(outside.over ? outside.effect : tracker.effect);
    };
    track();
    for (;;) {
        // Taken before the source is asked, so a change during its answer still differs from this
        // snapshot and WaitForInput does not sleep through it.
        TInputState seen = CurrentInput();
        DWORD keys = seen.keys;
        HRESULT hr = pDropSource->QueryContinueDrag(seen.escape ? TRUE : FALSE, keys);
        if (hr == DRAGDROP_S_DROP && outside.over) {
            // Another program's window takes the drop (or refuses it) in its own time: its
            // answer to the last move may not have come yet.
            const DWORD effect = outsideLink ? outsideLink->Drop(pDataObj, dwOKEffects) : DROPEFFECT_NONE;
            // The drop ends the link's part, so no Leave follows. The inner tracker needs none
            // either, as being outside means it has no target.
            outside.over = false;
            *pdwEffect = effect & dwOKEffects;
            return *pdwEffect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
        }
        if (hr == DRAGDROP_S_DROP) {
            // The target and effect are those of the last move; the drop only adds the keys.
            if (!tracker.target || tracker.effect == DROPEFFECT_NONE) {
                // A target that would take nothing hears DragLeave instead of Drop, and the source
                // sees a cancelled drag.
                tracker.Leave();
                return DRAGDROP_S_CANCEL;
            }
            TPoint cursor;
            GetCursorPos(&cursor);
            DWORD effect = dwOKEffects;  // the target chooses again with the keys of the drop
            TInterfacePtr<IDropTarget> target = tracker.target;
            // Cleared before the call, so the tracker no longer holds a target that has had its
            // drop.
            tracker.target.Reset();
            hr = target->Drop(pDataObj, keys, POINTL{cursor.X, cursor.Y}, &effect);
            *pdwEffect = effect & dwOKEffects;
            return Succeeded(hr) ? DRAGDROP_S_DROP : hr;
        }
        // Anything but going on or dropping ends the drag; an unexpected code is passed to the
        // caller unchanged.
        if (hr != S_OK) {
            tracker.Leave();
            outside.Leave();
            return hr == DRAGDROP_S_CANCEL ? DRAGDROP_S_CANCEL : hr;
        }
        // The application is quitting or the queue failed, so whichever side has the drag is told
        // to leave.
        if (!WaitForInput(seen)) {
            tracker.Leave();
            outside.Leave();
            return DRAGDROP_S_CANCEL;
        }
        track();
    }
}

// The caller owns the one reference added here and has to release it.
IDataObject* NewDataObject() {
    auto* object = new TDataObject;
    object->_AddRef();
    return object;
}

HGLOBAL NewDropFiles(const std::vector<String>& paths) {
    // Starts at one for the zero that closes the list. "/a" and "/bc" need 1 + 3 + 4 = 8
    // characters. An empty path must not be passed in, since its lone zero would read as the end
    // of the list.
    std::size_t chars = 1;
    for (const auto& p : paths) chars += p.size() + 1;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(Char));
    auto* header = block ? static_cast<DROPFILES*>(GlobalLock(block)) : nullptr;
    if (!header) return nullptr;
    *header = DROPFILES{};
    auto* names = reinterpret_cast<Char*>(reinterpret_cast<Byte*>(header) + sizeof(DROPFILES));
    for (const auto& p : paths) {
        std::copy(p.begin(), p.end(), names);
        names += p.size();
        *names++ = 0;
    }
    *names = 0;
    GlobalUnlock(block);
    return block;
}

// Collects the names anew on each call and unlocks the block before answering, so all three kinds
// of question work from the same checked list.
UINT DragQueryFileW(HDROP hDrop, UINT iFile, Char* lpszFile, UINT cch) {
    std::size_t size = GlobalSize(hDrop);
    const auto* bytes = static_cast<const Byte*>(GlobalLock(hDrop));
    if (!bytes) return 0;
    UINT answer = 0;
    DROPFILES header;
    bool sound = size >= sizeof(DROPFILES);
    if (sound) {
        std::memcpy(&header, bytes, sizeof header);
        // Only wide names are read. The offset must lie behind the header and within the block; an
        // offset equal to the size is accepted and yields no names.
        sound = header.fWide && header.pFiles >= sizeof(DROPFILES) && header.pFiles <= size;
    }
    // Names are read only within the block; one that runs off its end is not a name.
    std::vector<String> names;
    if (sound) {
        std::size_t at = header.pFiles;
        for (;;) {
            String name;
            bool ended = false;
            while (at + sizeof(Char) <= size) {
                Char c;
                // Copied bytewise because the offset comes from the block and may be odd, which
                // would misalign a direct read.
                std::memcpy(&c, bytes + at, sizeof c);
                at += sizeof c;
                if (c == 0) {
                    ended = true;
                    break;
                }
                name.push_back(c);
            }
            // An empty name is the closing zero of the list. A name cut off by the end of the
            // block is dropped, while those before it stay.
            if (!ended || name.empty()) break;
            names.push_back(std::move(name));
        }
    }
    GlobalUnlock(hDrop);
    if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (iFile >= names.size()) return 0;
    const String& name = names[iFile];
    // The length leaves out the closing zero, so a buffer needs one character more than this.
    if (!lpszFile || cch == 0) return static_cast<UINT>(name.size());
    // Room is kept for the zero: with cch 4, "abcdef" is copied as "abc" and the answer is 3.
    answer = static_cast<UINT>(std::min<std::size_t>(name.size(), cch - 1));
    std::copy_n(name.begin(), answer, lpszFile);
    lpszFile[answer] = 0;
    return answer;
}

namespace {

// Exists for its initialiser, which registers these functions under their module names as the
// program's static objects are set up. The value itself carries nothing.
const bool oleExports = [] {
    RegisterModuleFunction(u"ole32", "OleInitialize", &OleInitialize);
    RegisterModuleFunction(u"ole32", "OleUninitialize", &OleUninitialize);
    RegisterModuleFunction(u"ole32", "CoInitializeEx", &CoInitializeEx);
    RegisterModuleFunction(u"ole32", "RegisterDragDrop", &RegisterDragDrop);
    RegisterModuleFunction(u"ole32", "RevokeDragDrop", &RevokeDragDrop);
    RegisterModuleFunction(u"ole32", "DoDragDrop", &DoDragDrop);
    RegisterModuleFunction(u"ole32", "ReleaseStgMedium", &ReleaseStgMedium);
    RegisterModuleFunction(u"shell32", "DragQueryFileW", &DragQueryFileW);
    return true;
}();

}  // namespace
