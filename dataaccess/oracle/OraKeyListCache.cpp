/*
 * A map under one mutex, with a counter that each clear advances; a reader takes the counter
 * before its dictionary read and hands it to Keep with the answer.
 */
#include "dataaccess/oracle/OraKeyListCache.h"

std::uint64_t TOraKeyListCache::Generation() const {
    std::lock_guard guard(FLock);
    return FGeneration;
}

bool TOraKeyListCache::Find(const String& Owner, const String& Name, std::vector<String>& Keys) const {
    std::lock_guard guard(FLock);
    const auto found = FKeys.find({Owner, Name});
    if (found == FKeys.end()) return false;
    Keys = found->second;
    return true;
}

void TOraKeyListCache::Keep(const String& Owner, const String& Name, std::vector<String> Keys, std::uint64_t ReadAt) {
    std::lock_guard guard(FLock);
    if (ReadAt != FGeneration) return;
    FKeys[{Owner, Name}] = std::move(Keys);
}

void TOraKeyListCache::Clear() {
    std::lock_guard guard(FLock);
    // Counts even when the map is empty: a read begun at 0 is refused once this makes it 1.
    ++FGeneration;
    FKeys.clear();
}
