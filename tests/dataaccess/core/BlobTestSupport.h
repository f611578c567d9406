#pragma once
// What the blob tests share: a blob's whole content read back in one piece.
#include "dataaccess/core/MemData.h"

#include <string>

inline std::string Content(TCRBlobData& data) {
    std::string s(data.GetSize(), '\0');
    if (!s.empty()) s.resize(data.Read(0, 0, s.data()));
    return s;
}
