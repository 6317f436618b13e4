/*
 * Simulates a device unit at the far end of a serial link, for exercising the PC side. Bytes from
 * the PC enter through Receive, are split into frames, unstuffed into packets, and checked in turn
 * for CRC, payload shape, order and chip limits. Commands that pass act on in-memory main, EEP and
 * option memories. Answers are built as status, data, identity or status-report packets, stuffed
 * into frames and queued with a start time; TakeOutput and NextDeliveryMs release them as Advance
 * moves simulated time. Faults set through SetFault distort replies or state, and each broken rule
 * is recorded (up to a limit) and answered with an error status.
 */
#include "unit.h"

#include <algorithm>
#include <cstring>

#include "link/packet_codec.h"
#include "link/protocol.h"
#include "link/result_codes.h"

namespace dravon::sim {
namespace {

// Size of the option memory: ReadOption returns its first 256 bytes and WriteOption fills at most
// 4096.
constexpr size_t kOptionSize = 8192;
// Largest unstuffed packet Frame accepts.
constexpr size_t kPacketCapacity = 6144;
// Room for a stuffed frame in which every packet byte may become two, plus seven bytes of margin;
// Reply sizes its frames the same way.
constexpr size_t kFrameCapacity = 2 * kPacketCapacity + 7;
// Once more than 64 KiB lies unconsumed, Receive drops the whole buffer, so a PC that never
// completes a frame cannot grow in_ without bound.
constexpr size_t kInputLimit = 64 * 1024;
// Bytes one block command covers; block parameters step by 4 because ChipCommand multiplies the
// parameter by 1024.
constexpr size_t kBlockBytes = 4096;
// Erased flash reads as this value; blank checks and programming by AND rely on it.
constexpr uint8_t kBlank = 0xFF;
constexpr size_t kViolationLimit = 10000;

// The payload each command carries: exactly that long, or at least (the commands a flash driver
// fragment may follow). The first rule that matches code and sub-command (-1: any) applies.
struct PayloadRule {
  uint8_t code;
  // Sub-command that the parameter must equal, or -1 to match any parameter.
  int sub;
  size_t length;
  // When true, length is a minimum rather than an exact size.
  bool atLeast;
};

// Order matters, because PacketFits stops at the first match: the WriteOption and ReadAddress rows
// must come before the catch-all ChipAction row. A ReadAddress payload must be exactly 64 bytes,
// while any other unlisted action needs at least 80. A code with no row passes with any length.
constexpr PayloadRule kPayloadRules[] = {
    {CodeOf(Command::JobBlockDownload), -1, 1024, false},
    {CodeOf(Command::MainBlockDownload), -1, 4096, false},
    {CodeOf(Command::EepBlockDownload), -1, 4096, false},
    {CodeOf(Command::DriverBlockDownload), -1, 2048, false},
    {CodeOf(Command::StartOffline), -1, 2, false},
    {CodeOf(Command::VerifyMainBlock), -1, 4176, false},
    {CodeOf(Command::VerifyEepBlock), -1, 4176, false},
    {CodeOf(Command::ProgramMainBlock), -1, 4176, true},
    {CodeOf(Command::ProgramEepBlock), -1, 4176, true},
    {CodeOf(Command::ReadMainBlock), -1, 80, true},
    {CodeOf(Command::ReadEepBlock), -1, 80, true},
    {CodeOf(Command::FirmwareBlock), -1, 0x1020, false},
    {CodeOf(Command::FirmwareEnd), -1, 2, false},
    {CodeOf(Command::ChipAction), CodeOf(ChipAction::WriteOption), 1104, true},
    {CodeOf(Command::ChipAction), CodeOf(ChipAction::ReadAddress), 64, false},
    {CodeOf(Command::ChipAction), -1, 80, true},
};

// The two commands whose header and payload are fixed bytes.
constexpr size_t kFixedHeaderLength = 10;
// Compared over the first ten bytes of the packet, so the code, the parameter, the length field at
// offsets 6 and 7, and both payload bytes must all match.
constexpr uint8_t kStartOfflineHeader[kFixedHeaderLength] = {
    CodeOf(Command::StartOffline), 'R', 'E', 'S', 'T', 0xA8, 0x02, 0x00, 0x00, 0x00};
constexpr uint8_t kFirmwareEndHeader[kFixedHeaderLength] = {
    CodeOf(Command::FirmwareEnd), 0x00, 'R', 'S', 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

// The chip commands whose packet carries the configuration block after its header.
bool CarriesConfig(uint8_t code) {
  // ChipCommand keeps the 80 config bytes only for these codes and refuses them when the
  // configured sizes exceed the chip. The downloads and StartOffline are left out.
  switch (code) {
    case CodeOf(Command::VerifyMainBlock):
    case CodeOf(Command::ChipAction):
    case CodeOf(Command::VerifyEepBlock):
    case CodeOf(Command::ProgramMainBlock):
    case CodeOf(Command::ProgramEepBlock):
    case CodeOf(Command::ReadMainBlock):
    case CodeOf(Command::ReadEepBlock):
      return true;
    default:
      return false;
  }
}

// Block commands go block by block: each after the one four KiB before it.
bool IsBlockCommand(uint8_t code) {
  // Only these codes obey InOrder's chaining rule; the job and driver downloads are single
  // packets.
  switch (code) {
    case CodeOf(Command::MainBlockDownload):
    case CodeOf(Command::EepBlockDownload):
    case CodeOf(Command::VerifyMainBlock):
    case CodeOf(Command::VerifyEepBlock):
    case CodeOf(Command::ProgramMainBlock):
    case CodeOf(Command::ProgramEepBlock):
    case CodeOf(Command::ReadMainBlock):
    case CodeOf(Command::ReadEepBlock):
      return true;
    default:
      return false;
  }
}

// Fields of the configuration block that travels behind the header.
struct Config {
  // Read from offsets 16, 20, 24 and 28 of the config block, which starts at packet offset 8.
  uint32_t mainUsedSize;
  uint32_t eepSize;
  uint32_t mainBase;
  uint32_t eepBase;
};

// A packet shorter than 40 bytes yields all zeros. Size checks then pass, and blank checks and
// checksums then cover no bytes.
Config ReadConfig(const uint8_t* p, size_t length) {
  Config c{0, 0, 0, 0};
  if (length >= 8 + 32) {
    c.mainUsedSize = GetU32(p + 8 + 16);
    c.eepSize = GetU32(p + 8 + 20);
    c.mainBase = GetU32(p + 8 + 24);
    c.eepBase = GetU32(p + 8 + 28);
  }
  return c;
}

// Copies n bytes from offset at into to, which is resized to n. Bytes past the end of from keep
// what to already held (0xFF for new elements). Example: from holds 6000 bytes, at is 4096 and n
// is 4096, so 1904 bytes are copied and the remaining 2192 stay blank.
void CopyOut(std::vector<uint8_t>& to, const std::vector<uint8_t>& from, size_t at, size_t n) {
  to.resize(n, 0xFF);
  if (at < from.size()) std::memcpy(to.data(), from.data() + at, std::min(n, from.size() - at));
}

// Grows to with 0xFF up to at + n, but never beyond limit, and drops bytes that would land past
// its size. Example: limit 6000, at 4096, n 4096: to grows to 6000 bytes and only 1904 are copied.
void CopyIn(std::vector<uint8_t>& to, size_t at, const uint8_t* from, size_t n, size_t limit) {
  if (to.size() < std::min(at + n, limit)) to.resize(std::min(at + n, limit), 0xFF);
  if (at >= to.size()) return;
  std::memcpy(to.data() + at, from, std::min(n, to.size() - at));
}

}  // namespace

// faults_ is sized from RefuseFirmware's value, so every Fault passed in must not exceed it. Main
// and EEP start blank, as on a chip fresh from the factory.
Unit::Unit(UnitOptions options)
    : options_(std::move(options)),
      faults_(static_cast<size_t>(Fault::RefuseFirmware) + 1, false),
      random_(options_.seed),
      boot_(options_.bootLoader),
      version_(options_.version),
      chipMain_(options_.mainSize, kBlank),
      chipEep_(options_.eepSize, kBlank),
      chipOption_(kOptionSize, 0xFF),
      chipProtected_(false) {}

// ProtectedChip is mirrored into chipProtected_, which an Erase clears. NotBlank plants zeros at
// main offset 0x10 and EEP offset 0, but only on a chip never erased, so blank checks fail until
// an Erase. Turning NotBlank off leaves those bytes as they are.
void Unit::SetFault(Fault fault, bool on) {
  faults_[static_cast<size_t>(fault)] = on;
  if (fault == Fault::ProtectedChip) chipProtected_ = on;
  if (fault == Fault::NotBlank && on && !everErased_) {
    if (chipMain_.size() > 0x10) chipMain_[0x10] = 0x00;
    if (!chipEep_.empty()) chipEep_[0] = 0x00;
  }
}

bool Unit::HasFault(Fault fault) const {
  return faults_[static_cast<size_t>(fault)];
}

void Unit::Receive(const uint8_t* bytes, size_t length) {
  // A hung unit ignores input; nothing in this file clears hungUp_.
  if (hungUp_) return;
  // Paced, a command is complete only once its bytes have crossed the wire; its reply follows.
  if (options_.pace)
    rxFreeAt_ = std::max(rxFreeAt_, now_) + static_cast<double>(length) / kBytesPerMs;
  in_.insert(in_.end(), bytes, bytes + length);
  std::vector<uint8_t> frame(kFrameCapacity);
  size_t position = 0;
  size_t start = 0;
  size_t frameLength = 0;
  for (;;) {
    // start keeps the position before the extraction that failed. Everything before it has been
    // consumed, and a partial frame after it stays buffered for the next call.
    start = position;
    if (!ExtractFrame(in_.data(), in_.size(), position, frame.data(), frame.size(), frameLength)) {
      break;
    }
    Frame(frame.data(), frameLength);
  }
  // Removes only the consumed bytes; the min guards against a start beyond the buffer.
  in_.erase(in_.begin(), in_.begin() + static_cast<long>(std::min(start, in_.size())));
  if (in_.size() > kInputLimit) in_.clear();
}

void Unit::Frame(const uint8_t* frame, size_t length) {
  // The probe is the one frame without packet structure.
  static constexpr uint8_t kIdentify[5] = {0xC0, kIdentityMark[0], kIdentityMark[1],
                                           kIdentityMark[2], 0xC0};
  // Under NoReply the probe is swallowed and not counted.
  if (length == 5 && std::memcmp(frame, kIdentify, 5) == 0) {
    if (!HasFault(Fault::NoReply)) {
      IdentityReply();
      ++identityAnswers_;
    }
    return;
  }
  std::vector<uint8_t> packet(kPacketCapacity);
  size_t packetLength = 0;
  // A failed unstuff is still logged as a command with parameter 0, so Violate finds a back()
  // entry and EchoedCode has a code to echo. commandCount_ and the previous-command state stay
  // untouched.
  if (UnstuffFrame(frame, length, packet.data(), packet.size(), packetLength) != kResultOk) {
    // Answered as the command its first byte names, so the PC takes the answer as this one's.
    commands_.push_back(length > 1 ? frame[1] : uint8_t{0});
    parameters_.push_back(0);
    Violate(kResultPacketError, "frame does not unstuff");
    return;
  }
  Command(packet.data(), packetLength);
}

// Logs the command, runs it, and only then updates the previous-command fields, so InOrder
// compares against the command before this one. answeredDone_ is reset first, so a command left
// without a reply (StartOffline, FirmwareEnd, or any command on a NoReply unit) counts as not
// done.
void Unit::Command(const uint8_t* p, size_t m) {
  const uint8_t code = p[0];
  // Shorter packets get parameter 0; Execute then rejects anything under ten bytes.
  const uint16_t parameter = m >= 3 ? GetU16(p + 1) : 0;
  commands_.push_back(code);
  parameters_.push_back(parameter);
  ++commandCount_;
  // With HangUp, the first hangUpAfter commands run normally. The next one silences the unit:
  // pending output is dropped, and Receive, TakeOutput and RunOffline stop.
  if (HasFault(Fault::HangUp) && commandCount_ > options_.hangUpAfter) {
    hungUp_ = true;
    out_.clear();
    return;
  }
  answeredDone_ = false;
  Execute(p, m);
  previousCode_ = code;
  previousParameter_ = parameter;
  previousDone_ = answeredDone_;
}

// Blames the most recent entry of commands_, which Frame and Command always push before any path
// that reaches here. It always sends the given result as a status, even past the logging limit.
void Unit::Violate(uint8_t answer, std::string rule) {
  // A long demo run against a broken PC keeps the first ones only.
  if (violations_.size() < kViolationLimit) {
    violations_.push_back({commands_.back(), parameters_.back(), answer, std::move(rule)});
  }
  Status(answer);
}

// Runs after the CRC has passed and checks three things in turn: the length field, the payload
// size from kPayloadRules, then the fixed bytes. The first failure is answered and ends the check.
bool Unit::PacketFits(const uint8_t* p, size_t m) {
  const uint8_t code = p[0];
  const uint16_t parameter = GetU16(p + 1);
  // Execute guarantees m is at least 10, so payload is the bytes between the 8-byte header and the
  // 2-byte CRC.
  const size_t payload = m - 10;
  // Example: a 4106-byte MainBlockDownload packet has a 4096-byte payload, and the field at offset
  // 6 must say 4096.
  if (GetU16(p + 6) != payload) {
    Violate(kResultPacketError, "payload length field " + std::to_string(GetU16(p + 6)) +
                                    " for a payload of " + std::to_string(payload));
    return false;
  }
  for (const PayloadRule& r : kPayloadRules) {
    if (r.code != code || (r.sub >= 0 && r.sub != parameter)) continue;
    if (payload < r.length || (!r.atLeast && payload != r.length)) {
      Violate(kResultPacketError, "payload of " + std::to_string(payload) + " bytes, " +
                                      (r.atLeast ? "at least " : "") + std::to_string(r.length) +
                                      " expected");
      return false;
    }
    break;
  }
  const uint8_t* fixed = code == CodeOf(Command::StartOffline)  ? kStartOfflineHeader
                         : code == CodeOf(Command::FirmwareEnd) ? kFirmwareEndHeader
                                                                : nullptr;
  if (fixed && std::memcmp(p, fixed, kFixedHeaderLength) != 0) {
    Violate(kResultPacketError, "fixed header or payload bytes differ");
    return false;
  }
  return true;
}

// Checks the command against the previous one and against whether that command was answered as
// done. On a false return the violation status has already been sent.
bool Unit::InOrder(uint8_t code, uint16_t parameter) {
  // Example: ProgramMainBlock with parameter 8 passes only right after ProgramMainBlock with
  // parameter 4 that got a success status. Parameter 0 always starts a new run.
  if (IsBlockCommand(code) && parameter != 0 &&
      (previousCode_ != code || previousParameter_ + 4 != parameter || !previousDone_)) {
    Violate(kResultExecuteError, "block " + std::to_string(parameter) + " not right after block " +
                                     std::to_string(parameter - 4) + " of the same command");
    return false;
  }
  // A driver block must follow a job block that succeeded. Main block 0 must follow the job or the
  // driver, and EEP block 0 must follow a finished main download block of any parameter. The rule
  // above covers the later blocks.
  const bool afterJob = previousDone_ && previousCode_ == CodeOf(Command::JobBlockDownload);
  if ((code == CodeOf(Command::DriverBlockDownload) && !afterJob) ||
      (code == CodeOf(Command::MainBlockDownload) && parameter == 0 && !afterJob &&
       !(previousDone_ && previousCode_ == CodeOf(Command::DriverBlockDownload))) ||
      (code == CodeOf(Command::EepBlockDownload) && parameter == 0 &&
       !(previousDone_ && previousCode_ == CodeOf(Command::MainBlockDownload)))) {
    Violate(kResultExecuteError, "download step out of order");
    return false;
  }
  // Starting at block 0 uses up readyToProgram_, which is set by a blank check found blank or by
  // an erase. A second programming run therefore needs another check or erase.
  if (code == CodeOf(Command::ProgramMainBlock) && parameter == 0) {
    // A chip fresh from the factory is blank: a first programming needs nothing before it.
    const bool factoryBlank =
        !everProgrammed_ && !everErased_ &&
        std::all_of(chipMain_.begin(), chipMain_.end(), [](uint8_t b) { return b == kBlank; });
    // Set whether or not this attempt passes, so only the first attempt can rely on the chip being
    // factory blank.
    everProgrammed_ = true;
    if (!readyToProgram_ && !factoryBlank) {
      Violate(kResultExecuteError,
              "programming begun without a blank check answered blank or an erase before it");
      return false;
    }
    readyToProgram_ = false;
  }
  return true;
}

void Unit::Execute(const uint8_t* p, size_t m) {
  // Under NoReply, short or corrupt packets go unanswered, although CRC errors are still counted.
  if (m < 10) {
    if (!HasFault(Fault::NoReply))
      Violate(kResultPacketError, "packet shorter than header and CRC");
    return;
  }
  const uint8_t code = p[0];
  const uint16_t parameter = GetU16(p + 1);
  // The option write is checked over every byte before its CRC but the last, as the PC sends it.
  const bool shortCrc =
      code == CodeOf(Command::ChipAction) && parameter == CodeOf(ChipAction::WriteOption);
  // Example: for a 1194-byte packet the CRC normally covers 1192 bytes, and 1191 for WriteOption.
  const uint16_t crc = PacketCrc16N(p, static_cast<uint32_t>(m - (shortCrc ? 3 : 2)));
  if (crc != GetU16(p + m - 2)) {
    ++crcErrors_;
    if (!HasFault(Fault::NoReply)) Violate(kResultCrcError, "CRC does not match");
    return;
  }
  if (HasFault(Fault::NoReply)) return;
  if (!PacketFits(p, m)) return;

  // Firmware blocks go to the boot loader, also from the application (which hands over to it).
  if (boot_ || code == CodeOf(Command::FirmwareBlock) || code == CodeOf(Command::FirmwareEnd)) {
    if (code == CodeOf(Command::FirmwareBlock)) {
      // Unmask: the random half, then the block key; every fourth byte must be zero.
      std::vector<uint8_t> data(p + 8, p + 8 + 4096);
      for (size_t i = 0; i < 2048; ++i)
        data[i] ^= data[i + 2048];
      // Each 4-byte group yields three firmware bytes at block * 2048 + 4 * g. The fourth byte of
      // each group in firmware_ is left as it was (0xFF when newly grown). Example: p[1] = 8 gives
      // block 2, which fills bytes 4096 to 6143.
      const uint8_t low = p[2];
      const uint8_t high = p[3];
      const size_t block = p[1] / 4;
      bool good = true;
      for (size_t g = 0; g < 512; ++g) {
        good = good && data[4 * g + 3] == 0;
        const uint8_t bytes[3] = {static_cast<uint8_t>(data[4 * g] ^ low),
                                  static_cast<uint8_t>(data[4 * g + 1] ^ high),
                                  static_cast<uint8_t>(data[4 * g + 2] ^ low)};
        const size_t at = block * 2048 + 4 * g;
        // Growing with 0xFF keeps gaps left by blocks sent out of order blank.
        if (firmware_.size() < at + 4) firmware_.resize(at + 4, 0xFF);
        std::memcpy(firmware_.data() + at, bytes, 3);
      }
      // Under RefuseFirmware the bytes are still stored, but the answer is an execute error and
      // the block is not counted.
      if (HasFault(Fault::RefuseFirmware)) {
        Status(kResultExecuteError);
      } else {
        // A group whose fourth byte is not zero makes the answer a packet error, even though its
        // bytes were stored.
        if (good) ++firmwareBlocks_;
        Status(good ? kResultSuccess : kResultPacketError);
      }
    } else if (code == CodeOf(Command::FirmwareEnd)) {
      // No status is sent. The unit leaves the boot loader and takes the upgrade version, which
      // changes the identity text.
      firmwareEnded_ = true;
      boot_ = false;
      version_ = options_.upgradeVersion;
    } else {
      Violate(kResultUnknownCommand, "the boot loader takes firmware blocks only");
    }
  } else if (InOrder(code, parameter)) {
    ChipCommand(p, m);
  }
  if (HasFault(Fault::Garbage)) Queue(std::vector<uint8_t>(9 * 1024, 0x5A));
}

void Unit::ChipCommand(const uint8_t* p, size_t m) {
  const uint8_t code = p[0];
  const uint16_t parameter = GetU16(p + 1);
  const size_t payload = m - 10;
  const Config cfg = ReadConfig(p, m);
  const size_t mainSize = chipMain_.size();
  const size_t eepSize = chipEep_.size();
  // Everything but the downloads and the off-line start carries the configuration block; its
  // sizes tell what the PC takes the chip to be.
  const bool configured = CarriesConfig(code);
  // lastConfig_ keeps the config bytes even when the command is then refused.
  if (configured && m >= 8 + 80 + 2) lastConfig_.assign(p + 8, p + 8 + 80);
  // Sizes above the simulated chip's mean the PC assumes a larger part, so the command is refused
  // before memory is touched.
  if (configured && (cfg.mainUsedSize > mainSize || cfg.eepSize > eepSize)) {
    Violate(kResultFlashError, "configuration of " + std::to_string(cfg.mainUsedSize) + "/" +
                                   std::to_string(cfg.eepSize) + " bytes for a chip of " +
                                   std::to_string(mainSize) + "/" + std::to_string(eepSize));
    return;
  }
  // The parameter counts KiB, so parameter 4 addresses byte 4096, the second block.
  const size_t block = static_cast<size_t>(parameter) * 1024;
  const bool mainBlock =
      code == CodeOf(Command::MainBlockDownload) || code == CodeOf(Command::VerifyMainBlock) ||
      code == CodeOf(Command::ProgramMainBlock) || code == CodeOf(Command::ReadMainBlock);
  const bool eepBlock =
      code == CodeOf(Command::EepBlockDownload) || code == CodeOf(Command::VerifyEepBlock) ||
      code == CodeOf(Command::ProgramEepBlock) || code == CodeOf(Command::ReadEepBlock);
  // Example: a 16 KiB main memory takes parameters 0, 4, 8 and 12; parameter 16 gives 16384 and is
  // refused.
  if ((mainBlock && block >= mainSize) || (eepBlock && block >= eepSize)) {
    Violate(kResultFlashError, "block " + std::to_string(parameter) + " lies past the chip's " +
                                   std::to_string(mainBlock ? mainSize : eepSize) + " bytes");
    return;
  }
  switch (code) {
    case CodeOf(Command::JobBlockDownload): {
      // The job block is unmasked with two keys taken from the parameter, applied to even and odd
      // bytes in turn. Forcing the top bit on means neither key is zero.
      const uint8_t kL = static_cast<uint8_t>((parameter & 0xFF) ^ 0x3B) | 0x80;
      const uint8_t kH = static_cast<uint8_t>((parameter >> 8) ^ 0x6E) | 0x80;
      std::vector<uint8_t> both(p + 8, p + 8 + 1024);
      for (size_t i = 0; i < both.size(); ++i)
        both[i] ^= (i % 2 == 0) ? kL : kH;
      // A good job block arrives twice. After unmasking, both 512-byte halves must match, and the
      // first half must start with the four marker bytes. It must also hold, at 508, the CRC of
      // its first 508 bytes and, at 510, the 16-bit sum of its first 510 bytes.
      const bool halves = std::equal(both.begin(), both.begin() + 512, both.begin() + 512);
      uint16_t sum = 0;
      for (int i = 0; i < 510; ++i)
        sum = static_cast<uint16_t>(sum + both[i]);
      const bool good = halves && std::memcmp(both.data(), "ZWLP", 4) == 0 &&
                        PacketCrc16N(both.data(), 508) == GetU16(both.data() + 508) &&
                        sum == GetU16(both.data() + 510);
      // Stored even when bad, in which case the answer is an execute error. snInitial and snStep
      // number the chips RunOffline counts as passed.
      job_.received = true;
      job_.blockGood = good;
      job_.block.assign(both.begin(), both.begin() + 512);
      job_.snStep = GetU16(both.data() + 90);
      job_.snInitial = GetU32(both.data() + 96);
      Status(good ? kResultSuccess : kResultExecuteError);
      break;
    }
    case CodeOf(Command::MainBlockDownload):
      // The block lands at its offset, and bytes past the chip size are dropped.
      CopyIn(downloadMain_, block, p + 8, 4096, mainSize);
      Status(kResultSuccess);
      break;
    case CodeOf(Command::EepBlockDownload):
      CopyIn(downloadEep_, block, p + 8, 4096, eepSize);
      Status(kResultSuccess);
      break;
    case CodeOf(Command::DriverBlockDownload):
      // Each driver block replaces the previous one whole.
      downloadDriver_.assign(p + 8, p + 8 + 2048);
      Status(kResultSuccess);
      break;
    case CodeOf(Command::StartOffline):
      // No status is sent: the answer is the series of reports RunOffline queues from 5 ms later,
      // so the command counts as not done.
      offlineStarted_ = true;
      offlineNextMs_ = now_ + 5;
      offlineStep_ = 0;
      offlineChip_ = 0;
      break;
    case CodeOf(Command::VerifyMainBlock):
    case CodeOf(Command::VerifyEepBlock): {
      const bool main = code == CodeOf(Command::VerifyMainBlock);
      const std::vector<uint8_t>& chip = main ? chipMain_ : chipEep_;
      // n is the block clipped to the end of memory; for EEP it is also clipped to the configured
      // size, or 0 beyond it, so nothing is compared and the verify succeeds. Example: EEP of
      // 6000, configured 5000, block 4096: n = 904. Data starts at offset 88, after the header and
      // the config.
      const size_t n = main ? std::min(kBlockBytes, mainSize - block)
                            : std::min({kBlockBytes, eepSize - block,
                                        cfg.eepSize > block ? cfg.eepSize - block : 0});
      const bool same = std::memcmp(chip.data() + block, p + 88, n) == 0;
      Status(same ? kResultSuccess : kResultVerifyError);
      break;
    }
    case CodeOf(Command::ProgramMainBlock):
    case CodeOf(Command::ProgramEepBlock): {
      // Flash: programming only clears bits, so a chip that was not erased keeps its zeros.
      const bool main = code == CodeOf(Command::ProgramMainBlock);
      // RefuseBlock hits only the second main block: a flash error, then an unprompted status
      // report.
      if (main && parameter == 4 && HasFault(Fault::RefuseBlock)) {
        // A unit may still report on its own after it refused a command.
        Status(kResultFlashError);
        StatusReport(0x40, kResultSuccess, 4, 64);
        break;
      }
      std::vector<uint8_t>& chip = main ? chipMain_ : chipEep_;
      const size_t n = main ? std::min(kBlockBytes, mainSize - block)
                            : std::min({kBlockBytes, eepSize - block,
                                        cfg.eepSize > block ? cfg.eepSize - block : 0});
      // Example: programming 0x0F over a byte holding 0xF0 leaves 0x00, which a later verify
      // reports.
      for (size_t i = 0; i < n; ++i)
        chip[block + i] &= p[88 + i];
      if (main && HasFault(Fault::VerifyDifference)) {
        // Corrupts exactly one byte, and only when differenceAt falls inside this block.
        if (options_.differenceAt >= block && options_.differenceAt < block + n) {
          chip[options_.differenceAt] ^= 0x5A;
        }
      }
      // As a programmer does, the bytes sent for the range the configuration names must match
      // the CRC and the sum it carries; the last block of that range decides.
      std::vector<uint8_t>& sent = main ? sentMain_ : sentEep_;
      // sent mirrors the data programmed. Block 0 resets it to blank, so sums cover only the
      // current run.
      if (block == 0 || sent.size() < block + n) sent.resize(chip.size(), kBlank);
      if (block == 0) std::fill(sent.begin(), sent.end(), kBlank);
      std::memcpy(sent.data() + block, p + 88, n);
      const size_t range = main ? cfg.mainUsedSize : cfg.eepSize;
      // Example: with mainUsedSize 5000, the check runs at block 4096 (5000 > 4096 and 5000 <=
      // 8192). It covers sent bytes 0 to 4999 and compares them with the CRC and sum words at
      // config offset 48 (52 for EEP).
      if (range > block && range <= block + kBlockBytes) {
        const uint16_t crc = PacketCrc16N(sent.data(), static_cast<uint32_t>(range));
        uint16_t sum = 0;
        for (size_t i = 0; i < range; ++i)
          sum = static_cast<uint16_t>(sum + sent[i]);
        const uint8_t* words = p + 8 + (main ? 48 : 52);
        if (crc != GetU16(words) || sum != GetU16(words + 2)) {
          ++sumMismatches_;
          // The bytes stay programmed; only the answer changes.
          Status(kResultChecksumMismatch);
          break;
        }
      }
      Status(kResultSuccess);
      break;
    }
    case CodeOf(Command::ReadMainBlock):
    case CodeOf(Command::ReadEepBlock): {
      std::vector<uint8_t> bytes;
      // Always answers 4096 bytes; past the end of memory they read 0xFF.
      CopyOut(bytes, code == CodeOf(Command::ReadMainBlock) ? chipMain_ : chipEep_, block, 4096);
      Data(bytes.data(), bytes.size());
      break;
    }
    case CodeOf(Command::ChipAction):
      switch (parameter) {
        case CodeOf(ChipAction::BlankCheck): {
          // Readiness is cleared, so programming must wait for an erase.
          if (chipProtected_) {
            readyToProgram_ = false;
            Status(options_.protectCode);
            break;
          }
          auto blank = [](const std::vector<uint8_t>& chip, size_t n) {
            return std::all_of(chip.begin(), chip.begin() + static_cast<long>(n),
                               [](uint8_t b) { return b == kBlank; });
          };
          // Only the first mainUsedSize and eepSize bytes are checked; the size check above keeps
          // them within the chip, and sizes of zero count as blank.
          readyToProgram_ = blank(chipMain_, cfg.mainUsedSize) && blank(chipEep_, cfg.eepSize);
          Status(readyToProgram_ ? kResultSuccess : kResultNotBlank);
          break;
        }
        // Also clears protection and, through everErased_, ends the factory-blank allowance
        // InOrder grants.
        case CodeOf(ChipAction::Erase):
          std::fill(chipMain_.begin(), chipMain_.end(), kBlank);
          std::fill(chipEep_.begin(), chipEep_.end(), kBlank);
          chipProtected_ = false;
          everErased_ = true;
          readyToProgram_ = true;
          Status(kResultSuccess);
          break;
        case CodeOf(ChipAction::ReadChecksum): {
          // The reply is the CRC word, then the 16-bit byte sum, over the configured used size; a
          // size of zero gives zero for both.
          const size_t n = cfg.mainUsedSize;
          uint16_t sum = 0;
          for (size_t i = 0; i < n; ++i)
            sum = static_cast<uint16_t>(sum + chipMain_[i]);
          uint8_t words[4];
          PutU16(words, n ? PacketCrc16N(chipMain_.data(), static_cast<uint32_t>(n)) : 0);
          PutU16(words + 2, sum);
          Data(words, 4);
          break;
        }
        case CodeOf(ChipAction::ReadOption):
          Data(chipOption_.data(), 256);
          break;
        case CodeOf(ChipAction::WriteOption): {
          // The rule table guarantees at least 1104 payload bytes, so n is between 1024 and 4096,
          // taken after the config block.
          const size_t n = std::min<size_t>(payload - 80, 4096);
          std::memcpy(chipOption_.data(), p + 88, n);
          Status(kResultSuccess);
          break;
        }
        case CodeOf(ChipAction::ReadAddress): {
          // Any address may be read; a range that starts in a flash must end in it.
          const uint32_t address = GetU32(p + 56);
          const size_t count = std::min<uint16_t>(GetU16(p + 60), 1024);
          std::vector<uint8_t> bytes(count, kBlank);
          bool inside = true;
          // Main is tried before EEP, and the first memory whose range holds the address decides.
          // An address in neither gets count bytes of 0xFF. Example: base 0x1000, size 0x800,
          // address 0x1700, count 512: only 256 bytes remain, so the read is refused.
          for (const auto& [base, chip] :
               {std::pair{cfg.mainBase, &chipMain_}, std::pair{cfg.eepBase, &chipEep_}}) {
            if (address < base || address - base >= chip->size()) continue;
            const size_t at = address - base;
            inside = count <= chip->size() - at;
            if (inside) CopyOut(bytes, *chip, at, count);
            break;
          }
          if (!inside) {
            Violate(kResultFlashError,
                    "read of " + std::to_string(count) + " bytes runs past a flash");
            break;
          }
          Data(bytes.data(), std::max<size_t>(bytes.size(), 3));
          break;
        }
        default: {
          // An action the units promise a reply of fixed shape for and this bench models no
          // further (the chip information among them): it answers in that shape, its data a
          // fixed pattern.
          const ChipActionReply* reply = ReplyOf(static_cast<ChipAction>(parameter));
          if (!reply) {
            Violate(kResultUnknownCommand, "unknown sub-command");
          } else if (reply->dataBytes == 0) {
            Status(kResultSuccess);
          } else {
            std::vector<uint8_t> data(reply->dataBytes);
            for (size_t i = 0; i < data.size(); ++i)
              data[i] = static_cast<uint8_t>(i * 7 + 3);
            Data(data.data(), data.size());
          }
          break;
        }
      }
      break;
    default:
      Violate(kResultUnknownCommand, "unknown command");
      break;
  }
}

// Appends the CRC low byte first, stuffs the packet and queues the frame. WrongCrc flips one bit
// in each CRC byte. BadEscape inserts two bytes after the first frame byte, and Noise puts four
// bytes before the frame.
void Unit::Reply(const uint8_t* packet, size_t length) {
  std::vector<uint8_t> p(packet, packet + length);
  uint16_t crc = PacketCrc16N(p.data(), static_cast<uint32_t>(p.size()));
  if (HasFault(Fault::WrongCrc)) crc ^= 0x0101;
  p.push_back(static_cast<uint8_t>(crc));
  p.push_back(static_cast<uint8_t>(crc >> 8));
  // Sized for every byte doubled; resize trims the frame to the length StuffFrame returns.
  std::vector<uint8_t> frame(2 * p.size() + 7);
  frame.resize(StuffFrame(p.data(), p.size(), frame.data(), frame.size()));
  if (HasFault(Fault::BadEscape)) {
    const uint8_t bad[2] = {0xDB, 0x41};
    frame.insert(frame.begin() + 1, bad, bad + 2);
  }
  if (HasFault(Fault::Noise)) {
    const uint8_t noise[4] = {0x11, 0x5A, 0xFF, 0x00};
    frame.insert(frame.begin(), noise, noise + 4);
  }
  Queue(std::move(frame));
}

void Unit::Status(uint8_t code) {
  // A result of 0 or success marks the command done for InOrder's chaining and download checks.
  answeredDone_ = code == 0 || code == kResultSuccess;
  uint8_t packet[9] = {EchoedCode(), 0, 0, 'U', 0, 0, 1, 0, code};
  // noEcho also zeroes the echoed code, through EchoedCode.
  if (options_.noEcho) packet[3] = 0;
  Reply(packet, sizeof packet);
}

uint8_t Unit::EchoedCode() const {
  return options_.noEcho || commands_.empty() ? uint8_t{0} : commands_.back();
}

void Unit::Data(const uint8_t* bytes, size_t length) {
  // Any data reply marks the command done. The length field at offset 6 holds only the low 16 bits
  // of length.
  answeredDone_ = true;
  std::vector<uint8_t> packet(8 + length, 0);
  packet[0] = EchoedCode();
  packet[3] = options_.noEcho ? 0 : 'U';
  PutU16(packet.data() + 6, static_cast<uint16_t>(length));
  std::memcpy(packet.data() + 8, bytes, length);
  Reply(packet.data(), packet.size());
}

void Unit::IdentityReply() {
  // A configured identity overrides the text chosen by mode. The text follows 28 header bytes, and
  // a zero byte after it is not counted in the length field.
  std::string text = boot_ ? "DravonQ40XXX-XX" : "DravonQ40LAP " + version_;
  if (!options_.identity.empty()) text = options_.identity;
  std::vector<uint8_t> packet(28 + text.size() + 1, 0);
  std::memcpy(packet.data(), kIdentityMark, sizeof kIdentityMark);
  PutU16(packet.data() + 6, static_cast<uint16_t>(text.size()));
  std::memcpy(packet.data() + 28, text.data(), text.size());
  Reply(packet.data(), packet.size());
}

// Sends an unprompted 8-byte report with count and total at offsets 3 and 5. A last byte makes all
// eight sum to zero mod 256, and BadStatusReport breaks that by one. It bypasses Reply, so it
// carries no packet CRC and is not touched by WrongCrc, BadEscape or Noise.
void Unit::StatusReport(uint8_t phase, uint8_t result, uint16_t count, uint16_t total) {
  uint8_t r[8] = {kStatusReportMark, phase, result, 0, 0, 0, 0, 0};
  PutU16(r + 3, count);
  PutU16(r + 5, total);
  uint8_t sum = 0;
  for (int i = 0; i < 7; ++i)
    sum = static_cast<uint8_t>(sum + r[i]);
  r[7] = static_cast<uint8_t>(0 - sum);
  if (HasFault(Fault::BadStatusReport)) ++r[7];
  std::vector<uint8_t> frame(2 * 8 + 7);
  frame.resize(StuffFrame(r, 8, frame.data(), frame.size()));
  Queue(std::move(frame));
}

void Unit::Queue(std::vector<uint8_t> bytes) {
  // ReplyDelay shifts the start; paced, a reply also waits for the previous reply to leave and for
  // the command to finish arriving, then occupies the wire for its length divided by kBytesPerMs.
  double start = now_ + (HasFault(Fault::ReplyDelay) ? options_.replyDelayMs : 0);
  if (options_.pace) {
    start = std::max({start, wireFreeAt_, rxFreeAt_});
    wireFreeAt_ = start + static_cast<double>(bytes.size()) / kBytesPerMs;
  }
  out_.push_back({start, std::move(bytes)});
}

void Unit::Advance(double nowMs) {
  // Time never moves backward, and each advance queues any offline reports that fell due.
  now_ = std::max(now_, nowMs);
  RunOffline();
}

double Unit::NextDeliveryMs(size_t packet) const {
  // -1 means nothing will arrive.
  if (out_.empty() || hungUp_) return -1;
  const Outgoing& o = out_.front();
  if (!options_.pace) return o.startMs;
  // The next whole packet, or the end of the reply if that comes first.
  const size_t upTo = std::min(o.bytes.size(), o.taken + std::max<size_t>(packet, 1));
  return o.startMs + static_cast<double>(upTo) / kBytesPerMs;
}

std::vector<uint8_t> Unit::TakeOutput(size_t max, size_t packet) {
  std::vector<uint8_t> taken;
  if (hungUp_) return taken;
  // Under OneByteChunks each call hands out at most one byte.
  if (HasFault(Fault::OneByteChunks)) max = std::min<size_t>(max, 1);
  while (!out_.empty() && taken.size() < max) {
    Outgoing& o = out_.front();
    if (o.startMs > now_) break;
    size_t ready = o.bytes.size();
    if (options_.pace) {
      ready = std::min(ready, static_cast<size_t>((now_ - o.startMs) * kBytesPerMs));
    }
    const size_t waiting = ready - std::min(ready, o.taken);
    // With packet > 0, a reply still being sent is released only in whole chunks of packet bytes;
    // once it is fully sent, any remainder goes out.
    if (packet > 0 && waiting < packet && ready < o.bytes.size()) break;
    size_t n = std::min(waiting, max - taken.size());
    taken.insert(taken.end(), o.bytes.begin() + static_cast<long>(o.taken),
                 o.bytes.begin() + static_cast<long>(o.taken + n));
    o.taken += n;
    // A reply taken only in part ends the loop, so bytes of the next reply never come out before
    // this one's end.
    if (o.taken < o.bytes.size()) break;
    out_.pop_front();
  }
  return taken;
}

void Unit::RunOffline() {
  // Each chip goes through the phases of a programming run, one report every 5 ms.
  static constexpr uint8_t kPhases[] = {kPhaseInitInterface, kPhaseBlankCheck,  kPhaseErase,
                                        kPhaseProgramMain,   kPhaseProgramMain, kPhaseProgramMain,
                                        kPhaseVerifyMain,    kPhaseCompleted};
  // Catches up on every report due when time jumped, one 5 ms step each, until offlineChips chips
  // have finished.
  while (offlineStarted_ && !hungUp_ && offlineChip_ < options_.offlineChips &&
         now_ >= offlineNextMs_) {
    const uint8_t phase = kPhases[offlineStep_];
    if (phase == 0x40) {
      // Steps 3, 4 and 5 give counts 0, 8 and 16 of 16.
      const uint16_t count = static_cast<uint16_t>((offlineStep_ - 3) * 8);
      StatusReport(phase, kResultSuccess, count, 16);
    } else if (phase == kPhaseCompleted) {
      const bool fail =
          options_.offlineFailEvery > 0 && (offlineChip_ + 1) % options_.offlineFailEvery == 0;
      if (fail) {
        ++offlineNg_;
      } else {
        ++offlineOk_;
        offlineSerials_.push_back(job_.snInitial +
                                  static_cast<uint32_t>(offlineOk_ - 1) * job_.snStep);
      }
      StatusReport(phase, fail ? kResultVerifyError : kResultSuccess, 0, 0);
    } else {
      StatusReport(phase, kResultSuccess, 0, 0);
    }
    offlineNextMs_ += 5;
    // After the last phase the table restarts for the next chip.
    if (++offlineStep_ == static_cast<int>(sizeof kPhases)) {
      offlineStep_ = 0;
      ++offlineChip_;
    }
  }
}

}  // namespace dravon::sim
