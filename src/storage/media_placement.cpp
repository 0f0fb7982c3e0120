// Placement of a backup job on a media server of its account: the server
// with the most free space and the fewest of the placed jobs wins.
#include <vector>

#include "core/library.h"
#include "core/queries.h"
#include "records/media_records.h"
#include "relmap/relmap.h"
#include "schema/job_tables.h"
#include "schema/media_tables.h"
#include "storage/media_manager.h"
#include "storage/media_placement.h"
#include "storage/media_svr_use.h"

// The floating-point mode is pinned because candidates are compared by
// their scores exactly (a tie keeps the first candidate): the score must be
// the plain double arithmetic of the rule, each product and the sum rounded
// on its own, with the same bits from every compiler, flag set and machine.
// -ffast-math may reorder and approximate it, so it is refused; a fused
// multiply-add, which compilers may form by default where the machine has
// one, rounds once where the rule rounds twice, so contraction is turned
// off for the score.
#if defined(__FAST_MATH__)
#error "media-server scores need exact double arithmetic: build without -ffast-math"
#endif

#if defined(__GNUC__) && !defined(__clang__)
#define TQ_NO_FP_CONTRACT __attribute__((optimize("fp-contract=off")))
#else
#define TQ_NO_FP_CONTRACT
#endif

namespace {

using cpp::lang::String;

constexpr double kSpaceWeight = 0.7;
constexpr double kLoadWeight = 0.3;

struct Candidate {
    int64_t id;
    int64_t freeSize;
};

// The on-line backup servers the account may use (tqMediaSvrUsableBy) that
// have media, with the sum of their media's free space: the largest sum
// first, then by id. A failing query passes on.
std::vector<Candidate> candidatesOf(tqorm::tqDatabase* db, int64_t accountId) {
    tqorm::tqTMediaSvr server;
    tqorm::tqTMedia media;
    const tqorm::tqSelect select = tqGroupsOf(
        {&server, &media}, {&server.f_media_svr_id, tqSumOf(media.f_free_size), &server.f_default},
        ((server.f_media_svr_id == media.f_media_svr_id && tqEquals(server.f_status, SVR_STATUS_ONLINE)) &&
         tqEquals(server.f_type, MEDIA_SVR_TYPE_BACKUP)) &&
            tqMediaSvrUsableBy(server, accountId),
        {&server.f_media_svr_id}, {tqDescending(tqSumOf(media.f_free_size)), tqAscending(server.f_media_svr_id)});
    // media.f_free_size holds the server's sum.
    return tqSelectRows(db, select).map([&] {
        return Candidate{server.f_media_svr_id.getValue().int64Value, media.f_free_size.getValue().int64Value};
    });
}

// The number of jobs (of every account) placed on some server.
int64_t placedJobCount(tqorm::tqDatabase* db) {
    const tqorm::tqTJob job;
    return tqStep(u"IDS_GET_ALL_JOBS_NUM_ERROR", tqCause::dropped, [&] {
        return tqCount(db, job, tqNotEquals(job.f_media_svr_id, UNASSIGNED_MEDIA_SVR_ID));
    });
}

// The number of jobs placed on the server `mediaSvrId`.
int64_t jobCountOn(tqorm::tqDatabase* db, int64_t mediaSvrId) {
    tqorm::tqTJob job;
    tqorm::tqTMediaSvr server;
    // A server without jobs forms no group: no row.
    const tqorm::tqSelect select = tqGroupsOf({&job, &server}, {tqCountOf(job.f_job_id)},
                                              server.f_media_svr_id == job.f_media_svr_id &&
                                                  tqEquals(server.f_media_svr_id, mediaSvrId),
                                              {&server.f_media_svr_id});
    return tqStep(u"IDS_GET_JOBS_NUM_ON_MEDIA_SVR_ERROR", tqCause::dropped, [&] {
        // The count is loaded into the member of the column it counts.
        return tqTryReadRow(db, select) ? job.f_job_id.getValue().int64Value : int64_t{0};
    });
}

// The f_media_svr_id of the job `jobId` when its group belongs to the
// account `accountId`. No such job, one of another account, or a failing
// read raises "IDS_SPECIAL_JOBID_NOT_EXIST".
int64_t storedServerOf(tqorm::tqDatabase* db, int64_t accountId, int64_t jobId) {
    tqorm::tqTJob job;
    tqorm::tqTJobGroup group;
    tqorm::tqSelect select =
        tqSelectOf({&job, &group}, {&job.f_media_svr_id},
                   (tqEquals(job.f_job_id, jobId) && job.f_job_group_id == group.f_job_group_id) &&
                       tqEquals(group.f_account_id, accountId));
    select.limit = 1;
    tqReadRow(db, select, u"IDS_SPECIAL_JOBID_NOT_EXIST", tqCause::dropped);
    return job.f_media_svr_id.getValue().int64Value;
}

// Writes `mediaSvrId` into the job only while the job has no server yet,
// the job (by its group) is still the account's and the server still one
// the account may use: the rule is part of the write. False when another
// placement got there first, or the job or the server is gone or no longer
// the account's.
bool placeIfUnplaced(tqorm::tqDatabase* db, int64_t accountId, int64_t jobId, int64_t mediaSvrId) {
    tqorm::tqTJob job;
    const tqorm::tqTJobGroup group;
    const tqorm::tqTMediaSvr server;
    const tqorm::tqUpdate update = tqUpdateOf(
        {&job, &group, &server}, {&job.f_media_svr_id},
        (tqEquals(job.f_job_id, jobId) && tqEquals(job.f_media_svr_id, UNASSIGNED_MEDIA_SVR_ID)) &&
            (group.f_job_group_id == job.f_job_group_id && tqEquals(group.f_account_id, accountId)) &&
            (tqEquals(server.f_media_svr_id, mediaSvrId) && tqMediaSvrUsableBy(server, accountId)));
    job.f_media_svr_id.setValue(mediaSvrId);
    return tqStep(u"IDS_ASSIGN_MEDIA_SVR_TO_JOB_ERROR", tqCause::dropped, [&] { return db->execute(update) > 0; });
}

}  // namespace

TQ_NO_FP_CONTRACT double tqMediaSvrScore(int64_t freeSize, int64_t placedJobs, int64_t jobsOnServer) {
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
    const int64_t others = placedJobs > jobsOnServer ? placedJobs - jobsOnServer : 0;
    const double space = static_cast<double>(freeSize / TQ_BYTES_PER_GIB);
    const double weightedSpace = space * kSpaceWeight;
    const double weightedLoad = static_cast<double>(others) * kLoadWeight;
    return weightedSpace + weightedLoad;
}

int64_t tqMediaDBManager::assignMediaSvrForJob(int64_t accountId, int64_t jobId) {
    const int64_t stored = storedServerOf(_database, accountId, jobId);
    if (stored != UNASSIGNED_MEDIA_SVR_ID) return stored;

    const std::vector<Candidate> candidates = candidatesOf(_database, accountId);
    if (candidates.empty()) throw tqCatalogueError(u"IDS_GET_MEDIA_SVR_SIZE_ERROR");
    const int64_t total = placedJobCount(_database);

    bool found = false;
    int64_t chosen = 0;
    double best = 0.0;
    for (const Candidate& candidate : candidates) {
        const double score = tqMediaSvrScore(candidate.freeSize, total, jobCountOn(_database, candidate.id));
        if (score > best) {
            best = score;
            chosen = candidate.id;
            found = true;
        }
    }
    if (!found) throw tqCatalogueError(u"IDS_NO_MEDIA_SVR_FOR_JOB");

    if (placeIfUnplaced(_database, accountId, jobId, chosen)) return chosen;
    // Another placement was quicker: the job keeps the server it got there.
    const int64_t winner = storedServerOf(_database, accountId, jobId);
    if (winner == UNASSIGNED_MEDIA_SVR_ID) throw tqCatalogueError(u"IDS_ASSIGN_MEDIA_SVR_TO_JOB_ERROR");
    return winner;
}
