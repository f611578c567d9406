// The panels' part of FormularioEditores.h: the panels' headers meet neither the grid's nor the
// editors'.
#include "FormularioEditores.h"

#include "panels/RzPanel.h"
#include "panels/RzSplit.h"
#include "panels/RzStatus.h"
#include "platform/ui/Forms.h"

void PonPaneles(TForm* Form) {
    auto* panel = new TRzPanel(Form);
    panel->SetName(u"Panel");
    panel->SetParent(Form);
    panel->SetBounds(200, 160, 300, 60);
    auto* bar = new TRzStatusBar(Form);
    bar->SetName(u"Estado");
    bar->SetParent(Form);
    auto* pane = new TRzStatusPane(Form);
    pane->SetName(u"Mensaje");
    pane->SetParent(bar);
    auto* size = new TRzSizePanel(Form);
    size->SetName(u"Lateral");
    size->SetParent(Form);
    auto* inner = new TRzPanel(Form);
    inner->SetName(u"Interior");
    inner->SetParent(size);
}
