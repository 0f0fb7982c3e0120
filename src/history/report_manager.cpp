#include "history/report_manager.h"

TQ_MANAGER_FRAME_DEFINE(tqReportDBManager)
