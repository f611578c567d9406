#pragma once
// Icons and cursors share one handle table: see Cursors.h.

#include "platform/win/Cursors.h"
