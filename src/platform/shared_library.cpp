/*
 * Opens shared libraries through dlopen, replacing a soname when a test redirection for it is
 * registered in a mutex-guarded map. Open and Find keep only the first failure text in error_, so
 * a later failure never hides the original reason.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace pixavue {

namespace {
// RedirectForTesting and Open may run on different threads, so both touch the map only under this
// mutex.
std::mutex g_redirectMutex;
std::map<std::string, std::string> g_redirects;

// dlerror's text, or `fallback` when it has none.
std::string LastError(const std::string& fallback) {
  const char* why = dlerror();
  return why ? why : fallback;
}
}  // namespace

void SharedLibrary::RedirectForTesting(const char* soname, const char* replacement) {
  std::lock_guard lock(g_redirectMutex);
  if (replacement)
    g_redirects[soname] = replacement;
  else
    g_redirects.erase(soname);
}

bool SharedLibrary::Open(const char* soname) {
  std::string name = soname;
  {
    std::lock_guard lock(g_redirectMutex);
    if (auto it = g_redirects.find(name); it != g_redirects.end()) name = it->second;
  }
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  // A message is stored only while error_ is still empty, so the first failure is the one kept.
  if (!handle_ && error_.empty()) error_ = LastError(name + ": cannot be opened");
  return handle_ != nullptr;
}

void* SharedLibrary::Find(const char* name) {
  // Without a handle the lookup fails silently, because Open has already recorded why.
  if (!handle_) return nullptr;
  dlerror();  // clears an earlier message
  void* address = dlsym(handle_, name);
  // When dlerror has no message, the fallback text names the missing symbol.
  if (!address && error_.empty()) error_ = LastError(std::string("undefined symbol: ") + name);
  return address;
}

}  // namespace pixavue
