#pragma once
// Reading PNG pictures (ty-convert only; the program itself reads BMP) into the same Image as the
// BMP reader gives: every pixel 0x00BBGGRR, rows from the top.
//
// Grey, grey with alpha, RGB, RGBA and palette pictures of every bit depth PNG allows (1, 2, 4, 8,
// 16), interlaced or not. The colours are the ones the file stores: no gamma, chromaticity or colour
// profile is applied. 16-bit samples keep their high byte; grey of 1, 2 or 4 bits is spread over the
// byte (value * 255 / (2^depth - 1)); alpha and tRNS are ignored (the top byte stays 0); a palette
// index past the palette's end is black.
//
// Decoded by libspng on Linux and by the Windows Imaging Component on Windows, after one walk over
// the file's chunks of our own (png_structure.h) that both builds share: it checks the structure and
// every CRC, applies the size limit, and hands the decoder the critical chunks only.

#include <cstddef>
#include <cstdint>

#include "core/picture_error.h"

namespace ty {

// True when the bytes begin with the 8-byte PNG signature.
bool LooksLikePng(const uint8_t* data, size_t size);

// True when the bytes begin as a PNG file does, or as one cut short inside its signature or with the
// signature damaged (by a text-mode transfer, say): files that ReadPng, not a BMP reader, should
// refuse, because it can say what happened to them.
bool StartsLikePng(const uint8_t* data, size_t size);

// Decodes the bytes of a whole PNG file. Every refusal has a detail saying what is wrong in plain
// words, and where when it is in a chunk ("bad CRC of the IDAT chunk at byte 57"), the same from
// both decoders. Errors:
//   kTruncated    the file ends inside the signature or a chunk, or before the IEND chunk
//   kBadHeader    no PNG signature; a damaged file: a CRC that does not match, an IHDR that is not the
//                 first chunk or holds values PNG does not define, chunks out of their order (PLTE
//                 after the pixels or in a grey picture, a palette picture without PLTE, no IDAT, IDAT
//                 chunks not in one run), pixel data the decoder cannot use (a damaged zlib stream,
//                 one that ends before the last row or has a wrong checksum, an unknown row filter)
//   kUnsupported  a critical chunk other than IHDR, PLTE, IDAT and IEND (an extension of the format)
//   kTooLarge     more than kMaxPicturePixels pixels (checked from the IHDR, before anything else is
//                 read or allocated), or more memory than the process can get
PictureReadResult ReadPng(const uint8_t* data, size_t size);

}  // namespace ty
