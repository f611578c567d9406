#pragma once
// A dataset listener that raises when told, as a grid or a user's handler may: for the tests
// that a step telling the links finishes what it did before the error leaves, and that the
// dataset goes on telling afterwards.

#include "platform/db/DB.h"

#include <functional>
#include <set>
#include <utility>

// A data link that raises while armed when told of one of the events in FailOn, and counts
// what it is told. Raising disarms it, unless it stays armed.
class TRaisingDataLink : public TDataLink {
public:
    explicit TRaisingDataLink(std::set<TDataEvent> AFailOn,
                              std::function<void()> ARaise = [] { DatabaseError(u"listener failed"); })
        : FailOn(std::move(AFailOn)), Raise(std::move(ARaise)) {}
    std::set<TDataEvent> FailOn;
    std::function<void()> Raise;
    bool Armed = false;
    bool StayArmed = false;
    int Heard = 0;        // every event told
    int HeardFailOn = 0;  // the events of FailOn told

protected:
    void DataEvent(TDataEvent Event, NativeInt Info) override {
        ++Heard;
        if (FailOn.count(Event)) {
            ++HeardFailOn;
            if (Armed) {
                Armed = StayArmed;
                Raise();
            }
        }
        TDataLink::DataEvent(Event, Info);
    }
};
