#pragma once
// The little of the operating system that `callbookd query` needs to make
// the name lookup exactly as vandrel makes it: the environment (SAMAPI,
// SAMAPI_DIR) and the multiplex call through the real socket client. The
// query's --mux and --dir stand in for SAMAPI and SAMAPI_DIR when given.
// Everything else of the interface is no part of a query and raises.

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/multiplex_client.h"

namespace vandrel::callbook {

class QueryEnv : public platform::Env {
 public:
  QueryEnv(std::optional<unsigned> mux, std::optional<std::string> socket_dir);

  std::string get_env(std::string_view name) override;
  platform::MultiplexAnswer multiplex(uint16_t ax, std::string_view ds_si,
                                      std::string es_di) override;
  std::vector<platform::MultiplexAnswer> multiplex_gated(
      const platform::MultiplexCall& check, const std::vector<platform::MultiplexCall>& then,
      bool (*go_on)(const platform::MultiplexAnswer&)) override;
  /// The folder the socket is looked for in.
  const std::string& socket_dir() const { return socket_dir_; }

  std::unique_ptr<platform::InputFile> open_read(std::string_view) override;
  std::unique_ptr<platform::OutputFile> open_append(std::string_view) override;
  std::unique_ptr<platform::OutputFile> open_create(std::string_view) override;
  std::unique_ptr<platform::RawFile> open_raw(std::string_view) override;
  uint64_t file_length(std::string_view) override;
  void remove_file(std::string_view) override;
  void sync_written_files() override;
  std::vector<std::string> find_files(std::string_view) override;
  bool file_exists(std::string_view) override;
  platform::ClockReading now() override;
  std::string command_tail() override;
  uint64_t free_memory() override;
  platform::Console& console() override;

 private:
  std::optional<unsigned> mux_;
  std::string socket_dir_;
  platform::MultiplexClient client_;  // one connection for every lookup of the query
};

/// The folder of the sockets: `given`, else SAMAPI_DIR, else /run/samapi.
std::string socket_dir_from(const std::optional<std::string>& given);

}  // namespace vandrel::callbook
