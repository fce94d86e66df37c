/*
 * Builds and takes apart PNG files for the tests: it finds the corpus folder, lists and reads its
 * files, splits a file into chunks and joins chunks back with fresh CRCs, and makes small PNGs
 * from raw rows packed into stored zlib blocks. SplitChunks and JoinChunks work as a pair, so a
 * test can change one chunk's type or body and still get a file whose CRCs match.
 */
#include "tests/png/png_test_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ty::testing::png {

namespace fs = std::filesystem;

fs::path CorpusFolder() {
#ifdef _WIN32
  // The buffer doubles until GetModuleFileNameW returns fewer characters than it holds, because a
  // result equal to the size means the path was cut.
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  return fs::path(exe).parent_path() / "testdata" / "png";
#else
  // Elsewhere the folder comes from the build's TY_TEST_DATA_DIR.
  return fs::path(TY_TEST_DATA_DIR) / "png";
#endif
}

std::vector<fs::path> CorpusPngs() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(CorpusFolder())) {
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  // Sorted so every run visits the corpus in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty Bytes, not an error.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

void Put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t Get32(const Bytes& in, size_t pos) {
  return (uint32_t{in.at(pos)} << 24) | (uint32_t{in.at(pos + 1)} << 16) | (uint32_t{in.at(pos + 2)} << 8) |
         uint32_t{in.at(pos + 3)};
}

const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Reflected CRC-32, one bit at a time; 0u - (crc & 1u) is all ones when the low bit is set, so
    // the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<Chunk> SplitChunks(const Bytes& file) {
  if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    throw std::runtime_error("not a PNG file");
  }
  std::vector<Chunk> chunks;
  // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, hence the step of 12
  // plus the length; the stored CRC is dropped.
  for (size_t pos = 8; pos < file.size();) {
    const uint32_t length = Get32(file, pos);
    Chunk c;
    c.type.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 4), file.begin() + static_cast<std::ptrdiff_t>(pos + 8));
    c.body.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                  file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
    chunks.push_back(std::move(c));
    pos += 12 + size_t{length};
  }
  return chunks;
}

Bytes JoinChunks(const std::vector<Chunk>& chunks) {
  Bytes out = kSignature;
  for (const Chunk& c : chunks) {
    Put32(out, static_cast<uint32_t>(c.body.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.body.begin(), c.body.end());
    // The CRC covers the type and body but not the length.
    Put32(out, Crc32(out.data() + typeAt, out.size() - typeAt));
  }
  return out;
}

size_t ChunkOffset(const Bytes& file, const std::string& type) {
  // Returns the offset of the first matching chunk's length field, so offset + 8 is its body's
  // first byte.
  for (size_t pos = 8; pos + 8 <= file.size(); pos += 12 + size_t{Get32(file, pos)}) {
    if (std::equal(type.begin(), type.end(), file.begin() + static_cast<std::ptrdiff_t>(pos + 4))) return pos;
  }
  throw std::runtime_error("no " + type + " chunk");
}

Bytes IhdrBody(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace) {
  Bytes body;
  Put32(body, width);
  Put32(body, height);
  body.insert(body.end(), {depth, colourType, 0, 0, interlace});
  return body;
}

Bytes StoredZlib(const Bytes& raw) {
  // 0x78 0x01 is a deflate header whose check bits make it a multiple of 31 (0x7801 = 31 × 991).
  Bytes out = {0x78, 0x01};
  size_t pos = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - pos, 65535);
    // An empty raw still gets one final block of length 0, because the do-while runs once.
    const bool last = pos + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    // LEN and its one's complement, both little-endian, follow the final-bit byte.
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, written big-endian after the last block.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(out, (b << 16) | a);
  return out;
}

Bytes MakePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, const std::vector<Bytes>& rows,
              const Bytes& palette) {
  Bytes raw;
  for (const Bytes& row : rows) {
    // Row lengths are not checked against the width or depth, so a test can give short rows or
    // fewer rows than the height.
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), row.begin(), row.end());
  }
  std::vector<Chunk> chunks = {{"IHDR", IhdrBody(width, height, depth, colourType)}};
  if (!palette.empty()) chunks.push_back({"PLTE", palette});
  chunks.push_back({"IDAT", StoredZlib(raw)});
  chunks.push_back({"IEND", {}});
  return JoinChunks(chunks);
}

}  // namespace ty::testing::png
