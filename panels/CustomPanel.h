#pragma once
// The host framework's panel, which the panels library builds on.

#include "platform/ui/ExtCtrls.h"
