#ifndef GAMEHOST_H
#define GAMEHOST_H

/**
 * What the game core asks of the application that runs it: the zoom values
 * that the scripts' camera functions and the frame share with the
 * application's wheel, pinch and eased zoom, and whether sound is wanted.
 * GameApp is one; under a bare framework::App (as in tests) the game core
 * has no host, and these settings go nowhere.
 */
class GameHost
{
public:
	virtual ~GameHost() {}

	/** Eased (true) or direct wheel zoom. */
	virtual void setSmoothZooming(bool smooth) = 0;
	/** Kept for the scripts; nothing reads it. */
	virtual void setMultitouchMouseWheelSimulationEnabled(bool enabled) = 0;
	/** The scale a two-finger zoom starts from. */
	virtual void setPinchBaseScale(float scale) = 0;
	/** The upper limit for speeding up an eased zoom that is running. */
	virtual void setMaxWorldScale(float scale) = 0;
	/** The zoom value driven by the wheel, the pinch and the easing. */
	virtual float getWheelZoom() const = 0;
	/** The zoom value already passed on to the scripts. */
	virtual float getLastWheelZoom() const = 0;
	virtual void setLastWheelZoom(float zoom) = 0;
	/** Both zoom values at once: no change reaches the scripts on the next frame. */
	virtual void resetWheelZoom(float zoom) = 0;

	/** Whether the player's settings allow sound. */
	virtual bool isAudioEnabled() const = 0;
	/** The application asked for sound: the frame restarts the output while this holds. */
	virtual bool isAudioWanted() const = 0;
};

#endif
