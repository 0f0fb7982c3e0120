// Execution history and reports, download records.
//
// Times are date ticks exactly as the host gives them; the manager stamps no
// time into a row. Unless an operation says otherwise, nothing is caught: a
// failing statement reaches the caller as the tqorm::tqORMException the
// mapping layer raised.
//
// The history of a user can hold hundreds of thousands of executions: a
// page of the list reads the rows it returns and the index entries before
// them, never the rows it skips; the export (exportExecutions) writes the
// history as it reads it, one page at a time, so the rows it holds do not
// grow with the history.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/exec_records.h"

// The result values under the names the execution manager's callers use;
// the same values as the records' TQ_EXEC_RESULT_*. In a filter,
// EXEC_RESULT_ANY sets no condition on the result.
constexpr tqExecResultType EXEC_RESULT_ANY = TQ_EXEC_RESULT_ANY;
constexpr tqExecResultType EXEC_RESULT_SUCCESS = TQ_EXEC_RESULT_SUCCESS;
constexpr tqExecResultType EXEC_RESULT_FAILED = TQ_EXEC_RESULT_FAILED;
constexpr tqExecResultType EXEC_RESULT_UNDONE = TQ_EXEC_RESULT_UNDONE;
constexpr tqExecResultType EXEC_RESULT_STOP = TQ_EXEC_RESULT_STOPPED;

// The forms of the history export: the document of
// tqExecHistoryForExport::serializeToXml, or the lines of its
// serializeToFile.
enum tqExecExportForm { EXEC_EXPORT_XML, EXEC_EXPORT_TEXT };
// The executions exportExecutions reads in one page, unless told otherwise.
constexpr int64_t EXEC_EXPORT_PAGE_ROWS = 1000;

class tqExecDBManager {
    TQ_MANAGER_FRAME(tqExecDBManager);

    // ------------------------------------------------------------ executions

    // Stores one execution (the record's id is not used) and its messages in
    // vector order, all in one transaction, and returns the new execution
    // id. A text longer than its column (type, name, a message's body or
    // error provider) raises "IDS_EXECUTION_TEXT_TOO_LONG" before anything
    // is written. When any statement fails nothing is stored and the failure
    // passes on, so the call can simply be repeated. The record's account
    // and user ids are stored as given, unchecked (the host records what
    // ran, by a user that may be gone since): the row is an execution of
    // the record's account, whichever user id it names, and every read and
    // deletion of executions by user takes the account with the user, so a
    // user of another account that takes an unused id never reaches it.
    int64_t saveExecution(const tqExecHistoryInfo& execution, std::vector<tqExecMessage> messages);
    // Stores the figures of one execution body of execution `executeId`. An
    // id that no execution has raises "IDS_SPECIAL_EXECUTE_NOT_EXIST",
    // checked in the transaction that inserts: an execution saved later, of
    // any account, could take the id and would read the report as its own
    // (and the report of an execution deleted since could be read by
    // nothing). A body name or type longer than its column raises
    // "IDS_EXECUTION_TEXT_TOO_LONG". Either way nothing is written; a
    // failing statement passes on.
    void saveExecReport(int64_t executeId, const cpp::lang::String& bodyName, const tqExecBodyReport& report);

    // The condition over t_execute that the lists, the count and deleteAll
    // use, as SQL text: account and user always; the type when not empty;
    // the result unless EXEC_RESULT_ANY; the end time between `from` and
    // `to`, both inclusive, when `from` is not 0 (a `to` alone sets nothing,
    // and `to` 0 with a `from` matches no execution that ended after 0); the
    // name when not empty, as the whole LIKE pattern (the caller's "%" and
    // "_" keep their meaning, a backslash is a plain character; no wildcard
    // is added). Texts enter only as escaped literals. Runs no statement.
    cpp::lang::String getHistoryFilterCond(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                                           const cpp::lang::String& name, tqExecResultType result,
                                           int64_t from, int64_t to);
    // The number of executions the filter matches.
    int64_t getExecutionsTotalNum(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                                  const cpp::lang::String& name, tqExecResultType result, int64_t from,
                                  int64_t to);
    // Empties `executions`, then fills it with the page of matching
    // executions from position `start`, at most `count` (0: all from
    // `start`), newest id first. accountId and userId of each record are the
    // arguments. A failing select leaves the vector empty.
    void getExecutionList(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                          const cpp::lang::String& name, tqExecResultType result, int64_t from, int64_t to,
                          int64_t start, int64_t count, std::vector<tqExecHistoryInfo>& executions);
    // As above, every matching execution.
    void getExecutionList(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                          const cpp::lang::String& name, tqExecResultType result, int64_t from, int64_t to,
                          std::vector<tqExecHistoryInfo>& executions);
    // Writes the export of every execution the filter matches to `writer`
    // and returns the number of executions written: exactly what
    // tqExecHistoryForExport{total = getExecutionsTotalNum(filter),
    // executes = getExecutionList(filter)} writes with serializeToXml
    // (EXEC_EXPORT_XML) or serializeToFile (EXEC_EXPORT_TEXT), but read
    // and written `pageRows` executions at a time (below 1:
    // EXEC_EXPORT_PAGE_ROWS), newest first, so that no more than one page
    // of executions is held in memory (with a period, also the ids of the
    // period's executions, 8 bytes each). Each page is one select that reads
    // the index entries and rows of that page alone, however many pages came
    // before it; with a period one select before them sorts the period's
    // index entries by id once. The count and every page read one snapshot
    // of the history (one read-only transaction; inside a caller's
    // transaction, the caller's): an execution saved or deleted while the export runs
    // is written and counted as it stood when the export began, and the
    // written total always equals the executions written. A failing
    // statement raises the mapping layer's exception, as the list does; an
    // exception out of the writer passes on unchanged. Either way the
    // writer keeps what was written until then (the caller owns it and
    // decides what becomes of a partial export).
    int64_t exportExecutions(int64_t accountId, int64_t userId, const cpp::lang::String& type,
                             const cpp::lang::String& name, tqExecResultType result, int64_t from, int64_t to,
                             tqExecExportForm form, cpp::io::StreamWriter* writer,
                             int64_t pageRows = EXEC_EXPORT_PAGE_ROWS);
    // Empties `messages`, then fills it with the messages of the execution
    // in the order they were saved; none for an unknown id.
    void getExecutionMsgs(int64_t executeId, std::vector<tqExecMessage>& messages);
    // Fills the report of one execution: executeId, beginTime, endTime and
    // execType from the execution, then appends one entry per body report
    // to `results` (not emptied first) in the order they were saved;
    // execType ends as the last body report's type. No such execution, or a
    // failing lookup of it, raises "IDS_SPECIAL_EXECUTE_NOT_EXIST" and
    // leaves the report untouched; a failing read of the body reports passes
    // on with the execution's own fields already set.
    void getExecReport(int64_t executeId, tqExecReportForDB& report);

    // The three deletions remove t_execute rows only: the messages and body
    // reports of a deleted execution stay where they are.
    // One execution by id; an unknown id deletes nothing.
    void deleteExecution(int64_t executeId);
    // Every execution the filter (getHistoryFilterCond) matches.
    void deleteAll(int64_t accountId, int64_t userId, cpp::lang::String type, cpp::lang::String name,
                   tqExecResultType result, int64_t from, int64_t to);
    // Every execution, of every account, that ended strictly before the
    // cut-off of the period code (history/retention.h) at the current time,
    // taken once at the start of the call.
    //
    // The rows go in chunks of at most LOG_CLEAR_CHUNK_ROWS, oldest end time
    // first, each chunk its own statement and its own transaction, each
    // starting just after the last execution the one before it deleted,
    // until none is left (tqDeleteOlderInChunks): the locks of one chunk are
    // released when it ends, so the host's saving of executions waits for
    // one chunk at most, never for the whole clean-up. The call is
    // therefore not all or nothing, and need not be: every state it can stop
    // in holds only executions that another call would keep or delete the
    // same way, no row is half-deleted, and a repeated call finishes the
    // work (an execution saved during the call with an end time before the
    // chunks already done stays for the next call). (Inside a transaction of
    // the caller the chunks join that transaction instead.) A failing chunk
    // passes its failure on, with the chunks before it deleted.
    void clearExecByTime(int32_t period);

    // ------------------------------------------------------ download records

    // Stores one download record of an account user; no duplicate check.
    // The ids are stored as given, unchecked: the record is the account's,
    // whichever user id it names, and every read takes the account with
    // the user (the clean-up the account alone), so a user of another
    // account that takes an unused id never reaches it. A name or URL
    // longer than its column raises "IDS_DOWNLOAD_RECORD_TEXT_TOO_LONG",
    // writing nothing; a failing insert passes on.
    void saveDownloadUrl(int64_t accountId, int64_t userId, cpp::lang::String name, int64_t fileLength,
                         int64_t downloadTime, cpp::lang::String url);
    // The URL of the user's newest record (by download time), or the empty
    // text when the user has none.
    cpp::lang::String getDownloadUrl(int64_t accountId, int64_t userId);
    // The number of the user's records.
    int64_t getDownloadUrlsTotalNum(int64_t accountId, int64_t userId);
    // Appends (does not empty first) the page of the user's records from
    // position `start`, at most `count` (0: all from `start`), newest
    // download first. A failure while reading may leave part of the page
    // appended.
    void getDownloadUrls(int64_t accountId, int64_t userId, int64_t start, int64_t count,
                         std::vector<tqDownloadRecordInfo>& records);
    // Deletes, in one statement, the account's records whose age in whole
    // days ((now - download time) / 86400000000, truncated toward zero) is
    // at least `days`: with days 0, everything less than a whole day in the
    // future; a days value beyond any age deletes nothing. Other accounts'
    // records are never touched. A failure is written to the system log
    // (error) and the call returns; only a lost lock conflict (deadlock,
    // lock wait timeout) passes on, as raised.
    void deleteDownloadRecord(int64_t accountId, int64_t days);
    // The timer's clean-up: applies the f_download_save_time of the account
    // named "enterprise" to that account's records (deleteDownloadRecord)
    // and returns it; without such an account nothing happens and 20 is
    // returned. A failure is written to the system log and the days known
    // by then are returned (20 before the setting was read); only a lost
    // lock conflict passes on, as raised.
    int64_t cleanDownloadRecord();
};
