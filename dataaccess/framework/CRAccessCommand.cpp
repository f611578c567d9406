// Driver command: SQL text, parameter descriptors and the scan that turns ":name" markers
// into descriptors and positional "?" markers.
#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/Strings.h"

// --- TParamDesc --------------------------------------------------------------------------------

void TParamDesc::SetValue(const Variant& Value) {
    // The null flag is derived from the value on each call, so storing an empty or null Variant
    // also marks the parameter null, and storing a real value lifts an earlier null.
    FData = Value;
    FIsNull = VarIsNullOrEmpty(Value);
}

// No value gives nullptr. Otherwise HoldsObject is asserted first, because the static_cast checks
// nothing and would turn an ordinary value into a wild pointer.
TSharedObject* TParamDesc::GetObject() {
    if (VarIsNullOrEmpty(FData)) return nullptr;
    Assert(HoldsObject(), [&] { return u"Parameter " + FName + u" holds no object"; });
    return static_cast<TSharedObject*>(VarByRefPointer(FData));
}

void TParamDesc::SetObject(TSharedObject* Value) { FData = VarByRefCreate(Value); }

void TParamDesc::SetNull(bool Value) {
    FIsNull = Value;
    // An object keeps its identity when nulled: the driver binds it as a null of its type.
    if (!HoldsObject()) FData.Clear();
}

// --- TParamDescs -------------------------------------------------------------------------------

TParamDescs::~TParamDescs() { TParamDescs::Clear(); }

// The list owns its descriptors: they are deleted before the base list drops the pointers, so a
// pointer kept from FindParam or AddParam dangles after this call.
void TParamDescs::Clear() {
    for (Integer i = 0; i < Count(); ++i) delete Items(i);
    TList::Clear();
}

// The search is linear and ignores case. Since ParseSQL adds one descriptor per marker, ":id" and
// ":ID" in one statement give two entries, and this returns the first.
TParamDesc* TParamDescs::FindParam(const String& Name) const {
    for (Integer i = 0; i < Count(); ++i)
        if (AnsiSameText(Items(i)->GetName(), Name)) return Items(i);
    return nullptr;
}

TParamDesc* TParamDescs::ParamByName(const String& Name) const {
    TParamDesc* param = FindParam(Name);
    Assert(param != nullptr, [&] { return u"Parameter " + Name + u" not found"; });
    return param;
}

// --- TCRCommand --------------------------------------------------------------------------------

TCRCommand::TCRCommand() = default;

TCRCommand::~TCRCommand() = default;

TSQLInfo* TCRCommand::SQLInfo() {
    if (!FSQLInfo) {
        // Built on first use from the class GetSQLInfoClass names; later calls reuse the same
        // object.
        FSQLInfo.reset(GetSQLInfoClass()->Create<TSQLInfo>());
        FSQLInfo->SetCommand(this);
    }
    return FSQLInfo.get();
}

TClass TCRCommand::GetTableInfoClass() { return TCRTableInfo::StaticClass(); }

TClass TCRCommand::GetSQLInfoClass() { return TSQLInfo::StaticClass(); }

TClass TCRCommand::GetParserClass() {
    Assert(false, u"TCRCommand.GetParserClass must be overridden");
    return TSQLParser::StaticClass();
}

// The caller owns the parser and still has to set the lexer options and call ToBegin, as ParseSQL
// does.
std::unique_ptr<TSQLParser> TCRCommand::CreateParser(const String& Text) {
    std::unique_ptr<TSQLParser> parser(GetParserClass()->Create<TSQLParser>());
    parser->SetText(Text);
    return parser;
}

TClass TCRCommand::GetParamDescType() { return TParamDesc::StaticClass(); }

TParamDesc* TCRCommand::AddParam() {
    TParamDesc* param = GetParamDescType()->Create<TParamDesc>();
    FParams.Add(param);
    return param;
}

void TCRCommand::DeleteParam(Integer Index) {
    // The pointer is fetched before the removal, since afterwards Index refers to the next entry
    // or to none.
    TParamDesc* param = FParams.Items(Index);
    FParams.Delete(Index);
    delete param;
}

void TCRCommand::SetCursor(TCRCursor*) { throw Exception(SNotSupported); }

void TCRCommand::SetSQL(const String& Value) {
    // Unchanged text keeps the present descriptors and the values set in them; a forced rescan
    // goes through ParseSQL(bool).
    if (Value == FUserSQL) return;
    FUserSQL = Value;
    if (FDisableParamScan)
        FSQL = Value;
    else
        FSQL = ParseSQL(Value, &FParams, true, String());
}

// Scans the user's text, not FSQL: there the names have already become "?", and a second scan
// would find no markers.
void TCRCommand::ParseSQL(bool ReplaceAll) { FSQL = ParseSQL(FUserSQL, &FParams, ReplaceAll, String()); }

String TCRCommand::ParseSQL(const String& SQL, TParamDescs* Params, bool ReplaceAll, const String& RenamePrefix) {
    (void)ReplaceAll;
    const Char leftQuote = SQLInfo()->LeftQuote();
    const Char rightQuote = SQLInfo()->RightQuote();
    std::unique_ptr<TSQLParser> parser = CreateParser(SQL);
    parser->SetOmitBlank(false);
    // Skipped comments still reach the result, because text is copied from the source by position
    // and not rebuilt from lexems. A colon inside a comment is therefore no marker.
    parser->SetOmitComment(true);
    parser->SetQuotedString(true);
    parser->SetDecSeparator(u".");
    parser->ToBegin();
    if (Params) Params->Clear();

    TSQLTextBuilder builder{SQL, String()};
    builder.Text.reserve(SQL.size() + SQL.size() / 2);
    std::size_t from = static_cast<std::size_t>(parser->CurrPos());
    // Each round copies the text before the colon, then the translated marker. For "a=:id" the
    // colon is at 2: "a=" is copied, "?" added, and from becomes 5, the length, which leaves no
    // tail. The clamp matters because append throws when its start lies past the end.
    while (parser->ToLexem(u":")) {
        const auto colon = static_cast<std::size_t>(parser->LexemPos());
        builder.Text.append(SQL, from, colon - from);
        TranslateParamMarker(builder, parser.get(), Params, leftQuote, rightQuote, RenamePrefix);
        from = std::min(static_cast<std::size_t>(parser->CurrPos()), SQL.size());
    }
    if (from < SQL.size()) builder.Text.append(SQL, from, String::npos);
    return builder.Text;
}

// Expects the parser to have just read the colon, and leaves it behind the marker, where ParseSQL
// resumes copying.
void TCRCommand::TranslateParamMarker(TSQLTextBuilder& Builder, TSQLParser* Parser, TParamDescs* Params,
                                      Char LeftQuote, Char RightQuote, const String& RenamePrefix) {
    // The colon stands in the source from LexemPos; a literal copy takes the source text up to
    // where the lexer now stands, so keywords keep the case they were written in.
    const auto colon = static_cast<std::size_t>(Parser->LexemPos());
    String lexem;
    Integer code = Parser->GetNext(lexem);
    bool at = false;
    // The "@" is a lexem of its own, so the name is read one step later; ":@total" becomes a
    // parameter named "@total".
    if (lexem == u"@") {
        at = true;
        code = Parser->GetNext(lexem);
    }
    auto copyLiterally = [&] {
        const auto end = std::min(static_cast<std::size_t>(Parser->CurrPos()), Builder.Source.size());
        Builder.Text.append(Builder.Source, colon, end - colon);
    };
    if (!Params && RenamePrefix.empty()) {
        copyLiterally();
        return;
    }
    const TLexemList* keywords = Parser->KeywordLexems();
    // A name that is also a keyword comes back with the keyword's code instead of lcIdent, so it
    // is looked up here and still accepted as a parameter.
    const bool isKeyword = code > 0 && keywords && keywords->IndexOf(lexem) >= 0;
    if (code != lcIdent && code != lcNumber && !isKeyword) {
        copyLiterally();
        return;
    }
    String name = lexem;
    // The length test keeps a single quote character from counting as both opening and closing
    // quote.
    if (name.size() >= 2 && name.front() == LeftQuote && name.back() == RightQuote)
        name = name.substr(1, name.size() - 2);
    if (at) name = u"@" + name;
    if (Params) {
        // The descriptor goes to the list being filled, which need not be the command's own.
        TParamDesc* param;
        if (Params == &FParams) {
            param = AddParam();
        } else {
            param = GetParamDescType()->Create<TParamDesc>();
            Params->Add(param);
        }
        param->SetName(name);
        // Repeated names are not merged: ":id or :id" gives "? or ?" and two descriptors, so the
        // n-th descriptor belongs to the n-th "?".
        Builder.Text += u'?';
    } else {
        // The colon is not copied, so a prefix must bring its own: ":P_" turns ":x" into ":P_x".
        Builder.Text += RenamePrefix + name;
    }
}

bool TCRCommand::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prAutoCommit: FAutoCommit = Value.AsBoolean(); break;
        case prParamCheck: {
            const bool v = Value.AsBoolean();
            // Only a switch from off to on rescans; setting the same value again leaves the
            // descriptors and their values alone.
            if (v != FScanParams) {
                FScanParams = v;
                if (v && !FUserSQL.empty()) ParseSQL(true);
            }
            break;
        }
        case prCompressBlobMode: {
            const Integer v = Value.AsInteger();
            Assert(v >= cbNone && v <= cbClientServer, [&] { return u"Invalid blob compression mode " + IntToStr(v); });
            FCompressBlob = static_cast<TCompressBlobMode>(v);
            break;
        }
        case prDisableParamScan: FDisableParamScan = Value.AsBoolean(); break;
        case prQuoteNames: FQuoteNames = Value.AsBoolean(); break;
        case prEnableBCD: FEnableBCD = Value.AsBoolean(); break;
        case prEnableFMTBCD: FEnableFMTBCD = Value.AsBoolean(); break;
        // These codes are accepted without effect, so a caller that sets them does not run into
        // RaiseUnknownProp.
        case 33:
        case prOutParamsReady:
        case prIsStoredProc:
            break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}

bool TCRCommand::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prExecuting: Value = FExecuting; break;
        case prOutParamsReady: Value = true; break;
        case prHasRowsAffected:
        case prParamsDescribed:
            Value = false;
            break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}
