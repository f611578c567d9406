// Shared objects, blob piece chains and blobs with rollback copies.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemData.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

// --- TSharedObject ----------------------------------------------------------------------------

TSharedObject::~TSharedObject() { FRefCount = 0; }

void TSharedObject::CheckValid() const {
    if (RefCount() == 0) throw Exception(u"Invalid SharedObject");
}

// Takes a reference only while somebody still holds one. A failed exchange reloads count, so the
// loop tries again with the fresh value and ends with false once it reads zero or less; an object
// whose last reference is gone is never revived.
bool TSharedObject::AddRefIfHeld() {
    Integer count = FRefCount.load(std::memory_order_relaxed);
    while (count > 0)
        if (FRefCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) return true;
    return false;
}

void TSharedObject::Release() {
    // Counted down in one step: of two threads giving back the last two references, one alone
    // finds it was the last.
    const Integer before = FRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 0) {
        // The surplus decrement is put back before the failure is reported, so the count reads as
        // it did before the call.
        FRefCount.fetch_add(1, std::memory_order_relaxed);
        Assert(false, ClassName() + u".Free RefCount = " + IntToStr(before));
    }
    if (before == 1) TObject::Free();
}

// --- Pieces -------------------------------------------------------------------------------------

Cardinal DefaultPieceSize = 65536 - PieceHeaderSize;

// The content bytes lie directly behind the header in the same allocation, so this pointer dies
// with the piece and changes when ReallocPiece moves it.
Byte* PieceDataPtr(PPieceHeader piece) {
    return piece ? reinterpret_cast<Byte*>(piece) + PieceHeaderSize : nullptr;
}

Cardinal* PieceUsedPtr(PPieceHeader piece) { return piece ? &piece->Used : nullptr; }

namespace {

// Frees the memory alone: neither the owner's FFirstPiece nor its remembered end is touched, so
// callers have to reset both themselves. The link is read before its piece is freed.
void FreeRawChain(PPieceHeader piece) {
    while (piece) {
        PPieceHeader next = piece->Next;
        Marshal::FreeHGlobal(piece);
        piece = next;
    }
}

[[noreturn]] void TooLarge() { throw Exception(u"Blob too large"); }

}  // namespace

// --- TCRBlobData ------------------------------------------------------------------------------

TCRBlobData::~TCRBlobData() { TCRBlobData::Clear(); }

// Answers the size without a walk while the remembered piece is still the last of this chain and
// has content. Used is read afresh: with 100 bytes before the end piece and 20 in it the size is
// 120. On false, size and end are left as the caller set them. The remembered pointer is
// dereferenced here, so ForgetEnd must run before that piece is freed or moved.
bool TCRBlobData::KnownEnd(Cardinal& size, PPieceHeader& end) const {
    if (!FEndPiece || FEndPiece->Blob != this || FEndPiece->Next || FEndPiece->Used == 0) return false;
    end = FEndPiece;
    size = FSizeBeforeEnd + FEndPiece->Used;
    return true;
}

// size is the total including end. An end with empty pieces behind it is not remembered, because
// KnownEnd promises a piece that is both last and filled; the next size query then walks the
// chain.
void TCRBlobData::NoteEnd(Cardinal size, PPieceHeader end) const {
    if (!end || end->Next || end->Used == 0) {
        ForgetEnd();
        return;
    }
    FEndPiece = end;
    FSizeBeforeEnd = size - end->Used;
}

Cardinal TCRBlobData::GetDataSize() const {
    Cardinal size = 0;
    PPieceHeader end = nullptr;
    if (KnownEnd(size, end)) return size;
    PPieceHeader last = nullptr;
    for (PPieceHeader p = FFirstPiece; p; p = p->Next) {
        size += p->Used;
        last = p;
    }
    NoteEnd(size, last);
    return size;
}

Cardinal TCRBlobData::GetSize() { return GetDataSize(); }

void TCRBlobData::SetSize(Cardinal value) {
    const Cardinal size = GetSize();
    if (value < size) {
        Truncate(value);
    } else if (value > size) {
        // Growth goes into one new piece of exactly the missing size, even if earlier pieces have
        // room: from 10 to 25 bytes appends 15 zero bytes.
        PPieceHeader piece = nullptr;
        AllocPiece(piece, value - size);
        std::memset(PieceDataPtr(piece), 0, piece->Size);
        piece->Used = piece->Size;
        AppendPiece(piece);
    }
}

void TCRBlobData::Clear() {
    ForgetEnd();
    FreeRawChain(FFirstPiece);
    FFirstPiece = nullptr;
}

// Shortens Used and keeps the pieces allocated, so that a later append can fill them again. Pieces
// of 10, 10 and 10 bytes cut to 15 end up with 10, 5 and 0. A newSize at or above the current size
// changes no content.
void TCRBlobData::Truncate(Cardinal newSize) {
    ForgetEnd();
    if (newSize == 0) {
        Clear();
        return;
    }
    Cardinal offset = 0;
    for (PPieceHeader p = FFirstPiece; p; p = p->Next) {
        // The old length is kept for the running offset, since p->Used may be cut on the next
        // line.
        const Cardinal used = p->Used;
        if (offset + used > newSize) p->Used = newSize > offset ? newSize - offset : 0;
        offset += used;
    }
}

// A count of 0 means everything from position to the end, and a longer request is clipped to the
// content. The result is the number of bytes copied, 0 for a position at or past the end.
Cardinal TCRBlobData::Read(Cardinal position, Cardinal count, void* dest) {
    if (!FFirstPiece) return 0;
    const Cardinal size = GetDataSize();
    if (position >= size) return 0;
    if (count == 0 || count > size - position) count = size - position;
    auto* out = static_cast<Byte*>(dest);
    Cardinal remaining = count, offset = 0;
    for (PPieceHeader p = FFirstPiece; p && remaining; p = p->Next) {
        // Once the starting piece is found, position moves along with the copy, so start is 0 in
        // the pieces that follow. Reading 5 bytes at 8 from pieces of 10 and 10 takes 2 bytes from
        // the first and 3 from the second. An empty piece fails the test and is passed over.
        if (position < offset + p->Used) {
            const Cardinal start = position - offset;
            const Cardinal n = std::min(p->Used - start, remaining);
            std::memcpy(out, PieceDataPtr(p) + start, n);
            out += n;
            position += n;
            remaining -= n;
        }
        offset += p->Used;
    }
    return count - remaining;
}

void TCRBlobData::Write(Cardinal position, Cardinal count, const void* source) {
    if (count == 0) return;
    // Added in 64 bits, because a 32-bit sum would wrap and pass the test. It also keeps the later
    // 32-bit sums of gap, count and position in range.
    if (static_cast<UInt64>(position) + count > 0xFFFFFFFFull) TooLarge();
    // One walk gives the size and the piece that holds the end of the content (the last one
    // with something in it): appends, the common case, need nothing more.
    Cardinal size = 0;
    PPieceHeader end = FFirstPiece;
    if (!KnownEnd(size, end)) {
        end = FFirstPiece;
        for (PPieceHeader p = FFirstPiece; p; p = p->Next) {
            size += p->Used;
            // Empty pieces at the tail, as Truncate leaves them, do not count as the end, so the
            // append reuses their room. If all are empty, end stays at the first piece.
            if (p->Used > 0) end = p;
        }
    }
    auto* src = static_cast<const Byte*>(source);
    Cardinal remaining = count;
    // Bytes inside the content overwrite it in place: spare capacity in the middle of the
    // chain is never used, so the size does not change.
    if (position < size) {
        Cardinal offset = 0;
        for (PPieceHeader p = FFirstPiece; p && remaining && position < size; p = p->Next) {
            if (position < offset + p->Used) {
                const Cardinal start = position - offset;
                const Cardinal n = std::min(p->Used - start, remaining);
                std::memcpy(PieceDataPtr(p) + start, src, n);
                src += n;
                position += n;
                remaining -= n;
            }
            offset += p->Used;
        }
    }
    // A pure overwrite stops here: no Used has changed, so a remembered end is still right.
    if (remaining == 0) return;
    // Whatever the first pass left starts at or beyond the end of the content. A write beyond
    // the end leaves zero bytes in the gap, not a shifted value.
    const Cardinal gap = position - size;
    const Cardinal allocSize = std::min(FPieceSize, gap + count);
    if (gap) end = AppendBytes(end, nullptr, gap, allocSize);
    end = AppendBytes(end, src, remaining, allocSize);
    // Noted last, because AppendPiece forgets the end whenever a new piece was needed.
    NoteEnd(position + remaining, end);
}

// Places count bytes (zeros for a nil source) behind the content, starting in the piece that
// holds its end: into the spare capacity of that piece and of the pieces after it, then into
// new pieces of allocSize bytes. Answers the piece that then holds the end.
PPieceHeader TCRBlobData::AppendBytes(PPieceHeader p, const Byte* source, Cardinal count, Cardinal allocSize) {
    // AllocPiece refuses a size of 0, and an empty piece would never bring the loop nearer its
    // end.
    allocSize = std::max<Cardinal>(allocSize, 1);
    while (true) {
        // Reached with an empty chain or after stepping past the last piece. The new piece becomes
        // the tail, so the loop goes on filling from there.
        if (!p) {
            PPieceHeader piece = nullptr;
            AllocPiece(piece, allocSize);
            AppendPiece(piece);
            p = piece;
        }
        Assert(p->Used <= p->Size, u"Blob piece overflow");
        const Cardinal n = std::min(p->Size - p->Used, count);
        if (n) {
            if (source) {
                std::memcpy(PieceDataPtr(p) + p->Used, source, n);
                source += n;
            } else {
                std::memset(PieceDataPtr(p) + p->Used, 0, n);
            }
            p->Used += n;
            count -= n;
        }
        if (!count) return p;
        p = p->Next;
    }
}

// The new piece belongs to no chain, as AppendPiece requires, and the caller owns it until then.
// Its content bytes are not set here; SetSize zeroes them itself.
void TCRBlobData::AllocPiece(PPieceHeader& piece, Cardinal size) {
    Assert(size != 0, u"Blob piece size is 0");
    piece = static_cast<PPieceHeader>(Marshal::AllocHGlobal(static_cast<NativeInt>(PieceHeaderSize) + size));
    piece->Blob = nullptr;
    piece->Size = size;
    piece->Used = 0;
    piece->Prev = nullptr;
    piece->Next = nullptr;
    piece->Test = 0;
}

// Resizing may move the block, so the neighbours, the chain's head and the caller's variable are
// pointed at the new address; other copies of the old pointer are stale. Shrinking below Used cuts
// content, and size 0 frees the piece and sets the variable to nil.
void TCRBlobData::ReallocPiece(PPieceHeader& piece, Cardinal size) {
    if (size == 0) {
        FreePiece(piece);
        piece = nullptr;
        return;
    }
    if (size == piece->Size) return;
    // Done before the resize, while the header can still be read at its old address: both the
    // address and Used may change.
    if (piece->Blob) piece->Blob->ForgetEnd();
    auto* resized = static_cast<PPieceHeader>(
        Marshal::ReallocHGlobal(piece, static_cast<NativeInt>(PieceHeaderSize) + size));
    resized->Size = size;
    resized->Used = std::min(resized->Used, size);
    if (resized->Blob) {
        if (resized->Prev)
            resized->Prev->Next = resized;
        else
            resized->Blob->FFirstPiece = resized;
        if (resized->Next) resized->Next->Prev = resized;
    }
    piece = resized;
}

// A piece in a chain is unlinked through its owner before its memory goes; a loose piece is just
// freed.
void TCRBlobData::FreePiece(PPieceHeader piece) {
    if (!piece) return;
    if (piece->Blob) piece->Blob->DeletePiece(piece);
    Marshal::FreeHGlobal(piece);
}

void TCRBlobData::AppendPiece(PPieceHeader piece) {
    Assert(piece->Blob == nullptr, u"Blob piece is already in a chain");
    Cardinal size = 0;
    PPieceHeader last = nullptr;
    // Asked before ForgetEnd drops the answer. With a known tail the search for the last piece
    // starts there instead of at the head.
    const bool tailKnown = KnownEnd(size, last);
    ForgetEnd();
    piece->Blob = this;
    piece->Next = nullptr;
    if (!FFirstPiece) {
        piece->Prev = nullptr;
        FFirstPiece = piece;
        return;
    }
    if (!tailKnown) last = FFirstPiece;
    while (last->Next) last = last->Next;
    last->Next = piece;
    piece->Prev = last;
}

// Only unlinks: the memory stays allocated and passes to the caller, who may free it or append it
// to another chain.
void TCRBlobData::DeletePiece(PPieceHeader piece) {
    Assert(piece->Blob == this, u"Blob piece belongs to another chain");
    ForgetEnd();
    if (piece->Prev)
        piece->Prev->Next = piece->Next;
    else
        FFirstPiece = piece->Next;
    if (piece->Next) piece->Next->Prev = piece->Prev;
    piece->Blob = nullptr;
    piece->Prev = nullptr;
    piece->Next = nullptr;
}

void TCRBlobData::CompressPiece(PPieceHeader& piece) { ReallocPiece(piece, piece->Used); }

void TCRBlobData::SetPieceSize(Cardinal value) {
    Assert(value != 0, u"Blob piece size is 0");
    FPieceSize = value;
}

void TCRBlobData::Compress() {
    PPieceHeader p = FFirstPiece;
    while (p) {
        // Taken first, because CompressPiece may move p, or free it when it is empty.
        PPieceHeader next = p->Next;
        CompressPiece(p);
        p = next;
    }
}

void TCRBlobData::Defrag() {
    if (!FFirstPiece || !FFirstPiece->Next) return;
    const Cardinal size = GetDataSize();
    // Several pieces without content: resizing the first to 0 would free that one alone, so the
    // whole chain is cleared.
    if (size == 0) {
        Clear();
        return;
    }
    PPieceHeader first = FFirstPiece;
    // The first piece is resized to hold everything and the others are copied behind its content:
    // for 4, 3 and 5 bytes it becomes 12 long, with copies at offsets 4 and 7. first may change
    // here, so dest is worked out afterwards.
    ReallocPiece(first, size);
    Byte* dest = PieceDataPtr(first) + first->Used;
    PPieceHeader p = first->Next;
    while (p) {
        std::memcpy(dest, PieceDataPtr(p), p->Used);
        dest += p->Used;
        PPieceHeader next = p->Next;
        // FreePiece also unlinks p, so first ends up as the only piece of the chain.
        FreePiece(p);
        p = next;
    }
    first->Used = size;
}

// The original pieces move to dest, and this storage keeps a fresh copy in a single piece. Both
// then hold the same bytes and share no memory. Earlier content of dest is dropped, and pointers
// to the old pieces now lead into dest.
void TCRBlobData::CopyTo(TCRBlobData* dest) {
    dest->Clear();
    const Cardinal size = GetDataSize();
    if (size == 0) return;
    // The copy is made before anything moves, so a failed allocation changes nothing.
    PPieceHeader copy = nullptr;
    AllocPiece(copy, size);
    TCRBlobData::Read(0, size, PieceDataPtr(copy));
    copy->Used = size;
    ForgetEnd();
    dest->FFirstPiece = FFirstPiece;
    // Each moved piece must name its new owner, or DeletePiece would reject it and ReallocPiece
    // would update the wrong head.
    for (PPieceHeader p = FFirstPiece; p; p = p->Next) p->Blob = dest;
    FFirstPiece = nullptr;
    AppendPiece(copy);
}

// Takes ownership of a finished loose chain; nil leaves the storage empty. The old chain is freed
// last, so a caller may build the new one while reading from it.
void TCRBlobData::ReplaceChain(PPieceHeader first) {
    ForgetEnd();
    PPieceHeader old = FFirstPiece;
    FFirstPiece = first;
    for (PPieceHeader p = first; p; p = p->Next) p->Blob = this;
    FreeRawChain(old);
}

// --- TBlob ------------------------------------------------------------------------------------

namespace {
// The constructor stores this in Test and the destructor clears it; CheckBlobValid compares the
// two.
constexpr Byte BlobValidMark = 221;
}

TBlob::TBlob(bool isUnicode) : TBlob(isUnicode, new TCRBlobData) {}

// No AddRef here: the blob takes over the caller's reference to data and gives it back in the
// destructor. SetData, by contrast, adds a reference of its own.
TBlob::TBlob(bool isUnicode, TCRBlobData* data) : FData(data), FIsUnicode(isUnicode), Test(BlobValidMark) {}

TBlob::~TBlob() {
    Test = 0;
    // While the rollback is being shown, FData and FRollback are the same object. Putting the
    // stored data back first makes each storage be released once.
    if (FStoredData) {
        FData = FStoredData;
        FStoredData = nullptr;
    }
    if (FData) FData->Release();
    if (FRollback) FRollback->Release();
}

TCRBlobData* TBlob::CreateBlobData() { return new TCRBlobData; }

void TBlob::CheckBlobValid() const {
    if (Test != BlobValidMark) throw Exception(u"Invalid BLOB");
}

void TBlob::CheckCached() const {
    if (!FNeedRollback) throw Exception(u"Blob must be in cached mode");
}

// CopyTo hands the original pieces to the rollback and leaves FData with the copy. An earlier
// rollback is released only when the new one is complete, so a failure keeps it.
void TBlob::SaveToRollback() {
    CheckCached();
    TCRBlobData* rollback = CreateBlobData();
    try {
        rollback->SetPieceSize(FData->PieceSize());
        FData->CopyTo(rollback);
    } catch (...) {
        rollback->Release();
        throw;
    }
    if (FRollback) FRollback->Release();
    FRollback = rollback;
}

// Methods that change content call this before touching FData. Only the first change makes a copy;
// later ones find FRollback set, so Cancel goes back to the state before the first of them.
void TBlob::SaveToRollbackIfDue() {
    if (FNeedRollback && !FRollback) SaveToRollback();
}

Cardinal TBlob::Size() { return FData->GetSize(); }

void TBlob::SetSize(Cardinal value) {
    if (value == Size()) return;
    SaveToRollbackIfDue();
    FData->SetSize(value);
}

void TBlob::SetIsUnicode(bool value) {
    if (value == FIsUnicode) return;
    // The flag changes how bytes are read, not the bytes themselves, so existing content would
    // take on another meaning.
    if (Size() > 0) throw Exception(u"Cannot change IsUnicode if Size > 0");
    FIsUnicode = value;
}

Cardinal TBlob::GetSizeAnsi() {
    Assert(FIsUnicode, u"Blob is not Unicode");
    return FData->GetSizeAnsi();
}

Cardinal TBlob::TranslatePosition(Cardinal position) {
    Assert(FIsUnicode, u"Blob is not Unicode");
    return FData->TranslatePosition(position);
}

Cardinal TBlob::Read(Cardinal position, Cardinal count, void* dest) {
    CheckBlobValid();
    CheckValue();
    return FData->Read(position, count, dest);
}

void TBlob::Write(Cardinal position, Cardinal count, const void* source) {
    CheckBlobValid();
    SaveToRollbackIfDue();
    FData->Write(position, count, source);
}

void TBlob::Clear() {
    SaveToRollbackIfDue();
    FData->Clear();
}

void TBlob::Truncate(Cardinal newSize) {
    SaveToRollbackIfDue();
    FData->Truncate(newSize);
}

// Neither this nor Compress saves a rollback: they rearrange the pieces and leave the content as
// it is.
void TBlob::Defrag() { FData->Defrag(); }

void TBlob::Compress() { FData->Compress(); }

void TBlob::Commit() {
    // Ends the rollback view first; otherwise FData would still point at the storage released
    // below.
    SetUseRollback(false);
    if (FRollback) {
        FRollback->Release();
        FRollback = nullptr;
    }
}

void TBlob::Cancel() {
    SetUseRollback(false);
    if (!FRollback) return;
    FData->Release();
    // The rollback's reference passes to FData without a new AddRef. With FRollback nil, the next
    // change in cached mode saves a fresh copy.
    FData = FRollback;
    FRollback = nullptr;
}

// Switches which storage FData shows without touching reference counts. A non-nil FStoredData
// marks the rollback view and keeps the current data meanwhile. Switching on without a rollback
// does nothing, and repeated calls are harmless.
void TBlob::SetUseRollback(bool value) {
    if (value) {
        if (FRollback && !FStoredData) {
            FStoredData = FData;
            FData = FRollback;
        }
    } else if (FStoredData) {
        FData = FStoredData;
        FStoredData = nullptr;
    }
}

void TBlob::SetData(TCRBlobData* value) {
    if (value == FData) return;
    // In the rollback view FData is FRollback's object, and releasing it here would use up the
    // reference FRollback relies on.
    Assert(!FStoredData && value, u"Blob storage cannot be replaced");
    value->AddRef();
    FData->Release();
    FData = value;
}

// The flag picks the unit size: a, LF, b grows from 3 to 4 bytes as 8-bit text and from 6 to 8 as
// UTF-16.
void TBlob::AddCR() {
    CheckBlobValid();
    CheckValue();
    SaveToRollbackIfDue();
    if (FIsUnicode)
        FData->AddCRUnicode();
    else
        FData->AddCRString();
}

void TBlob::RemoveCR() {
    CheckBlobValid();
    CheckValue();
    SaveToRollbackIfDue();
    if (FIsUnicode)
        FData->RemoveCRUnicode();
    else
        FData->RemoveCRString();
}

TBytes TBlob::AsBytes() {
    const Cardinal size = Size();
    TBytes bytes(size);
    if (size) bytes.resize(Read(0, size, bytes.data()));
    return bytes;
}

void TBlob::SetAsBytes(const TBytes& value) {
    Clear();
    if (!value.empty()) {
        // Checked before the cast to Cardinal, which would silently drop the upper bits of a
        // longer length.
        if (value.size() > 0xFFFFFFFFull) throw Exception(u"Blob too large");
        Write(0, static_cast<Cardinal>(value.size()), value.data());
    }
}

// This and AsWideString call each other for the other kind of content; the flag ends it after one
// step, since each reads its own kind directly.
AnsiString TBlob::AsAnsiString() {
    if (FIsUnicode) return StringToAnsi(AsWideString());
    const TBytes bytes = AsBytes();
    return AnsiString(bytes.begin(), bytes.end());
}

void TBlob::SetAsAnsiString(const AnsiString& value) {
    if (FIsUnicode) {
        SetAsWideString(AnsiToString(value));
        return;
    }
    Clear();
    if (!value.empty()) {
        if (value.size() > 0xFFFFFFFFull) throw Exception(u"Blob too large");
        Write(0, static_cast<Cardinal>(value.size()), value.data());
    }
}

WideString TBlob::AsWideString() {
    if (!FIsUnicode) return AnsiToString(AsAnsiString());
    // A trailing odd byte is left out: 7 bytes give 3 characters and a read of 6 bytes.
    const Cardinal chars = Size() / 2;
    if (chars == 0) return WideString();
    WideString text(chars, u'\0');
    text.resize(Read(0, chars * 2, text.data()) / 2);
    return text;
}

void TBlob::SetAsWideString(const WideString& value) {
    if (!FIsUnicode) {
        SetAsAnsiString(StringToAnsi(value));
        return;
    }
    Clear();
    if (!value.empty()) {
        // The limit is in characters of two bytes: 0x7FFFFFFF of them take 0xFFFFFFFE bytes, which
        // still fits a Cardinal.
        if (value.size() > 0x7FFFFFFFull) throw Exception(u"Blob too large");
        Write(0, static_cast<Cardinal>(value.size() * 2), value.data());
    }
}

void TBlob::LoadFromStream(TStream& stream) {
    Clear();
    const Int64 size = stream.Size();
    if (size <= 0) return;
    if (size > 0xFFFFFFFFll) throw Exception(u"Blob too large");
    // Loads the whole stream, wherever its position stood before. With a chunk of 100, a stream of
    // 250 bytes is written at 0, 100 and 200, the last time with 50 bytes.
    stream.SetPosition(0);
    const Cardinal chunk = PieceSize();
    std::vector<Byte> buffer(std::min<Int64>(chunk, size));
    Cardinal position = 0;
    for (Int64 remaining = size; remaining > 0;) {
        const auto n = static_cast<Cardinal>(std::min<Int64>(chunk, remaining));
        stream.ReadBuffer(buffer.data(), static_cast<Integer>(n));
        Write(position, n, buffer.data());
        position += n;
        remaining -= n;
    }
}

void TBlob::SaveToStream(TStream& stream) {
    // Old stream content is dropped first, so an empty blob leaves an empty stream.
    stream.SetSize(0);
    const Cardinal size = Size();
    if (size == 0) return;
    const Cardinal chunk = PieceSize();
    std::vector<Byte> buffer(std::min(chunk, size));
    for (Cardinal position = 0; position < size;) {
        // The requested count stays above 0 inside the loop, which matters because Read takes 0 as
        // everything up to the end and could overrun the buffer.
        const Cardinal n = Read(position, std::min(chunk, size - position), buffer.data());
        if (n == 0) break;
        stream.WriteBuffer(buffer.data(), static_cast<Integer>(n));
        position += n;
    }
}

void TBlob::LoadFromFile(const String& fileName) {
    // Other openers may read the file during the load but not write to it.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TBlob::SaveToFile(const String& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TBlob::Assign(TBlob* source) {
    // Clearing below would otherwise destroy the very content to be copied.
    if (source == this) return;
    Clear();
    // Set directly, since Clear has just emptied the blob and no content can change its meaning.
    FIsUnicode = source->IsUnicode();
    const Cardinal size = source->Size();
    std::vector<Byte> buffer(std::min<Cardinal>(65536, size));
    for (Cardinal position = 0; position < size;) {
        // Bytes are copied in blocks, so the two blobs share no storage afterwards: 150000 bytes
        // go over as 65536, 65536 and 18928.
        const Cardinal n = source->Read(position, std::min<Cardinal>(65536, size - position), buffer.data());
        if (n == 0) break;
        Write(position, n, buffer.data());
        position += n;
    }
}
