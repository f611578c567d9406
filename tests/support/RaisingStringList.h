#pragma once
// A string list whose listener raises when told, as a control or a user's handler may: for the
// tests that a step filling a caller's list ends its update before the error leaves, and that
// the list goes on telling afterwards.

#include "platform/rtl/StringList.h"

#include <functional>
#include <utility>

// A string list whose change handler raises while it refuses, counting the changes told.
class TRaisingStringList : public TStringList {
public:
    explicit TRaisingStringList(std::function<void()> ARaise) : raise_(std::move(ARaise)) {
        SetOnChange([this](TObject*) {
            ++Told;
            if (Refuse) raise_();
        });
    }
    bool Refuse = true;
    int Told = 0;

private:
    std::function<void()> raise_;
};
