// The lexer and the parser of the regular-expression engine: pattern text to lexemes, and
// lexemes to the tree of parser items.
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxRegExpr.h"

#include "controls/core/dxCore.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"

#include <algorithm>

namespace {

// Code 0 counts as white space along with tab, line feed, form feed, carriage return and space.
// Other blanks, such as the vertical tab (11), are not in the list, so the lexer turns them into
// ordinary symbols.
bool IsRegExprWhiteSpace(Char AChar) {
    return AChar == 0 || AChar == 9 || AChar == 10 || AChar == 12 || AChar == 13 || AChar == 32;
}

bool IsRegExprDecimalDigit(Char AChar) { return AChar >= u'0' && AChar <= u'9'; }

// The -1 for a character that is no hex digit is what ScanHexNumber tests for; both letter cases
// are taken, so "b" gives 98 - 97 + 10 = 11.
Integer RegExprHexDigitValue(Char AChar) {
    if (AChar >= u'0' && AChar <= u'9') return AChar - u'0';
    if (AChar >= u'A' && AChar <= u'F') return AChar - u'A' + 10;
    if (AChar >= u'a' && AChar <= u'f') return AChar - u'a' + 10;
    return -1;
}

String RegExprText(const TResStringRec& AText) { return LoadLocalizedString(&AText); }

String RegExprText(const TResStringRec& AText, const String& AArgument) {
    return Format(LoadLocalizedString(&AText), {AArgument});
}

// The argument that stands for a quote in the "Illegal" and "Missing" texts.
const String cxRegExprQuoteArgument = u" ' ";

// The code is tested as well as the character: an escaped or quoted ")" arrives as relcSymbol with
// the same value, and must not be taken for syntax.
bool IsRegExprSpecialLexem(const TcxLexem& ALexem, Char AChar) {
    return ALexem.Code == relcSpecial && ALexem.Value.size() == 1 && ALexem.Value[0] == AChar;
}

// An empty value reads as character 0, which matches none of the syntax cases in ParseAlt.
Char RegExprLexemChar(const TcxLexem& ALexem) { return ALexem.Value.empty() ? Char(0) : ALexem.Value[0]; }

// Null means that the lexeme stands for no predefined set of characters. ParseAlt and
// AddClassMember rely on that answer to go on with their own handling, so a new set code has to be
// added here to work both inside and outside "[...]". The flag of true builds the negated form.
std::unique_ptr<TcxRegExprItem> NewRegExprClassItem(const TcxLexem& ALexem) {
    switch (ALexem.Code) {
        case relcAll: return std::make_unique<TcxRegExprAll>();
        case relcId: return std::make_unique<TcxRegExprIdLetter>(false);
        case relcNotId: return std::make_unique<TcxRegExprIdLetter>(true);
        case relcDigit: return std::make_unique<TcxRegExprDigit>(false);
        case relcNotDigit: return std::make_unique<TcxRegExprDigit>(true);
        case relcSpace: return std::make_unique<TcxRegExprSpace>(false);
        case relcNotSpace: return std::make_unique<TcxRegExprSpace>(true);
        case relcDateSeparator: return std::make_unique<TcxRegExprDateSeparator>();
        case relcTimeSeparator: return std::make_unique<TcxRegExprTimeSeparator>();
        default: return nullptr;
    }
}

}  // namespace

// A pattern may hold thousands of faults (a long run of refused quantifiers, say): the same
// error at each next column is one fault, reported at the run's start. Faults apart from one
// another are each reported: a compilation tells every finding.
void TcxRegExpr::AddError(Integer ALine, Integer AChar, const String& AMessage) {
    if (FErrors->Count() > 0) {
        const TcxRegExprError& last = *FErrors->Items(FErrors->Count() - 1);
        // FErrorRunChar holds the last column of the run, while the stored error keeps the first.
        // The same message at columns 5, 6 and 7 leaves one error at 5 and the run at 7; the next
        // one at 9 is stored anew. Errors without a position carry column 0 and are kept out of
        // runs by the first test.
        if (AChar > 0 && last.Line() == ALine && last.Message() == AMessage && AChar == FErrorRunChar + 1) {
            FErrorRunChar = AChar;
            return;
        }
    }
    FErrors->Add(std::make_unique<TcxRegExprError>(ALine, AMessage, AChar));
    FErrorRunChar = AChar;
}

// ==== Lexer

bool TcxRegExpr::ReadChar(Char& AChar) {
    if (FIndex >= static_cast<Integer>(FPattern.size())) return false;
    AChar = FPattern[static_cast<std::size_t>(FIndex++)];
    // A line break is counted in two halves: the carriage return advances the line and the line
    // feed resets the column, so the first character after the pair stands at column 1.
    if (AChar == 13)
        ++FLine;
    else if (AChar == 10)
        FChar = 0;
    else
        ++FChar;
    return true;
}

// Looks at the next character without moving FIndex, FLine or FChar, so a caller can decide
// whether the character belongs to its lexeme before reading it.
bool TcxRegExpr::PeekChar(Char& AChar) const {
    if (FIndex >= static_cast<Integer>(FPattern.size())) return false;
    AChar = FPattern[static_cast<std::size_t>(FIndex)];
    return true;
}

// Skips white space in the look-ahead only; the position stays. ScanClass needs this to see that
// the "-" in "[a- ]" is the last member.
bool TcxRegExpr::PeekSignificantChar(Char& AChar) const {
    for (std::size_t i = static_cast<std::size_t>(FIndex); i < FPattern.size(); ++i)
        if (!IsRegExprWhiteSpace(FPattern[i])) {
            AChar = FPattern[i];
            return true;
        }
    return false;
}

// White space between lexemes is dropped here, yet it still passes through ReadChar, so columns in
// error messages count it. When this answers false, AChar may hold the last blank read and must
// not be used.
bool TcxRegExpr::ReadSignificantChar(Char& AChar) {
    while (ReadChar(AChar))
        if (!IsRegExprWhiteSpace(AChar)) return true;
    return false;
}

// Constructs that mean the same inside and outside a class. True tells the caller that the
// character, and whatever text belongs to it, is used up; that holds even when the scan ended in
// an error, so the caller simply goes on with the next character.
bool TcxRegExpr::ScanCommonConstruct(Char AChar, Integer ALine, Integer AColumn) {
    switch (AChar) {
        case u'\'': ScanQuoted(); return true;
        case u'/': AddLexem(relcDateSeparator, String(1, AChar), ALine, AColumn); return true;
        case u':': AddLexem(relcTimeSeparator, String(1, AChar), ALine, AColumn); return true;
        case u'\\': ScanEscape(ALine, AColumn); return true;
        default: return false;
    }
}

void TcxRegExpr::AddLexem(TcxRegExprLexemCode ACode, const String& AValue, Integer ALine, Integer AColumn) {
    TcxLexem lexem;
    lexem.Char = AColumn;
    lexem.Code = ACode;
    lexem.Line = ALine;
    lexem.Value = AValue;
    FLexems->Add(lexem);
}

// Turns the whole pattern into lexemes in one pass. The depth counts only bracketing parentheses:
// quoted and escaped ones are taken by ScanCommonConstruct and those in a class by ScanClass.
// Outside a class or a count, characters such as "-", "]", "}" and "," fall to the default and
// match themselves.
void TcxRegExpr::SplitIntoLexems() {
    Integer depth = 0;
    Char c = 0;
    while (ReadSignificantChar(c)) {
        // Taken before any further reading, because the scans below move FLine and FChar past the
        // start of the construct.
        const Integer line = FLine;
        const Integer column = FChar;
        if (ScanCommonConstruct(c, line, column)) continue;
        switch (c) {
            case u'(':
                ++depth;
                AddLexem(relcSpecial, String(1, c), line, column);
                break;
            case u')':
                --depth;
                AddLexem(relcSpecial, String(1, c), line, column);
                break;
            case u'*':
            case u'+':
            case u'?':
            case u'|': AddLexem(relcSpecial, String(1, c), line, column); break;
            case u'.': AddLexem(relcAll, String(1, c), line, column); break;
            case u'[':
                AddLexem(relcSpecial, String(1, c), line, column);
                ScanClass();
                break;
            case u'{':
                AddLexem(relcSpecial, String(1, c), line, column);
                ScanRepeatCount();
                break;
            default: AddLexem(relcSymbol, String(1, c), line, column); break;
        }
    }
    // The balance belongs to the whole pattern, so the position is 0, 0. Only the final sum is
    // tested: ")a(" comes out at 0 here, and it is ParseAlt that refuses its leading ")".
    if (depth > 0) AddError(0, 0, RegExprText(scxRegExprMissing, u")"));
    if (depth < 0) AddError(0, 0, RegExprText(scxRegExprUnnecessary, u")"));
}

// Every character between the quotes becomes a symbol lexeme of its own, white space included,
// which is the way to match a blank literally. The opening quote has already been read.
void TcxRegExpr::ScanQuoted() {
    Char c = 0;
    while (ReadChar(c)) {
        if (c == u'\'') {
            Char following = 0;
            // A quote followed by another stands for one quote character: 'it''s' gives i, t, '
            // and s. A quote followed by anything else, or by the end, closes the text, so two
            // quotes alone add no lexeme.
            if (!PeekChar(following) || following != u'\'') return;
            ReadChar(following);
        }
        AddLexem(relcSymbol, String(1, c), FLine, FChar);
    }
    // The pattern ran out before a closing quote; the error points one column past the last
    // character, and the symbols read so far stay in the list.
    AddError(FLine, FChar + 1, RegExprText(scxRegExprMissing, cxRegExprQuoteArgument));
}

void TcxRegExpr::ScanEscape(Integer ALine, Integer AColumn) {
    Char c = 0;
    if (!ReadChar(c)) return;
    // A reference is one digit long, so "\12" is a reference to block 1 followed by the symbol
    // "2". "\0" is not a reference and ends up as the symbol "0".
    if (c >= u'1' && c <= u'9') {
        AddLexem(relcReference, String(1, c), ALine, AColumn);
        return;
    }
    if (IsRegExprWhiteSpace(c)) {
        AddError(FLine, FChar, RegExprText(scxRegExprIncorrectSpace));
        return;
    }
    // The defaults cover an escaped character that has no meaning of its own: it stands for
    // itself, which is how "\(" or "\*" loses its role as syntax.
    TcxRegExprLexemCode code = relcSymbol;
    Char value = c;
    switch (c) {
        case u'd': code = relcDigit; break;
        case u'D': code = relcNotDigit; break;
        case u'w': code = relcId; break;
        case u'W': code = relcNotId; break;
        case u's': code = relcSpace; break;
        case u'S': code = relcNotSpace; break;
        case u't': value = 9; break;
        case u'n': value = 10; break;
        case u'r': value = 13; break;
        case u'f': value = 12; break;
        case u'a': value = 7; break;
        case u'e': value = 27; break;
        // The separator is looked up while the pattern is scanned and stored as a plain symbol, so
        // a later change of the format settings does not reach lexemes already made.
        case u'p': value = FormatSettings().DecimalSeparator; break;
        case u'x': ScanHexNumber(ALine, AColumn); return;
        default: break;
    }
    AddLexem(code, String(1, value), ALine, AColumn);
}

// Takes exactly two hex digits, so the result lies between 0 and 255: "\x4A" gives 4 * 16 + 10 =
// 74, and in "\x041" the final "1" is a symbol of its own. On a wrong digit or the end of the
// pattern an error is added and no lexeme.
void TcxRegExpr::ScanHexNumber(Integer ALine, Integer AColumn) {
    Integer value = 0;
    for (int digit = 0; digit < 2; ++digit) {
        Char c = 0;
        if (!ReadChar(c)) {
            AddError(FLine, FChar + 1, RegExprText(scxRegExprHexNumberExpected0));
            return;
        }
        const Integer digitValue = RegExprHexDigitValue(c);
        if (digitValue < 0) {
            AddError(FLine, FChar, RegExprText(scxRegExprHexNumberExpected, String(1, c)));
            return;
        }
        value = value * 16 + digitValue;
    }
    AddLexem(relcSymbol, String(1, static_cast<Char>(value)), ALine, AColumn);
}

// Reads up to and including the closing "]". Two signs depend on their place: "^" is syntax only
// directly after "[", and "-" is a range sign only between other members, so the first flag must
// be cleared by every construct, the common ones included.
void TcxRegExpr::ScanClass() {
    bool first = true;
    Char c = 0;
    while (ReadSignificantChar(c)) {
        const Integer line = FLine;
        const Integer column = FChar;
        if (ScanCommonConstruct(c, line, column)) {
            first = false;
            continue;
        }
        switch (c) {
            case u']': AddLexem(relcSpecial, String(1, c), line, column); return;
            case u'^': AddLexem(first ? relcSpecial : relcSymbol, String(1, c), line, column); break;
            case u'-': {
                Char following = 0;
                // The look-ahead skips white space, so both "[a-]" and "[a- ]" give a literal "-".
                const bool endsClass = !first && PeekSignificantChar(following) && following == u']';
                AddLexem(first || endsClass ? relcSymbol : relcSpecial, String(1, c), line, column);
                break;
            }
            default: AddLexem(relcSymbol, String(1, c), line, column); break;
        }
        first = false;
    }
    AddError(FLine, FChar + 1, RegExprText(scxRegExprMissing, u"]"));
}

// Lets only integers, commas and the closing "}" through; their order is left to ParseBounds.
// Digits are joined only when adjacent, so "{1 2}" gives two integers, which ParseBounds then
// refuses.
void TcxRegExpr::ScanRepeatCount() {
    Char c = 0;
    while (ReadSignificantChar(c)) {
        const Integer line = FLine;
        const Integer column = FChar;
        if (IsRegExprDecimalDigit(c)) {
            String digits(1, c);
            Char following = 0;
            while (PeekChar(following) && IsRegExprDecimalDigit(following)) {
                ReadChar(following);
                digits += following;
            }
            AddLexem(relcInteger, digits, line, column);
        } else if (c == u',') {
            AddLexem(relcSpecial, String(1, c), line, column);
        } else if (c == u'}') {
            AddLexem(relcSpecial, String(1, c), line, column);
            return;
        } else {
            // Scanning goes on after the error, so one pass reports the other faults of the count
            // too.
            AddError(line, column,
                     RegExprText(scxRegExprIllegalSymbol, c == u'\'' ? cxRegExprQuoteArgument : String(1, c)));
        }
    }
    AddError(FLine, FChar + 1, RegExprText(scxRegExprMissing, u"}"));
}

// ==== Parser

std::unique_ptr<TcxRegExprParserAlts> TcxRegExpr::Parse() {
    // An answer of true from ParseAlt means that it stopped at a "|" and another alternative
    // follows. One alternative is added even for an empty pattern, where ParseAlt reports it as
    // empty; "a|" fails the same way on its second round.
    auto result = std::make_unique<TcxRegExprParserAlts>();
    while (ParseAlt(*result->AddAlt(), false)) {
    }
    return result;
}

// Each matcher counts as one state. ParseReference and ApplyBounds, which multiply items, compare
// the running total with cxRegExprMaxSimpleStates before they copy anything.
std::unique_ptr<TcxRegExprParserItem> TcxRegExpr::NewSimpleItem(std::unique_ptr<TcxRegExprItem> AValue) {
    ++FStateCount;
    return std::make_unique<TcxRegExprParserSimpleItem>(std::move(AValue));
}

bool TcxRegExpr::ParseAlt(TcxRegExprParserAlt& AAlt, bool AInBlock) {
    if (!HasLexem()) {
        AddError(0, 0, RegExprText(scxRegExprCantCreateEmptyAlt));
        return false;
    }
    // The "|" is consumed along with the error, so the caller goes on with the alternative behind
    // it.
    if (IsRegExprSpecialLexem(PeekLexem(), u'|')) {
        AddErrorAt(NextLexem(), RegExprText(scxRegExprCantCreateEmptyAlt));
        return true;
    }
    // Reached for "()" and also for "(a|)", whose second alternative starts at the ")".
    if (AInBlock && IsRegExprSpecialLexem(PeekLexem(), u')')) {
        AddErrorAt(NextLexem(), RegExprText(scxRegExprCantCreateEmptyBlock));
        return false;
    }
    while (HasLexem()) {
        // The last item is measured here, before the next lexeme, because a quantifier read in the
        // previous round may have replaced it with a deeper one. ParseReference uses the result
        // when a block refers to itself while still open.
        if (AInBlock && AAlt.Count() > 0) {
            Integer& contentDepth = FOpenBlocks.back().ContentDepth;
            contentDepth = std::max(contentDepth, AAlt.Last()->Depth());
        }
        const TcxLexem lexem = NextLexem();
        // Predefined sets go first, then symbols, integers and references; what is left over for
        // the second switch is syntax.
        if (auto matcher = NewRegExprClassItem(lexem)) {
            AAlt.Add(NewSimpleItem(std::move(matcher)));
            continue;
        }
        switch (lexem.Code) {
            case relcSymbol: AAlt.Add(NewSimpleItem(std::make_unique<TcxRegExprSymbol>(RegExprLexemChar(lexem)))); continue;
            case relcInteger: AddErrorAt(lexem, RegExprText(scxRegExprIllegalIntegerValue)); continue;
            case relcReference: ParseReference(AAlt, lexem); continue;
            default: break;
        }
        switch (RegExprLexemChar(lexem)) {
            case u'(':
                if (auto block = ParseBlock(lexem)) AAlt.Add(std::move(block));
                break;
            case u'[': AAlt.Add(ParseClass()); break;
            // Inside a block ")" ends the alternative and the block with it. Outside, it is an
            // error, but reading goes on so that later faults are found as well.
            case u')':
                if (AInBlock) return false;
                AddErrorAt(lexem, RegExprText(scxRegExprIllegalSymbol, u")"));
                break;
            case u'|': return true;
            case u'?':
            case u'*':
            case u'+':
                // A quantifier needs an item before it in the same alternative, so both "*a" and
                // the second half of "a|*" are refused.
                if (AAlt.Count() == 0)
                    AddErrorAt(lexem, RegExprText(scxRegExprIllegalQuantifier, lexem.Value));
                else
                    ApplyQuantifier(AAlt, lexem);
                break;
            case u'{': ParseBounds(AAlt, lexem); break;
            case u'-':
            case u']':
            case u'}': AddErrorAt(lexem, RegExprText(scxRegExprIllegalSymbol, lexem.Value)); break;
            default: break;
        }
    }
    return false;
}

std::unique_ptr<TcxRegExprParserItem> TcxRegExpr::ParseBlock(const TcxLexem& AOpen) {
    // Blocks nest by recursion; past the limit the "(" is refused and its content is read
    // as part of the enclosing alternative, which the error already fails.
    if (FNestLevel + 1 > cxRegExprMaxNesting) {
        AddErrorAt(AOpen, RegExprText(scxRegExprIllegalSymbol, u"("));
        return nullptr;
    }
    auto block = std::make_unique<TcxRegExprParserBlockItem>();
    // Blocks are numbered by their opening parenthesis: in "((a)b)" number 1 is the outer block
    // and 2 the inner. The pointers do not own the blocks, so an item taken out of the tree must
    // be kept alive while references may still name it.
    FBlocks.push_back(block.get());
    // The state count at this point lets ParseReference work out how many states an unfinished
    // block holds so far.
    FOpenBlocks.push_back({block.get(), FStateCount, 0});
    ++FNestLevel;
    while (ParseAlt(*block->AddAlt(), true)) {
    }
    --FNestLevel;
    FOpenBlocks.pop_back();
    return block;
}

// A lexeme that names no set is taken as its single character, even when the lexer marked it as
// syntax: in "[^-a]" the "-" comes as a special lexeme and becomes a plain member here.
void TcxRegExpr::AddClassMember(TcxRegExprUserEnumeration& AEnum, const TcxLexem& ALexem) {
    if (auto matcher = NewRegExprClassItem(ALexem))
        AEnum.Add(std::move(matcher));
    else
        AEnum.Add(std::make_unique<TcxRegExprSymbol>(RegExprLexemChar(ALexem)));
}

// A class is one matcher and so one state, however many members it has. Where the lexemes run out
// early, the members read so far are returned without another error, since ScanClass has already
// reported the missing "]".
std::unique_ptr<TcxRegExprParserItem> TcxRegExpr::ParseClass() {
    bool inverse = false;
    if (HasLexem() && IsRegExprSpecialLexem(PeekLexem(), u'^')) {
        NextLexem();
        inverse = true;
    }
    auto enumeration = std::make_unique<TcxRegExprUserEnumeration>(inverse);
    if (!HasLexem()) return NewSimpleItem(std::move(enumeration));
    TcxLexem current = NextLexem();
    if (IsRegExprSpecialLexem(current, u']')) {
        AddErrorAt(current, RegExprText(scxRegExprCantCreateEmptyEnum));
        return NewSimpleItem(std::move(enumeration));
    }
    // On each round current is a member read but not yet added; only the lexeme after it tells
    // whether it stands alone or opens a range.
    while (!IsRegExprSpecialLexem(current, u']')) {
        if (HasLexem() && IsRegExprSpecialLexem(PeekLexem(), u'-')) {
            NextLexem();
            if (!HasLexem()) break;
            const TcxLexem finish = NextLexem();
            // A range sign that reaches the end of the class stands for itself, as "[a-]" does.
            if (IsRegExprSpecialLexem(finish, u']')) {
                AddClassMember(*enumeration, current);
                enumeration->Add(std::make_unique<TcxRegExprSymbol>(u'-'));
                break;
            }
            // The ends must rise strictly, so "[a-a]" is refused just as "[z-a]" is.
            if (RegExprLexemChar(current) < RegExprLexemChar(finish))
                enumeration->Add(std::make_unique<TcxRegExprSubrange>(RegExprLexemChar(current), RegExprLexemChar(finish)));
            else
                AddErrorAt(finish, RegExprText(scxRegExprSubrangeOrder));
            if (!HasLexem()) break;
            current = NextLexem();
            // A finished range cannot be the start of another: "[a-c-e]" gives the range a to c,
            // an error for the second "-", and then the member e.
            while (IsRegExprSpecialLexem(current, u'-') && HasLexem()) {
                AddErrorAt(current, RegExprText(scxRegExprIllegalSymbol, u"-"));
                current = NextLexem();
            }
            continue;
        }
        AddClassMember(*enumeration, current);
        if (!HasLexem()) break;
        current = NextLexem();
    }
    return NewSimpleItem(std::move(enumeration));
}

// A reference is replaced by a copy of the block's items, not by a test against the text the block
// matched: "(a|b)\1" accepts "ab" as well as "aa". The copy gets no number of its own.
void TcxRegExpr::ParseReference(TcxRegExprParserAlt& AAlt, const TcxLexem& ALexem) {
    const std::size_t number = static_cast<std::size_t>(RegExprLexemChar(ALexem) - u'0');
    if (number > FBlocks.size()) {
        AddErrorAt(ALexem, RegExprText(scxRegExprTooBigReferenceNumber));
        return;
    }
    const TcxRegExprParserBlockItem& block = *FBlocks[number - 1];
    Integer states = 0;
    Integer depth = 0;
    const auto open = std::find_if(FOpenBlocks.begin(), FOpenBlocks.end(),
                                   [&block](const TcxRegExprOpenBlock& AOpen) { return AOpen.Block == &block; });
    // A block still being parsed cannot report its final size, so the states added since its "("
    // and the depth of its content so far are used. The copy holds only what has been read:
    // "(a\1)" becomes a, then a block with a.
    if (open != FOpenBlocks.end()) {
        states = FStateCount - open->StatesAtOpen;
        depth = 1 + open->ContentDepth;
    } else {
        states = block.StateCount();
        depth = block.Depth();
    }
    // Tested before copying, because references can double the pattern again and again:
    // "(a)(\1\1)(\2\2)" already takes 1 + 2 + 4 = 7 states.
    if (FStateCount + states > cxRegExprMaxSimpleStates || FNestLevel + depth > cxRegExprMaxNesting) {
        AddErrorAt(ALexem, RegExprText(scxRegExprTooBigReferenceNumber));
        return;
    }
    FStateCount += states;
    AAlt.Add(block.Clone());
}

void TcxRegExpr::ApplyQuantifier(TcxRegExprParserAlt& AAlt, const TcxLexem& ALexem) {
    TcxRegExprParserItem& item = *AAlt.Last();
    const Char kind = RegExprLexemChar(ALexem);
    // Repeating an item that can match nothing is refused, as in "(a?)*"; "?" does not loop and is
    // allowed on any item.
    if (kind != u'?' && item.CanEmpty()) {
        AddErrorAt(ALexem, RegExprText(kind == u'*' ? scxRegExprCantUseStarQuantifier : scxRegExprCantUsePlusQuantifier));
        return;
    }
    std::unique_ptr<TcxRegExprQuantifier> quantifier;
    if (kind == u'?')
        quantifier = std::make_unique<TcxRegExprQuestionQuantifier>();
    else if (kind == u'*')
        quantifier = std::make_unique<TcxRegExprStarQuantifier>();
    else
        quantifier = std::make_unique<TcxRegExprPlusQuantifier>();
    if (item.NotQuantifier()) {
        item.SetQuantifier(std::move(quantifier));
        return;
    }
    // A second quantifier wraps the item in a block, one level deeper.
    if (FNestLevel + 1 + item.Depth() > cxRegExprMaxNesting) {
        AddErrorAt(ALexem, RegExprText(scxRegExprIllegalQuantifier, ALexem.Value));
        return;
    }
    // The wrapper carries the new quantifier and the item keeps its old one, so "a+?" means an
    // optional "a+". The item itself is moved, not copied, so a pointer to it in FBlocks stays
    // valid.
    auto wrapper = std::make_unique<TcxRegExprParserBlockItem>(std::move(quantifier));
    TcxRegExprParserBlockItem* block = wrapper.get();
    std::unique_ptr<TcxRegExprParserItem> wrapped = AAlt.ReplaceLast(std::move(wrapper));
    block->AddAlt()->Add(std::move(wrapped));
}

bool TcxRegExpr::ReadCount(const TcxLexem& ALexem, Integer& ACount) {
    // Leading zeros do not count; anything longer than three digits is past the limit.
    const std::size_t first = std::min(ALexem.Value.find_first_not_of(u'0'), ALexem.Value.size());
    // Zeros alone leave an empty string and a count of 0, thanks to the min above. "007" is cut to
    // "7"; "1000" keeps four digits and is refused without being added up, so the sum cannot
    // overflow.
    const String digits = ALexem.Value.substr(first);
    ACount = 0;
    if (digits.size() <= 3)
        for (Char c : digits) ACount = ACount * 10 + (c - u'0');
    if (digits.size() > 3 || ACount > cxRegExprMaxCount) {
        AddErrorAt(ALexem, RegExprText(scxRegExprIllegalIntegerValue));
        return false;
    }
    return true;
}

// Drops the rest of a faulty bound so that its pieces are not parsed as pattern. When the faulty
// lexeme is the "}" itself, nothing more is skipped; otherwise a later "}" would be searched for
// and the pattern between lost.
void TcxRegExpr::SkipBounds(const TcxLexem& ALast) {
    if (IsRegExprSpecialLexem(ALast, u'}')) return;
    while (HasLexem())
        if (IsRegExprSpecialLexem(NextLexem(), u'}')) return;
}

// Accepts the forms {n}, {n,} and {n,m} behind an item. Where the lexemes end early it returns
// without an error of its own, because ScanRepeatCount has reported the missing "}".
void TcxRegExpr::ParseBounds(TcxRegExprParserAlt& AAlt, const TcxLexem& AOpen) {
    const auto incorrect = [this](const TcxLexem& ALexem) {
        AddErrorAt(ALexem, RegExprText(scxRegExprIncorrectParameterQuantifier));
        SkipBounds(ALexem);
    };
    if (AAlt.Count() == 0) {
        incorrect(AOpen);
        return;
    }
    if (!HasLexem()) return;
    TcxLexem lexem = NextLexem();
    if (lexem.Code != relcInteger) return incorrect(lexem);
    Integer minCount = 0;
    bool valid = ReadCount(lexem, minCount);
    // Covers the form {n}, where both bounds are the same.
    Integer maxCount = minCount;
    bool atLeast = false;
    if (!HasLexem()) return;
    lexem = NextLexem();
    if (IsRegExprSpecialLexem(lexem, u',')) {
        if (!HasLexem()) return;
        lexem = NextLexem();
        if (IsRegExprSpecialLexem(lexem, u'}')) {
            atLeast = true;
        } else if (lexem.Code == relcInteger) {
            const TcxLexem maxLexem = lexem;
            // ReadCount stands first in the condition so that a bad second count is reported even
            // when the first one was bad too.
            valid = ReadCount(maxLexem, maxCount) && valid;
            if (!HasLexem()) return;
            lexem = NextLexem();
            if (!IsRegExprSpecialLexem(lexem, u'}')) return incorrect(lexem);
            if (valid && maxCount < minCount) {
                AddErrorAt(maxLexem, RegExprText(scxRegExprIncorrectParameterQuantifier));
                return;
            }
        } else {
            return incorrect(lexem);
        }
    } else if (!IsRegExprSpecialLexem(lexem, u'}')) {
        return incorrect(lexem);
    }
    if (valid) ApplyBounds(AAlt, AOpen, minCount, maxCount, atLeast);
}

// Writes the bound out as copies of the item in a new block. For "a" with {2,4} the chain length
// is 2 and the copies 4, giving a a (a a?)?; with {2,} it is a a a*, three copies. All copies are
// made before the item is replaced at the end, as the item belongs to AAlt until then.
void TcxRegExpr::ApplyBounds(TcxRegExprParserAlt& AAlt, const TcxLexem& AOpen, Integer AMin, Integer AMax,
                             bool AAtLeast) {
    const TcxRegExprParserItem& item = *AAlt.Last();
    const Integer chainLength = AAtLeast ? 0 : AMax - AMin;
    const Integer copies = AMin + (AAtLeast ? 1 : chainLength);
    const Integer itemStates = item.StateCount();
    const Integer depth = 1 + item.Depth() + std::max(0, chainLength - 1);
    // An at-least bound on an item that can match nothing would link two pass-through
    // states to each other, as "*" on such an item would: refused alike.
    const bool refused = item.CanMissing() || (AAtLeast && item.CanEmpty()) ||
                         FStateCount - itemStates + itemStates * copies > cxRegExprMaxSimpleStates ||
                         FNestLevel + depth > cxRegExprMaxNesting;
    if (refused) {
        AddErrorAt(AOpen, RegExprText(scxRegExprCantUseParameterQuantifier));
        return;
    }
    // The item was already counted once when it was parsed, so only the further copies are added.
    // A bound of {0} has no copies and takes the item's states off again.
    FStateCount += itemStates * (copies - 1);
    auto expansion = std::make_unique<TcxRegExprParserBlockItem>();
    TcxRegExprParserAlt& body = *expansion->AddAlt();
    for (Integer i = 0; i < AMin; ++i) body.Add(item.Clone());
    if (AAtLeast) {
        auto rest = item.Clone();
        rest->SetQuantifier(std::make_unique<TcxRegExprStarQuantifier>());
        body.Add(std::move(rest));
    } else if (chainLength > 0) {
        // Built from the innermost link outwards: each further copy only after the previous.
        std::unique_ptr<TcxRegExprParserItem> chain = item.Clone();
        chain->SetQuantifier(std::make_unique<TcxRegExprQuestionQuantifier>());
        // For {0,3} the chain grows from a? to (a a?)? and then to (a (a a?)?)?.
        for (Integer link = 1; link < chainLength; ++link) {
            auto outer = std::make_unique<TcxRegExprParserBlockItem>(std::make_unique<TcxRegExprQuestionQuantifier>());
            TcxRegExprParserAlt& linkBody = *outer->AddAlt();
            linkBody.Add(item.Clone());
            linkBody.Add(std::move(chain));
            chain = std::move(outer);
        }
        body.Add(std::move(chain));
    }
    // With a minimum of 0 the whole block may be left out; for {0} the block has no content at
    // all.
    if (AMin == 0) expansion->SetQuantifier(std::make_unique<TcxRegExprQuestionQuantifier>());
    // The replaced item may be a block, or hold blocks, that a later back-reference names:
    // it stays until the parse ends, so the reference copies the block as written.
    FDetachedItems.push_back(AAlt.ReplaceLast(std::move(expansion)));
}
