#pragma once
// The in-memory table (and so the record cache under it) driven by a list of steps and checked
// after every step against a plain model: a vector of rows in the cache's list order, sorted
// with std::stable_sort by a comparison written here from the rules (nulls first, descending
// columns reversed, text through an ICU collator opened here), filtered by predicates written
// here. Steps insert, edit and delete with cached updates on or off, sort by one or several
// columns, filter, locate, look up, jump by record number, close and open, apply, commit and
// cancel. After each step the rows shown walking forward and back, their record numbers, the
// record count and a look-up of every key must be the model's.
//
// Input: bytes, read as steps; each step is an operation byte and the bytes its arguments take
// (missing bytes read as 0). Shared by the fuzz target TableSteps and the suite, which feeds it
// seeded random bytes.
#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

struct TRow {
    Integer Id = 0;
    std::optional<Integer> N;
    String S;
    // The values before the first cached change of an updated record.
    std::optional<Integer> OldN;
    String OldS;
    TStatus Status = TStatus::Unmodified;
    bool Applied = false;
};

enum TColumn { colId, colN, colS };
enum class TCase { Sensitive, Insensitive, Binary };

struct TSortKey {
    TColumn Column;
    bool Descending;
    TCase Case;
};

// Text in the collation locale, through ICU directly: tertiary strength tells case apart,
// secondary ignores it.
class TCollators {
public:
    explicit TCollators(const char* locale) {
        UErrorCode status = U_ZERO_ERROR;
        FSensitive.reset(ucol_open(locale, &status));
        FInsensitive.reset(ucol_open(locale, &status));
        ucol_setStrength(FSensitive.get(), UCOL_TERTIARY);
        ucol_setStrength(FInsensitive.get(), UCOL_SECONDARY);
    }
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
struct TFilterKind {
    const char16_t* Text;   // empty: the record filter event
    bool (*Accepts)(const TRow& row);
};
inline const TFilterKind FilterKinds[] = {
    {u"N > 10", [](const TRow& r) { return r.N && *r.N > 10; }},
    {u"N <= 5", [](const TRow& r) { return r.N && *r.N <= 5; }},
    {u"N = NULL", [](const TRow& r) { return !r.N; }},
    {u"S LIKE 'a%'", [](const TRow& r) { return !r.S.empty() && r.S[0] == u'a'; }},
    {u"", [](const TRow& r) { return r.N.value_or(0) % 3 != 0; }},
};
inline constexpr unsigned FilterKindCount = sizeof(FilterKinds) / sizeof(FilterKinds[0]);

struct TModel {
    explicit TModel(const TCollators& collators) : Collators(collators) {}

    const TCollators& Collators;
    std::vector<TRow> Rows;  // in the cache's list order, deleted ones included
    std::vector<TSortKey> Sort;
    const TFilterKind* Filter = nullptr;
    bool Cached = false;
    Integer NextId = 1;

    bool Visible(const TRow& r) const {
        if (Cached && r.Status == TStatus::Deleted) return false;
        return !Filter || Filter->Accepts(r);
    }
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
    int CompareColumn(const TRow& a, const TRow& b, const TSortKey& key) const {
        switch (key.Column) {
            case colId: return a.Id < b.Id ? -1 : (a.Id > b.Id ? 1 : 0);
            case colN:
                if (!a.N || !b.N) return a.N ? 1 : (b.N ? -1 : 0);
                return *a.N < *b.N ? -1 : (*a.N > *b.N ? 1 : 0);
            case colS: return Collators.Compare(a.S, b.S, key.Case);
        }
        return 0;
    }
    bool Before(const TRow& a, const TRow& b) const {
        for (const TSortKey& key : Sort) {
            const int c = CompareColumn(a, b, key);
            if (c != 0) return key.Descending ? c > 0 : c < 0;
        }
        return false;
    }
    void KeepOrder() {
        if (!Sort.empty()) std::stable_sort(Rows.begin(), Rows.end(), [this](const TRow& a, const TRow& b) { return Before(a, b); });
    }
    bool Pending(const TRow& r) const { return r.Status != TStatus::Unmodified && !r.Applied; }
    // A cancel or a revert: the record as it was before its cached changes.
    void Revert(TRow& r) {
        if (r.Status == TStatus::Updated || r.Status == TStatus::Deleted) {
            r.N = r.OldN;
            r.S = r.OldS;
        }
        r.Status = TStatus::Unmodified;
        r.Applied = false;
        r.OldN.reset();
        r.OldS.clear();
    }
    void CancelAll() {
        Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [](const TRow& r) { return r.Status == TStatus::Appended; }),
                   Rows.end());
        for (TRow& r : Rows) Revert(r);
        KeepOrder();
    }
};

// --- The steps -----------------------------------------------------------------------------------

// Texts of one to three letters, with case, accents and the Spanish ñ.
inline String RandomText(TByteReader& in) {
    static const char16_t Letters[] = u"aAbBnñÑoOáz";
    constexpr unsigned count = sizeof(Letters) / sizeof(Letters[0]) - 1;
    String s;
    const unsigned length = 1 + in.Below(3);
    for (unsigned i = 0; i < length; ++i) s += Letters[in.Below(count)];
    return s;
}
inline std::optional<Integer> RandomN(TByteReader& in) {
    const unsigned v = in.Below(22);
    if (v >= 20) return std::nullopt;
    return static_cast<Integer>(v);
}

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
};

class TRun {
public:
    TRun() : FCollators("es_ES"), FModel(FCollators) {
        SetCollationLocale(u"es-ES");
        FTable.AddField(u"ID", ftInteger);
        FTable.AddField(u"N", ftInteger);
        FTable.AddField(u"S", ftWideString, 8);
        FTable.Open();
        FTable.SetOnUpdateRecord([this](TDataSet*, TUpdateKind kind, TUpdateAction& action) { Answer(kind, action); });
    }
    ~TRun() { SetCollationLocale(u""); }

    TVirtualTable& Table() { return FTable; }
    // The steps the last run took, the one that failed included.
    std::size_t StepsTaken() const { return FLog.size(); }

    // Runs the steps; answers the first difference from the model, with the steps taken so
    // far, or an empty text.
    std::string Run(const std::uint8_t* data, std::size_t size, const TRunOptions& options) {
        TByteReader in(data, size);
        FOptions = options;
        try {
            Preload();
            for (std::size_t step = 0; step < options.MaxSteps && !in.AtEnd(); ++step) {
                const unsigned op = in.Below(OperationCount);
                FLog.push_back(std::to_string(step) + ": " + Operations[op].Name);
                (this->*Operations[op].Do)(in);
                if (!FFailure.empty()) break;
                Check();
                if (!FFailure.empty()) break;
            }
        } catch (const std::exception& e) {
            Fail(std::string("exception: ") + e.what());
        }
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

    TCollators FCollators;
    TModel FModel;
    TRunOptions FOptions;
    TVirtualTable FTable;
    std::vector<std::string> FLog;
    std::string FFailure;
    // The apply handler's answer: every change applied, or those of odd keys skipped; and
    // whether it rewrites N of the inserts and updates it applies.
    bool FSkipOdd = false;
    bool FRewrite = false;

    void Fail(const std::string& what) {
        if (FFailure.empty()) FFailure = what;
    }
    void Note(const std::string& what) { FLog.back() += " " + what; }
    static std::string Text(const String& s) { return StringToUtf8(s); }
    static std::string Text(const std::optional<Integer>& n) { return n ? std::to_string(*n) : "null"; }

    Integer Id() { return FTable.FieldByName(u"ID")->AsInteger(); }
    void SetValues(const TRow& row) {
        FTable.FieldByName(u"ID")->SetAsInteger(row.Id);
        if (row.N)
            FTable.FieldByName(u"N")->SetAsInteger(*row.N);
        else
            FTable.FieldByName(u"N")->Clear();
        FTable.FieldByName(u"S")->SetAsString(row.S);
    }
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
        return row;
    }

    void Preload() {
        static const char16_t* const Texts[] = {u"a", u"B", u"ñ", u"Ño", u"áz", u"nb", u"O", u"zA"};
        for (std::size_t i = 0; i < FOptions.PreloadRows; ++i) {
            TRow row;
            row.Id = FModel.NextId++;
            if (i % 23 != 0) row.N = static_cast<Integer>(i * 7 % 20);
            row.S = String(Texts[i % 8]) + Texts[i / 8 % 8];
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
        Note("ID " + std::to_string(row.Id) + " N " + Text(row.N) + " S " + Text(row.S));
        FTable.Append();
        SetValues(row);
        FTable.Post();
        if (FModel.Cached) row.Status = TStatus::Appended;
        FModel.Rows.push_back(row);
        FModel.KeepOrder();
    }
    // Before the shown row k, as the dataset inserts.
    void Insert(TByteReader& in) {
        const Integer k = PickShown(in);
        if (k == 0 || Full()) return Append(in);
        TRow row = NewRow(in);
        Note("before RecNo " + std::to_string(k) + ": ID " + std::to_string(row.Id) + " N " + Text(row.N) + " S " +
             Text(row.S));
        if (!GoTo(k)) return;
        const Integer before = Id();
        FTable.Insert();
        SetValues(row);
        FTable.Post();
        if (FModel.Cached) row.Status = TStatus::Appended;
        auto at = std::find_if(FModel.Rows.begin(), FModel.Rows.end(), [&](const TRow& r) { return r.Id == before; });
        FModel.Rows.insert(at, row);
        FModel.KeepOrder();
    }
    void Edit(TByteReader& in) {
        const Integer k = PickShown(in);
        if (k == 0) return;
        const unsigned which = in.Below(3);  // N, S or both
        const std::optional<Integer> n = RandomN(in);
        const String s = RandomText(in);
        if (!GoTo(k)) return;
        TRow& row = *FModel.Find(Id());
        Note("RecNo " + std::to_string(k) + " ID " + std::to_string(row.Id) + (which != 1 ? " N " + Text(n) : "") +
             (which != 0 ? " S " + Text(s) : ""));
        FTable.Edit();
        if (which != 1) {
            if (n)
                FTable.FieldByName(u"N")->SetAsInteger(*n);
            else
                FTable.FieldByName(u"N")->Clear();
        }
        if (which != 0) FTable.FieldByName(u"S")->SetAsString(s);
        FTable.Post();
        if (FModel.Cached) {
            // A pending insert stays one; anything else keeps its values from before the first change.
            if (row.Status == TStatus::Unmodified || (row.Status == TStatus::Appended && row.Applied)) {
                row.OldN = row.N;
                row.OldS = row.S;
                row.Status = TStatus::Updated;
            }
            row.Applied = false;
        }
        if (which != 1) row.N = n;
        if (which != 0) row.S = s;
        FModel.KeepOrder();
    }
    void Delete(TByteReader& in) {
        const Integer k = PickShown(in);
        if (k == 0) return;
        if (!GoTo(k)) return;
        const Integer id = Id();
        Note("RecNo " + std::to_string(k) + " ID " + std::to_string(id));
        FTable.Delete();
        TRow& row = *FModel.Find(id);
        if (!FModel.Cached || row.Status == TStatus::Appended) {
            FModel.Remove(id);
            return;
        }
        if (row.Status == TStatus::Updated) {
            row.N = row.OldN;
            row.S = row.OldS;
        } else {
            row.OldN = row.N;
            row.OldS = row.S;
        }
        row.Status = TStatus::Deleted;
        row.Applied = false;
        FModel.KeepOrder();
    }
    void SetSort(TByteReader& in) {
        static const char16_t* const CaseWords[] = {u"CS", u"CIS", u"BIN"};
        std::vector<TSortKey> keys;
        // None; one or two columns before the key; the key alone.
        const unsigned count = in.Below(4);
        for (unsigned i = 0; i < count && count < 3; ++i) {
            const TColumn column = in.Below(2) == 0 ? colN : colS;
            keys.push_back({column, in.Below(2) == 1, static_cast<TCase>(in.Below(3))});
        }
        String text;
        if (count > 0) {
            // The key last makes the order total, so that the model's order is the only one.
            keys.push_back({colId, in.Below(2) == 1, TCase::Sensitive});
            for (const TSortKey& key : keys) {
                if (!text.empty()) text += u";";
                text += key.Column == colId ? u"ID" : (key.Column == colN ? u"N" : u"S");
                if (key.Descending) text += u" DESC";
                if (key.Column == colS) text += String(u" ") + CaseWords[static_cast<int>(key.Case)];
            }
        }
        Note("\"" + Text(text) + "\"");
        FTable.SetIndexFieldNames(text);
        FModel.Sort = keys;
        FModel.KeepOrder();
    }
    void SetFilter(TByteReader& in) {
        const unsigned kind = in.Below(FilterKindCount + 1);
        FTable.SetFiltered(false);
        if (kind == FilterKindCount) {
            Note("off");
            FModel.Filter = nullptr;
            return;
        }
        const TFilterKind& filter = FilterKinds[kind];
        Note(*filter.Text ? "\"" + Text(filter.Text) + "\"" : "record filter event");
        if (*filter.Text) {
            FTable.SetOnFilterRecord(nullptr);
            FTable.SetFilter(filter.Text);
        } else {
            FTable.SetFilter(u"");
            FTable.SetOnFilterRecord([](TDataSet* ds, bool& accept) {
                TRow row;
                if (!ds->FieldByName(u"N")->IsNull()) row.N = ds->FieldByName(u"N")->AsInteger();
                accept = FilterKinds[FilterKindCount - 1].Accepts(row);
            });
        }
        FTable.SetFiltered(true);
        FModel.Filter = &filter;
    }
    // Locate by N, by S (with or without case) or by both; the model's answer is the first
    // shown row that matches.
    void Locate(TByteReader& in) {
        const unsigned keys = in.Below(3);
        const bool insensitive = in.Below(2) == 1;
        const Integer n = static_cast<Integer>(in.Below(20));
        const String s = RandomText(in);
        const TCase textCase = insensitive ? TCase::Insensitive : TCase::Sensitive;
        auto matches = [&](const TRow& r) {
            const bool nMatches = r.N && *r.N == n;
            const bool sMatches = FCollators.Compare(r.S, s, textCase) == 0;
            return keys == 0 ? nMatches : (keys == 1 ? sMatches : nMatches && sMatches);
        };
        const String fields = keys == 0 ? u"N" : (keys == 1 ? u"S" : u"N;S");
        const Variant values = keys == 0 ? Variant(n) : (keys == 1 ? Variant(s) : VarArrayOf({Variant(n), Variant(s)}));
        Note(Text(fields) + " = " + (keys != 1 ? std::to_string(n) + " " : "") + (keys != 0 ? Text(s) : "") +
             (insensitive ? " case-insensitive" : ""));
        const auto shown = FModel.Shown();
        const auto found = std::find_if(shown.begin(), shown.end(), [&](const TRow* r) { return matches(*r); });
        const Integer recNoBefore = FTable.RecNo();
        TLocateOptions options;
        if (insensitive) options.Include(loCaseInsensitive);
        const bool located = FTable.Locate(fields, values, options);
        if (located != (found != shown.end())) {
            Fail(std::string("Locate answered ") + (located ? "found" : "not found") + ", the model " +
                 (found != shown.end() ? "ID " + std::to_string((*found)->Id) : "none"));
            return;
        }
        if (!located) {
            if (FTable.RecNo() != recNoBefore) Fail("a Locate that found nothing moved from RecNo " + std::to_string(recNoBefore));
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
        FTable.Close();
        if (toggle) {
            FTable.SetCachedUpdates(!FModel.Cached);
            if (FModel.Cached) FModel.CancelAll();
            FModel.Cached = !FModel.Cached;
        }
        FTable.Open();
    }
    void Answer(TUpdateKind kind, TUpdateAction& action) {
        const Integer id = FTable.FieldByName(u"ID")->AsInteger();
        if (FSkipOdd && id % 2 == 1) {
            action = uaSkip;
            return;
        }
        action = uaApplied;
        TField* n = FTable.FieldByName(u"N");
        if (FRewrite && kind != ukDelete && !n->IsNull()) n->SetNewValue(Variant((n->AsInteger() + 7) % 20));
    }
    // The model of an apply with the handler's present answers.
    void ModelApply() {
        for (TRow& r : FModel.Rows) {
            if (!FModel.Pending(r)) continue;
            if (FSkipOdd && r.Id % 2 == 1) continue;
            r.Applied = true;
            if (FRewrite && r.Status != TStatus::Deleted && r.N) r.N = (*r.N + 7) % 20;
        }
        FModel.KeepOrder();
    }
    void Apply(TByteReader& in) {
        FSkipOdd = in.Below(2) == 1;
        FRewrite = in.Below(2) == 1;
        if (!FModel.Cached) return;
        Note(std::string(FSkipOdd ? "odd keys skipped" : "all applied") + (FRewrite ? ", N rewritten" : ""));
        FTable.ApplyUpdates();
        ModelApply();
    }
    void Commit(TByteReader&) {
        if (!FModel.Cached) return;
        FTable.CommitUpdates();
        if (std::any_of(FModel.Rows.begin(), FModel.Rows.end(), [&](const TRow& r) { return FModel.Pending(r); }))
            ModelApply();
        std::vector<TRow> kept;
        for (TRow& r : FModel.Rows) {
            if (r.Status != TStatus::Unmodified && r.Applied) {
                if (r.Status == TStatus::Deleted) continue;
                r.Status = TStatus::Unmodified;
                r.Applied = false;
                r.OldN.reset();
                r.OldS.clear();
            }
            kept.push_back(r);
        }
        FModel.Rows = kept;
    }
    void Cancel(TByteReader&) {
        if (!FModel.Cached) return;
        FTable.CancelUpdates();
        FModel.CancelAll();
    }

    // --- the check after every step ---

    void Check() {
        const auto shown = FModel.Shown();
        if (FTable.RecordCount() != static_cast<Integer>(shown.size())) {
            Fail("RecordCount " + std::to_string(FTable.RecordCount()) + ", the model shows " + std::to_string(shown.size()));
            return;
        }
        CheckWalk(shown, true);
        if (FFailure.empty()) CheckWalk(shown, false);
        if (FFailure.empty()) CheckLookups();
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
            TField* n = FTable.FieldByName(u"N");
            const std::optional<Integer> gotN = n->IsNull() ? std::nullopt : std::optional<Integer>(n->AsInteger());
            const String gotS = FTable.FieldByName(u"S")->AsString();
            if (Id() != want.Id || FTable.RecNo() != recNo || gotN != want.N || gotS != want.S) {
                Fail(std::string("walking ") + way + ", row " + std::to_string(recNo) + ": ID " + std::to_string(Id()) +
                     " N " + Text(gotN) + " S " + Text(gotS) + " RecNo " + std::to_string(FTable.RecNo()) +
                     "; the model: ID " + std::to_string(want.Id) + " N " + Text(want.N) + " S " + Text(want.S));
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

// Edits and appends come twice: most steps should change rows.
inline const TRun::TOperation TRun::Operations[] = {
    {"append", &TRun::Append}, {"insert", &TRun::Insert},   {"edit", &TRun::Edit},     {"edit", &TRun::Edit},
    {"delete", &TRun::Delete}, {"sort", &TRun::SetSort},    {"filter", &TRun::SetFilter}, {"locate", &TRun::Locate},
    {"jump", &TRun::Jump},     {"reopen", &TRun::Reopen},   {"apply", &TRun::Apply},   {"commit", &TRun::Commit},
    {"cancel", &TRun::Cancel}, {"append", &TRun::Append},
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
