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

private:
	bool m_smoothZooming = false;
	bool m_multitouchMouseWheelSimulation = false;
};

#endif
