#pragma once
// Byte streams: the abstract TStream, streams over POSIX file descriptors and named files,
// memory streams (growable, over a byte vector, over text) and read-only streams over the
// resources compiled into the program.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <type_traits>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
// The older origin names; the same values, so either spelling reaches the same Seek.
inline constexpr TSeekOrigin soFromBeginning = soBeginning;
inline constexpr TSeekOrigin soFromCurrent = soCurrent;
inline constexpr TSeekOrigin soFromEnd = soEnd;

// File open modes: the access in the low two bits, the share mode in bits 4..6, fmCreate
// alone in the high byte (it may be combined with a share mode).
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;
inline constexpr Word fmCreate = 0xFF00;

class TStream : public TObject {
    QV_CLASS(TStream, TObject)

    // Transfer up to count bytes and answer how many moved; a negative count moves nothing.
    virtual Integer Read(void* buffer, Integer count) = 0;
    virtual Integer Write(const void* buffer, Integer count) = 0;
    // Answers the new position, or -1 when the stream cannot move there.
    virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

    // Whole transfers: a short one raises EReadError "Stream read error" or
    // EWriteError "Stream write error".
    void ReadBuffer(void* buffer, Integer count);
    void WriteBuffer(const void* buffer, Integer count);

    Int64 Position();
    void SetPosition(Int64 position) { Seek(position, soBeginning); }
    virtual Int64 Size();
    virtual void SetSize(Int64 newSize);

    // Copies count bytes from source's current position; a count of 0 (or less) copies the
    // whole source from its beginning. Answers the number of bytes copied; a short source
    // raises the read error.
    Int64 CopyFrom(TStream& source, Int64 count);

    // Typed helpers for plain values: ReadData/WriteData answer the byte count moved,
    // ReadBufferData/WriteBufferData raise on a short transfer.
    template <typename T>
    Integer ReadData(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return Read(&value, static_cast<Integer>(sizeof(T)));
    }
    template <typename T>
    Integer WriteData(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return Write(&value, static_cast<Integer>(sizeof(T)));
    }
    template <typename T>
    void ReadBufferData(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        ReadBuffer(&value, static_cast<Integer>(sizeof(T)));
    }
    template <typename T>
    void WriteBufferData(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        WriteBuffer(&value, static_cast<Integer>(sizeof(T)));
    }
};

// A stream over a POSIX file descriptor it does not own.
class THandleStream : public TStream {
    QV_CLASS(THandleStream, TStream)
    explicit THandleStream(int handle) : handle_(handle) {}

    int Handle() const { return handle_; }

    Integer Read(void* buffer, Integer count) override;
    Integer Write(const void* buffer, Integer count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    // Moves the position to newSize and cuts or extends the file there; a failure raises
    // EOSError.
    void SetSize(Int64 newSize) override;

protected:
    int handle_;
};

// A stream over a named file, opened in its constructor and closed in its destructor.
// Failures raise EFCreateError "Cannot create file "%s". %s" or EFOpenError
// "Cannot open file "%s". %s" with the full path and the system's text. Share modes are
// accepted and not enforced: POSIX has no mandatory file sharing.
class TFileStream : public THandleStream {
    QV_CLASS(TFileStream, THandleStream)
    TFileStream(const String& fileName, Word mode, Cardinal rights = 0);
    ~TFileStream() override;

    const String& FileName() const { return fileName_; }

private:
    String fileName_;
};

// A stream over a block of memory that someone else provides (SetPointer). Seeking past the
// end is allowed; reading there answers nothing.
class TCustomMemoryStream : public TStream {
    QV_CLASS(TCustomMemoryStream, TStream)
    Pointer Memory() const { return memory_; }

    Integer Read(void* buffer, Integer count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    Int64 Size() override { return size_; }

    void SaveToStream(TStream& stream);
    void SaveToFile(const String& fileName);

protected:
    void SetPointer(Pointer memory, Int64 size) {
        memory_ = memory;
        size_ = size;
    }
    Int64 PositionValue() const { return position_; }
    void SetPositionValue(Int64 position) { position_ = position; }

private:
    Pointer memory_ = nullptr;
    Int64 size_ = 0;
    Int64 position_ = 0;
};

// A growable memory stream. A write past the end extends the stream, and any gap between
// the old end and the write is zero-filled, as are bytes added by SetSize.
//
// Memory is obtained through the virtual Realloc, so a descendant may round capacities or
// use its own allocator; such a descendant calls Clear() in its own destructor, because by
// the time this class's destructor runs the override is gone.
class TMemoryStream : public TCustomMemoryStream {
    QV_CLASS(TMemoryStream, TCustomMemoryStream)
    TMemoryStream() = default;
    ~TMemoryStream() override;

    Integer Write(const void* buffer, Integer count) override;
    void SetSize(Int64 newSize) override;

    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const String& fileName);

    NativeInt Capacity() const { return capacity_; }

protected:
    // Growth step of the default Realloc.
    static constexpr NativeInt MemoryDelta = 0x2000;

    // Answers a block of newCapacity bytes holding the current contents (the old block when
    // the capacity is kept), or nullptr for a capacity of 0; may raise newCapacity (rounding).
    // Failure raises EStreamError "Out of memory while expanding memory stream".
    virtual Pointer Realloc(NativeInt& newCapacity);
    void SetCapacity(NativeInt newCapacity);

private:
    NativeInt capacity_ = 0;
};

// A memory stream whose storage is a byte vector. Bytes() may be longer than Size(): its
// length is the capacity.
class TBytesStream : public TMemoryStream {
    QV_CLASS(TBytesStream, TMemoryStream)
    TBytesStream() = default;
    explicit TBytesStream(TBytes bytes);
    ~TBytesStream() override;

    const TBytes& Bytes() const { return bytes_; }

protected:
    Pointer Realloc(NativeInt& newCapacity) override;

private:
    TBytes bytes_;
};

// A memory stream over text: UTF-16 (little-endian code units) for String, or 8-bit bytes
// as given for AnsiString.
class TStringStream : public TBytesStream {
    QV_CLASS(TStringStream, TBytesStream)
    enum class TEncodingKind { Ansi, Unicode };

    TStringStream() : TStringStream(String()) {}
    explicit TStringStream(const String& text);
    explicit TStringStream(const AnsiString& bytes);

    TEncodingKind Encoding() const { return encoding_; }

    // The whole contents as text. The 8-bit form is decoded in the process ANSI code page
    // (GetACP), and WriteString encodes into it.
    String DataString();
    // The whole contents as raw bytes.
    AnsiString AnsiDataString();

    // Writes text at the position in the stream's encoding.
    void WriteString(const String& text);
    // Reads up to count characters from the position.
    String ReadString(Integer count);

private:
    TEncodingKind encoding_;
};

// Resources compiled into the program. Names and types are strings; integer identifiers are
// written "#n" (ResourceIdName). Lookups ignore ASCII case, as resource names do.
inline constexpr Char RT_CURSOR[] = u"#1";
inline constexpr Char RT_BITMAP[] = u"#2";
inline constexpr Char RT_ICON[] = u"#3";
inline constexpr Char RT_MENU[] = u"#4";
inline constexpr Char RT_DIALOG[] = u"#5";
inline constexpr Char RT_STRING[] = u"#6";
inline constexpr Char RT_FONT[] = u"#8";
inline constexpr Char RT_RCDATA[] = u"#10";
inline constexpr Char RT_GROUP_CURSOR[] = u"#12";
inline constexpr Char RT_GROUP_ICON[] = u"#14";
inline constexpr Char RT_VERSION[] = u"#16";

String ResourceIdName(Integer id);
// Adds or replaces a resource. Streams already open on a replaced resource keep the old bytes.
void RegisterResource(const String& name, const String& type, TBytes bytes);
// The bytes of a resource, or nullptr when none is registered under that name and type.
std::shared_ptr<const TBytes> FindResourceBytes(const String& name, const String& type);

// A read-only stream over a registered resource; a missing one raises EResNotFound
// "Resource %s not found", a write raises EStreamError. The instance handle is accepted for
// the callers' sake: every resource belongs to the one program.
class TResourceStream : public TCustomMemoryStream {
    QV_CLASS(TResourceStream, TCustomMemoryStream)
    TResourceStream(NativeUInt instance, const String& resName, const String& resType);
    // The resource with an integer identifier.
    TResourceStream(NativeUInt instance, Integer resId, const String& resType);

    Integer Write(const void* buffer, Integer count) override;

private:
    std::shared_ptr<const TBytes> bytes_;
};
