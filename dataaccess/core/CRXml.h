#pragma once
// The small XML reader and writer of the data-access layer: rowset documents are written by
// the dataset service and read back by the in-memory table. Neither is a general XML
// processor.
//
// Reader: a pull reader that finds markup by scanning bytes, decodes tag and text content as
// UTF-8 and turns back only the five character references the writer produces. Text is
// recognised only as the first content of an element that has a start and an end tag; it
// runs up to that element's end tag, so nested markup inside it stays part of the text.
// Leading blanks of a text are skipped. Over a stream the bytes are read in blocks of 4096
// and a start or end tag may not be longer than one block; a string source is one block.
// Every failure is an XmlException; after one the reader is in the Error state, and Read
// answers false from then on without scanning further.
//
// Writer: builds start tags in memory (attributes are inserted into the pending tag) and
// hands the text to its StreamWriter whenever an element or an element string is
// complete. Attribute values and element-string values are escaped; WriteString text is
// written as given, so a caller may pass markup through it.

#include "dataaccess/core/CRParser.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <string>
#include <vector>

class TStream;
class Encoding;

enum XmlNodeType { ntNone, ntElement, ntAttribute, ntEndElement, ntComment, ntDeclaration, ntDocumentType, ntText };
// Scoped: "Error" and "Initial" are too common to live at global scope.
enum class XmlReadState { Initial, Interactive, Error, EndOfFile, Closed };
enum XmlFormatting { fmtNone, fmtIndented };
enum XmlWriteState { wsAttribute, wsClosed, wsContent, wsElement, wsStart };

QV_DECLARE_EXCEPTION(XmlException, Exception);

// Lexer symbol codes inside a tag.
constexpr Integer lxXmlColon = 16;
constexpr Integer lxXmlEqual = 19;

// The lexer for the inside of a tag: names (letters, digits, "_", "-" and "." after the
// first character), ":" and "=", and quoted strings kept with their quotes so that an
// unterminated one can be told apart. No keywords and no comments.
class TXmlParser : public TParser {
    QV_CLASS(TXmlParser, TParser)

    explicit TXmlParser(const String& Text);

    // The process-wide symbol table (":" and "=").
    static const TLexemList& XmlSymbolLexems();

protected:
    void InitParser() override;
    bool IsAlpha(Char Ch) override;
    bool IsInlineComment(Int64 APos) override;
};

// Encodes text into a stream.
class StreamWriter : public TObject {
    QV_CLASS(StreamWriter, TObject)

    // Creates the file, or with Append opens an existing one at its end; owns the file and
    // writes in the process ANSI code page.
    StreamWriter(const String& FileName, bool Append);
    // Writes into Stream (not owned) with AEncoding (the ANSI encoding when null; not owned).
    StreamWriter(TStream* Stream, Encoding* AEncoding);
    ~StreamWriter() override;

    void Write(const String& Value);
    // Value followed by CR LF.
    void WriteLine(const String& Value);
    // The bytes go straight to the stream, so there is nothing to flush or close.
    void Close() {}
    void Flush() {}

    TStream* BaseStream() const { return FStream; }
    Encoding* GetEncoding() const { return FEncoding; }

private:
    TStream* FStream = nullptr;
    std::unique_ptr<TStream> FOwnedStream;
    Encoding* FEncoding = nullptr;
};

class XmlTextReader : public TObject {
    QV_CLASS(XmlTextReader, TObject)

    // Reads Stream (not owned) from its start.
    explicit XmlTextReader(TStream* Stream);
    // Reads the bytes of Str.
    explicit XmlTextReader(const AnsiString& Str);
    ~XmlTextReader() override;

    // The next node; false at the end of the data (and after a failure).
    bool Read();

    // Makes attribute i the current Name, Value and Prefix; XmlException
    // "Attribute not found (%d)" for an index out of range.
    void MoveToAttribute(Integer i);
    // The same by exact name; false when the element has no such attribute.
    bool MoveToAttribute(const String& Name);
    // Attribute values: by index (XmlException "Attribute not found (%d)" when out of range)
    // and by exact name (empty when absent).
    String Items(Integer Index) const;
    String Items(const String& AttrName) const;

    const String& Name() const { return FName; }
    const String& Prefix() const { return FPrefix; }
    const String& Value() const { return FValue; }
    XmlNodeType NodeType() const { return FNodeType; }
    Integer AttributeCount() const { return static_cast<Integer>(FAttrNames.size()); }
    Integer Depth() const { return 0; }
    XmlReadState ReadState() const { return FReadState; }
    bool Eof() const { return FReadState == XmlReadState::EndOfFile; }
    bool HasAttributes() const { return !FAttrNames.empty(); }

private:
    bool Has(std::size_t Index);
    bool LoadBlock();
    void Compact();
    std::size_t Find(std::string_view What, std::size_t From);
    bool BytesAt(std::size_t At, std::string_view What);
    [[noreturn]] void Fail(const String& Message);
    void CheckAttributeIndex(Integer Index) const;

    void ReadElement();
    void ReadEndElement();
    void ReadComment();
    void ReadDeclaration();
    void ReadDocumentType();
    void ReadText();
    void ParseAttributes(const String& Text);

    TStream* FStream = nullptr;
    // Bytes not yet passed: FData[FPos] is the next byte to scan.
    std::string FData;
    std::size_t FPos = 0;
    bool FStreamEnd = false;
    // The longest a tag may be, in bytes ("<" to ">"): one block.
    std::size_t FTagLimit = 0;

    String FName;
    String FPrefix;
    String FValue;
    XmlNodeType FNodeType = ntNone;
    XmlReadState FReadState = XmlReadState::Initial;
    std::vector<String> FAttrNames;
    std::vector<String> FAttrValues;
    std::vector<String> FAttrPrefixes;
    // The element whose text may follow: its name as read, in bytes.
    std::string FElementName;
    // Whether the last node was a start tag with content to come (not "<x/>").
    bool FInOpenElement = false;
};

class XmlTextWriter : public TObject {
    QV_CLASS(XmlTextWriter, TObject)

    // Writes through Writer, which is not owned.
    explicit XmlTextWriter(StreamWriter* Writer);
    ~XmlTextWriter() override;

    XmlFormatting Formatting() const { return FFormatting; }
    void SetFormatting(XmlFormatting Value) { FFormatting = Value; }
    Integer Indentation() const { return FIndentation; }
    void SetIndentation(Integer Value) { FIndentation = Value < 0 ? 0 : Value; }
    Char IndentChar() const { return FIndentChar; }
    void SetIndentChar(Char Value) { FIndentChar = Value; }
    Char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(Char Value) { FQuoteChar = Value; }
    XmlWriteState WriteState() const { return FWriteState; }

    void WriteStartElement(const String& LocalName);
    void WriteStartElement(const String& LocalName, const String& Ns);
    // XmlException "Cannot use a prefix with an empty namespace." for a prefix without Ns.
    void WriteStartElement(const String& Prefix, const String& LocalName, const String& Ns);
    // Only while a start tag is open; XmlException "Token WriteAttributeString in state
    // Content would result in an invalid XML document." (with the state's name) otherwise.
    void WriteAttributeString(const String& LocalName, const String& Value);
    void WriteAttributeString(const String& Prefix, const String& LocalName, const String& Value,
                              const String& Ns);
    void WriteString(const String& Text);
    void WriteElementString(const String& LocalName, const String& Value);
    void WriteElementString(const String& LocalName, const String& Ns, const String& Value);
    // An element with attributes and no content becomes "<x a='1' />"; XmlException "There was
    // no XML start tag open." when none is open.
    void WriteEndElement();
    // Always a separate end tag.
    void WriteFullEndElement();
    void Close();

private:
    void CloseStartTag();
    void NewLine();
    void Indent();
    void FlushText();
    String Quoted(const String& Value) const;
    void EndElement(bool Full);

    StreamWriter* FWriter;
    XmlFormatting FFormatting = fmtNone;
    Integer FIndentation = 2;
    Char FIndentChar = u' ';
    Char FQuoteChar = u'"';
    XmlWriteState FWriteState = wsStart;
    Integer FDepth = 0;
    std::vector<std::size_t> FInsertPositions;
    std::vector<String> FTagNames;
    String FText;
};

// The writer's escaping of "&", "'", "\"", "<" and ">" as hexadecimal character references,
// and the reader's way back ("&#x26;" last, so "&#x26;#x3c;" gives "&#x3c;").
String XmlEncode(const String& Value);
String XmlDecode(const String& Value);
