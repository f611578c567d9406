// REF values, pinned to reach the object they name, and XMLTYPE values, kept on the client as
// text and built into a server instance only while the client library needs one.
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

#include <cstring>

// --- TOraRef ------------------------------------------------------------------------------------------

TOraRef::TOraRef(TOraType* ObjectType) : TOraObject(ObjectType), FpOCIRef(new pOCIRef(nullptr)) {}

TOraRef::~TOraRef() = default;

// Passing the pointer already held changes nothing, so an object pinned through it stays pinned.
// Any other pointer first frees what was reached through the old REF.
void TOraRef::SetOCIRef(pOCIRef Value) {
    if (Value == OCIRef()) return;
    FreeObject(true);
    *FpOCIRef = Value;
    // The flag belongs to the previous REF; left set, the new one would read as null before it was
    // ever pinned.
    FInvalidObject = false;
}

bool TOraRef::RefIsNull() { return OCIRefIsNull(FOCIEnv, OCIRef()) == 1; }

// The REF is set to null through the library while its pointer is still held; only then is the
// pointer dropped.
void TOraRef::Clear() {
    if (OCIRef()) OCIRefClear(FOCIEnv, OCIRef());
    *FpOCIRef = nullptr;
    FInvalidObject = false;
}

// Three states read as null: no REF, a REF that is itself null, and a REF whose last pin failed.
// The last one holds until SetOCIRef, Clear or Assign resets the flag.
bool TOraRef::ReadIsNull() { return !OCIRef() || RefIsNull() || FInvalidObject; }

// Writing false does nothing, since a REF stops being null only by being given one.
void TOraRef::WriteIsNull(bool Value) {
    if (Value) Clear();
}

// Needs a non-null REF and no instance held, and raises otherwise. A pin that fails raises
// nothing: the instance becomes null and ReadIsNull answers true from then on.
void TOraRef::Pin() {
    Assert(!Instance(), u"Object is pinned already");
    if (!OCIRef() || RefIsNull()) throw Exception(u"OCIRef is not assigned");
    // A REF whose object is gone reads as null rather than failing.
    if (OCIObjectPin(FOCIEnv, ErrorHandle(), OCIRef(), nullptr, 3, 10, 1, InstancePtr()) != OCI_SUCCESS) {
        *InstancePtr() = nullptr;
        FInvalidObject = true;
        return;
    }
    if (!Indicator()) Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), Instance(), FIndicatorPtr.get()));
}

void TOraRef::Unpin() {
    TOraObject::Unpin();
    FreeObject(true);
}

void TOraRef::Assign(TOraObject* Source) {
    auto* source = dynamic_cast<TOraRef*>(Source);
    if (!source) {
        TOraObject::Assign(Source);
        return;
    }
    // A source without a usable REF makes this one null, and OCIRefAssign is never called for it.
    if (!source->OCIRef() || source->RefIsNull()) {
        Clear();
        return;
    }
    // The REF this value holds takes the copy; a new one is made only when it holds none, so
    // repeated assignments do not pile REFs up in the object cache.
    pOCIRef target = OCIRef();
    Check(OCIRefAssign(FOCIEnv, ErrorHandle(), source->OCIRef(), &target));
    // A changed pointer means the library made a new REF, so SetOCIRef takes it over. With the
    // pointer unchanged SetOCIRef would return at once, which is why the stale object is freed
    // separately below.
    if (target != OCIRef()) {
        SetOCIRef(target);
        return;
    }
    // Same REF, another object: what was pinned through it is stale.
    FreeObject(true);
    FInvalidObject = false;
}

String TOraRef::AsHex() {
    if (!OCIRef()) return String();
    char buffer[1000];
    // On entry the length is the room in the buffer, on return the characters written. Two hex
    // digits per byte leave room for a REF of 500 bytes.
    ub4 length = sizeof buffer;
    Check(OCIRefToHex(FOCIEnv, ErrorHandle(), OCIRef(), reinterpret_cast<OraText*>(buffer), &length));
    return AnsiToString(std::string_view(buffer, std::min<std::size_t>(length, sizeof buffer)));
}

// --- TOraXML ------------------------------------------------------------------------------------------

namespace {

constexpr const Char* SNotXML = u"Type of object must be XML";
constexpr std::size_t XMLStringLimit = 4000;

}  // namespace

// A null type is accepted here and found later by CheckType. The indicator starts at -1, null, and
// its address is kept in a cell of its own so that ReadIndicatorPtr can return a pointer to a
// pointer.
TOraXML::TOraXML(TOraType* ObjectType)
    : TOraObject(ObjectType), LocalIndicator(new sb2(-1)), LocalIndicatorPtr(new void*(nullptr)) {
    if (ObjectType && ObjectType->DataType() != dcOraXML) throw Exception(SNotXML);
    *LocalIndicatorPtr = LocalIndicator.get();
}

TOraXML::~TOraXML() {
    try {
        FreeObject(true);
    } catch (...) {
        // The stream could not be closed; the session's end releases it.
    }
}

// Needs the service context set first, as the type is looked up and described by it. Found or new,
// the type comes with one reference, given back once SetObjectType has stored it.
void TOraXML::CheckType() {
    if (!FObjectType) {
        TOraType* type = TObjectTypes::Instance() ? TObjectTypes::Instance()->FindType(FSvcCtx, u"SYS.XMLTYPE") : nullptr;
        if (!type) type = new TOraType(FSvcCtx, u"SYS.XMLTYPE");
        SetObjectType(type);
        type->Release();
    }
    if (FObjectType->DataType() != dcOraXML) throw Exception(SNotXML);
}

// Null is judged by the client text alone. An instance received from Extract or Transform
// therefore reads as null until ReadXML fetches its text; methods that need the state of the
// instance ask TOraObject::ReadIsNull.
bool TOraXML::ReadIsNull() { return !FHasText; }

void TOraXML::WriteIsNull(bool Value) {
    if (!Value) return;
    FreeChildren();
    *LocalIndicator = -1;
    FHasText = false;
    CacheValue.clear();
}

// Once the local indicator is 0 it stands in for the one fetched with the instance. That happens
// only on clients above 10101, for instances built from text or returned by an XML operation.
void** TOraXML::ReadIndicatorPtr() { return *LocalIndicator != 0 ? TOraObject::ReadIndicatorPtr() : LocalIndicatorPtr.get(); }

String TOraXML::AsString() { return FHasText ? AnsiToString(CacheValue) : String(); }

// The type is checked before the old value is freed, so a wrong type leaves that value intact.
// Empty text ends as null, and no server instance is built until AllocObject needs one.
void TOraXML::SetAsString(const String& Value) {
    CheckType();
    FreeObject(true);
    if (Value.empty()) return;
    CacheValue = StringToAnsi(Value);
    FHasText = true;
}

void TOraXML::CheckXMLName(const String& TypeName) {
    if (NormalizeObjectName(TypeName) != u"\"SYS\".\"XMLTYPE\"") throw Exception(SNotXML);
}

void TOraXML::AllocObject(const String& TypeName) {
    CheckXMLName(TypeName);
    TOraObject::AllocObject(TypeName);
}

void TOraXML::AllocObject(pOCISvcCtx SvcCtx, const String& TypeName) {
    CheckXMLName(TypeName);
    TOraObject::AllocObject(SvcCtx, TypeName);
}

// The XML operations call this first to be sure of an instance. A value inside an owner attaches
// to the owner's, an existing instance is kept, and otherwise one is built from the text, or empty
// when there is none.
void TOraXML::AllocObject() {
    CheckType();
    CheckSession();
    if (FOwner) {
        AttachToOwner();
        return;
    }
    if (Instance()) return;
    if (!FHasText) {
        static OraText empty[2] = {};
        Check(OCIXMLTypeNew(FSvcCtx, ErrorHandle(), 10, empty, 0, empty, 0, InstancePtr()));
        if (!Indicator()) Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), Instance(), FIndicatorPtr.get()));
    } else {
        BuildFromText();
        if (!Indicator()) Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), Instance(), FIndicatorPtr.get()));
        if (OCIVersion > 10101) *LocalIndicator = 0;
    }
    FNativeInstance = true;
}

// Texts up to the size of a VARCHAR2 go through a client-library string, longer ones through
// a temporary CLOB.
void TOraXML::BuildFromText() {
    // The limit counts bytes of the converted text: 4000 still go as a string, 4001 take the CLOB.
    if (CacheValue.size() > XMLStringLimit) {
        auto* lob = new TOraLob(FSvcCtx);
        try {
            lob->CreateTemporary(ltClob);
            lob->Write(0, Cardinal(CacheValue.size()), CacheValue.data());
            lob->WriteLob();
            Check(OCIXMLTypeCreateFromSrc(FSvcCtx, ErrorHandle(), 10, 2, lob->OCILobLocator(), 0, InstancePtr()));
        } catch (...) {
            lob->Release();
            throw;
        }
        lob->Release();
        return;
    }
    pOCIString text = nullptr;
    Check(OCIObjectNew(FOCIEnv, ErrorHandle(), FSvcCtx, 1, nullptr, nullptr, 10, 1, &text));
    try {
        // The string is passed by address because the library may move it to fit the text; the
        // frees below use the updated pointer.
        Check(OCIStringAssignText(FOCIEnv, ErrorHandle(), reinterpret_cast<const OraText*>(CacheValue.data()),
                                  ub4(CacheValue.size()), &text));
        Check(OCIXMLTypeCreateFromSrc(FSvcCtx, ErrorHandle(), 10, 1, text, 0, InstancePtr()));
    } catch (...) {
        OCIObjectFree(FOCIEnv, ErrorHandle(), text, 1);
        throw;
    }
    OCIObjectFree(FOCIEnv, ErrorHandle(), text, 1);
}

// The context is set before CheckType, which looks the type up by it. ReadXML at the end closes
// its stream and frees the instance, so what remains is the text.
void TOraXML::AllocObject(pOCISvcCtx SvcCtx, TOraLob* OraLob) {
    FreeObject(true);
    SetOCISvcCtx(SvcCtx);
    CheckType();
    CheckSession();
    if (FOwner) {
        AttachToOwner();
        return;
    }
    Check(OCIXMLTypeCreateFromSrc(FSvcCtx, ErrorHandle(), 10, 2, OraLob->OCILobLocator(), 0, InstancePtr()));
    // Set before the indicator is fetched, so that a failure there still leaves an instance
    // FreeObject gives back.
    FNativeInstance = true;
    if (!Indicator()) Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), Instance(), FIndicatorPtr.get()));
    ReadXML();
}

void TOraXML::CloseStream() {
    if (!phOCIDescriptor) return;
    void* stream = phOCIDescriptor;
    // Cleared before anything can fail, so a second call finds no stream to close twice.
    phOCIDescriptor = nullptr;
    const sword status = OCIPStreamClose(ErrorHandle(), stream);
    OCIDescriptorFree(stream, 74);
    // Only the text stays: the server instance read goes with the stream.
    FNativeInstance = true;
    TOraObject::FreeObject(true);
    // The close status is checked last, after the descriptor and the instance have been freed, so
    // an error leaks neither.
    Check(status);
}

// The text goes with the value; an instance made here (from text, empty, or as the result of
// an XML operation) goes back to the cache, one borrowed is only dropped.
void TOraXML::FreeObject(bool FreeChild) {
    CloseStream();
    FHasText = false;
    CacheValue.clear();
    TOraObject::FreeObject(FreeChild);
}

void TOraXML::Assign(TOraObject* Source) {
    FreeObject(true);
    auto* source = dynamic_cast<TOraXML*>(Source);
    if (source) SetAsString(source->AsString());
}

void TOraXML::ReadXML() {
    FHasText = false;
    CacheValue.clear();
    // The server's indicator counts only while the local one is not 0; a null instance leaves the
    // text empty.
    if (*LocalIndicator != 0 && TOraObject::ReadIsNull()) return;
    CloseStream();
    void* stream = nullptr;
    Check(OCIDescriptorAlloc(FOCIEnv, &stream, 74, 0, nullptr));
    const sword status = OCIPStreamFromXMLType(ErrorHandle(), stream, Instance(), 0);
    if (status != OCI_SUCCESS) {
        // The field does not hold this stream yet, so nobody else would free the descriptor.
        OCIDescriptorFree(stream, 74);
        Check(status);
    }
    // Kept in the field from here on, so that if a read throws, FreeObject or the destructor
    // closes the stream.
    phOCIDescriptor = stream;
    std::vector<char> buffer(DefaultPieceSize);
    AnsiString text;
    for (;;) {
        // The length goes in as the room available and comes back as the bytes read; zero ends the
        // loop.
        Int64 length = Int64(buffer.size()) - 1;
        Check(OCIPStreamRead(ErrorHandle(), stream, buffer.data(), &length, 0));
        if (length <= 0) break;
        text.append(buffer.data(), std::size_t(length));
    }
    CloseStream();
    CacheValue = text;
    FHasText = !CacheValue.empty();
}

// Reads the whole stream from its start, wherever it stood, and takes the bytes unconverted. The
// text flag is set last, so a failed read leaves the value null.
void TOraXML::LoadFromStream(TStream* Stream) {
    CheckType();
    FreeObject(true);
    const Int64 size = Stream->Size();
    if (size <= 0) return;
    Stream->SetPosition(0);
    CacheValue.assign(std::size_t(size), '\0');
    Stream->ReadBuffer(CacheValue.data(), Integer(size));
    FHasText = true;
}

void TOraXML::SaveToStream(TStream* Stream) {
    if (!FHasText) return;
    // Writing stops at the first zero byte: text of five bytes with a zero in third place writes
    // two.
    Stream->WriteBuffer(CacheValue.data(), Integer(std::strlen(CacheValue.c_str())));
}

void TOraXML::TakeResult(TOraXML* RetDoc) {
    RetDoc->FNativeInstance = true;
    if (!RetDoc->Indicator())
        Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), RetDoc->Instance(), RetDoc->FIndicatorPtr.get()));
    if (OCIVersion > 10101) *RetDoc->LocalIndicator = 0;
}

void TOraXML::Extract(TOraXML* RetDoc, const String& XPathExpr, const String& NSmap) {
    if (!RetDoc) return;
    AllocObject();
    RetDoc->FreeObject(true);
    RetDoc->CheckType();
    // A null source leaves the result freed and null, without an error.
    if (TOraObject::ReadIsNull()) return;
    AnsiString path = StringToAnsi(XPathExpr);
    AnsiString map = StringToAnsi(NSmap);
    Check(OCIXMLTypeExtract(ErrorHandle(), Instance(), 10, reinterpret_cast<OraText*>(path.data()), ub4(path.size()),
                            reinterpret_cast<OraText*>(map.data()), ub4(map.size()), RetDoc->InstancePtr()));
    TakeResult(RetDoc);
}

// The stylesheet must be given, as it is used without a test, while a null result document makes
// the call do nothing.
void TOraXML::Transform(TOraXML* XSLDoc, TOraXML* RetDoc) {
    if (!RetDoc) return;
    AllocObject();
    XSLDoc->AllocObject();
    RetDoc->FreeObject(true);
    RetDoc->CheckType();
    if (TOraObject::ReadIsNull()) return;
    Check(OCIXMLTypeTransform(ErrorHandle(), 10, Instance(), XSLDoc->Instance(), RetDoc->InstancePtr()));
    TakeResult(RetDoc);
}

bool TOraXML::Exists(const String& XPathExpr, const String& NSmap) {
    // For example, 9204 and 10101 pass, while 9201 and 10201 are refused before anything is
    // allocated.
    if (OCIVersion == 9201 || OCIVersion > 10101) throw Exception(u"Function not supported");
    AllocObject();
    AnsiString path = StringToAnsi(XPathExpr);
    AnsiString map = StringToAnsi(NSmap);
    boolean flag = 0;
    Check(OCIXMLTypeExists(ErrorHandle(), Instance(), reinterpret_cast<OraText*>(path.data()), ub4(path.size()),
                           reinterpret_cast<OraText*>(map.data()), ub4(map.size()), &flag));
    return flag != 0;
}

bool TOraXML::Validate(const String& SchemaURL) {
    AllocObject();
    AnsiString url = StringToAnsi(SchemaURL);
    boolean flag = 0;
    // The status tells whether the check could run, the flag what it found: a document that fails
    // validation returns false rather than raising.
    Check(OCIXMLTypeValidate(ErrorHandle(), Instance(), reinterpret_cast<OraText*>(url.data()), ub4(url.size()),
                             &flag));
    return flag != 0;
}

bool TOraXML::IsSchemaBased() {
    AllocObject();
    boolean flag = 0;
    Check(OCIXMLTypeIsSchemaBased(ErrorHandle(), Instance(), &flag));
    return flag != 0;
}

void TOraXML::GetSchema(TOraXML* SchemaDoc, String& SchemaURL, String& RootElem) {
    AllocObject();
    SchemaDoc->FreeObject(true);
    SchemaDoc->CheckType();
    // Cleared before the null test, so a null document returns empty strings instead of what the
    // caller passed in.
    SchemaURL.clear();
    RootElem.clear();
    if (TOraObject::ReadIsNull()) return;
    OraText* url = nullptr;
    ub4 urlLength = 0;
    OraText* root = nullptr;
    ub4 rootLength = 0;
    Check(OCIXMLTypeGetSchema(ErrorHandle(), Instance(), SchemaDoc->InstancePtr(), &url, &urlLength, &root,
                              &rootLength));
    TakeResult(SchemaDoc);
    if (urlLength) SchemaURL = AnsiToString(std::string_view(reinterpret_cast<char*>(url), urlLength));
    if (rootLength) RootElem = AnsiToString(std::string_view(reinterpret_cast<char*>(root), rootLength));
}
