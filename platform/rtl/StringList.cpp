/*
 * Keeps an ordered list of strings, each with an object pointer, and converts it to and from line
 * text, delimited text, streams and files. TStrings expresses its operations through a few
 * primitives such as Get, Insert, Delete and Clear, which TStringList supplies over a vector of
 * items. Loading runs from stream bytes through decoded text to SetText, which adds line by line;
 * saving goes the other way. A sorted TStringList lets AddObject choose the position by binary
 * search and refuses Put and InsertObject. Single edits call Changing before and Changed after,
 * and both stay silent while the update count is above zero.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Collation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

// What Text puts after every line, the last one included.
constexpr std::u16string_view LineBreak = u"\r\n";

// Zero is deliberately not a blank: skipBlanks must stop at it so that SetDelimitedTextWith can
// end the text there.
bool IsInnerBlank(Char c) { return c >= 1 && c <= u' '; }

[[noreturn]] void SortedListError() { throw EStringListError(u"Operation not allowed on sorted list"); }

}  // namespace

// --- TStrings ---

void TStrings::ErrorIndex(Integer Index) {
    throw EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

// Defaults for a list that stores no objects: reads answer nullptr and writes are dropped, so the
// object-carrying methods still work on it.
TObject* TStrings::GetObject(Integer /*Index*/) const { return nullptr; }
void TStrings::PutObject(Integer /*Index*/, TObject* /*AObject*/) {}

// Replaces a line by removing and reinserting it, so the object has to be fetched before Delete.
// TStringList overrides this to change the text in place.
void TStrings::Put(Integer Index, const String& S) {
    TObject* obj = GetObject(Index);
    WhileUpdating(this, [&] {
        Delete(Index);
        InsertObject(Index, S, obj);
    });
}

void TStrings::InsertObject(Integer Index, const String& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

Integer TStrings::Add(const String& S) {
    Integer index = Count();
    Insert(index, S);
    return index;
}

Integer TStrings::AddObject(const String& S, TObject* AObject) {
    // The object goes to the index Add answered, not to a position worked out here.
    Integer index = Add(S);
    PutObject(index, AObject);
    return index;
}

void TStrings::AddStrings(TStrings* Strings) {
    if (!Strings) return;
    WhileUpdating(this, [&] {
        // Count first: adding a list to itself must not run forever.
        Integer n = Strings->Count();
        // Only the object pointer is copied, so afterwards both lists refer to the same object.
        for (Integer i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
    });
}

void TStrings::AddStrings(const std::vector<String>& Strings) {
    WhileUpdating(this, [&] {
        for (const auto& s : Strings) Add(s);
    });
}

void TStrings::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TStrings*>(Source)) {
        // Clear below would empty the source too if a list were assigned to itself.
        if (src == this) return;
        WhileUpdating(this, [&] {
            Clear();
            delimiter_ = src->delimiter_;
            quoteChar_ = src->quoteChar_;
            nameValueSeparator_ = src->nameValueSeparator_;
            strictDelimiter_ = src->strictDelimiter_;
            AddStrings(src);
        });
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::Exchange(Integer Index1, Integer Index2) {
    WhileUpdating(this, [&] {
        // Both texts and both objects are read before the first Put, which overwrites one of them.
        // Put leaves the other indexes as they were, so Index2 still names the same line
        // afterwards.
        String s1 = Get(Index1), s2 = Get(Index2);
        TObject* o1 = GetObject(Index1);
        TObject* o2 = GetObject(Index2);
        Put(Index1, s2);
        Put(Index2, s1);
        PutObject(Index1, o2);
        PutObject(Index2, o1);
    });
}

void TStrings::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex) return;
    WhileUpdating(this, [&] {
        String s = Get(CurIndex);
        TObject* obj = GetObject(CurIndex);
        // Take the object out first so an owning list does not free it on the way.
        PutObject(CurIndex, nullptr);
        Delete(CurIndex);
        // NewIndex counts positions after the removal. Moving 0 to 2 in a, b, c, d first leaves b,
        // c, d and then gives b, c, a, d.
        InsertObject(NewIndex, s, obj);
    });
}

// Texts are compared exactly, not through CompareStrings, so case matters even in a list that
// ignores it for searches. Objects are not compared.
bool TStrings::Equals(TStrings* Strings) const {
    if (!Strings || Strings->Count() != Count()) return false;
    for (Integer i = 0; i < Count(); ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

Integer TStrings::CompareStrings(const String& S1, const String& S2) const { return AnsiCompareText(S1, S2); }

Integer TStrings::IndexOf(const String& S) const {
    for (Integer i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

// Matches the part before the first separator and skips lines that have none. The scan is linear
// even when the list is sorted.
Integer TStrings::IndexOfName(const String& Name) const {
    for (Integer i = 0; i < Count(); ++i) {
        String s = Get(i);
        auto p = s.find(nameValueSeparator_);
        if (p != String::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

Integer TStrings::IndexOfObject(TObject* AObject) const {
    for (Integer i = 0; i < Count(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

// Splits at the first separator only: with '=' as separator, "a=b=c" has the name "a" and the
// value "b=c". A line without a separator has neither.
String TStrings::Names(Integer Index) const {
    String s = Get(Index);
    auto p = s.find(nameValueSeparator_);
    return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::ValueFromIndex(Integer Index) const {
    // Lets Values pass on the -1 that IndexOfName answers for an unknown name and get an empty
    // string instead of an index error.
    if (Index < 0) return {};
    String s = Get(Index);
    auto p = s.find(nameValueSeparator_);
    return p == String::npos ? String() : s.substr(p + 1);
}

// An empty value deletes the line. A negative index with a value appends a new line whose name is
// empty, such as "=x" when the separator is '='.
void TStrings::SetValueFromIndex(Integer Index, const String& Value) {
    if (!Value.empty()) {
        if (Index < 0) Index = Add(u"");
        Put(Index, Names(Index) + nameValueSeparator_ + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

String TStrings::Values(const String& Name) const { return ValueFromIndex(IndexOfName(Name)); }

// Setting an empty value removes the name's line, so a name cannot be given an empty value this
// way.
void TStrings::SetValues(const String& Name, const String& Value) {
    Integer i = IndexOfName(Name);
    if (!Value.empty()) {
        if (i < 0) Add(Name + nameValueSeparator_ + Value);
        else Put(i, Name + nameValueSeparator_ + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

String TStrings::Text() const {
    String out;
    for (Integer i = 0; i < Count(); ++i) {
        out += Get(i);
        out += LineBreak;
    }
    return out;
}

// CR LF, a lone CR and a lone LF each end one line. A break at the very end adds no empty line, so
// what Text writes reads back with the same count: "a\r\n\r\nb\r\n" gives "a", "" and "b".
void TStrings::SetText(const String& Value) {
    WhileUpdating(this, [&] {
        Clear();
        std::size_t i = 0;
        while (i < Value.size()) {
            std::size_t start = i;
            while (i < Value.size() && Value[i] != u'\r' && Value[i] != u'\n') ++i;
            Add(Value.substr(start, i - start));
            // CR is tested before LF so that the pair is consumed as one break; LF followed by CR
            // counts as two.
            if (i < Value.size() && Value[i] == u'\r') ++i;
            if (i < Value.size() && Value[i] == u'\n') ++i;
        }
    });
}

String TStrings::DelimitedTextWith(Char delimiter, Char quote, bool strict) const {
    Integer n = Count();
    // A single empty item would otherwise give an empty string, the same as an empty list, so it
    // is written as a pair of quotes.
    if (n == 1 && Get(0).empty()) return String(2, quote);
    String out;
    for (Integer i = 0; i < n; ++i) {
        String s = Get(i);
        // An item is quoted when reading it back bare would split or cut it. Blanks matter only
        // outside strict mode, where they separate items.
        bool needsQuotes = std::any_of(s.begin(), s.end(), [&](Char c) {
            return c == 0 || c == quote || c == delimiter || (!strict && IsInnerBlank(c));
        });
        if (i > 0) out.push_back(delimiter);
        out += needsQuotes ? AnsiQuotedStr(s, quote) : s;
    }
    return out;
}

// Outside strict mode blanks separate items just as the delimiter does, and blanks around a
// delimiter are skipped. With a comma and double quotes, the text a, "b c" d, gives four items: a,
// b c, d and an empty one. In strict mode blanks belong to the item.
void TStrings::SetDelimitedTextWith(const String& value, Char delimiter, Char quote, bool strict) {
    WhileUpdating(this, [&] {
        Clear();
        std::size_t p = 0;
        const std::size_t n = value.size();
        auto skipBlanks = [&] {
            if (!strict)
                while (p < n && IsInnerBlank(value[p])) ++p;
        };
        skipBlanks();
        while (p < n) {
            // Outside quotes a zero character ends the text, as it ends the host's; taken as an
            // item it would be an empty one that never moves on.
            if (!strict && value[p] == 0) break;
            String s;
            if (value[p] == quote) {
                std::u16string_view rest(value.data() + p, n - p);
                s = AnsiExtractQuotedStr(rest, quote);
                // The extraction shortens rest to what follows the quoted part, so its remaining
                // length gives the new position in value.
                p = n - rest.size();
            } else {
                std::size_t start = p;
                while (p < n && (strict || value[p] > u' ') && value[p] != delimiter) ++p;
                s = value.substr(start, p - start);
            }
            Add(s);
            skipBlanks();
            if (p < n && value[p] == delimiter) {
                if (p + 1 == n) Add(u"");  // a trailing delimiter ends with an empty item
                ++p;
                skipBlanks();
            }
        }
    });
}

String TStrings::CommaText() const { return DelimitedTextWith(u',', u'"', false); }
void TStrings::SetCommaText(const String& Value) { SetDelimitedTextWith(Value, u',', u'"', false); }
String TStrings::DelimitedText() const { return DelimitedTextWith(delimiter_, quoteChar_, strictDelimiter_); }
void TStrings::SetDelimitedText(const String& Value) {
    SetDelimitedTextWith(Value, delimiter_, quoteChar_, strictDelimiter_);
}

void TStrings::BeginUpdate() {
    // Calls nest, and only the outermost one reaches SetUpdateState.
    if (updateCount_++ != 0) return;
    // A listener that refuses the batch leaves the list out of it, so its changes are told.
    try {
        SetUpdateState(true);
    } catch (...) {
        --updateCount_;
        throw;
    }
}

void TStrings::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count cannot drop below zero.
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

// Reads from the current position to the end. A byte order mark overrides CodePage and is
// stripped, so the argument decides only when there is none. The list is replaced after reading
// and decoding have succeeded, so a read error leaves the old lines in place.
void TStrings::LoadFromStream(TStream* Stream, Cardinal CodePage) {
    Int64 available = Stream->Size() - Stream->Position();
    // The position may lie past the end, as memory streams allow; the negative difference is then
    // treated as nothing to read.
    std::string bytes(static_cast<std::size_t>(std::max<Int64>(available, 0)), '\0');
    if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    std::string_view view(bytes);
    if (view.starts_with("\xEF\xBB\xBF")) {
        view.remove_prefix(3);
        CodePage = CP_UTF8;
    } else if (view.starts_with("\xFF\xFE")) {
        view.remove_prefix(2);
        CodePage = CP_UTF16LE;
    } else if (view.starts_with("\xFE\xFF")) {
        view.remove_prefix(2);
        CodePage = CP_UTF16BE;
    }
    SetText(AnsiToString(view, CodePage));
}

// The three Unicode code pages get the byte order mark that LoadFromStream recognises, even when
// the list is empty. Other code pages are written without one, so the reader has to be told which
// was used.
void TStrings::SaveToStream(TStream* Stream, Cardinal CodePage) {
    std::string bytes;
    if (CodePage == CP_UTF8) bytes = "\xEF\xBB\xBF";
    else if (CodePage == CP_UTF16LE) bytes = "\xFF\xFE";
    else if (CodePage == CP_UTF16BE) bytes = "\xFE\xFF";
    bytes += StringToAnsi(Text(), CodePage);
    if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TStrings::LoadFromFile(const String& FileName, Cardinal CodePage) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream, CodePage);
}

void TStrings::SaveToFile(const String& FileName, Cardinal CodePage) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream, CodePage);
}

// --- TStringList ---

TStringList::~TStringList() {
    // The handlers go first, so an object whose destructor touches the list cannot call them. Each
    // slot is emptied before its object is freed, so the dying object is no longer reachable
    // through it.
    onChange_ = nullptr;
    onChanging_ = nullptr;
    if (ownsObjects_)
        for (auto& item : items_) FreeObject(std::exchange(item.object, nullptr));
}

void TStringList::FreeObject(TObject* AObject) {
    if (AObject) AObject->Free();
}

void TStringList::CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= Count()) ErrorIndex(Index);
}

// Silent during a batch; SetUpdateState fires the events once for the whole batch instead.
void TStringList::Changed() {
    if (UpdateCount() == 0 && onChange_) onChange_(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && onChanging_) onChanging_(this);
}

void TStringList::SetUpdateState(bool Updating) {
    // Called with the count already raised or lowered: the events fire around the batch.
    if (Updating) {
        if (onChanging_) onChanging_(this);
    } else if (onChange_) {
        onChange_(this);
    }
}

String TStringList::Get(Integer Index) const {
    CheckIndex(Index);
    return items_[static_cast<std::size_t>(Index)].text;
}

String TStringList::Text() const {
    // A query's statement is joined from its lines at every open: no copy of each line and
    // no regrowth of the text.
    std::size_t length = 0;
    for (const Item& item : items_) length += item.text.size() + LineBreak.size();
    String out;
    out.reserve(length);
    for (const Item& item : items_) {
        out += item.text;
        out += LineBreak;
    }
    return out;
}

TObject* TStringList::GetObject(Integer Index) const {
    CheckIndex(Index);
    return items_[static_cast<std::size_t>(Index)].object;
}

void TStringList::Put(Integer Index, const String& S) {
    if (sorted_) SortedListError();
    CheckIndex(Index);
    Changing();
    items_[static_cast<std::size_t>(Index)].text = S;
    Changed();
}

// The previous object is not freed, even when the list owns its objects. TStrings::Move relies on
// this to empty a slot before deleting the line.
void TStringList::PutObject(Integer Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    items_[static_cast<std::size_t>(Index)].object = AObject;
    Changed();
}

// Checks neither the index nor the sort state, which is how AddObject can insert into a sorted
// list. Callers pass an index from 0 to Count().
void TStringList::InsertItem(Integer Index, const String& S, TObject* AObject) {
    Changing();
    items_.insert(items_.begin() + Index, Item{S, AObject});
    Changed();
}

// The base InsertObject calls Insert, so this needs the override below; without it the two would
// call each other endlessly.
void TStringList::Insert(Integer Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, const String& S, TObject* AObject) {
    if (sorted_) SortedListError();
    if (Index < 0 || Index > Count()) ErrorIndex(Index);
    InsertItem(Index, S, AObject);
}

void TStringList::Delete(Integer Index) {
    CheckIndex(Index);
    Changing();
    TObject* obj = items_[static_cast<std::size_t>(Index)].object;
    items_.erase(items_.begin() + Index);
    // Freed only after the item has left the vector, so the object's destructor does not find it
    // in the list.
    if (ownsObjects_) FreeObject(obj);
    Changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    Changing();
    std::vector<Item> old;
    // The items move to a local vector first, so the list is already empty while its objects are
    // being freed.
    old.swap(items_);
    if (ownsObjects_)
        for (auto& item : old) FreeObject(item.object);
    Changed();
}

// An unsorted list appends. A sorted one inserts where Find points, which with dupAccept is in
// front of the items equal to S. With dupIgnore the existing index is answered and AObject is not
// stored.
Integer TStringList::AddObject(const String& S, TObject* AObject) {
    Integer index;
    if (!sorted_) {
        index = Count();
    } else if (Find(S, index)) {
        switch (duplicates_) {
            case dupIgnore: return index;
            case dupError: throw EStringListError(u"String list does not allow duplicates");
            case dupAccept: break;
        }
    }
    InsertItem(index, S, AObject);
    return index;
}

void TStringList::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TStringList*>(Source); src && src != this) {
        // The source already satisfies its own settings, so taking them first keeps every
        // item it holds.
        caseSensitive_ = src->caseSensitive_;
        duplicates_ = src->duplicates_;
        sorted_ = src->sorted_;
    }
    TStrings::Assign(Source);
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(items_[static_cast<std::size_t>(Index1)], items_[static_cast<std::size_t>(Index2)]);
    Changed();
}

void TStringList::Move(Integer CurIndex, Integer NewIndex) {
    // The checks come before the base method takes the line out; a failure at its reinsertion
    // would lose the line.
    if (sorted_ && CurIndex != NewIndex) SortedListError();
    CheckIndex(CurIndex);
    if (NewIndex < 0 || NewIndex >= Count()) ErrorIndex(NewIndex);
    TStrings::Move(CurIndex, NewIndex);
}

Integer TStringList::CompareStrings(const String& S1, const String& S2) const {
    return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

// Binary search that needs the items in CompareStrings order. Index receives the match or, if
// there is none, the position where S belongs. With dupAccept the search goes on to the first
// equal item: in a, b, b, b, c, looking for b answers 1. Otherwise it stops at the first hit,
// which is 2 here.
bool TStringList::Find(const String& S, Integer& Index) const {
    Integer lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        Integer mid = lo + (hi - lo) / 2;
        Integer c = CompareStrings(items_[static_cast<std::size_t>(mid)].text, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // With hi already at mid - 1, this ends the loop and leaves Index at mid.
                if (duplicates_ != dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

Integer TStringList::IndexOf(const String& S) const {
    if (!sorted_) return TStrings::IndexOf(S);
    Integer index;
    return Find(S, index) ? index : -1;
}

// Equal items keep their relative order. Items move only after sorting has finished, so Compare
// sees the list unchanged throughout, and an exception from it loses nothing. For c, a, b in
// ascending order the permutation is 1, 2, 0.
void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    if (items_.size() < 2) return;
    Changing();
    // The comparison works on indexes of the list as it stands, so sort a permutation and
    // apply it afterwards.
    std::vector<Integer> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](Integer a, Integer b) { return Compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (Integer i : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
    items_.swap(sorted);
    Changed();
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, Integer a, Integer b) {
        return list->CompareStrings(list->items_[static_cast<std::size_t>(a)].text,
                                    list->items_[static_cast<std::size_t>(b)].text);
    });
}

void TStringList::SetSorted(bool Value) {
    if (sorted_ == Value) return;
    if (Value) Sort();
    // Set after sorting, because Find and IndexOf use binary search as soon as the flag is on.
    // Switching it off keeps the current order.
    sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (caseSensitive_ == Value) return;
    // The flag must change before Sort, since CompareStrings reads it. A sorted list needs the new
    // order, or Find would search by one rule in items arranged by another.
    caseSensitive_ = Value;
    if (sorted_) Sort();
}
