#pragma once
// The message order the list and tree views share.

#include "platform/ui/Controls.h"

// Notifications reflected to the view go to its own handler (ANotify); the mouse reaches the
// control itself first (selection, buttons, drags), then the component's mouse events through
// the inherited dispatch (AInheritedDispatch), as every other message does.
template <class TNotify, class TInheritedDispatch>
void DispatchViewMessage(TWinControl* AView, TMessage& Message, TNotify ANotify,
                         TInheritedDispatch AInheritedDispatch) {
    if (Message.Msg == CN_NOTIFY) {
        ANotify(Message);
        return;
    }
    // The left button and moves reach the view's own procedure in the control base.
    if (Message.Msg >= WM_MOUSEMOVE && Message.Msg <= WM_MBUTTONDBLCLK && !IsSystemMouseMessage(Message.Msg))
        AView->DefaultHandler(Message);
    AInheritedDispatch(Message);
}
