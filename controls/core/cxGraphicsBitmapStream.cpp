// The run-length compressed form of a library bitmap's form data: a 10-byte header (payload
// length, "RIZI", format version), in version 2 the element size and the bytes that do not
// fill a whole element, then runs of equal or differing elements.

#include "controls/core/cxGraphics.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char Signature[4] = {'R', 'I', 'Z', 'I'};
constexpr Word WrittenVersion = 2;
// Four length bytes, four signature bytes and two version bytes; ReadData subtracts this to find
// how much payload the stream can still hold.
constexpr Integer HeaderSize = 10;
// The count shares its control byte with RawRunFlag, so it must fit in the low seven bits; the
// longest raw run is written as 0x80 | 125 = 0xFD.
constexpr Integer MaxRunLength = 125;
constexpr Byte RawRunFlag = 0x80;

[[noreturn]] void RaiseDamaged() { throw EReadError(u"Stream read error"); }

// Runs compare whole pixels where a pixel fills whole bytes: 24 bits gives 3, 32 bits gives 4.
// Below 16 bits the unit is a single byte. A solid 24-bit colour 1,2,3,1,2,3 has no equal
// neighbouring bytes, yet forms one repeat run of two elements.
Byte ElementSize(TBitmap* ABitmap) {
    const Integer bits = GetBitmapBitsPerPixel(ABitmap);
    return bits >= 16 ? Byte(bits / 8) : Byte(1);
}

// Appends runs to the output after whatever it already holds. It keeps only a pointer to the input
// and a reference to the output, so both must outlive it, and the input must not lie inside the
// output, which can reallocate.
class TRunWriter {
public:
    TRunWriter(const Byte* AData, std::size_t ACount, std::size_t AElementSize, std::vector<Byte>& AOutput)
        : FData(AData), FCount(ACount), FSize(AElementSize), FOutput(AOutput) {}

    void Write() {
        std::size_t i = 0;
        // Both run writers return at least 1, so the index advances on every pass and the loop
        // ends; an input of zero elements writes nothing.
        while (i < FCount) {
            if (i + 1 < FCount && Equal(i, i + 1))
                i += WriteRepeatRun(i);
            else
                i += WriteRawRun(i);
        }
    }

private:
    bool Equal(std::size_t A, std::size_t B) const { return std::memcmp(At(A), At(B), FSize) == 0; }
    const Byte* At(std::size_t AIndex) const { return FData + AIndex * FSize; }

    std::size_t WriteRepeatRun(std::size_t AStart) {
        // Write has already compared the first two elements, so counting starts at 2.
        std::size_t count = 2;
        while (AStart + count < FCount && count < MaxRunLength && Equal(AStart, AStart + count)) ++count;
        // The high bit stays clear to mark a repeat run, and the element is stored once: three
        // equal 3-byte pixels take 4 bytes, 0x03 and the pixel.
        FOutput.push_back(Byte(count));
        FOutput.insert(FOutput.end(), At(AStart), At(AStart) + FSize);
        return count;
    }

    // Differing elements; one that equals its predecessor leaves that predecessor to start a
    // repeat run.
    std::size_t WriteRawRun(std::size_t AStart) {
        std::size_t end = AStart + 1;
        bool repeatFollows = false;
        while (end < FCount && end - AStart < MaxRunLength) {
            if (Equal(end, end - 1)) {
                repeatFollows = true;
                break;
            }
            ++end;
        }
        // For A B B, the scan stops at index 2 and the count is 2 - 1 - 0 = 1, so only A goes out
        // raw. The count cannot drop to 0, because Write calls this only when the first element
        // differs from the next or is the last.
        const std::size_t count = repeatFollows ? end - 1 - AStart : end - AStart;
        FOutput.push_back(Byte(RawRunFlag | count));
        FOutput.insert(FOutput.end(), At(AStart), At(AStart + count));
        return count;
    }

    const Byte* FData;
    std::size_t FCount, FSize;
    std::vector<Byte>& FOutput;
};

// Reads the runs of a payload, checking every length against the payload's end and the
// expanded data against the host length it begins with.
class TRunReader {
public:
    TRunReader(const std::vector<Byte>& APayload, std::size_t AStart, std::size_t AElementSize)
        : FPayload(APayload), FPos(AStart), FSize(AElementSize) {}

    void Expand(std::vector<Byte>& AData) {
        while (FPos < FPayload.size()) {
            const Byte control = FPayload[FPos++];
            const std::size_t count = control & 0x7F;
            if (control & RawRunFlag) {
                const std::size_t bytes = count * FSize;
                Need(bytes);
                Append(AData, &FPayload[FPos], bytes);
                FPos += bytes;
            } else {
                Need(FSize);
                for (std::size_t i = 0; i < count; ++i) Append(AData, &FPayload[FPos], FSize);
                FPos += FSize;
            }
        }
        CheckHostLength(AData, true);
    }

private:
    void Need(std::size_t ABytes) const {
        // FPos never exceeds the payload size, so the unsigned subtraction cannot wrap.
        if (ABytes > FPayload.size() - FPos) RaiseDamaged();
    }

    void Append(std::vector<Byte>& AData, const Byte* ABytes, std::size_t ACount) {
        AData.insert(AData.end(), ABytes, ABytes + ACount);
        // Checking after each append stops damaged data at the first run that overshoots, before
        // further runs can grow the buffer.
        CheckHostLength(AData, false);
    }

    // The expanded data is the host's length followed by that many bytes; growing past them
    // (or ending short of them) means the stream is damaged.
    static void CheckHostLength(const std::vector<Byte>& AData, bool AComplete) {
        // Until four bytes have been expanded the length can't be read yet, which is an error only
        // once the runs are used up.
        if (AData.size() < sizeof(Integer)) {
            if (AComplete) RaiseDamaged();
            return;
        }
        Integer hostLength = 0;
        std::memcpy(&hostLength, AData.data(), sizeof hostLength);
        // The upper bound keeps length plus prefix within Integer, which ReadData relies on when
        // it casts the expanded size.
        if (hostLength < 0 || hostLength > std::numeric_limits<Integer>::max() - Integer(sizeof(Integer)))
            RaiseDamaged();
        const std::size_t expected = sizeof(Integer) + std::size_t(hostLength);
        if (AData.size() > expected || (AComplete && AData.size() != expected)) RaiseDamaged();
    }

    const std::vector<Byte>& FPayload;
    std::size_t FPos;
    std::size_t FSize;
};

}  // namespace

void TcxBitmap::WriteData(TStream* Stream) {
    if (!FCompressData) {
        inherited::WriteData(Stream);
        return;
    }
    // The inherited form is captured in memory first, because the payload length must be written
    // ahead of the payload.
    TMemoryStream host;
    inherited::WriteData(&host);
    const auto* data = static_cast<const Byte*>(host.Memory());
    const std::size_t total = std::size_t(host.Size());
    const Byte elementSize = ElementSize(this);
    // The odd bytes are taken from the front: 100 bytes of 3-byte elements give a remainder of 1,
    // then 33 elements starting at offset 1. ReadData must put them back in front of the expanded
    // runs.
    const Byte remainder = Byte(total % elementSize);

    std::vector<Byte> payload;
    payload.push_back(elementSize);
    payload.push_back(remainder);
    payload.insert(payload.end(), data, data + remainder);
    TRunWriter(data + remainder, (total - remainder) / elementSize, elementSize, payload).Write();

    // Counts the element size, remainder count and remainder bytes along with the runs, but not
    // the 10-byte header.
    const Integer payloadLength = Integer(payload.size());
    Stream->WriteBufferData(payloadLength);
    Stream->WriteBuffer(Signature, sizeof Signature);
    Stream->WriteBufferData(WrittenVersion);
    Stream->WriteBuffer(payload.data(), payloadLength);
}

void TcxBitmap::ReadData(TStream* Stream) {
    const Int64 start = Stream->Position();
    Integer payloadLength = 0;
    char signature[4] = {};
    Word version = 0;
    const bool compressed = Stream->Read(&payloadLength, 4) == 4 && Stream->Read(signature, 4) == 4 &&
                            std::memcmp(signature, Signature, 4) == 0;
    if (!compressed) {
        // Uncompressed data has no marker of its own, so the probe's bytes are given back and the
        // inherited reader starts where this call did. A stream too short for the probe also takes
        // this path.
        Stream->SetPosition(start);
        inherited::ReadData(Stream);
        return;
    }
    Stream->ReadBufferData(version);
    if (payloadLength < 0 || (version != 1 && version != 2)) RaiseDamaged();
    // A length that runs past the stream stops at the stream's end.
    const Int64 available = Stream->Size() - (start + HeaderSize);
    std::vector<Byte> payload(std::size_t(std::clamp<Int64>(payloadLength, 0, std::max<Int64>(available, 0))));
    Stream->ReadBuffer(payload.data(), Integer(payload.size()));

    // These defaults serve version 1, whose payload is runs of single bytes from its first byte
    // on.
    std::size_t elementSize = 1, pos = 0;
    std::vector<Byte> expanded;
    if (version == 2) {
        if (payload.size() < 2 || payload[0] == 0) RaiseDamaged();
        elementSize = payload[0];
        const std::size_t remainder = payload[1];
        if (remainder > payload.size() - 2) RaiseDamaged();
        expanded.assign(payload.begin() + 2, payload.begin() + 2 + std::ptrdiff_t(remainder));
        pos = 2 + remainder;
    }
    // Expansion continues after the remainder bytes, so the host length may be made up partly of
    // those and partly of run data.
    TRunReader(payload, pos, elementSize).Expand(expanded);

    TMemoryStream host;
    host.WriteBuffer(expanded.data(), Integer(expanded.size()));
    // Writing left the position at the end; the inherited reader needs it back at the length
    // prefix.
    host.SetPosition(0);
    inherited::ReadData(&host);
}
