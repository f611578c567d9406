// The framework's data source and the class-level access to component internals.
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

namespace {

TEST(CRDataSource, DesignCreationFlagFollowsTheOwnerAndLoading) {
    struct TCase {
        bool Designing;
        bool Expected;
    };
    for (TCase c : {TCase{true, true}, TCase{false, false}}) {
        TComponent owner(nullptr);
        owner.SetDesigning(c.Designing);
        auto* ds = new TCRDataSource(&owner);
        EXPECT_EQ(TREZevivoUtils::GetDesignCreate(ds), c.Expected);
        ds->Loaded();
        EXPECT_FALSE(TREZevivoUtils::GetDesignCreate(ds));
        TREZevivoUtils::SetDesignCreate(ds, true);
        EXPECT_TRUE(TREZevivoUtils::GetDesignCreate(ds));
    }
    TCRDataSource orphan(nullptr);
    EXPECT_FALSE(TREZevivoUtils::GetDesignCreate(&orphan));
}

TEST(CRDataSource, AssignsToDataSourcesOnly) {
    TDataSet data(nullptr);
    TCRDataSource source(nullptr);
    source.SetDataSet(&data);
    source.SetAutoEdit(false);
    source.SetEnabled(false);
    TDataSource target(nullptr);
    ASSERT_TRUE(target.AutoEdit());
    ASSERT_TRUE(target.Enabled());
    target.Assign(&source);
    EXPECT_EQ(target.DataSet(), &data);
    EXPECT_FALSE(target.AutoEdit());
    EXPECT_FALSE(target.Enabled());

    TStringList other;
    try {
        other.Assign(&source);
        FAIL() << "assigning a data source to a string list must fail";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot assign a TCRDataSource to a TStringList");
    }
    target.SetDataSet(nullptr);
    source.SetDataSet(nullptr);
}

TEST(REZevivoUtils, ParameterAndMacroAccessForwards) {
    TDAParams params(nullptr);
    auto* p = static_cast<TDAParam*>(params.Add());
    EXPECT_FALSE(TREZevivoUtils::GetNational(p));
    p->SetNational(true);
    EXPECT_TRUE(TREZevivoUtils::GetNational(p));
    for (TFieldType t : {ftBlob, ftMemo, ftCursor, ftInteger, ftString})
        EXPECT_EQ(TREZevivoUtils::IsObjectDataType(p, t), p->IsObjectDataType(t)) << int(t);
    EXPECT_TRUE(TREZevivoUtils::IsObjectDataType(p, ftBlob));
    EXPECT_FALSE(TREZevivoUtils::IsObjectDataType(p, ftInteger));
}

}  // namespace
