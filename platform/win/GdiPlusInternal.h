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
// Encoders by class id; UnknownImageFormat for GIF, TIFF and unknown ids.
GpStatus EncodeImage(const GpImage& image, const CLSID& encoder, std::vector<Byte>& out);

}  // namespace GdiPlusInternal
