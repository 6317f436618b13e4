// Packets and frames on the serial wire. A packet is an 8-byte header, a payload and a CRC16;
// a frame is the packet byte-stuffed between 0xC0 delimiters and followed by five 0xFF bytes.
// Everything works in place on buffers the caller owns and never writes past a capacity.
// This header is shared with the unit simulator, so it depends on nothing but the result codes,
// the byte helpers and the CRC of core, which the codec library carries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "core/crc16.h"
#include "link/result_codes.h"

namespace dravon {

inline constexpr uint8_t kFrameEnd = 0xC0;
inline constexpr uint8_t kFrameEscape = 0xDB;
inline constexpr uint8_t kEscapedEnd = 0xDC;
inline constexpr uint8_t kEscapedEscape = 0xDD;
inline constexpr size_t kFrameTailLength = 5;

// Writes the frame of packet[0..length) into out and returns its length, or 0 when the frame
// could need more than capacity bytes (2 * length + 7).
size_t StuffFrame(const uint8_t* packet, size_t length, uint8_t* out, size_t capacity);

// Takes the next complete frame, delimiters included, out of rx[0..rxCount) starting the search
// at position, and copies it into frame. Advances position past the end delimiter. Returns false
// when no complete frame is there yet. A frame that reaches frameCapacity without its end
// delimiter is handed out as it is, so it fails to unstuff instead of overrunning the buffer.
bool ExtractFrame(const uint8_t* rx, size_t rxCount, size_t& position, uint8_t* frame,
                  size_t frameCapacity, size_t& frameLength);

// Turns a frame into a packet. Returns 0, or kResultPacketError (packet length 0) for a bad
// escape, a missing end delimiter, fewer than 8 bytes, or a packet longer than packetCapacity.
uint8_t UnstuffFrame(const uint8_t* frame, size_t length, uint8_t* packet, size_t packetCapacity,
                     size_t& packetLength);

// For an unstuffed reply of length bytes (CRC included): kResultCrcError when the CRC does not
// match, 0 for a data reply (payload length 3 or more), else the status byte of a status reply.
uint8_t CheckReply(const uint8_t* packet, size_t length);

}  // namespace dravon
