/*
 * Reads, places and writes files by UTF-8 paths: the first bytes or the whole of a file, the data
 * folder named in a file beside the program, group write permission on POSIX, and a writer that
 * replaces its target only on Commit. Each call clears errno first, so the error text it reports
 * comes from that call. SafeFileWriter keeps only its first error; Write does nothing after one,
 * and a writer destroyed without a successful Commit deletes its temporary.
 */
#include "core/file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dravon {

namespace fs = std::filesystem;

// Going through u8string makes the bytes read as UTF-8 rather than the local code page.
fs::path Utf8Path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

namespace {

// An empty folder stays empty; one already ending in '/' or the native separator is left as it is.
std::string WithSeparator(std::string folder) {
  const char separator = static_cast<char>(fs::path::preferred_separator);
  if (!folder.empty() && folder.back() != '/' && folder.back() != separator) folder += separator;
  return folder;
}

}  // namespace

// At most 4096 bytes are read; a failed read, a blank first line or a NUL byte falls back to the
// program folder. Example: "  D:\data \r\n…" gives "D:\data\".
std::string DataFolderOf(const std::string& programDir) {
  std::vector<uint8_t> bytes;
  std::string error;
  const std::string named = (Utf8Path(programDir) / kDataFolderFileName).string();
  if (!ReadFileStart(named, 4096, bytes, error)) return WithSeparator(programDir);
  // The first line, without the spaces around it.
  std::string folder(bytes.begin(), bytes.end());
  folder = folder.substr(0, folder.find_first_of("\r\n"));
  const size_t first = folder.find_first_not_of(" \t");
  const size_t last = folder.find_last_not_of(" \t");
  // first is npos only for a line of spaces and tabs, and otherwise last is found too.
  folder = first == std::string::npos ? "" : folder.substr(first, last - first + 1);
  if (folder.empty() || folder.find('\0') != std::string::npos) return WithSeparator(programDir);
  return WithSeparator(folder);
}

void LetTheGroupWriteNewFiles() {
#ifndef _WIN32
  // umask(0) returns the old mask, which is then set again without group write and with other
  // write, so 022 becomes 002.
  const mode_t mask = ::umask(0);
  ::umask((mask & ~S_IWGRP) | S_IWOTH);
#endif
}

void LetTheGroupWrite(const std::string& path) {
#ifndef _WIN32
  struct stat st {};
  // Only files owned by the effective user and not yet group-writable are changed; a failed stat
  // or chmod is ignored.
  if (::stat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & S_IWGRP)) return;
  ::chmod(path.c_str(), (st.st_mode & 07777 & ~mode_t{S_IWOTH}) | S_IWGRP);
#else
  (void)path;
#endif
}

std::string LastSystemError() {
  int e = errno;
  // The fallback covers stream failures that leave errno at zero.
  return e != 0 ? std::strerror(e) : "Input/output error";
}

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                   std::string& error) {
  errno = 0;
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) {
    error = LastSystemError();
    return false;
  }
  out.resize(maxBytes);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A short read sets only failbit, so only bad() is an error; gcount then trims, e.g. to 100 of
  // 4096 bytes.
  if (in.bad()) {
    error = LastSystemError();
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(in.gcount()));
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  errno = 0;
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) {
    error = LastSystemError();
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) {
    error = LastSystemError();
    return false;
  }
  // The limit is checked before the buffer is allocated.
  if (static_cast<uint64_t>(size) > kMaxInputFileSize) {
    error = "File too large";
    return false;
  }
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
    error = LastSystemError();
    out.clear();
    return false;
  }
  return true;
}

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path)) {
  // The temporary sits beside the target, so the rename stays on one file system.
  tempPath_ = path_ + ".dravon-tmp";
  errno = 0;
#ifdef _WIN32
  file_ = _wfopen(Utf8Path(tempPath_).c_str(), L"wb");
#else
  file_ = std::fopen(tempPath_.c_str(), "wb");
#endif
  if (!file_) Fail();
}

SafeFileWriter::~SafeFileWriter() {
  if (file_) std::fclose(file_);
  if (!committed_) {
    std::error_code ignored;
    fs::remove(Utf8Path(tempPath_), ignored);
  }
}

void SafeFileWriter::Fail() {
  if (error_.empty()) error_ = LastSystemError();
}

void SafeFileWriter::Write(const void* data, size_t length) {
  if (!file_ || !ok() || length == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, length, file_) != length) Fail();
}

bool SafeFileWriter::Commit() {
  if (!file_ || !ok()) return false;
  errno = 0;
  // Data is flushed and synced before the rename, so the target never names unstored data; file_
  // is cleared so the destructor does not close it again.
  bool flushed = std::fflush(file_) == 0;
#ifdef _WIN32
  flushed = flushed && _commit(_fileno(file_)) == 0;
#else
  flushed = flushed && fsync(fileno(file_)) == 0;
#endif
  if (!flushed) Fail();
  if (std::fclose(file_) != 0) Fail();
  file_ = nullptr;
  if (!ok()) return false;
  std::error_code e;
  fs::rename(Utf8Path(tempPath_), Utf8Path(path_), e);
  if (e) {
    error_ = e.message();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace dravon
