#include "platform/multiplex_client.h"

namespace vandrel::platform {

MultiplexClient::MultiplexClient(std::chrono::milliseconds timeout,
                                 std::chrono::milliseconds absent_pause)
    : connection_(host_connection(timeout, absent_pause)) {}

MultiplexClient::~MultiplexClient() = default;

MultiplexAnswer MultiplexClient::call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di) {
  return connection_->call(socket_dir, ax, ds_si, std::move(es_di));
}

bool MultiplexClient::post(std::string_view socket_dir, std::vector<MultiplexCall> calls) {
  connection_->post(socket_dir, std::move(calls));
  return connection_->sends_ahead();
}

std::vector<MultiplexAnswer> MultiplexClient::take(size_t count) {
  return connection_->take(count);
}

void MultiplexClient::Connection::post(std::string_view socket_dir,
                                       std::vector<MultiplexCall> calls) {
  // Each entry owns a copy of the folder text, since the view passed in may be gone by the time
  // take runs.
  for (MultiplexCall& c : calls) queued_.push_back({std::string(socket_dir), std::move(c)});
}

std::vector<MultiplexAnswer> MultiplexClient::Connection::take(size_t count) {
  std::vector<MultiplexAnswer> answers;
  // Stops early when the queue runs out: with 3 calls posted, take(5) gives 3 answers.
  while (answers.size() < count && !queued_.empty()) {
    Queued next = std::move(queued_.front());
    // The entry leaves the queue before its call is made, so a call that raises is not repeated by
    // the next take.
    queued_.pop_front();
    answers.push_back(call(next.socket_dir, next.call.ax, next.call.ds_si, std::move(next.call.es_di)));
  }
  return answers;
}

MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout) {
  MultiplexClient client(timeout);
  return client.call(socket_dir, ax, ds_si, std::move(es_di));
}

}  // namespace vandrel::platform
