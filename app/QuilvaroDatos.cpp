/*
 * Starts the data-access units and, at the end, closes the connect dialog's.
 */
#include "app/Quilvaro.h"

#include "dataaccess/oracle/OraConnectDialog.h"
#include "dataaccess/oranet/NetDirect.h"

void IniciaAccesoDatos() {
    RegisterDirectOCIClient();
    OraConnectDialogInitialization();
}

void FinalizaAccesoDatos() { OraConnectDialogFinalization(); }
