// A child process that holds an fcntl lock (F_RDLCK or F_WRLCK, over the
// whole file) on a file for as long as the object lives, for tests of what
// another process's lock does to an open.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kelpod3::test_support {

class LockingChild {
 public:
  LockingChild(const std::string& path, short type) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release_[1]);
      const int fd = open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 1 : 0;
      ssize_t ignored = write(ready[1], &ok, 1);
      ignored = read(release_[0], &ok, 1);
      (void)ignored;
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char ok = 0;
    locked_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~LockingChild() {
    close(release_[1]);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  LockingChild(const LockingChild&) = delete;
  LockingChild& operator=(const LockingChild&) = delete;

  // Whether the child holds the lock.
  bool locked() const { return locked_; }

 private:
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool locked_ = false;
};

}  // namespace kelpod3::test_support
