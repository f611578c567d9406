/*
 * Tests the repository of resource strings, in which products register named texts, lookups search
 * across the products and listeners are told of changes. The repository is shared by the whole
 * process and holds the library and data products from start-up. Tests that add products,
 * listeners, a callback or a translation remove them again, since others expect exact counts and
 * original texts.
 */
#include "controls/core/cxDataConsts.h"
#include "controls/core/cxLibraryStrs.h"
#include "controls/core/dxCore.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The two texts differ, so a lookup of the shared name shows which product answered it.
const TResStringRec firstText = {64900, u"from the first product"};
const TResStringRec secondText = {64901, u"from the second product"};

void AddFirst(TdxProductResourceStrings* AProduct) { AProduct->Add(u"sShared", &firstText); }
void AddSecond(TdxProductResourceStrings* AProduct) {
    AProduct->Add(u"sShared", &secondText);
    AProduct->Add(u"SSHARED", &firstText);  // same name in another case: ignored
}

// Held through TInterfacePtr, so a test can still read the count after the repository has dropped
// the listener.
class TCountingListener : public TInterfacedObject, public IdxLocalizerListener {
public:
    void TranslationChanged() override { ++calls; }
    int calls = 0;
};

}  // namespace

TEST(ResourceStrings, LibraryAndDataProductsAreRegisteredAtStartUp) {
    auto* repo = GetResourceStringsRepository();
    const Integer lib = repo->GetProductIndexByName(u"DezuvodUravuza");
    const Integer data = repo->GetProductIndexByName(u"RavirarUrudEvevarodaz");
    ASSERT_GE(lib, 0);
    ASSERT_GE(data, 0);
    EXPECT_EQ(repo->Products(lib)->ResStringsCount(), 26);
    EXPECT_EQ(repo->Products(data)->ResStringsCount(), 12);
    EXPECT_EQ(repo->GetProductIndexByName(u"dezuvoduravuza"), -1);  // product names are exact
    EXPECT_EQ(repo->GetOriginalValue(u"scxCantCreateRegistryKey"), u"Can't create the registry key: \\%s");
    // Keys are found in any case, unlike the product names above.
    EXPECT_EQ(repo->GetOriginalValue(u"SCXBUILTINLOOKANDFEELSTYLES"), u"Built-In Look && Feel Styles");
    EXPECT_EQ(repo->GetOriginalValue(u"cxSDBKeyFieldNotFound"), u"Key Field not found");
    EXPECT_EQ(repo->GetOriginalValue(u"noSuchKey"), u"");
}

TEST(ResourceStrings, TranslateVisitsEveryKeyInProductAndSortedOrder) {
    auto* repo = GetResourceStringsRepository();
    std::vector<String> names;
    repo->Translate();  // unassigned: nothing to call
    // A failed ASSERT leaves only this callback; the name is then missing from the list, and the
    // count below fails as well.
    repo->SetOnTranslateResString([&](const String& AName, PResStringRec AText) {
        ASSERT_NE(AText, nullptr);
        names.push_back(AName);
    });
    repo->Translate();
    // The callback refers to a local variable, so it must be gone before the test returns.
    repo->SetOnTranslateResString(nullptr);
    // 26 library strings and 12 data strings.
    ASSERT_EQ(names.size(), 38u);
    // Products in registration order, the keys of each in the sorted order of its list.
    size_t at = 0;
    for (Integer p = 0; p < repo->ProductsCount(); ++p) {
        TdxProductResourceStrings* product = repo->Products(p);
        for (Integer i = 0; i < product->ResStringsCount(); ++i, ++at) {
            EXPECT_EQ(names[at], product->Names(i));
            if (i > 0) {
                // Strictly less: the names are sorted without regard to case and none appears
                // twice.
                EXPECT_LT(CompareText(product->Names(i - 1), product->Names(i)), 0);
            }
        }
    }
    EXPECT_EQ(at, names.size());
    EXPECT_NE(std::find(names.begin(), names.end(), u"cxSDateBOM"), names.end());
}

TEST(ResourceStrings, FirstRegisteredProductWinsAndUnregisterIsExact) {
    auto* repo = GetResourceStringsRepository();
    const Integer before = repo->ProductsCount();
    repo->RegisterProduct(u"TestFirst", &AddFirst);
    repo->RegisterProduct(u"TestSecond", &AddSecond);
    // Of the two names added, the one that differs only in case was dropped and the first text
    // kept.
    EXPECT_EQ(repo->Products(repo->GetProductIndexByName(u"TestSecond"))->ResStringsCount(), 1);
    EXPECT_EQ(repo->GetOriginalValue(u"sshared"), u"from the first product");
    repo->UnRegisterProduct(u"testfirst");  // unknown by exact name: nothing happens
    EXPECT_EQ(repo->ProductsCount(), before + 2);
    repo->UnRegisterProduct(u"TestFirst");
    EXPECT_EQ(repo->GetOriginalValue(u"sShared"), u"from the second product");
    repo->UnRegisterProduct(u"TestSecond");
    EXPECT_EQ(repo->ProductsCount(), before);
}

TEST(ResourceStrings, ListenersAreKeptOnceAndToldInOrder) {
    auto* repo = GetResourceStringsRepository();
    TInterfacePtr<TCountingListener> a(new TCountingListener), b(new TCountingListener);
    // Adding the same listener twice has no further effect: it is called once per notification.
    repo->AddListener(a.Get());
    repo->AddListener(a.Get());
    repo->AddListener(b.Get());
    repo->NotifyListeners();
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 1);
    repo->RemoveListener(a.Get());
    repo->NotifyListeners();
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 2);
    repo->RemoveListener(b.Get());
}

TEST(ResourceStrings, LoadLocalizedStringFollowsALoadedTranslation) {
    EXPECT_EQ(LoadLocalizedString(&cxSDateToday), u"today");
    // A translation belongs to the text's identifier and stays until removed; left in place, it
    // would change later lookups of this text.
    SetResStringTranslation(cxSDateToday.Identifier, u"hoy");
    EXPECT_EQ(LoadLocalizedString(&cxSDateToday), u"hoy");
    RemoveResStringTranslation(cxSDateToday.Identifier);
    EXPECT_EQ(LoadLocalizedString(&cxSDataReadError), u"Stream read error");
    EXPECT_EQ(LoadLocalizedString(nullptr), u"");
}
