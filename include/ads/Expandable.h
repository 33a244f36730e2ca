#ifndef ADS_EXPANDABLE_H
#define ADS_EXPANDABLE_H

#include <ads/ExpandableListener.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace ads
{

class AdPlatform;

/**
 * A banner-sized ad that can open to a larger panel: it counts as expanded
 * once it grows taller than 140 pixels. Shown and not expanded within 20
 * seconds, it is taken off screen and reported hidden. The events reach
 * the listener on the platform's main loop.
 */
class Expandable : public lang::Object
{
public:
	class Impl;

	/** position names the slot's place in the game ("EXPANDABLE1", "EXPANDABLE2"). */
	Expandable(AdPlatform* platform, const std::string& publisher, const std::string& zone,
		const std::string& position);
	~Expandable() override;

	/** Null stops the events. */
	void setListener(ExpandableListener* listener);
	void show();
	/** Takes the ad off screen; reported as hidden unless it was expanded. */
	void hide();
	void request();
	std::string position() const;

private:
	lang::Ptr<Impl> m_impl;
};

} // ads

#endif
