/*
 * Computes with rectangles, points and sizes as plain values, and implements the persistent
 * objects that wrap a rectangle, a size and a margin. In those objects a setter, an assignment or
 * a stream load ends in a writer that compares the new value with the stored one, stores it if
 * different and only then calls DoChange. Handlers therefore see the new state, and writing an
 * unchanged value stays silent. Static initialisers at the end publish the properties and register
 * TcxRect by name.
 */
#include "controls/core/cxGeometry.h"

#include "platform/rtl/TypeInfo.h"

#include <algorithm>
#include <limits>

// ---- Routines

bool IntersectRects(TRect& R, const TRect& R1, const TRect& R2) {
    // Each edge is computed from the same edge of the inputs only, so R may be the same variable
    // as R1 or R2.
    R.Left = std::max(R1.Left, R2.Left);
    R.Top = std::max(R1.Top, R2.Top);
    R.Right = std::min(R1.Right, R2.Right);
    R.Bottom = std::min(R1.Bottom, R2.Bottom);
    if (R.Left < R.Right && R.Top < R.Bottom) return true;
    R = cxEmptyRect;
    return false;
}

// Positive amounts move each side outwards, negative ones inwards: {10, 10, 20, 20} with 1, 2, 3,
// 4 gives {9, 8, 23, 24}. Nothing stops the sides from crossing when shrunk too far.
TRect InflateRectSides(const TRect& R, Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
    return {R.Left - ALeft, R.Top - ATop, R.Right + ARight, R.Bottom + ABottom};
}

TPoint OffsetPointBy(const TPoint& P, Integer DX, Integer DY, bool APositive) {
    return APositive ? TPoint{P.X + DX, P.Y + DY} : TPoint{P.X - DX, P.Y - DY};
}

TRect OffsetRectBy(const TRect& R, Integer DX, Integer DY, bool APositive) {
    const TPoint tl = OffsetPointBy({R.Left, R.Top}, DX, DY, APositive);
    const TPoint br = OffsetPointBy({R.Right, R.Bottom}, DX, DY, APositive);
    return {tl.X, tl.Y, br.X, br.Y};
}

// Left and top edges belong to the rectangle, right and bottom do not, so adjoining rectangles
// never share a point and an empty or reversed one contains none.
bool PointInRectXY(const TRect& R, Integer X, Integer Y) {
    return R.Left <= X && X < R.Right && R.Top <= Y && Y < R.Bottom;
}

// Mirrors across the diagonal, so width and height change places: {1, 2, 30, 40} becomes {2, 1,
// 40, 30}.
TRect TransposeRect(const TRect& R) { return {R.Top, R.Left, R.Bottom, R.Right}; }

TRect RectFromPoints(const TPoint& ATopLeft, const TPoint& ABottomRight) {
    return {ATopLeft.X, ATopLeft.Y, ABottomRight.X, ABottomRight.Y};
}

TRect RectWithLeftWidth(const TRect& R, Integer ALeft, Integer AWidth) {
    TRect result = R;
    result.Left = ALeft;
    result.Right = ALeft + AWidth;
    return result;
}

TRect RectWithTopHeight(const TRect& R, Integer ATop, Integer AHeight) {
    TRect result = R;
    result.Top = ATop;
    result.Bottom = ATop + AHeight;
    return result;
}

namespace {
// Halves rounding toward minus infinity, so the spare pixel of an odd remainder always goes
// right and down, whatever the signs.
Integer FloorHalf(Int64 value) { return static_cast<Integer>(value >= 0 ? value / 2 : -((-value + 1) / 2)); }
}  // namespace

// Width 3 in 0..10 leaves 7, so Left is 3 and Right 6, with 3 free pixels before and 4 after. A
// larger size sticks out on both sides: width 13 gives -2..11.
TRect CenterRectOfSize(const TRect& R, Integer AWidth, Integer AHeight) {
    TRect result;
    // The sum is formed in 64 bits because two large coordinates could overflow an Integer before
    // the halving.
    result.Left = FloorHalf(Int64(R.Left) + R.Right - AWidth);
    result.Top = FloorHalf(Int64(R.Top) + R.Bottom - AHeight);
    result.Right = result.Left + AWidth;
    result.Bottom = result.Top + AHeight;
    return result;
}

TPoint MakePoint(Integer X, Integer Y) { return {X, Y}; }

bool SizesEqual(const TSize& S1, const TSize& S2) { return S1.cx == S2.cx && S1.cy == S2.cy; }

// ---- Stream helpers: 32-bit little-endian integers, whatever the machine's order

namespace {

void WriteInt32(TStream* AStream, Integer AValue) {
    // Shifting the unsigned form gives the two's complement bytes for negative values too: 258 is
    // written as 2, 1, 0, 0.
    const auto u = static_cast<Cardinal>(AValue);
    const Byte bytes[4] = {Byte(u), Byte(u >> 8), Byte(u >> 16), Byte(u >> 24)};
    AStream->WriteBuffer(bytes, 4);
}

Integer ReadInt32(TStream* AStream) {
    Byte bytes[4];
    AStream->ReadBuffer(bytes, 4);
    // Each byte is widened to Cardinal before shifting; a plain Byte would be promoted to signed
    // int, and the top byte could run into its sign bit.
    return static_cast<Integer>(Cardinal(bytes[0]) | (Cardinal(bytes[1]) << 8) | (Cardinal(bytes[2]) << 16) |
                                (Cardinal(bytes[3]) << 24));
}

}  // namespace

// ---- TcxGeometryObject

void TcxGeometryObject::DoChange() {
    if (onChange_) onChange_(this);
}

// ---- TcxRect

namespace {
Integer ClampToInteger(Int64 value) {
    return static_cast<Integer>(std::clamp<Int64>(value, std::numeric_limits<Integer>::min(),
                                                  std::numeric_limits<Integer>::max()));
}
}  // namespace

// The subtraction is done in 64 bits and then clamped: Left -1 with Right 2147483647 answers
// 2147483647. Reversed edges give a negative width.
Integer TcxRect::Width() const { return ClampToInteger(Int64(fRect_.Right) - fRect_.Left); }
Integer TcxRect::Height() const { return ClampToInteger(Int64(fRect_.Bottom) - fRect_.Top); }

// One dimension without positive extent is enough, so reversed edges count as empty too.
bool TcxRect::IsEmpty() const { return !(fRect_.Left < fRect_.Right && fRect_.Top < fRect_.Bottom); }

// The common way in for all changes to the rectangle. CorrectRect runs before the comparison, so a
// value that is corrected back to the stored one raises no change.
void TcxRect::AssignRectValue(const TRect& AValue) {
    TRect r = AValue;
    CorrectRect(r);
    if (r == fRect_) return;
    fRect_ = r;
    DoChange();
}

Integer TcxRect::GetValue(Integer AIndex) const {
    switch (AIndex) {
        case 0: return fRect_.Left;
        case 1: return fRect_.Top;
        case 2: return fRect_.Right;
        default: return fRect_.Bottom;
    }
}

void TcxRect::SetValue(Integer AIndex, Integer AValue) {
    TRect r = fRect_;
    switch (AIndex) {
        case 0: r.Left = AValue; break;
        case 1: r.Top = AValue; break;
        case 2: r.Right = AValue; break;
        default: r.Bottom = AValue; break;
    }
    AssignRectValue(r);
}

// Left stays and Right moves. If Right hits the Integer limit, the resulting width is smaller than
// asked for; a negative width puts Right before Left.
void TcxRect::SetWidth(Integer AValue) {
    TRect r = fRect_;
    r.Right = ClampToInteger(Int64(r.Left) + AValue);
    AssignRectValue(r);
}

void TcxRect::SetHeight(Integer AValue) {
    TRect r = fRect_;
    r.Bottom = ClampToInteger(Int64(r.Top) + AValue);
    AssignRectValue(r);
}

// The corner setters pass both coordinates in one assignment, so moving a corner notifies once,
// not once per edge.
void TcxRect::SetTopLeft(const TPoint& AValue) { AssignRectValue({AValue.X, AValue.Y, fRect_.Right, fRect_.Bottom}); }
void TcxRect::SetTopRight(const TPoint& AValue) { AssignRectValue({fRect_.Left, AValue.Y, AValue.X, fRect_.Bottom}); }
void TcxRect::SetBottomLeft(const TPoint& AValue) { AssignRectValue({AValue.X, fRect_.Top, fRect_.Right, AValue.Y}); }
void TcxRect::SetBottomRight(const TPoint& AValue) { AssignRectValue({fRect_.Left, fRect_.Top, AValue.X, AValue.Y}); }

// The cast is unchecked, so Source must be a TcxRect. Only the rectangle is copied, not the
// OnChange handler.
void TcxRect::DoAssign(TPersistent* Source) { AssignRectValue(static_cast<TcxRect*>(Source)->Rect()); }

// Reads all edges into a local before assigning, so an exception midway leaves the object
// untouched and a completed load notifies at most once.
void TcxRect::LoadFromStream(TStream* AStream) {
    TRect r;
    r.Left = ReadInt32(AStream);
    r.Top = ReadInt32(AStream);
    r.Right = ReadInt32(AStream);
    r.Bottom = ReadInt32(AStream);
    AssignRectValue(r);
}

void TcxRect::SaveToStream(TStream* AStream) {
    WriteInt32(AStream, fRect_.Left);
    WriteInt32(AStream, fRect_.Top);
    WriteInt32(AStream, fRect_.Right);
    WriteInt32(AStream, fRect_.Bottom);
}

// ---- TcxSize

Integer TcxSize::ReadValue(Integer AIndex) const { return AIndex == 0 ? fSize_.cy : fSize_.cx; }

// Clamps before comparing: {-5, 7} is stored as {0, 7}, and writing it again changes nothing.
void TcxSize::WriteSize(const TSize& AValue) {
    const TSize s{std::max(AValue.cx, 0), std::max(AValue.cy, 0)};
    if (s == fSize_) return;
    fSize_ = s;
    DoChange();
}

void TcxSize::WriteValue(Integer AIndex, Integer AValue) {
    // Size() goes through the virtual ReadValue, so the dimension not being set is passed on as a
    // descendant reports it.
    TSize s = Size();
    if (AIndex == 0)
        s.cy = AValue;
    else
        s.cx = AValue;
    WriteSize(s);
}

void TcxSize::DoAssign(TPersistent* Source) { WriteSize(static_cast<TcxSize*>(Source)->Size()); }

// The stream holds cx first, although index 0 means cy in ReadValue and WriteValue.
void TcxSize::LoadFromStream(TStream* AStream) {
    TSize s;
    s.cx = ReadInt32(AStream);
    s.cy = ReadInt32(AStream);
    WriteSize(s);
}

void TcxSize::SaveToStream(TStream* AStream) {
    WriteInt32(AStream, fSize_.cx);
    WriteInt32(AStream, fSize_.cy);
}

// ---- TcxMargin

TcxMargin::TcxMargin(TPersistent* AOwner, Integer ADefaultValue)
    : TcxGeometryObject(AOwner), fDefaultValue_(ADefaultValue) {
    // No handler can be attached during construction, so the initial value is set silently.
    SetAll(ADefaultValue);
}

Integer TcxMargin::ReadValue(Integer AIndex) const {
    switch (AIndex) {
        case 1: return fMargin_.Left;
        case 2: return fMargin_.Top;
        case 3: return fMargin_.Right;
        case 4: return fMargin_.Bottom;
        default:
            if (fMargin_.Left == fMargin_.Top && fMargin_.Left == fMargin_.Right && fMargin_.Left == fMargin_.Bottom)
                return fMargin_.Left;
            return -1;
    }
}

void TcxMargin::WriteValue(Integer AIndex, Integer AValue) {
    // For index 0 this compares with the common value, so writing -1 to All while the sides differ
    // leaves them as they are.
    if (AValue == ReadValue(AIndex)) return;
    switch (AIndex) {
        case 1: fMargin_.Left = AValue; break;
        case 2: fMargin_.Top = AValue; break;
        case 3: fMargin_.Right = AValue; break;
        case 4: fMargin_.Bottom = AValue; break;
        default: fMargin_ = {AValue, AValue, AValue, AValue}; break;
    }
    DoChange();
}

// With default 0, sides of 5 all round store just All. For 5, 5, 5, 6 All reads -1 and every side
// is stored, including sides that equal the default.
bool TcxMargin::IsValueStored(Integer AIndex) const {
    if (AIndex == 0) return ReadValue(0) != fDefaultValue_;
    return ReadValue(0) == -1;
}

// Unlike a size, a margin keeps negative sides as given.
void TcxMargin::WriteMargin(const TRect& AValue) {
    if (AValue == fMargin_) return;
    fMargin_ = AValue;
    DoChange();
}

// The default value is not copied, so the target goes on deciding by its own default whether All
// is stored.
void TcxMargin::DoAssign(TPersistent* Source) { WriteMargin(static_cast<TcxMargin*>(Source)->Margin()); }

void TcxMargin::LoadFromStream(TStream* AStream) {
    TRect r;
    r.Left = ReadInt32(AStream);
    r.Top = ReadInt32(AStream);
    r.Right = ReadInt32(AStream);
    r.Bottom = ReadInt32(AStream);
    WriteMargin(r);
}

void TcxMargin::SaveToStream(TStream* AStream) {
    WriteInt32(AStream, fMargin_.Left);
    WriteInt32(AStream, fMargin_.Top);
    WriteInt32(AStream, fMargin_.Right);
    WriteInt32(AStream, fMargin_.Bottom);
}

// ---- Published properties and start-up

namespace {

// The constant exists so that its initialiser runs at start-up. Width, Height and the corners are
// left out because they derive from the edges.
const bool rectPublished = PublishProperties(TcxRect::StaticClass(), {
    PublishedPropertyOf<TcxRect>(u"Left", &TcxRect::Left, &TcxRect::SetLeft).Default(0),
    PublishedPropertyOf<TcxRect>(u"Top", &TcxRect::Top, &TcxRect::SetTop).Default(0),
    PublishedPropertyOf<TcxRect>(u"Right", &TcxRect::Right, &TcxRect::SetRight).Default(0),
    PublishedPropertyOf<TcxRect>(u"Bottom", &TcxRect::Bottom, &TcxRect::SetBottom).Default(0),
    PublishedPropertyOf<TcxRect>(u"OnChange", &TcxRect::OnChange, &TcxRect::SetOnChange),
});

const bool sizePublished = PublishProperties(TcxSize::StaticClass(), {
    PublishedPropertyOf<TcxSize>(u"Height", &TcxSize::Height, &TcxSize::SetHeight).NoDefault().Stored(&TcxSize::IsHeightStored),
    PublishedPropertyOf<TcxSize>(u"Width", &TcxSize::Width, &TcxSize::SetWidth).NoDefault().Stored(&TcxSize::IsWidthStored),
});

// All comes before the sides: when properties are applied in this order, the individual sides
// overwrite whatever All has set, including the -1 of a mixed margin.
const bool marginPublished = PublishProperties(TcxMargin::StaticClass(), {
    PublishedPropertyOf<TcxMargin>(u"All", &TcxMargin::All, &TcxMargin::SetAll).NoDefault().Stored(&TcxMargin::IsAllStored),
    PublishedPropertyOf<TcxMargin>(u"Left", &TcxMargin::Left, &TcxMargin::SetLeft).NoDefault().Stored(&TcxMargin::IsSideStored),
    PublishedPropertyOf<TcxMargin>(u"Top", &TcxMargin::Top, &TcxMargin::SetTop).NoDefault().Stored(&TcxMargin::IsSideStored),
    PublishedPropertyOf<TcxMargin>(u"Right", &TcxMargin::Right, &TcxMargin::SetRight).NoDefault().Stored(&TcxMargin::IsSideStored),
    PublishedPropertyOf<TcxMargin>(u"Bottom", &TcxMargin::Bottom, &TcxMargin::SetBottom).NoDefault().Stored(&TcxMargin::IsSideStored),
});

// Streamed forms create TcxRect by name; the counter keeps repeated start-ups to one.
int unitInitCount = 0;
// The static instance registers in its constructor and unregisters in its destructor at exit. It
// is defined after the property tables, so TcxRect has its properties published before it can be
// created by name.
struct TGeometryUnit {
    TGeometryUnit() {
        if (unitInitCount++ == 0) RegisterClass(TcxRect::StaticClass());
    }
    ~TGeometryUnit() {
        if (--unitInitCount == 0) UnRegisterClass(TcxRect::StaticClass());
    }
} geometryUnit;

}  // namespace
