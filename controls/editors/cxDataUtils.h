/*
 * Gives an editor one object to ask about its data, whether or not any data stands behind it. The
 * public Modified, ReadOnly and SetReadOnly are not virtual: they pass straight to protected
 * virtuals, so a descendant changes the answer by overriding ReadModified, ReadReadOnly or
 * WriteReadOnly. Changes travel the other way through three stored callbacks, each paired with a
 * virtual Fire method.
 */
#pragma once
// The data binding of an editor at its plainest: every operation is a neutral default, which
// data-aware descendants (and list controls that keep their own values) override or call.

#include "platform/rtl/Component.h"
#include "platform/rtl/Variant.h"

#include <functional>

class TBasicAction;

using TcxDataBindingNotifyEvent = std::function<void()>;
// Which stored value a caller asks for.
enum TcxDataEditValueSource { evsValue, evsText, evsKey };

class TcxCustomDataBinding : public TPersistent {
    QV_CLASS(TcxCustomDataBinding, TPersistent)
    TcxCustomDataBinding(TComponent* AOwner, TComponent* ADataComponent);

    virtual bool CanModify();
    virtual bool ExecuteAction(TBasicAction* Action);
    virtual Variant GetStoredValue(TcxDataEditValueSource AValueSource, bool AFocused);
    virtual bool IsControlReadOnly();
    virtual bool IsDataSourceLive();
    virtual bool IsDataStorage();
    virtual void Reset();
    virtual bool SetEditMode();
    virtual void SetStoredValue(TcxDataEditValueSource AValueSource, const Variant& Value);
    virtual bool UpdateAction(TBasicAction* Action);
    virtual void UpdateDataSource();

    // The owner is the component given at construction, kept apart from the data component, which
    // may be a different object.
    TPersistent* GetOwner() override { return FOwner; }
    TComponent* DataComponent() const { return FDataComponent; }
    bool Modified() { return ReadModified(); }
    bool ReadOnly() { return ReadReadOnly(); }
    void SetReadOnly(bool Value) { WriteReadOnly(Value); }
    TComponent* VisualControl() const { return FVisualControl; }
    void SetVisualControl(TComponent* Value);
    const TcxDataBindingNotifyEvent& OnDataChange() const { return FOnDataChange; }
    // An empty function is a valid value and stands for no handler. Invoking an empty
    // std::function throws, so test it before the call.
    void SetOnDataChange(TcxDataBindingNotifyEvent Value) { FOnDataChange = std::move(Value); }
    const TcxDataBindingNotifyEvent& OnDataSetChange() const { return FOnDataSetChange; }
    void SetOnDataSetChange(TcxDataBindingNotifyEvent Value) { FOnDataSetChange = std::move(Value); }
    const TcxDataBindingNotifyEvent& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TcxDataBindingNotifyEvent Value) { FOnUpdateData = std::move(Value); }

protected:
    virtual void FireDataChange();
    virtual void FireDataSetChange();
    virtual bool ReadModified();
    virtual bool ReadReadOnly();
    virtual void WriteReadOnly(bool Value);
    virtual void FireUpdateData();
    // Hook for descendants that must react to a new visual control; it does nothing here.
    virtual void HandleVisualControlChanged() {}

private:
    // Neither this pointer nor FOwner has an initialiser, so the constructor has to set both.
    TComponent* FDataComponent;
    TComponent* FOwner;
    bool FReadOnly = false;
    TComponent* FVisualControl = nullptr;
    TcxDataBindingNotifyEvent FOnDataChange;
    TcxDataBindingNotifyEvent FOnDataSetChange;
    TcxDataBindingNotifyEvent FOnUpdateData;
};
