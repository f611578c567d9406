#pragma once
// Raw-buffer and text utilities of the data-access layers: numbers to and from bytes
// (BitConverter), raw memory and strings from pointers (Marshal), byte copies (Buffer), the
// text encodings (Encoding and its UTF-16, UTF-8 and code-page kinds) and a growable UTF-16
// text builder. Byte order is the machine's own (little-endian). 8-bit text is in the
// process ANSI code page.
//
// Indexes and counts that come from callers are checked: a range outside an array or a
// string raises EArgumentOutOfRangeException "Index or count out of range" rather than
// reading or writing outside it.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <string_view>
#include <vector>

class BitConverter {
public:
    static TBytes GetBytes(Word value);
    static TBytes GetBytes(Cardinal value);
    static TBytes GetBytes(Int64 value);
    static TBytes GetBytes(Double value);
    static TBytes GetBytes(Single value);

    static Double Int64BitsToDouble(Int64 value);
    static Int64 DoubleToInt64Bits(Double value);

    static Double ToDouble(const TBytes& value, Integer startIndex);
    static Int64 ToInt64(const TBytes& value, Integer startIndex);
    static Integer ToInt32(const TBytes& value, Integer startIndex);
    static Word ToUInt16(const TBytes& value, Integer startIndex);
    static Single ToSingle(const TBytes& value, Integer startIndex);
    static SmallInt ToInt16(const TBytes& value, Integer startIndex);
    static Cardinal ToUInt32(const TBytes& value, Integer startIndex);
    // From raw memory: the caller vouches for the bytes.
    static Double ToDouble(const void* value, Integer startIndex);
    static Int64 ToInt64(const void* value, Integer startIndex);
    static Integer ToInt32(const void* value, Integer startIndex);
    static Word ToUInt16(const void* value, Integer startIndex);
};

class Marshal {
public:
    // Blocks of the program's own heap; every record buffer, blob piece and temporary buffer
    // of the data-access layers comes from here. A failed allocation raises EOutOfMemory.
    static Pointer AllocHGlobal(NativeInt cb);
    static Pointer ReallocHGlobal(Pointer pv, NativeInt cb);
    static void FreeHGlobal(Pointer hglobal);

    static Byte ReadByte(const void* ptr, Integer ofs = 0);
    static SmallInt ReadInt16(const void* ptr, Integer ofs = 0);
    static Integer ReadInt32(const void* ptr, Integer ofs = 0);
    static Int64 ReadInt64(const void* ptr, Integer ofs = 0);
    static Pointer ReadIntPtr(const void* ptr, Integer ofs = 0);
    static void WriteByte(void* ptr, Byte val);
    static void WriteByte(void* ptr, Integer ofs, Byte val);
    static void WriteInt16(void* ptr, SmallInt val);
    static void WriteInt16(void* ptr, Integer ofs, SmallInt val);
    static void WriteInt32(void* ptr, Integer val);
    static void WriteInt32(void* ptr, Integer ofs, Integer val);
    static void WriteInt64(void* ptr, Int64 val);
    static void WriteInt64(void* ptr, Integer ofs, Int64 val);
    static void WriteInt64(void* ptr, Double val);
    static void WriteInt64(void* ptr, Integer ofs, Double val);
    static void WriteIntPtr(void* ptr, Pointer val);
    static void WriteIntPtr(void* ptr, Integer ofs, Pointer val);

    // len <= 0 reads up to the zero terminator, otherwise exactly len bytes (characters).
    static AnsiString PtrToStringAnsi(const void* ptr, Integer len = 0);
    static WideString PtrToStringUni(const void* ptr, Integer len = 0);
    // The string's own character data (no copy: valid while the string lives and is not
    // changed). FreeCoTaskMem is their counterpart and does nothing.
    static const AnsiChar* StringToHGlobalAnsi(const AnsiString& s) { return s.c_str(); }
    static const WideChar* StringToHGlobalUni(const WideString& s) { return s.c_str(); }
    static void FreeCoTaskMem(const void*) {}

    // length bytes between an array (at startIndex) and raw memory.
    static void Copy(const TBytes& source, Integer startIndex, void* destination, Integer length);
    static void Copy(const void* source, TBytes& destination, Integer startIndex, Integer length);

    // The object's interface pointer with one reference added; the interface's own counting.
    static IInterface* GetIUnknownForObject(IInterface* o);
    static Integer AddRef(IInterface* pUnk);
    static Integer Release(IInterface* pUnk);
};

class Buffer {
public:
    static void BlockCopy(const TBytes& src, Integer srcOffset, TBytes& dst, Integer dstOffset, Integer count);
    static Byte GetByte(const TBytes& src, Integer index);
    static void SetByte(TBytes& src, Integer index, Byte value);
};

// A text encoding. The GetString forms answer 8-bit text, the GetWideString forms UTF-16
// text; the indexed GetBytes forms answer the number of bytes written.
class Encoding : public TObject {
    QV_CLASS(Encoding, TObject)

    virtual TBytes GetBytes(const AnsiString& chars);
    virtual Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                             Integer byteIndex);
    virtual TBytes GetBytes(const WideString& chars);
    virtual Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                             Integer byteIndex);
    virtual AnsiString GetString(const TBytes& bytes);
    virtual AnsiString GetString(const TBytes& bytes, Integer index, Integer count);
    virtual WideString GetWideString(const TBytes& bytes);
    virtual WideString GetWideString(const TBytes& bytes, Integer index, Integer count);
    // The most bytes charCount characters can take.
    virtual Integer GetMaxByteCount(Integer charCount);

    // The shared instances: the process ANSI code page, UTF-16LE and UTF-8.
    static Encoding* Default();
    static Encoding* Unicode();
    static Encoding* UTF8();
    // 1200 gives Unicode(), 65001 UTF8(), the process ANSI code page Default(); any other
    // page its CodePageEncoding, created on first request and kept for the process.
    static Encoding* GetEncoding(Cardinal codePage);

    // Re-encodes a byte range; the same encoding on both sides copies the bytes.
    static TBytes Convert(Encoding* srcEncoding, Encoding* dstEncoding, const TBytes& bytes);
    static TBytes Convert(Encoding* srcEncoding, Encoding* dstEncoding, const TBytes& bytes, Integer index,
                          Integer count);
};

class UnicodeEncoding : public Encoding {
    QV_CLASS(UnicodeEncoding, Encoding)

    using Encoding::GetBytes;
    using Encoding::GetString;
    using Encoding::GetWideString;
    TBytes GetBytes(const AnsiString& chars) override;
    Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                     Integer byteIndex) override;
    TBytes GetBytes(const WideString& chars) override;
    Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                     Integer byteIndex) override;
    AnsiString GetString(const TBytes& bytes, Integer index, Integer count) override;
    WideString GetWideString(const TBytes& bytes, Integer index, Integer count) override;
    Integer GetMaxByteCount(Integer charCount) override;
};

class UTF8Encoding : public Encoding {
    QV_CLASS(UTF8Encoding, Encoding)

    using Encoding::GetBytes;
    using Encoding::GetString;
    using Encoding::GetWideString;
    TBytes GetBytes(const AnsiString& chars) override;
    // Not available for UTF-8: an assertion failure "not implemented".
    Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                     Integer byteIndex) override;
    TBytes GetBytes(const WideString& chars) override;
    Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                     Integer byteIndex) override;
    AnsiString GetString(const TBytes& bytes, Integer index, Integer count) override;
    WideString GetWideString(const TBytes& bytes, Integer index, Integer count) override;
    Integer GetMaxByteCount(Integer charCount) override;
};

// A code page of the platform's conversions. An unsupported page raises EOSError when text
// is converted.
class CodePageEncoding : public Encoding {
    QV_CLASS(CodePageEncoding, Encoding)

    explicit CodePageEncoding(Cardinal codePage = 0) : FCodePage(codePage) {}
    Cardinal CodePage() const { return FCodePage; }

    using Encoding::GetBytes;
    using Encoding::GetString;
    using Encoding::GetWideString;
    TBytes GetBytes(const AnsiString& chars) override;
    Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                     Integer byteIndex) override;
    TBytes GetBytes(const WideString& chars) override;
    // Converts charCount characters into bytes from byteIndex, as many whole characters as
    // the array's remaining room holds; answers the bytes written.
    Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                     Integer byteIndex) override;
    AnsiString GetString(const TBytes& bytes, Integer index, Integer count) override;
    WideString GetWideString(const TBytes& bytes, Integer index, Integer count) override;
    Integer GetMaxByteCount(Integer charCount) override;

private:
    Cardinal FCodePage;
};

// A growable UTF-16 text builder. When the free room is smaller than what is added, the
// capacity becomes what is needed plus the length plus half the current capacity.
class WideStringBuilder : public TObject {
    QV_CLASS(WideStringBuilder, TObject)

    explicit WideStringBuilder(Integer capacity = 16);
    WideStringBuilder(const WideString& value, Integer capacity);

    void Append(const WideString& value);
    // count characters from the 0-based startIndex.
    void Append(const WideString& value, Integer startIndex, Integer count);
    void Append(WideChar value);
    void Append(WideChar value, Integer repeatCount);
    // Nothing for nil or an empty builder.
    void Append(const WideStringBuilder* value);
    // Inserts value before the 0-based index (0..Length).
    void Insert(Integer index, const WideString& value);
    // Every occurrence of oldValue, searched from the start and never inside replacement
    // text; an empty oldValue changes nothing.
    void Replace(const WideString& oldValue, const WideString& newValue);
    WideString ToString() const;

    Integer Length() const { return FActualLength; }
    // Grows the capacity as appending does; new characters are zero.
    void SetLength(Integer value);
    Integer Capacity() const { return static_cast<Integer>(FString.size()); }

private:
    void MakeRoom(Integer extra);
    std::vector<WideChar> FString;
    Integer FActualLength = 0;
};
