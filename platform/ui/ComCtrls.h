#pragma once
// TRichEdit: a memo over the system's rich edit control, with the character attributes of
// the selection and of the default text, and printing of its text on pages of the printer.

#include "platform/ui/StdCtrls.h"
#include "platform/win/RichEdit.h"

class TCustomRichEdit;

enum TAttributeType { atSelected, atDefaultText };

// The character format of the selection (atSelected: what typing there gets when nothing is
// selected) or of the default text, read from and written to the window.
class TTextAttributes : public TPersistent {
    QV_CLASS(TTextAttributes, TPersistent)
    TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AType) : richEdit_(AOwner), type_(AType) {}

    // From a TFont or other attributes.
    void Assign(TPersistent* Source) override;
    TColor Color();
    void SetColor(TColor Value);
    String Name();
    void SetName(const String& Value);
    // Points.
    Integer Size();
    void SetSize(Integer Value);
    // Pixels on the screen.
    Integer Height();
    void SetHeight(Integer Value);
    TFontStyles Style();
    void SetStyle(TFontStyles Value);
    TFontCharset Charset();
    void SetCharset(TFontCharset Value);

private:
    CHARFORMAT2W Get();
    void Set(CHARFORMAT2W& Format);

    TCustomRichEdit* richEdit_;
    TAttributeType type_;
};

class TCustomRichEdit : public TCustomMemo {
    QV_CLASS(TCustomRichEdit, TCustomMemo)
    explicit TCustomRichEdit(TComponent* AOwner);
    ~TCustomRichEdit() override;

    TTextAttributes* SelAttributes() const { return selAttributes_.get(); }
    void SetSelAttributes(TTextAttributes* Value) { selAttributes_->Assign(Value); }
    TTextAttributes* DefAttributes() const { return defAttributes_.get(); }
    void SetDefAttributes(TTextAttributes* Value) { defAttributes_->Assign(Value); }
    // Prints the text on the printer's pages, wrapped to the page width, as a job with the
    // caption as its title.
    virtual void Print(const String& Caption);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CMFontChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;

private:
    std::unique_ptr<TTextAttributes> selAttributes_;
    std::unique_ptr<TTextAttributes> defAttributes_;
};

class TRichEdit : public TCustomRichEdit {
    QV_CLASS(TRichEdit, TCustomRichEdit)
    explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
};
