// The growing memory stream driven by a script of writes, size changes, seeks, reads and
// growth steps taken from the input; its contents must always equal a plain byte model, so
// a capacity rounded below the request shows as a sanitizer report or a mismatch.
#include "tests/fuzz/FuzzSupport.h"

#include "grid/MemoryStreamEh.h"

#include <algorithm>
#include <cstring>

// Applies each step to both the stream and a byte vector, with the expected position kept beside
// them. At most 64 steps run, fewer when the input runs out. Size and capacity are checked after
// every step, but contents only when a step picks the full read, so a lost byte can surface
// several steps after its cause.
void FuzzOne(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    TMemoryStreamEh stream;
    std::vector<Byte> model;
    std::size_t position = 0;
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: {
            auto bytes = in.ConsumeBytes<Byte>(in.ConsumeIntegralInRange<std::size_t>(0, 5000));
            FuzzCheck(stream.Write(bytes.data(), static_cast<Integer>(bytes.size())) == static_cast<Integer>(bytes.size()),
                      "a write came up short");
            // The position may lie past the end, and the gap must read as zeros: with 10 bytes and
            // position 15, writing 3 gives 18 bytes, 10 to 14 zero. An empty write there still
            // extends the model to 15.
            if (position + bytes.size() > model.size()) model.resize(position + bytes.size(), 0);
            std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(position));
            position += bytes.size();
            break;
        }
        case 1: {
            auto newSize = in.ConsumeIntegralInRange<std::size_t>(0, 70000);
            stream.SetSize(static_cast<Int64>(newSize));
            model.resize(newSize, 0);
            // Shrinking pulls the position back to the new end; growing leaves it alone.
            position = std::min(position, newSize);
            break;
        }
        case 2: {
            position = in.ConsumeIntegralInRange<std::size_t>(0, model.size() + 100);
            stream.SetPosition(static_cast<Int64>(position));
            break;
        }
        case 3: {
            try {
                // The range includes negatives and zero; a value refused with a stream error does
                // not end the script.
                stream.SetHalfMemoryDelta(in.ConsumeIntegralInRange<Integer>(-2, 70000));
            } catch (const EStreamError&) {
            }
            break;
        }
        default: {
            std::vector<Byte> buffer(model.size());
            stream.SetPosition(0);
            FuzzCheck(stream.Read(buffer.data(), static_cast<Integer>(buffer.size())) == static_cast<Integer>(model.size()),
                      "a read came up short");
            FuzzCheck(buffer == model, "the stream lost or changed bytes");
            // Reading everything moved the stream's position, so it is put back for the next write
            // to land where the model expects.
            stream.SetPosition(static_cast<Int64>(position));
            break;
        }
        }
        FuzzCheck(stream.Size() == static_cast<Int64>(model.size()), "the size drifted from the bytes written");
        FuzzCheck(stream.Capacity() >= stream.Size(), "the capacity fell below the size");
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    return {FuzzInput{3, 0, 0, 0x0B, 0xB8, 0, 0, 0x10, 'a', 'b'}, FuzzInput{1, 0, 0, 0x40, 0, 4}};
}
