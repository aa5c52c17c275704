/*
 * Supplies the default `folder_lengths`, whose object joins folder and name and asks the same
 * `Env` each time, letting its errors pass through.
 */
#include <string>

#include "platform/env.h"

namespace vandrel::platform {
namespace {

class PathByPathLengths final : public FolderLengths {
 public:
  PathByPathLengths(Env& env, std::string_view folder) : env_(env), folder_(folder) {}

  uint64_t file_length(std::string_view name) override {
    path_.assign(folder_).append(name);
    return env_.file_length(path_);
  }

 private:
  // Not owned: the `Env` must outlive this object.
  Env& env_;
  std::string folder_;
  std::string path_;  // reused from name to name
};

}  // namespace

std::unique_ptr<FolderLengths> Env::folder_lengths(std::string_view folder) {
  return std::make_unique<PathByPathLengths>(*this, folder);
}

}  // namespace vandrel::platform
