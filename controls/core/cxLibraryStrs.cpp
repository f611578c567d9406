/*
 * Holds the library's default texts as constant resource-string records, each pairing a number
 * with a text, and publishes them by name to the resource-string repository. Other units use the
 * constants directly through the header, while the repository is given a callback that adds the
 * name and address of each record under one product key. Registration at start-up and removal at
 * shut-down use that same key, so the two calls belong together. A new text needs a record here,
 * an extern declaration and a higher count in the header, and a line in the callback.
 */
#include "controls/core/cxLibraryStrs.h"

#include "controls/core/dxCore.h"

// A const at namespace scope is private to its source file by default; the extern declarations in
// the header give these external linkage, so the include must stay. The numbers run from 64000 to
// 64025 without a gap, 26 records in step with cxLibraryStringsCount.
const TResStringRec scxCantCreateRegistryKey = {64000, u"Can't create the registry key: \\%s"};
const TResStringRec scxCantOpenRegistryKey = {64001, u"Can't open the registry key: \\%s"};
const TResStringRec scxErrorStoreObject = {64002, u"Error store %s object"};
const TResStringRec scxConverterCantCreateStyleRepository = {64003, u"Can't create the Style Repository"};
// The doubled ampersand shows as a single one where captions treat & as the hotkey mark.
const TResStringRec scxBuiltInLookAndFeelStyles = {64004, u"Built-In Look && Feel Styles"};
const TResStringRec scxLockedStateText = {64005, u"Please wait..."};
const TResStringRec cxSDateToday = {64006, u"today"};
const TResStringRec cxSDateYesterday = {64007, u"yesterday"};
const TResStringRec cxSDateTomorrow = {64008, u"tomorrow"};
const TResStringRec cxSDateSunday = {64009, u"Sunday"};
const TResStringRec cxSDateMonday = {64010, u"Monday"};
const TResStringRec cxSDateTuesday = {64011, u"Tuesday"};
const TResStringRec cxSDateWednesday = {64012, u"Wednesday"};
const TResStringRec cxSDateThursday = {64013, u"Thursday"};
const TResStringRec cxSDateFriday = {64014, u"Friday"};
const TResStringRec cxSDateSaturday = {64015, u"Saturday"};
const TResStringRec cxSDateFirst = {64016, u"first"};
const TResStringRec cxSDateSecond = {64017, u"second"};
const TResStringRec cxSDateThird = {64018, u"third"};
const TResStringRec cxSDateFourth = {64019, u"fourth"};
const TResStringRec cxSDateFifth = {64020, u"fifth"};
const TResStringRec cxSDateSixth = {64021, u"sixth"};
const TResStringRec cxSDateSeventh = {64022, u"seventh"};
const TResStringRec cxSDateBOM = {64023, u"bom"};
const TResStringRec cxSDateEOM = {64024, u"eom"};
const TResStringRec cxSDateNow = {64025, u"now"};

namespace {

// The names are typed by hand and have to match the constants letter for letter. The records have
// static storage, so the addresses handed over outlive this call.
void AddLibraryResourceStringNames(TdxProductResourceStrings* AProduct) {
    AProduct->Add(u"scxCantCreateRegistryKey", &scxCantCreateRegistryKey);
    AProduct->Add(u"scxCantOpenRegistryKey", &scxCantOpenRegistryKey);
    AProduct->Add(u"scxErrorStoreObject", &scxErrorStoreObject);
    AProduct->Add(u"scxConverterCantCreateStyleRepository", &scxConverterCantCreateStyleRepository);
    AProduct->Add(u"scxBuiltInLookAndFeelStyles", &scxBuiltInLookAndFeelStyles);
    AProduct->Add(u"scxLockedStateText", &scxLockedStateText);
    AProduct->Add(u"cxSDateToday", &cxSDateToday);
    AProduct->Add(u"cxSDateYesterday", &cxSDateYesterday);
    AProduct->Add(u"cxSDateTomorrow", &cxSDateTomorrow);
    AProduct->Add(u"cxSDateSunday", &cxSDateSunday);
    AProduct->Add(u"cxSDateMonday", &cxSDateMonday);
    AProduct->Add(u"cxSDateTuesday", &cxSDateTuesday);
    AProduct->Add(u"cxSDateWednesday", &cxSDateWednesday);
    AProduct->Add(u"cxSDateThursday", &cxSDateThursday);
    AProduct->Add(u"cxSDateFriday", &cxSDateFriday);
    AProduct->Add(u"cxSDateSaturday", &cxSDateSaturday);
    AProduct->Add(u"cxSDateFirst", &cxSDateFirst);
    AProduct->Add(u"cxSDateSecond", &cxSDateSecond);
    AProduct->Add(u"cxSDateThird", &cxSDateThird);
    AProduct->Add(u"cxSDateFourth", &cxSDateFourth);
    AProduct->Add(u"cxSDateFifth", &cxSDateFifth);
    AProduct->Add(u"cxSDateSixth", &cxSDateSixth);
    AProduct->Add(u"cxSDateSeventh", &cxSDateSeventh);
    AProduct->Add(u"cxSDateBOM", &cxSDateBOM);
    AProduct->Add(u"cxSDateEOM", &cxSDateEOM);
    AProduct->Add(u"cxSDateNow", &cxSDateNow);
}

}  // namespace

void cxLibraryStrsInitialization() { GetResourceStringsRepository()->RegisterProduct(cxLibraryStringsProductName, &AddLibraryResourceStringNames); }

void cxLibraryStrsFinalization() { GetResourceStringsRepository()->UnRegisterProduct(cxLibraryStringsProductName); }
