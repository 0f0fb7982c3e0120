// Every operation of the media-server manager that is given an account,
// called under account alpha with beta's ids: it refuses with its not-found
// answer or answers with alpha's servers, media and bindings only, and no
// row of beta changes. The two-id write (a job placed on a media server) is
// tried with beta's job, and with alpha's job while beta has the best
// server.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kelvo_test/other_account_sweep.h"
#include "media_fixture.h"
#include "server_rows.h"

namespace {

using namespace media_test;
using namespace server_rows;
using kt::answers;
using kt::mark;
using kt::Marks;
using kt::refusedWith;

class OtherAccounts : public MediaManagerTest {
protected:
    void SetUp() override {
        MediaManagerTest::SetUp();
        alpha = kt::addAccount("alpha");
        beta = kt::addAccount("beta");
        alphaServer = addServer({alpha, "a-store", "MC-A-STORE"});
        alphaMedium = addMedium(alphaServer, "a-disk", 2 * kGiB);
        alphaCache = addServer({alpha, "a-cache", "MC-A-CACHE", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
        alphaCacheMedium = addMedium(alphaCache, "a-cache-disk", kGiB);
        alphaBinding = addBinding(alphaCache, alpha);
        alphaJob = addJob(addJobGroup(alpha));

        // beta's server has far more room: the best choice, were it alpha's.
        const int64_t betaServer = addServer({beta, "b-store", "MC-B-STORE"});
        addMedium(betaServer, "b-disk", 100 * kGiB);
        const int64_t betaCache =
            addServer({beta, "b-cache", "MC-B-CACHE", SVR_STATUS_ONLINE, MEDIA_SVR_TYPE_BACKUP, 1});
        addMedium(betaCache, "b-cache-disk", kGiB);
        addBinding(betaCache, beta);
        betaJob = addJob(addJobGroup(beta));
    }

    // beta's marks: its servers by id, host name and machine code, their
    // media by id and name, its cache-server bindings and its jobs.
    std::set<std::string> betaMarks() const {
        std::set<std::string> marks;
        const std::string of = std::to_string(beta);
        for (const auto& r : kt::query("SELECT f_media_svr_id, f_host_name, f_machine_code FROM t_media_svr "
                                       "WHERE f_account_id = " + of)) {
            marks.insert({"server " + r[0], "name " + r[1], "mc " + r[2]});
        }
        for (const auto& r : kt::query("SELECT m.f_media_id, m.f_name FROM t_media m, t_media_svr s WHERE "
                                       "m.f_media_svr_id = s.f_media_svr_id AND s.f_account_id = " + of)) {
            marks.insert({"medium " + r[0], "name " + r[1]});
        }
        for (const auto& r : kt::query("SELECT f_buffer_svr_id FROM t_buffer_svr WHERE f_account_id = " + of)) {
            marks.insert("binding " + r[0]);
        }
        for (const auto& r : kt::query("SELECT j.f_job_id FROM t_job j, t_job_group g WHERE "
                                       "j.f_job_group_id = g.f_job_group_id AND g.f_account_id = " + of)) {
            marks.insert("job " + r[0]);
        }
        return marks;
    }

    int64_t alpha = 0, beta = 0;
    int64_t alphaServer = 0, alphaMedium = 0, alphaCache = 0, alphaCacheMedium = 0, alphaBinding = 0, alphaJob = 0;
    int64_t betaJob = 0;
};

TEST_F(OtherAccounts, MediaManagerGivenAnotherAccountsIds) {
    const std::vector<kt::OtherAccountCase> cases = {
        {"assignMediaSvrForJob with beta's job", refusedWith(u"IDS_SPECIAL_JOBID_NOT_EXIST"),
         [&] { return Marks{mark("server", mgr->assignMediaSvrForJob(alpha, betaJob))}; }},
        {"assignMediaSvrForJob with alpha's job", answers(),
         [&] { return Marks{mark("server", mgr->assignMediaSvrForJob(alpha, alphaJob))}; },
         {mark("server", alphaServer)}, {{"t_job", "f_job_id = " + std::to_string(alphaJob)}}},
        {"getCacheSvrByAccount", answers(),
         [&] {
             const tqCacheSvrInfo info = mgr->getCacheSvrByAccount(alpha);
             return Marks{mark("binding", info.bufferSvrId), mark("server", info.id), mark("name", info.hostName),
                          mark("mc", info.machineCode)};
         },
         {mark("binding", alphaBinding), mark("server", alphaCache)}},
        {"getMediaSvrs of the account's backup servers", answers(),
         [&] {
             int64_t count = 0;
             std::vector<tqMemberInfo> servers;
             mgr->getMediaSvrs(alpha, count, MEDIA_SVR_TYPE_BACKUP, servers);
             Marks marks;
             for (const auto& s : servers) marks.push_back(mark("server", s.id));
             for (const auto& s : servers) marks.push_back(mark("name", s.name));
             return marks;
         },
         {mark("server", alphaServer), mark("server", alphaCache)}},
        {"getSimpleCacheInfo", answers(),
         [&] {
             int64_t count = 0;
             std::vector<tqSimpleSvrInfo> servers;
             Marks marks{mark("media listed", mgr->getSimpleCacheInfo(alpha, count, servers))};
             for (const auto& s : servers) {
                 marks.push_back(mark("server", s.id));
                 marks.push_back(mark("name", s.name));
                 for (const auto& m : s.medias) {
                     marks.push_back(mark("medium", m.id));
                     marks.push_back(mark("name", m.name));
                 }
             }
             return marks;
         },
         {mark("server", alphaCache), mark("medium", alphaCacheMedium), "media listed 1"}},
    };
    kt::expectOtherAccountUntouched(cases, betaMarks());
}

}  // namespace
