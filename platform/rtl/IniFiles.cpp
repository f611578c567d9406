/*
 * Keeps an INI file in memory as an ordered list of sections, each with an ordered list of
 * entries, and turns it into text and back. Loading decodes the bytes, splits them into lines and
 * parses those; saving builds the lines again, encodes them and replaces the file in one step.
 * Typed reads and writes are conversions on top of the string read and write, so they work for any
 * descendant that supplies those. Each edit that takes effect ends in the Changed hook, which
 * decides whether the file is written at once or waits for UpdateFile.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/PathBytes.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

// Temporary file, fsync, rename: a crash leaves either the old file or the new one.
bool WriteFileAtomically(const std::string& file, const std::string& content) {
    // The temporary file sits in the target's directory, because rename cannot move a file between
    // file systems.
    std::string temp = file + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A count of 0 is treated as failure too; otherwise the loop could repeat without
        // progress.
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The call stands before "&& ok" here and for close, so both run even after a failed write;
    // the other order would leave the descriptor open.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// A key's line as it stores its value: the value in quotes when reading would otherwise trim
// its blanks, take its own quotes off, or, for a name starting with "[" and a value ending with
// "]", read the whole line as a section header.
String StoredLine(const String& name, const String& value) {
    // Returning here keeps front() and back() below off an empty value. The name must not be empty
    // either, since its first character is read.
    if (value.empty()) return name + u"=";
    const bool blankEdge = value.front() <= u' ' || value.back() <= u' ';  // what Trim takes off
    // Loading removes one pair of matching quotes, so such a value gets a second pair: "x" with
    // its quotes is stored as ""x"" and reads back unchanged. A single quote character alone is
    // not stripped and needs none.
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    // Name "[a" with value "b]" would give the line "[a=b]", a section header; quoted, the line
    // ends with a quote instead.
    const bool readsAsSection = name.front() == u'[' && value.back() == u']';
    return name + u"=" + (blankEdge || quoted || readsAsSection ? u"\"" + value + u"\"" : value);
}

}  // namespace

// --- TCustomIniFile ---

Integer TCustomIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
    // A missing key gives empty text, which is no integer, so it ends in Default just like bad
    // text.
    String text = ReadString(Section, Ident, u"");
    // Hexadecimal written the C way is accepted as well as the "$" form.
    return StrToIntDef(Trim(text), Default);
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1" : u"0");
}

// Judges by key names, so a section without keys does not exist here; TMemIniFile overrides this
// and finds such a section.
bool TCustomIniFile::SectionExists(const String& Section) {
    TStringList keys;
    ReadSection(Section, &keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const String& Section, const String& Ident) {
    TStringList keys;
    ReadSection(Section, &keys);
    return keys.IndexOf(Ident) >= 0;
}

// --- TMemIniFile ---

TMemIniFile::TMemIniFile(const String& FileName, Cardinal CodePage) : TCustomIniFile(FileName), codePage_(CodePage) {
    LoadValues();
}

// Nothing is written here: changes not yet stored by UpdateFile are lost.
TMemIniFile::~TMemIniFile() = default;

// A missing or unreadable file is no error; it leaves the content empty, and a later UpdateFile
// can create the file.
void TMemIniFile::LoadValues() {
    sections_.clear();
    if (FileName().empty()) return;
    std::ifstream in(PathTextToBytes(FileName()), std::ios::binary);
    if (!in) return;
    std::ostringstream content;
    content << in.rdbuf();
    std::string bytes = content.str();
    std::string_view view(bytes);
    Cardinal cp = codePage_;
    // A mark in the file wins over the code page given to the constructor. It is removed before
    // decoding, or it would stand before the first "[" and hide that section header.
    if (view.starts_with("\xEF\xBB\xBF")) {
        cp = CP_UTF8;
        view.remove_prefix(3);
    } else if (view.starts_with("\xFF\xFE")) {
        cp = CP_UTF16LE;
        view.remove_prefix(2);
    } else if (view.starts_with("\xFE\xFF")) {
        cp = CP_UTF16BE;
        view.remove_prefix(2);
    }
    // Remembered so that UpdateFile writes the encoding that was read.
    if (cp != CP_ACP) codePage_ = cp;
    TStringList lines;
    lines.SetText(AnsiToString(view, cp));
    SetStrings(&lines);
}

// Replaces the content without calling Changed, so loading a file does not write it. Blank lines
// and lines starting with ";" are not kept and do not appear in GetStrings.
void TMemIniFile::SetStrings(TStrings* List) {
    sections_.clear();
    Section* current = nullptr;
    for (Integer i = 0; i < List->Count(); ++i) {
        String line = Trim(List->Get(i));
        if (line.empty() || line[0] == u';') continue;
        // A lone "[" fails the second test, so the line has at least two characters and size() - 2
        // cannot wrap around.
        if (line[0] == u'[' && line.back() == u']') {
            String name = line.substr(1, line.size() - 2);
            // A repeated header continues the earlier section: after [A], [B], [a] the new keys go
            // to A, so names in the list stay unique without regard to case.
            current = FindSection(name);
            if (!current) {
                sections_.push_back(Section{name, {}});
                // Taken after push_back, which may move the sections and invalidate earlier
                // pointers.
                current = &sections_.back();
            }
            continue;
        }
        if (!current) continue;  // lines before the first section belong to none
        // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
        auto eq = line.find(u'=');
        if (eq == String::npos) {
            current->entries.push_back(Entry{u"", line});
            continue;
        }
        String name = Trim(line.substr(0, eq));
        // No key can read a line with an empty name; it is kept whole, so that writing the
        // file again neither drops its "=" nor turns the rest into a key.
        if (name.empty()) {
            current->entries.push_back(Entry{u"", line});
            continue;
        }
        String value = Trim(line.substr(eq + 1));
        // A value in matching quotes keeps its inner blanks.
        if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        // Repeated keys are all kept and written back; FindEntry answers with the first.
        current->entries.push_back(Entry{name, value});
    }
}

void TMemIniFile::GetStrings(TStrings* List) {
    WhileUpdating(List, [&] {
        List->Clear();
        for (const auto& section : sections_) {
            List->Add(u"[" + section.name + u"]");
            for (const auto& e : section.entries) List->Add(e.name.empty() ? e.value : StoredLine(e.name, e.value));
            List->Add(u"");
        }
    });
}

// The pointer refers into sections_ and holds only until a section is added or removed.
TMemIniFile::Section* TMemIniFile::FindSection(const String& name) {
    for (auto& s : sections_)
        if (SameText(s.name, name)) return &s;
    return nullptr;
}

// Accepts a null section, so callers can pass FindSection's result straight in. Unnamed entries
// are skipped, so an empty ident finds nothing.
TMemIniFile::Entry* TMemIniFile::FindEntry(Section* section, const String& ident) {
    if (!section) return nullptr;
    for (auto& e : section->entries)
        if (!e.name.empty() && SameText(e.name, ident)) return &e;
    return nullptr;
}

// Default is for a missing key only; a key stored as "name=" gives empty text.
String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
    Entry* e = FindEntry(FindSection(Section), Ident);
    return e ? e->value : Default;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    // A key holding "=" or a line break would not read back as the same key and value.
    if (Ident.empty() || Ident.find_first_of(u"=\r\n") != String::npos || Value.find_first_of(u"\r\n") != String::npos ||
        Section.find_first_of(u"]\r\n") != String::npos)
        throw EIniFileException(u"Invalid key or value for section " + Section);
    // The parameter named Section hides the type, hence the "struct" here and in the methods
    // below.
    struct Section* s = FindSection(Section);
    if (!s) {
        sections_.push_back({Section, {}});
        s = &sections_.back();
    }
    if (Entry* e = FindEntry(s, Ident)) e->value = Value;
    else s->entries.push_back(Entry{Ident, Value});
    // Comes last because TIniFile writes the file from the stored content. If that write raises,
    // the new value stays in memory.
    Changed();
}

void TMemIniFile::ReadSection(const String& Section, TStrings* Strings) {
    WhileUpdating(Strings, [&] {
        Strings->Clear();
        if (struct Section* s = FindSection(Section))
            for (const auto& e : s->entries)
                if (!e.name.empty()) Strings->Add(e.name);
    });
}

void TMemIniFile::ReadSections(TStrings* Strings) {
    WhileUpdating(Strings, [&] {
        Strings->Clear();
        for (const auto& s : sections_) Strings->Add(s.name);
    });
}

// Gives values as ReadString does, without the quotes that StoredLine may add for the file.
void TMemIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
    WhileUpdating(Strings, [&] {
        Strings->Clear();
        if (struct Section* s = FindSection(Section))
            for (const auto& e : s->entries) Strings->Add(e.name.empty() ? e.value : e.name + u"=" + e.value);
    });
}

void TMemIniFile::EraseSection(const String& Section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if (SameText(it->name, Section)) {
            sections_.erase(it);
            Changed();
            // The erase has invalidated the iterator, so the loop must end here. Without a match,
            // Changed is not called.
            return;
        }
    }
}

// Removes the first entry of that name; the section stays even when its last key goes.
void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
    struct Section* s = FindSection(Section);
    if (!s) return;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (!it->name.empty() && SameText(it->name, Ident)) {
            s->entries.erase(it);
            Changed();
            return;
        }
    }
}

bool TMemIniFile::SectionExists(const String& Section) { return FindSection(Section) != nullptr; }

bool TMemIniFile::ValueExists(const String& Section, const String& Ident) {
    return FindEntry(FindSection(Section), Ident) != nullptr;
}

void TMemIniFile::Clear() {
    sections_.clear();
    Changed();
}

void TMemIniFile::UpdateFile() {
    TStringList lines;
    GetStrings(&lines);
    std::string bytes;
    // The mark depends on codePage_ alone: a file opened as CP_UTF8 gets one even if it had none.
    if (codePage_ == CP_UTF8) bytes = "\xEF\xBB\xBF";
    else if (codePage_ == CP_UTF16LE) bytes = "\xFF\xFE";
    else if (codePage_ == CP_UTF16BE) bytes = "\xFE\xFF";
    bytes += StringToAnsi(lines.Text(), codePage_);
    if (FileName().empty() || !WriteFileAtomically(PathTextToBytes(FileName()), bytes))
        throw EIniFileException(u"Unable to write to " + FileName());
}

// ---------------------------------------------------------------------------------------------
// Typed values over the text of TCustomIniFile

namespace {

template <typename Parse>
TDateTime ReadConverted(TCustomIniFile& ini, const String& Section, const String& Ident, TDateTime Default,
                        Parse parse) {
    String text = ini.ReadString(Section, Ident, String());
    TDateTime value;
    // The parser sees only non-empty text, and value is used only after it reports success.
    return !text.empty() && parse(text, value) ? value : Default;
}

int HexValue(Char c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace

TDateTime TCustomIniFile::ReadDate(const String& Section, const String& Ident, TDateTime Default) {
    return ReadConverted(*this, Section, Ident, Default, [](const String& t, TDateTime& v) { return TryStrToDate(t, v); });
}

// DateToStr follows the current settings, so text written under one locale may not convert under
// another and then reads as Default.
void TCustomIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
    WriteString(Section, Ident, DateToStr(Value));
}

TDateTime TCustomIniFile::ReadDateTime(const String& Section, const String& Ident, TDateTime Default) {
    return ReadConverted(*this, Section, Ident, Default,
                         [](const String& t, TDateTime& v) { return TryStrToDateTime(t, v); });
}

void TCustomIniFile::WriteDateTime(const String& Section, const String& Ident, TDateTime Value) {
    WriteString(Section, Ident, DateTimeToStr(Value));
}

TDateTime TCustomIniFile::ReadTime(const String& Section, const String& Ident, TDateTime Default) {
    return ReadConverted(*this, Section, Ident, Default, [](const String& t, TDateTime& v) { return TryStrToTime(t, v); });
}

void TCustomIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
    WriteString(Section, Ident, TimeToStr(Value));
}

Double TCustomIniFile::ReadFloat(const String& Section, const String& Ident, Double Default) {
    String text = ReadString(Section, Ident, String());
    Double value;
    return !text.empty() && TryStrToFloat(text, value) ? value : Default;
}

// The decimal separator comes from the current settings: 1.5 is stored as "1.5" under en-US and
// "1,5" under es-ES.
void TCustomIniFile::WriteFloat(const String& Section, const String& Ident, Double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

Integer TCustomIniFile::ReadBinaryStream(const String& Section, const String& Ident, TStream* Value) {
    String text = ReadString(Section, Ident, String());
    if (!Value || text.size() % 2 != 0) return 0;
    TBytes bytes(text.size() / 2);
    // All digits are decoded before the stream is touched, so one bad character leaves Value as it
    // was. "0AFF" gives the bytes 10 and 255 and the answer 2.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return 0;
        bytes[i] = static_cast<Byte>(high * 16 + low);
    }
    if (!bytes.empty()) Value->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    return static_cast<Integer>(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const String& Section, const String& Ident, TStream* Value) {
    static const Char Digits[] = u"0123456789ABCDEF";
    String text;
    if (Value) {
        // Stores the whole stream whatever its position was, and leaves it read to the end. A null
        // stream stores an empty value.
        Value->SetPosition(0);
        Byte buffer[4096];
        for (Integer n; (n = Value->Read(buffer, sizeof buffer)) > 0;)
            for (Integer i = 0; i < n; ++i) {
                // High digit first, as ReadBinaryStream expects: byte 31 gives 1 and 15, written
                // "1F".
                text += Digits[buffer[i] >> 4];
                text += Digits[buffer[i] & 15];
            }
    }
    WriteString(Section, Ident, text);
}
