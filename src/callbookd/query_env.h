#pragma once
// The little of the operating system that `callbookd query` needs to make
// the name lookup exactly as vandrel makes it: the environment (SAMAPI,
// SAMAPI_DIR) and the multiplex call through the real socket client. The
// query's --mux and --dir stand in for SAMAPI and SAMAPI_DIR when given.

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/multiplex_client.h"

namespace vandrel::callbook {

class QueryEnv : public platform::MultiplexHost {
 public:
  QueryEnv(std::optional<unsigned> mux, std::optional<std::string> socket_dir);

  std::string get_env(std::string_view name) override;
  bool multiplex_post(std::vector<platform::MultiplexCall> calls) override;
  std::vector<platform::MultiplexAnswer> multiplex_take(size_t count) override;
  bool multiplex_silent() override { return client_.silent(); }
  /// The folder the socket is looked for in.
  const std::string& socket_dir() const { return socket_dir_; }

 private:
  std::optional<unsigned> mux_;
  std::string socket_dir_;
  platform::MultiplexClient client_;  // one connection for every lookup of the query
};

/// The folder of the sockets: `given`, else SAMAPI_DIR, else /run/samapi.
std::string socket_dir_from(const std::optional<std::string>& given);

}  // namespace vandrel::callbook
