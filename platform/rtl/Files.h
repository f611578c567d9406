#pragma once
// File names, folders and facts about the process and the machine: path splitting and
// joining on the platform's '/' delimiter, file and folder tests and changes, the program's
// own path and arguments, environment, computer and user names, and the local time zone.

#include "platform/rtl/Types.h"

inline constexpr Char PathDelim = u'/';
inline constexpr Char PathSep = u':';
inline constexpr Char ExtensionSeparatorChar = u'.';

// Path text. None of these touch the file system.
String ExtractFilePath(const String& fileName);  // up to and including the last delimiter
String ExtractFileDir(const String& fileName);   // the same without the delimiter (but "/" stays)
String ExtractFileName(const String& fileName);  // after the last delimiter
String ExtractFileExt(const String& fileName);   // the extension with its dot, or empty
String ChangeFileExt(const String& fileName, const String& extension);
String IncludeTrailingPathDelimiter(const String& path);
String ExcludeTrailingPathDelimiter(const String& path);  // "/" stays as it is
// An absolute path: relative names are taken from the current folder, "." and ".." parts and
// repeated delimiters are resolved in the text (symbolic links are not followed).
String ExpandFileName(const String& fileName);

// File system tests and changes; the Boolean ones answer false on failure.
bool FileExists(const String& fileName);       // a file that is not a folder
bool DirectoryExists(const String& directory);
bool CreateDir(const String& directory);
bool RemoveDir(const String& directory);
// Creates the folder and every missing parent; an empty name raises EInOutError
// "Unable to create directory".
bool ForceDirectories(const String& directory);
bool DeleteFile(const String& fileName);
bool RenameFile(const String& oldName, const String& newName);
String GetCurrentDir();
bool SetCurrentDir(const String& directory);
// The folder for temporary files ($TMPDIR, else /tmp) with a trailing delimiter.
String GetTempPath();

// The program's arguments: ParamStr(0) is the executable's full path (from /proc/self/exe),
// 1..ParamCount() the command-line arguments; an index outside them answers "".
String ParamStr(Integer index);
Integer ParamCount();

// An environment variable's value, "" when it is not set.
String GetEnvironmentVariable(const String& name);
String GetComputerName();
// The login name of the process's user ($USER when the user database does not know it).
String GetUserName();

// The local time zone as minutes to add to local time to get UTC (west of UTC positive):
// Bias for standard time, DaylightBias added to it in daylight time (usually -60, 0 without
// daylight saving), and whether daylight time is in force now.
struct TLocalTimeZone {
    Integer Bias = 0;
    Integer DaylightBias = 0;
    bool HasDaylight = false;
    bool DaylightNow = false;
};
TLocalTimeZone GetLocalTimeZone();
// The bias in force now: Bias, plus DaylightBias in daylight time.
Integer CurrentTimeZoneBias();
