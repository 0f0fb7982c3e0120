// Another account's ids and names: every operation of the execution, log,
// report and update managers that is given an account, called by account
// alpha with what belongs to account bravo. None may change a row of
// bravo's or answer with anything of bravo's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "history/exec_manager.h"
#include "history/log_manager.h"
#include "history/report_manager.h"
#include "history/update_manager.h"
#include "kelvo_test/account_rows.h"
#include "relmap/exception.h"

namespace {

namespace kt = kelvo::test;
using kt::s;
using Case = kt::MarkedAccountCase;
using cpp::lang::String;
using kt::refusedNoRow;
using kt::refusedWith;

// Converts an id to long long for the row values addLog passes to kt::insertRow; int64_t and long
// long can be distinct types even when both are 64 bits wide.
long long n(int64_t v) { return static_cast<long long>(v); }

// Renders each execution as "id:name;", so an empty list gives "" and the page-and-whole case
// expects "|" when both reads find nothing.
std::string text(const std::vector<tqExecHistoryInfo>& executions) {
    std::string out;
    for (const tqExecHistoryInfo& e : executions) out += s(e.id) + ":" + e.name.toUtf8() + ";";
    return out;
}

// Renders the count, a colon, then each item's description and ";": one of alpha's logs reads
// "1:alpha-log;", an empty answer "0:". The export cases expect "0:alpha-log;", so there the items
// arrive while logNum is left at 0.
std::string text(const tqLogsInfo& info) {
    std::string out = s(info.logNum) + ":";
    for (const tqConsoleLogItem& item : info.items) out += item.logDesc.toUtf8() + ";";
    return out;
}

// Only the description is set; every add case of the log test reuses this one entry.
tqConsoleLogItem item(const std::string& desc) {
    tqConsoleLogItem entry;
    entry.logDesc = String::fromUtf8(desc);
    return entry;
}

// Account bravo (user carol, one client) with an execution and its message
// and report, a download record, a log of each kind, a day of used space,
// a package, its package folder and an update-log entry; account alpha
// (user ann, one client) with an execution, a download record and a log of
// each kind of its own.
class OtherAccounts : public kt::ManagersTest<tqExecDBManager, tqLogDBManager, tqReportDBManager, tqUpdateDBManager> {
protected:
    // Bravo's rows are made first. Alpha's own execution, download record and system, access and
    // RAID logs sit beside them, and those are what the alpha-scoped read cases expect to get
    // back.
    void SetUp() override {
        ManagersTest::SetUp();
        executions = the<tqExecDBManager>();
        logs = the<tqLogDBManager>();
        reports = the<tqReportDBManager>();
        updates = the<tqUpdateDBManager>();

        bravo = kt::addAccount("bravo");
        carol = kt::addUser(bravo, "carol");
        bravoPc = kt::addClient(bravo, "MC-BRAVO-1", "bravo-pc");
        bravoExecution = addExecution(bravo, carol, "bravo-backup");
        // Gives bravo's execution a report row, made from an empty tqExecBodyReport under its
        // client's name.
        executions->saveExecReport(bravoExecution, u"bravo-pc", tqExecBodyReport());
        executions->saveDownloadUrl(bravo, carol, u"bravo-file", 10, 5, u"http://bravo/file");
        const int64_t owners[] = {carol, bravoPc, 0, 0, 0, carol};  // by tqLogsType
        // The loop indexes owners and bravoLog by the kind value itself, so the kinds from
        // LOGS_TYPE_USER to LOGS_TYPE_AUDIT must stay within their six entries. System, access and
        // RAID logs get owner 0; the others get carol or bravo's client.
        for (int kind = LOGS_TYPE_USER; kind <= LOGS_TYPE_AUDIT; ++kind) {
            bravoLog[kind] = addLog(bravo, kind, owners[kind], "bravo-log");
        }
        // This is a type 4 row, the kind addEnterpriseIncSpaceReport writes in report_data_test,
        // named after the account and with time 500. The report case reads the window 0 to 1000,
        // so both accounts' rows fall inside it and only the name tells bravo's apart.
        kt::insertRow("t_report_data", {{"f_data_type", 4}, {"f_data_name", "bravo"}, {"f_data_first", 7},
                                        {"f_data_time", 500}});
        // Alpha's insertPackageInfo case reuses id 31; it expects true, and getAllPackages then
        // expects "31 alpha-pack".
        bravoPackage = 31;
        updates->insertPackageInfo(bravoPackage, u"bravo-pack", u"t", u"2024-01-01", u"2.0", u"1.0", u"bravo-note", 9,
                                   u"bravo-text", bravo, u"cid-bravo");
        String bravoPath(u"/bravo/packages");
        // Bravo has a save path while alpha has none until its own insert case, so
        // getSavePath(alpha) first answers "".
        updates->insertPackagePath(bravo, bravoPath);
        updates->insertUpdateLog(bravo, UPDATE_LOG_TYPE_INFO, UPDATE_LOG_CATEGORY_IMPORT, 5, u"bravo-update");

        alpha = kt::addAccount("alpha");
        ann = kt::addUser(alpha, "ann");
        alphaPc = kt::addClient(alpha, "MC-ALPHA-1", "alpha-pc");
        alphaExecution = addExecution(alpha, ann, "alpha-backup");
        executions->saveDownloadUrl(alpha, ann, u"alpha-file", 10, 5, u"http://alpha/file");
        // Alpha gets no user, client or audit log, so reads of those kinds for bravo's owners have
        // no alpha row to match either. The three system-wide kinds carry owner 0.
        for (int kind : {LOGS_TYPE_SYSTEM, LOGS_TYPE_ACCESS, LOGS_TYPE_RAID}) addLog(alpha, kind, 0, "alpha-log");
        // Alpha's own row, of the same kind and time, is the single value the report case expects
        // under "alpha".
        kt::insertRow("t_report_data", {{"f_data_type", 4}, {"f_data_name", "alpha"}, {"f_data_first", 3},
                                        {"f_data_time", 500}});
    }

    // An execution with one message.
    int64_t addExecution(int64_t accountId, int64_t userId, const std::string& name) {
        // Begin time 1, end time 2 and a success result are fixed; only account, user and name
        // differ between the two executions.
        tqExecHistoryInfo execution;
        execution.accountId = accountId;
        execution.userId = userId;
        execution.type = u"backup";
        execution.result = EXEC_RESULT_SUCCESS;
        execution.name = String::fromUtf8(name);
        execution.beginTime = 1;
        execution.endTime = 2;
        tqExecMessage message;
        message.text = String::fromUtf8(name + " message");
        // The message text is the name plus " message". SetUp keeps the id saveExecution answers
        // for bravo's execution and its report.
        return executions->saveExecution(execution, {message});
    }
    static int64_t addLog(int64_t accountId, int kind, int64_t owner, const std::string& desc) {
        // Writes the log row straight into t_log rather than through the log manager, and returns
        // its id for the delete cases.
        return kt::insertRow("t_log", {{"f_account_id", n(accountId)},
                                       {"f_log_type", kind},
                                       {"f_belong_id", n(owner)},
                                       {"f_log_time", 1},
                                       {"f_log_desc", desc}});
    }

    tqExecDBManager* executions = nullptr;
    tqLogDBManager* logs = nullptr;
    tqReportDBManager* reports = nullptr;
    tqUpdateDBManager* updates = nullptr;
    int64_t bravo = 0, carol = 0, bravoPc = 0, bravoExecution = 0, bravoPackage = 0;
    // Bravo's log ids, indexed by log kind as SetUp fills them.
    int64_t bravoLog[6] = {};
    int64_t alpha = 0, ann = 0, alphaPc = 0, alphaExecution = 0;
};

TEST_F(OtherAccounts, ExecutionManager) {
    // Each case gives a name, the call as a lambda that answers in text, the refusal it expects
    // (nullptr for none) and the text it must answer. Every call passes alpha as the account,
    // together with bravo's user or ids.
    const std::vector<Case> cases = {
        {"getExecutionsTotalNum of carol",
         [&] { return s(executions->getExecutionsTotalNum(alpha, carol, u"", u"", EXEC_RESULT_ANY, 0, 0)); },
         nullptr, "0"},
        {"getExecutionList of carol, a page and whole",
         [&] {
             std::vector<tqExecHistoryInfo> page, all;
             executions->getExecutionList(alpha, carol, u"", u"", EXEC_RESULT_ANY, 0, 0, 0, 10, page);
             // Both the paged and the whole-list overload are read into separate vectors, and each
             // must come back empty.
             executions->getExecutionList(alpha, carol, u"", u"", EXEC_RESULT_ANY, 0, 0, all);
             return text(page) + "|" + text(all);
         },
         nullptr, "|"},
        {"deleteAll of carol",
         [&] {
             // This call answers nothing itself, so the case rests wholly on bravo's rows staying
             // untouched.
             executions->deleteAll(alpha, carol, u"", u"", EXEC_RESULT_ANY, 0, 0);
             return "";
         },
         nullptr, ""},
        {"getDownloadUrl, getDownloadUrlsTotalNum and getDownloadUrls of carol",
         [&] {
             std::vector<tqDownloadRecordInfo> records;
             executions->getDownloadUrls(alpha, carol, 0, 0, records);
             // The calls run in the order getDownloadUrls, getDownloadUrl,
             // getDownloadUrlsTotalNum. The expected "|0|0" means an empty URL, a total of 0 and
             // no records, even though alpha has a download record of its own under ann.
             return executions->getDownloadUrl(alpha, carol).toUtf8() + "|" +
                    s(executions->getDownloadUrlsTotalNum(alpha, carol)) + "|" +
                    s(static_cast<int64_t>(records.size()));
         },
         nullptr, "|0|0"},
        {"deleteDownloadRecord of alpha", [&] { executions->deleteDownloadRecord(alpha, 0); return ""; }, nullptr, ""},
        // The record is alpha's, whoever its user id names.
        {"saveDownloadUrl for carol",
         [&] {
             // The call answers nothing; the row it adds must not show up among bravo's.
             executions->saveDownloadUrl(alpha, carol, u"alpha-saved", 1, 2, u"http://alpha/saved");
             return "";
         },
         nullptr, ""},
    };
    // The same check closes each of the four tests, given bravo's id and name.
    kt::expectMarkedAccountUntouched(bravo, "bravo", cases);
}

TEST_F(OtherAccounts, LogManager) {
    tqConsoleLogItem entry = item("alpha-note");
    // Each read goes into a fresh tqLogsInfo and is rendered with text, so nothing from one call
    // carries into the next call's answer.
    const auto page = [&](const std::function<void(tqLogsInfo&)>& read) {
        tqLogsInfo info;
        read(info);
        return text(info);
    };
    const std::vector<Case> cases = {
        // Pages and exports of bravo's owners.
        {"getUserLogs of carol",
         [&] { return page([&](tqLogsInfo& i) { logs->getUserLogs(alpha, carol, 0, 0, i, 0); }); }, nullptr, "0:"},
        {"getClientLogs of bravo's client",
         [&] { return page([&](tqLogsInfo& i) { logs->getClientLogs(alpha, bravoPc, 0, 0, i, 0); }); }, nullptr,
         "0:"},
        {"getUserAuditLogs of carol",
         [&] { return page([&](tqLogsInfo& i) { logs->getUserAuditLogs(alpha, carol, 0, 0, i, 0); }); }, nullptr,
         "0:"},
        {"getSysLogs, getAccessLogs and getRaidLogs of alpha",
         [&] {
             // Alpha's own system, access and RAID logs come back, one each. Bravo's logs of those
             // kinds, also with owner 0, do not.
             return page([&](tqLogsInfo& i) { logs->getSysLogs(alpha, 0, 0, i, 0); }) +
                    page([&](tqLogsInfo& i) { logs->getAccessLogs(alpha, 0, 0, i, 0); }) +
                    page([&](tqLogsInfo& i) { logs->getRaidLogs(alpha, 0, 0, i, 0); });
         },
         nullptr, "1:alpha-log;1:alpha-log;1:alpha-log;"},
        {"exports of carol and of bravo's client",
         [&] {
             // Bravo's user, client and audit owners export nothing under alpha, giving three "0:"
             // with no items.
             return page([&](tqLogsInfo& i) { logs->exportUserLogs(alpha, carol, i, 0); }) +
                    page([&](tqLogsInfo& i) { logs->exportClientLogs(alpha, bravoPc, i, 0); }) +
                    page([&](tqLogsInfo& i) { logs->exportAuditLogs(alpha, carol, i, 0); });
         },
         nullptr, "0:0:0:"},
        {"exportSysLogs, exportAccessLogs and exportRaidLogs of alpha",
         [&] {
             // The exports of alpha's kinds return its one log each with a count of 0, unlike the
             // pages above, which count 1.
             return page([&](tqLogsInfo& i) { logs->exportSysLogs(alpha, i, 0); }) +
                    page([&](tqLogsInfo& i) { logs->exportAccessLogs(alpha, i, 0); }) +
                    page([&](tqLogsInfo& i) { logs->exportRaidLogs(alpha, i, 0); });
         },
         nullptr, "0:alpha-log;0:alpha-log;0:alpha-log;"},
        // Deleting one of bravo's logs.
        {"delUserLog of bravo's log",
         [&] { logs->delUserLog(alpha, carol, bravoLog[LOGS_TYPE_USER]); return ""; },
         refusedWith(u"IDS_USER_LOG_NOT_EXITS"), ""},
        {"delClientLog of bravo's log",
         [&] { logs->delClientLog(alpha, bravoPc, bravoLog[LOGS_TYPE_CLIENT]); return ""; },
         refusedWith(u"IDS_CLIENT_LOG_NOT_EXITS"), ""},
        {"delSystemLog of bravo's log", [&] { logs->delSystemLog(alpha, bravoLog[LOGS_TYPE_SYSTEM]); return ""; },
         refusedWith(u"IDS_SYSTEM_LOG_NOT_EXITS"), ""},
        {"delAccessLog of bravo's log", [&] { logs->delAccessLog(alpha, bravoLog[LOGS_TYPE_ACCESS]); return ""; },
         refusedWith(u"IDS_ACCESS_LOG_NOT_EXITS"), ""},
        {"delRaidLog of bravo's log", [&] { logs->delRaidLog(alpha, bravoLog[LOGS_TYPE_RAID]); return ""; },
         refusedWith(u"IDS_RAID_LOG_NOT_EXITS"), ""},
        {"delAuditLog of bravo's log",
         [&] { logs->delAuditLog(alpha, carol, bravoLog[LOGS_TYPE_AUDIT]); return ""; }, refusedNoRow(), ""},
        // Clearing.
        {"clearUserLogs, clearClientLogs and clearAuditLogs of bravo's owners",
         [&] {
             // These are bravo's owner ids under alpha. None of the calls answers anything, so
             // only bravo's rows staying whole shows the clears stayed within alpha.
             logs->clearUserLogs(alpha, carol);
             logs->clearClientLogs(alpha, bravoPc);
             logs->clearAuditLogs(alpha, carol);
             return "";
         },
         nullptr, ""},
        {"clearSystemLogs, clearAccessLogs and clearRaidLogs of alpha",
         [&] {
             // Clears alpha's own kinds, which must not reach bravo's system, access and RAID logs
             // that also have owner 0.
             logs->clearSystemLogs(alpha);
             logs->clearAccessLogs(alpha);
             logs->clearRaidLogs(alpha);
             return "";
         },
         nullptr, ""},
        // Adding: by name, a name is looked up in alpha only.
        {"addClientLog by name of bravo's machine code",
         [&] { logs->addClientLog(u"alpha", u"MC-BRAVO-1", entry); return ""; }, refusedWith(u"IDS_FIND_CLIENT_ERROR"),
         ""},
        {"addUserLog by name of carol", [&] { logs->addUserLog(u"alpha", u"carol", entry); return ""; },
         refusedWith(u"IDS_GET_USER_ID_ERROR"), ""},
        // By id, the ids are written as given into a log of alpha's.
        {"addClientLog, addUserLog and addAuditLog by id of bravo's owners",
         [&] {
             logs->addClientLog(alpha, bravoPc, entry);
             logs->addUserLog(alpha, carol, entry);
             logs->addAuditLog(alpha, carol, entry);
             return "";
         },
         nullptr, ""},
        {"addSysLog, addAccessLog and addRaidLog of alpha",
         [&] {
             // addSysLog is called through both its name and its id overload; access and RAID logs
             // are added only by name.
             logs->addSysLog(u"alpha", entry);
             logs->addSysLog(alpha, entry);
             logs->addAccessLog(u"alpha", entry);
             logs->addRaidLog(u"alpha", entry);
             return "";
         },
         nullptr, ""},
    };
    kt::expectMarkedAccountUntouched(bravo, "bravo", cases);
}

TEST_F(OtherAccounts, ReportManager) {
    const std::vector<Case> cases = {
        {"getEntIncSpaceReport of alpha",
         [&] {
             tqReportinfo report;
             // The window 0 to 1000 holds both accounts' rows at time 500. "alpha:1" means one
             // series named alpha with one value, and none for bravo.
             reports->getEntIncSpaceReport(0, 1000, u"alpha", report);
             std::string out;
             for (const tqReportSeries& series : report.series) {
                 out += series.name.toUtf8() + ":" + s(static_cast<int64_t>(series.values.size()));
             }
             return out;
         },
         nullptr, "alpha:1"},
    };
    kt::expectMarkedAccountUntouched(bravo, "bravo", cases);
}

TEST_F(OtherAccounts, UpdateManager) {
    // getAllPackages expects the package that alpha's insert case stored, so these cases rely on
    // running in this order.
    const std::vector<Case> cases = {
        {"getSavePath of alpha", [&] { return updates->getSavePath(alpha).toUtf8(); }, nullptr, ""},
        {"insertPackagePath and changePackagePath of alpha",
         [&] {
             String path(u"/alpha/packages");
             // insertPackagePath takes the account first; changePackagePath takes the path first.
             updates->insertPackagePath(alpha, path);
             String other(u"/alpha/other");
             updates->changePackagePath(other, alpha);
             return updates->getSavePath(alpha).toUtf8();
         },
         nullptr, "/alpha/other"},
        // Package ids are per account: bravo's id is free for alpha.
        {"insertPackageInfo with the id of bravo's package",
         [&] {
             // s(true) gives the expected "1".
             return s(updates->insertPackageInfo(bravoPackage, u"alpha-pack", u"t", u"2024-01-02", u"2.0", u"1.0",
                                                 u"", 1, u"", alpha, u"cid-alpha"));
         },
         nullptr, "1"},
        {"deletePackage of bravo's package name", [&] { updates->deletePackage(u"bravo-pack", alpha); return ""; },
         nullptr, ""},
        {"getAllPackages of alpha",
         [&] {
             // total starts at -1, so the expected "1:" shows it was written. Only alpha's
             // package, stored under bravo's id 31, is listed.
             int64_t total = -1;
             std::vector<tqPackageProperty> packages;
             updates->getAllPackages(0, 0, total, packages, alpha);
             std::string out = s(total) + ":";
             for (const tqPackageProperty& p : packages) out += p.id.toUtf8() + " " + p.name.toUtf8() + ";";
             return out;
         },
         nullptr, "1:" + s(31) + " alpha-pack;"},
        {"getAvailablePack of alpha with bravo's contract",
         [&] {
             String name, version, validVersion;
             int64_t accountId = -1;
             // Bravo's contract id under the account name alpha finds nothing: false renders as
             // "0", name stays empty and accountId keeps -1, giving "0-1".
             const bool found =
                 updates->getAvailablePack(u"alpha", u"cid-bravo", u"", name, version, validVersion, accountId);
             return s(found) + name.toUtf8() + s(accountId);
         },
         nullptr, "0-1"},
        {"insertUpdateLog and getUpdateLogs of alpha",
         [&] {
             // Only alpha's entry comes back, with a total of 1, although bravo's "bravo-update"
             // entry was written first.
             updates->insertUpdateLog(alpha, UPDATE_LOG_TYPE_INFO, UPDATE_LOG_CATEGORY_CHECK, 6, u"alpha-update");
             int64_t total = -1;
             std::vector<tqUpdateLog> entries;
             updates->getUpdateLogs(0, 0, total, entries, alpha);
             std::string out = s(total) + ":";
             for (const tqUpdateLog& e : entries) out += e.description.toUtf8() + ";";
             return out;
         },
         nullptr, "1:alpha-update;"},
    };
    kt::expectMarkedAccountUntouched(bravo, "bravo", cases);
}

}  // namespace
