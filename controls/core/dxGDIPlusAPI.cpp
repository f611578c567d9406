/*
 * Keeps the single GDI+ binding of the process and the helpers that depend on it.
 * CheckGdiPlusLoaded loads the module, resolves the names into an indexed table, copies the ones
 * in use into typed entries and starts GDI+. Drawing code then calls through dxGp, so that check
 * has to succeed first. Wrapper instances carry a mark of where their memory came from, because
 * GDI+ may start or stop during their lifetime. The units loader triggers the shut-down.
 */
#include "controls/core/dxGDIPlusAPI.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

CLSID BMPCodec, PNGCodec, JPEGCodec, TIFFCodec, GIFCodec;

namespace {

struct TGdiPlusBinding {
    HMODULE module = nullptr;
    // Bind raises this name by name, and it stays up only when StartUp succeeds as well.
    bool available = false;
    ULONG_PTR token = 0;
    NotificationHookProc hook = nullptr;
    NotificationUnhookProc unhook = nullptr;
    std::array<FARPROC, GdiPlusFunctionCount> procs{};
    TdxGdiPlusEntries entries;
};

TGdiPlusBinding& GdiPlusBinding() {
    static TGdiPlusBinding binding;
    return binding;
}

// GDI+'s release, kept past the unbinding: memory it gave may be returned after shut-down.
decltype(&::GdipFree) gdiPlusFree = nullptr;

FARPROC BoundByName(const char* name) {
    // The comparison is case-sensitive, and the index found in the names list is the index in
    // procs. An unknown name gives null.
    for (int i = 0; i < GdiPlusFunctionCount; ++i)
        if (std::strcmp(GdiPlusFunctionNames[i], name) == 0) return GdiPlusBinding().procs[static_cast<std::size_t>(i)];
    return nullptr;
}

template <typename F>
void Take(F& entry, const char* name) {
    // The cast takes its type from the entry itself, so each pointer gets the signature declared
    // in the GDI+ header.
    entry = reinterpret_cast<F>(BoundByName(name));
}

void TakeEntries(TdxGdiPlusEntries& e) {
// One name serves as both the member and the text searched for, so the two cannot differ. An entry
// added to TdxGdiPlusEntries must be added here too, or it stays null.
#define QV_GDIP_TAKE(Name) Take(e.Name, #Name);
    QV_GDIP_TAKE(GdipAlloc) QV_GDIP_TAKE(GdipFree) QV_GDIP_TAKE(GdiplusStartup) QV_GDIP_TAKE(GdiplusShutdown)
    QV_GDIP_TAKE(GdipDeleteBrush) QV_GDIP_TAKE(GdipCreateSolidFill) QV_GDIP_TAKE(GdipCreateLineBrushFromRectI)
    QV_GDIP_TAKE(GdipCreatePen1) QV_GDIP_TAKE(GdipDeletePen) QV_GDIP_TAKE(GdipSetPenDashStyle) QV_GDIP_TAKE(GdipCreateFromHDC)
    QV_GDIP_TAKE(GdipDeleteGraphics) QV_GDIP_TAKE(GdipGetDC) QV_GDIP_TAKE(GdipReleaseDC) QV_GDIP_TAKE(GdipGraphicsClear)
    QV_GDIP_TAKE(GdipDrawLineI) QV_GDIP_TAKE(GdipDrawLinesI) QV_GDIP_TAKE(GdipFillRectangleI) QV_GDIP_TAKE(GdipDrawArcI)
    QV_GDIP_TAKE(GdipDrawRectangleI) QV_GDIP_TAKE(GdipDrawEllipseI) QV_GDIP_TAKE(GdipDrawPieI) QV_GDIP_TAKE(GdipDrawPolygon)
    QV_GDIP_TAKE(GdipDrawPolygonI) QV_GDIP_TAKE(GdipFillPolygon) QV_GDIP_TAKE(GdipFillPolygonI) QV_GDIP_TAKE(GdipFillEllipseI)
    QV_GDIP_TAKE(GdipFillPieI) QV_GDIP_TAKE(GdipLoadImageFromStream) QV_GDIP_TAKE(GdipSaveImageToStream)
    QV_GDIP_TAKE(GdipGetImageRawFormat) QV_GDIP_TAKE(GdipCreateHBITMAPFromBitmap) QV_GDIP_TAKE(GdipCreateBitmapFromHBITMAP)
    QV_GDIP_TAKE(GdipGetImageDimension) QV_GDIP_TAKE(GdipDrawImageRectI) QV_GDIP_TAKE(GdipDisposeImage)
    QV_GDIP_TAKE(GdipGetImageEncodersSize) QV_GDIP_TAKE(GdipGetImageEncoders) QV_GDIP_TAKE(GdipCreateBitmapFromScan0)
    QV_GDIP_TAKE(GdipDrawImageRectRectI) QV_GDIP_TAKE(GdipCreateTexture2I) QV_GDIP_TAKE(GdipCreateImageAttributes)
    QV_GDIP_TAKE(GdipDisposeImageAttributes) QV_GDIP_TAKE(GdipSetImageAttributesColorMatrix) QV_GDIP_TAKE(GdipAddPathArc)
    QV_GDIP_TAKE(GdipAddPathLine) QV_GDIP_TAKE(GdipCreatePath) QV_GDIP_TAKE(GdipDeletePath) QV_GDIP_TAKE(GdipDrawPath)
    QV_GDIP_TAKE(GdipFillPath) QV_GDIP_TAKE(GdipStartPathFigure) QV_GDIP_TAKE(GdipClosePathFigure)
    QV_GDIP_TAKE(GdipSetInterpolationMode) QV_GDIP_TAKE(GdipGetInterpolationMode) QV_GDIP_TAKE(GdipGetImageGraphicsContext)
    QV_GDIP_TAKE(GdipSetSmoothingMode) QV_GDIP_TAKE(GdipGetSmoothingMode) QV_GDIP_TAKE(GdipIsVisibleRectI)
#undef QV_GDIP_TAKE
}

void Unbind() {
    TGdiPlusBinding& b = GdiPlusBinding();
    if (b.module) FreeLibrary(b.module);
    // Assigning a fresh binding clears the handle, the table and the entries together, so no
    // pointer into the released module remains in it.
    b = TGdiPlusBinding{};
}

// Binds every name in order; a missing one ends the binding and leaves GDI+ unavailable.
bool Bind() {
    TGdiPlusBinding& b = GdiPlusBinding();
    b.module = LoadLibrary(u"gdiplus.dll");
    if (!b.module) return false;
    for (int i = 0; i < GdiPlusFunctionCount; ++i) {
        FARPROC proc = GetProcAddress(b.module, GdiPlusFunctionNames[i]);
        b.procs[static_cast<std::size_t>(i)] = proc;
        b.available = proc != nullptr;
        // The module and the names bound so far stay in place here; CheckGdiPlusLoaded cleans them
        // up with Unbind.
        if (!b.available) return false;
    }
    // Only now is the table complete, and the typed entries are read from it.
    TakeEntries(b.entries);
    gdiPlusFree = b.entries.GdipFree;
    return true;
}

bool StartUp() {
    TGdiPlusBinding& b = GdiPlusBinding();
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    // Without its background thread GDI+ relies on the caller to use the notification hooks it
    // returns, hence the steps after the start.
    input.SuppressBackgroundThread = TRUE;
    input.SuppressExternalCodecs = FALSE;
    GdiplusStartupOutput output;
    GpStatus status = b.entries.GdiplusStartup(&b.token, &input, &output);
    if (status == Ok && output.NotificationHook) {
        b.hook = output.NotificationHook;
        b.unhook = output.NotificationUnhook;
        // The process itself serves GDI+'s notifications, not a thread of GDI+.
        status = b.hook(&b.token);
        if (status != Ok) b.entries.GdiplusShutdown(b.token);
    } else if (status == Ok) {
        // A start that offers no hook is of no use with the background thread suppressed, so it is
        // undone and reported as a failure.
        b.entries.GdiplusShutdown(b.token);
        status = GenericError;
    }
    if (status != Ok) {
        b.hook = nullptr;
        b.unhook = nullptr;
        b.available = false;
    }
    return status == Ok;
}

void ShutDown() {
    TGdiPlusBinding& b = GdiPlusBinding();
    // Without a running GDI+ only the unbinding is left, which also copes with a module that was
    // never loaded. Otherwise the hook is removed while GDI+ still runs, and the module goes last.
    if (b.available) {
        if (b.unhook) b.unhook(b.token);
        b.entries.GdiplusShutdown(b.token);
    }
    Unbind();
}

void ClearAvailability() { GdiPlusBinding().available = false; }

// The size of the header in front of every wrapper instance, which tells where its memory came
// from; it keeps the instance's alignment.
constexpr std::size_t AllocationHeader = alignof(std::max_align_t);

// The last instance memory handed out on this thread, so the constructor can tell whether its
// object lives in such memory (and not on the stack or inside another object).
thread_local const void* lastInstance = nullptr;
// Recorded together with lastInstance, as the constructor has no other way to learn which
// allocator operator new chose.
thread_local bool lastFromGdiPlus = false;

}  // namespace

const TdxGdiPlusEntries& dxGp() { return GdiPlusBinding().entries; }

FARPROC dxGpBoundEntry(int AIndex) {
    if (AIndex < 0 || AIndex >= GdiPlusFunctionCount) return nullptr;
    return GdiPlusBinding().procs[static_cast<std::size_t>(AIndex)];
}

bool dxGpIsAvailable() { return GdiPlusBinding().available; }

void dxGpFreeMemory(void* APointer) {
    // The pointer is set by the first complete Bind; before that GDI+ cannot have given any
    // memory, and the ordinary release applies.
    if (gdiPlusFree)
        gdiPlusFree(APointer);
    else
        std::free(APointer);
}

HMODULE dxGpModule() { return GdiPlusBinding().module; }

EdxGdipException::EdxGdipException(GpStatus AStatus)
    : EdxException(Format(u"Invalid operation in GDI+ (Code: %d)", {static_cast<Integer>(AStatus)})), status_(AStatus) {}

bool CheckGdiPlusLoaded() {
    if (dxGpIsAvailable()) return true;
    // Clears whatever an earlier attempt left before binding anew. StartUp runs only after a
    // complete Bind, and a failure of either unbinds again, so no half-made binding is left.
    Unbind();
    if (!Bind() || !StartUp()) {
        Unbind();
        return false;
    }
    return true;
}

void CheckGpStatus(GpStatus AStatus) {
    if (AStatus != Ok) throw EdxGdipException(AStatus);
}

ARGB ColorToGpColor(TColor AColor, Byte AAlpha) {
    // clNone ignores AAlpha and must be caught before the conversion, which would treat it as a
    // colour. Pure red, 0x000000FF, with alpha 255 becomes 0xFFFF0000.
    if (AColor == clNone) return 0;
    return ColorToQuadWithAlpha(AColor, AAlpha);
}

GpBitmap* CreateGpBitmap(Integer AWidth, Integer AHeight) {
    GpBitmap* result = nullptr;
    // A stride of 0 with no pixel pointer makes GDI+ allocate the pixels itself. The caller owns
    // the bitmap and releases it with GdipDisposeImage.
    CheckGpStatus(dxGp().GdipCreateBitmapFromScan0(AWidth, AHeight, 0, PixelFormat32bppPARGB, nullptr, &result));
    return result;
}

GpBitmap* CreateGpBitmapForRect(const TRect& ARect) { return CreateGpBitmap(ARect.Width(), ARect.Height()); }

GpRect MakeGpRect(Integer X, Integer Y, Integer AWidth, Integer AHeight) { return GpRect{X, Y, AWidth, AHeight}; }

GpStatus GetEncoderClsid(const String& AMimeType, CLSID& AClsid) {
    if (!CheckGdiPlusLoaded()) return GenericError;
    // GDI+ is asked first for the number of records and the bytes needed, then for the records.
    // The byte size is rounded up to whole aligned units: with units of 16 bytes, 100 bytes take 7
    // units. On failure AClsid is left as it was.
    Cardinal count = 0, size = 0;
    if (dxGp().GdipGetImageEncodersSize(&count, &size) != Ok || size == 0) return GenericError;
    // The buffer holds the records followed by their texts; aligned for the records.
    std::vector<std::max_align_t> buffer((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    // The MIME type pointers in the records lead into this same buffer, so it must live until the
    // search is over.
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (dxGp().GdipGetImageEncoders(count, size, codecs) != Ok) return GenericError;
    // The count comes from outside: never more records than the buffer holds.
    count = std::min<Cardinal>(count, size / sizeof(ImageCodecInfo));
    for (Cardinal i = 0; i < count; ++i)
        if (codecs[i].MimeType && SameText(codecs[i].MimeType, AMimeType)) {
            AClsid = codecs[i].Clsid;
            return Ok;
        }
    return GenericError;
}

void EnsureImageEncoders() {
    struct TWanted {
        CLSID* Clsid;
        const Char* MimeType;
    };
    for (const TWanted& wanted : {TWanted{&BMPCodec, u"image/bmp"}, TWanted{&PNGCodec, u"image/png"}, TWanted{&JPEGCodec, u"image/jpeg"},
                                  TWanted{&TIFFCodec, u"image/tiff"}, TWanted{&GIFCodec, u"image/gif"}}) {
        // Looked up once: an id whose first eight bytes are set is known.
        if (wanted.Clsid->D1 != 0 || wanted.Clsid->D2 != 0 || wanted.Clsid->D3 != 0) continue;
        // The first encoder not found raises and ends the loop. Ids found before it stay set, so a
        // later call skips them.
        CheckGpStatus(GetEncoderClsid(wanted.MimeType, *wanted.Clsid));
    }
}

// ---- TdxGpBase

TdxGpBase::TdxGpBase() : gdiPlusAllocated_(lastInstance == this && lastFromGdiPlus) { lastInstance = nullptr; }

void* TdxGpBase::operator new(std::size_t ASize) {
    // The choice is made once per instance and written into the first byte of the block. The
    // object starts behind the header: with a header of 16, a block at 0x1000 gives an instance at
    // 0x1010.
    bool fromGdiPlus = dxGpIsAvailable();
    void* block = fromGdiPlus ? dxGp().GdipAlloc(ASize + AllocationHeader) : std::malloc(ASize + AllocationHeader);
    // Neither allocator throws by itself, so a null result is turned into the exception callers of
    // new expect.
    if (!block) throw std::bad_alloc();
    *static_cast<bool*>(block) = fromGdiPlus;
    // The constructor compares this address with its own and then clears it, so an object on the
    // stack does not pass for one from GDI+.
    lastInstance = static_cast<Byte*>(block) + AllocationHeader;
    lastFromGdiPlus = fromGdiPlus;
    return static_cast<Byte*>(block) + AllocationHeader;
}

void TdxGpBase::operator delete(void* APointer) {
    if (!APointer) return;
    // Steps back to the real start of the block. The mark there decides, not the present
    // availability, which may have changed since the allocation.
    void* block = static_cast<Byte*>(APointer) - AllocationHeader;
    if (*static_cast<bool*>(block))
        dxGpFreeMemory(block);
    else
        std::free(block);
}

// Loading is left to the first CheckGdiPlusLoaded; registering only makes sure that the loader
// will call ShutDown.
void dxGDIPlusAPIInitialization() { GetUnitsLoader()->AddUnit(&ClearAvailability, &ShutDown); }

// On an initialized loader this runs ShutDown at once; if Finalize has already run it, the step is
// no longer listed and nothing happens.
void dxGDIPlusAPIFinalization() { GetUnitsLoader()->RemoveUnit(&ShutDown); }
