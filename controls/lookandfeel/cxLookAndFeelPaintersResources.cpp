/*
 * Supplies the painters' small pictures from character grids held in code, so they are available
 * even where no such resource was linked in. RegisterPainterResources turns each grid into bytes,
 * either a 24-bit bitmap with a white background or a PNG with a transparent one, and registers
 * them under a fixed name unless that name and type already exist. LoadPainterPngResource is the
 * reading side for the PNG kind and reports failure by its result. Registration has to come before
 * loading, or the lookup finds nothing unless the resource exists by other means.
 */
#include "controls/lookandfeel/cxLookAndFeelPaintersResources.h"

#include "platform/rtl/Streams.h"
#include "platform/win/Gdi.h"
#include "platform/win/Png.h"

#include <string>
#include <vector>

namespace {

// A picture drawn in characters: '.' is the background, other characters pick a colour.
struct TPainterPicture {
    // Each row must hold at least this many characters, because the encoders index rows up to
    // width without checking.
    Integer width;
    std::vector<std::string> rows;
};

// Colours are 0xAARRGGBB. The default branch takes '.' and also any key not listed, so a mistyped
// character shows up as background. The flag decides what background means: opaque white for
// bitmaps without alpha, fully transparent for PNG.
Cardinal PictureColorOf(char AKey, bool AOpaqueBackground) {
    switch (AKey) {
        case '#': return 0xFF000000;  // black
        case 'o': return 0xFF808080;  // grey
        case 'b': return 0xFF2060C0;  // blue
        case 'w': return 0xFFFFFFFF;  // white
        case 'g': return 0xFF40A040;  // green
        default: return AOpaqueBackground ? 0xFFFFFFFF : 0x00000000;
    }
}

// A 24-bit bitmap resource without a file header, white where the picture shows nothing.
TBytes PictureAsBitmapResource(const TPainterPicture& APicture) {
    const Integer height = Integer(APicture.rows.size());
    // Bitmap rows are padded to a multiple of 4 bytes. Width 9 needs 27 bytes and gets 28; width
    // 12 needs 36 and gets no padding.
    const Integer stride = (APicture.width * 3 + 3) / 4 * 4;
    TBytes bytes(std::size_t(40 + stride * height), 0);
    // Writes the value lowest byte first, as the header requires.
    auto put32 = [&](std::size_t at, Cardinal v) {
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = Byte(v >> (8 * i));
    };
    // Fills a 40-byte BITMAPINFOHEADER. Fields not set here stay 0 from the vector's initial fill,
    // which means uncompressed and without a palette, so the pixels can start right at offset 40.
    put32(0, 40);
    put32(4, Cardinal(APicture.width));
    put32(8, Cardinal(height));  // bottom-up rows
    // Planes and bits per pixel are 16-bit fields; both values fit in the low byte.
    bytes[12] = 1;
    bytes[14] = 24;
    for (Integer y = 0; y < height; ++y)
        for (Integer x = 0; x < APicture.width; ++x) {
            const Cardinal color = PictureColorOf(APicture.rows[std::size_t(y)][std::size_t(x)], true);
            // The top row of the picture is stored last. In a picture 9 high with a stride of 28,
            // row 0 starts at 40 + 8 * 28 = 264.
            const std::size_t at = std::size_t(40 + (height - 1 - y) * stride + x * 3);
            // Stored as blue, green, red: the key 'b', 0xFF2060C0, becomes C0 60 20. The alpha
            // byte is dropped.
            bytes[at] = Byte(color);
            bytes[at + 1] = Byte(color >> 8);
            bytes[at + 2] = Byte(color >> 16);
        }
    return bytes;
}

TBytes PictureAsPng(const TPainterPicture& APicture) {
    const Integer height = Integer(APicture.rows.size());
    std::vector<Cardinal> pixels;
    pixels.reserve(std::size_t(APicture.width * height));
    // CreateBitmap takes its rows from the top down, so they are appended in reading order, unlike
    // in PictureAsBitmapResource.
    for (const auto& row : APicture.rows)
        for (Integer x = 0; x < APicture.width; ++x) pixels.push_back(PictureColorOf(row[std::size_t(x)], false));
    HBITMAP bitmap = CreateBitmap(APicture.width, height, 1, 32, pixels.data());
    std::vector<Byte> png = SavePngToMemory(bitmap, true);
    DeleteObject(bitmap);
    return TBytes(png.begin(), png.end());
}

// A resource that is already there wins, so an application can bring its own picture under the
// same name, and registering twice changes nothing. The bytes are encoded by the caller before
// this check.
void RegisterUnlessPresent(const String& AName, const String& AType, const TBytes& ABytes) {
    if (!FindResourceBytes(AName, AType)) RegisterResource(AName, AType, ABytes);
}

// ---- The pictures

const TPainterPicture IndicatorArrow{12, {"............", "............", "...#........", "...##.......",
                                          "...###......", "...####.....", "...####.....", "...###......",
                                          "...##.......", "...#........", "............", "............"}};
const TPainterPicture IndicatorEdit{12, {"............", "...##.##....", ".....#......", ".....#......",
                                         ".....#......", ".....#......", ".....#......", ".....#......",
                                         ".....#......", ".....#......", "...##.##....", "............"}};
const TPainterPicture IndicatorInsert{12, {"............", "............", ".....#......", "..#..#..#...",
                                           "...#.#.#....", "....###.....", "..#######...", "....###.....",
                                           "...#.#.#....", "..#..#..#...", ".....#......", "............"}};
const TPainterPicture IndicatorMultiDot{12, {"............", "............", "............", "............",
                                             ".....##.....", "....####....", "....####....", ".....##.....",
                                             "............", "............", "............", "............"}};
const TPainterPicture IndicatorMultiArrow{12, {"............", "............", "..#.........", "..##........",
                                               "..###...##..", "..####.####.", "..####.####.", "..###...##..",
                                               "..##........", "..#.........", "............", "............"}};
const TPainterPicture IndicatorFilter{12, {"............", "............", "..########..", "...#....#...",
                                           "....#..#....", ".....##.....", ".....##.....", ".....##.....",
                                           ".....##.....", ".....#......", "............", "............"}};

// Four states stacked: normal, hot, pressed, disabled.
TPainterPicture BackButtonPicture() {
    // The order of the tiles is the only thing that tells the states apart. The result is 10 wide
    // and 32 high, with tile n starting at row 8 * n, so pressed begins at row 16.
    static const char* const state[4][8] = {
        {"..bbbbbb..", ".bwwwwwwb.", "bwww#wwwwb", "bww##wwwwb", "bw######wb", "bww##wwwwb", "bwww#wwwwb", ".bbbbbbbb."},
        {"..gggggg..", ".gwwwwwwg.", "gwww#wwwwg", "gww##wwwwg", "gw######wg", "gww##wwwwg", "gwww#wwwwg", ".gggggggg."},
        {"..######..", ".#bbbbbb#.", "#bbbwbbbb#", "#bbwwbbbb#", "#bwwwwwwb#", "#bbwwbbbb#", "#bbbwbbbb#", ".########."},
        {"..oooooo..", ".owwwwwwo.", "owwwowwwwo", "owwoowwwwo", "owoooooowo", "owwoowwwwo", "owwwowwwwo", ".oooooooo."}};
    TPainterPicture picture{10, {}};
    for (const auto& rows : state)
        for (const char* row : rows) picture.rows.push_back(row);
    return picture;
}

// Two 20 x 20 tiles stacked: normal, then hot.
TPainterPicture CommandLinkGlyphPicture() {
    TPainterPicture picture{20, {}};
    static const char* const arrow[20] = {
        "....................", "....................", "....................", "....................",
        "...........#........", "...........##.......", "...........###......", "...........####.....",
        "....############....", "....#############...", "....#############...", "....############....",
        "...........####.....", "...........###......", "...........##.......", "...........#........",
        "....................", "....................", "....................", "...................."};
    for (const char* row : arrow) picture.rows.push_back(row);
    // The hot tile is derived from the same arrow by swapping black for green, which keeps both
    // shapes identical. It begins at row 20 of a picture 40 high.
    for (const char* row : arrow) {
        std::string hot(row);
        for (char& c : hot)
            if (c == '#') c = 'g';
        picture.rows.push_back(hot);
    }
    return picture;
}

// The zoom buttons' magnifier, with and without the vertical stroke of the plus.
TPainterPicture ZoomGlyphPicture(bool AZoomIn) {
    TPainterPicture picture{9, {".........", "....#....", "....#....", "....#....", ".#######.", "....#....",
                                "....#....", "....#....", "........."}};
    // Blanking these rows leaves row 4, the horizontal bar, so the plus becomes a minus. Rows 0
    // and 8 are empty already.
    if (!AZoomIn)
        for (std::size_t y : {1, 2, 3, 5, 6, 7}) picture.rows[y] = ".........";
    return picture;
}

// A filled square in the key's colour with a black border one pixel wide; size 16 leaves a
// coloured area of 14 x 14.
TPainterPicture StyleIconPicture(Integer ASize, char AKey) {
    TPainterPicture picture{ASize, {}};
    for (Integer y = 0; y < ASize; ++y) {
        std::string row(std::size_t(ASize), AKey);
        const bool edge = y == 0 || y == ASize - 1;
        for (Integer x = 0; x < ASize; ++x)
            if (edge || x == 0 || x == ASize - 1) row[std::size_t(x)] = '#';
        picture.rows.push_back(row);
    }
    return picture;
}

}  // namespace

// The indicator pictures are namespace-scope objects built during start-up, so a call from a
// static initialiser in another source file could run before they exist.
void RegisterPainterResources() {
    const std::pair<const char16_t*, const TPainterPicture*> indicators[] = {
        {u"CX_ARROWBITMAP", &IndicatorArrow},       {u"CX_EDITBITMAP", &IndicatorEdit},
        {u"CX_INSERTBITMAP", &IndicatorInsert},     {u"CX_MULTIDOTBITMAP", &IndicatorMultiDot},
        {u"CX_MULTIARROWBITMAP", &IndicatorMultiArrow}, {u"CX_FILTERBITMAP", &IndicatorFilter}};
    for (const auto& [name, picture] : indicators)
        RegisterUnlessPresent(name, RT_BITMAP, PictureAsBitmapResource(*picture));
    // These go out as PNG because their surroundings must stay transparent, which the 24-bit
    // bitmaps cannot express.
    RegisterUnlessPresent(u"CX_BACKBUTTON", u"PNG", PictureAsPng(BackButtonPicture()));
    RegisterUnlessPresent(u"CX_COMMANDLINKGLYPH", u"PNG", PictureAsPng(CommandLinkGlyphPicture()));
    RegisterUnlessPresent(u"CX_ZOOMINBUTTONGLYPH", RT_BITMAP, PictureAsBitmapResource(ZoomGlyphPicture(true)));
    RegisterUnlessPresent(u"CX_ZOOMOUTBUTTONGLYPH", RT_BITMAP, PictureAsBitmapResource(ZoomGlyphPicture(false)));
    // FLAT and ULTRAFLAT share a key, so their icons look the same. Names are put together from
    // prefix, style and size, for example CX_LOOKANDFEELSTYLEICON_FLAT16, giving ten in total.
    const std::pair<const char16_t*, char> styles[] = {
        {u"FLAT", 'o'}, {u"NATIVE", 'g'}, {u"OFFICE11", 'b'}, {u"STANDARD", 'w'}, {u"ULTRAFLAT", 'o'}};
    for (const auto& [style, key] : styles)
        for (Integer size : {16, 48})
            RegisterUnlessPresent(String(u"CX_LOOKANDFEELSTYLEICON_") + style + (size == 16 ? u"16" : u"48"), u"PNG",
                                  PictureAsPng(StyleIconPicture(size, key)));
}

// Returns true when AImage holds a usable picture. If the resource is not found, AImage is left as
// it was; if loading or decoding fails, it is cleared, so a caller loses its previous content in
// that case.
bool LoadPainterPngResource(TdxGPImage* AImage, const String& AName) {
    if (!FindResourceBytes(AName, u"PNG")) return false;
    try {
        AImage->LoadFromResource(0, AName, u"PNG");
        // Pictures decode on first use: a damaged one must fail here, not where it is drawn.
        if (!AImage->Empty()) return true;
        AImage->Clear();
        return false;
    } catch (const Exception&) {
        AImage->Clear();
        return false;
    }
}
