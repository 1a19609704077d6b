// libtiff, libspng, libexif and zlib are opened on first use: a missing library, or one without the
// functions the formats call, makes the reader or writer fail with the loader's reason (or,
// for EXIF, leaves the picture as stored with a note), never crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/exif_orientation.h"
#include "formats/png_reader.h"
#include "formats/png_writer.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_writer.h"
#include "platform/shared_library.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class FormatLibrariesTest : public test::PixavueTest {
 protected:
  // Runs `body` in a child process (each library is opened once per process) after
  // redirecting `soname` to `replacement`; returns what the body returned, or why it failed.
  std::string InChild(const char* soname, const char* replacement,
                      const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      SharedLibrary::RedirectForTesting(soname, replacement);
      const std::string out = body();
      const bool sent = write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
      _exit(sent ? 0 : 3);
    }
    close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return "child ended with status " + std::to_string(status) + ": " + out;
    return out;
  }

  // Every message box shown so far, one a line.
  std::string Shown() {
    std::string all;
    for (const auto& m : platform_.Messages()) all += m.request.title + ": " + m.request.text + "\n";
    return all;
  }

  test::ScratchDir dir_;
};

TEST_F(FormatLibrariesTest, AMissingLibraryOrFunctionIsTheReadersOrWritersError) {
  const uint8_t grey[256 * 3] = {};
  const uint8_t pixels[4] = {0, 1, 1, 0};
  const std::string tiffFile = dir_.File("in.tif"), pngFile = dir_.File("in.png");
  // The loader's check comes before any parsing: a signature is all the files need.
  ASSERT_TRUE(test::WriteFileBytes(tiffFile, {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(test::WriteFileBytes(pngFile, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  auto load = [&](auto loader, const std::string& path) {
    return [=, this] {
      int32_t w = 0, h = 0, colors = 0;
      uint8_t r[256], g[256], b[256];
      PictureInfo info{};
      const bool loaded = static_cast<bool>(
          loader(path.c_str(), &w, &h, r, g, b, &colors, &info, *SettingsSnapshot()));
      return (loaded ? std::string("loaded\n") : "") + Shown();
    };
  };
  auto save = [&](const std::string& name, auto writer) {
    return [=, this] {
      const std::string path = dir_.File(name);
      const int result = writer(path.c_str());
      return (result == kWriteOk ? std::string("written\n") : "") +
             (std::filesystem::exists(path) ? "file left\n" : "") + Shown();
    };
  };
  const std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                     1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  auto orientation = [&] {
    const int value = ExifOrientation(exif.data(), exif.size());
    PictureInfo info{};
    NoteUprightTurn(info, value);
    return "orientation " + std::to_string(value) + "\n" + info.note;
  };

  const struct {
    const char* soname;
    const char* firstFunction;
    std::function<std::string()> body;
    std::string expected;  // before the loader's reason
  } kCases[] = {
      {PIXAVUE_TIFF_SONAME, "TIFFClientOpenExt", load(LoadTIFF, tiffFile),
       "Tiff Error: TIFF files cannot be read without libtiff: "},
      {PIXAVUE_TIFF_SONAME, "TIFFClientOpenExt",
       save("out.tif", [&](const char* p) {
         return WriteTIFF(p, pixels, 2, 2, grey, grey, grey, 2, kSaveFullColor, kTiffLzw);
       }),
       "Tiff Error: Pixavue Tiff read error: TIFF files cannot be written without libtiff: "},
      {PIXAVUE_SPNG_SONAME, "spng_ctx_new", load(LoadPNG, pngFile),
       "PNG Error: PNG files cannot be read without libspng: "},
      {PIXAVUE_SPNG_SONAME, "spng_ctx_new",
       save("out.png", [&](const char* p) {
         return WritePNG(p, pixels, 2, 2, grey, grey, grey, 2, *SettingsSnapshot());
       }),
       "PNG Save Error: PNG files cannot be written without libspng: "},
      {PIXAVUE_ZLIB_SONAME, "crc32", load(LoadPNG, pngFile),
       "PNG Error: PNG files cannot be read without zlib: "},
      {PIXAVUE_EXIF_SONAME, "exif_data_new", orientation,
       "orientation 0\nEXIF orientation not read: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    // No such library; and a library (the C library) without the functions.
    const std::string missing =
        InChild(c.soname, "libpixavue-absent.so.0", c.body);
    EXPECT_EQ(missing.rfind(c.expected + "libpixavue-absent.so.0: cannot open shared object file",
                            0),
              0u)
        << missing;
    const std::string lacking = InChild(c.soname, "libc.so.6", c.body);
    EXPECT_EQ(lacking.rfind(c.expected, 0), 0u) << lacking;
    EXPECT_NE(lacking.find(std::string("undefined symbol: ") + c.firstFunction), std::string::npos)
        << lacking;
  }
}

}  // namespace
}  // namespace pixavue
