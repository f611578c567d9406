// Text over blob piece chains: line-end conversion and 8-bit positions in UTF-16 content.
// Both read the content as one sequence, so a pair or a character split across two pieces
// (or separated by an empty piece) is judged as a whole.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemData.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr Word CRUnit = 13;
constexpr Word LFUnit = 10;

// Reads the content byte by byte across pieces.
class TChainReader {
public:
    explicit TChainReader(PPieceHeader first) : piece_(first) { Skip(); }
    bool AtEnd() const { return piece_ == nullptr; }
    Byte Next() {
        const Byte b = PieceDataPtr(piece_)[index_++];
        Skip();
        return b;
    }

private:
    void Skip() {
        while (piece_ && index_ >= piece_->Used) {
            piece_ = piece_->Next;
            index_ = 0;
        }
    }
    PPieceHeader piece_;
    Cardinal index_ = 0;
};

// One unit of text: 1 byte, or 2 bytes little-endian. A trailing odd byte of UTF-16 content
// is a unit of its own (Bytes 1) and is copied as it is.
struct TUnit {
    Word Value = 0;
    Cardinal Bytes = 0;
};

TUnit ReadUnit(TChainReader& reader, Cardinal unit) {
    TUnit u;
    u.Value = reader.Next();
    u.Bytes = 1;
    if (unit == 2 && !reader.AtEnd()) {
        u.Value = static_cast<Word>(u.Value | reader.Next() << 8);
        u.Bytes = 2;
    }
    return u;
}

// Builds a new chain of pieces that belong to no storage yet.
class TChainWriter {
public:
    ~TChainWriter() {
        while (first_) {
            PPieceHeader next = first_->Next;
            Marshal::FreeHGlobal(first_);
            first_ = next;
        }
    }
    // Writes one unit or a pair; reserve is the room a piece must still have to take it, and
    // a new piece gets max(reserve, sizeFor) bytes.
    void Emit(const TUnit* units, int count, Cardinal reserve, Cardinal newPieceSize) {
        Cardinal bytes = 0;
        for (int i = 0; i < count; ++i) bytes += units[i].Bytes;
        if (!last_ || last_->Size - last_->Used < std::max(reserve, bytes)) {
            PPieceHeader piece = nullptr;
            TCRBlobData::AllocPiece(piece, std::max({reserve, bytes, newPieceSize}));
            if (last_) {
                last_->Next = piece;
                piece->Prev = last_;
            } else {
                first_ = piece;
            }
            last_ = piece;
        }
        Byte* out = PieceDataPtr(last_) + last_->Used;
        for (int i = 0; i < count; ++i) {
            *out++ = static_cast<Byte>(units[i].Value);
            if (units[i].Bytes == 2) *out++ = static_cast<Byte>(units[i].Value >> 8);
        }
        last_->Used += bytes;
    }
    // Hands the chain over to its new storage.
    PPieceHeader Detach() {
        PPieceHeader first = first_;
        first_ = last_ = nullptr;
        return first;
    }

private:
    PPieceHeader first_ = nullptr;
    PPieceHeader last_ = nullptr;
};

}  // namespace

void TCRBlobData::AddCRString() { ConvertLineEnds(1, true); }
void TCRBlobData::RemoveCRString() { ConvertLineEnds(1, false); }
void TCRBlobData::AddCRUnicode() { ConvertLineEnds(2, true); }
void TCRBlobData::RemoveCRUnicode() { ConvertLineEnds(2, false); }

// LF to CR LF: a CR LF pair is copied, a lone LF becomes CR LF, everything else (a lone CR,
// also one that ends the content) is copied. CR LF to LF: every pair becomes LF. New pieces
// of the LF to CR LF direction take the piece size, or twice the bytes still to convert when
// that is less than half of it, and are closed while a pair still fits, so a pair is never
// split; those of the other direction take min(piece size, bytes still to convert).
void TCRBlobData::ConvertLineEnds(Cardinal unit, bool addCR) {
    MakePlain();
    const Cardinal size = GetDataSize();
    if (size == 0) return;
    TChainReader reader(FFirstPiece);
    TChainWriter writer;
    Cardinal consumed = 0;
    const auto newPieceSize = [&](Cardinal remaining) -> Cardinal {
        if (addCR) {
            const UInt64 twice = UInt64(remaining) * 2;
            return twice < FPieceSize / 2 ? static_cast<Cardinal>(twice) : FPieceSize;
        }
        return std::min(FPieceSize, remaining);
    };
    const Cardinal reserve = addCR ? 2 * unit : unit;
    while (!reader.AtEnd()) {
        const Cardinal remaining = size - consumed;
        TUnit u = ReadUnit(reader, unit);
        consumed += u.Bytes;
        const bool isUnit = u.Bytes == unit;
        TUnit pair[2] = {{CRUnit, unit}, {LFUnit, unit}};
        if (isUnit && u.Value == CRUnit) {
            TChainReader peek = reader;
            if (!peek.AtEnd()) {
                TUnit next = ReadUnit(peek, unit);
                if (next.Bytes == unit && next.Value == LFUnit) {
                    reader = peek;
                    consumed += next.Bytes;
                    if (addCR)
                        writer.Emit(pair, 2, reserve, newPieceSize(remaining));
                    else
                        writer.Emit(&pair[1], 1, reserve, newPieceSize(remaining));
                    continue;
                }
            }
        } else if (isUnit && u.Value == LFUnit && addCR) {
            writer.Emit(pair, 2, reserve, newPieceSize(remaining));
            continue;
        }
        writer.Emit(&u, 1, reserve, newPieceSize(remaining));
    }
    ReplaceChain(writer.Detach());
}

namespace {

bool IsHighSurrogate(Char c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c < 0xE000; }

// Calls visit(text, byteOffset) for each piece's text; a unit or a surrogate pair split
// across pieces is carried into the next chunk. visit answers false to stop.
template <typename F>
void ForEachTextChunk(PPieceHeader first, F visit) {
    String carry;
    int pendingByte = -1;
    Cardinal byteOffset = 0;
    for (PPieceHeader p = first; p; p = p->Next) {
        String text = carry;
        carry.clear();
        const Byte* data = PieceDataPtr(p);
        Cardinal i = 0;
        if (pendingByte >= 0 && p->Used > 0) {
            text.push_back(static_cast<Char>(pendingByte | data[0] << 8));
            pendingByte = -1;
            i = 1;
        }
        for (; i + 1 < p->Used; i += 2) text.push_back(static_cast<Char>(data[i] | data[i + 1] << 8));
        if (i < p->Used) pendingByte = data[i];
        if (!text.empty() && IsHighSurrogate(text.back()) && p->Next) {
            carry.push_back(text.back());
            text.pop_back();
        }
        if (text.empty()) continue;
        if (!visit(text, byteOffset)) return;
        byteOffset += static_cast<Cardinal>(text.size() * 2);
    }
    if (!carry.empty()) visit(carry, byteOffset);
}

Cardinal AnsiLength(std::u16string_view text) { return static_cast<Cardinal>(StringToAnsi(text).size()); }

[[noreturn]] void InvalidPosition() { throw Exception(u"Invalid BLOB position"); }

}  // namespace

Cardinal TCRBlobData::TranslatePosition(Cardinal position) {
    MakePlain();
    if (CodePageMaxCharSize(GetACP()) == 1 || position == 0) {
        if (position > 0x7FFFFFFFu) InvalidPosition();
        return position * 2;
    }
    UInt64 sum = 0;
    bool found = false;
    Cardinal result = 0;
    ForEachTextChunk(FFirstPiece, [&](const String& text, Cardinal byteOffset) {
        const Cardinal length = AnsiLength(text);
        if (sum + length < position) {
            sum += length;
            return true;
        }
        for (std::size_t i = 0; i < text.size();) {
            if (sum == position) {
                result = byteOffset + static_cast<Cardinal>(i * 2);
                found = true;
                return false;
            }
            const std::size_t n = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
            sum += AnsiLength(std::u16string_view(text).substr(i, n));
            if (sum > position) InvalidPosition();
            i += n;
        }
        if (sum == position) {
            result = byteOffset + static_cast<Cardinal>(text.size() * 2);
            found = true;
        }
        return false;
    });
    if (!found) InvalidPosition();
    return result;
}

Cardinal TCRBlobData::GetSizeAnsi() {
    MakePlain();
    if (CodePageMaxCharSize(GetACP()) == 1) return GetDataSize() / 2;
    Cardinal sum = 0;
    ForEachTextChunk(FFirstPiece, [&](const String& text, Cardinal) {
        sum += AnsiLength(text);
        return true;
    });
    return sum;
}
