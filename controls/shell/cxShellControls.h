#pragma once
// The option and root classes of the shell list and tree views.

#include "controls/shell/cxShellCommon.h"

class TcxShellListViewOptions : public TcxShellOptions {
    QV_CLASS(TcxShellListViewOptions, TcxShellOptions)

    using TcxShellOptions::TcxShellOptions;
    void Assign(TPersistent* Source) override;

    // Double click or Enter on a file opens it.
    bool AutoExecute() const { return FAutoExecute; }
    void SetAutoExecute(bool Value) { FAutoExecute = Value; }
    // Double click or Enter on a folder opens it; Backspace goes to the parent.
    bool AutoNavigate() const { return FAutoNavigate; }
    void SetAutoNavigate(bool Value) { FAutoNavigate = Value; }

private:
    bool FAutoExecute = true;
    bool FAutoNavigate = true;
};

class TcxShellListRoot : public TcxCustomShellRoot {
    QV_CLASS(TcxShellListRoot, TcxCustomShellRoot)
    using TcxCustomShellRoot::TcxCustomShellRoot;
};

class TcxShellTreeRoot : public TcxCustomShellRoot {
    QV_CLASS(TcxShellTreeRoot, TcxCustomShellRoot)
    using TcxCustomShellRoot::TcxCustomShellRoot;
};
