// The grid's part of FormularioEditores.h: the grid's headers meet neither the editors' nor
// the data-access ones.
#include "FormularioEditores.h"

#include "grid/GridsEh.h"

TRect CeldaRejilla(TComponent* Form, const Char* Name, Integer Col, Integer Row) {
    return dynamic_cast<TCustomGridEh*>(Form->FindComponent(Name))->CalcCellRect(Col, Row);
}
