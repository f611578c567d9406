#pragma once
// Searching folders: FindFirst, FindNext and FindClose over POSIX folders. Names beginning
// with a dot count as hidden, a file the user may not write to as read-only; folders, hidden
// and system entries are found only when the attributes asked for include them.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Types.h"

#include <memory>

inline constexpr Integer faReadOnly = 0x01;
inline constexpr Integer faHidden = 0x02;
inline constexpr Integer faSysFile = 0x04;
inline constexpr Integer faVolumeID = 0x08;
inline constexpr Integer faDirectory = 0x10;
inline constexpr Integer faArchive = 0x20;
inline constexpr Integer faNormal = 0x80;
inline constexpr Integer faSymLink = 0x400;
inline constexpr Integer faAnyFile = 0x1FF;

// Results of FindFirst and FindNext (0 is success).
inline constexpr Integer SearchFileNotFound = 2;   // ERROR_FILE_NOT_FOUND
inline constexpr Integer SearchPathNotFound = 3;   // ERROR_PATH_NOT_FOUND
inline constexpr Integer SearchAccessDenied = 5;   // ERROR_ACCESS_DENIED
inline constexpr Integer SearchNoMoreFiles = 18;   // ERROR_NO_MORE_FILES

struct TSearchState;

struct TSearchRec {
    Integer Time = 0;          // last change, local time, packed as a DOS date and time
    TDateTime TimeStamp = 0;   // the same as a date-time
    Int64 Size = 0;            // 0 for folders
    Integer Attr = 0;
    String Name;
    Integer ExcludeAttr = 0;
    std::shared_ptr<TSearchState> FindHandle;
};

// Path is a folder and a pattern of '*' and '?' ("*.*" matches every name, as "*" does).
Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F);
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
