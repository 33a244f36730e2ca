/*
 * Tests DataInputStream, which decodes big-endian numbers, booleans and text from an embedded
 * stream and throws IOException with messages naming that stream. Each case builds a fresh
 * ByteArrayInputStream from literal bytes, wraps it, does one read and checks both the value and
 * that exactly the needed bytes were used. messageOf turns a thrown IOException into its text so
 * messages compare exactly. Text reads cover two-byte length prefixes, caller buffers that need
 * room for a terminator, and readChars, which works in runs and cuts a run at a zero byte.
 */
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/IOException.h>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using io::ByteArrayInputStream;
using io::DataInputStream;

namespace
{

// The stream copies the bytes, so it outlives the vector argument it is built from.
ByteArrayInputStream bytesOf(std::vector<uint8_t> bytes)
{
	return ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size()));
}

// Only IOException is caught; any other exception escapes and fails the test, and a call that
// throws nothing yields a fixed marker text.
std::string messageOf(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const io::IOException& e)
	{
		return e.what();
	}
	return "(no exception)";
}

} // namespace

TEST(DataInputStream, ReadsBigEndianValues)
{
	struct Case
	{
		std::vector<uint8_t> bytes;
		// Results widen to double so shorts, ints, bytes, booleans and floats share one expected
		// column.
		std::function<double(DataInputStream&)> read;
		double expected;
		const char* what;
	};
	const double inf = std::numeric_limits<double>::infinity();
	// Sign differs by reader: 0xFF is 255 through readByte but -1 through readChar, and
	// readBoolean gives 1 for any non-zero byte such as 0x02.
	const Case cases[] = {
		{{0xFF, 0xFE}, [](DataInputStream& d) { return d.readShort(); }, -2, "readShort negative"},
		{{0x12, 0x34}, [](DataInputStream& d) { return d.readShort(); }, 0x1234, "readShort order"},
		{{0x00, 0x00, 0x01, 0x00}, [](DataInputStream& d) { return d.readInt(); }, 256, "readInt"},
		{{0x80, 0x00, 0x00, 0x00}, [](DataInputStream& d) { return d.readInt(); }, -2147483648.0, "readInt minimum"},
		{{0x01, 0x02, 0x03, 0x04}, [](DataInputStream& d) { return d.readInt(); }, 0x01020304, "readInt order"},
		{{0xFF}, [](DataInputStream& d) { return d.readByte(); }, 255, "readByte"},
		{{0xFF}, [](DataInputStream& d) { return d.readChar(); }, -1, "readChar"},
		{{0x7F}, [](DataInputStream& d) { return d.readChar(); }, 127, "readChar positive"},
		{{0x02}, [](DataInputStream& d) { return d.readBoolean(); }, 1, "readBoolean non-zero"},
		{{0x00}, [](DataInputStream& d) { return d.readBoolean(); }, 0, "readBoolean zero"},
		{{0x3F, 0xC0, 0x00, 0x00}, [](DataInputStream& d) { return d.readFloat(); }, 1.5, "readFloat"},
		{{0xC1, 0x20, 0x00, 0x00}, [](DataInputStream& d) { return d.readFloat(); }, -10, "readFloat negative"},
		{{0x7F, 0x80, 0x00, 0x00}, [](DataInputStream& d) { return d.readFloat(); }, inf, "readFloat infinity"},
		{{0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, [](DataInputStream& d) { return d.readDouble(); },
			3.141592653589793, "readDouble"},
		{{0xBF, 0xF0, 0, 0, 0, 0, 0, 0}, [](DataInputStream& d) { return d.readDouble(); }, -1, "readDouble negative"},
	};
	for (const Case& c : cases)
	{
		ByteArrayInputStream src = bytesOf(c.bytes);
		DataInputStream in(src);
		EXPECT_EQ(c.expected, c.read(in)) << c.what;
		// Each reader must take exactly its width, so nothing is left once the value is read.
		EXPECT_EQ(0, in.available()) << c.what << ": every byte used";
	}
}

TEST(DataInputStream, TooFewBytesIsUnexpectedEndOfFile)
{
	const std::vector<std::function<void(DataInputStream&)>> reads = {
		[](DataInputStream& d) { d.readShort(); },
		[](DataInputStream& d) { d.readInt(); },
		[](DataInputStream& d) { d.readFloat(); },
		[](DataInputStream& d) { d.readDouble(); },
		[](DataInputStream& d) { d.readChars(5); },
		[](DataInputStream& d) { char b[8]; d.readFully(b, 8); },
	};
	for (size_t i = 0; i < reads.size(); ++i)
	{
		// One byte is too few for every read listed, readChars of 5 and readFully of 8 included,
		// so each must throw rather than return part of a value.
		ByteArrayInputStream src = bytesOf({1});
		DataInputStream in(src);
		EXPECT_EQ("Unexpected end of file in ByteArrayInputStream.", messageOf([&] { reads[i](in); }))
			<< "read " << i;
	}
	ByteArrayInputStream empty;
	DataInputStream in(empty);
	// An empty stream fails even a one-byte read.
	EXPECT_THROW(in.readByte(), io::IOException);
}

TEST(DataInputStream, ReadsLengthPrefixedText)
{
	// Each string is a two-byte length then its bytes: 0x0003 gives "abc", 0x0000 an empty string,
	// and 'z' stays unread.
	ByteArrayInputStream abc = bytesOf({0x00, 0x03, 'a', 'b', 'c', 0x00, 0x00, 'z'});
	DataInputStream in(abc);
	EXPECT_EQ("abc", in.readUTF());
	EXPECT_EQ("", in.readUTF());
	EXPECT_EQ(1, in.available());

	// The name of the underlying stream shows in the messages.
	ByteArrayInputStream negative = bytesOf({0x80, 0x00, 'a'});
	DataInputStream in2(negative);
	EXPECT_EQ("Invalid UTF-8 data in ByteArrayInputStream.", messageOf([&] { in2.readUTF(); }));

	// A length of 5 with only 2 bytes after it is end of file, not a shorter string.
	ByteArrayInputStream truncated = bytesOf({0x00, 0x05, 'a', 'b'});
	DataInputStream in3(truncated);
	EXPECT_EQ("Unexpected end of file in ByteArrayInputStream.", messageOf([&] { in3.readUTF(); }));
}

TEST(DataInputStream, ReadsTextIntoACallersBuffer)
{
	const std::vector<uint8_t> abc = {0x00, 0x03, 'a', 'b', 'c'};

	ByteArrayInputStream src = bytesOf(abc);
	DataInputStream in(src);
	// Three bytes of text need a fourth for the terminator, so a size-3 buffer is refused and the
	// message gives that size.
	char small[3] = {'#', '#', '#'};
	EXPECT_EQ("Too small buffer (3) for UTF-8 data in ByteArrayInputStream.",
		messageOf([&] { in.readUTF(small, 3); }));

	ByteArrayInputStream src2 = bytesOf(abc);
	DataInputStream in2(src2);
	char fits[4] = {'#', '#', '#', '#'};
	in2.readUTF(fits, 4);
	EXPECT_STREQ("abc", fits);

	// The buffer form of readUTF refuses this prefix as invalid data too.
	ByteArrayInputStream src3 = bytesOf({0xFF, 0xFF});
	DataInputStream in3(src3);
	EXPECT_EQ("Invalid UTF-8 data in ByteArrayInputStream.", messageOf([&] { in3.readUTF(fits, 4); }));
}

TEST(DataInputStream, ReadCharsDropsTheRestOfARunAfterAZero)
{
	// Letters cycling a to z, so the text holds no zero byte and comes back whole.
	std::vector<uint8_t> bytes(300);
	for (size_t i = 0; i < bytes.size(); ++i)
		bytes[i] = static_cast<uint8_t>('a' + i % 26);
	ByteArrayInputStream src = bytesOf(bytes);
	DataInputStream in(src);
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), in.readChars(300));

	// Runs are 249 characters: a zero in the first run cuts that run only.
	bytes[10] = 0;
	ByteArrayInputStream src2 = bytesOf(bytes);
	DataInputStream in2(src2);
	std::string text = in2.readChars(300);
	// With a zero at offset 10 the first run of 249 keeps only offsets 0 to 9, the second run, 249
	// to 299, is whole, and all 300 bytes are still consumed.
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10) + std::string(bytes.begin() + 249, bytes.end()), text);
	EXPECT_EQ(0, in2.available());
}

TEST(DataInputStream, PassesPositioningToItsSource)
{
	ByteArrayInputStream src = bytesOf({1, 2, 3, 4, 5});
	DataInputStream in(src);
	EXPECT_EQ(2, in.skip(2));
	EXPECT_EQ(3, in.readByte());
	// Positioning goes to src, so after reading 3 the seek to 0 makes all 5 bytes available again.
	EXPECT_TRUE(in.seek(0, io::InputStream::SEEKMODE_BEGIN));
	EXPECT_EQ(5, in.available());
	EXPECT_EQ(&src, in.getEmbeddedStream());
}
