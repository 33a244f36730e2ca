#include "GameApp.h"

GameApp::GameApp(framework::OSInterface* os) : framework::App(os)
{
}

GameApp::~GameApp()
{
}

void GameApp::update(float, gr::Context*, int)
{
}
