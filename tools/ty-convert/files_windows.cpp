#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <utility>

#include "core/settings_file.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/interrupts.h"
#include "tools/ty-convert/read_to_end.h"
#include "win/ansi_text.h"
#include "win/file_writer.h"
#include "win/kernel_handle.h"
#include "win/process.h"

namespace ty::tool {

namespace fs = std::filesystem;

namespace {

std::string WindowsReason(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"error";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return DisplayName(fs::path(message));
}

}  // namespace

size_t FileBytes::Read(uint64_t offset, size_t count, uint8_t* into) {
  if (!asNeeded_) return ReadHeld(offset, count, into);
  // Each read says its own offset (the file's pointer is not used), in pieces a DWORD can count.
  size_t got = 0;
  while (got < count) {
    const uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(base_ + at);
    where.OffsetHigh = static_cast<DWORD>((base_ + at) >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - got, size_t{1} << 30));
    DWORD n = 0;
    if (!ReadFile(file_.get(), into + got, ask, &n, &where) || n == 0) break;  // the end, or an error
    got += n;
  }
  return got;
}

bool FileBytes::Open(const fs::path& path, std::string& reason, Reading reading) {
  Close();
  data_ = kNoBytes;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    reason = "is a folder";
    return false;
  }
  // Shared for reading only: no other program writes it while it is open to be read as needed, and
  // once it is mapped, Windows refuses to shorten it.
  KernelHandle owner(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  const HANDLE file = owner.get();
  if (file == INVALID_HANDLE_VALUE) {
    reason = WindowsReason(GetLastError());
    return false;
  }
  LARGE_INTEGER length{};
  bool done = false;
  if (GetFileSizeEx(file, &length) && GetFileType(file) == FILE_TYPE_DISK) {
    if (reading == Reading::kAsNeeded && length.QuadPart > 0) {
      // Not mapped: the first bytes read now, the rest as it is asked for (Read).
      file_ = std::move(owner);
      ReadAsNeeded(0, static_cast<uint64_t>(length.QuadPart));
      return true;
    }
    if (length.QuadPart == 0) {
      done = true;  // an empty file cannot be mapped, and there is nothing to map
    } else if (static_cast<unsigned long long>(length.QuadPart) > SIZE_MAX) {
      reason = WindowsReason(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    } else {
      unsigned long error = 0;
      const MappedFile::Failure failure = view_.Map(file, static_cast<size_t>(length.QuadPart), error);
      if (failure == MappedFile::Failure::kView) {
        reason = WindowsReason(error);
        return false;
      }
      done = failure == MappedFile::Failure::kNone;
      if (done) {
        data_ = view_.data();
        size_ = view_.size();
      }
    }
  }
  if (!done) done = ReadRest(file, reason);  // not a file on a disk, or one Windows does not map: read
  return done;
}

namespace {

// A file of the temporary folder (%TMP%) that Windows deletes when its handle is closed, however the
// process ends; nothing when none can be made.
KernelHandle TemporaryFileDeletedOnClose() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return KernelHandle();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = std::wstring(folder) + L"ty-convert-input-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt) + L".tmp";
    KernelHandle file(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.get() != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return KernelHandle();
}

}  // namespace

bool FileBytes::OpenStandardInput(std::string& reason, Reading reading) {
  Close();
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    reason = WindowsReason(input == nullptr ? ERROR_INVALID_HANDLE : GetLastError());
    data_ = kNoBytes;
    return false;
  }
  if (reading != Reading::kAsNeeded)
    return ReadRest(input, reason);  // never mapped: it may have been read from
  LARGE_INTEGER length{}, at{};
  if (GetFileType(input) == FILE_TYPE_DISK && GetFileSizeEx(input, &length) &&
      SetFilePointerEx(input, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    // A file given with <: read from where standard input stands in it, through a handle of its own.
    HANDLE own = nullptr;
    if (length.QuadPart > at.QuadPart && DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(),
                                                         &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      file_ = KernelHandle(own);
      ReadAsNeeded(static_cast<uint64_t>(at.QuadPart), static_cast<uint64_t>(length.QuadPart - at.QuadPart));
      return true;
    }
    return ReadRest(input, reason);
  }
  // A pipe: copied into a temporary file first, then read from there as a file is.
  KernelHandle copy = TemporaryFileDeletedOnClose();
  if (copy.get() == INVALID_HANDLE_VALUE || copy.get() == nullptr) return ReadRest(input, reason);
  constexpr DWORD kChunk = DWORD{1} << 20;
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
  uint64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(input, chunk.get(), kChunk, &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;
      reason = WindowsReason(GetLastError());
      return false;
    }
    if (got == 0) break;
    for (DWORD put = 0; put < got;) {
      DWORD wrote = 0;
      if (!WriteFile(copy.get(), chunk.get() + put, got - put, &wrote, nullptr)) {
        reason = "cannot keep it in the temporary folder: " + WindowsReason(GetLastError());
        return false;
      }
      put += wrote;
    }
    total += got;
  }
  if (total == 0) {
    data_ = kNoBytes;
    return true;
  }
  file_ = std::move(copy);
  ReadAsNeeded(0, total);
  return true;
}

bool FileBytes::ReadRest(void* file, std::string& reason) {
  auto readChunk = [file](uint8_t* into, size_t room) -> long long {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(room < (1u << 30) ? room : (1u << 30));
    if (ReadFile(file, into, ask, &got, nullptr)) return got;
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  };
  bool outOfMemory = false;
  const bool done = ReadToEnd(readChunk, buffer_, size_, outOfMemory);
  if (!done) reason = WindowsReason(outOfMemory ? ERROR_NOT_ENOUGH_MEMORY : GetLastError());
  data_ = buffer_ ? buffer_.get() : kNoBytes;
  return done;
}

namespace {

// The temporary file, known to the clean-up of an interrupt while it exists.
const TemporaryFileSteps kKnownToInterrupts{
    [](const std::wstring& name, const std::function<bool()>& step) {
      return CreateTemporaryFile(name, step);
    },
    [](const std::wstring& name, const std::function<bool()>& step) {
      return FinishTemporaryFile(name, step);
    },
    [](const std::wstring& name) { RemoveTemporaryFile(name); },
};

bool WriteToHandle(HANDLE target, std::string_view bytes, DWORD& error) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 24) ? bytes.size() : (1u << 24));
    DWORD written = 0;
    if (!WriteFile(target, bytes.data(), chunk, &written, nullptr) || written == 0) {
      error = GetLastError();
      if (error == 0) error = ERROR_WRITE_FAULT;
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

// A device or a pipe (NUL, CON, a named pipe) is written in place, as copy does: nothing can be put
// in its place. Anything else that opens, or does not, goes to the whole-or-nothing writer.
struct OutputFile::State {
  KernelHandle device;  // a device or a pipe, written in place
  ReplacingFile file{&kKnownToInterrupts};
  DWORD error = 0;

  bool InPlace() const { return device.get() != INVALID_HANDLE_VALUE && device.get() != nullptr; }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

bool OutputFile::Open(const fs::path& path, std::string& reason) {
  state_ = std::make_unique<State>();
  state_->device = KernelHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const HANDLE device = state_->device.get();
  if (device != INVALID_HANDLE_VALUE && GetFileType(device) != FILE_TYPE_DISK) return true;
  state_->device = KernelHandle();
  if (state_->file.Open(path.wstring())) return true;
  state_->error = state_->file.Error();
  reason = WindowsReason(state_->error);
  return false;
}

bool OutputFile::Write(std::string_view bytes, std::string& reason) {
  if (!state_) {
    reason = WindowsReason(ERROR_INVALID_HANDLE);
    return false;
  }
  if (state_->error == 0) {
    if (state_->InPlace()) {
      if (WriteToHandle(state_->device.get(), bytes, state_->error)) return true;
    } else if (state_->file.Write(bytes)) {
      return true;
    } else {
      state_->error = state_->file.Error();
    }
  }
  reason = WindowsReason(state_->error);
  return false;
}

bool OutputFile::Commit(std::string& reason) {
  if (!state_) {
    reason = WindowsReason(ERROR_INVALID_HANDLE);
    return false;
  }
  if (state_->error == 0) {
    if (state_->InPlace()) {
      state_.reset();
      return true;
    }
    if (state_->file.Commit()) {
      state_.reset();
      return true;
    }
    state_->error = state_->file.Error();
  }
  reason = WindowsReason(state_->error);
  return false;
}

void OutputFile::Abort() { state_.reset(); }

fs::path DefaultSettingsFile() { return fs::path(ExecutableFolder()) / kSettingsFileName; }

std::string DisplayName(const fs::path& path) {
  const UINT codePage = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_ACP;
  return BytesFromWide(path.native(), codePage);
}

void FoldNameCase(fs::path::string_type& name) {
  for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
}

std::string AnsiToUtf8(const std::string& bytes) { return BytesFromWide(WideFromBytes(bytes), CP_UTF8); }

std::optional<std::string> SymbolBytes(const fs::path& given) { return AnsiBytesExactly(given.native()); }

bool StandardOutputReaderGone() {
  const DWORD error = GetLastError();
  return errno == EPIPE || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
}

}  // namespace ty::tool
