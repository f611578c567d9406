#pragma once
// Record sets with hand-made descriptors, for the record-cache tests.
#include "dataaccess/core/MemData.h"

#include <cstring>
#include <memory>

struct TFieldShape {
    const char16_t* Name;
    Word DataType;
    Cardinal Size;
    Word Length = 0;
    Word Scale = 0;
};

// Appends a top-level descriptor; Size is what the record buffer gives the value.
inline TFieldDesc* AddField(TData& data, const TFieldShape& shape) {
    auto* field = new TFieldDesc;
    field->SetName(shape.Name);
    field->SetDataType(shape.DataType);
    field->SetSize(shape.Size);
    field->SetLength(shape.Length);
    field->SetScale(shape.Scale);
    field->SetFieldNo(static_cast<Word>(data.Fields().Count() + 1));
    data.Fields().Add(field);
    return field;
}

// A record set laid out from the given descriptors, open and empty.
inline std::unique_ptr<TMemData> MakeData(std::initializer_list<TFieldShape> shapes) {
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    for (const auto& s : shapes) AddField(*data, s);
    data->InitFields();
    data->Open();
    return data;
}

// A record buffer with its complex values, released with them.
class TRecBuf {
public:
    explicit TRecBuf(TData& data) : FData(data) {
        FData.AllocRecBuf(FBuf);
        Fresh();
    }
    ~TRecBuf() {
        if (FOwnsValues) FData.FreeComplexFields(FBuf, true);
        FData.FreeRecBuf(FBuf);
    }
    // New empty values; the previous ones now belong to the record set they were stored in.
    void Fresh() {
        if (FOwnsValues) FData.FreeComplexFields(FBuf, true);
        std::memset(FBuf, 0, static_cast<std::size_t>(FData.RecordSize()));
        FData.InitRecord(FBuf);
        FData.CreateComplexFields(FBuf, true);
        FOwnsValues = true;
    }
    // Appends the record; the record set takes over its values.
    void AppendTo(TData& data) {
        data.AppendRecord(FBuf);
        FOwnsValues = false;
    }
    void InsertTo(TData& data) {
        data.InsertRecord(FBuf);
        FOwnsValues = false;
    }
    TRecBuf(const TRecBuf&) = delete;
    TRecBuf& operator=(const TRecBuf&) = delete;
    void* Buf() const { return FBuf; }
    operator void*() const { return FBuf; }

private:
    TData& FData;
    void* FBuf = nullptr;
    bool FOwnsValues = false;
};

constexpr Cardinal PtrSize = sizeof(Pointer);
