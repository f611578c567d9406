#pragma once
// The counted start and end of an editor unit, and the registrations most editor units make on
// their first start and take back on their last end.

#include "controls/editors/cxEdit.h"
#include "controls/editors/cxFilterControlUtils.h"

// How often a unit was started: only the first start registers what the unit adds, only the end
// that balances it takes that back; an end without a start does nothing.
class TcxUnitStarts {
public:
    // True for the first start.
    bool Start() { return FCount++ == 0; }
    // True for the end that balances the first start.
    bool Finish() { return FCount > 0 && --FCount == 0; }

private:
    Integer FCount = 0;
};

// An editor's properties class in the repository under its description, and with the filter
// helper that edits its values in a filter.
inline void RegisterEditPropertiesAndFilterHelper(TClass AProperties, const String& ADescription,
                                                  TClass AFilterHelper) {
    GetEditPropertiesRegistry()->Register(AProperties, ADescription);
    GetFilterEditsController()->Register(AProperties, AFilterHelper);
}

// Takes the filter helper back, unless the filter registry is gone already.
inline void UnregisterFilterHelper(TClass AProperties, TClass AFilterHelper) {
    if (FilterEditsControllerExists()) GetFilterEditsController()->Unregister(AProperties, AFilterHelper);
}
