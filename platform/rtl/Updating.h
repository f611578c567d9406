#pragma once
// Running a batch of changes inside an object's BeginUpdate / EndUpdate.

#include "platform/rtl/Types.h"

#include <utility>

// Runs Body between Target's BeginUpdate and EndUpdate, for anything batched that way (a
// string list, a collection). Ending the update tells the listeners, which may raise: the
// update ends however Body ended, and that error reaches the caller. Gives back what Body
// gives.
template <typename T, typename B>
decltype(auto) WhileUpdating(T* Target, B&& Body) {
    Target->BeginUpdate();
    return ThenClosing(std::forward<B>(Body), [Target] { Target->EndUpdate(); });
}
