#ifndef TESTS_SUPPORT_JPEGFORGE_H
#define TESTS_SUPPORT_JPEGFORGE_H

// JPEG files that cost a decoder far more than their size: progressive
// files of many scans, each a few bytes that cover the whole image, and
// files of a huge size in one scan. Encoded with libjpeg where an encoder
// can write them; what no encoder writes (scans repeated) is put together
// from what it wrote. The pictures are flat mid-grey, so each file is
// small however large the image.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct jpeg_compress_struct;

namespace jpegforge
{

using Bytes = std::vector<uint8_t>;

/**
 * A picture of width x height, components 1 (grey), 3 (colour) or 4
 * (CMYK), encoded with libjpeg: its pixels row by row (none: flat
 * mid-grey), with setup() called on libjpeg's defaults before the encoder
 * starts.
 */
Bytes encoded(int width, int height, int components, const Bytes& pixels,
	const std::function<void(jpeg_compress_struct&)>& setup);

/**
 * A flat picture of width x height, components 1 (grey) or 3 (colour),
 * encoded with libjpeg's own progression (10 scans for colour, 6 for
 * grey), then its last scan written extraScans more times: each copy is
 * decoded over every block of its component again.
 */
Bytes progressive(int width, int height, int components, int extraScans = 0);

/**
 * A progressive file of a single scan, the DC coefficients of every
 * component (colour: not subsampled), of a flat picture of any size
 * (multiples of 8): its header as libjpeg writes it, its scan of one bit
 * per block written here, so that nothing of the size has to be encoded.
 */
Bytes dcScanOnly(int width, int height, int components);

/**
 * A colour picture (pixels as for encoded()) encoded progressively with
 * arithmetic coding in the given number of scans, 4 to 190: the DC
 * coefficients of every component, then bands of the AC coefficients of
 * one component each, none subsampled. Each scan is decoded over every
 * block of its component.
 */
Bytes arithmeticScans(int width, int height, const Bytes& pixels, int scans);

// Damage that libjpeg mends with a warning, to files it wrote.

/** Offset of the first scan's data, just past its start-of-scan header. */
size_t scanData(const Bytes& file);

/**
 * The file up to its first scan's data, then bytes of noise as scan data
 * (every 0xFF stuffed, as an encoder writes it) and an end-of-image marker.
 */
Bytes noisyScan(const Bytes& file, size_t bytes);

/** The numbers of the first two restart markers swapped: RST1 stands where RST0 belongs. */
Bytes restartsSwapped(const Bytes& file);

/** A baseline file, Huffman-coded, whose frame header claims arithmetic coding. */
Bytes relabelledArithmetic(const Bytes& file);

/**
 * Offset of the first marker of the code (0xD0 for RST0, 0xD9 for EOI,
 * 0xDB for DQT), at its 0xFF, from the start of the file; throws where
 * there is none.
 */
size_t markerAt(const Bytes& file, uint8_t code);

/** The file with count bytes of value inserted before its first marker of the code. */
Bytes bytesBefore(const Bytes& file, uint8_t code, size_t count, uint8_t value);

/** The file without the count bytes before its first marker of the code. */
Bytes bytesCutBefore(const Bytes& file, uint8_t code, size_t count);

/**
 * The first scan's header with its spectral selection, successive
 * approximation or both changed: ss, se and the byte of ah and al.
 */
Bytes scanParameters(const Bytes& file, uint8_t ss, uint8_t se, uint8_t ahAl);

/** The JFIF marker's version (major, minor) changed; the file must have one. */
Bytes jfifVersion(const Bytes& file, uint8_t major, uint8_t minor);

/** The Adobe marker's colour transform code changed; the file must have one. */
Bytes adobeTransform(const Bytes& file, uint8_t transform);

} // jpegforge

#endif
