#pragma once
// Drives the masks of the masked editors with typed text, the way the editor does: a
// picture mask lays text into its positions and judges it, a regular expression compiles
// any pattern and is stepped character by character. Shared by the fuzz targets and by the
// editors' suite, which replays the seeds with the gcc build.
//
// Input: the first byte holds options, then the mask up to the first zero byte, then the
// keystrokes (both UTF-8, malformed sequences replaced). Among the keystrokes, backspace
// steps back and escape starts again.
#include "controls/editors/cxRegExpr.h"
#include "controls/editors/cxStandardMask.h"
#include "platform/rtl/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using TMaskFuzzFail = std::function<void(std::string_view)>;

struct TMaskFuzzInput {
    std::uint8_t Options = 0;
    String Mask;
    String Keys;
};

// Keystrokes beyond this count are ignored: an input should run well under a second.
inline constexpr std::size_t MaskFuzzMaxKeys = 32;

inline TMaskFuzzInput SplitMaskFuzzInput(const std::uint8_t* AData, std::size_t ASize) {
    TMaskFuzzInput result;
    if (ASize == 0) return result;
    result.Options = AData[0];
    const std::string_view rest(reinterpret_cast<const char*>(AData + 1), ASize - 1);
    const std::size_t end = rest.find('\0');
    result.Mask = Utf8ToString(rest.substr(0, end));
    if (end != std::string_view::npos) result.Keys = Utf8ToString(rest.substr(end + 1));
    if (result.Keys.size() > MaskFuzzMaxKeys) result.Keys.resize(MaskFuzzMaxKeys);
    return result;
}

inline std::vector<std::uint8_t> MakeMaskFuzzInput(std::uint8_t AOptions, std::string_view AMask, std::string_view AKeys) {
    std::vector<std::uint8_t> result = {AOptions};
    result.insert(result.end(), AMask.begin(), AMask.end());
    result.push_back(0);
    result.insert(result.end(), AKeys.begin(), AKeys.end());
    return result;
}

// Options: bit 0 changes the case while formatting, bit 1 matches blanks and literals,
// bit 2 makes the blank a "*".
inline void RunStandardMaskFuzzInput(const std::uint8_t* AData, std::size_t ASize, const TMaskFuzzFail& AFail) {
    const TMaskFuzzInput input = SplitMaskFuzzInput(AData, ASize);
    TcxStandardMask mask;
    mask.Compile(input.Mask);
    if (input.Options & 4) mask.SetBlank(u'*');
    if (mask.FullEmptyString().size() != static_cast<std::size_t>(mask.Count()))
        AFail("the empty display text does not have one character per position");
    String text = input.Keys;
    mask.Format(text, input.Options & 1, input.Options & 2);
    if (text.size() != static_cast<std::size_t>(mask.Count())) AFail("a formatted text does not fill the positions");
    String judged = text;
    if (!mask.IsValid(judged)) AFail("a formatted text holds a character its position refuses");
    judged = text;
    mask.IsFullValid(judged);
    String value = text;
    mask.Format2(value);
    if (value.size() > static_cast<std::size_t>(mask.Count())) AFail("an edit value is longer than the mask");
    String raw = input.Keys;
    mask.IsValid(raw);
    raw = input.Keys;
    mask.IsFullValid(raw);
    raw = input.Keys;
    mask.Format2(raw);
}

// Options: bit 0 ignores case, bit 1 moves through forced characters (UpdateOn), bit 2
// feeds the keys through NextEx before stepping them one by one.
inline void RunRegExprFuzzInput(const std::uint8_t* AData, std::size_t ASize, const TMaskFuzzFail& AFail) {
    const TMaskFuzzInput input = SplitMaskFuzzInput(AData, ASize);
    TcxRegExpr expr;
    expr.SetCaseInsensitive(input.Options & 1);
    expr.SetUpdateOn(input.Options & 2);
    Integer forced = 0;
    expr.SetOnSymbolUpdate([&forced](TObject*, Char) { ++forced; });
    expr.SetOnSymbolDelete([&forced](TObject*) { --forced; });
    const UTF8String pattern = StringToUtf8(input.Mask);
    TBytesStream stream(TBytes(pattern.begin(), pattern.end()));
    try {
        expr.Compile(&stream);
    } catch (const EcxRegExprError& error) {
        if (error.Errors()->Count() == 0) AFail("a compilation failed without an error");
        for (Integer i = 0; i < error.Errors()->Count(); ++i)
            if (error.Errors()->Items(i)->FullMessage().empty()) AFail("a compilation error has no text");
        if (expr.IsCompiled()) AFail("a failed compilation left the engine compiled");
        return;
    }
    if (input.Options & 4) {
        if (expr.NextEx(input.Keys).size() > input.Keys.size()) AFail("NextEx accepted more than it was given");
        expr.Reset();
        if (!expr.IsStart()) AFail("Reset did not return to the start");
    }
    for (Char key : input.Keys) {
        if (key == 8) {
            expr.Prev();
        } else if (key == 27) {
            expr.Reset();
        } else {
            const bool wasFinal = expr.IsFinal();
            const bool wasStart = expr.IsStart();
            Char token = key;
            if (!expr.Next(token) && (expr.IsFinal() != wasFinal || expr.IsStart() != wasStart))
                AFail("a refused character moved the engine");
        }
    }
    while (expr.Prev()) {
    }
    if (!expr.IsStart()) AFail("stepping back to the end did not reach the start");
}

inline std::vector<std::vector<std::uint8_t>> StandardMaskFuzzSeeds() {
    return {
        MakeMaskFuzzInput(1, "(999)000-0000", "5551234567"), MakeMaskFuzzInput(0, "(999)000-0000;0;_", "5x"),
        MakeMaskFuzzInput(1, "00/00", "/3"),                 MakeMaskFuzzInput(1, ">LL<ll", "abCD"),
        MakeMaskFuzzInput(2, "000", ""),                     MakeMaskFuzzInput(5, "!999", "7"),
        MakeMaskFuzzInput(1, ">L<>L\\0#;1;*", "ab-"),        MakeMaskFuzzInput(3, "00:00 cC aA", "12:3\xc3\xb1 z9"),
    };
}

inline std::vector<std::vector<std::uint8_t>> RegExprFuzzSeeds() {
    return {
        MakeMaskFuzzInput(0, "\\d+", "a12\b3"),
        MakeMaskFuzzInput(0, "[a-c]\\d", "a1\b\b"),
        MakeMaskFuzzInput(0, "\\d[a-z]", "1a\b"),
        MakeMaskFuzzInput(0, "a\\d|b[a-z]", "a1\x1b" "b"),
        MakeMaskFuzzInput(1, "X\\d", "x"),
        MakeMaskFuzzInput(0, "\\d\\d", "1"),
        MakeMaskFuzzInput(2, "\\d\\d/\\d\\d", "12\b"),
        MakeMaskFuzzInput(6, "'ID-'\\d+", "12\b\b\b"),
        MakeMaskFuzzInput(0, "(a?){1,}", "aa"),
        MakeMaskFuzzInput(0, "(a?)?(b?)?(c?)?(d?)?", "abcd"),
        MakeMaskFuzzInput(1, "x{2,4}[^0-9]\\w\\s.:\\p\\x41'it''s'(ab)\\1", "xxxA_ z:,Ait's"),
    };
}
