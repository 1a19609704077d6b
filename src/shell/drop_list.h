// Files dropped on the main window: the "text/uri-list" the desktop hands over, and the list
// file that several dropped files become (the slide-show file format: a header line, the count,
// one full path per line).
#pragma once

#include <string>
#include <vector>

namespace pixavue {

// The local files named by a "text/uri-list" (RFC 2483): one URI per line, lines starting with
// '#' are comments. "file:" URIs with an empty host or "localhost" give their path, percent
// escapes decoded to the bytes they stand for (so names that are not UTF-8 survive). Any other
// URI makes the whole list unusable: the result is empty.
std::vector<std::string> LocalFilesFromUriList(const std::string& uriList);

// Writes the drop list for several files into a new file of its own in the temporary folder
// (named "pixvudrg" and a unique ending, created exclusively so that no other user's file or
// link is ever written through). Returns its path, empty when it could not be written.
std::string WriteDropList(const std::vector<std::string>& files);

// Reads the names of a slide-show file (header line, count line, then one name per line; the
// options line that may follow is not a name). Empty when the file cannot be read or is no
// slide-show file.
std::vector<std::string> ReadSlideShowNames(const std::string& path);

// True for a path WriteDropList made (such a file is removed once it has been read).
bool IsDropListFile(const std::string& path);

}  // namespace pixavue
