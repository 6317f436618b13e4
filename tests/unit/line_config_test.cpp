// DravonLine.conf: what a station makes of the lines an engineer typed, and the connection
// string as messages show it.
#include "line/line_config.h"

#include <gtest/gtest.h>

namespace dravon {
namespace {

TEST(LineConfig, WhatEachTextGives) {
  struct Case {
    const char* text;
    bool hasServer;
    bool serverSerials;
    uint32_t block;
    size_t problems;
  };
  const Case cases[] = {
      {"", false, false, 100, 0},
      {"# only a comment\n\n", false, false, 100, 0},
      {"server=host=db1 dbname=line\n", true, false, 100, 0},
      {"server = host=db1\r\nserials=server\r\nproduct=ECU-7\r\n", true, true, 100, 0},
      // Line numbers need a product and a server; without them the panel numbers are kept.
      {"server=host=db1\nserials=server\n", true, false, 100, 1},
      {"serials=server\nproduct=ECU-7\n", false, false, 100, 1},
      {"server=host=db1\nblock=0\n", true, false, 100, 1},
      {"server=host=db1\nblock=250\n", true, false, 250, 0},
      {"server=host=db1\nblock=99999999999999999999\n", true, false, 100, 1},
      {"server=host=db1\nserials=sometimes\n", true, false, 100, 1},
      {"server=host=db1\nno equals sign here\nsever=typo\n", true, false, 100, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const LineConfig config = ParseLineConfig(c.text, problems);
    EXPECT_EQ(!config.server.empty(), c.hasServer) << c.text;
    EXPECT_EQ(config.serverSerials, c.serverSerials) << c.text;
    EXPECT_EQ(config.block, c.block) << c.text;
    EXPECT_EQ(problems.size(), c.problems) << c.text;
  }
}

TEST(LineConfig, TheConnectionStringReachesLibpqAsItStands) {
  std::vector<std::string> problems;
  const std::string conninfo =
      "host=db1 port=5433 dbname=line user=station password='p w=\\'x' sslmode=verify-full "
      "sslrootcert=/etc/line/ca.pem";
  const LineConfig config = ParseLineConfig("server=" + conninfo + "\n", problems);
  EXPECT_EQ(config.server, conninfo);
  EXPECT_TRUE(problems.empty());
}

TEST(LineConfig, MessagesNameTheServerWithoutThePassword) {
#ifdef DRAVON_WITHOUT_LIBPQ
  GTEST_SKIP() << "libpq reads the connection string";
#endif
  EXPECT_EQ(ConninfoHost("host=db1 port=5433 password=secret dbname=line"), "db1:5433");
  EXPECT_EQ(ConninfoHost("postgresql://station:secret@db2/line"), "db2:5432");
}

}  // namespace
}  // namespace dravon
