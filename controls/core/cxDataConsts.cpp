/*
 * Defines the message texts of the data controller and lists them, by name, with the
 * resource-string repository. Start-up hands the repository a callback that fills in a product's
 * strings, and shut-down removes that product under the same key. Both steps need the repository,
 * so they must run while dxCore is started.
 */
#include "controls/core/cxDataConsts.h"

#include "controls/core/dxCore.h"

// The identifiers run without gaps from 64100 to 64111; a new string needs a number of its own.
const TResStringRec cxSDataReadError = {64100, u"Stream read error"};
const TResStringRec cxSDataWriteError = {64101, u"Stream write error"};
const TResStringRec cxSDataItemExistError = {64102, u"Item already exists"};
const TResStringRec cxSDataRecordIndexError = {64103, u"RecordIndex out of range"};
const TResStringRec cxSDataItemIndexError = {64104, u"ItemIndex out of range"};
const TResStringRec cxSDataProviderModeError = {64105, u"This operation is not supported in provider mode"};
const TResStringRec cxSDataInvalidStreamFormat = {64106, u"Invalid stream format"};
const TResStringRec cxSDataRowIndexError = {64107, u"RowIndex out of range"};
const TResStringRec cxSDataCustomDataSourceInvalidCompare = {64108, u"GetInfoForCompare not implemented"};
const TResStringRec cxSDBDetailFilterControllerNotFound = {64109, u"DetailFilterController not found"};
const TResStringRec cxSDBNotInGridMode = {64110, u"DataController not in GridMode"};
const TResStringRec cxSDBKeyFieldNotFound = {64111, u"Key Field not found"};

namespace {

// Each name must match its variable, because the compiler does not check the text. The records
// live as long as the program, so the pointers stay valid. A string added here also changes
// cxDataStringsCount.
void AddDataResourceStringNames(TdxProductResourceStrings* AProduct) {
    AProduct->Add(u"cxSDataReadError", &cxSDataReadError);
    AProduct->Add(u"cxSDataWriteError", &cxSDataWriteError);
    AProduct->Add(u"cxSDataItemExistError", &cxSDataItemExistError);
    AProduct->Add(u"cxSDataRecordIndexError", &cxSDataRecordIndexError);
    AProduct->Add(u"cxSDataItemIndexError", &cxSDataItemIndexError);
    AProduct->Add(u"cxSDataProviderModeError", &cxSDataProviderModeError);
    AProduct->Add(u"cxSDataInvalidStreamFormat", &cxSDataInvalidStreamFormat);
    AProduct->Add(u"cxSDataRowIndexError", &cxSDataRowIndexError);
    AProduct->Add(u"cxSDataCustomDataSourceInvalidCompare", &cxSDataCustomDataSourceInvalidCompare);
    AProduct->Add(u"cxSDBDetailFilterControllerNotFound", &cxSDBDetailFilterControllerNotFound);
    AProduct->Add(u"cxSDBNotInGridMode", &cxSDBNotInGridMode);
    AProduct->Add(u"cxSDBKeyFieldNotFound", &cxSDBKeyFieldNotFound);
}

}  // namespace

void cxDataConstsInitialization() { GetResourceStringsRepository()->RegisterProduct(cxDataStringsProductName, &AddDataResourceStringNames); }

// Uses the same key as the registration; with another one the product would stay registered.
void cxDataConstsFinalization() { GetResourceStringsRepository()->UnRegisterProduct(cxDataStringsProductName); }
