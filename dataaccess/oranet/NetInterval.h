#pragma once
// INTERVAL YEAR TO MONTH and INTERVAL DAY TO SECOND values of the direct client, held in the
// server's external byte form. A 32-bit field is the signed value plus 2^31, most
// significant byte first, so byte order is numeric order; a small field is the value plus
// 60. YEAR TO MONTH: years (4 bytes), months (1). DAY TO SECOND: days (4), hours, minutes,
// seconds (1 each), nanoseconds (4). A negative interval has every field negative; no bytes
// means null. Failures raise Exception with the server's ORA texts.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <span>

constexpr Integer OCI_DTYPE_INTERVAL_YM = 62;
constexpr Integer OCI_DTYPE_INTERVAL_DS = 63;

class TNetInterval {
public:
    virtual ~TNetInterval() = default;

    virtual Integer DescriptorType() const = 0;
    virtual std::size_t FixedLength() const = 0;

    bool IsNull() const { return value_.empty(); }
    const TBytes& Value() const { return value_; }
    // Bytes from the wire: none, or exactly the kind's length (else EConvertError).
    void SetValue(std::span<const Byte> bytes);
    Byte LeadingPrecision() const { return leadingPrecision_; }
    void SetLeadingPrecision(Byte value) { leadingPrecision_ = value; }
    Byte FractionalPrecision() const { return fractionalPrecision_; }
    void SetFractionalPrecision(Byte value) { fractionalPrecision_ = value; }

    // The source must be of the same kind; its bytes (null included) and precisions are
    // copied.
    void Assign(const TNetInterval& source);
    // Same kind and neither null, else ORA-01870; -1, 0 or 1 in numeric order.
    Integer Compare(const TNetInterval& other) const;
    // Years (YEAR TO MONTH) or days (DAY TO SECOND) from a NUMBER value; the fraction becomes
    // months, or hours down to nanoseconds, truncated toward zero.
    virtual void FromNumber(std::span<const Byte> number) = 0;

    // Gives the value the kind's fixed length; new bytes are zero.
    void Resize() { value_.resize(FixedLength(), 0); }
    virtual Integer Check() const = 0;
    // Replaces the value; on failure it is unchanged.
    virtual void Parse(const String& text) = 0;
    // Null gives an empty text.
    virtual String ToString(Byte leadingPrecision, Byte fractionalPrecision) const = 0;

    // 10^q - 1 with q the precision capped at 9, and 1 for precision 0.
    static Integer Limit(Byte precision);

protected:
    TBytes value_;

private:
    Byte leadingPrecision_ = 2;
    Byte fractionalPrecision_ = 6;
};

class TNetIntervalYM : public TNetInterval {
public:
    Integer DescriptorType() const override { return OCI_DTYPE_INTERVAL_YM; }
    std::size_t FixedLength() const override { return 5; }
    void FromNumber(std::span<const Byte> number) override;
    Integer Check() const override;
    void Parse(const String& text) override;
    String ToString(Byte leadingPrecision, Byte fractionalPrecision) const override;

    // Months must lie in -60..195 to fit their byte (else EConvertError).
    void SetYearMonth(Integer years, Integer months);
    void GetYearMonth(Integer& years, Integer& months) const;
};

class TNetIntervalDS : public TNetInterval {
public:
    Integer DescriptorType() const override { return OCI_DTYPE_INTERVAL_DS; }
    std::size_t FixedLength() const override { return 11; }
    void FromNumber(std::span<const Byte> number) override;
    Integer Check() const override;
    void Parse(const String& text) override;
    String ToString(Byte leadingPrecision, Byte fractionalPrecision) const override;

    // Hours, minutes and seconds must lie in -60..195 to fit their bytes (else EConvertError).
    void SetDaySecond(Integer days, Integer hours, Integer minutes, Integer seconds, Integer nanoseconds);
    void GetDaySecond(Integer& days, Integer& hours, Integer& minutes, Integer& seconds, Integer& nanoseconds) const;
};
