/*
 * Keeps controls by name in a sorted map; before Close, operator[] also creates names, and after
 * it only names already present reach the map.
 */
#include "core/window_model.h"

#include <stdexcept>

namespace dravon {
namespace {

[[noreturn]] void UnknownControl(std::string_view name) {
  throw std::logic_error("the main window has no control named '" + std::string(name) + "'");
}

}  // namespace

Control& WindowModel::operator[](std::string_view name) {
  auto it = controls_.find(name);
  if (it != controls_.end()) return it->second;
  // Only while the set is open does a new name become a control.
  if (!closed_) return controls_.emplace(std::string(name), Control{}).first->second;
  if (checkNames) UnknownControl(name);
  // Reset on each use, so writes through an earlier unknown name are not seen.
  spare_ = Control{};
  return spare_;
}

Control& WindowModel::At(std::string_view name) {
  auto it = controls_.find(name);
  if (it == controls_.end()) UnknownControl(name);
  return it->second;
}

const Control& WindowModel::At(std::string_view name) const {
  auto it = controls_.find(name);
  if (it == controls_.end()) UnknownControl(name);
  return it->second;
}

const Control* WindowModel::Find(std::string_view name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : &it->second;
}

}  // namespace dravon
