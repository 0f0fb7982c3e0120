// Table classes for the schema tests. They take the names of real tables;
// registered after the library's own classes, they stand in for them in
// this program.
#include "schema_tables.h"

#include "schema/table_names.h"

namespace schematest {

namespace {
// Tables outside the table list: registered, but never part of the schema.
const cpp::lang::String kTBadNumber(u"t_bad_number");
const cpp::lang::String kTBadRange(u"t_bad_range");
const cpp::lang::String kTBadFlag(u"t_bad_flag");
const cpp::lang::String kTBadText(u"t_bad_text");
}  // namespace

TQ_DEFINE_TABLE(tqTClientGroup, kTClientGroup, SCHEMATEST_CLIENT_GROUP_COLUMNS)
TQ_DEFINE_DB_TABLE(tqTUserClient, kTUserClient, SCHEMATEST_USER_CLIENT_COLUMNS)
TQ_DEFINE_TABLE(tqTBadNumber, kTBadNumber, SCHEMATEST_BAD_NUMBER_COLUMNS)
TQ_DEFINE_TABLE(tqTBadRange, kTBadRange, SCHEMATEST_BAD_RANGE_COLUMNS)
TQ_DEFINE_TABLE(tqTBadFlag, kTBadFlag, SCHEMATEST_BAD_FLAG_COLUMNS)
TQ_DEFINE_TABLE(tqTBadText, kTBadText, SCHEMATEST_BAD_TEXT_COLUMNS)

}  // namespace schematest
