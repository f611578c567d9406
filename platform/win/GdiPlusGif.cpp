// The GIF codec of the GDI+ module: the first frame of a file read into premultiplied pixels,
// and an image written as one frame with a palette. The logical screen's and the frame's
// sizes are checked against the data before any pixels are allocated.
#include "platform/win/GdiPlusInternal.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace GdiPlusInternal {

namespace {

// The read position over the caller's bytes, handed to giflib as UserData. It only points at the
// vector, which therefore has to outlive the decoder handle. The position stays within the
// vector's size, so the subtraction in ReadGifBytes cannot wrap.
struct TGifSource {
    const std::vector<Byte>* data;
    std::size_t at = 0;
};

// giflib calls this for more input. The count is cut to what is left: a request for 10 bytes with
// 4 remaining copies 4 and returns 4. giflib takes a short count as a read error, which is how a
// truncated file makes decoding fail.
int ReadGifBytes(GifFileType* gif, GifByteType* into, int count) {
    auto* source = static_cast<TGifSource*>(gif->UserData);
    const std::size_t left = source->data->size() - source->at;
    const std::size_t n = std::min<std::size_t>(left, count > 0 ? static_cast<std::size_t>(count) : 0);
    if (n == 0) return 0;
    std::memcpy(into, source->data->data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// Appends to the vector that EncodeGif passed as UserData; returning the full count tells giflib
// that the write succeeded.
int WriteGifBytes(GifFileType* gif, const GifByteType* from, int count) {
    auto* out = static_cast<std::vector<Byte>*>(gif->UserData);
    out->insert(out->end(), from, from + count);
    return count;
}

// Owns the decoder handle, so that the early returns of DecodeGif close it too.
struct TGifReader {
    GifFileType* gif = nullptr;
    ~TGifReader() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// The transparent index a graphic control extension names, or -1.
int TransparentIndexOf(const GifByteType* extension) {
    // Byte 0 is the block's length, byte 1 its flags, bytes 2 and 3 the delay and byte 4 the
    // transparent index. A length under 4 would put byte 4 outside the block, and bit 0 of the
    // flags says whether the index applies.
    if (!extension || extension[0] < 4) return -1;
    return (extension[1] & 1) ? extension[4] : -1;
}

// Skips the rest of an extension; false on a read error.
bool SkipExtension(GifFileType* gif, GifByteType* block) {
    // giflib sets block to null after the last sub-block, which ends the loop.
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// Reads the frame's rows (in their interlaced order when it is interlaced) onto the screen.
bool ReadFrame(GifFileType* gif, int transparent, GpBitmap& screen) {
    const GifImageDesc& desc = gif->Image;
    // A frame's local colour table takes precedence over the screen's global one. With neither, no
    // index can be turned into a colour.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return false;
    std::vector<GifPixelType> row(static_cast<std::size_t>(desc.Width));
    // Copies the decoded row to frame row y, shifted by the frame's offset. The frame may stick
    // out of the screen, so positions outside it are skipped, as are the transparent index and
    // indexes past the colour table; those pixels keep what the screen held.
    auto place = [&](int y) {
        const long long screenY = static_cast<long long>(desc.Top) + y;
        if (screenY < 0 || screenY >= screen.Height) return;
        for (int x = 0; x < desc.Width; ++x) {
            const long long screenX = static_cast<long long>(desc.Left) + x;
            const int index = row[static_cast<std::size_t>(x)];
            if (screenX < 0 || screenX >= screen.Width || index == transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            screen.Pixels[static_cast<std::size_t>(screenY) * std::size_t(screen.Width) + std::size_t(screenX)] =
                0xFF000000u | (Cardinal(c.Red) << 16) | (Cardinal(c.Green) << 8) | c.Blue;
        }
    };
    auto readRow = [&](int y) {
        if (DGifGetLine(gif, row.data(), desc.Width) == GIF_ERROR) return false;
        place(y);
        return true;
    };
    if (desc.Interlace) {
        // With a height of 8 the rows arrive as 0, then 4, then 2 and 6, then 1, 3, 5 and 7, so
        // each row is filled once.
        constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < desc.Height; y += step[pass])
                if (!readRow(y)) return false;
    } else {
        for (int y = 0; y < desc.Height; ++y)
            if (!readRow(y)) return false;
    }
    return true;
}

// The palette of an image and each pixel's index in it.
struct TGifPalette {
    // At most 256 entries until the table is written, so that an index fits the one byte of
    // GifPixelType.
    std::vector<GifColorType> colors;
    std::vector<GifPixelType> indexes;
    // Stays -1 while no see-through pixel has needed an entry.
    int transparent = -1;
};

Cardinal GifOpaque(Cardinal premultiplied) { return Unpremultiply(premultiplied) & 0xFFFFFF; }
// GIF has no partial transparency: an alpha of 127 becomes transparent, 128 fully opaque.
bool GifSeeThrough(Cardinal premultiplied) { return (premultiplied >> 24) < 128; }

GifColorType GifColorOf(Cardinal rgb) {
    return GifColorType{static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8), static_cast<GifByteType>(rgb)};
}

// The image's own colours when there are at most 256 of them (a see-through pixel counting as
// one); false when there are more.
bool ExactPalette(const GpImage& image, TGifPalette& out) {
    // Maps a colour already met to its index. The see-through entry is kept out of it: that entry
    // is stored as black, yet an opaque black pixel must get one of its own.
    std::map<Cardinal, GifPixelType> seen;
    out.indexes.reserve(image.Pixels.size());
    for (Cardinal p : image.Pixels) {
        if (GifSeeThrough(p)) {
            if (out.transparent < 0) {
                if (out.colors.size() == 256) return false;
                out.transparent = static_cast<int>(out.colors.size());
                out.colors.push_back(GifColorType{0, 0, 0});
            }
            out.indexes.push_back(static_cast<GifPixelType>(out.transparent));
            continue;
        }
        const Cardinal rgb = GifOpaque(p);
        auto it = seen.find(rgb);
        if (it == seen.end()) {
            if (out.colors.size() == 256) return false;
            it = seen.emplace(rgb, static_cast<GifPixelType>(out.colors.size())).first;
            out.colors.push_back(GifColorOf(rgb));
        }
        out.indexes.push_back(it->second);
    }
    return true;
}

// A cube of 6 reds, 7 greens and 6 blues, with index 252 for see-through pixels.
void CubePalette(const GpImage& image, TGifPalette& out) {
    // Drops the partly filled palette and indexes that ExactPalette leaves when it gives up.
    out = TGifPalette();
    // The nesting fixes the index as (r * 7 + g) * 6 + b, which the pixel loop below relies on.
    // The last colour is (5 * 7 + 6) * 6 + 5 = 251.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                out.colors.push_back(GifColorType{static_cast<GifByteType>(r * 255 / 5), static_cast<GifByteType>(g * 255 / 6),
                                                  static_cast<GifByteType>(b * 255 / 5)});
    out.transparent = static_cast<int>(out.colors.size());
    out.colors.push_back(GifColorType{0, 0, 0});
    out.indexes.reserve(image.Pixels.size());
    for (Cardinal p : image.Pixels) {
        if (GifSeeThrough(p)) {
            out.indexes.push_back(static_cast<GifPixelType>(out.transparent));
            continue;
        }
        const Cardinal rgb = GifOpaque(p);
        // Rounds each channel to its nearest level. A red of 100 gives (500 + 127) / 255 = 2,
        // stored in the palette as 2 * 255 / 5 = 102; 255 gives 1402 / 255 = 5, the top level.
        const Cardinal r = ((rgb >> 16 & 0xFF) * 5 + 127) / 255, g = ((rgb >> 8 & 0xFF) * 6 + 127) / 255,
                       b = ((rgb & 0xFF) * 5 + 127) / 255;
        out.indexes.push_back(static_cast<GifPixelType>((r * 7 + g) * 6 + b));
    }
}

struct TGifWriter {
    GifFileType* gif = nullptr;
    ColorMapObject* map = nullptr;
    ~TGifWriter() {
        int error = 0;
        if (gif) EGifCloseFile(gif, &error);
        if (map) GifFreeMapObject(map);
    }
    // Closing writes the trailer; false when that fails.
    bool Close() {
        int error = 0;
        GifFileType* closing = gif;
        // Cleared before the call, so that the destructor does not close the handle a second time.
        gif = nullptr;
        return EGifCloseFile(closing, &error) != GIF_ERROR;
    }
};

}  // namespace

bool IsGif(const std::vector<Byte>& data) {
    return data.size() >= 6 && (std::memcmp(data.data(), "GIF87a", 6) == 0 || std::memcmp(data.data(), "GIF89a", 6) == 0);
}

std::unique_ptr<GpBitmap> DecodeGif(const std::vector<Byte>& data, GpStatus& status) {
    status = UnknownImageFormat;
    TGifSource source{&data};
    int error = 0;
    // Declared after source, so it is destroyed first. Opening already reads the screen
    // descriptor, which is why the size can be checked next.
    TGifReader reader{DGifOpen(&source, ReadGifBytes, &error)};
    if (!reader.gif) return nullptr;
    GifFileType* gif = reader.gif;
    if (!PlausibleSize(gif->SWidth, gif->SHeight, data.size())) {
        status = OutOfMemory;
        return nullptr;
    }
    int transparent = -1;
    // Walks the records up to the first image. The transparent index is picked up on the way,
    // because its extension precedes the frame it applies to.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return nullptr;
        if (record == TERMINATE_RECORD_TYPE) return nullptr;  // no frame at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return nullptr;
            if (code == GRAPHICS_EXT_FUNC_CODE) transparent = TransparentIndexOf(block);
            if (!SkipExtension(gif, block)) return nullptr;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return nullptr;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return nullptr;
        // The frame's size is separate from the screen's and determines the row buffer in
        // ReadFrame, so it needs its own check.
        if (!PlausibleSize(gif->Image.Width, gif->Image.Height, data.size())) {
            status = OutOfMemory;
            return nullptr;
        }
        auto screen = std::make_unique<GpBitmap>(gif->SWidth, gif->SHeight);
        if (!ReadFrame(gif, transparent, *screen)) return nullptr;
        screen->RawFormat = ImageFormatGIF;
        status = Ok;
        return screen;
    }
}

GpStatus EncodeGif(const GpImage& image, std::vector<Byte>& out) {
    TGifPalette paletted;
    if (!ExactPalette(image, paletted)) CubePalette(image, paletted);
    // The colour table holds a power of two entries, two at least.
    const int bits = std::max(1, GifBitSize(static_cast<int>(paletted.colors.size())));
    // Black fills the table up: 3 colours need 2 bits and get 4 entries, the cube's 253 need 8
    // bits and get 256.
    paletted.colors.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});
    std::vector<Byte> bytes;
    int error = 0;
    // The destructor may still write to bytes when it closes the handle, so bytes is declared
    // first.
    TGifWriter writer{EGifOpen(&bytes, WriteGifBytes, &error)};
    if (!writer.gif) return OutOfMemory;
    writer.map = GifMakeMapObject(1 << bits, paletted.colors.data());
    if (!writer.map) return OutOfMemory;
    // The graphic control extension belongs to GIF89a, and the version has to be chosen before the
    // screen descriptor is written.
    EGifSetGifVersion(writer.gif, true);
    if (EGifPutScreenDesc(writer.gif, image.Width, image.Height, bits, 0, writer.map) == GIF_ERROR) return GenericError;
    if (paletted.transparent >= 0) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, paletted.transparent};
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(writer.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
            return GenericError;
    }
    if (EGifPutImageDesc(writer.gif, 0, 0, image.Width, image.Height, false, nullptr) == GIF_ERROR) return GenericError;
    for (Integer y = 0; y < image.Height; ++y)
        if (EGifPutLine(writer.gif, &paletted.indexes[std::size_t(y) * std::size_t(image.Width)], image.Width) == GIF_ERROR)
            return GenericError;
    if (!writer.Close()) return GenericError;
    // Assigned only once the trailer is written, so a failure leaves the caller's vector as it
    // was.
    out = std::move(bytes);
    return Ok;
}

}  // namespace GdiPlusInternal
