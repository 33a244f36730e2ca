#ifndef ADS_EXPANDABLELISTENER_H
#define ADS_EXPANDABLELISTENER_H

namespace ads
{

class Expandable;

/** Events of an expandable ad, delivered on the main loop. */
class ExpandableListener
{
public:
	/** The ad opened to its larger panel. */
	virtual void onExpandableWillExpand(Expandable&) {}
	virtual void onExpandableHidden(Expandable&) {}
	virtual void onExpandableSizeChanged(Expandable&, int /*width*/, int /*height*/) {}
	virtual void onExpandableRequestCompleted(Expandable&, bool /*success*/) {}

protected:
	~ExpandableListener() {}
};

} // ads

#endif
