#pragma once
// TCustomMaskEdit: an edit control with an edit mask, as fields describe their input.
//
// A mask is up to three parts separated by ';': the characters, whether the literals are
// part of the text (1, the default, or 0), and the character that shows an empty position
// (default '_'). Mask characters: L letter, l optional letter, A letter or digit, a optional
// letter or digit, C any character, c optional any character, 0 digit, 9 optional digit,
// # optional digit or sign; ':' and '/' the locale's time and date separators; '_' a blank;
// '>' upper case and '<' lower case from there on ('<>' neither); '\' makes the next
// character a literal; '!' marks a mask whose empty optional positions come first. Anything
// else is a literal.
//
// While a mask is set, typing fills the positions in order, skipping literals and refusing
// (with a beep) characters the position does not take; Backspace and Delete blank positions.
// Text answers the filled text (literals left out when the mask says so, empty optional
// positions trimmed);
// EditText is what the control shows. A text the user changed is checked when the control is
// left (ValidateEdit): with a required position still empty the control keeps the focus.

#include "platform/ui/StdCtrls.h"

#include <vector>

// A parsed edit mask.
struct TEditMaskEh {
    enum TCase : Byte { caseNone, caseUpper, caseLower };
    struct TPosition {
        bool Literal = false;
        Char Value = 0;  // the literal, or the mask character
        TCase Case = caseNone;
    };
    std::vector<TPosition> Positions;
    bool SaveLiterals = true;
    Char Blank = u'_';
    bool LeadingBlanks = false;

    static TEditMaskEh Parse(const String& Mask);
    bool Empty() const { return Positions.empty(); }
    // Whether Ch may stand at position Index, after its case conversion.
    bool Accepts(std::size_t Index, Char& Ch) const;
    bool Required(std::size_t Index) const;
    // The edit text of a text: its characters fill the positions in order (positionally
    // when the literals are part of the text).
    String Format(const String& Text) const;
    // The text of an edit text.
    String Strip(const String& EditText) const;
    // Every required position is filled.
    bool Complete(const String& EditText) const { return FirstMissing(EditText) == String::npos; }
    // The first required position left empty, npos when there is none.
    std::size_t FirstMissing(const String& EditText) const;
};

// A masked text left with a required position empty.
QV_DECLARE_EXCEPTION(EDBEditError, Exception);
inline constexpr const Char* SMaskEditErr = u"Invalid input value. Use escape key to abandon changes";

class TCustomMaskEdit : public TCustomEdit {
    QV_CLASS(TCustomMaskEdit, TCustomEdit)
    explicit TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

    String EditMask() const { return editMask_; }
    void SetEditMask(const String& Value);
    bool IsMasked() const { return !mask_.Empty(); }
    String EditText();
    void SetEditText(const String& Value);
    // Every required position of the mask is filled (always true without a mask).
    bool IsInputComplete();
    // A text the user changed (Modified) that leaves a required position empty is refused:
    // the control takes the focus back, the caret goes to that position and EDBEditError
    // SMaskEditErr is raised.
    virtual void ValidateEdit();

protected:
    // Leaving the control checks its text first (not while designing).
    void CMExit(TMessage& Message) override;
    // Whether the user may change the text now; the plain answer is "unless read-only".
    virtual bool EditCanModify() { return !ReadOnly(); }
    String GetText() override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;

private:
    std::size_t NextEditable(std::size_t From) const;
    void BlankRange(std::size_t From, std::size_t To);
    void ReplaceRange(std::size_t From, const String& Text);
    void SetCaret(std::size_t Pos);

    String editMask_;
    TEditMaskEh mask_;
    bool settingEditText_ = false;
};
