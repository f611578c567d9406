#pragma once
// Start-up and shut-down of the edit framework's units, after (and before) the look-and-feel
// units: the program and each test executable call them around their use of the editors.

void cxEditorsStartUp();
void cxEditorsShutDown();
