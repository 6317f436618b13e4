/*
 * Runs the subcommands that make or check key, release and password files, and decides before any
 * port opens what a command that touches chips may run. RunEngineerCommand hands each engineer
 * subcommand to its own function; each prints its result on standard output, its complaint on
 * standard error, and returns an ExitStatus. ProductionGate reads the station file from
 * programDir. On a production station it accepts only a released job the station's keys open, with
 * an operator, no job-changing flag and no other folder; elsewhere a release named by --project is
 * verified without station keys.
 */
#include "cli/ctl_release.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/file_io.h"
#include "core/format.h"

namespace dravon::cli {
namespace {

// Key files are read up to 16 KiB; a longer file gives only its start to the release signer.
constexpr size_t kMaxKeyFile = 16 * 1024;
// Characters past 1024 are dropped, but ReadSecretLine keeps reading to the newline so the rest
// never spills into the next read.
constexpr size_t kMaxPassword = 1024;

void Say(std::FILE* to, const std::string& text) {
  std::fprintf(to, "%s\n", text.c_str());
  std::fflush(to);
}

// An error while checking counts as present, so a path whose state can't be learned is never
// written.
bool Exists(const std::string& path) {
  std::error_code e;
  return std::filesystem::exists(Utf8Path(path), e) || e;
}

// The file beside path with its extension (if any) replaced.
std::string WithExtension(const std::string& path, const char* extension) {
  // replace_extension appends when there is none: "job" and "job.x" both give "job.pub" for
  // ".pub".
  std::filesystem::path p = Utf8Path(path);
  p.replace_extension(extension);
  return p.string();
}

// The private key: created here, readable and writable by its owner only, never over a file.
bool WritePrivateKey(const std::string& path, const std::string& pem, std::string& error) {
  // O_EXCL makes the open fail on any existing file or link, so a key is never written over one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = LastSystemError();
    return false;
  }
  // The mode given to open is cut by the umask; fchmod sets exactly 0600 on the new file.
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t done = 0;
  // write may take fewer bytes than asked; the loop resumes after them and stops on an error or a
  // zero-byte write.
  while (ok && done < pem.size()) {
    const ssize_t n = ::write(fd, pem.data() + done, pem.size() - done);
    if (n <= 0) ok = false;
    if (n > 0) done += static_cast<size_t>(n);
  }
  // fsync before close so a key reported as written is on disk.
  ok = ok && ::fsync(fd) == 0;
  if (!ok) error = LastSystemError();
  // close runs even after a failure; error keeps the first failure's text, and the half-written
  // key is unlinked.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    if (error.empty()) error = LastSystemError();
    ::unlink(path.c_str());
  }
  return ok;
}

// The file goes through SafeFileWriter, which gives its own error text when Commit fails.
bool WriteNewFile(const std::string& path, const std::string& text, std::string& error) {
  SafeFileWriter writer(path);
  writer.Write(text);
  if (writer.Commit()) return true;
  error = writer.error();
  return false;
}

// Both paths are checked before a pair is generated, so an existing file stops the run with
// nothing made. The private key is written first, then the public one.
int Keygen(const CtlOptions& o, const Texts& t) {
  const std::string privatePath = o.key;
  const std::string publicPath = WithExtension(o.key, ".pub");
  for (const std::string& path : {privatePath, publicPath}) {
    if (Exists(path)) {
      Say(stderr, Format(t.keyFileExists, {path}));
      return kExitUsage;
    }
  }
  const Checked<KeyPairPem> pair = GenerateKeyPair(t);
  if (!pair) {
    Say(stderr, pair.message);
    return kExitFailed;
  }
  std::string error;
  if (!WritePrivateKey(privatePath, pair->privatePem, error)) {
    Say(stderr, Format(t.ctlWriteFailed, {privatePath, error}));
    return kExitFailed;
  }
  if (!WriteNewFile(publicPath, pair->publicPem, error)) {
    Say(stderr, Format(t.ctlWriteFailed, {publicPath, error}));
    return kExitFailed;
  }
  Say(stdout, Format(t.keysWritten, {privatePath, publicPath}));
  return kExitPassed;
}

int Release(const CtlOptions& o, Station& s) {
  const Texts& t = s.texts;
  // With no --output the release sits beside the project: "job.x" gives "job.dqr".
  const std::string out = o.outputFile.empty() ? WithExtension(o.project, ".dqr") : o.outputFile;
  if (Exists(out)) {
    Say(stderr, Format(t.keyFileExists, {out}));
    return kExitUsage;
  }
  std::vector<uint8_t> key;
  std::string error;
  // An unreadable key is a usage error (status 2), not a failed run.
  if (!ReadFileStart(o.key, kMaxKeyFile, key, error)) {
    Say(stderr, Format(t.keyUnreadable, {o.key, error}));
    return kExitUsage;
  }
  const std::string pem(key.begin(), key.end());
  // The release is stamped with the system clock in microseconds since the Unix epoch.
  const int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const Checked<std::string> text =
      ReleaseJob(s, o.project, o.releaseName, o.releaseNote, pem, nowUs);
  if (!text) {
    Say(stderr, text.message);
    return kExitFailed;
  }
  if (!WriteNewFile(out, *text, error)) {
    Say(stderr, Format(t.ctlWriteFailed, {out, error}));
    return kExitFailed;
  }
  // Read back as a station would, so that what was written is known to verify.
  const Checked<ReleasedJob> written = VerifyReleasedJob(out, nullptr, t);
  if (!written) {
    Say(stderr, written.message);
    return kExitFailed;
  }
  Say(stdout, Format(t.releaseWritten, {out, written->name, written->digest}));
  return kExitPassed;
}

// Checks a release file as a station would before it is copied out.
int VerifyJob(const CtlOptions& o, const Texts& t, const std::string& programDir) {
  const ProductionStation station = LoadProductionStation(programDir, t);
  // A station file that is there but unusable ends the check before the release is opened.
  if (station.present && !station.problem.empty()) {
    Say(stderr, station.problem);
    return kExitFailed;
  }
  // On a production station the signature must match the station's keys; elsewhere nullptr leaves
  // the release to its own signature.
  const Checked<ReleasedJob> job =
      VerifyReleasedJob(o.project, station.present ? &station.keys : nullptr, t);
  if (!job) {
    Say(stderr, job.message);
    return kExitFailed;
  }
  Say(stdout, Format(t.releaseValid, {o.project, job->name, job->digest, job->signerFingerprint}));
  return kExitPassed;
}

// One line of standard input without its end; on a terminal without echo.
bool ReadSecretLine(const char* prompt, std::string& out) {
  // Prompts and echo changes are only for a terminal; piped input is read as it comes.
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    // TCSAFLUSH also drops typed-ahead input, so only what is typed after the prompt is read.
    if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
  }
  out.clear();
  bool ended = false;
  int c;
  while ((c = std::fgetc(stdin)) != EOF) {
    if (c == '\n') {
      ended = true;
      break;
    }
    if (out.size() < kMaxPassword) out += static_cast<char>(c);
  }
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  // A line ending "\r\n" loses its carriage return as well as its newline.
  if (!out.empty() && out.back() == '\r') out.pop_back();
  // False only at end of input with nothing read; an empty line ending in a newline is true with
  // an empty out, left to MakePasswordLine to judge.
  return ended || !out.empty();
}

// Prints the password line made from the password typed on standard input.
int StationPassword(const Texts& t) {
  std::string password;
  if (!ReadSecretLine(t.ctlPasswordPrompt, password)) {
    Say(stderr, t.passwordEmpty);
    return kExitUsage;
  }
  // Only a terminal is asked twice; piped input gives one line.
  if (::isatty(STDIN_FILENO)) {
    std::string again;
    if (!ReadSecretLine(t.ctlPasswordAgain, again) || again != password) {
      Say(stderr, t.ctlPasswordsDiffer);
      return kExitUsage;
    }
  }
  const Checked<std::string> line = MakePasswordLine(password, t);
  if (!line) {
    Say(stderr, line.message);
    return kExitUsage;
  }
  Say(stdout, *line);
  return kExitPassed;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  // An empty b stands for the current folder; an error comparing the two counts as different
  // folders.
  return std::filesystem::equivalent(Utf8Path(a), Utf8Path(b.empty() ? std::string(".") : b), ec);
}

// The first option that would change a released job, "" when none was given.
std::string JobChangingOption(const CtlOptions& o) {
  const PanelFlags& p = o.panel;
  // The order sets which option is named when several are given; an object file is named by its
  // path, not a flag.
  if (!o.chip.empty()) return "--chip " + o.chip;
  if (!o.objectFile.empty()) return o.objectFile;
  if (o.offset) return "--offset";
  if (p.voltage) return "--voltage";
  if (p.speed) return "--speed";
  if (p.dataFlash) return "--data-flash";
  if (p.eraseDataFlash) return "--erase-data-flash";
  if (p.optionBytes) return "--option-bytes";
  if (p.serial) return "--serial";
  if (p.serialStep) return "--serial-step";
  if (p.serialAddress) return "--serial-address";
  if (p.serialBigEndian) return "--serial-byte-order";
  if (p.count) return "--count";
  return {};
}

}  // namespace

// The station lends its texts to every subcommand; programDir reaches VerifyJob only.
int RunEngineerCommand(const CtlOptions& o, Station& s, const std::string& programDir) {
  switch (o.command) {
    case Command::Keygen:
      return Keygen(o, s.texts);
    case Command::Release:
      return Release(o, s);
    case Command::VerifyJob:
      return VerifyJob(o, s.texts, programDir);
    case Command::StationPassword:
      return StationPassword(s.texts);
    // A command that is not one of the four is a usage error.
    default:
      return kExitUsage;
  }
}

GateOutcome ProductionGate(const CtlOptions& o, const Texts& t, const std::string& programDir) {
  GateOutcome gate;
  // Each refusal returns a copy of gate with its message and status, so every early return carries
  // both.
  auto refuse = [&gate](std::string message, int status) {
    gate.refusal = std::move(message);
    gate.status = status;
    return gate;
  };
  // A bad --operator name is refused on any station, before the station file is read.
  if (o.operatorGiven && !ValidOperatorName(o.operatorName))
    return refuse(t.operatorNameBad, kExitUsage);
  // Ports and Export touch no chip, so neither the station's locks nor a release check applies to
  // them.
  const bool touchesChips = o.command != Command::Ports && o.command != Command::Export;
  const bool released = !o.project.empty() && IsReleasedJobPath(o.project);
  const ProductionStation station = LoadProductionStation(programDir, t);
  if (station.present && touchesChips) {
    // A chip, an object file or a project that is no release is refused; the message names the
    // object file, else the project, else the chip.
    if (!o.chip.empty() || !o.objectFile.empty() || (!o.project.empty() && !released)) {
      const std::string given = !o.objectFile.empty() ? o.objectFile
                                : !o.project.empty()  ? o.project
                                                      : "--chip " + o.chip;
      return refuse(Format(t.productionOnlyReleased, {given}), kExitUsage);
    }
    // Flags that would change a released job are refused even with a released project.
    if (const std::string option = JobChangingOption(o); !option.empty())
      return refuse(Format(t.productionJobLocked, {option}), kExitUsage);
    // Another folder would bring its own chip list, drivers, record, serial numbers and line.
    if (!o.dir.empty() && !SameFolder(o.dir, programDir))
      return refuse(Format(t.productionJobLocked, {"--dir"}), kExitUsage);
    // Every chip command on a production station needs an operator, whether or not it names a job.
    if (!o.operatorGiven) return refuse(t.productionNeedsOperator, kExitUsage);
    // Reached with no --project; released can't be true without one.
    if (!released) return gate;  // a command that needs no job (upgrade)
    // The release is opened against the station's keys; any failure is a usage error with its
    // message.
    Checked<OpenedRelease> opened = OpenReleasedJob(station, o.project, t);
    if (!opened) return refuse(opened.message, kExitUsage);
    gate.release = std::move(opened.value);
    return gate;
  }
  if (released && touchesChips) {
    // Not a production station: the engineer's own check of a release before it goes out.
    if (const std::string option = JobChangingOption(o); !option.empty())
      return refuse(Format(t.productionJobLocked, {option}), kExitUsage);
    // Outside a production station only the release's own signature is checked; options that would
    // change it are still refused.
    Checked<ReleasedJob> job = VerifyReleasedJob(o.project, nullptr, t);
    if (!job) return refuse(job.message, kExitUsage);
    gate.release = OpenedRelease{o.project, std::move(*job.value)};
  }
  return gate;
}

}  // namespace dravon::cli
