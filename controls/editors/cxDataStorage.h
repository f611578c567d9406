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

#include <cstring>
#include <memory>
#include <type_traits>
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

// A pointer-sized cell pointing to a holder of the value, nil for Null: the holder is made on
// the first write and freed with the cell; GetValue and CompareValues take the holder, which
// PrepareValueBuffer finds. Nil equals nil and sorts before every value.
template <typename THolder>
class TcxHolderValueType : public TcxValueType {
public:
    Integer CellSize() const override { return Integer(sizeof(Pointer)); }
    void ReleaseCell(Pointer ABuffer) const override {
        delete Holder(ABuffer);
        SetHolder(ABuffer, nullptr);
    }
    Variant ReadCell(Pointer ABuffer) const override { return GetValue(Holder(ABuffer)); }
    // The value is converted before a holder is made, so a failed conversion changes nothing.
    void WriteCell(Pointer ABuffer, const Variant& Value) const override {
        THolder held = ToHeld(Value);
        THolder* holder = Holder(ABuffer);
        if (!holder) {
            holder = new THolder();
            SetHolder(ABuffer, holder);
        }
        *holder = std::move(held);
    }
    Integer CompareValues(Pointer P1, Pointer P2) const override {
        if (!P1 || !P2) return P1 == P2 ? 0 : (P1 ? 1 : -1);
        return CompareHeld(*static_cast<THolder*>(P1), *static_cast<THolder*>(P2));
    }
    Variant GetValue(Pointer ABuffer) const override {
        return ABuffer ? Variant(*static_cast<THolder*>(ABuffer)) : Null();
    }
    void PrepareValueBuffer(Pointer& ABuffer) const override { ABuffer = Holder(ABuffer); }

protected:
    virtual THolder ToHeld(const Variant& AValue) const = 0;
    virtual Integer CompareHeld(const THolder& A, const THolder& B) const = 0;
    static THolder* Holder(Pointer ACell) {
        THolder* holder;
        std::memcpy(&holder, ACell, sizeof(holder));
        return holder;
    }
    static void SetHolder(Pointer ACell, THolder* AHolder) { std::memcpy(ACell, &AHolder, sizeof(AHolder)); }
};

class TcxStringValueType : public TcxHolderValueType<String> {
    QV_CLASS(TcxStringValueType, TcxValueType)
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    TVarType GetVarType() const override { return varUString; }
    bool IsString() const override { return true; }

protected:
    String ToHeld(const Variant& AValue) const override { return VarToStr(AValue); }
    // Ordinal, so letter case counts.
    Integer CompareHeld(const String& A, const String& B) const override { return A < B ? -1 : (B < A ? 1 : 0); }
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

class TcxVariantValueType : public TcxHolderValueType<Variant> {
    QV_CLASS(TcxVariantValueType, TcxValueType)

protected:
    Variant ToHeld(const Variant& AValue) const override { return AValue; }
    Integer CompareHeld(const Variant& A, const Variant& B) const override { return VarCompareValues(A, B); }
};

// The bytes of an 8-bit string.
class TcxBLOBValueType : public TcxHolderValueType<AnsiString> {
    QV_CLASS(TcxBLOBValueType, TcxValueType)
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    TVarType GetVarType() const override { return varString; }
    bool IsString() const override { return true; }

protected:
    AnsiString ToHeld(const Variant& AValue) const override { return VariantToAnsiBytes(AValue); }
    Integer CompareHeld(const AnsiString& A, const AnsiString& B) const override {
        return A < B ? -1 : (B < A ? 1 : 0);
    }
};

// ---- The fixed-size kinds

// A kind whose cell holds the value itself: its size, its raw stream form, the value read and
// written as a variant of the kind's type, and a three-way order (a plain difference for the
// narrow kinds that order by it).
template <typename TCell, TVarType CellVarType, bool OrderByDifference = false>
class TcxFixedSizeValueType : public TcxValueType {
public:
    Integer CellSize() const override { return Integer(sizeof(TCell)); }
    Variant ReadCell(Pointer ABuffer) const override { return Variant(Cell(ABuffer)); }
    void WriteCell(Pointer ABuffer, const Variant& Value) const override {
        SetCell(ABuffer, CellOf(VarAsType(Value, CellVarType)));
    }
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override {
        TCell value;
        AStream.Stream()->ReadBuffer(&value, Integer(sizeof(TCell)));
        SetCell(ABuffer, value);
    }
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override {
        const TCell value = Cell(ABuffer);
        AStream.Stream()->WriteBuffer(&value, Integer(sizeof(TCell)));
    }
    // Values neither less nor greater than each other (equal, or one not a number) give 0.
    Integer CompareValues(Pointer P1, Pointer P2) const override {
        const TCell a = Cell(P1), b = Cell(P2);
        if constexpr (OrderByDifference) return Integer(a) - Integer(b);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    TVarType GetVarType() const override { return CellVarType; }

protected:
    // Cells lie anywhere in a record buffer: they are copied, never dereferenced as typed values.
    static TCell Cell(Pointer ACell) {
        TCell value;
        std::memcpy(&value, ACell, sizeof(TCell));
        return value;
    }
    static void SetCell(Pointer ACell, TCell AValue) { std::memcpy(ACell, &AValue, sizeof(TCell)); }

private:
    static TCell CellOf(const Variant& AValue) {
        if constexpr (std::is_same_v<TCell, Currency>)
            return AValue.AsCurrency();
        else if constexpr (std::is_floating_point_v<TCell>)
            return TCell(AValue.AsDouble());
        else if constexpr (sizeof(TCell) == sizeof(Int64))
            return AValue.AsInt64();
        else if constexpr (std::is_same_v<TCell, Byte>)
            return AValue.AsBoolean() ? 1 : 0;
        else
            return TCell(AValue.AsInteger());
    }
};

class TcxSmallintValueType : public TcxFixedSizeValueType<SmallInt, varSmallint, true> {
    QV_CLASS(TcxSmallintValueType, TcxValueType)
};

class TcxIntegerValueType : public TcxFixedSizeValueType<Integer, varInteger> {
    QV_CLASS(TcxIntegerValueType, TcxValueType)
};

class TcxWordValueType : public TcxFixedSizeValueType<Word, varWord, true> {
    QV_CLASS(TcxWordValueType, TcxValueType)
};

// One byte, 0 for false.
class TcxBooleanValueType : public TcxFixedSizeValueType<Byte, varBoolean, true> {
    QV_CLASS(TcxBooleanValueType, TcxValueType)
    Variant ReadCell(Pointer ABuffer) const override { return Variant(Cell(ABuffer) != 0); }
    String CellDisplayText(Pointer ABuffer) const override;
};

class TcxSingleValueType : public TcxFixedSizeValueType<Single, varSingle> {
    QV_CLASS(TcxSingleValueType, TcxValueType)
};

// Streamed as a 10-byte extended value.
class TcxFloatValueType : public TcxFixedSizeValueType<Double, varDouble> {
    QV_CLASS(TcxFloatValueType, TcxValueType)
    void LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
    void SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const override;
};

class TcxCurrencyValueType : public TcxFixedSizeValueType<Currency, varCurrency> {
    QV_CLASS(TcxCurrencyValueType, TcxValueType)
};

class TcxDateTimeValueType : public TcxFixedSizeValueType<Double, varDate> {
    QV_CLASS(TcxDateTimeValueType, TcxValueType)
    Variant ReadCell(Pointer ABuffer) const override { return Variant::FromDate(Cell(ABuffer)); }
    String CellDisplayText(Pointer ABuffer) const override;
    void WriteCell(Pointer ABuffer, const Variant& Value) const override;
};

class TcxLargeIntValueType : public TcxFixedSizeValueType<Int64, varInt64> {
    QV_CLASS(TcxLargeIntValueType, TcxValueType)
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
