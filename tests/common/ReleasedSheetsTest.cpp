// The scripts release sprite sheets and composite sets while particles and
// level objects still show them. What is shown stays whole (and drawable)
// until its last user lets go; then the sheet's image goes. Under ASan a
// freed sheet that is still drawn shows at once.

#include "SceneFixture.h"
#include "Particles.h"
#include <game/SpriteSheet.h>

namespace coretest
{
namespace
{

/** Tells when it is deleted. */
class WatchedImage : public RecordingImage
{
public:
	WatchedImage(const std::string& name, bool* gone) : RecordingImage(name, 256, 256), m_gone(gone) {}
	~WatchedImage() override { *m_gone = true; }

private:
	bool* m_gone;
};

class ReleasedSheetsTest : public SceneFixture
{
protected:
	/** A sheet like addSheet's whose image reports its deletion; the registry is its only holder. */
	void addWatchedSheet(const std::string& key, bool* gone, std::initializer_list<SpriteSpec> sprites)
	{
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(new WatchedImage(key, gone));
		for (const SpriteSpec& s : sprites)
			sheet->createSprite(s.name, s.x, s.y, s.width, s.height, s.pivotX, s.pivotY);
		resources->addSpriteSheet(key, sheet);
	}

	const std::vector<ParticleData>& live() { return inspect().particles().getParticles(); }
};

TEST_F(ReleasedSheetsTest, ParticlesKeepShowingTheSpritesOfAReleasedSheet)
{
	bool gone = false;
	addWatchedSheet("fx", &gone, {{"spark", 0, 0, 8, 8, 4, 4}, {"flash", 8, 0, 8, 8, 4, 4}});
	addSheet("other", {{"smoke", 0, 0, 8, 8, 4, 4}});
	run("particleTable = {particles = {"
		" sparks = {sprites = {'spark'}, lifeTime = -1, minScaleBegin = 1, maxScaleBegin = 1},"
		" flashes = {sprites = {'flash', 'smoke'}, animation = 'lifeTime', lifeTime = 1, minScaleBegin = 1,"
		"   maxScaleBegin = 1}}}"
		" _G.particles.native_addParticlesWithMode({definitionName = 'sparks', amount = 3})"
		" _G.particles.native_addParticlesWithMode({definitionName = 'flashes', amount = 1})"
		" ResourceManager.native_releaseSpriteSheet('fx')");
	EXPECT_FALSE(gone) << "the particles still show it";
	EXPECT_EQ(nullptr, resources->getSprite("spark"));

	clearDraws();
	run("drawParticlesNative()");
	EXPECT_EQ((std::vector<std::string>{"fx", "fx", "fx", "fx"}), context.drawnNames());

	// A new spawn finds no sprite of that name any more; the animation
	// moves on to a sprite of another sheet.
	RecordingListener log;
	run("_G.particles.native_addParticlesWithMode({definitionName = 'sparks', amount = 1})");
	inspect().particles().update(0.6f, true, &context);
	clearDraws();
	run("drawParticlesNative()");
	EXPECT_EQ((std::vector<std::string>{"fx", "fx", "fx", "other"}), context.drawnNames());
	EXPECT_EQ((std::vector<std::string>{"Particle sprite is missing for sparks"}), messages(log, "", lang::log::ERROR));
	EXPECT_FALSE(gone);

	// Once no particle shows it, the sheet goes.
	run("clearParticlesWithTagNative('INGAME_FOREGROUND')");
	EXPECT_TRUE(gone);
}

TEST_F(ReleasedSheetsTest, LevelObjectsKeepTheirSpriteTextureAndCompositeWhenTheSheetsGo)
{
	bool blocksGone = false;
	bool woodGone = false;
	bool partsGone = false;
	addWatchedSheet("blocks", &blocksGone, {{"crate", 0, 0, 16, 16, 8, 8}, {"plank", 16, 0, 32, 8, 16, 4}});
	addWatchedSheet("wood", &woodGone, {{"grain", 0, 0, 64, 64, 0, 0}});
	addWatchedSheet("parts", &partsGone, {{"wheel", 0, 0, 8, 8, 4, 4}, {"axle", 8, 0, 8, 8, 4, 4}});
	addCompoSprites("carts", "cart", {{"wheel", 0, 0}, {"axle", 10, 0}});
	run("createBox('box', 'crate', 1, 1, 1, 1, 1, 0, 0, true, false, 1)"
		" createBox('beam', 'crate', 3, 1, 1, 1, 1, 0, 0, true, false, 1) setSprite('beam', 'plank')"
		" setTexture('beam', 'wood')"
		" createBox('cart', 'cart', 5, 1, 1, 1, 1, 0, 0, true, false, 2)");
	resources->releaseSpriteSheet("blocks");
	resources->releaseSpriteSheet("wood");
	resources->releaseSpriteSheet("parts");
	resources->releaseCompoSpriteSet("carts");
	EXPECT_FALSE(blocksGone || woodGone || partsGone);

	clearDraws();
	run("drawGameNative(-1)");
	// The recording context has no masked-image shader: the textured beam
	// is queued (its sheets read) but not drawn.
	EXPECT_EQ((std::vector<std::string>{"blocks", "parts", "parts"}), context.drawnNames());

	run("removeObject('box') removeObject('beam') removeObject('cart')");
	EXPECT_TRUE(blocksGone);
	EXPECT_TRUE(woodGone);
	EXPECT_TRUE(partsGone);
}

} // namespace
} // coretest
