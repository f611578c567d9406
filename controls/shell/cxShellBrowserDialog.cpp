#include "controls/shell/cxShellBrowserDialog.h"

#include "platform/rtl/Types.h"

// The dialog's options publish their lists from a source no code calls into: named here, it is
// linked with the dialog into every program.
void LinkShellDialogOptionsPublished();
namespace {
[[maybe_unused]] const bool shellDialogOptionsPublishedLinked = (LinkShellDialogOptionsPublished(), true);
}  // namespace

TcxCustomShellBrowserDialog::TcxCustomShellBrowserDialog(TComponent* AOwner)
    : TComponent(AOwner),
      FShellOptions(std::make_unique<TcxDlgShellOptions>()),
      FRoot(std::make_unique<TcxDlgShellRoot>()),
      FLookAndFeel(std::make_unique<TcxLookAndFeel>(this)) {}

TcxCustomShellBrowserDialog::~TcxCustomShellBrowserDialog() = default;

TcxShellBrowserDlg* TcxCustomShellBrowserDialog::CreateDialog() { return new TcxShellBrowserDlg(Application); }

bool TcxCustomShellBrowserDialog::Execute() {
    const TCursor savedCursor = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    auto done = Finally([&] {
        delete FDlg;
        FDlg = nullptr;
        Screen->SetCursor(savedCursor);
    });
    FDlg = CreateDialog();
    if (!FTitle.empty()) FDlg->SetDlgCaption(FTitle);
    if (!FFolderCaption.empty()) FDlg->SetDlgFolderLabelCaption(FFolderCaption);

    TcxShellTreeViewOptions* options = FDlg->DlgOptions();
    options->SetShowFolders(FShellOptions->ShowFolders());
    options->SetShowToolTip(FShellOptions->ShowToolTip());
    options->SetTrackShellChanges(FShellOptions->TrackShellChanges());
    options->SetContextMenus(FShellOptions->ContextMenus());
    options->SetShowNonFolders(FShellOptions->ShowNonFolders());
    options->SetShowHidden(FShellOptions->ShowHidden());

    FDlg->DlgRoot()->SetBrowseFolder(FRoot->BrowseFolder());
    FDlg->DlgRoot()->SetCustomPath(FRoot->CustomPath());

    FDlg->SetDlgShowButtons(FShButtons);
    FDlg->SetDlgShowInfoTips(FShInfoTips);
    FDlg->SetDlgShowLines(FShShowLines);
    FDlg->SetDlgShowRoot(FShShowRoot);
    FDlg->SetDlgFolder(FPath);
    FDlg->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());

    // The slow part (the root resolved) is done: the user gets the pointer back in the window.
    Screen->SetCursor(savedCursor);
    if (FDlg->ShowModal() != mrOk) return false;
    // A folder without a file-system path (the desktop, a virtual folder) gives the caller
    // nothing to write to: OK is disabled for it, and should the window close with OK
    // anyway the chosen path is kept.
    const String chosen = FDlg->DlgFolder();
    if (chosen.empty()) return false;
    FPath = chosen;
    return true;
}

namespace {

// The dialog's settings, with their stream defaults; a form holding the dialog names its class.
const bool shellBrowserDialogPublished = [] {
    PublishProperties(
        TcxShellBrowserDialog::StaticClass(),
        {PublishedProperty(u"FolderLabelCaption", &TcxShellBrowserDialog::FolderLabelCaption,
                           &TcxShellBrowserDialog::SetFolderLabelCaption),
         PublishedProperty(u"LookAndFeel", &TcxShellBrowserDialog::LookAndFeel, &TcxShellBrowserDialog::SetLookAndFeel),
         PublishedProperty(u"Options", &TcxShellBrowserDialog::Options),
         PublishedProperty(u"Path", &TcxShellBrowserDialog::Path, &TcxShellBrowserDialog::SetPath),
         PublishedProperty(u"Root", &TcxShellBrowserDialog::Root),
         PublishedProperty(u"ShowButtons", &TcxShellBrowserDialog::ShowButtons, &TcxShellBrowserDialog::SetShowButtons)
             .Default(true),
         PublishedProperty(u"ShowInfoTips", &TcxShellBrowserDialog::ShowInfoTips,
                           &TcxShellBrowserDialog::SetShowInfoTips)
             .Default(false),
         PublishedProperty(u"ShowLines", &TcxShellBrowserDialog::ShowLines, &TcxShellBrowserDialog::SetShowLines)
             .Default(true),
         PublishedProperty(u"ShowRoot", &TcxShellBrowserDialog::ShowRoot, &TcxShellBrowserDialog::SetShowRoot)
             .Default(true),
         PublishedProperty(u"Title", &TcxShellBrowserDialog::Title, &TcxShellBrowserDialog::SetTitle)});
    RegisterClass(TcxShellBrowserDialog::StaticClass());
    return true;
}();

}  // namespace
