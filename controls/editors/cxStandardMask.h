#pragma once
// The compiled picture mask of the standard kind: one item per character position of the
// display text, either a literal the user cannot change or an input position that accepts
// one character of a class and may force its letter case.

#include "platform/rtl/Types.h"

#include <memory>
#include <vector>

enum TcxCaseControl { ccUpperCase, ccLowerCase, ccUserCase };

class TcxStandardMaskCustomItem {
public:
    virtual ~TcxStandardMaskCustomItem() = default;
    // Whether AChar may stand at this position; an input position also converts its case.
    virtual bool Check(Char& AChar) = 0;
    virtual bool IsInput() const { return false; }
    virtual bool IsOptional() const { return false; }
};

class TcxStandardMaskLiteralItem : public TcxStandardMaskCustomItem {
public:
    explicit TcxStandardMaskLiteralItem(Char ALiteral) : FLiteral(ALiteral) {}
    bool Check(Char& AChar) override { return AChar == FLiteral; }
    Char Literal() const { return FLiteral; }

private:
    Char FLiteral;
};

class TcxStandardMaskManyItem : public TcxStandardMaskCustomItem {
public:
    TcxStandardMaskManyItem(bool AOptional, TcxCaseControl ACaseControl)
        : FCaseControl(ACaseControl), FOptional(AOptional) {}
    bool Check(Char& AChar) override;
    bool IsInput() const override { return true; }
    bool IsOptional() const override { return FOptional; }
    TcxCaseControl CaseControl() const { return FCaseControl; }

protected:
    // The character class of the position, tested on the character as typed.
    virtual bool IsInClass(Char AChar) const = 0;
    TcxCaseControl FCaseControl;
    bool FOptional;
};

class TcxStandardMaskAlphaItem : public TcxStandardMaskManyItem {
public:
    using TcxStandardMaskManyItem::TcxStandardMaskManyItem;

protected:
    bool IsInClass(Char AChar) const override;
};

class TcxStandardMaskAlphaNumericItem : public TcxStandardMaskManyItem {
public:
    using TcxStandardMaskManyItem::TcxStandardMaskManyItem;

protected:
    bool IsInClass(Char AChar) const override;
};

class TcxStandardMaskASCIIItem : public TcxStandardMaskManyItem {
public:
    using TcxStandardMaskManyItem::TcxStandardMaskManyItem;

protected:
    bool IsInClass(Char) const override { return true; }
};

class TcxStandardMaskNumericItem : public TcxStandardMaskManyItem {
public:
    using TcxStandardMaskManyItem::TcxStandardMaskManyItem;

protected:
    bool IsInClass(Char AChar) const override;
};

// A digit or a sign; such a position may always stay empty.
class TcxStandardMaskNumericSymbolItem : public TcxStandardMaskManyItem {
public:
    TcxStandardMaskNumericSymbolItem(bool /*AOptional*/, TcxCaseControl ACaseControl)
        : TcxStandardMaskManyItem(true, ACaseControl) {}

protected:
    bool IsInClass(Char AChar) const override;
};

class TcxStandardMask {
public:
    TcxStandardMask();
    ~TcxStandardMask();
    TcxStandardMask(const TcxStandardMask&) = delete;
    TcxStandardMask& operator=(const TcxStandardMask&) = delete;

    void Compile(const String& AMask);
    // Lays any text into the positions: AText becomes a display text of Count characters.
    void Format(String& AText, bool AChangeCharCase, bool AMatchForBlanksAndLiterals);
    // Turns a display text into the edit value it stands for.
    void Format2(String& AText);
    bool IsFullValid(String& AText);
    bool IsValid(String& AText);

    Char Blank() const { return FBlank; }
    void SetBlank(Char AValue) { FBlank = AValue; }
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TcxStandardMaskCustomItem* Items(Integer AIndex) const { return FItems[static_cast<std::size_t>(AIndex)].get(); }
    String EmptyString() const;
    String FullEmptyString() const;
    const String& Mask() const { return FMask; }
    bool SaveLiteralCharacters() const { return FSaveLiteralCharacters; }

private:
    void Reset();
    void BuildItems(const String& AMask);
    // The settings suffix (";x;y" or ";x") when the ";" at AIndex starts it; answers the
    // number of characters it takes, 0 when the ";" is a literal.
    std::size_t ReadSettingsSuffix(const String& AMask, std::size_t AIndex);
    bool IsBlankOrSpace(Char AChar) const { return AChar == FBlank || AChar == u' '; }
    bool CheckPositions(String& AText, bool ARequireOptional);

    Char FBlank;
    std::vector<std::unique_ptr<TcxStandardMaskCustomItem>> FItems;
    bool FLeading;
    bool FSaveLiteralCharacters;
    String FMask;
};
