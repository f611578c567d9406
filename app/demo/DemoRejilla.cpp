// The result grid as the demo's user sees it (a source of its own: the grid's headers and the
// editors' do not meet in one).
#include "app/demo/DemoDriver.h"
#include "grid/DBGridEh.h"

namespace {

TCustomDBGridEh* Rejilla(TControl* control) { return dynamic_cast<TCustomDBGridEh*>(control); }

}  // namespace

bool TDemoDriver::EsquinaRejilla(TControl* control, TPoint& at) {
    TCustomDBGridEh* grid = Rejilla(control);
    if (!grid) return false;
    const TRect r = grid->CalcCellRect(0, 0);
    if (r.Width() <= 0 || r.Height() <= 0) return false;
    at = grid->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    return true;
}

bool TDemoDriver::RejillaSeleccionada(TControl* control) {
    TCustomDBGridEh* grid = Rejilla(control);
    return grid && grid->Selection()->SelectionType() == gstAll;
}
