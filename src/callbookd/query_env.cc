/*
 * Serves a query's environment reads and multiplex calls, with the socket folder settled once at
 * construction and the mux number put in at each read.
 */
#include "callbookd/query_env.h"

#include <cstdlib>

#include "platform/multiplex_client.h"

namespace vandrel::callbook {

std::string socket_dir_from(const std::optional<std::string>& given) {
  if (given) return *given;
  const char* dir = std::getenv("SAMAPI_DIR");
  // A SAMAPI_DIR set but empty counts as unset, while an empty `given` is returned as it is.
  return dir && *dir ? dir : std::string(platform::kDefaultSocketDir);
}

QueryEnv::QueryEnv(std::optional<unsigned> mux, std::optional<std::string> socket_dir)
    : mux_(mux), socket_dir_(socket_dir_from(socket_dir)) {}

std::string QueryEnv::get_env(std::string_view name) {
  if (name == "SAMAPI" && mux_) return std::to_string(*mux_);
  const char* value = std::getenv(std::string(name).c_str());
  // An unset variable and an empty one look alike to the caller.
  return value ? value : "";
}

bool QueryEnv::multiplex_post(std::vector<platform::MultiplexCall> calls) {
  return client_.post(socket_dir_, std::move(calls));
}

std::vector<platform::MultiplexAnswer> QueryEnv::multiplex_take(size_t count) {
  return client_.take(count);
}

}  // namespace vandrel::callbook
