#pragma once
// The Oracle stand-in listening on a loopback port, with the direct client registered, for the
// benchmarks that talk to it over TCP. A benchmark adds its tables before Start.

#include "dataaccess/oranet/NetDirect.h"
#include "testserver/OraListener.h"

#include "platform/rtl/CodePage.h"

#include <memory>
#include <string>

// A listener that serves as the demo's does: it keeps no record of the statements it ran,
// which only the suite reads and which would otherwise grow with every execution timed.
inline OraServerOptions ServingOptions() {
    OraServerOptions options;
    options.recordStatements = false;
    return options;
}

struct TBenchStandIn {
    TBenchStandIn() { engine.CreateSchema("SCOTT", "tiger"); }
    void Start() {
        listener = std::make_unique<OraListener>(engine, ServingOptions());
        listener->Start();
        RegisterDirectOCIClient();
    }
    // The direct-mode server text of the listener.
    String Here() const { return Utf8ToString("127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL"); }

    OraEngine engine;
    std::unique_ptr<OraListener> listener;
};
