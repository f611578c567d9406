/*
 * Turns text into lexems with numeric codes, from a string held whole or from a stream decoded
 * block by block into a sliding window. GetNext drives it: it records where the call began, passes
 * blanks and comments, then picks a scanner by the first character and looks symbols and words up
 * in the current tables. Positions are 1-based over the whole input, and FBufStart maps them into
 * FText, so code asks HasChar, which may load a block, before CharAt. Tables must be sorted before
 * a lookup, since IndexOf is a binary search. The SQL descendant reuses the same scanning loop and
 * changes its tables, character classes and comment rule through overrides.
 */
#include "dataaccess/core/CRParser.h"

#include "dataaccess/core/CLRClasses.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

constexpr Char CR = 13;
constexpr Char LF = 10;
// Stream input is read in blocks of this many bytes.
constexpr Integer BlockBytes = 65536;
// Text this far behind the position is given back while reading a stream.
constexpr Int64 DropChars = 32768;

Char UpAscii(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; }

// Entry against candidate, the candidate's a-z taken as A-Z; a prefix sorts first.
int CompareLexem(std::u16string_view entry, std::u16string_view candidate) {
    // Only the candidate is folded, so an entry containing a-z can never match. With entry SET and
    // candidate "se" the first two characters agree and the longer entry sorts after, giving 1.
    const std::size_t n = std::min(entry.size(), candidate.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Char e = entry[i];
        const Char c = UpAscii(candidate[i]);
        if (e != c) return e < c ? -1 : 1;
    }
    if (entry.size() == candidate.size()) return 0;
    return entry.size() < candidate.size() ? -1 : 1;
}

// Bytes at the end of a UTF-8 buffer that begin a sequence the buffer does not finish.
std::size_t UnfinishedUtf8Tail(const Byte* data, std::size_t size) {
    // A UTF-8 sequence has at most four bytes, so an unfinished one is at most three long and
    // looking further back is pointless.
    const std::size_t look = std::min<std::size_t>(size, 3);
    for (std::size_t k = 1; k <= look; ++k) {
        const Byte b = data[size - k];
        if ((b & 0xC0) == 0x80) continue;  // continuation byte: keep looking for the lead
        std::size_t need = 1;
        if ((b & 0xE0) == 0xC0) need = 2;
        else if ((b & 0xF0) == 0xE0) need = 3;
        else if ((b & 0xF8) == 0xF0) need = 4;
        // A buffer ending in E2 82 passes the continuation byte 82 at k = 1, finds lead E2 at k =
        // 2 needing 3 bytes, and answers 2. One ending in C3 A9 needs 2, has 2, and answers 0.
        return need > k ? k : 0;
    }
    // Reached for an empty buffer or when the last bytes are all continuation bytes; nothing is
    // held back then.
    return 0;
}

}  // namespace

// --- TLexemList ----------------------------------------------------------------------------

TLexemList::TLexemList(std::initializer_list<std::pair<const char16_t*, Integer>> entries) {
    for (const auto& [text, code] : entries) Add(text, code);
    Sort();
}

// Appends at the end without keeping the order, so Sort has to run before the next IndexOf or
// CodeOf.
void TLexemList::Add(const String& Lexem, Integer Code) { items_.push_back({Lexem, Code}); }

// The appended entries also need a Sort afterwards. As that sort is stable, an entry already here
// wins over a Source entry with the same text.
void TLexemList::AddList(const TLexemList& Source) {
    items_.insert(items_.end(), Source.items_.begin(), Source.items_.end());
}

void TLexemList::Sort() {
    // This ordering has to agree with CompareLexem, ordinal with a prefix first; otherwise the
    // binary search would miss entries.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.Text < b.Text; });
}

const String& TLexemList::Strings(Integer Index) const {
    // A -1 from IndexOf passed straight on ends here as an exception, so callers test the index
    // first.
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return items_[static_cast<std::size_t>(Index)].Text;
}

Integer TLexemList::Codes(Integer Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return items_[static_cast<std::size_t>(Index)].Code;
}

Integer TLexemList::IndexOf(std::u16string_view Candidate) const {
    // Lower bound, so that of equal entries the first one wins.
    std::size_t lo = 0, hi = items_.size();
    // Looking up "or" in AND, NOT, OR: lo = 0, hi = 3, mid = 1 is NOT, which is less, so lo = 2;
    // mid = 2 matches, so hi = 2 and the loop stops with lo = 2.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (CompareLexem(items_[mid].Text, Candidate) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals the size when every entry sorts before the candidate, so the bound is tested
    // before the entry is read.
    if (lo < items_.size() && CompareLexem(items_[lo].Text, Candidate) == 0) return static_cast<Integer>(lo);
    return -1;
}

Integer TLexemList::CodeOf(std::u16string_view Candidate) const {
    const Integer i = IndexOf(Candidate);
    // The 0 for a missing text is the same number as lcEnd, so an entry stored with code 0 could
    // not be told from an absent one.
    return i < 0 ? 0 : items_[static_cast<std::size_t>(i)].Code;
}

// --- TParser: construction and input ------------------------------------------------------------

const TLexemList& TParser::BaseSymbolLexems() {
    // Built on the first call and sorted by the constructor. Lexers keep a pointer to it, which
    // stays valid because the table is static.
    static const TLexemList table{
        {u"!", 1},  {u"\"", 2}, {u"#", 3},  {u"$", 4},  {u"%", 5},  {u"&", 6},  {u"'", 7},
        {u"(", 8},  {u")", 9},  {u"*", 10}, {u"+", 11}, {u",", 12}, {u"-", 13}, {u".", 14},
        {u"/", 15}, {u":", 16}, {u";", 17}, {u"<", 18}, {u"=", 19}, {u">", 20}, {u"?", 21},
        {u"@", 22}, {u"[", 23}, {u"\\", 24}, {u"]", 25}, {u"^", 26}, {u"_", 27}, {u"`", 28},
    };
    return table;
}

const TLexemList& TParser::BaseKeywordLexems() {
    static const TLexemList table{{u"AND", 29}, {u"NOT", 30}, {u"OR", 31}};
    return table;
}

TParser::TParser() { InitParser(); }

TParser::TParser(const String& Text) : FText(Text) { InitParser(); }

TParser::TParser(TStream* Stream, Encoding* AEncoding)
    : FStream(Stream), FEncoding(AEncoding ? AEncoding : Encoding::Default()) {
    if (!FStream) throw EArgumentException(u"Parser: no stream");
    // Must be taken before InitParser, whose ToBegin moves the stream to this offset.
    FStartOffset = FStream->Position();
    InitParser();
}

TParser::~TParser() = default;

// Resets the tables, comment marks, decimal separator and three switches. The switches for
// comments, keywords, line counting in strings and the two extra quoting styles are left as they
// are.
void TParser::InitParser() {
    FSymbolLexems = &BaseSymbolLexems();
    FKeywordLexems = &BaseKeywordLexems();
    FCommentBegin = u"/*";
    FCommentEnd = u"*/";
    // Taken from the format settings when the lexer is set up; a later change of those settings
    // does not reach it, while SetDecSeparator does.
    FDecSeparator = String(1, FormatSettings().DecimalSeparator);
    FOmitBlank = true;
    FUppered = true;
    FQuotedString = false;
    ToBegin();
}

void TParser::SetText(const String& Text) {
    // The stream has to be let go before ToBegin runs, because ToBegin clears FText whenever a
    // stream is set and would discard the new text.
    FStream = nullptr;
    FEncoding = nullptr;
    FPending.clear();
    FText = Text;
    // A former stream may have moved the window forward; string input needs it back at 1 so that
    // FText[0] is position 1.
    FBufStart = 1;
    ToBegin();
}

// Reads nothing itself: string input keeps its text, and a stream is only repositioned, its first
// block being loaded by the next HasChar.
void TParser::ToBegin() {
    Pos = OldPos = OldOldPos = 1;
    FCurrLine = FPrevLine = 0;
    FCurrBegLine = FPrevBegLine = 1;
    FLexemPos = -1;
    FLexemBegLine = 1;
    if (FStream) {
        FStream->SetPosition(FStartOffset);
        FText.clear();
        FBufStart = 1;
        FStreamEnd = false;
        FPending.clear();
    }
}

bool TParser::LoadUpTo(Int64 P) {
    // Text before the window has been given back and cannot be reloaded, so such a position counts
    // as holding no character.
    if (P < FBufStart) return false;
    while (P - FBufStart >= static_cast<Int64>(FText.size()))
        if (!LoadBlock()) return false;
    return true;
}

// Reads and decodes the next block. A character cut by the block's end (the odd byte of a
// UTF-16 unit, the first bytes of a UTF-8 sequence) waits for the next block, so no text is
// damaged at the seam. Answers false when the stream has nothing more.
bool TParser::LoadBlock() {
    if (!FStream || FStreamEnd) return false;
    // Loops because a read can bring only bytes that must wait. A single byte of UTF-16 gives tail
    // 1 and count 0, so another read follows instead of reporting the end.
    for (;;) {
        const std::size_t kept = FPending.size();
        TBytes bytes(kept + BlockBytes);
        std::copy(FPending.begin(), FPending.end(), bytes.begin());
        const Integer got = FStream->Read(bytes.data() + kept, BlockBytes);
        const bool last = got <= 0;
        // Leaves the kept bytes plus those actually read; max turns a negative result into zero,
        // which counts as the end of the stream.
        bytes.resize(kept + static_cast<std::size_t>(std::max(got, 0)));
        if (last) FStreamEnd = true;

        std::size_t tail = 0;
        if (dynamic_cast<UnicodeEncoding*>(FEncoding)) {
            tail = bytes.size() % 2;  // at the end an odd byte is no character and is dropped
        } else if (dynamic_cast<UTF8Encoding*>(FEncoding) && !last) {
            // Not applied at the end of the stream, where no further bytes can complete the
            // sequence; the leftover bytes then go to the decoder as they are.
            tail = UnfinishedUtf8Tail(bytes.data(), bytes.size());
        }
        FPending.assign(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end());
        if (last) FPending.clear();
        const Integer count = static_cast<Integer>(bytes.size() - tail);
        if (count > 0) {
            FText += FEncoding->GetWideString(bytes, 0, count);
            return true;
        }
        if (last) return false;
    }
}

// Gives back the stream text before the position; Back never returns further than that.
void TParser::DropPassedText() {
    if (!FStream) return;
    const Int64 passed = Pos - FBufStart;
    if (passed < DropChars) return;
    // Rounds down to whole multiples of DropChars: with 70000 characters passed, 65536 go and 4464
    // stay. The result never exceeds the passed count, so Pos remains inside the window.
    const Int64 drop = passed / DropChars * DropChars;
    FText.erase(0, static_cast<std::size_t>(drop));
    FBufStart += drop;
}

// Half-open range: From is included, To is not. Both are input positions, and From must not lie
// before the window.
String TParser::Slice(Int64 From, Int64 To) const {
    return FText.substr(static_cast<std::size_t>(From - FBufStart), static_cast<std::size_t>(To - From));
}

// An empty S matches everywhere, which is why callers test the comment marks and the decimal
// separator for emptiness first. May load further stream blocks.
bool TParser::TextAt(Int64 P, std::u16string_view S) {
    for (std::size_t i = 0; i < S.size(); ++i) {
        const Int64 q = P + static_cast<Int64>(i);
        if (!HasChar(q) || CharAt(q) != S[i]) return false;
    }
    return true;
}

void TParser::SkipLineBreak() {
    if (!HasChar(Pos)) return;
    const Char c = CharAt(Pos);
    if (c == CR) {
        ++Pos;
        // The LF of a CR LF pair may sit in the next block; HasChar loads it, so the pair still
        // counts as one line.
        if (HasChar(Pos) && CharAt(Pos) == LF) ++Pos;
    } else if (c == LF) {
        ++Pos;
    } else {
        return;
    }
    ++FCurrLine;
    // The new line starts at the first character after the break, which makes CurrCol 0 there.
    FCurrBegLine = Pos;
}

// --- TParser: character classes ----------------------------------------------------------

bool TParser::IsBlank(Char Ch) { return Ch == 9 || Ch == 10 || Ch == 13 || Ch == 32; }

// Leaves out 95, the underscore, which GetNext treats as the start of an identifier.
bool TParser::IsSymbol(Char Ch) {
    return (Ch >= 33 && Ch <= 47) || (Ch >= 58 && Ch <= 64) || (Ch >= 91 && Ch <= 94) || Ch == 96 ||
           (Ch >= 123 && Ch <= 126);
}

// Everything from 128 up counts as a letter, so accented and non-Latin words scan as identifiers.
bool TParser::IsAlpha(Char Ch) { return (Ch >= u'A' && Ch <= u'Z') || (Ch >= u'a' && Ch <= u'z') || Ch >= 128; }

bool TParser::IsNumber(Char Ch) { return Ch >= u'0' && Ch <= u'9'; }

bool TParser::IsStringQuote(Char Ch) { return Ch == u'\'' || Ch == u'"'; }

bool TParser::IsIdentQuote(Char) { return false; }

bool TParser::IsInlineComment(Int64 APos) { return TextAt(APos, u"//"); }

void TParser::ToRightQuoteCountingLines(Char Quote) {
    while (HasChar(Pos)) {
        const Char c = CharAt(Pos);
        if (c == Quote) return;
        if (c == CR || c == LF)
            SkipLineBreak();
        else
            ++Pos;
    }
}

void TParser::ToRightQuote(Char Quote) {
    // The direct search below sees only what FText already holds. A stream may have the closing
    // quote in a later block, so it takes the character-wise route through HasChar.
    if (FAdvancedStringParsing || FStream) {
        ToRightQuoteCountingLines(Quote);
        return;
    }
    const std::size_t from = static_cast<std::size_t>(Pos - FBufStart);
    const std::size_t at = FText.find(Quote, from);
    // Line breaks passed on this route are not counted, so CurrLine stays behind by those inside
    // the string unless AdvancedStringParsing is on.
    Pos = at == String::npos ? FBufStart + static_cast<Int64>(FText.size()) : FBufStart + static_cast<Int64>(at);
}

// --- TParser: scanning ---------------------------------------------------------------------

Integer TParser::GetNextCode() {
    String lexem;
    return GetNext(lexem);
}

void TParser::Back() {
    // OldPos itself stays, so a second Back in a row changes nothing; only one lexem can be taken
    // back.
    Pos = OldPos;
    // The blanks before the lexem are read again, so their line breaks must not count twice.
    FCurrLine = FPrevLine;
    FCurrBegLine = FPrevBegLine;
}

// Reads before it compares, so the lexem last returned is not considered again. Pos ends just
// after the match.
Integer TParser::ToLexem(Integer Code) {
    Integer code;
    do {
        code = GetNextCode();
    } while (code != Code && code != lcEnd);
    return code;
}

// A lexem matches by its table text (symbols and keywords), by itself (a symbol outside the
// table) or by its characters with a-z upper-cased (identifiers and numbers). Strings,
// blanks and comments never match.
bool TParser::ToLexem(const String& Lexem) {
    String desired = Lexem;
    for (Char& c : desired) c = UpAscii(c);
    String text;
    for (;;) {
        const Integer code = GetNext(text);
        if (code == lcEnd) return false;
        if (code == lcSymbol) {
            if (text == desired) return true;
        } else if (code == lcIdent || code == lcNumber) {
            if (CompareLexem(desired, text) == 0) return true;
        } else if (code > 0) {
            // FLexemIndex is an index into one of two tables, and this flag tells which. The table
            // text is used because the returned lexem keeps its typed case when Uppered is off.
            const TLexemList* table = FLexemFromSymbols ? FSymbolLexems : FKeywordLexems;
            if (table && table->Strings(FLexemIndex) == desired) return true;
        }
    }
}

// Answers false with Pos unmoved when no comment starts here, which GetNext takes as the sign that
// a real lexem follows.
bool TParser::SkipComment() {
    if (IsInlineComment(Pos)) {
        while (HasChar(Pos) && CharAt(Pos) != CR && CharAt(Pos) != LF) ++Pos;
        // The line break is left in place; the blank loop in GetNext passes and counts it.
        return true;
    }
    if (FCommentBegin.empty() || !TextAt(Pos, FCommentBegin)) return false;
    Pos += static_cast<Int64>(FCommentBegin.size());
    while (HasChar(Pos)) {
        // An empty end mark would match at once, so it is tested first; without one the comment
        // runs to the end of the input.
        if (!FCommentEnd.empty() && TextAt(Pos, FCommentEnd)) {
            Pos += static_cast<Int64>(FCommentEnd.size());
            return true;
        }
        const Char c = CharAt(Pos);
        if (c == CR || c == LF)
            SkipLineBreak();
        else
            ++Pos;
    }
    return true;  // unterminated: the comment runs to the end
}

Integer TParser::GetNext(String& Lexem) {
    // Has to come before OldPos is set: text is dropped only up to the current Pos, so the start
    // of this call stays in the window and both Back and Slice can reach it.
    DropPassedText();
    OldOldPos = OldPos;
    OldPos = Pos;
    FPrevLine = FCurrLine;
    FPrevBegLine = FCurrBegLine;
    FLexemPos = -1;
    FLexemIndex = -1;
    Lexem.clear();

    // Repeats because blanks and comments can alternate; each skipped comment leads back to the
    // blank test.
    for (;;) {
        if (!HasChar(Pos)) return lcEnd;
        const Int64 start = Pos;
        const Int64 startLine = FCurrBegLine;
        while (HasChar(Pos) && IsBlank(CharAt(Pos))) {
            const Char c = CharAt(Pos);
            if (c == CR || c == LF)
                SkipLineBreak();
            else
                ++Pos;
        }
        // With OmitBlank off the whole run of blanks, line breaks included, is one lexem.
        if (Pos > start && !FOmitBlank) {
            FLexemPos = start;
            FLexemBegLine = startLine;
            Lexem = Slice(start, Pos);
            return lcBlank;
        }
        if (!HasChar(Pos)) return lcEnd;
        const Int64 commentStart = Pos;
        const Int64 commentLine = FCurrBegLine;
        if (!SkipComment()) break;
        if (!FOmitComment) {
            FLexemPos = commentStart;
            FLexemBegLine = commentLine;
            Lexem = Slice(commentStart, Pos);
            return lcComment;
        }
    }

    FLexemPos = Pos;
    FLexemBegLine = FCurrBegLine;
    const Char c = CharAt(Pos);

    // Comments were tried above, so their opening characters do not arrive here as symbols. The
    // symbol test also precedes the letter test, which decides for characters an override puts in
    // both classes.
    if (IsSymbol(c)) {
        if (IsStringQuote(c)) return ScanQuoted(c, FQuotedString, lcString, Lexem);
        if (IsIdentQuote(c)) return ScanQuoted(c, true, lcIdent, Lexem);
        // A digit after the dollar, as in $1, is left to ScanSymbol, so it does not open a dollar
        // string.
        if (FDollarQuoting && c == u'$' && HasChar(Pos + 1) && !IsNumber(CharAt(Pos + 1)))
            return ScanDollarString(Lexem);
        return ScanSymbol(Lexem);
    }

    if (IsAlpha(c) || c == u'_') {
        const Int64 start = Pos++;
        while (HasChar(Pos)) {
            const Char d = CharAt(Pos);
            if (!(IsAlpha(d) || IsNumber(d) || d == u'_')) break;
            ++Pos;
        }
        // Needs a word of exactly one letter directly followed by a quote: q'[x]' qualifies, while
        // seq'x' stays an identifier and a string.
        if (FAlternativeQuoting && Pos == start + 1 && (c == u'q' || c == u'Q') && HasChar(Pos) &&
            IsStringQuote(CharAt(Pos)))
            return ScanAlternativeString(start, Lexem);
        Lexem = Slice(start, Pos);
        if (FOmitKeywords || !FKeywordLexems) return lcIdent;
        const Integer index = FKeywordLexems->IndexOf(Lexem);
        if (index < 0) return lcIdent;
        FLexemIndex = index;
        FLexemFromSymbols = false;
        // Plain ASCII words are folded here; a word with other characters goes through
        // AnsiUpperCase. With Uppered off the text keeps its typed case but still gets the keyword
        // code.
        if (FUppered) {
            const bool ascii = std::all_of(Lexem.begin(), Lexem.end(), [](Char ch) { return ch < 128; });
            if (ascii)
                for (Char& ch : Lexem) ch = UpAscii(ch);
            else
                Lexem = AnsiUpperCase(Lexem);
        }
        return FKeywordLexems->Codes(index);
    }

    if (IsNumber(c)) {
        const Int64 start = Pos;
        while (HasChar(Pos) && IsNumber(CharAt(Pos))) ++Pos;
        const Int64 sep = static_cast<Int64>(FDecSeparator.size());
        // The separator belongs to the number only with a digit after it. With a point, 1.5 is one
        // lexem, but "1." gives the number 1 and then the symbol. A sign or exponent is not part
        // of a number.
        if (sep > 0 && TextAt(Pos, FDecSeparator) && HasChar(Pos + sep) && IsNumber(CharAt(Pos + sep))) {
            Pos += sep;
            while (HasChar(Pos) && IsNumber(CharAt(Pos))) ++Pos;
        }
        Lexem = Slice(start, Pos);
        return lcNumber;
    }

    // Passing the character first lets a caller that handles the error read on.
    ++Pos;
    // Reached by characters in none of the classes, such as control characters other than tab, CR
    // and LF.
    throw Exception(u"Parser: The unknown symbol '" + String(1, c) + u"'  $" + IntToHex(Integer(c), 4));
}

Integer TParser::ScanQuoted(Char Quote, bool KeepQuotes, Integer Code, String& Lexem) {
    const Int64 start = Pos++;
    ToRightQuote(Quote);
    const Int64 bodyEnd = Pos;
    if (HasChar(Pos)) ++Pos;  // the closing quote
    // For 'ab' at position 1, start is 1, bodyEnd is 4 and Pos ends at 5: Slice(1, 5) keeps the
    // quotes and Slice(2, 4) is ab. Without a closing quote both ranges run to the end of the
    // input.
    Lexem = KeepQuotes ? Slice(start, Pos) : Slice(start + 1, bodyEnd);
    return Code;
}

// Extends a table symbol one character at a time while the longer text is still in the table.
Integer TParser::ScanSymbol(String& Lexem) {
    const Int64 start = Pos;
    const Integer first = FSymbolLexems ? FSymbolLexems->IndexOf(Slice(start, start + 1)) : -1;
    // A symbol outside the table comes back alone. In the SQL table neither < nor > is listed, so
    // <> arrives as two lcSymbol lexems.
    if (first < 0) {
        Lexem = Slice(start, ++Pos);
        return lcSymbol;
    }
    Integer index = first;
    Int64 length = 1;
    // Every shorter prefix must be in the table too: an entry <=> is reached only if < and <= are
    // also entries.
    while (HasChar(start + length) && IsSymbol(CharAt(start + length))) {
        const Integer longer = FSymbolLexems->IndexOf(Slice(start, start + length + 1));
        if (longer < 0) break;
        index = longer;
        ++length;
    }
    Pos = start + length;
    FLexemIndex = index;
    FLexemFromSymbols = true;
    Lexem = FSymbolLexems->Strings(index);
    return FSymbolLexems->Codes(index);
}

// $tag$body$tag$, the tag possibly empty.
Integer TParser::ScanDollarString(String& Lexem) {
    const Int64 start = Pos++;
    const Int64 tagStart = Pos;
    while (HasChar(Pos) && CharAt(Pos) != u'$') ++Pos;
    // The closing mark repeats the opening one, tag included. For $a$x$a$ at position 1 it is $a$,
    // the body is Slice(4, 5), and Pos ends at 8. An empty tag gives $$.
    const String closer = u"$" + Slice(tagStart, Pos) + u"$";
    if (HasChar(Pos)) ++Pos;
    const Int64 bodyStart = Pos;
    Int64 bodyEnd = Pos;
    for (;;) {
        if (!HasChar(Pos)) {
            bodyEnd = Pos;
            break;
        }
        if (TextAt(Pos, closer)) {
            bodyEnd = Pos;
            Pos += static_cast<Int64>(closer.size());
            break;
        }
        if (FAdvancedStringParsing || FStream) {
            const Char c = CharAt(Pos);
            if (c == CR || c == LF) {
                SkipLineBreak();
                // SkipLineBreak has already moved Pos past the break, so the common step below
                // must be left out.
                continue;
            }
        }
        ++Pos;
    }
    Lexem = FQuotedString ? Slice(start, Pos) : Slice(bodyStart, bodyEnd);
    return lcString;
}

// q'<opener>...<closer>' where the closer mirrors a bracket opener and is the opener itself
// otherwise. Pos stands on the quote after the q.
Integer TParser::ScanAlternativeString(Int64 Start, String& Lexem) {
    const Char quote = CharAt(Pos++);
    if (!HasChar(Pos)) {
        Lexem = FQuotedString ? Slice(Start, Pos) : String();
        return lcString;
    }
    const Char opener = CharAt(Pos++);
    Char closer = opener;
    switch (opener) {
        case u'(': closer = u')'; break;
        case u'<': closer = u'>'; break;
        case u'[': closer = u']'; break;
        case u'{': closer = u'}'; break;
        default: break;
    }
    const bool countLines = FAdvancedStringParsing || FStream;
    const Int64 bodyStart = Pos;
    Int64 bodyEnd = Pos;
    for (;;) {
        if (!HasChar(Pos)) {
            bodyEnd = Pos;
            break;
        }
        const Char c = CharAt(Pos);
        // The closer ends the string only together with the quote, so a quote in the body is plain
        // text: q'[it's]' yields it's.
        if (c == closer && HasChar(Pos + 1) && CharAt(Pos + 1) == quote) {
            bodyEnd = Pos;
            Pos += 2;
            break;
        }
        if (countLines && (c == CR || c == LF))
            SkipLineBreak();
        else
            ++Pos;
    }
    // With QuotedString on, the range begins at Start and so includes the q.
    Lexem = FQuotedString ? Slice(Start, Pos) : Slice(bodyStart, bodyEnd);
    return lcString;
}

// --- TSQLParser ----------------------------------------------------------------------------

const TLexemList& TSQLParser::SQLSymbolLexems() {
    // Listed by code, then sorted by text, so index and code differ: the comma has code 4 but
    // index 1.
    static const TLexemList table{{u"*", 1}, {u"=", 2}, {u":", 3}, {u",", 4}, {u".", 5}, {u"/", 6}, {u";", 7}};
    return table;
}

const TLexemList& TSQLParser::SQLKeywordLexems() {
    static const TLexemList table{
        {u"ALL", lxALL},         {u"AND", lxAND},
        {u"AS", lxAS},           {u"BEGIN", lxBEGIN},
        {u"BY", lxBY},           {u"COMMIT", lxCOMMIT},
        {u"DELETE", lxDELETE},   {u"END", lxEND},
        {u"EXECUTE", lxEXECUTE}, {u"FETCH", lxFETCH},
        {u"FOR", lxFOR},         {u"FROM", lxFROM},
        {u"FULL", lxFULL},       {u"GROUP", lxGROUP},
        {u"HAVING", lxHAVING},   {u"INNER", lxINNER},
        {u"INSERT", lxINSERT},   {u"INTO", lxINTO},
        {u"IS", lxIS},           {u"JOIN", lxJOIN},
        {u"LEFT", lxLEFT},       {u"LIMIT", lxLIMIT},
        {u"LOCK", lxLOCK},       {u"MINUS", lxMINUS},
        {u"NOT", lxNOT},         {u"OFFSET", lxOFFSET},
        {u"ON", lxON},           {u"OR", lxOR},
        {u"ORDER", lxORDER},     {u"OUTER", lxOUTER},
        {u"RELEASE", lxRELEASE}, {u"RETURNING", lxRETURNING},
        {u"RIGHT", lxRIGHT},     {u"ROLLBACK", lxROLLBACK},
        {u"SAVEPOINT", lxSAVEPOINT}, {u"SELECT", lxSELECT},
        {u"SET", lxSET},         {u"TO", lxTO},
        {u"TRANSACTION", lxTRANSACTION}, {u"UNION", lxUNION},
        {u"UPDATE", lxUPDATE},   {u"WHERE", lxWHERE},
    };
    return table;
}

TSQLParser::TSQLParser() { InitParser(); }

TSQLParser::TSQLParser(const String& Text) : TParser(Text) { InitParser(); }

TSQLParser::TSQLParser(TStream* Stream, Encoding* AEncoding) : TParser(Stream, AEncoding) { InitParser(); }

void TSQLParser::InitParser() {
    // The inherited call already runs ToBegin, but that scans nothing, so replacing the tables
    // afterwards affects the very first lexem.
    inherited::InitParser();
    SetSymbolLexems(&SQLSymbolLexems());
    SetKeywordLexems(&SQLKeywordLexems());
    // The place in this list is the rank that CompareClauseLexems uses, so reordering changes its
    // answers. The SQL keyword table has no entry with code 118.
    FClauses = {lxWHERE, lxGROUP, lxHAVING, lxUNION, 118, lxMINUS, lxORDER};
}

// These two count as letters only inside a word, because GetNext tests symbols first: emp#1 is one
// identifier, while #tmp gives the symbol # and then tmp.
bool TSQLParser::IsAlpha(Char Ch) { return inherited::IsAlpha(Ch) || Ch == u'#' || Ch == u'$'; }

bool TSQLParser::IsStringQuote(Char Ch) { return Ch == u'\''; }

// Double-quoted text therefore comes back as lcIdent with its quotes, whatever QuotedString says,
// and is not looked up as a keyword.
bool TSQLParser::IsIdentQuote(Char Ch) { return Ch == u'"'; }

// Replaces the base rule, so // is no comment here and gives the slash symbol twice.
bool TSQLParser::IsInlineComment(Int64 APos) { return TextAt(APos, u"--"); }

bool TSQLParser::IsMacroAllowed(Integer Code) { return Code != lcString; }

bool TSQLParser::IsNumericMacroNameAllowed() { return false; }

bool TSQLParser::IsSelectModifier(Integer Code) { return Code == lxALL || Code == 107; }

// Compares exactly, so the caller has to pass the name in upper case.
bool TSQLParser::IsFunctionOrConst(const String& UpperedName) { return UpperedName == u"NULL"; }

bool TSQLParser::IsQuasiColumn(const String&) { return false; }

bool TSQLParser::IsClauseLexem(Integer Code) const { return PosClauseLexem(Code) >= 0; }

Integer TSQLParser::PosClauseLexem(Integer Code) const {
    Assert(!FClauses.empty(), u"Clause list is empty");
    const auto it = std::find(FClauses.begin(), FClauses.end(), Code);
    return it == FClauses.end() ? -1 : static_cast<Integer>(it - FClauses.begin());
}

Integer TSQLParser::CompareClauseLexems(Integer Code1, Integer Code2) const {
    const Integer p1 = PosClauseLexem(Code1);
    const Integer p2 = PosClauseLexem(Code2);
    // WHERE against ORDER compares ranks 0 and 6 and gives -1; ORDER against SELECT gives -2,
    // since SELECT is not in the list. Test for -2 before using the sign.
    if (p1 < 0 || p2 < 0) return -2;
    return p1 < p2 ? -1 : (p1 == p2 ? 0 : 1);
}
