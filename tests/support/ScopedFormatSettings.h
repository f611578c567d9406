#pragma once
// Pins the process's locale settings (separators, formats) for a test and gives the
// previous ones back when it ends.
#include "platform/rtl/FormatSettings.h"

class TScopedFormatSettings {
public:
    explicit TScopedFormatSettings(const String& ALocaleName) : saved_(FormatSettings()) {
        FormatSettings() = TFormatSettings::Create(ALocaleName);
    }
    ~TScopedFormatSettings() { FormatSettings() = saved_; }
    TScopedFormatSettings(const TScopedFormatSettings&) = delete;
    TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;

private:
    TFormatSettings saved_;
};
