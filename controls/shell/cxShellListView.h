#pragma once
// Folders typed as text: absolute paths, names in the view's root folder (or of a special
// folder), and anchor paths that walk display names below the root or the desktop. Paths
// follow the POSIX rules: "/" starts an absolute path and separates names, names compare
// exactly, and there are no drives.

#include "controls/shell/cxShellCommon.h"

// What ResolveShellPath accepts, combined as bits.
inline constexpr Integer ShellPathAcceptNonFolders = 1;
inline constexpr Integer ShellPathAcceptFolders = 2;
inline constexpr Integer ShellPathAcceptHidden = 4;

// The kinds ClassifyShellPath tells apart. There are no drive-relative or UNC texts here: the
// numbers keep their places so every kind reads the same wherever it is stored.
inline constexpr Integer ShellPathAbsolute = 0;
inline constexpr Integer ShellPathRelative = 1;
inline constexpr Integer ShellPathUNC = 2;
inline constexpr Integer ShellPathClassId = 3;
inline constexpr Integer ShellPathBelowRoot = 4;
inline constexpr Integer ShellPathBelowDesktop = 5;
inline constexpr Integer ShellPathInvalid = 6;

// Anchors that start a path of display names below the view's root or below the desktop.
inline constexpr char16_t ShellPathRootAnchor[] = u"::{9C211B58-E6F1-456A-9F22-7B3B418A7BB1}";
inline constexpr char16_t ShellPathDesktopAnchor[] = u"::{63BE9ADB-E4B5-4623-96AA-57440B4EF5A8}";

struct TcxShellSpecialFolderInfoTableItem {
    ULONG Attributes = 0;  // SFGAO_FOLDER and SFGAO_HIDDEN only
    PItemIDList PIDL = nullptr;
    String PIDLDisplayName;
    String PIDLName;  // the file-system path
    String PIDLUpperCaseDisplayName;
};

inline constexpr Integer ShellSpecialFolderCount = 35;

// A new list for the text (to be freed with PidlFree), or null when it names nothing the
// filter accepts, or lies outside the root while AStayUnderRoot is asked. An empty text is
// the root itself.
PItemIDList ResolveShellPath(const String& AText, TcxCustomShellRoot* ARoot, Integer AFilter, bool AStayUnderRoot);
// The kind of a typed path; a trailing "/" is taken off the text (except from "/").
Integer ClassifyShellPath(String& AText, const String& ACurrentFolderPath, bool AAllowRelative);

// The special folders of the user (CSIDL 0 to 34) as they are when built: at start-up, and
// again after FreeSpecialFolderTable. A folder missing on this machine has a cleared entry.
void BuildSpecialFolderTable();
void FreeSpecialFolderTable();
const TcxShellSpecialFolderInfoTableItem& ShellSpecialFolderInfo(Integer ACSIDL);
