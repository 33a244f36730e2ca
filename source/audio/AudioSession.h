#ifndef AUDIO_AUDIOSESSION_H
#define AUDIO_AUDIOSESSION_H

namespace audio
{

/**
 * The process's audio session: initialised once with an interruption
 * listener, given a category and made active while some output plays.
 * Linux has no such session, so this layer only records what it is told;
 * interruptions reach the listener through interrupt().
 */
class AudioSession
{
public:
	typedef void (*InterruptionListener)(void* clientData, unsigned long state);

	enum Category
	{
		CATEGORY_NONE = 0,
		CATEGORY_AMBIENT_SOUND = 1,
	};

	/** States passed to the listener. */
	enum
	{
		INTERRUPTION_END = 0,
		INTERRUPTION_BEGIN = 1,
	};

	/** Registers the listener; always succeeds. */
	static bool initialize(InterruptionListener listener, void* clientData);
	static bool isInitialized();

	static void setCategory(Category category);
	static Category category();

	static void setActive(bool active);
	static bool isActive();

	/** Calls the listener as the platform would at an interruption's beginning or end. */
	static void interrupt(unsigned long state);
};

} // audio

#endif
