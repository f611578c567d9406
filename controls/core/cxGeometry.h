#pragma once
// Value routines on rectangles, points and sizes (right and bottom edges exclusive), and the
// persistent geometry objects that controls publish as properties: they report changes and
// have a fixed-size stream form.

#include "controls/core/cxClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/win/WinTypes.h"

inline constexpr TRect cxEmptyRect{0, 0, 0, 0};
inline constexpr TSize cxNullSize{0, 0};
inline constexpr TPoint cxNullPoint{0, 0};

// R becomes the common part; when that has no area, R is the empty rectangle and the answer
// is false.
bool IntersectRects(TRect& R, const TRect& R1, const TRect& R2);
TRect InflateRectSides(const TRect& R, Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
TRect OffsetRectBy(const TRect& R, Integer DX, Integer DY, bool APositive = true);
TPoint OffsetPointBy(const TPoint& P, Integer DX, Integer DY, bool APositive = true);
bool PointInRectXY(const TRect& R, Integer X, Integer Y);
// x and y exchanged.
TRect TransposeRect(const TRect& R);
TRect RectFromPoints(const TPoint& ATopLeft, const TPoint& ABottomRight);
TRect RectWithLeftWidth(const TRect& R, Integer ALeft, Integer AWidth);
TRect RectWithTopHeight(const TRect& R, Integer ATop, Integer AHeight);
// A rectangle of the given size centred in R; an odd remainder puts the extra pixel on the
// right and at the bottom.
TRect CenterRectOfSize(const TRect& R, Integer AWidth, Integer AHeight);
TPoint MakePoint(Integer X, Integer Y);
bool SizesEqual(const TSize& S1, const TSize& S2);

class TcxGeometryObject : public TcxOwnedPersistent {
    QV_CLASS(TcxGeometryObject, TcxOwnedPersistent)

    explicit TcxGeometryObject(TPersistent* AOwner) : TcxOwnedPersistent(AOwner) {}

    virtual void LoadFromStream(TStream* /*AStream*/) {}
    virtual void SaveToStream(TStream* /*AStream*/) {}

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

protected:
    virtual void DoChange();

private:
    TNotifyEvent onChange_;
};

class TcxRect : public TcxGeometryObject {
    QV_CLASS(TcxRect, TcxGeometryObject)

    explicit TcxRect(TPersistent* AOwner) : TcxGeometryObject(AOwner) {}

    bool IsEmpty() const;
    bool IsEqual(const TRect& ARect) const { return fRect_ == ARect; }
    bool IsEqual(const TcxRect* ARect) const { return ARect && fRect_ == ARect->fRect_; }

    // 16 bytes: Left, Top, Right, Bottom, 32-bit little-endian.
    void LoadFromStream(TStream* AStream) override;
    void SaveToStream(TStream* AStream) override;

    const TRect& Rect() const { return fRect_; }
    void SetRect(const TRect& AValue) { AssignRectValue(AValue); }
    // 0 Left, 1 Top, 2 Right, any other Bottom.
    Integer GetValue(Integer AIndex) const;
    void SetValue(Integer AIndex, Integer AValue);
    Integer Left() const { return fRect_.Left; }
    void SetLeft(Integer AValue) { SetValue(0, AValue); }
    Integer Top() const { return fRect_.Top; }
    void SetTop(Integer AValue) { SetValue(1, AValue); }
    Integer Right() const { return fRect_.Right; }
    void SetRight(Integer AValue) { SetValue(2, AValue); }
    Integer Bottom() const { return fRect_.Bottom; }
    void SetBottom(Integer AValue) { SetValue(3, AValue); }
    // Edges from a stream may lie further apart than an Integer holds: such a distance is
    // given as the nearest Integer rather than overflowing.
    Integer Width() const;
    void SetWidth(Integer AValue);
    Integer Height() const;
    void SetHeight(Integer AValue);
    TPoint TopLeft() const { return {fRect_.Left, fRect_.Top}; }
    void SetTopLeft(const TPoint& AValue);
    TPoint TopRight() const { return {fRect_.Right, fRect_.Top}; }
    void SetTopRight(const TPoint& AValue);
    TPoint BottomLeft() const { return {fRect_.Left, fRect_.Bottom}; }
    void SetBottomLeft(const TPoint& AValue);
    TPoint BottomRight() const { return {fRect_.Right, fRect_.Bottom}; }
    void SetBottomRight(const TPoint& AValue);

protected:
    // Adjusts every value about to be stored; nothing in the base.
    virtual void CorrectRect(TRect& /*R*/) {}
    void DoAssign(TPersistent* Source) override;
    void AssignRectValue(const TRect& AValue);

private:
    TRect fRect_;
};

class TcxSize : public TcxGeometryObject {
    QV_CLASS(TcxSize, TcxGeometryObject)

    explicit TcxSize(TPersistent* AOwner) : TcxGeometryObject(AOwner) {}

    bool IsEmpty() const { return fSize_ == cxNullSize; }
    bool IsEqual(const TSize& ASize) const { return fSize_ == ASize; }
    bool IsEqual(const TcxSize* ASize) const { return ASize && fSize_ == ASize->Size(); }

    // 8 bytes: cx, cy, 32-bit little-endian.
    void LoadFromStream(TStream* AStream) override;
    void SaveToStream(TStream* AStream) override;

    TSize Size() const { return TSize{ReadValue(1), ReadValue(0)}; }
    void SetSize(const TSize& AValue) { WriteSize(AValue); }
    Integer Height() const { return ReadValue(0); }
    void SetHeight(Integer AValue) { WriteValue(0, AValue); }
    Integer Width() const { return ReadValue(1); }
    void SetWidth(Integer AValue) { WriteValue(1, AValue); }
    bool IsHeightStored() const { return IsValueStored(0); }
    bool IsWidthStored() const { return IsValueStored(1); }

protected:
    // 0 cy, 1 cx.
    virtual Integer ReadValue(Integer AIndex) const;
    virtual bool IsValueStored(Integer AIndex) const { return ReadValue(AIndex) != 0; }
    // Negative members become 0.
    virtual void WriteSize(const TSize& AValue);
    void WriteValue(Integer AIndex, Integer AValue);
    void DoAssign(TPersistent* Source) override;

    TSize fSize_;
};

class TcxMargin : public TcxGeometryObject {
    QV_CLASS(TcxMargin, TcxGeometryObject)

    TcxMargin(TPersistent* AOwner, Integer ADefaultValue = 0);
    explicit TcxMargin(TPersistent* AOwner) : TcxMargin(AOwner, 0) {}

    bool IsEqual(const TcxMargin* AMargin) const { return AMargin && fMargin_ == AMargin->fMargin_; }

    // 16 bytes: left, top, right, bottom, 32-bit little-endian.
    void LoadFromStream(TStream* AStream) override;
    void SaveToStream(TStream* AStream) override;

    // 0 All (the common value, -1 when the sides differ), 1 Left, 2 Top, 3 Right, 4 Bottom.
    Integer ReadValue(Integer AIndex) const;
    void WriteValue(Integer AIndex, Integer AValue);
    bool IsValueStored(Integer AIndex) const;

    Integer All() const { return ReadValue(0); }
    void SetAll(Integer AValue) { WriteValue(0, AValue); }
    Integer Left() const { return ReadValue(1); }
    void SetLeft(Integer AValue) { WriteValue(1, AValue); }
    Integer Top() const { return ReadValue(2); }
    void SetTop(Integer AValue) { WriteValue(2, AValue); }
    Integer Right() const { return ReadValue(3); }
    void SetRight(Integer AValue) { WriteValue(3, AValue); }
    Integer Bottom() const { return ReadValue(4); }
    void SetBottom(Integer AValue) { WriteValue(4, AValue); }
    bool IsAllStored() const { return IsValueStored(0); }
    bool IsSideStored() const { return IsValueStored(1); }

    const TRect& Margin() const { return fMargin_; }
    void SetMargin(const TRect& AValue) { WriteMargin(AValue); }
    Integer DefaultValue() const { return fDefaultValue_; }

protected:
    void WriteMargin(const TRect& AValue);
    void DoAssign(TPersistent* Source) override;

private:
    Integer fDefaultValue_;
    TRect fMargin_;
};
