// Deployment settings: values a deployment chooses (the database account,
// the initial password of new users), read from the environment so that no
// secret is built into the library.
#pragma once

#include "corra/string.h"

// The value of the environment variable `name`. A missing or empty one
// raises cpp::lang::Exception (catalogue text "IDS_SETTING_MISSING") that
// names the setting, never a value.
cpp::lang::String tqDeploymentSetting(const char* name);

// The initial password of new users in clear (KELVO_INITIAL_PASSWORD).
cpp::lang::String tqInitialPassword();

// The MD5 text of the initial password: what a new user's row stores, and
// the column default of t_user.f_password (given to the schema's
// kelvo::schema::setInitialPasswordSource when the library is loaded).
cpp::lang::String tqInitialPasswordHash();
