#pragma once
// The browse-for-folder component: settings kept between uses, a modal folder window shown
// by Execute, and the chosen folder's path.

#include "controls/editors/cxEdit.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/shell/cxShellBrowser.h"
#include "controls/shell/cxShellDlgs.h"

#include <memory>

class TcxCustomShellBrowserDialog : public TComponent, public IcxEditorMarker {
    QV_CLASS(TcxCustomShellBrowserDialog, TComponent)
    explicit TcxCustomShellBrowserDialog(TComponent* AOwner);
    ~TcxCustomShellBrowserDialog() override;

    // Shows the window modally. True exactly when it closed with OK on a folder that has a
    // file-system path; Path is then that folder. Otherwise Path stays as it was. A Root that
    // cannot be resolved raises EcxEditError; the window is freed and the cursor restored.
    virtual bool Execute();

    String Title() const { return FTitle; }
    void SetTitle(const String& Value) { FTitle = Value; }
    String FolderLabelCaption() const { return FFolderCaption; }
    void SetFolderLabelCaption(const String& Value) { FFolderCaption = Value; }
    TcxDlgShellOptions* Options() const { return FShellOptions.get(); }
    TcxDlgShellRoot* Root() const { return FRoot.get(); }
    String Path() const { return FPath; }
    void SetPath(const String& Value) { FPath = Value; }
    bool ShowButtons() const { return FShButtons; }
    void SetShowButtons(bool Value) { FShButtons = Value; }
    bool ShowInfoTips() const { return FShInfoTips; }
    void SetShowInfoTips(bool Value) { FShInfoTips = Value; }
    bool ShowLines() const { return FShShowLines; }
    void SetShowLines(bool Value) { FShShowLines = Value; }
    bool ShowRoot() const { return FShShowRoot; }
    void SetShowRoot(bool Value) { FShShowRoot = Value; }
    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
    // The window while Execute shows it, otherwise null.
    TcxShellBrowserDlg* Dlg() const { return FDlg; }

protected:
    virtual TcxShellBrowserDlg* CreateDialog();

private:
    String FTitle;
    String FFolderCaption;
    std::unique_ptr<TcxDlgShellOptions> FShellOptions;
    std::unique_ptr<TcxDlgShellRoot> FRoot;
    String FPath;
    bool FShButtons = true;
    bool FShInfoTips = false;
    bool FShShowLines = true;
    bool FShShowRoot = true;
    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    TcxShellBrowserDlg* FDlg = nullptr;
};

class TcxShellBrowserDialog : public TcxCustomShellBrowserDialog {
    QV_CLASS(TcxShellBrowserDialog, TcxCustomShellBrowserDialog)
    explicit TcxShellBrowserDialog(TComponent* AOwner) : TcxCustomShellBrowserDialog(AOwner) {}
};
