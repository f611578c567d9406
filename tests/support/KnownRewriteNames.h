#pragma once
// The names a file rewrite tries for its temporary file, known ahead: while a
// TKnownRewriteNames lives, the random part of the n-th name any rewrite tries is n, written as
// sixteen hexadecimal digits, so a test can plant something under the very names a rewrite
// will try.

#include "platform/rtl/FileRewrite.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qv::test {

class TKnownRewriteNames {
public:
    TKnownRewriteNames()
        : previous_(SetRewriteRandomSource([this](unsigned char* Bytes, std::size_t Count) {
              ++tried_;
              for (std::size_t i = 0; i < Count; ++i)
                  Bytes[i] = static_cast<unsigned char>(Count - 1 - i < 8 ? tried_ >> (8 * (Count - 1 - i)) : 0);
          })) {}
    ~TKnownRewriteNames() { SetRewriteRandomSource(std::move(previous_)); }
    TKnownRewriteNames(const TKnownRewriteNames&) = delete;
    TKnownRewriteNames& operator=(const TKnownRewriteNames&) = delete;

    // The name of the temporary file beside File that the N-th try (from 1) takes.
    static std::string Beside(const std::string& File, std::uint64_t N) {
        static const char digits[] = "0123456789abcdef";
        std::string name = File + ".part";
        for (int shift = 60; shift >= 0; shift -= 4) name += digits[(N >> shift) & 15];
        return name;
    }
    // The names tried so far.
    std::uint64_t Tried() const { return tried_; }

private:
    std::uint64_t tried_ = 0;
    TRewriteRandomSource previous_;
};

}  // namespace qv::test
