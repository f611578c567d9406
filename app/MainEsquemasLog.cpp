#include "app/MainEsquemas.h"

#include "platform/ui/ComCtrls.h"

void TFrmMainEsquemas::CreaTextoLog(TWinControl* Padre) {
    Log = new TRichEdit(this);
    Log->SetName(u"Log");
    Log->SetAlign(alClient);
    Log->Font()->SetName(u"MS Sans Serif");
    Log->Font()->SetSize(8);
    Log->SetParent(Padre);
}

void TFrmMainEsquemas::MuestraLog() {
    TStrings* lineas = Log->Lines();
    lineas->BeginUpdate();
    // The end of the update tells the editor and its change events, which may raise.
    ThenClosing(
        [&] {
            lineas->Clear();
            // Findings are written in the window text's colour.
            Log->SelAttributes()->SetColor(clWindowText);
            for (Integer i = 0; i < Estado().Log.Count(); ++i) lineas->Add(Estado().Log.Get(i));
        },
        [lineas] { lineas->EndUpdate(); });
}
