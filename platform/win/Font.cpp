/*
 * Turns LOGFONT descriptions into GDI font objects and answers questions about them. CreateFont
 * fills a LOGFONT and passes it to CreateFontIndirect, which registers the object, while the stock
 * fonts are made once, on first use. The queries start from a font handle or from the font
 * selected in a DC, with the system font standing in for a handle that is no font. Several of them
 * accept a null buffer and then answer the size needed.
 */
#include "platform/win/Font.h"

#include "platform/win/FontEngine.h"
#include "platform/win/TextInternal.h"

#include <array>
#include <cstring>

using namespace FontInternal;

namespace {

LOGFONT MakeLogFont(LONG height, LONG weight, BYTE pitchAndFamily, const Char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Stops one short of the array's size to leave room for the terminator.
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

HGDIOBJ MakeStockFont(const LOGFONT& lf) {
    auto font = std::make_shared<TGdiFont>(lf);
    // Marked before it is registered, so the object is never reachable by handle without the mark.
    font->Stock = true;
    return GdiAddObject(font);
}

// The classic desktop's stock fonts, indexed from OEM_FIXED_FONT.
const std::array<HGDIOBJ, 8>& StockFonts() {
    // A font's place is its stock number minus OEM_FIXED_FONT, so SYSTEM_FONT, 13, sits at 13 - 10
    // = 3. The null entry must stay, or the fonts after it would move down by one.
    static const std::array<HGDIOBJ, 8> fonts = {
        MakeStockFont(MakeLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Terminal")),      // OEM_FIXED_FONT
        MakeStockFont(MakeLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Courier")),       // ANSI_FIXED_FONT
        MakeStockFont(MakeLogFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif")),  // ANSI_VAR_FONT
        MakeStockFont(MakeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System")),        // SYSTEM_FONT
        MakeStockFont(MakeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System")),        // DEVICE_DEFAULT_FONT
        nullptr,                                                                             // 15: none
        MakeStockFont(MakeLogFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Fixedsys")),      // SYSTEM_FIXED_FONT
        MakeStockFont(MakeLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg")),  // DEFAULT_GUI_FONT
    };
    return fonts;
}

}  // namespace

namespace FontInternal {

// Falls back to the system font when the handle is not a font.
std::shared_ptr<TGdiFont> FontOrSystem(HGDIOBJ handle) {
    if (auto font = GdiFind<TGdiFont>(handle)) return font;
    return GdiFind<TGdiFont>(GetStockFont(SYSTEM_FONT));
}

}  // namespace FontInternal

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    LOGFONT copy = *lf;
    // A face name that fills the array without a terminator is cut to fit one.
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    return GdiHandleAs<HFONT>(GdiAddObject(std::make_shared<TGdiFont>(copy)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const Char* faceName) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Tested, not cast: a caller's 256 means true but would become 0 in a byte.
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfStrikeOut = strikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // A null face name is accepted and leaves the field untouched.
    for (int i = 0; faceName && i < LF_FACESIZE - 1 && faceName[i]; ++i) lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirect(&lf);
}

// Answers the number of bytes copied, 0 for a handle that is not a font. A null out asks for the
// full size, and a smaller buffer gets just the beginning of the structure.
int GetFontObject(HGDIOBJ handle, int size, void* out) {
    auto font = GdiFind<TGdiFont>(handle);
    if (!font) return 0;
    if (!out) return sizeof(LOGFONT);
    if (size <= 0) return 0;
    int n = std::min<int>(size, sizeof(LOGFONT));
    std::memcpy(out, &font->Log, static_cast<std::size_t>(n));
    return n;
}

HFONT GetStockFont(int index) {
    const auto& fonts = StockFonts();
    // Checked before the subtraction, since the array access itself has no bounds check.
    if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT) return nullptr;
    return GdiHandleAs<HFONT>(fonts[static_cast<std::size_t>(index - OEM_FIXED_FONT)]);
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    TextInternal::TTextContext c;
    if (!metrics || !c.Open(dc)) return FALSE;
    *metrics = c.Metrics();
    return TRUE;
}

// Meant to be called twice: with null metrics for the size, then with a buffer that large. The
// four names follow the structure in the same buffer.
UINT GetOutlineTextMetrics(HDC dc, UINT size, OUTLINETEXTMETRIC* metrics) {
    TextInternal::TTextContext c;
    if (!c.Open(dc)) return 0;
    auto logical = FontOrSystem(c.target.dc->State.font);
    String family = c.font->FamilyName(), style = c.font->StyleName();
    String face = logical->FaceName();
    String full = family + u" " + style;
    const String* names[] = {&family, &face, &style, &full};
    std::size_t total = sizeof(OUTLINETEXTMETRIC);
    // Each name takes its terminator along.
    for (auto* n : names) total += (n->size() + 1) * sizeof(Char);
    if (!metrics) return static_cast<UINT>(total);
    // Too small a buffer is left untouched.
    if (size < total) return 0;
    OUTLINETEXTMETRIC otm;
    c.font->OutlineMetrics(otm);
    otm.otmSize = static_cast<UINT>(total);
    otm.otmTextMetrics = c.Metrics();
    auto* bytes = reinterpret_cast<Byte*>(metrics);
    std::size_t offset = sizeof(OUTLINETEXTMETRIC);
    // Must stay in the same order as names, because the loop pairs them by index. The slots
    // receive offsets from the start of the buffer, not addresses: a family "Arial" takes (5 + 1)
    // * 2 = 12 bytes, so the face name starts 12 bytes after it.
    NativeUInt* slots[] = {&otm.otmpFamilyName, &otm.otmpFaceName, &otm.otmpStyleName, &otm.otmpFullName};
    for (int i = 0; i < 4; ++i) {
        *slots[i] = offset;
        std::size_t n = (names[i]->size() + 1) * sizeof(Char);
        std::memcpy(bytes + offset, names[i]->c_str(), n);
        offset += n;
    }
    // Copied last, once the loop has filled in the offsets.
    std::memcpy(bytes, &otm, sizeof otm);
    return static_cast<UINT>(total);
}

// Lengths include the terminator, in the count and in the answer. For "Arial" a null buffer gives
// 6, and a count of 4 stores "Ari" and answers 4.
int GetTextFace(HDC dc, int count, Char* faceName) {
    auto state = GdiInternal::FindDC(dc);
    if (!state) return 0;
    // The name comes from the selected font object, not from the font the engine found for it.
    String face = FontOrSystem(state->State.font)->FaceName();
    if (!faceName) return static_cast<int>(face.size()) + 1;
    if (count <= 0) return 0;
    int n = std::min<int>(count - 1, static_cast<int>(face.size()));
    std::copy_n(face.data(), n, faceName);
    faceName[n] = 0;
    return n + 1;
}
