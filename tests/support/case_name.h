// Names each instance of a table-driven test after its case's `name` field.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testsupport {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

/// Prints a case as its name, so that test names stay the same from run to run. Made
/// visible to a test file's own namespace with `using testsupport::PrintTo;`.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace testsupport
