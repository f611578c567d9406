/*
 * Swaps the process's TZ for an object's lifetime, calling tzset() after each change so that
 * local-time functions follow it.
 */
#pragma once
// The TZ variable set for one test case and restored afterwards.

#include <cstdlib>
#include <ctime>
#include <string>

class TZone {
public:
    explicit TZone(const char* value) {
        if (const char* old = std::getenv("TZ")) {
            // Copied, since the setenv below may invalidate the pointer from getenv.
            old_ = old;
            had_ = true;
        }
        setenv("TZ", value, 1);
        tzset();
    }
    ~TZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TZone(const TZone&) = delete;
    TZone& operator=(const TZone&) = delete;

private:
    std::string old_;
    bool had_ = false;
};
