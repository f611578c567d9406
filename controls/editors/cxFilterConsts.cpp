/*
 * Defines the wording of the filter operators, the logical connectives and the special entries of
 * a filter box, and publishes it to the resource-string repository. Each text pairs a numeric id
 * with a default English string. Start-up registers a callback under the filter product's name,
 * the callback adds the records by name, and shut-down unregisters the same product. No start
 * count is kept here, so each start passes straight to the repository, and the caller has to pair
 * the two calls. A new text needs a record, a line in the callback, a declaration in the header
 * and a higher count there.
 */
#include "controls/editors/cxFilterConsts.h"

#include "controls/core/dxCore.h"

// The ids run without a gap from 61300 to 61349, in the order of the header and of the callback;
// the offset gives the position, so 61338 is the 39th record. External linkage comes from the
// extern declarations in the included header, without which these constants would be private to
// this file.
const TResStringRec cxSFilterOperatorEqual = {61300, u"equals"};
const TResStringRec cxSFilterOperatorNotEqual = {61301, u"does not equal"};
const TResStringRec cxSFilterOperatorLess = {61302, u"is less than"};
const TResStringRec cxSFilterOperatorLessEqual = {61303, u"is less than or equal to"};
const TResStringRec cxSFilterOperatorGreater = {61304, u"is greater than"};
const TResStringRec cxSFilterOperatorGreaterEqual = {61305, u"is greater than or equal to"};
// From here to the list operators the texts have no leading "is", unlike the comparisons above and
// the date operators below. Code that builds a phrase from them cannot count on one form.
const TResStringRec cxSFilterOperatorLike = {61306, u"like"};
const TResStringRec cxSFilterOperatorNotLike = {61307, u"not like"};
const TResStringRec cxSFilterOperatorBetween = {61308, u"between"};
const TResStringRec cxSFilterOperatorNotBetween = {61309, u"not between"};
const TResStringRec cxSFilterOperatorInList = {61310, u"in"};
const TResStringRec cxSFilterOperatorNotInList = {61311, u"not in"};
// The date operators carry their own "is", so the text follows a column name directly, as in "Date
// is yesterday"; adding another verb in front would double it.
const TResStringRec cxSFilterOperatorYesterday = {61312, u"is yesterday"};
const TResStringRec cxSFilterOperatorToday = {61313, u"is today"};
const TResStringRec cxSFilterOperatorTomorrow = {61314, u"is tomorrow"};
// Day-count and calendar wordings are separate operators with their own ids: "is last 7 days" is
// 61315 and "is last week" is 61316. The same split holds for 14 days and two weeks, for 30 days
// and a month, and again for the "next" group, so the texts must not be merged.
const TResStringRec cxSFilterOperatorLast7Days = {61315, u"is last 7 days"};
const TResStringRec cxSFilterOperatorLastWeek = {61316, u"is last week"};
const TResStringRec cxSFilterOperatorLast14Days = {61317, u"is last 14 days"};
const TResStringRec cxSFilterOperatorLastTwoWeeks = {61318, u"is last two weeks"};
const TResStringRec cxSFilterOperatorLast30Days = {61319, u"is last 30 days"};
const TResStringRec cxSFilterOperatorLastMonth = {61320, u"is last month"};
const TResStringRec cxSFilterOperatorLastYear = {61321, u"is last year"};
const TResStringRec cxSFilterOperatorPast = {61322, u"is past"};
const TResStringRec cxSFilterOperatorThisWeek = {61323, u"is this week"};
const TResStringRec cxSFilterOperatorThisMonth = {61324, u"is this month"};
const TResStringRec cxSFilterOperatorThisYear = {61325, u"is this year"};
const TResStringRec cxSFilterOperatorNext7Days = {61326, u"is next 7 days"};
const TResStringRec cxSFilterOperatorNextWeek = {61327, u"is next week"};
const TResStringRec cxSFilterOperatorNext14Days = {61328, u"is next 14 days"};
const TResStringRec cxSFilterOperatorNextTwoWeeks = {61329, u"is next two weeks"};
const TResStringRec cxSFilterOperatorNext30Days = {61330, u"is next 30 days"};
const TResStringRec cxSFilterOperatorNextMonth = {61331, u"is next month"};
const TResStringRec cxSFilterOperatorNextYear = {61332, u"is next year"};
const TResStringRec cxSFilterOperatorFuture = {61333, u"is future"};
// Bare lower-case words for joining or negating conditions, with no blanks around them; the code
// that puts them into a phrase supplies the spacing.
const TResStringRec cxSFilterAndCaption = {61334, u"and"};
const TResStringRec cxSFilterOrCaption = {61335, u"or"};
const TResStringRec cxSFilterNotCaption = {61336, u"not"};
// The word alone, as opposed to the full operator text "is blank" in the next record. The two have
// separate ids, so a translation can inflect them differently.
const TResStringRec cxSFilterBlankCaption = {61337, u"blank"};
// The null operators are worded as "blank" for the user, so the word "null" in the constant's name
// does not appear in the displayed text.
const TResStringRec cxSFilterOperatorIsNull = {61338, u"is blank"};
const TResStringRec cxSFilterOperatorIsNotNull = {61339, u"is not blank"};
const TResStringRec cxSFilterOperatorBeginsWith = {61340, u"begins with"};
const TResStringRec cxSFilterOperatorDoesNotBeginWith = {61341, u"does not begin with"};
const TResStringRec cxSFilterOperatorEndsWith = {61342, u"ends with"};
const TResStringRec cxSFilterOperatorDoesNotEndWith = {61343, u"does not end with"};
const TResStringRec cxSFilterOperatorContains = {61344, u"contains"};
const TResStringRec cxSFilterOperatorDoesNotContain = {61345, u"does not contain"};
// The parentheses are part of these four captions, so code that shows them adds none. A comparison
// with such an entry has to include them.
const TResStringRec cxSFilterBoxAllCaption = {61346, u"(All)"};
const TResStringRec cxSFilterBoxCustomCaption = {61347, u"(Custom...)"};
const TResStringRec cxSFilterBoxBlanksCaption = {61348, u"(Blanks)"};
const TResStringRec cxSFilterBoxNonBlanksCaption = {61349, u"(NonBlanks)"};

namespace {

// Callback given to the repository at start-up; it fills the product it receives and keeps no
// state. Each string key repeats the constant's identifier, and the compiler cannot detect a
// mismatch, so a rename must be made in both places. The records are passed by address and have
// static storage duration, so the pointers outlive the call.
void AddFilterResourceStringNames(TdxProductResourceStrings* AProduct) {
    AProduct->Add(u"cxSFilterOperatorEqual", &cxSFilterOperatorEqual);
    AProduct->Add(u"cxSFilterOperatorNotEqual", &cxSFilterOperatorNotEqual);
    AProduct->Add(u"cxSFilterOperatorLess", &cxSFilterOperatorLess);
    AProduct->Add(u"cxSFilterOperatorLessEqual", &cxSFilterOperatorLessEqual);
    AProduct->Add(u"cxSFilterOperatorGreater", &cxSFilterOperatorGreater);
    AProduct->Add(u"cxSFilterOperatorGreaterEqual", &cxSFilterOperatorGreaterEqual);
    AProduct->Add(u"cxSFilterOperatorLike", &cxSFilterOperatorLike);
    AProduct->Add(u"cxSFilterOperatorNotLike", &cxSFilterOperatorNotLike);
    AProduct->Add(u"cxSFilterOperatorBetween", &cxSFilterOperatorBetween);
    AProduct->Add(u"cxSFilterOperatorNotBetween", &cxSFilterOperatorNotBetween);
    AProduct->Add(u"cxSFilterOperatorInList", &cxSFilterOperatorInList);
    AProduct->Add(u"cxSFilterOperatorNotInList", &cxSFilterOperatorNotInList);
    AProduct->Add(u"cxSFilterOperatorYesterday", &cxSFilterOperatorYesterday);
    AProduct->Add(u"cxSFilterOperatorToday", &cxSFilterOperatorToday);
    AProduct->Add(u"cxSFilterOperatorTomorrow", &cxSFilterOperatorTomorrow);
    AProduct->Add(u"cxSFilterOperatorLast7Days", &cxSFilterOperatorLast7Days);
    AProduct->Add(u"cxSFilterOperatorLastWeek", &cxSFilterOperatorLastWeek);
    AProduct->Add(u"cxSFilterOperatorLast14Days", &cxSFilterOperatorLast14Days);
    AProduct->Add(u"cxSFilterOperatorLastTwoWeeks", &cxSFilterOperatorLastTwoWeeks);
    AProduct->Add(u"cxSFilterOperatorLast30Days", &cxSFilterOperatorLast30Days);
    AProduct->Add(u"cxSFilterOperatorLastMonth", &cxSFilterOperatorLastMonth);
    AProduct->Add(u"cxSFilterOperatorLastYear", &cxSFilterOperatorLastYear);
    AProduct->Add(u"cxSFilterOperatorPast", &cxSFilterOperatorPast);
    AProduct->Add(u"cxSFilterOperatorThisWeek", &cxSFilterOperatorThisWeek);
    AProduct->Add(u"cxSFilterOperatorThisMonth", &cxSFilterOperatorThisMonth);
    AProduct->Add(u"cxSFilterOperatorThisYear", &cxSFilterOperatorThisYear);
    AProduct->Add(u"cxSFilterOperatorNext7Days", &cxSFilterOperatorNext7Days);
    AProduct->Add(u"cxSFilterOperatorNextWeek", &cxSFilterOperatorNextWeek);
    AProduct->Add(u"cxSFilterOperatorNext14Days", &cxSFilterOperatorNext14Days);
    AProduct->Add(u"cxSFilterOperatorNextTwoWeeks", &cxSFilterOperatorNextTwoWeeks);
    AProduct->Add(u"cxSFilterOperatorNext30Days", &cxSFilterOperatorNext30Days);
    AProduct->Add(u"cxSFilterOperatorNextMonth", &cxSFilterOperatorNextMonth);
    AProduct->Add(u"cxSFilterOperatorNextYear", &cxSFilterOperatorNextYear);
    AProduct->Add(u"cxSFilterOperatorFuture", &cxSFilterOperatorFuture);
    AProduct->Add(u"cxSFilterAndCaption", &cxSFilterAndCaption);
    AProduct->Add(u"cxSFilterOrCaption", &cxSFilterOrCaption);
    AProduct->Add(u"cxSFilterNotCaption", &cxSFilterNotCaption);
    AProduct->Add(u"cxSFilterBlankCaption", &cxSFilterBlankCaption);
    AProduct->Add(u"cxSFilterOperatorIsNull", &cxSFilterOperatorIsNull);
    AProduct->Add(u"cxSFilterOperatorIsNotNull", &cxSFilterOperatorIsNotNull);
    AProduct->Add(u"cxSFilterOperatorBeginsWith", &cxSFilterOperatorBeginsWith);
    AProduct->Add(u"cxSFilterOperatorDoesNotBeginWith", &cxSFilterOperatorDoesNotBeginWith);
    AProduct->Add(u"cxSFilterOperatorEndsWith", &cxSFilterOperatorEndsWith);
    AProduct->Add(u"cxSFilterOperatorDoesNotEndWith", &cxSFilterOperatorDoesNotEndWith);
    AProduct->Add(u"cxSFilterOperatorContains", &cxSFilterOperatorContains);
    AProduct->Add(u"cxSFilterOperatorDoesNotContain", &cxSFilterOperatorDoesNotContain);
    AProduct->Add(u"cxSFilterBoxAllCaption", &cxSFilterBoxAllCaption);
    AProduct->Add(u"cxSFilterBoxCustomCaption", &cxSFilterBoxCustomCaption);
    AProduct->Add(u"cxSFilterBoxBlanksCaption", &cxSFilterBoxBlanksCaption);
    AProduct->Add(u"cxSFilterBoxNonBlanksCaption", &cxSFilterBoxNonBlanksCaption);
}

}  // namespace

// Passes the callback's address rather than the strings themselves. cxEditorsStartUp calls this
// once per start, guarded by its own flag; a direct caller has to see to that itself.
void cxFilterConstsInitialization() { GetResourceStringsRepository()->RegisterProduct(cxFilterStringsProductName, &AddFilterResourceStringNames); }

// Finds the product by name alone, so the key must be the same constant that was used to register
// it.
void cxFilterConstsFinalization() { GetResourceStringsRepository()->UnRegisterProduct(cxFilterStringsProductName); }
