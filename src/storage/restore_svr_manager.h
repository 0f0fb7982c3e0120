// Restore servers: the machines that carry out restores, one row each in
// t_restore_svr, known by their machine code; and the choice of the restore
// server that serves a restore from a given media server.
//
// Where an operation takes "the first row" of several, it is the one with
// the lowest id; the lists come in id order.
//
// Unless an operation says otherwise, the errors it raises are the library's
// errors for a message key (tqCatalogueError: the catalogue text,
// NO_MAPPED_ERROR_ID, no cause); "passed on" means the mapping layer's
// tqorm::tqORMException reaches the caller as raised. A record passed in to
// be filled is left untouched when the operation raises.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "corra/system.h"
#include "records/media_records.h"

class tqRestoreSvrDBManager {
    TQ_MANAGER_FRAME(tqRestoreSvrDBManager);

    // --- Status and default marking ---

    // Marks every restore server / every one with `machineCode` off line
    // (only f_status is written); an unknown code changes nothing. A failing
    // update raises "IDS_REFRESH_RESTORE_SVR_STATUS_ERROR".
    void setAllSvrsOffLine();
    void setSpecifiedSvrOffLine(const cpp::lang::String& machineCode);

    // Marks every restore server with `machineCode` as a default one (only
    // f_default is written, to 1). Nothing here ever clears the mark, so
    // several servers may carry it. A failing update raises
    // "IDS_SET_DEFAULT_RESTORE_SVR_STATUS_ERROR".
    void setDefaultRestoreSvr(const cpp::lang::String& machineCode);

    // --- Registration ---

    // Registers a restore server that reports in and puts it on line. An
    // unknown machine code gets a new row (f_default 0) and the answer true.
    // For a known one the first row with the code gets the host name,
    // addresses, port, operating system and version, and f_status 1; its
    // default mark stays; the answer is false. A text longer than its
    // column raises "IDS_RESTORE_SVR_TEXT_TOO_LONG" before anything is read
    // or written; other failures pass on.
    bool addRestoreSvrInfo(const cpp::lang::String& machineCode, const cpp::lang::String& hostName,
                           const cpp::lang::String& lanIp, const cpp::lang::String& wanIp, int32_t port,
                           cpp::system::OSVersion osType, const cpp::lang::String& version);

    // --- Reads ---

    // Fills `info` with the restore server `id`; info.id is set to `id`. No
    // such server raises "IDS_SPECAIL_ID_RESTORE_SVR_NOT_EXIST"; a failing
    // select passes on.
    void getRestoreSvrInfo(int64_t id, tqRestoreSvrInfo& info);

    // Fills `info` with the first restore server with `machineCode`. None
    // raises "IDS_SPECAIL_MAC_RESTORE_SVR_NOT_EXIST"; a failing select
    // passes on.
    void getRestoreSvrInfo(const cpp::lang::String& machineCode, tqRestoreSvrInfo& info);

    // Fills `info` with the first restore server marked default, whatever
    // its status. None raises "IDS_DEFAULT_RESTORE_SVR_NOT_EXIST"; a failing
    // select passes on.
    void getDefaultRestoreSvr(tqRestoreSvrInfo& info);

    // Appends the machine code of every restore server to `machineCodes`
    // (not emptied first); rows with the id -100000000 are never listed. A
    // failing select passes on and appends nothing.
    void getMachineCode(std::vector<cpp::lang::String>& machineCodes);

    // The first restore server on line. None raises
    // "IDS_NO_RESTORE_SVR_ONLINE"; a failing select passes on.
    tqRestoreSvrInfo findFirstOnlineSvr();

    // The first restore server. An empty table raises "IDS_NO_RESTORE_SVR";
    // a failing select passes on.
    tqRestoreSvrInfo getFirstRestoreSvr();

    // Empties `svrs`, then fills it with every restore server. A failing
    // select raises "IDS_GET_RESTORE_SVRS_ERROR" and leaves `svrs` empty.
    void getRestoreSvrs(std::vector<tqRestoreSvrInfo>& svrs);

    // --- Choice ---

    // The restore server for a restore whose data lie on the media server
    // `mediaSvrId`, the first of these that exists:
    //   1. (only for an id above 0) the restore server on the media server's
    //      machine (the first one with its machine code), when it is on line;
    //      the media server is read through tqMediaDBManager, which is created
    //      on this manager's connection if it does not exist yet;
    //   2. the first restore server on line;
    //   3. the first default restore server, whatever its status;
    //   4. the first restore server.
    // A failure in steps 1 to 3 does not end the choice: it is written to the
    // system log (a warning) and the next step runs; a missing media server
    // is logged the same way, since its registry reports absence and failure
    // alike. A restore server that is absent or off line is no failure and is
    // not logged. A lost lock conflict ends the choice, as raised. Step 4
    // raises as getFirstRestoreSvr does.
    tqRestoreSvrInfo findSuitableSvr(int64_t mediaSvrId);
};
