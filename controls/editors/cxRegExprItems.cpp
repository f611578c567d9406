// Matchers, states, parser items and errors of the regular-expression engine.
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxRegExpr.h"

#include "controls/core/dxCore.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

namespace {

// Gives a compiled pattern its working parts: matchers that test one character, states that link
// matchers into a graph, and a tree of items, alternatives and blocks that owns the states.
// Connect walks the tree downwards and fills in the successor links, while SetFinal marks the
// simple states where the text may end. Successor sets hold bare pointers, so the links hold only
// while the tree that owns the states lives. Clone copies the tree without links or final marks,
// so a copy has to be connected and marked itself.
constexpr const Char* cxRegExprCRLF = u"\r\n";

bool RegExprUpperCaseEqual(Char A, Char B) {
    return AnsiUpperCase(std::u16string_view(&A, 1)) == AnsiUpperCase(std::u16string_view(&B, 1));
}

}  // namespace

// ---- Matchers

bool TcxRegExprSymbol::Check(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase) {
    // An exact match returns first, so the token is rewritten only when its case differs: with the
    // pattern character "A", a typed "a" becomes "A" if ACanChangeCase is set.
    if (AToken == FValue) return true;
    if (!ACaseInsensitive || !RegExprUpperCaseEqual(AToken, FValue)) return false;
    if (ACanChangeCase) AToken = FValue;
    return true;
}

Char TcxRegExprTimeSeparator::Value() const { return FormatSettings().TimeSeparator; }

Char TcxRegExprDateSeparator::Value() const { return FormatSettings().DateSeparator; }

bool TcxRegExprUserEnumeration::Check(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase) {
    // The exact pass over all members comes before the case-insensitive one so that a character
    // listed as typed keeps its case. With members "A" and "a", a single insensitive pass would
    // meet "A" first and could turn a typed "a" into "A".
    for (const auto& item : FItems)
        if (item->Check(AToken, false, ACanChangeCase)) return !FInverse;
    if (ACaseInsensitive)
        for (const auto& item : FItems)
            if (item->Check(AToken, true, ACanChangeCase)) return !FInverse;
    // No member matched: a plain class refuses the character and an inverse one accepts it. A
    // class without members therefore accepts nothing, or everything when inverse.
    return FInverse;
}

std::unique_ptr<TcxRegExprItem> TcxRegExprUserEnumeration::Clone() const {
    auto result = std::make_unique<TcxRegExprUserEnumeration>(FInverse);
    for (const auto& item : FItems) result->Add(item->Clone());
    return result;
}

bool TcxRegExprIdLetter::Check(Char& AToken, bool, bool) {
    // Only ASCII letters, digits and the underscore count; accented and other national letters do
    // not.
    const bool isId = (AToken >= u'a' && AToken <= u'z') || (AToken >= u'A' && AToken <= u'Z') ||
                      (AToken >= u'0' && AToken <= u'9') || AToken == u'_';
    return isId != FInverse;
}

bool TcxRegExprSpace::Check(Char& AToken, bool, bool) {
    // The character with code 0 counts as space, while the vertical tab (11) does not.
    const bool isSpace = AToken == 0 || AToken == 9 || AToken == 10 || AToken == 12 || AToken == 13 || AToken == 32;
    return isSpace != FInverse;
}

// ---- States

void TcxRegExprStates::Add(TcxRegExprState* AState) {
    if (Contains(AState)) return;
    FStates.push_back(AState);
    // An empty index means "not built". Once built it must receive every new state, because
    // Contains then trusts it alone and no longer scans the list.
    if (!FIndex.empty()) FIndex.insert(AState);
}

// Skips the search, so a state that is already present would be listed twice.
void TcxRegExprStates::AddNew(TcxRegExprState* AState) {
    FStates.push_back(AState);
    if (!FIndex.empty()) FIndex.insert(AState);
}

void TcxRegExprStates::Add(std::unique_ptr<TcxRegExprStates> AStates) {
    if (!AStates) return;
    for (TcxRegExprState* state : AStates->FStates) Add(state);
}

void TcxRegExprStates::Clear() {
    FStates.clear();
    // A stale index would make Contains report removed states as present, and Add would then drop
    // them.
    FIndex.clear();
}

bool TcxRegExprStates::Contains(TcxRegExprState* AState) const {
    constexpr std::size_t indexFrom = 16;
    // Sets of up to 15 states are scanned; the first search at 16 or more builds the index from
    // the whole list.
    if (FIndex.empty() && FStates.size() >= indexFrom) FIndex.insert(FStates.begin(), FStates.end());
    if (!FIndex.empty()) return FIndex.count(AState) != 0;
    for (TcxRegExprState* state : FStates)
        if (state == AState) return true;
    return false;
}

std::unique_ptr<TcxRegExprState> TcxRegExprSimpleState::Clone() const {
    // Successors are left out because they would point into the original's graph. A state without
    // a matcher yields another without one.
    return std::make_unique<TcxRegExprSimpleState>(FValue ? FValue->Clone() : nullptr);
}

bool TcxRegExprSimpleState::Check(Char& AToken, bool ACaseInsensitive, bool ACanChangeCase) {
    return FValue && FValue->Check(AToken, ACaseInsensitive, ACanChangeCase);
}

// ---- Parser items

TcxRegExprParserItem::TcxRegExprParserItem(std::unique_ptr<TcxRegExprQuantifier> AQuantifier)
    : FQuantifier(AQuantifier ? std::move(AQuantifier) : std::make_unique<TcxRegExprSimpleQuantifier>()) {}

bool TcxRegExprParserItem::NotQuantifier() const {
    return dynamic_cast<const TcxRegExprSimpleQuantifier*>(FQuantifier.get()) != nullptr;
}

void TcxRegExprParserItem::SetQuantifier(std::unique_ptr<TcxRegExprQuantifier> AQuantifier) {
    // Null leaves the present quantifier in place; with the constructor's default this keeps
    // FQuantifier non-null, which CanMissing and CanRepeat rely on.
    if (AQuantifier) FQuantifier = std::move(AQuantifier);
}

TcxRegExprParserSimpleItem::TcxRegExprParserSimpleItem(std::unique_ptr<TcxRegExprItem> AValue,
                                                       std::unique_ptr<TcxRegExprQuantifier> AQuantifier)
    : TcxRegExprParserItem(std::move(AQuantifier)),
      FState(std::make_unique<TcxRegExprSimpleState>(std::move(AValue))) {}

std::unique_ptr<TcxRegExprParserItem> TcxRegExprParserSimpleItem::Clone() const {
    return std::make_unique<TcxRegExprParserSimpleItem>(FState->Value() ? FState->Value()->Clone() : nullptr,
                                                        FQuantifier->Clone());
}

String TcxRegExprParserSimpleItem::Print() const { return u"item --> " + FQuantifier->Print() + cxRegExprCRLF; }

TcxRegExprParserBlockItem::TcxRegExprParserBlockItem(std::unique_ptr<TcxRegExprQuantifier> AQuantifier)
    : TcxRegExprParserItem(std::move(AQuantifier)),
      FAlts(std::make_unique<TcxRegExprParserAlts>()),
      FFinishState(std::make_unique<TcxRegExprBlockState>()),
      FStartState(std::make_unique<TcxRegExprBlockState>()) {}

std::unique_ptr<TcxRegExprParserItem> TcxRegExprParserBlockItem::Clone() const {
    // The constructor makes new entry and exit states and leaves the cached depth and count unset,
    // so the copy shares nothing with the original.
    auto result = std::make_unique<TcxRegExprParserBlockItem>(FQuantifier->Clone());
    result->FAlts = FAlts->Clone();
    return result;
}

String TcxRegExprParserBlockItem::Print() const {
    return u"<Start_Block>" + String(cxRegExprCRLF) + FAlts->Print() + u"<Finish_Block> --> " + FQuantifier->Print() +
           cxRegExprCRLF;
}

Integer TcxRegExprParserBlockItem::Depth() const {
    // A negative value means not computed yet. For "((a))" the simple item gives 0, the inner
    // block 1 and the outer block 2.
    if (FDepth < 0) FDepth = 1 + FAlts->Depth();
    return FDepth;
}

Integer TcxRegExprParserBlockItem::StateCount() const {
    if (FStateCount < 0) FStateCount = FAlts->StateCount();
    return FStateCount;
}

void TcxRegExprParserBlockItem::AddAlts(std::unique_ptr<TcxRegExprParserAlts> AAlts) {
    if (!AAlts) return;
    for (auto& alt : AAlts->FAlts) FAlts->Add(std::move(alt));
}

void TcxRegExprParserBlockItem::Connect() {
    FAlts->AddStartStates(FStartState->States());
    for (const auto& alt : *FAlts)
        if (alt->CanMissing()) {
            // One alternative that can be skipped whole is enough to link entry straight to exit.
            // This is how "(a?)b" reaches "b" without "a", although the block itself has no "?".
            // The block's own quantifier is handled by the alternative that contains it.
            FStartState->States().Add(FFinishState.get());
            break;
        }
    FAlts->Connect();
    for (const auto& alt : *FAlts) alt->LinkFinishingItems(FFinishState.get());
}

std::unique_ptr<TcxRegExprParserItem> TcxRegExprParserAlt::ReplaceLast(std::unique_ptr<TcxRegExprParserItem> AItem) {
    // The alternative must not be empty. The caller becomes the owner of the old item, and its
    // states die with it.
    std::unique_ptr<TcxRegExprParserItem> old = std::move(FItems.back());
    FItems.back() = std::move(AItem);
    return old;
}

bool TcxRegExprParserAlt::CanEmpty() const {
    for (const auto& item : FItems)
        if (!item->CanEmpty()) return false;
    return true;
}

// Looks at the items' own quantifiers only, whereas CanEmpty also looks inside blocks: "(a?)" can
// be empty but not missing. An alternative with no items is both.
bool TcxRegExprParserAlt::CanMissing() const {
    for (const auto& item : FItems)
        if (!item->CanMissing()) return false;
    return true;
}

std::unique_ptr<TcxRegExprParserAlt> TcxRegExprParserAlt::Clone() const {
    auto result = std::make_unique<TcxRegExprParserAlt>();
    for (const auto& item : FItems) result->Add(item->Clone());
    return result;
}

String TcxRegExprParserAlt::Print() const {
    String result = u"<Start_Alt>" + String(cxRegExprCRLF);
    for (const auto& item : FItems) result += item->Print();
    return result + u"<Finish_Alt>" + cxRegExprCRLF;
}

void TcxRegExprParserAlt::SetFinal() {
    // The walk goes on past every item that can match nothing, a block such as "(a?)"
    // included: the text may end before it as well.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        (*it)->SetFinal();
        // CanEmpty is needed here because final marks sit on simple states and do not pass through
        // a block's links. In "ab(c?)" both "c" and "b" become final, and the walk stops before
        // "a".
        if (!(*it)->CanEmpty()) break;
    }
}

void TcxRegExprParserAlt::Connect() {
    // What may follow an item is the next item and, past every item that may be missing,
    // the one after it. Linking each exit to all of those directly would take links
    // quadratic in a run of optional items; a pass-through state per position ("the items
    // from here on") reaches the same entries in the same order with two links per item.
    const std::size_t count = FItems.size();
    FSkipStates.clear();
    FSkipStates.resize(count);
    // Runs backwards so that entry k + 1 exists when entry k links to it. In "ab?c?d", counting
    // from 0, entry 3 leads to "d", and entry 2 to "c" and entry 3; "a" then links to "b" and
    // entry 2, which covers all three followers.
    for (std::size_t k = count; k-- > 1;) {
        // Entry k is linked to only when item k - 1 may be missing, the same condition the links
        // below test, so they never pick up an empty slot.
        if (!FItems[k - 1]->CanMissing()) continue;
        FSkipStates[k] = std::make_unique<TcxRegExprBlockState>();
        FSkipStates[k]->States().Add(FItems[k]->EntryState());
        if (FItems[k]->CanMissing() && k + 1 < count) FSkipStates[k]->States().Add(FSkipStates[k + 1].get());
    }
    for (std::size_t i = 0; i < count; ++i) {
        TcxRegExprParserItem& item = *FItems[i];
        if (i + 1 < count) {
            item.ExitState()->States().Add(FItems[i + 1]->EntryState());
            if (FItems[i + 1]->CanMissing() && i + 2 < count) item.ExitState()->States().Add(FSkipStates[i + 2].get());
        }
        // A simple item is its own entry and exit, so this is a loop on one state; for a block it
        // leads from the exit back to the entry.
        if (item.CanRepeat()) item.ExitState()->States().Add(item.EntryState());
        item.Connect();
    }
}

void TcxRegExprParserAlt::AddStartStates(TcxRegExprStates& AStates) const {
    // Stops after the first item that must be present: "a?bc" starts with "a" or "b".
    for (const auto& item : FItems) {
        AStates.Add(item->EntryState());
        if (!item->CanMissing()) break;
    }
}

void TcxRegExprParserAlt::LinkFinishingItems(TcxRegExprState* AState) {
    // The mirror of AddStartStates: in "ab?c?" the exits of "c", "b" and "a" all lead to AState.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        (*it)->ExitState()->States().Add(AState);
        if (!(*it)->CanMissing()) break;
    }
}

Integer TcxRegExprParserAlt::Depth() const {
    Integer result = 0;
    for (const auto& item : FItems) result = std::max(result, item->Depth());
    return result;
}

Integer TcxRegExprParserAlt::StateCount() const {
    Integer result = 0;
    for (const auto& item : FItems) result += item->StateCount();
    return result;
}

TcxRegExprParserAlt* TcxRegExprParserAlts::AddAlt() {
    // The alternative is held by pointer, so the address returned stays valid when more are added.
    FAlts.push_back(std::make_unique<TcxRegExprParserAlt>());
    return FAlts.back().get();
}

bool TcxRegExprParserAlts::CanEmpty() const {
    // One empty alternative suffices; with no alternatives at all the answer is false.
    for (const auto& alt : FAlts)
        if (alt->CanEmpty()) return true;
    return false;
}

std::unique_ptr<TcxRegExprParserAlts> TcxRegExprParserAlts::Clone() const {
    auto result = std::make_unique<TcxRegExprParserAlts>();
    for (const auto& alt : FAlts) result->Add(alt->Clone());
    return result;
}

String TcxRegExprParserAlts::Print() const {
    String result;
    for (const auto& alt : FAlts) result += alt->Print();
    return result;
}

void TcxRegExprParserAlts::SetFinal() {
    for (const auto& alt : FAlts) alt->SetFinal();
}

void TcxRegExprParserAlts::Connect() {
    for (const auto& alt : FAlts) alt->Connect();
}

void TcxRegExprParserAlts::AddStartStates(TcxRegExprStates& AStates) const {
    for (const auto& alt : FAlts) alt->AddStartStates(AStates);
}

Integer TcxRegExprParserAlts::Depth() const {
    Integer result = 0;
    for (const auto& alt : FAlts) result = std::max(result, alt->Depth());
    return result;
}

Integer TcxRegExprParserAlts::StateCount() const {
    Integer result = 0;
    // Alternatives add up because all their states exist side by side, and a quantifier adds none:
    // "(a|bc)*" holds 3.
    for (const auto& alt : FAlts) result += alt->StateCount();
    return result;
}

// ---- Errors

String TcxRegExprError::FullMessage() const {
    if (FLine <= 0) return FMessage;
    String result = LoadLocalizedString(&scxRegExprLine) + IntToStr(FLine);
    // A column of 0 or less is left out, giving the line alone before the message.
    if (FChar > 0) result += u", " + LoadLocalizedString(&scxRegExprChar) + IntToStr(FChar);
    return result + u": " + FMessage;
}

std::unique_ptr<TcxRegExprErrors> TcxRegExprErrors::Clone() const {
    auto result = std::make_unique<TcxRegExprErrors>();
    for (const auto& error : FErrors) result->Add(error->Clone());
    return result;
}
