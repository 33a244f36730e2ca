#ifndef FRAMEWORK_TOUCHEVENT_H
#define FRAMEWORK_TOUCHEVENT_H

namespace framework
{

/** One finger's event; all events of one finger share the identity. */
struct TouchEvent
{
	const void* id = nullptr;
	/** Pixels of the view. */
	int x = 0;
	int y = 0;

	TouchEvent() {}
	TouchEvent(const void* touchId, int px, int py) : id(touchId), x(px), y(py) {}
};

} // framework

#endif
