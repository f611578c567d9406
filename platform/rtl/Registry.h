#pragma once
// The platform's registry functions, with its names, constants and error codes, over stores
// of our own, and TRegistry/TRegIniFile on top of them.
//
// HKEY_CURRENT_USER is a text file, by default $XDG_CONFIG_HOME/quilvaro/registry/user.reg
// (~/.config when XDG_CONFIG_HOME is unset), or the file named by QV_HKCU_FILE. Every change
// is written at once and atomically (temporary file, fsync, rename), readable only by its
// owner (mode 0600). HKEY_LOCAL_MACHINE is read-only, from the file named by QV_HKLM_FILE
// (empty without it). HKEY_CLASSES_ROOT and HKEY_USERS are read-only and empty unless a
// library above fills one through a store provider; a key of HKEY_CLASSES_ROOT is first looked
// up as "Software\Classes\<key>" of the current user, then of the machine. The file format is described in
// Registry.cpp.
//
// A store file that cannot be parsed makes every call on that root answer ERROR_BADDB and
// TRegistry raise ERegistryException naming the file and line; the file is never written
// over until it has been repaired or moved away.

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <utility>
#include <vector>

using HKEY = NativeUInt;
using LONG = Integer;
using DWORD = Cardinal;
using REGSAM = Cardinal;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Sub-key paths use "\" between names and compare without case. Null pointers for names
// mean "" (the key itself, or the unnamed default value). Sizes are in bytes for data and in
// characters (with room for the terminating zero) for names.
LONG RegOpenKeyEx(HKEY hKey, const Char* lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
LONG RegCreateKeyEx(HKEY hKey, const Char* lpSubKey, DWORD Reserved, Char* lpClass, DWORD dwOptions,
                    REGSAM samDesired, void* lpSecurityAttributes, HKEY* phkResult, DWORD* lpdwDisposition);
LONG RegCloseKey(HKEY hKey);
LONG RegFlushKey(HKEY hKey);
// With lpData null only the type and size are answered; a buffer too small answers
// ERROR_MORE_DATA with the needed size in *lpcbData.
LONG RegQueryValueEx(HKEY hKey, const Char* lpValueName, DWORD* lpReserved, DWORD* lpType, Byte* lpData,
                     DWORD* lpcbData);
LONG RegSetValueEx(HKEY hKey, const Char* lpValueName, DWORD Reserved, DWORD dwType, const Byte* lpData,
                   DWORD cbData);
LONG RegDeleteValue(HKEY hKey, const Char* lpValueName);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some), as the platform does.
LONG RegDeleteKey(HKEY hKey, const Char* lpSubKey);
// Sub-keys enumerate in case-insensitive name order; values in the order they were created.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, Char* lpName, DWORD* lpcchName, DWORD* lpReserved, Char* lpClass,
                  DWORD* lpcchClass, void* lpftLastWriteTime);
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, Char* lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                  DWORD* lpType, Byte* lpData, DWORD* lpcbData);
// Counts and longest names (in characters, without the zero) and data (bytes); any pointer
// may be null.
LONG RegQueryInfoKey(HKEY hKey, DWORD* lpcSubKeys, DWORD* lpcbMaxSubKeyLen, DWORD* lpcValues,
                     DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen);

// The file behind a root key ("" for the empty roots), and a way to put it elsewhere (tests,
// configuration); "" goes back to the default. Changing it, or RegistryReload, drops what was
// read so the next call reads the file again.
String RegistryStoreFile(HKEY rootKey);
void SetRegistryStoreFile(HKEY rootKey, const String& fileName);
void RegistryReload();
// The reason the root's store was refused as corrupt, "" when it is sound.
String RegistryStoreError(HKEY rootKey);

// A read-only root without a file can be filled by a provider, asked once when the root is
// first read (and again after RegistryReload): text values under key paths ("\" between
// names, "" the root itself; an empty value name is the key's default value).
struct TRegistryTextValue {
    String key;
    String name;
    String data;
};
using TRegistryStoreProvider = std::function<std::vector<TRegistryTextValue>()>;
// Null removes the provider.
void SetRegistryStoreProvider(HKEY rootKey, TRegistryStoreProvider provider);

class TStrings;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    Integer DataSize = 0;
};

// Failures raise ERegistryException with the host's texts: "Failed to get data for '%s'",
// "Failed to set data for '%s'", "Invalid data type for '%s'", "Failed to create key %s";
// a corrupt store raises it with the store's own reason.
class TRegistry {
public:
    explicit TRegistry(REGSAM AAccess = KEY_ALL_ACCESS) : access_(AAccess) {}
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return rootKey_; }
    void SetRootKey(HKEY Value);
    REGSAM Access() const { return access_; }
    void SetAccess(REGSAM Value) { access_ = Value; }
    HKEY CurrentKey() const { return currentKey_; }
    const String& CurrentPath() const { return currentPath_; }
    bool LazyWrite() const { return lazyWrite_; }
    void SetLazyWrite(bool Value) { lazyWrite_ = Value; }

    // A Key starting with "\" is taken from the root; otherwise from the open key. With
    // CanCreate missing keys are created. False when the key cannot be opened.
    bool OpenKey(const String& Key, bool CanCreate);
    bool OpenKeyReadOnly(const String& Key);
    void CloseKey();
    bool CreateKey(const String& Key);
    bool DeleteKey(const String& Key);
    bool KeyExists(const String& Key);
    bool HasSubKeys();
    void GetKeyNames(TStrings* Strings);

    bool ValueExists(const String& Name);
    bool DeleteValue(const String& Name);
    void GetValueNames(TStrings* Strings);
    bool GetDataInfo(const String& ValueName, TRegDataInfo& Value);
    TRegDataType GetDataType(const String& ValueName);
    // -1 when the value does not exist.
    Integer GetDataSize(const String& ValueName);
    void RenameValue(const String& OldName, const String& NewName);

    // A missing value reads as "".
    String ReadString(const String& Name);
    void WriteString(const String& Name, const String& Value);
    void WriteExpandString(const String& Name, const String& Value);
    Integer ReadInteger(const String& Name);
    void WriteInteger(const String& Name, Integer Value);
    bool ReadBool(const String& Name);
    void WriteBool(const String& Name, bool Value);
    // Copies the value into Buffer and answers its size; a value larger than BufSize is an
    // error, never a partial or overrunning copy.
    Integer ReadBinaryData(const String& Name, void* Buffer, Integer BufSize);
    void WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize);
    TBytes ReadBinary(const String& Name);

protected:
    HKEY GetBaseKey(bool Relative) const;
    void ChangeKey(HKEY Value, const String& Path);
    // Makes Value the current key without closing the old one, which is answered.
    HKEY SwapCurrentKey(HKEY Value) { return std::exchange(currentKey_, Value); }
    // Raises for a corrupt store; otherwise does nothing.
    void CheckStore(LONG Result) const;

private:
    void PutData(const String& Name, const void* Buffer, DWORD Size, DWORD Type);
    Integer GetData(const String& Name, void* Buffer, Integer BufSize, TRegDataType& DataType);

    HKEY rootKey_ = HKEY_CURRENT_USER;
    HKEY currentKey_ = 0;
    String currentPath_;
    REGSAM access_;
    bool lazyWrite_ = true;
    bool closeRootKey_ = false;
};

// An INI-like view of a registry key: sections are sub-keys of the opened key, entries are
// values. Integers and Booleans are read from DWORD values or from text, as older stores
// hold both.
class TRegIniFile : public TRegistry {
public:
    explicit TRegIniFile(const String& FileName, REGSAM AAccess = KEY_ALL_ACCESS);
    const String& FileName() const { return fileName_; }

    String ReadString(const String& Section, const String& Ident, const String& Default);
    void WriteString(const String& Section, const String& Ident, const String& Value);
    Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
    void WriteInteger(const String& Section, const String& Ident, Integer Value);
    bool ReadBool(const String& Section, const String& Ident, bool Default);
    void WriteBool(const String& Section, const String& Ident, bool Value);
    void ReadSection(const String& Section, TStrings* Strings);
    void ReadSections(TStrings* Strings);
    void ReadSectionValues(const String& Section, TStrings* Strings);
    void EraseSection(const String& Section);
    void DeleteKey(const String& Section, const String& Ident);

private:
    friend class TRegistryIniFile;
    // Runs Body with the section's key open (created when Create), then restores the key.
    template <typename F>
    bool WithSection(const String& Section, bool Create, F Body);
    String fileName_;
};

// The INI interface over a registry key: sections are subkeys. Unlike TRegIniFile, integers
// and Booleans are stored as 32-bit values, dates, times and floats as the 8 bytes of the
// double, and binary streams as binary values, so other programs reading the key see native
// types.
class TRegistryIniFile : public TCustomIniFile {
public:
    explicit TRegistryIniFile(const String& FileName, REGSAM AAccess = KEY_ALL_ACCESS);
    TRegIniFile& RegIniFile() { return regIniFile_; }

    String ReadString(const String& Section, const String& Ident, const String& Default) override;
    void WriteString(const String& Section, const String& Ident, const String& Value) override;
    Integer ReadInteger(const String& Section, const String& Ident, Integer Default) override;
    void WriteInteger(const String& Section, const String& Ident, Integer Value) override;
    bool ReadBool(const String& Section, const String& Ident, bool Default) override;
    void WriteBool(const String& Section, const String& Ident, bool Value) override;
    TDateTime ReadDate(const String& Section, const String& Ident, TDateTime Default) override;
    void WriteDate(const String& Section, const String& Ident, TDateTime Value) override;
    TDateTime ReadDateTime(const String& Section, const String& Ident, TDateTime Default) override;
    void WriteDateTime(const String& Section, const String& Ident, TDateTime Value) override;
    Double ReadFloat(const String& Section, const String& Ident, Double Default) override;
    void WriteFloat(const String& Section, const String& Ident, Double Value) override;
    TDateTime ReadTime(const String& Section, const String& Ident, TDateTime Default) override;
    void WriteTime(const String& Section, const String& Ident, TDateTime Value) override;
    Integer ReadBinaryStream(const String& Section, const String& Ident, TStream* Value) override;
    void WriteBinaryStream(const String& Section, const String& Ident, TStream* Value) override;
    void ReadSection(const String& Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void ReadSectionValues(const String& Section, TStrings* Strings) override;
    void EraseSection(const String& Section) override;
    void DeleteKey(const String& Section, const String& Ident) override;
    // Registry values are stored as they are written.
    void UpdateFile() override {}

private:
    Double ReadDouble(const String& Section, const String& Ident, Double Default);
    void WriteDouble(const String& Section, const String& Ident, Double Value);
    TRegIniFile regIniFile_;
};
