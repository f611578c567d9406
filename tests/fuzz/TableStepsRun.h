#pragma once
// The in-memory table (and so the record cache under it) driven by a list of steps and checked
// after every step against a plain model: a vector of rows in the cache's list order, sorted
// with std::stable_sort by a comparison written here from the rules (nulls first, descending
// columns reversed, text through an ICU collator opened here; equal keys keep their order in
// the list), filtered by predicates written here. Steps insert, edit and delete with cached
// updates on or off, sort by one or several columns (a calculated one among them, D; with or
// without the key last, so that records tie), filter, locate, look up, jump by record number,
// close and open, apply (each change it hands over checked against the model's pending ones),
// an apply left uncommitted and followed by any step, commit and cancel, cancel an insert or an
// append (the calculated field may raise as the records are read again), revert one change and
// restore applied ones, post records whose key the server side
// gives at post (a filter on the key then judges the key given), and make a filter or the apply handler
// raise: the record filter event at its k-th call (the error goes to the application's handler
// and the record is shown), a record filter of the data, the apply handler, the handlers told
// of a change, a revert and a cancel, or the calculated field (the error reaches the caller)
// during any of those steps; after a change that raised, the user's next edit or delete of the
// record shown acts on that record. A record
// filter event may read a threshold of the application that the steps change without filtering
// again: a record keeps the verdict it was given until it is judged again, so each row shown
// is one the threshold passes now or one shown before (the rows' values, numbers, count and
// order are checked as ever). A record the filter cannot judge (it raises on its values) is
// edited: corrected, the edit is stored on it; uncorrected, the post is refused before anything
// is stored and the edit stays with the values typed. A step that raises leaves the table as it was before the
// step, or whole, as the model has it after the step: never half of a change (RaiseDuringStep).
// After each step the rows shown walking forward and back, their record numbers, the record
// count and a look-up of every key must be the model's.
//
// Input: bytes, read as steps; each step is an operation byte and the bytes its arguments take
// (missing bytes read as 0). Shared by the fuzz target TableSteps and the suite, which feeds it
// seeded random bytes.
#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"
#include "platform/ui/Forms.h"
#include "tests/support/CalculatedSortTable.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace TableSteps {

// Reads the step bytes; past the end every byte is 0.
class TByteReader {
public:
    TByteReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool AtEnd() const { return FPos >= FSize; }
    unsigned Next() { return FPos < FSize ? FData[FPos++] : 0; }
    unsigned Below(unsigned n) { return Next() % n; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

// --- The model -----------------------------------------------------------------------------------

enum class TStatus { Unmodified, Updated, Appended, Deleted };

// S is 16-bit text, A 8-bit text in the code page (every letter the steps write is in it).
struct TRow {
    Integer Id = 0;
    std::optional<Integer> N;
    String S;
    String A;
    // The values before the first cached change of an updated record.
    std::optional<Integer> OldN;
    String OldS;
    String OldA;
    TStatus Status = TStatus::Unmodified;
    bool Applied = false;
    // The place of the record's entry in the list of cached changes (the order of first
    // changes, which an apply follows); 0 without one.
    unsigned ChangeSeq = 0;
};

// D is a calculated field, N modulo 7 (null for a null N).
enum TColumn { colId, colN, colS, colA, colD };
inline std::optional<Integer> CalculatedD(const std::optional<Integer>& n) {
    if (!n) return std::nullopt;
    return *n % 7;
}
enum class TCase { Sensitive, Insensitive, Binary };

struct TSortKey {
    TColumn Column;
    bool Descending;
    TCase Case;
};

// Text in the collation locale, through ICU directly: tertiary strength tells case apart,
// secondary ignores it (and still tells accents apart).
class TCollators {
public:
    explicit TCollators(const char* locale) {
        UErrorCode status = U_ZERO_ERROR;
        FSensitive.reset(ucol_open(locale, &status));
        FInsensitive.reset(ucol_open(locale, &status));
        ucol_setStrength(FSensitive.get(), UCOL_TERTIARY);
        ucol_setStrength(FInsensitive.get(), UCOL_SECONDARY);
    }
    // Binary order is that of the code units; the 8-bit letters the steps write all lie where
    // the code page's bytes equal their code points, so it is that of the bytes too.
    int Compare(const String& a, const String& b, TCase c) const {
        if (c == TCase::Binary) return a < b ? -1 : (b < a ? 1 : 0);
        UCollator* coll = c == TCase::Sensitive ? FSensitive.get() : FInsensitive.get();
        switch (ucol_strcoll(coll, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                            reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()))) {
            case UCOL_LESS: return -1;
            case UCOL_GREATER: return 1;
            default: return 0;
        }
    }

private:
    struct TClose {
        void operator()(UCollator* c) const { ucol_close(c); }
    };
    std::unique_ptr<UCollator, TClose> FSensitive, FInsensitive;
};

// The filters a step can set: a filter text or the record filter event, with the model's
// reading of each.
// The last two are record filter events: one of fixed rule, one reading the application's
// threshold.
struct TFilterKind {
    const char16_t* Text;   // empty: a record filter event
    bool (*Accepts)(const TRow& row, Integer threshold);
};
inline const TFilterKind FilterKinds[] = {
    {u"N > 10", [](const TRow& r, Integer) { return r.N && *r.N > 10; }},
    {u"N <= 5", [](const TRow& r, Integer) { return r.N && *r.N <= 5; }},
    {u"N = NULL", [](const TRow& r, Integer) { return !r.N; }},
    {u"S LIKE 'a%'", [](const TRow& r, Integer) { return !r.S.empty() && r.S[0] == u'a'; }},
    {u"A LIKE '%b'", [](const TRow& r, Integer) { return !r.A.empty() && r.A.back() == u'b'; }},
    {u"ID > 5", [](const TRow& r, Integer) { return r.Id > 5; }},
    {u"", [](const TRow& r, Integer) { return r.N.value_or(0) % 3 != 0; }},
    {u"", [](const TRow& r, Integer threshold) { return r.N && *r.N >= threshold; }},
};
inline constexpr unsigned FilterKindCount = sizeof(FilterKinds) / sizeof(FilterKinds[0]);
inline constexpr unsigned RecordFilterEvent = FilterKindCount - 2;
inline constexpr unsigned ThresholdFilterEvent = FilterKindCount - 1;

struct TModel {
    explicit TModel(const TCollators& collators) : Collators(collators) {}

    const TCollators& Collators;
    std::vector<TRow> Rows;  // in the cache's list order, deleted ones included
    std::vector<TSortKey> Sort;
    const TFilterKind* Filter = nullptr;
    bool Cached = false;
    Integer NextId = 1;
    // Records shown because a filter raised while judging them (the record filter event, or
    // any filter judging the values the server completed at post): shown until the filter
    // changes.
    std::set<Integer> AcceptedByError;
    // The order of the rows is not one the rules fix (records that tie moved together, or a
    // sort broke off): the rows shown are checked in any order until a sort by a total order.
    bool OrderOpen = false;
    unsigned NextChangeSeq = 1;
    // The application's threshold the threshold filter reads. Changed without filtering again,
    // it leaves the verdicts open: records keep theirs until judged again, and the rows shown
    // are those the table showed after the last step (SeenShown, each checked to be one the
    // threshold passes now or one shown before) until a filter judges them all.
    Integer Threshold = 0;
    bool VerdictsOpen = false;
    std::set<Integer> SeenShown;

    // Everything but the collators, which both share.
    void Take(const TModel& other) {
        Rows = other.Rows;
        Sort = other.Sort;
        Filter = other.Filter;
        Cached = other.Cached;
        NextId = other.NextId;
        AcceptedByError = other.AcceptedByError;
        OrderOpen = other.OrderOpen;
        NextChangeSeq = other.NextChangeSeq;
        Threshold = other.Threshold;
        VerdictsOpen = other.VerdictsOpen;
        SeenShown = other.SeenShown;
    }
    // A first change of the record gives it an entry at the end of the list of changes.
    void NoteChange(TRow& r) {
        if (r.ChangeSeq == 0) r.ChangeSeq = NextChangeSeq++;
    }
    bool Visible(const TRow& r) const {
        if (Cached && r.Status == TStatus::Deleted) return false;
        if (Filter && AcceptedByError.count(r.Id)) return true;
        if (Filter && VerdictsOpen) return SeenShown.count(r.Id) > 0;
        return !Filter || Filter->Accepts(r, Threshold);
    }
    // The verdict the filter gives the row now.
    bool AcceptedNow(const TRow& r) const { return !Filter || Filter->Accepts(r, Threshold); }
    std::vector<const TRow*> Shown() const {
        std::vector<const TRow*> shown;
        for (const TRow& r : Rows)
            if (Visible(r)) shown.push_back(&r);
        return shown;
    }
    TRow* Find(Integer id) {
        for (TRow& r : Rows)
            if (r.Id == id) return &r;
        return nullptr;
    }
    void Remove(Integer id) {
        Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [id](const TRow& r) { return r.Id == id; }), Rows.end());
    }
    void SetFilter(const TFilterKind* filter) {
        Filter = filter;
        AcceptedByError.clear();
        VerdictsOpen = false;
        SeenShown.clear();
    }
    // The threshold changes without filtering again: under the threshold filter, the rows
    // shown now are the ones seen.
    void ChangeThreshold(Integer threshold) {
        if (Filter == &FilterKinds[ThresholdFilterEvent] && !VerdictsOpen) {
            SeenShown.clear();
            for (const TRow* r : Shown()) SeenShown.insert(r->Id);
            VerdictsOpen = true;
        }
        Threshold = threshold;
    }
    int CompareColumn(const TRow& a, const TRow& b, const TSortKey& key) const {
        switch (key.Column) {
            case colId: return a.Id < b.Id ? -1 : (a.Id > b.Id ? 1 : 0);
            case colN: return CompareValues(a.N, b.N);
            case colD: return CompareValues(CalculatedD(a.N), CalculatedD(b.N));
            case colS: return Collators.Compare(a.S, b.S, key.Case);
            case colA: return Collators.Compare(a.A, b.A, key.Case);
        }
        return 0;
    }
    static int CompareValues(const std::optional<Integer>& a, const std::optional<Integer>& b) {
        if (!a || !b) return a ? 1 : (b ? -1 : 0);
        return *a < *b ? -1 : (*a > *b ? 1 : 0);
    }
    int CompareKeys(const TRow& a, const TRow& b) const {
        for (const TSortKey& key : Sort) {
            const int c = CompareColumn(a, b, key);
            if (c != 0) return key.Descending ? -c : c;
        }
        return 0;
    }
    bool Before(const TRow& a, const TRow& b) const { return CompareKeys(a, b) < 0; }
    // Records that compare equal can stand side by side: the key is not the last column.
    bool MayTie() const { return !Sort.empty() && Sort.back().Column != colId; }
    // Sorted data sorted again stays as it is: the look saves the model a sort on most steps.
    void KeepOrder() {
        auto before = [this](const TRow& a, const TRow& b) { return Before(a, b); };
        if (!Sort.empty() && !std::is_sorted(Rows.begin(), Rows.end(), before))
            std::stable_sort(Rows.begin(), Rows.end(), before);
    }
    // A change of several records at once, each moved to its place in turn: where records tie,
    // their order depends on the order of those moves, which the rules leave open.
    template <typename Change>
    void ChangeMany(Change change) {
        std::map<Integer, TRow> before;
        for (const TRow& r : Rows) before.emplace(r.Id, r);
        change();
        unsigned moved = 0;
        for (const TRow& r : Rows) {
            const auto was = before.find(r.Id);
            if (was != before.end() && CompareKeys(was->second, r) != 0) ++moved;
        }
        if (moved >= 2 && MayTie()) OrderOpen = true;
        KeepOrder();
    }
    bool Pending(const TRow& r) const { return r.Status != TStatus::Unmodified && !r.Applied; }
    // A cancel or a revert: the record as it was before its cached changes.
    void Revert(TRow& r) {
        if (r.Status == TStatus::Updated || r.Status == TStatus::Deleted) {
            r.N = r.OldN;
            r.S = r.OldS;
            r.A = r.OldA;
        }
        r.Status = TStatus::Unmodified;
        r.Applied = false;
        r.ChangeSeq = 0;
        r.OldN.reset();
        r.OldS.clear();
        r.OldA.clear();
    }
    void CancelAll() {
        ChangeMany([this] {
            Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [](const TRow& r) { return r.Status == TStatus::Appended; }),
                       Rows.end());
            for (TRow& r : Rows) Revert(r);
        });
    }
};

// --- The steps -----------------------------------------------------------------------------------

// Texts of one or two letters, with case, accents and the Spanish ñ: few enough that records
// tie, and pairs that differ only in case or only in accents.
inline String RandomText(TByteReader& in) {
    static const char16_t Letters[] = u"aAáÁbBnñÑo";
    constexpr unsigned count = sizeof(Letters) / sizeof(Letters[0]) - 1;
    String s;
    const unsigned length = 1 + in.Below(2);
    for (unsigned i = 0; i < length; ++i) s += Letters[in.Below(count)];
    return s;
}
inline std::optional<Integer> RandomN(TByteReader& in) {
    const unsigned v = in.Below(22);
    if (v >= 20) return std::nullopt;
    return static_cast<Integer>(v);
}

// The server side of a post outside cached updates: Store runs as the server stores the
// record, and may complete its values (a key, as a key sequence gives it at post).
// The handlers told of a revert or a cancel (Told) may raise, as one that ends a lock
// transaction at the server may.
class TServerSideUpdater : public TDataSetUpdater {
public:
    TServerSideUpdater(TDataSetService* service, std::function<void()> store, std::function<void()> told)
        : TDataSetUpdater(service), FStore(std::move(store)), FTold(std::move(told)) {}
    bool PerformAppend() override {
        FStore();
        return true;
    }
    bool PerformUpdate() override {
        FStore();
        return true;
    }
    bool PerformCacheChanged() override {
        FTold();
        return true;
    }
    bool PerformCacheCanceled() override {
        FTold();
        return true;
    }

private:
    std::function<void()> FStore, FTold;
};

struct TRunOptions {
    std::size_t MaxSteps = 250;
    // Rows appended before the steps, outside cached updates: a large set reaches the sizes of
    // record blocks and sort arrays that live in mappings of their own.
    std::size_t PreloadRows = 0;
    // Rows the steps may add to those.
    std::size_t AddedRows = 40;
    // Keys looked up after each step: every one up to this many, else this many spread over
    // them and the newest.
    Integer LookupSample = 100;
    // Operation codes beyond the list that append or insert: a share of steps that adds rows
    // faster than deletes and cancels take them away, so that a run reaches AddedRows.
    unsigned ExtraAdds = 0;
};

class TRun {
public:
    TRun() : FCollators("es_ES"), FModel(FCollators) {
        SetCollationLocale(u"es-ES");
        FTable.AddField(u"ID", ftInteger);
        FTable.AddField(u"N", ftInteger);
        FTable.AddField(u"S", ftWideString, 8);
        FTable.AddField(u"A", ftString, 8);
        for (Integer i = 0; i < FTable.FieldDefs()->Count(); ++i) FTable.FieldDefs()->Items(i)->CreateField(&FTable);
        FN = FTable.FieldByName(u"N");
        FD = new TIntegerField(&FTable);
        FD->SetFieldName(u"D");
        FD->SetFieldKind(fkCalculated);
        FD->SetDataSet(&FTable);
        FTable.SetOnCalcFields([this](TDataSet* ds) { CalculateD(ds); });
        FTable.Open();
        FTable.SetOnUpdateRecord([this](TDataSet*, TUpdateKind kind, TUpdateAction& action) { Answer(kind, action); });
        FTable.DataSetService()->WriteDataSetUpdater(new TServerSideUpdater(FTable.DataSetService(), [this] { ServerStores(); },
                                                                         [this] { CacheHandlerTold(); }));
        FFormerOnException = Application->OnException();
        Application->SetOnException([this](TObject*, const std::exception& e) {
            const auto* ours = dynamic_cast<const Exception*>(&e);
            FShownErrors.push_back(ours ? ours->Message() : Utf8ToString(e.what()));
        });
    }
    ~TRun() {
        Application->SetOnException(FFormerOnException);
        SetCollationLocale(u"");
    }

    TCalculatedSortTable& Table() { return FTable; }
    // The steps the last run took, the one that failed included.
    std::size_t StepsTaken() const { return FLog.size(); }
    // What each step of the last run did, one line a step.
    const std::vector<std::string>& Log() const { return FLog; }
    // The most rows the table held at once in the last run, deleted ones pending included.
    std::size_t MostRows() const { return FMostRows; }

    // Runs the steps; answers the first difference from the model, with the steps taken so
    // far, or an empty text.
    std::string Run(const std::uint8_t* data, std::size_t size, const TRunOptions& options) {
        TByteReader in(data, size);
        FOptions = options;
        try {
            Preload();
            for (std::size_t step = 0; step < options.MaxSteps && !in.AtEnd(); ++step) {
                const unsigned code = in.Below(OperationCount + options.ExtraAdds);
                const TOperation& op = code < OperationCount ? Operations[code] : Operations[code % 2];
                FLog.push_back(std::to_string(step) + ": " + op.Name);
                FStepRaised = false;
                FPosting.reset();
                FServerStored = false;
                FRowsAtStepStart = FModel.Rows;
                (this->*op.Do)(in);
                if (!FShownErrors.empty())
                    Fail("the application's exception handler heard \"" + Text(FShownErrors[0]) + "\" unasked");
                if (!FFailure.empty()) break;
                Check();
                if (!FFailure.empty()) break;
                FMostRows = std::max(FMostRows, FModel.Rows.size());
            }
        } catch (const std::exception& e) {
            Fail(std::string("exception: ") + e.what());
        }
        FTable.Data()->SetFilterMDFunc(nullptr);
        if (FFailure.empty()) return {};
        std::string report = FFailure + "\nsteps:\n";
        for (const std::string& line : FLog) report += "  " + line + "\n";
        return report;
    }

private:
    struct TOperation {
        const char* Name;
        void (TRun::*Do)(TByteReader& in);
    };
    static const TOperation Operations[];
    static const unsigned OperationCount;

    // What a record filter of the data raises: the error of a filter that reads a dataset
    // that is not open.
    static constexpr const char16_t* DataFilterError = u"lookup dataset is not open";
    static constexpr const char16_t* HandlerError = u"the filter handler failed";
    static constexpr const char16_t* ApplyError = u"the server refused the change";
    static constexpr const char16_t* CacheHandlerError = u"the lock transaction could not end";
    static constexpr const char16_t* CalcError = u"no rate for this N";

    TCollators FCollators;
    TModel FModel;
    TRunOptions FOptions;
    TCalculatedSortTable FTable;
    TField* FN = nullptr;
    TField* FD = nullptr;
    std::vector<std::string> FLog;
    std::string FFailure;
    std::size_t FMostRows = 0;
    // The apply handler's answer: every change applied, or those of odd keys skipped; and
    // whether it rewrites N of the inserts and updates it applies.
    bool FSkipOdd = false;
    bool FRewrite = false;
    // The record being posted goes without its key (KeyAtPost).
    bool FKeyAtPost = false;
    // The record filter event raises at its call number FHandlerRaiseAt (0: never) counted
    // from when it was armed; the record it was judging then.
    unsigned FHandlerCalls = 0, FHandlerRaiseAt = 0;
    std::optional<Integer> FHandlerRaisedFor;
    // The record filter of the data likewise; FDataRaised until the error is seen by the step.
    unsigned FDataCalls = 0, FDataRaiseAt = 0;
    bool FDataRaised = false;
    // The apply handler likewise; FApplyFailedAt is the call that raised, 0 when none did. Its
    // calls are counted in every apply.
    unsigned FApplyCalls = 0, FApplyRaiseAt = 0, FApplyFailedAt = 0;
    bool FApplyRaised = false;
    // The changes handed to the apply handler since the apply began: kind and ID.
    std::vector<std::pair<TUpdateKind, Integer>> FHanded;
    // The handlers told of a revert or a cancel likewise, their calls counted from the arming.
    unsigned FCacheCalls = 0, FCacheRaiseAt = 0;
    bool FCacheRaised = false;
    // What RaiseDuringStep arms the step's table calls with (Mutating): which one raises, at its
    // call FArmedAt counted from the step's start; a raise disarms it.
    // The calculated field likewise; FCalcRaisedOnPosted when it raised working out the record
    // the present step posts, after the server side stored it.
    unsigned FCalcCalls = 0, FCalcRaiseAt = 0;
    bool FCalcRaised = false, FCalcRaisedOnPosted = false;
    enum class TRaiser { None, FilterEvent, DataFilter, ApplyHandler, CacheHandler, CalcField };
    TRaiser FArmed = TRaiser::None;
    unsigned FArmedAt = 0;
    // Whether a table call of the step raised the error it was armed with.
    bool FStepRaised = false;
    // States besides the model's after the step that a step which raised may leave whole.
    std::vector<TModel> FOtherWholeStates;
    // What reached the application's exception handler.
    std::vector<String> FShownErrors;
    // The model's rows when the present step began.
    std::vector<TRow> FRowsAtStepStart;
    // The key the server side gives the record being posted (KeyAtPost); the key of the record
    // the present step posts, and whether the server side stored it.
    std::optional<Integer> FKeyToGive, FPosting;
    bool FServerStored = false;
    TExceptionEvent FFormerOnException;

    void Fail(const std::string& what) {
        if (FFailure.empty()) FFailure = what;
    }
    // D, worked out from N; armed, it raises at its call FCalcRaiseAt.
    void CalculateD(TDataSet* ds) {
        if (FCalcRaiseAt != 0 && ++FCalcCalls == FCalcRaiseAt) {
            FCalcRaiseAt = 0;
            FCalcRaised = true;
            FArmed = TRaiser::None;
            if (FServerStored && FPosting && ds->FieldByName(u"ID")->AsInteger() == *FPosting) FCalcRaisedOnPosted = true;
            throw Exception(CalcError);
        }
        if (FN->IsNull())
            FD->Clear();
        else
            FD->SetAsInteger(FN->AsInteger() % 7);
    }
    void Note(const std::string& what) { FLog.back() += " " + what; }
    static std::string Text(const String& s) { return StringToUtf8(s); }
    static std::string Text(const std::optional<Integer>& n) { return n ? std::to_string(*n) : "null"; }
    static std::string Text(const TRow& r) {
        return "ID " + std::to_string(r.Id) + " N " + Text(r.N) + " S " + Text(r.S) + " A " + Text(r.A);
    }

    Integer Id() { return FTable.FieldByName(u"ID")->AsInteger(); }
    void SetN(const std::optional<Integer>& n) {
        if (n)
            FTable.FieldByName(u"N")->SetAsInteger(*n);
        else
            FTable.FieldByName(u"N")->Clear();
    }
    void SetValues(const TRow& row) {
        if (FKeyAtPost) {
            // Posted without it; the server side gives it.
            FTable.FieldByName(u"ID")->Clear();
            FKeyToGive = row.Id;
        } else {
            FTable.FieldByName(u"ID")->SetAsInteger(row.Id);
        }
        SetN(row.N);
        FTable.FieldByName(u"S")->SetAsString(row.S);
        FTable.FieldByName(u"A")->SetAsString(row.A);
    }
    // The current record of the table as a row of the model.
    TRow Current() {
        TRow row;
        row.Id = FTable.Fields()->Fields(0)->AsInteger();
        TField* n = FTable.Fields()->Fields(1);
        if (!n->IsNull()) row.N = n->AsInteger();
        row.S = FTable.Fields()->Fields(2)->AsString();
        row.A = FTable.Fields()->Fields(3)->AsString();
        return row;
    }
    static bool SameValues(const TRow& a, const TRow& b) { return a.Id == b.Id && a.N == b.N && a.S == b.S && a.A == b.A; }
    // Goes to the shown row number k (1-based) and checks it is the model's.
    bool GoTo(Integer k) {
        const auto shown = FModel.Shown();
        FTable.SetRecNo(k);
        if (Id() != shown[static_cast<std::size_t>(k - 1)]->Id || FTable.RecNo() != k) {
            Fail("RecNo := " + std::to_string(k) + " reached ID " + std::to_string(Id()) + " (RecNo " +
                 std::to_string(FTable.RecNo()) + "), the model's row is ID " +
                 std::to_string(shown[static_cast<std::size_t>(k - 1)]->Id));
            return false;
        }
        return true;
    }
    Integer PickShown(TByteReader& in) {
        const auto count = FModel.Shown().size();
        return count == 0 ? 0 : static_cast<Integer>(1 + in.Next() % count);
    }
    TRow NewRow(TByteReader& in) {
        TRow row;
        row.Id = FModel.NextId++;
        row.N = RandomN(in);
        row.S = RandomText(in);
        row.A = RandomText(in);
        return row;
    }

    void Preload() {
        static const char16_t* const Texts[] = {u"a", u"B", u"ñ", u"Ño", u"áz", u"nb", u"O", u"zA"};
        for (std::size_t i = 0; i < FOptions.PreloadRows; ++i) {
            TRow row;
            row.Id = FModel.NextId++;
            if (i % 23 != 0) row.N = static_cast<Integer>(i * 7 % 20);
            row.S = String(Texts[i % 8]) + Texts[i / 8 % 8];
            row.A = Texts[i / 3 % 8];
            FTable.Append();
            SetValues(row);
            FTable.Post();
            FModel.Rows.push_back(row);
        }
    }
    bool Full() const { return FModel.Rows.size() >= FOptions.PreloadRows + FOptions.AddedRows; }

    // --- operations ---

    void Append(TByteReader& in) {
        if (Full()) return;
        TRow row = NewRow(in);
        Note(Text(row));
        FTable.Append();
        SetValues(row);
        FPosting = row.Id;
        Mutating([this] { FTable.Post(); });
        if (FModel.Cached) {
            row.Status = TStatus::Appended;
            FModel.NoteChange(row);
        }
        FModel.Rows.push_back(row);
        FModel.KeepOrder();
    }
    // Before the shown row k, as the dataset inserts.
    void Insert(TByteReader& in) {
        const Integer k = PickShown(in);
        if (k == 0 || Full()) return Append(in);
        TRow row = NewRow(in);
        Note("before RecNo " + std::to_string(k) + ": " + Text(row));
        if (!GoTo(k)) return;
        const Integer before = Id();
        FTable.Insert();
        SetValues(row);
        FPosting = row.Id;
        Mutating([this] { FTable.Post(); });
        if (FModel.Cached) {
            row.Status = TStatus::Appended;
            FModel.NoteChange(row);
        }
        auto at = std::find_if(FModel.Rows.begin(), FModel.Rows.end(), [&](const TRow& r) { return r.Id == before; });
        FModel.Rows.insert(at, row);
        FModel.KeepOrder();
    }
    // An append or an insert posted without its key, which the server side gives at post:
    // outside cached updates only, where a post reaches the server.
    void KeyAtPost(TByteReader& in) {
        const bool append = in.Below(2) == 0;
        if (FModel.Cached) return append ? Append(in) : Insert(in);
        Note("(the key given at post)");
        FKeyAtPost = true;
        if (append)
            Append(in);
        else
            Insert(in);
        FKeyAtPost = false;
        FKeyToGive.reset();
    }
    void ServerStores() {
        FServerStored = true;
        if (!FKeyToGive) return;
        FTable.FieldByName(u"ID")->SetAsInteger(*FKeyToGive);
        FKeyToGive.reset();
    }
    void Edit(TByteReader& in) {
        const Integer k = PickShown(in);
        if (k == 0) return;
        const unsigned which = 1 + in.Below(7);  // a set of N (1), S (2) and A (4)
        const std::optional<Integer> n = RandomN(in);
        const String s = RandomText(in);
        const String a = RandomText(in);
        if (!GoTo(k)) return;
        TRow& row = *FModel.Find(Id());
        Note("RecNo " + std::to_string(k) + " ID " + std::to_string(row.Id) + (which & 1 ? " N " + Text(n) : "") +
             (which & 2 ? " S " + Text(s) : "") + (which & 4 ? " A " + Text(a) : ""));
        FTable.Edit();
        if (which & 1) SetN(n);
        if (which & 2) FTable.FieldByName(u"S")->SetAsString(s);
        if (which & 4) FTable.FieldByName(u"A")->SetAsString(a);
        FPosting = row.Id;
        Mutating([this] { FTable.Post(); });
        NoteEdited(row);
        if (which & 1) row.N = n;
        if (which & 2) row.S = s;
        if (which & 4) row.A = a;
        FModel.KeepOrder();
    }
    // The model's record of an edit posted, before its new values are set.
    void NoteEdited(TRow& row) {
        if (!FModel.Cached) return;
        FModel.NoteChange(row);
        // A pending insert stays one; anything else keeps its values from before the first change.
        if (row.Status == TStatus::Unmodified || (row.Status == TStatus::Appended && row.Applied)) {
            row.OldN = row.N;
            row.OldS = row.S;
            row.OldA = row.A;
            row.Status = TStatus::Updated;
        }
        row.Applied = false;
    }
    // A record the filter cannot judge: a record filter of the data raises on the values it is
    // stored with, while it stands shown (as a record whose values the server completed does).
    // Corrected (N changed), the edit is stored on that record and judged on its new values;
    // uncorrected (S changed), the post is refused before anything is stored, and the table
    // stays in edit with the value typed, until the user cancels.
    void EditUnjudgeable(TByteReader& in) {
        const Integer k = PickShown(in);
        const bool corrected = in.Below(3) != 0;
        std::optional<Integer> n = RandomN(in);
        const String s = RandomText(in);
        if (k == 0 || !GoTo(k)) return;
        TRow& row = *FModel.Find(Id());
        if (corrected && n == row.N) n = row.N ? std::nullopt : std::optional<Integer>(0);
        Note("RecNo " + std::to_string(k) + " ID " + std::to_string(row.Id) +
             (corrected ? ", corrected to N " + Text(n) : ", uncorrected, S " + Text(s)));
        const Integer id = row.Id;
        const std::optional<Integer> storedN = row.N;
        FTable.Data()->SetFilterMDFunc([this, id, storedN](void* recBuf) {
            if (KeyOf(recBuf) == id && NOf(recBuf) == storedN) throw Exception(DataFilterError);
            return true;
        });
        auto remove = Finally([this] { FTable.Data()->SetFilterMDFunc(nullptr); });
        FTable.Edit();
        if (corrected)
            SetN(n);
        else
            FTable.FieldByName(u"S")->SetAsString(s);
        FPosting = id;
        bool refused = false;
        try {
            FTable.Post();
        } catch (const Exception& e) {
            if (e.Message() != DataFilterError) throw;
            refused = true;
        }
        // A record filter event that hides the values decides before the record filter of the
        // data is asked.
        TRow typed = row;
        if (corrected)
            typed.N = n;
        else
            typed.S = s;
        const bool eventHides = FModel.Filter && !*FModel.Filter->Text && !FModel.AcceptedNow(typed);
        if (corrected || eventHides) {
            if (refused) return Fail("the post of values the filter can judge was refused");
            NoteEdited(row);
            row.N = typed.N;
            row.S = typed.S;
            FModel.AcceptedByError.erase(id);
            FModel.KeepOrder();
            return;
        }
        if (!refused) return Fail("values the filter cannot judge were posted");
        if (FTable.State() != dsEdit) return Fail("a post refused before anything was stored left the edit");
        if (FTable.FieldByName(u"S")->AsString() != s || Id() != id)
            return Fail("a post refused before anything was stored lost the values typed");
        FTable.Cancel();
    }
    std::optional<Integer> NOf(void* recBuf) {
        Integer n = 0;
        bool blank = false;
        FTable.Data()->GetField(2, recBuf, &n, blank);
        return blank ? std::nullopt : std::optional<Integer>(n);
    }
    // The application's threshold changes without filtering again; the threshold filter goes on
    // first now and then.
    void ChangeThreshold(TByteReader& in) {
        const bool install = in.Below(2) == 0;
        const Integer threshold = static_cast<Integer>(in.Below(21));
        if (install && FModel.Filter != &FilterKinds[ThresholdFilterEvent]) {
            Note("(" + FilterName(ThresholdFilterEvent) + ")");
            FModel.SetFilter(&FilterKinds[ThresholdFilterEvent]);
            InstallFilter(ThresholdFilterEvent);
        }
        Note(std::to_string(threshold));
        FModel.ChangeThreshold(threshold);
    }
    void Delete(TByteReader& in) {
        const Integer k = PickShown(in);
        if (k == 0) return;
        if (!GoTo(k)) return;
        const Integer id = Id();
        Note("RecNo " + std::to_string(k) + " ID " + std::to_string(id));
        Mutating([this] { FTable.Delete(); });
        ModelDelete(id);
    }
    void ModelDelete(Integer id) {
        TRow& row = *FModel.Find(id);
        // An insert the server holds (applied, not yet committed) is deleted there too.
        if (!FModel.Cached || (row.Status == TStatus::Appended && !row.Applied)) {
            FModel.Remove(id);
            return;
        }
        if (row.Status == TStatus::Updated) {
            row.N = row.OldN;
            row.S = row.OldS;
            row.A = row.OldA;
        } else {
            row.OldN = row.N;
            row.OldS = row.S;
            row.OldA = row.A;
        }
        FModel.NoteChange(row);
        row.Status = TStatus::Deleted;
        row.Applied = false;
        FModel.KeepOrder();
    }
    static String SortText(const std::vector<TSortKey>& keys) {
        static const char16_t* const CaseWords[] = {u"CS", u"CIS", u"BIN"};
        static const char16_t* const Names[] = {u"ID", u"N", u"S", u"A", u"D"};
        String text;
        for (const TSortKey& key : keys) {
            if (!text.empty()) text += u";";
            text += Names[key.Column];
            if (key.Descending) text += u" DESC";
            if (key.Column == colS || key.Column == colA) text += String(u" ") + CaseWords[static_cast<int>(key.Case)];
        }
        return text;
    }
    // None; one to three columns, the key after them or not; the key alone.
    std::vector<TSortKey> RandomSort(TByteReader& in) {
        std::vector<TSortKey> keys;
        const unsigned count = in.Below(5);
        if (count == 0) return keys;
        static const TColumn Columns[] = {colN, colS, colA, colD};
        for (unsigned i = 0; i < count && count < 4; ++i)
            keys.push_back({Columns[in.Below(4)], in.Below(2) == 1, static_cast<TCase>(in.Below(3))});
        if (count == 4 || in.Below(2) == 0) keys.push_back({colId, in.Below(2) == 1, TCase::Sensitive});
        return keys;
    }
    void SetSort(TByteReader& in) {
        const std::vector<TSortKey> keys = RandomSort(in);
        const String text = SortText(keys);
        Note("\"" + Text(text) + "\"");
        Mutating([this, &text] { FTable.SetIndexFieldNames(text); });
        FModel.Sort = keys;
        FModel.KeepOrder();
        // A sort that raised leaves an order no rule fixes.
        if (FStepRaised) FModel.OrderOpen = true;
    }
    // Each call may meet a raise a step is armed with (Mutating); the user goes on with the next.
    void InstallFilter(unsigned kind) {
        Mutating([this] { FTable.SetFiltered(false); });
        if (kind == FilterKindCount) return;
        const TFilterKind& filter = FilterKinds[kind];
        if (*filter.Text) {
            Mutating([this] { FTable.SetOnFilterRecord(nullptr); });
            Mutating([this, &filter] { FTable.SetFilter(filter.Text); });
        } else {
            Mutating([this] { FTable.SetFilter(u""); });
            Mutating([this, kind] { FTable.SetOnFilterRecord(FilterEventOf(kind)); });
        }
        Mutating([this] { FTable.SetFiltered(true); });
    }
    TFilterRecordEvent FilterEventOf(unsigned kind) {
        if (kind == ThresholdFilterEvent)
            return [this](TDataSet* ds, bool& accept) {
                TField* n = ds->FieldByName(u"N");
                accept = !n->IsNull() && n->AsInteger() >= FModel.Threshold;
            };
        return [this](TDataSet* ds, bool& accept) { FilterRecord(ds, accept); };
    }
    static std::string FilterName(unsigned kind) {
        if (kind == FilterKindCount) return "off";
        if (kind == ThresholdFilterEvent) return "record filter event: N at least the threshold";
        return *FilterKinds[kind].Text ? "\"" + Text(FilterKinds[kind].Text) + "\"" : "record filter event";
    }
    void SetFilter(TByteReader& in) {
        const unsigned kind = in.Below(FilterKindCount + 1);
        Note(FilterName(kind));
        FModel.SetFilter(kind == FilterKindCount ? nullptr : &FilterKinds[kind]);
        InstallFilter(kind);
    }
    // The record filter event: the model's predicate, read from the record the dataset hands
    // over; armed, it raises at its k-th call after it said "hide" (the rule: the record is
    // shown all the same).
    void FilterRecord(TDataSet* ds, bool& accept) {
        TRow row;
        row.Id = ds->FieldByName(u"ID")->AsInteger();
        if (!ds->FieldByName(u"N")->IsNull()) row.N = ds->FieldByName(u"N")->AsInteger();
        accept = FilterKinds[RecordFilterEvent].Accepts(row, FModel.Threshold);
        if (FHandlerRaiseAt != 0 && ++FHandlerCalls == FHandlerRaiseAt) {
            FHandlerRaisedFor = row.Id;
            FArmed = TRaiser::None;
            FModel.AcceptedByError.insert(row.Id);
            accept = false;
            throw Exception(HandlerError);
        }
    }
    // Locate by N, by S or A (with or without case) or by N and S; the model's answer is the
    // first shown row that matches (after the search: a filter that raised may have shown one).
    void Locate(TByteReader& in) {
        const unsigned keys = in.Below(4);
        const bool insensitive = in.Below(2) == 1;
        const Integer n = static_cast<Integer>(in.Below(20));
        const String s = RandomText(in);
        const TCase textCase = insensitive ? TCase::Insensitive : TCase::Sensitive;
        auto matches = [&](const TRow& r) {
            const bool nMatches = r.N && *r.N == n;
            const bool sMatches = FCollators.Compare(r.S, s, textCase) == 0;
            switch (keys) {
                case 0: return nMatches;
                case 1: return sMatches;
                case 2: return FCollators.Compare(r.A, s, textCase) == 0;
                default: return nMatches && sMatches;
            }
        };
        static const char16_t* const Fields[] = {u"N", u"S", u"A", u"N;S"};
        const String fields = Fields[keys];
        const Variant values = keys == 0 ? Variant(n) : (keys < 3 ? Variant(s) : VarArrayOf({Variant(n), Variant(s)}));
        Note(Text(fields) + " = " + (keys == 0 || keys == 3 ? std::to_string(n) + " " : "") + (keys != 0 ? Text(s) : "") +
             (insensitive ? " case-insensitive" : ""));
        const bool onRecord = !FTable.IsEmpty();
        const Integer idBefore = onRecord ? Id() : 0;
        TLocateOptions options;
        if (insensitive) options.Include(loCaseInsensitive);
        bool located = false;
        Mutating([&] { located = FTable.Locate(fields, values, options); });
        if (FStepRaised) return;
        const auto shown = FModel.Shown();
        const auto found = std::find_if(shown.begin(), shown.end(), [&](const TRow* r) { return matches(*r); });
        if (located != (found != shown.end())) {
            Fail(std::string("Locate answered ") + (located ? "found" : "not found") + ", the model " +
                 (found != shown.end() ? "ID " + std::to_string((*found)->Id) : "none"));
            return;
        }
        if (!located) {
            if (onRecord && Id() != idBefore) Fail("a Locate that found nothing moved from ID " + std::to_string(idBefore));
            return;
        }
        const Integer k = static_cast<Integer>(found - shown.begin()) + 1;
        if (Id() != (*found)->Id || FTable.RecNo() != k)
            Fail("Locate stopped at ID " + std::to_string(Id()) + " RecNo " + std::to_string(FTable.RecNo()) +
                 ", the model's first match is ID " + std::to_string((*found)->Id) + " at " + std::to_string(k));
    }
    void Jump(TByteReader& in) {
        const Integer k = PickShown(in);
        if (k == 0) return;
        Note(std::to_string(k));
        GoTo(k);
    }
    // Closes and opens the table, which keeps its rows; while closed, cached updates may change.
    void Reopen(TByteReader& in) {
        const bool toggle = in.Below(2) == 1;
        Note(toggle ? (FModel.Cached ? "cached updates off" : "cached updates on") : "");
        Mutating([this] { FTable.Close(); });
        if (toggle) {
            FTable.SetCachedUpdates(!FModel.Cached);
            if (FModel.Cached) FModel.CancelAll();
            FModel.Cached = !FModel.Cached;
        }
        // Opening judges every record again.
        FModel.AcceptedByError.clear();
        FModel.VerdictsOpen = false;
        FModel.SeenShown.clear();
        if (!FTable.Active()) Mutating([this] { FTable.Open(); });
    }
    // The handlers told of a revert (each change reverted) or a cancel (before it reverts).
    void CacheHandlerTold() {
        ++FCacheCalls;
        if (FCacheRaiseAt == 0 || FCacheCalls != FCacheRaiseAt) return;
        FCacheRaiseAt = 0;
        FCacheRaised = true;
        FArmed = TRaiser::None;
        throw Exception(CacheHandlerError);
    }
    void Answer(TUpdateKind kind, TUpdateAction& action) {
        ++FApplyCalls;
        FHanded.emplace_back(kind, FTable.FieldByName(u"ID")->AsInteger());
        if (FApplyRaiseAt != 0 && FApplyCalls == FApplyRaiseAt) {
            FApplyRaiseAt = 0;
            FApplyRaised = true;
            FApplyFailedAt = FApplyCalls;
            FArmed = TRaiser::None;
            throw Exception(ApplyError);
        }
        const Integer id = FTable.FieldByName(u"ID")->AsInteger();
        if (FSkipOdd && id % 2 == 1) {
            action = uaSkip;
            return;
        }
        action = uaApplied;
        TField* n = FTable.FieldByName(u"N");
        if (FRewrite && kind != ukDelete && !n->IsNull()) n->SetNewValue(Variant((n->AsInteger() + 7) % 20));
    }
    // The model of an apply with the handler's present answers. The pending changes are handed
    // over in the order of their entries; an apply that raised ends at the change it was at: one
    // whose handler raised stays pending, one whose values written back the record filter of the
    // data raised on (or the renumbering after the last) keeps its answer.
    void ModelApply() {
        std::vector<TRow*> pending;
        for (TRow& r : FModel.Rows)
            if (FModel.Pending(r)) pending.push_back(&r);
        std::sort(pending.begin(), pending.end(), [](const TRow* a, const TRow* b) { return a->ChangeSeq < b->ChangeSeq; });
        CheckHanded(pending);
        std::size_t answered = pending.size();
        if (FApplyFailedAt != 0)
            answered = FApplyFailedAt - 1;
        else if (FStepRaised)
            answered = std::min<std::size_t>(answered, FApplyCalls);
        pending.resize(answered);
        FModel.ChangeMany([&] {
            for (TRow* r : pending) {
                if (FSkipOdd && r->Id % 2 == 1) continue;
                r->Applied = true;
                if (FRewrite && r->Status != TStatus::Deleted && r->N) r->N = (*r->N + 7) % 20;
            }
        });
    }
    // The changes the apply handler was handed are the model's pending ones, in the order of
    // their first change, each as its kind: all of them, or the first ones up to a raise.
    void CheckHanded(const std::vector<TRow*>& pending) {
        const std::vector<std::pair<TUpdateKind, Integer>> handed = std::exchange(FHanded, {});
        const bool whole = FApplyFailedAt == 0 && !FStepRaised;
        if (handed.size() > pending.size() || (whole && handed.size() != pending.size()))
            return Fail("the apply handed " + std::to_string(handed.size()) + " changes, the model has " +
                        std::to_string(pending.size()) + " pending");
        static const char* const Kinds[] = {"update", "insert", "delete"};
        for (std::size_t i = 0; i < handed.size(); ++i) {
            const TRow& r = *pending[i];
            const TUpdateKind want = r.Status == TStatus::Updated ? ukModify
                                     : r.Status == TStatus::Appended ? ukInsert
                                                                     : ukDelete;
            if (handed[i] != std::make_pair(want, r.Id))
                return Fail("change " + std::to_string(i + 1) + " the apply handed: the " +
                            Kinds[static_cast<int>(handed[i].first)] + " of ID " + std::to_string(handed[i].second) +
                            ", the model's: the " + Kinds[static_cast<int>(want)] + " of ID " + std::to_string(r.Id));
        }
    }
    void Apply(TByteReader& in) {
        FSkipOdd = in.Below(2) == 1;
        FRewrite = in.Below(2) == 1;
        if (!FModel.Cached) return;
        Note(std::string(FSkipOdd ? "odd keys skipped" : "all applied") + (FRewrite ? ", N rewritten" : ""));
        FApplyCalls = 0;
        FHanded.clear();
        Mutating([this] { FTable.ApplyUpdates(); });
        ModelApply();
    }
    void Commit(TByteReader&) {
        if (!FModel.Cached) return;
        const auto pending = static_cast<unsigned>(
            std::count_if(FModel.Rows.begin(), FModel.Rows.end(), [&](const TRow& r) { return FModel.Pending(r); }));
        FApplyCalls = 0;
        FHanded.clear();
        Mutating([this] { FTable.CommitUpdates(); });
        if (pending > 0) ModelApply();
        // An apply that raised before it handed every change over settles nothing; a commit
        // may also raise after its apply, before it settles, or while it renumbers what it
        // settled.
        if (FApplyFailedAt != 0 || (FStepRaised && FApplyCalls < pending)) return;
        if (FStepRaised) FOtherWholeStates.push_back(FModel);
        std::vector<TRow> kept;
        for (TRow& r : FModel.Rows) {
            if (r.Status != TStatus::Unmodified && r.Applied) {
                if (r.Status == TStatus::Deleted) continue;
                r.Status = TStatus::Unmodified;
                r.Applied = false;
                r.ChangeSeq = 0;
                r.OldN.reset();
                r.OldS.clear();
                r.OldA.clear();
            }
            kept.push_back(r);
        }
        FModel.Rows = kept;
    }
    void Cancel(TByteReader&) {
        if (!FModel.Cached) return;
        // A revert whose sort raises (the calculated field) ends the cancel there: the changes
        // before it reverted, that one and those after it still pending.
        std::vector<TModel> partial;
        if (FArmed == TRaiser::CalcField) partial = CancelledUpTo();
        Mutating([this] { FTable.CancelUpdates(); });
        if (FStepRaised)
            for (const TModel& state : partial) FOtherWholeStates.push_back(state);
        FModel.CancelAll();
    }
    // The model with the first i changes reverted, for each i short of all.
    std::vector<TModel> CancelledUpTo() {
        std::vector<const TRow*> changes;
        for (const TRow& r : FModel.Rows)
            if (r.ChangeSeq != 0) changes.push_back(&r);
        std::sort(changes.begin(), changes.end(), [](const TRow* a, const TRow* b) { return a->ChangeSeq < b->ChangeSeq; });
        std::vector<TModel> states;
        for (std::size_t i = 1; i < changes.size(); ++i) {
            TModel state(FModel);
            for (std::size_t j = 0; j < i; ++j) {
                const Integer id = changes[j]->Id;
                if (state.Find(id)->Status == TStatus::Appended)
                    state.Remove(id);
                else
                    state.Revert(*state.Find(id));
            }
            states.push_back(state);
        }
        return states;
    }
    // Reverts the change of the shown row k, when it has one.
    void Revert(TByteReader& in) {
        if (!FModel.Cached) return;
        std::vector<Integer> changed;
        const auto shown = FModel.Shown();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i]->Status != TStatus::Unmodified) changed.push_back(static_cast<Integer>(i + 1));
        if (changed.empty()) return;
        const Integer k = changed[in.Next() % changed.size()];
        if (!GoTo(k)) return;
        const Integer id = Id();
        Note("RecNo " + std::to_string(k) + " ID " + std::to_string(id));
        Mutating([this] { FTable.RevertRecord(); });
        TRow& row = *FModel.Find(id);
        if (row.Status == TStatus::Appended)
            FModel.Remove(id);
        else
            FModel.Revert(row);
        FModel.KeepOrder();
    }
    // An apply without its commit, then any step: the server holds what was applied until the
    // commit, so a later change of an applied record (its delete included) is handed to the
    // next apply.
    void ApplyThen(TByteReader& in) {
        static const TOperation Next[] = {
            {"delete", &TRun::Delete},   {"edit", &TRun::Edit},       {"insert", &TRun::Insert},
            {"append", &TRun::Append},   {"revert", &TRun::Revert},   {"cancel", &TRun::Cancel},
            {"commit", &TRun::Commit},   {"apply", &TRun::Apply},     {"restore", &TRun::Restore},
            {"refresh", &TRun::Reopen},  {"a step raises", &TRun::RaiseDuringStep},
            {"cancel a new record", &TRun::CancelNewRecord},
            {"edit a record the filter cannot judge", &TRun::EditUnjudgeable},
        };
        const TOperation& next = Next[in.Below(sizeof(Next) / sizeof(Next[0]))];
        Apply(in);
        if (!FFailure.empty()) return;
        Check();
        if (!FFailure.empty()) return;
        Note(std::string("; then ") + next.Name + ":");
        FRowsAtStepStart = FModel.Rows;
        (this->*next.Do)(in);
    }
    // An insert (before the shown row k) or an append cancelled; the calculated field may raise
    // at its call k as the cancel reads the records again. The record shown afterwards is one
    // the table holds, and the user's next edit or delete acts on it.
    void CancelNewRecord(TByteReader& in) {
        const bool append = in.Below(2) == 0;
        const Integer k = PickShown(in);
        const unsigned raiseAt = in.Below(6);
        const TRow row = NewRow(in);
        Note(std::string(append ? "append" : "insert before RecNo " + std::to_string(k)) + " of " + Text(row) +
             (raiseAt ? ", the calculated field raising at call " + std::to_string(raiseAt) : ""));
        if (!append && k > 0 && !GoTo(k)) return;
        if (append)
            FTable.Append();
        else
            FTable.Insert();
        SetValues(row);
        FCalcCalls = 0;
        FCalcRaisedOnPosted = false;
        FArmed = raiseAt ? TRaiser::CalcField : TRaiser::None;
        FArmedAt = raiseAt;
        Mutating([this] { FTable.Cancel(); });
        FArmed = TRaiser::None;
        if (FTable.State() != dsBrowse) return Fail("the cancel left the table in edit");
        if (FStepRaised) StepOnRowShown(in);
    }
    // Applied changes become pending again.
    void Restore(TByteReader&) {
        if (!FModel.Cached) return;
        Mutating([this] { FTable.RestoreUpdates(); });
        for (TRow& r : FModel.Rows)
            if (r.ChangeSeq != 0) r.Applied = false;
    }

    // --- filters that raise ---

    // The record filter of the data: it shows every record, and raises when armed; it goes
    // with the guard answered.
    auto InstallDataFilter() {
        FTable.Data()->SetFilterMDFunc([this](void* recBuf) {
            if (FDataRaiseAt != 0 && ++FDataCalls == FDataRaiseAt) {
                FDataRaiseAt = 0;
                FDataRaised = true;
                FArmed = TRaiser::None;
                // The verdict on the values the server side stored (a key it gave among them)
                // meets a record it holds: the record stands shown.
                if (FServerStored && FPosting && KeyOf(recBuf) == *FPosting) FModel.AcceptedByError.insert(*FPosting);
                throw Exception(DataFilterError);
            }
            return true;
        });
        return Finally([this] {
            FDataRaiseAt = 0;
            FDataRaised = false;
            FTable.Data()->SetFilterMDFunc(nullptr);
        });
    }
    Integer KeyOf(void* recBuf) {
        Integer id = 0;
        bool blank = false;
        FTable.Data()->GetField(1, recBuf, &id, blank);
        return blank ? 0 : id;
    }
    // The record filter event raises at its k-th call during a filter, a sort, a locate, a
    // reopening or an apply: the step goes on, the application's handler hears the error once,
    // and the record being judged is shown. That verdict stays until the record is judged
    // again, which no rule ties to a step short of a filter change: the rows are compared right
    // after the step, and again once the filter has judged them all afresh.
    void RaiseInHandler(TByteReader& in) {
        static const char* const Roads[] = {"filter", "sort", "locate", "reopen", "apply"};
        const unsigned road = in.Below(5);
        const unsigned k = 1 + in.Below(16);
        if (FModel.Filter != &FilterKinds[RecordFilterEvent]) {
            FModel.SetFilter(&FilterKinds[RecordFilterEvent]);
            InstallFilter(RecordFilterEvent);
        }
        if (road == 1 || road == 2) LeaveVerdictsToGive();
        if (!FFailure.empty()) return;
        Note(std::string("at call ") + std::to_string(k) + " of a " + Roads[road] + ":");
        FShownErrors.clear();
        FHandlerCalls = 0;
        FHandlerRaisedFor.reset();
        FHandlerRaiseAt = k;
        auto disarm = Finally([this] { FHandlerRaiseAt = 0; });
        switch (road) {
            case 0:
                FModel.SetFilter(&FilterKinds[RecordFilterEvent]);
                FTable.SetFiltered(false);
                FTable.SetFiltered(true);
                break;
            case 1: SetSort(in); break;
            case 2: Locate(in); break;
            case 3: Reopen(in); break;
            default: Apply(in); break;
        }
        FHandlerRaiseAt = 0;
        if (!FFailure.empty()) return;
        if (!HandlerErrorsShownAsRaised()) return;
        Check();
        if (!FFailure.empty()) return;
        Note("; judged again");
        FModel.SetFilter(&FilterKinds[RecordFilterEvent]);
        FTable.SetFiltered(false);
        FTable.SetFiltered(true);
    }

    // A sort or a search judges only the records whose verdict is still to be given: a filter
    // change that a record filter of the data broke off at its first call leaves them all so.
    void LeaveVerdictsToGive() {
        auto remove = InstallDataFilter();
        Note("(verdicts left to give)");
        FTable.SetFiltered(false);
        FDataCalls = 0;
        FDataRaiseAt = 1;
        Guarded([this] { FTable.SetFiltered(true); });
    }

    // A record filter of the data (the kind a detail's link to its master sets, which the
    // dataset's own filters leave in place) raises at its k-th call during a filter change, a
    // sort that follows such a change, a reopening or a walk, one to three times: each call of the table that meets it
    // raises the error. Afterwards, with the filter no longer raising, no row is lost, and the
    // count and the record numbers are those of the rows shown.
    void RaiseInRecordFilter(TByteReader& in) {
        auto remove = InstallDataFilter();
        const unsigned count = 1 + in.Below(3);
        for (unsigned i = 0; i < count && FFailure.empty(); ++i) {
            const unsigned road = in.Below(5);
            FDataCalls = 0;
            FDataRaiseAt = 1 + in.Below(static_cast<unsigned>(FModel.Rows.size()) + 2);
            Note("at call " + std::to_string(FDataRaiseAt) + " of a");
            switch (road) {
                case 0: RaisingFilterChange(in, false); break;
                case 1:
                    // The verdicts a filter change that raised left to give are given by the sort.
                    RaisingFilterChange(in, true);
                    FDataCalls = 0;
                    FDataRaiseAt = 1 + in.Below(8);
                    Note("; at call " + std::to_string(FDataRaiseAt) + " of a");
                    RaisingSort(in);
                    break;
                case 2:
                    Note("reopening");
                    Guarded([this] { FTable.Close(); });
                    Guarded([this] { FTable.Open(); });
                    break;
                default: {
                    const Integer k = PickShown(in);
                    Note("walk to " + std::to_string(k));
                    Guarded([this] { FTable.First(); });
                    if (k > 0) Guarded([this, k] { FTable.SetRecNo(k); });
                    Guarded([this] { FTable.Last(); });
                    break;
                }
            }
            FDataRaiseAt = 0;
            // An opening that raised leaves the table closed.
            if (FFailure.empty() && !FTable.Active()) {
                Note("; opened again");
                FTable.Open();
            }
        }
        if (!FFailure.empty()) return;
        Check();
        if (!FFailure.empty() || !FModel.Filter) return;
        // The rows the filter hides are there too.
        const TFilterKind* filter = FModel.Filter;
        Note("; unfiltered");
        FModel.SetFilter(nullptr);
        FTable.SetFiltered(false);
        Check();
        if (!FFailure.empty()) return;
        Note("; filtered again");
        FModel.SetFilter(filter);
        FTable.SetFiltered(true);
    }
    // Armed for the last call only, the filter raises while the change judges the records.
    void RaisingFilterChange(TByteReader& in, bool lastCallOnly) {
        const unsigned kind = in.Below(FilterKindCount + 1);
        Note("filter " + FilterName(kind));
        FModel.SetFilter(kind == FilterKindCount ? nullptr : &FilterKinds[kind]);
        const unsigned raiseAt = std::exchange(FDataRaiseAt, lastCallOnly ? 0 : FDataRaiseAt);
        if (kind == FilterKindCount) FDataRaiseAt = raiseAt;
        Guarded([this] { FTable.SetFiltered(false); });
        if (kind == FilterKindCount) return;
        if (*FilterKinds[kind].Text) {
            Guarded([this] { FTable.SetOnFilterRecord(nullptr); });
            Guarded([this, kind] { FTable.SetFilter(FilterKinds[kind].Text); });
        } else {
            Guarded([this] { FTable.SetFilter(u""); });
            Guarded([this, kind] { FTable.SetOnFilterRecord(FilterEventOf(kind)); });
        }
        FDataRaiseAt = raiseAt;
        Guarded([this] { FTable.SetFiltered(true); });
    }
    // A sort that raised leaves an order no rule fixes.
    void RaisingSort(TByteReader& in) {
        const std::vector<TSortKey> keys = RandomSort(in);
        const String text = SortText(keys);
        Note("sort \"" + Text(text) + "\"");
        FModel.Sort = keys;
        FModel.KeepOrder();
        if (Guarded([this, &text] { FTable.SetIndexFieldNames(text); })) FModel.OrderOpen = true;
    }
    // Runs a call of the table; answers whether it raised the record filter's error, which it
    // must when that filter raised meanwhile. Any other error goes on.
    template <typename Call>
    bool Guarded(Call call) {
        try {
            call();
        } catch (const Exception& e) {
            if (!std::exchange(FDataRaised, false) || e.Message() != DataFilterError) throw;
            Note("(raised)");
            return true;
        }
        if (std::exchange(FDataRaised, false)) Fail("the record filter raised and the table's call did not");
        return false;
    }

    // A table call of a step that changes the table or its view. Armed by RaiseDuringStep, the
    // call may meet the raise: the error of the record filter of the data or of the apply
    // handler is then noted (FStepRaised) and the step goes on with its model, as the user does
    // after the error: an edit that could not be posted is cancelled, a table left closed opened.
    template <typename Call>
    void Mutating(Call call) {
        const bool arming = FArmed != TRaiser::None;
        if (arming) {
            FHandlerRaiseAt = FArmed == TRaiser::FilterEvent ? FArmedAt : 0;
            FDataRaiseAt = FArmed == TRaiser::DataFilter ? FArmedAt : 0;
            FApplyRaiseAt = FArmed == TRaiser::ApplyHandler ? FArmedAt : 0;
            FCacheRaiseAt = FArmed == TRaiser::CacheHandler ? FArmedAt : 0;
            FCalcRaiseAt = FArmed == TRaiser::CalcField ? FArmedAt : 0;
        }
        bool raised = false;
        try {
            call();
        } catch (const Exception& e) {
            const bool dataFilter = std::exchange(FDataRaised, false) && e.Message() == DataFilterError;
            const bool applyHandler = std::exchange(FApplyRaised, false) && e.Message() == ApplyError;
            const bool cacheHandler = std::exchange(FCacheRaised, false) && e.Message() == CacheHandlerError;
            const bool calcField = std::exchange(FCalcRaised, false) && e.Message() == CalcError;
            if (!dataFilter && !applyHandler && !cacheHandler && !calcField) throw;
            raised = true;
        }
        if (arming) FHandlerRaiseAt = FDataRaiseAt = FApplyRaiseAt = FCacheRaiseAt = FCalcRaiseAt = 0;
        if (!raised) {
            if (std::exchange(FDataRaised, false) || std::exchange(FApplyRaised, false) ||
                std::exchange(FCacheRaised, false) || std::exchange(FCalcRaised, false))
                Fail("a filter or a handler raised and the table's call did not");
            return;
        }
        FStepRaised = true;
        Note("(raised)");
        if (FTable.State() == dsInsert || FTable.State() == dsEdit) FTable.Cancel();
        if (!FTable.Active()) FTable.Open();
    }

    // A step during which the record filter event, the record filter of the data or the apply
    // handler raises at its k-th call: any change (insert, edit, delete, the revert of one
    // change, apply, commit, the cancel and the restore of cached updates) or a filter, sort,
    // locate or refresh. The record filter event's error goes to the application's handler and
    // the record is shown (see RaiseInHandler); the others reach the caller.
    // The rule the model holds: a step that raises leaves the table as it was before the step,
    // or whole, as the model has it after the step; never half of a change. An apply is a step
    // per change: the changes handed over before the one it ended at keep their answers, and so
    // does that one when its values written back raised; one whose handler raised stays pending,
    // and so do those after it. Told apart by the records of the cache's list, hidden and
    // deleted ones included (their values, status and whether applied), then checked in full.
    void RaiseDuringStep(TByteReader& in) {
        static const TOperation Steps[] = {
            {"insert", &TRun::Insert}, {"edit", &TRun::Edit},     {"delete", &TRun::Delete},
            {"post keyed by the server", &TRun::KeyAtPost},
            {"revert", &TRun::Revert}, {"apply", &TRun::Apply},   {"commit", &TRun::Commit},
            {"cancel", &TRun::Cancel}, {"restore", &TRun::Restore}, {"filter", &TRun::SetFilter},
            {"sort", &TRun::SetSort},  {"locate", &TRun::Locate}, {"refresh", &TRun::Reopen},
        };
        static const char* const Raisers[] = {"the record filter event", "the record filter of the data",
                                              "the apply handler", "the handler of changes",
                                              "the calculated field"};
        const unsigned raiser = in.Below(5);
        const TOperation& step = Steps[in.Below(sizeof(Steps) / sizeof(Steps[0]))];
        const unsigned rows = static_cast<unsigned>(FModel.Rows.size());
        const unsigned k = 1 + in.Below(raiser == 1 ? rows + 2 : (raiser == 3 ? 6 : (raiser == 4 ? 3 * rows + 8 : 12)));
        if (raiser == 0 && FModel.Filter != &FilterKinds[RecordFilterEvent]) {
            FModel.SetFilter(&FilterKinds[RecordFilterEvent]);
            InstallFilter(RecordFilterEvent);
        }
        Note(std::string(Raisers[raiser]) + " at call " + std::to_string(k) + " of a " + step.Name + ":");
        auto removeDataFilter = InstallDataFilter();
        FShownErrors.clear();
        FHandlerCalls = FDataCalls = FApplyCalls = FCacheCalls = FCalcCalls = 0;
        FCalcRaisedOnPosted = false;
        FApplyFailedAt = 0;
        FHandlerRaisedFor.reset();
        FStepRaised = false;
        FOtherWholeStates.clear();
        FArmed = static_cast<TRaiser>(raiser + 1);
        FArmedAt = k;
        const TModel before(FModel);
        if (raiser == 0 && step.Do == &TRun::SetFilter) {
            // The record filter event judges every record afresh.
            FModel.SetFilter(&FilterKinds[RecordFilterEvent]);
            Mutating([this] {
                FTable.SetFiltered(false);
                FTable.SetFiltered(true);
            });
        } else {
            (this->*step.Do)(in);
        }
        FArmed = TRaiser::None;
        FApplyFailedAt = 0;
        if (!FFailure.empty()) return;
        if (raiser == 0) {
            CheckHandlerErrorShown();
            return;
        }
        if (!FStepRaised) return;
        ChooseStateLeft(before);
        if (!FFailure.empty()) return;
        if (raiser == 4) CalculatedFieldRaised();
        // A change of the records (not a filter, a sort, a search or a refresh).
        if (&step < &Steps[9]) StepOnRowShown(in);
        if (!FFailure.empty() || FModel.AcceptedByError.empty()) return;
        // The record a verdict on the server's values left shown is checked so, and then
        // judged afresh.
        Check();
        if (!FFailure.empty()) return;
        Note("; judged again");
        FModel.SetFilter(FModel.Filter);
        if (!FModel.Filter) return;
        FTable.SetFiltered(false);
        FTable.SetFiltered(true);
    }
    // A record placed while its sort by the calculated field raised stands where the comparisons
    // so far put it, in an order no rule fixes. The record a post stored at the server side may
    // have met the raise judging its values (it is then shown, as a verdict that raised on the
    // values the server completed leaves it) or placing them (it has its verdict).
    void CalculatedFieldRaised() {
        if (std::any_of(FModel.Sort.begin(), FModel.Sort.end(), [](const TSortKey& key) { return key.Column == colD; }))
            FModel.OrderOpen = true;
        if (!FCalcRaisedOnPosted || !FModel.Filter) return;
        const TRow* row = FModel.Find(*FPosting);
        if (!row || FModel.Visible(*row)) return;
        if (!VarIsNull(FTable.Lookup(u"ID", Variant(row->Id), u"ID"))) FModel.AcceptedByError.insert(row->Id);
    }
    // The user goes on with the record shown after the error: an edit of its N or its delete.
    // The record shown is one the model shows, and the step acts on it.
    void StepOnRowShown(TByteReader& in) {
        const bool del = in.Below(2) == 0;
        const std::optional<Integer> n = RandomN(in);
        if (!FTable.Active() || FTable.State() != dsBrowse || FTable.IsEmpty()) return;
        const Integer id = Id();
        TRow* row = FModel.Find(id);
        // Under a threshold changed without filtering again, the verdicts are observed after
        // the step (ObserveVerdicts): the record shown is then one the table holds.
        const bool held = row && !(FModel.Cached && row->Status == TStatus::Deleted);
        if (!held || (!FModel.VerdictsOpen && !FModel.Visible(*row))) {
            Fail("after the error the table shows ID " + std::to_string(id) + ", which the model does not show");
            return;
        }
        // Its number and the count are those of the rows shown, in the order the table holds
        // them (a step that raised may have left a record where it stood).
        if (!FModel.VerdictsOpen) {
            Integer recNo = 0, count = 0;
            auto* data = dynamic_cast<TMemData*>(FTable.Data());
            for (PItemHeader item = data->FirstItem(); item; item = item->Next) {
                Integer itemId = 0;
                bool blank = false;
                data->GetField(1, TBlockManager::GetRecordPtr(item), &itemId, blank);
                const TRow* r = FModel.Find(itemId);
                if (!r || !FModel.Visible(*r)) continue;
                ++count;
                if (itemId == id) recNo = count;
            }
            if (FTable.RecNo() != recNo || FTable.RecordCount() != count) {
                Fail("after the error the record shown, ID " + std::to_string(id) + ", has RecNo " +
                     std::to_string(FTable.RecNo()) + " of " + std::to_string(FTable.RecordCount()) + ", its place is " +
                     std::to_string(recNo) + " of " + std::to_string(count));
                return;
            }
        }
        Note(del ? "; the record shown, ID " + std::to_string(id) + ", deleted"
                 : "; the record shown, ID " + std::to_string(id) + ", edited to N " + Text(n));
        FServerStored = false;
        FPosting = id;
        if (del) {
            FTable.Delete();
            ModelDelete(id);
            return;
        }
        FTable.Edit();
        SetN(n);
        FTable.Post();
        NoteEdited(*row);
        row->N = n;
        // Judged on its new values.
        FModel.AcceptedByError.erase(id);
        FModel.KeepOrder();
    }
    // The application's handler heard the record filter event's error exactly when the event
    // raised; the errors heard are forgotten for the next step.
    bool HandlerErrorsShownAsRaised() {
        if (FHandlerRaisedFor) Note("raised judging ID " + std::to_string(*FHandlerRaisedFor));
        const std::size_t errors = FHandlerRaisedFor ? 1 : 0;
        if (FShownErrors.size() != errors || (errors == 1 && FShownErrors[0] != HandlerError)) {
            Fail("the application's exception handler heard " + std::to_string(FShownErrors.size()) +
                 " errors (the first: \"" + (FShownErrors.empty() ? std::string() : Text(FShownErrors[0])) +
                 "\"), the handler raised " + std::to_string(errors));
            return false;
        }
        FShownErrors.clear();
        return true;
    }
    // The record filter event raised at most once, and its error reached the application's
    // handler; the step completed. The record it was judging was shown then, but a change may
    // judge a record twice (its old values, then its new ones), so the rows are judged again
    // before they are checked.
    void CheckHandlerErrorShown() {
        if (!HandlerErrorsShownAsRaised()) return;
        if (FModel.Filter != &FilterKinds[RecordFilterEvent]) return;
        Note("; judged again");
        FModel.SetFilter(&FilterKinds[RecordFilterEvent]);
        FTable.SetFiltered(false);
        FTable.SetFiltered(true);
    }

    // A record of the cache's list as the choice between the states a step that raised may
    // leave sees it.
    using TListedRecord = std::tuple<Integer, std::optional<Integer>, String, String, int, bool>;
    std::vector<TListedRecord> TableList() {
        std::vector<TListedRecord> list;
        auto* data = dynamic_cast<TMemData*>(FTable.Data());
        if (!data) return list;
        for (PItemHeader item = data->FirstItem(); item; item = item->Next) {
            void* rec = TBlockManager::GetRecordPtr(item);
            Integer id = 0, n = 0;
            bool blank = false;
            data->GetField(1, rec, &id, blank);
            data->GetField(2, rec, &n, blank);
            Variant text[2];
            data->GetFieldAsVariant(3, rec, text[0]);
            data->GetFieldAsVariant(4, rec, text[1]);
            list.emplace_back(id, blank ? std::nullopt : std::optional<Integer>(n), VarToStr(text[0]), VarToStr(text[1]),
                              static_cast<int>(item->Status), item->UpdateResult == urApplied);
        }
        std::sort(list.begin(), list.end());
        return list;
    }
    static std::vector<TListedRecord> ModelList(const TModel& model) {
        std::vector<TListedRecord> list;
        for (const TRow& r : model.Rows) list.emplace_back(r.Id, r.N, r.S, r.A, static_cast<int>(r.Status), r.Applied);
        std::sort(list.begin(), list.end());
        return list;
    }
    // The model becomes the state the table was left in: whole (the model after the step, or
    // another whole state the step told of), else as before the step.
    void ChooseStateLeft(const TModel& before) {
        const std::vector<TListedRecord> left = TableList();
        if (left == ModelList(FModel)) {
            Note("; left whole");
            return;
        }
        for (const TModel& other : FOtherWholeStates) {
            if (left != ModelList(other)) continue;
            Note("; left whole");
            FModel.Take(other);
            return;
        }
        if (left == ModelList(before)) {
            Note("; left as before");
            FModel.Take(before);
            return;
        }
        Fail("a step that raised left the table neither as before it nor whole: " + std::to_string(left.size()) +
             " records, the model " + std::to_string(before.Rows.size()) + " before and " +
             std::to_string(FModel.Rows.size()) + " after");
    }

    // --- the check after every step ---

    void Check() {
        ObserveVerdicts();
        if (!FFailure.empty()) return;
        if (FModel.OrderOpen) {
            CheckShownInAnyOrder();
            if (!FFailure.empty()) return;
            // A sort by a total order puts the rows where the rules say, whatever order they had.
            std::vector<TSortKey> keys = FModel.Sort;
            if (keys.empty() || keys.back().Column != colId) keys.push_back({colId, false, TCase::Sensitive});
            Note("; sorted by \"" + Text(SortText(keys)) + "\"");
            FTable.SetIndexFieldNames(u"");
            FTable.SetIndexFieldNames(SortText(keys));
            FModel.Sort = keys;
            FModel.OrderOpen = false;
            FModel.KeepOrder();
        }
        const auto shown = FModel.Shown();
        if (FTable.RecordCount() != static_cast<Integer>(shown.size())) {
            Fail("RecordCount " + std::to_string(FTable.RecordCount()) + ", the model shows " + std::to_string(shown.size()));
            return;
        }
        CheckWalk(shown, true);
        if (FFailure.empty()) CheckWalk(shown, false);
        if (FFailure.empty()) CheckLookups();
    }
    // While the verdicts are open the rows shown are taken from the table, each checked: a row
    // whose values the step changed (or a new one) has the verdict the filter gives now, any
    // other that or the one it had after the last step; a deleted one is hidden, one shown by
    // an error shown.
    void ObserveVerdicts() {
        if (!FModel.Filter || !FModel.VerdictsOpen) return;
        std::set<Integer> shown;
        for (FTable.First(); !FTable.Eof(); FTable.Next()) shown.insert(Id());
        std::map<Integer, const TRow*> before;
        for (const TRow& r : FRowsAtStepStart) before.emplace(r.Id, &r);
        for (const TRow& r : FModel.Rows) {
            const bool isShown = shown.erase(r.Id) > 0;
            const auto was = before.find(r.Id);
            const bool changed = was == before.end() || !SameValues(*was->second, r);
            bool allowed;
            if (FModel.Cached && r.Status == TStatus::Deleted)
                allowed = !isShown;
            else if (FModel.AcceptedByError.count(r.Id))
                allowed = isShown;
            else
                allowed = isShown == FModel.AcceptedNow(r) || (!changed && isShown == (FModel.SeenShown.count(r.Id) > 0));
            if (!allowed)
                return Fail(std::string("under a threshold changed without filtering again, ") + Text(r) +
                            (isShown ? " is shown" : " is hidden") + " (threshold " + std::to_string(FModel.Threshold) +
                            (changed ? ", its values changed" : "") + ")");
            if (isShown) FModel.SeenShown.insert(r.Id); else FModel.SeenShown.erase(r.Id);
        }
        if (!shown.empty()) Fail("the table shows ID " + std::to_string(*shown.begin()) + ", which the model lacks");
    }
    // The rows shown, their values, their numbers and their count, in whatever order.
    void CheckShownInAnyOrder() {
        const auto shown = FModel.Shown();
        if (FTable.RecordCount() != static_cast<Integer>(shown.size())) {
            Fail("RecordCount " + std::to_string(FTable.RecordCount()) + ", the model shows " + std::to_string(shown.size()));
            return;
        }
        std::map<Integer, const TRow*> unseen;
        for (const TRow* r : shown) unseen.emplace(r->Id, r);
        Integer recNo = 0;
        for (FTable.First(); !FTable.Eof(); FTable.Next()) {
            ++recNo;
            const TRow got = Current();
            const auto want = unseen.find(got.Id);
            if (want == unseen.end() || !SameValues(*want->second, got) || FTable.RecNo() != recNo) {
                Fail("walking in any order, row " + std::to_string(recNo) + ": " + Text(got) + " RecNo " +
                     std::to_string(FTable.RecNo()) +
                     (want == unseen.end() ? "; the model shows no such row, or showed it already"
                                           : "; the model: " + Text(*want->second)));
                return;
            }
            unseen.erase(want);
        }
        if (!unseen.empty())
            Fail("walking in any order: " + std::to_string(unseen.size()) + " rows of the model not shown, the first " +
                 Text(*unseen.begin()->second));
    }
    void CheckWalk(const std::vector<const TRow*>& shown, bool forward) {
        std::size_t i = 0;
        const char* way = forward ? "forward" : "backward";
        if (forward)
            FTable.First();
        else
            FTable.Last();
        for (; forward ? !FTable.Eof() : !FTable.Bof(); forward ? FTable.Next() : FTable.Prior(), ++i) {
            if (i >= shown.size()) {
                Fail(std::string("walking ") + way + ": more rows than the model's " + std::to_string(shown.size()));
                return;
            }
            const TRow& want = *shown[forward ? i : shown.size() - 1 - i];
            const Integer recNo = static_cast<Integer>(forward ? i + 1 : shown.size() - i);
            const TRow got = Current();
            if (!SameValues(got, want) || FTable.RecNo() != recNo) {
                Fail(std::string("walking ") + way + ", row " + std::to_string(recNo) + ": " + Text(got) + " RecNo " +
                     std::to_string(FTable.RecNo()) + "; the model: " + Text(want));
                return;
            }
        }
        if (i != shown.size())
            Fail(std::string("walking ") + way + ": " + std::to_string(i) + " rows, the model shows " +
                 std::to_string(shown.size()));
    }
    // A look-up of every key ever given: N of a shown row, Null otherwise; the position stays.
    void CheckLookups() {
        const Integer recNo = FTable.RecNo();
        const Integer keys = FModel.NextId - 1, sample = FOptions.LookupSample;
        for (Integer i = 0; i < std::min(keys, sample); ++i) {
            const Integer id = keys <= sample ? i + 1 : (i < sample / 2 ? 1 + i * (keys / (sample / 2)) : keys - (i - sample / 2));
            const TRow* row = FModel.Find(id);
            const bool visible = row && FModel.Visible(*row);
            const Variant got = FTable.Lookup(u"ID", Variant(id), u"N");
            const std::optional<Integer> gotN = VarIsNull(got) ? std::nullopt : std::optional<Integer>(static_cast<Integer>(got));
            const bool answered = !VarIsNull(got);
            const std::optional<Integer> wantN = visible ? row->N : std::nullopt;
            if (gotN != wantN || (answered && !visible)) {
                Fail("Lookup of ID " + std::to_string(id) + " gave " + Text(gotN) + ", the model " +
                     (visible ? Text(wantN) : "no shown row"));
                return;
            }
        }
        if (FTable.RecNo() != recNo) Fail("a Lookup moved the table from RecNo " + std::to_string(recNo));
    }
};

// Edits and appends come twice, so that most steps change rows, and sorts twice, so that rows
// tie and move among equals often.
inline const TRun::TOperation TRun::Operations[] = {
    {"append", &TRun::Append},  {"insert", &TRun::Insert},     {"edit", &TRun::Edit},
    {"edit", &TRun::Edit},      {"delete", &TRun::Delete},     {"sort", &TRun::SetSort},
    {"filter", &TRun::SetFilter}, {"locate", &TRun::Locate},   {"jump", &TRun::Jump},
    {"reopen", &TRun::Reopen},  {"apply", &TRun::Apply},       {"commit", &TRun::Commit},
    {"cancel", &TRun::Cancel},  {"append", &TRun::Append},     {"sort", &TRun::SetSort},
    {"filter handler raises", &TRun::RaiseInHandler},
    {"record filter raises", &TRun::RaiseInRecordFilter},
    {"revert", &TRun::Revert},  {"restore", &TRun::Restore},
    {"a step raises", &TRun::RaiseDuringStep}, {"a step raises", &TRun::RaiseDuringStep},
    {"post keyed by the server", &TRun::KeyAtPost},
    {"the threshold changes", &TRun::ChangeThreshold},
    {"edit a record the filter cannot judge", &TRun::EditUnjudgeable},
    {"apply, then", &TRun::ApplyThen},
    {"cancel a new record", &TRun::CancelNewRecord},
};
inline const unsigned TRun::OperationCount = sizeof(TRun::Operations) / sizeof(TRun::Operations[0]);

// Runs the steps on a fresh table: an empty text when every step matched the model, else the
// difference and the steps that led to it.
inline std::string RunTableSteps(const std::uint8_t* data, std::size_t size, const TRunOptions& options,
                                 std::size_t* stepsTaken = nullptr) {
    TRun run;
    std::string failure = run.Run(data, size, options);
    if (stepsTaken) *stepsTaken = run.StepsTaken();
    return failure;
}

}  // namespace TableSteps
