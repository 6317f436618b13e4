// Released jobs and the production station file: what is trusted, what is refused and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/project_commands.h"
#include "core/format.h"
#include "operations/job_options.h"
#include "persistence/project_file.h"
#include "release/release.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

namespace fs = std::filesystem;
using test::SetUpMl630Job;
using test::TempDir;
using test::TestStation;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

KeyPairPem NewKey() {
  Checked<KeyPairPem> pair = GenerateKeyPair(kEnglishTexts);
  EXPECT_TRUE(pair) << pair.message;
  return *pair.value;
}

// An engineer's project (ML630Q464, 4 KiB of pattern and its data flash programmed) released
// with a key of his own, and a station folder that trusts that key.
struct Released {
  Released() {
    Station& s = *ts;
    SetUpMl630Job(s, 4096, 5);
    s.panel.settings.programDataFlash = true;
    EXPECT_TRUE(GatherJobOptions(s));
    project = dir.File("job.pmw");
    EXPECT_TRUE(SaveProject(s, project));
    key = NewKey();
    Checked<std::string> text = ReleaseJob(s, project, "X-100 rev C", "first run\nline 3",
                                           key.privatePem, 1'765'555'200'000'000);
    EXPECT_TRUE(text) << text.message;
    released = dir.File("job.dqr");
    WriteText(released, *text);
    stationDir = dir.File("station");
    fs::create_directories(stationDir);
    fs::permissions(stationDir, fs::perms(0755));
    WriteStationFile("# the line's engineers\n" + key.publicPem);
  }
  void WriteStationFile(const std::string& text) {
    const std::string path = stationDir + "/" + kProductionStationFileName;
    WriteText(path, text);
    fs::permissions(path, fs::perms(0644));
  }
  ProductionStation Load() const { return LoadProductionStation(stationDir, kEnglishTexts); }

  TempDir dir;
  TestStation ts;
  std::string project;
  std::string released;
  std::string stationDir;
  KeyPairPem key;
};

TEST(ReleasedJob, OpensOnAStationThatTrustsItsKeyAndNamesItsDigest) {
  Released r;
  const ProductionStation station = r.Load();
  ASSERT_TRUE(station.present);
  ASSERT_TRUE(station.Trusting()) << station.problem;
  Checked<OpenedRelease> opened = OpenReleasedJob(station, r.released, kEnglishTexts);
  ASSERT_TRUE(opened) << opened.message;
  const ReleasedJob& job = opened->job;
  EXPECT_EQ(job.name, "X-100 rev C");
  EXPECT_EQ(job.note, "first run\nline 3");
  EXPECT_EQ(job.timeUtc, "2025-12-12T16:00:00.000Z");
  EXPECT_EQ(job.chip, "ML630Q464");
  EXPECT_EQ(job.projectName, "job.pmw");
  EXPECT_EQ(job.projectBytes.size(), fs::file_size(r.project));
  EXPECT_TRUE(job.settings.programDataFlash);
  // The digest is the SHA-256 of the file's bytes, as any tool computes it.
  const std::string text = ReadText(r.released);
  const std::array<std::span<const uint8_t>, 1> whole{
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())};
  EXPECT_EQ(job.digest, DigestOf(whole).sha256);
  ASSERT_EQ(job.images.size(), 3u);
  EXPECT_EQ(job.images[0].name, "main");

  // Taken into a station: its project loaded and the release named for the next click.
  TestStation other;
  const Verdict taken = TakeReleasedJob(*other, *opened);
  ASSERT_TRUE(taken) << taken.message;
  EXPECT_EQ(other->app.releaseName, "X-100 rev C");
  EXPECT_EQ(other->app.releaseDigest, job.digest);
  EXPECT_EQ(other->chip.chipName, "ML630Q464");
  EXPECT_EQ(other->app.projectPath, r.released);
  for (size_t i = 0; i < 4096; ++i)
    ASSERT_EQ(other->mainImage.bytes[i], static_cast<uint8_t>(i * 13 + 5)) << i;
  EXPECT_TRUE(other->panel.settings.programDataFlash);
  // Loading anything else afterwards is no longer the released job.
  ASSERT_EQ(LoadProject(*other, r.project), kProjectOk);
  EXPECT_EQ(other->app.releaseName, "");
  EXPECT_EQ(other->app.releaseDigest, "");
}

// One changed byte anywhere in what was signed, or a file not in its one canonical spelling:
// refused with the reason, and nothing is opened.
TEST(ReleasedJob, AnyChangeIsRefused) {
  Released r;
  const std::string original = ReadText(r.released);
  auto replaceIn = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // The first line of the embedded project's bytes (a byte of its image lies in every line
  // after the header's).
  auto changeProjectLine = [](std::string text, int lineAfterHeader) {
    size_t at = text.find("\nproject ");
    at = text.find('\n', at + 1);
    for (int i = 0; i <= lineAfterHeader; ++i)
      at = text.find('\n', at + 1);
    char& c = text[at + 10];
    c = c == 'A' ? 'B' : 'A';
    return text;
  };
  const char* changed = "has been changed since it was signed";
  const char* damaged = "is not a released job, or it is damaged";
  struct Case {
    const char* what;
    std::function<std::string(std::string)> mutate;
    const char* says;
  };
  const Case cases[] = {
      {"a byte of the image in the project",
       [&](std::string t) { return changeProjectLine(t, 60); }, changed},
      {"a byte of the project's header", [&](std::string t) { return changeProjectLine(t, -1); },
       changed},
      {"the release name",
       [&](std::string t) { return replaceIn(t, "name X-100 rev C", "name X-100 rev D"); },
       changed},
      {"the note", [&](std::string t) { return replaceIn(t, "first run", "first Run"); }, changed},
      {"the time", [&](std::string t) { return replaceIn(t, "2025-12-12T16", "2025-12-13T16"); },
       changed},
      {"a setting",
       [&](std::string t) {
         return replaceIn(t, "setting programDataFlash 1", "setting programDataFlash 0");
       },
       changed},
      {"an image digest",
       [&](std::string t) { return replaceIn(t, "image main ", "image main 0"); }, damaged},
      {"the signature",
       [&](std::string t) {
         const size_t at = t.find("signature ") + 20;
         t[at] = t[at] == 'A' ? 'B' : 'A';
         return t;
       },
       changed},
      {"line ends of another system",
       [&](std::string t) {
         std::string out;
         for (char c : t) {
           if (c == '\n') out += '\r';
           out += c;
         }
         return out;
       },
       damaged},
      {"cut short", [&](std::string t) { return t.substr(0, t.size() / 2); }, damaged},
      {"a line added", [&](std::string t) { return t + "extra\n"; }, damaged},
      {"empty", [&](std::string) { return std::string(); }, damaged},
      {"not a release", [&](std::string) { return std::string("name x\n"); }, damaged},
  };
  const ProductionStation station = r.Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = r.dir.File("changed.dqr");
    WriteText(path, c.mutate(original));
    Checked<OpenedRelease> opened = OpenReleasedJob(station, path, kEnglishTexts);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.message.find(c.says), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find(path), std::string::npos) << opened.message;
    // The Chinese edition says it in its own words.
    Checked<OpenedRelease> zh = OpenReleasedJob(station, path, kChineseTexts);
    EXPECT_FALSE(zh);
    EXPECT_EQ(zh.message.find(c.says), std::string::npos);
  }
  Checked<OpenedRelease> missing = OpenReleasedJob(station, r.dir.File("none.dqr"), kEnglishTexts);
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.message.find("cannot be read"), std::string::npos) << missing.message;
}

// Signed by a key the station does not name, or by a trusted key over images that are not the
// project's, or over settings the project does not give: refused, and the station untouched.
TEST(ReleasedJob, UntrustedKeysAndInconsistentReleasesAreRefused) {
  Released r;
  const ProductionStation station = r.Load();
  Checked<ReleasedJob> job = VerifyReleasedJob(r.released, nullptr, kEnglishTexts);
  ASSERT_TRUE(job) << job.message;

  const KeyPairPem stranger = NewKey();
  Checked<std::string> foreign = SignReleasedJob(*job.value, stranger.privatePem, kEnglishTexts);
  ASSERT_TRUE(foreign) << foreign.message;
  const std::string foreignPath = r.dir.File("foreign.dqr");
  WriteText(foreignPath, *foreign);
  // Sound on its own (verify-job outside a production station says so) ...
  EXPECT_TRUE(VerifyReleasedJob(foreignPath, nullptr, kEnglishTexts));
  // ... but not trusted here.
  Checked<OpenedRelease> opened = OpenReleasedJob(station, foreignPath, kEnglishTexts);
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.message.find("which this station does not trust"), std::string::npos)
      << opened.message;

  ReleasedJob staleImage = *job.value;
  staleImage.images[0].sha256[0] = staleImage.images[0].sha256[0] == '0' ? '1' : '0';
  Checked<std::string> stale = SignReleasedJob(staleImage, r.key.privatePem, kEnglishTexts);
  ASSERT_TRUE(stale) << stale.message;
  const std::string stalePath = r.dir.File("stale.dqr");
  WriteText(stalePath, *stale);
  opened = OpenReleasedJob(station, stalePath, kEnglishTexts);
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.message.find("its main image is not the one it was released with"),
            std::string::npos)
      << opened.message;

  ReleasedJob otherVoltage = *job.value;
  otherVoltage.settings.voltage = otherVoltage.settings.voltage == 0 ? 1 : 0;
  Checked<std::string> volt = SignReleasedJob(otherVoltage, r.key.privatePem, kEnglishTexts);
  ASSERT_TRUE(volt) << volt.message;
  const std::string voltPath = r.dir.File("volt.dqr");
  WriteText(voltPath, *volt);
  opened = OpenReleasedJob(station, voltPath, kEnglishTexts);
  ASSERT_TRUE(opened) << opened.message;
  TestStation target;
  SetUpMl630Job(*target, 1024, 99);
  const std::string chipBefore = target->chip.chipName;
  const Verdict taken = TakeReleasedJob(*target, *opened);
  EXPECT_FALSE(taken);
  EXPECT_NE(taken.message.find("does not give the chip and settings"), std::string::npos)
      << taken.message;
  EXPECT_EQ(target->app.releaseName, "");
  EXPECT_EQ(target->mainImage.bytes[1], static_cast<uint8_t>(13 + 99));
  EXPECT_EQ(target->chip.chipName, chipBefore);

  // A name that is no name is not signed at all.
  ReleasedJob unnamed = *job.value;
  unnamed.name = "two\nlines";
  EXPECT_FALSE(SignReleasedJob(unnamed, r.key.privatePem, kEnglishTexts));
  unnamed.name = "";
  EXPECT_FALSE(SignReleasedJob(unnamed, r.key.privatePem, kEnglishTexts));
  EXPECT_FALSE(SignReleasedJob(*job.value, r.key.publicPem, kEnglishTexts));
}

// What the station file says, and what a file that cannot be trusted means: still a production
// station, but one that opens nothing and takes no password.
TEST(ProductionStationFile, WhatIsTrusted) {
  Released r;
  const std::string outside = r.dir.File("outside.pub");
  WriteText(outside, r.key.publicPem);
  fs::create_directories(r.stationDir + "/keys");
  WriteText(r.stationDir + "/keys/eng.pub", r.key.publicPem);
  fs::create_symlink(outside, r.stationDir + "/keys/link.pub");
  struct Case {
    const char* what;
    std::string text;
    bool trusting;
    const char* problem;  // "" none
    mode_t mode = 0644;
    mode_t folderMode = 0755;
  };
  const std::string pem = r.key.publicPem;
  const Case cases[] = {
      {"an inline key", pem, true, ""},
      {"a key file inside the folder", "trust-file = keys/eng.pub\n", true, ""},
      {"comments, blank lines and CR LF", "# x\r\n\r\n  trust-file = keys/eng.pub  \r\n", true, ""},
      {"a key file outside the folder", "trust-file = ../outside.pub\n", false,
       "names a key file that is not a public key inside the program's folder"},
      {"a link out of the folder", "trust-file = keys/link.pub\n", false,
       "names a key file that is not a public key inside the program's folder"},
      {"a key file that is missing", "trust-file = keys/none.pub\n", false,
       "names a key file that is not a public key"},
      {"writable by the group", pem, false, "can be changed by others than its owner", 0664},
      {"writable by everyone", pem, false, "can be changed by others than its owner", 0646},
      {"in a folder others may write to", pem, false, "can be changed by others than its owner",
       0644, 0775},
      {"an unknown line", pem + "trust = keys/eng.pub\n", false, "line 4 is not understood"},
      {"a key block never ended", "-----BEGIN PUBLIC KEY-----\nAAAA\n", false,
       "line 1 is not understood"},
      {"a private key", "-----BEGIN PRIVATE KEY-----\n", false, "line 1 is not understood"},
      {"a password asking for a gigabyte",
       pem + "password = scrypt$1073741824$8$1$AAAAAAAAAAA=$AAAAAAAAAAAAAAAAAAAAAA==\n", false,
       "line 4 is not understood"},
      {"no key at all", "# nothing yet\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r.WriteStationFile(c.text);
    fs::permissions(r.stationDir + "/" + kProductionStationFileName, fs::perms(c.mode));
    fs::permissions(r.stationDir, fs::perms(c.folderMode));
    const ProductionStation station = r.Load();
    fs::permissions(r.stationDir, fs::perms(0755));
    EXPECT_TRUE(station.present);
    EXPECT_EQ(station.Trusting(), c.trusting) << station.problem;
    if (*c.problem) {
      EXPECT_NE(station.problem.find(c.problem), std::string::npos) << station.problem;
    } else {
      EXPECT_EQ(station.problem, "");
    }
    Checked<OpenedRelease> opened = OpenReleasedJob(station, r.released, kEnglishTexts);
    EXPECT_EQ(static_cast<bool>(opened), c.trusting) << opened.message;
    if (!c.trusting) {
      EXPECT_NE(opened.message, "");
    }
  }
  fs::remove(r.stationDir + "/" + kProductionStationFileName);
  EXPECT_FALSE(r.Load().present);
}

// An operator can change a file of their own: a station file that belongs to the account running
// the program trusts no key. Run as root, the check runs as another account in a child.
TEST(ProductionStationFile, AFileOfTheAccountRunningTheProgramTrustsNoKey) {
  auto untrusted = [] {
    Released r;
    const ProductionStation station = r.Load();
    return station.present && !station.Trusting() &&
           station.problem.find("belongs to the account that runs the program") !=
               std::string::npos;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(untrusted());
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(untrusted() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ProductionStationFile, TheEngineersPassword) {
  Released r;
  Checked<std::string> line = MakePasswordLine("correct horse", kEnglishTexts);
  ASSERT_TRUE(line) << line.message;
  EXPECT_EQ(line->rfind("password = scrypt$32768$8$1$", 0), 0u) << *line;
  EXPECT_EQ(line->find("correct horse"), std::string::npos);
  // A fresh salt each time: the same password never gives the same line.
  EXPECT_NE(*MakePasswordLine("correct horse", kEnglishTexts).value, *line);
  EXPECT_FALSE(MakePasswordLine("short", kEnglishTexts));

  r.WriteStationFile(r.key.publicPem + *line + "\n");
  ProductionStation station = r.Load();
  ASSERT_TRUE(station.Trusting()) << station.problem;
  EXPECT_TRUE(CheckEngineerPassword(station, "correct horse", kEnglishTexts));
  for (const char* wrong : {"correct horsE", "correct hors", "", "correct horse "}) {
    const Verdict v = CheckEngineerPassword(station, wrong, kEnglishTexts);
    EXPECT_FALSE(v) << wrong;
    EXPECT_EQ(v.message, kEnglishTexts.passwordWrong);
  }
  // A file others may change may carry a password of theirs: not even the right one is taken.
  fs::permissions(r.stationDir + "/" + kProductionStationFileName, fs::perms(0666));
  station = r.Load();
  const Verdict open = CheckEngineerPassword(station, "correct horse", kEnglishTexts);
  EXPECT_FALSE(open);
  EXPECT_NE(open.message.find("can be changed by others"), std::string::npos) << open.message;

  r.WriteStationFile(r.key.publicPem);
  const Verdict none = CheckEngineerPassword(r.Load(), "correct horse", kChineseTexts);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.message, kChineseTexts.stationNoPassword);
}

TEST(ReleasedJob, OperatorNamesAndFileNames) {
  for (const char* good : {"A", "Li Wei", "badge 004711", "王伟"})
    EXPECT_TRUE(ValidOperatorName(good)) << good;
  for (const char* bad : {"", "two\nlines", "tab\there", "\x7f"})
    EXPECT_FALSE(ValidOperatorName(bad)) << bad;
  EXPECT_FALSE(ValidOperatorName(std::string(65, 'x')));
  EXPECT_FALSE(ValidOperatorName("\xff\xfe"));
  EXPECT_TRUE(IsReleasedJobPath("/line/X-100.dqr"));
  EXPECT_TRUE(IsReleasedJobPath("JOB.DQR"));
  EXPECT_FALSE(IsReleasedJobPath("job.pmw"));
  EXPECT_FALSE(IsReleasedJobPath("a.dqr/job.hex"));
  EXPECT_FALSE(IsReleasedJobPath("dqr"));
}

}  // namespace
}  // namespace dravon
