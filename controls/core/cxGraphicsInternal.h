#pragma once
// What the graphics unit's start-up and shut-down do for the blending routines.

// Binds the system's alpha blend by name from its image library.
void cxBindSystemAlphaBlend();
// Frees the shared work bitmaps and lets the image library go.
void cxReleaseBlendObjects();
// The screen resolution cached at start-up and the lists of parent-image painting.
void cxCacheScreenResolution();
void cxReleaseScreenObjects();
