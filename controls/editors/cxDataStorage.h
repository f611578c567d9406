#pragma once
// Typed values in raw record cells. A value kind is a TcxValueType: how many bytes its cell
// takes, how a cell is read and written as a variant, compared, shown as text, released and
// carried in a stream. A kind has no state, so it is known by one constant object per class
// (cxValueTypeClass<T>()), which stands for the class wherever a column or field keeps "its
// value type". Sixteen kinds are registered by caption at start-up.
//
// A cell is the address of the value's slot in a record buffer, not necessarily aligned. The
// kinds that hold text, BLOBs or variants keep a pointer-sized slot with a pointer to their
// holder (nil for Null); a display-text cell likewise points to a string holder.

#include "controls/core/cxVariants.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"

#include <memory>
#include <vector>

// The stream the value types load from and save to, and whether its strings are UTF-16 (else
// 8-bit in the system ANSI code page).
class TcxValueStream {
public:
    TcxValueStream(TStream* AStream, bool AWideStrings) : FStream(AStream), FWideStrings(AWideStrings) {}
    TStream* Stream() const { return FStream; }
    bool WideStrings() const { return FWideStrings; }

private:
    TStream* FStream;
    bool FWideStrings;
};

class TcxValueType;
using TcxValueTypeClass = const TcxValueType*;

class TcxValueType : public TObject {
    QV_CLASS(TcxValueType, TObject)

    virtual Integer CompareCells(Pointer P1, Pointer P2) const { return CompareValues(P1, P2); }
    virtual void ReleaseCell(Pointer ABuffer) const;
    virtual void ReleaseTextCell(Pointer ABuffer) const;
    virtual Integer CellSize() const { return 0; }
    virtual Variant ReadCell(Pointer ABuffer) const;
    // An empty text when the value has none.
    virtual String CellDisplayText(Pointer ABuffer) const;
    virtual String ReadTextCell(Pointer ABuffer) const;
    // A stream that lies about a count raises EReadError "Stream read error" and leaves the
    // cell as it was.
    virtual void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const;
    virtual void LoadTextCell(Pointer ABuffer, const TcxValueStream& AStream) const;
    virtual void WriteCell(Pointer ABuffer, const Variant& Value) const;
    virtual void WriteTextCell(Pointer ABuffer, const String& Text) const;
    virtual void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const;
    virtual void SaveTextCell(Pointer ABuffer, const TcxValueStream& AStream) const;

    // The class name without "Tcx" and "ValueType".
    String Caption() const;
    // Three-way, on buffers as PrepareValueBuffer leaves them.
    virtual Integer CompareValues(Pointer P1, Pointer P2) const;
    virtual Variant GetValue(Pointer ABuffer) const { return ReadCell(ABuffer); }
    virtual TVarType GetVarType() const { return varVariant; }
    // Null is valid; otherwise Value becomes the kind's variant type, unless the conversion
    // fails, which answers false and leaves Value alone.
    bool IsValueValid(Variant& Value) const;
    virtual bool IsString() const { return false; }
    virtual void PrepareValueBuffer(Pointer& /*ABuffer*/) const {}

protected:
    TcxValueType() = default;
};

// The constant object that stands for the kind's class.
template <typename T>
TcxValueTypeClass cxValueTypeClass() {
    static const T instance;
    return &instance;
}

// ---- The kinds whose cell points to a holder

class TcxStringValueType : public TcxValueType {
    QV_CLASS(TcxStringValueType, TcxValueType)
    Integer CellSize() const override { return Integer(sizeof(Pointer)); }
    void ReleaseCell(Pointer ABuffer) const override;
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    Variant GetValue(Pointer ABuffer) const override;
    TVarType GetVarType() const override { return varUString; }
    bool IsString() const override { return true; }
    void PrepareValueBuffer(Pointer& ABuffer) const override;
};

// The cell points to a block: a 32-bit character count, then the UTF-16 characters.
class TcxWideStringValueType : public TcxStringValueType {
    QV_CLASS(TcxWideStringValueType, TcxStringValueType)
    void ReleaseCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    Variant GetValue(Pointer ABuffer) const override;
    TVarType GetVarType() const override { return varOleStr; }
};

class TcxVariantValueType : public TcxValueType {
    QV_CLASS(TcxVariantValueType, TcxValueType)
    Integer CellSize() const override { return Integer(sizeof(Pointer)); }
    void ReleaseCell(Pointer ABuffer) const override;
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    Variant GetValue(Pointer ABuffer) const override;
    void PrepareValueBuffer(Pointer& ABuffer) const override;
};

class TcxBLOBValueType : public TcxValueType {
    QV_CLASS(TcxBLOBValueType, TcxValueType)
    Integer CellSize() const override { return Integer(sizeof(Pointer)); }
    void ReleaseCell(Pointer ABuffer) const override;
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    Variant GetValue(Pointer ABuffer) const override;
    TVarType GetVarType() const override { return varString; }
    bool IsString() const override { return true; }
    void PrepareValueBuffer(Pointer& ABuffer) const override;
};

// ---- The fixed-size kinds

class TcxSmallintValueType : public TcxValueType {
    QV_CLASS(TcxSmallintValueType, TcxValueType)
    Integer CellSize() const override { return 2; }
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varSmallint; }
};

class TcxIntegerValueType : public TcxValueType {
    QV_CLASS(TcxIntegerValueType, TcxValueType)
    Integer CellSize() const override { return 4; }
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varInteger; }
};

class TcxWordValueType : public TcxValueType {
    QV_CLASS(TcxWordValueType, TcxValueType)
    Integer CellSize() const override { return 2; }
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varWord; }
};

class TcxBooleanValueType : public TcxValueType {
    QV_CLASS(TcxBooleanValueType, TcxValueType)
    Integer CellSize() const override { return 1; }
    Variant ReadCell(Pointer ABuffer) const override;
    String CellDisplayText(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varBoolean; }
};

class TcxSingleValueType : public TcxValueType {
    QV_CLASS(TcxSingleValueType, TcxValueType)
    Integer CellSize() const override { return 4; }
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varSingle; }
};

class TcxFloatValueType : public TcxValueType {
    QV_CLASS(TcxFloatValueType, TcxValueType)
    Integer CellSize() const override { return 8; }
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varDouble; }
};

class TcxCurrencyValueType : public TcxValueType {
    QV_CLASS(TcxCurrencyValueType, TcxValueType)
    Integer CellSize() const override { return 8; }
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varCurrency; }
};

class TcxDateTimeValueType : public TcxValueType {
    QV_CLASS(TcxDateTimeValueType, TcxValueType)
    Integer CellSize() const override { return 8; }
    Variant ReadCell(Pointer ABuffer) const override;
    String CellDisplayText(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varDate; }
};

class TcxLargeIntValueType : public TcxValueType {
    QV_CLASS(TcxLargeIntValueType, TcxValueType)
    Integer CellSize() const override { return 8; }
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varInt64; }
};

class TcxFMTBcdValueType : public TcxValueType {
    QV_CLASS(TcxFMTBcdValueType, TcxValueType)
    Integer CellSize() const override;
    Variant ReadCell(Pointer ABuffer) const override;
    String CellDisplayText(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override;
};

class TcxSQLTimeStampValueType : public TcxValueType {
    QV_CLASS(TcxSQLTimeStampValueType, TcxValueType)
    Integer CellSize() const override;
    // A date variant, not a time stamp.
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override;
};

// A pointer-sized object reference, owned by the cell: releasing the cell frees the object.
// The reference travels as a 64-bit integer; it is neither saved nor loaded.
class TcxObjectValueType : public TcxIntegerValueType {
    QV_CLASS(TcxObjectValueType, TcxIntegerValueType)
    Integer CellSize() const override { return Integer(sizeof(Pointer)); }
    void ReleaseCell(Pointer ABuffer) const override;
    Variant ReadCell(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
    void LoadCell(Pointer, const TcxValueStream&) const override {}
    void SaveCell(Pointer, const TcxValueStream&) const override {}
    Integer CompareValues(Pointer P1, Pointer P2) const override;
    TVarType GetVarType() const override { return varInt64; }
};

// ---- Registration

class TcxValueTypeClassList : public TObject {
    QV_CLASS(TcxValueTypeClassList, TObject)
    TcxValueTypeClassList() = default;

    // Appends unless listed.
    void RegisterItem(TcxValueTypeClass AValueTypeClass);
    void UnregisterItem(TcxValueTypeClass AValueTypeClass);
    // The first class whose caption is exactly ACaption (letter case counts); nil when none.
    TcxValueTypeClass ItemByCaption(const String& ACaption) const;
    Integer Count() const { return Integer(FItems.size()); }
    TcxValueTypeClass Items(Integer AIndex) const { return FItems.at(std::size_t(AIndex)); }

private:
    std::vector<TcxValueTypeClass> FItems;
};

// The process-wide list, created on first use.
TcxValueTypeClassList* GetRegisteredValueTypes();

// Registers the sixteen kinds; the finalisation unregisters them, last first, and frees the list.
void cxDataStorageInitialization();
void cxDataStorageFinalization();
