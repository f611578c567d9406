#pragma once
// The pictures the painters load by name from the program's resources: row-indicator bitmaps,
// style icons, the back button and the command-link glyph. Our own drawings are registered under
// those names unless the program already carries pictures of its own.

#include "controls/core/dxGDIPlusClasses.h"

void RegisterPainterResources();
// Loads the PNG resource of that name into AImage; a missing or unreadable one leaves the
// image empty and answers false.
bool LoadPainterPngResource(TdxGPImage* AImage, const String& AName);
