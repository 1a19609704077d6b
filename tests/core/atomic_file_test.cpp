// The output file: what each kind of target becomes, how failures read, and that no temporary
// file outlives a write.
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/writer.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

// 100 bytes written through a 16-byte buffer, the first four patched at the end (as writers
// patch a length field): the patch reaches bytes that already left the buffer.
Bytes Payload() {
  Bytes b(100);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  b[0] = 0x44;
  b[1] = 0x33;
  b[2] = 0x22;
  b[3] = 0x11;
  return b;
}

bool WritePayload(AtomicFile& file) {
  Bytes b = Payload();
  file.PutLE32(0);
  file.Write(b.data() + 4, b.size() - 4);
  file.PatchLE32(0, 0x11223344);
  return file.Commit();
}

mode_t ModeOf(const std::string& path, bool follow = true) {
  struct stat st;
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return 0;
  return st.st_mode;
}

mode_t Umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Names in a folder that look like temporary files of a write.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.find(".pixavue-") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads what one writer puts into a FIFO, until it closes it; gives up after ten seconds
// without a writer (so a FIFO that nobody writes into fails the test instead of hanging it).
Bytes ReadFifo(const std::string& path) {
  Bytes got;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;  // the writer has closed it
    }
  }
  close(fd);
  return got;
}

// Runs `body` without the right to write into root-owned folders (as "nobody" when the tests
// run as root, who may write anywhere). False when that cannot be arranged.
bool AsUnprivileged(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return true;
  }
  const passwd* nobody = getpwnam("nobody");
  if (!nobody || setegid(nobody->pw_gid) != 0 || seteuid(nobody->pw_uid) != 0) return false;
  body();
  return seteuid(0) == 0 && setegid(0) == 0;
}

struct SaveResult {
  bool written = false;
  std::string reason;
};

// Writes Payload() to `target` as an ordinary user: when the tests run as root, in a child
// process that has become "nobody" with `group` as its only supplementary group; otherwise as
// ourselves. Only the result and the reason cross back.
SaveResult SaveUnprivileged(const std::string& target, gid_t group) {
  auto save = [&] {
    AtomicFile file(16);
    SaveResult r;
    r.written = file.Open(target) && WritePayload(file);
    r.reason = file.Reason();
    return r;
  };
  if (geteuid() != 0) return save();
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return {false, "no user nobody"};
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  int fds[2];
  if (pipe(fds) != 0) return {false, "no pipe"};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgroups(1, &group) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      _exit(3);
    prctl(PR_SET_DUMPABLE, 1);  // as any process an ordinary user starts
    const SaveResult r = save();
    if (write(fds[1], r.reason.data(), r.reason.size()) < 0) _exit(4);
    _exit(r.written ? 0 : 1);
  }
  close(fds[1]);
  SaveResult r;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) r.reason.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return {false, "could not become nobody"};
  r.written = WEXITSTATUS(status) == 0;
  return r;
}

class AtomicFileTest : public test::PixavueTest {
 protected:
  void TearDown() override {
    AtomicFile::SetNamedTemporaryForTesting(false);
    PixavueTest::TearDown();
  }
  test::ScratchDir dir_;
};

TEST_F(AtomicFileTest, EachKindOfTargetIsWrittenTheWayItNeeds) {
  const mode_t newMode = 0666 & ~Umask();
  struct Case {
    const char* kind;
    std::function<std::string(const std::string& dir)> make;  // returns the target
    std::function<void(const std::string& dir, const std::string& target)> check;
  } cases[] = {
      {"new file",
       [](const std::string& d) { return d + "/new.bmp"; },
       [&](const std::string&, const std::string& t) {
         EXPECT_EQ(test::ReadFileBytes(t), Payload());
         EXPECT_EQ(ModeOf(t) & 07777, newMode);
       }},
      {"existing file keeps its mode",
       [](const std::string& d) {
         std::string t = d + "/old.bmp";
         test::WriteFileBytes(t, {'o', 'l', 'd'});
         chmod(t.c_str(), 0640);
         return t;
       },
       [](const std::string&, const std::string& t) {
         EXPECT_EQ(test::ReadFileBytes(t), Payload());
         EXPECT_EQ(ModeOf(t) & 07777, 0640u);
       }},
      {"symbolic link: the file it names is replaced, the link stays",
       [](const std::string& d) {
         mkdir((d + "/real").c_str(), 0755);
         test::WriteFileBytes(d + "/real/target.bmp", {'o', 'l', 'd'});
         symlink("real/target.bmp", (d + "/hop.bmp").c_str());
         symlink("hop.bmp", (d + "/link.bmp").c_str());  // a link to a link
         return d + "/link.bmp";
       },
       [](const std::string& d, const std::string& t) {
         EXPECT_TRUE(S_ISLNK(ModeOf(t, false)));
         EXPECT_TRUE(S_ISLNK(ModeOf(d + "/hop.bmp", false)));
         EXPECT_EQ(test::ReadFileBytes(d + "/real/target.bmp"), Payload());
         EXPECT_TRUE(Temporaries(d + "/real").empty());
       }},
      {"dangling symbolic link: the file it names is made",
       [](const std::string& d) {
         symlink("made.bmp", (d + "/dangling.bmp").c_str());
         return d + "/dangling.bmp";
       },
       [](const std::string& d, const std::string& t) {
         EXPECT_TRUE(S_ISLNK(ModeOf(t, false)));
         EXPECT_EQ(test::ReadFileBytes(d + "/made.bmp"), Payload());
       }},
      {"device: written straight into, never replaced",
       [](const std::string& d) { return test::DeviceForTest(d, "null"); },
       [](const std::string&, const std::string& t) { EXPECT_TRUE(S_ISCHR(ModeOf(t, false))); }},
      {"name of 255 characters",
       [](const std::string& d) { return d + "/" + std::string(251, 'n') + ".bmp"; },
       [](const std::string&, const std::string& t) {
         EXPECT_EQ(test::ReadFileBytes(t), Payload());
       }},
  };
  for (bool named : {false, true}) {
    AtomicFile::SetNamedTemporaryForTesting(named);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.kind) + (named ? " (named temporary file)" : ""));
      test::ScratchDir dir;
      const std::string target = c.make(dir.path());
      AtomicFile file(16);
      ASSERT_TRUE(file.Open(target)) << file.Reason();
      ASSERT_TRUE(WritePayload(file)) << file.Reason();
      EXPECT_EQ(file.Reason(), "");
      c.check(dir.path(), target);
      EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
  }
}

TEST_F(AtomicFileTest, SavingKeepsWhatTheUserHad) {
  // As root the files belong to "nobody", who saves them; otherwise to ourselves.
  const bool root = geteuid() == 0;
  const passwd* nobody = getpwnam("nobody");
  const group* users = getgrnam("users");
  if (root && (!nobody || !users)) GTEST_SKIP() << "no user nobody or group users";
  const uid_t user = root ? nobody->pw_uid : geteuid();
  const gid_t userGroup = root ? nobody->pw_gid : getegid();
  chmod(dir_.path().c_str(), 0711);  // others may pass through
  // Folders and files (with the contents "old") of the given owner and mode.
  auto make = [&](const std::string& name, mode_t mode, uid_t uid, gid_t gid) {
    if (name.find('.') == std::string::npos)
      mkdir(dir_.File(name).c_str(), 0700);
    else
      EXPECT_TRUE(test::WriteFileBytes(dir_.File(name), {'o', 'l', 'd'}));
    EXPECT_EQ(chown(dir_.File(name).c_str(), uid, gid), 0);
    chmod(dir_.File(name).c_str(), mode);
  };
  make("mine", 0755, user, userGroup);
  make("locked", 0700, user, userGroup);  // made read-only below, once it holds its file
  if (root) {
    make("shared", 0777, 0, 0);
    make("sticky", 01777, 0, 0);
  }
  make("mine/read-only.bmp", 0444, user, userGroup);
  make("mine/plain.bmp", 0640, user, userGroup);
  make("mine/linked.bmp", 0644, user, userGroup);
  ASSERT_EQ(link(dir_.File("mine/linked.bmp").c_str(), dir_.File("mine/other-name.bmp").c_str()),
            0);
  make("locked/in-locked-folder.bmp", 0644, user, userGroup);
  if (root) {
    make("shared/team.bmp", 06664, 0, users->gr_gid);  // root's, for the group users
    make("sticky/others.bmp", 0666, 0, 0);
  }
  // Not the user's to write (root's, as root).
  if (root) {
    ASSERT_EQ(chown(dir_.File("locked").c_str(), 0, 0), 0);
  }
  chmod(dir_.File("locked").c_str(), 0555);

  struct Case {
    const char* target;
    const char* reason;  // empty when written
    bool inPlace;        // the same file (inode) afterwards
    mode_t mode;
    uid_t owner;
    gid_t group;
  };
  std::vector<Case> cases = {
      {"mine/read-only.bmp", "Permission denied", true, 0444, user, userGroup},
      {"mine/plain.bmp", "", false, 0640, user, userGroup},  // replaced all at once, as before
      {"mine/linked.bmp", "", true, 0644, user, userGroup},
      {"locked/in-locked-folder.bmp", "", true, 0644, user, userGroup},
  };
  if (root) {
    // Another owner's file: the new one is the saver's, in the old group, without set-user-id.
    cases.push_back({"shared/team.bmp", "", false, 02664, user, users->gr_gid});
    // In a sticky folder another owner's file cannot be renamed over: it is written in place.
    cases.push_back({"sticky/others.bmp", "", true, 0666, 0, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string path = dir_.File(c.target);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const SaveResult r = SaveUnprivileged(path, root ? users->gr_gid : getegid());
    EXPECT_EQ(r.written, !*c.reason);
    EXPECT_EQ(r.reason, c.reason);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(test::ReadFileBytes(path), *c.reason ? (Bytes{'o', 'l', 'd'}) : Payload());
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_TRUE(Temporaries(dir_.File("mine")).empty());
  }
  // Both names of the linked file show the new picture.
  EXPECT_EQ(test::ReadFileBytes(dir_.File("mine/other-name.bmp")), Payload());
}

TEST_F(AtomicFileTest, AnInPlaceWriteThatFailsLeavesTheOldContents) {
  const std::string path = dir_.File("linked.bmp");
  ASSERT_TRUE(test::WriteFileBytes(path, Bytes(300, 'o')));
  ASSERT_EQ(link(path.c_str(), dir_.File("second.bmp").c_str()), 0);
  {
    AtomicFile file(16);
    ASSERT_TRUE(file.Open(path)) << file.Reason();
    Bytes b = Payload();
    file.Write(b.data(), b.size());
  }  // destroyed without Commit, as a stopped or failed writer does
  EXPECT_EQ(test::ReadFileBytes(path), Bytes(300, 'o'));
  // A shorter picture written in place leaves no tail of the old one.
  AtomicFile file(16);
  ASSERT_TRUE(file.Open(path)) << file.Reason();
  ASSERT_TRUE(WritePayload(file)) << file.Reason();
  EXPECT_EQ(test::ReadFileBytes(dir_.File("second.bmp")), Payload());
}

TEST_F(AtomicFileTest, AFifoGetsTheWholeOutputAndStaysAFifo) {
  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Bytes got;
  std::thread reader([&] { got = ReadFifo(fifo); });
  AtomicFile file(16);
  EXPECT_TRUE(file.Open(fifo)) << file.Reason();
  EXPECT_TRUE(WritePayload(file)) << file.Reason();
  reader.join();
  EXPECT_EQ(got, Payload());  // the patch too, although its bytes had left the buffer
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo, false)));
  EXPECT_TRUE(Temporaries(dir_.path()).empty());
}

TEST_F(AtomicFileTest, AFullDeviceIsReportedAndStaysADevice) {
  const std::string full = test::DeviceForTest(dir_.path(), "full");
  if (full.empty()) GTEST_SKIP() << "no full device to write to here";
  AtomicFile file(16);
  ASSERT_TRUE(file.Open(full)) << file.Reason();
  EXPECT_FALSE(WritePayload(file));
  EXPECT_EQ(file.Reason(), "No space left on device");
  EXPECT_TRUE(S_ISCHR(ModeOf(full, false)));
}

TEST_F(AtomicFileTest, TargetsThatCannotBeWrittenSayWhyInTheWritersMessage) {
  mkdir(dir_.File("folder").c_str(), 0755);
  mkdir(dir_.File("locked").c_str(), 0555);
  chmod(dir_.path().c_str(), 0711);  // others may pass through to the read-only folder
  chmod(dir_.File("locked").c_str(), 0555);  // whatever the umask
  struct Case {
    std::string target, reason;
  } cases[] = {
      {dir_.File("folder"), "It is a folder, not a file"},
      {dir_.File("missing/out.bmp"), "No such file or directory"},
      {dir_.File(std::string(256, 'n')), "File name too long"},
      {dir_.File("locked/out.bmp"), "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    platform_.Clear();
    AtomicFile file;
    bool opened = true;
    if (c.reason == "Permission denied") {
      // The folder is read-only; root may write into it all the same.
      if (!AsUnprivileged([&] { opened = file.Open(c.target); }))
        GTEST_SKIP() << "cannot drop the right to write anywhere";
    } else {
      opened = file.Open(c.target);
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(file.Reason(), c.reason);
    EXPECT_FALSE(file.Commit());
    WriterError("Save File Error", "Couldn't open save file.", file);
    auto shown = platform_.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.text, "Couldn't open save file.\n" + c.target + "\n" + c.reason);
  }
  EXPECT_TRUE(S_ISDIR(ModeOf(dir_.File("folder"))));
  EXPECT_TRUE(Temporaries(dir_.path()).empty());
  EXPECT_TRUE(Temporaries(dir_.File("locked")).empty());

  // With warnings off the failure is silent (and still a failure).
  platform_.Clear();
  g_warnings = false;
  AtomicFile file;
  EXPECT_FALSE(file.Open(dir_.File("missing/out.bmp")));
  WriterError("Save File Error", "Couldn't open save file.", file);
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothing) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
    AtomicFile::SetNamedTemporaryForTesting(named);
    const std::string path = dir_.File("keep.bmp");
    ASSERT_TRUE(test::WriteFileBytes(path, Bytes{'o', 'l', 'd'}));
    // A file size limit makes the writes fail with EFBIG (the signal is ignored).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 10000;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    AtomicFile file(4096);
    bool opened = file.Open(path);
    Bytes big(50000, 3);
    file.Write(big.data(), big.size());
    bool committed = file.Commit();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(committed);
    EXPECT_TRUE(file.Failed());
    EXPECT_EQ(file.Reason(), "File too large");
    WriterError("Save File Error", "Couldn't write save file.", file);
    EXPECT_EQ(MessageTexts("Save File Error").back(),
              "Couldn't write save file.\n" + path + "\nFile too large");
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(Temporaries(dir_.path()).empty());
  }
}

TEST_F(AtomicFileTest, AnAbandonedWriteLeavesNothingOrIsClearedByTheNextOne) {
  // A child process opens, writes 1 MB and ends without committing, as a killed run would.
  auto killedWrite = [&](bool named) {
    pid_t pid = fork();
    if (pid == 0) {
      AtomicFile::SetNamedTemporaryForTesting(named);
      AtomicFile file;
      if (!file.Open(dir_.File("out.bmp"))) _exit(3);
      Bytes big(1 << 20, 9);
      file.Write(big.data(), big.size());
      file.Write(big.data(), 1);  // the buffer has gone to the file
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // An unnamed temporary file goes with the process that made it.
  ASSERT_EQ(killedWrite(false), 0);
  EXPECT_TRUE(Temporaries(dir_.path()).empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.bmp")));

  // Where a named one had to be used (as every write on such a file system does), the next
  // write into the folder removes it, and one left by an earlier version (named after its
  // target), but not one that a running write holds.
  ASSERT_EQ(killedWrite(true), 0);
  ASSERT_EQ(Temporaries(dir_.path()).size(), 1u);
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("out.bmp.pixavue-Ab12Cd"), Bytes(1000, 1)));
  const std::string busy = dir_.File(".pixavue-Busy01");
  int busyFd = open(busy.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(busyFd, 0);
  ASSERT_EQ(flock(busyFd, LOCK_EX), 0);
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("holiday.pixavue-notes.txt"), {'k'}));  // not one

  AtomicFile::SetNamedTemporaryForTesting(true);
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir_.File("other.bmp")));
  EXPECT_TRUE(WritePayload(file));
  close(busyFd);
  EXPECT_EQ(Temporaries(dir_.path()),
            (std::vector<std::string>{".pixavue-Busy01", "holiday.pixavue-notes.txt"}));
  EXPECT_EQ(test::ReadFileBytes(dir_.File("other.bmp")), Payload());
}

TEST_F(AtomicFileTest, AWriteKilledJustBeforeItsRenameIsClearedByTheNextWriteOfThatTarget) {
  // The unnamed file had been linked under its target's link name when the run was killed.
  const std::string target = dir_.File("out.bmp");
  const std::string left = AtomicFile::LinkNameForTesting(target);
  ASSERT_EQ(left.rfind(dir_.File(".pixavue-"), 0), 0u) << left;
  ASSERT_TRUE(test::WriteFileBytes(left, Bytes(1000, 1)));
  // Another write of the same target, just linked and not yet renamed, holds its lock.
  const std::string busyTarget = dir_.File("busy.bmp");
  const std::string busy = AtomicFile::LinkNameForTesting(busyTarget);
  ASSERT_NE(busy, left);
  int busyFd = open(busy.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(busyFd, 0);
  ASSERT_EQ(flock(busyFd, LOCK_EX), 0);

  for (const std::string& path : {target, busyTarget}) {
    AtomicFile file;
    ASSERT_TRUE(file.Open(path)) << file.Reason();
    EXPECT_TRUE(WritePayload(file)) << file.Reason();
    EXPECT_EQ(test::ReadFileBytes(path), Payload());
  }
  close(busyFd);
  EXPECT_EQ(Temporaries(dir_.path()),
            std::vector<std::string>{std::filesystem::path(busy).filename().string()});
}

}  // namespace

// Every fsync the code under test makes, as "file" or "folder" (this definition takes the
// place of the C library's in this program).
std::vector<std::string> g_syncs;
extern "C" int fsync(int fd) {
  struct stat st;
  g_syncs.push_back(fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "folder" : "file");
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

TEST_F(AtomicFileTest, OnlyAFileThatReplacesAnotherOrIsWrittenInPlaceIsSynced) {
  const std::string linked = dir_.File("linked.bmp");
  ASSERT_TRUE(test::WriteFileBytes(linked, {'o', 'l', 'd'}));
  ASSERT_EQ(link(linked.c_str(), dir_.File("second.bmp").c_str()), 0);
  const struct {
    const char* target;
    std::vector<std::string> syncs;
  } cases[] = {
      {"new.bmp", {}},               // nothing of the user's is at stake
      {"new.bmp", {"file"}},         // now it replaces the file just written
      {"linked.bmp", {"file"}},      // written in place
  };
  for (bool named : {false, true}) {
    AtomicFile::SetNamedTemporaryForTesting(named);
    std::filesystem::remove(dir_.File("new.bmp"));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.target) + (named ? " (named temporary file)" : ""));
      g_syncs.clear();
      AtomicFile file(16);
      ASSERT_TRUE(file.Open(dir_.File(c.target))) << file.Reason();
      ASSERT_TRUE(WritePayload(file)) << file.Reason();
      EXPECT_EQ(g_syncs, c.syncs);
      EXPECT_EQ(test::ReadFileBytes(dir_.File(c.target)), Payload());
    }
  }
}

}  // namespace
}  // namespace pixavue
