// Settings of the messaging layer that a deployment or a test may change.
// Both start from the environment when first read:
//   KELVO_VOB_PORT           a port (1..65535) every service connects to,
//                            whatever its own port
//   KELVO_VOB_REPLY_WAIT_MS  a duration (0..2147483647) every wait on a wait
//                            event lasts at most, whatever the waiter asks
// A value that is not such a number counts as unset. The setters replace
// what the environment said; all functions are safe from any thread.
#pragma once

#include <cstdint>

class tqVobSettings {
public:
    // The port override, 0 when none.
    static int32_t getPort();
    // 0 (or any value outside 1..65535) removes the override.
    static void setPort(int32_t port);

    // The wait override in milliseconds, -1 when none.
    static int32_t getReplyWaitMs();
    // A negative value removes the override.
    static void setReplyWaitMs(int32_t milliseconds);
};
