#pragma once
// TScrollBar: a scroll-bar control drawn in the classic look. Its scroll information lives in
// the window's SB_CTL bar; the mouse on its arrows, track and thumb sends WM_HSCROLL or
// WM_VSCROLL to the parent window (with the bar's handle), which reflects them back to the
// control as CN_HSCROLL / CN_VSCROLL to move the position.

#include "platform/ui/Controls.h"
#include "platform/ui/Touch.h"

QV_ENUM_NAMES(TScrollBarKind, u"sbHorizontal", u"sbVertical")

// The scroll requests, numbered as the SB_ codes of WM_HSCROLL and WM_VSCROLL.
enum TScrollCode : WORD { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
// The step of an arrow or page part, 1 to 32767.
using TScrollBarInc = SmallInt;

using TScrollEvent = std::function<void(TObject* Sender, WORD ScrollCode, Integer& ScrollPos)>;

class TScrollBar : public TWinControl {
    QV_CLASS(TScrollBar, TWinControl)
    explicit TScrollBar(TComponent* AOwner);

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind Value);
    Integer Min() const { return min_; }
    void SetMin(Integer Value) { SetParams(position_, Value, max_); }
    Integer Max() const { return max_; }
    void SetMax(Integer Value) { SetParams(position_, min_, Value); }
    Integer Position() const { return position_; }
    void SetPosition(Integer Value) { SetParams(Value, min_, max_); }
    Integer PageSize() const { return pageSize_; }
    void SetPageSize(Integer Value);
    Integer SmallChange() const { return smallChange_; }
    void SetSmallChange(Integer Value) { smallChange_ = Value; }
    Integer LargeChange() const { return largeChange_; }
    void SetLargeChange(Integer Value) { largeChange_ = Value; }
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool Value) { ctl3D_ = Value; }
    // The position is kept within Min .. Max - PageSize + 1; OnChange fires when it moves.
    void SetParams(Integer APosition, Integer AMin, Integer AMax);
    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }
    const TScrollEvent& OnScroll() const { return onScroll_; }
    void SetOnScroll(TScrollEvent Value) { onScroll_ = std::move(Value); }

    // The parts along the bar, in client pixels: the thumb's start and length.
    Integer ArrowLength();
    void ThumbExtent(Integer& Start, Integer& Length);

protected:
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void PaintWindow(HDC DC) override;

private:
    Integer Length();
    void Notify(WORD Code, Integer Pos);
    void CNScroll(TMessage& Message);
    Integer PositionAt(Integer Pixel);
    void UpdateInfo();

    TScrollBarKind kind_ = sbHorizontal;
    Integer min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
    Integer smallChange_ = 1, largeChange_ = 1;
    bool ctl3D_ = true;
    bool dragging_ = false;
    Integer dragOffset_ = 0;
    TNotifyEvent onChange_;
    TScrollEvent onScroll_;
};
