// The database of the process and the rows it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corra/string.h"

// The client library's result and row list, held by tqResult.
struct st_mysql_res;
struct st_mysql_rows;

namespace tqorm {

class tqSQL;
class tqORMException;

// One result row: its values as texts in select-list order.
class tqRecord {
public:
    void append(const cpp::lang::String& value, bool isNull = false);
    std::size_t size() const { return count_; }
    bool isNull(std::size_t i) const;

    // Value i (from 0); NULL reads as the text "NULL". An index past the end
    // raises tqORMException.
    cpp::lang::String toString(std::size_t i) const;
    // Value i as a number: NULL reads as 0; a value that is not a decimal
    // number in range raises tqORMException.
    int32_t toInt(std::size_t i) const;
    int64_t toInt64(std::size_t i) const;
    // Non-zero is true; NULL is false.
    bool toBool(std::size_t i) const;

private:
    // The layer's own access: filling rows from a result and loading them
    // into table objects without copying each value on the way.
    friend class tqRecordAccess;

    // The texts of a result's rows lie back to back in one buffer shared by
    // all of them, so reading a result costs a few allocations whatever its
    // number of rows and values. A shared block is never changed: append
    // copies the record's own values out first.
    struct Value {
        std::size_t begin;   // in Block::text
        std::size_t length;  // 0 for NULL
        bool isNull;
    };
    struct Block {
        std::vector<Value> values;
        std::unique_ptr<char16_t[]> text;  // `used` of `capacity` units written
        std::size_t used = 0;
        std::size_t capacity = 0;
        // Room for `units` more units after the used ones (at least `hint`
        // in all), unwritten: where the next text goes.
        char16_t* room(std::size_t units, std::size_t hint = 0);
        // The text at `begin` (an empty block has no buffer yet).
        const char16_t* at(std::size_t begin) const { return text ? text.get() + begin : u""; }
    };
    const Value& at(std::size_t i) const;
    cpp::lang::String textOf(const Value& value) const;
    Block& ownBlock();

    std::shared_ptr<Block> block_;
    std::size_t first_ = 0;  // this record's first value in block_->values
    std::size_t count_ = 0;
};

// One row of a tqResult: its values as the server sent them, read by
// position (from 0) like a tqRecord's, and loaded into column members by
// tqLoadFields or tqTable::loadRecord without a copy on the way. A view:
// valid until the next row of its result is taken, or the result goes.
class tqResultRow {
public:
    std::size_t size() const { return count_; }
    // As tqRecord's: an index past the end raises tqORMException.
    bool isNull(std::size_t i) const;
    // NULL reads as the text "NULL".
    cpp::lang::String toString(std::size_t i) const;
    // NULL reads as 0; a value that is not a decimal number in range raises
    // tqORMException.
    int64_t toInt64(std::size_t i) const;

private:
    friend class tqRecordAccess;
    friend class tqResult;
    tqResultRow(char* const* values, const unsigned long* lengths, std::size_t count)
        : values_(values), lengths_(lengths), count_(count) {}
    void check(std::size_t i) const;

    char* const* values_;            // UTF-8, null for NULL
    const unsigned long* lengths_;   // in bytes
    std::size_t count_;
};

// The rows of one result, kept as the server sent them: no object and no
// copy per row or value. Each value is converted once, when its row is
// loaded into column members (tqLoadFields(result.row(i), members)). Moved,
// never copied; not for use by several threads at once.
class tqResult {
public:
    tqResult() = default;
    ~tqResult();
    tqResult(tqResult&& other) noexcept;
    tqResult& operator=(tqResult&& other) noexcept;
    tqResult(const tqResult&) = delete;
    tqResult& operator=(const tqResult&) = delete;

    // Rows, and values per row (0 and 0 for a statement without rows).
    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    std::size_t columns() const { return columns_; }
    // Row i (below size(), else tqORMException): valid until the next call
    // of row(). Rows are cheapest taken in order.
    tqResultRow row(std::size_t i) const;

private:
    friend class tqDatabase;
    void adopt(st_mysql_res* result);
    void release() noexcept;

    st_mysql_res* result_ = nullptr;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    // The row the next fetch gives; where each row starts, once a row was
    // taken out of order.
    mutable std::size_t next_ = 0;
    mutable std::vector<st_mysql_rows*> starts_;
};

class tqConnectionPool;

// The database of the process, made by createInstance and deleted by
// deleteInstance. Safe to call from several threads at once: each statement
// runs on a connection of its own, taken from a pool (a thread inside a
// tqTransaction keeps its connection until the transaction ends).
//
// Every failure raises tqORMException: the server's message and error
// number, or the layer's own id (relmap/exception.h). A statement that lost
// its connection raises too (the connection is closed, never reused); the
// next statement connects anew. A statement is never sent twice, but for
// the one case below: before a pooled connection is used, its socket is
// looked at (one system call; a server that hung up, after a restart however
// quick, shows there), unless it came back from a statement less than
// kLookAfterMicros ago (statements sent one after the other, whose server
// was there a moment ago: the system call would cost a third of a short
// statement's client time), and one idle for more than kIdleCheckMillis is
// also checked with one round trip (a peer gone without a word shows nothing
// on the socket); so the first statement after a server restart runs on a
// fresh connection instead of failing. A new connection that the server
// drops while it is being opened (a node dying as it takes it, a proxy whose
// node has just gone) carried nothing of the caller's: it is opened again, a
// few times, a moment apart, before the error is raised.
//
// A statement outside a transaction that loses a lock conflict (the server
// chose it as a deadlock victim, error 1213, or its lock wait timed out,
// 1205: either way the server undid it whole) is sent again after a random,
// growing pause until the conflict budget has passed (tqConflictRetry,
// relmap/conflict_retry.h), before the error is raised.
// Inside a tqTransaction the conflict is raised at once (see there).
//
// On a node of a synchronous cluster (the server reports wsrep_on, e.g.
// behind a proxy in front of several nodes) every statement sees each write
// committed before it, on whichever node; a lost certification conflict is
// a deadlock (1213) as above.
class tqDatabase {
public:
    static constexpr long kIdleCheckMillis = 1000;
    static constexpr long kLookAfterMicros = 100;

    // type: "mysql". connection: "host=..,port=..,user=..,password=..,database=.."
    // (also "socket=..", used when no host is named); keys in any order,
    // each at most once, no value holding a comma. Connects at once, so a
    // refused connection or a bad account raises here (the message never
    // holds the password). When the process already has its database, that
    // one is returned unchanged.
    static tqDatabase* createInstance(const cpp::lang::String& type,
                                      const cpp::lang::String& connection);
    // Closes every connection and deletes the database; harmless when none.
    static void deleteInstance();
    // The database of the process, or null.
    static tqDatabase* getInstance();

    // Runs a statement; the result is the number of rows it changed.
    int64_t execute(const tqSQL& sql);
    // Runs a statement and appends one record per result row, in the
    // database's order.
    int64_t execute(const tqSQL& sql, std::vector<tqRecord>* rows);
    // Runs ready SQL text (rows may be null).
    int64_t execute(const cpp::lang::String& sql, std::vector<tqRecord>* rows);
    // Runs a statement; `result` then holds its rows (what it held before
    // goes), read by position and loaded into column members. The number of
    // rows, or of changed rows for a statement without rows. A failing
    // statement raises and leaves `result` as it was.
    int64_t execute(const tqSQL& sql, tqResult& result);
    int64_t execute(const cpp::lang::String& sql, tqResult& result);

    // Runs an INSERT and gives the key the database generated (0 when none).
    int64_t insert(const cpp::lang::String& sql);

    const cpp::lang::String& getType() const { return type_; }

private:
    friend class tqTransaction;
    tqDatabase(const cpp::lang::String& type, const cpp::lang::String& connection);
    ~tqDatabase();

    cpp::lang::String type_;
    std::unique_ptr<tqConnectionPool> pool_;
};

// A transaction on the calling thread: begun by the constructor, committed by
// commit(), rolled back by the destructor when not committed (an exception
// unwinding through a multi-step write leaves nothing half-written). Every
// statement the thread runs on the same database in between belongs to it.
// A transaction begun while the thread is inside one joins it: only the
// outermost one commits or rolls back.
//
// When the transaction loses a lock conflict (tqIsLockConflict: the server
// rolled it back as a deadlock victim or, on a cluster, after a
// certification conflict, error 1213, also from commit(); or a statement's
// lock wait timed out, 1205), the statement that met it raises the server's
// error, and every later statement of the transaction raises tqORMException
// with the same id, the server's error as its cause, without being sent (it
// would otherwise run outside any transaction, or commit a transaction with
// a hole in it); so does commit(), which rolls back. The thread's
// statements after the transaction has ended run as usual. Nothing of a
// transaction that lost a conflict was written, so the caller that began it
// may run the whole of it again (see conflict()).
class tqTransaction {
public:
    explicit tqTransaction(tqDatabase* database);
    ~tqTransaction();
    tqTransaction(const tqTransaction&) = delete;
    tqTransaction& operator=(const tqTransaction&) = delete;

    void commit();

    // True when this object began the thread's transaction, false when it
    // joined an enclosing one.
    bool isOutermost() const { return outermost_; }
    // The server's error (1213 or 1205) with which the thread's transaction
    // lost a lock conflict, whether or not the caller saw it (a step may map
    // or swallow it); null while it has lost none. Also after a commit() that
    // raised, as long as the object lives. Owned by the layer: valid until
    // the transaction ends, or, after commit(), until the object is deleted.
    const tqORMException* conflict() const;

private:
    tqDatabase* database_;
    bool outermost_;
    bool done_ = false;
    std::unique_ptr<tqORMException> committedConflict_;  // conflict() once commit() has run
};

}  // namespace tqorm
