#pragma once
// Form streaming: TWriter stores a component, its published properties, the values it
// defines through DefineProperties and its children; TReader reads them back into existing
// components or creates them through the class registry. The byte format is described in
// Filer.cpp.

#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <memory>
#include <vector>

class TStrings;

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

// The tags of stored values.
enum TValueType : Byte {
    vaNull = 0,  // end of a list
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaInt64 = 5,
    vaDouble = 6,
    vaString = 7,
    vaIdent = 8,
    vaFalse = 9,
    vaTrue = 10,
    vaBinary = 11,
    vaSet = 12,
    vaCollection = 13,
    vaNil = 14
};

class TFiler : public TObject {
    QV_CLASS(TFiler, TObject)

    explicit TFiler(TStream* Stream) : stream_(Stream) {}

    TStream* Stream() const { return stream_; }
    TComponent* Root() const { return root_; }
    void SetRoot(TComponent* Value) { root_ = Value; }
    // The object whose values the current one is compared with while writing (null when
    // writing without an ancestor, always null while reading).
    TPersistent* Ancestor() const { return ancestor_; }
    void SetAncestor(TPersistent* Value) { ancestor_ = Value; }

    // A value of the object being streamed that is not a published property. ReadData reads
    // exactly one value (WriteData writes one); HasData says whether there is anything to
    // write.
    virtual void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) = 0;
    // The same for raw bytes: the procedures read from and write to a stream of their own.
    virtual void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                                      bool HasData) = 0;

protected:
    TStream* stream_;
    TComponent* root_ = nullptr;
    TPersistent* ancestor_ = nullptr;
};

class TWriter : public TFiler {
    QV_CLASS(TWriter, TFiler)
    using TFiler::TFiler;

    // The whole stream: signature and root component (with its children).
    void WriteRootComponent(TComponent* Root);
    // The same, storing only what differs from Ancestor (a component of the same class).
    void WriteDescendent(TComponent* Root, TComponent* Ancestor);
    // One component record, children included.
    void WriteComponent(TComponent* Component);
    // Class, name, properties and children of a component (what WriteState calls).
    void WriteData(TComponent* Instance);
    // The published and defined properties of an object, closed by the end of list.
    void WriteProperties(TPersistent* Instance);
    void WriteCollection(TCollection* Value);

    void WriteSignature();
    void WriteListBegin();
    void WriteListEnd();
    void WriteInteger(Int64 Value);
    void WriteBoolean(bool Value);
    void WriteFloat(Extended Value);
    void WriteString(const String& Value);
    void WriteIdent(const String& Ident);
    // Unassigned as nil, Null, Boolean, integers, floating values (currency and dates by
    // their floating value) and texts; EWriteError "Invalid property value" for other kinds.
    void WriteVariant(const Variant& Value);
    void WriteBinary(const void* Data, Integer Count);

    void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
    void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;

private:
    void WriteValue(TValueType Value);
    void WriteName(const String& Name);
    void WriteRaw(const void* Data, std::size_t Count);
    void WritePropertiesOf(TPersistent* Instance, TPersistent* Ancestor);
    void WriteProperty(TPersistent* Instance, TPersistent* Ancestor, const TPropInfo* Prop);
    void WriteStrings(TStrings* Strings, TStrings* Ancestor);
    void WriteReference(TComponent* Value);
    String prefix_;  // "Font." while writing the properties of a nested object
    TComponent* rootAncestor_ = nullptr;
};

class TReader : public TFiler {
    QV_CLASS(TReader, TFiler)
    using TFiler::TFiler;

    // Reads the whole stream into Root (or, when Root is null, into a new component of the
    // stored class, without owner) and answers it. Children already owned by the root are
    // found by name; the others are created through FindClass. Every component read is
    // marked csLoading and csReading while the stream is read and gets Loaded at the end.
    TComponent* ReadRootComponent(TComponent* Root);
    // One component record: into Component, or into one created with the root as owner.
    TComponent* ReadComponent(TComponent* Component);
    // The properties and children of a component (what ReadState calls).
    void ReadData(TComponent* Instance);
    // One "name value" pair into Instance; names are dotted paths through nested objects.
    void ReadProperty(TPersistent* Instance);
    void ReadCollection(TCollection* Collection);

    void ReadSignature();
    TValueType NextValue();
    TValueType ReadValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    Int64 ReadInt64();
    // EReadError "Invalid property value" when the stored integer does not fit.
    Integer ReadInteger();
    bool ReadBoolean();
    Extended ReadFloat();
    String ReadString();
    String ReadIdent();
    // A value WriteVariant wrote (or the identifier Null older streams hold for Null);
    // EReadError "Invalid property value" for any other tag.
    Variant ReadVariant();
    // Skips one value of any kind.
    void SkipValue();

    void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
    void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;

private:
    friend class TReadWatch;
    struct TFixup {
        TPersistent* Instance;
        const TPropInfo* Prop;
        String Name;
    };
    void ReadRaw(void* Data, std::size_t Count);
    std::size_t CheckedLength(Int64 Count, std::size_t UnitSize);
    String ReadName();
    String ReadUtf16(std::size_t Units);
    void ReadPropValue(TPersistent* Instance, const TPropInfo* Prop);
    void ReadStrings(TStrings* Strings);
    void ResolveFixups();
    void EnterNesting();
    // Every component the read made or fills is watched: whatever frees one (its parent's
    // or owner's release on a failed read included), the read forgets it at once and never
    // frees or touches it again.
    void Watch(TComponent* Component);
    void Forget(TComponent* Component);
    // Frees what the read made from the newest down to Oldest (all of it when null).
    void FreeCreatedDownTo(TComponent* Oldest);
    void AbandonRead();

    String propName_;     // the defined property being looked for, cleared when found
    Integer depth_ = 0;   // nesting of components, lists and collections
    TComponent* parent_ = nullptr;  // the component whose children are being read
    std::vector<TComponent*> loaded_;
    std::vector<TComponent*> created_;  // made by this read, freed again when it fails
    std::vector<TFixup> fixups_;
    std::unique_ptr<TComponent> watch_;
};

// Stream helpers: a component (with its children) as a whole form stream, and back. With a
// null Instance, ReadComponentFromStream creates the stored class without owner.
void WriteComponentToStream(TStream& Stream, TComponent* Instance);
TComponent* ReadComponentFromStream(TStream& Stream, TComponent* Instance);
