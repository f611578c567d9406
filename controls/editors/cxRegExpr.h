#pragma once
// The regular-expression engine of the masked editors: a small pattern language made to
// validate input while it is typed. Every construct matches exactly one character per step;
// the pattern compiles into a nondeterministic automaton whose position is a set of states,
// stepped forward and back one character at a time.

#include "controls/editors/cxEdit.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

// Limits that keep compiling and stepping any typed pattern bounded in time and memory.
inline constexpr Integer cxRegExprMaxCount = 255;          // a repeat count "{n,m}"
inline constexpr Integer cxRegExprMaxSimpleStates = 10000; // states an expansion may reach
inline constexpr Integer cxRegExprMaxNesting = 512;        // blocks inside blocks

// ==== Lexemes

enum TcxRegExprLexemCode {
    relcSymbol,
    relcSpecial,
    relcInteger,
    relcAll,
    relcId,
    relcNotId,
    relcDigit,
    relcNotDigit,
    relcSpace,
    relcNotSpace,
    relcReference,
    relcDateSeparator,
    relcTimeSeparator
};

struct TcxLexem {
    Integer Char = 0;  // the column
    TcxRegExprLexemCode Code = relcSymbol;
    Integer Line = 0;
    String Value;
};

class TcxLexems {
public:
    void Add(const TcxLexem& ALexem) { FItems.push_back(ALexem); }
    void Clear() { FItems.clear(); }
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TcxLexem Items(Integer AIndex) const { return FItems[static_cast<std::size_t>(AIndex)]; }
    const TcxLexem& operator[](Integer AIndex) const { return FItems[static_cast<std::size_t>(AIndex)]; }

private:
    std::vector<TcxLexem> FItems;
};

// ==== Character matchers

class TcxRegExprItem {
public:
    virtual ~TcxRegExprItem() = default;
    // Whether AToken may come here; a case-insensitive match may replace it by the
    // pattern's own character when ACanChangeCase is set.
    virtual bool Check(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase) = 0;
    virtual std::unique_ptr<TcxRegExprItem> Clone() const = 0;
    // The one character this matcher stands for, when it stands for exactly one.
    virtual bool FixedSymbol(Char& /*ASymbol*/) const { return false; }
};

class TcxRegExprSymbol : public TcxRegExprItem {
public:
    explicit TcxRegExprSymbol(Char AValue) : FValue(AValue) {}
    bool Check(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase) override;
    std::unique_ptr<TcxRegExprItem> Clone() const override { return std::make_unique<TcxRegExprSymbol>(FValue); }
    bool FixedSymbol(Char& ASymbol) const override {
        ASymbol = FValue;
        return true;
    }
    Char Value() const { return FValue; }

private:
    Char FValue;
};

// The locale's separators, read when tested, so a mask follows a change of locale.
class TcxRegExprTimeSeparator : public TcxRegExprItem {
public:
    bool Check(Char& AToken, bool, bool) override { return AToken == Value(); }
    std::unique_ptr<TcxRegExprItem> Clone() const override { return std::make_unique<TcxRegExprTimeSeparator>(); }
    bool FixedSymbol(Char& ASymbol) const override {
        ASymbol = Value();
        return true;
    }
    Char Value() const;
};

class TcxRegExprDateSeparator : public TcxRegExprItem {
public:
    bool Check(Char& AToken, bool, bool) override { return AToken == Value(); }
    std::unique_ptr<TcxRegExprItem> Clone() const override { return std::make_unique<TcxRegExprDateSeparator>(); }
    bool FixedSymbol(Char& ASymbol) const override {
        ASymbol = Value();
        return true;
    }
    Char Value() const;
};

class TcxRegExprSubrange : public TcxRegExprItem {
public:
    TcxRegExprSubrange(Char AStartValue, Char AFinishValue) : FStartValue(AStartValue), FFinishValue(AFinishValue) {}
    bool Check(Char& AToken, bool, bool) override { return FStartValue <= AToken && AToken <= FFinishValue; }
    std::unique_ptr<TcxRegExprItem> Clone() const override {
        return std::make_unique<TcxRegExprSubrange>(FStartValue, FFinishValue);
    }

private:
    Char FStartValue;
    Char FFinishValue;
};

class TcxRegExprEnumeration : public TcxRegExprItem {
public:
    explicit TcxRegExprEnumeration(bool AInverse) : FInverse(AInverse) {}
    bool Inverse() const { return FInverse; }

protected:
    bool FInverse;
};

class TcxRegExprUserEnumeration : public TcxRegExprEnumeration {
public:
    using TcxRegExprEnumeration::TcxRegExprEnumeration;
    bool Check(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase) override;
    std::unique_ptr<TcxRegExprItem> Clone() const override;
    void Add(std::unique_ptr<TcxRegExprItem> AItem) { FItems.push_back(std::move(AItem)); }
    Integer Count() const { return static_cast<Integer>(FItems.size()); }

private:
    std::vector<std::unique_ptr<TcxRegExprItem>> FItems;
};

class TcxRegExprDigit : public TcxRegExprEnumeration {
public:
    using TcxRegExprEnumeration::TcxRegExprEnumeration;
    bool Check(Char& AToken, bool, bool) override { return (AToken >= u'0' && AToken <= u'9') != FInverse; }
    std::unique_ptr<TcxRegExprItem> Clone() const override { return std::make_unique<TcxRegExprDigit>(FInverse); }
};

class TcxRegExprIdLetter : public TcxRegExprEnumeration {
public:
    using TcxRegExprEnumeration::TcxRegExprEnumeration;
    bool Check(Char& AToken, bool, bool) override;
    std::unique_ptr<TcxRegExprItem> Clone() const override { return std::make_unique<TcxRegExprIdLetter>(FInverse); }
};

class TcxRegExprSpace : public TcxRegExprEnumeration {
public:
    using TcxRegExprEnumeration::TcxRegExprEnumeration;
    bool Check(Char& AToken, bool, bool) override;
    std::unique_ptr<TcxRegExprItem> Clone() const override { return std::make_unique<TcxRegExprSpace>(FInverse); }
};

class TcxRegExprAll : public TcxRegExprItem {
public:
    bool Check(Char&, bool, bool) override { return true; }
    std::unique_ptr<TcxRegExprItem> Clone() const override { return std::make_unique<TcxRegExprAll>(); }
};

// ==== Quantifiers

class TcxRegExprQuantifier {
public:
    virtual ~TcxRegExprQuantifier() = default;
    virtual bool CanMissing() const = 0;
    virtual bool CanRepeat() const = 0;
    virtual std::unique_ptr<TcxRegExprQuantifier> Clone() const = 0;
    virtual String Print() const = 0;
};

class TcxRegExprSimpleQuantifier : public TcxRegExprQuantifier {
public:
    bool CanMissing() const override { return false; }
    bool CanRepeat() const override { return false; }
    std::unique_ptr<TcxRegExprQuantifier> Clone() const override { return std::make_unique<TcxRegExprSimpleQuantifier>(); }
    String Print() const override { return String(); }
};

class TcxRegExprQuestionQuantifier : public TcxRegExprQuantifier {
public:
    bool CanMissing() const override { return true; }
    bool CanRepeat() const override { return false; }
    std::unique_ptr<TcxRegExprQuantifier> Clone() const override { return std::make_unique<TcxRegExprQuestionQuantifier>(); }
    String Print() const override { return u"?"; }
};

class TcxRegExprStarQuantifier : public TcxRegExprQuantifier {
public:
    bool CanMissing() const override { return true; }
    bool CanRepeat() const override { return true; }
    std::unique_ptr<TcxRegExprQuantifier> Clone() const override { return std::make_unique<TcxRegExprStarQuantifier>(); }
    String Print() const override { return u"*"; }
};

class TcxRegExprPlusQuantifier : public TcxRegExprQuantifier {
public:
    bool CanMissing() const override { return false; }
    bool CanRepeat() const override { return true; }
    std::unique_ptr<TcxRegExprQuantifier> Clone() const override { return std::make_unique<TcxRegExprPlusQuantifier>(); }
    String Print() const override { return u"+"; }
};

// ==== States

class TcxRegExprState;

// An ordered set of states that does not own them: a state is added once, in the order
// of its first insertion.
class TcxRegExprStates {
public:
    void Add(TcxRegExprState* AState);
    // Adds every state of AStates in its order; the set object itself is dropped.
    void Add(std::unique_ptr<TcxRegExprStates> AStates);
    // Appends a state the caller knows is not in the set yet.
    void AddNew(TcxRegExprState* AState);
    void Clear();
    Integer Count() const { return static_cast<Integer>(FStates.size()); }
    TcxRegExprState* operator[](Integer AIndex) const { return FStates[static_cast<std::size_t>(AIndex)]; }
    bool Contains(TcxRegExprState* AState) const;
    auto begin() const { return FStates.begin(); }
    auto end() const { return FStates.end(); }

private:
    std::vector<TcxRegExprState*> FStates;
    // Built when a large set is searched, so adding stays cheap for states with many
    // successors; empty while not built.
    mutable std::unordered_set<TcxRegExprState*> FIndex;
};

class TcxRegExprState {
public:
    virtual ~TcxRegExprState() = default;
    // The successors.
    TcxRegExprStates& States() { return FStates; }
    const TcxRegExprStates& States() const { return FStates; }
    virtual std::unique_ptr<TcxRegExprState> Clone() const = 0;
    // A pass-through state at the entry or exit of a block, never itself a position.
    virtual bool IsBlock() const = 0;
    // Marks the state as met by the walk numbered AWalk; false when it was met already.
    bool Meet(std::uint64_t AWalk) {
        if (FWalk == AWalk) return false;
        FWalk = AWalk;
        return true;
    }

protected:
    TcxRegExprStates FStates;

private:
    std::uint64_t FWalk = 0;
};

class TcxRegExprSimpleState : public TcxRegExprState {
public:
    explicit TcxRegExprSimpleState(std::unique_ptr<TcxRegExprItem> AValue) : FValue(std::move(AValue)) {}
    std::unique_ptr<TcxRegExprState> Clone() const override;
    bool IsBlock() const override { return false; }
    // Whether the matcher accepts AToken (the automaton's start state accepts nothing).
    bool Check(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase);
    bool IsFinal() const { return FIsFinal; }
    void SetFinal() { FIsFinal = true; }
    TcxRegExprItem* Value() const { return FValue.get(); }

private:
    bool FIsFinal = false;
    std::unique_ptr<TcxRegExprItem> FValue;
};

class TcxRegExprBlockState : public TcxRegExprState {
public:
    std::unique_ptr<TcxRegExprState> Clone() const override { return std::make_unique<TcxRegExprBlockState>(); }
    bool IsBlock() const override { return true; }
};

// ==== Parser items (the tree)

class TcxRegExprParserAlts;

class TcxRegExprParserItem {
public:
    explicit TcxRegExprParserItem(std::unique_ptr<TcxRegExprQuantifier> AQuantifier);
    virtual ~TcxRegExprParserItem() = default;
    virtual bool CanEmpty() const = 0;
    virtual std::unique_ptr<TcxRegExprParserItem> Clone() const = 0;
    virtual String Print() const = 0;
    virtual void SetFinal() = 0;
    // Where the item is entered and left in the state graph.
    virtual TcxRegExprState* EntryState() const = 0;
    virtual TcxRegExprState* ExitState() const = 0;
    // Links the item's inner states (a block's alternatives) after parsing.
    virtual void Connect() {}
    // Blocks inside blocks, counting the item itself; 0 for a simple item.
    virtual Integer Depth() const = 0;
    // Simple states the item holds.
    virtual Integer StateCount() const = 0;

    bool CanMissing() const { return FQuantifier->CanMissing(); }
    bool CanRepeat() const { return FQuantifier->CanRepeat(); }
    bool NotQuantifier() const;
    void SetQuantifier(std::unique_ptr<TcxRegExprQuantifier> AQuantifier);
    const TcxRegExprQuantifier& Quantifier() const { return *FQuantifier; }

protected:
    std::unique_ptr<TcxRegExprQuantifier> FQuantifier;
};

class TcxRegExprParserSimpleItem : public TcxRegExprParserItem {
public:
    TcxRegExprParserSimpleItem(std::unique_ptr<TcxRegExprItem> AValue,
                               std::unique_ptr<TcxRegExprQuantifier> AQuantifier = nullptr);
    bool CanEmpty() const override { return CanMissing(); }
    std::unique_ptr<TcxRegExprParserItem> Clone() const override;
    String Print() const override;
    void SetFinal() override { FState->SetFinal(); }
    TcxRegExprState* EntryState() const override { return FState.get(); }
    TcxRegExprState* ExitState() const override { return FState.get(); }
    Integer Depth() const override { return 0; }
    Integer StateCount() const override { return 1; }
    TcxRegExprSimpleState* State() const { return FState.get(); }

private:
    std::unique_ptr<TcxRegExprSimpleState> FState;
};

class TcxRegExprParserAlt {
public:
    void Add(std::unique_ptr<TcxRegExprParserItem> AItem) { FItems.push_back(std::move(AItem)); }
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TcxRegExprParserItem* Items(Integer AIndex) const { return FItems[static_cast<std::size_t>(AIndex)].get(); }
    TcxRegExprParserItem* First() const { return FItems.front().get(); }
    TcxRegExprParserItem* Last() const { return FItems.back().get(); }
    // Puts AItem in place of the last item and hands the old one back.
    std::unique_ptr<TcxRegExprParserItem> ReplaceLast(std::unique_ptr<TcxRegExprParserItem> AItem);
    bool CanEmpty() const;
    bool CanMissing() const;
    std::unique_ptr<TcxRegExprParserAlt> Clone() const;
    String Print() const;
    void SetFinal();
    void Connect();
    // The entry states of the items that may come first.
    void AddStartStates(TcxRegExprStates& AStates) const;
    // Links the exit states of the items that may come last to AState.
    void LinkFinishingItems(TcxRegExprState* AState);
    Integer Depth() const;
    Integer StateCount() const;

private:
    std::vector<std::unique_ptr<TcxRegExprParserItem>> FItems;
    // Pass-through states made by Connect: entry k leads to item k and, when that item may
    // be missing, on to entry k + 1.
    std::vector<std::unique_ptr<TcxRegExprBlockState>> FSkipStates;
};

class TcxRegExprParserAlts {
public:
    void Add(std::unique_ptr<TcxRegExprParserAlt> AAlt) { FAlts.push_back(std::move(AAlt)); }
    TcxRegExprParserAlt* AddAlt();
    Integer Count() const { return static_cast<Integer>(FAlts.size()); }
    TcxRegExprParserAlt* Items(Integer AIndex) const { return FAlts[static_cast<std::size_t>(AIndex)].get(); }
    TcxRegExprParserAlt* Last() const { return FAlts.back().get(); }
    bool CanEmpty() const;
    std::unique_ptr<TcxRegExprParserAlts> Clone() const;
    String Print() const;
    void SetFinal();
    void Connect();
    void AddStartStates(TcxRegExprStates& AStates) const;
    Integer Depth() const;
    Integer StateCount() const;
    auto begin() const { return FAlts.begin(); }
    auto end() const { return FAlts.end(); }

private:
    friend class TcxRegExprParserBlockItem;
    std::vector<std::unique_ptr<TcxRegExprParserAlt>> FAlts;
};

class TcxRegExprParserBlockItem : public TcxRegExprParserItem {
public:
    explicit TcxRegExprParserBlockItem(std::unique_ptr<TcxRegExprQuantifier> AQuantifier = nullptr);
    bool CanEmpty() const override { return CanMissing() || FAlts->CanEmpty(); }
    std::unique_ptr<TcxRegExprParserItem> Clone() const override;
    String Print() const override;
    void SetFinal() override { FAlts->SetFinal(); }
    TcxRegExprState* EntryState() const override { return FStartState.get(); }
    TcxRegExprState* ExitState() const override { return FFinishState.get(); }
    void Connect() override;
    // Both are kept once asked: they are asked of closed blocks only, whose content no
    // longer changes, and a pattern may ask them of the same block many times.
    Integer Depth() const override;
    Integer StateCount() const override;

    TcxRegExprParserAlt* AddAlt() { return FAlts->AddAlt(); }
    void AddAlt(std::unique_ptr<TcxRegExprParserAlt> AAlt) { FAlts->Add(std::move(AAlt)); }
    // Takes over the alternatives of AAlts.
    void AddAlts(std::unique_ptr<TcxRegExprParserAlts> AAlts);
    TcxRegExprParserAlts& Alts() const { return *FAlts; }

private:
    std::unique_ptr<TcxRegExprParserAlts> FAlts;
    std::unique_ptr<TcxRegExprBlockState> FFinishState;
    std::unique_ptr<TcxRegExprBlockState> FStartState;
    mutable Integer FDepth = -1;
    mutable Integer FStateCount = -1;
};

// ==== Errors

class TcxRegExprError {
public:
    TcxRegExprError(Integer ALine, const String& AMessage, Integer AChar)
        : FChar(AChar), FLine(ALine), FMessage(AMessage) {}
    std::unique_ptr<TcxRegExprError> Clone() const { return std::make_unique<TcxRegExprError>(FLine, FMessage, FChar); }
    Integer Char() const { return FChar; }
    Integer Line() const { return FLine; }
    const String& Message() const { return FMessage; }
    // "Line1, Char4: message"; the bare message when the error has no position.
    String FullMessage() const;

private:
    Integer FChar;
    Integer FLine;
    String FMessage;
};

class TcxRegExprErrors {
public:
    void Add(std::unique_ptr<TcxRegExprError> AError) { FErrors.push_back(std::move(AError)); }
    void Clear() { FErrors.clear(); }
    std::unique_ptr<TcxRegExprErrors> Clone() const;
    Integer Count() const { return static_cast<Integer>(FErrors.size()); }
    TcxRegExprError* Items(Integer AIndex) const { return FErrors[static_cast<std::size_t>(AIndex)].get(); }

private:
    std::vector<std::unique_ptr<TcxRegExprError>> FErrors;
};

// Raised by a failed compilation; the errors stay owned by the engine that raised it.
class EcxRegExprError : public EcxEditError {
public:
    explicit EcxRegExprError(TcxRegExprErrors* AErrors) : EcxEditError(String()), FErrors(AErrors) {}
    String ClassName() const override { return u"EcxRegExprError"; }
    TcxRegExprErrors* Errors() const { return FErrors; }

private:
    TcxRegExprErrors* FErrors;
};

// ==== Automaton and engine

class TcxRegExpr;

class TcxRegExprAutomat {
public:
    TcxRegExprAutomat(std::unique_ptr<TcxRegExprParserAlts> AExpr, TcxRegExpr* AOwner);
    ~TcxRegExprAutomat();
    TcxRegExprAutomat(const TcxRegExprAutomat&) = delete;
    TcxRegExprAutomat& operator=(const TcxRegExprAutomat&) = delete;

    bool Next(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase);
    bool Prev();
    void Reset();
    bool IsFinal() const;
    bool IsStart() const;
    String Print() const;
    // Moves on through characters the pattern forces, announcing each.
    void Update();
    // Takes forced characters back from the end, announcing each.
    void ReUpdate();

private:
    // The simple states that may come after AStates, through pass-through states; every
    // pass-through state is opened once per call, so cycles end and chains stay linear.
    std::unique_ptr<TcxRegExprStates> GetAllNextStates(const TcxRegExprStates& AStates) const;
    std::unique_ptr<TcxRegExprStates> NewStartSet() const;

    std::unique_ptr<TcxRegExprStates> FCurrentStates;
    std::unique_ptr<TcxRegExprParserAlts> FExpr;
    std::vector<std::unique_ptr<TcxRegExprStates>> FHistory;
    TcxRegExpr* FOwner;
    std::unique_ptr<TcxRegExprSimpleState> FStartState;
    Integer FStateCount;
    // Numbers the walks over the states, so a walk marks what it met without a set of its own.
    mutable std::uint64_t FWalks = 0;
};

using TcxSymbolDeleteEvent = std::function<void(TObject* ASender)>;
using TcxSymbolUpdateEvent = std::function<void(TObject* ASender, Char ASymbol)>;

class TcxRegExpr : public TObject {
    QV_CLASS(TcxRegExpr, TObject)
    TcxRegExpr();
    ~TcxRegExpr() override;

    // Compiles the pattern held in AStream (UTF-8, read from its beginning); raises
    // EcxRegExprError with every finding of the failing stage.
    void Compile(TStream* AStream);
    bool IsCompiled() const { return FCompiled; }
    bool Next(Char& AToken);
    // Feeds every character of AString; answers those accepted, as they stood.
    String NextEx(const String& AString);
    bool Prev();
    void Reset();
    bool IsFinal() const;
    bool IsStart() const;
    String Print() const;

    bool CaseInsensitive() const { return FCaseInsensitive; }
    void SetCaseInsensitive(bool AValue) { FCaseInsensitive = AValue; }
    TStream* Stream() const { return FCompiled ? FStream.get() : nullptr; }
    bool UpdateOn() const { return FUpdateOn; }
    void SetUpdateOn(bool AValue);
    const TcxRegExprErrors& Errors() const { return *FErrors; }
    const TcxSymbolDeleteEvent& OnSymbolDelete() const { return FOnSymbolDelete; }
    void SetOnSymbolDelete(TcxSymbolDeleteEvent AValue) { FOnSymbolDelete = std::move(AValue); }
    const TcxSymbolUpdateEvent& OnSymbolUpdate() const { return FOnSymbolUpdate; }
    void SetOnSymbolUpdate(TcxSymbolUpdateEvent AValue) { FOnSymbolUpdate = std::move(AValue); }

private:
    friend class TcxRegExprAutomat;
    void DoSymbolDelete();
    void DoSymbolUpdate(Char ASymbol);
    void CheckCompiled() const;
    void Clear();
    [[noreturn]] void RaiseErrors();
    void AddError(Integer ALine, Integer AChar, const String& AMessage);
    void AddErrorAt(const TcxLexem& ALexem, const String& AMessage) { AddError(ALexem.Line, ALexem.Char, AMessage); }

    // ---- Lexer
    bool ReadChar(Char& AChar);
    bool PeekChar(Char& AChar) const;
    bool PeekSignificantChar(Char& AChar) const;
    // Reads on past whitespace; false at the end of the pattern.
    bool ReadSignificantChar(Char& AChar);
    // Quoted text, the separators and escapes, read alike inside and outside a class;
    // false for any other character.
    bool ScanCommonConstruct(Char AChar, Integer ALine, Integer AColumn);
    void AddLexem(TcxRegExprLexemCode ACode, const String& AValue, Integer ALine, Integer AColumn);
    void SplitIntoLexems();
    void ScanQuoted();
    void ScanEscape(Integer ALine, Integer AColumn);
    void ScanHexNumber(Integer ALine, Integer AColumn);
    void ScanClass();
    void ScanRepeatCount();

    // ---- Parser
    bool HasLexem() const { return FLexemIndex < FLexems->Count(); }
    const TcxLexem& NextLexem() { return (*FLexems)[FLexemIndex++]; }
    const TcxLexem& PeekLexem() const { return (*FLexems)[FLexemIndex]; }
    std::unique_ptr<TcxRegExprParserAlts> Parse();
    // Parses one alternative into AAlt; answers whether another follows ("|").
    bool ParseAlt(TcxRegExprParserAlt& AAlt, bool AInBlock);
    std::unique_ptr<TcxRegExprParserItem> ParseBlock(const TcxLexem& AOpen);
    std::unique_ptr<TcxRegExprParserItem> ParseClass();
    void AddClassMember(TcxRegExprUserEnumeration& AEnum, const TcxLexem& ALexem);
    std::unique_ptr<TcxRegExprParserItem> NewSimpleItem(std::unique_ptr<TcxRegExprItem> AValue);
    void ParseReference(TcxRegExprParserAlt& AAlt, const TcxLexem& ALexem);
    void ApplyQuantifier(TcxRegExprParserAlt& AAlt, const TcxLexem& ALexem);
    void ParseBounds(TcxRegExprParserAlt& AAlt, const TcxLexem& AOpen);
    bool ReadCount(const TcxLexem& ALexem, Integer& ACount);
    void SkipBounds(const TcxLexem& ALast);
    void ApplyBounds(TcxRegExprParserAlt& AAlt, const TcxLexem& AOpen, Integer AMin, Integer AMax, bool AAtLeast);

    std::unique_ptr<TcxRegExprAutomat> FAutomat;
    std::vector<TcxRegExprParserBlockItem*> FBlocks;
    Integer FChar = 0;
    bool FCaseInsensitive = false;
    bool FCompiled = false;
    std::unique_ptr<TcxRegExprErrors> FErrors;
    bool FFirstExpr = true;
    Integer FIndex = 0;
    Integer FLexemIndex = 0;
    std::unique_ptr<TcxLexems> FLexems;
    Integer FLine = 1;
    // The column of the last error of a run of equal errors at consecutive columns.
    Integer FErrorRunChar = 0;
    TcxSymbolDeleteEvent FOnSymbolDelete;
    TcxSymbolUpdateEvent FOnSymbolUpdate;
    std::unique_ptr<TMemoryStream> FStream;
    bool FUpdateOn = false;
    // The pattern being compiled, decoded from the stream.
    String FPattern;
    Integer FNestLevel = 0;
    Integer FStateCount = 0;
    // Items that a bound replaced while parsing; blocks listed in FBlocks may live in them.
    std::vector<std::unique_ptr<TcxRegExprParserItem>> FDetachedItems;
    // The blocks being read, outermost first, with what a reference to one needs to know
    // without walking it: the simple states made since it opened (all of them are inside
    // it) and the deepest item appended to it so far.
    struct TcxRegExprOpenBlock {
        TcxRegExprParserBlockItem* Block;
        Integer StatesAtOpen;
        Integer ContentDepth;
    };
    std::vector<TcxRegExprOpenBlock> FOpenBlocks;
};
