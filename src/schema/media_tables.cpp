/*
 * Defines the media server, media and buffer server table classes with their lookup indexes.
 */
#include "schema/media_tables.h"

#include "schema/table_names.h"

namespace tqorm {

// A media server is found by machine code or by host name.
TQ_DEFINE_TABLE(tqTMediaSvr, kTMediaSvr, TQ_MEDIA_SVR_COLUMNS)
TQ_DEFINE_NAMED_INDEX(kIxMediaSvrByMachine, kTMediaSvr, f_machine_code)
TQ_DEFINE_NAMED_INDEX(kIxMediaSvrByHostName, kTMediaSvr, f_host_name)
TQ_DEFINE_TABLE(tqTMedia, kTMedia, TQ_MEDIA_COLUMNS)
TQ_DEFINE_INDEX(kTMedia, f_name)
TQ_DEFINE_TABLE(tqTBufferSvr, kTBufferSvr, TQ_BUFFER_SVR_COLUMNS)

}  // namespace tqorm
