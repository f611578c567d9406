#pragma once
// The owner side of the library's scroll bars, as the base control implements it. The scroll-bar
// unit declares the same interface with the scroll-bar machinery; this header only lets the
// control unit build before that unit is merged, and is to be replaced by it.

#include "platform/rtl/Interfaces.h"

class TWinControl;
class TcxLookAndFeel;

class IcxScrollBarOwner : public virtual IInterface {
    QV_INTERFACE(IcxScrollBarOwner, "{2D3B6F0C-7E1A-4C55-A1B9-4F08D2E6C713}")
public:
    // The windowed control that shows the scroll bar.
    virtual TWinControl* GetOwnerControl() = 0;
    // The look-and-feel whose painter draws the scroll bar.
    virtual TcxLookAndFeel* GetOwnerLookAndFeel() = 0;
};
