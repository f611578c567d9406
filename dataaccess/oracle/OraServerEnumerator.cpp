// The alias file: where it is, how its include lines expand, and the aliases its text defines.
#include "dataaccess/oracle/OraServerEnumerator.h"

#include "dataaccess/framework/CRServerEnumerator.h"
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr const Char* TNSFileName = u"tnsnames.ora";
// Includes nest at most this deep, and one read expands at most this many: a file that
// includes itself or a chain that comes back to its start is refused by name, and these
// bound what a fan of includes can grow to.
constexpr std::size_t TNSMaxIncludeDepth = 16;
// Counts the includes opened during a whole read, over all branches together; a target that fails
// to open uses up none.
constexpr Integer TNSMaxIncludes = 256;
constexpr Word TNSLastWorldDomainVersion = 8100;

// Each line carries its own chain, because after expansion lines from different files stand side
// by side in one list.
struct TTNSLine {
    String Text;
    // The files the line came through, the alias file first and its own file last.
    std::vector<String> Chain;
};

String TNSJoin(const String& Folder) {
    return Folder.empty() ? String(TNSFileName) : IncludeTrailingPathDelimiter(Folder) + TNSFileName;
}

// An empty result means the folder holds no such file, which lets GetTNSFileName try its next
// place.
String ExistingTNSFile(const String& Folder) {
    const String name = TNSJoin(Folder);
    return FileExists(name) ? name : String();
}

// A CR LF pair counts as one break, and a lone CR or LF as one each. Blank lines are kept but a
// final break adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<String> SplitTNSLines(const String& Text) {
    std::vector<String> lines;
    String line;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const Char c = Text[i];
        if (c != u'\r' && c != u'\n') {
            line += c;
            continue;
        }
        if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Works on the text alone, so "/a/x/../b" becomes "/a/b" without touching the disk, and symbolic
// links are not resolved. The search for repeated names in ExpandIncludes compares strings and
// needs both sides in this form.
String NormalTNSName(const String& Name) {
    return Utf8ToString(std::filesystem::path(StringToUtf8(Name)).lexically_normal().string());
}

// The full name an include line names, or empty when it names none.
String IncludeTarget(const String& Line, const String& IncludingFile) {
    const std::size_t equals = Line.find(u'=');
    if (equals == String::npos) return String();
    const String name = Trim(Line.substr(equals + 1));
    if (name.empty()) return String();
    // A relative name is taken from the folder of the file holding the line, not from the current
    // directory: "IFILE = sub/b.ora" in "/etc/tnsnames.ora" gives "/etc/sub/b.ora".
    if (name.front() == PathDelim) return NormalTNSName(name);
    return NormalTNSName(ExtractFilePath(IncludingFile) + name);
}

// "IFILE = ..." itself, not a line that merely holds the word.
bool IsIncludeDirective(const String& Line) {
    const std::size_t equals = Line.find(u'=');
    return equals != String::npos && SameText(Trim(Line.substr(0, equals)), u"IFILE");
}

std::vector<TTNSLine> LinesOf(const String& Text, const std::vector<String>& Chain) {
    std::vector<TTNSLine> lines;
    for (String& text : SplitTNSLines(Text)) lines.push_back(TTNSLine{std::move(text), Chain});
    return lines;
}

// Replaces each include line in place with the lines of its file. The index stays put after a
// replacement, so the inserted lines are examined next and their own includes expand in turn, in
// reading order.
String ExpandIncludes(const String& FileName, const String& Text, const TTNSFileOpener& Open) {
    std::vector<TTNSLine> lines = LinesOf(Text, {NormalTNSName(FileName)});
    Integer includes = 0;
    std::size_t i = 0;
    while (i < lines.size()) {
        const TTNSLine& line = lines[i];
        if (UpperCase(line.Text).find(u"IFILE") == String::npos) {
            ++i;
            continue;
        }
        const String target = IncludeTarget(line.Text, line.Chain.back());
        // The alias file is itself the first name of the chain, so lines with 16 names are no
        // longer expanded, which leaves 15 levels below it. Only the line's own chain is searched
        // for the target, so two sibling lines may include the same file.
        const bool allowed = !target.empty() && includes < TNSMaxIncludes &&
                             line.Chain.size() < TNSMaxIncludeDepth &&
                             std::find(line.Chain.begin(), line.Chain.end(), target) == line.Chain.end();
        String included;
        if (allowed && Open(target, included)) {
            ++includes;
            // The chain is copied first because line refers into the vector, and the erase below
            // invalidates it.
            std::vector<String> chain = line.Chain;
            chain.push_back(target);
            std::vector<TTNSLine> inserted = LinesOf(included, chain);
            lines.erase(lines.begin() + std::ptrdiff_t(i));
            lines.insert(lines.begin() + std::ptrdiff_t(i), std::make_move_iterator(inserted.begin()),
                         std::make_move_iterator(inserted.end()));
            continue;
        }
        // A dead include would become an alias of its own and glue its path onto the next.
        if (IsIncludeDirective(line.Text))
            lines.erase(lines.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    String joined;
    for (const TTNSLine& line : lines) joined += line.Text + u"\r\n";
    return joined;
}

// The emptiness test matters because all_of is true for an empty range. The letters test keeps
// symbols such as "(" from passing as names.
bool IsTNSWord(Integer Code, const String& Lexem) {
    if (Code == lcIdent || Code == lcNumber) return true;
    // The base lexer's keywords (AND, NOT, OR) are names here like any other.
    return Code > 0 && !Lexem.empty() && std::all_of(Lexem.begin(), Lexem.end(), [](Char c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
}

}  // namespace

// --- Lexer ------------------------------------------------------------------------------------------

void TTNSParser::InitParser() {
    TParser::InitParser();
    SetOmitBlank(true);
    SetOmitComment(true);
}

// Adds "#" to the comment marks the base parser already knows; InitParser has comments left out of
// the tokens.
bool TTNSParser::IsInlineComment(Int64 APos) { return TextAt(APos, u"#") || TParser::IsInlineComment(APos); }

// --- Aliases --------------------------------------------------------------------------------------

bool OpenTNSFile(const String& FileName, String& Text) {
    if (!FileExists(FileName)) return false;
    TStringList lines;
    lines.LoadFromFile(FileName);
    Text = lines.Text();
    return true;
}

// Collects names outside parentheses until "=" or "," ends them, and skips the descriptions
// inside. "SALES.WORLD, HR = (...)" gives "SALES.WORLD" and "HR", or "SALES" and "HR" for a client
// version from 1 to 8100.
std::vector<String> ReadTNSAliases(const String& FileName, const String& Text, const TTNSFileOpener& Open,
                                   Word ClientVersion) {
    // Version 0 is excluded explicitly, as it would otherwise pass the comparison and lose the
    // domain.
    const bool dropWorld = ClientVersion != 0 && ClientVersion <= TNSLastWorldDomainVersion;
    TTNSParser parser(ExpandIncludes(FileName, Text, Open));
    std::vector<String> aliases;
    String alias;
    Integer depth = 0;
    bool afterDot = false;
    String lexem;
    for (Integer code = parser.GetNext(lexem); code != lcEnd; code = parser.GetNext(lexem)) {
        const bool symbol = code != lcString && code != lcIdent && code != lcNumber;
        if (symbol && lexem == u"(") {
            ++depth;
        } else if (symbol && lexem == u")") {
            --depth;
        } else if (depth != 0) {
            // Skipping the update of afterDot does no harm here, since the parenthesis that led
            // here has already set it to false.
            continue;
        } else if (IsTNSWord(code, lexem)) {
            if (!afterDot)
                alias += lexem;
            else if (!(dropWorld && SameText(lexem, u"WORLD")))
                alias += u"." + lexem;
        } else if (symbol && lexem == u"-") {
            alias += lexem;
        } else if (symbol && (lexem == u"=" || lexem == u",")) {
            // The test drops separators with no name before them, so no empty alias is listed.
            if (!alias.empty()) aliases.push_back(alias);
            alias.clear();
        }
        // The dot is not added when it is met, only together with the next word; that way a
        // dropped WORLD takes its dot along.
        afterDot = symbol && lexem == u".";
    }
    return aliases;
}

// --- Enumerator -----------------------------------------------------------------------------------

bool TOraServerEnumerator::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prDirect: FDirect = Value.AsBoolean(); break;
        case prHomeName: FHomeName = Value.AsString(); break;
        case prTNSPath: FTNSPath = Value.AsString(); break;
        default: return TCRServerEnumerator::SetProp(Prop, Value);
    }
    return true;
}

bool TOraServerEnumerator::GetProp(Integer Prop, Variant& Value) {
    // Of the three properties set above, only the home name is read back here; the others go to
    // the base class.
    if (Prop != prHomeName) return TCRServerEnumerator::GetProp(Prop, Value);
    Value = FHomeName;
    return true;
}

// A home name that is set must match an entry, without regard to case; if none does the result is
// -1, and the default home is not used instead.
Integer TOraServerEnumerator::ChosenHome() {
    if (!FHomeName.empty() || OracleHomeCount == 0 || DefaultOracleHome < 0) {
        for (Integer i = 0; i < OracleHomeCount; ++i)
            if (SameText(OracleHomes[i].Name, FHomeName)) return i;
        return -1;
    }
    return DefaultOracleHome;
}

// Home must be a valid index into OracleHomes. A missing key and a missing value both give an
// empty string.
String TOraServerEnumerator::TNSAdminOfHome(Integer Home) {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(u"SOFTWARE\\ORACLE\\" + OracleHomes[Home].Key)) return String();
    return registry.ValueExists(u"TNS_ADMIN") ? registry.ReadString(u"TNS_ADMIN") : String();
}

// Tries the places in order and returns the first existing file. A path set through prTNSPath is
// final: if it holds no file, the result is empty and nothing else is searched.
String TOraServerEnumerator::GetTNSFileName() {
    if (!FTNSPath.empty()) return ExistingTNSFile(FTNSPath);
    const String tnsAdmin = GetEnvironmentVariable(u"TNS_ADMIN");
    if (!tnsAdmin.empty())
        if (String name = ExistingTNSFile(tnsAdmin); !name.empty()) return name;
    // The homes must be loaded before ChosenHome, which reads the shared list; a list already
    // filled is reused.
    if (OracleHomeCount == 0) LoadOracleHomes();
    const Integer home = ChosenHome();
    if (home >= 0) {
        const String admin = TNSAdminOfHome(home);
        if (!admin.empty())
            if (String name = ExistingTNSFile(admin); !name.empty()) return name;
        const String path = IncludeTrailingPathDelimiter(OracleHomes[home].Path);
        // The order matters: with a file in both folders, the one in network/admin wins.
        for (const Char* folder : {u"network/admin", u"net80/admin"})
            if (String name = ExistingTNSFile(path + folder); !name.empty()) return name;
    }
    // ORACLE_HOME counts only when loading found no homes; with homes present but no file in the
    // chosen one, the result is empty.
    if (OracleHomeCount == 0) {
        const String oracleHome = GetEnvironmentVariable(u"ORACLE_HOME");
        if (!oracleHome.empty()) return ExistingTNSFile(IncludeTrailingPathDelimiter(oracleHome) + u"network/admin");
    }
    return String();
}

// In direct mode the inherited list stands. Otherwise it is cleared and filled from the alias
// file, and stays empty when that file is not found or cannot be opened.
void TOraServerEnumerator::GetServerList(TStrings* List) {
    TCRServerEnumerator::GetServerList(List);
    if (FDirect) return;
    List->Clear();
    const String fileName = GetTNSFileName();
    String text;
    if (fileName.empty() || !OpenTNSFile(fileName, text)) return;
    // Included files go through the same opener as the alias file, and the client's OCIVersion
    // decides whether the WORLD domain is dropped.
    for (const String& alias : ReadTNSAliases(fileName, text, OpenTNSFile, OCIVersion)) List->Add(alias);
}
