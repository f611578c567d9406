/*
 * Turns a logical font into an opened FreeType face at a fixed pixel size, and serves its metrics,
 * glyph bitmaps and outlines. Realize looks the LOGFONT up in an engine shared by the whole
 * process; on a miss ChooseFace picks a font file through the alias table and fontconfig, and a
 * TFontInstance opens it and computes its metrics. The engine's lock covers both of its caches,
 * while an instance's own lock covers its glyph cache and the face's glyph slot, which the next
 * load overwrites. TGdiFont sits on top, keeping its unscaled instance and asking Realize anew for
 * scaled ones.
 */
#include "platform/win/FontEngine.h"

#include "platform/rtl/CodePage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>

namespace FontInternal {

// Held through shared pointers by the face records and the open faces, so that FT_Done_FreeType
// runs after the last of them is gone. A failed initialisation leaves library null, which the
// TFontInstance constructor checks before opening a file.
struct TFtLibrary {
    FT_Library library = nullptr;
    std::mutex lock;  // FreeType wants face creation and destruction serialised per library
    TFtLibrary() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~TFtLibrary() {
        if (library) FT_Done_FreeType(library);
    }
};

enum class TGeneric { Sans, Serif, Mono };

namespace {

// Sizes beyond this are drawn at this size: a glyph bitmap grows with the square of it, and
// nothing on a screen needs more.
constexpr int MaxPixelSize = 2048;
// Cell height of a font that asks for the default size (lfHeight 0).
constexpr int DefaultCellHeight = 16;

std::shared_ptr<TFtLibrary> Library() {
    static const auto library = std::make_shared<TFtLibrary>();
    return library;
}

}  // namespace

// A face file chosen for a family, weight and slant, with the styling FreeType must add because
// the file lacks it.
struct TFaceData {
    std::shared_ptr<TFtLibrary> library;
    std::string file;
    int index = 0;
    String family;
    // Fills in the family bits of tmPitchAndFamily when the LOGFONT leaves them at zero.
    TGeneric generic = TGeneric::Sans;
    bool synthBold = false;
    bool synthItalic = false;
};

// Owns one open face. The guard in the destructor ends with its body, before the library member
// lets go of its reference, so the mutex still exists when it is unlocked. A null face, left by a
// failed open, is merely refused by FT_Done_Face.
struct TFontInstance::TFtFace {
    std::shared_ptr<TFtLibrary> library;
    FT_Face face = nullptr;
    ~TFtFace() {
        std::lock_guard guard(library->lock);
        FT_Done_Face(face);
    }
};

namespace {

// Folds ASCII letters and nothing else. The bytes of multi-byte UTF-8 characters pass unchanged,
// so names that differ in the case of an accented letter stay different.
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The faces the application names, mapped to installed fonts with the same metrics.
struct TMappedFace {
    const char* face;
    const char* family;
    TGeneric generic;
};
// Keys must be written in lower case, because ChooseFace and FaceName compare them with a name
// that has been through Lower. The empty key catches a LOGFONT without a face name.
constexpr TMappedFace MappedFaces[] = {
    {"", "Liberation Sans", TGeneric::Sans},
    {"default", "Liberation Sans", TGeneric::Sans},
    {"system", "Liberation Sans", TGeneric::Sans},
    {"ms sans serif", "Liberation Sans", TGeneric::Sans},
    {"microsoft sans serif", "Liberation Sans", TGeneric::Sans},
    {"ms shell dlg", "Liberation Sans", TGeneric::Sans},
    {"ms shell dlg 2", "Liberation Sans", TGeneric::Sans},
    {"tahoma", "Liberation Sans", TGeneric::Sans},
    {"arial", "Liberation Sans", TGeneric::Sans},
    {"segoe ui", "Liberation Sans", TGeneric::Sans},
    {"verdana", "Liberation Sans", TGeneric::Sans},
    {"helvetica", "Liberation Sans", TGeneric::Sans},
    {"courier new", "Liberation Mono", TGeneric::Mono},
    {"courier", "Liberation Mono", TGeneric::Mono},
    {"fixedsys", "Liberation Mono", TGeneric::Mono},
    {"terminal", "Liberation Mono", TGeneric::Mono},
    {"lucida console", "Liberation Mono", TGeneric::Mono},
    {"consolas", "Liberation Mono", TGeneric::Mono},
    {"times new roman", "Liberation Serif", TGeneric::Serif},
    {"times", "Liberation Serif", TGeneric::Serif},
    {"ms serif", "Liberation Serif", TGeneric::Serif},
};

const char* GenericFamily(TGeneric g) {
    switch (g) {
    case TGeneric::Serif: return "Liberation Serif";
    case TGeneric::Mono: return "Liberation Mono";
    default: return "Liberation Sans";
    }
}

const char* LastResortFamily(TGeneric g) {
    switch (g) {
    case TGeneric::Serif: return "DejaVu Serif";
    case TGeneric::Mono: return "DejaVu Sans Mono";
    default: return "DejaVu Sans";
    }
}

// What fontconfig found, with regular weight and upright slant assumed where the match does not
// say. An empty file means that nothing was found.
struct TMatch {
    std::string file;
    int index = 0;
    std::vector<std::string> families;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    // A font can list several family names, for instance one per language, so the wanted one may
    // stand at any position.
    bool Has(const std::string& family) const {
        std::string wanted = Lower(family);
        return std::any_of(families.begin(), families.end(), [&](const std::string& f) { return Lower(f) == wanted; });
    }
};

// Our own fontconfig configuration over the font folders, without the user's or the system's
// configuration files: the matches (and so the pixels) do not depend on the machine's
// settings, and our own face table does the aliasing those files would do.
struct TFontConfig {
    // Null when the setup failed; MatchFamily then answers an empty match.
    FcConfig* config = nullptr;
    TFontConfig() {
        config = FcConfigCreate();
        if (!config) return;
        static const char setup[] =
            "<?xml version=\"1.0\"?>"
            "<fontconfig>"
            "<dir>/usr/share/fonts</dir>"
            "<dir>/usr/local/share/fonts</dir>"
            "<dir prefix=\"xdg\">fonts</dir>"
            "<dir>~/.fonts</dir>"
            "<cachedir>/var/cache/fontconfig</cachedir>"
            "<cachedir prefix=\"xdg\">fontconfig</cachedir>"
            "</fontconfig>";
        // Loading the text merely records the folders; FcConfigBuildFonts scans them and builds
        // the font set that FcFontMatch searches.
        if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(setup), FcFalse) ||
            !FcConfigBuildFonts(config)) {
            FcConfigDestroy(config);
            config = nullptr;
        }
    }
    ~TFontConfig() {
        if (config) FcConfigDestroy(config);
    }
};

// Asks for the nearest scalable font. Fontconfig answers with some other family when the wanted
// one is not installed, so the caller has to test the result with Has before trusting the name.
TMatch MatchFamily(const std::string& family, int weight, bool italic) {
    static auto& fonts = *new TFontConfig;  // never destroyed: exit handlers may still use it
    TMatch result;
    if (!fonts.config) return result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale: 400 becomes 80 (FC_WEIGHT_REGULAR) and 700 becomes 200
    // (FC_WEIGHT_BOLD).
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions, in this order.
    FcConfigSubstitute(fonts.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fonts.config, pattern, &outcome);
    if (match) {
        // The strings belong to the match pattern, so they are copied into the result before
        // FcPatternDestroy releases them.
        FcChar8* text = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch) result.file = reinterpret_cast<char*>(text);
        FcPatternGetInteger(match, FC_INDEX, 0, &result.index);
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &text) == FcResultMatch; ++n)
            result.families.emplace_back(reinterpret_cast<char*>(text));
        FcPatternGetInteger(match, FC_WEIGHT, 0, &result.weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &result.slant);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

// The lock guards both maps. Realize takes it and holds it across ChooseFace, which uses the faces
// map without locking. Face records stay for the life of the process; instances are trimmed in
// Realize.
struct TEngine {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<TFaceData>> faces;
    std::map<std::string, std::shared_ptr<TFontInstance>> instances;
};

TEngine& Engine() {
    static auto& engine = *new TEngine;  // never destroyed: exit handlers may still use it
    return engine;
}

// Zero and negative weights become 400, and anything above 1000 is cut to 1000.
int NormalWeight(LONG weight) { return weight <= 0 ? FW_NORMAL : std::clamp<LONG>(weight, 1, 1000); }

// Chooses the face file for a logical font: the application's faces go to their
// metric-compatible stand-ins, an installed family is used as it is, anything else falls back
// by pitch and family to Liberation, then to DejaVu, then to whatever fontconfig offers.
std::shared_ptr<TFaceData> ChooseFace(const LOGFONT& lf) {
    std::string asked = Lower(StringToUtf8(FaceNameOf(lf)));
    int weight = NormalWeight(lf.lfWeight);
    bool italic = lf.lfItalic != 0;
    // The key holds just what the choice depends on: name, weight, slant, and pitch and family.
    // Height and width are left out, so the sizes of one font share a record. The engine lock must
    // already be held here.
    std::string key = asked + '\n' + std::to_string(weight) + '\n' + (italic ? "i" : "r") + '\n' +
                      std::to_string(lf.lfPitchAndFamily);
    auto& engine = Engine();
    if (auto it = engine.faces.find(key); it != engine.faces.end()) return it->second;

    const TMappedFace* mapped = nullptr;
    for (auto& m : MappedFaces)
        if (asked == m.face) mapped = &m;
    TGeneric generic = TGeneric::Sans;
    // The low two bits are the pitch and the high nibble the family: 0x31 gives Mono, 0x12 Serif
    // and 0x22 Sans. A mapped face replaces this guess with its own entry below.
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
        generic = TGeneric::Mono;
    else if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN)
        generic = TGeneric::Serif;
    TMatch match;
    std::string family;
    if (mapped) {
        generic = mapped->generic;
    } else if (!asked.empty()) {
        // The match counts only if it really carries the asked name; otherwise it is fontconfig's
        // own substitute, and the fallback by generic family is preferred to it.
        TMatch installed = MatchFamily(asked, weight, italic);
        if (installed.Has(asked) && !installed.file.empty()) match = installed, family = asked;
    }
    if (match.file.empty()) {
        family = GenericFamily(generic);
        match = MatchFamily(family, weight, italic);
        // Without Liberation the match is an arbitrary substitute. DejaVu replaces it if
        // installed, or if the first match had no file at all; otherwise the substitute stays.
        if (!match.Has(family)) {
            TMatch last = MatchFamily(LastResortFamily(generic), weight, italic);
            if (last.Has(LastResortFamily(generic)) || match.file.empty()) match = last;
        }
    }
    auto face = std::make_shared<TFaceData>();
    face->library = Library();
    face->file = match.file;
    face->index = match.index;
    face->family = match.families.empty() ? String() : Utf8ToString(match.families.front());
    face->generic = generic;
    // Emboldening is added when at least 600 was asked for and the file is lighter than demibold.
    // A request for 700 that finds a bold file gets none; one that finds a regular file does.
    face->synthBold = weight >= FW_SEMIBOLD && match.weight < FC_WEIGHT_DEMIBOLD;
    face->synthItalic = italic && match.slant == FC_SLANT_ROMAN;
    // A choice without a file is stored as well, so a failed search is not repeated for the same
    // key.
    engine.faces.emplace(key, face);
    return face;
}

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

// FreeType's 16.16 fixed point: 1.0 becomes 65536 and -0.5 becomes -32768.
FT_Fixed Fixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

// Weights of the lower-case letters and the space in the classic average-width definition:
// an average of the letters used in running text matches the platform's average widths better
// than the face's own (newer fonts average every glyph they have).
constexpr struct {
    char ch;
    int weight;
} AverageWeights[] = {
    {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
    {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
    {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166},
};

// The average width in font units, or 0 when the face lacks the letters.
double AverageWidthUnits(FT_Face face) {
    // FT_LOAD_NO_SCALE gives advances in font units, so this works before a pixel size has been
    // set. One missing letter makes the whole answer 0, and ComputeMetrics then turns to the OS/2
    // average.
    double sum = 0;
    for (auto& w : AverageWeights) {
        FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(w.ch));
        FT_Fixed advance = 0;
        if (!glyph || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
        sum += static_cast<double>(advance) * w.weight;
    }
    // The weights add up to 1000, so this yields a true weighted mean. Changing a weight means
    // keeping that sum or changing the divisor.
    return sum / 1000.0;
}

}  // namespace

// A name that fills all 32 characters has no terminator, so the length is bounded by the array as
// well as by the zero.
String FaceNameOf(const LOGFONT& lf) {
    std::size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
    return String(lf.lfFaceName, n);
}

const std::string& TFontInstance::FaceFile() const {
    static const std::string none;
    return face_ ? face_->file : none;
}

int TFontInstance::FaceIndex() const { return face_ ? face_->index : 0; }

// An early return leaves ft_ empty and the metrics at their initial values; Realize tests the
// instance with Valid before handing it out. The face moves into ft_ only once it is open and
// known to be scalable, and until then the local pointer closes it.
TFontInstance::TFontInstance(std::shared_ptr<TFaceData> face, const LOGFONT& lf) : face_(std::move(face)) {
    if (!face_ || !face_->library->library || face_->file.empty()) return;
    auto ft = std::make_unique<TFtFace>();
    ft->library = face_->library;
    {
        std::lock_guard guard(ft->library->lock);
        if (FT_New_Face(ft->library->library, face_->file.c_str(), face_->index, &ft->face) != 0) ft->face = nullptr;
    }
    if (!ft->face) return;
    if (!FT_IS_SCALABLE(ft->face)) return;
    ft_ = std::move(ft);
    // Brings the angle into 0 to 3599, negative ones included: -900 leaves -900 after the first
    // remainder and ends as 2700, and 4500 ends as 900.
    int esc = static_cast<int>(((static_cast<long long>(lf.lfEscapement) % 3600) + 3600) % 3600);
    escapement_ = esc;
    // Quarter turns get exact values. The library functions would leave a tiny non-zero cosine at
    // 90 degrees.
    switch (esc) {
    case 0: cos_ = 1, sin_ = 0; break;
    case 900: cos_ = 0, sin_ = 1; break;
    case 1800: cos_ = -1, sin_ = 0; break;
    case 2700: cos_ = 0, sin_ = -1; break;
    default:
        cos_ = std::cos(esc / 10.0 * std::numbers::pi / 180.0);
        sin_ = std::sin(esc / 10.0 * std::numbers::pi / 180.0);
    }
    mono_ = lf.lfQuality == NONANTIALIASED_QUALITY;
    ComputeMetrics(lf);
}

TFontInstance::~TFontInstance() = default;

const String& TFontInstance::FamilyName() const { return face_->family; }

// Works in a fixed order: the em size from the LOGFONT, then the whole pixel sizes set on the
// face, then the metrics scaled by those sizes. Needs ft_ to be open.
void TFontInstance::ComputeMetrics(const LOGFONT& lf) {
    FT_Face face = ft_->face;
    double units = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF; its fields must not be used.
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // Both values are distances from the baseline. The face's descender is negative below it,
    // hence the changed sign in the fallback.
    double winAscent = os2 ? os2->usWinAscent : face->ascender;
    double winDescent = os2 ? os2->usWinDescent : -face->descender;
    if (winAscent + winDescent <= 0) winAscent = units * 0.8, winDescent = units * 0.2;
    double cellUnits = winAscent + winDescent;

    long long height = lf.lfHeight;
    double em;
    LONG ascent, descent;
    // A negative height sets the em. With 2048 units, ascent 1854 and descent 434, a height of -16
    // gives an ascent of 14 and a descent of 3, a cell of 17.
    if (height < 0) {
        em = std::min<double>(-static_cast<double>(height), MaxPixelSize);
        ascent = Round(winAscent * em / units);
        descent = Round(winDescent * em / units);
    } else {
        // A positive height sets the whole cell, and the limit on the em is converted to cell
        // height. With the same font, 16 gives an em of 14.3 and an ascent of 13. The descent is
        // the remainder, 3, so that rounding cannot change the cell height.
        double cell = std::min<double>(height == 0 ? DefaultCellHeight : height, MaxPixelSize * cellUnits / units);
        em = cell * units / cellUnits;
        ascent = Round(winAscent * cell / cellUnits);
        descent = Round(cell) - ascent;
    }
    yppem_ = std::clamp(static_cast<int>(std::lround(em)), 1, MaxPixelSize);
    double averageUnits = AverageWidthUnits(face);
    if (averageUnits <= 0) averageUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : units / 2;
    double xem = em;
    // The requested average width is turned into a horizontal em: width 8 with an average of 1024
    // in 2048 units gives 16. The sign is dropped, and the vertical size stays as it was.
    if (lf.lfWidth != 0) xem = std::min<double>(std::abs(static_cast<double>(lf.lfWidth)) * units / averageUnits, MaxPixelSize);
    xppem_ = std::clamp(static_cast<int>(std::lround(xem)), 1, MaxPixelSize);
    // The size is state of the face and applies to the later scaled loads in Render and Outline,
    // so it has to be set before either runs.
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem_), static_cast<FT_UInt>(yppem_));
    double scaleY = yppem_ / units, scaleX = xppem_ / units;

    TEXTMETRIC& tm = metrics_;
    tm.tmAscent = std::max<LONG>(ascent, 1);
    tm.tmDescent = std::max<LONG>(descent, 0);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // The part of the cell beyond the em: a cell of 17 at 16 pixels per em gives 1.
    tm.tmInternalLeading = std::max<LONG>(tm.tmHeight - yppem_, 0);
    double lineUnits = hhea ? hhea->Ascender - hhea->Descender + hhea->Line_Gap : cellUnits;
    // The line spacing of the hhea table beyond the cell. Its Descender is negative, so
    // subtracting it adds the depth.
    tm.tmExternalLeading = std::max<LONG>(Round((lineUnits - cellUnits) * scaleY), 0);
    tm.tmAveCharWidth = std::max<LONG>(Round(averageUnits * scaleX), 1);
    tm.tmMaxCharWidth = std::max<LONG>(static_cast<LONG>(std::ceil((face->bbox.xMax - face->bbox.xMin) * scaleX)), 1);
    tm.tmWeight = NormalWeight(lf.lfWeight);
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    FT_UInt glyph = 0;
    // FreeType lists characters in ascending order and reports glyph 0 at the end, so last ends as
    // the highest one up to 0xFFFF. An empty character map leaves glyph at 0 and the loop does not
    // run.
    FT_ULong first = FT_Get_First_Char(face, &glyph), last = first;
    for (FT_ULong c = first; glyph != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(face, c, &glyph)) last = c;
    tm.tmFirstChar = static_cast<Char>(std::min<FT_ULong>(first, 0xFFFF));
    tm.tmLastChar = static_cast<Char>(std::min<FT_ULong>(last, 0xFFFF));
    tm.tmDefaultChar = static_cast<Char>(std::max<FT_ULong>(tm.tmFirstChar, 0x1F));
    tm.tmBreakChar = u' ';
    tm.tmItalic = lf.lfItalic ? 255 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    if (!family) family = face_->generic == TGeneric::Mono ? FF_MODERN : face_->generic == TGeneric::Serif ? FF_ROMAN : FF_SWISS;
    tm.tmPitchAndFamily = family | TMPF_VECTOR | TMPF_TRUETYPE | (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH);
    tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;

    if (post && post->underlineThickness > 0) {
        // underlinePos_ counts pixels downwards from the baseline, whereas the font table counts
        // upwards; hence the minus. strikePos_ below uses the same direction and is therefore
        // negative, above the baseline.
        underlineThick_ = std::max<LONG>(Round(post->underlineThickness * scaleY), 1);
        underlinePos_ = std::max<LONG>(Round(-post->underlinePosition * scaleY), 1);
    } else {
        underlineThick_ = std::max(yppem_ / 14, 1);
        underlinePos_ = std::max<LONG>(tm.tmDescent / 2, 1);
    }
    // Keeps the line inside the descent where there is room: descent 3 and thickness 1 allow a
    // position of at most 2. When the descent is no larger than the thickness, the line moves up
    // to the baseline.
    underlinePos_ = std::min<LONG>(underlinePos_, std::max<LONG>(tm.tmDescent - underlineThick_, 0));
    if (os2 && os2->yStrikeoutSize > 0) {
        strikeThick_ = std::max<LONG>(Round(os2->yStrikeoutSize * scaleY), 1);
        strikePos_ = -std::max<LONG>(Round(os2->yStrikeoutPosition * scaleY), 1);
    } else {
        strikeThick_ = underlineThick_;
        strikePos_ = -std::max<LONG>(tm.tmAscent / 3, 1);
    }
}

// Fills in the numeric fields from the font tables. otmSize and the offsets of the names are left
// untouched, and the fields of a missing table keep the caller's values.
void TFontInstance::OutlineMetrics(OUTLINETEXTMETRIC& otm) const {
    FT_Face face = ft_->face;
    double units = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    double sy = yppem_ / units, sx = xppem_ / units;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    otm.otmTextMetrics = metrics_;
    if (os2) {
        std::memcpy(&otm.otmPanoseNumber, os2->panose, sizeof otm.otmPanoseNumber);
        otm.otmfsSelection = os2->fsSelection;
        otm.otmfsType = os2->fsType;
        otm.otmAscent = Round(os2->sTypoAscender * sy);
        otm.otmDescent = Round(os2->sTypoDescender * sy);
        otm.otmLineGap = static_cast<UINT>(std::max<LONG>(Round(os2->sTypoLineGap * sy), 0));
        otm.otmsCapEmHeight = static_cast<UINT>(std::max<LONG>(Round(os2->sCapHeight * sy), 0));
        otm.otmsXHeight = static_cast<UINT>(std::max<LONG>(Round(os2->sxHeight * sy), 0));
        otm.otmptSubscriptSize = {Round(os2->ySubscriptXSize * sx), Round(os2->ySubscriptYSize * sy)};
        otm.otmptSubscriptOffset = {Round(os2->ySubscriptXOffset * sx), Round(os2->ySubscriptYOffset * sy)};
        otm.otmptSuperscriptSize = {Round(os2->ySuperscriptXSize * sx), Round(os2->ySuperscriptYSize * sy)};
        otm.otmptSuperscriptOffset = {Round(os2->ySuperscriptXOffset * sx), Round(os2->ySuperscriptYOffset * sy)};
        otm.otmsStrikeoutSize = static_cast<UINT>(strikeThick_);
        // Positions in this record grow upwards from the baseline, the stored ones downwards, so
        // the sign is turned here and for the underscore.
        otm.otmsStrikeoutPosition = -strikePos_;
    }
    // Bits 0 and 5 of fsSelection mean italic and bold. They are added for synthesised styling,
    // which the file's own table does not know about.
    if (face_->synthItalic) otm.otmfsSelection |= 1;
    if (face_->synthBold) otm.otmfsSelection |= 0x20;
    double angle = post ? post->italicAngle / 65536.0 : 0;
    // Matches the shear applied to synthesised italics: 0x366A / 0x10000 is 0.2126, the tangent of
    // 12 degrees. Change the two together. Negative angles lean to the right.
    if (face_->synthItalic && angle == 0) angle = -12;
    otm.otmItalicAngle = Round(angle * 10);
    otm.otmsCharSlopeRise = 1;
    otm.otmsCharSlopeRun = 0;
    if (angle != 0) {
        // The slope is given as run per 100 of rise: -12 degrees gives 100 and 21.
        otm.otmsCharSlopeRise = 100;
        otm.otmsCharSlopeRun = Round(-std::tan(angle * std::numbers::pi / 180) * 100);
    }
    otm.otmEMSquare = static_cast<UINT>(units);
    otm.otmrcFontBox = Rect(Round(face->bbox.xMin * sx), Round(face->bbox.yMax * sy), Round(face->bbox.xMax * sx),
                            Round(face->bbox.yMin * sy));
    if (hhea) {
        otm.otmMacAscent = Round(hhea->Ascender * sy);
        otm.otmMacDescent = Round(hhea->Descender * sy);
        otm.otmMacLineGap = static_cast<UINT>(std::max<LONG>(Round(hhea->Line_Gap * sy), 0));
    }
    otm.otmusMinimumPPEM = 9;
    otm.otmsUnderscoreSize = underlineThick_;
    otm.otmsUnderscorePosition = -underlinePos_;
}

String TFontInstance::StyleName() const {
    const char* style = ft_->face->style_name;
    String name = style ? Utf8ToString(style) : u"Regular";
    // The file's style name describes the file alone, so with added styling the name is rebuilt
    // from both sources: a bold file with a synthesised slant reads "Bold Italic".
    if (face_->synthBold || face_->synthItalic) {
        bool bold = face_->synthBold || (ft_->face->style_flags & FT_STYLE_FLAG_BOLD);
        bool italic = face_->synthItalic || (ft_->face->style_flags & FT_STYLE_FLAG_ITALIC);
        name = bold && italic ? u"Bold Italic" : bold ? u"Bold" : u"Italic";
    }
    return name;
}

// Renders a character on its first request and keeps the result, including the empty glyph of a
// failed load. The lock stays held during Render, which writes to the face's slot and does not
// lock by itself.
const TGlyph& TFontInstance::Glyph(char32_t ch) {
    std::lock_guard guard(lock_);
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) return it->second;
    return glyphs_.emplace(ch, Render(ch)).first->second;
}

TGlyph TFontInstance::Render(char32_t ch) {
    TGlyph g;
    // Control characters and DEL give an empty glyph with no advance. A character missing from the
    // font gets index 0 below and is drawn as the face's missing-glyph shape.
    if (ch < 0x20 || ch == 0x7F) return g;
    FT_Face face = ft_->face;
    FT_UInt index = FT_Get_Char_Index(face, ch);
    const FT_Int32 target = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    // Loads the outline into the face's slot with the styling the face file lacks; false
    // when the glyph cannot be loaded.
    auto load = [&](FT_Int32 flags) {
        if (FT_Load_Glyph(face, index, flags) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
        // Widens strokes horizontally by a 24th of the em, at least half a pixel, in 1/64 pixels:
        // at 16 pixels, 1024 / 24 gives 42. The order matters: bold, then slant, then rotation, so
        // that both act on the upright letter.
        if (face_->synthBold)
            FT_Outline_EmboldenXY(&slot->outline, std::max<FT_Pos>((static_cast<FT_Pos>(yppem_) << 6) / 24, 32), 0);
        if (face_->synthItalic) {
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (escapement_ != 0) {
            FT_Matrix rotation{Fixed(cos_), Fixed(-sin_), Fixed(sin_), Fixed(cos_)};
            FT_Outline_Transform(&slot->outline, &rotation);
        }
        return true;
    };
    if (!load(target)) return g;
    FT_GlyphSlot slot = face->glyph;
    // Rounds 1/64 pixels to whole ones: 480 (7.5 pixels) gives 8. The outline transforms do not
    // touch this metric, so it stays the advance along the baseline even for rotated text. It is
    // read before a possible unhinted reload, which would bring a different value.
    g.advance = static_cast<int>((slot->metrics.horiAdvance + 32) >> 6);
    // One more pixel makes room for the widened strokes.
    if (face_->synthBold) g.advance += 1;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return g;
    // Hinting snaps the accent of a capital (the tilde of Ñ, the acute of Á) a pixel or two
    // upwards, above the font's ascent: a caller that clips to the text's cell (a list row,
    // DrawText without DT_NOCLIP) would cut it off. Such a glyph is drawn from its unhinted
    // outline, lowered by what the ascent's rounding left above it; never by more than a pixel,
    // so that a glyph drawn taller than the ascent by its design keeps to its baseline.
    const FT_Pos ascent = static_cast<FT_Pos>(metrics_.tmAscent) * 64;
    // How far the outline reaches above the ascent, in 1/64 pixels. It reads the slot on each
    // call, so after a reload it measures the new outline.
    auto overflow = [&] {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        return box.yMax - ascent;
    };
    // Applies to unrotated text alone; once the outline is turned, its top no longer corresponds
    // to the ascent.
    if (escapement_ == 0 && overflow() > 0) {
        // The failed unhinted load may have spoilt the slot, so the hinted outline is loaded
        // again.
        if (!load(target | FT_LOAD_NO_HINTING)) {
            if (!load(target)) return g;
        } else if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // With an ascent of 13 pixels (832), an unhinted top at 850 is lowered by 18 and one
            // at 920 by 64, the limit.
            const FT_Pos excess = std::min<FT_Pos>(overflow(), 64);
            if (excess > 0) FT_Outline_Translate(&slot->outline, 0, -excess);
        }
    }
    // A failed rendering still answers the advance, so the text after it keeps its place.
    if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bitmap = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        // The pitch is the signed distance in bytes between rows and can differ from the width, so
        // rows are located by it and packed tightly into coverage.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        Byte* out = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
        for (int x = 0; x < g.width; ++x) {
            // One-bit rows store the leftmost pixel in the highest bit: x = 10 reads byte 1 with
            // mask 0x20. Both formats end as coverage from 0 to 255.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                out[x] = row[x];
        }
    }
    return g;
}

namespace {

// Collects the contours of an outline, curves cut into straight pieces.
struct TOutlineSink {
    TGlyphOutline contours;
    // The end of the previous piece, from which the next curve starts; FreeType passes the
    // callbacks just the control and end points.
    TOutlinePoint last;
    // Enough pieces that a curve of glyph size looks round at screen sizes.
    static constexpr int Pieces = 8;

    // Converts 1/64 pixels to pixels and turns the y axis to point downwards: (64, 128) becomes
    // (1, -2).
    static TOutlinePoint At(const FT_Vector* p) { return {p->x / 64.0, -p->y / 64.0}; }
    static TOutlineSink& Of(void* user) { return *static_cast<TOutlineSink*>(user); }
    void Add(TOutlinePoint p) {
        contours.back().push_back(p);
        last = p;
    }
    static int MoveTo(const FT_Vector* to, void* user) {
        TOutlineSink& sink = Of(user);
        sink.contours.emplace_back();
        sink.Add(At(to));
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        TOutlineSink& sink = Of(user);
        // A non-zero answer makes FT_Outline_Decompose stop with an error. It guards Add, which
        // needs an open contour.
        if (sink.contours.empty()) return 1;
        sink.Add(At(to));
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        TOutlineSink& sink = Of(user);
        if (sink.contours.empty()) return 1;
        const TOutlinePoint p0 = sink.last, p1 = At(control), p2 = At(to);
        // Starts at 1 because the starting point is already in the contour, and ends at t = 1,
        // exactly on the end point. Halfway, the three points weigh 1/4, 1/2 and 1/4.
        for (int i = 1; i <= Pieces; ++i) {
            const double t = double(i) / Pieces, s = 1 - t;
            sink.Add({s * s * p0.u + 2 * s * t * p1.u + t * t * p2.u, s * s * p0.v + 2 * s * t * p1.v + t * t * p2.v});
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
        TOutlineSink& sink = Of(user);
        if (sink.contours.empty()) return 1;
        const TOutlinePoint p0 = sink.last, p1 = At(control1), p2 = At(control2), p3 = At(to);
        for (int i = 1; i <= Pieces; ++i) {
            const double t = double(i) / Pieces, s = 1 - t;
            // The four weights of a cubic curve, which add up to 1; halfway they are 1/8, 3/8, 3/8
            // and 1/8.
            const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
            sink.Add({a * p0.u + b * p1.u + c * p2.u + d * p3.u, a * p0.v + b * p1.v + c * p2.v + d * p3.v});
        }
        return 0;
    }
};

}  // namespace

// Repeats the bold and slant steps of Render, so changes to those must be made in both. The
// rotation and the lowering to the ascent are left out: the contours are those of level text,
// relative to the baseline. Nothing is cached, but the lock is needed because the face's slot is
// shared with Render.
TGlyphOutline TFontInstance::Outline(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return {};
    std::lock_guard guard(lock_);
    FT_Face face = ft_->face;
    FT_UInt index = FT_Get_Char_Index(face, ch);
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return {};
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return {};
    if (face_->synthBold)
        FT_Outline_EmboldenXY(&slot->outline, std::max<FT_Pos>((static_cast<FT_Pos>(yppem_) << 6) / 24, 32), 0);
    if (face_->synthItalic) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    FT_Outline_Funcs funcs{};
    funcs.move_to = &TOutlineSink::MoveTo;
    funcs.line_to = &TOutlineSink::LineTo;
    funcs.conic_to = &TOutlineSink::ConicTo;
    funcs.cubic_to = &TOutlineSink::CubicTo;
    TOutlineSink sink;
    if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0) return {};
    // Fewer than three points enclose no area.
    std::erase_if(sink.contours, [](const auto& contour) { return contour.size() < 3; });
    // The member of a local object would be copied without the explicit move.
    return std::move(sink.contours);
}

std::shared_ptr<TFontInstance> Realize(const LOGFONT& lf) {
    // The key must contain whatever changes the instance, or two different fonts would share one.
    // Quality is reduced to one-bit or not, since nothing else about it is used. The name comes
    // last because it may itself contain commas.
    std::string key = std::to_string(lf.lfHeight) + ',' + std::to_string(lf.lfWidth) + ',' +
                      std::to_string(lf.lfEscapement % 3600) + ',' + std::to_string(NormalWeight(lf.lfWeight)) + ',' +
                      std::to_string(lf.lfItalic != 0) + std::to_string(lf.lfUnderline != 0) +
                      std::to_string(lf.lfStrikeOut != 0) + ',' + std::to_string(lf.lfCharSet) + ',' +
                      std::to_string(lf.lfQuality == NONANTIALIASED_QUALITY) + ',' +
                      std::to_string(lf.lfPitchAndFamily) + ',' + Lower(StringToUtf8(FaceNameOf(lf)));
    auto& engine = Engine();
    // Held until the end, so two threads cannot build the same instance twice, and ChooseFace can
    // use the face map.
    std::lock_guard guard(engine.lock);
    if (auto it = engine.instances.find(key); it != engine.instances.end()) return it->second;
    auto instance = std::make_shared<TFontInstance>(ChooseFace(lf), lf);
    if (!instance->Valid()) return nullptr;
    // Keep the cache bounded: drop the instances nobody else holds.
    if (engine.instances.size() >= 64)
        std::erase_if(engine.instances, [](const auto& entry) { return entry.second.use_count() == 1; });
    // Added after the sweep, so the new instance cannot be dropped by it. The map exceeds 64
    // entries if the others are still held elsewhere; a count of 1 is the map's own reference.
    engine.instances.emplace(key, instance);
    return instance;
}

std::shared_ptr<TFontInstance> TGdiFont::Instance(double scaleX, double scaleY) const {
    // The unscaled instance is kept, so it survives the trimming of the engine's cache, and later
    // changes to Log would not reach it. A failed one stays null and is tried again on the next
    // call. The locks are taken in the order font, then engine.
    if (scaleX == 1 && scaleY == 1) {
        std::lock_guard guard(lock_);
        if (!unscaled_) unscaled_ = Realize(Log);
        return unscaled_;
    }
    LOGFONT scaled = Log;
    // Limits the product before the cast, so that a large scale cannot overflow LONG. The bound of
    // 8192 leaves the real size limit to ComputeMetrics.
    auto scale = [](LONG v, double s) {
        return static_cast<LONG>(std::clamp<double>(std::round(v * s), -MaxPixelSize * 4.0, MaxPixelSize * 4.0));
    };
    scaled.lfHeight = scale(Log.lfHeight, scaleY);
    scaled.lfWidth = scale(Log.lfWidth, scaleX);
    // A size that rounds to nothing still draws at one pixel rather than the default size.
    if (Log.lfHeight != 0 && scaled.lfHeight == 0) scaled.lfHeight = Log.lfHeight < 0 ? -1 : 1;
    // A width of 0 would mean the face's own proportions: width 1 at a scale of 0.25 rounds to 0
    // and is set back to 1.
    if (Log.lfWidth != 0 && scaled.lfWidth == 0) scaled.lfWidth = 1;
    return Realize(scaled);
}

String TGdiFont::FaceName() const {
    String asked = FaceNameOf(Log);
    std::string lower = Lower(StringToUtf8(asked));
    for (auto& m : MappedFaces)
        if (!lower.empty() && lower == m.face) return asked;
    auto instance = Instance();
    if (!instance) return asked;
    // An installed family answers its own name; an unknown face answers the one standing in.
    return instance->FamilyName();
}

}  // namespace FontInternal
