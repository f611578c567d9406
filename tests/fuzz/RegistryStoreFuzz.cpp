// The registry's store file, read as the local machine's (read-only) root and walked
// through the registry functions: every key, value name and value.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"

#include <fstream>
#include <sstream>

namespace {

// Reads the values of a key, then descends into its subkeys depth first. The caller keeps
// ownership of the key and closes it. The root is depth 0, so keys down to depth 16 are read and
// deeper ones are left.
void Walk(HKEY key, int depth) {
    if (depth > 16) return;
    DWORD subKeys = 0, maxKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
    if (RegQueryInfoKey(key, &subKeys, &maxKeyLen, &values, &maxValueNameLen, &maxValueLen) != ERROR_SUCCESS) return;
    for (DWORD i = 0; i < values; ++i) {
        // The reported longest name leaves out the terminating null, hence the extra character.
        // The extra byte for the value keeps its buffer from being empty when the longest value is
        // 0 bytes.
        std::vector<Char> name(maxValueNameLen + 1);
        std::vector<Byte> value(maxValueLen + 1);
        DWORD nameLen = DWORD(name.size()), type = 0, valueLen = DWORD(value.size());
        RegEnumValue(key, i, name.data(), &nameLen, nullptr, &type, value.data(), &valueLen);
        // The size argument is the capacity going in and the length coming out, so the query by
        // name needs its own fresh count after the enumeration has changed valueLen.
        DWORD queried = DWORD(value.size());
        RegQueryValueEx(key, name.data(), nullptr, &type, value.data(), &queried);
    }
    for (DWORD i = 0; i < subKeys; ++i) {
        std::vector<Char> name(maxKeyLen + 1);
        DWORD nameLen = DWORD(name.size());
        if (RegEnumKeyEx(key, i, name.data(), &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        HKEY sub = 0;
        if (RegOpenKeyEx(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        Walk(sub, depth + 1);
        RegCloseKey(sub);
    }
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    static const std::string file = FuzzTempDir() + "/machine.reg";
    FuzzWriteFile(file, data, size);
    // The path is the same for every input, so the order matters: write the file, name it as the
    // store, then reload, so that the walk sees this input's content and not that of an earlier
    // one.
    SetRegistryStoreFile(HKEY_LOCAL_MACHINE, Utf8ToString(file));
    RegistryReload();
    Walk(HKEY_LOCAL_MACHINE, 0);
}

std::vector<FuzzInput> FuzzSeeds() {
    // The writable root writes its store file; that file is the seed.
    const std::string file = FuzzTempDir() + "/user.reg";
    // Set before the first write, so the seed's keys go to the temporary file.
    SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString(file));
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        reg.OpenKey(u"\\Software\\Torvenca\\Quilvaro", true);
        reg.WriteString(u"Servidor", u"localhost:1521/orcl");
        reg.WriteString(u"Clave", u"se\u00f1a \"x\"\\y");
        reg.WriteBool(u"Directa", true);
        reg.WriteInteger(u"Ancho", -800);
        const Byte blob[] = {0, 1, 0xFE, 0xFF};
        reg.WriteBinaryData(u"Datos", blob, sizeof blob);
        reg.WriteExpandString(u"Ruta", u"%HOME%/x");
        reg.OpenKey(u"\\Software\\Torvenca\\Otro", true);
        reg.WriteString(u"", u"por defecto");
    }
    HKEY key = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Torvenca\\Quilvaro", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        const char* lines = "uno\0dos\0\0";
        // The 9 bytes are "uno" and "dos" with a null each (4 + 4) plus the null that ends the
        // list. The length is given by hand because a string length would stop at 3.
        RegSetValueEx(key, u"Lista", 0, REG_MULTI_SZ, reinterpret_cast<const Byte*>(lines), 9);
        // A value above 32 bits, so a store that kept just the low half would lose it.
        const UInt64 q = 1ull << 40;
        RegSetValueEx(key, u"Grande", 0, REG_QWORD, reinterpret_cast<const Byte*>(&q), sizeof q);
        RegCloseKey(key);
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
    return {FuzzBytes(content.str())};
}
