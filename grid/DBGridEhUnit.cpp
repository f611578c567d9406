// The data grid unit's process-wide objects: the shared style and centre, the
// sort-index font, the selection cursors, the key settings, the glyph lists and
// a shared cell-parameters object. The pictures are the program's own, drawn
// here and registered as resources so that they load by name like any other.
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFindDlgs.h"
#include "grid/DBGridEhInterceptors.h"

#include "platform/rtl/Streams.h"
#include "platform/ui/ImgList.h"
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"

#include <functional>

// These settings stay empty until DBGridEhInitialization fills them. It assigns them
// unconditionally, so a program's own values must be set after it has run.
TShortCut DBGridEhIncSearchKey = 0;
TShortCut DBGridEhIncSearchNextKey = 0;
TShortCut DBGridEhIncSearchPriorKey = 0;
TShortCut DBGridEhPrevRecordValueKey = 0;
TShortCut DBGridEhFindDialogKey = 0;
Integer DBGridEhIncSearchTimeOut = 0;
// Painted into an indicator glyph when the lists are built, so a later change does not reach that
// picture.
TColor DBGridEhInplaceSearchColor = clNone;
TColor DBGridEhInplaceSearchTextColor = clNone;
bool DBGridEhNoBufferedPaint = false;

namespace {

// The cursors are raw handles that DBGridEhFinalization must destroy; the other objects are freed
// through their owning pointers.
struct TDBGridEhUnitState {
    bool started = false;
    std::unique_ptr<TFont> sortIndexFont;
    HCURSOR colSelectCursor = nullptr;
    HCURSOR rowSelectCursor = nullptr;
    HCURSOR rowSelectRTLCursor = nullptr;
    std::unique_ptr<TImageList> indicators;
    std::unique_ptr<TImageList> sortMarkers;
    std::unique_ptr<TColCellParamsEh> cellParams;
};

TDBGridEhUnitState& UnitState() {
    // A local static is constructed at the first call, so the state is ready even when another
    // unit's static initialiser asks for it.
    static TDBGridEhUnitState state;
    return state;
}

// --- our own pictures -----------------------------------------------------------------------

using TPixelPainterEh = std::function<COLORREF(Integer X, Integer Y)>;

// A 24-bit device-independent bitmap without file header (the resource form).
TBytes MakeGlyphDib(Integer Width, Integer Height, const TPixelPainterEh& Pixel) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and gets
    // 32, while a width of 8 fits exactly in 24.
    const Integer stride = (Width * 3 + 3) & ~3;
    TBytes bytes(40 + std::size_t(stride) * Height, 0);
    auto put32 = [&](std::size_t at, Cardinal v) {
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = Byte(v >> (8 * i));
    };
    // The 40-byte header is little-endian. A positive height means that rows are stored bottom-up,
    // and the fields not written stay zero, which also marks the pixels as uncompressed.
    put32(0, 40);
    put32(4, Cardinal(Width));
    put32(8, Cardinal(Height));
    bytes[12] = 1;
    bytes[14] = 24;
    for (Integer y = 0; y < Height; ++y)
        for (Integer x = 0; x < Width; ++x) {
            const COLORREF c = Pixel(x, y);
            // The painter counts y from the top, so the row is flipped: in a glyph 11 high, y = 0
            // lands in stored row 10. Each pixel is stored as blue, green, red.
            const std::size_t at = 40 + std::size_t(Height - 1 - y) * stride + std::size_t(x) * 3;
            bytes[at] = GetBValue(c);
            bytes[at + 1] = GetGValue(c);
            bytes[at + 2] = GetRValue(c);
        }
    return bytes;
}

// The background a glyph is painted on must equal the mask colour that the list builders pass for
// it, or the background would show as part of the picture.
constexpr COLORREF kGlyphWhite = RGB(255, 255, 255);
constexpr COLORREF kGlyphBlack = RGB(0, 0, 0);
constexpr COLORREF kGlyphTeal = RGB(0, 128, 128);  // $808000 as a colour value
constexpr COLORREF kGlyphMagenta = RGB(255, 0, 255);
constexpr Integer kIndicatorGlyphWidth = 10, kIndicatorGlyphHeight = 11;
constexpr Integer kSortGlyphWidth = 8, kSortGlyphHeight = 8;

// A right-pointing triangle centred vertically.
bool InArrow(Integer X, Integer Y) {
    // The middle row is 5. Column 2 covers rows 1 to 9, and each further column loses one row at
    // both ends until column 6 holds only the tip.
    const Integer mid = kIndicatorGlyphHeight / 2;
    return X >= 2 && X <= 6 && std::abs(Y - mid) <= 6 - X;
}

void RegisterGlyph(const String& Name, Integer W, Integer H, const TPixelPainterEh& Pixel) {
    // A picture already registered under the name is kept, so one supplied beforehand replaces the
    // drawn one, and a second initialization adds nothing.
    if (!FindResourceBytes(Name, RT_BITMAP)) RegisterResource(Name, RT_BITMAP, MakeGlyphDib(W, H, Pixel));
}

// A cursor resource: hot-spot x and y bytes, then the picture (black on white,
// white shows through).
void RegisterCursorPicture(const String& Name, Byte HotX, Byte HotY, const std::function<bool(Integer, Integer)>& Ink) {
    if (FindResourceBytes(Name, RT_CURSOR)) return;
    // LoadCursorResourceEh relies on this layout: two hot-spot bytes, then the bitmap from offset
    // 2.
    TBytes bytes{HotX, HotY};
    const TBytes dib = MakeGlyphDib(32, 32, [&](Integer x, Integer y) { return Ink(x, y) ? kGlyphBlack : kGlyphWhite; });
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    RegisterResource(Name, RT_CURSOR, bytes);
}

void RegisterDBGridEhPictures() {
    const Integer w = kIndicatorGlyphWidth, h = kIndicatorGlyphHeight;
    RegisterGlyph(u"DBGARROWEH", w, h, [](Integer x, Integer y) { return InArrow(x, y) ? kGlyphBlack : kGlyphWhite; });
    RegisterGlyph(u"DBEDITEH", w, h, [](Integer x, Integer y) {
        return (x == 2 || x == 7) && y >= 2 && y <= 8 ? kGlyphBlack : (y == 2 || y == 8) && x >= 1 && x <= 8 ? kGlyphBlack : kGlyphWhite;
    });
    RegisterGlyph(u"DBINSERTEH", w, h, [](Integer x, Integer y) {
        return (x == 4 && y >= 2 && y <= 8) || (y == 5 && x >= 1 && x <= 7) ? kGlyphBlack : kGlyphWhite;
    });
    RegisterGlyph(u"DBMULTIDOTEH", w, h, [](Integer x, Integer y) {
        return x >= 3 && x <= 5 && y >= 4 && y <= 6 ? kGlyphBlack : kGlyphWhite;
    });
    RegisterGlyph(u"DBMULTIARROWEH", w, h, [](Integer x, Integer y) {
        return InArrow(x, y) || (x == 8 && y >= 4 && y <= 6) ? kGlyphBlack : kGlyphWhite;
    });
    RegisterGlyph(u"DBGARROWEHW", w, h, [](Integer x, Integer y) { return InArrow(x, y) ? kGlyphBlack : kGlyphTeal; });
    const Integer sw = kSortGlyphWidth, sh = kSortGlyphHeight;
    // Doubling x puts the centre between columns 3 and 4, so the even width stays symmetrical. Row
    // 2 spans columns 0 to 7 and row 5 only columns 3 and 4; the up marker mirrors this.
    RegisterGlyph(u"DBSMDOWNEH", sw, sh, [](Integer x, Integer y) {
        return y >= 2 && y <= 5 && std::abs(2 * x - 7) <= 2 * (5 - y) + 1 ? kGlyphBlack : kGlyphMagenta;
    });
    RegisterGlyph(u"DBSMUPEH", sw, sh, [](Integer x, Integer y) {
        return y >= 2 && y <= 5 && std::abs(2 * x - 7) <= 2 * (y - 2) + 1 ? kGlyphBlack : kGlyphMagenta;
    });
    RegisterGlyph(u"DROPDOWNEH", sw, sh, [](Integer x, Integer y) {
        return y >= 3 && y <= 5 && std::abs(2 * x - 7) <= 2 * (5 - y) + 1 ? kGlyphBlack : kGlyphWhite;
    });
    // The hot-spot is the arrow's tip, the single black pixel in row 15. The other two cursors
    // likewise put it at the end they point to, so it must move with the drawing.
    RegisterCursorPicture(u"DOWNCUREH", 7, 15, [](Integer x, Integer y) {
        return (x >= 6 && x <= 8 && y <= 10) || (y >= 10 && y <= 15 && std::abs(x - 7) <= 15 - y);
    });
    RegisterCursorPicture(u"RIGHTCUREH", 15, 7, [](Integer x, Integer y) {
        return (y >= 6 && y <= 8 && x <= 10) || (x >= 10 && x <= 15 && std::abs(y - 7) <= 15 - x);
    });
    RegisterCursorPicture(u"LEFTCUREH", 0, 7, [](Integer x, Integer y) {
        return (y >= 6 && y <= 8 && x >= 5 && x <= 15) || (x <= 5 && std::abs(y - 7) <= x);
    });
}

std::unique_ptr<TBitmap> LoadGlyphEh(const String& Name) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(0, Name);
    return bitmap;
}

// "Cannot load cursor resource" when the resource is missing or unusable.
HCURSOR LoadCursorResourceEh(const String& Name) {
    const auto bytes = FindResourceBytes(Name, RT_CURSOR);
    HCURSOR cursor = nullptr;
    // Anything without more than the hot-spot and a bitmap header is treated as unusable and ends
    // in the exception below.
    if (bytes && bytes->size() > 2 + 40) {
        const TBytes dib(bytes->begin() + 2, bytes->end());
        // The bitmap is loaded by resource name, so the picture part is registered under a name of
        // its own. The prefix keeps it apart from a bitmap that shares the cursor's name.
        const String tempName = u"~CURSOR~" + Name;
        RegisterResource(tempName, RT_BITMAP, dib);
        TBitmap picture;
        picture.LoadFromResourceName(0, tempName);
        ICONINFO info;
        info.xHotspot = (*bytes)[0];
        info.yHotspot = (*bytes)[1];
        info.hbmMask = picture.Handle();
        info.hbmColor = picture.Handle();
        cursor = CreateIconIndirect(&info);
    }
    if (!cursor) throw EOutOfResources(u"Cannot load cursor resource");
    return cursor;
}

// Images are found by position, so the order matters: 0 to 4 are the glyphs in the loop, 5 is the
// search arrow on a transparent ground and 6 the same arrow on the search colour. New pictures
// belong at the end.
void BuildIndicatorList(TDBGridEhUnitState& s) {
    auto arrow = LoadGlyphEh(u"DBGARROWEH");
    s.indicators = std::make_unique<TImageList>(nullptr, arrow->Width(), arrow->Height());
    for (const Char* name : {u"DBGARROWEH", u"DBEDITEH", u"DBINSERTEH", u"DBMULTIDOTEH", u"DBMULTIARROWEH"}) {
        auto glyph = LoadGlyphEh(name);
        s.indicators->AddMasked(glyph.get(), clWhite);
    }
    auto searchArrow = LoadGlyphEh(u"DBGARROWEHW");
    s.indicators->AddMasked(searchArrow.get(), static_cast<TColor>(0x808000));
    // The unthemed glyph of the search row: the same arrow on the search colour.
    TColor background = DBGridEhInplaceSearchColor;
    // A search colour equal to the mask colour would be masked away, so a neighbouring shade
    // stands in for it.
    if (background == static_cast<TColor>(0x808000)) background = static_cast<TColor>(0x7F7F00);
    TBitmap onSearch(searchArrow->Width(), searchArrow->Height());
    onSearch.Canvas()->Brush()->SetColor(background);
    onSearch.Canvas()->FillRect(TRect{0, 0, onSearch.Width(), onSearch.Height()});
    // Drawing with teal transparent leaves just the black arrow on the search colour. No teal
    // remains, so the mask in the last call removes nothing and the image stays opaque.
    searchArrow->SetTransparentColor(static_cast<TColor>(0x808000));
    searchArrow->SetTransparent(true);
    onSearch.Canvas()->Draw(0, 0, searchArrow.get());
    s.indicators->AddMasked(&onSearch, static_cast<TColor>(0x808000));
}

// The positions are 0 down, 1 up and 2 drop-down. The last glyph is painted on white rather than
// magenta and so needs a different mask.
void BuildSortMarkerList(TDBGridEhUnitState& s) {
    auto down = LoadGlyphEh(u"DBSMDOWNEH");
    s.sortMarkers = std::make_unique<TImageList>(nullptr, down->Width(), down->Height());
    s.sortMarkers->AddMasked(down.get(), clFuchsia);
    auto up = LoadGlyphEh(u"DBSMUPEH");
    s.sortMarkers->AddMasked(up.get(), clFuchsia);
    auto dropDown = LoadGlyphEh(u"DROPDOWNEH");
    s.sortMarkers->AddMasked(dropDown.get(), clWhite);
}

}  // namespace

// The order matters: the pictures must be registered before the font height, cursors and lists are
// taken from them, and the search colour must be set before the indicator list paints it.
void DBGridEhInitialization() {
    TDBGridEhUnitState& s = UnitState();
    // Set before the other steps, so that a call to DBGridEhEnsureStarted during them does not
    // begin a second run.
    s.started = true;
    DBGridEhFindDlgsInitialization();
    RegisterDBGridEhPropertyInterceptors();
    RegisterDBGridEhPictures();
    // A style or centre installed beforehand is kept. Finalization deletes whichever object is
    // current, so an installed one must be allocated with new and not be freed elsewhere.
    if (!DBGridEhDefaultStyle()) SetDBGridEhDefaultStyle(new TDBGridEhStyle());
    if (!DBGridEhDefaultCenter()) SetDBGridEhDefaultCenter(new TDBGridEhCenter());
    s.sortIndexFont = std::make_unique<TFont>();
    s.sortIndexFont->SetName(u"Arial");
    // A negative height sets the character height without internal leading: the drawn marker, 8
    // high, gives -7.
    s.sortIndexFont->SetHeight(1 - LoadGlyphEh(u"DBSMDOWNEH")->Height());
    s.colSelectCursor = LoadCursorResourceEh(u"DOWNCUREH");
    s.rowSelectCursor = LoadCursorResourceEh(u"RIGHTCUREH");
    s.rowSelectRTLCursor = LoadCursorResourceEh(u"LEFTCUREH");
    DBGridEhIncSearchKey = scCtrl | TShortCut('F');
    DBGridEhFindDialogKey = DBGridEhIncSearchKey;
    DBGridEhIncSearchNextKey = scCtrl | VK_RETURN;
    DBGridEhIncSearchPriorKey = scCtrl | scShift | VK_RETURN;
    DBGridEhPrevRecordValueKey = scCtrl | 222;
    DBGridEhIncSearchTimeOut = 1500;
    DBGridEhInplaceSearchColor = static_cast<TColor>(0x0000FFFF);
    DBGridEhInplaceSearchTextColor = clBlack;
    BuildIndicatorList(s);
    BuildSortMarkerList(s);
    s.cellParams = std::make_unique<TColCellParamsEh>();
    DBGridEhNoBufferedPaint = false;
}

void DBGridEhFinalization() {
    TDBGridEhUnitState& s = UnitState();
    // Iterating over the addresses lets the loop clear the stored handles as well, so none is
    // destroyed twice.
    for (HCURSOR* cursor : {&s.colSelectCursor, &s.rowSelectCursor, &s.rowSelectRTLCursor}) {
        if (*cursor) DestroyCursor(*cursor);
        *cursor = nullptr;
    }
    s.indicators.reset();
    s.sortMarkers.reset();
    s.sortIndexFont.reset();
    FreeDBGridEhIndicatorTitleMenus();
    delete DBGridEhDefaultStyle();
    delete DBGridEhDefaultCenter();
    s.cellParams.reset();
    ClearDatasetFeaturesEh();
    DBGridEhFindDlgsFinalization();
    UnregisterDBGridEhPropertyInterceptors();
    // Lets DBGridEhEnsureStarted set the unit up again later.
    s.started = false;
}

void DBGridEhEnsureStarted() {
    if (!UnitState().started) DBGridEhInitialization();
}

// These accessors do not start the unit: before initialization and after finalization they return
// null. The objects remain the unit's property, so callers must neither free them nor keep them
// past finalization.
TFont* DBGridEhSortIndexFont() { return UnitState().sortIndexFont.get(); }
TImageList* DBGridEhIndicators() { return UnitState().indicators.get(); }
TImageList* DBGridEhSortMarkerImages() { return UnitState().sortMarkers.get(); }
HCURSOR DBGridEhColSelectCursor() { return UnitState().colSelectCursor; }
HCURSOR DBGridEhRowSelectCursor() { return UnitState().rowSelectCursor; }
HCURSOR DBGridEhRowSelectRTLCursor() { return UnitState().rowSelectRTLCursor; }
// One object for all callers, so its contents last only until the next user refills it.
TColCellParamsEh* DBGridEhSharedCellParams() { return UnitState().cellParams.get(); }
