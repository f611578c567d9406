#pragma once
// The desktop's MIME database (the "mime" folders of the XDG data folders): the type of a file
// from its name's glob patterns, the icon names of a type, its description, and the read-only
// HKEY_CLASSES_ROOT view made of them: "\.ext" has the type as its default value and as
// "Content Type", "\<type>" has the description as its default value.
//
// Only names decide (no content sniffing): a name no pattern matches is
// "application/octet-stream", a folder "inode/directory".

#include "platform/rtl/Registry.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr const char* MimeTypeUnknown = "application/octet-stream";
inline constexpr const char* MimeTypeFolder = "inode/directory";

struct TMimeGlob {
    int weight = 50;
    std::string type;
    std::string pattern;
    bool caseSensitive = false;
};

// The lines of a "globs2" file ("weight:type:pattern[:flags]"); malformed lines are skipped.
std::vector<TMimeGlob> ParseMimeGlobs(std::string_view text);
// The lines "type:icon" of a "generic-icons" file.
std::vector<std::pair<std::string, std::string>> ParseMimeGenericIcons(std::string_view text);
// The first <comment> without a language of a type's XML file, entities decoded; "" if none.
std::string ParseMimeComment(std::string_view xml);

class TMimeDatabase {
public:
    // Reads the database from the given "mime" folders, the first taking precedence.
    explicit TMimeDatabase(const std::vector<std::string>& mimeFolders);

    std::string TypeOfName(const std::string& fileName) const;
    // The type's own icon name, then its generic one ("media-x-generic" without an entry).
    std::vector<std::string> IconNames(const std::string& type) const;
    // The description in the database's default language; "" for a type it does not describe.
    String Description(const std::string& type) const;
    // The HKEY_CLASSES_ROOT view: every extension a plain "*.ext" pattern names.
    std::vector<TRegistryTextValue> ClassesRoot() const;

private:
    struct TMatch {
        int weight = -1;
        std::size_t length = 0;
        const std::string* type = nullptr;
    };
    void Consider(const TMimeGlob& glob, TMatch& best) const;

    std::vector<std::string> folders_;
    std::vector<TMimeGlob> globs_;
    // Indexes into globs_: literal names (lower case unless case-sensitive), "*.ext" patterns
    // by their suffix after the first dot, and every other pattern.
    std::unordered_map<std::string, std::vector<std::size_t>> literals_, suffixes_;
    std::vector<std::size_t> others_;
    std::unordered_map<std::string, std::string> genericIcons_;
    mutable std::mutex descriptionsLock_;
    mutable std::unordered_map<std::string, String> descriptions_;
};

// The "mime" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS (their defaults when unset).
std::vector<std::string> MimeFoldersFromEnvironment();
// The process's database, read on first use; ReloadMimeDatabase reads the environment again.
std::shared_ptr<const TMimeDatabase> MimeDatabase();
void ReloadMimeDatabase();
// The text the shell shows as a type's name: its description, else the type itself.
String ShellTypeName(const std::string& mimeType);
// The type of a file by its name, or the folder type.
std::string ShellMimeTypeOf(const std::string& fileName, bool isFolder);
// Installs the HKEY_CLASSES_ROOT view in the registry (done when the shell is first used).
void RegisterMimeClassesRoot();
