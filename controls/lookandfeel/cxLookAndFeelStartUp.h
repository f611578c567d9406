#pragma once
// Start-up and shut-down of the look-and-feel units, after (and before) the core units: the
// program and each test executable call them around their use of the library.

void cxLookAndFeelStartUp();
void cxLookAndFeelShutDown();
