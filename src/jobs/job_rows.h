// Jobs and the rows that hang off one job as rows (core/rows.h): one
// mapper per entity between its record and its table object. tqFillRow
// sets the members an insert writes (keys and the ids of the owning rows
// are the caller's); tqFillInfo reads a loaded row by member; the columns
// functions give the column lists of the partial reads, in select order.
#pragma once

#include <vector>

#include "records/job_records.h"
#include "relmap/field.h"
#include "schema/client_tables.h"
#include "schema/job_source_tables.h"
#include "schema/job_tables.h"

// t_job: group, strategy, name, kind, compression, encryption, cluster,
// connections, cluster binding, full copies, media server, real-time job,
// destination and synchronisation. The creation time is the caller's.
void tqFillRow(tqorm::tqTJob& row, const tqJobInfo& job);
// Every member of the record the row holds (its own settings, not those of
// a strategy); owner, tape job, data sources, filters and plans are not
// touched.
void tqFillInfo(tqJobInfo& job, const tqorm::tqTJob& row);

// The members of a group's job list: id, name, kind, then, for a list
// that shows them (`withTimes`), last and next backup time and plan
// status, then the media server.
std::vector<tqorm::tqField*> tqJobListColumns(tqorm::tqTJob& row, bool withTimes);
// A list read without the times gives 0 for both and plan status 0
// (PLAN_STATUS_NONE).
void tqFillInfo(tqJobTree& member, const tqorm::tqTJob& row);

// t_job_group: id, name and description (empty for NULL).
void tqFillInfo(tqJobGroupTree& tree, const tqorm::tqTJobGroup& row);
// The group lists: id and name.
std::vector<tqorm::tqField*> tqJobGroupListColumns(tqorm::tqTJobGroup& row);

// t_data_source: client, source, plug-in contract ID and full path.
void tqFillRow(tqorm::tqTDataSource& row, const tqDataSourceInfo& info);
// The data source with the names of its client (a join with t_client).
void tqFillInfo(tqDataSourceInfo& info, const tqorm::tqTDataSource& source, const tqorm::tqTClient& client);
// Client, source, plug-in contract ID, full path, then the client's name,
// host name and machine code.
std::vector<tqorm::tqField*> tqDataSourceColumns(tqorm::tqTDataSource& source, tqorm::tqTClient& client);

// t_event_plan: event type, run limit and backup type; the run counter is
// left to its default (no run counted).
void tqFillRow(tqorm::tqTEventPlan& row, const tqEventPlanInfo& plan);
void tqFillInfo(tqEventPlanInfo& plan, const tqorm::tqTEventPlan& row);
// Event type, run limit, run counter, backup type.
std::vector<tqorm::tqField*> tqEventPlanColumns(tqorm::tqTEventPlan& row);
