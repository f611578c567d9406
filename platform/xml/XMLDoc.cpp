/*
 * Parses XML with libxml2 into a tree that the document object owns, and reads it through light
 * node handles that hold only a pointer into that tree. Both loaders clear the last libxml2 error,
 * parse, and then either raise EDOMParseError or hand the new tree to Adopt, which frees the
 * previous one. Reading starts at DocumentElement and goes down by position or name. Strings cross
 * the boundary as UTF-8 in both directions.
 */
#include "platform/xml/XMLDoc.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/PathBytes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

namespace {

// The pointer borrows the string's buffer: a temporary passed here lasts only to the end of the
// full expression, so a longer use needs a named string.
const xmlChar* AsXml(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
String FromXml(const xmlChar* s) {
    return s ? Utf8ToString(reinterpret_cast<const char*>(s)) : String();
}

// Reads without touching the network and without substituting external entities, so a
// settings file can never make the program fetch or disclose anything.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

[[noreturn]] void RaiseParseError(const String& source) {
    const xmlError* error = xmlGetLastError();
    String reason = error && error->message ? Utf8ToString(error->message) : String(u"parse error");
    while (!reason.empty() && (reason.back() == u'\n' || reason.back() == u'\r')) reason.pop_back();
    String line = error ? Utf8ToString(std::to_string(error->line)) : String(u"0");
    // For a file the message has three lines: the reason, "Line: 12", and the file name; text
    // loaded from memory has no source and ends after the line number.
    throw EDOMParseError(reason + u"\r\nLine: " + line + (source.empty() ? String() : u"\r\n" + source));
}

bool IsElement(const xmlNode* n) { return n->type == XML_ELEMENT_NODE; }

}  // namespace

String TXMLNode::NodeName() const { return node_ ? FromXml(node_->name) : String(); }

String TXMLNode::Text() const {
    if (!node_) return String();
    // libxml2 returns an allocated copy, which must be released with xmlFree once converted.
    xmlChar* content = xmlNodeGetContent(node_);
    String text = FromXml(content);
    xmlFree(content);
    return text;
}

// Only direct children count, so an element that is empty or holds just text or comments also
// gives true.
bool TXMLNode::IsTextElement() const {
    if (!node_) return false;
    for (xmlNode* c = node_->children; c; c = c->next)
        if (IsElement(c)) return false;
    return true;
}

Integer TXMLNode::ChildCount() const {
    Integer count = 0;
    if (node_)
        for (xmlNode* c = node_->children; c; c = c->next)
            if (IsElement(c)) ++count;
    return count;
}

// The index counts down on element children alone, skipping whitespace text and comments: Child(1)
// passes the first element and returns the second.
TXMLNode TXMLNode::Child(Integer index) const {
    if (node_ && index >= 0)
        for (xmlNode* c = node_->children; c; c = c->next)
            if (IsElement(c) && index-- == 0) return TXMLNode(c);
    throw EXMLDocError(u"List index out of bounds (" + Utf8ToString(std::to_string(index)) + u")");
}

TXMLNode TXMLNode::FindNode(const String& name) const {
    if (!node_) return TXMLNode();
    std::string wanted = StringToUtf8(name);
    for (xmlNode* c = node_->children; c; c = c->next)
        if (IsElement(c) && xmlStrEqual(c->name, AsXml(wanted))) return TXMLNode(c);
    return TXMLNode();
}

bool TXMLNode::HasAttribute(const String& name) const {
    return node_ && xmlHasProp(node_, AsXml(StringToUtf8(name))) != nullptr;
}

// A missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
String TXMLNode::Attribute(const String& name) const {
    if (!node_) return String();
    xmlChar* value = xmlGetProp(node_, AsXml(StringToUtf8(name)));
    String text = FromXml(value);
    xmlFree(value);
    return text;
}

TXMLDocument::TXMLDocument() = default;
TXMLDocument::~TXMLDocument() { Free(); }

void TXMLDocument::SetFileName(const String& fileName) {
    if (fileName == fileName_) return;
    // Unloading first matters: SetActive(true) returns early while a document is held, so the new
    // file would not be read.
    SetActive(false);
    fileName_ = fileName;
}

void TXMLDocument::SetActive(bool active) {
    if (active == Active()) return;
    if (!active) {
        Free();
        return;
    }
    if (fileName_.empty()) throw EXMLDocError(u"No XML document to load");
    LoadFromFile(fileName_);
}

void TXMLDocument::LoadFromFile(const String& fileName) {
    fileName_ = fileName;
    xmlResetLastError();
    xmlDoc* doc = xmlReadFile(PathTextToBytes(fileName).c_str(), nullptr, ParseOptions);
    if (!doc) RaiseParseError(fileName);
    // Reached only after a successful parse, so a failed load leaves the earlier document and its
    // nodes in place.
    Adopt(doc);
}

void TXMLDocument::LoadFromXML(const String& xml) {
    std::string utf8 = StringToUtf8(xml);
    xmlResetLastError();
    // The explicit encoding overrides any the XML declaration names, since the text has just been
    // converted to UTF-8.
    xmlDoc* doc = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", ParseOptions);
    if (!doc) RaiseParseError(String());
    Adopt(doc);
}

TXMLNode TXMLDocument::DocumentElement() const {
    if (!doc_) throw EXMLDocError(u"XML document is not active");
    return TXMLNode(xmlDocGetRootElement(doc_));
}

void TXMLDocument::Adopt(_xmlDoc* doc) {
    Free();
    doc_ = doc;
}

void TXMLDocument::Free() {
    if (doc_) xmlFreeDoc(doc_);
    doc_ = nullptr;
}
