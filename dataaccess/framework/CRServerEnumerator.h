#pragma once
// The servers a connect dialog offers; a driver's enumerator fills the list and knows its own
// property codes.

#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

class TStrings;

class TCRServerEnumerator : public TObject {
    QV_CLASS(TCRServerEnumerator, TObject)

    TCRServerEnumerator() = default;

    // The base knows no code: every code fails the assertion with its number.
    virtual bool SetProp(Integer Prop, const Variant& Value);
    virtual bool GetProp(Integer Prop, Variant& Value);
    // Empties the list.
    virtual void GetServerList(TStrings* List);
};
