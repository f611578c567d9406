/*
 * Routes OCI calls through global function pointers, each of which starts at a stub of its own
 * signature that raises SOCINotLinked. The Entries table pairs an export name with functions that
 * bind and test its slot, so a caller can fill the slots by walking OCIEntries() without knowing
 * their types. ResetOCIEntries() puts the stubs back. The OraMTS pointers follow the same scheme
 * outside the table and are bound by name.
 */
#include "dataaccess/oracle/OraCall.h"

#include <type_traits>

namespace {

// One stub per slot type; whatever the arguments, the call raises.
template <typename F>
struct TNotLinked;
template <typename R, typename... A>
struct TNotLinked<R (*)(A...)> {
    static R Call(A...) { throw Exception(SOCINotLinked); }
};

// The slot's address is a template argument, so each instantiation is a plain function of one
// shared signature; that lets slots of different types sit in one table. A null proc restores the
// stub.
template <auto* Slot>
void BindSlot(void* proc) {
    using F = std::remove_pointer_t<decltype(Slot)>;
    *Slot = proc ? reinterpret_cast<F>(proc) : &TNotLinked<F>::Call;
}

template <auto* Slot>
bool SlotIsLinked() {
    using F = std::remove_pointer_t<decltype(Slot)>;
    return *Slot != &TNotLinked<F>::Call;
}

}  // namespace

// Every slot starts as the stub (constant initialisation, so no call can see an empty slot).
#define QV_OCI_DEFINE_SLOT(group, slot, exportName, result, params) _##slot slot = &TNotLinked<_##slot>::Call;
QV_OCI_ENTRIES(QV_OCI_DEFINE_SLOT)
#undef QV_OCI_DEFINE_SLOT

namespace {

#define QV_OCI_ENTRY_ROW(group, slot, exportName, result, params) \
    TOCIEntry{exportName, group, &BindSlot<&slot>, &SlotIsLinked<&slot>},
const TOCIEntry Entries[] = {QV_OCI_ENTRIES(QV_OCI_ENTRY_ROW)};
#undef QV_OCI_ENTRY_ROW

// Adding or removing an entry in QV_OCI_ENTRIES stops the build until this count is changed to
// match.
static_assert(std::size(Entries) == 237, "235 exports in 237 slots");

}  // namespace

std::span<const TOCIEntry> OCIEntries() { return Entries; }

void ResetOCIEntries() {
    for (const auto& e : Entries) e.Bind(nullptr);
}

// Transaction-server support: every entry raises until the helper library supplies it.
_OraMTSSvcGet OraMTSSvcGet = &TNotLinked<_OraMTSSvcGet>::Call;
_OraMTSSvcRel OraMTSSvcRel = &TNotLinked<_OraMTSSvcRel>::Call;
_OraMTSEnlCtxGet OraMTSEnlCtxGet = &TNotLinked<_OraMTSEnlCtxGet>::Call;
_OraMTSJoinTxn OraMTSJoinTxn = &TNotLinked<_OraMTSJoinTxn>::Call;
_OraMTSEnlCtxRel OraMTSEnlCtxRel = &TNotLinked<_OraMTSEnlCtxRel>::Call;
_OraMTSSvcEnlist OraMTSSvcEnlist = &TNotLinked<_OraMTSSvcEnlist>::Call;

void BindOraMTSEntry(const char* name, void* proc) {
    auto bind = [&](auto& slot) {
        using F = std::remove_reference_t<decltype(slot)>;
        slot = proc ? reinterpret_cast<F>(proc) : &TNotLinked<F>::Call;
    };
    // The view makes the comparisons below go by characters, not by pointer; name must not be
    // null. A name that matches none of them is ignored.
    const std::string_view n(name);
    if (n == "OraMTSSvcGet") bind(OraMTSSvcGet);
    else if (n == "OraMTSSvcRel") bind(OraMTSSvcRel);
    else if (n == "OraMTSEnlCtxGet") bind(OraMTSEnlCtxGet);
    else if (n == "OraMTSJoinTxn") bind(OraMTSJoinTxn);
    else if (n == "OraMTSEnlCtxRel") bind(OraMTSEnlCtxRel);
    else if (n == "OraMTSSvcEnlist") bind(OraMTSSvcEnlist);
}
