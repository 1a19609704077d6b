// Decoding a file with a program that is not ours (netpbm, libjpeg's djpeg, ImageMagick, ...),
// to check that what our writers produce is read the same way elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixavue::test {

// True when `program` is found on the PATH.
bool ProgramOnPath(const std::string& program);

// Runs `command` (a program and its arguments; no shell, standard error discarded) and
// collects what it writes to standard output. False, with the reason in `error`, when it
// cannot be run or does not exit with 0.
bool RunProgram(const std::vector<std::string>& command, std::vector<uint8_t>& output,
                std::string* error = nullptr);

// Runs `command` with `file` appended as the last argument and reads the PBM, PGM or PPM
// picture (binary or plain, maxval up to 255) it writes to standard output, as RGB. False, with
// the reason in `error`, when the program cannot be run, fails, or writes no such picture.
bool DecodeWithProgram(const std::vector<std::string>& command, const std::string& file,
                       RgbImage& out, std::string* error = nullptr);

}  // namespace pixavue::test
