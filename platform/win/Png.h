#pragma once
// PNG images in and out of 32-bit surfaces: the images the libraries load, and screenshots.
// Loaded images become 32-bit top-down DIB sections whose pixels keep the file's alpha as it is
// (straight, not premultiplied). Bad files raise EPngError with the reason.

#include "platform/rtl/Exceptions.h"
#include "platform/win/Gdi.h"

#include <cstddef>
#include <string>
#include <vector>

QV_DECLARE_EXCEPTION(EPngError, Exception);

// Decodes a PNG file or memory block into a new bitmap the caller deletes.
HBITMAP LoadPngFromFile(const std::string& fileName);
HBITMAP LoadPngFromMemory(const void* data, std::size_t size);

// Encodes a bitmap's pixels: with alpha the fourth byte of 32-bit pixels goes along, without it
// the image is opaque (drawing leaves the alpha bytes of surfaces at zero).
std::vector<Byte> SavePngToMemory(HBITMAP bitmap, bool withAlpha = false);
void SavePngToFile(HBITMAP bitmap, const std::string& fileName, bool withAlpha = false);
// Saves the bitmap selected into the DC.
void SaveDCToPngFile(HDC dc, const std::string& fileName, bool withAlpha = false);
