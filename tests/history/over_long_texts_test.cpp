// Host texts longer than their columns: every history operation that writes
// one (executions, body reports, download records, space samples, iSCSI
// records, update packages) refuses it with its key before anything is
// written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "history/exec_manager.h"
#include "history/report_manager.h"
#include "history/update_manager.h"
#include "kelvo_test/manager_db.h"
#include "kelvo_test/over_long_texts.h"
#include "kelvo_test/table_rows.h"
#include "relmap/relmap.h"

namespace {

namespace kt = kelvo::test;
using cpp::lang::String;
using kt::text;

// Every row of every table the operations write.
kt::TableRows allRows() {
    // allRows is handed over as a function rather than as a result, so the tables can be read
    // around each case. The list names every table the cases write.
    return kt::tableRows({"t_execute", "t_execute_export", "t_exec_report", "t_download_record", "t_iscsi",
                          "t_iscsi_info", "t_update_configure", "t_package", "t_report_data"});
}

class OverLongHistoryTexts : public kt::ManagersTest<tqExecDBManager, tqReportDBManager, tqUpdateDBManager> {
protected:
    // SetUp leaves rows for the cases that change existing data: an execution whose id
    // saveExecReport uses, iSCSI record and space rows for target iqn.1 that the update cases
    // rename, and a save path of account 7.
    void SetUp() override {
        ManagersTest::SetUp();
        executions = the<tqExecDBManager>();
        reports = the<tqReportDBManager>();
        updates = the<tqUpdateDBManager>();
        // Every field here fits its column, so each case fails only on the one text it lengthens.
        execution.accountId = 1;
        execution.userId = 2;
        execution.type = u"backup";
        execution.name = u"job";
        message.execBody = u"MC-1";
        message.text = u"done";
        message.content.errorProvider = u"agent";
        executeId = executions->saveExecution(execution, {message});
        String name = u"lun";
        reports->addISCSISpaceReport(name, 3, 2, 1, u"10.0.0.1", u"3260", u"iqn.1");
        reports->addISCSISpaceInfo(3, 2, 1, u"iqn.1");
        String path = u"/packages";
        // Account 7 gets a path for changePackagePath to change. The insertPackagePath case uses
        // account 8, which has none.
        updates->insertPackagePath(7, path);
    }

    // The stored execution with one change.
    tqExecHistoryInfo executionWith(const std::function<void(tqExecHistoryInfo&)>& change) const {
        // Copies the fitting execution and applies one change, leaving the fixture's own copy as
        // it is.
        tqExecHistoryInfo changed = execution;
        change(changed);
        return changed;
    }
    // Two messages, the second with one change: the first that fits is not
    // stored either.
    std::vector<tqExecMessage> messagesWith(const std::function<void(tqExecMessage&)>& change) const {
        tqExecMessage changed = message;
        change(changed);
        return {message, changed};
    }
    // A body report with only its type set; the cases vary either the type or the body name.
    tqExecBodyReport reportOfType(const String& type) const {
        tqExecBodyReport report;
        report.type = type;
        return report;
    }

    tqExecDBManager* executions = nullptr;
    tqReportDBManager* reports = nullptr;
    tqUpdateDBManager* updates = nullptr;
    tqExecHistoryInfo execution;
    tqExecMessage message;
    int64_t executeId = 0;
};

TEST_F(OverLongHistoryTexts, RefusedWithTheStepsKeyAndNothingWritten) {
    // Each text is one past its limit: a type of 21 where 20 fits, a name of 101 where 100 fits, a
    // body of 51 where 50 fits, and a date of 11 characters where "2024-01-01" has 10. The second
    // test stores the fitting sizes.
    const std::vector<kt::OverLongCase> cases = {
        {"saveExecution type",
         [&] { executions->saveExecution(executionWith([](tqExecHistoryInfo& e) { e.type = text(21); }), {message}); },
         u"IDS_EXECUTION_TEXT_TOO_LONG"},
        {"saveExecution name",
         [&] {
             // The name uses the escaped byte sequence as filler. The second test stores 100 of
             // them with a CHAR_LENGTH of 100, so the limit counts characters, not bytes.
             executions->saveExecution(executionWith([](tqExecHistoryInfo& e) { e.name = text(101, "\xc3\xa9"); }),
                                       {message});
         },
         u"IDS_EXECUTION_TEXT_TOO_LONG"},
        {"saveExecution message body",
         [&] { executions->saveExecution(execution, messagesWith([](tqExecMessage& m) { m.execBody = text(51); })); },
         u"IDS_EXECUTION_TEXT_TOO_LONG"},
        {"saveExecution error provider",
         [&] {
             executions->saveExecution(execution,
                                       messagesWith([](tqExecMessage& m) { m.content.errorProvider = text(51); }));
         },
         u"IDS_EXECUTION_TEXT_TOO_LONG"},
        {"saveExecReport body name", [&] { executions->saveExecReport(executeId, text(51), reportOfType(u"full")); },
         u"IDS_EXECUTION_TEXT_TOO_LONG"},
        {"saveExecReport type", [&] { executions->saveExecReport(executeId, u"MC-1", reportOfType(text(51))); },
         u"IDS_EXECUTION_TEXT_TOO_LONG"},
        {"saveDownloadUrl name", [&] { executions->saveDownloadUrl(1, 2, text(51), 10, 20, u"http://h/f"); },
         u"IDS_DOWNLOAD_RECORD_TEXT_TOO_LONG"},
        {"saveDownloadUrl URL", [&] { executions->saveDownloadUrl(1, 2, u"f", 10, 20, text(101)); },
         u"IDS_DOWNLOAD_RECORD_TEXT_TOO_LONG"},
        {"addMediaSpaceReport name", [&] { reports->addMediaSpaceReport(text(51), 1, 2); },
         u"IDS_ADD_MEDIA_SPACE_REPORT_FAILED"},
        {"addEnterpriseSpaceReport name", [&] { reports->addEnterpriseSpaceReport(text(51, "\xc3\xa9"), 1); },
         u"IDS_ADD_ENT_SPACE_REPORT_FAILED"},
        {"addEnterpriseIncSpaceReport name", [&] { reports->addEnterpriseIncSpaceReport(text(51), 1, 2); },
         u"IDS_ADD_ENT_INC_SPACE_REPORT_FAILED"},
        {"addISCSISpaceReport name",
         [&] {
             String name = text(51);
             reports->addISCSISpaceReport(name, 3, 2, 1, u"10.0.0.1", u"3260", u"iqn.1");
         },
         u"IDS_ISCSI_TEXT_TOO_LONG"},
        {"addISCSISpaceReport server address",
         [&] {
             String name = u"lun";
             // A server address of 16 characters, one more than the longest dotted IPv4 address.
             reports->addISCSISpaceReport(name, 3, 2, 1, text(16, "1"), u"3260", u"iqn.1");
         },
         u"IDS_ISCSI_TEXT_TOO_LONG"},
        {"addISCSISpaceReport target name",
         [&] {
             String name = u"lun";
             reports->addISCSISpaceReport(name, 3, 2, 1, u"10.0.0.1", u"3260", text(51));
         },
         u"IDS_ISCSI_TEXT_TOO_LONG"},
        {"addISCSISpaceInfo target name", [&] { reports->addISCSISpaceInfo(3, 2, 1, text(51)); },
         u"IDS_ISCSI_TEXT_TOO_LONG"},
        {"updateISCSIInfo new name", [&] { reports->updateISCSIInfo(u"iqn.1", text(51)); },
         u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR"},
        {"updateISCSISpaceInfo new name", [&] { reports->updateISCSISpaceInfo(u"iqn.1", text(51)); },
         u"IDS_GET_MEDIA_INC_SPACE_REPORT_ERROR"},
        {"changePackagePath",
         [&] {
             String path = text(101);
             // Account 7 has the path SetUp stored, so there is a row to change.
             updates->changePackagePath(path, 7);
         },
         u"IDS_SAVE_PACKAGE_SAVE_PATH_ERROR"},
        {"insertPackagePath",
         [&] {
             String path = text(101);
             updates->insertPackagePath(8, path);
         },
         u"IDS_INSERT_PACKAGE_ERROR"},
        {"insertPackageInfo name",
         [&] { updates->insertPackageInfo(1, text(101), u"t", u"2024-01-01", u"2", u"1", u"", 1, u"", 7, u"c"); },
         u"IDS_INSERT_PACKAGE_INFO_ERROR"},
        {"insertPackageInfo date",
         [&] { updates->insertPackageInfo(1, u"p", u"t", u"2024-01-01T", u"2", u"1", u"", 1, u"", 7, u"c"); },
         u"IDS_INSERT_PACKAGE_INFO_ERROR"},
        {"insertPackageInfo version",
         [&] { updates->insertPackageInfo(1, u"p", u"t", u"2024-01-01", text(21), u"1", u"", 1, u"", 7, u"c"); },
         u"IDS_INSERT_PACKAGE_INFO_ERROR"},
    };
    // Each case must throw its key and leave the rows that allRows reads as they were.
    kt::expectOverLongTextsRefused(cases, allRows);
}

TEST_F(OverLongHistoryTexts, TextsThatFillTheirColumnsAreStored) {
    // Each text fills its column exactly: a type of 20, a name of 100 and a message body of 50
    // characters.
    const int64_t id = executions->saveExecution(
        executionWith([](tqExecHistoryInfo& e) {
            e.type = text(20);
            e.name = text(100, "\xc3\xa9");
        }),
        messagesWith([](tqExecMessage& m) { m.execBody = text(50, "\xc3\xa9"); }));
    // CHAR_LENGTH counts characters, not bytes, so 100 shows nothing of the name was cut.
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_name) FROM t_execute WHERE f_execute_id = " + std::to_string(id)), "100");
    // Both messages that messagesWith returns are stored as export rows.
    EXPECT_EQ(kt::count("t_execute_export", "f_execute_id = " + std::to_string(id)), "2");
    reports->addEnterpriseSpaceReport(text(50, "\xc3\xa9"), 1);
    EXPECT_EQ(kt::scalar("SELECT CHAR_LENGTH(f_data_name) FROM t_report_data"), "50");
    reports->updateISCSISpaceInfo(u"iqn.1", text(50));
    // The expected target name of 50 'x' characters shows that text fills with x by default;
    // exactly one t_iscsi row carries it.
    EXPECT_EQ(kt::count("t_iscsi", "f_iscsi_targetname = '" + std::string(50, 'x') + "'"),
              "1");
}

}  // namespace
