#ifndef ADS_ADSCREEN_H
#define ADS_ADSCREEN_H

#include <gr/Rect.h>
#include <vector>

namespace gr
{
class Context;
}

namespace ads
{

/**
 * What the ad layer shows over the game: the ad views on screen, bottom to
 * top, drawn after the game's frame and offered touches before the game.
 * Main thread only.
 */
class AdScreen
{
public:
	class View
	{
	public:
		/** Where the view is, in screen pixels. */
		virtual gr::Rect frame() const = 0;
		virtual void draw(gr::Context* context) = 0;
		/** A touch inside the frame; true when the view took it. */
		virtual bool touch(int x, int y) = 0;

	protected:
		~View() {}
	};

	AdScreen() : m_width(0), m_height(0), m_interfaceOrientation(3) {}

	AdScreen(const AdScreen&) = delete;
	AdScreen& operator=(const AdScreen&) = delete;

	/** Puts the view on top; a view already shown stays where it is. */
	void add(View* view);
	void remove(View* view);
	bool contains(const View* view) const;
	bool empty() const { return m_views.empty(); }

	/** The screen's size in pixels (landscape: width is the long side). */
	void setSize(int width, int height);
	int width() const { return m_width; }
	int height() const { return m_height; }

	/**
	 * How the screen is held, in the platform's numbering of interface
	 * orientations: 1 portrait, 2 upside down, 3 and 4 the two landscapes
	 * (3 at start, as the shell starts).
	 */
	void setInterfaceOrientation(int orientation) { m_interfaceOrientation = orientation; }
	int interfaceOrientation() const { return m_interfaceOrientation; }

	/**
	 * Draws every view, bottom first, with the default 2D render state; the
	 * context's state is restored afterwards.
	 */
	void draw(gr::Context* context);

	/** Offers the touch to the topmost view whose frame holds it; true when one took it. */
	bool touch(int x, int y);

private:
	std::vector<View*> m_views;
	int m_width;
	int m_height;
	int m_interfaceOrientation;
};

} // ads

#endif
