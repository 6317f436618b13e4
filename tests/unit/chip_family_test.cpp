/*
 * Checks FamilyOf against ChipCatalogue(): each vendor index of the catalogue must give a family
 * and the named vendor constants their own family objects, while any index past the catalogue
 * gives nullptr. It also checks that asking the kVendorIndie, kVendorLapis and kVendorMeiren
 * families for an option dialog returns false and raises no box.
 */
#include "chips/chip_family.h"

#include <gtest/gtest.h>

#include "chips/catalogue.h"
#include "chips/families.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

TEST(ChipFamily, EveryVendorOfTheCatalogueHasItsFamilyAndNoOtherIndexHasOne) {
  const size_t vendors = ChipCatalogue().size();
  for (size_t v = 0; v < vendors; ++v)
    EXPECT_NE(FamilyOf(static_cast<uint8_t>(v)), nullptr) << v;
  // The first index past the catalogue and the largest uint8_t, 255, both give nullptr rather than
  // reading past the table.
  EXPECT_EQ(FamilyOf(static_cast<uint8_t>(vendors)), nullptr);
  EXPECT_EQ(FamilyOf(255), nullptr);
  EXPECT_EQ(FamilyOf(kVendorAutoChip), &Ac78Family());
  EXPECT_EQ(FamilyOf(kVendorIndie), &IndieFamily());
  EXPECT_EQ(FamilyOf(kVendorLapis), &LapisFamily());
  EXPECT_EQ(FamilyOf(kVendorAucuic), &AucuFamily());
  EXPECT_EQ(FamilyOf(kVendorMeiren), &Mr88fFamily());
}

TEST(ChipFamily, OnlyTheFamiliesWithOptionDataHaveAnOptionDialog) {
  for (uint8_t v : {kVendorIndie, kVendorLapis, kVendorMeiren}) {
    TestStation s;
    // A fresh TestStation for each family, so a box raised by one family cannot be counted against
    // the next.
    EXPECT_FALSE(FamilyOf(v)->RunOptionDialog(*s)) << int{v};
    EXPECT_TRUE(s.host.boxes.empty());
  }
}

}  // namespace
}  // namespace dravon
