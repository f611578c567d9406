#pragma once
// The desktop-composition library, bound by name so that the library also runs where it does
// not exist (as here): then composition counts as off.

#include "platform/win/Modules.h"

inline constexpr int DWMApiFunctionCount = 12;
extern const char* const DWMApiFunctionNames[DWMApiFunctionCount];

// Whether the library was loaded.
bool IsDWMApiPresent();
// A bound entry point by name, nil when missing.
FARPROC DWMApiFunction(const char* AName);
// False without the library, and false when the query fails.
bool IsDesktopCompositionEnabled();

// Loads the library (not on systems of major version 5 or lower) and binds the names.
void dxDWMApiInitialization();
void dxDWMApiFinalization();
