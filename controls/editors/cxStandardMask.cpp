/*
 * Compiles a picture mask into a row of position items and uses that row to lay out, convert and
 * check text. Compile has to come first, since the other calls work on the items it builds. Format
 * spreads loose text over the positions, Format2 turns such a display text into the edit value,
 * and the two validity checks test a text position by position. They share the blank character and
 * the item row.
 */
#include "controls/editors/cxStandardMask.h"

#include "controls/core/dxCore.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// Only the 26 ASCII letters change case in a picture mask; other scripts stay as typed.
Char StandardMaskConvertCase(Char AChar, TcxCaseControl ACaseControl) {
    if (ACaseControl == ccUpperCase && AChar >= u'a' && AChar <= u'z') return static_cast<Char>(AChar - u'a' + u'A');
    if (ACaseControl == ccLowerCase && AChar >= u'A' && AChar <= u'Z') return static_cast<Char>(AChar - u'A' + u'a');
    return AChar;
}

// Null means the character is no input code, and BuildItems then tries its other meanings. The
// flag says whether the position may stay empty: 0 needs a digit, 9 does not.
std::unique_ptr<TcxStandardMaskCustomItem> NewStandardMaskInputItem(Char AMaskChar, TcxCaseControl ACaseControl) {
    switch (AMaskChar) {
        case u'0': return std::make_unique<TcxStandardMaskNumericItem>(false, ACaseControl);
        case u'9': return std::make_unique<TcxStandardMaskNumericItem>(true, ACaseControl);
        case u'#': return std::make_unique<TcxStandardMaskNumericSymbolItem>(true, ACaseControl);
        case u'L': return std::make_unique<TcxStandardMaskAlphaItem>(false, ACaseControl);
        case u'l': return std::make_unique<TcxStandardMaskAlphaItem>(true, ACaseControl);
        case u'A': return std::make_unique<TcxStandardMaskAlphaNumericItem>(false, ACaseControl);
        case u'a': return std::make_unique<TcxStandardMaskAlphaNumericItem>(true, ACaseControl);
        case u'C': return std::make_unique<TcxStandardMaskASCIIItem>(false, ACaseControl);
        case u'c': return std::make_unique<TcxStandardMaskASCIIItem>(true, ACaseControl);
        default: return nullptr;
    }
}

}  // namespace

// The class test sees the character as typed, but the case changes even when the test fails: under
// upper case an a at a digit position comes back as A with false.
bool TcxStandardMaskManyItem::Check(Char& AChar) {
    const bool accepted = IsInClass(AChar);
    AChar = StandardMaskConvertCase(AChar, FCaseControl);
    return accepted;
}

bool TcxStandardMaskAlphaItem::IsInClass(Char AChar) const { return IsWideCharAlpha(AChar); }

bool TcxStandardMaskAlphaNumericItem::IsInClass(Char AChar) const {
    return IsWideCharDigit(AChar) || IsWideCharAlpha(AChar);
}

bool TcxStandardMaskNumericItem::IsInClass(Char AChar) const { return IsWideCharDigit(AChar); }

bool TcxStandardMaskNumericSymbolItem::IsInClass(Char AChar) const {
    return IsWideCharDigit(AChar) || AChar == u'+' || AChar == u'-';
}

TcxStandardMask::TcxStandardMask() { Reset(); }

TcxStandardMask::~TcxStandardMask() = default;

void TcxStandardMask::Reset() {
    FItems.clear();
    FBlank = u'_';
    FLeading = false;
    FSaveLiteralCharacters = true;
}

void TcxStandardMask::Compile(const String& AMask) {
    Reset();
    FMask = AMask;
    if (!AMask.empty() && AMask[0] == u'!') {
        FLeading = true;
        BuildItems(AMask.substr(1));
    } else {
        BuildItems(AMask);
    }
}

// AIndex must lie inside AMask, or the subtraction wraps. The suffix counts only when it ends the
// mask: in 00;0;* three characters follow the first ;, so literals are not saved, the blank is *
// and 4 is returned.
std::size_t TcxStandardMask::ReadSettingsSuffix(const String& AMask, std::size_t AIndex) {
    const std::size_t following = AMask.size() - AIndex - 1;
    const auto isSaveFlag = [](Char c) { return c == u'0' || c == u'1'; };
    if (following == 3 && isSaveFlag(AMask[AIndex + 1]) && AMask[AIndex + 2] == u';') {
        FSaveLiteralCharacters = AMask[AIndex + 1] == u'1';
        FBlank = AMask[AIndex + 3];
        return 4;
    }
    if (following == 1 && isSaveFlag(AMask[AIndex + 1])) {
        FSaveLiteralCharacters = AMask[AIndex + 1] == u'1';
        return 2;
    }
    return 0;
}

void TcxStandardMask::BuildItems(const String& AMask) {
    TcxCaseControl caseControl = ccUserCase;
    std::size_t i = 0;
    while (i < AMask.size()) {
        const Char c = AMask[i];
        // Input codes are tried first, so it takes an escape to make a literal of one. An item
        // keeps the case in force when it is made, so > and < act on later positions.
        if (auto input = NewStandardMaskInputItem(c, caseControl)) {
            FItems.push_back(std::move(input));
            ++i;
            continue;
        }
        switch (c) {
            case u'>':
                caseControl = ccUpperCase;
                ++i;
                continue;
            case u'<':
                if (i + 1 < AMask.size() && AMask[i + 1] == u'>') {
                    caseControl = ccUserCase;
                    i += 2;
                } else {
                    caseControl = ccLowerCase;
                    ++i;
                }
                continue;
            case u'\\':
                if (i + 1 < AMask.size()) FItems.push_back(std::make_unique<TcxStandardMaskLiteralItem>(AMask[i + 1]));
                i += 2;
                continue;
            case u';':
                if (const std::size_t taken = ReadSettingsSuffix(AMask, i)) {
                    i += taken;
                    continue;
                }
                break;
            case u'/':
                // Read at compile time, so changed format settings show only after another
                // Compile.
                FItems.push_back(std::make_unique<TcxStandardMaskLiteralItem>(FormatSettings().DateSeparator));
                ++i;
                continue;
            case u':':
                FItems.push_back(std::make_unique<TcxStandardMaskLiteralItem>(FormatSettings().TimeSeparator));
                ++i;
                continue;
            default: break;
        }
        FItems.push_back(std::make_unique<TcxStandardMaskLiteralItem>(c));
        ++i;
    }
}

// One character per item, so an index into the result is also an index into FItems; Format relies
// on that.
String TcxStandardMask::FullEmptyString() const {
    String result;
    result.reserve(FItems.size());
    for (const auto& item : FItems) {
        if (item->IsInput())
            result += FBlank;
        else
            result += static_cast<const TcxStandardMaskLiteralItem&>(*item).Literal();
    }
    return result;
}

String TcxStandardMask::EmptyString() const {
    String result;
    for (const auto& item : FItems) {
        if (item->IsInput())
            result += u' ';
        else if (FSaveLiteralCharacters)
            result += static_cast<const TcxStandardMaskLiteralItem&>(*item).Literal();
    }
    return result;
}

// A text character takes the next position in fill direction that accepts it; one that fits
// nowhere is dropped and current stays. With blank _ the text 12 becomes 12_ under 999 and _12
// under !999.
void TcxStandardMask::Format(String& AText, bool AChangeCharCase, bool AMatchForBlanksAndLiterals) {
    String result = FullEmptyString();
    const Integer count = Count();
    const Integer textLength = static_cast<Integer>(AText.size());
    const Integer step = FLeading ? -1 : 1;
    Integer current = FLeading ? count - 1 : 0;
    for (Integer t = FLeading ? textLength - 1 : 0; t >= 0 && t < textLength; t += step) {
        const Char c = AText[static_cast<std::size_t>(t)];
        const bool isBlank = c == FBlank;
        for (Integer k = current; k >= 0 && k < count; k += step) {
            TcxStandardMaskCustomItem& item = *FItems[static_cast<std::size_t>(k)];
            // Text without saved literals must not match them by chance. Under the mask \100;0 the
            // text 12 gives 112; with AMatchForBlanksAndLiterals the 1 is taken as the literal and
            // the result is 12_.
            if (!item.IsInput() && !FSaveLiteralCharacters && !AMatchForBlanksAndLiterals && !isBlank) continue;
            Char converted = c;
            if (item.Check(converted)) {
                result[static_cast<std::size_t>(k)] = AChangeCharCase ? converted : c;
                current = k + step;
                break;
            }
            // A blank or space uses up its input position and leaves it empty, so later characters
            // keep their places.
            if ((isBlank || c == u' ') && item.IsInput()) {
                current = k + step;
                break;
            }
        }
    }
    AText = std::move(result);
}

void TcxStandardMask::Format2(String& AText) {
    const std::size_t length = std::min(AText.size(), FItems.size());
    String result;
    for (std::size_t i = 0; i < length; ++i) {
        const Char c = AText[i];
        if (FItems[i]->IsInput())
            result += c == FBlank ? u' ' : c;
        else if (FSaveLiteralCharacters)
            result += c;
    }
    AText = std::move(result);
}

// AText must not be longer than FItems, which both callers test first. Check may change the case
// in AText even if the text fails later, so typed keeps the original for the blank test.
bool TcxStandardMask::CheckPositions(String& AText, bool ARequireOptional) {
    for (std::size_t i = 0; i < AText.size(); ++i) {
        TcxStandardMaskCustomItem& item = *FItems[i];
        const Char typed = AText[i];
        if (item.Check(AText[i])) continue;
        const bool emptyPosition = IsBlankOrSpace(typed) && item.IsInput();
        if (!emptyPosition || (ARequireOptional && !item.IsOptional())) return false;
    }
    return true;
}

bool TcxStandardMask::IsFullValid(String& AText) {
    return AText.size() == FItems.size() && CheckPositions(AText, true);
}

// Accepts a shorter text and blanks at required positions; IsFullValid wants the full length and
// lets a digit or letter position stay blank only if it is optional.
bool TcxStandardMask::IsValid(String& AText) {
    return AText.size() <= FItems.size() && CheckPositions(AText, false);
}
