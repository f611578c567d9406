#pragma once
// The predefined window classes, registered on first use by name.

#include "platform/win/Messages.h"

// Registers the predefined class of that name (compared without case) when it is one that
// is not registered yet; answers whether a class was registered now.
bool RegisterSystemClass(LPCWSTR className);
