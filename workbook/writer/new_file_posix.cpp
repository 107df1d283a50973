// WriteNewFile on POSIX systems (new_file_windows.cpp is the Windows side).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "workbook/writer/xls_writer.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

// Creates the file exclusively and writes every byte. Any failure after the file exists unlinks
// the partly written file before throwing, so the error names the path and the cause from
// strerror.
void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const auto fail = [&path](const std::string& what, int err) {
    throw XlsError(XlsErrorCode::Io, what + " " + path.string() + ": " + std::strerror(err));
  };
  // O_EXCL makes an existing name fail with EEXIST, reported as "will not overwrite", and
  // O_NOFOLLOW refuses a symbolic link. The mode 0666 is further trimmed by the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) fail(errno == EEXIST ? "will not overwrite" : "cannot create", errno);
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size() && err == 0) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried. A write that returns zero counts as EIO, so the loop cannot
    // spin without progress.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The fsync comes before close, so data the disk never took is still reported here. A close
  // error is kept only when nothing earlier failed.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    fail("cannot write", err);
  }
}

}  // namespace velumin::xls
