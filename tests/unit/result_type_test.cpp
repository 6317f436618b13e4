#include "core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace dravon {
namespace {

Result<int> Half(int n) {
  if (n % 2 != 0) return Fail("odd", BoxKind::Warning);
  return n / 2;
}

Status Check(bool good) {
  if (!good) return Fail("bad");
  return Ok();
}

TEST(ResultType, HoldsAValueOrAFailure) {
  Result<int> good = Half(8);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 4);
  EXPECT_EQ(good.message(), "");

  Result<int> bad = Half(7);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.message(), "odd");
  EXPECT_EQ(bad.failure().box, BoxKind::Warning);

  EXPECT_TRUE(Check(true).ok());
  Status failed = Check(false);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.message(), "bad");
  EXPECT_FALSE(failed.failure().box.has_value());
}

TEST(ResultType, MovesItsValueOut) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
  std::unique_ptr<int> p = std::move(r).value();
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, 5);
}

TEST(ResultType, ShowFailureRaisesOnlyTheBoxTheFailureNames) {
  test::ScriptedHost host;
  ShowFailure(host, Check(true));
  ShowFailure(host, Check(false));  // no box of its own
  ShowFailure(host, Half(3));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(host.boxes[0].text, "odd");
}

}  // namespace
}  // namespace dravon
