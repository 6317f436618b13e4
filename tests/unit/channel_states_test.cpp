#include "core/channel_states.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/channel_glance.h"
#include "texts/texts.h"

namespace dravon {
namespace {

// A bar names every step a state can be in, in both editions, and no two steps alike: a new
// state whose step has no words would leave its bar blank while it runs.
TEST(ChannelStates, EveryStepAStateNamesHasItsWordsInBothEditions) {
  for (const Texts* texts : {&kEnglishTexts, &kChineseTexts}) {
    std::set<std::string> seen;
    for (const GaugeStepRow& row : kGaugeSteps) {
      const std::string words = GaugeStepText(*texts, row.step);
      EXPECT_FALSE(words.empty()) << int(row.step);
      EXPECT_TRUE(seen.insert(words).second) << words;
    }
    for (const ChannelStateRow& row : kChannelStates) {
      SCOPED_TRACE(testing::Message() << "state " << int(row.state));
      EXPECT_EQ(StepOfState(row.state), row.step);
      // A table command's step has the words of its own texts (the command table's test).
      if (row.step == GaugeStep::Command) continue;
      EXPECT_EQ(GaugeStepText(*texts, row.step)[0] == '\0', row.step == GaugeStep::None);
    }
  }
}

// The lookup never reads past the table: a value that is no state reads as idle, with no step, no
// driver fragment and no block awaited.
TEST(ChannelStates, AValueThatIsNoStateReadsAsIdle) {
  const ChannelStateRow& row = RowOf(static_cast<ChannelState>(0x77));
  EXPECT_EQ(row.state, ChannelState::Idle);
  EXPECT_EQ(row.step, GaugeStep::None);
  EXPECT_FALSE(row.statusOnly);
  EXPECT_EQ(row.driver, DriverPart::None);
  EXPECT_EQ(row.block, BlockReply::None);
}

}  // namespace
}  // namespace dravon
