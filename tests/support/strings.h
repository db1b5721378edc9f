// Strings for tests: the file services take the common string, which lives in a string
// space; these give a test one of its own, made from a text, that lasts the whole test.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

#include "dosfile/dosfile.h"

namespace testsupport {

/// A string of the tests' own string space holding `text`; valid until the process ends.
dosfile::String& Str(std::string_view text);
/// A string of `length` bytes of `fill`.
dosfile::String& Str(std::size_t length, char fill);
/// The tests' string space, for tests of the space itself.
dosfile::StringSpace& TestStrings();

}  // namespace testsupport
