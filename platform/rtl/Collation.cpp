#include "platform/rtl/Collation.h"

#include "platform/rtl/CodePage.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The process locale, chosen when first asked for and each time it is set: a comparison never
// reads the environment (a lookup per comparison, and a race with any thread that changes it).
std::mutex localeMutex;
String processLocale;
bool processLocaleChosen = false;
// Counts the changes of the process locale, so each thread knows when its collators are stale.
std::atomic<unsigned> localeGeneration{0};

// "es_ES.UTF-8@euro" -> "es-ES"; "" for C, POSIX or nothing usable.
String LocaleFromPosix(const char* value) {
    if (!value || !*value) return {};
    std::string v(value);
    if (v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) return {};
    auto cut = v.find_first_of(".@");
    if (cut != std::string::npos) v.resize(cut);
    for (char& c : v)
        if (c == '_') c = '-';
    return Utf8ToString(v);
}

String EnvironmentLocale() {
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            String locale = LocaleFromPosix(value);
            return locale.empty() ? String(u"en-US") : locale;
        }
    }
    return u"en-US";
}

struct CollatorDeleter {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorDeleter>;

// Collators are costly to open and not meant to be shared between threads while their
// attributes change, so each thread keeps its own, one per locale and strength setting.
UCollator* CollatorFor(const String& localeName, Cardinal flags) {
    thread_local std::map<std::pair<String, Cardinal>, CollatorPtr> cache;
    Cardinal key = flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS);
    auto found = cache.find({localeName, key});
    if (found != cache.end()) return found->second.get();

    std::string icuName = StringToUtf8(localeName);
    for (char& c : icuName)
        if (c == '-') c = '_';
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open(icuName.c_str(), &status);
    if (U_FAILURE(status) || !coll) {
        status = U_ZERO_ERROR;
        coll = ucol_open("", &status);  // the root order always exists
    }
    CollatorPtr owned(coll);
    status = U_ZERO_ERROR;
    bool ignoreCase = key & NORM_IGNORECASE;
    bool ignoreAccents = key & NORM_IGNORENONSPACE;
    if (ignoreAccents) {
        // Primary strength drops accents; the case level brings case back unless ignored.
        ucol_setStrength(coll, UCOL_PRIMARY);
        ucol_setAttribute(coll, UCOL_CASE_LEVEL, ignoreCase ? UCOL_OFF : UCOL_ON, &status);
    } else if (ignoreCase) {
        ucol_setStrength(coll, UCOL_SECONDARY);
    } else {
        ucol_setStrength(coll, UCOL_TERTIARY);
    }
    if (key & NORM_IGNORESYMBOLS) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(coll, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
        status = U_ZERO_ERROR;
        ucol_setMaxVariable(coll, UCOL_REORDER_CODE_SYMBOL, &status);
    }
    // Keep full normalisation so composed and decomposed accents compare equal.
    status = U_ZERO_ERROR;
    ucol_setAttribute(coll, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    UCollator* raw = owned.get();
    cache.emplace(std::make_pair(localeName, key), std::move(owned));
    return raw;
}

Integer Strcoll(UCollator* coll, std::u16string_view a, std::u16string_view b) {
    switch (ucol_strcoll(coll, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                         reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()))) {
        case UCOL_LESS: return -1;
        case UCOL_GREATER: return 1;
        default: return 0;
    }
}

bool IsWordSortIgnorable(Char c) { return c == u'-' || c == u'\'' || c == u'\x2019' || c == u'\xAD'; }

bool HasWordSortIgnorables(std::u16string_view s) {
    for (Char c : s)
        if (IsWordSortIgnorable(c)) return true;
    return false;
}

String WithoutWordSortIgnorables(std::u16string_view s) {
    String out;
    out.reserve(s.size());
    for (Char c : s)
        if (!IsWordSortIgnorable(c)) out.push_back(c);
    return out;
}

// Chooses the process locale under localeMutex.
void ChooseProcessLocale(const String& localeName) {
    processLocale = localeName.empty() ? EnvironmentLocale() : localeName;
    processLocaleChosen = true;
    localeGeneration.fetch_add(1, std::memory_order_release);
}

// The characters a name can be made of whose root order is one primary weight each, distinct
// from every other one and from the other letter's case only at the third level. The table
// gives each its upper case, and 0 to every other character below 128.
constexpr std::array<Char, 128> PlainNameFolds = [] {
    std::array<Char, 128> folds{};
    for (Char c = u'0'; c <= u'9'; ++c) folds[c] = c;
    for (Char c = u'A'; c <= u'Z'; ++c) folds[c] = folds[c + (u'a' - u'A')] = c;
    for (Char c : {u'_', u'$', u'#'}) folds[c] = c;
    return folds;
}();

// The upper case of a plain name character, 0 for any other.
Char FoldPlainNameChar(Char c) { return c < PlainNameFolds.size() ? PlainNameFolds[c] : 0; }

bool IsPlainNameChar(Char c) { return FoldPlainNameChar(c) != 0; }

bool IsPlainName(std::u16string_view s) {
    for (Char c : s)
        if (!IsPlainNameChar(c)) return false;
    return true;
}

enum class TPlainAnswer { Same, Different, NotPlain };

// Compares two names ignoring case when both are made of plain name characters only.
TPlainAnswer ComparePlainNames(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return IsPlainName(a) && IsPlainName(b) ? TPlainAnswer::Different : TPlainAnswer::NotPlain;
    bool same = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Char fa = FoldPlainNameChar(a[i]), fb = FoldPlainNameChar(b[i]);
        if (fa == 0 || fb == 0) return TPlainAnswer::NotPlain;
        same = same && fa == fb;
    }
    return same ? TPlainAnswer::Same : TPlainAnswer::Different;
}

// True when the collator's locale tailors no plain name character alone nor a contraction made
// of plain name characters only (a locale may, for instance, make a pair of letters one letter
// or equal to another pair). A contraction with any other character in it never occurs in a
// plain name: Spanish tailors "n" with a combining tilde, and still orders plain names as the
// root order does.
bool LeavesPlainNamesAsRoot(const UCollator* coll) {
    UErrorCode status = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(coll, &status);
    if (U_FAILURE(status) || !tailored) return false;
    bool touched = false;
    const int32_t items = uset_getItemCount(tailored);
    for (int32_t i = 0; i < items && !touched; ++i) {
        UChar32 start = 0, end = 0;
        UChar text[64];
        status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(tailored, i, &start, &end, text, 64, &status);
        if (U_FAILURE(status)) {
            touched = true;  // a string longer than the buffer: assume the worst
        } else if (length == 0) {
            for (UChar32 c = start; c <= end && c < 0x80 && !touched; ++c) touched = IsPlainNameChar(Char(c));
        } else {
            touched = IsPlainName(std::u16string_view(reinterpret_cast<const Char*>(text), std::size_t(length)));
        }
    }
    uset_close(tailored);
    return !touched;
}

// The collator of the process locale for these flags: each thread keeps the ones it used until
// the process locale changes, so a comparison makes neither a lock, a copy of the locale's name
// nor a lookup by it.
struct TProcessCollator {
    UCollator* Collator;
    bool PlainNamesAsRoot;
};

TProcessCollator ProcessCollation(Cardinal flags) {
    constexpr Cardinal keyBits = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS;
    struct TKept {
        unsigned Generation = ~0u;
        std::array<UCollator*, keyBits + 1> ByFlags{};
        std::array<bool, keyBits + 1> PlainNamesAsRoot{};
    };
    thread_local TKept kept;
    unsigned generation = localeGeneration.load(std::memory_order_acquire);
    if (generation == 0) {  // not chosen yet
        CollationLocale();
        generation = localeGeneration.load(std::memory_order_acquire);
    }
    if (kept.Generation != generation) {
        kept.ByFlags.fill(nullptr);
        kept.Generation = generation;
    }
    const Cardinal key = flags & keyBits;
    UCollator*& collator = kept.ByFlags[key];
    if (!collator) {
        collator = CollatorFor(CollationLocale(), flags);
        kept.PlainNamesAsRoot[key] = LeavesPlainNamesAsRoot(collator);
    }
    return {collator, kept.PlainNamesAsRoot[key]};
}

UCollator* ProcessCollator(Cardinal flags) { return ProcessCollation(flags).Collator; }

Integer CollateWith(UCollator* coll, std::u16string_view a, std::u16string_view b, Cardinal flags) {
    if (a == b) return 0;
    // Without ignorables on either side the word-sort pass would compare the same texts twice.
    if (!(flags & SORT_STRINGSORT) && (HasWordSortIgnorables(a) || HasWordSortIgnorables(b))) {
        Integer r = Strcoll(coll, WithoutWordSortIgnorables(a), WithoutWordSortIgnorables(b));
        if (r != 0) return r;
    }
    return Strcoll(coll, a, b);
}

}  // namespace

String CollationLocale() {
    std::lock_guard lock(localeMutex);
    if (!processLocaleChosen) ChooseProcessLocale(u"");
    return processLocale;
}

void SetCollationLocale(const String& localeName) {
    std::lock_guard lock(localeMutex);
    ChooseProcessLocale(localeName);
}

Integer CollateCompareIn(const String& localeName, std::u16string_view a, std::u16string_view b, Cardinal flags) {
    return CollateWith(CollatorFor(localeName, flags), a, b, flags);
}

Integer CollateCompare(std::u16string_view a, std::u16string_view b, Cardinal flags) {
    return CollateWith(ProcessCollator(flags), a, b, flags);
}

bool CollateSame(std::u16string_view a, std::u16string_view b, Cardinal flags) {
    if (a == b) return true;
    const TProcessCollator collation = ProcessCollation(flags);
    // Case ignored and accents kept: plain names then differ exactly where their letters do.
    const bool caseOnly = (flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS)) == NORM_IGNORECASE;
    if (caseOnly && collation.PlainNamesAsRoot) {
        const TPlainAnswer plain = ComparePlainNames(a, b);
        if (plain != TPlainAnswer::NotPlain) return plain == TPlainAnswer::Same;
    }
    return CollateWith(collation.Collator, a, b, flags) == 0;
}

std::uint64_t PlainNameKey(std::u16string_view name) {
    // FNV-1a over the folded characters; the low bit set keeps 0 for names that are not plain.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (Char c : name) {
        const Char folded = FoldPlainNameChar(c);
        if (folded == 0) return 0;
        hash = (hash ^ folded) * 0x100000001b3ull;
    }
    return hash | 1;
}

bool PlainNamesCollateByLetters() {
    // Asked for each field name a dataset checks: this thread keeps its last answer while the
    // process locale stays, in plain thread storage that needs no first-use check. It is
    // marked with the generation read before asking, so a locale chosen meanwhile makes the
    // next call ask again.
    thread_local unsigned answeredGeneration = 0;  // 0: never answered
    thread_local bool answer = false;
    const unsigned generation = localeGeneration.load(std::memory_order_acquire);
    if (generation != 0 && generation == answeredGeneration) return answer;
    answer = ProcessCollation(NORM_IGNORECASE).PlainNamesAsRoot;
    answeredGeneration = generation;
    return answer;
}

Integer CompareString(const String& localeName, Cardinal flags, const Char* a, Integer lengthA, const Char* b,
                      Integer lengthB) {
    auto view = [](const Char* p, Integer length) -> std::u16string_view {
        if (!p) return {};
        if (length < 0) return std::u16string_view(p);
        return std::u16string_view(p, static_cast<std::size_t>(length));
    };
    if (localeName.empty()) return CSTR_EQUAL + CollateCompare(view(a, lengthA), view(b, lengthB), flags);
    return CSTR_EQUAL + CollateCompareIn(localeName, view(a, lengthA), view(b, lengthB), flags);
}

TCollationKeyMaker::TCollationKeyMaker(Cardinal flags) : FCollator(ProcessCollator(flags)) {}

void TCollationKeyMaker::Append(std::u16string_view s, std::string& out) const {
    auto* coll = static_cast<UCollator*>(FCollator);
    const auto* text = reinterpret_cast<const UChar*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    const std::size_t at = out.size();
    std::size_t room = s.size() * 4 + 16;
    for (;;) {
        out.resize(at + room);
        // The answer counts the terminating zero byte.
        const int32_t needed = ucol_getSortKey(coll, text, length, reinterpret_cast<uint8_t*>(out.data() + at),
                                               static_cast<int32_t>(room));
        if (needed <= 0) {
            out.resize(at);
            return;
        }
        if (static_cast<std::size_t>(needed) <= room) {
            out.resize(at + static_cast<std::size_t>(needed) - 1);
            return;
        }
        room = static_cast<std::size_t>(needed);
    }
}
