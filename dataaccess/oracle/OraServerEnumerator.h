#pragma once
// The Oracle servers a connect dialog offers: the net service aliases of the client's
// tnsnames.ora, found where the client looks for it, with its include lines expanded. The file
// is only read. In direct mode there is no client installation and no alias.

#include "dataaccess/core/CRParser.h"
#include "dataaccess/framework/CRServerEnumerator.h"

#include <functional>

constexpr Integer prTNSPath = 104;

// The lexer of alias files: the base lexer where "#" also begins a comment to the line's end.
class TTNSParser : public TParser {
    QV_CLASS(TTNSParser, TParser)

    TTNSParser() : TParser() { InitParser(); }
    explicit TTNSParser(const String& Text) : TParser(Text) { InitParser(); }

protected:
    void InitParser() override;
    bool IsInlineComment(Int64 APos) override;
};

// Reads the file of a full name into Text; false when there is no such file. Errors of an
// existing file propagate.
using TTNSFileOpener = std::function<bool(const String& FileName, String& Text)>;
// The opener over the file system.
bool OpenTNSFile(const String& FileName, String& Text);

// The aliases of an alias file's text, in file order, duplicates kept. FileName is the full
// name the text came from: relative include names resolve against the including file's
// folder. An include that names a missing file, a file already being included (itself or one
// of its includers) or one nested too deep is dropped with its line. ClientVersion 8100 or
// lower drops a ".WORLD" domain; 0 means no client is known.
std::vector<String> ReadTNSAliases(const String& FileName, const String& Text, const TTNSFileOpener& Open,
                                   Word ClientVersion);

class TOraServerEnumerator : public TCRServerEnumerator {
    QV_CLASS(TOraServerEnumerator, TCRServerEnumerator)

    TOraServerEnumerator() = default;

    // 1043 direct mode, 1042 home name, 104 the folder of the alias file.
    bool SetProp(Integer Prop, const Variant& Value) override;
    bool GetProp(Integer Prop, Variant& Value) override;
    void GetServerList(TStrings* List) override;
    // The full name of the alias file, or empty when none exists.
    String GetTNSFileName();

private:
    // The home to look in: the one named, else the default one; -1 for none.
    Integer ChosenHome();
    String TNSAdminOfHome(Integer Home);

    bool FDirect = false;
    String FHomeName;
    String FTNSPath;
};
