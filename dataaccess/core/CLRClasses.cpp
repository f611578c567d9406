/*
 * Moves numbers, text and raw bytes between arrays, unmanaged memory and strings for the layers
 * above. Reads and writes of numbers end in a few memcpy templates, and array ranges go through
 * CheckRange before bytes are touched, while raw pointers are taken as given. The encodings meet
 * in UTF-16: Convert decodes with the source's GetWideString and encodes with the target's
 * GetBytes. Shared encoding objects live in one process-wide TEncodings, whose lock guards the
 * list of code pages that grows on demand. The text builder keeps its capacity as the vector's
 * size and its text length in FActualLength.
 */
#include "dataaccess/core/CLRClasses.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

[[noreturn]] void OutOfRange() { throw EArgumentOutOfRangeException(u"Index or count out of range"); }

// Whether [index, index + count) lies inside a sequence of size elements.
bool InRange(std::size_t size, Integer index, Integer count) {
    // The signs are tested before the casts, because a negative value cast to size_t would become
    // huge. The sum is taken in size_t, where two non-negative Integers cannot overflow. For size
    // 8, index 6 with count 2 gives 8 and passes, count 3 gives 9 and fails; index 8 with count 0
    // passes.
    return index >= 0 && count >= 0 && static_cast<std::size_t>(index) + static_cast<std::size_t>(count) <= size;
}

void CheckRange(std::size_t size, Integer index, Integer count) {
    if (!InRange(size, index, count)) OutOfRange();
}

// Copies the value's bytes as they lie in memory, so a Word of 0x0102 gives 02 01 on a
// little-endian machine.
template <typename T>
TBytes BytesOf(T value) {
    TBytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

template <typename T>
T FromBytes(const TBytes& bytes, Integer startIndex) {
    // The whole width of T must fit, not just its first byte: from an 8-byte array an Integer can
    // be read at index 4, while index 5 raises.
    CheckRange(bytes.size(), startIndex, static_cast<Integer>(sizeof(T)));
    T value;
    std::memcpy(&value, bytes.data() + startIndex, sizeof(T));
    return value;
}

// The offset counts bytes, whatever T is. Copying with memcpy instead of dereferencing a T* lets
// the value sit at an unaligned address, as fields of packed record buffers may. No bounds are
// known here, so the caller answers for the range.
template <typename T>
T FromMemory(const void* p, Integer startIndex) {
    T value;
    std::memcpy(&value, static_cast<const Byte*>(p) + startIndex, sizeof(T));
    return value;
}

// Counterpart of FromMemory, with the same byte offset and freedom of alignment; exactly sizeof(T)
// bytes are overwritten.
template <typename T>
void ToMemory(void* p, Integer ofs, T value) {
    std::memcpy(static_cast<Byte*>(p) + ofs, &value, sizeof(T));
}

TBytes WideBytes(std::u16string_view text) {
    TBytes bytes(text.size() * 2);
    // An empty vector may answer a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

TBytes AnsiBytes(std::string_view text) { return TBytes(text.begin(), text.end()); }

}  // namespace

// --- BitConverter ---------------------------------------------------------------------------

TBytes BitConverter::GetBytes(Word value) { return BytesOf(value); }
TBytes BitConverter::GetBytes(Cardinal value) { return BytesOf(value); }
TBytes BitConverter::GetBytes(Int64 value) { return BytesOf(value); }
TBytes BitConverter::GetBytes(Double value) { return BytesOf(value); }
TBytes BitConverter::GetBytes(Single value) { return BytesOf(value); }

// Reinterprets the 64 bits without converting the number: 0x3FF0000000000000 becomes 1.0, not a
// large double. DoubleToInt64Bits is the exact reverse.
Double BitConverter::Int64BitsToDouble(Int64 value) {
    Double d;
    std::memcpy(&d, &value, sizeof d);
    return d;
}

Int64 BitConverter::DoubleToInt64Bits(Double value) {
    Int64 i;
    std::memcpy(&i, &value, sizeof i);
    return i;
}

Double BitConverter::ToDouble(const TBytes& value, Integer startIndex) { return FromBytes<Double>(value, startIndex); }
Int64 BitConverter::ToInt64(const TBytes& value, Integer startIndex) { return FromBytes<Int64>(value, startIndex); }
Integer BitConverter::ToInt32(const TBytes& value, Integer startIndex) { return FromBytes<Integer>(value, startIndex); }
Word BitConverter::ToUInt16(const TBytes& value, Integer startIndex) { return FromBytes<Word>(value, startIndex); }
Single BitConverter::ToSingle(const TBytes& value, Integer startIndex) { return FromBytes<Single>(value, startIndex); }
SmallInt BitConverter::ToInt16(const TBytes& value, Integer startIndex) {
    return FromBytes<SmallInt>(value, startIndex);
}
Cardinal BitConverter::ToUInt32(const TBytes& value, Integer startIndex) {
    return FromBytes<Cardinal>(value, startIndex);
}
Double BitConverter::ToDouble(const void* value, Integer startIndex) { return FromMemory<Double>(value, startIndex); }
Int64 BitConverter::ToInt64(const void* value, Integer startIndex) { return FromMemory<Int64>(value, startIndex); }
Integer BitConverter::ToInt32(const void* value, Integer startIndex) {
    return FromMemory<Integer>(value, startIndex);
}
Word BitConverter::ToUInt16(const void* value, Integer startIndex) { return FromMemory<Word>(value, startIndex); }

// --- Marshal --------------------------------------------------------------------------------

Pointer Marshal::AllocHGlobal(NativeInt cb) {
    if (cb < 0) OutOfRange();
    // A request for 0 bytes takes 1, since malloc(0) may answer null, and that would be taken for
    // a failed allocation below.
    Pointer p = std::malloc(cb > 0 ? static_cast<std::size_t>(cb) : 1);
    if (!p) throw EOutOfMemory(u"Out of memory");
    return p;
}

// A null pv works as a fresh allocation. On success the old pointer must no longer be used, as the
// block may have moved; when EOutOfMemory is raised the old block is untouched and still the
// caller's to free.
Pointer Marshal::ReallocHGlobal(Pointer pv, NativeInt cb) {
    if (cb < 0) OutOfRange();
    // realloc to 0 bytes may free the block and answer null, so a size of 0 keeps a 1-byte block
    // alive instead.
    Pointer p = std::realloc(pv, cb > 0 ? static_cast<std::size_t>(cb) : 1);
    if (!p) throw EOutOfMemory(u"Out of memory");
    return p;
}

// Takes only pointers from AllocHGlobal or ReallocHGlobal, which share the C heap; null is
// accepted and does nothing.
void Marshal::FreeHGlobal(Pointer hglobal) { std::free(hglobal); }

Byte Marshal::ReadByte(const void* ptr, Integer ofs) { return FromMemory<Byte>(ptr, ofs); }
SmallInt Marshal::ReadInt16(const void* ptr, Integer ofs) { return FromMemory<SmallInt>(ptr, ofs); }
Integer Marshal::ReadInt32(const void* ptr, Integer ofs) { return FromMemory<Integer>(ptr, ofs); }
Int64 Marshal::ReadInt64(const void* ptr, Integer ofs) { return FromMemory<Int64>(ptr, ofs); }
Pointer Marshal::ReadIntPtr(const void* ptr, Integer ofs) { return FromMemory<Pointer>(ptr, ofs); }
void Marshal::WriteByte(void* ptr, Byte val) { ToMemory(ptr, 0, val); }
void Marshal::WriteByte(void* ptr, Integer ofs, Byte val) { ToMemory(ptr, ofs, val); }
void Marshal::WriteInt16(void* ptr, SmallInt val) { ToMemory(ptr, 0, val); }
void Marshal::WriteInt16(void* ptr, Integer ofs, SmallInt val) { ToMemory(ptr, ofs, val); }
void Marshal::WriteInt32(void* ptr, Integer val) { ToMemory(ptr, 0, val); }
void Marshal::WriteInt32(void* ptr, Integer ofs, Integer val) { ToMemory(ptr, ofs, val); }
void Marshal::WriteInt64(void* ptr, Int64 val) { ToMemory(ptr, 0, val); }
void Marshal::WriteInt64(void* ptr, Integer ofs, Int64 val) { ToMemory(ptr, ofs, val); }
// The Double overloads store the eight bytes of the floating-point value unchanged, with no
// rounding to an integer. The argument's type picks the overload, so a cast at the call site
// changes what is written.
void Marshal::WriteInt64(void* ptr, Double val) { ToMemory(ptr, 0, val); }
void Marshal::WriteInt64(void* ptr, Integer ofs, Double val) { ToMemory(ptr, ofs, val); }
void Marshal::WriteIntPtr(void* ptr, Pointer val) { ToMemory(ptr, 0, val); }
void Marshal::WriteIntPtr(void* ptr, Integer ofs, Pointer val) { ToMemory(ptr, ofs, val); }

AnsiString Marshal::PtrToStringAnsi(const void* ptr, Integer len) {
    if (!ptr) return AnsiString();
    const auto* p = static_cast<const AnsiChar*>(ptr);
    // With a positive len the text is taken by count, so zero bytes inside it are kept; otherwise
    // it ends before the first zero.
    return len <= 0 ? AnsiString(p) : AnsiString(p, static_cast<std::size_t>(len));
}

WideString Marshal::PtrToStringUni(const void* ptr, Integer len) {
    if (!ptr) return WideString();
    if (len > 0) {
        // len counts characters, so twice as many bytes are read, embedded zeros included. The
        // copy by bytes also copes with an odd address.
        WideString s(static_cast<std::size_t>(len), u'\0');
        std::memcpy(s.data(), ptr, s.size() * sizeof(WideChar));
        return s;
    }
    // The text may sit at an odd address inside a raw buffer: read it unit by unit.
    WideString s;
    // i counts units while FromMemory wants a byte offset, hence i * 2. The terminator ends the
    // loop and is not part of the result; the memory must contain one.
    for (Integer i = 0;; ++i) {
        const WideChar c = FromMemory<WideChar>(ptr, i * 2);
        if (!c) break;
        s.push_back(c);
    }
    return s;
}

void Marshal::Copy(const TBytes& source, Integer startIndex, void* destination, Integer length) {
    // A zero length returns before the range check, so the start index and the pointer do not
    // matter then.
    if (length == 0) return;
    CheckRange(source.size(), startIndex, length);
    // memmove rather than memcpy, so the raw destination may overlap the array's own bytes.
    std::memmove(destination, source.data() + startIndex, static_cast<std::size_t>(length));
}

// The array must already be large enough: it is not grown, and a range past its end raises before
// a byte is written.
void Marshal::Copy(const void* source, TBytes& destination, Integer startIndex, Integer length) {
    if (length == 0) return;
    CheckRange(destination.size(), startIndex, length);
    std::memmove(destination.data() + startIndex, source, static_cast<std::size_t>(length));
}

// The caller owns the added reference and has to give it back through Release. Null passes through
// uncounted.
IInterface* Marshal::GetIUnknownForObject(IInterface* o) {
    if (o) o->_AddRef();
    return o;
}

// AddRef and Release call straight through the pointer, so unlike GetIUnknownForObject they need a
// non-null one. The answer is whatever count the object reports; after the last Release the
// pointer must not be used.
Integer Marshal::AddRef(IInterface* pUnk) { return pUnk->_AddRef(); }
Integer Marshal::Release(IInterface* pUnk) { return pUnk->_Release(); }

// --- Buffer ---------------------------------------------------------------------------------

void Buffer::BlockCopy(const TBytes& src, Integer srcOffset, TBytes& dst, Integer dstOffset, Integer count) {
    if (count == 0) return;
    // Both ranges are checked before anything moves, so a refused copy leaves dst as it was.
    CheckRange(src.size(), srcOffset, count);
    CheckRange(dst.size(), dstOffset, count);
    // src and dst may be the same array with overlapping ranges, for example to shift bytes up by
    // one, which memmove handles and memcpy does not.
    std::memmove(dst.data() + dstOffset, src.data() + srcOffset, static_cast<std::size_t>(count));
}

Byte Buffer::GetByte(const TBytes& src, Integer index) {
    CheckRange(src.size(), index, 1);
    return src[static_cast<std::size_t>(index)];
}

void Buffer::SetByte(TBytes& src, Integer index, Byte value) {
    CheckRange(src.size(), index, 1);
    src[static_cast<std::size_t>(index)] = value;
}

// --- Encoding (the process ANSI code page) -------------------------------------------------

TBytes Encoding::GetBytes(const AnsiString& chars) { return AnsiBytes(chars); }

// In 8-bit text one AnsiChar is one byte, so charCount serves for both range checks and is also
// the answer. A count of zero or less answers 0 without looking at the indexes.
Integer Encoding::GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                           Integer byteIndex) {
    if (charCount <= 0) return 0;
    CheckRange(chars.size(), charIndex, charCount);
    CheckRange(bytes.size(), byteIndex, charCount);
    std::memcpy(bytes.data() + byteIndex, chars.data() + charIndex, static_cast<std::size_t>(charCount));
    return charCount;
}

TBytes Encoding::GetBytes(const WideString& chars) { return GetBytes(StringToAnsi(chars)); }

Integer Encoding::GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                           Integer byteIndex) {
    return GetBytes(StringToAnsi(chars), charIndex, charCount, bytes, byteIndex);
}

// Forwards to the indexed virtual form. The derived encodings override only that one, and the
// whole-array form then follows them; GetWideString works the same way.
AnsiString Encoding::GetString(const TBytes& bytes) {
    return GetString(bytes, 0, static_cast<Integer>(bytes.size()));
}

AnsiString Encoding::GetString(const TBytes& bytes, Integer index, Integer count) {
    if (count == 0) return AnsiString();
    CheckRange(bytes.size(), index, count);
    return AnsiString(reinterpret_cast<const AnsiChar*>(bytes.data()) + index, static_cast<std::size_t>(count));
}

WideString Encoding::GetWideString(const TBytes& bytes) {
    return GetWideString(bytes, 0, static_cast<Integer>(bytes.size()));
}

WideString Encoding::GetWideString(const TBytes& bytes, Integer index, Integer count) {
    return AnsiToString(GetString(bytes, index, count));
}

// Worst case for sizing a buffer: in a page whose characters take up to 2 bytes, 10 characters
// give 20.
Integer Encoding::GetMaxByteCount(Integer charCount) { return charCount * CodePageMaxCharSize(GetACP()); }

namespace {

// The three fixed encodings are reached without the lock; it guards codePages alone. The list
// holds pointers rather than objects, so an encoding already handed out stays at its address when
// the vector grows.
struct TEncodings {
    Encoding ansi;
    UnicodeEncoding unicode;
    UTF8Encoding utf8;
    std::mutex lock;
    std::vector<std::unique_ptr<CodePageEncoding>> codePages;
};

TEncodings& Encodings() {
    // Built on the first call, which C++ makes safe between threads, so it does not depend on the
    // initialization order of other globals.
    static TEncodings encodings;
    return encodings;
}

}  // namespace

Encoding* Encoding::Default() { return &Encodings().ansi; }
Encoding* Encoding::Unicode() { return &Encodings().unicode; }
Encoding* Encoding::UTF8() { return &Encodings().utf8; }

// The returned object belongs to the process-wide store and must not be deleted. The UTF-8 test
// comes before the ANSI one, so a process whose ANSI page is 65001 gets UTF8() rather than
// Default().
Encoding* Encoding::GetEncoding(Cardinal codePage) {
    if (codePage == CP_UTF16LE) return Unicode();
    if (codePage == CP_UTF8) return UTF8();
    if (codePage == GetACP()) return Default();
    TEncodings& all = Encodings();
    // Held over both the search and the insertion, so two threads asking for the same new page get
    // one object. The page's validity is not tested here but at conversion.
    std::lock_guard guard(all.lock);
    for (const auto& e : all.codePages)
        if (e->CodePage() == codePage) return e.get();
    all.codePages.push_back(std::make_unique<CodePageEncoding>(codePage));
    return all.codePages.back().get();
}

TBytes Encoding::Convert(Encoding* srcEncoding, Encoding* dstEncoding, const TBytes& bytes) {
    return Convert(srcEncoding, dstEncoding, bytes, 0, static_cast<Integer>(bytes.size()));
}

TBytes Encoding::Convert(Encoding* srcEncoding, Encoding* dstEncoding, const TBytes& bytes, Integer index,
                         Integer count) {
    // Checked before the branch because the copy below uses plain iterators, which check nothing.
    CheckRange(bytes.size(), index, count);
    // Compares object addresses, not code pages. GetEncoding answers the same object for the same
    // page, so this shortcut works for shared instances; two separate objects of one page take the
    // longer way through UTF-16.
    if (srcEncoding == dstEncoding) return TBytes(bytes.begin() + index, bytes.begin() + index + count);
    return dstEncoding->GetBytes(srcEncoding->GetWideString(bytes, index, count));
}

// --- UnicodeEncoding (UTF-16LE) --------------------------------------------------------------

TBytes UnicodeEncoding::GetBytes(const AnsiString& chars) { return GetBytes(AnsiToString(chars)); }

Integer UnicodeEncoding::GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                  Integer byteIndex) {
    return GetBytes(AnsiToString(chars), charIndex, charCount, bytes, byteIndex);
}

TBytes UnicodeEncoding::GetBytes(const WideString& chars) { return WideBytes(chars); }

Integer UnicodeEncoding::GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                  Integer byteIndex) {
    if (charCount <= 0) return 0;
    CheckRange(chars.size(), charIndex, charCount);
    // Each UTF-16 unit takes two bytes: 3 characters need 6 bytes from byteIndex, and 6 is the
    // answer.
    CheckRange(bytes.size(), byteIndex, charCount * 2);
    std::memcpy(bytes.data() + byteIndex, chars.data() + charIndex, static_cast<std::size_t>(charCount) * 2);
    return charCount * 2;
}

AnsiString UnicodeEncoding::GetString(const TBytes& bytes, Integer index, Integer count) {
    return StringToAnsi(GetWideString(bytes, index, count));
}

WideString UnicodeEncoding::GetWideString(const TBytes& bytes, Integer index, Integer count) {
    if (count == 0) return WideString();
    CheckRange(bytes.size(), index, count);
    // index and count are in bytes. An odd last byte is dropped: 5 bytes give 2 characters, and a
    // single byte gives an empty string, which is why the copy is guarded.
    WideString s(static_cast<std::size_t>(count / 2), u'\0');
    if (!s.empty()) std::memcpy(s.data(), bytes.data() + index, s.size() * 2);
    return s;
}

Integer UnicodeEncoding::GetMaxByteCount(Integer charCount) { return charCount * 2; }

// --- UTF8Encoding ---------------------------------------------------------------------------

TBytes UTF8Encoding::GetBytes(const AnsiString& chars) { return GetBytes(AnsiToString(chars)); }

Integer UTF8Encoding::GetBytes(const AnsiString&, Integer, Integer, TBytes&, Integer) {
    Assert(false, u"not implemented");
    return 0;
}

TBytes UTF8Encoding::GetBytes(const WideString& chars) { return AnsiBytes(StringToUtf8(chars)); }

Integer UTF8Encoding::GetBytes(const WideString&, Integer, Integer, TBytes&, Integer) {
    Assert(false, u"not implemented");
    return 0;
}

AnsiString UTF8Encoding::GetString(const TBytes& bytes, Integer index, Integer count) {
    // Any other count is checked by GetWideString, which this goes through before converting to
    // the ANSI page.
    if (count == 0) return AnsiString();
    return StringToAnsi(GetWideString(bytes, index, count));
}

WideString UTF8Encoding::GetWideString(const TBytes& bytes, Integer index, Integer count) {
    if (count == 0) return WideString();
    CheckRange(bytes.size(), index, count);
    return Utf8ToString(
        std::string_view(reinterpret_cast<const char*>(bytes.data()) + index, static_cast<std::size_t>(count)));
}

// A UTF-16 unit never takes more than 3 bytes of UTF-8 (a pair takes 4 for 2 units).
Integer UTF8Encoding::GetMaxByteCount(Integer charCount) { return charCount * 3; }

// --- CodePageEncoding -----------------------------------------------------------------------

namespace {

// The platform's conversion, its refusal of an unknown page reported as a system error.
void CheckCodePage(Cardinal codePage) {
    if (!IsValidCodePage(codePage))
        throw EOSError(Format(u"Unsupported code page %d", {static_cast<Integer>(codePage)}), EINVAL);
}

// The two UTF-16 pages are encoded here, the rest by StringToAnsi. The result is an AnsiString
// used as a plain byte container, so for UTF-16 it may hold zero bytes and its size, not a
// terminator, marks the end.
AnsiString EncodePage(std::u16string_view text, Cardinal codePage) {
    CheckCodePage(codePage);
    if (codePage == CP_UTF16LE) return AnsiString(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    if (codePage == CP_UTF16BE) {
        AnsiString out;
        out.reserve(text.size() * 2);
        // High byte first: U+20AC goes out as 20 AC.
        for (Char c : text) {
            out.push_back(static_cast<char>(c >> 8));
            out.push_back(static_cast<char>(c & 0xFF));
        }
        return out;
    }
    return StringToAnsi(text, codePage);
}

WideString DecodePage(std::string_view bytes, Cardinal codePage) {
    CheckCodePage(codePage);
    if (codePage == CP_UTF16LE || codePage == CP_UTF16BE) {
        // Rounds down, so an odd trailing byte is ignored and 2 * i + 1 stays inside the input.
        WideString s(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The cast to Byte matters where char is signed: 0xAC would otherwise widen to a
            // negative number and its sign bits would spoil the other half. Little-endian AC 20
            // gives b0 = AC, b1 = 20 and the character 0x20AC.
            const auto b0 = static_cast<Byte>(bytes[2 * i]), b1 = static_cast<Byte>(bytes[2 * i + 1]);
            s[i] = codePage == CP_UTF16LE ? Char(b0 | b1 << 8) : Char(b1 | b0 << 8);
        }
        return s;
    }
    return AnsiToString(bytes, codePage);
}

}  // namespace

TBytes CodePageEncoding::GetBytes(const AnsiString& chars) { return GetBytes(AnsiToString(chars)); }

Integer CodePageEncoding::GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                   Integer byteIndex) {
    return GetBytes(AnsiToString(chars), charIndex, charCount, bytes, byteIndex);
}

TBytes CodePageEncoding::GetBytes(const WideString& chars) {
    // Empty text returns before the code page is looked at, so even an unsupported page raises
    // nothing here.
    if (chars.empty()) return TBytes();
    return AnsiBytes(EncodePage(chars, FCodePage));
}

Integer CodePageEncoding::GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                   Integer byteIndex) {
    if (charCount <= 0) return 0;
    CheckRange(chars.size(), charIndex, charCount);
    // Only the start can be checked now, as the encoded size is unknown until the text is
    // converted. byteIndex equal to the array's size is allowed and leaves a room of 0.
    if (byteIndex < 0 || static_cast<std::size_t>(byteIndex) > bytes.size()) OutOfRange();
    const std::size_t room = bytes.size() - static_cast<std::size_t>(byteIndex);
    const std::u16string_view text = std::u16string_view(chars).substr(static_cast<std::size_t>(charIndex),
                                                                       static_cast<std::size_t>(charCount));
    // The usual case converts the whole text in one call; the character-by-character pass below
    // runs only when the result does not fit.
    AnsiString encoded = EncodePage(text, FCodePage);
    if (encoded.size() > room) {
        // Only whole characters: a surrogate pair is one character.
        encoded.clear();
        for (std::size_t i = 0; i < text.size();) {
            // A high surrogate followed by a low one is taken as 2 units, since converting the
            // halves apart would lose the character. An unpaired surrogate, or a high one at the
            // end of the text, counts as 1.
            std::size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                             text[i + 1] < 0xE000)
                                ? 2
                                : 1;
            AnsiString one = EncodePage(text.substr(i, n), FCodePage);
            // Stops at the first character that does not fit, even if a later one is shorter, so
            // the output is an unbroken beginning of the text. With room 3 and two characters of 2
            // bytes each, the first is kept, the second would make 4, and the answer is 2.
            if (encoded.size() + one.size() > room) break;
            encoded += one;
            i += n;
        }
    }
    if (!encoded.empty()) std::memcpy(bytes.data() + byteIndex, encoded.data(), encoded.size());
    return static_cast<Integer>(encoded.size());
}

AnsiString CodePageEncoding::GetString(const TBytes& bytes, Integer index, Integer count) {
    return StringToAnsi(GetWideString(bytes, index, count));
}

WideString CodePageEncoding::GetWideString(const TBytes& bytes, Integer index, Integer count) {
    if (count <= 0) return WideString();
    CheckRange(bytes.size(), index, count);
    return DecodePage(
        std::string_view(reinterpret_cast<const char*>(bytes.data()) + index, static_cast<std::size_t>(count)),
        FCodePage);
}

Integer CodePageEncoding::GetMaxByteCount(Integer charCount) {
    return charCount * CodePageMaxCharSize(FCodePage);
}

// --- WideStringBuilder ----------------------------------------------------------------------

WideStringBuilder::WideStringBuilder(Integer capacity) {
    // Tested before the cast, which would turn a negative capacity into an enormous size.
    if (capacity < 0) OutOfRange();
    // The vector's size is the capacity; units from FActualLength on are spare room, not text.
    FString.resize(static_cast<std::size_t>(capacity));
}

// Capacity is only a starting value and may be smaller than the text: 20 characters into a
// capacity of 16 make Append grow it to 20 + 0 + 8 = 28.
WideStringBuilder::WideStringBuilder(const WideString& value, Integer capacity) : WideStringBuilder(capacity) {
    Append(value);
}

// Ensures extra free units after the text, which is kept. With capacity 16, length 10 and extra 8,
// only 6 are free, so the new size is 8 + 10 + 8 = 26. A negative extra returns at once. Growing
// may move the storage, so pointers into FString must be taken after this call.
void WideStringBuilder::MakeRoom(Integer extra) {
    const Integer capacity = Capacity();
    if (capacity - FActualLength >= extra) return;
    FString.resize(static_cast<std::size_t>(extra) + FActualLength + capacity / 2);
}

void WideStringBuilder::Append(const WideString& value) {
    Append(value, 0, static_cast<Integer>(value.size()));
}

void WideStringBuilder::Append(const WideString& value, Integer startIndex, Integer count) {
    if (count == 0) return;
    CheckRange(value.size(), startIndex, count);
    MakeRoom(count);
    std::memcpy(FString.data() + FActualLength, value.data() + startIndex, static_cast<std::size_t>(count) * 2);
    FActualLength += count;
}

void WideStringBuilder::Append(WideChar value) {
    // The + 1 guarantees growth when half the capacity rounds to 0: capacity 0 becomes 1, and a
    // full 16 becomes 25.
    if (FActualLength == Capacity()) FString.resize(static_cast<std::size_t>(FActualLength) + Capacity() / 2 + 1);
    FString[static_cast<std::size_t>(FActualLength++)] = value;
}

void WideStringBuilder::Append(WideChar value, Integer repeatCount) {
    if (repeatCount <= 0) return;
    MakeRoom(repeatCount);
    std::fill_n(FString.data() + FActualLength, repeatCount, value);
    FActualLength += repeatCount;
}

void WideStringBuilder::Append(const WideStringBuilder* value) {
    if (!value || value->FActualLength == 0) return;
    // value may be this builder: copy its text before growing.
    Append(value->ToString());
}

void WideStringBuilder::Insert(Integer index, const WideString& value) {
    // An index equal to the length is allowed and appends.
    if (index < 0 || index > FActualLength) OutOfRange();
    const auto count = static_cast<Integer>(value.size());
    if (count == 0) return;
    MakeRoom(count);
    // Taken after MakeRoom, which may have moved the storage.
    WideChar* at = FString.data() + index;
    // The tail shifts up first, over itself, hence memmove. Inserting "cd" at 2 in "abef" moves
    // "ef" to 4, then fills the gap to give "abcdef".
    std::memmove(at + count, at, static_cast<std::size_t>(FActualLength - index) * 2);
    std::memcpy(at, value.data(), static_cast<std::size_t>(count) * 2);
    FActualLength += count;
}

void WideStringBuilder::Replace(const WideString& oldValue, const WideString& newValue) {
    if (oldValue.empty() || FActualLength == 0) return;
    // A view of the builder's own storage, valid only until MakeRoom below; the result is
    // therefore assembled in a separate string first.
    const std::u16string_view text(FString.data(), static_cast<std::size_t>(FActualLength));
    std::size_t at = text.find(oldValue);
    if (at == std::u16string_view::npos) return;
    WideString result;
    std::size_t from = 0;
    while (at != std::u16string_view::npos) {
        result.append(text.substr(from, at - from));
        result.append(newValue);
        // The search resumes after the match in the old text, so matches do not overlap: replacing
        // "aa" by "b" in "aaa" matches at 0, continues at 2 and gives "ba".
        from = at + oldValue.size();
        at = text.find(oldValue, from);
    }
    result.append(text.substr(from));
    const auto length = static_cast<Integer>(result.size());
    // When the text gets shorter the argument is negative, nothing grows, and the capacity stays
    // as it was.
    MakeRoom(length - FActualLength);
    std::memcpy(FString.data(), result.data(), result.size() * 2);
    FActualLength = length;
}

WideString WideStringBuilder::ToString() const {
    return WideString(FString.data(), static_cast<std::size_t>(FActualLength));
}

void WideStringBuilder::SetLength(Integer value) {
    if (value < 0) OutOfRange();
    if (value > FActualLength) {
        MakeRoom(value - FActualLength);
        // Spare room may still hold characters from a longer text, as shortening does not erase
        // them. Cutting "abcde" to 2 and then setting 4 must give "ab" and two zeros, not "abcd".
        std::fill(FString.begin() + FActualLength, FString.begin() + value, u'\0');
    }
    FActualLength = value;
}
