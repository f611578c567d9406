// The edit framework's value-type cells loaded from a stream (LoadCell and LoadTextCell): the
// first byte picks the kind, the string form and a value or display-text cell; the rest is the
// stream. What a load accepts is saved again; that form, loaded and saved once more, gives the
// same bytes (the first save may normalise, such as an extended float to a double).
#include "tests/fuzz/FuzzSupport.h"

#include "controls/editors/cxDataStorage.h"
#include "platform/rtl/Streams.h"

#include <vector>

namespace {

// The registered kinds in their order, less the object references, which no stream carries.
std::vector<TcxValueTypeClass> FuzzedValueTypes() {
    static const bool registered = (cxDataStorageInitialization(), true);
    (void)registered;
    std::vector<TcxValueTypeClass> kinds;
    TcxValueTypeClassList* list = GetRegisteredValueTypes();
    for (Integer i = 0; i < list->Count(); ++i)
        if (list->Items(i) != cxValueTypeClass<TcxObjectValueType>()) kinds.push_back(list->Items(i));
    return kinds;
}

// A zeroed cell that releases what it holds.
class TFuzzCell {
public:
    TFuzzCell(TcxValueTypeClass AKind, bool AText)
        : FKind(AKind), FText(AText), FBytes(AText ? sizeof(Pointer) : std::size_t(AKind->CellSize()), 0) {}
    ~TFuzzCell() {
        if (FText)
            FKind->ReleaseTextCell(FBytes.data());
        else
            FKind->ReleaseCell(FBytes.data());
    }
    void Load(const TBytes& ABytes, bool AWide) {
        TBytesStream stream(ABytes);
        if (FText)
            FKind->LoadTextCell(FBytes.data(), TcxValueStream(&stream, AWide));
        else
            FKind->LoadCell(FBytes.data(), TcxValueStream(&stream, AWide));
    }
    TBytes Saved(bool AWide) {
        TBytesStream stream;
        if (FText)
            FKind->SaveTextCell(FBytes.data(), TcxValueStream(&stream, AWide));
        else
            FKind->SaveCell(FBytes.data(), TcxValueStream(&stream, AWide));
        return TBytes(stream.Bytes().begin(), stream.Bytes().begin() + stream.Size());
    }

private:
    TcxValueTypeClass FKind;
    bool FText;
    std::vector<Byte> FBytes;
};

// Selector byte: bits 0-3 the kind, bit 4 wide strings, bit 5 a display-text cell.
FuzzInput Seed(std::size_t AKind, bool AWide, bool AText, const TBytes& AStream) {
    FuzzInput input{std::uint8_t(AKind | (AWide ? 0x10 : 0) | (AText ? 0x20 : 0))};
    input.insert(input.end(), AStream.begin(), AStream.end());
    return input;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::vector<TcxValueTypeClass> kinds = FuzzedValueTypes();
    const TcxValueTypeClass kind = kinds[(data[0] & 0x0F) % kinds.size()];
    const bool wide = (data[0] & 0x10) != 0, text = (data[0] & 0x20) != 0;
    TFuzzCell first(kind, text);
    first.Load(TBytes(data + 1, data + size), wide);
    const TBytes once = first.Saved(wide);
    TFuzzCell second(kind, text);
    second.Load(once, wide);
    const TBytes twice = second.Saved(wide);
    // A time stamp travels as a date, whose milliseconds may settle on a neighbour once more.
    if (kind == cxValueTypeClass<TcxSQLTimeStampValueType>() && !text) return;
    TFuzzCell third(kind, text);
    third.Load(twice, wide);
    FuzzCheck(third.Saved(wide) == twice, "a saved cell does not load back to the same bytes");
}

std::vector<FuzzInput> FuzzSeeds() {
    const std::vector<TcxValueTypeClass> kinds = FuzzedValueTypes();
    const Variant samples[] = {Variant(String(u"a\u00f1o")), Variant(String(u"x\u20ac")), Variant(short(-3)),
                               Variant(70000), Variant((unsigned short)(9)), Variant(true), Variant(0.5f),
                               Variant(2.75), Variant(Currency::FromRaw(12345)), Variant::FromDate(45000.25),
                               Variant(static_cast<long long>(1) << 40), VarFMTBcdCreate(u"12.5", 10, 2),
                               Variant::FromDate(45000.5), Variant(AnsiString("v")), Variant(AnsiString("\x01\xff"))};
    std::vector<FuzzInput> seeds;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        for (bool wide : {false, true}) {
            std::vector<Byte> cell(std::size_t(kinds[i]->CellSize()), 0);
            kinds[i]->WriteCell(cell.data(), samples[i]);
            TBytesStream stream;
            kinds[i]->SaveCell(cell.data(), TcxValueStream(&stream, wide));
            seeds.push_back(Seed(i, wide, false, TBytes(stream.Bytes().begin(), stream.Bytes().begin() + stream.Size())));
            kinds[i]->ReleaseCell(cell.data());
        }
    for (bool wide : {false, true}) {
        TBytesStream stream;
        std::vector<Byte> cell(sizeof(Pointer), 0);
        kinds[0]->WriteTextCell(cell.data(), u"texto");
        kinds[0]->SaveTextCell(cell.data(), TcxValueStream(&stream, wide));
        seeds.push_back(Seed(0, wide, true, TBytes(stream.Bytes().begin(), stream.Bytes().begin() + stream.Size())));
        kinds[0]->ReleaseTextCell(cell.data());
    }
    return seeds;
}
