// The headers most window test units include, parsed once for every window test program (see
// OrvanPrecompiledHeaders.cmake). The window headers come first: QTest brings its widget helpers only when they are
// there when it is first read.
#pragma once

#include "widgets.h"

#include "test.h"
