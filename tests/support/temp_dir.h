// A fresh folder for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace dravon::test {

inline long ProcessId() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

class TempDir {
 public:
  TempDir() {
    // Must be constructed while a test runs, because current_test_info() is null outside one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterized gtest names contain '/', which would otherwise create nested folders.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process id keeps two builds that run the same test at once out of each other's way.
    path_ = std::filesystem::temp_directory_path() /
            ("dravon-test-" + name + "-" + std::to_string(ProcessId()));
    // Clears a leftover folder of the same name, so each test starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
  // Binary mode writes the content byte for byte, so CRLF text such as ConfigDqg.ini comes out the
  // same on every system.
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace dravon::test
