// dravonsim: simulated DravonQ40LAP programmer units on pseudo-terminals, for the program to
// find as it finds real ones. It opens one terminal per unit, prints their device paths, and
// writes a ConfigDqg.ini that lists them into the folder given with --dir.
//
//   dravonsim [--units N] [--dir FOLDER] [--pace] [--no-echo] [--version V] [--boot I]
//             [--old I:VERSION] [--fault I:NAME] [--delay MS] [--hangup I:COMMANDS]
//             [--offline-chips N] [--main-size BYTES] [--eep-size BYTES] [--dump FOLDER]
//
// Unit numbers I count from 1, as the program's channels do (unit 2 is DEV2, channel C2). Faults:
// noreply, delay, wrongcrc, badescape, onebyte, noise, garbage, difference, protected, notblank,
// badreport, refusefirmware, refuseblock. --no-echo makes every unit answer with zeros in header
// bytes 0..5 instead of repeating the command (the identity reply and the status reports keep
// their marks). --hangup makes unit I close its terminal after that many commands. --main-size
// and --eep-size give every unit's chip its main flash and data flash sizes (decimal or 0x
// hexadecimal; by default the largest chip the chip dialog offers). It runs until SIGINT or
// SIGTERM, then lists on stderr every command a unit refused for breaking the protocol; with
// --dump it also writes each unit's chip, main flash and data flash, to unitI-main.bin and
// unitI-eep.bin in FOLDER.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "unit.h"

namespace {

using dravon::sim::Fault;
using dravon::sim::Unit;
using dravon::sim::UnitOptions;

// Paced, replies reach the PC the way a high-speed USB serial adapter delivers them: in 512-byte
// packets, and the end of a frame as soon as it has crossed the wire.
constexpr size_t kUsbPacket = 512;

std::atomic<bool> stopping{false};

void OnSignal(int) {
  stopping = true;
}

struct Terminal {
  int master = -1;
  int slave = -1;
  std::string path;
  std::unique_ptr<Unit> unit;
  std::vector<uint8_t> pending;  // taken from the unit, not yet accepted by the terminal
  bool closed = false;
  bool offlineSaid = false;  // "off-line started" was announced
  int answersSaid = 0;       // identity answers announced
};

const std::map<std::string, Fault> kFaults = {
    {"noreply", Fault::NoReply},           {"delay", Fault::ReplyDelay},
    {"wrongcrc", Fault::WrongCrc},         {"badescape", Fault::BadEscape},
    {"onebyte", Fault::OneByteChunks},     {"noise", Fault::Noise},
    {"garbage", Fault::Garbage},           {"difference", Fault::VerifyDifference},
    {"protected", Fault::ProtectedChip},   {"notblank", Fault::NotBlank},
    {"badreport", Fault::BadStatusReport}, {"refusefirmware", Fault::RefuseFirmware},
    {"refuseblock", Fault::RefuseBlock},
};

// Asked for, the usage goes to standard output with status 0; after a wrong argument, to
// standard error with status 2.
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: dravonsim [--units N] [--dir FOLDER] [--pace] [--no-echo] [--version V]\n"
               "                 [--boot I] [--old I:VERSION] [--fault I:NAME] [--delay MS]\n"
               "                 [--hangup I:COMMANDS] [--offline-chips N]\n"
               "                 [--main-size BYTES] [--eep-size BYTES] [--dump FOLDER]\n");
  return asked ? 0 : 2;
}

bool SplitIndex(const std::string& arg, int& index, std::string& rest) {
  size_t colon = arg.find(':');
  if (colon == std::string::npos) return false;
  index = std::atoi(arg.substr(0, colon).c_str());
  rest = arg.substr(colon + 1);
  return true;
}

// A size in bytes, decimal or with a 0x prefix; false for anything else.
bool ParseSize(const std::string& text, uint32_t& size) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value > 0x1000000) return false;
  size = static_cast<uint32_t>(value);
  return true;
}

double NowMs() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double, std::milli>(steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int units = 4;
  std::string dir;
  std::string dump;
  UnitOptions base;
  std::map<int, UnitOptions> special;
  std::vector<std::pair<int, Fault>> faults;
  std::vector<int> named;  // the unit numbers the options name, from 1
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    int index = 0;
    std::string rest;
    if (a == "--help" || a == "-h") {
      return Usage(true);
    } else if (a == "--pace") {
      base.pace = true;
    } else if (a == "--no-echo") {
      base.noEcho = true;
    } else if (a == "--units" && value(v)) {
      units = std::atoi(v.c_str());
    } else if (a == "--dir" && value(v)) {
      dir = v;
    } else if (a == "--dump" && value(v)) {
      dump = v;
    } else if (a == "--version" && value(v)) {
      base.version = v;
    } else if (a == "--delay" && value(v)) {
      base.replyDelayMs = std::atof(v.c_str());
    } else if (a == "--main-size" && value(v) && ParseSize(v, base.mainSize)) {
    } else if (a == "--eep-size" && value(v) && ParseSize(v, base.eepSize)) {
    } else if (a == "--offline-chips" && value(v)) {
      base.offlineChips = std::atoi(v.c_str());
    } else if (a == "--boot" && value(v)) {
      special[std::atoi(v.c_str())].bootLoader = true;
      named.push_back(std::atoi(v.c_str()));
    } else if (a == "--old" && value(v) && SplitIndex(v, index, rest)) {
      special[index].version = rest;
      named.push_back(index);
    } else if (a == "--hangup" && value(v) && SplitIndex(v, index, rest)) {
      special[index].hangUpAfter = std::atoi(rest.c_str());
      faults.emplace_back(index, Fault::HangUp);
      named.push_back(index);
    } else if (a == "--fault" && value(v) && SplitIndex(v, index, rest) && kFaults.count(rest)) {
      faults.emplace_back(index, kFaults.at(rest));
      named.push_back(index);
    } else {
      return Usage();
    }
  }
  if (units < 1 || units > 10) return Usage();
  // A unit that does not exist is a mistake said at once, not an option quietly ignored.
  for (int n : named) {
    if (n < 1 || n > units) {
      std::fprintf(stderr, "dravonsim: there is no unit %d: units are numbered 1 to %d\n", n,
                   units);
      return 2;
    }
  }

  std::vector<Terminal> terminals(static_cast<size_t>(units));
  for (int i = 0; i < units; ++i) {
    Terminal& t = terminals[i];
    char name[256] = {};
    if (openpty(&t.master, &t.slave, name, nullptr, nullptr) != 0) {
      std::perror("dravonsim: openpty");
      return 1;
    }
    // Raw at once: until a client opens it the line discipline would echo and translate.
    termios raw{};
    tcgetattr(t.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(t.slave, TCSANOW, &raw);
    fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
    t.path = name;
    UnitOptions options = base;
    if (special.count(i + 1)) {
      const UnitOptions& s = special[i + 1];
      options.bootLoader = s.bootLoader;
      if (s.version != UnitOptions{}.version) options.version = s.version;
      options.hangUpAfter = s.hangUpAfter;
    }
    options.seed = static_cast<uint32_t>(i + 1);
    t.unit = std::make_unique<Unit>(options);
    std::printf("%s\n", name);
  }
  for (auto [number, fault] : faults)
    terminals[number - 1].unit->SetFault(fault, true);
  std::fflush(stdout);
  if (!dir.empty()) {
    // A port list that cannot be written would leave an old one naming other ports.
    const std::string path = dir + "/ConfigDqg.ini";
    std::ofstream ini(path, std::ios::binary | std::ios::trunc);
    ini << "; programmer units simulated by dravonsim\r\n[Connection]\r\nTOTDEV=" << units
        << "\r\n";
    for (int i = 0; i < units; ++i)
      ini << "DEV" << i + 1 << "=" << terminals[i].path << "\r\n";
    ini.close();
    if (!ini) {
      std::fprintf(stderr, "dravonsim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const size_t packet = base.pace ? kUsbPacket : 4096;
  std::vector<pollfd> fds(terminals.size());
  std::vector<uint8_t> buffer(4096);
  while (!stopping) {
    for (size_t i = 0; i < terminals.size(); ++i) {
      fds[i] = {terminals[i].closed ? -1 : terminals[i].master, POLLIN, 0};
    }
    // Sleeps until the next reply bytes are due, at most 1 ms (off-line reports and the
    // PC's bytes come in between), so a reply ends on time rather than on a millisecond tick.
    double wait = 1.0;
    const double before = NowMs();
    for (const Terminal& t : terminals) {
      if (t.closed || !t.pending.empty()) continue;
      const double due = t.unit->NextDeliveryMs(packet);
      if (due >= 0) wait = std::min(wait, std::max(0.0, due - before + 0.01));
    }
    const timespec timeout{0, static_cast<long>(wait * 1e6)};
    ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    const double now = NowMs();
    for (size_t i = 0; i < terminals.size(); ++i) {
      Terminal& t = terminals[i];
      if (t.closed) continue;
      if (fds[i].revents & POLLIN) {
        const ssize_t n = ::read(t.master, buffer.data(), buffer.size());
        if (n > 0) t.unit->Receive(buffer.data(), static_cast<size_t>(n));
      }
      t.unit->Advance(now);
      // Said as it happens, so that a script can wait for it instead of sleeping.
      if (t.unit->OfflineStarted() && !t.offlineSaid) {
        t.offlineSaid = true;
        std::printf("unit %zu: off-line started\n", i + 1);
        std::fflush(stdout);
      }
      if (t.unit->IdentityAnswers() > t.answersSaid) {
        t.answersSaid = t.unit->IdentityAnswers();
        std::printf("unit %zu: answered a search as %s\n", i + 1, t.unit->Version().c_str());
        std::fflush(stdout);
      }
      if (t.unit->HungUp()) {
        // The unit goes away: both ends close, as when an adapter is pulled.
        ::close(t.master);
        ::close(t.slave);
        t.closed = true;
        std::fprintf(stderr, "dravonsim: unit %zu hung up\n", i + 1);
        continue;
      }
      if (t.pending.empty())
        t.pending = base.pace ? t.unit->TakeOutput(packet, packet) : t.unit->TakeOutput(4096);
      if (!t.pending.empty()) {
        const ssize_t n = ::write(t.master, t.pending.data(), t.pending.size());
        if (n > 0) t.pending.erase(t.pending.begin(), t.pending.begin() + n);
      }
    }
  }
  // What each unit was given, for end-to-end checks: its job block, the serial numbers it was
  // told to start from, the main flash it received and whether off-line programming began.
  for (size_t i = 0; i < terminals.size(); ++i) {
    const Unit& u = *terminals[i].unit;
    const auto& job = u.Job();
    uint32_t acc = 0;
    for (uint8_t b : u.DownloadedMain())
      acc += b;
    std::printf(
        "unit %zu: job %s, serial numbers from %u step %u, main %zu bytes ACC32 0x%08X, "
        "off-line %s, firmware %s\n",
        i + 1,
        !job.received   ? "none"
        : job.blockGood ? "good"
                        : "bad",
        job.snInitial, job.snStep, u.DownloadedMain().size(), acc,
        u.OfflineStarted() ? "started" : "not started", u.Version().c_str());
    for (const dravon::sim::Violation& v : u.Violations()) {
      std::fprintf(stderr,
                   "dravonsim: unit %zu refused command 0x%02X parameter 0x%04X with 0x%02X: %s\n",
                   i + 1, v.code, v.parameter, v.answer, v.rule.c_str());
    }
  }
  std::fflush(stdout);
  for (size_t i = 0; !dump.empty() && i < terminals.size(); ++i) {
    Unit& u = *terminals[i].unit;
    const std::string base = dump + "/unit" + std::to_string(i + 1);
    std::ofstream(base + "-main.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(u.ChipMain().data()),
               static_cast<std::streamsize>(u.ChipMain().size()));
    std::ofstream(base + "-eep.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(u.ChipEep().data()),
               static_cast<std::streamsize>(u.ChipEep().size()));
  }
  for (Terminal& t : terminals) {
    if (!t.closed) {
      ::close(t.master);
      ::close(t.slave);
    }
  }
  return 0;
}
