// The result codes a programmer answers with, and the phases of its own status reports. Shared
// with the unit simulator, so it depends on nothing else.
#pragma once

#include <cstdint>

namespace dravon {

// Status replies.
inline constexpr uint8_t kResultOk = 0;
inline constexpr uint8_t kResultSuccess = 6;
inline constexpr uint8_t kResultWriteProtected = 0x10;  // 16
inline constexpr uint8_t kResultReadProtected = 0x13;   // 19
inline constexpr uint8_t kResultNotBlank = 0x15;        // 21, the blank check found data
inline constexpr uint8_t kResultPacketError = 0x20;
inline constexpr uint8_t kResultCrcError = 0x23;
inline constexpr uint8_t kResultUnknownCommand = 0x25;
inline constexpr uint8_t kResultFlashError = 0x2C;  // e.g. an address outside the chip
inline constexpr uint8_t kResultVerifyError = 0x31;
inline constexpr uint8_t kResultChecksumMismatch = 0x34;  // the programmed bytes' CRC or sum
inline constexpr uint8_t kResultExecuteError = 0x45;      // a bad job block, a command out of order
inline constexpr uint8_t kResultChipProtected = 0x5A;     // 90
inline constexpr uint8_t kResultIspAccessProtected = 0xE1;  // 225
inline constexpr uint8_t kResultIspEraseProtected = 0xE2;   // 226

// The blank check's answers for a chip whose protection an erase lifts.
inline constexpr bool IsProtectedChipResult(uint8_t code) {
  return code == kResultWriteProtected || code == kResultReadProtected ||
         code == kResultChipProtected || code == kResultIspAccessProtected ||
         code == kResultIspEraseProtected;
}

// An off-line programmer's status report: 8 bytes starting with this mark, then the phase, the
// result, the count and the total.
inline constexpr uint8_t kStatusReportMark = 0xFD;

inline constexpr uint8_t kPhaseInitInterface = 0x10;
inline constexpr uint8_t kPhaseBlankCheck = 0x20;
inline constexpr uint8_t kPhaseErase = 0x30;
inline constexpr uint8_t kPhaseProgramMain = 0x40;
inline constexpr uint8_t kPhaseProgramEep = 0x50;
inline constexpr uint8_t kPhaseVerifyMain = 0x70;
inline constexpr uint8_t kPhaseVerifyEep = 0x80;
inline constexpr uint8_t kPhaseOptionBytes = 0xA0;
inline constexpr uint8_t kPhaseCompleted = 0xF0;

}  // namespace dravon
