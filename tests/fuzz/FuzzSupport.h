#pragma once
// What every fuzz target shares. A target defines FuzzOne (one input through its reader)
// and FuzzSeeds (inputs made by the project's own writers, for a first corpus); FuzzMain.cpp
// supplies libFuzzer's entry points around them. The targets of a family share one program, in
// which a generated unit gives each target's two functions names of their own and enters them
// with FuzzListTarget (CMakeLists.txt).
//
// The project's own exceptions are the right answer to bad input and end a run quietly,
// except those that only a broken invariant raises (a failed Assert, an access violation,
// a bad pointer). Anything else - a sanitizer report, a foreign exception, a hang, a huge
// allocation, a failed round trip - stops the fuzzer as a finding.

#include "platform/rtl/Types.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using FuzzInput = std::vector<std::uint8_t>;

// Runs one input through the target's reader.
void FuzzOne(const std::uint8_t* data, std::size_t size);
// Seed inputs; none for a target whose format has no writer in the project.
std::vector<FuzzInput> FuzzSeeds();

using TFuzzOneFunction = void (*)(const std::uint8_t* data, std::size_t size);
using TFuzzSeedsFunction = std::vector<FuzzInput> (*)();
// Enters a target in the program's list, from which the process's name picks the one it fuzzes.
bool FuzzListTarget(const char* name, TFuzzOneFunction one, TFuzzSeedsFunction seeds);

// Reports a finding (a round trip that did not hold) and stops the run.
[[noreturn]] void FuzzFail(std::string_view what);
inline void FuzzCheck(bool condition, std::string_view what) {
    if (!condition) FuzzFail(what);
}

// Conversions between the fuzzer's bytes and the project's text and byte types.
inline FuzzInput FuzzBytes(std::string_view text) { return FuzzInput(text.begin(), text.end()); }
inline FuzzInput FuzzBytes(const TBytes& bytes) { return FuzzInput(bytes.begin(), bytes.end()); }
FuzzInput FuzzBytes(const String& text);  // UTF-8
// A seed damaged as a stream may be: the four bytes of the stored 32-bit value AMarker,
// which a writer put there (a value it would not write, such as one past a setter's range,
// cannot come from it), become AValue. Unchanged when the marker is not there.
inline FuzzInput FuzzReplaceInt32(FuzzInput bytes, std::int32_t AMarker, std::int32_t AValue) {
    const auto* marker = reinterpret_cast<const std::uint8_t*>(&AMarker);
    auto at = std::search(bytes.begin(), bytes.end(), marker, marker + sizeof AMarker);
    if (at != bytes.end()) std::memcpy(&*at, &AValue, sizeof AValue);
    return bytes;
}
// Bytes read as UTF-8 (malformed sequences become replacement characters).
String FuzzText(const std::uint8_t* data, std::size_t size);
String FuzzText(const std::string& bytes);
// The project's temporary folder for this process, made on first use.
std::string FuzzTempDir();
void FuzzWriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);
