#pragma once
// The base of the component suites: a driver fixture (a parameter, so that other drivers run
// the same suites) and an owner for the components a test creates.
#include "tests/support/DAComponentFixture.h"

#include <gtest/gtest.h>

#include <memory>

class TComponentSuite : public ::testing::TestWithParam<TDAComponentFixtureFactory> {
protected:
    void SetUp() override {
        F = GetParam()();
        Owner = std::make_unique<TComponent>(nullptr);
    }
    void TearDown() override {
        // Components go before the server they talk to.
        Owner.reset();
        F.reset();
    }
    TCustomDAConnection* NewConnection(Integer Server = 0) { return F->CreateConnection(Owner.get(), Server); }

    std::unique_ptr<TDAComponentFixture> F;
    std::unique_ptr<TComponent> Owner;
};
