/*
 * Supplies the environment values and multiplex calls of a name lookup. The socket folder is
 * settled once, at construction, and both kinds of multiplex call use it through one shared
 * client.
 */
#include "callbookd/query_env.h"

#include <cstdlib>

#include "platform/multiplex_client.h"

namespace vandrel::callbook {

std::string socket_dir_from(const std::optional<std::string>& given) {
  if (given) return *given;
  const char* dir = std::getenv("SAMAPI_DIR");
  // A SAMAPI_DIR that is set but empty counts as unset.
  return dir && *dir ? dir : std::string(platform::kDefaultSocketDir);
}

QueryEnv::QueryEnv(std::optional<unsigned> mux, std::optional<std::string> socket_dir)
    : mux_(mux), socket_dir_(socket_dir_from(socket_dir)) {}

std::string QueryEnv::get_env(std::string_view name) {
  if (name == "SAMAPI" && mux_) return std::to_string(*mux_);
  const char* value = std::getenv(std::string(name).c_str());
  return value ? value : "";
}

platform::MultiplexAnswer QueryEnv::multiplex(uint16_t ax, std::string_view ds_si,
                                              std::string es_di) {
  return client_.call(socket_dir_, ax, ds_si, std::move(es_di));
}

std::vector<platform::MultiplexAnswer> QueryEnv::multiplex_gated(
    const platform::MultiplexCall& check, const std::vector<platform::MultiplexCall>& then,
    bool (*go_on)(const platform::MultiplexAnswer&)) {
  std::vector<platform::MultiplexCall> calls{check};
  calls.insert(calls.end(), then.begin(), then.end());
  std::vector<platform::MultiplexAnswer> answers = client_.call_all(socket_dir_, calls);
  // The calls in `then` were handed over together with the check, before its answer was known; a
  // refusal by go_on only drops their answers, leaving the caller just the first.
  if (!go_on(answers.front())) answers.resize(1);
  return answers;
}

}  // namespace vandrel::callbook
