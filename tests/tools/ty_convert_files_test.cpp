// How ty-convert writes its targets on Linux: devices and pipes in place, symbolic links followed,
// permissions and owner kept, and an interrupted batch that leaves no temporary file behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/image.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/whole_files.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

struct Outcome {
  int status = -1;  // the exit status, or -1 when a signal ended the process
  int signal = 0;   // the signal that ended it
  std::string err;
};

Outcome Finished(int raw, const fs::path& errFile) {
  Outcome o;
  if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) o.signal = WTERMSIG(raw);
  o.err = ReadAll(errFile);
  return o;
}

// Starts ty-convert with the arguments, its standard error into errFile, its standard output into
// `out`; its process id. With a fileSizeLimit, a write past that many bytes of a file fails ("File too
// large").
pid_t Start(const std::vector<std::string>& args, const fs::path& errFile,
            rlim_t fileSizeLimit = RLIM_INFINITY, const char* out = "/dev/null") {
  const pid_t child = fork();
  if (child == 0) {
    if (fileSizeLimit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    const int output = open(out, O_WRONLY);  // only read from, never written by the tests
    dup2(output, 1);
    std::vector<char*> argv{const_cast<char*>(TY_CONVERT_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TY_CONVERT_EXE, argv.data());
    _exit(127);
  }
  return child;
}

Image Pattern(int w, int h, uint32_t seed) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  uint32_t x = seed * 2654435761u + 1;
  for (uint32_t& p : img.pixels) {
    x = x * 1664525u + 1013904223u;
    p = (x >> 31) ? 0xFFFFFF : 0x000000;  // black and white: both have a symbol
  }
  return img;
}

std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("~ty", 0) == 0) found.push_back(name);
  }
  return found;
}

class TyConvertFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ty-convert-files-test-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    picture_ = Picture("a.bmp", Pattern(3, 2, 1));
    text_ = Convert(picture_);
    ASSERT_EQ(text_.size(), 10u);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Run(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY,
              const char* out = "/dev/null") {
    const fs::path errFile = dir_ / "stderr";
    const pid_t child = Start(args, errFile, fileSizeLimit, out);
    int raw = 0;
    waitpid(child, &raw, 0);
    return Finished(raw, errFile);
  }

  fs::path Picture(const std::string& name, const Image& img) {
    const fs::path path = dir_ / name;
    const std::vector<uint8_t> bytes = WriteBmp24(img);
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  // The picture's text as ty-convert writes it to a new file.
  std::string Convert(const fs::path& picture) {
    const fs::path out = dir_ / "expected.txt";
    fs::remove(out);
    const Outcome o = Run({"-o", out.string(), picture.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    std::string text = ReadAll(out);
    fs::remove(out);
    return text;
  }

  fs::path dir_;
  fs::path picture_;
  std::string text_;
};

TEST_F(TyConvertFiles, DeviceNodesAreWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  struct Case {
    const char* name;
    unsigned minor;  // of major 1: 3 the null device, 7 the full one
    int status;
    const char* reason;
  };
  for (const Case& c : {Case{"null", 3, 0, ""}, Case{"full", 7, 1, "No space left on device"}}) {
    SCOPED_TRACE(c.name);
    const fs::path node = dir_ / c.name;
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)), 0) << std::strerror(errno);
    const Outcome o = Run({"-o", node.string(), picture_.string()});
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    struct stat info {};
    ASSERT_EQ(lstat(node.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device node was replaced";
    EXPECT_EQ(info.st_rdev, makedev(1, c.minor));
    EXPECT_TRUE(TemporaryFiles(dir_).empty());
  }
}

// Standard output that takes nothing (the full device): every mode that writes its result there says
// so and fails, however small the result (most of them are written whole, at the end).
TEST_F(TyConvertFiles, StandardOutputThatTakesNothingIsNamedInEveryMode) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string picture = picture_.string();
  const std::vector<std::vector<std::string>> modes = {
      {picture},
      {"--format", "csv", picture},
      {"--format", "json", "--strict", picture},
      {"--chart", "-o", "-", picture},
      {"--export-palette", "gpl"},
      {"--make-settings", picture},
  };
  for (const std::vector<std::string>& args : modes) {
    SCOPED_TRACE(args.front());
    const Outcome o = Run(args, RLIM_INFINITY, "/dev/full");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "ty-convert: cannot write to standard output\n");
  }
}

TEST_F(TyConvertFiles, AFifoIsWrittenInPlaceForItsReader) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader is there before the writer, as a reader waiting on the pipe is; the text fits the
  // pipe's buffer, so it is all there once ty-convert ends.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Outcome o = Run({"-o", fifo.string(), picture_.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  std::string got(4096, '\0');
  const ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  got.resize(n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(got, text_);
  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
}

TEST_F(TyConvertFiles, ASocketIsRefusedWithTheSystemsReason) {
  const fs::path path = dir_ / "socket";
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  const Outcome o = Run({"-o", path.string(), picture_.string()});
  close(s);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("socket: cannot write: No such device or address"), std::string::npos) << o.err;
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
}

TEST_F(TyConvertFiles, ASymbolicLinkLeadsToTheFileThatIsReplaced) {
  fs::create_directories(dir_ / "sub");
  WriteAll(dir_ / "real.txt", "old text\r\n");
  WriteAll(dir_ / "sub" / "far.txt", "old text\r\n");
  fs::create_symlink("real.txt", dir_ / "link.txt");
  // A chain: first -> second -> sub/far.txt, each relative to its own folder.
  fs::create_symlink("sub/second", dir_ / "first");
  fs::create_symlink("far.txt", dir_ / "sub" / "second");
  // A dangling link: its target is made where it points.
  fs::create_symlink("sub/new.txt", dir_ / "dangling");
  struct Case {
    const char* link;
    fs::path end;
  };
  for (const Case& c : {Case{"link.txt", dir_ / "real.txt"}, Case{"first", dir_ / "sub" / "far.txt"},
                        Case{"dangling", dir_ / "sub" / "new.txt"}}) {
    SCOPED_TRACE(c.link);
    const Outcome o = Run({"-o", (dir_ / c.link).string(), picture_.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link)) << "the link was replaced";
    EXPECT_FALSE(fs::is_symlink(c.end));
    EXPECT_EQ(ReadAll(c.end), text_);
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "second"));
  EXPECT_TRUE(TemporaryFiles(dir_).empty());
  EXPECT_TRUE(TemporaryFiles(dir_ / "sub").empty());
}

TEST_F(TyConvertFiles, AReplacedFileKeepsItsPermissionsAndOwner) {
  struct Case {
    const char* name;
    fs::perms mode;
  };
  using P = fs::perms;
  for (const Case& c : {Case{"private.txt", P::owner_read | P::owner_write},
                        Case{"shared.txt", P::owner_read | P::owner_write | P::group_read | P::group_write |
                                               P::others_read | P::others_write},
                        Case{"program.txt", P::owner_all | P::group_read | P::group_exec}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    WriteAll(path, "old text\r\n");
    fs::permissions(path, c.mode);
    const Outcome o = Run({"-o", path.string(), picture_.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadAll(path), text_);
    EXPECT_EQ(fs::status(path).permissions(), c.mode);
  }
  if (geteuid() == 0) {  // only root gives a file to somebody else
    const fs::path path = dir_ / "theirs.txt";
    WriteAll(path, "old text\r\n");
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    EXPECT_EQ(Run({"-o", path.string(), picture_.string()}).status, 0);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(ReadAll(path), text_);
  }
}

TEST_F(TyConvertFiles, ANewFileGetsTheModeOfTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const fs::path path = dir_ / ("new" + std::to_string(mask) + ".txt");
    const mode_t before = umask(mask);
    const Outcome o = Run({"-o", path.string(), picture_.string()});
    umask(before);
    EXPECT_EQ(o.status, 0) << o.err;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(ReadAll(path), text_);
  }
}

// A hard link's other names keep the old text: the replacement is a new file, put in the place of
// the name given, so that it stays whole or not there at all.
TEST_F(TyConvertFiles, AHardLinksOtherNameKeepsTheOldText) {
  WriteAll(dir_ / "one.txt", "old text\r\n");
  fs::create_hard_link(dir_ / "one.txt", dir_ / "other.txt");
  EXPECT_EQ(Run({"-o", (dir_ / "one.txt").string(), picture_.string()}).status, 0);
  EXPECT_EQ(ReadAll(dir_ / "one.txt"), text_);
  EXPECT_EQ(ReadAll(dir_ / "other.txt"), "old text\r\n");
}

// A real signal in the middle of a batch: no temporary file stays, every text there is whole, and
// the process ends by the signal, saying how far it got. Even SIGKILL, which nothing can catch,
// leaves no temporary file of a new text.
// The text goes to its file as it is made: a write that fails part of the way (here past the
// process's file-size limit, as on a full disk) leaves the old file as it was, or no file where there
// was none, and no temporary file; the system's reason is said. So for the grid formats too.
TEST_F(TyConvertFiles, AWriteThatFailsMidwayLeavesTheOldFileAndNothingElse) {
  const fs::path big = Picture("big.bmp", Pattern(600, 400, 3));
  ASSERT_EQ(Convert(big).size(), 600u * 400 + 2 * 400);
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  WriteAll(dir_ / "old.txt", "old text");
  WriteAll(elsewhere / "linked.txt", "linked text");
  fs::create_symlink(elsewhere / "linked.txt", dir_ / "link.txt");
  const struct {
    const char* name;
    fs::path target;
    fs::path file;  // what the target names, as it was
    const char* before;
  } cases[] = {
      {"an existing file", dir_ / "old.txt", dir_ / "old.txt", "old text"},
      {"a new file", dir_ / "new.txt", dir_ / "new.txt", nullptr},
      {"a link to a file in another folder", dir_ / "link.txt", elsewhere / "linked.txt", "linked text"},
  };
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const Outcome o = Run({"--format", format, "-o", c.target.string(), big.string()}, 64 << 10);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, "ty-convert: " + c.target.string() + ": cannot write: File too large\n");
      if (c.before != nullptr) {
        EXPECT_EQ(ReadAll(c.file), c.before);
      } else {
        EXPECT_FALSE(fs::exists(c.file));
      }
      EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>());
      EXPECT_EQ(TemporaryFiles(elsewhere), std::vector<std::string>());
    }
  }
  // Within the limit the same picture is written whole.
  const Outcome o = Run({"-o", (dir_ / "old.txt").string(), big.string()}, 1 << 20);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadAll(dir_ / "old.txt").size(), 600u * 400 + 2 * 400);
}

TEST_F(TyConvertFiles, AnInterruptedBatchLeavesOnlyWholeTexts) {
  constexpr int kPictures = 8;
  std::vector<std::string> pictures;
  for (int i = 0; i < kPictures; ++i) {
    pictures.push_back(Picture("big" + std::to_string(i) + ".bmp", Pattern(2500, 2500, i)).string());
  }
  // A picture read from a pipe that nobody writes to: the batch cannot end before the signal.
  const fs::path never = dir_ / "never.bmp";
  ASSERT_EQ(mkfifo(never.c_str(), 0600), 0);
  pictures.push_back(never.string());
  std::map<std::string, std::string> expected;  // each picture's text, converted alone

  struct Case {
    int signal;
    const char* message;  // nullptr: none
  };
  for (const Case& c : {Case{SIGTERM, "ty-convert: interrupted (SIGTERM): "},
                        Case{SIGINT, "ty-convert: interrupted (SIGINT): "},
                        Case{SIGHUP, "ty-convert: interrupted (SIGHUP): "}, Case{SIGKILL, nullptr}}) {
    SCOPED_TRACE(c.signal);
    const fs::path out = dir_ / ("out" + std::to_string(c.signal));
    fs::create_directories(out);
    std::vector<std::string> args{"-j", "2", "-o", out.string()};
    args.insert(args.end(), pictures.begin(), pictures.end());
    const fs::path errFile = dir_ / "interrupted-stderr";
    const pid_t child = Start(args, errFile);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool textThere = false;
    while (!textThere && std::chrono::steady_clock::now() < deadline) {
      for (const fs::directory_entry& e : fs::directory_iterator(out)) {
        textThere = textThere || e.path().extension() == ".txt";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, c.signal);
    int raw = 0;
    waitpid(child, &raw, 0);
    const Outcome o = Finished(raw, errFile);
    ASSERT_TRUE(textThere);
    EXPECT_EQ(o.signal, c.signal) << "status " << o.status << ": " << o.err;
    if (c.message) {
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(" of 9 pictures done\n"), std::string::npos) << o.err;
    }
    EXPECT_TRUE(TemporaryFiles(out).empty());

    int whole = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(out)) {
      const std::string stem = e.path().stem().string();
      ASSERT_EQ(e.path().extension(), ".txt") << e.path();
      ASSERT_EQ(stem.rfind("big", 0), 0u) << e.path();
      if (expected.count(stem) == 0) expected[stem] = Convert(dir_ / (stem + ".bmp"));
      EXPECT_EQ(ReadAll(e.path()), expected[stem]) << stem << " is not whole";
      ++whole;
    }
    EXPECT_GE(whole, 1);
    EXPECT_LT(whole, kPictures + 1);
  }
}

}  // namespace
}  // namespace ty::testing
