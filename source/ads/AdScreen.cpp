#include <ads/AdScreen.h>

#include <gr/Context.h>
#include <gr/RenderState2D.h>

#include <algorithm>

namespace ads
{

void AdScreen::add(View* view)
{
	if (!contains(view))
		m_views.push_back(view);
}

void AdScreen::remove(View* view)
{
	m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

bool AdScreen::contains(const View* view) const
{
	return std::find(m_views.begin(), m_views.end(), view) != m_views.end();
}

void AdScreen::setSize(int width, int height)
{
	m_width = width;
	m_height = height;
}

void AdScreen::draw(gr::Context* context)
{
	if (m_views.empty() || !context)
		return;
	// The game leaves its camera, scale and alpha in the 2D state; ads are
	// drawn in plain screen pixels.
	// The batcher may read the state when it draws, so what the game queued
	// goes out under the game's state first.
	context->flush();
	const gr::RenderState2D saved = context->getRenderState2D();
	context->getRenderState2D() = gr::RenderState2D();
	// Drawing changes no list, but a copy keeps that a local fact.
	const std::vector<View*> views = m_views;
	for (View* view : views)
		view->draw(context);
	context->flush();
	context->getRenderState2D() = saved;
}

bool AdScreen::touch(int x, int y)
{
	for (auto it = m_views.rbegin(); it != m_views.rend(); ++it)
	{
		const gr::Rect frame = (*it)->frame();
		if (x >= frame.left() && x < frame.right() && y >= frame.top() && y < frame.bottom())
			return (*it)->touch(x, y);
	}
	return false;
}

} // ads
