// What every benchmark against the private server of scripts/bench.sh needs:
// the settings from KELVO_DB_* in the environment, a raw Connector/C
// connection to the benchmark's own database (created on first use) and the
// layer's database object on it with the schema created.
//
// Each benchmark executable names its database by defining
//   extern const char* const kBenchDatabase = "kelvo_..._bench";
#ifndef KELVO_BENCH_BENCH_DB_H
#define KELVO_BENCH_BENCH_DB_H

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "corra/string.h"
#include "relmap/database.h"
#include "schema/schema_generator.h"

extern const char* const kBenchDatabase;

namespace bench {

inline std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) throw std::runtime_error(std::string(name) + " is not set; run it as scripts/bench.sh does");
    return v;
}

// A new connection to `database` (none selected for nullptr).
inline MYSQL* connectRaw(const char* database) {
    MYSQL* c = mysql_init(nullptr);
    mysql_optionsv(c, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(c, "127.0.0.1", env("KELVO_DB_USER").c_str(), env("KELVO_DB_PASSWORD").c_str(),
                           database, static_cast<unsigned>(std::stoul(env("KELVO_DB_PORT"))), nullptr,
                           0) == nullptr) {
        throw std::runtime_error(mysql_error(c));
    }
    return c;
}

// Runs one statement, discarding any result.
inline void run(MYSQL* c, const std::string& sql) {
    if (mysql_real_query(c, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(c));
    if (MYSQL_RES* res = mysql_store_result(c)) mysql_free_result(res);
}

// The process's raw connection to kBenchDatabase.
inline MYSQL* raw() {
    static MYSQL* m = [] {
        MYSQL* server = connectRaw(nullptr);
        run(server, std::string("CREATE DATABASE IF NOT EXISTS ") + kBenchDatabase + " CHARACTER SET utf8mb4");
        mysql_close(server);
        return connectRaw(kBenchDatabase);
    }();
    return m;
}

// The layer's database object on kBenchDatabase, its schema created.
inline tqorm::tqDatabase* layer() {
    static tqorm::tqDatabase* db = [] {
        raw();  // the database exists first
        const std::string text = "host=127.0.0.1,port=" + env("KELVO_DB_PORT") + ",user=" + env("KELVO_DB_USER") +
                                 ",password=" + env("KELVO_DB_PASSWORD") + ",database=" + kBenchDatabase;
        tqorm::tqDatabase* d = tqorm::tqDatabase::createInstance(u"mysql", cpp::lang::String::fromUtf8(text));
        kelvo::schema::createSchema(d);
        return d;
    }();
    return db;
}

// The first value of the first row of a query on `c`.
inline int64_t scalar(MYSQL* c, const std::string& sql) {
    if (mysql_real_query(c, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(c));
    MYSQL_RES* res = mysql_store_result(c);
    MYSQL_ROW row = mysql_fetch_row(res);
    const int64_t v = std::stoll(row[0]);
    mysql_free_result(res);
    return v;
}

// The same on raw().
inline int64_t scalar(const std::string& sql) { return scalar(raw(), sql); }

// The rows of a hand-sent statement on raw(), copied out as the layer's
// records are: the hand-written floor the layer is compared with.
inline std::size_t rawQuery(const std::string& sql) {
    if (mysql_real_query(raw(), sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(raw()));
    MYSQL_RES* res = mysql_store_result(raw());
    const unsigned n = mysql_num_fields(res);
    std::size_t count = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        std::vector<std::string> values;
        values.reserve(n);
        for (unsigned i = 0; i < n; ++i) values.emplace_back(row[i] ? std::string(row[i], lengths[i]) : "NULL");
        benchmark::DoNotOptimize(values);
        ++count;
    }
    mysql_free_result(res);
    return count;
}

}  // namespace bench

#endif
