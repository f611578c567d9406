/*
 * Moves values between the caller's bind and define buffers and the TTC stream, and answers the
 * attributes of the handles that describe those buffers. Outward, ValueDescriptorOf and
 * WriteValueDescriptor announce a handle's type and size, and WriteRowData turns one iteration of
 * binds into wire bytes through BindValueBytes or WriteLongPieces. Inward, ReadRowData takes one
 * row and ReadElement stores each value, its indicator and its length, converting on the way. Both
 * directions find the caller's slots through the same address functions. TNetValueContext carries
 * the connection, the character sets, the callbacks for cursors and LOBs, and the BindIteration
 * and RowIndex counters, which must stand at the right slot before a row is written or read.
 */
#include "dataaccess/oranet/NetValues.h"

#include "dataaccess/oranet/NetCharset.h"
#include "dataaccess/oranet/NetDateTime.h"
#include "dataaccess/oranet/NetInterval.h"
#include "dataaccess/oranet/NetNumber.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

// --- Handles -----------------------------------------------------------------------------

Integer TNetValueHandle::GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) {
    // The buffer receives a pointer to the name, not its characters, so it must have room for one
    // pointer. The size answered is in bytes without the terminator.
    if (attribute != 4)
        return TNetHandle::GetAttrBuffer(buffer, size, error, attribute);
    // A pointer to the handle's own name, valid while the handle and its name live.
    const void* text = Name.c_str();
    Cardinal bytes = Cardinal(Name.size());
    if (UTF16) {
        // The converted name is kept in the handle because the caller gets a pointer into it. A
        // later call replaces the text and so ends the earlier pointer. A name of 5 plain letters
        // answers 10 bytes here and 5 in the 8-bit case.
        nameText_ = Utf8ToString(Name);
        text = nameText_.c_str();
        bytes = Cardinal(2 * nameText_.size());
    }
    if (buffer)
        std::memcpy(buffer, &text, sizeof text);
    if (size)
        *size = bytes;
    return 0;
}

Integer TNetValueHandle::GetAttr(Cardinal& value, Cardinal* size, TNetErrorHandle* error, Integer attribute) {
    switch (attribute) {
        case 1:
        case 286: value = DataSize; break;
        case 2: value = DataType; break;
        case 5: value = Precision; break;
        case 6: value = Scale; break;
        case 7: value = Nullable; break;
        case 16: value = FractionalPrecision; break;
        case 32: value = CharsetForm; break;
        default: return TNetHandle::GetAttr(value, size, error, attribute);
    }
    return 0;
}

// Only the character set id and form can be set through here. They decide how text is converted in
// both directions, and the form also goes into the descriptor.
Integer TNetValueHandle::SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    switch (attribute) {
        case 31: CharsetId = Word(value); break;
        case 32: CharsetForm = Byte(value); break;
        default: return TNetHandle::SetAttr(value, size, error, attribute);
    }
    return 0;
}

// Finds the slot of an element or row. Without a skip the values lie packed: with ValueSize 4,
// position 3 is 12 bytes in. With a ValueSkip of 16, as for a field in an array of structures, it
// is 48 bytes in. Null means there is no buffer, and callers have to test for it.
Byte* TNetValueHandle::ValueAddress(Cardinal position) const {
    if (!ValuePointer)
        return nullptr;
    const std::size_t skip = ValueSkip ? ValueSkip : std::size_t(std::max(ValueSize, 0));
    return ValuePointer + std::size_t(position) * skip;
}

// The skip counts bytes, not indicators, hence the step through a Byte pointer. Indicators and
// lengths may have a different stride from the values.
SmallInt* TNetValueHandle::IndicatorAddress(Cardinal position) const {
    if (!IndicatorPointer)
        return nullptr;
    const std::size_t skip = IndicatorSkip ? IndicatorSkip : sizeof(SmallInt);
    return reinterpret_cast<SmallInt*>(reinterpret_cast<Byte*>(IndicatorPointer) + std::size_t(position) * skip);
}

Word* TNetValueHandle::LengthAddress(Cardinal position) const {
    if (!LengthPointer)
        return nullptr;
    const std::size_t skip = LengthSkip ? LengthSkip : sizeof(Word);
    return reinterpret_cast<Word*>(reinterpret_cast<Byte*>(LengthPointer) + std::size_t(position) * skip);
}

// --- Conversions -------------------------------------------------------------------------

namespace {

// Being noreturn, it can close a switch case or a branch in the conversions below without control
// falling into the next one.
[[noreturn]] void RaiseSize(Integer dataType, Integer size) {
    RaiseNetMessage("NET: a buffer of " + std::to_string(size) + " bytes does not fit data type " +
                    std::to_string(dataType));
}

bool IsText(Word t) { return t == 1 || t == 5 || t == 96 || t == 97; }
bool IsLong(Word t) { return t == 8 || t == 24; }
bool IsCursor(Word t) { return t == 102 || t == 116; }
bool IsLob(Word t) { return t >= 112 && t <= 114; }
bool IsDateTime(Word t) { return t == 187 || t == 188 || t == 232; }
bool IsInterval(Word t) { return t == 189 || t == 190; }
bool IsTerminated(Word t) { return t == 5 || t == 97; }

// Copies through memcpy because a caller's buffer or stride need not be aligned for T.
template <typename T>
T Load(const Byte* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void Store(Byte* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// For cursors, LOBs, date-times and intervals the caller's buffer holds the pointer of a handle or
// descriptor, not the value itself. A buffer smaller than a pointer, or a null in it, raises
// before anything is dereferenced.
void* LoadPointer(const Byte* p, Integer valueSize) {
    if (!p || valueSize < Integer(sizeof(void*)))
        RaiseNetMessage("NET: no descriptor to hold the value");
    void* q = Load<void*>(p);
    if (!q)
        RaiseNetMessage("NET: no descriptor to hold the value");
    return q;
}

// The caller's text of a character bind: UTF-16 up to the first zero character when the
// character set id is 1000, else 8-bit (the whole value for types 1 and 96, up to the zero
// byte for 5 and 97). Never past the value size.
String CallerWide(const TNetValueHandle& h, const Byte* p) {
    // With an odd ValueSize the last byte is left out, since it is only half a character.
    const std::size_t chars = std::size_t(std::max(h.ValueSize, 0)) / 2;
    String s(chars, u'\0');
    if (chars)
        std::memcpy(s.data(), p, chars * 2);
    const std::size_t z = s.find(u'\0');
    if (z != String::npos)
        s.resize(z);
    return s;
}

std::string CallerAnsi(const TNetValueHandle& h, const Byte* p, bool toZero) {
    const std::size_t size = std::size_t(std::max(h.ValueSize, 0));
    std::size_t n = size;
    if (toZero) {
        const void* z = std::memchr(p, 0, size);
        if (z)
            n = std::size_t(static_cast<const Byte*>(z) - p);
    }
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The value of the descriptor whose handle the caller's buffer holds.
TNetDateTime& DateTimeAt(const Byte* p, Integer valueSize) {
    auto* d = NetHandleAs<TNetDateTimeDescriptor>(LoadPointer(p, valueSize));
    if (!d)
        RaiseNetMessage("NET: no descriptor to hold the value");
    return d->Value;
}

TNetInterval& IntervalAt(const Byte* p, Integer valueSize) {
    auto* d = NetHandleAs<TNetIntervalDescriptor>(LoadPointer(p, valueSize));
    if (!d)
        RaiseNetMessage("NET: no descriptor to hold the value");
    return d->Value();
}

TBytes AsBytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

// Chooses the bytes a character bind sends. Form 2 goes through the server's national character
// set. On a UTF-8 connection, text in a buffer not marked UTF-8 is converted from UTF-16 or the
// system code page. Otherwise 8-bit text goes as it stands, and UTF-16 is brought to the system
// code page.
TBytes TextBindBytes(const TNetValueContext& c, const TNetValueHandle& h, const Byte* p) {
    const bool wide = h.CharsetId == NetCharsetUTF16;
    const bool toZero = IsTerminated(h.DataType);
    if (h.CharsetForm == 2) {
        auto enc = GetCharsetEncoding(c.ServerNCharsetId, c.ClientCharsetId);
        return wide ? enc->GetBytes(CallerWide(h, p)) : enc->GetBytes(std::string_view(CallerAnsi(h, p, toZero)));
    }
    if (c.ClientCharsetId == NetCharsetUTF8 && h.CharsetId != NetCharsetUTF8)
        return AsBytes(StringToUtf8(wide ? CallerWide(h, p) : AnsiToString(CallerAnsi(h, p, toZero))));
    if (wide)
        return AsBytes(StringToAnsi(CallerWide(h, p)));
    return AsBytes(CallerAnsi(h, p, true));
}

// Stores converted text: L bytes at most the buffer, less the terminator for 5 and 97.
Integer StoreText(const TNetValueHandle& h, Byte* dest, const Byte* text, std::size_t bytes, bool wide) {
    const Integer size = std::max(h.ValueSize, 0);
    // The terminator's room is set aside before the copy, so long text is cut rather than left
    // unterminated. For type 5 with ValueSize 10, a 12-byte value stores 9 bytes and a zero at
    // offset 9. The answer is 9, without the terminator.
    const Integer terminator = IsTerminated(h.DataType) ? (wide ? 2 : 1) : 0;
    Integer room = std::max(size - terminator, 0);
    // An even room keeps a UTF-16 character from being cut in half: with ValueSize 11 and a 2-byte
    // terminator, 9 bytes remain and 8 are used.
    if (wide)
        room &= ~1;
    const Integer n = std::min<Integer>(room, Integer(std::min<std::size_t>(bytes, 0x7FFFFFFF)));
    if (n > 0)
        std::memcpy(dest, text, std::size_t(n));
    // A buffer too small even for the terminator is left untouched.
    if (terminator && n + terminator <= size) {
        dest[n] = 0;
        if (terminator == 2)
            dest[n + 1] = 0;
    }
    return n;
}

// The text of another character set than the caller's, or for a UTF-16 buffer.
[[gnu::noinline]] Integer StoreConvertedText(const TNetValueContext& c, const TNetValueHandle& h, Byte* dest,
                                             std::span<const Byte> value) {
    const bool wide = h.CharsetId == NetCharsetUTF16;
    auto storeWide = [&](const String& s) {
        return StoreText(h, dest, reinterpret_cast<const Byte*>(s.data()), s.size() * 2, true);
    };
    auto storeAnsi = [&](const std::string& s) {
        return StoreText(h, dest, reinterpret_cast<const Byte*>(s.data()), s.size(), false);
    };
    const std::string_view raw(reinterpret_cast<const char*>(value.data()), value.size());
    if (h.CharsetForm == 2) {
        String s = GetCharsetEncoding(c.ServerNCharsetId, c.ClientCharsetId)->GetWideString(value);
        return wide ? storeWide(s) : storeAnsi(StringToAnsi(s));
    }
    // Here the bytes are already in the 8-bit set the caller works with, so at most their width
    // changes. The UTF-8 case for callers in the system code page follows below.
    if (c.ClientCharsetId != NetCharsetUTF8 || h.CharsetId == NetCharsetUTF8)
        return wide ? storeWide(AnsiToString(raw)) : StoreText(h, dest, value.data(), value.size(), false);
    String s = Utf8ToString(raw);
    return wide ? storeWide(s) : storeAnsi(StringToAnsi(s));
}

Integer StoreTextValue(const TNetValueContext& c, const TNetValueHandle& h, Byte* dest, std::span<const Byte> value) {
    // Mostly the bytes go to an 8-bit buffer as they came.
    if (h.CharsetForm != 2 && h.CharsetId != NetCharsetUTF16 &&
        (c.ClientCharsetId != NetCharsetUTF8 || h.CharsetId == NetCharsetUTF8))
        return StoreText(h, dest, value.data(), value.size(), false);
    return StoreConvertedText(c, h, dest, value);
}

// Writes a cursor number as a length byte and then its bytes, high byte first: 0 gives {0}, 5
// gives {1, 5} and 300 gives {2, 1, 44}. ConvertElement reads the same form back.
TBytes CursorBytes(Integer cursor) {
    if (cursor < 0 || cursor > 0xFFFF)
        RaiseNetMessage("NET: cursor number out of range");
    if (cursor == 0)
        return {0};
    if (cursor <= 255)
        return {1, Byte(cursor)};
    return {2, Byte(cursor >> 8), Byte(cursor & 0xFF)};
}

// Answers the wire form of one element, and an empty result is how NULL is sent. The caller looks
// at the indicator first, since this function does not. Without a buffer plain types become NULL,
// while types that need a handle or descriptor raise.
TBytes BindValueBytes(TNetValueContext& c, const TNetValueHandle& h, Cardinal position) {
    const Byte* p = h.ValueAddress(position);
    const Word t = h.DataType;
    if (!p) {
        if (IsCursor(t) || IsLob(t) || IsDateTime(t) || IsInterval(t))
            RaiseNetMessage("NET: no value buffer for data type " + std::to_string(t));
        return {};
    }
    if (IsText(t))
        return TextBindBytes(c, h, p);
    switch (t) {
        case 3:
            switch (h.ValueSize) {
                // The client library's 1-byte integer is signed, as a 1-byte define reads it.
                case 1: return TNetNumber::FromInt(Load<ShortInt>(p));
                case 2: return TNetNumber::FromInt(Load<SmallInt>(p));
                case 4: return TNetNumber::FromInt(Load<Integer>(p));
                case 8: return TNetNumber::FromInt(Load<Int64>(p));
                default: RaiseSize(t, h.ValueSize);
            }
        case 4:
            if (h.ValueSize >= 8)
                return TNetNumber::FromReal(Load<Double>(p));
            if (h.ValueSize == 4)
                return TNetNumber::FromReal(Load<Single>(p));
            RaiseSize(t, h.ValueSize);
        case 6: {
            const Integer n = p[0];
            if (h.ValueSize < 1 || n > h.ValueSize - 1 || n > Integer(TNetNumber::MaxLength))
                RaiseSize(t, h.ValueSize);
            return TBytes(p + 1, p + 1 + n);
        }
        default: break;
    }
    if (IsCursor(t)) {
        if (!c.CursorOf)
            RaiseNetMessage("NET: cursor binds are not available");
        return CursorBytes(c.CursorOf(LoadPointer(p, h.ValueSize)));
    }
    if (IsLob(t)) {
        if (!c.LocatorBytes)
            RaiseNetMessage("NET: LOB binds are not available");
        return c.LocatorBytes(LoadPointer(p, h.ValueSize));
    }
    if (IsDateTime(t))
        return DateTimeAt(p, h.ValueSize).Value();
    if (IsInterval(t))
        return IntervalAt(p, h.ValueSize).Value();
    Integer n = std::max(h.ValueSize, 0);
    // The caller's length can shorten the value but never takes it beyond ValueSize. Without a
    // length array the whole buffer goes.
    if (const Word* len = h.LengthAddress(position))
        n = std::min<Integer>(n, *len);
    return TBytes(p, p + n);
}

// An array bind always counts its full MaxArrayLength. Type 0 has no element at all, so nothing is
// written for it after the descriptor.
Cardinal ElementCount(const TNetValueHandle& h) {
    if (h.MaxArrayLength > 0)
        return h.MaxArrayLength;
    return h.DataType == 0 ? 0 : 1;
}

}  // namespace

// --- Descriptor ----------------------------------------------------------------------------

void ValueDescriptorOf(const TNetValueContext& c, const TNetValueHandle& h, Byte& wireType, Byte& flags,
                       Cardinal& maxLength) {
    const Word t = h.DataType;
    const Cardinal valueSize = Cardinal(std::max(h.ValueSize, 0));
    wireType = Byte(t);
    flags = 1;
    maxLength = valueSize;
    switch (t) {
        case 0: flags = 128; break;
        // All the numeric host types travel as Oracle numbers, so the declared size is that of the
        // wire number and not of the caller's integer or floating-point variable.
        case 2: case 3: case 4: case 6: wireType = 2; maxLength = 22; break;
        case 23: flags = 3; break;
        case 96: flags = 33; break;
        case 102: case 116: wireType = 102; maxLength = 1; break;
        case 112: case 113: maxLength = 4; break;
        case 187: wireType = 180; maxLength = 11; break;
        case 188: wireType = 181; maxLength = 13; break;
        case 189: wireType = 182; maxLength = 5; break;
        case 190: wireType = 183; maxLength = 11; break;
        case 232: wireType = 231; maxLength = 11; break;
        default: break;
    }
    // The wire type is a single byte. Without this check a larger type would be cut to its low
    // byte and announced as some other type.
    if (t > 255)
        RaiseNetMessage("NET: unknown data type " + std::to_string(t));
    if (t != 5 && t != 97)
        return;
    // Only the zero-terminated types get here. They are announced as types 1 and 96, which have no
    // terminator on the wire, so its room comes off the size: one byte, or two for UTF-16. A bind
    // starts from DataSize, a define from ValueSize.
    wireType = t == 5 ? 1 : 96;
    const bool isBind = !h.IsDefine();
    Int64 size = isBind ? h.DataSize : valueSize;
    if (h.CharsetId == NetCharsetUTF16 && size > 2)
        size -= 2;
    else if (size > 1)
        size -= 1;
    if (isBind) {
        // The size declared for a bind has to cover the converted text, not the caller's bytes. In
        // the UTF-16 branch, a DataSize of 202 leaves 200 bytes or 100 characters, which makes 300
        // bytes in a client set of up to 3 bytes a character.
        if (h.CharsetForm == 2)
            size = size * CharsetMaxCharSize(c.ServerNCharsetId) / (c.UTF16 ? 2 : 1);
        else if (h.CharsetId == NetCharsetUTF16) {
            const Int64 chars = size / 2;
            const Int64 bytes = chars * CharsetMaxCharSize(c.ClientCharsetId);
            // Up to 4000 characters whose worst case passes 4000 bytes are declared as 4000: 2000
            // characters at 3 bytes would be 6000. Longer text keeps its worst-case size, subject
            // to the limits below.
            size = (bytes > 4000 && chars <= 4000) ? 4000 : bytes;
        }
        if (size > 65536)
            size = t == 5 ? 65536 : 65535;
        // A UTF-8 server with another client set may expand the text again, so a third of the
        // longest string is the limit. With MaxStringSize 4000 that is 1333 for type 5 and 1332
        // for type 97.
        if ((c.ServerCharsetId == NetCharsetUTF8 || c.ServerCharsetId == NetCharsetAL32UTF8) &&
            c.ServerCharsetId != c.ClientCharsetId) {
            const Int64 limit = c.MaxStringSize / 3;
            if (size > limit)
                size = t == 5 ? limit : limit - 1;
        }
    }
    maxLength = Cardinal(std::max<Int64>(size, 0));
}

void WriteValueDescriptor(TNetValueContext& c, const TNetValueHandle& h) {
    TTNSConnection& n = *c.Connection;
    Byte wireType = 0, flags = 0;
    Cardinal maxLength = 0;
    ValueDescriptorOf(c, h, wireType, flags, maxLength);
    // Servers before 8.0 get a shorter descriptor that ends before the character set fields. Both
    // ways of writing below must make the same choice, or the server reads the next descriptor
    // from the wrong byte.
    const bool newer = c.ServerVersionNumber >= 8000;
    const Byte form = h.CharsetForm == 0 ? 1 : h.CharsetForm;
    const Cardinal charset = h.CharsetForm != 0 && wireType != 112 ? Cardinal(c.ServerNCharsetId) : 0;
    // Mostly written in place: the same bytes as the writers below, at most 28 of them.
    if (Byte* start = n.RoomInPacket(28)) {
        // This block and the writer calls after it produce one format by two routes, taken
        // according to the room left in the packet. A field changed in one has to be changed in
        // the other.
        Byte* p = start;
        *p++ = wireType;
        *p++ = Byte(flags | (h.MaxArrayLength > 0 ? 0x40 : 0));
        *p++ = 0;
        *p++ = 0;
        p = TTNSConnection::PutUB4(p, maxLength);
        p = TTNSConnection::PutUB4(p, h.MaxArrayLength);
        *p++ = 0;
        if (newer) {
            *p++ = 0;  // the length of an empty array
            *p++ = 0;  // a zero UB2: one byte in the variable form, two in the fixed one
            if (!n.VariableIntegers())
                *p++ = 0;
            p = TTNSConnection::PutUB4(p, charset);
            *p++ = form;
        }
        n.WroteInPacket(Integer(p - start));
        return;
    }
    // Reached when the packet has not enough room left: these writers go through the connection's
    // general path instead of a reserved stretch of the packet.
    n.WriteUB1(wireType);
    n.WriteUB1(Byte(flags | (h.MaxArrayLength > 0 ? 0x40 : 0)));
    n.WriteUB1(0);
    n.WriteUB1(0);
    n.WriteUB4(maxLength);
    n.WriteUB4(h.MaxArrayLength);
    n.WriteUB4(0);
    if (newer) {
        n.WriteArrayLength(0);
        n.WriteUB2(0);
        n.WriteUB4(charset);
        n.WriteUB1(form);
    }
}

// --- Row data out ---------------------------------------------------------------------------

void WriteLongPieces(TNetValueContext& c, TNetValueHandle& h) {
    // Collects the whole LONG in memory first and then sends it, because the conversion below
    // needs all the text and the chunk sizes do not follow the caller's pieces.
    TTNSConnection& n = *c.Connection;
    std::string collected;
    const Cardinal position = h.MaxArrayLength > 0 ? 0 : c.BindIteration;
    if (h.InCallback) {
        Byte piece = OCI_FIRST_PIECE;
        for (;;) {
            void* buffer = nullptr;
            Cardinal length = 0;
            void* indicator = nullptr;
            // The callback may overwrite the piece code, so it gets a copy: what it leaves there
            // tells whether more follows. The buffer, length and indicator start empty for each
            // call, so nothing carries over from the piece before.
            Byte asked = piece;
            h.InCallback(h.InContext, &h, c.BindIteration, 0, &buffer, &length, &asked, &indicator);
            // A nonzero indicator drops this piece only. The loop still runs until the callback
            // reports the last or only piece.
            const bool skipped = indicator && *static_cast<SmallInt*>(indicator) != 0;
            if (!skipped && length > 0) {
                if (!buffer)
                    RaiseNetMessage("NET: a LONG piece without a buffer");
                collected.append(static_cast<const char*>(buffer), length);
            }
            // A callback that gives everything at once reports a single piece.
            if (asked == OCI_LAST_PIECE || asked == OCI_ONE_PIECE)
                break;
            piece = OCI_NEXT_PIECE;
        }
    } else if (const Byte* p = h.ValueAddress(position)) {
        // A LONG bound to a plain buffer sends that buffer rather than nothing.
        const SmallInt* ind = h.IndicatorAddress(position);
        if (!ind || *ind == 0) {
            Integer len = std::max(h.ValueSize, 0);
            if (const Word* l = h.LengthAddress(position))
                len = std::min<Integer>(len, *l);
            collected.assign(reinterpret_cast<const char*>(p), std::size_t(len));
        }
    }
    // Done after all pieces are joined, so a character split between two of them converts
    // correctly. Only type 8 is text here; type 24 goes out byte for byte.
    if (h.DataType == 8 && c.ClientCharsetId == NetCharsetUTF8 && h.CharsetId != NetCharsetUTF8) {
        if (h.CharsetId == NetCharsetUTF16) {
            String s(collected.size() / 2, u'\0');
            std::memcpy(s.data(), collected.data(), s.size() * 2);
            collected = StringToUtf8(s);
        } else
            collected = StringToUtf8(AnsiToString(collected));
    }
    // The chunked form is a 254, then chunks of up to 64 bytes, each after its length, then a
    // zero. 150 bytes go as 254, 64 and its bytes, 64 and its bytes, 22 and its bytes, 0. An empty
    // value is the closing zero alone.
    if (!collected.empty()) {
        n.WriteUB1(254);
        std::size_t at = 0;
        while (at < collected.size()) {
            const std::size_t k = std::min<std::size_t>(64, collected.size() - at);
            n.WriteUB1(Byte(k));
            n.Write(reinterpret_cast<const Byte*>(collected.data()), Integer(at), Integer(k));
            at += k;
        }
    }
    n.WriteUB1(0);
}

// Writes one iteration of binds after the row marker 7. An empty ioVector sends every bind;
// otherwise only those whose entry has bit 0x20 set, and a bind beyond the vector's end is left
// out. Scalar binds are taken at BindIteration, array binds from element 0 on.
void WriteRowData(TNetValueContext& c, std::span<TNetValueHandle* const> binds, std::span<const Byte> ioVector) {
    TTNSConnection& n = *c.Connection;
    n.WriteUB1(7);
    std::vector<TNetValueHandle*> laterLongs;
    for (std::size_t i = 0; i < binds.size(); ++i) {
        TNetValueHandle& h = *binds[i];
        if (!ioVector.empty() && (i >= ioVector.size() || (ioVector[i] & 0x20) == 0))
            continue;
        if (IsLong(h.DataType)) {
            // A LONG declared larger than MaxStringSize waits until the other binds are written.
            // Such binds keep their order among themselves, so the bytes of a row do not always
            // follow the order of the bind list.
            if (h.ValueSize <= c.MaxStringSize)
                WriteLongPieces(c, h);
            else
                laterLongs.push_back(&h);
            continue;
        }
        const Cardinal count = ElementCount(h);
        if (h.MaxArrayLength > 0)
            n.WriteUB4(h.MaxArrayLength);
        for (Cardinal e = 0; e < count; ++e) {
            const Cardinal position = h.MaxArrayLength > 0 ? e : c.BindIteration;
            const SmallInt* ind = h.IndicatorAddress(position);
            TBytes value;
            // A nonzero indicator sends an empty value, and the caller's buffer is not read.
            // Cursors are the exception: their number goes out whatever the indicator says, so the
            // buffer must hold a valid handle even then.
            if (!ind || *ind == 0 || IsCursor(h.DataType))
                value = BindValueBytes(c, h, position);
            // These servers expect a LOB's length ahead of its chunked bytes. ReadElement makes
            // the matching distinction for values coming back.
            if (IsLob(h.DataType) && c.ServerTTCVersion > 5)
                n.WriteUB4(Cardinal(value.size()));
            n.WriteChunked(value.data(), 0, Integer(value.size()));
        }
    }
    for (TNetValueHandle* h : laterLongs)
        WriteLongPieces(c, *h);
    // Moves on to the next iteration's slots, so one call writes one iteration and the caller must
    // not advance the counter itself.
    ++c.BindIteration;
}

// --- Row data in ----------------------------------------------------------------------------

namespace {

// Hands a complete LONG to the caller's callback, as many bytes at a time as it offers room for.
// With 250 bytes and room for 100 it is called three times, for 100, 100 and 50. Text is converted
// before it is split, so the lengths reported count converted bytes.
void DeliverLong(TNetValueContext& c, TNetValueHandle& h, Cardinal index, TBytes value, Word returnCode) {
    if (h.DataType == 8 && c.ClientCharsetId == NetCharsetUTF8 && h.CharsetId != NetCharsetUTF8) {
        const String s = Utf8ToString(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
        if (h.CharsetId == NetCharsetUTF16)
            value.assign(reinterpret_cast<const Byte*>(s.data()), reinterpret_cast<const Byte*>(s.data()) + s.size() * 2);
        else
            value = AsBytes(StringToAnsi(s));
    }
    std::size_t at = 0;
    Byte piece = OCI_FIRST_PIECE;
    // The test comes last so that an empty value still makes one call, which is how its indicator
    // and return code reach the caller.
    do {
        void* buffer = nullptr;
        Cardinal* length = nullptr;
        void* indicator = nullptr;
        Word* rcode = nullptr;
        // One field holds two kinds of callback. A define's is called with the row index, while a
        // bind's has another signature that takes the iteration and an index. Calling one through
        // the other's type would be undefined.
        if (h.IsDefine())
            h.OutCallback(h.OutContext, &h, index, &buffer, &length, &piece, &indicator, &rcode);
        else
            reinterpret_cast<TNetOutBindCallback>(reinterpret_cast<void (*)()>(h.OutCallback))(h.OutContext, &h, c.BindIteration, 0, &buffer,
                                                                 &length, &piece, &indicator, &rcode);
        const std::size_t remain = value.size() - at;
        if (!length || (*length == 0 && remain > 0) || (!buffer && remain > 0))
            RaiseNetMessage("NET: the LONG callback gave no room for the value");
        // The length goes both ways: the callback sets the room it offers, and gets back the count
        // of bytes stored.
        const std::size_t k = std::min<std::size_t>(*length, remain);
        if (k)
            std::memcpy(buffer, value.data() + at, k);
        at += k;
        *length = Cardinal(k);
        if (indicator)
            *static_cast<SmallInt*>(indicator) = SmallInt(returnCode);
        if (rcode)
            *rcode = returnCode;
        piece = OCI_NEXT_PIECE;
    } while (at < value.size());
}

// Stores one value read from the wire into the caller's buffers; answers the stored length.
Integer ConvertElement(TNetValueContext& c, TNetValueHandle& h, Cardinal position, TBytes& value, Word returnCode,
                       SmallInt& indicator) {
    const Word t = h.DataType;
    Byte* dest = h.ValueAddress(position);
    const Integer size = std::max(h.ValueSize, 0);
    // Stays 0 for LONGs, cursors, LOBs, date-times and intervals, whose values do not land in the
    // caller's buffer. Their length entry is therefore 0 as well.
    Integer stored = 0;
    if (IsLong(t)) {
        if (h.OutCallback)
            DeliverLong(c, h, position, std::move(value), returnCode);
    } else if (IsCursor(t)) {
        Integer cursor = -1;
        // No cursor comes as an empty value, {0} or {0, 0}. The handle is still given cursor 0, so
        // it does not keep an old number, and the indicator becomes -1. {2, 1, 44} is cursor 300.
        if (value.empty() || value == TBytes{0} || value == TBytes{0, 0}) {
            cursor = 0;
            indicator = -1;
        } else if (value.size() == 2 && value[0] == 1)
            cursor = value[1];
        else if (value.size() == 3 && value[0] == 2)
            cursor = value[1] * 256 + value[2];
        else
            RaiseNetMessage("Net error: maximum open cursors exceeded");
        if (!c.SetCursor)
            RaiseNetMessage("NET: cursor values are not available");
        c.SetCursor(LoadPointer(dest, size), cursor);
    } else if (IsLob(t)) {
        if (!c.SetLocator)
            RaiseNetMessage("NET: LOB values are not available");
        c.SetLocator(LoadPointer(dest, size), value, t, h.CharsetForm == 0 ? 1 : h.CharsetForm);
        // Decides whether the locator stands for a value: its first two bytes give a length that
        // must cover the bytes received, and some byte from the fourth on must be nonzero.
        // Otherwise the LOB counts as NULL, although the locator has already been handed over.
        bool holds = value.size() >= 4 && std::size_t(value[0] * 256 + value[1] + 2) >= value.size();
        holds = holds && std::any_of(value.begin() + 3, value.end(), [](Byte b) { return b != 0; });
        indicator = holds ? 0 : -1;
    } else if (IsDateTime(t) || IsInterval(t)) {
        if (IsDateTime(t))
            DateTimeAt(dest, size).SetValue(value);
        else
            IntervalAt(dest, size).SetValue(value);
    } else if (indicator != -1 && dest) {
        // A NULL leaves the caller's buffer as it was.
        if (IsText(t))
            stored = StoreTextValue(c, h, dest, value);
        else if (t == 3) {
            const Int64 v = TNetNumber::ToInt(value);
            // A number that does not fit the caller's integer raises 1455 instead of wrapping: 200
            // fails in a 1-byte buffer, which is signed, and fits in 2 bytes.
            switch (size) {
                case 1:
                    if (v < -128 || v > 127)
                        RaiseNetError(1455);
                    Store(dest, static_cast<ShortInt>(v));
                    break;
                case 2:
                    if (v < -32768 || v > 32767)
                        RaiseNetError(1455);
                    Store(dest, static_cast<SmallInt>(v));
                    break;
                case 8: Store(dest, v); break;
                // Buffers of 4 to 7 bytes take a 4-byte integer. Size 3, and anything else below 4
                // that has no case of its own, raises.
                default:
                    if (size < 4 || v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max())
                        RaiseNetError(1455);
                    Store(dest, static_cast<Integer>(v));
                    break;
            }
            stored = size == 1 || size == 2 || size == 8 ? size : 4;
        } else if (t == 4) {
            const Double v = TNetNumber::ToReal(value);
            if (size >= 8)
                Store(dest, v);
            else if (size == 4)
                Store(dest, static_cast<Single>(v));
            else
                RaiseSize(t, size);
            stored = size >= 8 ? 8 : 4;
        } else if (t == 6) {
            if (size < 1)
                RaiseSize(t, size);
            // The first byte holds the length, so a 22-byte buffer takes at most 21 bytes of the
            // number, and the stored length counts that byte too.
            const Integer k = std::min<Integer>(Integer(value.size()), size - 1);
            dest[0] = Byte(k);
            // An empty value has no bytes to copy (and no buffer: memcpy forbids a null source).
            if (k > 0) std::memcpy(dest + 1, value.data(), std::size_t(k));
            stored = k + 1;
        } else {
            stored = std::min<Integer>(Integer(value.size()), size);
            if (stored > 0) std::memcpy(dest, value.data(), std::size_t(stored));
        }
    }
    return stored;
}

// The most bytes the server may send for one element: what the buffer holds, or the longest
// column text, in the widest character set, whichever is more. The server cuts longer values
// to what the client declared, so anything beyond is a protocol error, not data to hold.
Integer FetchedValueLimit(const TNetValueContext& c, const TNetValueHandle& h) {
    if (IsLong(h.DataType) && h.OutCallback)
        return NetMaxPiecewiseValue;
    constexpr Int64 widestCharacter = 4;
    // With a ValueSize of 100 and a MaxStringSize of 4000 the limit is 16000 bytes. The sum is
    // done in 64 bits because four times a large ValueSize can pass the Integer range.
    const Int64 room = std::max<Int64>({h.ValueSize, c.MaxStringSize, 4000}) * widestCharacter;
    return Integer(std::min<Int64>(room, 0x7FFFFFFF));
}

// Stores a failure to convert a value read off the wire for the caller to raise once the reply
// is read, when it defers them; false when the failure goes on now.
bool DeferValueFailure(TNetValueContext& c) {
    // Must be called from within a catch block, since it stores the exception being handled. Only
    // the first failure is kept; later ones in the same reply are dropped in its favour.
    if (!c.DeferValueFailures)
        return false;
    if (!c.ValueFailure)
        c.ValueFailure = std::current_exception();
    return true;
}

// A text value and its return code as ReadElement reads them, taken where the packet holds
// them both whole; false, with nothing read, when it does not.
bool ReadTextInPlace(TNetValueContext& c, TNetValueHandle& h, Cardinal position) {
    std::span<const Byte> value;
    Word returnCode = 0;
    if (!c.Connection->ReadsShortValueAndUB2InPlace(value, returnCode))
        return false;
    // The return code becomes the indicator, so a nonzero code such as 1406 for a truncated value
    // reaches the caller. An empty value is NULL and gives -1, except under code 3105, which is
    // passed on.
    SmallInt indicator = SmallInt(returnCode);
    if (value.empty() && returnCode != 3105)
        indicator = -1;
    Integer stored = 0;
    // A NULL leaves the caller's buffer as it was.
    if (Byte* dest = h.ValueAddress(position); indicator != -1 && dest) {
        try {
            stored = StoreTextValue(c, h, dest, value);
        } catch (const std::exception&) {
            if (!DeferValueFailure(c))
                throw;
            // True although nothing was stored: the value has left the stream, and false would
            // make ReadElement read the next one in its place. The indicator and length entries
            // stay as they were.
            return true;
        }
    }
    if (SmallInt* ind = h.IndicatorAddress(position))
        *ind = indicator;
    // Length entries are 16 bits wide, so a longer stored value is reported as 65535 rather than
    // wrapped to a small number.
    if (Word* len = h.LengthAddress(position))
        *len = Word(std::min(stored, 0xFFFF));
    return true;
}

void ReadElement(TNetValueContext& c, TNetValueHandle& h, Cardinal position) {
    TTNSConnection& n = *c.Connection;
    const Word t = h.DataType;
    SmallInt indicator = 0;
    Integer stored = 0;

    // Text takes the short route whenever the packet holds the value whole. When it does not,
    // nothing has been read and the general route below starts at the same byte.
    if (IsText(t) && ReadTextInPlace(c, h, position))
        return;
    // On these servers a LOB's length comes first. Zero means that no locator follows, only the
    // return code. In any other case the chunked value comes next, as for the remaining types.
    if (IsLob(t) && c.ServerTTCVersion >= 6 && n.ReadUB4() == 0) {
        indicator = SmallInt(n.ReadUB2());
    } else {
        // One buffer in the context serves all elements, so its content lasts only until the next
        // element is read. A LONG for a callback is moved out of it.
        TBytes& value = c.ElementBytes;
        n.ReadCountedChunkedInto(value, FetchedValueLimit(c, h));
        const Word returnCode = n.ReadUB2();
        indicator = SmallInt(returnCode);
        // An empty LONG is not marked NULL here: its indicator stays the return code as sent.
        if (value.empty() && !IsLong(t) && returnCode != 3105)
            indicator = -1;
        // The value is off the wire: a failure to convert it leaves the stream in step, so the
        // rest of the reply can still be read when the caller defers it.
        try {
            stored = ConvertElement(c, h, position, value, returnCode, indicator);
        } catch (const std::exception&) {
            if (!DeferValueFailure(c))
                throw;
            return;
        }
    }
    if (SmallInt* ind = h.IndicatorAddress(position))
        *ind = indicator;
    if (Word* len = h.LengthAddress(position))
        *len = Word(std::min(stored, 0xFFFF));
}

}  // namespace

// Reads one row into the caller's buffers. An empty ioVector reads every handle; otherwise only
// those whose entry has bit 0x10 set, the counterpart of 0x20 in WriteRowData. Scalar defines are
// stored at RowIndex and scalar binds at BindIteration, which this function leaves unchanged.
void ReadRowData(TNetValueContext& c, std::span<TNetValueHandle* const> handles, std::span<const Byte> ioVector) {
    TTNSConnection& n = *c.Connection;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        TNetValueHandle& h = *handles[i];
        if (!ioVector.empty() && (i >= ioVector.size() || (ioVector[i] & 0x10) == 0))
            continue;
        if (h.MaxArrayLength > 0) {
            const Integer count = n.ReadUB4();
            // More elements than the caller's arrays hold would be written past them.
            if (count < 0 || Cardinal(count) > h.MaxArrayLength)
                n.RefuseReply(1);
            // Tells the caller how many elements arrived. Slots beyond that count keep their old
            // contents, so this number is the only way to tell them apart.
            if (h.CurrentCountPointer)
                *h.CurrentCountPointer = Cardinal(count);
            for (Integer e = 0; e < count; ++e)
                ReadElement(c, h, Cardinal(e));
        } else
            ReadElement(c, h, h.IsDefine() ? c.RowIndex : c.BindIteration);
    }
    // The next row goes to the following slot of each define. The caller's define arrays must hold
    // as many rows as are read before RowIndex is set back.
    ++c.RowIndex;
}
