/*
 * Holds what every graphics context shares: a render batcher made with the context, a scope object
 * that begins and ends a scene, cube textures that always throw, and images loaded through a
 * bundle stream by name.
 */
#include <gr/Context.h>
#include <gr/BaseTexture.h>
#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <io/BundleInputStream.h>

namespace gr
{

void Context::Statistics::reset()
{
	*this = Statistics();
}

Context::RenderScene::RenderScene(Context* context) : m_context(context)
{
	// A null context makes the scope do nothing at either end.
	if (m_context)
		m_context->beginScene();
}

Context::RenderScene::~RenderScene()
{
	if (m_context)
		m_context->endScene();
}

Context::Context() : m_textureShadowing(false)
{
	m_renderBatcher = new RenderBatcher(this);
}

Context::~Context()
{
	m_renderBatcher = nullptr;
}

lang::Ptr<BaseTexture> Context::createCubeTexture(const std::string& /*name*/)
{
	throw GraphicsException(lang::Format("Cube textures not supported"));
}

lang::Ptr<Image> Context::createImagefromBundle(const std::string& name)
{
	lang::Ptr<io::BundleInputStream> in = new io::BundleInputStream(name);
	return createImage(*in, name);
}

} // gr
