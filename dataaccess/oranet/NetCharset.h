#pragma once
// Character sets of the direct client: the server's character-set names and ids, their
// Windows code pages, byte widths, and the encoders that turn the caller's text into the
// bytes on the wire and back.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <span>
#include <string_view>

struct TCharsetName {
    const char* Name;
    Integer Id;  // several names may share an id; DEFAULT has -1
};

// The 224 known names, sorted without regard to letter case.
std::span<const TCharsetName> CharsetNames();
// Looks the trimmed name up without regard to letter case.
bool FindCharset(std::string_view name, Integer& id);
// As FindCharset; a name that is not known raises Exception "Unknown charset".
Integer CharsetIdOfName(std::string_view name);

// Most bytes one character takes in the character set: 3, 2 or 1.
Integer CharsetMaxCharSize(Integer charsetId);
// 2 for the double-byte sets, 1 for all others (the UTF-8 sets included): the factor LOB
// amounts are multiplied by.
Integer CharsetIsMultiByte(Integer charsetId);
// Windows code page of a character-set id; ids without one give the process ANSI code page.
Cardinal CharsetToCodePage(Integer charsetId);
// Character-set id of a Windows code page; pages without one give defaultId.
Integer CodePageToCharset(Cardinal codePage, Integer defaultId);

// An encoder between UTF-16 text and the bytes of one character set.
class TNetEncoding {
public:
    virtual ~TNetEncoding() = default;
    virtual TBytes GetBytes(std::u16string_view text) const = 0;
    // 8-bit text is first read in the process ANSI code page.
    TBytes GetBytes(std::string_view ansiText) const;
    // Writes the bytes of the text into buffer at index and answers their count; a buffer
    // too small raises ERangeError and is left untouched.
    std::size_t GetBytes(std::u16string_view text, std::span<Byte> buffer, std::size_t index) const;
    virtual String GetWideString(std::span<const Byte> bytes) const = 0;
    // The text in the process ANSI code page.
    AnsiString GetString(std::span<const Byte> bytes) const;
    // Decodes with one encoder and encodes with the other.
    static TBytes Convert(const TNetEncoding& source, const TNetEncoding& target, std::span<const Byte> bytes);
};

// A Windows code page (UTF-8 included). CP_ACP follows the process ANSI code page at the
// time of each call. An unsupported page raises EConvertError when the encoder is used.
class TNetAnsiEncoding : public TNetEncoding {
public:
    explicit TNetAnsiEncoding(Cardinal codePage) : codePage_(codePage) {}
    Cardinal CodePage() const { return codePage_; }
    TBytes GetBytes(std::u16string_view text) const override;
    using TNetEncoding::GetBytes;
    String GetWideString(std::span<const Byte> bytes) const override;

private:
    Cardinal codePage_;
};

// UTF-16, least significant byte first. An odd byte count raises EConvertError.
class TNetUnicodeEncoding : public TNetEncoding {
public:
    TBytes GetBytes(std::u16string_view text) const override;
    using TNetEncoding::GetBytes;
    String GetWideString(std::span<const Byte> bytes) const override;
};

// UTF-16 with the most significant byte first (character set 2000). Decoding stops at the
// first character 0.
class TNetUTF16Encoding : public TNetUnicodeEncoding {
public:
    TBytes GetBytes(std::u16string_view text) const override;
    using TNetEncoding::GetBytes;
    String GetWideString(std::span<const Byte> bytes) const override;
};

// The tagged form of varying-width character LOB data: a character below 256 is the two
// bytes 1, character; any other the three bytes 2, high byte, low byte; a tag 0 is the
// character 0. An unknown tag raises a plain Exception without text; data cut short inside
// a character raises EConvertError.
class TNetCodePageEncoding : public TNetEncoding {
public:
    TBytes GetBytes(std::u16string_view text) const override;
    using TNetEncoding::GetBytes;
    String GetWideString(std::span<const Byte> bytes) const override;
};

// The encoder of a character set for a connection whose client character set is
// clientCharsetId: UTF-8 for 871 and 873, the process ANSI code page for the client's own
// set, UTF-16 little-endian for 1000, big-endian for 2000, otherwise the set's code page.
std::shared_ptr<const TNetEncoding> GetCharsetEncoding(Integer charsetId, Integer clientCharsetId);
// A connection's second character set: the one it has, or when that is 0 the set of the
// process ANSI code page (clientCharsetId when it has none), which is kept from then on.
Integer ResolveSecondCharset(Integer& secondCharsetId, Integer clientCharsetId);
