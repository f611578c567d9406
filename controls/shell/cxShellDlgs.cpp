#include "controls/shell/cxShellDlgs.h"

namespace {

[[maybe_unused]] const bool dlgShellOptionsPublished = PublishProperties(
    TcxDlgShellOptions::StaticClass(),
    {PublishedProperty(u"ContextMenus", &TcxDlgShellOptions::ContextMenus, &TcxDlgShellOptions::SetContextMenus)
         .Default(true),
     PublishedProperty(u"ShowFolders", &TcxDlgShellOptions::ShowFolders, &TcxDlgShellOptions::SetShowFolders)
         .Default(true),
     PublishedProperty(u"ShowHidden", &TcxDlgShellOptions::ShowHidden, &TcxDlgShellOptions::SetShowHidden)
         .Default(false),
     PublishedProperty(u"ShowNonFolders", &TcxDlgShellOptions::ShowNonFolders, &TcxDlgShellOptions::SetShowNonFolders)
         .Default(false),
     PublishedProperty(u"ShowToolTip", &TcxDlgShellOptions::ShowToolTip, &TcxDlgShellOptions::SetShowToolTip)
         .Default(true),
     PublishedProperty(u"TrackShellChanges", &TcxDlgShellOptions::TrackShellChanges,
                       &TcxDlgShellOptions::SetTrackShellChanges)
         .Default(true)});

[[maybe_unused]] const bool dlgShellRootPublished = PublishProperties(
    TcxDlgShellRoot::StaticClass(),
    {PublishedProperty(u"BrowseFolder", &TcxDlgShellRoot::BrowseFolder, &TcxDlgShellRoot::SetBrowseFolder)
         .Default(bfDesktop),
     PublishedProperty(u"CustomPath", &TcxDlgShellRoot::CustomPath, &TcxDlgShellRoot::SetCustomPath)});

}  // namespace

// Called by the folder dialog, so that a program linking the dialog links its options' lists
// too: a linker takes a library's object only for a name some code uses.
void LinkShellDialogOptionsPublished() {}
