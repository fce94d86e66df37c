#pragma once
// PNG files for the reader's tests: the corpus in tests/data/png (each PNG with the BMP of its
// pixels), and PNGs built or taken apart here with a writer of our own that stores the pixels in
// uncompressed deflate blocks, so that crafted and damaged files need no library on either platform.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ty::testing::png {

using Bytes = std::vector<uint8_t>;

// The folder of the corpus: tests/data/png natively, testdata/png beside the test executable on Windows.
std::filesystem::path CorpusFolder();
// The corpus's PNG files, sorted by name.
std::vector<std::filesystem::path> CorpusPngs();
Bytes ReadFile(const std::filesystem::path& path);

struct Chunk {
  std::string type;  // four letters
  Bytes body;
};

// A whole file's chunks (after the signature), and back to a file with every CRC computed afresh.
std::vector<Chunk> SplitChunks(const Bytes& file);
Bytes JoinChunks(const std::vector<Chunk>& chunks);
// Offset of the first chunk of this type in a file (of its length field).
size_t ChunkOffset(const Bytes& file, const std::string& type);

uint32_t Crc32(const uint8_t* data, size_t size);

// IHDR's body, the raw scanlines of a picture not interlaced (a filter byte 0 before each row),
// and a zlib stream of stored blocks holding them.
Bytes IhdrBody(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0);
Bytes StoredZlib(const Bytes& raw);
// IHDR, PLTE (when `palette` is not empty), one IDAT with the rows, IEND.
Bytes MakePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, const std::vector<Bytes>& rows,
              const Bytes& palette = {});

}  // namespace ty::testing::png
