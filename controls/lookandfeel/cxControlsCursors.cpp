// The library's cursor pictures: 32 x 32 images with alpha, drawn here from a few strokes so the
// program needs no cursor files. Each has a recognisable shape for what it stands for: a
// pointer with a badge for the drag cursors, a round anchor with arrow heads for the
// auto-scroll directions, bars with arrows for the sizing cursors.
#include "controls/lookandfeel/cxControls.h"

#include "platform/ui/Forms.h"

#include <array>
#include <cstdlib>
#include <functional>

namespace {

// Draws cursor images into a 32 x 32 array of 32-bit pixels and turns them into cursor handles.
// The drawing makers start from a clear TCursorPicture, lay strokes on it so that later ones cover
// earlier ones, and finish with Make, which sets the hot spot. LibraryCursorTable pairs cursor ids
// with makers. LoadLibraryCursors runs the makers on its first call, keeps the handles in a static
// list and hands them to Screen on every call.
constexpr Integer kCursorSize = 32;
// The top byte is the alpha, so black and white are both opaque, while an untouched pixel stays 0
// and is fully transparent.
constexpr Cardinal kCursorBlack = 0xFF000000u;
constexpr Cardinal kCursorWhite = 0xFFFFFFFFu;

class TCursorPicture {
public:
    void Plot(Integer X, Integer Y, Cardinal AColor) {
        // Points outside the picture are dropped, so the shapes need no clipping of their own.
        // Rows lie one after another: (3, 2) is element 2 * 32 + 3 = 67.
        if (X >= 0 && Y >= 0 && X < kCursorSize && Y < kCursorSize) pixels_[Y * kCursorSize + X] = AColor;
    }
    // Right and bottom are exclusive: Fill(14, 14, 17, 17) covers the 3 x 3 pixels from 14 to 16.
    void Fill(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom, Cardinal AColor) {
        for (Integer y = ATop; y < ABottom; ++y)
            for (Integer x = ALeft; x < ARight; ++x) Plot(x, y, AColor);
    }
    // A white box with a black frame.
    void Box(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
        Fill(ALeft, ATop, ARight, ABottom, kCursorBlack);
        // Goes over the black fill one pixel in from each side, so the frame is what stays
        // uncovered. The order of the two fills matters.
        Fill(ALeft + 1, ATop + 1, ARight - 1, ABottom - 1, kCursorWhite);
    }
    void Line(Integer X0, Integer Y0, Integer X1, Integer Y1, Cardinal AColor) {
        // Bresenham's line: dy is kept negative so that one error term serves both axes and all
        // slopes. Both end points are drawn, and equal end points give a single pixel.
        Integer dx = std::abs(X1 - X0), dy = -std::abs(Y1 - Y0);
        Integer sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            Plot(X0, Y0, AColor);
            if (X0 == X1 && Y0 == Y1) break;
            // Both tests use the value taken before either update, so one step can move both ways:
            // from (0, 0) to (2, 2) err and e2 are 0, both tests hold, and the next point is (1,
            // 1).
            Integer e2 = 2 * err;
            if (e2 >= dy) err += dy, X0 += sx;
            if (e2 <= dx) err += dx, Y0 += sy;
        }
    }
    void Circle(Integer CX, Integer CY, Integer R, Cardinal AColor) {
        for (Integer y = -R; y <= R; ++y)
            for (Integer x = -R; x <= R; ++x) {
                Integer d = x * x + y * y;
                // Keeps a ring one pixel thick by comparing squared distances, which needs no
                // root. With R = 4 it accepts 10 to 16: (3, 1) gives 10 and is drawn, (3, 0) gives
                // 9 and is not.
                if (d <= R * R && d > (R - 1) * (R - 1)) Plot(CX + x, CY + y, AColor);
            }
    }
    // The rows of a picture: 'X' black, '.' white, anything else clear.
    void Rows(Integer ALeft, Integer ATop, std::initializer_list<const char*> ARows) {
        Integer y = ATop;
        for (const char* row : ARows) {
            // Rows may differ in length, since each ends at its terminator. Clear characters leave
            // what was drawn there before.
            for (Integer x = 0; row[x]; ++x) {
                if (row[x] == 'X') Plot(ALeft + x, y, kCursorBlack);
                if (row[x] == '.') Plot(ALeft + x, y, kCursorWhite);
            }
            ++y;
        }
    }
    HCURSOR Make(Integer AHotX, Integer AHotY) const {
        HBITMAP color = CreateBitmap(kCursorSize, kCursorSize, 1, 32, pixels_.data());
        ICONINFO info;
        // FALSE asks for a cursor, and the hot spot counts only then.
        info.fIcon = FALSE;
        info.xHotspot = static_cast<DWORD>(AHotX);
        info.yHotspot = static_cast<DWORD>(AHotY);
        info.hbmColor = color;
        HCURSOR cursor = CreateIconIndirect(&info);
        // CreateIconIndirect copies the bitmap, so this one is still ours and would leak if not
        // deleted. The returned cursor belongs to the caller.
        DeleteObject(color);
        return cursor;
    }

private:
    std::array<Cardinal, kCursorSize * kCursorSize> pixels_{};
};

void DrawPointer(TCursorPicture& P) {
    // The tip is at (0, 0), which MakePointerCursor uses as the hot spot. The arrow ends at row
    // 16, so badges placed from row 17 down do not touch it.
    P.Rows(0, 0, {"X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X",
                  "X........X", "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "     X..X",
                  "      XX"});
}

void DrawPlusBadge(TCursorPicture& P, Integer X, Integer Y) {
    P.Box(X, Y, X + 9, Y + 9);
    P.Line(X + 2, Y + 4, X + 6, Y + 4, kCursorBlack);
    P.Line(X + 4, Y + 2, X + 4, Y + 6, kCursorBlack);
}

void DrawDragBadge(TCursorPicture& P, Integer X, Integer Y) { P.Box(X, Y, X + 10, Y + 8); }

void DrawMultiDragBadge(TCursorPicture& P, Integer X, Integer Y) {
    // The rear box comes first so the front one covers its lower left part. At (10, 17) the rear
    // box spans columns 13 to 22 and the front one 10 to 19.
    P.Box(X + 3, Y, X + 13, Y + 8);
    P.Box(X, Y + 3, X + 10, Y + 11);
}

// An arrow head of the auto-scroll anchor, pointing away from the centre.
void DrawScrollHead(TCursorPicture& P, Integer DX, Integer DY) {
    // DX and DY are a unit step along one axis; swapping them below gives the crosswise direction.
    // For up, (0, -1), the tip is (15, 3), and at i = 4 the stroke is row 7 from column 11 to 19.
    Integer tipX = 15 + DX * 12, tipY = 15 + DY * 12;
    for (Integer i = 0; i < 5; ++i) {
        Integer bx = tipX - DX * i, by = tipY - DY * i;
        P.Line(bx - DY * i, by - DX * i, bx + DY * i, by + DX * i, kCursorBlack);
    }
}

HCURSOR MakeScrollCursor(std::initializer_list<std::pair<Integer, Integer>> AHeads) {
    TCursorPicture p;
    // Ring, dot and hot spot share the centre (15, 15). The heads end 8 pixels from it, clear of
    // the ring's radius of 4.
    p.Circle(15, 15, 4, kCursorBlack);
    p.Fill(14, 14, 17, 17, kCursorBlack);
    for (auto [dx, dy] : AHeads) DrawScrollHead(p, dx, dy);
    return p.Make(15, 15);
}

HCURSOR MakeSizeCursor(bool AVertical) {
    TCursorPicture p;
    // The strokes are written for the vertical cursor; for the horizontal one X and Y are swapped,
    // so line(6, 14, 25, 14) becomes a bar in column 14.
    auto line = [&](Integer A0, Integer B0, Integer A1, Integer B1) {
        AVertical ? p.Line(A0, B0, A1, B1, kCursorBlack) : p.Line(B0, A0, B1, A1, kCursorBlack);
    };
    line(6, 14, 25, 14);
    line(6, 17, 25, 17);
    line(15, 4, 15, 12);
    line(15, 19, 15, 27);
    // Grows both arrow heads from their tips: one pixel at rows 4 and 27, seven pixels at rows 7
    // and 24.
    for (Integer i = 0; i < 4; ++i) {
        line(15 - i, 4 + i, 15 + i, 4 + i);
        line(15 - i, 27 - i, 15 + i, 27 - i);
    }
    return p.Make(15, 15);
}

HCURSOR MakePointerCursor(const std::function<void(TCursorPicture&)>& ABadge) {
    TCursorPicture p;
    DrawPointer(p);
    ABadge(p);
    return p.Make(0, 0);
}

HCURSOR MakeHandCursor(bool AClosed) {
    TCursorPicture p;
    // The raised finger belongs to the open hand alone. Its tip is at column 11, row 2, which is
    // also the open hand's hot spot.
    if (!AClosed) p.Rows(10, 2, {" XX", "X..X", "X..X", "X..X", "X..XX XX", "X..X.X..X"});
    p.Rows(6, AClosed ? 10 : 8,
           {"   XX XX XX", "  X..X..X..XX", "XXX..X..X..X.X", "X..X........X.X", "X..X..........X",
            " X............X", "  X...........X", "   X.........X", "    X........X", "     X......X",
            "     XXXXXXXX"});
    return p.Make(AClosed ? 12 : 11, AClosed ? 11 : 2);
}

HCURSOR MakeNoDropCursor() {
    TCursorPicture p;
    // Each ring starts where the previous one ends, so radii 8 to 10 join into a band without
    // gaps.
    for (Integer r = 8; r <= 10; ++r) p.Circle(15, 15, r, kCursorBlack);
    for (Integer i = -1; i <= 1; ++i) p.Line(9 + i, 9, 21 + i, 21, kCursorBlack);
    return p.Make(15, 15);
}

HCURSOR MakeColorPickerCursor() {
    TCursorPicture p;
    for (Integer i = 0; i < 3; ++i) p.Line(1 + i, 20, 20 + i, 1, kCursorBlack);
    // Runs along the middle one of the three black strokes, leaving black on both sides. The block
    // filled next covers its upper end.
    p.Line(2, 20, 20, 2, kCursorWhite);
    p.Fill(17, 1, 24, 8, kCursorBlack);
    return p.Make(1, 22);
}

struct TcxCursorEntry {
    TCursor Id;
    // A function rather than a handle, so building the table creates no cursors.
    std::function<HCURSOR()> Make;
};

// In the order the unit loads them.
const std::vector<TcxCursorEntry>& LibraryCursorTable() {
    static const std::vector<TcxCursorEntry> table = {
        {crcxDragCopy, [] { return MakePointerCursor([](TCursorPicture& p) { DrawPlusBadge(p, 12, 18); }); }},
        {crcxFullScroll, [] { return MakeScrollCursor({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}); }},
        {crcxHorScroll, [] { return MakeScrollCursor({{1, 0}, {-1, 0}}); }},
        {crcxVerScroll, [] { return MakeScrollCursor({{0, -1}, {0, 1}}); }},
        {crcxUpScroll, [] { return MakeScrollCursor({{0, -1}}); }},
        {crcxRightScroll, [] { return MakeScrollCursor({{1, 0}}); }},
        {crcxDownScroll, [] { return MakeScrollCursor({{0, 1}}); }},
        {crcxLeftScroll, [] { return MakeScrollCursor({{-1, 0}}); }},
        {crcxRemove,
         [] {
             return MakePointerCursor([](TCursorPicture& p) {
                 // The second pass is shifted by one pixel to make both strokes of the cross
                 // thicker.
                 for (Integer i = 0; i < 2; ++i) {
                     p.Line(13 + i, 18, 21 + i, 26, kCursorBlack);
                     p.Line(21 + i, 18, 13 + i, 26, kCursorBlack);
                 }
             });
         }},
        {crcxVertSize, [] { return MakeSizeCursor(true); }},
        {crcxHorzSize, [] { return MakeSizeCursor(false); }},
        {crcxMultiDrag, [] { return MakePointerCursor([](TCursorPicture& p) { DrawMultiDragBadge(p, 10, 17); }); }},
        {crcxNoDrop, MakeNoDropCursor},
        {crcxDrag, [] { return MakePointerCursor([](TCursorPicture& p) { DrawDragBadge(p, 11, 19); }); }},
        {crcxHandPoint, [] { return LoadCursor(nullptr, IDC_HAND); }},
        {crcxColorPicker, MakeColorPickerCursor},
        {crcxMultiDragCopy,
         [] {
             return MakePointerCursor([](TCursorPicture& p) {
                 DrawMultiDragBadge(p, 10, 17);
                 // Drawn last, so it covers the lower right corner of the rear box.
                 DrawPlusBadge(p, 21, 21);
             });
         }},
        {crcxHand, [] { return MakeHandCursor(false); }},
        {crcxHandDrag, [] { return MakeHandCursor(true); }},
    };
    return table;
}

}  // namespace

// The pictures are made once per process; the host's cursor list keeps them to the end.
void LoadLibraryCursors() {
    static std::vector<std::pair<TCursor, HCURSOR>> loaded;
    // The filled list is the sign that the cursors exist: a second call makes none and just
    // registers the same handles again.
    if (loaded.empty())
        for (const auto& entry : LibraryCursorTable()) loaded.emplace_back(entry.Id, entry.Make());
    for (auto [id, cursor] : loaded) Screen->SetCursors(id, cursor);
}
