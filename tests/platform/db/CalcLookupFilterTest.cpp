/*
 * Checks how a dataset computes calculated and lookup fields as the cursor moves and as values are
 * edited, and how filters, finds and searches treat its rows. The fixture opens both datasets and
 * leaves the orders on their first row, so each test starts from three orders with totals of 121,
 * 60.5 and 10. The tests drive the dataset and read the results back through its fields. Those
 * that change the lookup's setup close the orders first, because the lookup is checked and its
 * cache filled on opening.
 */
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Orders with a customer id and two amounts; customers with their names. The orders get a
// calculated TOTAL and a lookup CUSTOMER.
struct Orders : ::testing::Test {
    // The owner has to be declared before the datasets, since members are initialised in
    // declaration order and both initialisers use it. It also frees them, so the plain pointers
    // are never deleted here.
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TArrayDataSet* customers = new TArrayDataSet(owner.get());
    TArrayDataSet* orders = new TArrayDataSet(owner.get());
    TField* total = nullptr;
    TField* customer = nullptr;

    void SetUp() override {
        customers->FieldDefs()->Add(u"CID", ftInteger);
        customers->FieldDefs()->Add(u"CNAME", ftString, 10);
        customers->Open();
        customers->AppendRecord({Variant(1), Variant(u"Ana")});
        customers->AppendRecord({Variant(2), Variant(u"Luis")});

        orders->FieldDefs()->Add(u"OID", ftInteger);
        orders->FieldDefs()->Add(u"CID", ftInteger);
        orders->FieldDefs()->Add(u"BASE", ftFloat);
        orders->FieldDefs()->Add(u"VAT", ftFloat);
        // Once a dataset has fields of its own, opening it creates no default ones. Without this
        // loop only TOTAL and CUSTOMER would exist, and the calculation could not find BASE or
        // VAT.
        for (Integer i = 0; i < orders->FieldDefs()->Count(); ++i)
            orders->FieldDefs()->Items(i)->CreateField(orders);
        total = new TFloatField(orders);
        total->SetFieldName(u"TOTAL");
        total->SetFieldKind(fkCalculated);
        total->SetDataSet(orders);
        customer = new TStringField(orders);
        customer->SetFieldName(u"CUSTOMER");
        customer->SetFieldKind(fkLookup);
        customer->SetLookupDataSet(customers);
        // The order's CID is matched against the customers' CID and the match's CNAME becomes the
        // value, so an order with CID 1 shows Ana.
        customer->SetKeyFields(u"CID");
        customer->SetLookupKeyFields(u"CID");
        customer->SetLookupResultField(u"CNAME");
        customer->SetDataSet(orders);
        // An order without a BASE gets no TOTAL. Otherwise the two amounts are added, as in 100 +
        // 21 = 121 for the first order.
        orders->SetOnCalcFields([this](TDataSet* d) {
            TField* b = d->FieldByName(u"BASE");
            if (!b->IsNull()) total->SetAsFloat(b->AsFloat() + d->FieldByName(u"VAT")->AsFloat());
        });
        orders->Open();
        orders->AppendRecord({Variant(1), Variant(1), Variant(100.0), Variant(21.0)});
        orders->AppendRecord({Variant(2), Variant(2), Variant(50.0), Variant(10.5)});
        // Customer 9 does not exist, which gives the tests a lookup that finds nothing.
        orders->AppendRecord({Variant(3), Variant(9), Variant(10.0), Variant(0.0)});
        orders->First();
    }
};

TEST_F(Orders, CalculatedAndLookupFieldsAreFilledPerRecord) {
    EXPECT_FALSE(orders->DefaultFields());
    // A calculated field has no column in the stored record, hence no field number; its value
    // lives in the separate space that CalcFieldsSize measures.
    EXPECT_EQ(total->FieldNo(), -1);
    EXPECT_GT(orders->CalcFieldsSize(), 0);
    EXPECT_DOUBLE_EQ(total->AsFloat(), 121.0);
    EXPECT_EQ(customer->AsString(), u"Ana");
    orders->Next();
    EXPECT_DOUBLE_EQ(total->AsFloat(), 60.5);
    EXPECT_EQ(customer->AsString(), u"Luis");
    orders->Next();
    EXPECT_TRUE(customer->IsNull());  // no customer 9
    EXPECT_FALSE(total->CanModify());
}

TEST_F(Orders, EditingRecalculatesAfterEachFieldChange) {
    orders->Edit();
    // The assignment alone reruns the calculation, 100 + 0, before any post. Changing the key CID
    // below renews the lookup in the same way.
    orders->FieldByName(u"VAT")->SetAsFloat(0.0);
    EXPECT_DOUBLE_EQ(total->AsFloat(), 100.0);
    orders->FieldByName(u"CID")->SetAsInteger(2);
    EXPECT_EQ(customer->AsString(), u"Luis");
    orders->Cancel();
    EXPECT_DOUBLE_EQ(total->AsFloat(), 121.0);
    // Without automatic calculation the values wait for the post.
    orders->SetAutoCalcFields(false);
    orders->Edit();
    orders->FieldByName(u"VAT")->SetAsFloat(1.0);
    // The total stays at 121 although VAT is now 1; posting brings it to 100 + 1.
    EXPECT_DOUBLE_EQ(total->AsFloat(), 121.0);
    orders->Post();
    EXPECT_DOUBLE_EQ(total->AsFloat(), 101.0);
}

TEST_F(Orders, LookupCacheServesValuesWithoutSearching) {
    orders->Close();
    customer->SetLookupCache(true);
    orders->Open();
    // Opening fills the list with one entry per customer. A key that is not in it, such as 9,
    // yields null and raises nothing.
    EXPECT_EQ(customer->LookupList()->Count(), 2);
    EXPECT_EQ(customer->AsString(), u"Ana");
    EXPECT_TRUE(VarIsNull(customer->LookupList()->ValueOfKey(9)));
}

TEST_F(Orders, IncompleteLookupIsRefusedAtOpen) {
    orders->Close();
    customer->SetLookupResultField(u"");
    try {
        orders->Open();
        // Reached only when Open does not throw. FAIL returns from the test, so the check after
        // the handler is then skipped.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Lookup information for field 'CUSTOMER' is incomplete");
    }
    EXPECT_FALSE(orders->Active());
}

TEST_F(Orders, LookupDataSetGoingAwayClearsTheReference) {
    orders->Close();
    // A component leaves its owner's list when it is freed, so the owner will not free it a second
    // time.
    customers->Free();
    customers = nullptr;
    EXPECT_EQ(customer->LookupDataSet(), nullptr);
}

TEST_F(Orders, FilterRecordHidesRowsAndCalculatedFieldsMayBeUsed) {
    // The totals are 121, 60.5 and 10, so only order 3 is hidden. Each row's TOTAL must be
    // calculated before the filter can judge it.
    orders->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName(u"TOTAL")->AsFloat() > 50; });
    orders->SetFiltered(true);
    EXPECT_EQ(orders->RecordCount(), 2);
    std::vector<Integer> ids;
    for (orders->First(); !orders->Eof(); orders->Next()) ids.push_back(orders->FieldByName(u"OID")->AsInteger());
    EXPECT_EQ(ids, (std::vector<Integer>{1, 2}));
    EXPECT_FALSE(orders->Locate(u"OID", 3, {}));  // hidden rows are not found
    orders->SetFiltered(false);
    EXPECT_EQ(orders->RecordCount(), 3);
}

TEST_F(Orders, FindRecordUsesTheFilterWithoutFiltering) {
    orders->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName(u"CID")->AsInteger() != 1; });
    ASSERT_TRUE(orders->FindFirst());
    EXPECT_TRUE(orders->Found());
    EXPECT_EQ(orders->FieldByName(u"OID")->AsInteger(), 2);
    ASSERT_TRUE(orders->FindNext());
    EXPECT_EQ(orders->FieldByName(u"OID")->AsInteger(), 3);
    // The failed search leaves the cursor on order 3, which is why FindPrior then lands on order
    // 2. Order 1 is passed over because the handler rejects its customer.
    EXPECT_FALSE(orders->FindNext());
    ASSERT_TRUE(orders->FindPrior());
    EXPECT_EQ(orders->FieldByName(u"OID")->AsInteger(), 2);
    EXPECT_FALSE(orders->Filtered());
    EXPECT_EQ(orders->RecordCount(), 3);
}

TEST_F(Orders, LocateAndLookupWithOptionsAndSeveralKeys) {
    EXPECT_TRUE(customers->Locate(u"CNAME", Variant(u"lu"), TLocateOptions{loCaseInsensitive, loPartialKey}));
    EXPECT_EQ(customers->FieldByName(u"CID")->AsInteger(), 2);
    EXPECT_FALSE(customers->Locate(u"CNAME", Variant(u"lu"), TLocateOptions{loCaseInsensitive}));
    EXPECT_EQ(customers->FieldByName(u"CID")->AsInteger(), 2);  // a failed search does not move
    // Key names separated by semicolons pair up in order with the array's elements, so CID must be
    // 2 and BASE 50.
    EXPECT_TRUE(orders->Locate(u"CID;BASE", VarArrayOf({Variant(2), Variant(50.0)}), {}));
    EXPECT_EQ(orders->FieldByName(u"OID")->AsInteger(), 2);
    orders->First();
    // Several result fields come back as an array in the order named. TOTAL is calculated for
    // order 3, 10 + 0, while the cursor stays on order 1.
    Variant v = orders->Lookup(u"OID", 3, u"BASE;TOTAL");
    ASSERT_TRUE(VarIsArray(v));
    EXPECT_DOUBLE_EQ(v[0].AsDouble(), 10.0);
    EXPECT_DOUBLE_EQ(v[1].AsDouble(), 10.0);
    EXPECT_EQ(orders->FieldByName(u"OID")->AsInteger(), 1);  // lookup never moves
    EXPECT_TRUE(VarIsNull(orders->Lookup(u"OID", 99, u"BASE")));
    Variant pair = orders->FieldValues(u"OID;CID");
    EXPECT_EQ(pair[1].AsInteger(), 1);
}

TEST_F(Orders, StateValuesOfCalculatedFieldsAreNull) {
    orders->Edit();
    orders->FieldByName(u"BASE")->SetAsFloat(1.0);
    EXPECT_DOUBLE_EQ(orders->FieldByName(u"BASE")->OldValue().AsDouble(), 100.0);
    EXPECT_DOUBLE_EQ(orders->FieldByName(u"BASE")->NewValue().AsDouble(), 1.0);
    // Only stored fields keep the value from before the edit, as BASE does with its 100.
    EXPECT_TRUE(VarIsNull(total->OldValue()));
    orders->Cancel();
}

}  // namespace
