// Decoding with an independent program: writers' output is checked by decoders that are not
// ours (netpbm's converters, for example), never only by our own readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixavue::test {

// True when `program` is an executable on PATH (or an executable path).
bool ToolAvailable(const std::string& program);

// Skips the current test when a decoder is not installed (scripts/install-deps.sh lists them).
#define PIXAVUE_REQUIRE_TOOL(program)                                                    \
  do {                                                                                   \
    if (!::pixavue::test::ToolAvailable(program))                                        \
      GTEST_SKIP() << program << " not installed (see scripts/install-deps.sh)";         \
  } while (0)

// Runs `commandLine` without a shell (split at white space, no quoting, the first word looked up
// on PATH) and collects its standard output. False when it cannot be started or exits with a
// non-zero status; `error` then says why (with the program's error output).
bool RunTool(const std::string& commandLine, std::vector<uint8_t>& output,
             std::string* error = nullptr);

// Runs `commandLine` without a shell (split at white space, no quoting, the first word looked
// up on PATH) and reads the picture the program writes to its standard output or, when
// `outputPath` is given, to that file. The picture may be any Netpbm kind (P1-P6; maxval above
// 255 scaled to 0-255). False when the program cannot be started, exits with a non-zero status
// or writes no readable picture; `error` then says why (with the program's error output).
bool DecodeWithTool(const std::string& commandLine, RgbImage& out, std::string* error = nullptr,
                    const std::string& outputPath = {});

// Reads any Netpbm kind (P1-P6) from memory as RGB, top row first; bitmaps give black for a
// set pixel. False when the data is not a complete picture.
bool ParsePnm(const std::vector<uint8_t>& bytes, RgbImage& out);

}  // namespace pixavue::test
