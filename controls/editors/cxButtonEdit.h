#pragma once
// The button editor: the masked text editor with buttons inside its frame. It starts with one
// ellipsis button that is the default button, so that the click key presses it; an editor
// read from a form has the stored buttons only.

#include "controls/editors/cxMaskEdit.h"

class TcxCustomButtonEditProperties : public TcxCustomMaskEditProperties {
    QV_CLASS(TcxCustomButtonEditProperties, TcxCustomMaskEditProperties)
    explicit TcxCustomButtonEditProperties(TPersistent* AOwner);

    TClass GetContainerClass() override;
};

class TcxButtonEditProperties : public TcxCustomButtonEditProperties {
    QV_CLASS(TcxButtonEditProperties, TcxCustomButtonEditProperties)
    explicit TcxButtonEditProperties(TPersistent* AOwner) : TcxCustomButtonEditProperties(AOwner) {}
};

class TcxCustomButtonEdit : public TcxCustomMaskEdit {
    QV_CLASS(TcxCustomButtonEdit, TcxCustomMaskEdit)
    explicit TcxCustomButtonEdit(TComponent* AOwner);
    TcxCustomButtonEdit(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxCustomButtonEditProperties::StaticClass(); }
    TcxCustomButtonEditProperties* ActiveProperties() {
        return static_cast<TcxCustomButtonEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomButtonEditProperties* Properties() const {
        return static_cast<TcxCustomButtonEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomButtonEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
    bool SupportsSpelling() override { return CanSpellCheckText(); }

protected:
    // The button style values are the editor's own, so its styles write them to the form.
    TcxContainerStyleValues GetNotPublishedStyleValues() override;
};

class TcxButtonEdit : public TcxCustomButtonEdit {
    QV_CLASS(TcxButtonEdit, TcxCustomButtonEdit)
    explicit TcxButtonEdit(TComponent* AOwner);
    TcxButtonEdit(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxButtonEditProperties::StaticClass(); }
    TcxButtonEditProperties* ActiveProperties() {
        return static_cast<TcxButtonEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxButtonEditProperties* Properties() const {
        return static_cast<TcxButtonEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxButtonEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }

protected:
    void ReadState(TReader* Reader) override;

private:
    bool FAreButtonsLoaded = false;
};

// Registers the button editor with the editor registry (no filter helper); counted.
void cxButtonEditInitialization();
void cxButtonEditFinalization();
