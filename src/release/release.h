// Released jobs and the production station. An engineer signs a project as a released job
// (.dqr): the project file's bytes, the chip, the settings, the serial-number plan and the
// SHA-256 of each image, with a release name and note, signed with an Ed25519 key. A station
// whose program folder holds ProductionStation.cfg trusts only the public keys named there and
// runs only released jobs that verify against them; leaving production mode takes the engineer's
// password, kept there as a salted scrypt hash.
//
// Every result here is [[nodiscard]] and carries a message in the station's edition: a refusal
// says why, and nothing of the station changes before a job has passed every check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"
#include "job/run_job.h"
#include "texts/texts.h"

namespace dravon {

inline constexpr char kProductionStationFileName[] = "ProductionStation.cfg";
inline constexpr char kReleasedJobExtension[] = "dqr";

// A value or the reason there is none (in the edition's words).
template <typename T>
struct [[nodiscard]] Checked {
  std::optional<T> value;
  std::string message;
  explicit operator bool() const { return value.has_value(); }
  const T& operator*() const { return *value; }
  const T* operator->() const { return &*value; }
};

// Done or refused; message says which (a line to show either way).
struct [[nodiscard]] Verdict {
  bool ok = false;
  std::string message;
  explicit operator bool() const { return ok; }
};

// One Ed25519 public key the station trusts.
struct TrustedKey {
  std::array<uint8_t, 32> key{};
  std::string fingerprint;  // the first 16 hex digits of the SHA-256 of the raw key
  std::string origin;       // "line 4" or the key file's name, for the administrator
};

// What ProductionStation.cfg says. present: the file exists, so this is a production station
// whatever else is wrong with it. A station whose file cannot be trusted (writable by others than
// its owner or its folder writable by others, unreadable, a bad line) is still a production
// station, but opens no released job and takes no password: problem says why, and only the
// administrator's change of the file helps. A sound file without keys opens no job either.
struct ProductionStation {
  bool present = false;
  std::string path;
  std::vector<TrustedKey> keys;
  std::string passwordHash;  // "scrypt$N$r$p$salt$hash", base64 salt and hash; "" none set
  std::string problem;       // "" when the file is sound
  bool Trusting() const { return present && problem.empty() && !keys.empty(); }
};

// Reads programDir's ProductionStation.cfg (bounded). Never fails: an absent file gives
// present = false, a bad one present with its problem.
ProductionStation LoadProductionStation(const std::string& programDir, const Texts& texts);

// Whether password is the engineer's. Refused too when the station names no password or its file
// cannot be trusted.
Verdict CheckEngineerPassword(const ProductionStation& station, std::string_view password,
                              const Texts& texts);

// The line "password = scrypt$..." for the station file, with a fresh random salt.
Checked<std::string> MakePasswordLine(std::string_view password, const Texts& texts);

// The SHA-256 of one image the job programs.
struct ReleasedImage {
  std::string name;  // "main", "data" or "option"
  uint32_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

// Everything a released job file holds.
struct ReleasedJob {
  std::string name;  // the release name, "X-100 rev C"
  std::string note;
  std::string timeUtc;      // "2026-12-13T09:40:00Z"
  std::string projectName;  // the project file's name when released, for people
  std::vector<uint8_t> projectBytes;
  std::string chip;
  JobSettings settings;
  std::vector<ReleasedImage> images;
  std::array<uint8_t, 32> signer{};
  std::array<uint8_t, 64> signature{};
  // The SHA-256 of the whole file (64 hex digits): what rows name the release by.
  std::string digest;
  std::string signerFingerprint;
};

// What the window opens once every check has passed.
struct OpenedRelease {
  std::string path;  // the .dqr file
  ReleasedJob job;
};

// Reads, parses and checks a released job file against the station: bounded read, canonical
// text, the signature by one of the station's trusted keys, the embedded project readable and
// its images hashing to the released digests. Touches nothing.
Checked<OpenedRelease> OpenReleasedJob(const ProductionStation& station, const std::string& path,
                                       const Texts& texts);

// True when the release's project gives the chip and the settings released (as opening it
// would, read aside: nothing of any station changes).
bool ReleasedProjectMatches(const OpenedRelease& release);

// An operator's name or badge number: 1 to 64 characters of printable UTF-8 on one line.
bool ValidOperatorName(std::string_view name);

// Whether path names a released job file by its extension (any case).
bool IsReleasedJobPath(const std::string& path);

// --- The engineer's side (dravonctl keygen, release, verify-job) ---

// A new Ed25519 key: the private key PEM (PKCS#8) and the public key PEM.
struct KeyPairPem {
  std::string privatePem;
  std::string publicPem;
};
Checked<KeyPairPem> GenerateKeyPair(const Texts& texts);

// The released job of the project file at projectPath, signed with the private key PEM: the
// project is read and its settings gathered aside, on a scratch station on station's host and
// clock (nothing of station changes). The file's text.
Checked<std::string> ReleaseJob(Station& station, const std::string& projectPath,
                                std::string_view name, std::string_view note,
                                std::string_view privateKeyPem, int64_t nowUs);

// The file's text for the fields of job as they stand (name, note, time, project, chip,
// settings, images), signed with the private key PEM; signer, signature, digest and
// signerFingerprint are set from the key. ReleaseJob fills the fields from a project; tools and
// tests that need a job of their own making use this.
Checked<std::string> SignReleasedJob(ReleasedJob job, std::string_view privateKeyPem,
                                     const Texts& texts);

// Checks a released job file on its own: canonical text, the signature by the key it names, the
// project and images; trusted, when given, must hold that key.
Checked<ReleasedJob> VerifyReleasedJob(const std::string& path,
                                       const std::vector<TrustedKey>* trusted, const Texts& texts);

// A public key PEM as a trusted key; empty when it is not an Ed25519 public key.
std::optional<TrustedKey> TrustedKeyFromPem(std::string_view pem, std::string origin);

}  // namespace dravon
