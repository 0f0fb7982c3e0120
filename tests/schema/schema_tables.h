/*
 * Declares the table classes that the schema tests use. Each class is built from a column-list
 * macro whose COLUMN rows give a column's name, its default text and two numbers, which the
 * generator turns into the column's SQL type and attributes. The first two lists describe valid
 * tables under real table names. The four single-column lists describe columns the generator must
 * refuse.
 */
#pragma once

#include "schema/table_frame.h"

namespace schematest {

// The same list is expanded here by the declare macro and by the define macro in the source file,
// so both see the same columns in the same order.
#define SCHEMATEST_CLIENT_GROUP_COLUMNS(COLUMN) \
    COLUMN(f_client_group_id, "", 20, 0xA2)     \
    COLUMN(f_account_id, "", 20, 0x02)          \
    COLUMN(f_group, "", 50, 0x03)               \
    COLUMN(f_description, "", 0, 0x03)          \
    COLUMN(f_default, "0", 4, 0x11)
TQ_DECLARE_TABLE(tqTClientGroup, SCHEMATEST_CLIENT_GROUP_COLUMNS)

// A two-column key, nullable columns with and without a default, a LONGTEXT
// default that needs escaping, a non-key reference column.
#define SCHEMATEST_USER_CLIENT_COLUMNS(COLUMN)  \
    COLUMN(f_user_id, "", 20, 0x82)             \
    COLUMN(f_client_id, "", 20, 0x82)           \
    COLUMN(f_rights, "+07", 4, 0x11)            \
    COLUMN(f_note, "", 100, 0x43)               \
    COLUMN(f_label, "it's", 0, 0x13)            \
    COLUMN(f_job_id, "-1", 20, 0x52)
TQ_DECLARE_DB_TABLE(tqTUserClient, SCHEMATEST_USER_CLIENT_COLUMNS)

// Column tables the generator refuses.
#define SCHEMATEST_BAD_NUMBER_COLUMNS(COLUMN) COLUMN(f_count, "12x", 4, 0x11)
TQ_DECLARE_TABLE(tqTBadNumber, SCHEMATEST_BAD_NUMBER_COLUMNS)
#define SCHEMATEST_BAD_RANGE_COLUMNS(COLUMN) COLUMN(f_count, "3000000000", 4, 0x11)
TQ_DECLARE_TABLE(tqTBadRange, SCHEMATEST_BAD_RANGE_COLUMNS)
#define SCHEMATEST_BAD_FLAG_COLUMNS(COLUMN) COLUMN(f_name, "", 10, 0x13)
TQ_DECLARE_TABLE(tqTBadFlag, SCHEMATEST_BAD_FLAG_COLUMNS)
#define SCHEMATEST_BAD_TEXT_COLUMNS(COLUMN) COLUMN(f_name, "x", 10, 0x03)
TQ_DECLARE_TABLE(tqTBadText, SCHEMATEST_BAD_TEXT_COLUMNS)

}  // namespace schematest
