#pragma once
// The "Browse for Folder" window: a folder tree, the chosen folder's path shortened to fit
// above it, OK and Cancel, and a size grip in the corner. The browse component shows it
// modally and reads the chosen folder back.

#include "controls/editors/cxButtons.h"
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/shell/cxShellTreeView.h"
#include "platform/ui/Forms.h"

#include <memory>

class TcxShellBrowserDlg : public TForm {
    QV_CLASS(TcxShellBrowserDlg, TForm)
    explicit TcxShellBrowserDlg(TComponent* AOwner);
    ~TcxShellBrowserDlg() override;

    // The controls of the form's layout, owned by the form.
    TcxShellTreeView* cxStv = nullptr;
    TcxLabel* lblFolder = nullptr;
    TcxTextEdit* cxTeFolder = nullptr;
    TcxButton* cxButton1 = nullptr;
    TcxButton* cxButton2 = nullptr;

    // What the browse component reads and writes.
    String DlgCaption() { return Caption(); }
    void SetDlgCaption(const String& Value) { SetCaption(Value); }
    String DlgFolderLabelCaption() { return lblFolder->Caption(); }
    void SetDlgFolderLabelCaption(const String& Value) { lblFolder->SetCaption(Value); }
    String DlgFolder() { return cxStv->AbsolutePath(); }
    // A text naming no folder the tree can show leaves the root to be selected.
    void SetDlgFolder(const String& Value) { cxStv->SetAbsolutePath(Value); }
    TcxShellTreeViewOptions* DlgOptions() { return cxStv->Options(); }
    void SetDlgOptions(TcxShellTreeViewOptions* Value) { cxStv->Options()->Assign(Value); }
    TcxShellTreeRoot* DlgRoot() { return cxStv->Root(); }
    bool DlgShowButtons() { return cxStv->ShowButtons(); }
    void SetDlgShowButtons(bool Value) { cxStv->SetShowButtons(Value); }
    bool DlgShowInfoTips() { return cxStv->ShowInfoTips(); }
    void SetDlgShowInfoTips(bool Value) { cxStv->SetShowInfoTips(Value); }
    bool DlgShowLines() { return cxStv->ShowLines(); }
    void SetDlgShowLines(bool Value) { cxStv->SetShowLines(Value); }
    bool DlgShowRoot() { return cxStv->ShowRoot(); }
    void SetDlgShowRoot(bool Value) { cxStv->SetShowRoot(Value); }
    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }

    // Whether the selected folder has a file-system path: OK is offered only then, since a
    // virtual folder gives the caller no folder to write to.
    bool IsFolderChoosable();
    TRect SizeGripRect() const { return FSizeGripRect; }

    void FormResize(TObject* Sender);
    void FormPaint(TObject* Sender);
    void cxStvChange(TObject* Sender, TTreeNode* Node);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DoShow() override;
    void Activate() override;
    void WndProc(TMessage& Message) override;

private:
    void ShowFolderPath();

    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    TRect FSizeGripRect{};
};
