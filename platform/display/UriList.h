#pragma once
// File lists as programs on X pass them in drag and drop: a text/uri-list, one file: URI a
// line (CR LF ended), the path's bytes other than letters, digits and "-._~/" written as %XX.

#include "platform/rtl/Types.h"

#include <string>
#include <vector>

// The local paths of the list's file: URIs; comments, other schemes, other hosts and malformed
// escapes are left out.
std::vector<String> PathsFromUriList(const std::string& uriList);
std::string UriListFromPaths(const std::vector<String>& paths);
