// GDI+ images: the image data, the lazy handle, codecs, conversions and the helper streams.
#include "controls/core/dxGDIPlusClasses.h"

#include "controls/core/cxVariants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Takes the lowest byte first: 0x80102030 becomes blue 0x30, green 0x20, red 0x10 and alpha 0x80.
// Nothing is scaled by alpha here, so a translucent value must arrive premultiplied, as the pixels
// in FBits are.
TRGBQuad QuadOfValue(Cardinal value) {
    return TRGBQuad{Byte(value), Byte(value >> 8), Byte(value >> 16), Byte(value >> 24)};
}

}  // namespace

// ---- TdxGPMemoryStream

TdxGPMemoryStream::~TdxGPMemoryStream() { Clear(); }

// Returns the block to use from now on. The old block and its origin are noted first, because
// fromGdiPlus_ is overwritten for the new block while the old one still has to be released with
// its own allocator.
Pointer TdxGPMemoryStream::Realloc(NativeInt& newCapacity) {
    if (newCapacity == Capacity()) return Memory();
    Pointer old = Memory();
    bool oldFromGdiPlus = fromGdiPlus_;
    // Each block goes back to the allocator it came from.
    auto release = [](Pointer block, bool fromGdiPlus) {
        if (!block) return;
        if (fromGdiPlus)
            dxGpFreeMemory(block);
        else
            std::free(block);
    };
    if (newCapacity <= 0) {
        release(old, oldFromGdiPlus);
        return nullptr;
    }
    // The allocator is chosen anew on each call, so one stream may move from malloc to GDI+ or
    // back as its blocks are replaced.
    bool fromGdiPlus = dxGpIsAvailable();
    Pointer block = fromGdiPlus ? dxGp().GdipAlloc(static_cast<std::size_t>(newCapacity)) : std::malloc(static_cast<std::size_t>(newCapacity));
    // Thrown before the old block or fromGdiPlus_ is touched, so a failed growth leaves the
    // content intact.
    if (!block) throw EStreamError(u"Out of memory while expanding memory stream");
    // A smaller block keeps only what fits of the old content.
    if (old) std::memcpy(block, old, static_cast<std::size_t>(std::min<Int64>(Size(), newCapacity)));
    // Only after the copy, which still reads from the old block.
    release(old, oldFromGdiPlus);
    fromGdiPlus_ = fromGdiPlus;
    return block;
}

// ---- TdxGPStreamAdapter

HRESULT TdxGPStreamAdapter::Stat(STATSTG* statstg, Cardinal grfStatFlag) {
    if (!statstg) return S_OK;
    // GDI+ calls this through the COM interface, where errors travel as an HRESULT; an exception
    // must not pass through its frames.
    try {
        std::memset(static_cast<void*>(statstg), 0, sizeof(STATSTG));
        return TStreamAdapter::Stat(statstg, grfStatFlag);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// ---- TdxGPImageData

void TdxGPImageData::Assign(const TdxGPImageData& ASource) {
    // ASource must be a different object, as its content would be gone after this call. An FData
    // without bytes is still copied as an empty stream, so Empty() answers the same for both.
    Clear();
    FBits = ASource.FBits;
    FBitsBounds = ASource.FBitsBounds;
    FNewSize = ASource.FNewSize;
    if (ASource.FData) {
        FData = std::make_unique<TdxGPMemoryStream>();
        if (ASource.FData->Size() > 0) FData->WriteBuffer(ASource.FData->Memory(), static_cast<Integer>(ASource.FData->Size()));
        FData->SetPosition(0);
    }
}

// Drops the pending size together with the content; otherwise CreateHandle would apply an old
// resize to the next image.
void TdxGPImageData::Clear() {
    FBits.clear();
    FBitsBounds = TSize{};
    FData.reset();
    FNewSize = TSize{};
}

bool TdxGPImageDataHelper::IsBitmapStream(TStream* AStream) {
    Byte header[14];
    Integer read = AStream->Read(header, sizeof header);
    // Steps back by the count really read, so the position is restored for a stream shorter than
    // the header too. Such a stream answers false.
    AStream->Seek(-read, soCurrent);
    return read == static_cast<Integer>(sizeof header) && header[0] == 'B' && header[1] == 'M';
}

// ---- TdxGPImage

TdxGPImage::TdxGPImage() : FImageData(std::make_unique<TdxGPImageData>()) {}

TdxGPImage::TdxGPImage(const TSize& ASize, Cardinal AColor) : TdxGPImage() {
    if (ASize.cx <= 0 || ASize.cy <= 0) return;
    // The factors are widened before multiplying: 50000 by 50000 is 2,500,000,000, more than a
    // 32-bit Integer holds.
    LoadFromBits(ASize.cx, ASize.cy, TRGBColors(std::size_t(ASize.cx) * std::size_t(ASize.cy), QuadOfValue(AColor)), true);
}

TdxGPImage::TdxGPImage(TBitmap* ABitmap) : TdxGPImage() {
    if (ABitmap && !ABitmap->Empty()) CreateHandleFromBitmap(ABitmap);
}

// Here the GDI+ handle is the only holder of the picture: FImageData stays empty, so
// AssignFromGPImage cannot simply copy it and has to go through a bitmap or a codec.
TdxGPImage::TdxGPImage(HBITMAP ABitmap) : TdxGPImage() {
    if (!ABitmap) return;
    GpBitmap* bitmap = nullptr;
    CheckGpStatus(dxGp().GdipCreateBitmapFromHBITMAP(ABitmap, nullptr, &bitmap));
    FHandle = bitmap;
    DetermineImageDataFormat();
}

TdxGPImage::TdxGPImage(Integer AWidth, Integer AHeight, const TRGBColors& ABits, bool AHasAlphaChannel) : TdxGPImage() {
    LoadFromBits(AWidth, AHeight, ABits, AHasAlphaChannel);
}

TdxGPImage::TdxGPImage(TStream* AStream) : TdxGPImage() { LoadFromStream(AStream); }

TdxGPImage::~TdxGPImage() { FreeHandle(); }

// Disposes of the handle before clearing the image data, because the handle may still read its
// pixels or its stream from there. As both are lost, no loader that starts with this call may be
// given data owned by this image's FImageData.
void TdxGPImage::FreeHandle() {
    if (FHandle && dxGpIsAvailable()) dxGp().GdipDisposeImage(FHandle);
    FHandle = nullptr;
    FImageDataFormat = dxImageUnknown;
    FImageData->Clear();
}

// An empty image counts as up to date, since there is nothing to build a handle from.
bool TdxGPImage::IsHandleUpToDate() { return FHandle || FImageData->Empty(); }

void TdxGPImage::HandleNeeded() {
    if (!IsHandleUpToDate()) CreateHandle();
}

// Loading only stores the data, so unreadable bytes raise their exception here, at the first use.
// The result is null for an empty image.
GpImage* TdxGPImage::Handle() {
    HandleNeeded();
    return FHandle;
}

// The image becomes the owner of AValue. The check for the same handle matters, as FreeHandle
// would otherwise dispose of the very handle being set.
void TdxGPImage::SetHandle(GpImage* AValue) {
    if (AValue == FHandle) return;
    FreeHandle();
    FHandle = AValue;
    DetermineImageDataFormat();
    Changed(this);
}

void TdxGPImage::CreateHandle() {
    TdxGPImageData& data = *FImageData;
    // Copied before anything is built: for a BMP stream CreateHandleFromStream clears the image
    // data, and the requested size with it.
    TSize newSize = data.FNewSize;
    if (!data.FBits.empty()) {
        CreateHandleFromBits(data.FBitsBounds.cx, data.FBitsBounds.cy, data.FBits);
    } else if (data.FData) {
        CreateHandleFromStream(data.FData.get());
    }
    // Applies a size that Resize recorded while no handle existed. This replaces FHandle and
    // clears the image data, so the format is determined afterwards.
    if (FHandle && newSize.cx > 0 && newSize.cy > 0) Resize(newSize.cx, newSize.cy);
    DetermineImageDataFormat();
}

void TdxGPImage::DetermineImageDataFormat() {
    FImageDataFormat = dxImageUnknown;
    if (!FHandle) return;
    GUID format;
    CheckGpStatus(dxGp().GdipGetImageRawFormat(FHandle, &format));
    FImageDataFormat = GpRawFormatToImageDataFormat(format);
}

// GDI+ does not copy these pixels but goes on using the memory at ABits. The vector must therefore
// outlive the handle and must not be reallocated meanwhile, which is why the callers pass
// FImageData->FBits. Too few pixels for the size leave the handle null.
void TdxGPImage::CreateHandleFromBits(Integer AWidth, Integer AHeight, const TRGBColors& ABits) {
    if (AWidth <= 0 || AHeight <= 0 || ABits.size() < std::size_t(AWidth) * std::size_t(AHeight)) return;
    GpBitmap* bitmap = nullptr;
    CheckGpStatus(dxGp().GdipCreateBitmapFromScan0(AWidth, AHeight, AWidth * 4, PixelFormat32bppPARGB,
                                                   reinterpret_cast<Byte*>(const_cast<TRGBQuad*>(ABits.data())), &bitmap));
    FHandle = bitmap;
}

void TdxGPImage::CreateHandleFromStream(TStream* AStream) {
    AStream->SetPosition(0);
    // BMP data is read by the host's TBitmap instead of GDI+, so that 32-bit pixels reach
    // CreateHandleFromBitmap with their alpha bytes.
    if (TdxGPImageDataHelper::IsBitmapStream(AStream)) {
        TBitmap bitmap;
        try {
            bitmap.LoadFromStream(AStream);
        } catch (const EInvalidGraphic&) {
            // Damaged image data fails like every other image GDI+ cannot read.
            throw EdxGdipException(UnknownImageFormat);
        }
        // The bytes are already in the bitmap, and CreateHandleFromBitmap may fill FBits, which
        // must not stand beside FData. AStream is normally that FData, so it must not be used
        // after this line.
        FImageData->Clear();
        CreateHandleFromBitmap(&bitmap);
        return;
    }
    // The adapter only refers to the stream, which lives in the image data with the handle.
    TInterfacePtr<IStream> adapter(new TdxGPStreamAdapter(AStream, soReference));
    GpImage* image = nullptr;
    CheckGpStatus(dxGp().GdipLoadImageFromStream(adapter.Get(), &image));
    FHandle = image;
}

// Overwrites FHandle without disposing of it, so callers must have no handle at this point. Below
// 32 bits GDI+ converts the bitmap itself and FBits stays empty; at 32 bits the pixels are copied
// so that their alpha survives.
void TdxGPImage::CreateHandleFromBitmap(TBitmap* ABitmap) {
    if (GetBitmapBitsPerPixel(ABitmap) < 32) {
        GpBitmap* bitmap = nullptr;
        CheckGpStatus(dxGp().GdipCreateBitmapFromHBITMAP(ABitmap->Handle(), nullptr, &bitmap));
        FHandle = bitmap;
    } else {
        TRGBColors colors;
        if (!ReadBitmapColors(ABitmap, colors, true)) return;
        // Moved into the image data before the handle is built, because the handle refers to this
        // memory and the local vector ends with the block.
        FImageData->FBits = std::move(colors);
        FImageData->FBitsBounds = TSize{ABitmap->Width(), ABitmap->Height()};
        CreateHandleFromBits(FImageData->FBitsBounds.cx, FImageData->FBitsBounds.cy, FImageData->FBits);
    }
    DetermineImageDataFormat();
}

// The format is known only from a handle, so the first call on freshly loaded data decodes it.
TdxImageDataFormat TdxGPImage::ImageDataFormat() {
    HandleNeeded();
    return FImageDataFormat;
}

// Converts by encoding to the new format and loading the result, so whatever that format cannot
// hold is lost, such as alpha in JPEG.
void TdxGPImage::SetImageDataFormat(TdxImageDataFormat AValue) {
    if (AValue == ImageDataFormat()) return;
    TMemoryStream stream;
    SaveToStreamByCodec(&stream, AValue);
    stream.SetPosition(0);
    LoadFromStream(&stream);
}

// GDI+ reports dimensions as floating-point numbers, hence the rounding. Width, Height, ClientRect
// and Empty all come through here, so each of them may build the handle and raise for unreadable
// data.
TSize TdxGPImage::Size() {
    GpImage* handle = Handle();
    if (!handle) return TSize{};
    REAL width = 0, height = 0;
    CheckGpStatus(dxGp().GdipGetImageDimension(handle, &width, &height));
    return TSize{static_cast<LONG>(std::lround(width)), static_cast<LONG>(std::lround(height))};
}

Integer TdxGPImage::Width() { return Size().cx; }

Integer TdxGPImage::Height() { return Size().cy; }

TRect TdxGPImage::ClientRect() {
    TSize size = Size();
    return Rect(0, 0, size.cx, size.cy);
}

bool TdxGPImage::Empty() {
    TRect r = ClientRect();
    return r.Width() <= 0 || r.Height() <= 0;
}

// Reads the pixels back through a temporary GDI bitmap. The background value 0 is fully
// transparent, so alpha is not blended away, and the guard deletes the bitmap on each way out.
TRGBColors TdxGPImage::GetBitmapBits() {
    TRGBColors result;
    GpImage* handle = Handle();
    if (!handle) return result;
    HBITMAP bitmap = nullptr;
    CheckGpStatus(dxGp().GdipCreateHBITMAPFromBitmap(static_cast<GpBitmap*>(handle), &bitmap, 0));
    TScopeGuard release([bitmap] { DeleteObject(bitmap); });
    BITMAP info;
    // Only a 32-bit bitmap with directly readable memory will do; otherwise the result stays
    // empty.
    if (!GetBitmapObjectInfo(bitmap, info) || !info.bmBits || info.bmBitsPixel != 32) return result;
    result.resize(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
    // Rows of 32-bit pixels have no padding, so one copy takes them all: 3 by 2 pixels are 6
    // quads, 24 bytes.
    std::memcpy(result.data(), info.bmBits, result.size() * sizeof(TRGBQuad));
    return result;
}

bool TdxGPImage::IsAlphaUsed() {
    if (!FIsAlphaUsedAssigned) {
        TRGBColors bits = GetBitmapBits();
        FIsAlphaUsed = std::any_of(bits.begin(), bits.end(), [](const TRGBQuad& q) { return q.rgbReserved != 255; });
        // Set after GetBitmapBits, which may build the handle, apply a pending resize and so call
        // Changed, which resets this flag.
        FIsAlphaUsedAssigned = true;
    }
    return FIsAlphaUsed;
}

// Any new way of changing the pixels must end here, or IsAlphaUsed and Transparent keep their old
// answer. The flag is reset before the inherited call, so code that it triggers sees the new
// state.
void TdxGPImage::Changed(TObject* Sender) {
    FIsAlphaUsedAssigned = false;
    TGraphic::Changed(Sender);
}

void TdxGPImage::Clear() {
    FreeHandle();
    Changed(this);
}

// Pixels beyond width times height are ignored, while too few leave the image empty; Changed is
// called in both cases. The handle is built at the first use.
void TdxGPImage::LoadFromBits(Integer AWidth, Integer AHeight, const TRGBColors& ABits, bool AHasAlphaChannel) {
    FreeHandle();
    if (AWidth > 0 && AHeight > 0 && ABits.size() >= std::size_t(AWidth) * std::size_t(AHeight)) {
        FImageData->FBits.assign(ABits.begin(), ABits.begin() + std::ptrdiff_t(std::size_t(AWidth) * std::size_t(AHeight)));
        FImageData->FBitsBounds = TSize{AWidth, AHeight};
        if (!AHasAlphaChannel)
            for (TRGBQuad& q : FImageData->FBits) q.rgbReserved = 255;
    }
    Changed(this);
}

// Takes everything from the stream's current position to its end, so callers rewind first. The
// bytes are copied and not yet decoded, and AStream may be freed afterwards.
void TdxGPImage::LoadFromStream(TStream* AStream) {
    FreeHandle();
    auto data = std::make_unique<TdxGPMemoryStream>();
    Int64 remaining = AStream->Size() - AStream->Position();
    if (remaining > 0) {
        // Read in pieces, so a stream that claims more than it holds cannot overrun anything.
        Byte chunk[0x10000];
        // With 150,000 bytes left the reads bring 65,536, 65,536 and 18,928 bytes, and the next
        // one, bringing none, ends the loop.
        for (;;) {
            Integer read = AStream->Read(chunk, sizeof chunk);
            if (read <= 0) break;
            data->WriteBuffer(chunk, read);
        }
    }
    data->SetPosition(0);
    // Nothing to read leaves the image empty.
    if (data->Size() > 0) FImageData->FData = std::move(data);
    Changed(this);
}

void TdxGPImage::LoadFromResource(NativeUInt AInstance, const String& AResName, const String& AResType) {
    TResourceStream stream(AInstance, AResName, AResType);
    LoadFromStream(&stream);
}

// A value that is no blob, or one under 8 bytes, returns early and keeps the current image; other
// blobs replace it.
void TdxGPImage::LoadFromFieldValue(const Variant& AValue) {
    if (!VarIsBlobData(AValue)) return;
    AnsiString bytes = VariantToAnsiBytes(AValue);
    if (bytes.size() < 8) return;
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    std::size_t skip = 0;
    // A header some databases put in front of the image: 1, 0x0100, then the length of the rest.
    Cardinal length = p[4] | (Cardinal(p[5]) << 8) | (Cardinal(p[6]) << 16) | (Cardinal(p[7]) << 24);
    // The length must match exactly, or the bytes count as part of the image. A blob of 1008 bytes
    // needs 1000 there, stored as E8 03 00 00.
    if (p[0] == 1 && p[1] == 0 && p[2] == 0 && p[3] == 1 && length == bytes.size() - 8) skip = 8;
    TMemoryStream stream;
    if (bytes.size() > skip) stream.WriteBuffer(p + skip, static_cast<Integer>(bytes.size() - skip));
    stream.SetPosition(0);
    LoadFromStream(&stream);
}

void TdxGPImage::SaveToStream(TStream* AStream) { SaveToStreamByCodec(AStream, ImageDataFormat()); }

// Saving also changes this object: the image is reloaded from encoded bytes, so the handle is
// disposed of, Changed is called, and a handle fetched earlier is no longer valid.
void TdxGPImage::SaveToStreamByCodec(TStream* AStream, TdxImageDataFormat AFormat) {
    GpImage* handle = Handle();
    if (!handle) return;
    // Read after Handle(), which determines the format if the handle had yet to be built.
    TdxImageDataFormat ownFormat = FImageDataFormat;
    auto encode = [handle](TdxImageDataFormat format) {
        auto stream = std::make_unique<TdxGPMemoryStream>();
        CLSID encoder = GetImageEncoderId(format);
        TInterfacePtr<IStream> adapter(new TdxGPStreamAdapter(stream.get(), soReference));
        CheckGpStatus(dxGp().GdipSaveImageToStream(handle, adapter.Get(), &encoder, nullptr));
        return stream;
    };
    // Encoded into memory first, so a failing encoder leaves AStream untouched.
    std::unique_ptr<TdxGPMemoryStream> encoded = encode(AFormat);
    if (encoded->Size() > 0) AStream->WriteBuffer(encoded->Memory(), static_cast<Integer>(encoded->Size()));
    // From now on the image holds encoded data of its own format.
    std::unique_ptr<TdxGPMemoryStream> own = AFormat == ownFormat ? std::move(encoded) : encode(ownFormat);
    own->SetPosition(0);
    LoadFromStream(own.get());
}

// Null or an empty bitmap leaves the image empty, and Changed is called all the same.
void TdxGPImage::SetBitmap(TBitmap* ABitmap) {
    FreeHandle();
    if (ABitmap && !ABitmap->Empty()) CreateHandleFromBitmap(ABitmap);
    Changed(this);
}

void TdxGPImage::LoadFromClipboardFormat(Word AFormat, HGLOBAL AData, HPALETTE APalette) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.LoadFromClipboardFormat(AFormat, AData, APalette);
    SetBitmap(&bitmap);
}

void TdxGPImage::SaveToClipboardFormat(Word& AFormat, HGLOBAL& AData, HPALETTE& APalette) {
    // Without an alpha channel: what was drawn over the white is all there is.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(Width(), Height());
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    // Must come before Draw, as translucent pixels blend with what is already on the canvas.
    bitmap.Canvas()->FillRect(Rect(0, 0, Width(), Height()));
    bitmap.Canvas()->Draw(0, 0, this);
    bitmap.SaveToClipboardFormat(AFormat, AData, APalette);
}

// An empty image gives an empty bitmap, not null. The GDI bitmap is handed to the result and
// therefore not deleted here, unlike in GetBitmapBits.
TBitmap* TdxGPImage::GetAsBitmap() {
    auto result = std::make_unique<TBitmap>();
    GpImage* handle = Handle();
    if (!handle) return result.release();
    HBITMAP bitmap = nullptr;
    CheckGpStatus(dxGp().GdipCreateHBITMAPFromBitmap(static_cast<GpBitmap*>(handle), &bitmap, 0));
    result->SetHandle(bitmap);
    return result.release();
}

// Without a handle this only records the size, and CreateHandle applies it later. With one, the
// picture is stretched into a new bitmap that replaces the handle, so the encoded bytes or pixels
// it came from are dropped.
void TdxGPImage::Resize(Integer AWidth, Integer AHeight) {
    FImageData->FNewSize = TSize{AWidth, AHeight};
    if (!FHandle || AWidth <= 0 || AHeight <= 0) return;
    GpBitmap* bitmap = CreateGpBitmap(AWidth, AHeight);
    try {
        GpGraphics* graphics = nullptr;
        CheckGpStatus(dxGp().GdipGetImageGraphicsContext(bitmap, &graphics));
        // Runs at the end of the try block, so the graphics is gone before its bitmap is either
        // disposed of or taken over by SetHandle.
        TScopeGuard release([graphics] { dxGp().GdipDeleteGraphics(graphics); });
        CheckGpStatus(dxGp().GdipDrawImageRectI(graphics, FHandle, 0, 0, AWidth, AHeight));
    } catch (...) {
        dxGp().GdipDisposeImage(bitmap);
        throw;
    }
    SetHandle(bitmap);
}

// MulDiv rounds to the nearest whole number: a width of 15 scaled by 3/2 is 22.5 and becomes 23.
// For a D of zero it answers -1, a size Resize does not draw.
void TdxGPImage::Scale(Integer M, Integer D) { Resize(MulDiv(Width(), M, D), MulDiv(Height(), M, D)); }

// Redrawing at the same size replaces an encoded image with a plain memory bitmap.
void TdxGPImage::ConvertToBitmap() {
    TSize size = Size();
    if (size.cx > 0 && size.cy > 0) Resize(size.cx, size.cy);
}

// The caller frees the result, and AOverlayImage must not be null. Drawing through the result's
// handle writes into its own FBits, so its pixels and its handle agree.
TdxGPImage* TdxGPImage::MakeComposition(TdxGPImage* AOverlayImage, Byte AOverlayAlpha, Byte ASourceAlpha) {
    auto result = std::make_unique<TdxGPImage>(Size(), 255);
    if (result->Empty()) return result.release();
    GpGraphics* graphics = nullptr;
    CheckGpStatus(dxGp().GdipGetImageGraphicsContext(result->Handle(), &graphics));
    TScopeGuard release([graphics] { dxGp().GdipDeleteGraphics(graphics); });
    TdxGPPaintCanvas* canvas = GetSharedGpPaintCanvas();
    canvas->BeginPaint(graphics);
    // Guards run in reverse order, so painting ends before the graphics it uses is deleted.
    TScopeGuard end([canvas] { canvas->EndPaint(); });
    TRect all = result->ClientRect();
    canvas->Draw(this, all, ASourceAlpha);
    canvas->Draw(AOverlayImage, all, AOverlayAlpha, AOverlayImage->ClientRect());
    return result.release();
}

void TdxGPImage::ChangeColor(TColor AColor) {
    if (AColor == clNone || AColor == clDefault || Empty()) return;
    TRGBColors bits = GetBitmapBits();
    Cardinal rgb = ColorToQuadWithAlpha(AColor, 0);
    Integer red = Integer((rgb >> 16) & 0xFF), green = Integer((rgb >> 8) & 0xFF), blue = Integer(rgb & 0xFF);
    // The pixels are premultiplied, so each channel is scaled by the pixel's alpha: red 200 at
    // alpha 128 is 200 * 128 / 255, rounded to 100. Alpha itself is kept, and with it the shape of
    // the picture.
    for (TRGBQuad& q : bits) {
        q.rgbRed = Byte(MulDiv(red, q.rgbReserved, 255));
        q.rgbGreen = Byte(MulDiv(green, q.rgbReserved, 255));
        q.rgbBlue = Byte(MulDiv(blue, q.rgbReserved, 255));
    }
    // Taken before LoadFromBits, which frees the current content first.
    TSize size = Size();
    LoadFromBits(size.cx, size.cy, bits, true);
}

// Works on decoded pixels, alpha included, so images in different formats can be equal. Two empty
// images of the same size are equal, and null never is.
bool TdxGPImage::Compare(TdxGPImage* AImage) {
    if (!AImage || Width() != AImage->Width() || Height() != AImage->Height()) return false;
    if (Empty() || AImage->Empty()) return true;
    TRGBColors mine = GetBitmapBits(), theirs = AImage->GetBitmapBits();
    return mine.size() == theirs.size() && std::memcmp(mine.data(), theirs.data(), mine.size() * sizeof(TRGBQuad)) == 0;
}

// Created through the runtime class, so a descendant yields its own type. The caller frees the
// result.
TdxGPImage* TdxGPImage::Clone() {
    TdxGPImage* result = ClassType()->Create<TdxGPImage>();
    result->Assign(this);
    return result;
}

void TdxGPImage::Assign(TPersistent* ASource) {
    if (!ASource) {
        Clear();
    } else if (auto* image = dynamic_cast<TdxGPImage*>(ASource)) {
        AssignFromGPImage(image);
    } else if (auto* graphic = dynamic_cast<TGraphic*>(ASource)) {
        AssignFromGraphic(graphic);
    } else {
        TGraphic::Assign(ASource);
    }
}

void TdxGPImage::AssignFromGPImage(TdxGPImage* AImage) {
    // Without this check FreeHandle or Clear would destroy the source along with the target.
    if (AImage == this) return;
    if (AImage->Empty()) {
        Clear();
        return;
    }
    // Copies the stored pixels or bytes, pending size included, without encoding anything; the
    // target builds its own handle later.
    if (!AImage->FImageData->Empty()) {
        FreeHandle();
        FImageData->Assign(*AImage->FImageData);
        Changed(this);
    } else if (AImage->ImageDataFormat() == dxImageBitmap) {
        std::unique_ptr<TBitmap> bitmap(AImage->GetAsBitmap());
        SetBitmap(bitmap.get());
    } else {
        TMemoryStream stream;
        // A source that has only a handle is passed on in encoded form. This call also reloads the
        // source itself, as SaveToStreamByCodec does.
        AImage->SaveToStream(&stream);
        stream.SetPosition(0);
        LoadFromStream(&stream);
    }
}

// Graphics other than TBitmap are drawn onto a 24-bit bitmap, so their transparency is not carried
// over.
void TdxGPImage::AssignFromGraphic(TGraphic* AGraphic) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(AGraphic)) return SetBitmap(bitmap);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(AGraphic->Width(), AGraphic->Height());
    if (!bitmap.Empty()) bitmap.Canvas()->Draw(0, 0, AGraphic);
    SetBitmap(&bitmap);
}

void TdxGPImage::AssignTo(TPersistent* ADest) {
    if (auto* image = dynamic_cast<TdxGPImage*>(ADest)) return image->Assign(this);
    if (auto* bitmap = dynamic_cast<TBitmap*>(ADest)) {
        std::unique_ptr<TBitmap> source(GetAsBitmap());
        bitmap->Assign(source.get());
        return;
    }
    TGraphic::AssignTo(ADest);
}

void TdxGPImage::Draw(TCanvas* ACanvas, const TRect& ARect) { StretchDraw(ACanvas->Handle(), ARect, 255); }

void TdxGPImage::StretchDraw(HDC DC, const TRect& ADest, Byte AAlpha) {
    if (!Handle()) return;
    StretchDraw(DC, ADest, ClientRect(), AAlpha);
}

void TdxGPImage::StretchDraw(HDC DC, const TRect& ADest, const TRect& ASource, Byte AAlpha) {
    // Builds the handle before painting begins, so a decoding error cannot leave the shared canvas
    // in a started state.
    if (!Handle()) return;
    TdxGPPaintCanvas* canvas = GetSharedGpPaintCanvas();
    canvas->BeginPaint(DC, ADest);
    // BeginPaint and EndPaint must stay paired even when Draw throws, because the shared canvas
    // keeps a stack of states for nested painting.
    TScopeGuard end([canvas] { canvas->EndPaint(); });
    canvas->Draw(this, ADest, AAlpha, ASource);
}

// ---- TdxSmartImage, TdxPNGImage

void TdxSmartImage::ReadData(TStream* AStream) { LoadFromStream(AStream); }

// SaveToStream is virtual, so a TdxPNGImage writes PNG into form files as well.
void TdxSmartImage::WriteData(TStream* AStream) { SaveToStream(AStream); }

// Only the written bytes are PNG; the image in memory keeps its own format.
void TdxPNGImage::SaveToStream(TStream* AStream) { SaveToStreamByCodec(AStream, dxImagePng); }
