/*
 * Lets the demo poll the row count, with 0 until data is open.
 */
#include "app/DataMEsquemas.h"
#include "app/demo/DemoDriver.h"
#include "dataaccess/core/VirtualTable.h"

int TDemoDriver::FilasDatos() {
    if (!DMEsquema || !DMEsquema->DATOS->Active()) return 0;
    return DMEsquema->DATOS->RecordCount();
}
