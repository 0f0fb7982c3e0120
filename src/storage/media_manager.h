// Media servers, media and cache servers.
#pragma once

#include <cstdint>

#include "core/manager_frame.h"
#include "corra/string.h"

class tqMediaDBManager {
    TQ_MANAGER_FRAME(tqMediaDBManager);
};

// Lookups of media servers and media by id, name or machine code.

// The f_host_name / f_machine_code of the media server `mediaSvrId`. No such
// server, or a failing read, raises "IDS_FIND_MEDIA_ERROR" (NO_MAPPED_ERROR_ID,
// no cause).
cpp::lang::String tqGetMediaSvrName(tqorm::tqDatabase* db, int64_t mediaSvrId);
cpp::lang::String tqGetMediaSvrMachineCode(tqorm::tqDatabase* db, int64_t mediaSvrId);

// The f_host_name of the media server with machine code `machineCode`; the
// empty text when no server has that code. A failing select raises its
// tqorm::tqORMException.
cpp::lang::String tqGetMediaSvrNameByMac(tqorm::tqDatabase* db, cpp::lang::String machineCode);

// The f_name of the medium `mediaId`. Raises as tqGetMediaSvrName.
cpp::lang::String tqGetMediaName(tqorm::tqDatabase* db, int64_t mediaId);

// The f_media_id of a medium named `name`. Names are unique only within one
// server: with several, the first row the database returns. No such medium,
// or a failing read, raises "IDS_FIND_MEDIA_ERROR".
int64_t tqGetMediaId(tqorm::tqDatabase* db, const cpp::lang::String& name);
