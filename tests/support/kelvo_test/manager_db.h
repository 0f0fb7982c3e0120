// What the tests of a manager stand on: the library's database with its
// schema (kelvo_test/library_db.h), emptied before each test, the message
// catalogue open, a few row builders, and ways to make a statement fail.
//
// The builders write through the support library's own connection
// (kelvo_test/database.h), never through the code under test, and throw
// std::runtime_error when the server refuses a statement.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "corra/exception.h"
#include "kelvo_test/catalogue.h"
#include "kelvo_test/conflict_budget.h"
#include "kelvo_test/database.h"
#include "kelvo_test/library_db.h"

namespace tqorm {
class tqDatabase;
}

namespace kelvo {
namespace test {

// A number as text, the way the support library gives column values (so
// s(id) compares with a read id).
inline std::string s(int64_t value) { return std::to_string(value); }

// The number of rows of `table` that the SQL condition `where` holds for,
// as text (every row without a condition).
inline std::string count(const std::string& table, const std::string& where = "TRUE") {
    return scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where);
}

// A column value for insertRow: a text (quoted and escaped) or a number.
class SqlValue {
public:
    SqlValue(const char* text) : sql_(quote(text)) {}
    SqlValue(const std::string& text) : sql_(quote(text)) {}
    SqlValue(int value) : sql_(std::to_string(value)) {}
    SqlValue(long value) : sql_(std::to_string(value)) {}
    SqlValue(long long value) : sql_(std::to_string(value)) {}
    const std::string& sql() const { return sql_; }

private:
    static std::string quote(const std::string& text);
    std::string sql_;
};

using Columns = std::vector<std::pair<std::string, SqlValue>>;

// Inserts one row and returns LAST_INSERT_ID() (the generated key; 0 for a
// table without one).
int64_t insertRow(const std::string& table, const Columns& columns);

// Row builders with the columns most tests need; the others take their
// column defaults.
int64_t addAccount(const std::string& name);
int64_t addUser(int64_t accountId, const std::string& name);
int64_t addClient(int64_t accountId, const std::string& machineCode, const std::string& name, int deleted = 0);
int64_t addMediaSvr(int64_t accountId, const std::string& hostName, const std::string& machineCode);
int64_t addMedia(int64_t mediaSvrId, const std::string& name);
int64_t addStrategy(int64_t strategyGroupId, const std::string& name);
int64_t addConsoleSvr(const std::string& name, const std::string& mac);

// Makes the statements of one kind on a table fail while it lives: a
// trigger that raises (SQLSTATE 45000) for each row the condition holds for.
// `event` is "INSERT", "UPDATE" or "DELETE"; the condition is SQL over NEW.
// or OLD. columns, e.g. "NEW.f_name = 'poison'". This is how a test makes the
// n-th statement of an operation fail and checks that nothing of the
// earlier ones stays.
class FailingStatement {
public:
    // The error number the server raises for the trigger.
    static constexpr int kSignalled = 1644;

    FailingStatement(const std::string& table, const std::string& event, const std::string& condition);
    ~FailingStatement();
    FailingStatement(const FailingStatement&) = delete;
    FailingStatement& operator=(const FailingStatement&) = delete;

private:
    std::string trigger_;
};

// Makes every statement on a table fail while it lives (the table is renamed
// away and back): a failing query, as opposed to one that finds no row.
class MissingTable {
public:
    // The error number the server raises for a statement on the table.
    static constexpr int kNoSuchTable = 1146;

    explicit MissingTable(const std::string& table);
    ~MissingTable();
    MissingTable(const MissingTable&) = delete;
    MissingTable& operator=(const MissingTable&) = delete;

private:
    std::string table_;
};

// Makes the library's statements on this thread that need one of the rows
// of `table` the SQL condition holds for lose a lock conflict while it
// lives: the support library's connection holds those rows in an open
// transaction, and the library's session gives up on a lock at once, so
// such a statement meets a real lock wait timeout (1205); a short conflict
// budget (a tenth of a second) makes the library give up running it again
// soon after. Reads that take no lock are not held up. One server only: on
// a cluster row locks are per node (possible() is false there).
class HeldRows {
public:
    HeldRows(tqorm::tqDatabase* db, const std::string& table, const std::string& condition);
    ~HeldRows();
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;

    static bool possible();

private:
    tqorm::tqDatabase* db_;
    ConflictBudget budget_{std::chrono::milliseconds(100)};
};

// Runs f and checks that it raised the library's error for `key`: a plain
// cpp::lang::Exception with the key's catalogue text, the error id and no
// cause. A test failure otherwise.
void expectCatalogueError(const std::function<void()>& f, const char16_t* key,
                          int errorId = cpp::lang::Exception::NO_MAPPED_ERROR_ID);
// The same for a key whose text takes a value ("%s"), formatted with `value`.
void expectCatalogueError(const std::function<void()>& f, const char16_t* key, const char16_t* value);

// Runs f and checks that it raised the library's error for `key` for a step
// that reports what made it fail: a plain cpp::lang::Exception with the
// key's catalogue text and NO_MAPPED_ERROR_ID whose cause carries `causeId`
// (the mapping layer's id or the server's error number, e.g.
// FailingStatement::kSignalled). A test failure otherwise.
void expectErrorWithCause(const std::function<void()>& f, const char16_t* key, int causeId);

// Every test starts with empty tables and the catalogue open; `db` is the
// library's database.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    tqorm::tqDatabase* db = nullptr;
};

// A ManagerTest with the singletons of `Managers` made on `db` for every
// test (any left over from an earlier test deleted first) and deleted after
// it, in the reverse order. `manager` is the first of them, `the<M>()` any
// of them. A fixture that needs more than this overrides SetUp or TearDown
// and calls these first or last.
template <class First, class... Others>
class ManagersTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        deleteAll();
        managers_ = std::tuple<First*, Others*...>(First::createInstance(db), Others::createInstance(db)...);
        manager = std::get<First*>(managers_);
    }
    void TearDown() override {
        deleteAll();
        manager = nullptr;
        ManagerTest::TearDown();
    }

    template <class M>
    M* the() const {
        return std::get<M*>(managers_);
    }

    First* manager = nullptr;

private:
    static void deleteAll() {
        void (*const deletes[])() = {&First::delInstance, &Others::delInstance...};
        for (std::size_t i = sizeof deletes / sizeof deletes[0]; i-- > 0;) deletes[i]();
    }

    std::tuple<First*, Others*...> managers_;
};

}  // namespace test
}  // namespace kelvo
