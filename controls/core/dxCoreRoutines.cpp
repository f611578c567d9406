// Bitmap pixels as 32-bit colours, code-page conversions, character classes, locale texts and
// the small routines of the core unit.
#include "controls/core/dxCore.h"

#include "platform/rtl/Streams.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Locale.h"
#include "platform/win/Nls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A negative biHeight asks for top-down rows, so the first pixel in memory is the top left one; a
// positive height means bottom-up. At 32 bits a row is exactly four bytes per pixel, so rows
// follow each other without padding and the plain array of quads fits.
BITMAPINFO ColorsLayout(Integer AWidth, Integer AHeight, bool ATopDownDirection) {
    BITMAPINFO info;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = AWidth;
    info.bmiHeader.biHeight = ATopDownDirection ? -AHeight : AHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Releases a memory device context however the reading ends.
struct TMemoryDC {
    HDC Handle = CreateCompatibleDC(nullptr);
    ~TMemoryDC() {
        if (Handle) DeleteDC(Handle);
    }
};

// A row that cannot be read straight into the array is read again through a zeroed buffer.
bool ReadRowByRow(HDC ADC, HBITMAP ABitmap, BITMAPINFO& AInfo, Integer AWidth, Integer AHeight,
                  bool ATopDownDirection, TRGBColors& AColors) {
    bool result = true;
    for (Integer i = 0; i < AHeight; ++i) {
        const UINT scanLine = static_cast<UINT>(ATopDownDirection ? AHeight - 1 - i : i);
        TRGBQuad* row = AColors.data() + static_cast<std::size_t>(AWidth) * static_cast<std::size_t>(i);
        if (GetDIBits(ADC, ABitmap, scanLine, 1, row, &AInfo, DIB_RGB_COLORS) == 1) continue;
        TRGBColors buffer(static_cast<std::size_t>(AWidth));
        // A row that fails a second time makes the answer false, but the loop goes on, so the
        // caller still gets the rows that could be read.
        if (GetDIBits(ADC, ABitmap, scanLine, 1, buffer.data(), &AInfo, DIB_RGB_COLORS) != 1) result = false;
        std::memcpy(row, buffer.data(), buffer.size() * sizeof(TRGBQuad));
    }
    return result;
}

}  // namespace

// ---- Bitmaps and colours

bool ReadBitmapColors(TBitmap* ABitmap, TRGBColors& AColors, bool ATopDownDirection) {
    if (!ABitmap) return false;
    const Integer width = ABitmap->Width();
    const Integer height = ABitmap->Height();
    // Up to here AColors is untouched; past this check its former content is replaced by exactly
    // width times height zeroed pixels.
    if (width <= 0 || height <= 0) return false;
    AColors.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), TRGBQuad{});
    BITMAPINFO info = ColorsLayout(width, height, ATopDownDirection);
    TMemoryDC dc;
    // One call for the whole bitmap is tried first. Only a scan line count equal to the height is
    // a full success; a partial read falls through to the row by row reading.
    if (GetDIBits(dc.Handle, ABitmap->Handle(), 0, static_cast<UINT>(height), AColors.data(), &info,
                  DIB_RGB_COLORS) == height)
        return true;
    return ReadRowByRow(dc.Handle, ABitmap->Handle(), info, width, height, ATopDownDirection, AColors);
}

bool WriteBitmapColors(TBitmap* ABitmap, const TRGBColors& AColors, bool ATopDownDirection) {
    if (!ABitmap) return false;
    const Integer width = ABitmap->Width();
    const Integer height = ABitmap->Height();
    if (width <= 0 || height <= 0) return false;
    // A longer array is accepted and its surplus ignored; a shorter one is refused, because
    // SetDIBits would read past its end.
    if (AColors.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
    BITMAPINFO info = ColorsLayout(width, height, ATopDownDirection);
    TMemoryDC dc;
    return SetDIBits(dc.Handle, ABitmap->Handle(), 0, static_cast<UINT>(height), AColors.data(), &info,
                     DIB_RGB_COLORS) == height;
}

Integer GetBitmapBitsPerPixel(TBitmap* ABitmap) {
    switch (ABitmap->PixelFormat()) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    // Both formats store a pixel in two bytes, so 15-bit colour also counts as 16.
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    // Other formats carry no depth of their own here, so the device behind the bitmap's canvas is
    // asked.
    default: return GetDeviceCaps(ABitmap->Canvas()->Handle(), BITSPIXEL);
    }
}

// The alpha channel counts as used as soon as one pixel has a non-zero fourth byte, so a fully
// opaque bitmap with 255 throughout also answers true. A bitmap that cannot be read answers false.
// The row direction does not matter to this search.
bool IsBitmapAlphaUsed(TBitmap* ABitmap) {
    if (GetBitmapBitsPerPixel(ABitmap) < 32) return false;
    TRGBColors colors;
    if (!ReadBitmapColors(ABitmap, colors, false)) return false;
    for (const TRGBQuad& c : colors)
        if (c.rgbReserved != 0) return true;
    return false;
}

Cardinal ColorToQuadWithAlpha(TColor AColor, Byte AAlpha) {
    // ColorToRGB resolves system colours first. The result has red in its low byte, while the quad
    // has blue there: colour 0x00112233 with alpha 0x80 becomes 0x80332211.
    const auto rgb = static_cast<Cardinal>(ColorToRGB(AColor));
    return (Cardinal(AAlpha) << 24) | (Cardinal(GetRValue(rgb)) << 16) | (Cardinal(GetGValue(rgb)) << 8) |
           GetBValue(rgb);
}

Cardinal SwapRedBlue(Cardinal AValue) {
    // Alpha and green stay in place while the outer two colour bytes trade places: 0x80112233
    // becomes 0x80332211. Applying it twice gives the first value back.
    return (AValue & 0xFF00FF00u) | ((AValue & 0xFFu) << 16) | ((AValue >> 16) & 0xFFu);
}

bool GetBitmapObjectInfo(HBITMAP ABitmap, BITMAP& AInfo) {
    // GetObject returns the number of bytes it stored, so anything but a full BITMAP record, such
    // as 0 for an invalid handle, answers false.
    return GetObject(ABitmap, sizeof(BITMAP), &AInfo) == static_cast<int>(sizeof(BITMAP));
}

// ---- Text

String AnsiToWideByCodePage(const AnsiString& AText, Cardinal ACodePage, Integer ALength) {
    // A negative ALength means the whole text, and one beyond the end is cut to the text's size.
    // It counts bytes here, but UTF-16 units in WideToAnsiByCodePage.
    const std::size_t length = ALength < 0 ? AText.size() : std::min(AText.size(), static_cast<std::size_t>(ALength));
    if (length == 0 || length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return String();
    // Windows rejects MB_PRECOMPOSED for UTF-8 with an invalid-flags error, so that code page must
    // get 0.
    const DWORD flags = ACodePage == CP_UTF8 ? 0 : MB_PRECOMPOSED;
    const int n = static_cast<int>(length);
    // The first call, with no output buffer, only measures. As the input length is passed
    // explicitly, no terminating zero is counted or written.
    const int needed = MultiByteToWideChar(ACodePage, flags, AText.data(), n, nullptr, 0);
    if (needed <= 0) return String();
    String result(static_cast<std::size_t>(needed), u'\0');
    const int written = MultiByteToWideChar(ACodePage, flags, AText.data(), n, result.data(), needed);
    result.resize(static_cast<std::size_t>(std::max(written, 0)));
    return result;
}

AnsiString WideToAnsiByCodePage(const String& AText, Cardinal ACodePage, Integer ALength) {
    const std::size_t length = ALength < 0 ? AText.size() : std::min(AText.size(), static_cast<std::size_t>(ALength));
    if (length == 0 || length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return AnsiString();
    const int n = static_cast<int>(length);
    const int needed = WideCharToMultiByte(ACodePage, 0, AText.data(), n, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return AnsiString();
    AnsiString result(static_cast<std::size_t>(needed), '\0');
    const int written = WideCharToMultiByte(ACodePage, 0, AText.data(), n, result.data(), needed, nullptr, nullptr);
    // If the second call fails it returns 0, and the text shrinks to empty instead of keeping its
    // zero filling.
    result.resize(static_cast<std::size_t>(std::max(written, 0)));
    return result;
}

Word GetWideCharTypeFlags(Char AChar) {
    WORD flags = 0;
    // A failed query yields no flags, so the alpha and digit tests below answer false. One UTF-16
    // unit is classified at a time, so the halves of a surrogate pair are looked at separately.
    return GetStringTypeW(CT_CTYPE1, &AChar, 1, &flags) ? flags : Word(0);
}

bool IsWideCharAlpha(Char AChar) { return (GetWideCharTypeFlags(AChar) & C1_ALPHA) != 0; }
bool IsWideCharDigit(Char AChar) { return (GetWideCharTypeFlags(AChar) & C1_DIGIT) != 0; }

String GetLocaleText(Cardinal ALocale, Cardinal AItem, const String& ADefault) {
    // The size includes the terminating zero: a two-letter text reports 3, and the last resize
    // brings it back to 2.
    const int size = GetLocaleInfoW(ALocale, AItem, nullptr, 0);
    if (size <= 0) return ADefault;
    String text(static_cast<std::size_t>(size), u'\0');
    const int written = GetLocaleInfoW(ALocale, AItem, text.data(), size);
    if (written <= 0) return ADefault;
    text.resize(static_cast<std::size_t>(written - 1));  // without the terminating zero
    return text;
}

// The range check must come first: a character from 256 up is not a member, and the set is not
// asked about it.
bool IsCharInByteSet(Char AChar, const TdxByteSet& ASet) { return AChar < 256 && ASet.test(AChar); }

// ---- Small routines

void CallNotifyEventIfSet(const TNotifyEvent& AEvent, TObject* ASender) {
    if (AEvent) AEvent(ASender);
}

void WriteIntegerToStream(TStream* AStream, Integer AValue) {
    const auto v = static_cast<Cardinal>(AValue);
    // The low byte goes first whatever the byte order of the machine: 0x01020304 is written as 04
    // 03 02 01. The unsigned copy keeps the shifts well defined for negative values.
    const Byte bytes[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
    AStream->WriteBuffer(bytes, 4);
}

void ExchangeLongWords(Integer& AValue1, Integer& AValue2) { std::swap(AValue1, AValue2); }

// calloc may return null for a size of zero, so one byte is requested then. Release the block with
// dxFreeMem, which uses the matching free.
Pointer dxAllocZeroedMemory(std::size_t ASize) { return std::calloc(ASize ? ASize : 1, 1); }

void dxFreeMem(Pointer& APointer) {
    std::free(APointer);
    // Clearing the caller's pointer makes a repeated call harmless, since free accepts null.
    APointer = nullptr;
}

void cxCopyData(const void* ASource, void* ADestination, std::size_t ACount) {
    // memmove allows the two ranges to overlap. With a count of zero neither pointer is touched,
    // so both may be null then.
    if (ACount) std::memmove(ADestination, ASource, ACount);
}
