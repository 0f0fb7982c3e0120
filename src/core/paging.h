// The page of the paged lists of users and clients.
#pragma once

#include <cstdint>

// Rows in one page of the paged user and client lists: a page holds at most
// this many rows from the caller's position, whatever the caller asks. The
// other paged reads take the caller's count.
constexpr int64_t kListPageSize = 50;
