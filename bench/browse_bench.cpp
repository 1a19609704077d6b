// Scanning a folder of 100,000 files with the Open File dialog's masks, and sorting and
// formatting the lines of a full file list. Each scan benchmark runs in the "C" locale and in
// C.UTF-8 (the program runs in the user's locale, usually UTF-8, where fnmatch works on
// characters).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "browse/directory_listing.h"
#include "settings/settings.h"

namespace pixavue {
namespace {

constexpr int kFiles = 100000;

// The folder: 2/3 "IMG_nnnnnn.JPG", 1/3 "picnnnnnn.gif", 100 subfolders. Made once, removed
// at exit.
const std::string& BigFolder() {
  static std::string path = [] {
    std::string base = std::filesystem::temp_directory_path().string() + "/pixavue-benchXXXXXX";
    if (!mkdtemp(base.data())) std::abort();
    char name[64];
    for (int i = 0; i < kFiles; ++i) {
      if (i % 3 == 2)
        std::snprintf(name, sizeof name, "/pic%06d.gif", i);
      else
        std::snprintf(name, sizeof name, "/IMG_%06d.JPG", i);
      int fd = open((base + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) std::abort();
      close(fd);
    }
    for (int i = 0; i < 100; ++i) std::filesystem::create_directory(base + "/dir" + std::to_string(i));
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(BigFolder(), ec);
    });
    return base;
  }();
  return path;
}

void UseLocale(benchmark::State& state) {
  const char* locale = state.range(0) ? "C.UTF-8" : "C";
  if (!std::setlocale(LC_ALL, locale)) state.SkipWithError("locale not available");
  state.SetLabel(locale);
}

void Scan(benchmark::State& state, const char* mask) {
  const std::string& folder = BigFolder();
  UseLocale(state);
  size_t files = 0;
  for (auto _ : state) {
    DirectoryListing listing = ScanDirectory(mask, folder);
    files = listing.files.size();
    benchmark::DoNotOptimize(listing);
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(kFiles + 100) * state.iterations(), benchmark::Counter::kIsRate);
  std::setlocale(LC_ALL, "C");
}

// Every file matches: the scan stops matching after 1000 but still reads the whole folder.
void BM_ScanStarDotStar(benchmark::State& state) { Scan(state, "*.*"); }
// Two masks, 1000 files each.
void BM_ScanTwoMasks(benchmark::State& state) { Scan(state, "*.gif;*.jpg"); }
// No file matches: every name is tried against the mask.
void BM_ScanNoMatch(benchmark::State& state) { Scan(state, "*.tif"); }
// Ten masks of which none matches: the worst case of matching, a million tries.
void BM_ScanTenMasksNoMatch(benchmark::State& state) {
  Scan(state, "*.tif *.tga *.pcx *.bmp *.ras *.xbm *.ppm *.pgm *.rle *.met");
}
BENCHMARK(BM_ScanStarDotStar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanTwoMasks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanNoMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanTenMasksNoMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A full list (ten masks of 1000 files): sort and make the lines.
void BM_SortAndFormat(benchmark::State& state) {
  std::vector<FileEntry> entries;
  uint32_t seed = 12345;
  for (int i = 0; i < 10000; ++i) {
    seed = seed * 1103515245u + 12345u;
    char name[32];
    std::snprintf(name, sizeof name, "Photo_%05u.jpg", seed % 100000);
    entries.push_back({PackDateKey(2000 + static_cast<int>(seed % 20), 1 + static_cast<int>(seed % 12),
                                   1 + static_cast<int>(seed % 28)),
                       name, seed % 5000000});
  }
  const int order = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<FileEntry> work = entries;
    SortEntries(work, order);
    size_t bytes = 0;
    for (const FileEntry& e : work) bytes += FileLine(e, order).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel(order == kSortByName ? "by name" : "by date");
}
BENCHMARK(BM_SortAndFormat)->Arg(kSortByName)->Arg(kSortByDate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
