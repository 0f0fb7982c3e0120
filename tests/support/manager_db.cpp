/*
 * Test support for the library's manager tests: it writes rows straight into the schema's tables,
 * breaks the server on purpose for a test's span, and checks the errors the library raises. Rows
 * go in through insertRow, which quotes text values with the server's own escaping and gives the
 * new row's id; the add* helpers fill a table's required columns with fixed values.
 * FailingStatement, MissingTable and HeldRows change the server in their constructors and undo it
 * in their destructors, ignoring errors on the way out. ManagerTest gives each test the library's
 * database with every registered table emptied.
 */
#include "kelvo_test/manager_db.h"

#include <atomic>
#include <typeinfo>

#include "core/library.h"
#include "corra/exception.h"
#include "relmap/database.h"

namespace kelvo {
namespace test {

std::string SqlValue::quote(const std::string& text) {
    // mysql_real_escape_string may double every byte and adds a terminator, so 2n+1 bytes always
    // suffice; the buffer is then cut to the length it returns.
    std::string out(text.size() * 2 + 1, '\0');
    out.resize(mysql_real_escape_string(rawConnection(), &out[0], text.data(), text.size()));
    return "'" + out + "'";
}

int64_t insertRow(const std::string& table, const Columns& columns) {
    std::string names;
    std::string values;
    // Names and values are joined in one loop, so the nth value always goes to the nth column.
    for (const auto& c : columns) {
        names += (names.empty() ? "" : ", ") + c.first;
        values += (values.empty() ? "" : ", ") + c.second.sql();
    }
    exec("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
    // std::stoll throws when the text read back is not a number.
    return std::stoll(scalar("SELECT LAST_INSERT_ID()"));
}

int64_t addAccount(const std::string& name) {
    return insertRow("t_account", {{"f_account", name}, {"f_create_time", 0}, {"f_console_svr_id", 0}});
}

int64_t addUser(int64_t accountId, const std::string& name) {
    return insertRow("t_user", {{"f_account_id", static_cast<long long>(accountId)},
                                {"f_user", name},
                                {"f_user_group_id", 0},
                                {"f_domain_id", -1}});
}

int64_t addClient(int64_t accountId, const std::string& machineCode, const std::string& name, int deleted) {
    return insertRow("t_client", {{"f_account_id", static_cast<long long>(accountId)},
                                  {"f_machine_code", machineCode},
                                  {"f_host_name", name},
                                  {"f_client_name", name},
                                  {"f_deleted", deleted}});
}

int64_t addMediaSvr(int64_t accountId, const std::string& hostName, const std::string& machineCode) {
    return insertRow("t_media_svr", {{"f_account_id", static_cast<long long>(accountId)},
                                     {"f_host_name", hostName},
                                     {"f_machine_code", machineCode}});
}

int64_t addMedia(int64_t mediaSvrId, const std::string& name) {
    return insertRow("t_media", {{"f_media_svr_id", static_cast<long long>(mediaSvrId)}, {"f_name", name}});
}

int64_t addStrategy(int64_t strategyGroupId, const std::string& name) {
    return insertRow("t_strategy", {{"f_strategy_group_id", static_cast<long long>(strategyGroupId)},
                                    {"f_strategy_name", name},
                                    {"f_media_svr_id", 0}});
}

int64_t addConsoleSvr(const std::string& name, const std::string& mac) {
    return insertRow("t_console_svr", {{"f_console_svr_name", name},
                                       {"f_console_svr_mac", mac},
                                       {"f_console_svr_ip", "127.0.0.1"},
                                       {"f_console_svr_port", 9000}});
}

FailingStatement::FailingStatement(const std::string& table, const std::string& event, const std::string& condition) {
    // The counter makes each trigger's name unique in the process, so two failures on one table
    // and event can exist at once.
    static std::atomic<int> serial{0};
    trigger_ = "kt_fail_" + table + "_" + std::to_string(++serial);
    // SIGNAL raises a user error for any row the condition holds for, so the whole statement fails
    // while rows that fail the condition pass.
    exec("CREATE TRIGGER " + trigger_ + " BEFORE " + event + " ON " + table + " FOR EACH ROW IF " + condition +
         " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'failing on purpose'; END IF");
}

FailingStatement::~FailingStatement() {
    try {
        // IF EXISTS keeps the drop from failing when the trigger is already gone; destructors must
        // not throw, so other errors are dropped too.
        exec("DROP TRIGGER IF EXISTS " + trigger_);
    } catch (...) {
        // The next test's fixture starts from a schema without it anyway.
    }
}

MissingTable::MissingTable(const std::string& table) : table_(table) {
    // Restored under its own name by the destructor; until then the library's statements on the
    // table fail.
    exec("RENAME TABLE " + table_ + " TO " + table_ + "_away");
}

MissingTable::~MissingTable() {
    try {
        exec("RENAME TABLE " + table_ + "_away TO " + table_);
    } catch (...) {
    }
}

HeldRows::HeldRows(tqorm::tqDatabase* db, const std::string& table, const std::string& condition) : db_(db) {
    exec("START TRANSACTION");
    query("SELECT 1 FROM " + table + " WHERE " + condition + " FOR UPDATE");
    // Set on the library's connection after the rows are locked, so its statements on them fail at
    // once instead of waiting for the lock.
    db_->execute(u"SET SESSION innodb_lock_wait_timeout = 0", nullptr);
}

HeldRows::~HeldRows() {
    try {
        // Rolling back releases the row locks taken by FOR UPDATE.
        exec("ROLLBACK");
        db_->execute(u"SET SESSION innodb_lock_wait_timeout = DEFAULT", nullptr);
    } catch (...) {
    }
}

// Gives false when the server reports wsrep_on as 1, as on a Galera cluster node.
bool HeldRows::possible() { return scalar("SELECT @@global.wsrep_on") != "1"; }

namespace {

// Runs f and checks that it raised the library's error for `key`: a plain
// cpp::lang::Exception with the key's catalogue text (formatted with
// `value`, when there is one) and `errorId`; without a cause, or with one
// whose error id is `*causeId`.
void expectLibraryError(const std::function<void()>& f, const char16_t* key, int errorId, const int* causeId,
                        const char16_t* value = nullptr) {
    const std::string name = cpp::lang::String(key).toUtf8();
    const cpp::lang::String text =
        value == nullptr ? tqLoadString(key) : cpp::lang::String::format(tqLoadString(key), cpp::lang::String(value));
    try {
        f();
        ADD_FAILURE() << "no exception; expected " << name;
    } catch (const cpp::lang::Exception& e) {
        // Comparing typeid rejects subclasses, which a catch by base class alone would accept.
        EXPECT_EQ(typeid(e), typeid(cpp::lang::Exception)) << name << ": " << e.toString().toUtf8();
        EXPECT_EQ(e.getMessage().toUtf8(), text.toUtf8()) << name;
        EXPECT_NE(e.getMessage().toUtf8(), name) << "the catalogue has no text for " << name;
        EXPECT_EQ(e.getErrorId(), errorId) << name;
        if (causeId == nullptr) {
            EXPECT_EQ(e.getCause(), nullptr) << name;
            return;
        }
        // ASSERT returns from this function on failure, so the cause is never read through a null
        // pointer.
        ASSERT_NE(e.getCause(), nullptr) << name << ": no cause";
        EXPECT_EQ(e.getCause()->getErrorId(), *causeId) << name << ": " << e.getCause()->toString().toUtf8();
    }
}

}  // namespace

void expectCatalogueError(const std::function<void()>& f, const char16_t* key, int errorId) {
    expectLibraryError(f, key, errorId, nullptr);
}

void expectCatalogueError(const std::function<void()>& f, const char16_t* key, const char16_t* value) {
    expectLibraryError(f, key, cpp::lang::Exception::NO_MAPPED_ERROR_ID, nullptr, value);
}

void expectErrorWithCause(const std::function<void()>& f, const char16_t* key, int causeId) {
    // The pointer to causeId stays valid, as expectLibraryError returns before this call does.
    expectLibraryError(f, key, cpp::lang::Exception::NO_MAPPED_ERROR_ID, &causeId);
}

void ManagerTest::SetUp() {
    openCatalogue();
    db = libraryDatabase();
    // Emptied after libraryDatabase(), which first makes the schema on a new database.
    clearTables();
}

void ManagerTest::TearDown() { closeCatalogue(); }

}  // namespace test
}  // namespace kelvo
