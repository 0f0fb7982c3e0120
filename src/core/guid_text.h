// Globally unique values as compact texts: the log-in codes and keys the
// library makes itself. Raises nothing of its own.
#pragma once

#include "corra/string.h"

// A new globally unique value as its 32 hexadecimal digits, without braces
// or hyphens (the digits' letter case is that of cpp::lang::Guid's text).
// Every call gives a new value.
cpp::lang::String makeGUID();
