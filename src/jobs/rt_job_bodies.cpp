// Real-time jobs: exec bodies, pause periods and the execution lists.
#include <vector>

#include "core/column_text.h"
#include "core/library.h"
#include "core/row_reads.h"
#include "core/transaction.h"
#include "jobs/rt_job_manager.h"
#include "relmap/relmap.h"
#include "schema/rt_job_tables.h"

using cpp::lang::String;

namespace {

const char16_t* const kBodyTextTooLong = u"IDS_RT_BODY_TEXT_TOO_LONG";

}  // namespace

// Exec bodies.

void tqRequireRTBodysFit(const tqRTJobInfo& job) {
    const tqorm::tqTRtBody columns;
    for (const tqRTBodyInfo& body : job.bodies) {
        tqRequireFits({{body.execBodyMac, columns.f_execbody_mac}, {body.statusDesc, columns.f_status_desc}},
                      kBodyTextTooLong);
    }
}

void tqSaveRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, const tqRTJobInfo& job, bool isNew) {
    tqRequireRTBodysFit(job);
    tqRunTransaction(db, [&] {
        if (!isNew) {
            // Every body leaves the job; those of the record come back below.
            tqDetachRTBodys(db, rtJobId);
        }
        for (const tqRTBodyInfo& info : job.bodies) {
            tqAttachRTBody(db, rtJobId, info.execBodyMac, info.status, info.statusDesc);
        }
    });
}

void tqRTJobDBManager::saveRTBodys(int64_t rtJobId, const tqRTJobInfo& job, bool isNew) {
    tqSaveRTBodys(_database, rtJobId, job, isNew);
}

void tqRTJobDBManager::delRTBody(int64_t rtJobId, const String& execBodyMac) {
    tqorm::tqTRtBody body(_database);
    body.f_rt_job_id.setValue(rtJobId);
    body.f_execbody_mac.setValue(execBodyMac);
    if (!body.tryFind()) return;
    body.del();
}

void tqRTJobDBManager::changeRTExecBodyStatus(int64_t rtJobId, const String& execBodyMac, tqRTStatusType status,
                                              const String& statusDesc) {
    tqorm::tqTRtBody body(_database);
    // The machine code only selects: too long, it matches no body.
    tqRequireFits(statusDesc, body.f_status_desc, kBodyTextTooLong);
    body.f_rt_job_id.setValue(rtJobId);
    body.f_execbody_mac.setValue(execBodyMac);
    body.find();
    body.f_status.setValue(static_cast<int32_t>(status));
    body.f_status_desc.setValue(statusDesc);
    body.update();
}

void tqDetachRTBodys(tqorm::tqDatabase* db, int64_t rtJobId) {
    tqorm::tqTRtBody body;
    tqorm::tqUpdate update;
    update.addSource(body);
    body.f_deleted.setValue(1);
    update.fields.push_back(&body.f_deleted);
    update.condition = tqorm::tqRawExpr(body.f_rt_job_id == String::toString(rtJobId));
    db->execute(update);
}

void tqAttachRTBody(tqorm::tqDatabase* db, int64_t rtJobId, const String& mac, int32_t status,
                    const String& statusDesc) {
    tqorm::tqTRtBody body(db);
    body.f_rt_job_id.setValue(rtJobId);
    body.f_execbody_mac.setValue(mac);
    if (body.tryFind()) {
        body.f_deleted.setValue(0);
        body.update();
        return;
    }
    tqorm::tqTRtBody added(db);
    added.f_rt_job_id.setValue(rtJobId);
    added.f_status.setValue(status);
    added.f_status_desc.setValue(statusDesc);
    added.f_execbody_mac.setValue(mac);
    added.insert();
}

void tqReadRTBodys(tqorm::tqDatabase* db, int64_t rtJobId, std::vector<tqRTBodyInfo>& bodies) {
    tqorm::tqTRtBody body;
    tqorm::tqSelect select;
    select.addSource(body);
    select.fields = {&body.f_status, &body.f_status_desc, &body.f_execbody_mac, &body.f_deleted};
    select.condition = tqorm::tqRawExpr(body.f_rt_job_id == String::toString(rtJobId));
    select.orderBy.emplace_back(true, &body.f_rt_body_id);
    std::vector<tqorm::tqRecord> rows;
    db->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqRTBodyInfo info;
        info.status = row.toInt(0);
        info.statusDesc = row.toString(1);
        info.execBodyMac = row.toString(2);
        info.deleted = row.toBool(3);
        bodies.push_back(info);
    }
}

void tqRTJobDBManager::getRTBodys(int64_t rtJobId, std::vector<tqRTBodyInfo>& bodies) {
    tqReadRTBodys(_database, rtJobId, bodies);
}

void tqRTJobDBManager::onClientDeleted(const String& mac, std::vector<int64_t>& rtJobIds) {
    std::vector<int64_t> found;
    try {
        tqorm::tqTRtJob job;
        tqorm::tqTRtBody body;
        tqorm::tqSelect select;
        select.addSource(job);
        select.addSource(body);
        select.fields.push_back(&body.f_rt_job_id);
        select.condition = tqorm::tqRawExpr(
            (body.f_execbody_mac == mac && body.f_rt_job_id == job.f_rt_job_id) && job.f_rt_job_type == tqCdpRTJobType());
        select.orderBy.emplace_back(true, &body.f_rt_body_id);
        found = tqSelectIds(_database, select);
    } catch (const tqorm::tqORMException&) {
        // Nothing found is nothing to mark.
        return;
    }
    rtJobIds.insert(rtJobIds.end(), found.begin(), found.end());
    if (rtJobIds.empty()) return;

    // The machine's body of every listed job, in one statement.
    tqorm::tqTRtBody body;
    tqorm::tqUpdate update;
    update.addSource(body);
    body.f_deleted.setValue(1);
    update.fields.push_back(&body.f_deleted);
    update.condition = tqorm::tqRawExpr(body.f_execbody_mac == mac &&
                                        tqorm::tqIn(body.f_rt_job_id, tqorm::tqFormatIdList(rtJobIds)));
    _database->execute(update);
}

// Pause periods.

void tqRTJobDBManager::setPausePeriods(int64_t rtJobId, const std::vector<tqPausePeriod>& periods) {
    try {
        tqRunTransaction(_database, [&] {
            tqorm::tqTRtPausePeriod old;
            tqorm::tqDelete del;
            del.addSource(old);
            del.condition = tqorm::tqRawExpr(old.f_rt_job_id == String::toString(rtJobId));
            _database->execute(del);
            for (const tqPausePeriod& period : periods) {
                tqorm::tqTRtPausePeriod row(_database);
                row.f_rt_job_id.setValue(rtJobId);
                row.f_begin_time.setValue(period.beginTime);
                row.f_end_time.setValue(period.endTime);
                row.f_type.setValue(static_cast<int64_t>(period.type));
                row.f_week_days.setValue(period.weekDays);
                row.f_month_days.setValue(period.monthDays);
                row.insert();
            }
        });
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueError(u"IDS_SAVE_RT_PAUSE_PERIOD_FAILED", e);
    }
}

void tqRTJobDBManager::getPausePeriods(int64_t rtJobId, std::vector<tqPausePeriod>& periods) {
    std::vector<tqPausePeriod> found;
    try {
        tqorm::tqTRtPausePeriod period;
        tqorm::tqSelect select;
        select.addSource(period);
        select.fields = {&period.f_begin_time, &period.f_end_time, &period.f_type, &period.f_week_days,
                         &period.f_month_days};
        select.condition = tqorm::tqRawExpr(period.f_rt_job_id == String::toString(rtJobId));
        select.orderBy.emplace_back(true, &period.f_rt_pause_period_id);
        std::vector<tqorm::tqRecord> rows;
        _database->execute(select, &rows);
        for (const tqorm::tqRecord& row : rows) {
            tqPausePeriod p;
            p.beginTime = row.toInt64(0);
            p.endTime = row.toInt64(1);
            p.type = row.toInt(2);
            p.weekDays = row.toInt64(3);
            p.monthDays = row.toInt64(4);
            found.push_back(p);
        }
    } catch (const tqorm::tqORMException& e) {
        throw tqCatalogueError(u"IDS_GET_RT_PAUSE_PERIOD_FAILED", e);
    }
    periods.insert(periods.end(), found.begin(), found.end());
}

// Execution lists.

String tqRTJobDBManager::getFilterCond(int64_t accountId, int64_t userId, const String& type,
                                       tqRTStatusType status) {
    tqorm::tqTRtJob job;
    String condition = tqorm::tqRawExpr(job.f_account_id == String::toString(accountId) &&
                                        job.f_user_id == String::toString(userId))
                           .text;
    if (!type.isEmpty()) {
        condition = tqorm::tqRawExpr(tqorm::tqRawExpr(condition) && job.f_rt_job_type == type).text;
    }
    if (status != RT_STATUS_ANY) {
        condition = tqorm::tqRawExpr(tqorm::tqRawExpr(condition) &&
                                     job.f_status == String::toString(static_cast<int32_t>(status)))
                        .text;
    }
    return condition;
}

int64_t tqRTJobDBManager::getExecutionTotalNum(int64_t accountId, int64_t userId, const String& type,
                                               tqRTStatusType status) {
    tqorm::tqTRtJob job;
    tqorm::tqSelect select;
    select.addSource(job);
    select.countOnly = true;
    select.condition = tqorm::tqRawExpr(tqorm::tqRawExpr(getFilterCond(accountId, userId, type, status)) &&
                                        job.f_deleted == String(u"0"));
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    return rows.empty() ? 0 : rows.front().toInt64(0);
}

void tqRTJobDBManager::getExecutionList(int64_t accountId, int64_t userId, const String& type,
                                        tqRTStatusType status, int64_t position, int64_t count,
                                        std::vector<tqRTJobInfo>& jobs) {
    jobs.clear();
    tqorm::tqTRtJob job;
    tqorm::tqSelect select;
    select.addSource(job);
    select.fields = {&job.f_rt_job_id, &job.f_rt_job_name, &job.f_rt_job_type, &job.f_status, &job.f_deleted};
    select.condition = tqorm::tqRawExpr(getFilterCond(accountId, userId, type, status));
    select.orderBy.emplace_back(false, &job.f_rt_job_id);
    if (count != 0) {
        select.limit = count;
        select.offset = position;
    }
    std::vector<tqorm::tqRecord> rows;
    _database->execute(select, &rows);
    for (const tqorm::tqRecord& row : rows) {
        tqRTJobInfo info;
        info.rtJobId = row.toInt64(0);
        info.accountId = accountId;
        info.userId = userId;
        info.name = row.toString(1);
        info.type = row.toString(2);
        info.status = row.toInt(3);
        info.deleted = row.toBool(4);
        jobs.push_back(info);
    }
}
