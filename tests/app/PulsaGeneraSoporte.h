#pragma once
// "Genera Sop. Magnético" as the tests press it: the file form it opens is worked by a script
// and then cancelled, so that the press returns.

#include "app/GeneraFichero.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/Forms.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <functional>

// Press presses the button; Script runs in the file form once it is active, and the form is then
// cancelled unless the script closed it (aborted once the hang limit passed). Answers whether a
// file form showed.
inline bool PulsaGeneraSoporte(const std::function<void()>& Press,
                               const std::function<void(TFrmGeneraFichero*)>& Script = {}) {
    bool shown = false;
    TApplicationEvents idle(nullptr);
    qv::test::HangWatch watch("the file form to close");
    idle.SetOnIdle([&](TObject*, bool& Done) {
        Done = false;
        auto* fichero = dynamic_cast<TFrmGeneraFichero*>(Screen->ActiveForm());
        if (fichero && !shown) {
            shown = true;
            if (Script) Script(fichero);
            Application->ProcessMessages();
            if (fichero->ModalResult() == mrNone) fichero->SetModalResult(mrCancel);
        }
        if (fichero && watch.Expired()) fichero->SetModalResult(mrAbort);
    });
    Press();
    EXPECT_TRUE(watch.Verdict());
    return shown;
}
