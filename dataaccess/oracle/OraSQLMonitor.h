#pragma once
// The SQL monitor component of the Oracle sessions: the framework's monitor with the process's
// Oracle monitor (the first one created), the product caption and the type and value texts of
// Oracle parameters.

#include "dataaccess/framework/REZevivoMonitor.h"

class TOraSQLMonitor : public TCustomDASQLMonitor {
    QV_CLASS(TOraSQLMonitor, TCustomDASQLMonitor)

    // The first monitor of the process becomes the Oracle monitor; destroying it leaves none,
    // even while later monitors exist.
    explicit TOraSQLMonitor(TComponent* Owner);

    static TOraSQLMonitor* GetMonitor();

    String GetCaption() override { return u"RODO"; }
    String GetParamDataType(TParam* Param) override;
    String GetParamValue(TParam* Param) override;
};
