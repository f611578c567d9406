/*
 * Checks how several TApplicationEvents components share one Application. Each hooks itself in
 * when constructed, and a call to the application's idle handler or to HandleException goes along
 * them from the newest back, until one cancels it or, for an exception, has a handler to take it.
 * The tests change that chain by activating, cancelling and freeing components, and read the
 * outcome from what the handlers recorded.
 */
#include "platform/ui/AppEvnts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AppEvntsTest, EveryComponentHearsIdleNewestFirstUntilOneCancels) {
    std::vector<std::string> heard;
    auto first = std::make_unique<TApplicationEvents>(nullptr);
    auto second = std::make_unique<TApplicationEvents>(nullptr);
    first->SetOnIdle([&](TObject* sender, bool& done) {
        EXPECT_EQ(Application, sender);
        heard.push_back("first");
        done = false;
    });
    second->SetOnIdle([&](TObject*, bool&) { heard.push_back("second"); });
    bool done = true;
    Application->OnIdle()(Application, done);
    EXPECT_EQ((std::vector<std::string>{"second", "first"}), heard);
    EXPECT_FALSE(done);  // the flag passes through every handler

    heard.clear();
    first->Activate();
    // Activate has put this older component ahead, so cancelling here keeps the newer one from
    // hearing the call.
    first->SetOnIdle([&](TObject*, bool&) {
        heard.push_back("first");
        first->CancelDispatch();
    });
    Application->OnIdle()(Application, done);
    EXPECT_EQ(std::vector<std::string>{"first"}, heard);

    // A freed component hears nothing more.
    heard.clear();
    first.reset();
    Application->OnIdle()(Application, done);
    EXPECT_EQ(std::vector<std::string>{"second"}, heard);
}

TEST(AppEvntsTest, TheFirstComponentWithAHandlerTakesExceptions) {
    TApplicationEvents quiet(nullptr), handler(nullptr), newest(nullptr);
    std::string message;
    handler.SetOnException([&](TObject*, const std::exception& e) { message = e.what(); });
    try {
        throw Exception(u"Broken");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    EXPECT_EQ("Broken", message);
    // The string is destroyed before the components, so the handler that refers to it is dropped
    // first.
    handler.SetOnException(nullptr);
}

}  // namespace
