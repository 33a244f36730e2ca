/*
 * Builds JPEG test files and damages them for decoder tests. encoded() is the one path into
 * libjpeg: it encodes into a memory buffer and calls a setup hook on the defaults. progressive(),
 * dcScanOnly() and arithmeticScans() call it with their own scan settings, and the first two then
 * splice the bytes it wrote. The damage helpers copy a finished file and change bytes found by
 * searching for markers, which works because an encoder stuffs each 0xFF inside scan data. A
 * helper throws std::runtime_error when the marker, scan or size it needs is absent.
 */
#include "JpegForge.h"
#include <cstring>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>
#include <utility>

namespace jpegforge
{

namespace
{

// Flat mid-grey: every coefficient is 0, so every block of a scan codes in
// a bit or less.
const JSAMPLE GREY = 0x80;

bool endsInEndOfImage(const Bytes& file)
{
	// Four bytes at least, for SOI plus EOI; only the last two are checked, for FF D9.
	return file.size() >= 4 && file[file.size() - 2] == 0xFF && file[file.size() - 1] == 0xD9;
}

/** Offsets of the start-of-scan markers: scan data stuffs every 0xFF, so FF DA is always one. */
std::vector<size_t> scanOffsets(const Bytes& file)
{
	std::vector<size_t> offsets;
	// The bound keeps file[i + 1] in range, so an empty or one-byte file gives no offsets.
	for (size_t i = 0; i + 1 < file.size(); ++i)
		if (file[i] == 0xFF && file[i + 1] == 0xDA)
			offsets.push_back(i);
	return offsets;
}

} // namespace

Bytes encoded(int width, int height, int components, const Bytes& pixels,
	const std::function<void(jpeg_compress_struct&)>& setup)
{
	// For example, width 10 with 3 components gives 30 bytes per row, so pixels must be 30 x
	// height bytes or empty.
	const size_t rowBytes = size_t(width) * size_t(components);
	if (!pixels.empty() && pixels.size() != rowBytes * size_t(height))
		throw std::runtime_error("the pixels are not width x height x components bytes");
	jpeg_compress_struct cinfo;
	jpeg_error_mgr err;
	cinfo.err = jpeg_std_error(&err);
	jpeg_create_compress(&cinfo);
	// With a null buffer, jpeg_mem_dest has libjpeg allocate the output with malloc and report its
	// size at finish, which is why std::free releases it below.
	unsigned char* out = nullptr;
	unsigned long outSize = 0;
	jpeg_mem_dest(&cinfo, &out, &outSize);
	cinfo.image_width = JDIMENSION(width);
	cinfo.image_height = JDIMENSION(height);
	cinfo.input_components = components;
	// The colour space must be set before jpeg_set_defaults, which reads it. One component is
	// grey, four is CMYK and any other count is RGB.
	cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
	jpeg_set_defaults(&cinfo);
	if (setup)
		setup(cinfo);
	jpeg_start_compress(&cinfo, TRUE);
	// A single mid-grey row is reused for every scanline when no pixels are given; otherwise it
	// stays empty and rows point into pixels.
	const std::vector<JSAMPLE> flat(pixels.empty() ? rowBytes : 0, GREY);
	while (cinfo.next_scanline < cinfo.image_height)
	{
		// JSAMPROW is a non-const pointer, so the const row is cast to pass it to
		// jpeg_write_scanlines.
		JSAMPROW row = const_cast<JSAMPROW>(
			pixels.empty() ? flat.data() : pixels.data() + size_t(cinfo.next_scanline) * rowBytes);
		jpeg_write_scanlines(&cinfo, &row, 1);
	}
	jpeg_finish_compress(&cinfo);
	jpeg_destroy_compress(&cinfo);
	Bytes file(out, out + outSize);
	std::free(out);
	return file;
}


Bytes progressive(int width, int height, int components, int extraScans)
{
	Bytes file = encoded(width, height, components, {}, [](jpeg_compress_struct& cinfo) { jpeg_simple_progression(&cinfo); });
	const std::vector<size_t> scans = scanOffsets(file);
	if (scans.empty() || !endsInEndOfImage(file))
		throw std::runtime_error("libjpeg wrote no progressive file");
	// The tables in force at the last scan stay in force for its copies.
	const Bytes last(file.begin() + long(scans.back()), file.end() - 2);
	// The EOI is dropped so the copies go after the last scan, and it is appended again at the
	// end. For example, a 40-byte last scan with extraScans 3 adds 120 bytes.
	file.resize(file.size() - 2);
	file.reserve(file.size() + last.size() * size_t(extraScans) + 2);
	for (int i = 0; i < extraScans; ++i)
		file.insert(file.end(), last.begin(), last.end());
	file.push_back(0xFF);
	file.push_back(0xD9);
	return file;
}

Bytes dcScanOnly(int width, int height, int components)
{
	// One bit per 8x8 block needs whole blocks. A size of 0 passes the modulo test and is caught
	// by the later checks.
	if (width % 8 || height % 8 || width <= 0 || height <= 0)
		throw std::runtime_error("dcScanOnly takes sizes of whole blocks");
	// Small enough to encode; the size is written into its header after.
	jpeg_scan_info scan = {};
	// The zeroed Ss, Se, Ah and Al make this a first DC scan over every component.
	scan.comps_in_scan = components;
	for (int i = 0; i < components; ++i)
		scan.component_index[i] = i;
	// Sampling factors of 1 give every component the same blocks, so the bit count below is blocks
	// times components.
	Bytes file = encoded(16, 16, components, {}, [&](jpeg_compress_struct& cinfo) {
		for (int i = 0; i < components; ++i)
			cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
		cinfo.scan_info = &scan;
		cinfo.num_scans = 1;
	});

	size_t frame = 0;
	// This searches for the progressive frame header, FF C2. Height and width follow at +5 to +8,
	// after the marker, the two-byte length and the precision byte.
	while (frame + 9 < file.size() && !(file[frame] == 0xFF && file[frame + 1] == 0xC2))
		++frame;
	const std::vector<size_t> scans = scanOffsets(file);
	if (frame + 9 >= file.size() || scans.size() != 1 || !endsInEndOfImage(file))
		throw std::runtime_error("libjpeg wrote no DC-only progressive file");
	file[frame + 5] = uint8_t(height >> 8);
	file[frame + 6] = uint8_t(height);
	file[frame + 7] = uint8_t(width >> 8);
	file[frame + 8] = uint8_t(width);

	// With every DC difference 0, the optimised table holds that one value,
	// coded "0": the scan is one 0 bit per block, padded with 1 bits.
	const size_t data = scans[0] + 2 + ((size_t(file[scans[0] + 2]) << 8) | file[scans[0] + 3]);
	const Bytes small(file.begin() + long(data), file.end() - 2);
	// At 16x16 there are four blocks per component. Colour gives 12 zero bits padded with four
	// ones (0x00 0x0F); grey gives four zero bits (0x0F).
	if (small != Bytes{0x00, 0x0F} && !(components == 1 && small == Bytes{0x0F}))
		throw std::runtime_error("libjpeg coded the flat picture's DC scan otherwise");
	// For example, 24x16 colour gives 3 x 2 x 3 = 18 bits: two zero bytes, then 0xFF >> 2 = 0x3F,
	// which is two zero bits followed by padding ones.
	const uint64_t bits = uint64_t(width / 8) * uint64_t(height / 8) * uint64_t(components);
	file.resize(data);
	// The first resize drops libjpeg's scan data and the second appends zero bytes, which need no
	// stuffing.
	file.resize(data + size_t(bits / 8), 0x00);
	if (bits % 8)
		file.push_back(uint8_t(0xFF >> (bits % 8)));
	file.push_back(0xFF);
	file.push_back(0xD9);
	return file;
}

Bytes arithmeticScans(int width, int height, const Bytes& pixels, int scans)
{
	// There is one DC scan plus 3 to 189 AC bands: each component gets at least one band and at
	// most 63, one per coefficient.
	if (scans < 4 || scans > 1 + 3 * 63)
		throw std::runtime_error("arithmeticScans takes 4 to 190 scans");
	std::vector<jpeg_scan_info> script;
	jpeg_scan_info dc = {};
	dc.comps_in_scan = 3;
	for (int i = 0; i < 3; ++i)
		dc.component_index[i] = i;
	script.push_back(dc);
	const int bands = scans - 1;
	for (int component = 0; component < 3; ++component)
	{
		// Leftover bands go to the first components. For example, 8 scans give 7 bands: 3 for
		// component 0 and 2 each for the others. Three bands cover 1–21, 22–42 and 43–63, so the
		// bands are contiguous and together cover 1 to 63.
		const int count = bands / 3 + (component < bands % 3 ? 1 : 0);
		for (int band = 0; band < count; ++band)
		{
			jpeg_scan_info ac = {};
			ac.comps_in_scan = 1;
			ac.component_index[0] = component;
			ac.Ss = 1 + 63 * band / count;
			ac.Se = 63 * (band + 1) / count;
			script.push_back(ac);
		}
	}
	return encoded(width, height, 3, pixels, [&](jpeg_compress_struct& cinfo) {
		cinfo.arith_code = TRUE;
		for (int i = 0; i < 3; ++i)
			cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
		cinfo.scan_info = script.data();
		cinfo.num_scans = int(script.size());
	});
}

size_t scanData(const Bytes& file)
{
	const std::vector<size_t> scans = scanOffsets(file);
	// The + 4 ensures that both length bytes of the scan header exist.
	if (scans.empty() || scans[0] + 4 > file.size())
		throw std::runtime_error("no scan");
	return scans[0] + 2 + ((size_t(file[scans[0] + 2]) << 8) | file[scans[0] + 3]);
}

Bytes noisyScan(const Bytes& file, size_t bytes)
{
	Bytes noisy(file.begin(), file.begin() + long(scanData(file)));
	// A fixed seed with shift-and-xor steps gives the same noise on every call.
	uint32_t state = 0x2545F491u;
	for (size_t i = 0; i < bytes; ++i)
	{
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		noisy.push_back(uint8_t(state));
		// Stuffing keeps noise from forming a marker, so the result can be longer than bytes.
		if (noisy.back() == 0xFF)
			noisy.push_back(0x00);
	}
	noisy.push_back(0xFF);
	noisy.push_back(0xD9);
	return noisy;
}

Bytes restartsSwapped(const Bytes& file)
{
	Bytes swapped = file;
	std::vector<size_t> markers;
	// The search starts at the scan data so that header bytes are skipped. It stores the offsets
	// of the two code bytes, such as D0 and D1, which are then swapped.
	for (size_t i = scanData(file); i + 1 < swapped.size() && markers.size() < 2; ++i)
		if (swapped[i] == 0xFF && swapped[i + 1] >= 0xD0 && swapped[i + 1] <= 0xD7)
			markers.push_back(i + 1);
	if (markers.size() < 2)
		throw std::runtime_error("fewer than two restart markers");
	std::swap(swapped[markers[0]], swapped[markers[1]]);
	return swapped;
}

Bytes relabelledArithmetic(const Bytes& file)
{
	Bytes relabelled = file;
	for (size_t i = 0; i + 1 < relabelled.size(); ++i)
		if (relabelled[i] == 0xFF && relabelled[i + 1] == 0xC0)
		{
			// Only the first SOF0 is changed, to SOF9, an arithmetic-coded sequential frame; the
			// Huffman data stays as it is.
			relabelled[i + 1] = 0xC9;
			return relabelled;
		}
	throw std::runtime_error("no baseline frame header");
}

size_t markerAt(const Bytes& file, uint8_t code)
{
	// Inside scan data every 0xFF is followed by 0x00 (or a restart
	// marker), so the first 0xFF followed by the code is the marker.
	for (size_t i = 2; i + 1 < file.size(); ++i)
		if (file[i] == 0xFF && file[i + 1] == code)
			return i;
	throw std::runtime_error("no such marker");
}

Bytes bytesBefore(const Bytes& file, uint8_t code, size_t count, uint8_t value)
{
	Bytes padded = file;
	// The bytes go in at the marker's 0xFF, so the marker moves on by count.
	padded.insert(padded.begin() + long(markerAt(file, code)), count, value);
	return padded;
}

Bytes bytesCutBefore(const Bytes& file, uint8_t code, size_t count)
{
	const size_t at = markerAt(file, code);
	if (count > at)
		throw std::runtime_error("fewer bytes before the marker");
	Bytes cut = file;
	cut.erase(cut.begin() + long(at - count), cut.begin() + long(at));
	return cut;
}

Bytes scanParameters(const Bytes& file, uint8_t ss, uint8_t se, uint8_t ahAl)
{
	// Ss, Se and Ah/Al are the last three bytes of the scan's header.
	const size_t data = scanData(file);
	Bytes changed = file;
	changed[data - 3] = ss;
	changed[data - 2] = se;
	changed[data - 1] = ahAl;
	return changed;
}

namespace
{

/** Offset of the identifier of the first APPn marker of the code that starts with it. */
size_t applicationData(const Bytes& file, uint8_t code, const char* identifier)
{
	const size_t length = std::strlen(identifier);
	// Starting at 2 skips SOI. The offset i + 4 skips the marker and its length, and the bound
	// keeps the identifier inside the file.
	for (size_t i = 2; i + 4 + length < file.size(); ++i)
		if (file[i] == 0xFF && file[i + 1] == code && std::memcmp(&file[i + 4], identifier, length) == 0)
			return i + 4;
	throw std::runtime_error(std::string("no ") + identifier + " marker");
}

} // namespace

Bytes jfifVersion(const Bytes& file, uint8_t major, uint8_t minor)
{
	// "JFIF\0", then the version.
	const size_t at = applicationData(file, 0xE0, "JFIF") + 5;
	Bytes changed = file;
	changed[at] = major;
	changed[at + 1] = minor;
	return changed;
}

Bytes adobeTransform(const Bytes& file, uint8_t transform)
{
	// "Adobe", the version, two words of flags, then the transform.
	Bytes changed = file;
	// The offset is 5 for "Adobe", plus 2 for the version, plus 2 + 2 for the flags, which is 11.
	changed[applicationData(file, 0xEE, "Adobe") + 11] = transform;
	return changed;
}

} // jpegforge
