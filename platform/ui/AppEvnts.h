#pragma once
// TApplicationEvents: components that each hear the application's events (idle, messages,
// exceptions, hints). The application's handlers are taken over by one dispatcher, made when
// the first such component is created, which calls the components newest first (Activate
// brings one to the front); CancelDispatch stops the walk for the event at hand.

#include "platform/ui/Forms.h"

class TApplicationEvents : public TComponent {
    QV_CLASS(TApplicationEvents, TComponent)
    explicit TApplicationEvents(TComponent* AOwner);
    ~TApplicationEvents() override;

    // Puts this component first in line.
    void Activate();
    // Components after this one do not hear the event being dispatched.
    void CancelDispatch();

    const TIdleEvent& OnIdle() const { return onIdle_; }
    void SetOnIdle(TIdleEvent Value) { onIdle_ = std::move(Value); }
    const TMessageEvent& OnMessage() const { return onMessage_; }
    void SetOnMessage(TMessageEvent Value) { onMessage_ = std::move(Value); }
    // The first component with a handler takes an exception; without any, the application
    // shows it as it would without components.
    const TExceptionEvent& OnException() const { return onException_; }
    void SetOnException(TExceptionEvent Value) { onException_ = std::move(Value); }
    const TNotifyEvent& OnHint() const { return onHint_; }
    void SetOnHint(TNotifyEvent Value) { onHint_ = std::move(Value); }

private:
    TIdleEvent onIdle_;
    TMessageEvent onMessage_;
    TExceptionEvent onException_;
    TNotifyEvent onHint_;
};
