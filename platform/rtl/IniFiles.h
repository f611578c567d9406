#pragma once
// INI files: TCustomIniFile, the common interface; TMemIniFile, which reads the whole file
// on creation and writes it on UpdateFile; TIniFile, which writes every change at once.
//
// Section and key names compare without case. A file is 8-bit text in the ANSI code page
// unless it starts with a UTF-8 or UTF-16 byte-order mark, or a code page is given; it is
// written back in the same encoding, atomically (temporary file and rename), so an
// interrupted write leaves the previous file.

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <vector>

class TStrings;
class TStream;

class TCustomIniFile {
public:
    explicit TCustomIniFile(const String& FileName) : fileName_(FileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const String& FileName() const { return fileName_; }

    virtual String ReadString(const String& Section, const String& Ident, const String& Default) = 0;
    virtual void WriteString(const String& Section, const String& Ident, const String& Value) = 0;
    // A value that is not an integer (decimal or "$"/"0x" hexadecimal) reads as Default.
    virtual Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
    virtual void WriteInteger(const String& Section, const String& Ident, Integer Value);
    // "0" is false, any other integer true; anything else reads as Default.
    virtual bool ReadBool(const String& Section, const String& Ident, bool Default);
    // Written as "1" or "0".
    virtual void WriteBool(const String& Section, const String& Ident, bool Value);
    // Dates, times and floats are text in the current locale's format; a value that does not
    // convert reads as Default.
    virtual TDateTime ReadDate(const String& Section, const String& Ident, TDateTime Default);
    virtual void WriteDate(const String& Section, const String& Ident, TDateTime Value);
    virtual TDateTime ReadDateTime(const String& Section, const String& Ident, TDateTime Default);
    virtual void WriteDateTime(const String& Section, const String& Ident, TDateTime Value);
    virtual Double ReadFloat(const String& Section, const String& Ident, Double Default);
    virtual void WriteFloat(const String& Section, const String& Ident, Double Value);
    virtual TDateTime ReadTime(const String& Section, const String& Ident, TDateTime Default);
    virtual void WriteTime(const String& Section, const String& Ident, TDateTime Value);
    // Binary data as two hexadecimal digits per byte. Reading appends the bytes to Value and
    // answers their count; text that is not hexadecimal reads as nothing.
    virtual Integer ReadBinaryStream(const String& Section, const String& Ident, TStream* Value);
    virtual void WriteBinaryStream(const String& Section, const String& Ident, TStream* Value);

    // The key names of a section, the section names, and the section's Name=Value lines.
    virtual void ReadSection(const String& Section, TStrings* Strings) = 0;
    virtual void ReadSections(TStrings* Strings) = 0;
    virtual void ReadSectionValues(const String& Section, TStrings* Strings) = 0;
    virtual void EraseSection(const String& Section) = 0;
    virtual void DeleteKey(const String& Section, const String& Ident) = 0;
    virtual void UpdateFile() = 0;
    virtual bool SectionExists(const String& Section);
    virtual bool ValueExists(const String& Section, const String& Ident);

private:
    String fileName_;
};

class TMemIniFile : public TCustomIniFile {
public:
    // Reads FileName when it exists. CodePage CP_ACP means: the mark's encoding when the file
    // has one, else the ANSI code page.
    explicit TMemIniFile(const String& FileName, Cardinal CodePage = CP_ACP);
    ~TMemIniFile() override;

    String ReadString(const String& Section, const String& Ident, const String& Default) override;
    void WriteString(const String& Section, const String& Ident, const String& Value) override;
    void ReadSection(const String& Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void ReadSectionValues(const String& Section, TStrings* Strings) override;
    void EraseSection(const String& Section) override;
    void DeleteKey(const String& Section, const String& Ident) override;
    // Writes the whole content to FileName; a failure raises EIniFileException
    // "Unable to write to %s".
    void UpdateFile() override;
    bool SectionExists(const String& Section) override;
    bool ValueExists(const String& Section, const String& Ident) override;

    void Clear();
    // The content as the lines of an INI file, and back.
    void GetStrings(TStrings* List);
    void SetStrings(TStrings* List);
    Cardinal Encoding() const { return codePage_; }
    void SetEncoding(Cardinal CodePage) { codePage_ = CodePage; }

protected:
    virtual void Changed() {}

private:
    struct Entry {
        String name;  // empty for a line without "="
        String value;
    };
    struct Section {
        String name;
        std::vector<Entry> entries;
    };
    Section* FindSection(const String& name);
    Entry* FindEntry(Section* section, const String& ident);
    void LoadValues();

    std::vector<Section> sections_;
    Cardinal codePage_;
};

// Writes the file after every change, so the file always holds what was written.
class TIniFile : public TMemIniFile {
public:
    explicit TIniFile(const String& FileName, Cardinal CodePage = CP_ACP) : TMemIniFile(FileName, CodePage) {}

protected:
    void Changed() override { UpdateFile(); }
};
