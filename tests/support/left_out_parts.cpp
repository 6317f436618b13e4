// The engine-only build (the Windows cross build) has no SQLite, OpenSSL or libpq, so the
// production record, the image digests, released jobs and the line server are not in its engine
// library. The
// unit tests that run there never reach them; should one, it fails here with the reason instead
// of the link failing for every test.
#include <gtest/gtest.h>

#include "images/digests.h"
#include "line/line_server.h"
#include "persistence/production_record.h"
#include "persistence/serial_ledger.h"
#include "release/release.h"

namespace dravon {
namespace {

// The reason appended to each failure, used both in the gtest log and in the error text returned
// to callers.
constexpr char kLeftOut[] = "left out of the engine-only build (no SQLite, OpenSSL or libpq)";

// Adds a non-fatal gtest failure naming what was reached, copies the same sentence into error when
// one is given, and always returns false so the boolean stubs can return its result directly; for
// example, LeftOut("the released job", &e) sets e to "the released job is left out of the
// engine-only build (no SQLite, OpenSSL or libpq)".
bool LeftOut(const char* what, std::string* error = nullptr) {
  ADD_FAILURE() << what << " is " << kLeftOut;
  if (error) *error = std::string(what) + " is " + kLeftOut;
  return false;
}

}  // namespace

// Returns nullptr with error filled, so a caller that checks the pointer sees both the failure and
// its reason.
std::unique_ptr<ProductionRecord> ProductionRecord::Open(const std::string&, Mode,
                                                         std::string& error) {
  LeftOut("the production record", &error);
  return nullptr;
}
ProductionRecord::~ProductionRecord() = default;
// The 0 returned is not a real time; the test has already failed through LeftOut.
int64_t ProductionRecord::NowUs() {
  LeftOut("the production record");
  return 0;
}
bool ProductionRecord::AddAttempt(const ChipAttempt&, std::string& error) {
  return LeftOut("the production record", &error);
}
bool ProductionRecord::AddOfflineReport(const OfflineReport&, std::string& error) {
  return LeftOut("the production record", &error);
}
bool ProductionRecord::AddBatch(const std::vector<QueuedRow>&, std::string& error) {
  return LeftOut("the production record", &error);
}
bool ProductionRecord::Query(const RecordFilter&, std::vector<StoredAttempt>&, std::string& error) {
  return LeftOut("the production record", &error);
}
bool ProductionRecord::Count(const RecordFilter&, int64_t&, std::string& error) {
  return LeftOut("the production record", &error);
}
// With no error parameter, only the gtest failure reports the problem, and the empty path is the
// result.
std::string RecordPathIn(const std::string&) {
  LeftOut("the production record");
  return {};
}
std::string LocalTimeText(int64_t) {
  LeftOut("the production record's time text");
  return {};
}
bool ParseLocalTime(const std::string&, bool, int64_t&) {
  return LeftOut("the production record's time text");
}

std::unique_ptr<RecordSerialLedger> RecordSerialLedger::Open(const std::string&,
                                                             std::string& error) {
  LeftOut("the serial-number ledger", &error);
  return nullptr;
}
RecordSerialLedger::~RecordSerialLedger() = default;
bool RecordSerialLedger::Highest(const std::string&, std::optional<uint32_t>&, std::string& error) {
  return LeftOut("the serial-number ledger", &error);
}
bool RecordSerialLedger::Given(const std::string&, uint32_t, std::string& error) {
  return LeftOut("the serial-number ledger", &error);
}

ImageDigest DigestOf(std::span<const std::span<const uint8_t>>) {
  LeftOut("the image digest");
  return {};
}

// The members are still stored from the arguments; a constructor can only report through the gtest
// failure.
LineServer::LineServer(std::string conninfo, const std::atomic<bool>* stop)
    : conninfo_(std::move(conninfo)), stop_(stop) {
  LeftOut("the line server");
}
LineServer::~LineServer() = default;
// Returns empty text and, unlike the other stubs here, adds no test failure.
std::string LineServer::Where() const {
  return {};
}

ProductionStation LoadProductionStation(const std::string&, const Texts&) {
  LeftOut("the production station file");
  return {};
}
// The reason is gathered in a local because the Verdict, with false and that text, is the only way
// back to the caller.
Verdict CheckEngineerPassword(const ProductionStation&, std::string_view, const Texts&) {
  std::string error;
  LeftOut("the engineer's password", &error);
  return {false, error};
}
// A Checked with no value and the reason text, the same shape used by OpenReleasedJob and
// VerifyReleasedJob below.
Checked<std::string> MakePasswordLine(std::string_view, const Texts&) {
  std::string error;
  LeftOut("the engineer's password", &error);
  return {std::nullopt, error};
}
Checked<OpenedRelease> OpenReleasedJob(const ProductionStation&, const std::string&, const Texts&) {
  std::string error;
  LeftOut("the released job", &error);
  return {std::nullopt, error};
}
Checked<ReleasedJob> VerifyReleasedJob(const std::string&, const std::vector<TrustedKey>*,
                                       const Texts&) {
  std::string error;
  LeftOut("the released job", &error);
  return {std::nullopt, error};
}
// Returns false straight from LeftOut, after recording the failure.
bool ReleasedProjectMatches(const OpenedRelease&) {
  return LeftOut("the released job");
}

}  // namespace dravon
