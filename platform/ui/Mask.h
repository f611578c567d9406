#pragma once
// TCustomMaskEdit: an edit control that carries an edit mask and asks, before any change by
// the user, whether the text may be modified (EditCanModify), so descendants can make the
// text read-only on their own terms.

#include "platform/ui/StdCtrls.h"

class TCustomMaskEdit : public TCustomEdit {
    QV_CLASS(TCustomMaskEdit, TCustomEdit)
    explicit TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

    String EditMask() const { return editMask_; }
    void SetEditMask(const String& Value) { editMask_ = Value; }
    bool IsMasked() const { return !editMask_.empty(); }
    String EditText() { return Text(); }
    void SetEditText(const String& Value) { SetText(Value); }

protected:
    // Whether the user may change the text now; the plain answer is "unless read-only".
    virtual bool EditCanModify() { return !ReadOnly(); }

private:
    String editMask_;
};
