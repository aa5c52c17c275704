#pragma once
// A stand-in for the operating system in the services' unit tests: files
// are held in a map by path, and the directory search answers from a table
// of patterns set up by the test. Anything a test does not set up raises
// the error the real system would (53, file missing).

#include <map>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"

namespace vandrel::testing {

class ServicesTestEnv : public platform::Env {
 public:
  std::map<std::string, std::string, std::less<>> files;
  std::map<std::string, std::vector<std::string>, std::less<>> searches;
  std::vector<std::string> searched;  ///< every pattern path asked for, in order
  std::vector<std::string> measured;  ///< every path measured, in order

  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override {
    auto it = files.find(path);
    if (it == files.end()) throw Error(kFileNotFound, path);
    return std::make_unique<StringFile>(it->second);
  }
  std::unique_ptr<platform::OutputFile> open_append(std::string_view path) override { fail(path); }
  std::unique_ptr<platform::OutputFile> open_create(std::string_view path) override { fail(path); }
  std::unique_ptr<platform::RawFile> open_raw(std::string_view path) override { fail(path); }
  uint64_t file_length(std::string_view path) override {
    measured.emplace_back(path);
    auto it = files.find(path);
    if (it == files.end()) throw Error(kFileNotFound, path);
    return it->second.size();
  }
  void remove_file(std::string_view path) override { fail(path); }
  void sync_written_files() override {}
  std::vector<std::string> find_files(std::string_view pattern_path) override {
    searched.emplace_back(pattern_path);
    auto it = searches.find(pattern_path);
    return it == searches.end() ? std::vector<std::string>{} : it->second;
  }
  bool file_exists(std::string_view path) override { return files.count(path) > 0; }
  platform::ClockReading now() override { return {"12-24-2026", "09:05:07"}; }
  std::string command_tail() override { return ""; }
  std::string get_env(std::string_view) override { return ""; }
  uint64_t free_memory() override { return 1 << 20; }
  platform::Console& console() override { fail("console"); }
  platform::MultiplexAnswer multiplex(uint16_t ax, std::string_view, std::string es_di) override {
    return {ax, std::move(es_di)};
  }

 private:
  class StringFile : public platform::InputFile {
   public:
    explicit StringFile(std::string data) : data_(std::move(data)) {}
    size_t read(char* buffer, size_t size) override {
      size_t n = data_.copy(buffer, size, at_);
      at_ += n;
      return n;
    }
    uint64_t length() override { return data_.size(); }

   private:
    std::string data_;
    size_t at_ = 0;
  };

  [[noreturn]] static void fail(std::string_view what) { throw Error(kPathFileAccessError, what); }
};

}  // namespace vandrel::testing
