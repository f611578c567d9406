/*
 * Turns handle values back into objects and reads the text that callers pass in. FromHandle takes
 * an address for a handle only if the live tag is found in it. Attribute calls that a class does
 * not know fall through to the base methods and their refusal. The UTF-16 flag is held by the
 * environment handle; other handles find it through their parents, and it decides how the text
 * functions at the end read the caller's bytes.
 */
#include "dataaccess/oranet/NetHandles.h"

#include "dataaccess/oracle/OraCall.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Where the tag sits in every handle object, measured once on a real one.
std::size_t TagOffset(const Cardinal* tag, const TNetHandle* handle) {
    return std::size_t(reinterpret_cast<const Byte*>(tag) - reinterpret_cast<const Byte*>(handle));
}

}  // namespace

TNetHandle::~TNetHandle() { tag_ = 0; }

// The value must be null or point to readable memory, since the tag is read before anything is
// known about the object. It must also be the address AsHandle gives, because the final cast
// assumes the TNetHandle part starts there.
TNetHandle* TNetHandle::FromHandle(const void* handle) {
    if (!handle)
        return nullptr;
    // Measured on a probe once, on the first call with a non-null value, and kept for all later
    // ones.
    static const std::size_t offset = [] {
        TNetHandle probe;
        return TagOffset(&probe.tag_, &probe);
    }();
    Cardinal tag = 0;
    // Copied as bytes, so memory that may not be a handle is not accessed as one.
    std::memcpy(&tag, static_cast<const Byte*>(handle) + offset, sizeof tag);
    if (tag != LiveTag)
        return nullptr;
    return static_cast<TNetHandle*>(const_cast<void*>(handle));
}

bool TNetHandle::UTF16() const {
    // Starts with the handle itself, so an environment answers for itself. The walk follows raw
    // parent pointers, so a parent must outlive its children.
    for (const TNetHandle* h = this; h; h = h->Parent())
        if (const TNetEnvHandle* env = h->AsEnvironment())
            return env->UTF16Env();
    return false;
}

Integer TNetHandle::GetAttrBuffer(void*, Cardinal*, TNetErrorHandle*, Integer) { return -2; }
Integer TNetHandle::GetAttr(Cardinal&, Cardinal*, TNetErrorHandle*, Integer) { return -2; }
Integer TNetHandle::SetAttrBuffer(void*, Cardinal, TNetErrorHandle*, Integer) { return -2; }
Integer TNetHandle::SetAttr(Cardinal, Cardinal, TNetErrorHandle*, Integer) { return -2; }
Integer TNetHandle::GetParam(TNetHandle*&, TNetErrorHandle*, Integer) { return -2; }

// --- Environment ---------------------------------------------------------------------------

TNetEnvHandle::TNetEnvHandle() : utf16_(OCIUnicode) {}

Integer TNetEnvHandle::GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 209)
        return TNetHandle::GetAttrBuffer(buffer, size, error, attribute);
    // Value and size are each optional; a caller may ask for the size alone.
    if (buffer)
        *static_cast<Byte*>(buffer) = utf16_ ? 1 : 0;
    if (size)
        *size = 1;
    return 0;
}

Integer TNetEnvHandle::SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 209)
        return TNetHandle::SetAttrBuffer(buffer, size, error, attribute);
    // A new flag applies at once to all handles below, as they look it up on each call. A null
    // buffer changes nothing but still succeeds.
    if (buffer)
        utf16_ = *static_cast<const Byte*>(buffer) != 0;
    return 0;
}

// --- Session -------------------------------------------------------------------------------

Integer TNetSessionHandle::SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    switch (attribute) {
        case 22: UserName = NetTextIn(buffer, size, UTF16()); return 0;
        case 23: Password = NetTextIn(buffer, size, UTF16()); return 0;
        default: return TNetHandle::SetAttrBuffer(buffer, size, error, attribute);
    }
}

// --- Descriptors ---------------------------------------------------------------------------

TNetIntervalDescriptor::TNetIntervalDescriptor(Integer descriptorType) {
    // Every type other than year to month gets the day-to-second form, so value_ is always set and
    // Value() can dereference it.
    if (descriptorType == OCI_DTYPE_INTERVAL_YM)
        value_ = std::make_unique<TNetIntervalYM>();
    else
        value_ = std::make_unique<TNetIntervalDS>();
}

// --- Text ----------------------------------------------------------------------------------

AnsiString NetTextIn(const void* text, Cardinal byteLength, bool utf16) {
    if (!text)
        return {};
    if (utf16) {
        // An odd last byte is dropped: 7 bytes give 3 characters.
        const std::size_t chars = byteLength / 2;
        String s(chars, u'\0');
        if (chars)
            std::memcpy(s.data(), text, chars * 2);
        const std::size_t z = s.find(u'\0');
        if (z != String::npos)
            s.resize(z);
        return StringToUtf8(s);
    }
    const char* p = static_cast<const char*>(text);
    // The search stops at byteLength, so the caller's text needs no terminator.
    const void* z = std::memchr(p, 0, byteLength);
    return AnsiString(p, z ? std::size_t(static_cast<const char*>(z) - p) : std::size_t(byteLength));
}

String NetText(const void* text, std::size_t byteLength, bool utf16) {
    // Clamped because a plain cast would wrap a length of 4 GiB to 0. UTF-16 text passes through
    // UTF-8 and back here.
    const AnsiString s = NetTextIn(text, Cardinal(std::min<std::size_t>(byteLength, 0xFFFFFFFFu)), utf16);
    return utf16 ? Utf8ToString(s) : AnsiToString(s);
}

AnsiString NetTextInZ(const void* text, bool utf16) {
    if (!text)
        return {};
    if (utf16)
        return StringToUtf8(String(static_cast<const Char*>(text)));
    return AnsiString(static_cast<const char*>(text));
}
