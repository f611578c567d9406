#pragma once
// The common-controls library ("comctl32"): its initialisation, which callers make before they
// create controls. The controls here are always registered, so it has nothing to do.

#include "platform/win/WinTypes.h"

void InitCommonControls();
