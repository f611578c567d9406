#pragma once
// The input-method settings a text control carries. No input method composes text in this
// system, so the settings are kept and handed on, never acted on.

#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Types.h"

enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };
using TImeName = String;
QV_ENUM_NAMES(TImeMode, u"imDisable", u"imClose", u"imOpen", u"imDontCare", u"imSAlpha", u"imAlpha", u"imHira",
              u"imSKata", u"imKata", u"imChinese", u"imSHanguel", u"imHanguel")
