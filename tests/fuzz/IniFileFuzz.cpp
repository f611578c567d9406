// INI files (TMemIniFile reading a file: byte-order marks, sections, keys, comments). What
// was read must write out as lines that read back the same.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"

// Writes the input to one fixed temporary file, overwritten on each run, because the reader starts
// from a file name. The lines it parsed then pass through a second, in-memory object, and the two
// line lists are compared.
void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string file = FuzzTempDir() + "/fuzz.ini";
    FuzzWriteFile(file, data, size);
    TMemIniFile ini(Utf8ToString(file));
    TStringList sections;
    ini.ReadSections(&sections);
    for (Integer i = 0; i < sections.Count(); ++i) {
        TStringList values;
        // The values are discarded; the call only exercises the lookup for each listed name.
        ini.ReadSectionValues(sections.Strings(i), &values);
    }
    TStringList lines;
    ini.GetStrings(&lines);
    TMemIniFile copy(u"");
    copy.SetStrings(&lines);
    TStringList again;
    copy.GetStrings(&again);
    // The reference is the parsed lines, not the input bytes, so what the first read normalises is
    // no mismatch.
    FuzzCheck(lines.Text() == again.Text(), "an INI file's lines do not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    TMemIniFile ini(u"");
    ini.WriteString(u"Conexion", u"Servidor", u"localhost:1521/orcl");
    ini.WriteString(u"Conexion", u"Esquema", u"BELMIRA");
    ini.WriteString(u"Ventana", u"Ancho", u"800");
    ini.WriteString(u"Ventana", u"T\u00edtulo", u"Declaraci\u00f3n = 347");
    TStringList lines;
    ini.GetStrings(&lines);
    std::vector<FuzzInput> seeds;
    // The same lines in three encodings: the accented letters reach the reader as different bytes.
    for (Cardinal page : {CP_ACP, CP_UTF8, CP_UTF16LE}) {
        TBytesStream out;
        lines.SaveToStream(&out, page);
        seeds.push_back(FuzzInput(out.Bytes().begin(), out.Bytes().begin() + out.Size()));
    }
    return seeds;
}
