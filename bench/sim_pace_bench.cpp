// dravonsim's own pacing, without the Qt program: the automatic sequence of auto_wire_bench (a
// 512 KiB image on ten channels, dravonsim paced at 1 Mbaud 8N2) driven by the engine alone over
// plain non-blocking pseudo-terminals and one poll() loop. The client reacts to every byte at
// once and costs next to nothing, so what the run takes beyond the wire-time bound is
// dravonsim's delivery running behind the wire; auto_wire_bench's excess beyond this one is the
// program's.
//   sim_pace_bench DRAVONSIM PROGRAM_FOLDER [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench_job.h"
#include "chips/catalogue.h"
#include "core/platform.h"
#include "core/station.h"
#include "images/checksums.h"
#include "images/object_readers.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "operations/receive.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A pseudo-terminal opened by path, raw and non-blocking. Writes wait for room, as a serial
// driver's buffer does.
class PtyPort final : public dravon::SerialPort {
 public:
  ~PtyPort() override { Close(); }
  void SetName(const std::string& name) override { name_ = name; }
  const std::string& Name() const override { return name_; }
  bool Open(std::string& error) override {
    Close();
    fd_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
      error = "cannot open " + name_;
      return false;
    }
    termios raw{};
    tcgetattr(fd_, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd_, TCSANOW, &raw);
    return true;
  }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool IsOpen() const override { return fd_ >= 0; }
  bool Write(const uint8_t* bytes, size_t length) override {
    if (fd_ < 0) return false;
    written += length;
    while (length > 0) {
      const ssize_t n = ::write(fd_, bytes, length);
      if (n > 0) {
        bytes += n;
        length -= static_cast<size_t>(n);
      } else {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return false;
      }
    }
    return true;
  }
  int fd() const { return fd_; }

  uint64_t written = 0;
  uint64_t read = 0;

 private:
  std::string name_;
  int fd_ = -1;
};

class NoPorts final : public dravon::PortEnumerator {
 public:
  std::vector<dravon::PortInfo> SystemPorts() override { return {}; }
  bool TryOpen(const std::string&) override { return false; }
};

// The engine's event loop: received bytes as they come, Timer1 every 10 ms and Timer2 every
// 50 ms while it runs, until done() or the time is up.
template <class Done>
bool RunUntil(dravon::Station& station, std::array<PtyPort, dravon::kChannelCount>& ports,
              double seconds, Done done) {
  static Clock::time_point nextTick1 = Clock::now();
  static Clock::time_point nextTick2 = Clock::now();
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::array<uint8_t, dravon::kMaxChunk> chunk;
  while (!done()) {
    const auto now = Clock::now();
    if (now > end) return false;
    if (now >= nextTick1) {
      nextTick1 += std::chrono::milliseconds(10);
      if (nextTick1 < now) nextTick1 = now + std::chrono::milliseconds(10);
      dravon::Timer1Tick(station);
      dravon::Timer1Automation(station);
    }
    if (now >= nextTick2) {
      nextTick2 += std::chrono::milliseconds(50);
      if (nextTick2 < now) nextTick2 = now + std::chrono::milliseconds(50);
      if (station.app.timer2Enabled) dravon::Timer2Timer(station);
    }
    std::vector<pollfd> fds;
    std::vector<int> channels;
    for (int k = 0; k < dravon::kChannelCount; ++k) {
      if (ports[k].fd() < 0) continue;
      fds.push_back({ports[k].fd(), POLLIN, 0});
      channels.push_back(k);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::min(nextTick1, nextTick2) - Clock::now());
    const timespec timeout{0, std::max<long>(0, static_cast<long>(wait.count()))};
    ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    for (size_t i = 0; i < fds.size(); ++i) {
      const int k = channels[i];
      if (fds[i].revents & POLLIN) {
        const ssize_t n = ::read(fds[i].fd, chunk.data(), chunk.size());
        if (n > 0) {
          ports[k].read += static_cast<uint64_t>(n);
          dravon::ReceiveData(station, k, chunk.data(), static_cast<size_t>(n));
          continue;
        }
      }
      if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        ports[k].Close();
        dravon::PortLost(station, k);
      }
    }
  }
  return true;
}

int Succeeded(const dravon::Station& station) {
  int n = 0;
  for (const auto& l : station.info.Lines())
    n += l.find("Chip programming Successed!") != std::string::npos;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: sim_pace_bench DRAVONSIM PROGRAM_FOLDER [RUNS]\n");
    return 2;
  }
  const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
  const fs::path dir = dravon::bench::ProgramFolder("dravon-sim-pace-bench", argv[2]);

  // dravonsim prints one device path per unit, then writes ConfigDqg.ini: the end of its output
  // on the pipe (it goes quiet) is not enough, so its pipe is read until the tenth line and the
  // file is then waited for.
  int out[2];
  if (::pipe(out) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string dirText = dir.string();
  std::vector<std::string> args = {argv[1], "--units", "10", "--pace", "--dir", dirText};
  std::vector<char*> argp;
  for (std::string& a : args)
    argp.push_back(a.data());
  argp.push_back(nullptr);
  pid_t sim = 0;
  if (posix_spawn(&sim, argv[1], &actions, nullptr, argp.data(), environ) != 0) {
    std::perror("sim_pace_bench: dravonsim");
    return 1;
  }
  ::close(out[1]);
  int lines = 0;
  char c = 0;
  while (lines < 10 && ::read(out[0], &c, 1) == 1)
    lines += c == '\n';
  for (int i = 0; i < 500 && !fs::exists(dir / "ConfigDqg.ini"); ++i)
    ::usleep(10000);

  dravon::HeadlessHost host(true);
  dravon::SystemClock clock;
  dravon::SystemRandom random;
  NoPorts enumerator;
  std::array<PtyPort, dravon::kChannelCount> ports;
  dravon::Platform platform{host, clock, random, enumerator, {}};
  for (int k = 0; k < dravon::kChannelCount; ++k)
    platform.ports[k] = &ports[k];
  auto station = dravon::MakeStation(platform, dravon::kEnglishTexts);
  dravon::FormShow(*station, dirText + "/");
  int status = 0;
  if (!RunUntil(*station, ports, 8, [&] { return station->app.devicesFound == 10; })) {
    std::fprintf(stderr, "only %d units found\n", station->app.devicesFound);
    status = 1;
  }

  if (status == 0) dravon::bench::SetUpBigJob(*station);

  for (int r = 0; r < runs && status == 0; ++r) {
    std::array<uint64_t, dravon::kChannelCount> written{}, read{};
    for (int k = 0; k < dravon::kChannelCount; ++k) {
      written[k] = ports[k].written;
      read[k] = ports[k].read;
    }
    const int before = Succeeded(*station);
    const double cpu0 = dravon::bench::CpuSeconds();
    const auto start = Clock::now();
    dravon::AutoSpdBtnClick(*station);
    const bool ok =
        RunUntil(*station, ports, 120, [&] { return Succeeded(*station) == before + 10; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = dravon::bench::CpuSeconds() - cpu0;
    std::array<uint64_t, dravon::kChannelCount> bytes{};
    for (int k = 0; k < dravon::kChannelCount; ++k)
      bytes[k] = (ports[k].written - written[k]) + (ports[k].read - read[k]);
    std::printf("engine alone on plain ptys, 512 KiB on 10 channels, dravonsim paced: %s\n",
                ok ? "all 10 programmed" : "NOT all programmed");
    dravon::bench::PrintWireRun(bytes, seconds);
    std::printf("client CPU %.2f s: %.1f %% of one core\n", cpu, cpu / seconds * 100);
    std::fflush(stdout);
    if (!ok) status = 1;
  }
  ::kill(sim, SIGTERM);
  ::waitpid(sim, nullptr, 0);
  ::close(out[0]);
  fs::remove_all(dir);
  return status;
}
