#ifndef PF_STORELISTENER_H
#define PF_STORELISTENER_H

namespace pf
{

/** Hears what became of a store page shown over the game. */
class StoreListener
{
public:
	virtual ~StoreListener() {}

	virtual void storeNotReachable() = 0;
	virtual void storePageShown() = 0;
	virtual void storePageClosed() = 0;
};

} // pf

#endif
