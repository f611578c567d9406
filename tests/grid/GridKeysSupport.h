#pragma once
// A key typed as the user types it: the modifiers held down around one stroke.
#include "platform/win/Input.h"

#include <initializer_list>

inline void InjectKeyWithModifiers(WORD vk, std::initializer_list<WORD> mods) {
    for (WORD m : mods) InjectKey(m, true);
    InjectKeyStroke(vk);
    for (WORD m : mods) InjectKey(m, false);
}
