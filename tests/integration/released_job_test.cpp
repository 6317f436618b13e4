// A released job on simulated units: it runs as its project would, and every row it leaves
// names the release, its digest and the operator of the click.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/project_commands.h"
#include "operations/commands.h"
#include "operations/job_options.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"
#include "release/release.h"
#include "support/sim_bench.h"
#include "support/stored_rows.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

namespace fs = std::filesystem;
using sim::UnitOptions;
using test::SimBench;

// The engineer's side: a project released with his key into the bench's folder, and a station
// file there that trusts the key.
std::string ReleaseInto(SimBench& b, const std::string& name,
                        const std::function<void(Station&)>& panel) {
  test::TestStation engineer;
  test::SetUpMl630Job(*engineer, 8192, 3);
  if (panel) panel(*engineer);
  EXPECT_TRUE(GatherJobOptions(*engineer));
  const std::string project = b.dir.File("job.pmw");
  EXPECT_TRUE(SaveProject(*engineer, project));
  Checked<KeyPairPem> key = GenerateKeyPair(kEnglishTexts);
  EXPECT_TRUE(key) << key.message;
  Checked<std::string> text =
      ReleaseJob(*engineer, project, name, "", key->privatePem, 1'765'555'200'000'000);
  EXPECT_TRUE(text) << text.message;
  const std::string path = b.dir.File("job.dqr");
  std::ofstream(path, std::ios::binary) << *text;
  const std::string cfg = b.dir.File(kProductionStationFileName);
  std::ofstream(cfg, std::ios::binary) << key->publicPem;
  fs::permissions(cfg, fs::perms(0644));
  fs::permissions(b.dir.path(), fs::perms(0755));
  return path;
}

struct ReleasedBench {
  explicit ReleasedBench(int units, UnitOptions options = {},
                         const std::function<void(Station&)>& panel = {})
      : b(std::vector<UnitOptions>(units, options)) {
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    path = ReleaseInto(b, "X-100 rev C", panel);
    const ProductionStation station = LoadProductionStation(b.dir.path().string(), kEnglishTexts);
    Checked<OpenedRelease> opened = OpenReleasedJob(station, path, kEnglishTexts);
    EXPECT_TRUE(opened) << opened.message;
    digest = opened->job.digest;
    const Verdict taken = TakeReleasedJob(s, *opened);
    EXPECT_TRUE(taken) << taken.message;
    std::string error;
    auto record =
        ProductionRecord::Open(b.dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
    EXPECT_TRUE(record) << error;
    s.record.sink = std::move(record);
    b.host.boxes.clear();
  }
  bool Run(double maxMs = 60000) {
    return b.RunUntil(
        [this] {
          return std::none_of(b->channels.begin(), b->channels.end(),
                              [](const Channel& c) { return c.busy; });
        },
        maxMs);
  }
  ProductionRecord& Record() { return *StationRecord(b.station()); }

  SimBench b;
  std::string path;
  std::string digest;
};

// The operator named at the click is the one on its rows, whoever takes over while the chips
// are programmed; the next click names the new one.
TEST(ReleasedJobRun, RowsNameTheReleaseAndTheOperatorOfTheClick) {
  ReleasedBench j(2);
  Station& s = j.b.station();
  s.app.operatorName = "Li Wei";
  AutoSpdBtnClick(s);
  s.app.operatorName = "Zhang Min";  // the shift changes while the chips are programmed
  ASSERT_TRUE(j.Run());
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());

  std::vector<StoredAttempt> rows;
  std::string error;
  ASSERT_TRUE(j.Record().Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 4u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(rows[i].attempt.passed) << rows[i].attempt.message;
    EXPECT_EQ(rows[i].attempt.chip, "ML630Q464");
    EXPECT_EQ(rows[i].attempt.project, j.path);
    EXPECT_EQ(rows[i].attempt.releaseName, "X-100 rev C");
    EXPECT_EQ(rows[i].attempt.releaseDigest, j.digest);
    EXPECT_EQ(rows[i].attempt.operatorName, i < 2 ? "Li Wei" : "Zhang Min");
    EXPECT_EQ(rows[i].attempt.sha256.size(), 64u);
  }
  RecordFilter filter;
  filter.operatorName = "Li Wei";
  filter.release = j.digest;
  int64_t count = 0;
  ASSERT_TRUE(j.Record().Count(filter, count, error)) << error;
  EXPECT_EQ(count, 2);

  // Another job loaded afterwards runs as no release.
  test::TestStation engineer;
  test::SetUpMl630Job(*engineer, 1024, 9);
  ASSERT_TRUE(GatherJobOptions(*engineer));
  const std::string plain = j.b.dir.File("plain.pmw");
  ASSERT_TRUE(SaveProject(*engineer, plain));
  ASSERT_EQ(LoadProject(s, plain), kProjectOk);
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  rows.clear();
  ASSERT_TRUE(j.Record().Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5].attempt.releaseName, "");
  EXPECT_EQ(rows[5].attempt.releaseDigest, "");
  EXPECT_EQ(rows[5].attempt.operatorName, "Zhang Min");
}

// A setting changed after the release was opened (at a station that is not in production mode,
// or after the engineer left it) makes a job that was never released: its rows must not name
// the release.
TEST(ReleasedJobRun, ASettingChangedAfterOpeningIsNoLongerTheRelease) {
  const struct {
    const char* what;
    void (*change)(Station&);
  } cases[] = {
      {"blank check", [](Station& s) { s.panel.settings.blankCheck ^= true; }},
      {"voltage", [](Station& s) { s.panel.settings.voltage ^= 1; }},
      {"a byte of the image", [](Station& s) { s.mainImage.bytes[100] ^= 0x01; }},
      {"the data flash", [](Station& s) { s.eepImage[3] ^= 0x80; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleasedBench j(1);
    Station& s = j.b.station();
    s.app.operatorName = "Li Wei";
    c.change(s);
    AutoSpdBtnClick(s);
    ASSERT_TRUE(j.Run());
    std::vector<StoredAttempt> rows;
    std::string error;
    ASSERT_TRUE(j.Record().Query({}, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].attempt.releaseName, "");
    EXPECT_EQ(rows[0].attempt.releaseDigest, "");
  }
}

// Each click moves the serial number on, and the job stays the release it was.
TEST(ReleasedJobRun, SerialNumbersMovingOnKeepTheRelease) {
  ReleasedBench j(2, {}, [](Station& s) {
    s.panel.settings.serialNumbers = true;
    s.panel.onlineSerials = true;
    s.panel.settings.serialInitial = 0x00000100;
    s.panel.settings.serialGain = 1;
    s.panel.settings.serialAddress = 0x10001000;
  });
  Station& s = j.b.station();
  for (int click = 0; click < 2; ++click) {
    AutoSpdBtnClick(s);
    ASSERT_TRUE(j.Run());
  }
  std::vector<StoredAttempt> rows;
  std::string error;
  ASSERT_TRUE(j.Record().Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 4u);
  std::set<uint32_t> serials;
  for (const StoredAttempt& r : rows) {
    EXPECT_TRUE(r.attempt.passed) << r.attempt.message;
    EXPECT_EQ(r.attempt.releaseName, "X-100 rev C");
    ASSERT_TRUE(StoredSerial(r).has_value());
    serials.insert(*StoredSerial(r));
  }
  EXPECT_EQ(serials.size(), 4u);
}

// A released job downloaded into the programmers: their own chips' reports name it too.
TEST(ReleasedJobRun, OfflineReportsNameTheDownloadedRelease) {
  UnitOptions o;
  o.offlineChips = 2;
  ReleasedBench j(1, o);
  Station& s = j.b.station();
  s.app.operatorName = "badge 0042";
  SpdBtnDownLoadClick(s);
  ASSERT_TRUE(j.Run());
  std::vector<StoredReport> reports;
  std::string error;
  ASSERT_TRUE(j.b.RunUntil(
      [&] {
        reports.clear();
        return j.Record().QueryOffline({}, reports, error) && reports.size() == 2;
      },
      60000))
      << error;
  for (const StoredReport& r : reports) {
    EXPECT_EQ(r.report.releaseName, "X-100 rev C");
    EXPECT_EQ(r.report.releaseDigest, j.digest);
    EXPECT_EQ(r.report.operatorName, "badge 0042");
  }
}

}  // namespace
}  // namespace dravon
