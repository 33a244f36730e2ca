/*
 * Tests the in-memory byte streams and the InputStream decorator base. ByteArrayInputStream is
 * checked for clamped reads, skips and seeks, and for holding its own copy of the bytes. It is
 * also checked for draining another stream: repeated reads when the source reports available() as
 * -1, otherwise one read of the reported size. Two local sources stand in for real streams: one
 * cannot report its size and logs each request, the other reports more than it delivers.
 */
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/InputStream.h>
#include <gtest/gtest.h>
#include <cstring>
#include <numeric>
#include <vector>

using io::ByteArrayInputStream;
using io::InputStream;

namespace
{

// Byte i holds i, so a byte's value tells the offset a read started from.
std::vector<uint8_t> counting(int n)
{
	std::vector<uint8_t> v(n);
	std::iota(v.begin(), v.end(), 0);
	return v;
}

// A source that cannot tell its size and delivers a fixed number of bytes,
// recording the size of every read it is asked for.
class UnsizedSource : public InputStream
{
public:
	// The empty pointer leaves no stream beneath, so this source answers every call itself.
	explicit UnsizedSource(int total) : InputStream(lang::Ptr<InputStream>()), m_left(total) {}

	int read(void* data, int size) override
	{
		// Logged before the clamp, so the test sees the sizes the drainer asked for, not what was
		// delivered.
		requests.push_back(size);
		int n = std::min(size, m_left);
		memset(data, 'x', n);
		m_left -= n;
		return n;
	}
	// -1 marks the size as unknown, which makes ByteArrayInputStream drain by repeated reads.
	int available() const override { return -1; }
	std::string toString() const override { return "unsized"; }

	std::vector<int> requests;

private:
	int m_left;
};

// Claims more bytes than its one read delivers.
class ShortSource : public InputStream
{
public:
	ShortSource() : InputStream(lang::Ptr<InputStream>()) {}
	int read(void* data, int size) override
	{
		memset(data, 7, std::min(size, 3));
		return std::min(size, 3);
	}
	// Reports 8 while one read yields at most 3, so a drainer that trusts available() gets 8 bytes
	// with the last 5 never written.
	int available() const override { return 8; }
	std::string toString() const override { return "short"; }
};

} // namespace

TEST(ByteArrayInputStream, ReadSkipAndSeekStayInsideTheData)
{
	std::vector<uint8_t> bytes = counting(10);
	ByteArrayInputStream in(bytes.data(), 10);

	// Each step runs on the position the previous one left.
	struct Step
	{
		const char* what;
		int op; // 0 read, 1 skip, 2 seek
		int arg;
		int mode;
		int result;
		int position;
	};
	// Traced over 10 bytes: read 4 leaves 4; skip 100 moves only 6; seek -3 from the end gives 7;
	// -20 from current clamps to 0 and 50 from the start clamps to 10, both still returning true;
	// skip -4 returns -4 and lands on 6; skip -100 moves back only 6 to 0; huge counts clamp to
	// the end.
	const Step steps[] = {
		{"read 4", 0, 4, 0, 4, 4},
		{"skip past the end", 1, 100, 0, 6, 10},
		{"read at the end", 0, 5, 0, 0, 10},
		{"seek from the end", 2, -3, InputStream::SEEKMODE_END, 1, 7},
		{"seek before the start", 2, -20, InputStream::SEEKMODE_CURRENT, 1, 0},
		{"seek past the end", 2, 50, InputStream::SEEKMODE_BEGIN, 1, 10},
		{"seek with an unknown mode", 2, 3, 3, 1, 10},
		{"negative skip moves back", 1, -4, 0, -4, 6},
		{"negative skip stops at the start", 1, -100, 0, -6, 0},
		{"skip a huge count", 1, 0x7fffffff, 0, 10, 10},
		{"seek a huge offset from the end", 2, 0x7fffffff, InputStream::SEEKMODE_END, 1, 10},
		{"read of a negative count", 0, -5, 0, 0, 10},
	};
	uint8_t buf[16];
	for (const Step& s : steps)
	{
		int result = 0;
		if (s.op == 0)
			result = in.read(buf, s.arg);
		else if (s.op == 1)
			result = in.skip(s.arg);
		else
			result = in.seek(s.arg, static_cast<InputStream::SeekMode>(s.mode)) ? 1 : 0;
		EXPECT_EQ(s.result, result) << s.what;
		// available() is the bytes after the position, so it reads back the position.
		EXPECT_EQ(10 - s.position, in.available()) << s.what;
	}

	in.seek(7, InputStream::SEEKMODE_BEGIN);
	// Only offsets 7 to 9 remain, so 3 of the 16 come back, holding 7 to 9.
	ASSERT_EQ(3, in.read(buf, 16));
	EXPECT_EQ(7, buf[0]);
	EXPECT_EQ(9, buf[2]);
}

TEST(ByteArrayInputStream, ConstructionAndReset)
{
	ByteArrayInputStream empty;
	EXPECT_EQ(nullptr, empty.data());
	EXPECT_EQ(0, empty.available());
	EXPECT_EQ("ByteArrayInputStream", empty.toString());

	// A null pointer with a size gives that many zero bytes.
	ByteArrayInputStream zeros(nullptr, 5);
	ASSERT_EQ(5, zeros.available());
	EXPECT_EQ(std::vector<uint8_t>(5, 0), std::vector<uint8_t>(zeros.data(), zeros.data() + 5));

	std::vector<uint8_t> bytes = counting(6);
	ByteArrayInputStream in(bytes.data(), 6);
	bytes[0] = 99; // the stream holds its own copy
	EXPECT_EQ(0, in.data()[0]);
	in.skip(4);
	const char text[] = "abc";
	// reset rewinds as well: available() is the new length 3, not the 2 left before.
	in.reset(text, 3);
	EXPECT_EQ(3, in.available());
	EXPECT_EQ('a', in.data()[0]);
}

TEST(ByteArrayInputStream, DrainsASourceOfUnknownSize)
{
	UnsizedSource src(2500);
	ByteArrayInputStream in(src);
	EXPECT_EQ(2500, in.available());
	// 2500 bytes come as 1024, 1024 and 452; the short third read ends the drain with no fourth
	// request.
	EXPECT_EQ((std::vector<int>{1024, 1024, 1024}), src.requests);
	EXPECT_EQ("unsized", in.toString());

	// An exact multiple of the chunk needs one more, empty, read to end.
	UnsizedSource exact(2048);
	ByteArrayInputStream in2(exact);
	EXPECT_EQ(2048, in2.available());

	UnsizedSource none(0);
	ByteArrayInputStream in3(none);
	EXPECT_EQ(0, in3.available());
	EXPECT_EQ(nullptr, in3.data());
}

TEST(ByteArrayInputStream, DrainsTheRestOfASizedSource)
{
	std::vector<uint8_t> bytes = counting(10);
	ByteArrayInputStream src(bytes.data(), 10);
	src.skip(4);
	// Only what is left after the source's position is copied, offsets 4 to 9, and the source ends
	// at its end.
	ByteArrayInputStream rest(src);
	ASSERT_EQ(6, rest.available());
	EXPECT_EQ(4, rest.data()[0]);
	EXPECT_EQ(0, src.available());
	EXPECT_EQ("ByteArrayInputStream", rest.toString());

	// What the source's single read does not deliver stays zero.
	ShortSource shortSrc;
	ByteArrayInputStream padded(shortSrc);
	EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 0, 0, 0, 0, 0}),
		std::vector<uint8_t>(padded.data(), padded.data() + padded.available()));
	EXPECT_EQ("short", padded.toString());
}

TEST(InputStream, ForwardsToABorrowedOrOwnedStream)
{
	std::vector<uint8_t> bytes = counting(10);
	ByteArrayInputStream inner(bytes.data(), 10);
	// Built from a reference, the decorator acts on inner's own position: after skip 3 and seek
	// back 2 the byte read is 1, leaving 8.
	InputStream borrowed(inner);
	EXPECT_EQ(&inner, borrowed.getEmbeddedStream());
	EXPECT_EQ(3, borrowed.skip(3));
	EXPECT_TRUE(borrowed.seek(-2, InputStream::SEEKMODE_CURRENT));
	uint8_t b = 0;
	EXPECT_EQ(1, borrowed.read(&b, 1));
	EXPECT_EQ(1, b);
	EXPECT_EQ(8, inner.available());
	EXPECT_EQ("ByteArrayInputStream", borrowed.toString());

	lang::Ptr<InputStream> owned = new ByteArrayInputStream(bytes.data(), 4);
	{
		// Built from a Ptr, the decorator holds a second reference until it leaves scope.
		InputStream decorator(owned);
		EXPECT_EQ(owned.ptr(), decorator.getEmbeddedStream());
		EXPECT_EQ(4, decorator.available());
		EXPECT_EQ(2, owned->referenceCount());
	}
	EXPECT_EQ(1, owned->referenceCount());
}

TEST(ByteArrayOutputStream, KeepsEverythingWrittenInOrder)
{
	io::ByteArrayOutputStream out(4);
	EXPECT_TRUE(out.data().empty());
	out.write("ab", 2);
	// An empty write adds nothing; bytes stay in write order past the constructor's 4.
	out.write("", 0);
	out.write("cde", 3);
	EXPECT_EQ("abcde", std::string(out.data().begin(), out.data().end()));
	EXPECT_EQ("ByteArrayOutputStream", out.toString());
}
