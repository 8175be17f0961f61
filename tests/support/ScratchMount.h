// A small tmpfs mounted over a test directory, in a mount namespace of the
// test process's own, so that tests can fill a device or make it read-only.
// Needs the right to mount (root in a sandbox that allows it); tests skip
// when it is not there.
#ifndef RESCUE_SCRATCH_MOUNT_H
#define RESCUE_SCRATCH_MOUNT_H

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

class ScratchMount {
 public:
  ScratchMount(const std::string& dir, size_t bytes) : dir_(dir) {
    mkdir(dir.c_str(), 0755);
    static bool isolated = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!isolated) return;
    std::string options = "size=" + std::to_string(bytes);
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }
  bool MakeReadOnly() { return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

#endif
