// Update packages and update-log entries as rows (core/rows.h): their
// records hold display texts, read here from the loaded members.
#pragma once

#include <vector>

#include "records/update_records.h"
#include "relmap/field.h"
#include "schema/update_tables.h"

// Every member of the property, each as the column's text (id and size
// as decimal text).
void tqFillInfo(tqPackageProperty& property, const tqorm::tqTPackage& row);
// The package lists: id, name, type, date, version, valid version, note,
// size, description, contract id.
std::vector<tqorm::tqField*> tqPackageListColumns(tqorm::tqTPackage& row);

// The entry with its display texts: the id as decimal text; type and event
// the catalogue texts of the codes (UPDATE_LOG_TYPE_*,
// UPDATE_LOG_CATEGORY_*), or the stored number as text for any other
// value; time the display date (dateToString).
void tqFillInfo(tqUpdateLog& entry, const tqorm::tqTUpdateLog& row);
// The update-log pages: id, type, category, time, description.
std::vector<tqorm::tqField*> tqUpdateLogColumns(tqorm::tqTUpdateLog& row);
