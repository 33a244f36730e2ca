#ifndef GAMEAPP_H
#define GAMEAPP_H

#include <framework/App.h>

/**
 * The application: wires the engine and the game core together at start-up
 * and drives each frame.
 */
class GameApp : public framework::App
{
public:
	explicit GameApp(framework::OSInterface* os);
	~GameApp() override;

	void update(float step, gr::Context* context, int flags) override;

	/** Eased (true) or direct wheel zoom. */
	void setSmoothZooming(bool smooth) { m_smoothZooming = smooth; }
	/** Kept for the scripts; nothing reads it. */
	void setMultitouchMouseWheelSimulationEnabled(bool enabled) { m_multitouchMouseWheelSimulation = enabled; }

	// Zoom values that the scripts' camera reaches.
	/** The world scale a two-finger zoom starts from. */
	void setPinchBaseScale(float scale) { m_pinchBaseScale = scale; }
	float getPinchBaseScale() const { return m_pinchBaseScale; }
	/** The upper limit of the eased wheel zoom. */
	void setMaxWorldScale(float scale) { m_maxWorldScale = scale; }
	float getMaxWorldScale() const { return m_maxWorldScale; }
	/** The wheel zoom and the value already passed on to the scripts, both at once: no change is passed on. */
	void resetWheelZoom(float value)
	{
		m_wheelZoom = value;
		m_lastWheelZoom = value;
	}
	float getWheelZoom() const { return m_wheelZoom; }
	float getLastWheelZoom() const { return m_lastWheelZoom; }

private:
	bool m_smoothZooming = false;
	bool m_multitouchMouseWheelSimulation = false;
	float m_pinchBaseScale = 1.0f;
	float m_wheelZoom = 1.0f;
	/** 0 until the scripts set it. */
	float m_maxWorldScale = 0.0f;
	float m_lastWheelZoom = 1.0f;
};

#endif
