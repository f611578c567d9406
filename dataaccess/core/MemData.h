#pragma once
// The record cache's foundation: internal data-type codes and field descriptors, shared
// (reference-counted) objects, blobs held in chains of pieces with rollback copies and
// optional zlib compression, database object types with their attributes, and the string
// heap that keeps variable-length text and bytes of records.
//
// Pieces, heap blocks and heap buffers are in-memory layouts only: their pointer slots are
// pointer-sized and every size derived from them is computed here. The compressed-piece
// layout (marker, uncompressed size, zlib stream) is also what reaches the database, and
// keeps its bytes exactly.

#include "dataaccess/core/CRParser.h"
#include "platform/db/DB.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

#include <array>
#include <atomic>
#include <functional>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <memory>
#include <vector>

// --- Internal data-type codes ----------------------------------------------------------------
// The code of a descriptor alone decides how its value sits in a record buffer.

constexpr Word dcUnknown = 0;
constexpr Word dcAnsiString = 1;     // zero-terminated ANSI text, inline, Length + 1 bytes
constexpr Word dcInt8 = 2;           // inline, 1 byte (or 2, written as a 16-bit integer)
constexpr Word dcInt16 = 3;
constexpr Word dcInt32 = 4;
constexpr Word dcFloat = 5;          // 8-byte double
constexpr Word dcDate = 6;           // date-time double
constexpr Word dcTime = 7;
constexpr Word dcDateTime = 8;
constexpr Word dcUInt16 = 9;
constexpr Word dcBoolean = 10;       // 16-bit, non-zero = true
constexpr Word dcInt64 = 11;
constexpr Word dcCurrency = 12;      // 8-byte double
constexpr Word dcBlob = 13;          // blob object
constexpr Word dcMemo = 14;          // blob object, ANSI text
constexpr Word dcObject = 15;        // shared object of the server layer
constexpr Word dcReference = 16;
constexpr Word dcArray = 17;
constexpr Word dcTable = 18;
constexpr Word dcVariant = 19;       // shared variant holder
constexpr Word dcAnsiStringRef = 20; // string-heap buffer
constexpr Word dcBytes = 21;         // exactly Length bytes, inline
constexpr Word dcVarBytes = 22;      // 16-bit count + bytes, inline, Length + 2 bytes
constexpr Word dcVarBytesRef = 23;   // string-heap buffer
constexpr Word dcUInt32 = 24;
constexpr Word dcWideString = 25;    // zero-terminated UTF-16 text, inline, (Length + 1) x 2 bytes
constexpr Word dcWideStringRef = 26; // string-heap buffer
constexpr Word dcBCD = 27;           // value x 10,000 as a 64-bit integer
constexpr Word dcFMTBCD = 28;        // 34-byte TBcd
constexpr Word dcGuid = 29;          // GUID as zero-terminated ANSI text
constexpr Word dcWideMemo = 30;      // blob object flagged Unicode
constexpr Word dcSQLTimeStamp = 31;  // 16-byte TSQLTimeStamp
constexpr Word dcCursor = 32;        // cursor object of the server layer

// The kinds whose descriptors carry an object type and expand into child descriptors.
bool IsObjectDataType(Word dataType);

// --- Shared objects ------------------------------------------------------------------------

// A value several record buffers may point to at once. The count is 1 after creation; the
// release that finds 1 destroys the object. Free is Release, so FreeAndNil works on these
// objects too.
class TSharedObject : public TObject {
    QV_CLASS(TSharedObject, TObject)

    TSharedObject() = default;
    ~TSharedObject() override;

    Integer RefCount() const { return FRefCount.load(std::memory_order_relaxed); }
    // The handle of code that holds the object by handle: its own address.
    Pointer GCHandle() { return this; }
    // Raises Exception "Invalid SharedObject" when the count is 0.
    void CheckValid() const;
    // The count is shared by the threads that hold the object (a type of the process-wide type
    // cache, for one): each change is one step of its own.
    void AddRef() { FRefCount.fetch_add(1, std::memory_order_relaxed); }
    // A reference for a finder that holds none (under the lock of a list the object leaves as
    // it is destroyed): false once the last reference is gone, for the object is going then.
    bool AddRefIfHeld();
    // A count of 0 or less is an assertion failure ("<class>.Free RefCount = <n>").
    void Release();
    void Free() { Release(); }
    // Server-side objects drop their server handles.
    virtual void Disconnect() {}

protected:
    std::atomic<Integer> FRefCount{1};
};

// --- Object types and attributes --------------------------------------------------------------

class TAttribute;

// The description of a database object, reference, array or nested-table type; the server
// layer derives its own and fills it. Owns its attributes.
class TObjectType : public TSharedObject {
    QV_CLASS(TObjectType, TSharedObject)

    TObjectType() = default;
    ~TObjectType() override;

    const String& Name() const { return FName; }
    void SetName(const String& value) { FName = value; }
    Word DataType() const { return FDataType; }
    void SetDataType(Word value) { FDataType = value; }
    // For an array type, the number of elements it declares.
    Integer Size() const { return FSize; }
    void SetSize(Integer value) { FSize = value; }

    Integer AttributeCount() const { return static_cast<Integer>(FAttributes.size()); }
    // 0-based; an index outside the list raises EListError "List index out of bounds (%d)".
    TAttribute* Attributes(Integer index) const;
    TAttribute* GetAttribute(Integer index) const { return Attributes(index); }
    // Appends an attribute the type then owns; it becomes the attribute's owner and the
    // attribute's number is its 1-based position.
    TAttribute* AddAttribute(TAttribute* attribute);

    // The attribute at a path such as "ADDR.LINES[3]" (any letter case), nil when none.
    TAttribute* FindAttribute(const String& name) const;
    // Exception "Attribute %s not found" where FindAttribute answers nil.
    TAttribute* AttributeByName(const String& name) const;

protected:
    void ClearAttributes();

private:
    String FName;
    Word FDataType = dcUnknown;
    Integer FSize = 0;
    std::vector<std::unique_ptr<TAttribute>> FAttributes;
};

class TAttribute : public TObject {
    QV_CLASS(TAttribute, TObject)

    TAttribute() = default;
    ~TAttribute() override;

    const String& Name() const { return FName; }
    void SetName(const String& value) { FName = value; }
    Word DataType() const { return FDataType; }
    void SetDataType(Word value) { FDataType = value; }
    Word SubDataType() const { return FSubDataType; }
    void SetSubDataType(Word value) { FSubDataType = value; }
    bool Fixed() const { return FFixed; }
    void SetFixed(bool value) { FFixed = value; }
    Word Length() const { return FLength; }
    void SetLength(Word value) { FLength = value; }
    Word Scale() const { return FScale; }
    void SetScale(Word value) { FScale = value; }
    Cardinal Size() const { return FSize; }
    void SetSize(Cardinal value) { FSize = value; }
    Word DataSize() const { return FDataSize; }
    void SetDataSize(Word value) { FDataSize = value; }
    Word Offset() const { return FOffset; }
    void SetOffset(Word value) { FOffset = value; }
    Word IndicatorOffset() const { return FIndicatorOffset; }
    void SetIndicatorOffset(Word value) { FIndicatorOffset = value; }
    Word AttributeNo() const { return FAttributeNo; }
    void SetAttributeNo(Word value) { FAttributeNo = value; }

    // The attribute's own type when it is object-like ("ELEMENT" is an array's element). A
    // reference is held on it unless it is the owner's own type (same name), which would
    // otherwise keep a self-referencing type alive.
    TObjectType* ObjectType() const { return FObjectType; }
    void SetObjectType(TObjectType* value);
    // The type the attribute belongs to (not counted).
    TObjectType* Owner() const { return FOwner; }
    void SetOwner(TObjectType* value) { FOwner = value; }

private:
    bool IsOwnerType(const TObjectType* type) const;
    String FName;
    Word FDataType = dcUnknown;
    Word FSubDataType = dcUnknown;
    bool FFixed = false;
    Word FLength = 0;
    Word FScale = 0;
    Cardinal FSize = 0;
    Word FDataSize = 0;
    Word FOffset = 0;
    Word FIndicatorOffset = 0;
    Word FAttributeNo = 0;
    TObjectType* FObjectType = nullptr;
    // Whether FObjectType carries a reference of ours, decided when it was set, so that a
    // later rename of the owner cannot unbalance the count.
    bool FCountedType = false;
    TObjectType* FOwner = nullptr;
};

// A database object value held by pointer in a record; the server layer derives its object,
// reference, array and nested-table classes and answers attribute values by path.
class TDBObject : public TSharedObject {
    QV_CLASS(TDBObject, TSharedObject)

    TDBObject() = default;
    ~TDBObject() override;

    TObjectType* ObjectType() const { return FObjectType; }
    // Releases the previous type and holds a reference on the new one.
    void SetObjectType(TObjectType* value);

    // The value at path in the record cache's native form. NativeBuffer false means Buffer is
    // a fresh block (Marshal::AllocHGlobal) the caller frees. Here: blank, no value.
    virtual void GetAttributeValue(const String& path, Pointer& buffer, bool& isBlank, bool& nativeBuffer);
    // Stores a value at path; a nil source sets the attribute null. Nothing here.
    virtual void SetAttributeValue(const String& path, const void* source);
    virtual bool GetAttrIsNull(const String& path);

private:
    TObjectType* FObjectType = nullptr;
};

// --- Blob pieces --------------------------------------------------------------------------------

class TCRBlobData;

// Header of a piece: Size bytes of data follow it. Blob is the chain that holds the piece,
// nil while it is in none.
struct TPieceHeader {
    TCRBlobData* Blob;
    Cardinal Size;
    Cardinal Used;
    TPieceHeader* Prev;
    TPieceHeader* Next;
    Word Test;
};
using PPieceHeader = TPieceHeader*;

// Bytes in front of a piece's data; a multiple of 8 so the data stays aligned.
constexpr Cardinal PieceHeaderSize = (sizeof(TPieceHeader) + 7) / 8 * 8;
// Capacity of the pieces a blob allocates: a piece with its header takes 64 KB. A
// process-wide variable that nothing changes.
extern Cardinal DefaultPieceSize;

Byte* PieceDataPtr(PPieceHeader piece);
Cardinal* PieceUsedPtr(PPieceHeader piece);

// Blob content: the concatenation of each piece's first Used bytes, in chain order. Positions
// and counts are in bytes.
class TCRBlobData : public TSharedObject {
    QV_CLASS(TCRBlobData, TSharedObject)

    TCRBlobData() = default;
    ~TCRBlobData() override;

    virtual Cardinal GetSize();
    // Smaller truncates; larger appends one piece of the difference, zero-filled.
    virtual void SetSize(Cardinal value);
    virtual void Clear();
    // 0 clears; otherwise pieces are kept and their Used cut so the content ends at newSize.
    virtual void Truncate(Cardinal newSize);
    // Count 0 means up to the end; answers the bytes copied (0 beyond the end).
    virtual Cardinal Read(Cardinal position, Cardinal count, void* dest);
    // Overwrites in place and appends beyond the end; a position beyond the end first fills
    // the gap with zero bytes. A write past 4 GB raises Exception "Blob too large".
    virtual void Write(Cardinal position, Cardinal count, const void* source);

    // The sum of Used over the chain (the stored bytes, compressed or not).
    Cardinal GetDataSize() const;

    // A piece of size data bytes (0 is an assertion failure), in no chain.
    static void AllocPiece(PPieceHeader& piece, Cardinal size);
    // size 0 frees the piece (nil); otherwise resizes it, cutting Used and mending links.
    static void ReallocPiece(PPieceHeader& piece, Cardinal size);
    // Unlinks the piece from its chain when it is in one, then frees it.
    static void FreePiece(PPieceHeader piece);
    void AppendPiece(PPieceHeader piece);
    // The piece must be in this chain (assertion failure otherwise).
    void DeletePiece(PPieceHeader piece);
    // Shrinks the piece to Used; a piece with nothing used disappears.
    static void CompressPiece(PPieceHeader& piece);
    PPieceHeader FirstPiece() const { return FFirstPiece; }
    Cardinal PieceSize() const { return FPieceSize; }
    void SetPieceSize(Cardinal value);

    void Compress();
    // One piece holding the whole content.
    void Defrag();
    // Dest takes over this chain; this storage keeps one fresh piece holding a copy.
    void CopyTo(TCRBlobData* dest);

    // Line ends of the whole content: LF to CR LF (a CR LF pair stays, a lone CR stays) and
    // CR LF to LF, for 8-bit and for UTF-16 text.
    void AddCRString();
    void RemoveCRString();
    void AddCRUnicode();
    void RemoveCRUnicode();

    // For UTF-16 content: the byte position of an 8-bit character position; Exception
    // "Invalid BLOB position" inside a multi-byte character or beyond the content.
    Cardinal TranslatePosition(Cardinal position);
    // The length of UTF-16 content as 8-bit text.
    Cardinal GetSizeAnsi();

protected:
    // Brings the content into plain form before it is read piece by piece.
    virtual void MakePlain() {}
    void ReplaceChain(PPieceHeader first);

    PPieceHeader FFirstPiece = nullptr;
    Cardinal FPieceSize = DefaultPieceSize;

private:
    PPieceHeader AppendBytes(PPieceHeader end, const Byte* source, Cardinal count, Cardinal allocSize);
    // The size and the piece holding the end of the content, when the last piece holds it and
    // nothing but Write and reads touched the chain since they were noted; appends then need
    // no walk. A caller that fills the last piece itself only grows its Used, which is read
    // afresh; every other change of the chain goes through an operation that forgets them.
    bool KnownEnd(Cardinal& size, PPieceHeader& end) const;
    void NoteEnd(Cardinal size, PPieceHeader end) const;
    void ForgetEnd() const { FEndPiece = nullptr; }
    void ConvertLineEnds(Cardinal unit, bool addCR);

    mutable PPieceHeader FEndPiece = nullptr;
    mutable Cardinal FSizeBeforeEnd = 0;
};

// A large value: storage with one reference held, an optional rollback copy of the previous
// content, and a valid mark.
class TBlob : public TSharedObject {
    QV_CLASS(TBlob, TSharedObject)

    explicit TBlob(bool isUnicode = false);
    ~TBlob() override;

    // The storage class: TCRBlobData here.
    virtual TCRBlobData* CreateBlobData();
    // Makes sure the content is present before it is read (large objects load it).
    virtual void CheckValue() {}
    // Keeps the content as the rollback copy; Exception "Blob must be in cached mode" without
    // RollbackEnabled.
    virtual void SaveToRollback();
    virtual Cardinal Size();
    virtual void SetSize(Cardinal value);
    bool IsUnicode() const { return FIsUnicode; }
    // Exception "Cannot change IsUnicode if Size > 0" for a change while there is data.
    virtual void SetIsUnicode(bool value);
    virtual Cardinal GetSizeAnsi();
    virtual void FreeBlob() {}
    virtual Cardinal Read(Cardinal position, Cardinal count, void* dest);
    virtual void Write(Cardinal position, Cardinal count, const void* source);
    virtual void Clear();
    virtual void Truncate(Cardinal newSize);
    virtual void Defrag();
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream);
    virtual void Commit();
    virtual void Cancel();

    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName);
    void Assign(TBlob* source);
    void Compress();

    bool RollbackEnabled() const { return FNeedRollback; }
    void SetRollbackEnabled(bool value) { FNeedRollback = value; }
    void EnableRollback() { FNeedRollback = true; }
    bool CanRollback() const { return FRollback != nullptr; }
    // The kept copy of the previous content, nil when there is none (not counted).
    TCRBlobData* RollbackData() const { return FRollback; }
    // On: while a rollback copy exists, reads see it (old values); off: the current content.
    bool UseRollback() const { return FStoredData != nullptr; }
    void SetUseRollback(bool value);

    TCRBlobData* GetData() const { return FData; }
    void SetData(TCRBlobData* value);

    // Unicode blobs only (assertion failure otherwise).
    Cardinal TranslatePosition(Cardinal position);
    void AddCR();
    void RemoveCR();

    TBytes AsBytes();
    void SetAsBytes(const TBytes& value);
    AnsiString AsAnsiString();
    void SetAsAnsiString(const AnsiString& value);
    WideString AsWideString();
    void SetAsWideString(const WideString& value);
    String AsString() { return AsWideString(); }
    void SetAsString(const String& value) { SetAsWideString(value); }

    Cardinal PieceSize() const { return FData->PieceSize(); }
    void SetPieceSize(Cardinal value) { FData->SetPieceSize(value); }
    void AllocPiece(PPieceHeader& piece, Cardinal size) { TCRBlobData::AllocPiece(piece, size); }
    void ReallocPiece(PPieceHeader& piece, Cardinal size) { TCRBlobData::ReallocPiece(piece, size); }
    void FreePiece(PPieceHeader piece) { TCRBlobData::FreePiece(piece); }
    void AppendPiece(PPieceHeader piece) { FData->AppendPiece(piece); }
    void DeletePiece(PPieceHeader piece) { FData->DeletePiece(piece); }
    void CompressPiece(PPieceHeader& piece) { TCRBlobData::CompressPiece(piece); }
    PPieceHeader FirstPiece() const { return FData->FirstPiece(); }

    // Exception "Invalid BLOB" when the valid mark is missing.
    void CheckBlobValid() const;

protected:
    TBlob(bool isUnicode, TCRBlobData* data);
    void CheckCached() const;
    void SaveToRollbackIfDue();

    TCRBlobData* FData = nullptr;
    bool FIsUnicode = false;
    bool FNeedRollback = false;
    TCRBlobData* FRollback = nullptr;
    TCRBlobData* FStoredData = nullptr;
    Byte Test = 0;
};

// --- Compressed blobs -------------------------------------------------------------------------

// Enumerations whose names other units share live in this unit's namespace, reached from
// here and from any unit that includes only this one by the using-directive below, and
// through the unit's name where two such units meet.
namespace MemData {
// Where a dataset keeps binary large values compressed.
enum TCompressBlobMode { cbNone, cbClient, cbServer, cbClientServer };
}  // namespace MemData
using namespace MemData;

// The first bytes of a compressed piece.
extern const std::array<Byte, 16> CompressedBlobMarker;
// Marker and uncompressed size in front of the zlib stream.
constexpr Cardinal CompressedHeaderSize = 20;
// Values of this many bytes or fewer are never compressed.
constexpr Cardinal MinCompressSize = 50;

// Storage that can hold its content as one compressed piece and inflates it on demand.
// Errors: Exception "Blob is not compressed"; EDecompressionError "Invalid compressed blob
// size", "Invalid compressed blob header", "Invalid compressed blob data" and "Invalid
// uncompressed blob size"; the storage keeps its content when they are raised.
class TCompressedBlobData : public TCRBlobData {
    QV_CLASS(TCompressedBlobData, TCRBlobData)

    TCompressedBlobData() = default;

    Cardinal GetSize() override;
    void SetSize(Cardinal value) override;
    void Truncate(Cardinal newSize) override;
    Cardinal Read(Cardinal position, Cardinal count, void* dest) override;
    void Write(Cardinal position, Cardinal count, const void* source) override;

    bool IsCompressed() const;
    // The size stored in the compressed piece, checked against what the stream can hold.
    Cardinal UnCompressedSize() const;
    Cardinal GetCompressedSize() const;
    // Answers whether anything had to change.
    bool SetCompressed(bool value);

protected:
    void MakePlain() override { SetCompressed(false); }

private:
    // A new piece holding count bytes compressed, nil when compression fails or does not pay.
    PPieceHeader CompressPieceData(const void* source, Cardinal count);
    // Inflates the content into dest, which holds expected bytes; answers the bytes produced.
    Cardinal UncompressPieceData(void* dest, Cardinal expected);
};

class TCompressedBlob : public TBlob {
    QV_CLASS(TCompressedBlob, TBlob)

    explicit TCompressedBlob(bool isUnicode = false);

    TCRBlobData* CreateBlobData() override;
    bool Compressed() const;
    void SetCompressed(bool value);
    Cardinal CompressedSize() const;

protected:
    TCompressedBlob(bool isUnicode, TCRBlobData* data) : TBlob(isUnicode, data) {}

private:
    TCompressedBlobData* CompressedData() const;
};

// --- Field descriptors ------------------------------------------------------------------------

enum TFieldDescKind { fdkData, fdkCached, fdkCalculated };

// One column of a record set. Server layers derive their own descriptor classes; a record set
// names the class to create through its class information.
class TFieldDesc : public TObject {
    QV_CLASS(TFieldDesc, TObject)

    TFieldDesc() = default;
    ~TFieldDesc() override;

    const String& Name() const { return FName; }
    void SetName(const String& value) { FName = value; }
    const String& ActualName() const { return FActualName; }
    void SetActualName(const String& value) { FActualName = value; }
    Word DataType() const { return FDataType; }
    void SetDataType(Word value) { FDataType = value; }
    Word SubDataType() const { return FSubDataType; }
    void SetSubDataType(Word value) { FSubDataType = value; }
    Word Length() const { return FLength; }
    void SetLength(Word value) { FLength = value; }
    Word Scale() const { return FScale; }
    void SetScale(Word value) { FScale = value; }
    Word FieldNo() const { return FFieldNo; }
    void SetFieldNo(Word value) { FFieldNo = value; }
    Word ActualFieldNo() const { return FActualFieldNo; }
    void SetActualFieldNo(Word value) { FActualFieldNo = value; }
    Cardinal Size() const { return FSize; }
    void SetSize(Cardinal value) { FSize = value; }
    Integer Offset() const { return FOffset; }
    void SetOffset(Integer value) { FOffset = value; }
    Integer DataOffset() const { return FDataOffset; }
    void SetDataOffset(Integer value) { FDataOffset = value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool value) { FRequired = value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool IsKey() const { return FIsKey; }
    void SetIsKey(bool value) { FIsKey = value; }
    bool Fixed() const { return FFixed; }
    void SetFixed(bool value) { FFixed = value; }
    bool Hidden() const { return FHidden; }
    void SetHidden(bool value) { FHidden = value; }
    // Holds one reference on the type.
    TObjectType* ObjectType() const { return FObjectType; }
    void SetObjectType(TObjectType* value);
    TFieldDesc* ParentField() const { return FParentField; }
    void SetParentField(TFieldDesc* value) { FParentField = value; }
    bool HiddenObject() const { return FHiddenObject; }
    void SetHiddenObject(bool value) { FHiddenObject = value; }
    Pointer Handle() const { return FHandle; }
    void SetHandle(Pointer value) { FHandle = value; }
    // Set on top-level descriptors whose name another shares, while names are made unique.
    bool Reserved() const { return FReserved; }
    void SetReserved(bool value) { FReserved = value; }
    TFieldDescKind FieldDescKind() const { return FFieldDescKind; }
    void SetFieldDescKind(TFieldDescKind value) { FFieldDescKind = value; }

    bool HasParent() const { return FParentField != nullptr; }
    // Copies Name, ActualName, DataType, Length, Scale, Size, Offset, Required and FieldNo.
    void Assign(TFieldDesc* fieldDesc);

private:
    String FName;
    String FActualName;
    Word FDataType = dcUnknown;
    Word FSubDataType = dcUnknown;
    Word FLength = 0;
    Word FScale = 0;
    Word FFieldNo = 0;
    Word FActualFieldNo = 0;
    Cardinal FSize = 0;
    Integer FOffset = 0;
    Integer FDataOffset = 0;
    bool FRequired = false;
    bool FReadOnly = false;
    bool FIsKey = false;
    bool FFixed = false;
    bool FHidden = false;
    TObjectType* FObjectType = nullptr;
    TFieldDesc* FParentField = nullptr;
    bool FHiddenObject = false;
    Pointer FHandle = nullptr;
    bool FReserved = false;
    TFieldDescKind FFieldDescKind = fdkData;
};

// Names of array elements under a column: "[" + index + "]" unless a record set says otherwise.
using TArrayElementNameFunc = std::function<String(TObjectType* objectType, Integer index)>;
String DefaultArrayElementName(Integer index);

// How many element descriptors an array column gets at most (100; process-wide).
extern Integer MaxArrayElements;

// A record set's descriptors in FieldNo order; owns them.
class TFieldDescs : public TList {
    QV_CLASS(TFieldDescs, TList)

    TFieldDescs() = default;
    ~TFieldDescs() override;

    TFieldDesc* Items(Integer index) const { return static_cast<TFieldDesc*>(TList::Items(index)); }
    TFieldDesc* GetItem(Integer index) const { return Items(index); }
    // Frees every descriptor, then empties the list.
    void Clear() override;

    // Top-level names first, then full paths of children (names with "." or "[") or child
    // names; case-insensitive in the user's locale. Nil when nothing matches.
    TFieldDesc* FindField(const String& name) const;
    // Exception "Field %s not found" where FindField answers nil.
    TFieldDesc* FieldByName(const String& name) const;

    // Appends the child descriptors of an object-like column of type objectType (parentField
    // nil for a top-level type), created as fieldDescType, recursing into object and array
    // attributes. Arrays give min(declared size, MaxArrayElements) elements, one with
    // sparseArrays.
    void CreateObjectFields(TObjectType* objectType, TFieldDesc* parentField, TClass fieldDescType,
                            bool sparseArrays, const TArrayElementNameFunc& arrayElementName);

    // Makes top-level names unique: the first of equal names (case-insensitive, in FieldNo
    // order) keeps its name, the others get "_1", "_2"...; unnamed columns become "_0", "_1"...
    // Names a suffix would collide with are suffixed in turn.
    void MakeNamesUnique();
};

// --- String heap ------------------------------------------------------------------------------

// Reference-counted buffers for the variable-length text and bytes of a record set. Small
// buffers (up to 2,000 bytes) are carved from 16 KB blocks in 250 classes of 8 bytes with a
// free list per class; larger ones come from the program heap. In front of each buffer: its
// size (32-bit) and its count (16-bit: 101 for one holder, 100 while free).
class TStringHeap : public TObject {
    QV_CLASS(TStringHeap, TObject)

    static constexpr Integer SmallCount = 250;
    static constexpr Integer Align = 8;
    static constexpr Integer SmallSize = SmallCount * Align;   // 2,000
    static constexpr Integer BlockSize = 16384;
    static constexpr Integer BufHeaderSize = 6;                // size + count
    static constexpr Integer BlockHeaderSize = sizeof(Pointer);
    static constexpr Integer BlockDataSize = BlockSize - BlockHeaderSize;
    static constexpr Word RefNone = 100;
    static constexpr Word RefOne = 101;

    TStringHeap();
    ~TStringHeap() override;

    // At least size data bytes with count 101; nil for size <= 0.
    Pointer NewBuf(Integer size);
    // len bytes (-1: up to the terminator), trailing blanks dropped with trim, terminated.
    Pointer AllocStr(const AnsiChar* str, bool trim = false, Integer len = -1);
    // The same for UTF-16 text, len in characters.
    Pointer AllocWideStr(const WideChar* str, bool trim = false, Integer len = -1);
    Pointer ReAllocStr(Pointer str, bool trim = false);
    Pointer ReAllocWideStr(Pointer str, bool trim = false);
    // Assertion "AddRefStr failed" on a free buffer; nil is ignored.
    void AddRef(Pointer buf);
    // Drops one reference; the last returns the buffer, and then the answer is true. The
    // answer comes from the same locked step as the release, so a caller deciding whether its
    // pointer still names a live buffer need not read the count on its own. Assertion
    // "DisposeBuf failed" on a free buffer; nil is ignored.
    bool DisposeBuf(Pointer buf);
    // Frees every block at once; large buffers are released only by DisposeBuf.
    void Clear();

    bool Empty() const { return FEmpty; }
    // Some buffer since the last Clear came from the program heap.
    bool SysGetMem() const { return FSysGetMem; }
    bool ThreadSafety() const { return FThreadSafetyCS != nullptr; }
    void SetThreadSafety(bool value);

    // The count and size fields in front of a buffer. A plain read, without the lock: while
    // other threads may change the count, only DisposeBuf's answer says whether it went.
    static Word RefCount(const void* buf);
    static Integer BufSize(const void* buf);

private:
    Pointer InternalNewBuf(Integer size);
    bool InternalDisposeBuf(Pointer buf);
    void InternalClear();
    void PushFree(Byte* buf, Integer cls);
    void StartBlock();

    std::array<Byte*, SmallCount> FSmallTab{};
    Integer FFree = 0;
    Byte* FRoot = nullptr;
    bool FEmpty = true;
    bool FSysGetMem = false;
    std::unique_ptr<TCriticalSection> FThreadSafetyCS;
};

// --- Record sets: shared declarations ---------------------------------------------------------

class TData;
class TMemData;

// The forms a date value takes outside the record buffer, which always holds a date-time double.
enum TDateFormat {
    dfMSecs,    // double: milliseconds since 0001-01-01 (timestamp milliseconds)
    dfDateTime, // double: the date-time itself
    dfTime,     // 32-bit: milliseconds since midnight
    dfDate      // 32-bit: day number, 1 = 0001-01-01
};

enum TItemStatus : Byte { isUnmodified, isUpdated, isAppended, isDeleted };
using TItemTypes = TSet<TItemStatus, 8>;
enum TUpdateRecAction : Byte { urFail, urAbort, urSkip, urRetry, urApplied, urNone, urSuspended };
// The record cache's update kinds are the host framework's (same ordinals: update, insert,
// delete), so the two layers hand kinds to each other unchanged.
using TUpdateRecKind = TUpdateKind;
constexpr TUpdateRecKind ukUpdate = ukModify;
using TUpdateRecKinds = TSet<TUpdateRecKind, 8>;
enum TItemFilterState : Byte { fsNotChecked, fsNotOmitted, fsOmitted };

// A set of internal data-type codes 0..255.
class TFieldTypeSet {
public:
    TFieldTypeSet() = default;
    TFieldTypeSet(std::initializer_list<Word> codes) {
        for (Word c : codes) Include(c);
    }
    TFieldTypeSet& Include(Word code) {
        if (code < 256) FBits[code / 64] |= UInt64(1) << (code % 64);
        return *this;
    }
    bool Contains(Word code) const { return code < 256 && (FBits[code / 64] >> (code % 64)) & 1; }

private:
    std::array<UInt64, 4> FBits{};
};

using TOnModifyRecord = std::function<void()>;
using TOnApplyRecord = std::function<void(TUpdateRecKind updateKind, TUpdateRecAction& action, bool lastItem)>;
using TOnFieldsChanged = std::function<void()>;
using TOnGetCachedFields = std::function<void()>;
// Fills the calculated area of buffer; source is the stored record it was copied from (nil
// when the record is filled in place).
using TOnGetCachedBuffer = std::function<void(void* buffer, void* source)>;
// A record buffer in, whether it is accepted out.
using TFilterFunc = std::function<bool(void* recBuf)>;

// Holder of a dcVariant value; the record buffer keeps a pointer to it.
class TVariantObject : public TSharedObject {
    QV_CLASS(TVariantObject, TSharedObject)

    TVariantObject() = default;
    Variant FValue;
};

// Hooks the components' user-interface unit fills at start-up; empty until then, and the
// record cache runs silently while they are.
using TWaitProc = std::function<void()>;
using TApplicationTitleProc = std::function<String()>;
extern TWaitProc StartWaitProc;
extern TWaitProc StopWaitProc;
extern TApplicationTitleProc ApplicationTitleProc;
void CallStartWaitHook();
void CallStopWaitHook();
String GetApplicationTitle();

// --- Items, blocks and bookmarks ----------------------------------------------------------------
//
// In-memory layouts only. An item header carries four pointer slots and its bytes; a block
// header two counts and two pointer slots. Both are laid out by the compiler and every size
// below is computed from them.
//
// Record sizes are kept odd (TData::InitFields). With the packed 25-byte item header and
// 13-byte block header that made every item (header + record) an even number of bytes and
// put every stored record at an even offset in its block. With native headers the offsets are
// guaranteed differently: the item stride is the header plus the record rounded up to the
// pointer size, and both headers are multiples of it, so every item header is pointer-aligned
// and every record starts at a pointer-aligned offset whatever RecordSize is. The odd
// RecordSize itself stays, since dataset buffers are laid out from it.

struct TBlockHeader;
struct TItemHeader;
using PBlockHeader = TBlockHeader*;
using PItemHeader = TItemHeader*;

// The block that holds an item is not kept in it: the block manager finds it from the item's
// address (TBlockManager::BlockOf). Nor is the rollback copy of a cached update, which few
// items ever have: the block manager keeps those apart (RollbackOf). Each saves a pointer in
// every record. The serial and the four states share one 32-bit word, so the header is three
// pointer slots and a record of an odd size up to 8n + 7 costs a stride of 8n + 32 bytes.
struct TItemHeader {
    PItemHeader Prev;
    PItemHeader Next;
    Integer Order;             // number among visible records, before the record-number offset
    Cardinal Serial : 24;      // tells a reused item from the one a bookmark named; never 0 in use
    TItemStatus Status : 2;
    TUpdateRecAction UpdateResult : 3;
    TItemFilterState FilterResult : 2;
    Byte Flag : 1;             // ItemFree or ItemInUse
};

struct TBlockHeader {
    Word ItemCount;
    Word UsedItems;
    PBlockHeader Prev;
    PBlockHeader Next;
    Byte Test;
};

constexpr Integer ItemHeaderSize = (sizeof(TItemHeader) + sizeof(Pointer) - 1) / sizeof(Pointer) * sizeof(Pointer);
constexpr Integer BlockHeaderSize = (sizeof(TBlockHeader) + sizeof(Pointer) - 1) / sizeof(Pointer) * sizeof(Pointer);
static_assert(sizeof(TItemHeader) == 2 * sizeof(Pointer) + 8, "the serial and the states share one word");
constexpr Cardinal ItemSerialMask = (Cardinal(1) << 24) - 1;
constexpr Byte ItemFree = 0;
constexpr Byte ItemInUse = 1;

// A position that survives inserts, deletes and re-sorting while the record set stays open.
struct TRecBookmark {
    Integer RefreshIteration;
    Integer Order;             // record number, -1 when there was no current record
    PItemHeader Item;
    Cardinal Serial;
};
constexpr Integer BookmarkSize = sizeof(TRecBookmark);

// Carves items from blocks, one allocation per block (DefaultItemCount items first, larger ones
// as the set grows). Items of a block go back to the free list when released; the block itself
// goes when its last item does. The newest block's items join the free list a few at a time as
// it runs dry, so the pages of items no record has used yet are never written and cost nothing.
class TBlockManager : public TObject {
    QV_CLASS(TBlockManager, TObject)

    TBlockManager() = default;
    ~TBlockManager() override;

    Integer RecordSize() const { return FRecordSize; }
    // Only while no block exists; Exception "Cannot change record size while records exist".
    void SetRecordSize(Integer value);
    // Bytes from one item header to the next.
    Integer ItemSize() const;

    void AllocBlock(PBlockHeader& block, Word itemCount);
    void FreeBlock(PBlockHeader block);
    // A new block whose items are taken after those on the free list; what the block before it
    // had not handed out yet goes onto the free list first.
    void AddFreeBlock();
    void FreeAllBlock();
    // Assertion failures on a wrong in-use mark.
    void AllocItem(PItemHeader& item);
    void FreeItem(PItemHeader item);
    // A new block of itemCount items, every one handed out as AllocItem hands one out, in
    // address order: a fetch fills a whole block of records at once.
    std::vector<PItemHeader> AllocBlockItems(Word itemCount);
    static void InitItem(PItemHeader item);

    void PutRecord(PItemHeader item, const void* recBuf) const;
    void GetRecord(PItemHeader item, void* recBuf) const;
    static Byte* GetRecordPtr(PItemHeader item) { return reinterpret_cast<Byte*>(item) + ItemHeaderSize; }
    void CopyRecord(PItemHeader source, PItemHeader dest) const;

    // Whether the address is an item of a live block carrying the in-use mark. Reads nothing
    // that is not inside a live block, so a pointer kept from a block that has been given back
    // is answered false rather than dereferenced.
    bool IsItemInUse(const void* item) const;

    // The live block that holds the address; nil when none does.
    PBlockHeader BlockOf(const void* item) const;
    // The live block that holds the item, the item's slot in it and the block's slots; false
    // when no live block holds it.
    bool SlotOf(const void* item, const Byte*& block, std::size_t& slot, std::size_t& slots) const;
    // The item holding the record as it was before a cached update, nil when there is none.
    PItemHeader RollbackOf(const TItemHeader* item) const {
        if (FRollbacks.empty()) return nullptr;
        const auto found = FRollbacks.find(item);
        return found == FRollbacks.end() ? nullptr : found->second;
    }
    void SetRollback(const TItemHeader* item, PItemHeader rollback);

    PItemHeader FirstFree = nullptr;
    PBlockHeader FirstBlock = nullptr;
    // The size of the first blocks; later ones grow with the items already held (a quarter of
    // them, up to MaxBlockItems), so a large set lives in few blocks and is freed in few steps.
    Word DefaultItemCount = 10;
    static constexpr Word MaxBlockItems = 0xFFFF;

    Integer BlockCount() const;
    // The address of the first item of each live block, in ascending order.
    std::vector<const Byte*> BlockItemStarts() const;

private:
    struct TBlockSpan {
        const Byte* End;
        std::size_t Stride;
    };
    // Puts the next few never-used items of the newest block onto the free list, after a new
    // block when it has none left.
    void AddFreeItems(std::size_t count);
    // Marks an item that is on no list in use, with the next serial and a fresh header.
    void HandOutItem(PItemHeader item);

    Integer FRecordSize = 0;
    Cardinal FNextSerial = 0;
    // The newest block's items never handed out, [FUnusedFrom, FUnusedEnd): not on the free list
    // and never written, so no memory of theirs is read either. Changed under FLiveBlocksLock,
    // which IsItemInUse reads them under.
    Byte* FUnusedFrom = nullptr;
    Byte* FUnusedEnd = nullptr;
    std::size_t FItemsInBlocks = 0;
    std::unordered_map<const TItemHeader*, PItemHeader> FRollbacks;
    std::map<const Byte*, TBlockSpan> FLiveBlocks;
    // The items of the last two blocks IsItemInUse found an address in: a walk compares the
    // record it is on with one fixed bookmark, so the same pair of blocks is asked again and
    // again. Forgotten whenever a block is given back.
    struct TBlockHit {
        const Byte* First = nullptr;
        TBlockSpan Span{};
    };
    mutable TBlockHit FHits[2];
    mutable std::size_t FOlderHit = 0;
    // The index of live blocks and the remembered hits: a fetch worker adds blocks while the
    // application's thread checks bookmarks against them.
    mutable std::mutex FLiveBlocksLock;
};

// --- Filter expressions -------------------------------------------------------------------------

// Lexem codes of the filter lexer's tables.
constexpr Integer lxBoolEqual = 1;        // =
constexpr Integer lxBoolMore = 2;         // >
constexpr Integer lxBoolLess = 3;         // <
constexpr Integer lxBoolMoreEqual = 4;    // >=
constexpr Integer lxBoolLessEqual = 5;    // <=
constexpr Integer lxBoolNoEqual = 6;      // <>
constexpr Integer lxBoolLeftParen = 7;    // (
constexpr Integer lxBoolRightParen = 8;   // )
constexpr Integer lxBoolMinus = 9;        // -
constexpr Integer lxBoolPlus = 10;        // +
constexpr Integer lxBoolLeftBracket = 11; // [
constexpr Integer lxBoolRightBracket = 12; // ]
constexpr Integer lxBoolAND = 13;
constexpr Integer lxBoolFALSE = 14;
constexpr Integer lxBoolIS = 15;
constexpr Integer lxBoolLIKE = 16;
constexpr Integer lxBoolNOT = 17;
constexpr Integer lxBoolNULL = 18;
constexpr Integer lxBoolOR = 19;
constexpr Integer lxBoolTRUE = 20;

// The lexer of filter texts and of IndexFieldNames. Inside a text in single quotes two quotes
// stand for one and do not end it.
class TBoolParser : public TParser {
    QV_CLASS(TBoolParser, TParser)

    TBoolParser();
    explicit TBoolParser(const String& Text);

    // Reads everything up to the next "]" as it stands, blanks included, and passes the
    // bracket. Answers false (position unchanged) when no "]" follows.
    bool ReadToRightBracket(String& Text);

    static const TLexemList& BoolSymbolLexems();
    static const TLexemList& BoolKeywordLexems();

protected:
    void InitParser() override;
    void ToRightQuote(Char Quote) override;
};

enum TExpressionType {
    ntEqual, ntMore, ntLess, ntMoreEqual, ntLessEqual, ntNoEqual, ntAnd, ntOr, ntNot,
    ntField, ntValue, ntTrue, ntFalse, ntLike, ntNotLike
};

// A node of a parsed filter. Nodes are chained through NextAlloc in the record set that made
// them, which frees them all in one pass.
class TExpressionNode : public TObject {
    QV_CLASS(TExpressionNode, TObject)

    TExpressionNode() = default;

    TExpressionNode* NextAlloc = nullptr;
    TExpressionType NodeType = ntTrue;
    TExpressionNode* LeftOperand = nullptr;
    TExpressionNode* RightOperand = nullptr;
    TExpressionNode* NextOperand = nullptr;
    TFieldDesc* FieldDesc = nullptr;
    Variant Value;
};

// Numbers of float and currency fields closer than this compare equal in a filter; 0 (exact)
// unless a program changes it.
extern Double FilterFloatTolerance;

// The LIKE test: "%" and "*" match any run of characters, "_" exactly one, every other
// character itself. No escape character.
bool MatchLikePattern(const String& text, const String& pattern);

// --- Sorting ------------------------------------------------------------------------------------

// Shared by name with the list view's sort kinds: see TCompressBlobMode.
namespace MemData {
enum TSortType { stCaseSensitive, stCaseInsensitive, stBinary };
}  // namespace MemData

class TSortColumn : public TObject {
    QV_CLASS(TSortColumn, TObject)

    TSortColumn() = default;

    TFieldDesc* FieldDesc = nullptr;
    bool DescendingOrder = false;
    MemData::TSortType SortType = MemData::stCaseSensitive;
};

// The sort columns in order; owns them.
class TSortColumns : public TList {
    QV_CLASS(TSortColumns, TList)

    TSortColumns() = default;
    ~TSortColumns() override;

    TSortColumn* Items(Integer index) const { return static_cast<TSortColumn*>(TList::Items(index)); }
    void Clear() override;
};

enum TCompareOption { coCaseInsensitive, coPartialKey, coPartialCompare, coOrdinalCompare };
using TCompareOptions = TSet<TCompareOption, 8>;

// --- Cached updates -----------------------------------------------------------------------------

// One pending change: the changed item. The list keeps changes in the order of their first change.
class TCacheItem : public TObject {
    QV_CLASS(TCacheItem, TObject)

    TCacheItem() = default;

    PItemHeader Item = nullptr;
    TCacheItem* Next = nullptr;
};

// --- TData ---------------------------------------------------------------------------------------

// The abstract record set: descriptors, record-buffer layout, typed field access and the
// contract of navigation, editing and cached updates that concrete record sets fulfil.
//
// Record buffer: data area (values of top-level, non-calculated descriptors at their Offset),
// one null-indicator byte per descriptor (1 = null), a pad byte making RecordSize odd; the
// calculated area follows in buffers that carry it.
class TData : public TObject {
    QV_CLASS(TData, TObject)

    TData();
    ~TData() override;

    // Layout.
    Integer RecordSize() const { return FRecordSize; }
    Integer CalcRecordSize() const { return FCalcRecordSize; }
    Integer DataSize() const { return FDataSize; }
    Integer CalcDataSize() const { return FCalcDataSize; }

    TFieldDescs& Fields() { return FFields; }
    const TFieldDescs& Fields() const { return FFields; }
    Word FieldCount() const { return static_cast<Word>(FFields.Count()); }
    TFieldDesc* FindField(const String& name) const { return FFields.FindField(name); }
    TFieldDesc* FieldByName(const String& name) const { return FFields.FieldByName(name); }
    TStringHeap* StringHeap() const { return FStringHeap.get(); }

    // Options.
    bool AutoInitFields() const { return FAutoInitFields; }
    void SetAutoInitFields(bool value) { FAutoInitFields = value; }
    bool TrimFixedChar() const { return FTrimFixedChar; }
    void SetTrimFixedChar(bool value) { FTrimFixedChar = value; }
    bool TrimVarChar() const { return FTrimVarChar; }
    void SetTrimVarChar(bool value) { FTrimVarChar = value; }
    bool EnableEmptyStrings() const { return FEnableEmptyStrings; }
    void SetEnableEmptyStrings(bool value) { FEnableEmptyStrings = value; }
    bool SparseArrays() const { return FSparseArrays; }
    void SetSparseArrays(bool value) { FSparseArrays = value; }
    bool HasComplexFields() const { return FHasComplexFields; }

    // State.
    bool Active() const { return FActive; }
    bool Prepared() const { return FPrepared; }
    bool Bof() { return ReadBof(); }
    bool Eof() { return ReadEof(); }
    Integer RecordCount() { return ReadRecordCount(); }
    Integer RecordNo() { return ReadRecordNo(); }
    void SetRecordNo(Integer value) { WriteRecordNo(value); }
    bool UpdatesPending() { return ReadUpdatesPending(); }

    // Cached updates.
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool value);
    bool LocalUpdate() const { return FLocalUpdate; }
    void SetLocalUpdate(bool value) { FLocalUpdate = value; }
    void* NewCacheRecBuf() const { return FNewCacheRecBuf; }
    void* OldCacheRecBuf() const { return FOldCacheRecBuf; }
    void SetCacheRecBuf(void* newBuf, void* oldBuf) {
        FNewCacheRecBuf = newBuf;
        FOldCacheRecBuf = oldBuf;
    }

    // Filtering.
    const TFilterFunc& FilterFunc() const { return FFilterFunc; }
    void SetFilterFunc(TFilterFunc value) { WriteFilterFunc(std::move(value)); }
    const TFilterFunc& FilterMDFunc() const { return FFilterMDFunc; }
    void SetFilterMDFunc(TFilterFunc value) { WriteFilterMDFunc(std::move(value)); }
    const String& FilterText() const { return FFilterText; }
    void SetFilterText(const String& value) { WriteFilterText(value); }
    bool FilterCaseInsensitive() const { return FFilterCaseInsensitive; }
    void SetFilterCaseInsensitive(bool value) { FFilterCaseInsensitive = value; }
    bool FilterNoPartialCompare() const { return FFilterNoPartialCompare; }
    void SetFilterNoPartialCompare(bool value) { FFilterNoPartialCompare = value; }
    TItemTypes FilterItemTypes() const { return FFilterItemTypes; }
    void SetFilterItemTypes(TItemTypes value) { WriteFilterItemTypes(value); }
    virtual bool IsFiltered() const { return FFilterFunc || FFilterMDFunc || FFilterExpression; }
    // Whether judging a row reads another dataset (it works out lookup fields, which locate in
    // and read theirs, or follows a master row): such verdicts belong to the thread that uses
    // the datasets, never to a fetch worker. The dataset on the data says so.
    bool VerdictsReadOtherDataSets() const { return FVerdictsReadOtherDataSets; }
    void SetVerdictsReadOtherDataSets(bool value) { FVerdictsReadOtherDataSets = value; }
    // Whether working out the calculated fields kept in the rows reads another dataset (they
    // hold lookup fields): like such verdicts, they belong to the thread that uses the datasets.
    // The dataset on the data says so before the data opens.
    bool CachedFieldsReadOtherDataSets() const { return FCachedFieldsReadOtherDataSets; }
    void SetCachedFieldsReadOtherDataSets(bool value) { FCachedFieldsReadOtherDataSets = value; }
    // The parsed filter text, nil without one.
    TExpressionNode* FilterExpression() const { return FFilterExpression; }
    // Replaces the parsed filter with the tree of text; an empty or blank text leaves none.
    // "Illegal filter expression" and "Field %s not found" leave no expression behind.
    void ParseFilter(const String& text);
    void FreeFilterExpression();
    // The truth of a node for the record in FilterRecBuf.
    bool EvaluateFilter(TExpressionNode* node);
    void* FilterRecBuf() const { return FFilterRecBuf; }
    void SetFilterRecBuf(void* value) { FFilterRecBuf = value; }

    // Events.
    TOnModifyRecord OnAppend, OnDelete, OnUpdate, OnCacheChanged, OnCacheApplied, OnCacheCanceled;
    TOnApplyRecord OnApplyRecord;
    TOnFieldsChanged OnFieldsChanged;
    TOnGetCachedFields OnGetCachedFields;
    TOnGetCachedBuffer OnGetCachedBuffer;

    // Life.
    virtual void Open();
    virtual void Close();
    virtual void Prepare();
    virtual void UnPrepare();
    virtual bool IsFullReopen() { return true; }
    virtual void Reopen();

    // Descriptors.
    virtual TClass GetFieldDescType() { return TFieldDesc::StaticClass(); }
    virtual void InitFields();
    virtual void ExplicitInitFields() { InitFields(); }
    virtual void ClearFields();
    virtual String GetArrayElementName(TObjectType* objectType, Integer index);
    // Appends the child descriptors of an object-like column with this record set's
    // descriptor class, array setting and element names.
    void CreateObjectFields(TObjectType* objectType, TFieldDesc* parentField);

    // Field values; FieldNo is 1-based.
    virtual void GetField(Word fieldNo, void* recBuf, void* dest, bool& isBlank);
    virtual void GetFieldData(TFieldDesc* field, void* fieldBuf, void* dest);
    // The value in a form callers read directly. NativeBuffer false: a fresh block
    // (Marshal::AllocHGlobal) the caller frees. A null field gives nil.
    virtual void* GetFieldBuf(void* recBuf, TFieldDesc* field, Word& dataType, bool& isBlank, bool& nativeBuffer);
    virtual void PutField(Word fieldNo, void* recBuf, const void* source, bool isDatabaseValue = false);
    virtual void PutFieldData(TFieldDesc* field, void* fieldBuf, const void* source, bool isDatabaseValue = false);
    // Checks the number; the state itself is GetNullOf's, which record sets override.
    bool GetNull(Word fieldNo, void* recBuf) { return GetNullOf(fieldNo, CheckFieldNo(fieldNo), recBuf); }
    virtual void SetNull(Word fieldNo, void* recBuf, bool value);
    virtual bool GetNullByBlob(Word fieldNo, void* recBuf);
    virtual void GetFieldAsVariant(Word fieldNo, void* recBuf, Variant& value);
    virtual void PutFieldAsVariant(Word fieldNo, void* recBuf, const Variant& value, bool isDatabaseValue = false);
    // The order of a non-null field against a filter's constant for kinds the store orders
    // itself (negative, 0 or positive); false when the variant comparison decides.
    virtual bool CompareFieldWithVariant(TFieldDesc* field, void* recBuf, const Variant& value, Integer& order);
    // Drivers whose records keep dates in another form convert here.
    virtual void GetDateFromBuf(const void* buf, TFieldDesc* field, void* date, TDateFormat format);
    virtual void PutDateToBuf(void* buf, TFieldDesc* field, const void* date, TDateFormat format);

    // Blob view of a field.
    TSharedObject* GetObject(Word fieldNo, void* recBuf);
    void SetObject(Word fieldNo, void* recBuf, TSharedObject* obj);
    // The shared object any complex field holds (a blob, a variant holder, a server layer's
    // value), nil when there is none yet; string-heap fields are not objects and raise.
    TSharedObject* GetSharedObject(Word fieldNo, void* recBuf);
    // Points the field at obj; the counts are the caller's.
    void SetSharedObject(Word fieldNo, void* recBuf, TSharedObject* obj);
    Cardinal ReadBlob(Word fieldNo, void* recBuf, Cardinal position, Cardinal count, void* dest,
                      bool fromRollback = false, bool trueUnicode = false);
    void WriteBlob(Word fieldNo, void* recBuf, Cardinal position, Cardinal count, const void* source,
                   bool trueUnicode = false);
    void TruncateBlob(Word fieldNo, void* recBuf, Cardinal size, bool trueUnicode = false);
    Cardinal GetBlobSize(Word fieldNo, void* recBuf, bool fromRollback = false, bool trueUnicode = false);
    void SetBlobSize(Word fieldNo, void* recBuf, Cardinal newSize, bool fromRollback = false,
                     bool trueUnicode = false);

    virtual bool IsBlobFieldType(Word dataType) const;
    virtual bool IsComplexFieldType(Word dataType) const;
    bool HasFields(const TFieldTypeSet& fieldTypes) const;
    bool HasBlobFields() const;
    bool CheckHasComplexFields();

    // Record buffers.
    void AllocRecBuf(void*& recBuf) const;
    void FreeRecBuf(void* recBuf) const;
    virtual void InitRecord(void* recBuf);
    void AppendBlankRecord();
    void EditRecord(void* recBuf);
    void PostRecord(void* recBuf);
    virtual void CancelRecord(void* recBuf);
    void CreateComplexFields(void* recBuf, bool withBlob);
    virtual void CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlob);
    // Whether CreateComplexField puts a value object into a zeroed record for the field; a
    // heap field only gets the null pointer it already holds. A block of fresh records needs
    // the call for these fields alone. A descendant that creates other values answers for them.
    virtual bool CreatesComplexValue(Integer fieldIndex, bool withBlob);
    virtual void FreeComplexFields(void* recBuf, bool withBlob);
    virtual void CopyComplexFields(void* source, void* dest, bool withBlob);
    virtual void AddRefComplexFields(void* recBuf);

    // Navigation and records.
    virtual void GetRecord(void* recBuf) = 0;
    // The current record's own values as stored, whatever a filter would say of them now: an
    // edit reads and writes back the record it was begun on, never the next one shown.
    virtual void GetStoredRecord(void* recBuf) { GetRecord(recBuf); }
    // Writes the current record back with values of its own (EditRecord): its values do not
    // change, so neither does whether it shows.
    virtual void PutOwnCopy(void* recBuf) { PutRecord(recBuf); }
    virtual void GetNextRecord(void* recBuf) = 0;
    virtual void GetPriorRecord(void* recBuf) = 0;
    virtual void PutRecord(void* recBuf) = 0;
    virtual void AppendRecord(void* recBuf) = 0;
    virtual void InsertRecord(void* recBuf) = 0;
    virtual void UpdateRecord(void* recBuf) = 0;
    // Whether the last InsertRecord, UpdateRecord or DeleteRecord made its change, also when it
    // raised: an error met after the change stands whole (a verdict on the values the server
    // completed, a handler told of the change) ends a change that was made, and its caller
    // finishes the change before the error is told.
    bool ChangeStored() const { return FChangeStored; }
    virtual void DeleteRecord() = 0;
    virtual void SetToBegin();
    virtual void SetToEnd();

    // Bookmarks.
    virtual void GetBookmark(TRecBookmark* bookmark);
    virtual void SetToBookmark(TRecBookmark* bookmark);
    virtual bool BookmarkValid(TRecBookmark* bookmark);
    virtual Integer CompareBookmarks(TRecBookmark* bookmark1, TRecBookmark* bookmark2);

    // Cached updates.
    virtual TItemStatus GetUpdateStatus() { return isUnmodified; }
    virtual TUpdateRecAction GetUpdateResult() { return urNone; }
    virtual bool HasUpdatedOrDeletedRecords() { return false; }
    virtual void ApplyUpdates(TUpdateRecKinds) {}
    virtual void CommitUpdates() {}
    virtual void CancelUpdates() {}
    virtual void RestoreUpdates() {}
    virtual void RevertRecord() {}
    virtual void ApplyRecord(TUpdateRecKind updateKind, TUpdateRecAction& action, bool lastItem);
    virtual void GetOldRecord(void*) {}
    virtual void FilterUpdated() {}

    virtual void FreeData();

protected:
    virtual void InternalPrepare() {}
    virtual void InternalUnPrepare() {}
    virtual void InternalOpen(bool disableInitFields = false) { (void)disableInitFields; }
    virtual void InternalClose() {}
    virtual void InitData();
    virtual void InternalInitFields() {}
    virtual Integer GetIndicatorSize() { return FieldCount(); }
    virtual bool GetConvertEOL() { return false; }
    virtual bool ReadEof() { return FEOF; }
    virtual bool ReadBof() { return FBOF; }
    virtual Integer ReadRecordCount() { return -1; }
    virtual Integer ReadRecordNo() { return -1; }
    virtual void WriteRecordNo(Integer) {}
    virtual void DoOnAppend();
    virtual void DoOnDelete();
    virtual void DoOnUpdate();
    virtual void WriteFilterText(const String& value);
    virtual void WriteFilterFunc(TFilterFunc value) { FFilterFunc = std::move(value); }
    virtual void WriteFilterMDFunc(TFilterFunc value) { FFilterMDFunc = std::move(value); }
    virtual void DoOnCacheChanged();
    virtual void DoOnCacheApplied();
    virtual void DoOnCacheCanceled();
    virtual bool ReadUpdatesPending() { return false; }
    virtual void WriteFilterItemTypes(TItemTypes value) { FFilterItemTypes = value; }

    // Inline: it runs for every field read of every record; the message is built only on failure.
    TFieldDesc* CheckFieldNo(Word fieldNo) const {
        if (fieldNo < 1 || fieldNo > FieldCount()) [[unlikely]]
            InvalidFieldNo(fieldNo);
        // Checked just above: the list's own check of the index would only repeat it (the list
        // hands out its array from a non-const reference alone, hence the cast).
        return static_cast<TFieldDesc*>(const_cast<TFieldDescs&>(FFields).List()[fieldNo - 1]);
    }
    static void InvalidFieldNo(Word fieldNo);  // raises the assertion failure
    // The null state of a field whose number is already checked (field is CheckFieldNo's
    // answer for fieldNo), so a read that has the descriptor does not check it again. Record
    // sets that keep their null state elsewhere override this: GetNull and GetField both come here.
    virtual bool GetNullOf(Word fieldNo, TFieldDesc* field, void* recBuf);

    // Filter parsing: the lexer and its current lexem while a text is parsed.
    std::unique_ptr<TBoolParser> Parser;
    Integer Code = 0;
    String StrLexem;
    TExpressionNode* AllocNode(TExpressionType nodeType, TExpressionNode* left = nullptr,
                               TExpressionNode* right = nullptr);
    void NextLexem();
    [[noreturn]] void IllegalFilter() const;
    TFieldDesc* FilterField(const String& name) const;
    TExpressionNode* ParseExpression();
    TExpressionNode* ParseTerm();
    TExpressionNode* ParseFactor();
    TExpressionNode* ParseComparison();
    TExpressionNode* ParseOperand();
    String ReadDottedName();
    void OperandValue(TExpressionNode* node, Variant& value);
    // Numeric fields against numbers without building variants; false when not that case.
    bool CompareNumberDirectly(TExpressionNode* node, bool& result);
    bool CompareByStoreOrder(TExpressionNode* node, bool& result);
    bool EvaluateComparison(TExpressionNode* node);

    Byte* FieldPtr(void* recBuf, TFieldDesc* field) const { return static_cast<Byte*>(recBuf) + field->Offset(); }
    // The object of a child descriptor's top-level ancestor and the attribute path below it;
    // nil when the ancestor holds no object.
    TDBObject* ChildObject(TFieldDesc* field, void* recBuf, String& path) const;
    TBlob* FieldBlob(Word fieldNo, void* recBuf);
    // Whether a complex type's pointer lives in the string heap (20, 23, 26).
    static bool IsHeapFieldType(Word dataType) {
        return dataType == dcAnsiStringRef || dataType == dcVarBytesRef || dataType == dcWideStringRef;
    }

    TFieldDescs FFields;
    std::unique_ptr<TStringHeap> FStringHeap;
    Integer FRecordSize = 0;
    Integer FCalcRecordSize = 0;
    Integer FDataSize = 0;
    Integer FCalcDataSize = 0;
    bool FAutoInitFields = true;
    bool FTrimFixedChar = false;
    bool FTrimVarChar = false;
    bool FEnableEmptyStrings = false;
    bool FSparseArrays = false;
    bool FHasComplexFields = false;
    bool FActive = false;
    bool FPrepared = false;
    bool FBOF = true;
    bool FEOF = true;
    Integer FRecordCount = 0;
    Integer FRecordNoOffset = 0;
    bool FCachedUpdates = false;
    bool FLocalUpdate = false;
    void* FNewCacheRecBuf = nullptr;
    void* FOldCacheRecBuf = nullptr;
    TFilterFunc FFilterFunc;
    TFilterFunc FFilterMDFunc;
    String FFilterText;
    bool FFilterCaseInsensitive = false;
    bool FFilterNoPartialCompare = false;
    bool FVerdictsReadOtherDataSets = false;
    bool FCachedFieldsReadOtherDataSets = false;
    bool FCachedFieldsHeld = false;
    TItemTypes FFilterItemTypes;
    TExpressionNode* FFilterExpression = nullptr;
    TExpressionNode* FFirstAlloc = nullptr;
    void* FFilterRecBuf = nullptr;
    bool FChangeStored = false;
};

// --- TMemData ------------------------------------------------------------------------------------

// The arrays a sort by extracted keys works in (MemDataSort.cpp).
struct TSortScratch;

// The items of a sorted record set in list order, in chunks, for the bisection of sorted
// appends; each chunk's first item is also kept in one array, so the search over the chunks
// reads that array instead of every chunk's own storage.
// They also count: a tree of running chunk sizes gives an item's place in the list without
// numbering every item, and the chunk of the last item placed is remembered, so the record
// number the dataset asks for right after an append costs a scan of one chunk.
// Where the chunk hints of a block's items are kept, for one block after another: a walk in
// list order meets the items of one block in runs.
struct THintCursor {
    const Byte* Block = nullptr;
    std::size_t Slots = 0;
    std::size_t Stride = 0;
    std::vector<std::uint32_t>* Ids = nullptr;
};

struct TSortPlaces {
    std::vector<std::vector<PItemHeader>> Chunks;
    std::vector<PItemHeader> Fronts;
    // Fenwick tree over the chunk sizes (1-based); rebuilt when chunks are added.
    std::vector<Integer> Sizes;
    bool SizesStale = true;
    // The records each chunk shows (a filter or the statuses shown hide the others) and a
    // Fenwick tree over them, rebuilt when chunks are added or removed: an item's record number
    // where some records are hidden. Unknown once a chunk took an item without a verdict; every
    // other change of a verdict drops the places with the record-number cache.
    std::vector<Integer> Shown;
    std::vector<Integer> ShownTree;
    bool ShownTreeStale = true;
    bool ShownUnknown = false;
    // The chunk each item was last placed in, as a hint that spares a bisection: a chunk id
    // (ids stay while the chunks' indexes shift as chunks split or empty) kept per block of
    // items, four bytes an item. A hint is believed only once its chunk is seen to hold the item.
    std::vector<std::uint32_t> ChunkIds;   // per chunk
    std::vector<std::uint32_t> ChunkOfId;  // id to chunk index, rebuilt when chunks come or go
    bool ChunkOfIdStale = true;
    std::uint32_t NextChunkId = 1;         // 0 is no hint
    std::map<const Byte*, std::vector<std::uint32_t>> Hints;
    // The item last placed, or found by bisection, and where it stands.
    PItemHeader LastPlaced = nullptr;
    std::size_t LastChunk = 0;
    std::size_t LastSlot = 0;  // its place in that chunk

    bool Empty() const { return Chunks.empty(); }
    void Clear() {
        Chunks.clear();
        Fronts.clear();
        Sizes.clear();
        SizesStale = true;
        Shown.clear();
        ShownTree.clear();
        ShownTreeStale = true;
        ShownUnknown = false;
        ChunkIds.clear();
        ChunkOfId.clear();
        ChunkOfIdStale = true;
        Hints.clear();
        LastPlaced = nullptr;
        LastChunk = 0;
        LastSlot = 0;
    }
    // Chunks were added or removed: the running counts are worked out again when next read.
    void ChunksChanged() {
        SizesStale = true;
        ShownTreeStale = true;
        ChunkOfIdStale = true;
    }
    // Items in the chunks before the given one.
    Integer ItemsBefore(std::size_t chunk);
    // Records shown in the chunks before the given one.
    Integer ShownBefore(std::size_t chunk);
    // An item came into, or left, the chunk.
    void Grew(std::size_t chunk, PItemHeader item);
    void Shrank(std::size_t chunk, bool shown);
    // An item of the chunk was shown or hidden where it stands.
    void ShownChanged(std::size_t chunk, Integer delta);
    Integer ItemCount();
    Integer ShownCount();
};

// The record cache: records in a doubly linked list of block items, navigation that skips
// omitted records, record numbers kept through an offset, and bookmarks.
class TMemData : public TData {
    QV_CLASS(TMemData, TData)

    TMemData();
    ~TMemData() override;

    PItemHeader FirstItem() const { return FFirstItem; }
    PItemHeader LastItem() const { return FLastItem; }
    PItemHeader CurrentItem() const { return FCurrentItem; }
    TBlockManager& BlockMan() { return FBlockMan; }
    Integer RecordNoOffset() const { return FRecordNoOffset; }

    void Reopen() override;
    void InitFields() override;
    void ClearFields() override;

    void GetRecord(void* recBuf) override;
    void GetStoredRecord(void* recBuf) override;
    void PutOwnCopy(void* recBuf) override;
    void GetNextRecord(void* recBuf) override;
    void GetPriorRecord(void* recBuf) override;
    void PutRecord(void* recBuf) override;
    void AppendRecord(void* recBuf) override;
    void InsertRecord(void* recBuf) override;
    void UpdateRecord(void* recBuf) override;
    void DeleteRecord() override;
    void SetToBegin() override;
    void SetToEnd() override;

    void GetBookmark(TRecBookmark* bookmark) override;
    void SetToBookmark(TRecBookmark* bookmark) override;
    bool BookmarkValid(TRecBookmark* bookmark) override;
    Integer CompareBookmarks(TRecBookmark* bookmark1, TRecBookmark* bookmark2) override;

    void PrepareRecNoCache();
    bool RecNoCacheBuilt() const { return !FRecordNoCache.empty(); }
    // Asks the source for more rows; answers whether any came. None here.
    virtual bool FetchRows(bool backwards) {
        (void)backwards;
        return false;
    }
    void RenumberFrom(PItemHeader item, bool noCount, bool backwards);
    void UpdateCachedBuffer(PItemHeader fItem = nullptr, PItemHeader lItem = nullptr);
    // Works out the calculated fields kept in every row, taking its turn with a thread that
    // links rows meanwhile.
    void UpdateSharedCachedBuffers() {
        StepOverSharedItems([this] { UpdateCachedBuffer(); });
    }
    // While the dataset over the data opens, the record layout and the fields the calculated
    // fields are worked out with are being written: a worker that links rows meanwhile leaves
    // their kept calculated fields alone. The dataset holds them back before the data opens and
    // lets them go once its layout is set, working out in the same turn those of the rows
    // already linked (workOut: whether the rows keep any).
    void HoldCachedFields() { FCachedFieldsHeld = true; }
    void ReleaseCachedFields(bool workOut) {
        StepOverSharedItems([this, workOut] {
            FCachedFieldsHeld = false;
            if (workOut) UpdateCachedBuffer();
        });
    }
    // Inline: every step of a walk asks, and the verdict, once given, is kept on the item.
    // While another thread gives verdicts too, the two take their turns (OmitSharedRecord).
    bool OmitRecord(PItemHeader item) {
        if (FVerdictsShared) [[unlikely]]
            return OmitSharedRecord(item);
        return KeptOrNewVerdict(item);
    }
    void ClearItemsOmittedStatus();
    void FilterUpdated() override;
    void FreeData() override;

    // Sorting. IndexFieldNames: columns separated by ";" or ",", each a name (plain, in single
    // quotes or in brackets) followed by at most one of ASC/DESC and one of CS/CIS/BIN.
    const String& IndexFieldNames() const { return FIndexFieldNames; }
    virtual void SetIndexFieldNames(const String& value);
    TSortColumns& IndexFields() { return FIndexFields; }
    // Whether the records stand in the order of the sort columns now: a search may bisect
    // only then. A data that puts its sort off (while a worker still brings rows) says no.
    virtual bool InSortOrder() { return true; }
    virtual void InitSortColumn(TSortColumn* column);
    virtual void SortItems();
    // Bytes the sorts keep between them (0 when nothing is kept).
    std::size_t SortMemoryBytes() const;
    // Gives back what the sorts keep between them, for a dataset that is short of memory: a
    // walk in the last sort's order then fetches one record ahead instead of a run.
    void ReleaseSortMemory();
    // -1, 0 or 1 over all sort columns (descending ones negated).
    Integer CompareRecords(void* recBuf1, void* recBuf2);
    virtual Integer CompareFields(void* recBuf1, void* recBuf2, TSortColumn* sortColumn);
    // Nulls sort before every value.
    virtual Integer CompareFields(void* recBuf1, void* recBuf2, TFieldDesc* field, TCompareOptions options);
    // A value of internal type valueType against field of recBuf: 1 when the value is greater,
    // -1 when smaller, 0 when equal.
    virtual Integer CompareFieldValue(const void* valuePtr, Word valueType, TFieldDesc* field, void* recBuf,
                                      TCompareOptions options);
    virtual Integer CompareAnsiZStr(const AnsiChar* value1, const AnsiChar* value2, TCompareOptions options);
    virtual Integer CompareAnsiStrs(const AnsiString& value1, const AnsiString& value2, TCompareOptions options);
    virtual Integer CompareWidePrefix(const WideString& key, const WideString& value, TCompareOptions options);
    virtual Integer CompareWideStrs(std::u16string_view value1, std::u16string_view value2,
                                    TCompareOptions options);
    virtual Integer CompareAnsiWithPartial(const AnsiString& key, const AnsiString& value, TCompareOptions options);
    virtual Integer CompareWideWithPartial(const WideString& key, const WideString& value, TCompareOptions options);
    Integer CompareBytes(const Byte* key, Integer keyLength, const Byte* value, Integer valueLength,
                         TCompareOptions options);
    Integer CompareVariantValues(const Variant& value1, const Variant& value2, TCompareOptions options);

    // Cached updates.
    TCacheItem* Cache() const { return FCache; }
    TCacheItem* LastCacheItem() const { return FLastCacheItem; }
    TItemStatus GetUpdateStatus() override;
    TUpdateRecAction GetUpdateResult() override;
    bool HasUpdatedOrDeletedRecords() override;
    void ApplyUpdates(TUpdateRecKinds updateRecKinds) override;
    void CommitUpdates() override;
    void CancelUpdates() override;
    void RestoreUpdates() override;
    void RevertRecord() override;
    void GetOldRecord(void* recBuf) override;

protected:
    void InitData() override;
    bool ReadEof() override;
    bool ReadBof() override;
    Integer ReadRecordCount() override {
        // A worker linking rows meanwhile writes the count: it is read in a turn of its own.
        if (FVerdictsShared) [[unlikely]] {
            Integer count = 0;
            StepOverSharedItems([&] { count = CurrentRecordCount(); });
            return count;
        }
        return CurrentRecordCount();
    }
    Integer CurrentRecordCount() {
        // Sorted appends keep the count while the numbers wait; a record filter that raised
        // leaves both to the next numbering.
        if (FNumberingStale && FCountStale) Renumber();
        return FRecordCount;
    }
    Integer ReadRecordNo() override;
    Integer CurrentRecordNo();
    void WriteRecordNo(Integer value) override;
    void WriteFilterItemTypes(TItemTypes value) override;

    // Links the record before the current one (at the end at EOF) with the status it enters
    // with and the verdict given on it beforehand, a pending insert with its entry: nothing
    // that can raise runs between the link and the record being whole.
    // Its sorted place is found first. AtServer: the server holds the record already, so a
    // sort comparison that raises still stores it, where it was posted (before the current
    // record, or last), and is told after; otherwise it refuses the record with nothing changed.
    virtual void AddRecord(void* recBuf, TItemStatus status, bool omit, bool AtServer);
    virtual void RemoveRecord();
    void RemoveChangedRecord();
    void RemoveCurrentItem();
    PItemHeader InsertItem();
    PItemHeader AppendItem();
    void DeleteItem(PItemHeader item);
    void ReorderItems(PItemHeader item, Integer mode);
    // The parts of the changes that hand out, link and free items (see InsertRecord). AtServer:
    // the server already holds the change.
    void StoreUpdatedRecord(PItemHeader item, void* recBuf, bool omit, bool AtServer);
    // The verdict that decides whether a stored record shows, given on the values the server
    // step left in RecBuf; AddRecord or StoreUpdatedRecord with it (see InsertRecord).
    void StoreJudged(void* recBuf, TItemStatus status, const std::function<void(bool omit)>& store);
    // The status an edit leaves the current record with.
    TItemStatus StatusAfterUpdate(PItemHeader item) const;
    void RevertCachedItems();
    void SettleAppliedItems();
    void NumberItems(PItemHeader item, Integer mode);
    // A record filter raised while numbers were given: they and the count are given again when
    // next read.
    void MarkNumbersAndCountStale() {
        MarkNumberingStale();
        FCountStale = true;
    }
    bool NeedsPerRecordFree() const;
    // Whatever may renumber, relink or rewrite records drops the record-number cache and, with
    // it, the sorted-append places.
    void ClearRecNoCache() {
        FRecordNoCache.clear();
        FSortPlaces.Clear();
    }
    // Numbers left for a full renumbering by anything else than removals.
    void MarkNumberingStale() {
        FNumberingStale = true;
        DropRemovedNumbers();
    }
    // Records removed or hidden since the last numbering, each by the number it had then: a
    // Fenwick tree over those numbers (1-based, empty when none is kept). While only removals
    // follow a numbering, a record's number is its number then less the removed numbers before
    // it, so removing n records at random costs n log n instead of a renumbering of the list
    // for each. Anything else that changes numbers drops it and leaves them to a renumbering.
    std::vector<Integer> FRemovedNumbers;
    void DropRemovedNumbers() { std::vector<Integer>().swap(FRemovedNumbers); }
    // The number the item had at the last numbering, 0 when that is not known (numbers stale
    // for another reason than removals, or a record that had no number).
    Integer NumberAtLastNumbering(PItemHeader item) const;
    // Keeps the removal of a record shown with that number at the last numbering, before the
    // count drops; false when it cannot (the caller renumbers).
    bool NoteNumberRemoved(Integer number);
    // The current number of a record from the removals kept, 0 when they cannot tell it.
    Integer NumberAfterRemovals(PItemHeader item) const;
    // Numbers left for later by a sorted insert are given before any number is read.
    void EnsureNumbering() {
        if (FNumberingStale) Renumber();
    }
    void Renumber();
    // OmitRecord for an item without a verdict yet: judges it and keeps the verdict.
    bool JudgeRecord(PItemHeader item);
    // The verdict on record values that a record of that status would get, kept nowhere: a
    // change asks it before it changes anything, so that a filter that raises on the new
    // values leaves nothing half done. Called in the change's turn with a worker.
    bool JudgeValues(void* recBuf, TItemStatus status);
    bool KeptOrNewVerdict(PItemHeader item) {
        if (item && item->FilterResult != fsNotChecked) return item->FilterResult == fsOmitted;
        return JudgeRecord(item);
    }
    // OmitRecord while FVerdictsShared is up. A judgement goes through the one filter state of
    // the data (the record under judgement, the filters' own state, the verdict kept on the
    // item), so a data whose rows another thread judges meanwhile makes the two take turns.
    virtual bool OmitSharedRecord(PItemHeader item) { return KeptOrNewVerdict(item); }
    // While FVerdictsShared is up that thread also links items onto the end of the list (and
    // counts the records it shows), so a walk that follows the links, or reads the last item or
    // the count, makes each of its steps through StepOverSharedItems: a data whose items another
    // thread links overrides it to take its turn, its verdicts going through the turn it holds.
    virtual void StepOverSharedItems(const std::function<void()>& step) { step(); }
    // Whether this thread holds the turn over the items while the other thread links them (it
    // is that thread, or its step runs in StepOverSharedItems). A data no other thread fills
    // always does.
    virtual bool HoldsItemsTurn() { return true; }
    // The list primitives (link, unlink, move, renumber, count, handing out and giving back
    // rollback items, and the steps of the walks that follow the links while a worker links
    // rows) call this: in the test build
    // one that runs outside the turn while a worker links rows stops the program at once,
    // naming itself, instead of racing the worker unseen.
    void CheckItemsTurn(const char* primitive) {
        if (FVerdictsShared) [[unlikely]]
            CheckSharedItemsTurn(primitive);
    }
    void CheckSharedItemsTurn(const char* primitive);
    // The count of visible records changes by delta (in the turn, see CheckItemsTurn).
    void AddToRecordCount(Integer delta) {
        CheckItemsTurn("count");
        FRecordCount += delta;
    }
    // Whether the other thread may still link items: read before a step, so that a step that
    // finds none then has seen every item it will bring.
    virtual bool SharedItemsMayGrow() { return false; }
    // Waits for the other thread to link more items (or to end), at most a short while.
    virtual void AwaitSharedItems() {}
    // The walks while FVerdictsShared is up (GetNextRecord, GetPriorRecord, WriteRecordNo).
    void GetNextSharedRecord(void* recBuf);
    void GetPriorSharedRecord(void* recBuf);
    // Moves FCurrentItem back to the previous item shown, from the last item when fromEnd; none
    // when there is no such item.
    void StepToPriorShown(bool fromEnd);
    void JumpToRecordNo(Integer value);
    // Whether a jump by record number that would walk that many items builds the cache first.
    bool RecNoCachePays(Int64 walk) const;
    void RepairNumberingAfterSortedInsert(PItemHeader item);
    // Whether the numbers from a shown item to the nearer end of the list are few enough to
    // give again at once (RepairLimit): numbering is current and the item near an end.
    static constexpr Int64 RepairLimit = 4096;
    bool RenumberingFromItIsShort(PItemHeader item) const;
    // Whether a bookmark still names the item it was taken on.
    bool BookmarkItemAlive(const TRecBookmark* bookmark) const;
    void CommitBlobs(void* recBuf);
    bool ReadUpdatesPending() override;

    void ParseIndexFieldNames(const String& value);
    void ReadSortColumns(const String& value, TSortColumns& columns);
    // Exchanges two items' places by relinking.
    void SwapItems(PItemHeader a, PItemHeader b);
    // Where a record given Values stands in the sort: the way from the item's place that the
    // comparison of Values with its present ones points (0: it stays), and the item it goes
    // before (way < 0) or after (> 0), none where it stays. Only compares, so a comparison that
    // raises (a calculated sort column) leaves everything as it was; PlaceAt then relinks the
    // item there without comparing, once its values are in.
    struct TSortedPlace {
        Integer Way = 0;
        PItemHeader Beside = nullptr;
    };
    TSortedPlace SortedPlaceFor(PItemHeader item, void* Values);
    // Numbers the records whose place a move of item to place changed (formerNext: its
    // successor before the move).
    void RenumberMovedRecord(PItemHeader item, const TSortedPlace& place, PItemHeader formerNext);
    // The place of a new record given Values that goes in before former (an insert): placed
    // there first, it moves towards where its comparison with former points.
    TSortedPlace SortedPlaceBefore(PItemHeader former, void* Values);
    void PlaceAt(PItemHeader item, const TSortedPlace& place);
    Integer CompareItems(PItemHeader a, PItemHeader b);
    // Fills the scratch's items in list order and sorts them as CompareRecords would order
    // them, from keys read once; false when the sort columns need the record-by-record
    // comparison (the items are then the caller's to refill).
    struct TSortedItems;
    bool SortByExtractedKeys(TSortScratch& scratch, const TSortedItems& previous);
    // The items in list order, in chunks, for bisection by a sorted append; built from the list
    // when missing or out of date.
    TSortPlaces TakeSortPlaces();
    // A sorted append in two halves: the place of a record given Values, found by bisection
    // of the places (after every item that does not compare greater; only compares, so a
    // comparison that raises changes nothing), then the new item, appended last, relinked
    // there and noted among the places.
    struct TAppendPlace {
        std::size_t Chunk = 0;
        std::size_t Slot = 0;
        bool InOrder = false;  // after every item: stays last
    };
    TAppendPlace FindAppendPlace(void* Values, TSortPlaces& places);
    void PlaceAppendedItem(PItemHeader item, TSortPlaces& places, const TAppendPlace& place);
    // The item's record number from the sort places, 0 when they cannot tell it (none kept,
    // the records each chunk shows unknown, a calculated sort column, a hidden item, or the
    // item not found).
    Integer PlaceFromSortPlaces(PItemHeader item);
    // An item's chunk and slot among the places, found by bisection on its present values and
    // then among the items that compare equal to it; false when it is not found there. Only
    // compares.
    bool FindInSortPlaces(PItemHeader item, TSortPlaces& places, std::size_t& chunk, std::size_t& slot);
    // The 1-based place of item found by FindInSortPlaces, 0 when not found.
    Integer PlaceByBisection(PItemHeader item);
    // Whether the places can tell record numbers: every record shown, or the records each
    // chunk shows known and adding up to the count.
    bool PlacesCountShown(TSortPlaces& places) const;
    // The record number of the item at that chunk and slot (0 for a hidden one).
    Integer NumberAtPlace(TSortPlaces& places, std::size_t chunk, std::size_t slot) const;
    // The hint kept for the item (nil where no live block holds it), HintPlace and HintChunk
    // setting it for an item or a whole chunk, and FindByHint the item's chunk and slot where
    // the chunk its hint names holds it.
    std::uint32_t* HintOf(TSortPlaces& places, PItemHeader item, THintCursor& cursor) noexcept;
    void HintPlace(TSortPlaces& places, PItemHeader item, std::size_t chunk);
    void HintChunk(TSortPlaces& places, std::size_t chunk);
    bool FindByHint(PItemHeader item, TSortPlaces& places, std::size_t& chunk, std::size_t& slot);
    // The item's chunk and slot when it lies near the last one placed or found.
    bool FindNearKnownPlace(PItemHeader item, const TSortPlaces& places, std::size_t& chunk, std::size_t& slot) const;
    // A write of the sort columns moves its record through the places, so that n writes cost
    // n log n: the item's place and where its new values go, both by bisection (only compares,
    // before anything changes), then the move, which relinks the item and leaves the record
    // numbers to be counted from the places. Used only for a record shown before the write (it
    // may hide it), where the places know what each chunk shows and the list is in the sort
    // order; FindMovePlace answers false otherwise, and SortedPlaceFor and PlaceAt then do it.
    struct TMovePlace {
        Integer Way = 0;          // 0: the record stays where it stands
        std::size_t From = 0;     // its place in the list, 0-based
        std::size_t To = 0;       // its place once moved
    };
    bool CanMoveThroughSortPlaces(PItemHeader item) const;
    // The place of an item among the places of an unsorted list (an insert goes there, a
    // delete leaves it), where they can tell it and the numbers: near the last item placed, or
    // where its hint leads.
    bool FindUnsortedPlace(PItemHeader item, TSortPlaces& places, std::size_t& index);
    bool SortReadsStoredValuesOnly() const;
    bool FindMovePlace(PItemHeader item, void* Values, TSortPlaces& places, TMovePlace& move);
    void MoveThroughSortPlaces(PItemHeader item, TSortPlaces& places, const TMovePlace& move, bool wasShown);
    // The same for a delete (the item's place, found before it goes) and an insert (where the
    // new record goes, as SortedPlaceBefore would place it): only compare, false when the places
    // cannot tell.
    bool FindDeletePlace(PItemHeader item, TSortPlaces& places, std::size_t& index);
    bool FindInsertPlace(PItemHeader former, void* Values, TSortPlaces& places, std::size_t& index);
    // The item at index leaves the places (not the list); an item joins them at index and is
    // relinked there in the list.
    void EraseFromSortPlaces(TSortPlaces& places, std::size_t index, bool shown);
    void LinkThroughSortPlaces(PItemHeader item, TSortPlaces& places, std::size_t index);
    Integer CompareAnsiKeyWithField(const AnsiChar* key, TFieldDesc* field, void* recBuf, TCompareOptions options);
    Integer CompareWideKeyWithField(const WideChar* key, TFieldDesc* field, void* recBuf, TCompareOptions options);

    void AddCacheItem(PItemHeader item);
    // The rollback copy of an item's record before its first cached update.
    void MakeRollback(PItemHeader item);
    void CachedDelete();
    // Unlinks and frees the entry of item; answers whether it had one.
    bool RemoveCacheItem(PItemHeader item);
    void FreeCache();
    void RevertItem(PItemHeader item);
    void TellCacheChanged(std::exception_ptr earlier);
    // Reverts item and drops its entry without telling the handler of changes; answers the
    // error a renumbering raised, for the caller to tell.
    std::exception_ptr RevertUntold(PItemHeader item);
    // Gives the record its values from before its first cached change; answers whether that
    // moved it to another place in the sort order. A comparison that raises on the way leaves
    // the record, its place and its rollback as they were.
    bool RestoreFromRollback(PItemHeader item);
    void FreeRollback(PItemHeader item);
    void RecordApplyResult(TCacheItem* entry, TCacheItem* suspendedStart, TUpdateRecAction action);
    // Writes the values the apply handler left (NewBuf) into the item applied and keeps it in
    // sort order; answers whether the numbers must be given again.
    bool WriteBackApplied(PItemHeader item);
    bool CacheContains(const TCacheItem* entry) const;

    PItemHeader FFirstItem = nullptr;
    PItemHeader FLastItem = nullptr;
    PItemHeader FCurrentItem = nullptr;
    TBlockManager FBlockMan;
    Integer FRefreshIteration = 0;
    std::vector<PItemHeader> FRecordNoCache;
    TSortPlaces FSortPlaces;
    // What the last sort keeps of its arrays: its items in sorted order (FSortedItems). The
    // rest of what a sort needs is held only while it sorts. Freed with the data.
    std::shared_ptr<TSortScratch> FSortScratch;
    // The last sort's items (arrays its scratch keeps), each named by a reference: the number
    // of the item's block in Starts (the blocks' first items as they were then) above its slot
    // in that block, in the low 16 bits. A reference takes RefBytes little-endian bytes: three
    // while the blocks number 256 or fewer (up to some 14 million records), four beyond. The
    // array has a byte after its last reference, so that each is read as one 32-bit word.
    // Count 0 when there is none.
    struct TSortedItems {
        const Byte* Refs = nullptr;
        const Byte* const* Starts = nullptr;
        std::size_t Stride = 0;
        std::size_t Count = 0;
        std::size_t RefBytes = 4;
        static std::size_t RefBytesFor(std::size_t blocks) { return blocks <= 0x100 ? 3 : 4; }
        static void PutRef(Byte* refs, std::size_t refBytes, std::size_t i, Cardinal ref) {
            for (std::size_t b = 0; b < refBytes; ++b) refs[i * refBytes + b] = static_cast<Byte>(ref >> (8 * b));
        }
        Cardinal Ref(std::size_t i) const {
            const Byte* at = Refs + i * RefBytes;
            const Cardinal word = Cardinal(at[0]) | Cardinal(at[1]) << 8 | Cardinal(at[2]) << 16 | Cardinal(at[3]) << 24;
            return RefBytes == 4 ? word : word & 0xFFFFFFu;
        }
        // Computed, never read through: once blocks come and go an entry may name any address.
        PItemHeader operator[](std::size_t i) const {
            const Cardinal ref = Ref(i);
            return reinterpret_cast<PItemHeader>(reinterpret_cast<std::uintptr_t>(Starts[ref >> 16]) +
                                                 (ref & 0xFFFFu) * Stride);
        }
    };
    // The last sort's items in their sorted order (the scratch's array, valid until the next
    // sort): a forward walk fetches the items some places ahead of the one it reads, which it
    // could not learn from the list without waiting for every item in between. Only a hint:
    // an entry is used only while the item it follows is still found at its place (the item's
    // number for a walk, its place in the list for a loop over the whole list).
    TSortedItems FSortedItems;
    // Items linked in or out and moved since the last sort; past an eighth of its records its
    // array goes (NoteListChange).
    std::size_t FListChangesSinceSort = 0;
    // Inline: every append asks, and an unsorted set has nothing to count.
    void NoteListChange() {
        if (FSortedItems.Count > 0) CountListChange();
    }
    void CountListChange();
    std::size_t ItemBytes() const { return static_cast<std::size_t>(FBlockMan.ItemSize()); }
    // Order values wait for a full renumbering (see RepairNumberingAfterSortedInsert).
    bool FNumberingStale = false;
    // The count too waits for the next numbering (a record filter raised while it was given).
    bool FCountStale = false;
    // Up while a thread of the data's own (a fetch worker) gives verdicts to the rows it brings:
    // raised before that thread starts and lowered after it has ended.
    bool FVerdictsShared = false;
    String FIndexFieldNames;
    TSortColumns FIndexFields;
    TCacheItem* FCache = nullptr;
    TCacheItem* FLastCacheItem = nullptr;
    // Counts entries taken out of the list, so that the walk of ApplyUpdates learns when a
    // handler changed the list under it.
    Cardinal FCacheRemovals = 0;
};
