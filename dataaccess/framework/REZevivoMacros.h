#pragma once
// Macros: named pieces of SQL text substituted into a statement before it is prepared, where a
// bind parameter cannot stand (table names, schema prefixes, whole IN lists). A reference is
// the macro character followed by the macro's name ("&TABLA_IVA", "&PREF.CONFIG").

#include "platform/rtl/Collection.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <vector>

class TSQLParser;

class TFiler;
class TStream;
class TMacros;

// The character that starts a macro reference; one for the process.
extern Char MacroChar;

class TMacro : public TCollectionItem {
    QV_CLASS(TMacro, TCollectionItem)
    using TCreateArg = TCollection;

    explicit TMacro(TCollection* Collection);

    // Matched without regard to case.
    const String& Name() const { return FName; }
    void SetName(const String& Value) { FName = Value; }
    // The text substituted verbatim. A different text tells the owner.
    const String& Value() const { return FValue; }
    void SetValue(const String& Value);
    // An inactive macro expands to nothing. A different state tells the owner.
    bool Active() const { return FActive; }
    void SetActive(bool Value);

    // Typed views of Value. AsString reads the text trimmed and without one enclosing pair of
    // apostrophes, and writes it between apostrophes (inner ones not doubled).
    String AsString() const;
    void SetAsString(const String& Value);
    // Conversion errors of the host propagate.
    Integer AsInteger() const;
    void SetAsInteger(Integer Value);
    Double AsFloat() const;
    void SetAsFloat(Double Value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime Value);

    TMacros* Macros() const;

protected:
    // Copies Name, then Value and Active through their setters so that the owner hears of it.
    void AssignTo(TPersistent* Dest) override;
    String GetDisplayName() override;

private:
    String FName;
    String FValue;
    bool FActive = true;
};

// What a component that holds macros does when one changes. Command and dataset components
// implement it; a collection whose owner does not is never heard.
class IMacrosOwner {
public:
    virtual ~IMacrosOwner() = default;
    // An open dataset reacts only to macros its text names; a command or a closed dataset to
    // every change.
    virtual bool MacrosOwnerIsOpenDataSet() = 0;
    // The owner's SQL text as the user wrote it (references unexpanded).
    virtual String MacrosOwnerSQLText() = 0;
    // The owner's handling of a changed text: a command unprepares and parses its parameters
    // again from the newly expanded text, keeping its macros; a dataset closes and unprepares.
    virtual void MacrosChanged() = 0;
};

class TMacros : public TCollection {
    QV_CLASS(TMacros, TCollection)

    // Owner: the command or dataset component holding the collection; may be null.
    explicit TMacros(TPersistent* Owner = nullptr);

    TMacro* Items(Integer Index) const { return static_cast<TMacro*>(TCollection::Items(Index)); }
    TMacro* Add() override { return static_cast<TMacro*>(TCollection::Add()); }

    // Rebuilds the collection from the references in SQL, in order of first appearance; the
    // values of names still referenced are kept. When nothing changes the items keep their
    // identities and nobody is told.
    void Scan(const String& SQL);
    // Replaces every reference in SQL with its macro's expansion; references to unknown names
    // are dropped. SQL changes only when the whole text was read.
    void Expand(String& SQL);
    // The first macro of that name (case-insensitive), or null.
    TMacro* FindMacro(const String& Name) const;
    // FindMacro, or EDatabaseError "Macro %s not found" on behalf of the owner component.
    TMacro* MacroByName(const String& Name) const;
    // Each macro of Source that this collection also holds gives it its name, value and state.
    void AssignValues(TMacros* Source);
    // The same names, values (with case) and states in the same order.
    bool IsEqual(TMacros* Other) const;

    // The lexer class that finds references (a TSQLParser descendant).
    TClass ParserClass() const { return FParserClass; }
    void SetParserClass(TClass Value);

    // The expansion of one macro: its value when active, empty text otherwise.
    virtual String GetMacroValue(TMacro* Macro);

    // The binary "Data" of older forms, read and never written.
    void DefineProperties(TFiler* Filer) override;
    // Reads that binary: a format byte ('d': one ignored byte follows and every entry ends
    // with an active byte), then for each macro already held: name (1-byte length, 8-bit
    // text), value (16-bit little-endian length, 8-bit text) and, with 'd', the active byte.
    void ReadBinaryData(TStream* Stream);

    TPersistent* GetOwner() override { return FOwner; }

protected:
    void AssignTo(TPersistent* Dest) override;
    void Update(TCollectionItem* Item) override;

private:
    friend class TMacro;
    void NotifyOwner(TMacro* Item);
    std::unique_ptr<TSQLParser> CreateParser(const String& SQL) const;

    // The text as Expand writes it, read from scratch.
    String Expanded(const String& SQL);
    // Whether the macros have these names and expansions, in this order (name, expansion, ...).
    bool HoldsNamesAndValues(const std::vector<String>& NamesAndValues);

    // The last expansion. A query reopened for each row of another expands the same text
    // with the same values every time: the result is taken again instead of lexing the text.
    // It holds everything the result depends on, the collation locale too: names match
    // without regard to case under its rules.
    struct TExpansion {
        bool Valid = false;
        String Source;
        std::vector<String> NamesAndValues;
        Char Character = 0;
        TClass Parser = nullptr;
        String Locale;
        String Result;
    };

    TPersistent* FOwner;
    TClass FParserClass;
    TExpansion FLastExpansion;
};

// Streams a component's macros as its "MacroData" collection property; a component calls it
// from DefineProperties. Written when there are macros, or, against an ancestor, when they
// differ from AncestorMacros.
void DefineMacroDataProperty(TFiler* Filer, TMacros* Macros, TMacros* AncestorMacros = nullptr);
