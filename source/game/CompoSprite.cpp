/*
 * Groups several sprites into one drawable that is placed at per-sprite offsets, and keeps one
 * bounding box and pivot for the whole group. Each addSprite appends an entry and then recomputes
 * width, height and pivot from all entries, so the bounds are current after every add. draw first
 * moves the origin by the anchor, using those bounds. It then draws each member at its offset,
 * anchored on the member's own pivot. When the 2D render state has a nonzero angle, draw rotates
 * the offsets and sets the state's pivot for each member, then puts the pivot back.
 */
#include <game/CompoSprite.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <algorithm>
#include <climits>

namespace game
{

CompoSprite::CompoSprite() :
	m_width(0),
	m_height(0),
	m_pivotX(0),
	m_pivotY(0)
{
}

CompoSprite::~CompoSprite()
{
}

void CompoSprite::addSprite(const std::string& name, float x, float y, Sprite* sprite)
{
	Entry entry;
	entry.name = name;
	entry.sprite = sprite;
	entry.x = x;
	entry.y = y;
	m_entries.push_back(entry);
	calculateBounds();
}

void CompoSprite::calculateBounds()
{
	// With no entries the bounds keep their earlier values, which are zero after construction.
	if (m_entries.empty())
		return;
	int left = INT_MAX;
	int top = INT_MAX;
	int right = INT_MIN;
	int bottom = INT_MIN;
	for (const Entry& e : m_entries)
	{
		const int ex = static_cast<int>(e.x);
		const int ey = static_cast<int>(e.y);
		const int w = e.sprite->getWidth();
		const int h = e.sprite->getHeight();
		const int px = e.sprite->getPivotX();
		const int py = e.sprite->getPivotY();
		// Each entry spans from its offset minus its pivot to that point plus its size. Example:
		// an entry at (10, 5) with a 20x8 sprite pivoted at (4, 2) covers x 6..26 and y 3..11.
		left = std::min(left, ex - px);
		top = std::min(top, ey - py);
		right = std::max(right, ex + (w - px));
		bottom = std::max(bottom, ey + (h - py));
	}
	m_width = right - left;
	m_height = bottom - top;
	// The pivot is the distance from the box's left and top edges to the group origin. For the
	// single entry in the example above this gives width 20, height 8 and pivot (-6, -3).
	m_pivotX = -left;
	m_pivotY = -top;
}

void CompoSprite::draw(gr::Context* context, float x, float y, Anchor anchor) const
{
	switch (anchor.vertical)
	{
	case Anchor::TOP:
		// For a TOP anchor the given y is the top edge, so adding the pivot moves it to the origin
		// that the member offsets are relative to.
		y += static_cast<float>(m_pivotY);
		break;
	case Anchor::VCENTER:
		// The shift halves the height, rounding down for non-negative heights. Example: height 9
		// and pivotY 3 give y += 3 - 4, that is -1.
		y += static_cast<float>(m_pivotY - (m_height >> 1));
		break;
	case Anchor::BOTTOM:
		y += static_cast<float>(m_pivotY - m_height);
		break;
	default:
		break;
	}
	switch (anchor.horizontal)
	{
	case Anchor::LEFT:
		x += static_cast<float>(m_pivotX);
		break;
	case Anchor::HCENTER:
		x += static_cast<float>(m_pivotX - (m_width >> 1));
		break;
	case Anchor::RIGHT:
		x += static_cast<float>(m_pivotX - m_width);
		break;
	default:
		break;
	}

	const Anchor byPivot{Anchor::VPIVOT, Anchor::HPIVOT};
	gr::RenderState2D& state = context->getRenderState2D();
	// The unrotated path adds the offsets directly and leaves the render state alone.
	if (state.angle == 0.f)
	{
		for (const Entry& e : m_entries)
			e.sprite->draw(context, x + e.x, y + e.y, byPivot);
		return;
	}

	// Each offset (ex, ey) is rotated as x = c*ex - s*ey, y = s*ex + c*ey, using the first two
	// values of the state's rotation.
	const float c = state.rotation[0];
	const float s = state.rotation[1];
	// The pivot goes back also when a draw throws; the rest of the state is not touched.
	struct PivotRestore
	{
		gr::RenderState2D& state;
		float saved[2];
		~PivotRestore()
		{
			state.pivot[0] = saved[0];
			state.pivot[1] = saved[1];
		}
	} restore{state, {state.pivot[0], state.pivot[1]}};
	for (const Entry& e : m_entries)
	{
		// The state pivot is set to the member's own pivot before its draw; the PivotRestore
		// destructor puts back the saved value after the loop.
		state.pivot[0] = static_cast<float>(e.sprite->getPivotX());
		state.pivot[1] = static_cast<float>(e.sprite->getPivotY());
		e.sprite->draw(context, x + c * e.x - s * e.y, y + s * e.x + c * e.y, byPivot);
	}
}

} // game
