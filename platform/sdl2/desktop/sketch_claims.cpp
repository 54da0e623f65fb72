// The desktop's claims on sketches: flock() on ".<id>.lock" beside the
// document; see sketch_claims.h.
#include "sketch_claims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sdl2 {

namespace {

std::string lockPath(const std::string& folder, const std::string& id) {
  return folder + "/." + id + ".lock";
}

}  // namespace

SketchClaim claimSketch(const std::string& folder, const std::string& id, bool fresh) {
  SketchClaim claim;
  // With fresh, O_EXCL makes the open fail with EEXIST as soon as the lock file is there, held or
  // not. Without it an existing file is opened as it is, and the flock below alone decides.
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (fresh ? O_EXCL : 0);
  const int fd = ::open(lockPath(folder, id).c_str(), flags, 0600);
  if (fd < 0) {
    claim.elsewhere = errno == EEXIST;
    return claim;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    claim.elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return claim;
  }
  claim.handle = fd;
  return claim;
}

void releaseSketch(int handle) {
  if (handle >= 0) ::close(handle);  // closing the only descriptor drops the flock
}

bool sketchClaimed(const std::string& folder, const std::string& id) {
  const int fd = ::open(lockPath(folder, id).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // The lock belongs to the open file, not to the process, so a claim taken by this same window
  // refuses the probe too. errno is read before close() can change it.
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

void forgetSketchClaim(const std::string& folder, const std::string& id) {
  unlink(lockPath(folder, id).c_str());
}

void libraryFileStored(const std::string&) {}
void libraryFileRemoved(const std::string&) {}

}  // namespace sdl2
