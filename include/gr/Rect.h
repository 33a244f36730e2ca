/*
 * Holds a rectangle as four signed 32-bit edges and derives width and height as differences, so no
 * field stores a size; equality compares edge by edge.
 */
#ifndef GR_RECT_H
#define GR_RECT_H

#include <cstdint>

namespace gr
{

/** Integer rectangle: left, top, right, bottom edges (right and bottom exclusive). */
class Rect
{
public:
	Rect() : m_left(0), m_top(0), m_right(0), m_bottom(0) {}
	// Anchors at the origin: Rect(640, 480) has edges 0, 0, 640, 480.
	Rect(int32_t width, int32_t height) : m_left(0), m_top(0), m_right(width), m_bottom(height) {}
	Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
		: m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

	int32_t left() const { return m_left; }
	int32_t top() const { return m_top; }
	int32_t right() const { return m_right; }
	int32_t bottom() const { return m_bottom; }
	// Edge order is not enforced, so Rect(30, 0, 10, 5).width() is -20.
	int32_t width() const { return m_right - m_left; }
	int32_t height() const { return m_bottom - m_top; }

	// Each setter moves one edge, so the size changes too: from Rect(10, 0, 30, 5), setLeft(20)
	// gives width 10.
	void setLeft(int32_t v) { m_left = v; }
	void setTop(int32_t v) { m_top = v; }
	void setRight(int32_t v) { m_right = v; }
	void setBottom(int32_t v) { m_bottom = v; }

	bool operator==(const Rect& o) const
	{
		return m_left == o.m_left && m_top == o.m_top && m_right == o.m_right && m_bottom == o.m_bottom;
	}
	bool operator!=(const Rect& o) const { return !(*this == o); }

private:
	int32_t m_left;
	int32_t m_top;
	int32_t m_right;
	int32_t m_bottom;
};

} // gr

#endif
