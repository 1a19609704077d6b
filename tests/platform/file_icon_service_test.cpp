// The pieces of the freedesktop thumbnail name: MD5 and the file URI as GLib spells it.
#include "platform/file_icon_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pixavue {
namespace {

TEST(Md5Hex, MatchesTheReferenceDigests) {
  // The test suite of RFC 1321.
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Lengths around the padding edges (digests from md5sum).
      {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
      {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
      {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
      {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
      {std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
      {std::string(119, 'x'), "ab347a5f68c8a443cfcddc633f12c24f"},
      {std::string(120, 'x'), "fb98667f98096de92620b64f46e1c5b5"},
  };
  // A failure is labelled by input length, since the long inputs are runs of one letter; 55 bytes
  // pad into one 64-byte block while 56 need two, and 119 fit in two while 120 need three.
  for (const auto& [text, digest] : cases) EXPECT_EQ(Md5Hex(text), digest) << text.size();
}

TEST(FileUri, EscapesAsGLibDoes) {
  EXPECT_EQ(FileUri("/home/ann/cat.gif"), "file:///home/ann/cat.gif");
  // A space becomes %20 and a percent sign %25, while the characters on the next line stay
  // literal.
  EXPECT_EQ(FileUri("/pics/a b/%.gif"), "file:///pics/a%20b/%25.gif");
  EXPECT_EQ(FileUri("/x/!$&'()*+,-.:=@_~"), "file:///x/!$&'()*+,-.:=@_~");
  // '#', '?', ';' and square brackets are escaped in upper-case hex.
  EXPECT_EQ(FileUri("/x/#?;[]"), "file:///x/%23%3F%3B%5B%5D");
  // Non-ASCII bytes are escaped one byte at a time, so each two-byte UTF-8 letter becomes two
  // escapes.
  EXPECT_EQ(FileUri("/x/\xC3\xA9t\xC3\xA9.jpg"), "file:///x/%C3%A9t%C3%A9.jpg");
  // "." and ".." segments are resolved before the URI is built.
  EXPECT_EQ(FileUri("/x/./y/../z.gif"), "file:///x/z.gif");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A relative path is made absolute against the working directory, so both spellings give one
  // URI.
  EXPECT_EQ(FileUri("rel.gif"), FileUri(std::string(cwd) + "/rel.gif"));
}

TEST(ThumbnailPath, UnderTheCacheFolder) {
  // The old value is saved and put back at the end so that later tests see the environment
  // unchanged.
  const char* oldCache = std::getenv("XDG_CACHE_HOME");
  const std::string saved = oldCache ? oldCache : "";
  setenv("XDG_CACHE_HOME", "/c", 1);
  // The thumbnail name is the MD5 of the URI under thumbnails/normal, with a ".png" ending.
  EXPECT_EQ(ThumbnailPath("file:///a"), "/c/thumbnails/normal/" + Md5Hex("file:///a") + ".png");
  setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: the standard falls back to HOME
  const char* home = std::getenv("HOME");
  // The HOME fallback can only be checked when HOME is set and not empty.
  if (home && *home) {
    EXPECT_EQ(ThumbnailPath("file:///a"),
              std::string(home) + "/.cache/thumbnails/normal/" + Md5Hex("file:///a") + ".png");
  }
  if (oldCache) {
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace
}  // namespace pixavue
