/*
 * Logs a mend through `env`, leaving the record's own fields unchanged.
 */
#include "run/run_record.h"

#include "run/error_log.h"

namespace vandrel {

void RunRecord::record_repair(std::string_view file, std::string_view what) { log_repair(env, file, what); }

}  // namespace vandrel
