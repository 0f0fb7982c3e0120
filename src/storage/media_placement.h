// The score by which a job's media server is chosen. Internal to the
// library (the media-server manager's placement of jobs).
#pragma once

#include <cstdint>

// The score of a server whose media have `freeSize` bytes free in all while
// `placedJobs` jobs are placed on some server, `jobsOnServer` of them on
// this one: 0.7 per whole GiB (2^30 bytes, truncated toward zero) plus 0.3
// per job placed on another server. The two counts come from separate
// statements, so `jobsOnServer` may exceed `placedJobs`; the other servers
// then count as holding none. Exact double arithmetic: equal sums of
// products compare equal on every machine.
double tqMediaSvrScore(int64_t freeSize, int64_t placedJobs, int64_t jobsOnServer);
