#pragma once
// A memory stream that grows in steps of 2 × HalfMemoryDelta bytes, so the clipboard and export
// writers, which append many small pieces, reallocate rarely.

#include "platform/rtl/Streams.h"

class TMemoryStreamEh : public TMemoryStream {
    QV_CLASS(TMemoryStreamEh, TMemoryStream)
    TMemoryStreamEh() = default;
    ~TMemoryStreamEh() override;

    Integer HalfMemoryDelta() const { return FHalfMemoryDelta; }
    // EStreamError for a delta below 1: a step of 0 bytes would never grow the stream.
    void SetHalfMemoryDelta(Integer Value);

protected:
    Pointer Realloc(NativeInt& NewCapacity) override;

private:
    Integer FHalfMemoryDelta = 4096;
};
