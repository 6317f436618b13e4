// The tests' own PostgreSQL server (ctest fixture pg_server): its connection string, a schema of
// each test's own on it, and the server stopped and started again as a crash or a pulled cable
// would stop it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "line/line_server.h"

namespace dravon::test {

inline std::string TestServerDir() {
  const char* dir = std::getenv("DRAVON_TEST_PG_DIR");
  return dir ? dir : "";
}

// The server's connection string; empty when the fixture did not start one.
inline std::string TestServerConninfo() {
  std::ifstream in(TestServerDir() + "/conninfo");
  std::string line;
  std::getline(in, line);
  return line;
}

// A schema of this test's own (a fresh name each time), and the connection string whose
// search_path puts the line's tables in it.
inline std::string FreshSchemaConninfo(const std::string& base, const std::string& label) {
  std::random_device r;
  const std::string schema = "t_" + label + "_" + std::to_string(r() % 1000000000u);
  LineServer admin(base);
  std::string error;
  EXPECT_TRUE(admin.Connect(error, false)) << error;
  EXPECT_TRUE(admin.Exec(("CREATE SCHEMA " + schema).c_str(), {}, nullptr, error)) << error;
  return base + " options='-csearch_path=" + schema + "'";
}

// pg_test_server.sh kill / restart on the fixture's server.
inline void ServerAction(const std::string& action) {
  const std::string command =
      std::string(DRAVON_TEST_PG_SCRIPT) + " " + action + " " + TestServerDir() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Rows of one query, for checks.
inline std::vector<PgRow> Query(const std::string& conninfo, const std::string& sql) {
  LineServer s(conninfo);
  std::string error;
  std::vector<PgRow> rows;
  EXPECT_TRUE(s.Connect(error, false)) << error;
  EXPECT_TRUE(s.Exec(sql.c_str(), {}, &rows, error)) << error;
  return rows;
}

// Every number the server holds as unused, once per report of it: the runs of each block's
// step in dravon_unused_ranges, and what an earlier version put in dravon_unused_serials.
inline std::multiset<uint32_t> UnusedNumbers(const std::string& conninfo) {
  std::multiset<uint32_t> numbers;
  for (const char* table : {"dravon_unused_serials", "dravon_unused_ranges"}) {
    const auto exists = Query(conninfo, std::string("SELECT to_regclass('") + table + "') IS NULL");
    if (exists.empty() || exists[0][0] == "t") continue;
    for (const auto& row : Query(conninfo, std::string("SELECT u.first_serial, u.count, b.step"
                                                       " FROM ") +
                                               table +
                                               " u JOIN dravon_serial_blocks b"
                                               " ON b.uid = u.block_uid")) {
      const uint64_t first = std::stoull(*row[0]);
      for (uint64_t i = 0; i < std::stoull(*row[1]); ++i)
        numbers.insert(static_cast<uint32_t>(first + i * std::stoull(*row[2])));
    }
  }
  return numbers;
}

#define REQUIRE_TEST_SERVER(conninfo)                                \
  const std::string conninfo = ::dravon::test::TestServerConninfo(); \
  if (conninfo.empty()) GTEST_FAIL() << "no test server: run under ctest (fixture pg_server)"

}  // namespace dravon::test
