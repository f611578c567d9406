// PNG files (LoadPngFromMemory). An image the reader accepts must save and read back to
// the same PNG the first save wrote.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/win/GdiObjects.h"
#include "platform/win/Png.h"

namespace {

struct TBitmapHandle {
    HBITMAP handle;
    ~TBitmapHandle() {
        if (handle) DeleteObject(handle);
    }
};

std::vector<Byte> LoadAndSave(const void* data, std::size_t size) {
    TBitmapHandle bitmap{LoadPngFromMemory(data, size)};
    return SavePngToMemory(bitmap.handle, true);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    std::vector<Byte> saved = LoadAndSave(data, size);
    FuzzCheck(LoadAndSave(saved.data(), saved.size()) == saved, "a saved PNG does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (WORD bits : {24, 32}) {
        TBitmapHandle bitmap{CreateBitmap(3, 2, 1, bits, nullptr)};
        for (bool alpha : {false, true}) {
            auto png = SavePngToMemory(bitmap.handle, alpha);
            seeds.push_back(FuzzInput(png.begin(), png.end()));
        }
    }
    return seeds;
}
