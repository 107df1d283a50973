// WriteNewFile on Windows (new_file_posix.cpp is the POSIX side): the path stays wide throughout.
#include <windows.h>

#include <algorithm>

#include "workbook/writer/xls_writer.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const auto fail = [&path](const std::string& what, DWORD error) {
    const std::u8string name = path.u8string();
    throw XlsError(XlsErrorCode::Io, what + " " + std::string(name.begin(), name.end()) + ": error " +
                                         std::to_string(error));
  };
  // CREATE_NEW never replaces anything; a link is not followed (like O_NOFOLLOW, it is refused as
  // an existing name).
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    fail(error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? "will not overwrite" : "cannot create", error);
  }
  DWORD error = 0;
  std::size_t done = 0;
  while (done < bytes.size() && error == 0) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data() + done, want, &wrote, nullptr))
      error = GetLastError();
    else
      done += wrote;
  }
  if (error == 0 && !FlushFileBuffers(h)) error = GetLastError();
  if (!CloseHandle(h) && error == 0) error = GetLastError();
  if (error != 0) {
    DeleteFileW(path.c_str());
    fail("cannot write", error);
  }
}

}  // namespace velumin::xls
