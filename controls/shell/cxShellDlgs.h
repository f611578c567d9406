/*
 * Two persistent value holders, one for six on/off switches and one for a starting folder with a
 * path text. The setters only store their argument, with no check and no notification, so a
 * changed value is seen when someone next reads it.
 */
#pragma once
// The plain settings of the browse-for-folder component: what its tree lists and where it
// starts. They hold values only; the dialog hands them to its tree when it opens.

#include "controls/shell/cxShellCommon.h"

class TcxDlgShellOptions : public TPersistent {
    QV_CLASS(TcxDlgShellOptions, TPersistent)

    bool ContextMenus() const { return FContextMenus; }
    void SetContextMenus(bool Value) { FContextMenus = Value; }
    bool ShowFolders() const { return FShowFolders; }
    void SetShowFolders(bool Value) { FShowFolders = Value; }
    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool Value) { FShowHidden = Value; }
    bool ShowNonFolders() const { return FShowNonFolders; }
    void SetShowNonFolders(bool Value) { FShowNonFolders = Value; }
    bool ShowToolTip() const { return FShowToolTip; }
    void SetShowToolTip(bool Value) { FShowToolTip = Value; }
    bool TrackShellChanges() const { return FTrackShellChanges; }
    void SetTrackShellChanges(bool Value) { FTrackShellChanges = Value; }

private:
    // These initial values equal the defaults declared where the properties are published, so
    // change both together.
    bool FContextMenus = true;
    bool FShowFolders = true;
    bool FShowHidden = false;
    bool FShowNonFolders = false;
    bool FShowToolTip = true;
    bool FTrackShellChanges = true;
};

class TcxDlgShellRoot : public TPersistent {
    QV_CLASS(TcxDlgShellRoot, TPersistent)

    TcxBrowseFolder BrowseFolder() const { return fBroFold; }
    void SetBrowseFolder(TcxBrowseFolder Value) { fBroFold = Value; }
    String CustomPath() const { return fCustomPath; }
    void SetCustomPath(const String& Value) { fCustomPath = Value; }

private:
    // bfDesktop is also the declared default of BrowseFolder. Setting a custom path leaves this
    // choice as it is.
    TcxBrowseFolder fBroFold = bfDesktop;
    String fCustomPath;
};
