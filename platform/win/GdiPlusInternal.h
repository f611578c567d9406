#pragma once
// The inside of the GDI+ module, shared by its units: the objects behind the handles, the
// start-up state, the live-object table that refuses stale handles, and the codecs.

#include "platform/win/GdiPlus.h"

#include <memory>

namespace GdiPlusInternal {

bool Started();
// Every entry point but the allocator and the start-up pair refuses to work before start-up.
#define QV_GDIP_STARTED \
    if (!::GdiPlusInternal::Started()) return GdiplusNotInitialized

// Every handle given out is listed until it is deleted, so that a stale or foreign pointer is
// refused with InvalidParameter instead of being used.
void Track(const void* object);
void Untrack(const void* object);
bool Tracked(const void* object);
template <typename T>
T* Live(T* object) {
    return object && Tracked(object) ? object : nullptr;
}

// Straight and premultiplied 0xAARRGGBB.
Cardinal Premultiply(Cardinal argb);
Cardinal Unpremultiply(Cardinal argb);

// Decoders: nullptr with the status when the bytes are not an image they can read.
std::unique_ptr<GpBitmap> DecodeImage(const std::vector<Byte>& data, GpStatus& status);
// Encoders by class id; UnknownImageFormat for unknown ids.
GpStatus EncodeImage(const GpImage& image, const CLSID& encoder, std::vector<Byte>& out);

// Whether encoded data of dataSize bytes may plausibly hold an image of this size: no larger
// than a surface may be, nor than the data could hold at the best compression ratio.
bool PlausibleSize(long long width, long long height, std::size_t dataSize);

// GIF: the first frame over the logical screen (transparent where it does not reach). Saved
// with an exact palette when the image has at most 256 colours (a fully or mostly transparent
// pixel counting as one), otherwise with a fixed colour cube.
bool IsGif(const std::vector<Byte>& data);
std::unique_ptr<GpBitmap> DecodeGif(const std::vector<Byte>& data, GpStatus& status);
GpStatus EncodeGif(const GpImage& image, std::vector<Byte>& out);

// TIFF: the first page in any layout the reader knows, as premultiplied pixels; saved as
// 8-bit RGBA with premultiplied alpha, LZW compressed, so pixels come back exactly.
bool IsTiff(const std::vector<Byte>& data);
std::unique_ptr<GpBitmap> DecodeTiff(const std::vector<Byte>& data, GpStatus& status);
GpStatus EncodeTiff(const GpImage& image, std::vector<Byte>& out);

}  // namespace GdiPlusInternal
