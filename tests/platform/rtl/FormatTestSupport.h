#pragma once
// What the formatting tests share: the two locales they format for and UTF-8 for messages.
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"

#include <string>

inline const TFormatSettings Es = TFormatSettings::Create(u"es-ES");
inline const TFormatSettings En = TFormatSettings::Create(u"en-US");

inline std::string U8(const String& s) { return StringToUtf8(s); }
