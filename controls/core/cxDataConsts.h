#pragma once
// The data controller's texts, as resource strings.

#include "platform/rtl/ResStrings.h"

// The key under which these strings are registered with the resource-string repository.
inline constexpr const Char* cxDataStringsProductName = u"RavirarUrudEvevarodaz";
inline constexpr Integer cxDataStringsCount = 12;

extern const TResStringRec cxSDataReadError;
extern const TResStringRec cxSDataWriteError;
extern const TResStringRec cxSDataItemExistError;
extern const TResStringRec cxSDataRecordIndexError;
extern const TResStringRec cxSDataItemIndexError;
extern const TResStringRec cxSDataProviderModeError;
extern const TResStringRec cxSDataInvalidStreamFormat;
extern const TResStringRec cxSDataRowIndexError;
extern const TResStringRec cxSDataCustomDataSourceInvalidCompare;
extern const TResStringRec cxSDBDetailFilterControllerNotFound;
extern const TResStringRec cxSDBNotInGridMode;
extern const TResStringRec cxSDBKeyFieldNotFound;

// Unit start-up and shut-down: register the strings with the repository and take them out.
void cxDataConstsInitialization();
void cxDataConstsFinalization();
