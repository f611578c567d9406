#pragma once
// Basic value types of the run-time library, sets and the scope guard for paired steps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongInt = std::int32_t;
using LongWord = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using SmallInt = std::int16_t;
using ShortInt = std::int8_t;
using Boolean = bool;
using Single = float;
using Double = double;
using Extended = long double;
using NativeInt = std::intptr_t;
using NativeUInt = std::uintptr_t;
using Pointer = void*;

// UTF-16 text of the program's logic and user interface.
using Char = char16_t;
using WideChar = char16_t;
using String = std::u16string;
using WideString = std::u16string;
using UnicodeString = std::u16string;

// 8-bit text in the process's ANSI code page (see CodePage.h); UTF8String holds UTF-8 bytes.
using AnsiChar = char;
using AnsiString = std::string;
using RawByteString = std::string;
using UTF8String = std::string;

using TBytes = std::vector<Byte>;

// A set of enumeration values, bit n standing for ordinal n, so that stored set codes keep
// their meaning. N is the number of ordinals the set can hold.
template <typename E, std::size_t N = 64>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) Include(e);
    }

    static constexpr TSet FromBits(UInt64 bits) {
        TSet s;
        s.words_[0] = bits;
        if constexpr (N < 64) s.words_[0] &= (UInt64(1) << N) - 1;
        return s;
    }
    // The low 64 ordinals as an integer: the form in which set codes are stored.
    constexpr UInt64 Bits() const { return words_[0]; }

    constexpr bool Contains(E e) const {
        auto i = Ordinal(e);
        return i < N && (words_[i / 64] >> (i % 64)) & 1;
    }
    constexpr TSet& Include(E e) {
        auto i = Ordinal(e);
        if (i < N) words_[i / 64] |= UInt64(1) << (i % 64);
        return *this;
    }
    constexpr TSet& Exclude(E e) {
        auto i = Ordinal(e);
        if (i < N) words_[i / 64] &= ~(UInt64(1) << (i % 64));
        return *this;
    }
    constexpr bool Empty() const {
        for (auto w : words_)
            if (w) return false;
        return true;
    }

    constexpr TSet operator+(const TSet& o) const { return Combine(o, [](UInt64 a, UInt64 b) { return a | b; }); }
    constexpr TSet operator-(const TSet& o) const { return Combine(o, [](UInt64 a, UInt64 b) { return a & ~b; }); }
    constexpr TSet operator*(const TSet& o) const { return Combine(o, [](UInt64 a, UInt64 b) { return a & b; }); }
    constexpr TSet& operator+=(const TSet& o) { return *this = *this + o; }
    constexpr TSet& operator-=(const TSet& o) { return *this = *this - o; }
    constexpr TSet& operator*=(const TSet& o) { return *this = *this * o; }
    constexpr bool operator==(const TSet& o) const = default;
    // Subset test, as "<=" reads for sets.
    constexpr bool operator<=(const TSet& o) const { return (*this - o).Empty(); }

private:
    static constexpr std::size_t Ordinal(E e) {
        using U = std::make_unsigned_t<std::underlying_type_t<E>>;
        return static_cast<std::size_t>(static_cast<U>(e));
    }
    template <typename F>
    constexpr TSet Combine(const TSet& o, F f) const {
        TSet r;
        for (std::size_t i = 0; i < Words; ++i) r.words_[i] = f(words_[i], o.words_[i]);
        return r;
    }
    static constexpr std::size_t Words = (N + 63) / 64;
    std::array<UInt64, Words> words_{};
};

// Runs a closing step when the scope ends, however it ends: the counterpart of a
// "finally" block. Dismiss() cancels it.
template <typename F>
class TScopeGuard {
public:
    explicit TScopeGuard(F f) : f_(std::move(f)) {}
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;
    ~TScopeGuard() {
        if (active_) f_();
    }
    void Dismiss() { active_ = false; }

private:
    F f_;
    bool active_ = true;
};

template <typename F>
[[nodiscard]] TScopeGuard<F> Finally(F f) {
    return TScopeGuard<F>(std::move(f));
}

// Closing after Body raised: Body's error is the one to tell, so Closing's own is let go.
template <typename C>
void QvCloseAfterError(C& Closing) noexcept {
    try {
        Closing();
    } catch (...) {
    }
}

// Runs Body, then Closing however Body ended, for a closing step that may itself raise (it
// ends an update and so tells the listeners, tells data sources whose details meet the server,
// or releases a connection), which a scope guard's destructor cannot do. Closing's error is
// raised after a Body that went through, and let go while Body's own error is on its way out.
// Gives back what Body gives.
template <typename B, typename C>
std::invoke_result_t<B&> ThenClosing(B&& Body, C&& Closing) {
    using R = std::invoke_result_t<B&>;
    if constexpr (std::is_void_v<R>) {
        try {
            Body();
        } catch (...) {
            QvCloseAfterError(Closing);
            throw;
        }
        Closing();
    } else {
        R result = [&]() -> R {
            try {
                return Body();
            } catch (...) {
                QvCloseAfterError(Closing);
                throw;
            }
        }();
        Closing();
        return result;
    }
}

// Horizontal placement of text in a cell or control.
enum TAlignment : Byte { taLeftJustify, taRightJustify, taCenter };
