// The desktop's MIME and icon-theme files (globs2, generic-icons, a type's comment, an icon
// theme's index), all read as the shell reads them from its data folders.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/shell/ShellIcons.h"
#include "platform/shell/ShellMimeTypes.h"

#include <filesystem>

// There is no mode byte: the same bytes go to every parser, so each also meets text written in the
// other formats.
void FuzzOne(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& glob : ParseMimeGlobs(text))
        FuzzCheck(!glob.pattern.empty() && glob.type.find('/') != std::string::npos, "a glob without pattern or type");
    ParseMimeGenericIcons(text);
    ParseMimeComment(text);
    ParseIconThemeIndex(text);
    const std::string mime = FuzzTempDir() + "/mime";
    std::filesystem::create_directories(mime);
    // Both files must be on disk before the database below is built over their folder. They are
    // rewritten for each input.
    FuzzWriteFile(mime + "/globs2", data, size);
    FuzzWriteFile(mime + "/generic-icons", data, size);
    TMimeDatabase database({mime});
    // The names include upper case, a double extension, no extension, an empty name and characters
    // that have a meaning in glob patterns.
    for (const char* name : {"a.txt", "A.TAR.GZ", "Makefile", ".", "", "x.[", "*"}) {
        std::string type = database.TypeOfName(name);
        // This holds for names that no glob matches too, so the lookup needs a fallback type.
        FuzzCheck(!type.empty(), "a name without a type");
        database.IconNames(type);
    }
    database.ClassesRoot();
}

std::vector<FuzzInput> FuzzSeeds() {
    // The globs mix weights, a case flag and a bracket set.
    return {FuzzBytes("50:text/plain:*.txt\n80:text/x-makefile:makefile\n50:text/x-c:*.c:cs\n50:a/b:*.[ch]\n"),
            FuzzBytes("application/x-compressed-tar:package-x-generic\n"),
            FuzzBytes("<mime-type><comment xml:lang=\"es\">x</comment><comment>a &amp; &#241; b</comment></mime-type>"),
            FuzzBytes("[Icon Theme]\nInherits=hicolor\nDirectories=16x16/mimetypes\n[16x16/mimetypes]\nSize=16\nType=Fixed\n")};
}
