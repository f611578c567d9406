// Named types: describing an object, XMLTYPE or collection type through the client library's
// describe calls, the layout of its instance and indicator structures, and the per-session
// cache of described types.
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

#include <optional>

// Nine digits always fit a 32-bit integer, 999,999,999 being below 2,147,483,647; ten digits may
// not.
Integer ObjectIntegerPrecision = 9;
// At 0 no precision passes the test in MapAttributeType, so whole numbers of ten digits or more
// become floats until this is raised.
Integer ObjectLargeIntPrecision = 0;

namespace {

constexpr Word ObjectPointerBytes = Word(sizeof(void*));

// Rounds up to a whole number of pointers. With 8-byte pointers 22 gives 24, while 0 and 24 stay
// as they are.
Word AlignToPointer(Word Size) { return Word((Size + ObjectPointerBytes - 1) / ObjectPointerBytes * ObjectPointerBytes); }

// Values kept in the instance through a pointer.
bool IsHeldByPointer(Word DataType) {
    // Objects are not listed, because whether they are embedded or pointed to depends on their
    // type; PlaceAttribute decides that.
    switch (DataType) {
        case dcAnsiString: case dcReference: case dcArray: case dcTable: case dcWideString: case dcOraBlob:
        case dcOraClob: case dcOraBFile: case dcOraCFile: case dcOraTimeStamp: case dcOraTimeStampTZ:
        case dcOraTimeStampLTZ: case dcOraIntervalYM: case dcOraIntervalDS: case dcOraWideClob:
            return true;
        default:
            return false;
    }
}

// A parameter attribute read into a zeroed 32-bit cell, whatever width the library writes.
Integer TypeParamNumber(void* Param, ub4 Attribute, bool UnicodeEnv, pOCIError Error) {
    Integer cell = 0;
    CheckOCIStatusEx(OCIAttrGet1(Param, 53, &cell, nullptr, Attribute, Error), UnicodeEnv, Error);
    return cell;
}

String TypeParamText(void* Param, ub4 Attribute, bool UnicodeEnv, pOCIError Error) {
    void* text = nullptr;
    ub4 length = 0;
    CheckOCIStatusEx(OCIAttrGet1(Param, 53, &text, &length, Attribute, Error), UnicodeEnv, Error);
    if (!text) return String();
    // The returned length is used from client 8100 on; below that the text is read up to its
    // terminator.
    return OCIVersion >= 8100 ? OCITextToStringLen(text, Integer(length), UnicodeEnv) : OCITextToString(text, UnicodeEnv);
}

String Unquoted(const String& Part) {
    TOCISQLInfo info;
    return info.UnQuote(Part);
}

TObjectTypes* ObjectTypesCache = nullptr;

// Frees the cache at program end and nulls the pointer, so that a type destroyed later finds no
// cache and skips its removal.
struct TObjectTypesFinalizer {
    ~TObjectTypesFinalizer() {
        delete ObjectTypesCache;
        ObjectTypesCache = nullptr;
    }
} ObjectTypesFinalizer;

// The error handle the calls of one describe report on, for its length: the owning
// connection's, taken in the connection's turn, else one of the describe's own; never the
// process-wide one, whose errors belong to whichever thread called last.
class TDescribeErrorScope {
public:
    // Members are initialised in the order they are declared, so the connection's turn is taken
    // before the slot's old value is read.
    TDescribeErrorScope(TOCIConnection* Connection, pOCIError& Slot) : busy_(Connection), slot_(Slot), outer_(Slot) {
        if (Connection) {
            Slot = Connection->OCIError();
        } else {
            own_.emplace();
            Slot = *own_;
        }
    }
    // The slot is restored before the members go: then the describe's own handle is freed and the
    // turn is given up last. The slot thus never points to a freed handle.
    ~TDescribeErrorScope() { slot_ = outer_; }
    TDescribeErrorScope(const TDescribeErrorScope&) = delete;
    TDescribeErrorScope& operator=(const TDescribeErrorScope&) = delete;

private:
    TOCIBusyGuard busy_;
    std::optional<TOCICallErrorHandle> own_;
    pOCIError& slot_;
    pOCIError outer_;
};

// The describe handle, freed however describing ends.
class TDescribeHandle {
public:
    TDescribeHandle(pOCIEnv Env, bool UnicodeEnv, pOCIError Error) {
        CheckOCIStatusEx(OCIHandleAlloc(Env, &handle_, 7, 0, nullptr), UnicodeEnv, Error);
    }
    ~TDescribeHandle() { OCIHandleFree(handle_, 7); }
    // A copy would free the same handle twice.
    TDescribeHandle(const TDescribeHandle&) = delete;
    TDescribeHandle& operator=(const TDescribeHandle&) = delete;
    void* Get() const { return handle_; }

private:
    void* handle_ = nullptr;
};

}  // namespace

// --- TOraType -----------------------------------------------------------------------------------

TOraType::TOraType(TOCIConnection* Connection, const String& Name) : FConnection(Connection) {
    FSvcCtx = Connection ? Connection->GetSvcCtx() : nullptr;
    Init(Name);
}

TOraType::TOraType(pOCISvcCtx SvcCtx, const String& Name) : FSvcCtx(SvcCtx) { Init(Name); }

TOraType::~TOraType() {
    // Instance is asked rather than Ensure, since the cache may already be gone at program end.
    if (TObjectTypes* cache = TObjectTypes::Instance()) cache->Remove(this);
}

void TOraType::Init(const String& Name) {
    // Listed before describing, so that an attribute referring back to this type finds it.
    SetName(NormalizeObjectName(Name));
    // Without this, a type holding a REF to itself would be described anew for that attribute, and
    // again inside it, without end.
    TObjectTypes::Ensure().Add(this);
    try {
        Describe(FSvcCtx, Name);
    } catch (...) {
        // No destructor runs for a type that fails to describe: it leaves the cache here.
        TObjectTypes::Ensure().Remove(this);
        throw;
    }
}

// A connection supplies both answers directly. Without one, the environment is read from the
// service context and then asked whether it works in Unicode. The error handle must be in place
// already, so callers open their error scope first.
void TOraType::TakeEnvironment(pOCISvcCtx SvcCtx, pOCIEnv& Env, bool& UnicodeEnv) {
    if (!SvcCtx) throw Exception(u"OCISvcCtx is not defined");
    if (FConnection) {
        Env = FConnection->OCIEnv();
        UnicodeEnv = FConnection->UnicodeEnv();
        return;
    }
    Env = nullptr;
    CheckOCIStatus(OCIAttrGet1(SvcCtx, 3, &Env, nullptr, 5, FDescribeError), FDescribeError);
    UnicodeEnv = IsUnicodeEnv(Env, FDescribeError);
}

// Finds the type descriptor, which needs schema and name apart and without quotes: "HR"."ADDRESS"
// is looked up as HR and ADDRESS. The describe call, by contrast, takes the full quoted name.
void TOraType::LookUpTDO(pOCIEnv Env, bool UnicodeEnv) {
    const String name = NormalizeObjectName(Name());
    const std::size_t dot = name.find(u'.');
    const String schema = dot == String::npos ? String() : Unquoted(name.substr(0, dot));
    const String typeName = Unquoted(dot == String::npos ? name : name.substr(dot + 1));
    sword status;
    {
        TOCIText schemaText(schema, UnicodeEnv);
        TOCIText typeText(typeName, UnicodeEnv);
        status = OCITypeByName(Env, FDescribeError, FSvcCtx, schemaText.Data(), ub4(schemaText.Length()),
                               typeText.Data(), ub4(typeText.Length()), nullptr, 0, 10, 0, &hType);
    }
    CheckOCIStatusEx(status, UnicodeEnv, FDescribeError);
}

void TOraType::Describe(pOCISvcCtx SvcCtx, const String& Name) {
    const TDescribeErrorScope scope(FConnection, FDescribeError);
    pOCIEnv env = nullptr;
    bool unicode = false;
    TakeEnvironment(SvcCtx, env, unicode);
    FSvcCtx = SvcCtx;
    // Attributes and sizes start afresh, since PlaceAttribute adds each attribute to the running
    // totals.
    ClearAttributes();
    FDataSize = 0;
    // The first two bytes of the indicator structure hold the null state of the object itself;
    // those of the attributes follow.
    FIndicatorSize = 2;
    FAlignNeaded = false;
    SetName(NormalizeObjectName(Name));
    LookUpTDO(env, unicode);

    TDescribeHandle describe(env, unicode, FDescribeError);
    {
        TOCIText text(this->Name(), unicode);
        CheckOCIStatusEx(
            OCIDescribeAny(FSvcCtx, FDescribeError, text.Data(), ub4(text.Length()), 1, 0, 6, describe.Get()),
            unicode, FDescribeError);
    }
    // The parameter belongs to the describe handle, so all reading from it must finish before that
    // handle goes out of scope.
    void* param = nullptr;
    CheckOCIStatusEx(OCIAttrGet1(describe.Get(), 7, &param, nullptr, 124, FDescribeError), unicode, FDescribeError);
    DescribeParameter(env, unicode, param);
    FValid = true;
}

// An object type yields one attribute per entry in its list. A collection yields a single
// attribute, its element, described by the same method, so both kinds share one layout code.
void TOraType::DescribeParameter(pOCIEnv, bool UnicodeEnv, void* Param) {
    FTypeCode = Word(TypeParamNumber(Param, 216, UnicodeEnv, FDescribeError));
    // Older clients are not asked and every type counts as final, which lets its values be
    // embedded in an outer instance.
    FFinal = OCIVersion >= 9000 ? Byte(TypeParamNumber(Param, 279, UnicodeEnv, FDescribeError)) != 0 : true;
    if (FTypeCode == 108 || FTypeCode == 58) {
        // XMLTYPE is told apart by its name alone, and only from client 9200; below that it is an
        // ordinary object.
        SetDataType(OCIVersion >= 9200 && Name() == u"\"SYS\".\"XMLTYPE\"" ? dcOraXML : dcObject);
        SetSize(0);
        const Integer count = Word(TypeParamNumber(Param, 228, UnicodeEnv, FDescribeError));
        void* list = nullptr;
        if (count > 0)
            CheckOCIStatusEx(OCIAttrGet1(Param, 53, &list, nullptr, 229, FDescribeError), UnicodeEnv, FDescribeError);
        // The library numbers parameters from 1.
        for (Integer position = 1; position <= count; ++position) {
            void* attributeParam = nullptr;
            CheckOCIStatusEx(OCIParamGet(list, 53, FDescribeError, &attributeParam, ub4(position)), UnicodeEnv,
                             FDescribeError);
            try {
                DescribeAttribute(UnicodeEnv, attributeParam);
            } catch (...) {
                // Each attribute's descriptor is freed on both ways out, as DescribeAttribute may
                // raise for an unsupported type.
                OCIDescriptorFree(attributeParam, 53);
                throw;
            }
            OCIDescriptorFree(attributeParam, 53);
        }
        return;
    }
    Assert(FTypeCode == 122, u"Unknown type code");
    const Word kind = Word(TypeParamNumber(Param, 217, UnicodeEnv, FDescribeError));
    Assert(kind == 247 || kind == 248, u"Unknown collection kind");
    SetDataType(kind == 247 ? dcArray : dcTable);
    void* element = nullptr;
    CheckOCIStatusEx(OCIAttrGet1(Param, 53, &element, nullptr, 227, FDescribeError), UnicodeEnv, FDescribeError);
    SetSize(TypeParamNumber(element, 234, UnicodeEnv, FDescribeError));
    DescribeAttribute(UnicodeEnv, element);
}

void TOraType::DescribeAttribute(bool UnicodeEnv, void* Param) {
    auto* attr = AddAttribute(new TAttribute());
    String name;
    try {
        name = TypeParamText(Param, 4, UnicodeEnv, FDescribeError);
    } catch (const EOraError&) {
        // A name that cannot be read is no failure: the attribute is then called ELEMENT.
        name.clear();
    }
    attr->SetName(name.empty() ? String(u"ELEMENT") : name);
    const Integer serverSize = Word(TypeParamNumber(Param, 1, UnicodeEnv, FDescribeError));
    const Integer serverType = Word(TypeParamNumber(Param, 2, UnicodeEnv, FDescribeError));
    attr->SetLength(0);
    attr->SetScale(0);
    Word indicatorBytes = 2;
    if (serverType == 108 || serverType == 110) {
        DescribeAttributeType(attr, UnicodeEnv, Param, indicatorBytes);
        // The target type has been described above only to be known. The REF itself is a pointer
        // with a two-byte indicator, so the sizes taken from the target are overwritten.
        if (serverType == 110) {
            attr->SetDataType(dcReference);
            attr->SetSize(4);
            attr->SetDataSize(ObjectPointerBytes);
            indicatorBytes = 2;
        }
    } else {
        Integer precision = 0, scale = 0;
        if (serverType == 2) {
            precision = Byte(TypeParamNumber(Param, 5, UnicodeEnv, FDescribeError));
            // The scale is a signed byte, so a stored 254 is read as -2.
            scale = ShortInt(Byte(TypeParamNumber(Param, 6, UnicodeEnv, FDescribeError)));
        }
        MapAttributeType(attr, serverType, serverSize, precision, scale, UnicodeEnv);
    }
    // Comes last, because the offset depends on the data type and sizes settled above.
    PlaceAttribute(attr, indicatorBytes);
}

void TOraType::MapAttributeType(TAttribute* Attr, Integer ServerType, Integer ServerSize, Integer Precision,
                                Integer Scale, bool UnicodeEnv) {
    // The size is that of the value on the client, the data size what the attribute takes up in
    // the instance.
    auto set = [Attr](Word dataType, Cardinal size, Word dataSize) {
        Attr->SetDataType(dataType);
        Attr->SetSize(size);
        Attr->SetDataSize(dataSize);
    };
    auto needsClient9 = [] {
        if (OCIVersion < 9000) throw Exception(u"Data type is not supported");
    };
    switch (ServerType) {
        case 1:
        case 96:
            Attr->SetLength(Word(ServerSize));
            Attr->SetFixed(ServerType == 96);
            // Both sizes include a terminator. For a server size of 20 that is 42 bytes in Unicode
            // and 21 otherwise; the instance holds only a pointer.
            if (UnicodeEnv) set(dcWideString, Cardinal(2 * ServerSize + 2), ObjectPointerBytes);
            else set(dcAnsiString, Cardinal(ServerSize + 1), ObjectPointerBytes);
            break;
        case 2: {
            Attr->SetLength(Word(Precision));
            Attr->SetScale(Word(Scale < 0 ? -Scale : Scale));
            // Every number takes 22 bytes in the instance, whatever the client type. With the
            // default limits, precision 9 and scale 0 give a 32-bit integer, while precision 10,
            // scale 2 or no precision give a float.
            if (Precision != 0 && Precision <= ObjectIntegerPrecision && Scale == 0) set(dcInt32, 4, 22);
            else if (Precision != 0 && Precision <= ObjectLargeIntPrecision && Scale == 0) set(dcInt64, 8, 22);
            else set(dcFloat, 8, 22);
            break;
        }
        case 12: set(dcDateTime, 8, 8); break;
        case 23:
            // Each byte becomes two characters, so 16 bytes need 32 and a terminator.
            Attr->SetLength(Word(2 * ServerSize));
            set(dcAnsiString, Cardinal(2 * ServerSize + 1), ObjectPointerBytes);
            break;
        case 100:
            set(dcFloat, 8, 4);
            // Both binary kinds are 8-byte floats on the client but take 4 or 8 bytes in the
            // instance; the subtype tells the two apart.
            Attr->SetSubDataType(dcOraBinaryFloat);
            break;
        case 101:
            set(dcFloat, 8, 8);
            Attr->SetSubDataType(dcOraBinaryDouble);
            break;
        case 112: {
            // A type described from a bare service context has no connection to ask and gets the
            // narrow kind.
            const bool wide = FConnection && FConnection->UseUnicode();
            set(wide ? dcOraWideClob : dcOraClob, 4, ObjectPointerBytes);
            break;
        }
        case 113: set(dcOraBlob, 4, ObjectPointerBytes); break;
        case 114: set(dcOraBFile, 4, ObjectPointerBytes); break;
        case 115: set(dcOraCFile, 4, ObjectPointerBytes); break;
        case 187: needsClient9(); set(dcOraTimeStamp, 4, ObjectPointerBytes); break;
        case 188: needsClient9(); set(dcOraTimeStampTZ, 4, ObjectPointerBytes); break;
        case 232: needsClient9(); set(dcOraTimeStampLTZ, 4, ObjectPointerBytes); break;
        case 189: needsClient9(); set(dcOraIntervalYM, 4, ObjectPointerBytes); break;
        case 190: needsClient9(); set(dcOraIntervalDS, 4, ObjectPointerBytes); break;
        default: Assert(false, u"Unknown data type"); break;
    }
}

// The attribute's own type, from the cache or described now; the attribute holds the reference.
void TOraType::DescribeAttributeType(TAttribute* Attr, bool UnicodeEnv, void* Param, Word& IndicatorBytes) {
    const String typeName =
        QuoteObjectName(TypeParamText(Param, 9, UnicodeEnv, FDescribeError) + u"." +
                        TypeParamText(Param, 8, UnicodeEnv, FDescribeError));
    TOraType* type = TObjectTypes::Instance() ? TObjectTypes::Instance()->FindType(FSvcCtx, typeName) : nullptr;
    // The same connection is passed on, so its turn is taken again while the outer describe still
    // holds it; the guard has to allow that within one thread.
    if (!type) type = FConnection ? new TOraType(FConnection, typeName) : new TOraType(FSvcCtx, typeName);
    Attr->SetObjectType(type);
    // The type stays usable below, because the attribute now holds its own reference.
    type->Release();
    Attr->SetDataType(type->DataType());
    Attr->SetSize(4);
    // Only a final object type is embedded whole, with its full indicator structure. A type that
    // may have subtypes has no fixed size, and this type's own size is still being added up, so
    // both are held by pointer.
    if (type->DataType() == dcObject && type->Final() && type != this) {
        // A nested type that contains pointers is padded to a whole number of them: 30 bytes take
        // 32 with 8-byte pointers.
        Attr->SetDataSize(type->AlignNeeded() ? AlignToPointer(type->DataSize()) : type->DataSize());
        IndicatorBytes = type->IndicatorSize();
    } else {
        Attr->SetDataSize(ObjectPointerBytes);
        IndicatorBytes = 2;
    }
}

// Appends the attribute to both structures. With 8-byte pointers, a number followed by a string
// gives offsets 0 and 24, the string moving up from 22, and a data size of 32. Their indicators
// sit at 2 and 4, for a total of 6.
void TOraType::PlaceAttribute(TAttribute* Attr, Word IndicatorBytes) {
    const auto* type = static_cast<TOraType*>(Attr->ObjectType());
    const bool aligned = IsHeldByPointer(Attr->DataType()) ||
                         (Attr->DataType() == dcObject && type && (type->AlignNeeded() || !type->Final() || type == this));
    if (aligned) {
        FDataSize = AlignToPointer(FDataSize);
        // Never reset while attributes are added; an outer type that embeds this one reads it to
        // align and pad the whole.
        FAlignNeaded = true;
    }
    Attr->SetOffset(FDataSize);
    FDataSize = Word(FDataSize + Attr->DataSize());
    Attr->SetIndicatorOffset(FIndicatorSize);
    FIndicatorSize = Word(FIndicatorSize + IndicatorBytes);
}

// Renews only the type descriptor for the given context. Attributes and layout from the full
// describe are kept, so values bound to them need no new offsets.
void TOraType::Describe(pOCISvcCtx SvcCtx) {
    const TDescribeErrorScope scope(FConnection, FDescribeError);
    pOCIEnv env = nullptr;
    bool unicode = false;
    TakeEnvironment(SvcCtx, env, unicode);
    FSvcCtx = SvcCtx;
    LookUpTDO(env, unicode);
    FValid = true;
}

// --- TObjectTypes -----------------------------------------------------------------------------

TObjectTypes* TObjectTypes::Instance() { return ObjectTypesCache; }

// First calls from several threads create one cache between them; until then Instance returns
// null.
TObjectTypes& TObjectTypes::Ensure() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!ObjectTypesCache) ObjectTypesCache = new TObjectTypes();
    });
    return *ObjectTypesCache;
}

// The type returned carries a reference the caller must release; null means none was found. The
// name has to match under the same service context, since a descriptor belongs to its session.
TOraType* TObjectTypes::FindType(pOCISvcCtx SvcCtx, const String& Name) {
    const String wanted = NormalizeObjectName(Name);
    TList* list = LockList();
    TOraType* found = nullptr;
    try {
        // A type whose last reference went stays listed until its destructor takes it out.
        for (Integer k = 0; k < list->Count() && !found; ++k) {
            auto* type = static_cast<TOraType*>(list->Items(k));
            // A type already on its way out refuses the reference, and the search goes on to a
            // newer one of the same name.
            if (type->SvcCtx() == SvcCtx && AnsiUpperCase(type->Name()) == wanted && type->AddRefIfHeld())
                found = type;
        }
    } catch (...) {
        UnlockList();
        throw;
    }
    UnlockList();
    // Called after unlocking, so the hook may use the cache itself; it also runs when nothing was
    // found, with null.
    if (TypeFoundHook) TypeFoundHook(found);
    return found;
}

void TObjectTypes::ClearTypes(pOCISvcCtx SvcCtx, bool LeaveTypes) {
    TList* list = LockList();
    // Gathered first, because removing entries during the scan would shift the ones not yet
    // visited.
    std::vector<TOraType*> types;
    for (Integer k = 0; k < list->Count(); ++k) {
        auto* type = static_cast<TOraType*>(list->Items(k));
        if (type->SvcCtx() == SvcCtx) types.push_back(type);
    }
    if (LeaveTypes) {
        // The types stay listed and keep their attributes; they are only marked as needing a new
        // describe.
        for (TOraType* type : types) type->Invalidate();
        UnlockList();
        return;
    }
    // Holding a reference on each while attributes go keeps every type alive until all have
    // dropped theirs; then only that reference is given back.
    for (TOraType* type : types) {
        type->AddRef();
        type->Invalidate();
        list->Remove(type);
    }
    UnlockList();
    // Done outside the lock, since dropping attributes may destroy other types, whose destructors
    // go back to the cache. If one type's attribute holds the last other reference to a second,
    // the extra reference keeps that second type valid for its own turn.
    for (TOraType* type : types) type->ClearAttributes();
    for (TOraType* type : types) type->Release();
}

Integer TObjectTypes::Count() {
    // The count is copied while the list is locked; it may be out of date as soon as the lock is
    // released.
    const Integer count = LockList()->Count();
    UnlockList();
    return count;
}
