#include "shell/save_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pixavue {

namespace {

size_t FileNameStart(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string WithFormatExtension(const std::string& name, const std::string& extension) {
  const size_t start = FileNameStart(name);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= start) return name + extension;
  return name.substr(0, dot) + extension;
}

bool HasInvalidNameCharacters(std::string_view name) {
  return name.find_first_of(",*?") != std::string_view::npos;
}

std::string QuickDirSaveName(const std::string& quickDir, const std::string& saveAs) {
  std::string dir = quickDir;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir + "/" + saveAs.substr(FileNameStart(saveAs));
}

SaveTargetCheck CheckSaveTarget(const std::string& path) {
  SaveTargetCheck check;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    check.result = S_ISREG(st.st_mode) ? SaveTargetCheck::kExists : SaveTargetCheck::kNotAFile;
    return check;
  }
  // Nothing (reachable) there: make the file once. O_EXCL fails on anything that exists,
  // dangling links included, so the test can never open someone else's file.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    check.result = SaveTargetCheck::kCannotCreate;
    check.error = errno;
    return check;
  }
  struct stat created;
  const bool known = fstat(fd, &created) == 0;
  close(fd);
  // Remove it only while the name still leads to the file made here.
  struct stat now;
  if (known && lstat(path.c_str(), &now) == 0 && now.st_dev == created.st_dev &&
      now.st_ino == created.st_ino)
    unlink(path.c_str());
  check.result = SaveTargetCheck::kNew;
  return check;
}

}  // namespace pixavue
