#pragma once
// What the engine tests share: the server error code a step raises (0 when it succeeds).
#include "testserver/OraError.h"

#include <functional>

inline int CodeOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const EOraServerError& e) {
        return e.Code();
    }
    return 0;
}
