/*
 * Keeps the process-wide canvas factory and drawing area in atomics, so any thread can read them.
 * A factory comes either from SetCanvasFactory or, after LoadCanvasLibraryOnDemand, from the
 * shared canvas library. The first Factory call that finds none runs LoadLibrary exactly once; it
 * stores the library's create function and installs MakeLibraryCanvas, or records why it failed. A
 * failed load is never retried: later calls see no factory, and CanvasLibraryError keeps the
 * reason.
 */
#include "platform/canvas.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#ifndef PIXAVUE_CANVAS_INSTALL_DIR
#define PIXAVUE_CANVAS_INSTALL_DIR "../lib/pixavue"
#endif

namespace pixavue {

namespace {
std::atomic<CanvasFactory> g_factory{nullptr};
std::atomic<int32_t> g_areaWidth{DrawingArea{}.width};
std::atomic<int32_t> g_areaHeight{DrawingArea{}.height};

// The canvas library: looked for once, on the first need.
std::atomic<bool> g_loadOnDemand{false};
std::once_flag g_libraryOnce;
std::mutex g_errorMutex;
std::string g_libraryError;

using CreateFn = Canvas* (*)(int32_t, int32_t);
using VersionFn = int (*)();
std::atomic<CreateFn> g_libraryCreate{nullptr};

// The factory taken from the library: the raw pointer the library returns becomes owned here, and
// a null result (no create function, or no memory) stays null.
std::unique_ptr<Canvas> MakeLibraryCanvas(int32_t width, int32_t height) {
  CreateFn create = g_libraryCreate.load();
  return std::unique_ptr<Canvas>(create ? create(width, height) : nullptr);
}

// Folder of the running executable, from /proc/self/exe, or "." when the link cannot be read:
// /usr/bin/pixavue gives /usr/bin, and /pixavue gives /.
std::string ExecutableFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string s(path, static_cast<size_t>(n));
  const size_t slash = s.rfind('/');
  return slash == std::string::npos ? "." : s.substr(0, slash == 0 ? 1 : slash);
}

// Opens the library from the first folder that has it and installs its factory; otherwise
// keeps the reason for CanvasLibraryError.
void LoadLibrary() {
  const std::string exe = ExecutableFolder();
  const std::string installed = PIXAVUE_CANVAS_INSTALL_DIR;
  // A relative install folder is joined to the executable's folder: with the default, /usr/bin
  // gives /usr/bin/../lib/pixavue.
  const std::string folders[] = {exe, installed.front() == '/' ? installed : exe + "/" + installed};
  std::string reasons;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + kCanvasLibraryName;
    if (access(path.c_str(), F_OK) != 0) continue;
    // The library stays loaded for the life of the process: canvases it made may outlive any
    // one reader.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      reasons += std::string(reasons.empty() ? "" : "; ") + (why ? why : path);
      continue;
    }
    auto version = reinterpret_cast<VersionFn>(dlsym(handle, "pixavue_canvas_version"));
    auto create = reinterpret_cast<CreateFn>(dlsym(handle, "pixavue_canvas_create"));
    // A library with a missing entry point or another version number is closed again, and the next
    // folder is tried.
    if (!version || !create || version() != kCanvasLibraryVersion) {
      reasons += std::string(reasons.empty() ? "" : "; ") + path +
                 " belongs to another version of the program";
      dlclose(handle);
      continue;
    }
    g_libraryCreate.store(create);
    CanvasFactory none = nullptr;
    // Replaces only a null factory, so a factory installed meanwhile by SetCanvasFactory is kept.
    g_factory.compare_exchange_strong(none, MakeLibraryCanvas);
    return;
  }
  if (reasons.empty())
    reasons = std::string(kCanvasLibraryName) + " was found neither in " + folders[0] +
              " nor in " + folders[1];
  std::lock_guard lock(g_errorMutex);
  g_libraryError = "metafiles are drawn by " + std::string(kCanvasLibraryName) + ": " + reasons;
}

// When no factory is set and on-demand loading was asked for, call_once makes concurrent first
// callers wait for a single load.
CanvasFactory Factory() {
  CanvasFactory factory = g_factory.load();
  if (!factory && g_loadOnDemand.load()) {
    std::call_once(g_libraryOnce, LoadLibrary);
    factory = g_factory.load();
  }
  return factory;
}
}  // namespace

void SetCanvasFactory(CanvasFactory factory) { g_factory.store(factory); }

bool HasCanvasFactory() { return Factory() != nullptr; }

std::unique_ptr<Canvas> CreateCanvas(int32_t width, int32_t height) {
  CanvasFactory factory = Factory();
  if (!factory || width < 1 || height < 1) return nullptr;
  return factory(width, height);
}

void LoadCanvasLibraryOnDemand() { g_loadOnDemand.store(true); }

std::string CanvasLibraryError() {
  std::lock_guard lock(g_errorMutex);
  return g_libraryError;
}

// If either side is below 1, both go back to the default: (0, 600) gives 1024 x 768.
void SetDrawingArea(int32_t width, int32_t height) {
  if (width < 1 || height < 1) {
    width = DrawingArea{}.width;
    height = DrawingArea{}.height;
  }
  g_areaWidth.store(width);
  g_areaHeight.store(height);
}

DrawingArea CurrentDrawingArea() {
  DrawingArea area;
  area.width = g_areaWidth.load();
  area.height = g_areaHeight.load();
  return area;
}

}  // namespace pixavue
