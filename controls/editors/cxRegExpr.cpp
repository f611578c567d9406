// The automaton and the engine: compiling a pattern and stepping it over typed input.
#include "controls/editors/cxRegExpr.h"

#include "controls/core/dxCore.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/CodePage.h"

namespace {

// An empty pattern counts as blank too, since the loop then finds nothing against it.
bool IsRegExprBlankPattern(const String& APattern) {
    for (Char c : APattern)
        if (!(c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32)) return false;
    return true;
}

// The one character every state of AStates stands for, when they all stand for the same.
bool RegExprStatesForced(const TcxRegExprStates& AStates, Char& ASymbol) {
    // An empty set, a pass-through state or a state without a fixed character forces nothing, as
    // no single character must then come next.
    if (AStates.Count() == 0) return false;
    bool first = true;
    for (TcxRegExprState* state : AStates) {
        if (state->IsBlock()) return false;
        const TcxRegExprItem* matcher = static_cast<TcxRegExprSimpleState*>(state)->Value();
        Char symbol = 0;
        if (!matcher || !matcher->FixedSymbol(symbol)) return false;
        if (!first && symbol != ASymbol) return false;
        ASymbol = symbol;
        first = false;
    }
    return true;
}

bool RegExprStatesFinal(const TcxRegExprStates& AStates) {
    for (TcxRegExprState* state : AStates)
        if (!state->IsBlock() && static_cast<TcxRegExprSimpleState*>(state)->IsFinal()) return true;
    return false;
}

}  // namespace

// ==== Automaton

TcxRegExprAutomat::TcxRegExprAutomat(std::unique_ptr<TcxRegExprParserAlts> AExpr, TcxRegExpr* AOwner)
    : FExpr(std::move(AExpr)),
      FOwner(AOwner),
      FStartState(std::make_unique<TcxRegExprSimpleState>(nullptr)),
      FStateCount(FExpr->StateCount()) {
    FExpr->Connect();
    FExpr->SetFinal();
    FExpr->AddStartStates(FStartState->States());
    // With an alternative that can be empty the start state is itself final, so a text of no
    // characters is a full match.
    for (const auto& alt : *FExpr)
        if (alt->CanEmpty()) {
            FStartState->SetFinal();
            break;
        }
    FCurrentStates = NewStartSet();
}

TcxRegExprAutomat::~TcxRegExprAutomat() = default;

std::unique_ptr<TcxRegExprStates> TcxRegExprAutomat::NewStartSet() const {
    auto result = std::make_unique<TcxRegExprStates>();
    result->Add(FStartState.get());
    return result;
}

std::unique_ptr<TcxRegExprStates> TcxRegExprAutomat::GetAllNextStates(const TcxRegExprStates& AStates) const {
    auto result = std::make_unique<TcxRegExprStates>();
    // Each walk has a number of its own, and Meet refuses a state already met under it. Marks thus
    // need no clearing, and a loop of pass-through states comes to an end.
    const std::uint64_t walk = ++FWalks;
    std::vector<TcxRegExprState*> pending;
    // A depth-first walk without recursion: long chains of pass-through states cannot
    // exhaust the stack, and the order is that of the successor lists.
    const auto pushSuccessors = [&pending](const TcxRegExprState& AState) {
        const TcxRegExprStates& successors = AState.States();
        // Pushed from last to first, so that the stack gives them back in list order.
        for (Integer i = successors.Count() - 1; i >= 0; --i) pending.push_back(successors[i]);
    };
    for (TcxRegExprState* state : AStates) {
        pushSuccessors(*state);
        while (!pending.empty()) {
            TcxRegExprState* next = pending.back();
            pending.pop_back();
            if (!next->Meet(walk)) continue;
            if (next->IsBlock())
                pushSuccessors(*next);
            else
                result->AddNew(next);
        }
    }
    return result;
}

bool TcxRegExprAutomat::Next(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase) {
    const std::unique_ptr<TcxRegExprStates> candidates = GetAllNextStates(*FCurrentStates);
    auto accepted = std::make_unique<TcxRegExprStates>();
    // The exact case first; the token takes the pattern's character only when nothing
    // matched it exactly. A state accepted exactly is marked, so the second pass skips it.
    const std::uint64_t walk = ++FWalks;
    for (TcxRegExprState* state : *candidates)
        if (static_cast<TcxRegExprSimpleState*>(state)->Check(AToken, false, ACanChangeCase && accepted->Count() == 0)) {
            state->Meet(walk);
            accepted->AddNew(state);
        }
    if (ACaseInsensitive)
        for (TcxRegExprState* state : *candidates)
            if (state->Meet(walk) &&
                static_cast<TcxRegExprSimpleState*>(state)->Check(AToken, true, ACanChangeCase && accepted->Count() == 0))
                accepted->AddNew(state);
    if (accepted->Count() == 0) return false;
    // The old set goes to the history whole, so Prev can return to it without computing anything.
    // A refused token has returned above and leaves both the set and the history as they were.
    FHistory.push_back(std::move(FCurrentStates));
    FCurrentStates = std::move(accepted);
    return true;
}

bool TcxRegExprAutomat::Prev() {
    if (FHistory.empty()) return false;
    FCurrentStates = std::move(FHistory.back());
    FHistory.pop_back();
    return true;
}

void TcxRegExprAutomat::Reset() {
    FHistory.clear();
    FCurrentStates = NewStartSet();
}

bool TcxRegExprAutomat::IsFinal() const { return RegExprStatesFinal(*FCurrentStates); }

bool TcxRegExprAutomat::IsStart() const {
    return FCurrentStates->Count() > 0 && (*FCurrentStates)[0] == FStartState.get();
}

String TcxRegExprAutomat::Print() const { return FExpr->Print(); }

void TcxRegExprAutomat::Update() {
    // A forced run never needs more steps than the pattern has states plus one; the bound
    // only guards against a pattern that would force characters without end.
    for (Integer steps = 0; steps <= FStateCount && !IsFinal(); ++steps) {
        std::unique_ptr<TcxRegExprStates> next = GetAllNextStates(*FCurrentStates);
        Char symbol = 0;
        // Several possible characters, or none, hand the choice back to the user. The loop also
        // stops at a final set, since the text may end there.
        if (!RegExprStatesForced(*next, symbol)) return;
        FOwner->DoSymbolUpdate(symbol);
        // One history entry for each forced symbol, so that with the advance off Prev can undo
        // them singly.
        FHistory.push_back(std::move(FCurrentStates));
        FCurrentStates = std::move(next);
    }
}

void TcxRegExprAutomat::ReUpdate() {
    Char symbol = 0;
    while (RegExprStatesForced(*FCurrentStates, symbol) && !FHistory.empty()) {
        const TcxRegExprStates& previous = *FHistory.back();
        Char previousNext = 0;
        // Whether a step was forced is worked out again by the tests Update makes: the previous
        // set allowed just this symbol and was not final. A character typed or fed at such a place
        // therefore counts as forced too. After "12-", with the hyphen forced behind two digits,
        // the hyphen is undone and the digit stops the loop.
        const bool forcedSame =
            RegExprStatesForced(*GetAllNextStates(previous), previousNext) && previousNext == symbol;
        if (!forcedSame || RegExprStatesFinal(previous)) return;
        FOwner->DoSymbolDelete();
        FCurrentStates = std::move(FHistory.back());
        FHistory.pop_back();
    }
}

// ==== Engine

TcxRegExpr::TcxRegExpr()
    : FErrors(std::make_unique<TcxRegExprErrors>()),
      FLexems(std::make_unique<TcxLexems>()),
      FStream(std::make_unique<TMemoryStream>()) {}

TcxRegExpr::~TcxRegExpr() = default;

void TcxRegExpr::Clear() {
    FStream->Clear();
    FErrors->Clear();
    FLexems->Clear();
    FBlocks.clear();
    FAutomat.reset();
    FIndex = 0;
    FLexemIndex = 0;
    FChar = 0;
    FLine = 1;
    FErrorRunChar = 0;
    FCompiled = false;
    FPattern.clear();
    FNestLevel = 0;
    FStateCount = 0;
    FDetachedItems.clear();
    FOpenBlocks.clear();
}

void TcxRegExpr::RaiseErrors() { throw EcxRegExprError(FErrors.get()); }

void TcxRegExpr::Compile(TStream* AStream) {
    // From the second compile on, what the earlier one left goes first, errors and automaton
    // included, so a compile that throws does not leave the old pattern in use.
    if (!FFirstExpr) Clear();
    FFirstExpr = false;
    if (!AStream) {
        AddError(0, 0, LoadLocalizedString(&scxRegExprNotAssignedSourceStream));
        RaiseErrors();
    }
    FStream->CopyFrom(*AStream, 0);
    std::string bytes(static_cast<std::size_t>(FStream->Size()), '\0');
    FStream->SetPosition(0);
    if (!bytes.empty()) FStream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    FStream->SetPosition(0);
    FPattern = Utf8ToString(bytes);
    if (IsRegExprBlankPattern(FPattern)) {
        AddError(0, 0, LoadLocalizedString(&scxRegExprEmptySourceStream));
        RaiseErrors();
    }
    SplitIntoLexems();
    if (FErrors->Count() > 0) RaiseErrors();
    std::unique_ptr<TcxRegExprParserAlts> tree = Parse();
    // The parser's working lists are emptied before the error check, so they are gone whether the
    // compile goes on or throws. The tree itself passes to the automaton.
    FBlocks.clear();
    FOpenBlocks.clear();
    FDetachedItems.clear();
    if (FErrors->Count() > 0) RaiseErrors();
    FAutomat = std::make_unique<TcxRegExprAutomat>(std::move(tree), this);
    FCompiled = true;
    // With the advance on, the forced prefix is reported during the compile itself, so a handler
    // that wants it has to be set before.
    if (FUpdateOn) FAutomat->Update();
}

void TcxRegExpr::CheckCompiled() const {
    if (!FCompiled) throw EcxEditError(LoadLocalizedString(&scxRegExprNotCompiled));
}

bool TcxRegExpr::Next(Char& AToken) {
    CheckCompiled();
    // AToken may come back in the pattern's case. A refused token brings no forced advance, as the
    // automaton has not moved.
    const bool accepted = FAutomat->Next(AToken, FCaseInsensitive, true);
    if (accepted && FUpdateOn && !FAutomat->IsFinal()) FAutomat->Update();
    return accepted;
}

String TcxRegExpr::NextEx(const String& AString) {
    CheckCompiled();
    String result;
    // Refused characters are passed over and the rest still tried; no forced advance follows a
    // step here.
    for (Char c : AString) {
        Char token = c;
        if (FAutomat->Next(token, FCaseInsensitive, true)) result += c;
    }
    return result;
}

bool TcxRegExpr::Prev() {
    CheckCompiled();
    // The forced steps behind the last typed character go first, so one call takes back that
    // character together with what it brought: for "12-" the hyphen and then the 2.
    if (FUpdateOn) FAutomat->ReUpdate();
    return FAutomat->Prev();
}

void TcxRegExpr::Reset() {
    CheckCompiled();
    // The forced prefix is not run again here; a caller that wants it turns the advance off and
    // on.
    FAutomat->Reset();
}

bool TcxRegExpr::IsFinal() const {
    CheckCompiled();
    return FAutomat->IsFinal();
}

bool TcxRegExpr::IsStart() const {
    CheckCompiled();
    return FAutomat->IsStart();
}

String TcxRegExpr::Print() const { return FAutomat ? FAutomat->Print() : String(); }

void TcxRegExpr::SetUpdateOn(bool AValue) {
    // Without a change nothing runs, so setting it on twice does not advance twice. Turning it off
    // keeps the steps already taken.
    if (FUpdateOn == AValue) return;
    FUpdateOn = AValue;
    if (FUpdateOn && FCompiled) FAutomat->Update();
}

void TcxRegExpr::DoSymbolDelete() {
    if (FOnSymbolDelete) FOnSymbolDelete(this);
}

void TcxRegExpr::DoSymbolUpdate(Char ASymbol) {
    if (FOnSymbolUpdate) FOnSymbolUpdate(this, ASymbol);
}
