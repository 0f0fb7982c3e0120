// The kind of a media server, as t_media_svr.f_type stores it, and its
// display text.
#pragma once

#include <cstdint>

#include "corra/string.h"

enum tqMediaSvrType {
    MEDIA_SVR_TYPE_NONE = 0,
    MEDIA_SVR_TYPE_BACKUP = 1,  // takes the backup jobs of its account
    MEDIA_SVR_TYPE_SYNC = 2     // a media-synchronisation server
};

// The catalogue text of a kind: the text of "IDS_MEDIA_SVR_TYPE_NONE",
// "IDS_MEDIA_SVR_TYPE_BACKUP" or "IDS_MEDIA_SVR_TYPE_SYNC"; any other value
// gives the empty text. With the catalogue closed the key itself comes back.
// Raises nothing of its own.
cpp::lang::String tqGetMediaSvrTypeText(int32_t type);
