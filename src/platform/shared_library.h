// System libraries opened on first use instead of at start-up.
//
// A library that only some files need (libtiff for TIFF, libspng for PNG, libexif for photos
// with an orientation tag) costs every run its loading and relocation when it is linked. The
// formats that need one open it by its soname the first time they are used, resolve the
// functions they call into a table, and keep it for the life of the process. A missing
// library or function becomes an error message (dlerror's reason), never a crash.
#pragma once

#include <mutex>
#include <string>

namespace pixavue {

class SharedLibrary {
 public:
  // Opens `soname` (RTLD_NOW | RTLD_LOCAL). False when it cannot be opened; Error() says why
  // ("libtiff.so.6: cannot open shared object file: No such file or directory"). The library
  // is never closed: the functions taken from it stay valid for the life of the process.
  bool Open(const char* soname);

  // Stores the address of the function `name` in `slot`. False (slot null) when the library
  // lacks it; Error() then says so ("...libtiff.so.6: undefined symbol: TIFFFoo").
  template <typename Function>
  bool Resolve(const char* name, Function& slot) {
    void* address = Find(name);
    slot = reinterpret_cast<Function>(address);
    return address != nullptr;
  }

  // The reason for the first failure; empty while nothing failed.
  const std::string& Error() const { return error_; }

  // Tests only: from now on, opening `soname` opens `replacement` instead (a name that does
  // not exist, or a library without the expected functions). Null restores the real one.
  static void RedirectForTesting(const char* soname, const char* replacement);

 private:
  void* Find(const char* name);

  void* handle_ = nullptr;
  std::string error_;
};

// A table of a library's functions, filled by the first caller of Get (from any thread) and
// kept for the life of the process. `fill` resolves every member of the table; when the library
// or any function is missing, Get returns null and says why.
template <typename Table>
class LibraryTable {
 public:
  using Fill = bool (*)(SharedLibrary& library, Table& table);
  LibraryTable(const char* soname, Fill fill) : soname_(soname), fill_(fill) {}

  const Table* Get(std::string* why = nullptr) {
    std::call_once(once_, [this] {
      SharedLibrary library;
      loaded_ = library.Open(soname_) && fill_(library, table_);
      error_ = library.Error();
    });
    if (!loaded_ && why) *why = error_;
    return loaded_ ? &table_ : nullptr;
  }

 private:
  const char* soname_;
  Fill fill_;
  std::once_flag once_;
  bool loaded_ = false;
  Table table_{};
  std::string error_;
};

}  // namespace pixavue
