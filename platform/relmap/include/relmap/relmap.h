// The mapping layer: the one road to the database.
#pragma once

#include "relmap/conflict_retry.h"
#include "relmap/database.h"
#include "relmap/escape.h"
#include "relmap/exception.h"
#include "relmap/expr.h"
#include "relmap/field.h"
#include "relmap/sql.h"
#include "relmap/table.h"
