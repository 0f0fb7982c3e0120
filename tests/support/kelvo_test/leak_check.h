// A leak check in the middle of a test, as a host's harness or a fuzzer
// runs one between inputs (LeakSanitizer's recoverable check). Only for
// tests of the AddressSanitizer build, where LeakSanitizer is linked in.
#pragma once

#include <sanitizer/lsan_interface.h>

namespace kelvo {
namespace test {

namespace detail {
// Overwrites the stack below the caller's frame. The check reads the stack
// as it finds it, and the calls that returned left copies of the addresses
// they handled there: a copy would keep what a test lost on purpose
// reachable, and the check would miss the leak.
[[gnu::noinline]] inline void clearStackBelow() {
    volatile unsigned char area[64 * 1024];
    for (volatile unsigned char& byte : area) byte = 0;
}
}  // namespace detail

// Whether LeakSanitizer finds a leak now; its report goes to stderr, and
// the process goes on either way.
[[gnu::noinline]] inline bool leakReported() {
    detail::clearStackBelow();
    return __lsan_do_recoverable_leak_check() != 0;
}

}  // namespace test
}  // namespace kelvo
