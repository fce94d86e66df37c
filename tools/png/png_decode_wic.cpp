// The decoder of the Windows build: the Windows Imaging Component's PNG decoder, on the critical
// chunks the walk kept (so no gAMA, iCCP or tRNS reaches it), whole from memory (Decode) or a band of
// rows at a time from a stream that reads the file as WIC asks (RowDecoder, png_rows.h). WIC gives
// each PNG type in a pixel format of its own, with the samples as stored; every format its PNG
// decoder gives is turned into colour values here, with the same rules as the Linux build: 16-bit
// samples (little-endian in WIC's formats) keep their high byte, grey of 1, 2 or 4 bits is spread
// over the byte, palette indices are looked up in the palette WIC read (an index past its end is
// black), alpha is dropped. No IWICFormatConverter: the decoder's own formats hold the stored samples
// on every Windows, whatever rules a converter of this or that version applies to 16-bit or
// low-depth grey pixels.

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "tools/png/png_rows.h"
#include "tools/png/png_structure.h"
#include "tools/png/wic_com.h"

namespace ty::png {
namespace {

enum class Kind {
  kGreyPacked,     // 1, 2 or 4 bits of grey a pixel, the first pixel in the high bits
  kIndexedPacked,  // 1, 2, 4 or 8 bits of palette index a pixel
  kBytes,          // 8 or 16 bits a sample: red, green and blue at byte offsets (16 bits: the high byte)
};

struct Format {
  const GUID* guid;
  Kind kind;
  uint32_t bitsPerPixel;
  uint8_t red, green, blue;  // kBytes: offsets within a pixel
};

// Every format the PNG decoder of Windows (and of Wine) gives.
const Format kFormats[] = {
    {&GUID_WICPixelFormatBlackWhite, Kind::kGreyPacked, 1, 0, 0, 0},
    {&GUID_WICPixelFormat2bppGray, Kind::kGreyPacked, 2, 0, 0, 0},
    {&GUID_WICPixelFormat4bppGray, Kind::kGreyPacked, 4, 0, 0, 0},
    {&GUID_WICPixelFormat8bppGray, Kind::kBytes, 8, 0, 0, 0},
    {&GUID_WICPixelFormat16bppGray, Kind::kBytes, 16, 1, 1, 1},
    {&GUID_WICPixelFormat1bppIndexed, Kind::kIndexedPacked, 1, 0, 0, 0},
    {&GUID_WICPixelFormat2bppIndexed, Kind::kIndexedPacked, 2, 0, 0, 0},
    {&GUID_WICPixelFormat4bppIndexed, Kind::kIndexedPacked, 4, 0, 0, 0},
    {&GUID_WICPixelFormat8bppIndexed, Kind::kIndexedPacked, 8, 0, 0, 0},
    {&GUID_WICPixelFormat24bppBGR, Kind::kBytes, 24, 2, 1, 0},
    {&GUID_WICPixelFormat24bppRGB, Kind::kBytes, 24, 0, 1, 2},
    {&GUID_WICPixelFormat32bppBGR, Kind::kBytes, 32, 2, 1, 0},
    {&GUID_WICPixelFormat32bppBGRA, Kind::kBytes, 32, 2, 1, 0},
    {&GUID_WICPixelFormat32bppRGB, Kind::kBytes, 32, 0, 1, 2},
    {&GUID_WICPixelFormat32bppRGBA, Kind::kBytes, 32, 0, 1, 2},
    {&GUID_WICPixelFormat48bppRGB, Kind::kBytes, 48, 1, 3, 5},
    {&GUID_WICPixelFormat48bppBGR, Kind::kBytes, 48, 5, 3, 1},
    {&GUID_WICPixelFormat64bppRGBA, Kind::kBytes, 64, 1, 3, 5},
    {&GUID_WICPixelFormat64bppBGRA, Kind::kBytes, 64, 5, 3, 1},
};

const Format* FindFormat(const GUID& guid) {
  for (const Format& f : kFormats) {
    if (IsEqualGUID(*f.guid, guid)) return &f;
  }
  return nullptr;
}

// WIC's failures say nothing of where the data is damaged: the walk has checked everything but the
// pixel data.
PictureReadResult RefuseFor(HRESULT hr) {
  return hr == E_OUTOFMEMORY ? RefusePicture(PictureError::kTooLarge)
                             : RefusePicture(PictureError::kBadHeader, kDamagedPixels);
}

// The colours of the frame's palette; empty when it has none.
std::vector<uint32_t> PaletteOf(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame) {
  std::vector<uint32_t> colours;
  Com<IWICPalette> palette;
  UINT count = 0;
  if (FAILED(factory->CreatePalette(palette.Put())) || FAILED(frame->CopyPalette(palette.Get())) ||
      FAILED(palette->GetColorCount(&count)) || count == 0) {
    return colours;
  }
  std::vector<WICColor> argb(count);
  UINT got = 0;
  if (FAILED(palette->GetColors(count, argb.data(), &got))) return colours;
  for (UINT i = 0; i < got && i < 256; ++i) {
    const WICColor c = argb[i];
    colours.push_back(Rgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
  }
  return colours;
}

void ConvertRow(const Format& format, const std::vector<uint32_t>& palette, const uint8_t* in, uint32_t width,
                uint32_t* out) {
  switch (format.kind) {
    case Kind::kGreyPacked:
    case Kind::kIndexedPacked: {
      const uint32_t bits = format.bitsPerPixel;
      const uint32_t mask = (1u << bits) - 1u;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t bit = x * bits;  // width * bits fits: the row's stride fitted in a UINT
        const uint32_t value = (uint32_t{in[bit / 8]} >> (8 - bits - bit % 8)) & mask;
        if (format.kind == Kind::kGreyPacked) {
          const uint32_t grey = GreyTo8(value, bits);
          out[x] = Rgb(grey, grey, grey);
        } else {
          out[x] = value < palette.size() ? palette[value] : 0;
        }
      }
      break;
    }
    case Kind::kBytes: {
      const size_t step = format.bitsPerPixel / 8;
      for (uint32_t x = 0; x < width; ++x, in += step) out[x] = Rgb(in[format.red], in[format.green], in[format.blue]);
      break;
    }
  }
}

// The file of the critical chunks as a COM stream: the walk's small pieces from memory, the IDAT run
// read from the file where WIC reads it. Read-only; WIC reads, seeks and asks the size.
class PieceStream final : public IStream {
 public:
  PieceStream(FileRange& file, const Walk& walk) : file_(file), walk_(walk) {
    for (const Piece& piece : walk.pieces) {
      starts_.push_back(size_);
      size_ += piece.bytes.empty() ? piece.length : piece.bytes.size();
    }
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) ||
        IsEqualIID(iid, IID_IStream)) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
    uint8_t* out = static_cast<uint8_t*>(into);
    ULONG got = 0;
    HRESULT hr = S_OK;
    while (got < count && at_ < size_) {
      // The piece the position is in: the last that starts at or before it.
      const size_t k =
          static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), at_) - starts_.begin()) - 1;
      const Piece& piece = walk_.pieces[k];
      const uint64_t intoPiece = at_ - starts_[k];
      const uint64_t pieceSize = piece.bytes.empty() ? piece.length : piece.bytes.size();
      const ULONG n = static_cast<ULONG>(std::min<uint64_t>(count - got, pieceSize - intoPiece));
      if (!piece.bytes.empty()) {
        std::copy_n(piece.bytes.data() + intoPiece, n, out + got);
      } else if (file_.Read(piece.offset + intoPiece, n, out + got) != n) {
        hr = STG_E_READFAULT;  // the file has changed since it was walked
        break;
      }
      got += n;
      at_ += n;
    }
    if (read != nullptr) *read = got;
    return FAILED(hr) ? hr : (got < count ? S_FALSE : S_OK);
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) {
      base = static_cast<int64_t>(at_);
    } else if (origin == STREAM_SEEK_END) {
      base = static_cast<int64_t>(size_);
    } else if (origin != STREAM_SEEK_SET) {
      return STG_E_INVALIDFUNCTION;
    }
    const int64_t to = base + move.QuadPart;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    at_ = static_cast<uint64_t>(to);
    if (position != nullptr) position->QuadPart = at_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~PieceStream() = default;  // through Release only

  FileRange& file_;
  const Walk& walk_;
  std::vector<uint64_t> starts_;  // where each piece starts in the stream
  uint64_t size_ = 0;
  uint64_t at_ = 0;
  LONG references_ = 1;
};

// The picture's frame as WIC decodes it, with what turning its rows into colour values needs.
struct Frame {
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  const Format* format = nullptr;
  std::vector<uint32_t> palette;  // of an indexed format
  UINT width = 0, height = 0;
  UINT stride = 0;  // bytes of a row in WIC's format

  // A band of rows into `band` (stride bytes a row); kNone, or the refusal.
  PictureReadResult CopyRows(UINT first, UINT rows, uint8_t* band) const {
    const WICRect rect = {0, static_cast<INT>(first), static_cast<INT>(width), static_cast<INT>(rows)};
    const HRESULT hr = frame->CopyPixels(&rect, stride, stride * rows, band);
    return FAILED(hr) ? RefuseFor(hr) : PictureReadResult{};
  }
};

// The decoder and its frame over the stream: kNone, or the refusal. The header has been checked.
PictureReadResult OpenFrame(IWICImagingFactory* factory, IStream* stream, const Header& header, Frame& f) {
  HRESULT hr = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, f.decoder.Put());
  if (FAILED(hr)) {
    return hr == E_OUTOFMEMORY
               ? RefusePicture(PictureError::kTooLarge)
               : RefusePicture(PictureError::kUnsupported, "unsupported: no PNG decoder in WIC");
  }
  hr = f.decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand);
  if (SUCCEEDED(hr)) hr = f.decoder->GetFrame(0, f.frame.Put());
  if (SUCCEEDED(hr)) hr = f.frame->GetSize(&f.width, &f.height);
  WICPixelFormatGUID guid{};
  if (SUCCEEDED(hr)) hr = f.frame->GetPixelFormat(&guid);
  if (FAILED(hr)) return RefuseFor(hr);
  if (f.width != header.width || f.height != header.height) {
    return RefusePicture(PictureError::kBadHeader, kDamagedPixels);
  }
  f.format = FindFormat(guid);
  if (f.format == nullptr)
    return RefusePicture(PictureError::kUnsupported, "unsupported: WIC's pixel format");
  const uint64_t stride = (uint64_t{f.width} * f.format->bitsPerPixel + 7) / 8;
  // CopyPixels counts a band's bytes in a UINT.
  if (stride > UINT_MAX / 2) return RefusePicture(PictureError::kTooLarge);
  f.stride = static_cast<UINT>(stride);
  if (f.format->kind == Kind::kIndexedPacked) f.palette = PaletteOf(factory, f.frame.Get());
  return {};
}

// Rows a band of about `bytes` holds: at least one, at most the picture's.
UINT BandRows(const Frame& f, uint64_t bytes) {
  return static_cast<UINT>(
      std::max<uint64_t>(1, std::min<uint64_t>({f.height, bytes / f.stride, UINT_MAX / f.stride})));
}

}  // namespace

PictureReadResult Decode(const Header& header, const std::vector<uint8_t>& critical) {
  IWICImagingFactory* factory = WicFactory();
  if (factory == nullptr) {
    return RefusePicture(PictureError::kUnsupported, "unsupported: no Windows Imaging Component");
  }
  if (critical.size() > MAXDWORD) return RefusePicture(PictureError::kTooLarge);

  Com<IWICStream> stream;
  HRESULT hr = factory->CreateStream(stream.Put());
  if (SUCCEEDED(hr)) {
    hr =
        stream->InitializeFromMemory(const_cast<BYTE*>(critical.data()), static_cast<DWORD>(critical.size()));
  }
  if (FAILED(hr)) return RefuseFor(hr);
  Frame f;
  PictureReadResult opened = OpenFrame(factory, stream.Get(), header, f);
  if (opened.error != PictureError::kNone) return opened;

  // Rows are fetched in bands of about a mebibyte.
  const UINT bandRows = BandRows(f, 1u << 20);
  PictureReadResult result;
  Image& image = result.image;
  std::vector<uint8_t> band;
  try {
    image.pixels.resize(static_cast<size_t>(f.width) * f.height);
    band.resize(static_cast<size_t>(f.stride) * bandRows);
  } catch (const std::bad_alloc&) {
    return RefusePicture(PictureError::kTooLarge);
  }
  image.width = static_cast<int32_t>(f.width);
  image.height = static_cast<int32_t>(f.height);
  for (UINT y = 0; y < f.height; y += bandRows) {
    const UINT rows = std::min(bandRows, f.height - y);
    PictureReadResult copied = f.CopyRows(y, rows, band.data());
    if (copied.error != PictureError::kNone) return copied;
    for (UINT r = 0; r < rows; ++r) {
      ConvertRow(*f.format, f.palette, band.data() + static_cast<size_t>(f.stride) * r, f.width,
                 image.Row(static_cast<int32_t>(y + r)));
    }
  }
  return result;
}

bool DecodesRowsOf(const Header& header) {
  // WIC's decoder of Wine (and of some Windows versions) holds the picture in its own format whole,
  // counting its bytes in 32 bits: a picture of 4 GiB or more in that format is not handed to it.
  // Its format has at most the stored bits a pixel, grey with alpha given as RGBA.
  static constexpr uint8_t kSamples[] = {1, 0, 3, 1, 4, 0, 4};
  const uint64_t bits = uint64_t{header.bitDepth} * kSamples[header.colourType < 7 ? header.colourType : 0];
  const uint64_t stride = (uint64_t{header.width} * bits + 7) / 8;
  return stride * header.height <= UINT32_MAX;
}

struct RowDecoder::Parts {
  uint32_t width = 0;  // the header's
  Frame frame;
  std::vector<uint8_t> band;  // rows first ... first + rows - 1 in WIC's format
  UINT first = 0, rows = 0;
};

RowDecoder::RowDecoder(FileRange& file, const Walk& walk) : parts_(std::make_unique<Parts>()) {
  parts_->width = walk.header.width;
  IWICImagingFactory* factory = WicFactory();
  if (factory == nullptr) {
    error_ = PictureError::kUnsupported;
    detail_ = "unsupported: no Windows Imaging Component";
    return;
  }
  Com<IStream> stream;
  *stream.Put() = new (std::nothrow) PieceStream(file, walk);
  PictureReadResult opened = stream ? OpenFrame(factory, stream.Get(), walk.header, parts_->frame)
                                    : RefusePicture(PictureError::kTooLarge);
  if (opened.error == PictureError::kNone) {
    try {
      // Bands of about 256 KiB in WIC's format, a few rows of even a very wide picture.
      parts_->band.resize(size_t{parts_->frame.stride} * BandRows(parts_->frame, 256u << 10));
    } catch (const std::bad_alloc&) {
      opened = RefusePicture(PictureError::kTooLarge);
    }
  }
  error_ = opened.error;
  detail_ = std::move(opened.detail);
}

RowDecoder::~RowDecoder() = default;

PictureError RowDecoder::Next(uint32_t* dst) {
  Parts& p = *parts_;
  const uint32_t width = p.width;
  const uint32_t row = next_++;
  if (error_ == PictureError::kNone && (row < p.first || row >= p.first + p.rows)) {
    const UINT capacity = static_cast<UINT>(p.band.size() / p.frame.stride);
    p.first = row;
    p.rows = std::min(capacity, p.frame.height - row);
    PictureReadResult copied = p.frame.CopyRows(p.first, p.rows, p.band.data());
    if (copied.error != PictureError::kNone) {
      p.rows = 0;
      error_ = copied.error;
      detail_ = std::move(copied.detail);
    }
  }
  if (error_ != PictureError::kNone) {
    std::fill_n(dst, width, 0u);
    return error_;
  }
  ConvertRow(*p.frame.format, p.frame.palette, p.band.data() + size_t{p.frame.stride} * (row - p.first),
             width, dst);
  return PictureError::kNone;
}

}  // namespace ty::png
