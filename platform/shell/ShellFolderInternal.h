#pragma once
// What the shell folders share with the objects they hand out.

#include "platform/shell/Ole.h"
#include "platform/shell/ShellFolder.h"

#include <optional>
#include <string>
#include <vector>

using TShellItems = std::vector<TShellItem>;

// Renames a path without ever replacing what stands at the target: another process may make
// that name between a look and the rename. 0, or the errno of the failure (EEXIST when the
// name is taken).
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// The path of an absolute item row; nothing for the desktop itself.
std::optional<std::string> ShellPathOfItems(const TShellItems& items);

// The name an item shows in its folder ("Home" and "File System" for the desktop's roots).
String ShellItemDisplayName(const TShellItem& item);

// A data object with the items' paths (CF_HDROP) and lists ("Shell IDList Array") under the
// folder's absolute row.
IDataObject* NewShellDataObject(const TShellItems& folder, const std::vector<TShellItems>& relativeItems);
// The verbs of the items (their absolute rows) of a folder.
IContextMenu2* NewShellContextMenu(const std::vector<TShellItems>& items);
// Dropping files into a folder copies, moves or links them there.
IDropTarget* NewFolderDropTarget(const std::string& folderPath);
// The tip of an item: its type, size and date as the folder's detail columns give them.
IQueryInfo* NewShellQueryInfo(IShellFolder2* folder, LPCITEMIDLIST child);
// Pictures the shell can make thumbnails of (PNG, BMP, JPEG).
bool ShellHasThumbnail(const std::string& path);
IExtractImage* NewShellExtractImage(const std::string& path);
// The picture scaled to fit cx by cy with its proportions (never enlarged when keepSmaller);
// a 32-bit top-down bitmap the caller deletes, or null when it cannot be read.
HBITMAP ShellThumbnail(const std::string& path, int cx, int cy, bool keepSmaller);
