// The life-cycle functions (tqInitAccount, tqInitAccountForNas,
// tqRemoveAccount, tqInitUser, tqRemoveUser) under the include path hosts
// use. They are built with the account and user managers, which run them;
// accounts/life_cycle.h gives what each does and raises.
#pragma once

#include "accounts/life_cycle.h"
