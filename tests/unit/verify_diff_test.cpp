// The read-back diff as each edition shows it: which block, when, how many bytes differ, and the
// first of them; a diff asked for before any verify failed is a box that says so.
#include "app/verify_diff.h"

#include <gtest/gtest.h>

#include <vector>

#include "operations/chains.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

TEST(VerifyDiffView, EachEditionSaysWhichBlockAndHowManyBytes) {
  struct Case {
    const Texts* texts;
    const char* summary;
    std::vector<std::string> columns;
  };
  const Case cases[] = {
      {&kEnglishTexts,
       "C10, Data flash block at 0x03027000 (4096 bytes), failed at 14:03:22: 300 bytes differ; "
       "the first 256 are listed.",
       {"Address", "Expected", "Found", "Bits set", "Bits cleared"}},
      {&kChineseTexts,
       "C10，数据闪存 "
       "0x03027000起的块（4096字节），失败于14:03:22：有300个字节不同，下面列出前256个。",
       {"地址", "期望值", "读出值", "置1的位", "清0的位"}},
  };
  for (const Case& c : cases) {
    TestStation s(*c.texts);
    VerifyDiffModel model;
    EXPECT_FALSE(PrepareVerifyDiff(*s, model));
    VerifyDiff1Click(*s);
    ASSERT_EQ(s.host.boxes.size(), 1u);
    EXPECT_EQ(s.host.boxes[0].text, c.texts->verifyDiffNone);
    EXPECT_TRUE(s.host.dialogsRun.empty());

    std::vector<uint8_t> expected(4096, 0x00);
    std::vector<uint8_t> chip(4096, 0x00);
    for (size_t i = 0; i < 300; ++i)
      chip[4095 - i] = 0x01;
    KeepVerifyDiff(*s, 9, expected.data(), chip.data(), chip.size(), 0x03027000, true);
    ASSERT_TRUE(PrepareVerifyDiff(*s, model));
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(model.pages[0].name, "C10");
    EXPECT_EQ(model.pages[0].summary, c.summary);
    EXPECT_EQ(model.columns, c.columns);
    ASSERT_EQ(model.pages[0].rows.size(), 256u);
    // The first differences in address order: the block's last 300 bytes begin at 0xED4.
    EXPECT_EQ(model.pages[0].rows[0],
              (VerifyDiffRow{"0x03027ED4", "0x00", "0x01", "00000001", "00000000"}));
    EXPECT_EQ(model.pages[0].rows[255][0], "0x03027FD3");
  }
}

// One byte is one byte: the summary does not say "1 bytes differ; the first 1 are listed".
TEST(VerifyDiffView, OneDifferingByteIsSaidSo) {
  TestStation s;
  std::vector<uint8_t> expected(4096, 0x00);
  std::vector<uint8_t> chip(4096, 0x00);
  chip[7] = 0x80;
  KeepVerifyDiff(*s, 0, expected.data(), chip.data(), chip.size(), 0x10000000, false);
  VerifyDiffModel model;
  ASSERT_TRUE(PrepareVerifyDiff(*s, model));
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(model.pages[0].summary,
            "C1, Main flash block at 0x10000000 (4096 bytes), failed at 14:03:22: 1 byte differs; "
            "it is listed.");
}

}  // namespace
}  // namespace dravon
