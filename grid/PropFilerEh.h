#pragma once
// Property interceptors: an object that stands in for a component while its layout is
// stored or read, so values the component computes (a form's normal bounds, for instance)
// can be stored and given back after the whole layout is read. The registry pairs component
// classes with interceptor classes; a component class has at most one interceptor.

#include "platform/ui/Forms.h"

#include <utility>
#include <vector>

class TStoragePropertyInterceptor : public TPersistent {
    QV_CLASS(TStoragePropertyInterceptor, TPersistent)
    using TCreateArg = TObject;
    explicit TStoragePropertyInterceptor(TObject* ATarget) : FTarget(ATarget) {}

    TObject* Target() const { return FTarget; }
    virtual bool NeedIntercept() { return true; }
    // Called once every stored value has been read.
    virtual void Readed() {}

protected:
    TObject* FTarget;
};

class TFormStoragePropertyInterceptor : public TStoragePropertyInterceptor {
    QV_CLASS(TFormStoragePropertyInterceptor, TStoragePropertyInterceptor)
    explicit TFormStoragePropertyInterceptor(TObject* ATarget);

    void Readed() override;
    void GetNotmalFormPlacement() {}

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Value) { FActiveControl = Value; }
    // The bounds read the target form's normal (restored) bounds as they are now.
    Integer Left() const;
    void SetLeft(Integer Value);
    Integer Top() const;
    void SetTop(Integer Value);
    Integer Width() const;
    void SetWidth(Integer Value) { FWidth = Value; }
    Integer Height() const;
    void SetHeight(Integer Value) { FHeight = Value; }
    Integer PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(Integer Value) { FPixelsPerInch = Value; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value) { FWindowState = Value; }

private:
    TCustomForm* TargetForm() const { return dynamic_cast<TCustomForm*>(FTarget); }

    TWinControl* FActiveControl = nullptr;
    Integer FHeight = 0;
    Integer FLeft = 0;
    Integer FPixelsPerInch = 0;
    bool FPosPresent = false;
    Integer FTop = 0;
    Integer FWidth = 0;
    TWindowState FWindowState = wsNormal;
};

// The normal (restored) bounds of a form: those of its window placement while it is
// minimised or maximised, else its own.
TRect GetFormNormalBounds(TCustomForm* Form);

void RegisterPropertyInterceptorClass(TClass ComponentClass, TClass InterceptorClass);
void UnregisterPropertyInterceptorClass(TClass ComponentClass, TClass InterceptorClass);
// The registered pairs (component class, interceptor class), in order of registration.
std::vector<std::pair<TClass, TClass>> RegisteredPropertyInterceptors();
