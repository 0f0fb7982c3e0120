/*
 * Keeps one process-wide tqDatabase, guarded by a mutex, which owns a connection pool built from
 * the connection string. createInstance makes it once, and later calls return that same object
 * until deleteInstance destroys it. Each execute or insert leases a connection from the pool for
 * one statement, and the connection goes back when the lease leaves scope. Before running, tqSQL
 * statements are rendered to text for the stored database type. tqTransaction calls the pool's
 * begin when built, end(true) in commit, and end(false) in its destructor unless commit ran.
 */
#include "relmap/database.h"

#include <mutex>

#include "connection.h"
#include "relmap/exception.h"
#include "relmap/sql.h"

namespace tqorm {

using cpp::lang::String;

namespace {
// Every read and write of instance below holds this mutex.
std::mutex instanceMutex;
tqDatabase* instance = nullptr;
}  // namespace

tqDatabase::tqDatabase(const String& type, const String& connection) : type_(type) {
    pool_ = std::make_unique<tqConnectionPool>(tqConnectionSettings::parse(connection));
    // Connect now: a wrong address or account is reported by createInstance.
    tqConnectionPool::Lease lease(*pool_);
}

tqDatabase::~tqDatabase() = default;

tqDatabase* tqDatabase::createInstance(const String& type, const String& connection) {
    std::lock_guard<std::mutex> lock(instanceMutex);
    // A later call returns the existing object and ignores its arguments, so another type or
    // connection string has no effect until deleteInstance.
    if (instance != nullptr) return instance;
    // The type check runs only when no instance exists yet.
    if (type != String(u"mysql")) {
        throw tqORMException(String::format(u"unsupported database type \"%s\"", type), TQ_ERR_CONNECTION);
    }
    // If the constructor throws, for example because the first lease cannot connect, instance
    // stays null and a later call can try again.
    instance = new tqDatabase(type, connection);
    return instance;
}

void tqDatabase::deleteInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    // Deleting null does nothing, so a second call is harmless. Pointers taken from getInstance
    // dangle after this.
    delete instance;
    instance = nullptr;
}

tqDatabase* tqDatabase::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    return instance;
}

int64_t tqDatabase::execute(const tqSQL& sql) { return execute(sql.toString(type_), nullptr); }

int64_t tqDatabase::execute(const tqSQL& sql, std::vector<tqRecord>* rows) {
    return execute(sql.toString(type_), rows);
}

int64_t tqDatabase::execute(const String& sql, std::vector<tqRecord>* rows) {
    tqConnectionPool::Lease lease(*pool_);
    return lease->run(lease->utf8(sql), rows);
}

int64_t tqDatabase::execute(const tqSQL& sql, tqResult& result) { return execute(sql.toString(type_), result); }

int64_t tqDatabase::execute(const String& sql, tqResult& result) {
    tqConnectionPool::Lease lease(*pool_);
    // The deleter frees the result if runStored throws. release hands the result over to tqResult,
    // which frees it from then on.
    tqConnection::StoredResult stored(nullptr, mysql_free_result);
    const int64_t count = lease->runStored(lease->utf8(sql), stored);
    result.adopt(stored.release());
    return count;
}

int64_t tqDatabase::insert(const String& sql) {
    tqConnectionPool::Lease lease(*pool_);
    // lastInsertId must be read on the connection that ran the insert, so one lease covers both
    // calls.
    lease->run(lease->utf8(sql), nullptr);
    return lease->lastInsertId();
}

tqTransaction::tqTransaction(tqDatabase* database) : database_(database) {
    if (database_ == nullptr) throw tqORMException(String(u"a transaction needs a database"), TQ_ERR_USAGE);
    outermost_ = database_->pool_->begin();
}

tqTransaction::~tqTransaction() {
    if (!done_) database_->pool_->end(false);
}

void tqTransaction::commit() {
    if (done_) throw tqORMException(String(u"the transaction has ended"), TQ_ERR_USAGE);
    // done_ is set before end, so the destructor does not end the transaction a second time even
    // when commit throws.
    done_ = true;
    // The pool's conflict is copied before end, because after done_ is set conflict() reads only
    // this copy.
    if (const tqORMException* lost = database_->pool_->conflict()) {
        committedConflict_ = std::make_unique<tqORMException>(*lost);
    }
    try {
        database_->pool_->end(true);
    } catch (const tqORMException& e) {
        // The COMMIT itself may lose (a certification conflict on a cluster).
        if (!committedConflict_ && tqIsLockConflict(e)) committedConflict_ = std::make_unique<tqORMException>(e);
        throw;
    }
}

const tqORMException* tqTransaction::conflict() const {
    // Once the transaction has ended, the saved copy is returned. Before that, the pool is asked.
    return done_ ? committedConflict_.get() : database_->pool_->conflict();
}

}  // namespace tqorm
