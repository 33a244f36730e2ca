// The game's two application hooks, which the shell calls at start-up.

#include "GameApp.h"
#include <framework/App.h>

namespace framework
{

// Sets landscape left and right as the automatic orientations, a 768 by 1024 size and the GLES2
// renderer, then points the start-up settings at the "data_ipad" folder tree with the lite edition
// switched on.
void configure(App::Configuration& config, OSInterface&)
{
	config.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_LEFT);
	config.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_RIGHT);
	config.width = 768;
	config.height = 1024;
	config.renderer.push_back(gr::Context::PLATFORM_GLES2);

	GameApp::StartUpSettings& settings = GameApp::startUpSettings();
	settings.dataFolder = "data_ipad";
	settings.imageFolder = "images";
	settings.fontFolder = "fonts";
	settings.audioFolder = "audio";
	settings.localizationFolder = "localization";
	settings.levelFolder = "levels";
	settings.scriptFolder = "scripts";
	settings.commonScriptFolder = "scripts_common";
	settings.shaderFolder = "shaders";
	settings.deviceModel = "ipad";
	settings.liteEdition = true;
}

// Hands the shell a GameApp allocated with new on the given context and OS interface.
App* init(OSInterface* os, gr::Context* context)
{
	return new GameApp(context, os);
}

} // framework
