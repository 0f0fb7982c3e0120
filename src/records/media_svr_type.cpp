/*
 * Maps the three media-server kinds to their catalogue texts for display; any other value gives an
 * empty string, not an error.
 */
#include "records/media_svr_type.h"

#include "core/library.h"

cpp::lang::String tqGetMediaSvrTypeText(int32_t type) {
    switch (type) {
    case MEDIA_SVR_TYPE_NONE:
        return tqLoadString(u"IDS_MEDIA_SVR_TYPE_NONE");
    case MEDIA_SVR_TYPE_BACKUP:
        return tqLoadString(u"IDS_MEDIA_SVR_TYPE_BACKUP");
    case MEDIA_SVR_TYPE_SYNC:
        return tqLoadString(u"IDS_MEDIA_SVR_TYPE_SYNC");
    default:
        return cpp::lang::String();
    }
}
