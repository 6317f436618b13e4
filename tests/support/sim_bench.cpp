/*
 * Implements the simulated bench. SimBench builds one sim::Unit per option, names it sim0, sim1
 * and so on, lists those names in ConfigDqg.ini, and gives the station kChannelCount SimPorts that
 * all look units up in the shared byName_ map. A station write goes straight into the bound unit's
 * Receive and is logged. Step moves time in 1 ms slices: it advances the units, drains their
 * output into ReceiveData in pieces of at most chunk bytes, and fires Timer1 every 10 ms. The
 * destructor turns each unit's recorded protocol violations into test failures.
 */
#include "support/sim_bench.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "link/firmware_file.h"
#include "operations/discovery.h"
#include "operations/receive.h"

namespace dravon::test {

// Fails with the message a missing device gives when no unit has this name or the unit has hung
// up; otherwise it binds the port, which makes IsOpen true and lets Write and Step reach the unit.
bool SimPort::Open(std::string& error) {
  auto it = units_.find(name_);
  if (it == units_.end() || it->second->HungUp()) {
    error = "No such file or directory";
    return false;
  }
  unit_ = it->second;
  return true;
}

void SimPort::Close() {
  unit_ = nullptr;
}

bool SimPort::Write(const uint8_t* bytes, size_t length) {
  if (!unit_) return false;
  writes.emplace_back(bytes, bytes + length);
  Record(false, bytes, length);
  unit_->Receive(bytes, length);
  return true;
}

// Bytes from the same side as the last turn are appended to it. For example, station writes of 3
// and 5 bytes followed by 4 bytes from the unit make two turns, of 8 and 4 bytes.
void SimPort::Record(bool fromUnit, const uint8_t* bytes, size_t length) {
  if (transcript.empty() || transcript.back().fromUnit != fromUnit)
    transcript.push_back({fromUnit, {}});
  transcript.back().bytes.insert(transcript.back().bytes.end(), bytes, bytes + length);
}

SimBench::SimBench(std::vector<sim::UnitOptions> options, const Texts& texts) {
  std::string ini =
      "; ports of the simulated units\r\n[Connection]\r\nTOTDEV=" + std::to_string(options.size()) +
      "\r\n";
  // For two units the ini holds TOTDEV=2, DEV1=sim0 and DEV2=sim1, with CRLF line ends and device
  // numbers that start at 1.
  for (size_t i = 0; i < options.size(); ++i) {
    units_.push_back(std::make_unique<sim::Unit>(options[i]));
    const std::string name = "sim" + std::to_string(i);
    byName_[name] = units_.back().get();
    ini += "DEV" + std::to_string(i + 1) + "=" + name + "\r\n";
  }
  WriteFile(dir.File("ConfigDqg.ini"), ini);
  Platform platform{host, clock, random, enumerator, {}};
  // Every channel gets a port, even past the number of units; a port whose name matches no unit
  // just fails to open.
  for (int k = 0; k < kChannelCount; ++k) {
    ports_.push_back(std::make_unique<SimPort>(byName_));
    platform.ports[k] = ports_.back().get();
  }
  station_ = MakeStation(platform, texts);
  station_->window.checkNames = true;  // an unknown control name stops the test at once
  FormShow(*station_, dir.path().string());
  host.boxes.clear();  // start-up's report of the missing firmware file
}

SimBench::~SimBench() {
  if (allowViolations) return;
  for (size_t i = 0; i < units_.size(); ++i) {
    for (const sim::Violation& v : units_[i]->Violations()) {
      ADD_FAILURE() << "unit " << i << " refused command 0x" << std::hex << int{v.code}
                    << " parameter 0x" << v.parameter << " with 0x" << int{v.answer} << ": "
                    << v.rule;
    }
  }
}

void SimBench::Search() {
  FindDevices(*station_);
  FinishSearch();
}

void SimBench::FinishSearch() {
  // Ten probes go out within 550 ms of the search; their answers follow at once.
  Step(600);
}

void SimBench::LoadFirmware() {
  LoadFirmwareFile(*station_, std::string(DRAVON_PROGRAM_DIR) + "DravonLAPS.FWR");
}

void SimBench::Step(double ms) {
  const double end = now + ms;
  // Each slice is at most 1 ms and is clamped to end, so Step(2.5) runs slices ending at 1, 2 and
  // 2.5. Within a slice the units advance, then their output is delivered, then the timer runs.
  while (now < end) {
    now = std::min(end, now + 1.0);
    for (auto& u : units_)
      u->Advance(now);
    for (int k = 0; k < kChannelCount; ++k) {
      SimPort& p = *ports_[k];
      // Keeps taking chunks until the unit has nothing left, so one slice can deliver several
      // pieces; a closed port has no unit and is skipped.
      while (p.unit()) {
        std::vector<uint8_t> bytes = p.unit()->TakeOutput(chunk);
        if (bytes.empty()) break;
        p.Record(true, bytes.data(), bytes.size());
        ReceiveData(*station_, k, bytes.data(), bytes.size());
      }
    }
    // nextTick survives across calls, so this loop catches up on every 10 ms tick the clock has
    // passed.
    while (now >= nextTick) {
      Timer1Tick(*station_);
      Timer1Automation(*station_);
      nextTick += 10;
    }
  }
}

// done() is checked before each 1 ms step and once more at the end, so a condition reached on the
// last step still counts.
bool SimBench::RunUntil(const std::function<bool()>& done, double maxMs) {
  const double end = now + maxMs;
  while (now < end) {
    if (done()) return true;
    Step(1);
  }
  return done();
}

}  // namespace dravon::test
