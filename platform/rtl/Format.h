#pragma once
// Format: the host's printf-like formatting over a list of typed arguments.
//
// A directive is "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision are decimal numbers or "*" (taken from the next argument, which must be an
// integer); the index is zero-based and later directives without one continue after it.
// Types (either case): d (integer; precision = minimum digits, zero padded), u (unsigned),
// x (upper-case hexadecimal), s (text; precision truncates), e (scientific, precision =
// digits, default 15), f (fixed, precision = decimals, default 2), g (general, default 15
// digits), n (fixed with thousand separators, default 2), m (currency, default the settings'
// CurrencyDecimals), p (pointer, 16 upper-case hex digits). Width pads with spaces on the
// left, or on the right after "-". "%%" writes one "%". In scientific form %e and %g write
// at least three exponent digits ("1.5E+003", "1E020"). A bool argument is accepted by no
// directive, as in the host.
//
// Errors raise EConvertError: a malformed directive or an argument of the wrong kind gives
// "Format '<format>' invalid or incompatible with argument", a directive without an argument
// "No argument for format '<directive>'".

#include "platform/rtl/Currency.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

#include <concepts>
#include <initializer_list>
#include <span>
#include <string_view>

// One argument of an argument list: a tagged value that refers to (does not copy) text, so a
// list must not outlive the strings it was built from — as with a braced list in a call.
class TVarRec {
public:
    enum TKind : Byte {
        vtInteger,
        vtBoolean,
        vtExtended,
        vtPointer,
        vtWideChar,
        vtPWideChar,
        vtCurrency,
        vtInt64,
        vtUnicodeString,
        vtUInt64,
    };

    // Signed integers up to 32 bits and unsigned ones below 32 bits are vtInteger; Cardinal
    // and 64-bit signed values are vtInt64 (so a Cardinal keeps its value); 64-bit unsigned
    // values are vtUInt64.
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char> && !std::same_as<I, char16_t> &&
                 !std::same_as<I, char8_t> && !std::same_as<I, char32_t> && !std::same_as<I, wchar_t>)
    TVarRec(I v) {
        if constexpr (sizeof(I) < 4 || (std::is_signed_v<I> && sizeof(I) == 4)) {
            kind_ = vtInteger;
            int_ = v;
        } else if constexpr (sizeof(I) <= 4 || std::is_signed_v<I>) {
            kind_ = vtInt64;
            int_ = static_cast<Int64>(v);
        } else {
            kind_ = vtUInt64;
            uint_ = static_cast<UInt64>(v);
        }
    }
    TVarRec(bool v) : kind_(vtBoolean), bool_(v) {}
    TVarRec(float v) : kind_(vtExtended), ext_(v) {}
    TVarRec(double v) : kind_(vtExtended), ext_(v) {}
    TVarRec(long double v) : kind_(vtExtended), ext_(v) {}
    TVarRec(Currency v) : kind_(vtCurrency), curr_(v) {}
    TVarRec(Char v) : kind_(vtWideChar), char_(v) {}
    TVarRec(const String& v) : kind_(vtUnicodeString), text_(v) {}
    TVarRec(std::u16string_view v) : kind_(vtPWideChar), text_(v) {}
    // A null pointer is empty text.
    TVarRec(const Char* v) : kind_(vtPWideChar), text_(v ? std::u16string_view(v) : std::u16string_view()) {}
    TVarRec(const void* v) : kind_(vtPointer), ptr_(v) {}
    TVarRec(std::nullptr_t) : kind_(vtPointer), ptr_(nullptr) {}
    // 8-bit text has no single meaning here (code page or UTF-8): convert it first.
    TVarRec(char) = delete;
    TVarRec(const char*) = delete;

    TKind VType() const { return kind_; }
    bool IsInteger() const { return kind_ == vtInteger || kind_ == vtInt64 || kind_ == vtUInt64; }
    bool IsText() const { return kind_ == vtUnicodeString || kind_ == vtPWideChar || kind_ == vtWideChar; }

    Integer VInteger() const { return static_cast<Integer>(int_); }
    Int64 VInt64() const { return int_; }
    UInt64 VUInt64() const { return uint_; }
    bool VBoolean() const { return bool_; }
    Extended VExtended() const { return ext_; }
    Currency VCurrency() const { return curr_; }
    Char VWideChar() const { return char_; }
    const void* VPointer() const { return ptr_; }
    // The text of vtUnicodeString, vtPWideChar and vtWideChar arguments.
    std::u16string_view Text() const { return kind_ == vtWideChar ? std::u16string_view(&char_, 1) : text_; }

private:
    TKind kind_;
    union {
        Int64 int_;
        UInt64 uint_;
        bool bool_;
        Extended ext_;
        Currency curr_;
        Char char_;
        const void* ptr_;
        std::u16string_view text_;
    };
};

String Format(const String& format, std::initializer_list<TVarRec> args);
String Format(const String& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings);
String Format(const String& format, std::span<const TVarRec> args);
String Format(const String& format, std::span<const TVarRec> args, const TFormatSettings& settings);

// Format into an existing string (the host's procedure form).
void FmtStr(String& result, const String& format, std::initializer_list<TVarRec> args);
void FmtStr(String& result, const String& format, std::initializer_list<TVarRec> args,
            const TFormatSettings& settings);
