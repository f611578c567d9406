// The main form's result grid for its tests (see FrmMainEsquemasControles.h).
#include "FrmMainEsquemasControles.h"

#include "grid/DBGridEh.h"
#include "platform/win/Gdi.h"
#include "tests/support/ReferenceImage.h"

// Photographs the result grid once, then walks the records its data link holds, pairing each one's
// LINEA with a pixel of the picture. Since the capture comes first, moving the active record
// afterwards cannot change the colours read.
std::vector<TFondoFila> FondosFilas(TFrmMainEsquemas* Form, Integer Columna) {
    auto* grid = dynamic_cast<TDBGridEh*>(Form->FindComponent(u"GridBusqueda"));
    HBITMAP shot = CaptureWindow(grid->Handle());
    TRect window, client;
    GetWindowRect(grid->Handle(), &window);
    GetClientRect(grid->Handle(), &client);
    TPoint origin{0, 0};
    ClientToScreen(grid->Handle(), &origin);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    std::vector<TFondoFila> fondos;
    TGridDataLinkEh* link = grid->DataLink();
    const Integer actual = link->ActiveRecord();
    const Integer primera = grid->TopDataOffset();
    for (Integer k = 0; k < link->RecordCount(); ++k) {
        const TRect celda = grid->CalcCellRect(grid->DataToRawColumn(Columna), primera + k);
        // The first row cut off by the client area's bottom ends the walk, as its sampled corner
        // is out of view.
        if (celda.Bottom > client.Bottom) break;
        if (k == actual) continue;
        link->SetActiveRecord(k);
        const Integer linea = link->DataSet()->FieldByName(u"LINEA")->AsInteger();
        // Just inside the cell's bottom-right corner, where no text reaches.
        const COLORREF pixel =
            GetPixel(dc, origin.X - window.Left + celda.Right - 3, origin.Y - window.Top + celda.Bottom - 3);
        fondos.push_back({linea, static_cast<TColor>(pixel)});
    }
    // The loop moved the active record to read each LINEA; without this the dataset's fields would
    // keep reading another row.
    link->SetActiveRecord(actual);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return fondos;
}
