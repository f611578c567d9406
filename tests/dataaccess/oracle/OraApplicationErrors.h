#pragma once
// The errors that reach the application's handler while an object of this kind lives (a
// non-blocking execution's, or one a control shows the user): the Oracle code of each (0 for
// any other error) and its text.

#include "dataaccess/oracle/OraError.h"
#include "platform/ui/Forms.h"

#include <vector>

class TApplicationErrors {
public:
    TApplicationErrors() {
        Application->SetOnException([this](TObject*, const std::exception& e) {
            if (auto* o = dynamic_cast<const EOraError*>(&e)) codes.push_back(o->ErrorCode());
            else codes.push_back(0);
            if (auto* x = dynamic_cast<const Exception*>(&e)) texts.push_back(x->Message());
        });
    }
    ~TApplicationErrors() { Application->SetOnException(nullptr); }
    TApplicationErrors(const TApplicationErrors&) = delete;
    TApplicationErrors& operator=(const TApplicationErrors&) = delete;
    std::vector<Integer> codes;
    std::vector<String> texts;
};
