// Sort keys order texts exactly as the collation compares them, for each strength.
#include "platform/rtl/Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// memcmp takes bytes as unsigned, and where the common part is equal the shorter key comes first.
// The result is cut down to -1, 0 or 1 because the test checks it for equality with what
// CollateCompare returns, not just for its sign.
int KeyCompare(const std::string& a, const std::string& b) {
    const int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (r != 0) return r < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

TEST(CollationKeys, OrderAsTheComparison) {
    SetCollationLocale(u"es-ES");
    const String pieces[] = {u"a", u"á", u"A", u"Á", u"n", u"ñ", u"Ñ", u"o", u"-", u"'", u" ", u"ü", u"z", u"Z",
                             u"e\u0301", u"é", u"ll", u"ch", u"1", u"ß"};
    // The fixed seed gives the same texts on each run, so the index pair printed by a failure
    // leads back to the same two texts.
    std::mt19937 rng(4);
    std::vector<String> texts{u""};
    for (int i = 0; i < 300; ++i) {
        String s;
        for (int n = static_cast<int>(rng() % 6); n > 0; --n) s += pieces[rng() % std::size(pieces)];
        texts.push_back(s);
    }
    for (Cardinal flags : {SORT_STRINGSORT, SORT_STRINGSORT | NORM_IGNORECASE}) {
        TCollationKeyMaker maker(flags);
        std::vector<std::string> keys;
        for (const String& t : texts) {
            std::string key;
            maker.Append(t, key);
            keys.push_back(key);
        }
        // With 301 texts, j takes 43 values (0, 7, ... 294), about 13,000 pairs per flag set
        // instead of 90,601. Index 0 is the empty text, so each text is also compared with it.
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = 0; j < texts.size(); j += 7)
                ASSERT_EQ(KeyCompare(keys[i], keys[j]), CollateCompare(texts[i], texts[j], flags)) << i << " " << j;
    }
    SetCollationLocale(u"");
}

}  // namespace
