/*
 * Builds, signs and checks released job files. Each is a line-based text naming a project, its
 * chip, settings and image digests, carrying the project itself in Base64, and closed by an
 * Ed25519 signature over every byte before the signature line. ReleaseJob reads a project and
 * hands it to SignReleasedJob, which writes the body through BodyText. VerifyReleasedJob parses
 * with ParseRelease, rebuilds the body so that only one spelling passes, then checks the
 * signature, the trusted signer, the project digest and the image digests in that order.
 * LoadProductionStation reads the station file's trusted keys and scrypt password line, and
 * OpenReleasedJob and CheckEngineerPassword refuse while it holds a problem.
 */
#include "release/release.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>

#include "core/file_io.h"
#include "core/format.h"
#include "core/info_list.h"
#include "core/utf8.h"
#include "images/digests.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"

namespace dravon {
namespace {

constexpr char kFirstLine[] = "dravon-released-job 1";
// ParseRelease demands full lines of this width for the project, with only the last one shorter.
constexpr size_t kBase64LineLength = 64;
// The station file holds a few keys and a line; anything longer is not one.
constexpr size_t kMaxStationFileSize = 64 * 1024;
constexpr size_t kMaxKeyFileSize = 16 * 1024;
constexpr size_t kNameMaxChars = 100;
constexpr size_t kNoteMaxChars = 2000;
// Sizes for new passwords only: a 16-byte random salt and a 32-byte scrypt output. Stored lines
// may hold other sizes within ParseScryptHash's bounds.
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;
// scrypt N = 2^15, r = 8, p = 1: 32 MiB and a good fraction of a second per guess.
constexpr uint64_t kScryptN = 1u << 15;
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;

// Base64 needs 4 characters per 3 project bytes. Size/16 more leaves room for the line ends, where
// one per 64 characters needs only about size/48, and 64 KiB covers the other lines.
size_t MaxReleaseFileSize() {
  return MaxProjectFileSize() / 3 * 4 + MaxProjectFileSize() / 16 + 64 * 1024;
}

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// DigestOf over a single piece; its sha256 text is what the file's image and project lines carry.
std::string Sha256Hex(std::span<const uint8_t> bytes) {
  const std::array<std::span<const uint8_t>, 1> pieces{bytes};
  return DigestOf(pieces).sha256;
}

std::string Sha256Hex(std::string_view text) {
  return Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Full 3-byte groups give 4 characters. One leftover byte gives 2 characters and "==", two give 3
// and "=". For example, 5 bytes give 8 characters.
std::string Base64(std::span<const uint8_t> in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  if (i + 1 == in.size()) {
    const uint32_t v = uint32_t{in[i]} << 16;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Anything outside the alphabet, including '=', gives -1, which FromBase64 rejects.
int B64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict: padded, no other characters, and only the one spelling Base64 gives (so the text is
// canonical).
bool FromBase64(std::string_view text, std::vector<uint8_t>& out) {
  out.clear();
  // Unpadded text is refused: "QQ=" fails here, "QQ==" goes on.
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding is taken only in the third and fourth places of the last group. Any other '='
      // reaches B64Value and fails.
      if (c == '=' && last && j >= 2) {
        v[j] = 0;
        ++pad;
      } else {
        // A character after padding, as in "QQ=A", is refused.
        if (pad > 0) return false;
        v[j] = B64Value(c);
        if (v[j] < 0) return false;
      }
    }
    const uint32_t n =
        (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out.push_back(static_cast<uint8_t>(n >> 16));
    // Each '=' drops one output byte: "QQ==" gives one byte, "QQQ=" two.
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  std::span<const uint8_t> bytes(out);
  // Re-encoding rejects unused low bits that are set. "QR==" decodes to the same byte as "QQ=="
  // but re-encodes as "QQ==", so it fails. Empty text gives no bytes and true.
  return Base64(bytes) == text;
}

// The decoded length must be exactly N, so a key or signature of the wrong size fails.
template <size_t N>
bool FromBase64Fixed(std::string_view text, std::array<uint8_t, N>& out) {
  std::vector<uint8_t> bytes;
  if (!FromBase64(text, bytes) || bytes.size() != N) return false;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return true;
}

// Free text on one line: a backslash and a line end are escaped, no other control character is
// allowed (Valid checks that first).
std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The inverse of Escape. A lone trailing backslash, or a backslash before anything but a backslash
// or 'n', is refused.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      out += '\n';
    } else {
      return false;
    }
  }
  return true;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). For example, "é" is two bytes
// and counts once. The count is meaningful only on valid UTF-8.
size_t CodePoints(std::string_view text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Printable UTF-8 of 1..maxChars characters; line ends only where allowed.
bool PrintableText(std::string_view text, size_t maxChars, bool lineEnds, bool mayBeEmpty) {
  // Checked first, so that CodePoints counts whole characters.
  if (!IsValidUtf8(text)) return false;
  if (text.empty()) return mayBeEmpty;
  if (CodePoints(text) > maxChars) return false;
  return std::none_of(text.begin(), text.end(), [lineEnds](char c) {
    const auto b = static_cast<uint8_t>(c);
    // Tab, carriage return and DEL are refused as well. A line end passes only where lineEnds
    // allows it.
    return (b < 0x20 && !(lineEnds && c == '\n')) || b == 0x7F;
  });
}

template <typename T>
std::string NumberText(T value) {
  // A bool is written as 1 or 0, which ParseNumber's round-trip check then expects.
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "1" : "0";
  } else {
    return std::to_string(value);
  }
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  // At most 20 characters, so the 128-bit accumulator cannot overflow: 20 digits stay below 10^20.
  if (text.empty() || text.size() > 20) return false;
  bool negative = false;
  size_t i = 0;
  if (text[0] == '-') {
    // A minus sign is refused for unsigned types and bool.
    if (!std::is_signed_v<T> || std::is_same_v<T, bool>) return false;
    negative = true;
    i = 1;
  }
  if (i == text.size()) return false;
  unsigned __int128 value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if constexpr (std::is_same_v<T, bool>) {
    if (value > 1) return false;
    out = value == 1;
  } else if constexpr (std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    // A negative value may reach one past max. For int8_t that is 127 up, and 128 down for -128.
    const unsigned __int128 limit =
        static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
    if (value > limit) return false;
    out = negative ? static_cast<T>(-static_cast<__int128>(value)) : static_cast<T>(value);
  } else {
    if (value > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(value);
  }
  // Other spellings fail the round trip: "007", "-0" and "1" for a bool only as "1".
  return NumberText(out) == text;  // one spelling only
}

// One "setting <name> <value>" line per field, in VisitSettings' order. ParseRelease expects
// exactly that order back.
std::string SettingsText(const JobSettings& settings) {
  std::string out;
  VisitSettings(settings, [&out](const char* name, const auto& value) {
    out += "setting ";
    out += name;
    out += ' ';
    out += NumberText(value);
    out += '\n';
  });
  return out;
}

// The signed part of the file: every field, then the signer's key.
std::string BodyText(const ReleasedJob& job, const std::string& projectDigest) {
  // ParseRelease reads the fields in this order, and VerifyReleasedJob compares this text byte for
  // byte with the signed part of a file.
  std::string out = kFirstLine;
  out += '\n';
  out += "name " + Escape(job.name) + '\n';
  out += "note " + Escape(job.note) + '\n';
  out += "time " + job.timeUtc + '\n';
  out += "project-name " + Escape(job.projectName) + '\n';
  out += "chip " + Escape(job.chip) + '\n';
  out += SettingsText(job.settings);
  for (const ReleasedImage& image : job.images)
    out += "image " + image.name + ' ' + std::to_string(image.size) + ' ' + image.sha256 + '\n';
  // The project's byte count and SHA-256, then its Base64 in 64-character lines. For example, 100
  // bytes give 136 characters as lines of 64, 64 and 8. An empty project gives no lines.
  out += "project " + std::to_string(job.projectBytes.size()) + ' ' + projectDigest + '\n';
  const std::string b64 = Base64(job.projectBytes);
  for (size_t i = 0; i < b64.size(); i += kBase64LineLength) {
    out.append(b64, i, kBase64LineLength);
    out += '\n';
  }
  // The signer's raw public key closes the signed part, so the signature also covers who signed.
  out += "signer " + Base64(job.signer) + '\n';
  return out;
}

// The first 16 hex characters, that is 8 bytes, of the SHA-256 of the raw key.
std::string Fingerprint(std::span<const uint8_t> key) {
  return Sha256Hex(key).substr(0, 16);
}

// The option bytes a project holds, as its job block keeps them.
std::vector<uint8_t> OptionBytesOf(const ProjectContents& p) {
  // Bytes 112 to 239 of the job block, 128 of them. When block byte 8 holds 0xC0, bytes 304 to 431
  // follow, giving 256.
  std::vector<uint8_t> option(p.block.begin() + 112, p.block.begin() + 240);
  if (p.block[8] == 0xC0) option.insert(option.end(), p.block.begin() + 304, p.block.begin() + 432);
  return option;
}

std::vector<ReleasedImage> ImagesOf(const ProjectContents& p) {
  const std::vector<uint8_t> option = OptionBytesOf(p);
  auto image = [](const char* name, std::span<const uint8_t> bytes) {
    return ReleasedImage{name, static_cast<uint32_t>(bytes.size()), Sha256Hex(bytes)};
  };
  // Always three images in this order: ParseRelease expects it, and VerifyReleasedJob compares
  // them by index.
  return {image("main", p.main), image("data", p.eep), image("option", option)};
}

// The parsed fields of a file, and the line a fault was found on.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // The next line without its end; false at the end or on a line without one.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const size_t end = text_.find('\n', pos_);
    // A last line without a line end is not returned, so a file that does not end in one fails.
    if (end == std::string_view::npos) return false;
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  // The line after key and a space.
  bool Field(std::string_view key, std::string_view& value) {
    std::string_view line;
    // The key must be followed by a space. The value after it may be empty, and the caller's
    // checks decide whether that is allowed.
    if (!Next(line) || line.size() <= key.size() || line.substr(0, key.size()) != key ||
        line[key.size()] != ' ')
      return false;
    value = line.substr(key.size() + 1);
    return true;
  }
  size_t Position() const { return pos_; }
  int Number() const { return number_; }
  bool AtEnd() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

// Each single space splits. "a  b" gives three parts with an empty middle one, which the callers'
// part counts then refuse.
std::vector<std::string_view> SplitSpaces(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t space = line.find(' ', start);
    parts.push_back(
        line.substr(start, space == std::string_view::npos ? line.npos : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return parts;
}

// Exactly 64 lowercase hex digits. Any other spelling of a digest also fails the rebuilt-body
// comparison.
bool IsHex64(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Reads the fields of a released job's text; 0 when it reads, else the line at fault. bodyEnd
// is where the signature line starts.
int ParseRelease(std::string_view text, ReleasedJob& job, size_t& bodyEnd,
                 std::string& projectDigest) {
  LineReader r(text);
  std::string_view line;
  // The max with 1 keeps a file with no readable line from returning 0, which means success.
  if (!r.Next(line) || line != kFirstLine) return std::max(r.Number(), 1);
  auto fail = [&r] { return std::max(r.Number(), 1); };
  std::string_view value;
  if (!r.Field("name", value) || !Unescape(value, job.name) ||
      !PrintableText(job.name, kNameMaxChars, false, false))
    return fail();
  if (!r.Field("note", value) || !Unescape(value, job.note) ||
      !PrintableText(job.note, kNoteMaxChars, true, true))
    return fail();
  // The byte bound comes before the character bound, so a long multi-byte time is refused cheaply.
  if (!r.Field("time", value) || value.size() > 40 || !PrintableText(value, 40, false, false))
    return fail();
  job.timeUtc = std::string(value);
  if (!r.Field("project-name", value) || !Unescape(value, job.projectName) ||
      !PrintableText(job.projectName, 1000, false, true))
    return fail();
  if (!r.Field("chip", value) || !Unescape(value, job.chip) ||
      !PrintableText(job.chip, 100, false, true))
    return fail();
  bool settingsOk = true;
  // Each settings field needs its own "setting" line naming that field. The first miss stops the
  // rest.
  VisitSettings(job.settings, [&](const char* name, auto& field) {
    if (!settingsOk) return;
    std::string_view v;
    settingsOk = r.Field("setting", v);
    if (!settingsOk) return;
    const auto parts = SplitSpaces(v);
    settingsOk = parts.size() == 2 && parts[0] == name && ParseNumber(parts[1], field);
  });
  if (!settingsOk) return fail();
  job.images.clear();
  for (const char* name : {"main", "data", "option"}) {
    if (!r.Field("image", value)) return fail();
    const auto parts = SplitSpaces(value);
    ReleasedImage image;
    if (parts.size() != 3 || parts[0] != name || !ParseNumber(parts[1], image.size) ||
        !IsHex64(parts[2]))
      return fail();
    image.name = name;
    image.sha256 = std::string(parts[2]);
    job.images.push_back(std::move(image));
  }
  if (!r.Field("project", value)) return fail();
  const auto parts = SplitSpaces(value);
  size_t projectSize = 0;
  // The size is bounded before any Base64 is gathered, so a claimed size cannot make the reader
  // reserve unbounded memory.
  if (parts.size() != 2 || !ParseNumber(parts[0], projectSize) ||
      projectSize > MaxProjectFileSize() || !IsHex64(parts[1]))
    return fail();
  std::string b64;
  // Each line must be 64 characters long, except a shorter last one. For example, 100 bytes need
  // 136 characters: 64, 64 and 8.
  const size_t b64Size = (projectSize + 2) / 3 * 4;
  b64.reserve(b64Size);
  while (b64.size() < b64Size) {
    if (!r.Next(line) || line.size() != std::min(kBase64LineLength, b64Size - b64.size()))
      return fail();
    b64 += line;
  }
  // A line holding other characters, or padding that does not fit projectSize, fails here.
  if (!FromBase64(b64, job.projectBytes) || job.projectBytes.size() != projectSize) return fail();
  // Compared once the signature holds, so that a changed byte is told as a change.
  projectDigest = std::string(parts[1]);
  if (!r.Field("signer", value) || !FromBase64Fixed(value, job.signer)) return fail();
  // The signed part ends after the signer line's line end.
  bodyEnd = r.Position();
  // Nothing may follow the signature line.
  if (!r.Field("signature", value) || !FromBase64Fixed(value, job.signature) || !r.AtEnd())
    return fail();
  return 0;
}

bool VerifySignature(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 64>& signature,
                     std::string_view message) {
  // Ed25519 signs the message as a whole, so no digest is named and the one-shot EVP_DigestVerify
  // is used.
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
               EVP_PKEY_free);
  MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

// Returning 0 makes an encrypted PEM fail to load instead of prompting for a passphrase.
int NoPassphrase(char*, int, int, void*) {
  return 0;
}

PkeyPtr ReadPrivateKey(std::string_view pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return PkeyPtr(nullptr, EVP_PKEY_free);
  PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr), EVP_PKEY_free);
  // Any key type but Ed25519 is dropped and reported like an unreadable key.
  if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // Copies the memory BIO's contents; empty when it holds nothing.
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// Who may change the file: anyone but its owner when its mode or its folder's says so.
bool WritableByOthers(const std::filesystem::path& path) {
#ifdef _WIN32
  // No ownership or mode check on Windows: the file never counts as writable there.
  static_cast<void>(path);
  return false;
#else
  namespace fs = std::filesystem;
  // The account that runs the program can change what it owns: only another account's file (the
  // administrator's) is trusted, unless the administrator runs it. Unknown means unsafe.
  auto ownedByRunner = [](const fs::path& p) {
    struct stat st {};
    // A file that cannot be examined counts as the runner's own, so it is not trusted.
    if (::stat(p.c_str(), &st) != 0) return true;
    const uid_t me = ::geteuid();
    // Under root nothing counts as the runner's own. For an ordinary account, a file it owns does.
    return me != 0 && st.st_uid == me;
  };
  std::error_code ec;
  const auto others = fs::perms::group_write | fs::perms::others_write;
  const fs::file_status file = fs::status(path, ec);
  // A status error counts as writable.
  if (ec) return true;
  if ((file.permissions() & others) != fs::perms::none || ownedByRunner(path)) return true;
  // A folder others may write to lets them put another file in its place (unless sticky).
  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const fs::file_status folder = fs::status(parent, ec);
  if (ec || ownedByRunner(parent)) return true;
  // For example, a root-owned 0644 file in a root-owned 0755 folder, run by an ordinary account,
  // gives false. So does a sticky 1777 folder such as /tmp, if the runner owns neither.
  return (folder.permissions() & others) != fs::perms::none &&
         (folder.permissions() & fs::perms::sticky_bit) == fs::perms::none;
#endif
}

// Carriage returns are trimmed too, so a file with CRLF line ends reads like one with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// "scrypt$N$r$p$salt$hash" split and bounded, so a hostile line cannot ask for gigabytes.
struct ScryptHash {
  uint64_t n = 0, r = 0, p = 0;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> hash;
};

bool ParseScryptHash(std::string_view text, ScryptHash& h) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t d = text.find('$', start);
    parts.push_back(text.substr(start, d == text.npos ? text.npos : d - start));
    if (d == text.npos) break;
    start = d + 1;
  }
  // Exactly six '$'-separated parts, the first being "scrypt".
  if (parts.size() != 6 || parts[0] != "scrypt") return false;
  if (!ParseNumber(parts[1], h.n) || !ParseNumber(parts[2], h.r) || !ParseNumber(parts[3], h.p))
    return false;
  // N must be a power of two from 1024 to 2^20, r 1 to 32 and p 1 to 16, with 128·N·r at most 256
  // MiB. The defaults give 128·32768·8, which is 32 MiB.
  if (h.n < 1024 || h.n > (1u << 20) || (h.n & (h.n - 1)) != 0 || h.r < 1 || h.r > 32 || h.p < 1 ||
      h.p > 16 || 128 * h.n * h.r > (256u << 20))
    return false;
  // Salt from 8 to 64 bytes and hash from 16 to 64, each in canonical Base64.
  return FromBase64(parts[4], h.salt) && h.salt.size() >= 8 && h.salt.size() <= 64 &&
         FromBase64(parts[5], h.hash) && h.hash.size() >= 16 && h.hash.size() <= 64;
}

bool Scrypt(std::string_view password, const ScryptHash& params, std::vector<uint8_t>& out) {
  // The output is as long as the stored hash, so the comparison covers all of it. With no hash, it
  // is the 32 bytes of a new one.
  out.assign(params.hash.empty() ? kHashSize : params.hash.size(), 0);
  // The memory limit EVP_PBE_scrypt may use. With the defaults: 32 MiB, plus 32 MiB, plus 1 MiB,
  // giving 65 MiB.
  const uint64_t maxmem =
      128 * params.n * params.r * params.p + 128 * params.n * params.r + (1u << 20);
  return EVP_PBE_scrypt(password.data(), password.size(), params.salt.data(), params.salt.size(),
                        params.n, params.r, params.p, maxmem, out.data(), out.size()) == 1;
}

// A key file named in the station file: inside the program's folder, and no more writable than
// the station file itself.
std::optional<TrustedKey> KeyFileInside(const std::filesystem::path& folder, std::string_view name,
                                        bool& writable) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical resolves "..", "." and symbolic links before the prefix test.
  const fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::weakly_canonical(base / Utf8Path(std::string(name)), ec);
  if (ec) return std::nullopt;
  const auto [end, rest] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  // The folder must be a whole-component prefix of the file. For example, folder /opt/d and name
  // "../k.pem" give /opt/k.pem, which fails at "d". A name that resolves to the folder itself
  // fails as well.
  if (end != base.end() || rest == file.end()) return std::nullopt;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileStart(file.string(), kMaxKeyFileSize, bytes, error)) return std::nullopt;
  // One writable key file is enough to mark the whole station file as writable.
  writable = writable || WritableByOthers(file);
  return TrustedKeyFromPem(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
      file.filename().string());
}

// The chip and settings a project gives when opened.
bool ChipAndSettingsOf(const std::vector<uint8_t>& bytes, std::string& chip,
                       JobSettings& settings) {
  ProjectContents contents;
  // Succeeds only when the project parses; chip and settings are then what opening it would give.
  if (ParseProjectFile(bytes.data(), bytes.size(), contents) != kProjectOk) return false;
  chip = contents.chipName;
  settings = SettingsOfProject(contents).job;
  return true;
}

std::string FileName(const std::string& path) {
  // Keeps what follows the last '/' or '\', or the whole text when there is neither.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<TrustedKey> TrustedKeyFromPem(std::string_view pem, std::string origin) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return std::nullopt;
  // Only a public key is read. Anything else, or a key type other than Ed25519, gives nullopt.
  PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr), EVP_PKEY_free);
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return std::nullopt;
  TrustedKey trusted;
  size_t length = trusted.key.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), trusted.key.data(), &length) != 1 ||
      length != trusted.key.size())
    return std::nullopt;
  trusted.fingerprint = Fingerprint(trusted.key);
  trusted.origin = std::move(origin);
  return trusted;
}

ProductionStation LoadProductionStation(const std::string& programDir, const Texts& t) {
  namespace fs = std::filesystem;
  ProductionStation station;
  // An empty program folder means the current folder.
  const fs::path folder = Utf8Path(programDir.empty() ? std::string(".") : programDir);
  const fs::path file = folder / kProductionStationFileName;
  station.path = file.string();
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(file, ec);
  // A missing file is no problem: present stays false, and OpenReleasedJob then refuses for lack
  // of trust.
  if (ec || status.type() == fs::file_type::not_found) return station;
  station.present = true;
  std::vector<uint8_t> bytes;
  std::string error;
  // One byte over the limit is read, so that a file that is too long can be told apart from one
  // exactly at it.
  if (!ReadFileStart(station.path, kMaxStationFileSize + 1, bytes, error)) {
    station.problem = Format(t.stationFileUnreadable, {station.path, error});
    return station;
  }
  bool writable = WritableByOthers(file);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  int lineNumber = 0;
  size_t pos = 0;
  std::string pem;
  int pemStart = 0;
  // Only the first problem is kept. The loop stops as soon as there is one.
  auto bad = [&](const char* format, int line) {
    if (station.problem.empty()) station.problem = Format(format, {station.path, line});
  };
  if (bytes.size() > kMaxStationFileSize) bad(t.stationFileBadLine, 1);
  while (pos < text.size() && station.problem.empty()) {
    size_t end = text.find('\n', pos);
    if (end == text.npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNumber;
    // Inside a PEM block every line is collected, comments and blank lines included, until the END
    // line.
    if (!pem.empty()) {
      pem += std::string(line) + '\n';
      if (line == "-----END PUBLIC KEY-----") {
        if (auto key = TrustedKeyFromPem(pem, "line " + std::to_string(pemStart))) {
          station.keys.push_back(std::move(*key));
        } else {
          bad(t.stationFileBadLine, pemStart);
        }
        pem.clear();
      }
      continue;
    }
    // Blank lines and lines starting with '#' are skipped.
    if (line.empty() || line.front() == '#') continue;
    if (line == "-----BEGIN PUBLIC KEY-----") {
      pem = std::string(line) + '\n';
      pemStart = lineNumber;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == line.npos) {
      bad(t.stationFileBadLine, lineNumber);
      break;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key == "trust-file") {
      if (auto trusted = KeyFileInside(folder, value, writable)) {
        station.keys.push_back(std::move(*trusted));
      } else {
        bad(t.stationKeyOutside, lineNumber);
      }
    } else if (key == "password" && station.passwordHash.empty()) {
      ScryptHash parsed;
      if (ParseScryptHash(value, parsed)) {
        station.passwordHash = std::string(value);
      } else {
        bad(t.stationFileBadLine, lineNumber);
      }
    } else {
      bad(t.stationFileBadLine, lineNumber);
    }
  }
  // A PEM block still open at the end is reported at its BEGIN line.
  if (!pem.empty()) bad(t.stationFileBadLine, pemStart);
  // An operator who can change the file can name a key of his own: nothing is trusted then.
  if (writable) station.problem = Format(t.stationFileWritable, {station.path});
  return station;
}

Verdict CheckEngineerPassword(const ProductionStation& station, std::string_view password,
                              const Texts& t) {
  // A file others can change may carry a password of their choosing.
  if (!station.problem.empty()) return {false, station.problem};
  if (station.passwordHash.empty()) return {false, t.stationNoPassword};
  ScryptHash stored;
  // A stored line that no longer parses is treated like having no password.
  if (!ParseScryptHash(station.passwordHash, stored)) return {false, t.stationNoPassword};
  std::vector<uint8_t> computed;
  if (!Scrypt(password, stored, computed)) return {false, Format(t.cryptoFailed, {"scrypt"})};
  // The comparison takes the same time for any mismatch, so the time taken does not tell how many
  // leading bytes were right. The lengths are equal because Scrypt sizes its output to the stored
  // hash.
  if (CRYPTO_memcmp(computed.data(), stored.hash.data(), computed.size()) != 0)
    return {false, t.passwordWrong};
  return {true, {}};
}

Checked<std::string> MakePasswordLine(std::string_view password, const Texts& t) {
  // At least 8 characters; a shorter password gets the passwordEmpty text.
  if (CodePoints(password) < 8) return {std::nullopt, t.passwordEmpty};
  ScryptHash h;
  h.n = kScryptN;
  h.r = kScryptR;
  h.p = kScryptP;
  h.salt.resize(kSaltSize);
  if (RAND_bytes(h.salt.data(), static_cast<int>(h.salt.size())) != 1)
    return {std::nullopt, Format(t.cryptoFailed, {"RAND_bytes"})};
  std::vector<uint8_t> hash;
  if (!Scrypt(password, h, hash)) return {std::nullopt, Format(t.cryptoFailed, {"scrypt"})};
  // A whole station-file line such as "password = scrypt$32768$8$1$<salt>$<hash>", which
  // ParseScryptHash accepts.
  return {"password = scrypt$" + std::to_string(h.n) + '$' + std::to_string(h.r) + '$' +
              std::to_string(h.p) + '$' + Base64(h.salt) + '$' + Base64(hash),
          {}};
}

Checked<KeyPairPem> GenerateKeyPair(const Texts& t) {
  // The private key PEM is written without encryption, so ReadPrivateKey reads it with no
  // passphrase.
  PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  BioPtr priv(BIO_new(BIO_s_mem()), BIO_free);
  BioPtr pub(BIO_new(BIO_s_mem()), BIO_free);
  if (!key || !priv || !pub ||
      PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
    return {std::nullopt, Format(t.cryptoFailed, {"Ed25519 key generation"})};
  return {KeyPairPem{BioText(priv.get()), BioText(pub.get())}, {}};
}

Checked<std::string> SignReleasedJob(ReleasedJob job, std::string_view privateKeyPem,
                                     const Texts& t) {
  // Checked again here, since this can be called without ReleaseJob's checks.
  if (!PrintableText(job.name, kNameMaxChars, false, false))
    return {std::nullopt, t.releaseNameBad};
  if (!PrintableText(job.note, kNoteMaxChars, true, true)) return {std::nullopt, t.releaseNoteBad};
  PkeyPtr key = ReadPrivateKey(privateKeyPem);
  if (!key) return {std::nullopt, Format(t.keyNotEd25519, {"--key"})};
  // The signer field is taken from the private key, so the body names the key that signs it.
  size_t length = job.signer.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), job.signer.data(), &length) != 1 ||
      length != job.signer.size())
    return {std::nullopt, Format(t.cryptoFailed, {"Ed25519 public key"})};
  const std::string body = BodyText(job, Sha256Hex(std::span<const uint8_t>(job.projectBytes)));
  MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t signatureLength = job.signature.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), job.signature.data(), &signatureLength,
                     reinterpret_cast<const unsigned char*>(body.data()), body.size()) != 1 ||
      signatureLength != job.signature.size())
    return {std::nullopt, Format(t.cryptoFailed, {"Ed25519 signature"})};
  // The signature line follows the body's final line end, as ParseRelease expects.
  return {body + "signature " + Base64(job.signature) + '\n', {}};
}

Checked<std::string> ReleaseJob(Station& s, const std::string& projectPath, std::string_view name,
                                std::string_view note, std::string_view privateKeyPem,
                                int64_t nowUs) {
  const Texts& t = s.texts;
  ReleasedJob job;
  job.name = std::string(name);
  job.note = std::string(note);
  if (!PrintableText(job.name, kNameMaxChars, false, false))
    return {std::nullopt, t.releaseNameBad};
  if (!PrintableText(job.note, kNoteMaxChars, true, true)) return {std::nullopt, t.releaseNoteBad};
  std::string error;
  // At most MaxProjectFileSize bytes are read, the same bound ParseRelease puts on a project.
  if (!ReadFileStart(projectPath, MaxProjectFileSize(), job.projectBytes, error))
    return {std::nullopt, Format(t.fileOpenError, {projectPath, error})};
  ProjectContents contents;
  if (ParseProjectFile(job.projectBytes.data(), job.projectBytes.size(), contents) != kProjectOk)
    return {std::nullopt, t.projectCorrupted};
  if (!ChipAndSettingsOf(job.projectBytes, job.chip, job.settings))
    return {std::nullopt, t.projectCorrupted};
  // Only the file name goes into the release, not its folders.
  job.projectName = FileName(projectPath);
  // The signing time comes from nowUs, the caller's clock.
  job.timeUtc = UtcTimeText(nowUs);
  job.images = ImagesOf(contents);
  return SignReleasedJob(std::move(job), privateKeyPem, t);
}

Checked<ReleasedJob> VerifyReleasedJob(const std::string& path,
                                       const std::vector<TrustedKey>* trusted, const Texts& t) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileStart(path, MaxReleaseFileSize(), bytes, error))
    return {std::nullopt, Format(t.releaseUnreadable, {path, error})};
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ReleasedJob job;
  size_t bodyEnd = 0;
  std::string projectDigest;
  if (const int line = ParseRelease(text, job, bodyEnd, projectDigest); line != 0)
    return {std::nullopt, Format(t.releaseDamaged, {path, line})};
  const std::string_view body = text.substr(0, bodyEnd);
  // One spelling only: the fields written out again give the very bytes that were signed.
  if (BodyText(job, projectDigest) != body)
    return {std::nullopt, Format(t.releaseDamaged, {path, 1})};
  // The signature covers the exact bytes up to bodyEnd, which the rebuild has just shown to be
  // canonical.
  if (!VerifySignature(job.signer, job.signature, body))
    return {std::nullopt, Format(t.releaseBadSignature, {path})};
  job.signerFingerprint = Fingerprint(job.signer);
  // With no trusted list, any valid signature passes and only its fingerprint is recorded.
  if (trusted && std::none_of(trusted->begin(), trusted->end(),
                              [&job](const TrustedKey& k) { return k.key == job.signer; }))
    return {std::nullopt, Format(t.releaseUntrusted, {path, job.signerFingerprint})};
  ProjectContents contents;
  // The digest is compared here, after the signature, so that a changed project is reported as
  // differing rather than as damaged.
  if (Sha256Hex(std::span<const uint8_t>(job.projectBytes)) != projectDigest ||
      ParseProjectFile(job.projectBytes.data(), job.projectBytes.size(), contents) != kProjectOk)
    return {std::nullopt, Format(t.releaseProjectDiffers, {path})};
  const std::vector<ReleasedImage> images = ImagesOf(contents);
  // ImagesOf and ParseRelease both give main, data and option, so index i names the same image in
  // each.
  for (size_t i = 0; i < images.size(); ++i) {
    if (images[i].size != job.images[i].size || images[i].sha256 != job.images[i].sha256)
      return {std::nullopt, Format(t.releaseImageChanged, {path, images[i].name})};
  }
  // The digest of the whole file, signature line included.
  job.digest = Sha256Hex(text);
  return {std::move(job), {}};
}

Checked<OpenedRelease> OpenReleasedJob(const ProductionStation& station, const std::string& path,
                                       const Texts& t) {
  // A station-file problem, such as one others can write, blocks every release, whatever keys were
  // read.
  if (!station.problem.empty()) return {std::nullopt, station.problem};
  if (!station.present) return {std::nullopt, Format(t.releaseNoTrust, {path})};
  if (station.keys.empty()) return {std::nullopt, Format(t.stationNoKeys, {station.path})};
  Checked<ReleasedJob> job = VerifyReleasedJob(path, &station.keys, t);
  if (!job) return {std::nullopt, job.message};
  return {OpenedRelease{path, std::move(*job.value)}, {}};
}

bool ReleasedProjectMatches(const OpenedRelease& release) {
  std::string chip;
  JobSettings settings;
  // Chip and settings are derived again from the project and compared with the signed ones,
  // settings by their written text.
  return ChipAndSettingsOf(release.job.projectBytes, chip, settings) && chip == release.job.chip &&
         SettingsText(settings) == SettingsText(release.job.settings);
}

bool ValidOperatorName(std::string_view name) {
  // One to 64 printable characters with no line ends.
  return PrintableText(name, 64, false, false);
}

}  // namespace dravon
