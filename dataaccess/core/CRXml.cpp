// The pull reader and the string-building writer of rowset XML.

#include "dataaccess/core/CRXml.h"

#include "dataaccess/core/CLRClasses.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

#include <limits>
#include <string_view>

namespace {

// Bytes read from a stream at a time; a tag must fit in one such block.
constexpr std::size_t XmlBlockSize = 4096;
// Passed bytes are given back once this many have gathered.
constexpr std::size_t XmlCompactSize = 65536;

const String NewLineText = u"\r\n";

// Safe to ask of single UTF-8 bytes: the bytes of a multi-byte character are all 0x80 or above and
// cannot equal one of these four.
bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only narrows the view, so the result still points into the caller's bytes and lives no longer
// than they do. Input made up of blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlankByte(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankByte(s.back())) s.remove_suffix(1);
    return s;
}

// Replaces every occurrence of From by To, never rescanning replaced text.
void ReplaceAll(String& Text, std::u16string_view From, std::u16string_view To) {
    std::size_t at = 0;
    while ((at = Text.find(From, at)) != String::npos) {
        Text.replace(at, From.size(), To);
        // Steps over the inserted text. XmlEncode replaces "&" by a text that itself begins with
        // "&", so searching from the same place again would never end.
        at += To.size();
    }
}

// The part of a qualified name before its ":" (empty without one).
String PrefixOf(const String& QualifiedName) {
    // "xs:type" gives "xs". A name that begins with the colon gives an empty prefix, just like a
    // name without one.
    const std::size_t colon = QualifiedName.find(u':');
    return colon == String::npos ? String() : QualifiedName.substr(0, colon);
}

// Supplies the state name for the message WriteAttributeString throws.
String WriteStateName(XmlWriteState State) {
    switch (State) {
        case wsAttribute: return u"Attribute";
        case wsClosed: return u"Closed";
        case wsContent: return u"Content";
        case wsElement: return u"Element";
        case wsStart: return u"Start";
    }
    return String();
}

}  // namespace

// --- Character references --------------------------------------------------------------------

String XmlEncode(const String& Value) {
    // For example, a<b&c first becomes a<b&#x26;c and then a&#x3c;b&#x26;c. Both kinds of quote
    // are replaced as well, which lets Quoted use the result inside either.
    String result = Value;
    // "&" first, so the references added after it are not escaped again.
    ReplaceAll(result, u"&", u"&#x26;");
    ReplaceAll(result, u"'", u"&#x27;");
    ReplaceAll(result, u"\"", u"&#x22;");
    ReplaceAll(result, u"<", u"&#x3c;");
    ReplaceAll(result, u">", u"&#x3e;");
    return result;
}

// Undoes exactly the five references XmlEncode writes and leaves other references as they stand.
// The order matters: the literal text &#x3c; is encoded as &#x26;#x3c;, and decoding "&" first
// would turn it into "<" instead of giving the literal text back.
String XmlDecode(const String& Value) {
    if (Value.find(u'&') == String::npos) return Value;
    String result = Value;
    ReplaceAll(result, u"&#x27;", u"'");
    ReplaceAll(result, u"&#x22;", u"\"");
    ReplaceAll(result, u"&#x3c;", u"<");
    ReplaceAll(result, u"&#x3e;", u">");
    // Last, so that an escaped "&" never starts another reference.
    ReplaceAll(result, u"&#x26;", u"&");
    return result;
}

// --- TXmlParser ------------------------------------------------------------------------------

TXmlParser::TXmlParser(const String& Text) : TParser(Text) { InitParser(); }

// The table is static because the parser is handed its address. ParseAttributes tells the colon
// and the equals sign apart from names by these two codes.
const TLexemList& TXmlParser::XmlSymbolLexems() {
    static const TLexemList table{{u":", lxXmlColon}, {u"=", lxXmlEqual}};
    return table;
}

// The inherited setup runs first so that the settings below replace its defaults. The empty
// keyword table means that no attribute name is taken for a keyword; it is static because its
// address is passed on.
void TXmlParser::InitParser() {
    inherited::InitParser();
    static const TLexemList noKeywords;
    SetSymbolLexems(&XmlSymbolLexems());
    SetKeywordLexems(&noKeywords);
    SetOmitKeywords(true);
    SetCommentBegin(String());
    SetCommentEnd(String());
    SetQuotedString(true);
    ToBegin();
}

// "-" and "." continue a name; as first characters they stay symbols, since the lexer asks
// about symbols before letters.
bool TXmlParser::IsAlpha(Char Ch) { return inherited::IsAlpha(Ch) || Ch == u'-' || Ch == u'.'; }

bool TXmlParser::IsInlineComment(Int64) { return false; }

// --- StreamWriter ----------------------------------------------------------------------------

StreamWriter::StreamWriter(const String& FileName, bool Append) {
    // Append matters only for a file that exists; a missing one is created as if Append were
    // false. The seek is needed because a newly opened stream stands at its beginning, where
    // writing would overwrite the old content.
    if (Append && FileExists(FileName)) {
        FOwnedStream = std::make_unique<TFileStream>(FileName, fmOpenWrite);
        FOwnedStream->Seek(0, soEnd);
    } else {
        FOwnedStream = std::make_unique<TFileStream>(FileName, fmCreate);
    }
    // Writing goes through FStream in both constructors. FOwnedStream is filled only here, so a
    // stream passed in by a caller is not freed by this class.
    FStream = FOwnedStream.get();
    FEncoding = Encoding::Default();
}

StreamWriter::StreamWriter(TStream* Stream, Encoding* AEncoding)
    : FStream(Stream), FEncoding(AEncoding ? AEncoding : Encoding::Default()) {
    if (!FStream) throw EArgumentException(u"StreamWriter: no stream");
}

StreamWriter::~StreamWriter() = default;

void StreamWriter::Write(const String& Value) {
    if (Value.empty()) return;
    // The encoding is applied to each call's text separately, so a surrogate pair should not be
    // split between two calls.
    const TBytes bytes = FEncoding->GetBytes(Value);
    if (!bytes.empty()) FStream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void StreamWriter::WriteLine(const String& Value) { Write(Value + NewLineText); }

// --- XmlTextReader ---------------------------------------------------------------------------

XmlTextReader::XmlTextReader(TStream* Stream) : FStream(Stream), FTagLimit(XmlBlockSize) {
    if (!FStream) throw EArgumentException(u"XmlTextReader: no stream");
    // Reading starts at the beginning of the stream, wherever the caller left it.
    FStream->SetPosition(0);
}

// The whole document is in FData from the start, so the stream counts as ended and LoadBlock adds
// nothing. The tag limit is lifted because no block size applies.
XmlTextReader::XmlTextReader(const AnsiString& Str)
    : FData(Str), FStreamEnd(true), FTagLimit(std::numeric_limits<std::size_t>::max()) {}

XmlTextReader::~XmlTextReader() = default;

// Appends to FData, so offsets stay valid but the bytes may move in memory. A string_view into
// FData must therefore be taken after the last Has, Find or BytesAt that could load more. Once a
// read gives nothing, FStreamEnd stops further attempts.
bool XmlTextReader::LoadBlock() {
    if (!FStream || FStreamEnd) return false;
    char block[XmlBlockSize];
    const Integer got = FStream->Read(block, static_cast<Integer>(XmlBlockSize));
    if (got <= 0) {
        FStreamEnd = true;
        return false;
    }
    FData.append(block, static_cast<std::size_t>(got));
    return true;
}

// Loads as many blocks as it takes to hold the byte at Index, and answers false only when the data
// ends before it. The scanning loops rely on this to index FData directly afterwards.
bool XmlTextReader::Has(std::size_t Index) {
    while (Index >= FData.size())
        if (!LoadBlock()) return false;
    return true;
}

// Shifts every offset into FData, so it may run only between nodes, at the start of Read. Waiting
// for 65536 passed bytes avoids moving the remainder for each small tag: at FPos 70000 the first
// 70000 bytes go and FPos becomes 0.
void XmlTextReader::Compact() {
    if (FPos < XmlCompactSize) return;
    FData.erase(0, FPos);
    FPos = 0;
}

// What must not be empty, since its size less one is used below. The result is an offset into
// FData, or npos once the data has ended without a match.
std::size_t XmlTextReader::Find(std::string_view What, std::size_t From) {
    for (;;) {
        const std::size_t at = FData.find(What, From);
        if (at != std::string::npos) return at;
        // A match may start in the bytes already held and end in the next block.
        const std::size_t keep = What.size() - 1;
        // Looking for "-->" with 4096 bytes held, the next search starts at 4094, so a "--" at the
        // end of the block can meet its ">" in the next. The size test keeps the unsigned
        // subtraction from wrapping when fewer bytes are held.
        if (FData.size() > keep) From = std::max(From, FData.size() - keep);
        if (!LoadBlock()) return std::string::npos;
    }
}

// Asking for the last byte needed makes sure the whole text is loaded. Data that ends earlier
// gives false.
bool XmlTextReader::BytesAt(std::size_t At, std::string_view What) {
    if (!Has(At + What.size() - 1)) return false;
    return std::string_view(FData).substr(At, What.size()) == What;
}

// The state is set before the throw, so a later Read answers false instead of resuming in the
// middle of a broken node.
void XmlTextReader::Fail(const String& Message) {
    FReadState = XmlReadState::Error;
    throw XmlException(Message);
}

// Moves to the next node and answers false at the end of the data or after an error. The
// attributes are dropped even then, while the name and value are cleared only when reading goes
// on.
bool XmlTextReader::Read() {
    FAttrNames.clear();
    FAttrValues.clear();
    FAttrPrefixes.clear();
    if (FReadState != XmlReadState::Initial && FReadState != XmlReadState::Interactive) return false;
    Compact();
    FName.clear();
    FPrefix.clear();
    FValue.clear();

    // Text is looked for only directly after a start tag, and this read uses the flag up. In <a>
    // 5</a> the blanks are passed and "5" is reported. In <a> <b> the "<" after the blank leads on
    // to the markup below.
    const bool textMayFollow = FInOpenElement;
    FInOpenElement = false;
    if (textMayFollow) {
        while (Has(FPos) && IsBlankByte(FData[FPos])) ++FPos;
        if (Has(FPos) && FData[FPos] != '<') {
            FReadState = XmlReadState::Interactive;
            ReadText();
            return true;
        }
    }

    const std::size_t lt = Find("<", FPos);
    if (lt == std::string::npos) {
        FPos = FData.size();
        FNodeType = ntNone;
        FReadState = XmlReadState::EndOfFile;
        return false;
    }
    FPos = lt;
    FReadState = XmlReadState::Interactive;
    // BytesAt answers false when the data ends too soon, so a lone "<" at the very end falls
    // through to ReadElement, which reports the unterminated tag.
    if (BytesAt(FPos + 1, "?"))
        ReadDeclaration();
    else if (BytesAt(FPos + 1, "!--"))
        ReadComment();
    else if (BytesAt(FPos + 1, "!DOCTYPE"))
        ReadDocumentType();
    else if (BytesAt(FPos + 1, "/"))
        ReadEndElement();
    else
        ReadElement();
    return true;
}

// FPos is on "<". Quoted attribute values may hold ">".
void XmlTextReader::ReadElement() {
    std::size_t i = FPos + 1;
    char quote = 0;
    for (;; ++i) {
        // Tested before Has, so an endless tag stops the loading. With a limit of 4096 the ">" may
        // stand at offset 4095 at most, which allows a tag of 4096 bytes with both brackets.
        if (i - FPos >= FTagLimit) Fail(u"XML tag size is too long");
        if (!Has(i)) Fail(u"Unterminated XML tag");
        const char c = FData[i];
        // Inside a value only the quote that opened it can close it. In <a b="x>'y"> neither the
        // first ">" nor the single quote ends anything.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    // Taken after the scan, as loading may have moved the bytes. The tag <a b="1" /> gives a b="1"
    // / here, and the trailing slash is then cut off and remembered as an empty element.
    std::string_view tag = TrimBlanks(std::string_view(FData).substr(FPos + 1, i - FPos - 1));
    const bool empty = !tag.empty() && tag.back() == '/';
    if (empty) tag.remove_suffix(1);
    std::size_t nameEnd = 0;
    while (nameEnd < tag.size() && !IsBlankByte(tag[nameEnd])) ++nameEnd;
    const std::string_view name = tag.substr(0, nameEnd);
    if (name.empty()) Fail(u"Invalid XML");

    // Kept apart from FName, and in raw bytes, because ReadText searches FData for it and because
    // MoveToAttribute overwrites FName.
    FElementName.assign(name);
    FName = Utf8ToString(name);
    FPrefix = PrefixOf(FName);
    const String rest = Utf8ToString(tag.substr(nameEnd));
    FPos = i + 1;
    FNodeType = ntElement;
    ParseAttributes(rest);
    // An empty element can have no text, so the next Read goes straight to the search for "<". Set
    // last, so a failure in the attributes leaves the flag off.
    FInOpenElement = !empty;
}

// Expects name, "=", value, repeated until the text ends. For xs:type="int" the lexems are xs,
// colon, type, equals and the string; they give the name "xs:type", the prefix "xs" and the value
// "int".
void XmlTextReader::ParseAttributes(const String& Text) {
    TXmlParser parser(Text);
    String lexem;
    // Turns a lexer exception into Fail, so bad characters also leave the reader in its Error
    // state and reach the caller as an XmlException.
    auto next = [&]() -> Integer {
        try {
            return parser.GetNext(lexem);
        } catch (const Exception&) {
            // A character no name, symbol or string can hold.
            Fail(u"Invalid XML");
        }
    };
    for (Integer code = next(); code != lcEnd; code = next()) {
        if (code != lcIdent) Fail(u"Invalid XML");
        String name = lexem;
        String prefix;
        code = next();
        if (code == lxXmlColon) {
            if (next() != lcIdent) Fail(u"Invalid XML");
            prefix = name;
            name = prefix + u":" + lexem;
            code = next();
        }
        if (code != lxXmlEqual) Fail(u"Invalid XML");
        code = next();
        String value;
        if (code == lcString) {
            // The lexem keeps its quotes: without the closing one the value ran to the end.
            if (lexem.size() < 2 || lexem.back() != lexem.front()) Fail(u"Invalid XML");
            value = lexem.substr(1, lexem.size() - 2);
        } else if (code == lcIdent) {
            // A value without quotes is accepted when it is a single identifier.
            value = lexem;
        } else {
            Fail(u"Invalid XML");
        }
        // The three lists grow together, so one index serves them all. A repeated name is kept as
        // a further entry, and lookup by name finds the first.
        FAttrNames.push_back(std::move(name));
        // Decoded only after the quotes are off, so an encoded quote inside the value cannot be
        // mistaken for its end.
        FAttrValues.push_back(XmlDecode(value));
        FAttrPrefixes.push_back(std::move(prefix));
    }
}

// FPos is on "</".
void XmlTextReader::ReadEndElement() {
    // Starts behind "</". Quotes need no tracking here, so the first ">" ends the tag.
    std::size_t i = FPos + 2;
    for (;; ++i) {
        if (i - FPos >= FTagLimit) Fail(u"XML tag size is too long");
        if (!Has(i)) Fail(u"Unterminated XML tag");
        if (FData[i] == '>') break;
    }
    const std::string_view name = TrimBlanks(std::string_view(FData).substr(FPos + 2, i - FPos - 2));
    if (name.empty()) Fail(u"Invalid XML");
    FName = Utf8ToString(name);
    FPrefix = PrefixOf(FName);
    FNodeType = ntEndElement;
    FPos = i + 1;
}

void XmlTextReader::ReadComment() {
    // Starts behind the four bytes of "<!--", so the opening dashes cannot count as part of the
    // closing "-->". The tag limit is not applied, and a comment may span several blocks.
    const std::size_t start = FPos + 4;
    const std::size_t end = Find("-->", start);
    if (end == std::string::npos) Fail(u"Invalid comment tag");
    FValue = Utf8ToString(std::string_view(FData).substr(start, end - start));
    FNodeType = ntComment;
    FPos = end + 3;
}

// <?xml version="1.0"?> gives the name "xml" and the value version="1.0". The rest stays one
// string and does not fill the attribute lists.
void XmlTextReader::ReadDeclaration() {
    const std::size_t start = FPos + 2;
    const std::size_t end = Find("?>", start);
    if (end == std::string::npos) Fail(u"Invalid declaration tag");
    const std::string_view body = std::string_view(FData).substr(start, end - start);
    std::size_t nameEnd = 0;
    while (nameEnd < body.size() && !IsBlankByte(body[nameEnd])) ++nameEnd;
    FName = Utf8ToString(body.substr(0, nameEnd));
    FValue = Utf8ToString(TrimBlanks(body.substr(nameEnd)));
    FNodeType = ntDeclaration;
    FPos = end + 2;
}

// "<!DOCTYPE name [<internal subset>]>", or without the subset "<!DOCTYPE name>".
void XmlTextReader::ReadDocumentType() {
    // Passes the nine bytes of "<!DOCTYPE".
    const std::size_t start = FPos + 9;
    const std::size_t subset = Find("[<", start);
    const std::size_t gt = Find(">", start);
    // A "[<" found after the first ">" belongs to later content, so the subset counts only when it
    // comes first. <!DOCTYPE r [<!ELEMENT r ANY>]> gives the name "r" and the value <!ELEMENT r
    // ANY>.
    if (subset != std::string::npos && (gt == std::string::npos || subset < gt)) {
        const std::size_t subsetEnd = Find(">]", subset + 1);
        if (subsetEnd == std::string::npos) Fail(u"Invalid Document type tag");
        const std::size_t close = Find(">", subsetEnd + 2);
        if (close == std::string::npos) Fail(u"Invalid Document type tag");
        FName = Utf8ToString(TrimBlanks(std::string_view(FData).substr(start, subset - start)));
        // The length runs from the first "<" of the subset through its last ">", leaving out both
        // square brackets.
        FValue = Utf8ToString(std::string_view(FData).substr(subset + 1, subsetEnd + 1 - (subset + 1)));
        FPos = close + 1;
    } else if (gt != std::string::npos) {
        FName = Utf8ToString(TrimBlanks(std::string_view(FData).substr(start, gt - start)));
        FPos = gt + 1;
    } else {
        Fail(u"Invalid Document type tag");
    }
    FNodeType = ntDocumentType;
}

// The text runs up to the end tag of the element just read ("</name>", blanks allowed
// before the ">").
void XmlTextReader::ReadText() {
    const std::string closer = "</" + FElementName;
    std::size_t from = FPos;
    for (;;) {
        const std::size_t at = Find(closer, from);
        if (at == std::string::npos)
            Fail(Format(u"XML end tag not found: %s", {Utf8ToString(FElementName)}));
        // The match may be only the start of a longer name: for the element a, "</a" is also found
        // in "</ab>". Only blanks and then ">" confirm it; otherwise the search goes on one byte
        // further.
        std::size_t j = at + closer.size();
        while (Has(j) && IsBlankByte(FData[j])) ++j;
        if (Has(j) && FData[j] == '>') {
            FValue = XmlDecode(Utf8ToString(std::string_view(FData).substr(FPos, at - FPos)));
            FNodeType = ntText;
            // Stops on the end tag rather than behind it, so that the next Read reports the end
            // element.
            FPos = at;
            return;
        }
        from = at + 1;
    }
}

void XmlTextReader::CheckAttributeIndex(Integer Index) const {
    // Throws directly instead of through Fail: a wrong index is the caller's mistake, and the
    // reader can still go on.
    if (Index < 0 || Index >= AttributeCount()) throw XmlException(Format(u"Attribute not found (%d)", {Index}));
}

// Puts the attribute in place of the current name, value and prefix, while the node type stays.
// The attribute lists are untouched, so a further move works, but the element's own name is not
// put back.
void XmlTextReader::MoveToAttribute(Integer i) {
    CheckAttributeIndex(i);
    const auto at = static_cast<std::size_t>(i);
    FName = FAttrNames[at];
    FValue = FAttrValues[at];
    FPrefix = FAttrPrefixes[at];
}

// Compares the full name with any prefix, as in "xs:type". Without a match the current name and
// value stay as they were.
bool XmlTextReader::MoveToAttribute(const String& Name) {
    for (std::size_t i = 0; i < FAttrNames.size(); ++i)
        if (FAttrNames[i] == Name) {
            MoveToAttribute(static_cast<Integer>(i));
            return true;
        }
    return false;
}

String XmlTextReader::Items(Integer Index) const {
    CheckAttributeIndex(Index);
    return FAttrValues[static_cast<std::size_t>(Index)];
}

// A missing attribute gives an empty string, just as an empty value does; MoveToAttribute by name
// tells the two apart.
String XmlTextReader::Items(const String& AttrName) const {
    for (std::size_t i = 0; i < FAttrNames.size(); ++i)
        if (FAttrNames[i] == AttrName) return FAttrValues[i];
    return String();
}

// --- XmlTextWriter ---------------------------------------------------------------------------

XmlTextWriter::XmlTextWriter(StreamWriter* Writer) : FWriter(Writer) {
    if (!FWriter) throw EArgumentException(u"XmlTextWriter: no writer");
}

XmlTextWriter::~XmlTextWriter() = default;

String XmlTextWriter::Quoted(const String& Value) const {
    return String(1, FQuoteChar) + XmlEncode(Value) + String(1, FQuoteChar);
}

// Does nothing unless a start tag is still open. FWriteState is left alone, so each caller has to
// set the state that follows.
void XmlTextWriter::CloseStartTag() {
    if (FWriteState != wsElement && FWriteState != wsAttribute) return;
    while (!FText.empty() && (FText.back() == u' ' || FText.back() == u'\t')) FText.pop_back();
    FText += u'>';
}

// A start tag begins a new line, except the first one of the document.
void XmlTextWriter::NewLine() {
    if (FDepth > 0) FText += NewLineText;
}

// Depends on when FDepth changes. WriteStartElement indents before raising it and EndElement after
// lowering it, so both tags of an element line up. At depth 2 with an indentation of 2, four
// characters are added.
void XmlTextWriter::Indent() {
    if (FFormatting == fmtIndented && FDepth > 0)
        FText.append(static_cast<std::size_t>(FDepth) * static_cast<std::size_t>(FIndentation), FIndentChar);
}

// Empties the text that the offsets in FInsertPositions refer to, so it must not run between a
// start tag and its attributes.
void XmlTextWriter::FlushText() {
    if (FText.empty()) return;
    // Cleared first: a failing stream must not get the same text twice.
    const String text = std::move(FText);
    FText.clear();
    FWriter->Write(text);
}

void XmlTextWriter::WriteStartElement(const String& LocalName) { WriteStartElement(String(), LocalName, String()); }

void XmlTextWriter::WriteStartElement(const String& LocalName, const String& Ns) {
    WriteStartElement(String(), LocalName, Ns);
}

void XmlTextWriter::WriteStartElement(const String& Prefix, const String& LocalName, const String& Ns) {
    // Checked before anything changes, so a refused call leaves the writer as it was.
    if (!Prefix.empty() && Ns.empty()) throw XmlException(u"Cannot use a prefix with an empty namespace.");
    const XmlWriteState before = FWriteState;
    CloseStartTag();
    // Only finished content is passed on here. A parent's start tag that has just been closed
    // stays in FText together with the new one.
    if (before == wsContent) FlushText();
    NewLine();
    Indent();
    const String name = Prefix.empty() ? LocalName : Prefix + u":" + LocalName;
    FText += u"<" + name;
    if (!Ns.empty()) FText += (Prefix.empty() ? String(u" xmlns=") : u" xmlns:" + Prefix + u"=") + Quoted(Ns);
    // The ">" is not written yet, and this marks where attributes go. With only "<a" held the
    // position is 2; adding b="1" with its leading space inserts six characters and moves it to 8,
    // where the next attribute follows.
    FInsertPositions.push_back(FText.size());
    FTagNames.push_back(name);
    ++FDepth;
    FWriteState = wsElement;
}

void XmlTextWriter::WriteAttributeString(const String& LocalName, const String& Value) {
    WriteAttributeString(String(), LocalName, Value, String());
}

void XmlTextWriter::WriteAttributeString(const String& Prefix, const String& LocalName, const String& Value,
                                         const String& Ns) {
    // Once content has begun, the start tag is closed and may already be in the stream, so an
    // attribute could no longer be placed.
    if (FWriteState != wsElement && FWriteState != wsAttribute)
        throw XmlException(u"Token WriteAttributeString in state " + WriteStateName(FWriteState) +
                           u" would result in an invalid XML document.");
    if (!Prefix.empty() && Ns.empty()) throw XmlException(u"Cannot use a prefix with an empty namespace.");
    String attribute = u" ";
    if (!Prefix.empty()) attribute += Prefix + u":";
    attribute += LocalName + u"=" + Quoted(Value);
    // Only a prefix can carry a namespace on an attribute; a default namespace would change
    // the element's own.
    if (!Prefix.empty()) attribute += u" xmlns:" + Prefix + u"=" + Quoted(Ns);
    // A reference, so that the advance below is stored for the next attribute.
    std::size_t& at = FInsertPositions.back();
    FText.insert(at, attribute);
    at += attribute.size();
    FWriteState = wsAttribute;
}

// Text goes in as it stands, whereas WriteElementString encodes its value. Even an empty text
// closes the start tag and so prevents the short " />" ending.
void XmlTextWriter::WriteString(const String& Text) {
    CloseStartTag();
    FText += Text;
    FWriteState = wsContent;
}

void XmlTextWriter::WriteElementString(const String& LocalName, const String& Value) {
    WriteElementString(LocalName, String(), Value);
}

// Writes a whole element at once and leaves FTagNames and FDepth alone, so no WriteEndElement
// belongs to it. The flush empties FText, which tells EndElement to put the parent's end tag on
// its own line.
void XmlTextWriter::WriteElementString(const String& LocalName, const String& Ns, const String& Value) {
    CloseStartTag();
    NewLine();
    Indent();
    FText += u"<" + LocalName;
    if (!Ns.empty()) FText += u" xmlns=" + Quoted(Ns);
    FText += u">";
    if (!Value.empty()) FText += XmlEncode(Value);
    FText += u"</" + LocalName + u">";
    FlushText();
    FWriteState = wsContent;
}

void XmlTextWriter::EndElement(bool Full) {
    if (FTagNames.empty()) throw XmlException(u"There was no XML start tag open.");
    --FDepth;
    const String name = std::move(FTagNames.back());
    FTagNames.pop_back();
    FInsertPositions.pop_back();
    // The short form needs a start tag with attributes and nothing after it: <a b="1" />. Without
    // attributes the state is still wsElement, and even WriteEndElement produces <a></a>.
    if (!Full && FWriteState == wsAttribute) {
        FText += u" />";
    } else {
        CloseStartTag();
        // Content written as child elements has gone to the stream already: the end tag then
        // starts a line of its own. Text or a just-closed start tag is followed directly.
        if (FText.empty()) {
            FText += NewLineText;
            Indent();
        }
        FText += u"</" + name + u">";
    }
    FlushText();
    FWriteState = wsContent;
}

void XmlTextWriter::WriteEndElement() { EndElement(false); }

void XmlTextWriter::WriteFullEndElement() { EndElement(true); }

// Hands over text that is still held, such as that of a last WriteString. The destructor does not
// do this, so Close has to come before the writer is dropped.
void XmlTextWriter::Close() {
    FlushText();
    FWriteState = wsClosed;
}
