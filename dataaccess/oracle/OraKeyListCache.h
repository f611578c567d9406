#pragma once
// The unique keys of tables one server session has read from the dictionary, by owner and
// table name, each key its columns joined with ";" in constraint order. A dataset that opens a
// query on a table reads its keys on every open; the dictionary answers the same until a
// definition changes, so the session keeps the answer until it connects again, disconnects or
// runs a statement that may change a definition. A read that a clear overtook is not kept.

#include "platform/rtl/Types.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class TOraKeyListCache {
public:
    // Marks the start of a read from the dictionary: Keep takes its answer only when no clear
    // came in between.
    std::uint64_t Generation() const;
    // The kept keys of Owner.Name; false when they have to be read.
    bool Find(const String& Owner, const String& Name, std::vector<String>& Keys) const;
    void Keep(const String& Owner, const String& Name, std::vector<String> Keys, std::uint64_t ReadAt);
    void Clear();

private:
    mutable std::mutex FLock;
    std::uint64_t FGeneration = 0;
    std::map<std::pair<String, String>, std::vector<String>> FKeys;
};
