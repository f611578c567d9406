#pragma once
// A small four-function calculator control (a display and 23 buttons), and its drop-down
// variant that numeric editors open under a cell: it never takes the focus, closes on Enter,
// "=" or Esc, and hands its value over through ICalculatorValueEh.

#include "grid/DropDownIntfEh.h"
#include "grid/EditButtonsEh.h"

#include "platform/rtl/Variant.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <array>

enum TCalcStateEh { csFirstEh, csValidEh, csErrorEh };

class TCalculatorEh : public TCustomControl {
    QV_CLASS(TCalculatorEh, TCustomControl)
    explicit TCalculatorEh(TComponent* AOwner);

    // One step of the calculator for a key of its language (digits, operators, "C", "S" square
    // root, "R" reciprocal, "I" sign change, Backspace, Enter, Esc, Ctrl+C and Ctrl+V).
    virtual void ProcessKey(Char Key);
    void SpeedButtonClick(TObject* Sender);
    void DoCopy();
    // EConvertError when the clipboard's text is no number.
    void Paste();

    String DisplayText() { return TextBox->Caption(); }
    Double DisplayValue();
    void SetDisplayValue(Double Value);
    TCalcStateEh Status() const { return FStatus; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    Integer PixelsPerInch() const;
    void SetPixelsPerInch(Integer Value);
    // The size the control takes for its client area of 184 by 127 and its border.
    bool CanAutoSize(Integer& NewWidth, Integer& NewHeight);

    TPanel* Panel1 = nullptr;
    TLabel* TextBox = nullptr;
    TSpeedButtonEh* SpeedButton1 = nullptr;
    TSpeedButtonEh* SpeedButton2 = nullptr;
    TSpeedButtonEh* SpeedButton3 = nullptr;
    TSpeedButtonEh* SpeedButton4 = nullptr;
    TSpeedButtonEh* SpeedButton5 = nullptr;
    TSpeedButtonEh* SpeedButton6 = nullptr;
    TSpeedButtonEh* SpeedButton7 = nullptr;
    TSpeedButtonEh* SpeedButton8 = nullptr;
    TSpeedButtonEh* SpeedButton9 = nullptr;
    TSpeedButtonEh* SpeedButton10 = nullptr;
    TSpeedButtonEh* SpeedButton11 = nullptr;
    TSpeedButtonEh* SpeedButton12 = nullptr;
    TSpeedButtonEh* SpeedButton13 = nullptr;
    TSpeedButtonEh* SpeedButton14 = nullptr;
    TSpeedButtonEh* SpeedButton15 = nullptr;
    TSpeedButtonEh* SpeedButton16 = nullptr;
    TSpeedButtonEh* SpeedButton18 = nullptr;
    TSpeedButtonEh* SpeedButton19 = nullptr;
    TSpeedButtonEh* SpeedButton20 = nullptr;
    TSpeedButtonEh* SpeedButton22 = nullptr;
    TSpeedButtonEh* SpeedButton23 = nullptr;
    TSpeedButtonEh* SpeedButton24 = nullptr;
    TSpeedButtonEh* spEqual = nullptr;

protected:
    void CreateParams(TCreateParams& Params) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    // The height the window style adds around the client area.
    Integer GetBorderExtent();

    TBorderStyle FBorderStyle = bsNone;
    Integer FClientHeight = 127;
    Integer FClientWidth = 184;
    Double FOperand = 0;
    Char FOperator = u'=';
    Integer FPixelsPerInch = 0;
    TCalcStateEh FStatus = csFirstEh;
    Integer FTextHeight = 13;

private:
    void BuildChildren();
    void SetDisplayText(const String& Value) { TextBox->SetCaption(Value); }
    void StartEntry();
    void Clear();
    void Error();
    void UpdateOkCaption();
};

// Reads and writes the drop-down calculator's value from the editor that opened it.
class ICalculatorValueEh : public virtual IInterface {
    QV_INTERFACE(ICalculatorValueEh, "{697F81AD-0E0F-4A4A-A016-A713620660DE}")
public:
    // While "=" shows on the result button, Enter calculates instead of closing.
    virtual bool IsResultPending() = 0;
    virtual bool GetFlat() = 0;
    // An error-typed value in the error state.
    virtual void GetValue(Variant& Value) = 0;
    virtual void SetFlat(bool Flat) = 0;
    virtual void SetValue(const Variant& Value) = 0;
};

class TPopupCalculatorEh : public TCalculatorEh, public ICalculatorValueEh {
    QV_CLASS(TPopupCalculatorEh, TCalculatorEh)
    explicit TPopupCalculatorEh(TComponent* AOwner);

    void ProcessKey(Char Key) override;
    bool CanFocus() override { return false; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Flat) override;
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);

    bool IsResultPending() override;
    bool GetFlat() override { return FFlat; }
    void GetValue(Variant& Value) override;
    void SetValue(const Variant& Value) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;

private:
    void CloseUp(bool Accept);

    Integer FBorderWidth = 2;
    bool FFlat = true;
    bool FCtl3D = true;
};
