#pragma once
// The drop-down month calendar of date editors: a pop-up month calendar that tells its owner
// (through IDropDownCloseUpEh) when it must close, and whether the date was chosen.

#include "grid/DropDownIntfEh.h"

#include "platform/ui/ComCtrls.h"

class TPopupMonthCalendarEh : public TMonthCalendar {
    QV_CLASS(TPopupMonthCalendarEh, TMonthCalendar)
    explicit TPopupMonthCalendarEh(TComponent* AOwner);

    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    Integer BorderWidth() const { return FBorderWidth; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    Integer AutoSizeExtra() override { return 2 * FBorderWidth; }

private:
    void CloseUp(bool Accept) { CloseUpThroughOwner(Owner(), Accept); }

    bool FCtl3D = true;
    Integer FBorderWidth = 2;
};
