// Macros: finding references with the driver's lexer, expanding them, the typed views of a
// value, telling the owner of changes, and the stored forms ("MacroData" and the older "Data").

#include "dataaccess/framework/REZevivoMacros.h"

#include "dataaccess/core/CRParser.h"
#include "platform/db/DB.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"


// A variable, not a constant: Expand therefore stores the character its last result was made with
// and compares it.
Char MacroChar = u'&';

namespace {

// Initialising this constant at program start is what publishes the properties; its value is not
// used afterwards.
[[maybe_unused]] const bool macroPublished = PublishProperties(TMacro::StaticClass(), {
    PublishedPropertyOf<TMacro>(u"Name", &TMacro::Name, &TMacro::SetName),
    PublishedPropertyOf<TMacro>(u"Value", &TMacro::Value, &TMacro::SetValue),
    PublishedPropertyOf<TMacro>(u"Active", &TMacro::Active, &TMacro::SetActive).Default(1),
});

// Used for the first lexem of a name and for the tail that directly follows a number.
bool IsNameCode(Integer Code) { return Code == lcIdent || Code >= 100; }

// A reference after the macro character. Found: whether one was there (Name and the text it
// spans are then set). Carry: a lexem read beyond a numeric name that the caller must handle
// afresh.
struct TMacroReference {
    bool Found = false;
    String Name;
    bool HasCarry = false;
    Integer CarryCode = lcEnd;
    String CarryLexem;
    Int64 CarryStart = 0;
    // The text of a lexem that followed the macro character without naming a macro.
    String Follower;
};

// The lexer stands just after the macro character.
TMacroReference ReadReference(TSQLParser& Parser, const String& SQL) {
    TMacroReference ref;
    // The start is kept so that a follower can be cut from the source as written, not taken from
    // the lexem the parser returns.
    Int64 start = Parser.CurrPos();
    String lexem;
    Integer code = Parser.GetNext(lexem);
    // A macro character at the very end names nothing; Expanded has already copied it, so it stays
    // in the text.
    if (code == lcEnd) return ref;
    const bool numeric = code == lcNumber && Parser.IsNumericMacroNameAllowed();
    // In "a & b" the lexem after the character is a blank, so there is no macro and the blank is
    // handed back as Follower. It has been consumed and would otherwise be lost.
    if (!IsNameCode(code) && !numeric) {
        ref.Follower = SQL.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(Parser.CurrPos() - start));
        return ref;
    }
    ref.Found = true;
    ref.Name = lexem;
    if (numeric) {
        // "&1ABC" is one name: the lexer splits it into a number and an identifier.
        Int64 carryStart = Parser.CurrPos();
        String next;
        Integer nextCode = Parser.GetNext(next);
        // Joined only if nothing stands between the two parts. In "&1 ABC" the blank breaks the
        // name, which stays "1".
        if (IsNameCode(nextCode) && Parser.LexemPos() == carryStart) {
            ref.Name += next;
        } else if (nextCode != lcEnd) {
            // The extra lexem may itself be a macro character, as in "&1&2", so the caller has to
            // examine it as if freshly read.
            ref.HasCarry = true;
            ref.CarryCode = nextCode;
            ref.CarryLexem = next;
            ref.CarryStart = carryStart;
        }
    }
    return ref;
}

bool IsMacroCharLexem(TSQLParser& Parser, Integer Code, const String& Lexem) {
    return Lexem.size() == 1 && Lexem[0] == MacroChar && Parser.IsMacroAllowed(Code);
}

}  // namespace

// --- TMacro -----------------------------------------------------------------------------------

TMacro::TMacro(TCollection* Collection) : TCollectionItem(Collection) {}

// Null for a macro that is not in a TMacros collection; the setters then have no owner to tell.
TMacros* TMacro::Macros() const { return dynamic_cast<TMacros*>(Collection()); }

void TMacro::SetValue(const String& Value) {
    // Setting an equal value must not notify, because the owner may react by closing an open
    // dataset. SetActive keeps the same rule.
    if (Value == FValue) return;
    FValue = Value;
    if (TMacros* macros = Macros()) macros->NotifyOwner(this);
}

void TMacro::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    if (TMacros* macros = Macros()) macros->NotifyOwner(this);
}

// The inverse of SetAsString: 'it''s' becomes it's. Blanks at the ends are trimmed, and one
// apostrophe is taken from each end independently, so a value without quotes passes through too.
String TMacro::AsString() const {
    String s = Trim(FValue);
    if (!s.empty() && s.front() == u'\'') s.erase(0, 1);
    if (!s.empty() && s.back() == u'\'') s.pop_back();
    return StringReplace(s, u"''", u"'", TReplaceFlags{rfReplaceAll});
}

// Apostrophes inside are doubled: the value is expanded into SQL as a literal, and a lone one
// would end it there.
void TMacro::SetAsString(const String& Value) {
    SetValue(u"'" + StringReplace(Value, u"'", u"''", TReplaceFlags{rfReplaceAll}) + u"'");
}

// Converts the stored text as it is, so text that is no integer, a quoted number included, raises
// the conversion error.
Integer TMacro::AsInteger() const { return StrToInt(FValue); }

void TMacro::SetAsInteger(Integer Value) { SetValue(IntToStr(Value)); }

Double TMacro::AsFloat() const { return static_cast<Double>(StrToFloat(FValue)); }

void TMacro::SetAsFloat(Double Value) { SetValue(FloatToStr(Value)); }

// Goes through AsString because SetAsDateTime stores the date as a quoted literal.
TDateTime TMacro::AsDateTime() const { return StrToDateTime(AsString()); }

void TMacro::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

void TMacro::AssignTo(TPersistent* Dest) {
    // Uses the setters, so the target's own collection hears of the changes. Any other kind of
    // destination is left to the base class.
    if (auto* dest = dynamic_cast<TMacro*>(Dest)) {
        dest->SetName(FName);
        dest->SetValue(FValue);
        dest->SetActive(FActive);
        return;
    }
    TCollectionItem::AssignTo(Dest);
}

String TMacro::GetDisplayName() { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

// --- TMacros ----------------------------------------------------------------------------------

TMacros::TMacros(TPersistent* Owner)
    : TCollection(TMacro::StaticClass()), FOwner(Owner), FParserClass(TSQLParser::StaticClass()) {}

void TMacros::SetParserClass(TClass Value) {
    // CreateParser builds the class as a TSQLParser, so an unrelated class must be refused here.
    Assert(Value && Value->InheritsFrom(TSQLParser::StaticClass()), u"Macro parser class must be a SQL lexer");
    FParserClass = Value;
}

// Blanks are kept as lexems and case is preserved: a blank ends a macro name, and names keep the
// spelling used in the text.
std::unique_ptr<TSQLParser> TMacros::CreateParser(const String& SQL) const {
    std::unique_ptr<TSQLParser> parser(FParserClass->Create<TSQLParser>());
    parser->SetText(SQL);
    parser->SetOmitBlank(false);
    parser->SetUppered(false);
    return parser;
}

// Compares without regard to case under the locale's rules and returns the first match, or null.
// MacroByName raises an error instead of returning null.
TMacro* TMacros::FindMacro(const String& Name) const {
    for (Integer i = 0; i < Count(); ++i)
        if (AnsiSameText(Items(i)->Name(), Name)) return Items(i);
    return nullptr;
}

TMacro* TMacros::MacroByName(const String& Name) const {
    TMacro* macro = FindMacro(Name);
    if (!macro) DatabaseErrorFmt(u"Macro %s not found", {Name}, dynamic_cast<TComponent*>(FOwner));
    return macro;
}

// Macros of Source with no namesake here are skipped, and none are added.
void TMacros::AssignValues(TMacros* Source) {
    for (Integer i = 0; i < Source->Count(); ++i) {
        TMacro* source = Source->Items(i);
        if (TMacro* macro = FindMacro(source->Name())) macro->Assign(source);
    }
}

// Strict equality: the same order and exact spelling, so two lists with the same macros in
// different order are unequal.
bool TMacros::IsEqual(TMacros* Other) const {
    if (Other == this) return true;
    if (!Other || Other->Count() != Count()) return false;
    for (Integer i = 0; i < Count(); ++i) {
        TMacro* a = Items(i);
        TMacro* b = Other->Items(i);
        if (a->Name() != b->Name() || a->Value() != b->Value() || a->Active() != b->Active()) return false;
    }
    return true;
}

// An inactive macro expands to nothing; its stored value is kept for when it is switched on again.
String TMacros::GetMacroValue(TMacro* Macro) { return Macro->Active() ? Macro->Value() : String(); }

// Rebuilds the list from the text in order of first appearance. A macro known before keeps its
// value and active state, and one no longer mentioned disappears.
void TMacros::Scan(const String& SQL) {
    if (SQL.find(MacroChar) == String::npos) {
        Clear();
        return;
    }
    // Built aside and without an owner, so that nobody is notified of the intermediate states.
    std::unique_ptr<TMacros> found(new TMacros(nullptr));
    found->BeginUpdate();
    std::unique_ptr<TSQLParser> parser = CreateParser(SQL);

    String lexem;
    Integer code = parser->GetNext(lexem);
    while (code != lcEnd) {
        if (!IsMacroCharLexem(*parser, code, lexem)) {
            code = parser->GetNext(lexem);
            continue;
        }
        TMacroReference ref = ReadReference(*parser, SQL);
        // A repeated reference adds nothing: "&a, &b, &a" yields two macros.
        if (ref.Found && !found->FindMacro(ref.Name)) {
            TMacro* macro = found->Add();
            if (TMacro* existing = FindMacro(ref.Name))
                macro->Assign(existing);
            else
                macro->SetName(ref.Name);
        }
        if (ref.HasCarry) {
            // The carried lexem is already read; fetching another here would skip it.
            code = ref.CarryCode;
            lexem = ref.CarryLexem;
        } else {
            code = parser->GetNext(lexem);
        }
    }
    found->EndUpdate();
    // Assigned only on a real difference, so scanning an unchanged text does not disturb the
    // owner.
    if (!IsEqual(found.get())) Assign(found.get());
}

bool TMacros::HoldsNamesAndValues(const std::vector<String>& NamesAndValues) {
    if (NamesAndValues.size() != 2 * std::size_t(Count())) return false;
    for (Integer i = 0; i < Count(); ++i) {
        const std::size_t at = 2 * std::size_t(i);
        // Compares effective values, not the Active flag: an inactive macro and an active one with
        // an empty value expand alike.
        if (!SameStr(Items(i)->Name(), NamesAndValues[at]) || !SameStr(GetMacroValue(Items(i)), NamesAndValues[at + 1]))
            return false;
    }
    return true;
}

// Replaces SQL by its expansion and reuses the last result while everything that shaped it is
// unchanged. The locale belongs to that, because FindMacro compares names by its rules.
void TMacros::Expand(String& SQL) {
    TExpansion& last = FLastExpansion;
    const String locale = CollationLocale();
    if (!(last.Valid && last.Character == MacroChar && last.Parser == FParserClass && last.Locale == locale &&
          SameStr(last.Source, SQL) && HoldsNamesAndValues(last.NamesAndValues))) {
        std::vector<String> namesAndValues;
        namesAndValues.reserve(2 * std::size_t(Count()));
        for (Integer i = 0; i < Count(); ++i) {
            namesAndValues.push_back(Items(i)->Name());
            namesAndValues.push_back(GetMacroValue(Items(i)));
        }
        // Marked invalid before any field changes, so if Expanded throws, a half-filled entry is
        // not taken for a result later.
        last.Valid = false;
        last.Result = Expanded(SQL);
        last.Source = SQL;
        last.NamesAndValues = std::move(namesAndValues);
        last.Character = MacroChar;
        last.Parser = FParserClass;
        last.Locale = locale;
        last.Valid = true;
    }
    SQL = last.Result;
}

// With tab set to orders, "from &tab t" becomes "from orders t". It is a single pass: inserted
// values are not scanned again, so a macro character within a value stays as it is.
String TMacros::Expanded(const String& SQL) {
    std::unique_ptr<TSQLParser> parser = CreateParser(SQL);
    parser->SetQuotedString(true);
    String result;
    result.reserve(SQL.size());

    // Lexems are copied from the source by position, so the text stays exactly as written.
    String lexem;
    Int64 start = parser->CurrPos();
    Integer code = parser->GetNext(lexem);
    while (code != lcEnd) {
        if (!IsMacroCharLexem(*parser, code, lexem)) {
            result.append(SQL, static_cast<std::size_t>(start), static_cast<std::size_t>(parser->CurrPos() - start));
            start = parser->CurrPos();
            code = parser->GetNext(lexem);
            continue;
        }
        result.append(SQL, static_cast<std::size_t>(start), static_cast<std::size_t>(parser->CurrPos() - start));
        TMacroReference ref = ReadReference(*parser, SQL);
        if (ref.Found) {
            // The macro character was appended with the lexem before; it is dropped with the name.
            result.pop_back();
            // A reference to an unknown macro vanishes from the text and no error is raised.
            if (TMacro* macro = FindMacro(ref.Name)) result += GetMacroValue(macro);
        } else {
            result += ref.Follower;
        }
        if (ref.HasCarry) {
            // The parser already stands beyond the carried lexem, so copying must resume at its
            // start. In "&1 x" that is the blank at position 2 when counting from 0.
            start = ref.CarryStart;
            code = ref.CarryCode;
            lexem = ref.CarryLexem;
        } else {
            start = parser->CurrPos();
            code = parser->GetNext(lexem);
        }
    }
    return result;
}

void TMacros::NotifyOwner(TMacro* Item) {
    // Silent during a batch of changes; the end of the batch reports through Update.
    if (UpdateCount() > 0) return;
    auto* owner = dynamic_cast<IMacrosOwner*>(FOwner);
    if (!owner) return;
    // With an open dataset, a change to a single macro matters only if the text refers to it. A
    // null Item stands for a change of the whole list and goes straight to the owner.
    if (Item && owner->MacrosOwnerIsOpenDataSet()) {
        // Case-sensitive on purpose: only the spelling the text uses closes an open dataset.
        String reference = String(1, MacroChar) + Item->Name();
        if (owner->MacrosOwnerSQLText().find(reference) == String::npos) return;
    }
    owner->MacrosChanged();
}

void TMacros::Update(TCollectionItem* Item) {
    TCollection::Update(Item);
    NotifyOwner(dynamic_cast<TMacro*>(Item));
}

void TMacros::AssignTo(TPersistent* Dest) {
    if (auto* dest = dynamic_cast<TMacros*>(Dest)) {
        // Copies the items alone; the destination keeps its own owner and parser class.
        dest->TCollection::Assign(this);
        return;
    }
    TCollection::AssignTo(Dest);
}

void TMacros::DefineProperties(TFiler* Filer) {
    TCollection::DefineProperties(Filer);
    // Read only: with no writer given, the older form can be loaded but is never stored again.
    Filer->DefineBinaryProperty(u"Data", [this](TStream* Stream) { ReadBinaryData(Stream); }, nullptr, false);
}

// Loads values into macros that already exist. The stream starts with a format byte; 'd' means one
// more byte to skip and an active flag at the end of each entry. An entry holds a one-byte name
// length, the name, a two-byte value length and the value.
void TMacros::ReadBinaryData(TStream* Stream) {
    Byte format = 0;
    Stream->ReadBuffer(&format, 1);
    const bool withActive = format == 'd';
    if (withActive) {
        Byte ignored = 0;
        Stream->ReadBuffer(&ignored, 1);
    }
    // Entries are taken in the order the stream holds them, one per macro known beforehand;
    // a short stream raises the stream's read error rather than inventing values.
    const Integer entries = Count();
    for (Integer i = 0; i < entries; ++i) {
        Byte nameLen = 0;
        Stream->ReadBuffer(&nameLen, 1);
        std::string name(nameLen, '\0');
        if (nameLen) Stream->ReadBuffer(name.data(), nameLen);
        // The length is stored low byte first: bytes 5 and 1 mean 5 + 256 = 261 characters to
        // read.
        Byte valueLen[2] = {0, 0};
        Stream->ReadBuffer(valueLen, 2);
        // The whole value is read: stopping early would leave the next entry misaligned.
        const std::size_t len = static_cast<std::size_t>(valueLen[0] | (valueLen[1] << 8));
        std::string value(len, '\0');
        if (len) Stream->ReadBuffer(value.data(), static_cast<Integer>(len));
        bool active = true;
        if (withActive) {
            Byte flag = 0;
            Stream->ReadBuffer(&flag, 1);
            active = flag != 0;
        }
        // A name that is not in the list raises an error here. Without flags in the stream, the
        // macro's present Active state is left unchanged.
        TMacro* macro = MacroByName(AnsiToString(name));
        macro->SetValue(AnsiToString(value));
        if (withActive) macro->SetActive(active);
    }
}

void DefineMacroDataProperty(TFiler* Filer, TMacros* Macros, TMacros* AncestorMacros) {
    // With an ancestor, the list is stored only where it differs from the inherited one, and a
    // null AncestorMacros counts as different. Without an ancestor, a list with at least one macro
    // is stored.
    const bool hasData = Filer->Ancestor() ? !Macros->IsEqual(AncestorMacros) : Macros->Count() > 0;
    Filer->DefineProperty(
        u"MacroData", [Macros](TReader* Reader) { Reader->ReadCollection(Macros); },
        [Macros](TWriter* Writer) { Writer->WriteCollection(Macros); }, hasData);
}
