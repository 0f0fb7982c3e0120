// kelvo-host: a small console host. It is linked with libkelvo.so the way the
// console service is; the library registers itself with the library manager
// while it is loaded, and the host then walks the main road once, one
// function per step, printing one line per step (and the XML or file the
// step produced):
//   1. finds the library object and initialises it (catalogue beside the
//      library), reads console.config, opens the default connection and
//      creates the schema when the database is empty, creates the managers;
//   2. creates the "enterprise" account and a tenant account with their
//      built-in users, sets the tenant administrator's password and adds an
//      ordinary user;
//   3. logs the administrator in and checks a permission with its code;
//   4. registers a media server with a medium, three clients, groups two of
//      them, binds the third to the ordinary user, prints the client tree;
//   5. creates a daily strategy and a job that follows it with one client as
//      source, and places the job on a media server;
//   6. records an execution of the job with its messages and body report,
//      lists and exports the history (history.xml, history.txt in the working
//      directory), writes console logs and prints a page of them;
//   7. applies the retention, deletes the managers, closes the connection
//      and releases the library.
// What exists already (a second run on the same database) is looked up, not
// created again. The first error ends the run with exit status 1.
//
// The administrator's password comes from the environment variable
// KELVO_DEMO_ADMIN_PASSWORD; it is never printed. The initial password of
// new users (KELVO_INITIAL_PASSWORD) is read only where users are created,
// that is on an empty database.
//
// Usage: kelvo-host. Any argument prints the usage on stderr and ends with
// exit status 2 before the library is initialised: nothing is read,
// connected to or written.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "accounts/account_manager.h"
#include "accounts/system_set_manager.h"
#include "accounts/usb_key_manager.h"
#include "accounts/user_manager.h"
#include "clients/client_bind_manager.h"
#include "clients/client_manager.h"
#include "core/config.h"
#include "core/library.h"
#include "corra/date.h"
#include "corra/exception.h"
#include "corra/io.h"
#include "corra/system.h"
#include "corra/xml.h"
#include "history/exec_manager.h"
#include "history/log_manager.h"
#include "history/report_manager.h"
#include "history/retention.h"
#include "history/update_manager.h"
#include "hostrim/hostrim.h"
#include "jobs/job_manager.h"
#include "jobs/media_sync_manager.h"
#include "jobs/rt_job_manager.h"
#include "lifecycle/life_cycle.h"
#include "records/client_records.h"
#include "records/exec_records.h"
#include "records/job_records.h"
#include "records/log_records.h"
#include "records/media_records.h"
#include "records/user_records.h"
#include "relmap/database.h"
#include "schema/schema_generator.h"
#include "storage/device_manager.h"
#include "storage/media_manager.h"
#include "storage/restore_svr_manager.h"
#include "storage/share_manager.h"
#include "storage/tape_job_manager.h"
#include "storage/tape_manager.h"

namespace {

using cpp::lang::String;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string text(const String& s) { return s.toUtf8(); }
std::string num(int64_t n) { return std::to_string(n); }
// A count with its noun in agreement: "1 execution", "2 executions".
std::string count(int64_t n, const char* one, const char* many) { return num(n) + " " + (n == 1 ? one : many); }

// Each line of a text, indented.
void sayLines(const String& lines) {
    for (const String& line : lines.split(u"\n", true)) say("  " + text(line));
}

// The XML a record writes of itself, as the console receives it.
template <typename Record>
std::string xmlOf(Record& record) {
    cpp::xml::StringXmlTextWriter writer;
    record.serialize(&writer);
    return text(writer.getText());
}

// The scenario's names: one tenant with its administrator and one ordinary
// user, three clients, one media server with one medium, one job.
const String kConsole(u"console-1");
const String kEnterprise(u"enterprise");
const String kTenant(u"acme");
const String kAdmin(u"admin");
const String kUser(u"alice");
const String kServerGroup(u"Servers");
const String kStrategy(u"Daily");
const String kJob(u"Web files");
const String kMediaSvrCode(u"9D4E1C7A2B3F4A5C8E6D0B1A2C3D4E5F");
const String kMediaPath(u"/srv/kelvo/store-1");

struct DemoClient {
    int32_t type;  // 2: a machine that needs a binding to be a user's
    const char16_t* machineCode;
    const char16_t* hostName;
    const char16_t* ip;
};
const DemoClient kClients[] = {
    {0, u"1F0C5A3E9B7D4C2A8E6F1D3B5A7C9E01", u"web-01", u"10.0.0.21"},
    {0, u"1F0C5A3E9B7D4C2A8E6F1D3B5A7C9E02", u"db-01", u"10.0.0.22"},
    {2, u"1F0C5A3E9B7D4C2A8E6F1D3B5A7C9E03", u"alice-laptop", u"10.0.0.31"},
};

// What the steps hand on to the later ones.
struct Demo {
    tqorm::tqDatabase* db = nullptr;
    int64_t accountId = 0;
    int64_t adminId = 0;
    int64_t userId = 0;
    std::vector<int64_t> clientIds;  // as kClients
    int64_t jobId = 0;
};

// The managers, created and deleted through the frame they share.
struct ManagerSteps {
    void (*create)(tqorm::tqDatabase*);
    void (*remove)();
};

template <typename M>
ManagerSteps steps() {
    return {[](tqorm::tqDatabase* db) { M::createInstance(db); }, [] { M::delInstance(); }};
}

const ManagerSteps kManagers[] = {
    steps<tqAccountMgrDBManager>(), steps<tqSystemSetDBManager>(),  steps<tqUserDBManager>(),
    steps<tqUSBKeyMgrDBManager>(),  steps<tqClientDBManager>(),     steps<tqClientBindDBManager>(),
    steps<tqJobDBManager>(),        steps<tqRTJobDBManager>(),      steps<tqMediaSyncDBManager>(),
    steps<tqMediaDBManager>(),      steps<tqRestoreSvrDBManager>(), steps<tqDeviceDBManager>(),
    steps<tqTapeDBManager>(),       steps<tqTapeJobDBManager>(),    steps<tqShareDBManager>(),
    steps<tqExecDBManager>(),       steps<tqLogDBManager>(),        steps<tqReportDBManager>(),
    steps<tqUpdateDBManager>(),
};

// The administrator's password: a setting of the demo, never printed.
String adminPassword() {
    const char* value = std::getenv("KELVO_DEMO_ADMIN_PASSWORD");
    if (value == nullptr || *value == '\0') {
        throw cpp::lang::Exception(u"the setting KELVO_DEMO_ADMIN_PASSWORD (the demo administrator's password) is "
                                   u"missing");
    }
    return String::fromUtf8(value);
}

// Number of tables in the connection's database.
int64_t tableCount(tqorm::tqDatabase* db) {
    std::vector<tqorm::tqRecord> rows;
    db->execute(String(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"), &rows);
    return rows.at(0).toInt64(0);
}

// Step 1: the schema when the database is empty, and the managers.
void openManagers(tqorm::tqDatabase* db) {
    if (tableCount(db) == 0) {
        kelvo::schema::createSchema(db);
        say("created the schema: " + num(tableCount(db)) + " tables");
    } else {
        say("the database already has " + num(tableCount(db)) + " tables");
    }
    for (const auto& m : kManagers) m.create(db);
    say("created " + num(sizeof(kManagers) / sizeof(kManagers[0])) + " managers");
}

// The id of the account `name`; 0 when there is none (tqGetAccountId tells
// "no such account" by error id 1 from a failing query).
int64_t findAccount(tqorm::tqDatabase* db, const String& name) {
    try {
        return tqGetAccountId(db, name);
    } catch (const cpp::lang::Exception& e) {
        if (e.getErrorId() == 1) return 0;
        throw;
    }
}

// Step 2: this machine's console server, "enterprise" and the tenant with
// their default groups and built-in users, the administrator's password and
// an ordinary user.
void createAccounts(Demo& demo) {
    tqSystemSetDBManager* settings = tqSystemSetDBManager::getInstance();
    const String consoleMac = tqGetMachineCode();
    int64_t consoleId = settings->getConsoleSvrIdByMac(consoleMac);
    if (consoleId == 0) consoleId = settings->createConsole(consoleMac, kConsole, u"127.0.0.1", 9901);

    tqAccountMgrDBManager* accounts = tqAccountMgrDBManager::getInstance();
    int64_t enterpriseId = findAccount(demo.db, kEnterprise);
    if (enterpriseId == 0) {
        // The top account: the row, its default groups and built-in users.
        tqorm::tqTransaction transaction(demo.db);
        enterpriseId = accounts->createAccount(kEnterprise, u"the server's own account", consoleId);
        tqInitAccount(demo.db, enterpriseId);
        tqInitAdmin(demo.db, enterpriseId, 2, String(), String(), String(), String(), String(), String());
        transaction.commit();
    }
    demo.accountId = findAccount(demo.db, kTenant);
    if (demo.accountId == 0) demo.accountId = accounts->addAccount(kTenant, consoleId).accountId;

    tqUserDBManager* users = tqUserDBManager::getInstance();
    demo.adminId = users->getUserId(demo.accountId, kAdmin);
    users->editUserPwd(demo.accountId, demo.adminId, adminPassword(), u"admin@acme.example");
    demo.userId = users->existUser(demo.accountId, kUser)
                      ? users->getUserId(demo.accountId, kUser)
                      : users->addUser(demo.accountId, users->getDefGroupId(demo.accountId), kUser,
                                       u"backs up her laptop", 0, AUTHEN_TYPE_PASSWORD, String());
    const tqAccountInfo info = accounts->getAccountInfo(demo.accountId);
    say("accounts: enterprise (id " + num(enterpriseId) + "), " + text(info.name) + " (id " + num(info.accountId) +
        ") on " + text(kConsole) + "; users of " + text(info.name) +
        ": system, admin (id " + num(demo.adminId) + ", password set), audit, " + text(kUser) + " (id " +
        num(demo.userId) + ")");
}

// Step 3: log-in and a permission check with the code the log-in returned.
void logIn() {
    tqUserDBManager* users = tqUserDBManager::getInstance();
    const tqUserLogin login = users->login(kTenant, kAdmin, adminPassword(), String(), String());
    users->checkPermission(login.accountId, login.userId, login.loginCode, u"JOB_CREATE");
    say("logged in as " + text(login.userName) + " of " + text(kTenant) + " (user id " + num(login.userId) +
        "); permission JOB_CREATE granted");
}

// Step 4a: a media server of the tenant reports in, with one medium.
void registerStorage(const Demo& demo) {
    tqMediaDBManager* media = tqMediaDBManager::getInstance();
    tqMediaSvrInfo server;
    server.accountId = demo.accountId;
    server.hostName = u"media-01";
    server.machineCode = kMediaSvrCode;
    server.lanIp = u"10.0.0.10";
    server.wanIp = u"203.0.113.10";
    server.optPort = 9902;
    server.svrPort = 9904;
    server.status = SVR_STATUS_ONLINE;
    server.version = u"1.3.0";
    const int64_t serverId = media->updateMediaSvr(server);

    std::vector<tqMediaInfo> medias;
    media->getMedias(serverId, medias);
    bool known = false;
    for (const tqMediaInfo& m : medias) known = known || m.storagePath == kMediaPath;
    if (!known) {
        tqMediaInfo medium;
        medium.name = u"store-1";
        medium.storagePath = kMediaPath;
        medium.diskSize = int64_t{4} << 40;  // 4 TiB
        medium.freeSize = int64_t{3} << 40;
        media->addMedia(serverId, medium);
    }
    say("media server media-01 (id " + num(serverId) + ") online with " +
        count(media->getMediaCount(serverId), "medium", "media") + " at " + text(kMediaPath));
}

// Step 4b: three clients come online; two go into a group, the third is
// authorised for and bound to the ordinary user; then the console's tree.
void registerClients(Demo& demo) {
    tqClientDBManager* clients = tqClientDBManager::getInstance();
    demo.clientIds.clear();
    for (const DemoClient& c : kClients) {
        bool isNew = false;
        clients->setClientOnline(c.type, 0, kTenant, c.machineCode, c.hostName, c.ip, u"1.3.0", isNew);
        demo.clientIds.push_back(clients->getClientId(demo.accountId, c.machineCode));
    }
    if (!clients->isGroupExist(demo.accountId, kServerGroup)) {
        clients->addGroup(demo.accountId, kServerGroup, u"web and database servers",
                          String::toString(demo.clientIds[0]) + u"," + String::toString(demo.clientIds[1]), {});
    }
    const int64_t laptop = demo.clientIds[2];
    tqUserDBManager::getInstance()->editAuthenClients(demo.accountId, false, demo.userId, String::toString(laptop));
    clients->updateBindStatus(demo.userId, laptop);
    clients->permitBind(demo.userId, laptop);
    say("clients: web-01, db-01 in group " + text(kServerGroup) + "; alice-laptop bound to " + text(kUser));

    int64_t position = 0;
    std::vector<tqClientGroupInTree> nodes;
    const int64_t total = clients->getClients(demo.accountId, position, nodes);
    say("client tree: " + count(total, "client", "clients") + " in " +
        count(static_cast<int64_t>(nodes.size()), "group", "groups"));
    for (tqClientGroupInTree& node : nodes) say("  " + xmlOf(node));
}

// The id of the strategy `name` of the account; 0 when there is none.
int64_t findStrategy(int64_t accountId, const String& name) {
    std::vector<tqStrategyGroupTree> groups;
    tqJobDBManager::getInstance()->getStrategyList(accountId, groups);
    for (const tqStrategyGroupTree& g : groups) {
        for (const tqStrategyTree& s : g.members) {
            if (s.name == name) return s.id;
        }
    }
    return 0;
}

// The id of the user's job `name` of ordinary kind; 0 when there is none.
int64_t findJob(int64_t accountId, int64_t userId, const String& name) {
    std::vector<tqJobGroupTree> groups;
    tqJobDBManager::getInstance()->getJobList(accountId, userId, groups, false, JOB_GROUP_NORMAL);
    for (const tqJobGroupTree& g : groups) {
        for (const tqJobTree& j : g.members) {
            if (j.name == name) return j.id;
        }
    }
    return 0;
}

// Step 5: schedule plans belong to strategies, so the job follows a daily
// strategy; its source is one directory of web-01. Then its media server.
void createJob(Demo& demo) {
    tqJobDBManager* jobs = tqJobDBManager::getInstance();
    int64_t strategyId = findStrategy(demo.accountId, kStrategy);
    if (strategyId == 0) {
        tqStrategyInfo strategy;
        strategy.groupId = tqGetDefaultStrategyGroup(demo.db, demo.accountId);
        strategy.name = kStrategy;
        strategy.type = tqJobKindId(u"file");
        strategy.description = u"every day";
        strategy.useMedia = true;
        auto* daily = new tqTaskDaily();  // owned by the strategy record
        daily->interval = 1;
        daily->beginTime = cpp::global::Date::getCurrentTime();
        strategy.tasks.push_back(daily);
        jobs->addStrategy(demo.accountId, strategy);
        strategyId = strategy.strategyId;
    }
    demo.jobId = findJob(demo.accountId, demo.adminId, kJob);
    if (demo.jobId == 0) {
        tqJobInfo job;
        job.groupId = tqGetDefaultJobGroup(demo.db, demo.accountId, demo.adminId, JOB_GROUP_NORMAL);
        job.name = kJob;
        job.jobType = tqJobKindId(u"file");
        job.strategyId = strategyId;
        tqDataSourceInfo source;
        source.clientId = demo.clientIds[0];
        source.clientName = kClients[0].hostName;
        source.hostName = kClients[0].hostName;
        source.machineCode = kClients[0].machineCode;
        source.source = u"/var/www";
        source.fullPath = u"/var/www";
        source.pluginCid = tqJobKindId(u"file");
        job.dataSources.push_back(source);
        demo.jobId = jobs->addJob(demo.accountId, demo.adminId, job);
    }
    const int64_t serverId = tqMediaDBManager::getInstance()->assignMediaSvrForJob(demo.accountId, demo.jobId);
    say("job " + text(kJob) + " (id " + num(demo.jobId) + ", strategy " + text(kStrategy) + " id " +
        num(strategyId) + ", source web-01:/var/www) placed on " + text(tqGetMediaSvrName(demo.db, serverId)));
}

// Step 6a: the job ran: its execution with two messages and the report of
// its one body; the whole history exported to the two files, and its newest
// page.
void recordExecution(const Demo& demo) {
    tqExecDBManager* exec = tqExecDBManager::getInstance();
    const int64_t now = cpp::global::Date::getCurrentTime();
    const int64_t second = 1000000;
    tqExecHistoryInfo run;
    run.accountId = demo.accountId;
    run.userId = demo.adminId;
    run.name = kJob;
    run.type = u"backup";
    run.result = EXEC_RESULT_SUCCESS;
    run.beginTime = now - 95 * second;
    run.endTime = now;
    std::vector<tqExecMessage> messages(2);
    messages[0].execBody = kClients[0].hostName;
    messages[0].text = u"backup of /var/www started";
    messages[0].time = run.beginTime;
    messages[1].execBody = kClients[0].hostName;
    messages[1].text = u"backup of /var/www finished";
    messages[1].time = run.endTime;
    const int64_t executeId = exec->saveExecution(run, messages);

    tqExecBodyReport report;
    report.beginTime = run.beginTime;
    report.endTime = run.endTime;
    report.originalSize = report.finishSize = 734003200;
    report.originalFileNum = report.finishFileNum = 1842;
    report.originalDirNum = report.finishDirNum = 97;
    report.result = EXEC_RESULT_SUCCESS;
    report.type = u"full backup";
    exec->saveExecReport(executeId, kClients[0].hostName, report);
    tqExecReportForDB stored;
    exec->getExecReport(executeId, stored);
    say("execution " + num(executeId) + " recorded with " +
        count(static_cast<int64_t>(messages.size()), "message", "messages") + " and its report:");
    say("  " + xmlOf(stored));

    // The whole history goes to the files as it is read, page by page.
    cpp::io::FileStreamWriter xml(u"history.xml");
    const int64_t exported = exec->exportExecutions(demo.accountId, demo.adminId, String(), String(),
                                                    EXEC_RESULT_ANY, 0, 0, EXEC_EXPORT_XML, &xml);
    xml.close();
    cpp::io::FileStreamWriter lines(u"history.txt");
    exec->exportExecutions(demo.accountId, demo.adminId, String(), String(), EXEC_RESULT_ANY, 0, 0,
                           EXEC_EXPORT_TEXT, &lines);
    lines.close();
    std::vector<tqExecHistoryInfo> newest;
    exec->getExecutionList(demo.accountId, demo.adminId, String(), String(), EXEC_RESULT_ANY, 0, 0, 0, 5, newest);
    const int64_t listed = static_cast<int64_t>(newest.size());
    say("history: " + count(exported, "execution", "executions") + " exported to history.xml and history.txt" +
        (listed == exported ? ":" : "; the newest " + num(listed) + ":"));
    cpp::io::StringStreamWriter shown;
    for (const tqExecHistoryInfo& execution : newest) execution.serializeToFile(&shown);
    sayLines(shown.getText());
}

// Step 6b: console logs of the log-in, the backup and the media server, and
// the newest page of the administrator's log.
void writeLogs(const Demo& demo) {
    tqLogDBManager* logs = tqLogDBManager::getInstance();
    tqConsoleLogItem item;
    item.logType = LOG_INFO_TYPE_INFO;
    item.eventType = LOG_CATEGORY_LOGIN;
    item.logDesc = u"admin logged in";
    logs->addUserLog(demo.accountId, demo.adminId, item);
    item.eventType = LOG_CATEGORY_BACKUP;
    item.logDesc = u"backup of Web files finished";
    logs->addClientLog(demo.accountId, demo.clientIds[0], item);
    item.eventType = LOG_CATEGORY_MANAGE;
    item.logDesc = u"media server media-01 online";
    logs->addSysLog(demo.accountId, item);

    tqLogsInfo page;
    logs->getUserLogs(demo.accountId, demo.adminId, 0, 3, page, 0);
    say("console logs written; admin's user log, " + count(page.logNum, "entry", "entries") + " in all" +
        (page.items.size() > 1 ? ", newest first:" : ":"));
    cpp::io::StringStreamWriter lines;
    page.writeToFile(&lines);
    sayLines(lines.getText());
}

// Step 7: the timers' clean-up by age, with a period that keeps all that
// was just written, then the managers go.
void applyRetention(const Demo& demo) {
    tqExecDBManager::getInstance()->clearExecByTime(CLEAR_PERIOD_TWO_YEARS);
    tqLogDBManager* logs = tqLogDBManager::getInstance();
    for (tqLogsType kind : {LOGS_TYPE_USER, LOGS_TYPE_CLIENT, LOGS_TYPE_SYSTEM}) {
        logs->clearLogByTime(CLEAR_PERIOD_TWO_YEARS, kind);
    }
    const int64_t kept = tqExecDBManager::getInstance()->getExecutionsTotalNum(
        demo.accountId, demo.adminId, String(), String(), EXEC_RESULT_ANY, 0, 0);
    say("retention of " + num(tqRetentionDays(CLEAR_PERIOD_TWO_YEARS)) + " days applied; executions kept: " +
        num(kept));
    for (const auto& m : kManagers) m.remove();
    say("deleted the managers");
}

void runFlows(tqorm::tqDatabase* db) {
    openManagers(db);
    Demo demo;
    demo.db = db;
    try {
        createAccounts(demo);
        logIn();
        registerStorage(demo);
        registerClients(demo);
        createJob(demo);
        recordExecution(demo);
        writeLogs(demo);
    } catch (...) {
        for (const auto& m : kManagers) m.remove();
        throw;
    }
    applyRetention(demo);
}

}  // namespace

int main(int argc, char** /*argv*/) {
    if (argc > 1) {
        std::fputs("usage: kelvo-host\n"
                   "walks the kelvo library's main road once against the database server that console.config\n"
                   "beside libkelvo.so names (settings: KELVO_DB_USER, KELVO_DB_PASSWORD,\n"
                   "KELVO_DEMO_ADMIN_PASSWORD; on an empty database also KELVO_INITIAL_PASSWORD)\n",
                   stderr);
        return 2;
    }
    cpp::system::LibManager* manager = cpp::system::LibManager::getInstance();
    cpp::system::ISharedLibrary* lib = manager->findLib(String(u"kelvo"));
    if (lib == nullptr) {
        std::fprintf(stderr, "kelvo-host: the library registered no object named kelvo\n");
        return 1;
    }
    say("registered library: " + String(lib->name()).toUtf8());

    // The catalogue and console.config sit beside the library.
    const String libDir = cpp::io::Path::getModulePath(reinterpret_cast<const void*>(&createDatabaseConnection));
    int status = 0;
    bool initialised = false;
    try {
        cpp::system::AppSettings settings(libDir);
        cpp::system::AppContext context(String(u"kelvo-host"));
        lib->init(&settings, &context);
        initialised = true;
        say("initialised, catalogue from " + libDir.toUtf8());

        const tqConfigInfo config = getConfigInfo(String::EMPTY);
        say("console.config: database server " + config.dbServerIpAddress.toUtf8() + " port " +
            std::to_string(config.dbServerPort));
        tqorm::tqDatabase* db = createDatabaseConnection();
        say("connected to the database " + String(DEFAULT_DATABASE_NAME).toUtf8());
        try {
            runFlows(db);
        } catch (...) {
            deleteDatabaseConnection();
            throw;
        }
        deleteDatabaseConnection();
        say("closed the connection");
    } catch (const cpp::lang::Exception& e) {
        std::fprintf(stderr, "kelvo-host: %s\n", e.toString().toUtf8().c_str());
        status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvo-host: %s\n", e.what());
        status = 1;
    }
    if (initialised) {
        lib->release();
        say("released");
    }
    return status;
}
