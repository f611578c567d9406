#pragma once
// The inside of the fonts: logical font objects, faces chosen through fontconfig, and realised
// fonts (one face at one pixel size and angle) rendered with FreeType, each with its metrics and
// a cache of glyphs. Shared by the font, text and DrawText units.

#include "platform/win/Font.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace FontInternal {

// A rendered glyph: advance along the baseline, and coverage (0..255, rows of width bytes) of
// the bitmap whose top-left lies (left, -top) from the pen position, in device pixels.
struct TGlyph {
    int advance = 0;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<Byte> coverage;
};

// A glyph's outline for paths: closed contours of points in device pixels, u along the
// baseline from the pen position and v downwards, before any turn of the font; curves are
// flattened into short lines.
struct TOutlinePoint {
    double u = 0, v = 0;
};
using TGlyphOutline = std::vector<std::vector<TOutlinePoint>>;

struct TFaceData;

// One face at one size and angle. Metrics are in device pixels.
class TFontInstance {
public:
    TFontInstance(std::shared_ptr<TFaceData> face, const LOGFONT& lf);
    ~TFontInstance();
    // False when the face file could not be opened; such an instance is never handed out.
    bool Valid() const { return ft_ != nullptr; }
    TFontInstance(const TFontInstance&) = delete;
    TFontInstance& operator=(const TFontInstance&) = delete;

    const TEXTMETRIC& Metrics() const { return metrics_; }
    const String& FamilyName() const;
    // The face's file and index in it, and the size in pixels per em: what another renderer
    // (the PDF writer) needs to draw the same glyphs.
    const std::string& FaceFile() const;
    int FaceIndex() const;
    int PixelsPerEm() const { return yppem_; }
    bool Rotated() const { return escapement_ != 0; }
    int Escapement() const { return escapement_; }
    double Cos() const { return cos_; }
    double Sin() const { return sin_; }
    // Underline and strike-out bands: offset below the baseline (negative: above) and thickness.
    int UnderlinePosition() const { return underlinePos_; }
    int UnderlineThickness() const { return underlineThick_; }
    int StrikeoutPosition() const { return strikePos_; }
    int StrikeoutThickness() const { return strikeThick_; }
    bool Underlined() const { return metrics_.tmUnderlined != 0; }
    bool StruckOut() const { return metrics_.tmStruckOut != 0; }

    // The glyph of a code point, rendered once and kept. Control characters have no advance
    // and no pixels; a character the face lacks shows the face's missing-glyph shape.
    const TGlyph& Glyph(char32_t ch);
    int Advance(char32_t ch) { return Glyph(ch).advance; }
    // The contours of a code point's glyph (none for control characters, blanks and faces
    // without outlines), shaped as Glyph renders it.
    TGlyphOutline Outline(char32_t ch);
    // Outline metrics for GetOutlineTextMetrics (names excluded).
    void OutlineMetrics(OUTLINETEXTMETRIC& otm) const;
    String StyleName() const;

private:
    void ComputeMetrics(const LOGFONT& lf);
    TGlyph Render(char32_t ch);

    struct TFtFace;
    std::shared_ptr<TFaceData> face_;
    std::unique_ptr<TFtFace> ft_;
    std::mutex lock_;
    std::unordered_map<char32_t, TGlyph> glyphs_;
    TEXTMETRIC metrics_;
    int xppem_ = 0, yppem_ = 0;
    int escapement_ = 0;
    double cos_ = 1, sin_ = 0;
    bool mono_ = false;
    int underlinePos_ = 1, underlineThick_ = 1, strikePos_ = 0, strikeThick_ = 1;
};

// Realises a logical font whose sizes are already in device pixels. Instances are shared
// through a process-wide cache.
std::shared_ptr<TFontInstance> Realize(const LOGFONT& lf);

// A logical font as stored in the handle table.
class TGdiFont : public TGdiObject {
public:
    explicit TGdiFont(const LOGFONT& lf) : Log(lf) {}
    DWORD ObjectType() const override { return OBJ_FONT; }
    // The font realised for a device whose units are scaleX by scaleY pixels per logical unit.
    std::shared_ptr<TFontInstance> Instance(double scaleX = 1, double scaleY = 1) const;
    // The face name as GetTextFace answers it.
    String FaceName() const;

    const LOGFONT Log;

private:
    mutable std::mutex lock_;
    mutable std::shared_ptr<TFontInstance> unscaled_;
};

// The logical font of a handle, or the system font when the handle is not a live font.
std::shared_ptr<TGdiFont> FontOrSystem(HGDIOBJ handle);

// The face name of a LOGFONT as a string (up to its terminator).
String FaceNameOf(const LOGFONT& lf);

}  // namespace FontInternal
