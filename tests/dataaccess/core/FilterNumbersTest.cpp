// Orderings of numeric fields against numbers are compared on the stored values; the verdicts
// must be those of the variant comparison, nulls and mixed integer and float kinds included.
#include "RecordTestSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct TValues {
    bool Null;
    Integer I;
    Double D;
};

TEST(FilterNumbers, OrderingsMatchTheVariantComparison) {
    auto data = MakeData({{u"I", dcInt32, 4}, {u"D", dcFloat, 8}, {u"C", dcCurrency, 8}});
    std::mt19937 rng(13);
    std::vector<TValues> rows;
    for (int n = 0; n < 400; ++n) {
        TValues v{rng() % 7 == 0, static_cast<Integer>(rng() % 21) - 10, (static_cast<int>(rng() % 41) - 20) * 0.5};
        if (n == 0) v.D = std::nan("");
        rows.push_back(v);
        TRecBuf rec(*data);
        if (!v.Null) {
            data->PutField(1, rec, &v.I);
            data->PutField(2, rec, &v.D);
            data->PutField(3, rec, &v.D);
        }
        rec.AppendTo(*data);
    }
    const char* const ops[] = {">", "<", ">=", "<="};
    const char* const literals[] = {"3", "-2", "2.5", "-0.5", "0", "10"};
    for (const char* field : {"I", "D", "C"})
        for (const char* op : ops)
            for (const char* literal : literals) {
                const std::string text = std::string(field) + " " + op + " " + literal;
                data->SetFilterText(Utf8ToString(text));
                data->FilterUpdated();
                // A literal without a point becomes a 64-bit integer and one with a point a
                // double, so each field meets both kinds.
                const Variant right = std::string(literal).find('.') == std::string::npos
                                          ? Variant(static_cast<long long>(std::stoll(literal)))
                                          : Variant(std::stod(literal));
                Integer expected = 0;
                for (const TValues& v : rows) {
                    // Ordering against null is false, so a null row adds nothing to the count.
                    if (v.Null) continue;
                    // D and C were stored from the same double, so one left operand serves both.
                    const Variant left = *field == 'I' ? Variant(static_cast<int>(v.I)) : Variant(v.D);
                    const std::string o = op;
                    const bool keep = o == ">" ? left > right : o == "<" ? left < right : o == ">=" ? left >= right : left <= right;
                    expected += keep;
                }
                EXPECT_EQ(data->RecordCount(), expected) << text;
            }
}

}  // namespace
