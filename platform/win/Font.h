#pragma once
// Logical fonts: creating them, reading them back, the stock fonts and the metrics of the font
// selected into a device context. Faces are matched to installed metric-compatible fonts and
// rendered at 96 dpi (see FontEngine.h).

#include "platform/win/Gdi.h"

constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

// Weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_EXTRALIGHT = 200;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_EXTRABOLD = 800;
constexpr LONG FW_HEAVY = 900;
constexpr LONG FW_REGULAR = FW_NORMAL;
constexpr LONG FW_DEMIBOLD = FW_SEMIBOLD;
constexpr LONG FW_ULTRALIGHT = FW_EXTRALIGHT;
constexpr LONG FW_ULTRABOLD = FW_EXTRABOLD;
constexpr LONG FW_BLACK = FW_HEAVY;

// Character sets.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE MAC_CHARSET = 77;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGEUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE VIETNAMESE_CHARSET = 163;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;
constexpr BYTE OEM_CHARSET = 255;

// Output and clipping precision (accepted and kept; every face here is an outline face).
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_DEVICE_PRECIS = 5;
constexpr BYTE OUT_RASTER_PRECIS = 6;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE OUT_OUTLINE_PRECIS = 8;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE CLIP_LH_ANGLES = 0x10;

// Quality: only NONANTIALIASED_QUALITY changes the rendering (one-bit glyphs).
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;

// Pitch (low bits) and family (high nibble).
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// Bits of TEXTMETRIC.tmPitchAndFamily. TMPF_FIXED_PITCH set means a variable-pitch font.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_DEVICE = 0x08;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// Stock fonts of GetStockObject.
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

struct LOGFONT {
    LONG lfHeight = 0;       // < 0: character (em) height; > 0: cell height; 0: default size
    LONG lfWidth = 0;        // average character width; 0: the face's own proportions
    LONG lfEscapement = 0;   // baseline angle, tenths of a degree counter-clockwise
    LONG lfOrientation = 0;
    LONG lfWeight = 0;       // FW_*; 0 reads as FW_NORMAL
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    Char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTW = LOGFONT;
using TLogFont = LOGFONT;

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    Char tmFirstChar = 0;
    Char tmLastChar = 0;
    Char tmDefaultChar = 0;
    Char tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRICW = TEXTMETRIC;
using TTextMetric = TEXTMETRIC;

struct PANOSE {
    BYTE bFamilyType = 0;
    BYTE bSerifStyle = 0;
    BYTE bWeight = 0;
    BYTE bProportion = 0;
    BYTE bContrast = 0;
    BYTE bStrokeVariation = 0;
    BYTE bArmStyle = 0;
    BYTE bLetterform = 0;
    BYTE bMidline = 0;
    BYTE bXHeight = 0;
};

// Outline metrics in the units of the realised font (pixels), except otmEMSquare (font units).
// The otmp*Name fields are byte offsets from the start of the record to zero-terminated UTF-16
// names stored after it; the full size is what GetOutlineTextMetrics answers for a null buffer.
struct OUTLINETEXTMETRIC {
    UINT otmSize = 0;
    TEXTMETRIC otmTextMetrics;
    BYTE otmFiller = 0;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection = 0;
    UINT otmfsType = 0;
    int otmsCharSlopeRise = 0;
    int otmsCharSlopeRun = 0;
    int otmItalicAngle = 0;  // tenths of a degree
    UINT otmEMSquare = 0;
    int otmAscent = 0;
    int otmDescent = 0;
    UINT otmLineGap = 0;
    UINT otmsCapEmHeight = 0;
    UINT otmsXHeight = 0;
    TRect otmrcFontBox;
    int otmMacAscent = 0;
    int otmMacDescent = 0;
    UINT otmMacLineGap = 0;
    UINT otmusMinimumPPEM = 0;
    TPoint otmptSubscriptSize;
    TPoint otmptSubscriptOffset;
    TPoint otmptSuperscriptSize;
    TPoint otmptSuperscriptOffset;
    UINT otmsStrikeoutSize = 0;
    int otmsStrikeoutPosition = 0;
    int otmsUnderscoreSize = 0;
    int otmsUnderscorePosition = 0;
    NativeUInt otmpFamilyName = 0;
    NativeUInt otmpFaceName = 0;
    NativeUInt otmpStyleName = 0;
    NativeUInt otmpFullName = 0;
};
using OUTLINETEXTMETRICW = OUTLINETEXTMETRIC;

HFONT CreateFontIndirect(const LOGFONT* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const Char* faceName);

// The LOGFONT of a font handle, as GetObject answers it for fonts: with a null buffer the
// record's size, otherwise the bytes copied (at most size), 0 for a handle that is not a font.
int GetFontObject(HGDIOBJ font, int size, void* out);
// The stock fonts (OEM_FIXED_FONT .. DEFAULT_GUI_FONT); null for other indices.
HFONT GetStockFont(int index);

// Metrics of the DC's font in logical units. A DC without a font uses SYSTEM_FONT.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Answers the bytes needed (buffer null) or written; 0 when the buffer is too small.
UINT GetOutlineTextMetrics(HDC dc, UINT size, OUTLINETEXTMETRIC* metrics);
// Copies the face name, cut to count - 1 characters and terminated; answers the characters
// copied with the terminator, or the whole name's length with it when the buffer is null.
int GetTextFace(HDC dc, int count, Char* faceName);
