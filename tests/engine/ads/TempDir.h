// The tests' temporary folder, under the name the ads tests use.
#pragma once

#include "tests/support/TempDir.h"

namespace adstest {
using testsupport::TempDir;
}  // namespace adstest
