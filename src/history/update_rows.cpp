/*
 * Turns rows of the package and update-log tables into display records, and names the columns the
 * list pages select for them. Each tqPackageListColumns and tqUpdateLogColumns entry is a field
 * its tqFillInfo reads, so the two must change together. Package fields are copied as their column
 * texts. Log type and category codes become catalogue texts through codeText, and the time becomes
 * a display date.
 */
#include "history/update_rows.h"

#include <cstddef>

#include "core/library.h"
#include "hostrim/hostrim.h"

using cpp::lang::String;

namespace {

// Each key's position is its stored code: kTypeKeys follows UPDATE_LOG_TYPE_* and kCategoryKeys
// follows UPDATE_LOG_CATEGORY_*, so reordering or inserting keys changes the text every stored row
// shows.
const char16_t* const kTypeKeys[] = {u"IDS_UPDATE_LOGS_INFO", u"IDS_UPDATE_LOGS_WARM", u"IDS_UPDATE_LOGS_ERROR"};
const char16_t* const kCategoryKeys[] = {u"IDS_UPDATE_LOGS_CHECK", u"IDS_UPDATE_LOGS_IMPORT",
                                         u"IDS_UPDATE_LOGS_UPDATE", u"IDS_UPDATE_LOGS_DELETE"};

// The display text of a code: the catalogue text of its key when `keys`
// names one for it, otherwise the stored number as text.
template <std::size_t N>
String codeText(const tqorm::tqField& column, const char16_t* const (&keys)[N]) {
    const int32_t code = column.getValue().intValue;
    // The sign test comes before the cast, so a negative code goes to the number text instead of
    // indexing. For example, a type of 3 is past the three type keys and shows as "3", while a
    // category of 3 gets the fourth category key.
    if (code >= 0 && static_cast<std::size_t>(code) < N) return tqLoadString(keys[code]);
    return column.getValue().text;
}

}  // namespace

void tqFillInfo(tqPackageProperty& property, const tqorm::tqTPackage& row) {
    property.id = row.f_package_id.getValue().text;
    property.name = row.f_package_name.getValue().text;
    property.type = row.f_package_type.getValue().text;
    property.date = row.f_package_date.getValue().text;
    property.version = row.f_package_version.getValue().text;
    property.basever = row.f_valid_version.getValue().text;
    property.remark = row.f_package_note.getValue().text;
    property.size = row.f_package_size.getValue().text;
    property.description = row.f_package_description.getValue().text;
    property.contractId = row.f_contract_id.getValue().text;
}

std::vector<tqorm::tqField*> tqPackageListColumns(tqorm::tqTPackage& row) {
    return {&row.f_package_id,      &row.f_package_name,   &row.f_package_type, &row.f_package_date,
            &row.f_package_version, &row.f_valid_version,  &row.f_package_note, &row.f_package_size,
            &row.f_package_description, &row.f_contract_id};
}

void tqFillInfo(tqUpdateLog& entry, const tqorm::tqTUpdateLog& row) {
    entry.id = row.f_log_id.getValue().text;
    entry.type = codeText(row.f_log_type, kTypeKeys);
    entry.event = codeText(row.f_log_category, kCategoryKeys);
    // The stored time is an integer of date ticks, read as int64Value rather than as the column
    // text.
    entry.time = dateToString(row.f_log_time.getValue().int64Value);
    entry.description = row.f_log_desc.getValue().text;
}

std::vector<tqorm::tqField*> tqUpdateLogColumns(tqorm::tqTUpdateLog& row) {
    return {&row.f_log_id, &row.f_log_type, &row.f_log_category, &row.f_log_time, &row.f_log_desc};
}
