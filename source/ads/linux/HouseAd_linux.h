#ifndef ADS_LINUX_HOUSEAD_H
#define ADS_LINUX_HOUSEAD_H

#include <gr/Rect.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace gr
{
class Context;
class Image;
}
namespace pf
{
class Launcher;
}

namespace ads
{

/**
 * The game's own ad: an image from the bundle and the link it leads to.
 * The link goes to the desktop's browser through pf::Launcher, which
 * opens nothing but well-formed http, https and mailto URLs.
 */
class HouseAd : public lang::Object
{
public:
	/**
	 * The ad that file describes: a JSON object under the bundle root with
	 * the strings "image" (a file beside the description) and "link". Null,
	 * with a warning logged, when the file or its image cannot be read.
	 */
	static lang::Ptr<HouseAd> load(gr::Context* context, const std::string& file, lang::Ptr<pf::Launcher> launcher);

	HouseAd(lang::Ptr<gr::Image> image, const std::string& link, lang::Ptr<pf::Launcher> launcher);
	~HouseAd() override;

	/** The whole image, stretched over frame. */
	void draw(gr::Context* context, const gr::Rect& frame);
	/** Hands the link to the browser; false (and logged) when it was refused or failed. */
	bool openLink();
	const std::string& link() const { return m_link; }

private:
	lang::Ptr<gr::Image> m_image;
	std::string m_link;
	lang::Ptr<pf::Launcher> m_launcher;
};

} // ads

#endif
