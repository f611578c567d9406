#pragma once
// The XML document the application reads its settings file with: a DOM loaded from a file
// or a text, with element look-up by name. Built over libxml2; no network access and no
// external entities are ever loaded.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <memory>

QV_DECLARE_EXCEPTION(EDOMParseError, Exception);
QV_DECLARE_EXCEPTION(EXMLDocError, Exception);

struct _xmlNode;
struct _xmlDoc;

// A node of a loaded document. It is a view: it stays valid while the document that gave it
// stays active. An unassigned node (a failed look-up) tests false.
class TXMLNode {
public:
    TXMLNode() = default;
    explicit operator bool() const { return node_ != nullptr; }

    String NodeName() const;
    // The concatenated text content of the node and its descendants.
    String Text() const;
    bool IsTextElement() const;

    // Element children only, in document order.
    Integer ChildCount() const;
    TXMLNode Child(Integer index) const;
    // The first element child with the given name (case-sensitive, as XML names are); an
    // unassigned node when there is none.
    TXMLNode FindNode(const String& name) const;

    bool HasAttribute(const String& name) const;
    String Attribute(const String& name) const;

private:
    friend class TXMLDocument;
    explicit TXMLNode(_xmlNode* node) : node_(node) {}
    _xmlNode* node_ = nullptr;
};

class TXMLDocument {
public:
    TXMLDocument();
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    const String& FileName() const { return fileName_; }
    void SetFileName(const String& fileName);

    // Activating loads FileName (or the text given to LoadFromXML); deactivating frees the
    // document and invalidates every node taken from it.
    bool Active() const { return doc_ != nullptr; }
    void SetActive(bool active);

    void LoadFromFile(const String& fileName);
    void LoadFromXML(const String& xml);

    // The root element; raises EXMLDocError when the document is not active.
    TXMLNode DocumentElement() const;

private:
    void Adopt(_xmlDoc* doc);
    void Free();

    String fileName_;
    _xmlDoc* doc_ = nullptr;
};
