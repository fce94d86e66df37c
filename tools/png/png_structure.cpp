#include "tools/png/png_structure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace ty::png {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}
constexpr uint32_t kIhdr = ChunkType("IHDR");
constexpr uint32_t kPlte = ChunkType("PLTE");
constexpr uint32_t kIdat = ChunkType("IDAT");
constexpr uint32_t kIend = ChunkType("IEND");

constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;  // PNG's limit of a chunk length and of a dimension
constexpr size_t kIhdrLength = 13;
constexpr uint8_t kIendChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Chunk {
  uint32_t type = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  size_t end = 0;  // offset just past the chunk's CRC
};

// Reads the chunk at `pos`: kTruncated when the file ends inside it, kBadHeader for a length over
// PNG's limit, a type that is not four letters or a CRC that does not match.
PictureError ReadChunk(const uint8_t* data, size_t size, size_t pos, Chunk& chunk) {
  chunk = Chunk{};
  if (size - pos < 8) return PictureError::kTruncated;
  chunk.length = BigEndian32(data + pos);
  if (chunk.length > kMaxChunkLength) return PictureError::kBadHeader;
  if (size - pos - 8 < size_t{chunk.length} + 4) return PictureError::kTruncated;
  const uint8_t* type = data + pos + 4;
  for (int i = 0; i < 4; ++i) {
    if (!IsLetter(type[i])) return PictureError::kBadHeader;
  }
  chunk.type = BigEndian32(type);
  chunk.body = type + 4;
  if (Crc32(0, type, size_t{chunk.length} + 4) != BigEndian32(chunk.body + chunk.length)) return PictureError::kBadHeader;
  chunk.end = pos + 12 + chunk.length;
  return PictureError::kNone;
}

bool ValidDepth(uint8_t colourType, uint8_t depth) {
  switch (colourType) {
    case kGrey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgba:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

PictureError ReadHeader(const uint8_t* body, Header& header) {
  header.width = BigEndian32(body);
  header.height = BigEndian32(body + 4);
  header.bitDepth = body[8];
  header.colourType = body[9];
  const uint8_t compression = body[10];
  const uint8_t filter = body[11];
  const uint8_t interlace = body[12];
  if (header.width == 0 || header.width > kMaxChunkLength || header.height == 0 || header.height > kMaxChunkLength ||
      !ValidDepth(header.colourType, header.bitDepth) || compression != 0 || filter != 0 || interlace > 1) {
    return PictureError::kBadHeader;
  }
  header.interlaced = interlace == 1;
  if (uint64_t{header.width} * uint64_t{header.height} > kMaxPicturePixels) return PictureError::kTooLarge;
  return PictureError::kNone;
}

Walk Failed(PictureError error, std::string detail = {}) {
  Walk walk;
  walk.error = error;
  walk.detail = std::move(detail);
  return walk;
}

// The chunk at `pos` as a refusal's detail; its type only once the type has been read as letters.
std::string Where(const Chunk& chunk, size_t pos) {
  std::string where;
  if (chunk.type != 0) {
    for (int shift = 24; shift >= 0; shift -= 8) where += static_cast<char>(chunk.type >> shift);
    where += ' ';
  }
  return where + "chunk at byte " + std::to_string(pos);
}

void Append(std::vector<uint8_t>& out, const uint8_t* begin, const uint8_t* end) { out.insert(out.end(), begin, end); }

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A palette of more colours than the bit depth can index is cut to those it can (as libpng and
// Pillow read it; libspng refuses it whole): the other colours can never show.
void AppendPalette(std::vector<uint8_t>& out, const Chunk& chunk, uint8_t bitDepth) {
  const uint32_t length = std::min(chunk.length, (uint32_t{1} << bitDepth) * 3);
  AppendBigEndian32(out, length);
  const size_t typeAt = out.size();
  Append(out, chunk.body - 4, chunk.body + length);
  AppendBigEndian32(out, Crc32(0, out.data() + typeAt, out.size() - typeAt));
}

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

Walk WalkChunks(const uint8_t* data, size_t size) {
  const size_t signatureSize = sizeof(kSignature);
  if (size < signatureSize) {
    const bool cut = size > 0 && std::memcmp(data, kSignature, size) == 0;
    return Failed(cut ? PictureError::kTruncated : PictureError::kBadHeader, "signature");
  }
  if (std::memcmp(data, kSignature, signatureSize) != 0) return Failed(PictureError::kBadHeader, "signature");

  Walk walk;
  Chunk chunk;
  size_t pos = signatureSize;
  const auto refuse = [&chunk, &pos](PictureError error) { return Failed(error, Where(chunk, pos)); };
  if (PictureError e = ReadChunk(data, size, pos, chunk); e != PictureError::kNone) return refuse(e);
  if (chunk.type != kIhdr || chunk.length != kIhdrLength) return refuse(PictureError::kBadHeader);
  if (PictureError e = ReadHeader(chunk.body, walk.header); e != PictureError::kNone) return refuse(e);
  const Header& header = walk.header;
  const bool palette = header.colourType == kPalette;
  const bool grey = header.colourType == kGrey || header.colourType == kGreyAlpha;

  try {
    walk.critical.reserve(size);
    Append(walk.critical, data, data + chunk.end);
    bool seenPalette = false;
    enum { kBefore, kInside, kAfter } idat = kBefore;  // where the walk is relative to the IDAT run
    for (pos = chunk.end;; pos = chunk.end) {
      if (PictureError e = ReadChunk(data, size, pos, chunk); e != PictureError::kNone) return refuse(e);
      if (chunk.type == kIdat) {
        if (idat == kAfter || (palette && !seenPalette)) return refuse(PictureError::kBadHeader);
        idat = kInside;
        Append(walk.critical, data + pos, data + chunk.end);
        continue;
      }
      if (idat == kInside) idat = kAfter;
      if (chunk.type == kIend) {
        if (idat == kBefore) return refuse(PictureError::kBadHeader);
        Append(walk.critical, kIendChunk, kIendChunk + sizeof(kIendChunk));
        return walk;  // whatever follows IEND is not part of the picture
      }
      if (chunk.type == kPlte) {
        if (grey || seenPalette || idat != kBefore || chunk.length == 0 || chunk.length % 3 != 0 ||
            chunk.length / 3 > 256) {
          return refuse(PictureError::kBadHeader);
        }
        seenPalette = true;
        // A palette in an RGB picture only suggests colours for displays of few colours.
        if (palette) AppendPalette(walk.critical, chunk, header.bitDepth);
        continue;
      }
      if (chunk.type == kIhdr) return refuse(PictureError::kBadHeader);
      // A critical chunk (upper-case first letter) that this reader does not know.
      if ((chunk.type & 0x20000000u) == 0) return refuse(PictureError::kUnsupported);
      // Ancillary chunks are left out.
    }
  } catch (const std::bad_alloc&) {
    return Failed(PictureError::kTooLarge);
  }
}

}  // namespace ty::png
