#pragma once
// The data dictionary: the SYS views the stand-in serves, each a name, its columns and the
// function that computes its rows from the engine (and, for the session's own views, the
// session). A new view is one more entry in the table.

#include "testserver/OraCatalog.h"

#include <functional>
#include <string>
#include <vector>

class OraEngine;
class OraServerSession;

using OraRows = std::vector<std::vector<OraValue>>;

struct OraDictionaryContext {
    const OraEngine& engine;
    const OraServerSession* session;  // null outside a session's statement
};

struct OraDictionaryView {
    std::string name;
    std::vector<ColumnDef> columns;
    std::function<OraRows(const OraDictionaryContext&)> rows;
    // The rows are the asking session's; the others change only with the catalog.
    bool sessionRows = false;
};

const std::vector<OraDictionaryView>& DictionaryViews();
