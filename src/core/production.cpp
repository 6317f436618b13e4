/*
 * Converts chip operations to the names stored and exported by the production record, and back.
 * OperationNamed tries each value from None through Options and returns the first whose name
 * matches, so "" gives None and an unknown name gives nullopt.
 */
#include "core/production.h"

namespace dravon {

std::string_view OperationName(ChipOperation operation) {
  switch (operation) {
    case ChipOperation::None:
      return "";
    case ChipOperation::Auto:
      return "auto";
    case ChipOperation::Program:
      return "program";
    case ChipOperation::Verify:
      return "verify";
    case ChipOperation::Erase:
      return "erase";
    case ChipOperation::Blank:
      return "blank";
    case ChipOperation::Read:
      return "read";
    case ChipOperation::Download:
      return "download";
    case ChipOperation::OfflineStart:
      return "off-line start";
    case ChipOperation::Options:
      return "options";
  }
  // Reached only for a value outside the enumerators; it reads like None.
  return "";
}

std::optional<ChipOperation> OperationNamed(std::string_view name) {
  // This loop depends on the enum's values running contiguously from 0 to Options.
  for (int i = 0; i <= static_cast<int>(ChipOperation::Options); ++i) {
    const auto operation = static_cast<ChipOperation>(i);
    if (OperationName(operation) == name) return operation;
  }
  return std::nullopt;
}

}  // namespace dravon
