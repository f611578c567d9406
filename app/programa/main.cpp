/*
 * Hands the whole run to EjecutaQuilvaro, whose result becomes the process's exit status.
 */
#include "app/Quilvaro.h"

int main() { return EjecutaQuilvaro(); }
