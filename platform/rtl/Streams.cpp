/*
 * Implements byte streams over file descriptors, memory and registered resources, with base-class
 * helpers built on the virtual Read, Write and Seek. ReadBuffer and WriteBuffer turn a short count
 * from Read or Write into an exception. The memory streams share a block, a size and a position;
 * Realloc is the virtual step that obtains memory, and SetCapacity records its result. Growing has
 * a fixed order: capacity first, then zeroing of new bytes, then the larger size. Resources must
 * be registered in a locked table before a stream can be opened on them, and the streams share
 * those bytes without copying.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/PathBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

String IntToText(Int64 value) { return Utf8ToString(std::to_string(value)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* buffer, Integer count) {
    // A zero count is skipped, so an empty buffer, whose pointer may be null, is not passed to
    // Read.
    if (count != 0 && Read(buffer, count) != count) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Integer count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(u"Stream write error");
}

Int64 TStream::Position() { return Seek(0, soCurrent); }

// Measures by seeking to the end and back, so it needs a seekable stream; the caller's position is
// put back afterwards.
Int64 TStream::Size() {
    Int64 pos = Seek(0, soCurrent);
    Int64 size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(Int64) {
    // A stream that cannot change its size ignores the request, as the base class does.
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
    // A count of zero or less means the whole source from its start; a positive count copies from
    // where the source stands. Either way the full count must be there, because ReadBuffer raises
    // on a short read.
    if (count <= 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Copies in pieces of at most 0xF000 bytes: 100000 bytes go as 61440 and then 38560.
    constexpr Int64 MaxBufSize = 0xF000;
    std::vector<Byte> buffer(static_cast<std::size_t>(std::min(count, MaxBufSize)));
    Int64 result = count;
    while (count > 0) {
        auto n = static_cast<Integer>(std::min(count, MaxBufSize));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// THandleStream

Integer THandleStream::Read(void* buffer, Integer count) {
    if (count <= 0) return 0;
    auto* p = static_cast<char*>(buffer);
    Integer done = 0;
    // Pipes and terminals may deliver less than asked; keep reading until the end or an error.
    while (done < count) {
        ssize_t n = ::read(handle_, p + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the input and a negative result an error; both end the loop, and the
        // bytes already read are still reported.
        if (n <= 0) break;
        done += static_cast<Integer>(n);
    }
    return done;
}

Integer THandleStream::Write(const void* buffer, Integer count) {
    if (count <= 0) return 0;
    auto* p = static_cast<const char*>(buffer);
    Integer done = 0;
    while (done < count) {
        ssize_t n = ::write(handle_, p + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<Integer>(n);
    }
    return done;
}

Int64 THandleStream::Seek(Int64 offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<Int64>(result);
}

void THandleStream::SetSize(Int64 newSize) {
    if (newSize < 0) throw EStreamError(u"Invalid stream size (" + IntToText(newSize) + u")");
    // The position ends up at the new size whatever it was before, unlike TMemoryStream::SetSize,
    // which moves it only when it lies past the end.
    Seek(newSize, soBeginning);
    if (::ftruncate(handle_, static_cast<off_t>(newSize)) != 0) RaiseLastOSError(errno);
}

// ---------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const String& fileName, Word mode, Cardinal rights)
    : THandleStream(-1), fileName_(fileName) {
    std::string path = PathTextToBytes(fileName);
    // Throws on both paths, so code after a call to it runs only on success. The error comes in by
    // value, before building the text can change errno.
    auto fail = [&](int error, bool creating) {
        String text = u"\"" + ExpandFileName(fileName) + u"\". " + SysErrorMessage(error);
        if (creating) throw EFCreateError(u"Cannot create file " + text);
        throw EFOpenError(u"Cannot open file " + text);
    };
    // An empty name would otherwise reach the system as the current folder.
    if ((mode & fmCreate) == fmCreate) {
        if (fileName.empty()) fail(ENOENT, true);
        // Without rights the file asks for 0666. Either value is narrowed by the process umask,
        // and a file that already exists keeps its permissions.
        mode_t perms = rights != 0 ? static_cast<mode_t>(rights & 07777) : 0666;
        handle_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, perms);
        if (handle_ < 0) fail(errno, true);
    } else {
        int access = O_RDONLY;
        switch (mode & 3) {
            case fmOpenRead: access = O_RDONLY; break;
            case fmOpenWrite: access = O_WRONLY; break;
            case fmOpenReadWrite: access = O_RDWR; break;
            default: fail(EINVAL, false);
        }
        if (fileName.empty()) fail(ENOENT, false);
        handle_ = ::open(path.c_str(), access | O_CLOEXEC);
        if (handle_ < 0) fail(errno, false);
    }
    // A folder opens for reading on this system, but it is not a file a stream can use.
    struct stat st {};
    // The descriptor has to be closed here before failing, because a constructor that throws never
    // runs ~TFileStream.
    if (::fstat(handle_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(handle_);
        handle_ = -1;
        fail(EISDIR, (mode & fmCreate) == fmCreate);
    }
}

TFileStream::~TFileStream() {
    if (handle_ >= 0) ::close(handle_);
}

// ---------------------------------------------------------------------------------------
// TCustomMemoryStream

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
    if (position_ < 0 || count <= 0 || position_ >= size_) return 0;
    // Cut to what is left: size 10, position 8 and count 5 copy 2 bytes.
    Int64 n = std::min<Int64>(size_ - position_, count);
    std::memcpy(buffer, static_cast<const Byte*>(memory_) + position_, static_cast<std::size_t>(n));
    position_ += n;
    return static_cast<Integer>(n);
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
    Int64 base = origin == soCurrent ? position_ : origin == soEnd ? size_ : 0;
    Int64 target;
    // An offset that overflows the position is refused rather than wrapped.
    if (__builtin_add_overflow(base, offset, &target)) return -1;
    // Stored even when negative or past the end: Read then answers 0, while TMemoryStream::Write
    // refuses a negative position and fills a gap with zeros.
    position_ = target;
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
    if (size_ <= 0) return;
    const auto* p = static_cast<const Byte*>(memory_);
    Int64 left = size_;
    // Integer counts: a block above 2 GiB goes in pieces.
    while (left > 0) {
        auto n = static_cast<Integer>(std::min<Int64>(left, 0x40000000));
        stream.WriteBuffer(p, n);
        p += n;
        left -= n;
    }
}

void TCustomMemoryStream::SaveToFile(const String& fileName) {
    // The file is created before anything is copied, so an empty stream still leaves an empty
    // file.
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

// ---------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::~TMemoryStream() { Clear(); }

// Rounds the wanted capacity up to a multiple of MemoryDelta, hands it back through newCapacity
// and resizes the block only when it differs from capacity_. A capacity equal to Size() stays
// exact. The new pointer is only returned; SetCapacity stores it.
Pointer TMemoryStream::Realloc(NativeInt& newCapacity) {
    if (newCapacity > 0 && newCapacity != Size()) {
        if (newCapacity > std::numeric_limits<NativeInt>::max() - MemoryDelta)
            throw EStreamError(u"Out of memory while expanding memory stream");
        // The mask works only while MemoryDelta is a power of two; with 8192, a request for 10000
        // would become 16384.
        newCapacity = (newCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
    }
    Pointer result = Memory();
    if (newCapacity != capacity_) {
        if (newCapacity == 0) {
            std::free(Memory());
            result = nullptr;
        } else {
            // A failed realloc leaves the old block alone, and nothing has been stored yet, so the
            // stream still holds its old contents after the throw.
            result = std::realloc(Memory(), static_cast<std::size_t>(newCapacity));
            if (!result) throw EStreamError(u"Out of memory while expanding memory stream");
        }
    }
    return result;
}

void TMemoryStream::SetCapacity(NativeInt newCapacity) {
    // Realloc may change newCapacity by reference, so it must run before the lines that use it. If
    // the result is below the size, the size is cut to match and the bytes beyond are lost.
    Pointer memory = Realloc(newCapacity);
    SetPointer(memory, std::min<Int64>(Size(), newCapacity));
    capacity_ = newCapacity;
}

void TMemoryStream::Clear() {
    SetCapacity(0);
    SetPositionValue(0);
}

void TMemoryStream::SetSize(Int64 newSize) {
    if (newSize < 0) throw EStreamError(u"Invalid stream size (" + IntToText(newSize) + u")");
    Int64 oldSize = Size();
    Int64 oldPosition = PositionValue();
    SetCapacity(static_cast<NativeInt>(newSize));
    // New bytes read as zeros rather than whatever the allocator left there.
    if (newSize > oldSize) std::memset(static_cast<Byte*>(Memory()) + oldSize, 0, static_cast<std::size_t>(newSize - oldSize));
    // SetCapacity can lower the size but not raise it, so a larger size is set here, once the new
    // bytes are zeroed.
    SetPointer(Memory(), newSize);
    if (oldPosition > newSize) Seek(0, soEnd);
}

Integer TMemoryStream::Write(const void* buffer, Integer count) {
    Int64 pos = PositionValue();
    Int64 newPos;
    if (pos < 0 || count <= 0 || __builtin_add_overflow(pos, Int64(count), &newPos)) return 0;
    Int64 size = Size();
    if (newPos > size) {
        // Growing by half again each time keeps a long run of small writes linear; growing
        // by the fixed step alone copied the whole buffer every few kilobytes.
        if (newPos > capacity_) {
            // With capacity 16384, a write ending at 16385 asks for 24576, while one ending at
            // 50000 asks for exactly that. The test against a third of the maximum keeps the sum
            // from overflowing; above it only the needed size is asked for.
            Int64 grown = capacity_ < std::numeric_limits<NativeInt>::max() / 3 ? capacity_ + capacity_ / 2 : newPos;
            SetCapacity(static_cast<NativeInt>(std::max(newPos, grown)));
        }
        // A write beyond the end leaves no stale bytes in the gap.
        if (pos > size) std::memset(static_cast<Byte*>(Memory()) + size, 0, static_cast<std::size_t>(pos - size));
        SetPointer(Memory(), newPos);
    }
    std::memmove(static_cast<Byte*>(Memory()) + pos, buffer, static_cast<std::size_t>(count));
    SetPositionValue(newPos);
    return count;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    Int64 count = stream.Size();
    // This stream's own position is not reset: it stays where it was unless it lies past the new
    // size.
    SetSize(count);
    auto* p = static_cast<Byte*>(Memory());
    while (count > 0) {
        auto n = static_cast<Integer>(std::min<Int64>(count, 0x40000000));
        stream.ReadBuffer(p, n);
        p += n;
        count -= n;
    }
}

void TMemoryStream::LoadFromFile(const String& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

// ---------------------------------------------------------------------------------------
// TBytesStream

TBytesStream::TBytesStream(TBytes bytes) : bytes_(std::move(bytes)) {
    // The stream works directly in the vector's memory, so its pointer must be renewed whenever
    // the vector reallocates; SetCapacity does that with what Realloc returns.
    SetPointer(bytes_.empty() ? nullptr : bytes_.data(), static_cast<Int64>(bytes_.size()));
    NativeInt capacity = static_cast<NativeInt>(bytes_.size());
    // Record the capacity without reallocating: Realloc keeps the block when it is unchanged.
    SetCapacity(capacity);
}

// Clearing must happen here, while the virtual Realloc is still the one that empties the vector.
// The base destructor's Clear then finds a capacity of 0 and does not pass vector memory to
// std::free.
TBytesStream::~TBytesStream() { Clear(); }

Pointer TBytesStream::Realloc(NativeInt& newCapacity) {
    if (newCapacity == static_cast<NativeInt>(bytes_.size()))
        return bytes_.empty() ? nullptr : bytes_.data();
    // Adds a quarter as room for later writes: 1000 becomes 1250. A capacity equal to Size() stays
    // exact.
    if (newCapacity > 0 && newCapacity != Size()) newCapacity += newCapacity / 4;
    try {
        bytes_.resize(static_cast<std::size_t>(newCapacity));
    } catch (const std::bad_alloc&) {
        throw EStreamError(u"Out of memory while expanding memory stream");
    } catch (const std::length_error&) {
        throw EStreamError(u"Out of memory while expanding memory stream");
    }
    if (newCapacity == 0) bytes_.shrink_to_fit();
    return bytes_.empty() ? nullptr : bytes_.data();
}

// ---------------------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream(const String& text) : encoding_(TEncodingKind::Unicode) {
    WriteString(text);
    SetPosition(0);
}

TStringStream::TStringStream(const AnsiString& bytes) : encoding_(TEncodingKind::Ansi) {
    WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    SetPosition(0);
}

String TStringStream::DataString() {
    const auto* p = static_cast<const Byte*>(Memory());
    auto n = static_cast<std::size_t>(Size());
    // The 8-bit form holds text in the process ANSI code page, like every AnsiString.
    if (encoding_ == TEncodingKind::Ansi) return AnsiToString(std::string_view(reinterpret_cast<const char*>(p), n));
    // Two bytes make one character, low byte first, and an odd last byte is dropped: 5 bytes give
    // 2 characters.
    String out(n / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<Char>(p[2 * i] | (p[2 * i + 1] << 8));
    return out;
}

AnsiString TStringStream::AnsiDataString() {
    return AnsiString(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
}

void TStringStream::WriteString(const String& text) {
    if (encoding_ == TEncodingKind::Ansi) {
        AnsiString bytes = StringToAnsi(text);
        WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
        return;
    }
    std::vector<Byte> bytes(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Splitting by hand fixes the low byte first whatever the machine's own order: U+20AC is
        // stored as AC 20.
        bytes[2 * i] = static_cast<Byte>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<Byte>(text[i] >> 8);
    }
    WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

String TStringStream::ReadString(Integer count) {
    if (count <= 0) return String();
    Int64 unit = encoding_ == TEncodingKind::Ansi ? 1 : 2;
    // Counts only whole characters, so ReadBuffer below is not asked for more than is there. With
    // 5 bytes left in the 16-bit form, a count of 10 reads 2 characters and leaves the odd byte.
    Int64 available = std::max<Int64>(0, Size() - PositionValue()) / unit;
    auto chars = static_cast<std::size_t>(std::min<Int64>(count, available));
    std::vector<Byte> bytes(chars * static_cast<std::size_t>(unit));
    ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    if (encoding_ == TEncodingKind::Ansi)
        return AnsiToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    String out(chars, u'\0');
    for (std::size_t i = 0; i < chars; ++i) out[i] = static_cast<Char>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

// ---------------------------------------------------------------------------------------
// Resources

namespace {

String UpperAscii(String s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    return s;
}

struct ResourceTable {
    std::mutex lock;
    std::map<std::pair<String, String>, std::shared_ptr<const TBytes>> entries;
};

// The table is built on first use, so registrations made during static initialisation elsewhere
// find it ready.
ResourceTable& Resources() {
    static ResourceTable table;
    return table;
}

}  // namespace

String ResourceIdName(Integer id) { return u"#" + IntToText(id); }

void RegisterResource(const String& name, const String& type, TBytes bytes) {
    auto& table = Resources();
    auto data = std::make_shared<const TBytes>(std::move(bytes));
    std::lock_guard guard(table.lock);
    // Registering the same name and type again replaces the entry; streams already open keep the
    // old bytes through their own shared pointer.
    table.entries[{UpperAscii(name), UpperAscii(type)}] = std::move(data);
}

std::shared_ptr<const TBytes> FindResourceBytes(const String& name, const String& type) {
    auto& table = Resources();
    std::lock_guard guard(table.lock);
    auto it = table.entries.find({UpperAscii(name), UpperAscii(type)});
    return it == table.entries.end() ? nullptr : it->second;
}

TResourceStream::TResourceStream(NativeUInt, const String& resName, const String& resType)
    : bytes_(FindResourceBytes(resName, resType)) {
    if (!bytes_) throw EResNotFound(u"Resource " + resName + u" not found");
    // The bytes are shared and never written: Write is refused below.
    SetPointer(const_cast<Byte*>(bytes_->data()), static_cast<Int64>(bytes_->size()));
}

TResourceStream::TResourceStream(NativeUInt instance, Integer resId, const String& resType)
    : TResourceStream(instance, ResourceIdName(resId), resType) {}

Integer TResourceStream::Write(const void*, Integer) {
    throw EStreamError(u"Can't write to a read-only resource stream");
}
