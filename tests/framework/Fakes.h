/*
 * Test doubles for driving the Linux app controller with no real window or GPU. FakeHost hands out
 * a fixed screen, a FakeView it owns and a FakeDisplayLink whose clock the test sets.
 * RecordingContext, FakeHost and RecordingApp all append to one shared Calls vector, so a test can
 * check the order of calls across all three. Each of them holds that vector by reference, so it
 * must outlive them.
 */
#ifndef TESTS_FRAMEWORK_FAKES_H
#define TESTS_FRAMEWORK_FAKES_H

#include "../gr/FakeContext.h"
#include <framework/App.h>
#include <framework/linux/AppController_linux.h>
#include <framework/linux/DesktopOSInterface_linux.h>
#include <pf/LocalNotificationsListener.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fwtest
{

/** One ordered record of everything the fakes were told. */
typedef std::vector<std::string> Calls;

/** A context that records resets, orientation changes and presents. */
class RecordingContext : public grtest::FakeContext
{
public:
	// Only a reference is kept, so the caller's Calls must outlive this context.
	explicit RecordingContext(Calls& calls) : m_calls(calls) {}

	// Tests clear this to make ready() report a context that cannot draw yet.
	bool isReady = true;

	bool ready() const override { return isReady; }
	void reset(int width, int height) override
	{
		// Records first, then forwards, so the base fake's state still follows the reset; a 768 by
		// 1024 reset is logged as "reset 768x1024".
		m_calls.push_back("reset " + std::to_string(width) + "x" + std::to_string(height));
		grtest::FakeContext::reset(width, height);
	}
	void setOrientation(OrientationType orientation) override
	{
		m_calls.push_back("setOrientation " + std::to_string(int(orientation)));
		grtest::FakeContext::setOrientation(orientation);
	}
	// Only records; the base present is not called.
	void present() override { m_calls.push_back("present"); }

private:
	Calls& m_calls;
};

class FakeView : public framework::View
{
public:
	// Test knobs read back by the shell; createView overwrites both from the host's request.
	gr::Context::PlatformType renderer = gr::Context::PLATFORM_GLES2;
	float scale = 1;
	int presents = 0;

	gr::Context::PlatformType selectedRenderer() const override { return renderer; }
	float contentScaleFactor() const override { return scale; }
	void present() override { ++presents; }
};

/** A display link whose clock the test sets. */
class FakeDisplayLink : public framework::DisplayLink
{
public:
	double now = 0;

	// Time moves only when the test assigns now, because advance does nothing.
	double timestamp() const override { return now; }
	int millisUntilNextRefresh() const override { return 0; }

protected:
	void advance() override {}
};

class FakeHost : public framework::AppController::Host
{
public:
	explicit FakeHost(Calls& calls) : m_calls(calls) {}

	framework::AppController::Screen screen{768.f, 1024.f, 1.f};
	int statusBar = 3;
	FakeDisplayLink link;
	std::unique_ptr<FakeView> view;
	std::vector<gr::Context::PlatformType> renderersAsked;
	bool idleTimerDisabled = false;

	framework::AppController::Screen mainScreen() const override { return screen; }
	int statusBarOrientation() const override { return statusBar; }
	// Any previous view is destroyed when the new one replaces it. The view takes the screen's
	// scale and the first requested renderer, and an empty list leaves the GLES2 default. The
	// returned pointer stays owned by the host and dies on destroyView or the next createView.
	framework::View* createView(const framework::AppController::Screen&, int, bool,
		const std::vector<gr::Context::PlatformType>& renderers) override
	{
		m_calls.push_back("createView");
		// Kept so a test can check which renderers the shell asked for, and in what order.
		renderersAsked = renderers;
		view.reset(new FakeView);
		view->scale = screen.scale;
		if (!renderers.empty())
			view->renderer = renderers.front();
		return view.get();
	}
	void showWindow() override { m_calls.push_back("showWindow"); }
	void destroyView() override
	{
		m_calls.push_back("destroyView");
		// After this, view is null, so tests can check that the shell tore the view down.
		view.reset();
	}
	framework::DisplayLink& displayLink() override { return link; }
	void setIdleTimerDisabled(bool disabled) override { idleTimerDisabled = disabled; }

private:
	Calls& m_calls;
};

/** Records the shell's calls in order; keys and touches go on to the base. */
class RecordingApp : public framework::App, public pf::LocalNotificationsListener
{
public:
	RecordingApp(framework::OSInterface* os, Calls& calls) : framework::App(os), m_calls(calls) {}
	// Logged so tests can see when the shell deletes the application relative to its other calls.
	~RecordingApp() override { m_calls.push_back("~app"); }

	// Each update's step, in call order.
	std::vector<float> steps;
	std::function<void()> onUpdate;
	/** Runs when the application is deactivated (the shell's termination deactivates it too). */
	std::function<void()> onDeactivate;

	// Records the flags, runs the hook, then presents through the given context; with a
	// RecordingContext this logs "present" right after "update".
	void update(float step, gr::Context* context, int flags) override
	{
		steps.push_back(step);
		m_calls.push_back("update " + std::to_string(flags));
		if (onUpdate)
			onUpdate();
		context->present();
	}
	/** When set and true for a touch, the application keeps it for itself instead of listing it. */
	std::function<bool(const framework::TouchEvent&)> keepsTouch;
	void touchBegan(const framework::TouchEvent& event) override
	{
		// Without the hook, or when it returns false, the touch goes to the base application.
		if (keepsTouch && keepsTouch(event))
			m_calls.push_back("kept " + std::to_string(event.x) + " " + std::to_string(event.y));
		else
			framework::App::touchBegan(event);
	}
	// Keys are only recorded and never reach the base application, unlike touches.
	void keyDown(KeyType key) override { m_calls.push_back(std::string("keyDown ") + toString(key)); }
	void keyUp(KeyType key) override { m_calls.push_back(std::string("keyUp ") + toString(key)); }
	void orientationChanged() override { m_calls.push_back("orientationChanged"); }
	void resolutionChanged() override { m_calls.push_back("resolutionChanged"); }
	void mouseMove(int x, int y) override
	{
		m_calls.push_back("mouseMove " + std::to_string(x) + " " + std::to_string(y));
	}
	void mouseWheel(int delta) override { m_calls.push_back("mouseWheel " + std::to_string(delta)); }
	// The base runs between the record and the hook, and the hook fires only on deactivation.
	void activate(bool active) override
	{
		m_calls.push_back("activate " + std::to_string(int(active)));
		framework::App::activate(active);
		if (!active && onDeactivate)
			onDeactivate();
	}
	bool activateAudio(bool active) override
	{
		m_calls.push_back("activateAudio " + std::to_string(int(active)));
		// Always reports that audio switched over.
		return true;
	}
	void loadFromUrl(const std::string& url) override { m_calls.push_back("loadFromUrl " + url); }
	void notificationReceived(const std::string& eventName) override
	{
		m_calls.push_back("notification " + eventName);
	}

private:
	Calls& m_calls;
};

} // fwtest

#endif
