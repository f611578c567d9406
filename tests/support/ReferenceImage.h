#pragma once
// Drawn output against reference PNGs under tests/: a window's pixels are captured from its
// top-level surface and compared pixel by pixel with a small tolerance for anti-aliased
// text. With QV_UPDATE_REFERENCES set in the environment the reference is (re)written
// instead, to be looked at and committed.

#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <string>

// The window's rectangle (frame included) as a new 32-bit bitmap the caller deletes.
HBITMAP CaptureWindow(HWND hwnd);

// relativePath is below tests/, for example "platform/win/references/edit.png". A pixel
// differs when a channel is off by more than channelTolerance; at most maxDifferentShare
// of the pixels may differ.
::testing::AssertionResult MatchesReference(HBITMAP image, const std::string& relativePath, int channelTolerance = 40,
                                            double maxDifferentShare = 0.01);
