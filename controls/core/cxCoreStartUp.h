#pragma once
// Start-up and shut-down of the control library's core units, in one explicit order (never
// left to the order of static initialisation): the program and each test executable call
// cxCoreStartUp before they use the library and cxCoreShutDown at the end, which runs the
// shut-down steps in reverse (all of them, raising the first error afterwards).

void cxCoreStartUp();
void cxCoreShutDown();
