#pragma once
// Drawn output against reference PNGs under tests/: a window's pixels are captured from its
// top-level surface and compared pixel by pixel with a small tolerance for anti-aliased
// text. With QV_UPDATE_REFERENCES set in the environment the reference is (re)written
// instead, to be looked at and committed.

#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The window's rectangle (frame included) as a new 32-bit bitmap the caller deletes.
HBITMAP CaptureWindow(HWND hwnd);

// How many pixels of the area (in the captured window's coordinates) have exactly this colour.
int CountWindowPixels(HWND hwnd, const TRect& area, COLORREF colour);
// The colour of one pixel of the captured window.
COLORREF WindowPixel(HWND hwnd, TPoint point);

// relativePath is below tests/, for example "platform/win/references/edit.png". A pixel
// differs when a channel is off by more than channelTolerance; at most maxDifferentShare
// of the pixels may differ.
::testing::AssertionResult MatchesReference(HBITMAP image, const std::string& relativePath, int channelTolerance = 40,
                                            double maxDifferentShare = 0.01);
// The window captured and compared as above.
::testing::AssertionResult WindowMatchesReference(HWND hwnd, const std::string& relativePath,
                                                  int channelTolerance = 40, double maxDifferentShare = 0.01);

// A sheet of labelled cells compared with its reference PNG cell by cell, so that a failure names
// the cells that changed. Cells without text must match exactly; cells with anti-aliased text
// get a tolerance. The drawn sheet is written to the test program's folder as <name>.png and,
// on failure, <name>.actual.png beside a <name>.diff.png that marks the differing pixels in red.
// With QV_UPDATE_REFERENCES set, the reference is (re)written instead, to be looked at and
// committed.

struct TReferenceSheetCell {
    std::string name;
    TRect bounds;
    bool hasText = false;
};

// referencePath is below tests/, for example "controls/lookandfeel/references/gallery-base.png".
::testing::AssertionResult SheetMatchesReference(HBITMAP sheet, const std::vector<TReferenceSheetCell>& cells,
                                                 const std::string& name, const std::string& referencePath);
